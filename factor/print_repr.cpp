// The reproduced correlation matrix: the correlations that the extracted
// factors reproduce (L L'), the residuals between the observed and the
// reproduced correlations, printed as one square table, and the count of
// residuals above 0.05 in absolute value.
#include <cmath>
#include <cstdint>

#include "factor/data.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/listing.h"

using namespace fac_print;

void FACREPR(const char* names, quav::View<double> work, quav::View<const double> loadings,
             quav::View<const double> observed, std::int32_t p, std::int32_t m) {
    auto W = [&](std::int32_t row, std::int32_t col) -> double& {
        return work[(row - 1) + static_cast<std::ptrdiff_t>(col - 1) * p];
    };
    auto L = [&](std::int32_t row, std::int32_t k) {
        return loadings[(row - 1) + static_cast<std::ptrdiff_t>(k - 1) * p];
    };

    // Reproduced correlations on and above the diagonal (row <= column).
    for (std::int32_t i = 1; i <= p; ++i) {
        for (std::int32_t j = 1; j <= i; ++j) {
            double sum = 0.0;
            for (std::int32_t k = 1; k <= m; ++k) sum += L(j, k) * L(i, k);
            if (j == i && sum >= 1.0) sum = 1.0;
            W(j, i) = sum;
        }
    }
    // Residuals below it (row > column).
    std::int32_t count = 0;
    for (std::int32_t i = 1; i < p; ++i) {
        for (std::int32_t j = i + 1; j <= p; ++j) {
            const double res = observed[static_cast<std::ptrdiff_t>(j) * (j - 1) / 2 + i - 1] - W(i, j);
            W(j, i) = res;
            if (std::fabs(res) > 0.05) ++count;
        }
    }

    const std::int32_t width = out_width();
    quav::print_table_title("Reproduced Correlation Matrix:", width, pager());

    // Columns of 11 with 2 blanks between them; the diagonal's "*" follows
    // its value, so a block takes only as many columns as leave room for it.
    quav::ColumnBlocks t;
    t.rows = p;
    t.columns = p;
    t.per_block = (width - 9) / 13;
    t.width = width;
    t.header = [&](Line& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first, k = 1; j <= last; ++j, ++k) h.name_right(13 * k + 8, names, j);
    };
    t.row = [&](Line& row, std::int32_t i, std::int32_t first, std::int32_t last) {
        row.name(1, names, i);
        for (std::int32_t j = first, k = 1; j <= last; ++j, ++k) {
            row.real(13 * k - 2, W(j, i), 11, 5);
            if (j == i) row.put(13 * k + 9, "*");
        }
    };
    quav::print_column_blocks(t, pager());

    DSPLST(1, 2, "The lower left triangle contains the reproduced correlation matrix;  the", 72);
    DSPLST(1, 1, "diagonal, reproduced communalities; and the upper right triangle residuals ", 75);
    DSPLST(1, 1, "between the observed correlations and the reproduced correlations.", 66);
    reserve(4);

    Line line;
    line.put(1, "There are");
    line.integer(11, count, 4);
    line.put(15, " (    %) residuals (above diagonal) with absolute ");
    line.put(65, "values > 0.05.");
    std::int32_t pct = 0;
    const std::int64_t pairs = static_cast<std::int64_t>(p) * (p - 1) / 2;
    if (p > 1 && pairs > 0) pct = static_cast<std::int32_t>((static_cast<std::int64_t>(count) * 100) / pairs);
    line.real_in_brackets(17, static_cast<double>(pct), 4, 1);
    line.show(2, width);
    reserve(2);
}
