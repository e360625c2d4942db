// Everything 2SLS prints while it estimates: constant variables, split
// groups and equations that cannot be analysed, the results of an estimated
// equation and the matrices of its estimates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/printline.h"
#include "host/regression_kernels.h"
#include "host/regression_shared.h"
#include "host/stats.h"
#include "tsls/tsls.h"

namespace {

using quav::PrintLineView;

// The print line of CMNPRL that 2SLS fills and shows.
char* line() { return CMNPRL.PRLLINE[0]; }

void text_line(std::int32_t spacing, std::string_view s, std::int32_t col = 1) {
    PrintLineView l(line());
    l.put(col, s);
    l.print(spacing);
}

// The position j is 1-based, and a name fills two 4-byte cells, so the third name starts 4 cells
// in. The view points into the workspace and is exactly 8 characters long, with no terminator to
// rely on.
std::string_view union_name(Workspace& ws, std::int32_t j) {
    return std::string_view(ws.bytes(CMNTGT.TGT01A0 + 2 * (j - 1), 8), 8);
}

void equation_line(std::int32_t eq, std::int32_t spacing) {
    PrintLineView l(line());
    l.put(1, "Equation number:");
    // The label fills columns 1 to 16, so the number field follows it directly.
    l.integer(17, eq, 5);
    l.print(spacing);
}

// Here y is a position in the union list, not a dictionary position; callers pass kept[0], the
// dependent variable.
void heads(Workspace& ws, std::int32_t eq, std::int32_t y) {
    equation_line(eq, 2);
    PrintLineView l(line());
    l.put(1, "Dependent variable..");
    l.put(22, union_name(ws, y));
    l.print(2);
}

}  // namespace

void tsl_split_line() { quav::print_split_line(line()); }

// The union list starts with the instruments, followed by the other variables. With 3 instruments
// among 5 variables, the first pass covers 1 to 3 and the second 4 and 5.
void tsl_print_constants(Workspace& ws) {
    const quav::View<const std::int32_t> cflag = ws.view_i4(TSL.constix, TSL.nunion);
    bool split_done = false;
    for (int part = 0; part < 2; ++part) {
        const std::int32_t lo = part == 0 ? 1 : TSL.ninst + 1;
        const std::int32_t hi = part == 0 ? TSL.ninst : TSL.nunion;
        bool any = false;
        for (std::int32_t j = lo; j <= hi; ++j) any = any || cflag[j - 1];
        // A part without constants prints nothing, not even its heading.
        if (!any) continue;
        // The split line appears once, ahead of the first part that has something to show.
        if (!split_done) tsl_split_line();
        split_done = true;
        text_line(2, part == 0 ? "The following instrumental variables are constants:"
                               : "The following non-instrumental variables are constants:");
        text_line(1, "");
        for (std::int32_t j = lo; j <= hi; ++j)
            if (cflag[j - 1]) text_line(1, union_name(ws, j), 3);
        text_line(2, "They will be deleted from the analysis.");
    }
}

// Prints the split line and one message picked by status. Only the case of dependent instruments
// goes on to list variables, in two groups.
void tsl_print_split_failure(Workspace& ws, std::int32_t status) {
    tsl_split_line();
    if (status == tsl::kTooFewCases) {
        PrintLineView l(line());
        l.put(1, "Number of valid cases:");
        l.real(25, CMNTGT.TGTNCASE, 6, 4);
        l.print(1);
    }
    // This message has no variants, so it bypasses tsl_variant and returns at once.
    if (status == tsl::kMomentsOverflow) {
        TERROR(15860, 1, 2);
        return;
    }
    // Any status not named here, including dependent instruments, takes 15865.
    const std::int32_t base = status == tsl::kTooFewCases ? 15030
                               : status == tsl::kInstrumentsConstant ? 15862
                                                                      : 15865;
    TERROR(tsl_variant(base), 1, 2);
    if (status != tsl::kInstrumentsDependent) return;
    const quav::View<const std::int32_t> ind = ws.view_i4(TSL.iststix, TSL.nunion);
    // The length is at least 1, so the view is not requested empty when there are no instruments.
    const quav::View<const std::int32_t> usable = ws.view_i4(TSL.usableix, std::max(TSL.ninst, 1));
    text_line(2, "The following variables are linearly independent:");
    text_line(1, "");
    // The flags run parallel to the usable list, not to the union. With usable 1, 3, 4 and flags
    // 1, 0, 1, variables 1 and 4 are listed here and variable 3 in the second group.
    for (std::int32_t a = 0; a < TSL.nusable; ++a)
        if (ind[a] == 1) text_line(1, union_name(ws, usable[a]), 3);
    PrintLineView l(line());
    l.put(1, "The following variables are linearly dependent");
    // The first piece is 46 characters long, so the second starts in column 47 and brings its own
    // blank.
    l.put(47, " on the reported above:");
    l.print(2);
    text_line(1, "");
    for (std::int32_t a = 0; a < TSL.nusable; ++a)
        if (ind[a] != 1) text_line(1, union_name(ws, usable[a]), 3);
}

