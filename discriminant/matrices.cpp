// The covariance and correlation matrix tables of the group statistics:
// lower triangles over the VARIABLES list, printed in column blocks and
// computed from the case pass's sums row by row.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "discriminant/stats.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "support/linebuilder.h"
#include "support/table.h"

using namespace dsc;

namespace {

// Column geometry of one table, filled in by each caller of print_lower. The heading and value
// columns line up only while blanks + 8 equals width + 1, as in 7 + 8 = 14 + 1 and 3 + 8 = 10 + 1.
struct Layout {
    std::int32_t cols;     // columns per block
    std::int32_t width;    // of a value
    std::int32_t decimals;
    double threshold;
    std::int32_t blanks;   // before each name of the heading
    std::int32_t room;     // R: lines asked for beside the block's columns
    std::int32_t heading;  // H: LINECT after the heading
    bool blank_before;     // the blank of a value goes before it (else after)
};

// Raw cross product of positions i >= j in an augmented block.
double cross(quav::View<const double> b, std::int32_t i, std::int32_t j) {
    // The triangle is stored by rows, so (3,2) is at 3 + 2 - 1 = 4. Passing i < j would silently
    // pick another element: (2,3) gives 3, which belongs to (3,1).
    return b[std::int64_t{i} * (i - 1) / 2 + j - 1];
}

// Fetches all names once, then lets the block printer call back for headings and rows. The value
// function gets one-based positions with i >= j and runs for each printed cell, so costly parts
// are best computed beforehand.
void print_lower(Workspace& ws, const DscArrays& a, const Layout& lay,
                 const std::function<double(std::int32_t, std::int32_t)>& value) {
    const std::int32_t nv = DSC.DANVARS;
    std::vector<char> names(8 * static_cast<std::size_t>(nv));
    for (std::int32_t v = 1; v <= nv; ++v) name_of(a.varlist[v - 1], ws, &names[8 * static_cast<std::size_t>(v - 1)]);
    auto name = [&](std::int32_t v) { return std::string_view(&names[8 * static_cast<std::size_t>(v - 1)], 8); };
    quav::ColumnBlocks t;
    t.rows = t.columns = nv;
    t.per_block = lay.cols;
    t.width = L;
    t.shape = quav::Shape::kLower;
    t.layout.block_need = 0;
    t.layout.header_need = lay.room;
    t.layout.header_need_per_column = 1;
    t.layout.header_reserve = lay.heading;
    t.layout.repeat_after_header_reserve = false;
    t.layout.end = quav::BlockEnd::kNone;
    t.layout.poll_after_checks = true;
    t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        // With 7 blanks the first name fills columns 17 to 24. A 14-wide value fills 11 to 24 when
        // its blank comes before it, and 10 to 23 otherwise.
        for (std::int32_t j = first; j <= last; ++j) h.put(10 + (j - first) * (lay.blanks + 8) + lay.blanks, name(j));
    };
    t.row = [&](quav::PrintLine& l, std::int32_t i, std::int32_t first, std::int32_t last) {
        l.put(2, name(i));
        const std::int32_t lead = lay.blank_before ? 1 : 0;
        // Stopping at i keeps to the lower triangle, as cross requires.
        for (std::int32_t j = first; j <= std::min(i, last); ++j)
            l.real(10 + (j - first) * (lay.width + 1) + lead, value(i, j), lay.width, lay.decimals, lay.threshold);
    };
    t.poll = [&](std::int32_t) { ATNJMP(ws); };
    quav::print_column_blocks(t, quav::plain_pager());
}

// LINECT(0) is called first when fewer than room lines are left, so the check must come before the
// heading is printed.
void title(const std::string& text, std::int32_t spacing, std::int32_t lines_after, std::int32_t room) {
    if (CMNGLB.GLBLNLFT < room) LINECT(0);
    DSPLST(1, spacing, text);
    LINECT(lines_after);
}

