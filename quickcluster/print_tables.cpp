// The result tables: cluster centres, distances between the final centres,
// the analysis of variance and the numbers of cases per cluster.  Tables
// that are wider than the page are printed in blocks of columns.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/primitives.h"
#include "host/stats.h"
#include "quickcluster/print.h"
#include "support/printline.h"
#include "support/table.h"
#include "quickcluster/codes.h"
#include "quickcluster/quickcluster.h"

using namespace kme;

namespace {

// The 8-character name of clustering variable j (1-based).
std::string_view variable_name(Workspace& ws, std::int32_t j) {
    return std::string_view(ws.bytes(KME.KMEVARNM + 2 * (j - 1), 8), 8);
}

// Columns of 14 characters that fit beside a 10-character stub.
std::int32_t columns_per_block() { return std::max<std::int32_t>(1, (KME.KMEPGWID - 12) / 14); }

}  // namespace

// The table is described in a ColumnBlocks, with callbacks that lay out columns first to last, and
// print_column_blocks does the splitting. The callbacks capture by reference, so they must not
// outlive this call.
void KMECTAB(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres, kme::CentreSource source,
             kme::CentreTable kind) {
    const bool initial = kind == kme::CentreTable::kInitial;
    std::string title = initial ? "Initial" : "Final";
    title += " Cluster Centers.";
    if (initial && source == kme::CentreSource::kFile) title += " (From subcommand FILE)";
    if (initial && source == kme::CentreSource::kInitial) title += " (From subcommand INITIAL)";
    start_block_table(title);
    const char* names = ws.bytes(KME.KMEVARNM, 8 * n);
    quav::ColumnBlocks t;
    t.rows = k;
    t.columns = n;
    t.per_block = columns_per_block();
    t.width = KME.KMEPGWID;
    // "  Cluster ", then per variable 6 blanks and its name.
    t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        h.put(3, "Cluster");
        // Counting from first restarts each block at the left. The 8-character name of the block's
        // first variable takes columns 17 to 24, and its value, 13 wide from column 12, ends at 24
        // too.
        for (std::int32_t j = first; j <= last; ++j) h.name(11 + 14 * (j - first) + 6, names, j);
    };
    // u in 9 characters, then per variable 2 blanks and 13 characters.
    t.row = [&](quav::PrintLine& r, std::int32_t u, std::int32_t first, std::int32_t last) {
        r.integer(1, u, 9);
        for (std::int32_t j = first; j <= last; ++j)
            r.real(12 + 14 * (j - first), centres[static_cast<std::int64_t>(u - 1) * n + (j - 1)], 13, 4);
    };
    quav::print_column_blocks(t, kme_pager());
    end_block_table();
}

void KMEDTAB(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres,
             quav::View<double> cdist) {
    const auto varix = kme_i4(ws, KME.KMEVARIX, n);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    // Only pairs with j < i are stored. The diagonal stays as the caller left it, so the row
    // callback prints 0 there instead of reading it.
    auto at = [&](std::int64_t i, std::int64_t j) -> double& { return cdist[quav::packed_lower(i, j)]; };
    for (std::int32_t i = 1; i <= k; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            // sub counts from 1, so with n = 3 the values of centre 2 start at 4. Each call
            // overwrites marks.
            const double d = KMEDIST(ws, varix, marks, centres.sub(static_cast<std::int64_t>(i - 1) * n + 1, n),
                                     centres.sub(static_cast<std::int64_t>(j - 1) * n + 1, n), n,
                                     kme::MissingCheck::kSystem);
            // KMEDIST returns a squared distance, or the system-missing value when the two centres
            // share no valid variable; that marker has to bypass the root to stay recognisable.
            at(i, j) = d == KME.KMESYSMS ? KME.KMESYSMS : std::sqrt(d);
        }
    start_block_table("Distances between Final Cluster Centers.");
    quav::ColumnBlocks t;
    t.rows = k;
    t.columns = k;
    t.per_block = columns_per_block();
    t.width = KME.KMEPGWID;
    t.lower_triangle = true;
    t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        h.put(3, "Cluster");
        for (std::int32_t j = first; j <= last; ++j) h.integer(11 + 14 * (j - first) + 6, j, 8);
    };
    t.row = [&](quav::PrintLine& r, std::int32_t i, std::int32_t first, std::int32_t last) {
        r.integer(1, i, 9);
        for (std::int32_t j = first; j <= std::min(i, last); ++j)
            r.real(12 + 14 * (j - first), j == i ? 0.0 : at(i, j), 13, 4);
    };
    quav::print_column_blocks(t, kme_pager());
    end_block_table();
}