void tsl_print_equation_failure(std::int32_t eq, std::int32_t status) {
    tsl_split_line();
    equation_line(eq, 1);
    // Indexed directly by status, so it must stay between 0 and 6 and the order must match the
    // status constants. Cell 0 is only a filler.
    static const std::int32_t base[7] = {0, 15870, 15871, 15872, 15875, 15878, 15881};
    // Only statuses from kNoUsableVariable up have message variants; the lower ones use their
    // number as it stands.
    const std::int32_t m = status >= tsl::kNoUsableVariable ? tsl_variant(base[status]) : base[status];
    TERROR(m, 1, 2);
}

namespace {

// The heads of an equation on a new page, with the table's heading again.
// 2SLS encodes B, SE B and Beta with threshold 0.0001.
constexpr double kBThreshold = 0.0001;

// Used when a table runs out of page. The heading function gets true here and false where the
// table first starts.
void new_page(Workspace& ws, std::int32_t eq, std::int32_t y, void (*heading)(char*, char*, bool)) {
    DPHEAD();
    heads(ws, eq, y);
    heading(line(), line(), true);
    LINECT(8);
}

// Prints the correlations of the coefficients and, if requested, their covariances, both cut from
// M down to the variables in the equation.
void matrices(Workspace& ws, std::int32_t mp, quav::View<const double> M, quav::View<const std::int32_t> flags,
              quav::View<const std::int32_t> kept, quav::View<const double> sds, double N, double rss, double df,
              double e) {
    std::vector<std::int32_t> ent;
    // Position 1 is the dependent variable, so the search starts at 2. The entries are 1-based
    // positions in the kept list.
    for (std::int32_t a = 2; a <= mp; ++a)
        if (flags[a - 1]) ent.push_back(a);
    const std::int32_t p = static_cast<std::int32_t>(ent.size());
    if (p <= 0) return;
    std::int32_t namesix = 0, valix = 0;
    // The second block is requested only if the first was obtained; if the second fails, the first
    // is released before returning.
    if (QNOMEM(namesix, 4, 2 * p, 4, ws) || QNOMEM(valix, 8, static_cast<std::int64_t>(p) * p, 8, ws)) {
        if (namesix != 0) FREMEM(namesix, 4, 4, 2 * p, ws);
        TERROR(15886, 1, 2);
        return;
    }
    char* names = ws.bytes(namesix, 8 * static_cast<std::int64_t>(p));
    const quav::View<double> V = ws.view_r8(valix, static_cast<std::int64_t>(p) * p);
    for (std::int32_t a = 0; a < p; ++a) std::memcpy(names + 8 * a, union_name(ws, kept[ent[a] - 1]).data(), 8);
    // M is stored by columns with mp rows, while a and b count from 0 within ent. With mp 4 and
    // ent 2, 4, the pair (0, 1) reads M[13].
    auto Mij = [&](std::int32_t a, std::int32_t b) { return M[(ent[b] - 1) * mp + ent[a] - 1]; };
    for (std::int32_t b = 0; b < p; ++b)
        for (std::int32_t a = 0; a < p; ++a) {
            const double d = std::sqrt(Mij(a, a) * Mij(b, b));
            // The diagonal is set to exactly 1. A zero or negative product of diagonals gives 0,
            // since a NaN root also fails the test.
            V[b * p + a] = a == b ? 1.0 : (d > 0.0 ? Mij(a, b) / d : 0.0);
        }
    PUTTAB("Correlation Matrix of Parameter Estimates", 41, V.data(), p, p, names);
    // The test on N keeps N - e above zero when the equation has a constant.
    if (TSL.print == tsl::kPrintCovariances && df > 0.0 && N > 1.0) {
        const double s2 = rss / df;
        for (std::int32_t b = 0; b < p; ++b)
            for (std::int32_t a = 0; a < p; ++a)
                V[b * p + a] = Mij(a, b) * s2 / (N - e) / (sds[ent[a] - 1] * sds[ent[b] - 1]);
        PUTTAB("Covariance Matrix of Parameter Estimates", 40, V.data(), p, p, names);
    }
    FREMEM(valix, 8, 8, p * p, ws);
    FREMEM(namesix, 4, 4, 2 * p, ws);
}

}  // namespace