// Degrees of freedom as a whole number; beyond the exact whole numbers of a
// real they are shown in the free form of a real.
std::string int_df(double df) {
    // Adding 0.5 before the cut rounds to nearest, so 47.6 shows as 48. The limit also keeps the
    // cast within 64 bits, and a NaN fails the test and takes the other path.
    if (std::fabs(df) < 1e15) return std::to_string(static_cast<std::int64_t>(df + 0.5));
    char line[L];
    LNBEGIN(line, L);
    LNREAL(line, L, df, 0, 6, 0.0);
    return std::string(quav::line_text(line));
}

// The pooled within-groups cross products of positions i >= j.
double within(const DscGroupData& g, std::int32_t i, std::int32_t j) {
    // With pathA each group's own cross products are corrected and added up; otherwise the
    // corrections are taken off the total block. For groups {2,4} and {1,3}, the first gives (20 -
    // 18) + (10 - 8) = 4 and the second 30 - 18 - 8 = 4. The diagonal index is the one cross would
    // compute: for i = 3 both give 5.
    double w = g.pathA ? 0.0 : (i == j ? g.total[std::int64_t{i} * (i + 1) / 2 - 1] : cross(g.total, i, j));
    for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k) {
        const double n = g.weight(k);
        // An empty group adds nothing and would otherwise divide by zero.
        if (!(n > 0.0)) continue;
        const double x = g.sum(k, i) * g.sum(k, j) / n;
        if (g.pathA)
            w += cross(g.block(k), i, j) - x;
        else w -= x;
    }
    return w;
}

}  // namespace

void dsc_within_matrix(Workspace& ws, const DscArrays& a, const DscGroupData& g, bool correlation) {
    const std::int32_t nv = DSC.DANVARS;
    const double df = DSC.DASUMWT - DSC.DANEGRP;
    if (!correlation) {
        // Ten columns go to the row name and 15 to each value: a width of 132 gives 8 columns per
        // block, 80 gives 4. At least one is kept however narrow the line.
        const std::int32_t K = std::max((DSC.DAWIDTH - 10) / 15, 1);
        title("Pooled within-groups covariance matrix with " + int_df(df) + " degrees of freedom", 3, 3,
              std::min(K, nv) + 9);
        print_lower(ws, a, {K, 14, 4, 0.01, 7, 4, 3, false},
                    [&](std::int32_t i, std::int32_t j) { return within(g, i, j) / df; });
        return;
    }
    const std::int32_t K = std::max((DSC.DAWIDTH - 10) / 11, 1);
    title("Pooled within-groups correlation matrix", 3, 3, std::min(K, nv) + 9);
    // Each call of within loops over the groups, so the diagonal is computed once here. Slot 0 is
    // unused.
    std::vector<double> diag(static_cast<std::size_t>(nv) + 1);
    for (std::int32_t v = 1; v <= nv; ++v) diag[static_cast<std::size_t>(v)] = within(g, v, v);
    print_lower(ws, a, {K, 10, 5, 0.0, 3, 3, 3, false}, [&](std::int32_t i, std::int32_t j) {
        const double di = diag[static_cast<std::size_t>(i)], dj = diag[static_cast<std::size_t>(j)];
        // A constant variable has no sum of squares, and rounding can even leave it slightly
        // negative; its correlations become the system-missing value instead of a bad root or
        // quotient.
        if (di <= 0.0 || dj <= 0.0) return CMNGLB.GLBSYSMS;
        // Two small sums of squares whose product underflows are rooted one by one.
        const double p = di * dj;
        // Two sums of 1e-200 multiply to 0, but their separate roots give 1e-100 * 1e-100 =
        // 1e-200. Products above MCHBIG take the same route.
        return within(g, i, j) / (p > 0.0 && p <= CMNMCH.MCHBIG ? std::sqrt(p) : std::sqrt(di) * std::sqrt(dj));
    });
    LINECT(2);
}

