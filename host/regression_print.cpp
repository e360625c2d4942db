// Printers of a fitted regression equation: the summary, the analysis of
// variance, F, and the lower triangle of a matrix of the estimates.  The
// lines go to the listing unit (PRTLCC), the matrix through the column-block
// printer; none of them asks for room on the page.
#include <algorithm>
#include <string>

#include "host/blocks.h"
#include "host/printline.h"
#include "host/regression.h"
#include "host/stats.h"
#include "host/table.h"

using quav::PrintLine;

void PUTMLR(double R, double R2, double adjR2, double se) {
    const char* labels[4] = {"Multiple R", "R Square", "Adjusted R Square", "Standard Error"};
    const double values[4] = {R, R2, adjR2, se};
    for (int k = 0; k < 4; ++k) {
        PrintLine l;
        l.put(1, labels[k]);
        l.real(21, values[k], 10, 5);
        l.print(k == 0 ? 2 : 1, 30);
    }
}

void PUTSSQ(std::int32_t p, double df, double ssreg, double ssres) {
    PrintLine t;
    t.put(1, "Analysis of Variance:");
    t.print(2, 21);
    PrintLine h;
    h.put_end(28, "DF");
    h.put_end(48, "Sum of Squares");
    h.put_end(64, "Mean Square");
    h.print(1, 64);
    // A line of degrees of freedom, sum of squares and mean square (a dot
    // when there are no degrees of freedom).
    auto source = [](std::string_view label, double n, double ss) {
        PrintLine l;
        l.put(1, label);
        l.real(23, n, 6, 0);
        l.real(33, ss, 16, 5);
        if (n > 0) l.real(49, ss / n, 16, 5);
        else l.put(59, ".");
        l.print(1, 64);
    };
    source("Regression", static_cast<double>(p), ssreg);
    source("Residuals", df, ssres);
}

void PUTFTS(double ssreg, double ssres, std::int32_t p, double df, bool notest) {
    PrintLine l;
    l.put(1, "F =");
    l.put(22, "Signif F =");
    if (notest || p <= 0 || df <= 0 || ssres <= 0.0) {
        l.put(10, ".");
        l.put(34, ".");
    } else {
        const double F = (ssreg / p) / (ssres / df);
        l.real(4, F, 12, 5);
        l.real(32, static_cast<double>(SIGF(F, p, df)), 7, 4);
    }
    l.print(2, 38);
}

void PUTTAB(const char* title, std::int32_t length, const double* A, std::int32_t ld, std::int32_t p,
            const char* names) {
    PrintLine t;
    t.put(1, std::string_view(title, static_cast<std::size_t>(std::clamp(length, 0, 200))));
    t.print(2, length);
    // Blocks of as many 12-character columns as the page width holds beside
    // the 10 of the names, each block's header after a blank line and its
    // first row after another; no page control.
    const std::int32_t per = std::max<std::int32_t>(1, (CMNGLB.GLBPGWID - 10) / 12);
    quav::ColumnBlocks m;
    m.rows = p;
    m.columns = p;
    m.per_block = per;
    m.width = 10 + 12 * per;
    m.shape = quav::Shape::kLower;
    m.layout.block_need = 0;
    m.layout.header_reserve = 0;
    m.layout.row_reserve = 0;
    m.layout.end = quav::BlockEnd::kNone;
    m.header = [&](PrintLine& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first; j <= last; ++j) h.name_right(10 + 12 * (j - first + 1), names, j);
    };
    m.label = [&](PrintLine& r, std::int32_t i) { r.name(1, names, i); };
    m.cell = [&](PrintLine& r, std::int32_t i, std::int32_t j, std::int32_t k) {
        r.real(11 + 12 * (k - 1), A[static_cast<std::int64_t>(j - 1) * ld + (i - 1)], 12, 4);
    };
    quav::print_column_blocks(m, quav::Pager{});
}