void tsl_print_results(Workspace& ws, std::int32_t eq, double N, double rss) {
    const std::int32_t m0 = tsl_desc(ws, eq, tsl::kM0);
    const std::int32_t mp = tsl_desc(ws, eq, tsl::kMp);
    const quav::View<double> M = ws.view_r8(tsl_desc(ws, eq, tsl::kMat), static_cast<std::int64_t>(m0) * m0);
    const quav::View<const std::int32_t> flags = ws.view_i4(tsl_desc(ws, eq, tsl::kFlags), m0);
    const quav::View<const std::int32_t> kept = ws.view_i4(tsl_desc(ws, eq, tsl::kKept), m0);
    const quav::View<const double> coef = ws.view_r8(tsl_desc(ws, eq, tsl::kCoef), m0);
    const quav::View<double> se = ws.view_r8(tsl_desc(ws, eq, tsl::kSe), m0);
    const quav::View<const double> sds = ws.view_r8(tsl_desc(ws, eq, tsl::kSds), m0);
    const quav::View<const double> means = ws.view_r8(tsl_desc(ws, eq, tsl::kMeans), m0);
    // The first flag belongs to the dependent variable and holds the number of variables in the
    // equation instead. With none, nothing is printed.
    const std::int32_t p = flags[0];
    if (p <= 0) return;
    // Rounding residue is set to zero in the stored matrix itself, so all later uses see the same
    // value.
    if (M[0] <= 1e-14) M[0] = 0.0;
    const double e = TSL.constant ? 1.0 : 0.0;
    const double df = N - p - e;

    DPHEAD();
    heads(ws, eq, kept[0]);
    LINECT(4);
    text_line(2, "Listwise Deletion of Missing Data");
    LINECT(2);
    if (CMNTIM.TIMMISS) text_line(2, "User-defined Missing Data has been included");
    if (!TSL.constant) TERROR(10572, 1, 1);

    // M[0] is the unexplained share of the dependent variable's variation. With M[0] 0.25, N 21, a
    // constant and a deviation of 2, the sum is 0.75 * 20 * 4 = 60.
    const double ssreg = (1.0 - M[0]) * (N - e) * sds[0] * sds[0];
    const double sterr = df > 0.0 ? std::sqrt(rss / df) : 0.0;
    // The total is rss plus ssreg, not the variation of the dependent variable, as rss is supplied
    // separately. With 60 and an rss of 20, R square is 0.75; with p 2 and df 18 the adjusted
    // value is about 0.722.
    const double r2 = (rss + ssreg) > 0.0 ? ssreg / (rss + ssreg) : 0.0;
    const double adj = df > 0.0 ? r2 - (1.0 - r2) * p / df : r2;
    PUTMLR(std::sqrt(std::max(r2, 0.0)), r2, adj, sterr);
    PUTSSQ(p, df, ssreg, rss);
    // With a perfect fit or no degrees of freedom there is no test, and all standard errors stay
    // 0.
    const bool notest = rss <= 1e-14 || df <= 0.0;
    PUTFTS(ssreg, rss, p, df, notest);

    for (std::int32_t a = 0; a < m0; ++a) se[a] = 0.0;
    double se_const = 0.0;
    if (!notest) {
        for (std::int32_t j = 2; j <= mp; ++j) {
            if (!flags[j - 1]) continue;
            const double v = M[(j - 1) * mp + j - 1] * (rss / df) / (N - e);
            // A negative variance or a zero deviation leaves the error at 0 instead of producing a
            // NaN or a division by zero.
            if (v >= 0.0 && sds[j - 1] > 0.0) se[j - 1] = std::sqrt(v) / sds[j - 1];
        }
        if (TSL.constant) {
            const double keep = M[0];
            // YNRSEC reads the matrix with the residual variance in its first cell. The old value
            // must be restored, because M is used again by the tables below.
            M[0] = rss / (N - 1.0);
            YNRSEC(M.data(), mp, sds.data(), means.data(), flags.data(), N, p, coef.data(), se_const);
            M[0] = keep;
        }
    }

    // With 5 lines or fewer left, the table starts on a new page together with the equation's
    // heads.
    if (CMNGLB.GLBLNLFT <= 5) {
        DPHEAD();
        heads(ws, eq, kept[0]);
    }
    quav::print_in_equation_heads(line(), line(), false);
    for (std::int32_t j = 2; j <= mp; ++j) {
        if (!flags[j - 1]) continue;
        if (CMNGLB.GLBLNLFT <= 1) new_page(ws, eq, kept[0], quav::print_in_equation_heads);
        // M[j - 1] is row j of the first column, the standardized coefficient printed as Beta.
        quav::print_coefficient_row(line(), union_name(ws, kept[j - 1]), coef[j - 1], se[j - 1], M[j - 1], df,
                                    kBThreshold);
    }
    if (TSL.constant) {
        if (CMNGLB.GLBLNLFT <= 1) new_page(ws, eq, kept[0], quav::print_in_equation_heads);
        quav::print_constant_row(line(), coef[0], se_const, df);
    }
    // There are mp - 1 candidates besides the dependent variable. With mp 5 and p 3, one was left
    // out and gets the second table.
    if (p < mp - 1) {
        if (CMNGLB.GLBLNLFT <= 5) {
            DPHEAD();
            heads(ws, eq, kept[0]);
        }
        quav::print_not_in_equation_heads(line(), line(), false);
        for (std::int32_t j = 2; j <= mp; ++j) {
            if (flags[j - 1]) continue;
            if (CMNGLB.GLBLNLFT <= 1) new_page(ws, eq, kept[0], quav::print_not_in_equation_heads);
            quav::print_not_in_equation_row(line(), union_name(ws, kept[j - 1]), mp, M, p, flags, N, TSL.constant, j);
        }
    }
    matrices(ws, mp, M, flags, kept, sds, N, rss, df, e);
}