// Reads each group's own block without testing pathA, so those blocks must exist when this is
// called.
void dsc_group_matrices(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    const std::int32_t nv = DSC.DANVARS;
    const std::int64_t ntri = std::int64_t{nv} * (nv + 1) / 2;
    const std::int32_t K = std::max((DSC.DAWIDTH - 10) / 15, 1);
    for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k) {
        const double n = g.weight(k);
        if (!(n > 0.0)) continue;
        char line[L];
        LNBEGIN(line, L);
        LNTEXT(line, L, "Covariance matrix for group ");
        LNINT(line, L, DSC.DAGRPLO + k - 1, 0);
        LNTEXT(line, L, ", ");
        // Labels lie 24 characters apart and the first 20 are printed; group 2 starts at character
        // 25.
        LNTEXT(line, L, a.labels.sub(24 * (k - 1) + 1, 20).data(), 20);
        LNTRIM(line, L);
        if (CMNGLB.GLBLNLFT < std::min(nv, 8) + 9) LINECT(0);
        LNSHOW(1, 3, line, L);
        LINECT(3);
        // The divisor is n - 1, so a weight of 1 or less gets a message in place of a table.
        if (!(n > 1.0)) {
            DSPLST(1, 2, "cannot be computed - insufficient data.");
            LINECT(2);
            continue;
        }
        const quav::View<const double> b = g.block(k);
        print_lower(ws, a, {K, 14, 4, 0.0, 7, 4, 4, true}, [&](std::int32_t i, std::int32_t j) {
            // The variable sums follow the triangle: with 3 variables the triangle fills 0 to 5
            // and the sums 6 to 8. Values 2 and 4 give (20 - 36 / 2) / 1 = 2.
            return (cross(b, i, j) - b[ntri + i - 1] * b[ntri + j - 1] / n) / (n - 1.0);
        });
    }
}

void dsc_total_matrix(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    const std::int32_t nv = DSC.DANVARS;
    const std::int64_t ntri = std::int64_t{nv} * (nv + 1) / 2;
    const double N = DSC.DASUMWT;
    const std::int32_t K = std::max((DSC.DAWIDTH - 10) / 15, 1);
    if (g.pathA) {
        title("Total covariance matrix with " + int_df(N - 1.0) + " degrees of freedom", 3, 3, std::min(K, nv) + 9);
        // The sums over all groups are gathered once, while the cross products are added up over
        // the groups for each cell.
        std::vector<double> S(static_cast<std::size_t>(nv) + 1, 0.0);
        for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k)
            if (g.weight(k) > 0.0)
                for (std::int32_t v = 1; v <= nv; ++v) S[static_cast<std::size_t>(v)] += g.sum(k, v);
        print_lower(ws, a, {K, 14, 4, 0.0, 7, 3, 4, true}, [&](std::int32_t i, std::int32_t j) {
            double x = 0.0;
            for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k)
                if (g.weight(k) > 0.0) x += cross(g.block(k), i, j);
            return (x - S[static_cast<std::size_t>(i)] * S[static_cast<std::size_t>(j)] / N) / (N - 1.0);
        });
        return;
    }
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Total covariance matrix with ");
    LNREAL(line, L, N - 1.0, 0, 6, 0.0);
    LNTEXT(line, L, " degrees of freedom");
    if (CMNGLB.GLBLNLFT < std::min(nv, 8) + 9) LINECT(0);
    LNSHOW(1, 4, line, L);
    LINECT(5);
    const quav::View<const double> t = g.total;
    // The weight comes from the last element of the total block itself, so sums, products and
    // divisor share one source; the heading uses DASUMWT.
    const double n = t[DSC.DAGCPLEN - 1];
    print_lower(ws, a, {K, 14, 4, 0.0, 7, 4, 4, true}, [&](std::int32_t i, std::int32_t j) {
        return (cross(t, i, j) - t[ntri + i - 1] * t[ntri + j - 1] / n) / (n - 1.0);
    });
}