// q and t arrive as each variable's weighted sum of squares and weighted sum, and the first loop
// overwrites them with the total and within sums of squares. The same arrays therefore cannot be
// passed in again without being refilled.
void KMEANOVA(Workspace& ws, std::int32_t n, std::int32_t k, std::int32_t pwidth, quav::View<const double> centres,
              quav::View<const double> vwgt, quav::View<double> q, quav::View<double> t, quav::View<double> between) {
    quav::BuiltLine<kLineLength> line;
    const double sysmis = KME.KMESYSMS;
    // The weight of cluster u behind variable j's centre value.
    auto W = [&](std::int32_t u, std::int32_t j) {
        // With pwidth 1 a cluster has one weight for all variables; otherwise it has one per
        // variable, so pwidth 5, u = 2 and j = 3 read cell 13.
        return vwgt[static_cast<std::int64_t>(u) * pwidth + (pwidth > 1 ? j : 0)];
    };
    bool any = false;
    for (std::int32_t j = 0; j < n; ++j) {
        std::int32_t nc = 0;
        double s1 = 0.0, s2 = 0.0;
        for (std::int32_t u = 0; u < k; ++u) {
            // An almost empty cluster takes no degree of freedom. The second loop counts with the
            // same threshold, so both agree on which variables were split.
            if (!(W(u, j) > 1.0e-6)) continue;
            ++nc;
            const double m = centres[static_cast<std::int64_t>(u) * n + j];
            if (m != sysmis) s1 += W(u, j) * m * m;
            s2 += W(u, j);
        }
        if (nc >= 2) {
            any = true;
            // For cases 0, 2 in one cluster and 2, 4 in another, t = 8, s2 = 4 and g = 16; s1 = 20
            // and q = 24 then give between 4, total 8 and within 4. g has to be taken before t is
            // overwritten.
            const double g = t[j] * t[j] / s2;
            between[j] = s1 - g;
            q[j] = q[j] - g;         // total
            t[j] = q[j] - between[j];  // within
        }
    }
    if (!any) return;
    start_table("Analysis of Variance.", n + 6);
    head2_begin();
    head2_text(" Variable");
    head2_text("       Cluster MS");
    head2_text("   DF");
    head2_text("         Error MS");
    head2_text("        DF");
    head2_text("            F");
    head2_text("   Prob");
    head2_print();
    for (std::int32_t j = 0; j < n; ++j) {
        std::int32_t nc = 0;
        double df2 = 0.0;
        for (std::int32_t u = 0; u < k; ++u) {
            if (W(u, j) > 1.0e-6) ++nc;
            df2 += W(u, j);
        }
        const std::int32_t df1 = nc - 1;
        df2 -= nc;
        // With fewer than two filled clusters q and t still hold the raw sums, which must not be
        // printed as a split.
        if (df1 <= 0) continue;
        if (CMNGLB.GLBLNLFT <= 1) KMELINES(0);
        const double within = t[j];
        double f = sysmis, sig = sysmis;
        // F divides by the error mean square. A variable that is constant inside every cluster has
        // within 0, so F and its probability stay system-missing, while the error mean square is
        // still printed if df2 is positive.
        if (df2 > 0.0 && within > 0.0 && !QZRDIF(within + 1.0, 1.0, df2)) {
            f = (between[j] / df1) / (within / df2);
            sig = SIGF(f, df1, df2);
        }
        line.begin();
        line.blanks(1);
        line.text(variable_name(ws, j + 1));
        line.real(between[j] / df1, 17, 4);
        line.integer(df1, 5);
        line.real(df2 > 0.0 ? within / df2 : sysmis, 17, 4);
        line.real(df2, 10, 1);
        line.real(f, 13, 4);
        line.real(sig, 7, 3);
        print_line(line, 1);
    }
    KMEBUFRS(nullptr, 0);
    KMERULE();
}

void KMENTAB(std::int64_t missing, std::int32_t k, quav::View<const double> counts, quav::View<const double> weights) {
    quav::BuiltLine<kLineLength> line;
    start_table("Number of Cases in each Cluster.");
    head2_begin();
    head2_text("  Cluster  ");
    head2_text("    unweighted cases");
    head2_text("    weighted cases");
    head2_print();
    double total_count = 0.0, total_weight = 0.0;
    for (std::int32_t u = 1; u <= k; ++u) {
        line.begin();
        line.integer(u, 9);
        line.blanks(12);
        line.real(counts[u - 1], 10, 1);
        line.blanks(8);
        line.real(weights[u - 1], 10, 1);
        print_line(line, 1);
        total_count += counts[u - 1];
        total_weight += weights[u - 1];
    }
    PRTBLK(1);
    KMEPAGE(2);
    line.begin();
    line.text("  Missing  ");
    line.blanks(10);
    line.integer(missing, 10);
    // PRTSTR alone makes no page check. The 2 passed to print_line below covers this line and the
    // next, so the check does not fall between them.
    PRTSTR(line.view().data(), line.length());
    line.begin();
    line.text("  Valid cases");
    line.blanks(8);
    // The totals are sums over the clusters, so missing cases are not in them. The 13-character
    // label and 8 blanks end this number at column 31, like the unweighted counts above.
    line.real(total_count, 10, 1);
    line.blanks(8);
    line.real(total_weight, 10, 1);
    print_line(line, 2);
    KMEBUFRS(nullptr, 0);
    KMERULE();
}
