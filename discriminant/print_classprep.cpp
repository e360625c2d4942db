// The printers of the separate-groups preparation (DSCCLPRE): the group
// covariance matrices of the canonical functions, and the test of equality
// of these matrices with its rank table and notes.
#include <algorithm>
#include <string_view>
#include <vector>

#include "discriminant/classprep.h"
#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "support/linebuilder.h"
#include "support/table.h"

namespace dsc {

namespace {

// A new page when fewer than need lines are left, unless need is more than
// a page and a quarter of a page is still left.
void page_rule(std::int32_t need) {
    if (DSPLRM(1) < need && (CMNGLB.GLBPGLEN >= need || DSPLRM(1) < 25)) DSPLCK(1, -1);
}

void group_title(std::int32_t code, quav::View<const char> label) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Group ");
    LNINT(line, L, code, 8);
    LNTEXT(line, L, ", ");
    LNTEXT(line, L, label.sub(1, 20).data(), 20);
    LNSHOW(1, 2, line, L);
}

// The layout of a table whose header comes again when a row finds the page
// full: room for 3 lines before the header, one before every line.
quav::BlockLayout paged_rows() {
    quav::BlockLayout lay;
    lay.block_need = 0;
    lay.header_need = 3;
    lay.header_reserve = 0;
    lay.row_room = 1;
    lay.row_room_first = false;
    lay.row_need = 1;
    lay.row_reserve = 0;
    lay.end = quav::BlockEnd::kNone;
    return lay;
}

}  // namespace

void print_gcov_title(std::int32_t k) {
    page_rule(k + 12);
    DSPLCK(1, 7);
    show_line(4, {"Group covariance matrices of the canonical ", "discriminant functions"});
    show_line(2, {"     Note for comparison that the pooled within-", "groups covariance matrix of the"});
    show_line(1, {"     canonical discriminant functions is an", " identity matrix."});
}

void print_gcov_too_few(std::int32_t code, quav::View<const char> label) {
    DSPLCK(1, 4);
    group_title(code, label);
    show_line(2, {"Not enough cases to form the ", "covariance matrix."});
}

// The lower triangle of F in blocks of 15-character columns; every row of a
// block is shown, those above its first column with their label only.
void print_gcov_matrix(std::int32_t code, quav::View<const char> label, const FunctionMatrix& F) {
    page_rule(F.k + 5);
    DSPLCK(1, 2);
    group_title(code, label);
    quav::ColumnBlocks t;
    t.rows = t.columns = F.k;
    t.per_block = std::max((DSC.DAWIDTH - 8) / 15, 1);
    t.width = L;
    t.layout = paged_rows();
    t.header = [](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t b = first; b <= last; ++b) {
            h.put(17 + 15 * (b - first), "Func");
            h.integer(21 + 15 * (b - first), b, 3);
        }
    };
    t.row = [&F](quav::PrintLine& r, std::int32_t i, std::int32_t first, std::int32_t last) {
        r.put(2, "Func");
        r.integer(6, i, 3);
        const quav::ColumnRange c = quav::row_columns(quav::Shape::kLower, i, first, last);
        for (std::int32_t b = c.from; b <= c.to; ++b) r.real(9 + 15 * (b - first), F(b, i), 15, 5);
    };
    quav::print_column_blocks(t, quav::plain_pager());
}

namespace {

// A line of the rank table: group j's rank line (chunk 0), or a line of the
// functions dropped from it (chunk c >= 1: its dropped functions c0..c1-1).
struct RankLine {
    std::int32_t j;
    std::int32_t chunk;
    std::size_t from, to;
};

// The rank and log determinant of each group's covariance matrix of the k
// functions, with the functions dropped from a singular one (the zero
// diagonal cells of its inverse in blocks).  The lines of one group after its
// first follow it on the page without the header.
void print_rank_table(Workspace& ws, quav::View<const std::int32_t> counts, quav::View<const char> labels,
                      quav::View<const std::int32_t> ranks, quav::View<const double> halflog,
                      quav::View<const double> blocks, std::int32_t k) {
    const std::int32_t G = DSC.DANGROUP;
    const std::int64_t K = std::int64_t{k} * (k + 1) / 2;
    const std::size_t cols = static_cast<std::size_t>(std::max((DSC.DAWIDTH - 28) / 4, 1));
    std::vector<RankLine> lines;
    std::vector<std::vector<std::int32_t>> dropped(static_cast<std::size_t>(G));
    for (std::int32_t j = 1; j <= G; ++j) {
        if (counts(j) <= 0) continue;
        lines.push_back({j, 0, 0, 0});
        const std::int32_t r = ranks(j);
        if (r <= 0 || r >= k) continue;
        const quav::View<const double> inv = blocks.sub(std::int64_t{j - 1} * K + 1, K);
        std::vector<std::int32_t>& out = dropped[static_cast<std::size_t>(j - 1)];
        for (std::int32_t i = 1; i <= k; ++i)
            if (inv(std::int64_t{i} * (i + 1) / 2) == 0.0) out.push_back(i);
        for (std::size_t s = 0; s < out.size(); s += cols)
            lines.push_back({j, static_cast<std::int32_t>(s / cols) + 1, s, std::min(out.size(), s + cols)});
    }
    if (lines.empty()) {
        for (std::int32_t j = 1; j <= G; ++j) ATNJMP(ws);
        return;
    }
    // One poll per group, each before the group's first line (or, for the
    // groups without cases, where the group's line would stand).
    std::int32_t polled = 0;
    auto poll_to = [&](std::int32_t j) {
        for (; polled < j; ++polled) ATNJMP(ws);
    };
    poll_to(lines.front().j);

    quav::ColumnBlocks t;
    t.rows = static_cast<std::int32_t>(lines.size());
    t.columns = 1;
    t.width = L;
    t.layout = paged_rows();
    t.layout.blanks_after_header = 0;
    t.header = [](quav::PrintLine& h, std::int32_t, std::int32_t) {
        h.put(1, "   Group Label");
        h.put(36, "Rank    Log determinant");
    };
    t.continues = [&](std::int32_t i) { return lines[static_cast<std::size_t>(i - 1)].chunk > 0; };
    t.poll = [&](std::int32_t i) { poll_to(lines[static_cast<std::size_t>(i - 1)].j); };
    t.row = [&](quav::PrintLine& row, std::int32_t i, std::int32_t, std::int32_t) {
        const RankLine& l = lines[static_cast<std::size_t>(i - 1)];
        const std::int32_t j = l.j, r = ranks(j);
        if (l.chunk > 0) {
            if (l.chunk == 1) row.put(11, "Functions dropped: ");
            const std::vector<std::int32_t>& out = dropped[static_cast<std::size_t>(j - 1)];
            for (std::size_t u = l.from; u < l.to; ++u)
                row.integer(30 + 4 * static_cast<std::int32_t>(u - l.from), out[u], 4);
            return;
        }
        // A singular group's line stands one column to the right.
        const std::int32_t s = r < k ? 1 : 0;
        row.integer(1 + s, DSC.DAGRPLO + j - 1, 8);
        row.put(10 + s, std::string_view(labels.sub(24 * std::int64_t{j - 1} + 1, 20).data(), 20));
        const double ld = -2.0 * halflog(j);
        if (r <= 0) {
            row.put(37, "   0**");
        } else if (r < k) {
            row.integer(37, r, 4);
            row.put(41, "*");
            row.real(42, ld, 17, 6);
            row.put(59, "*");
        } else {
            row.integer(36, r, 4);
            row.real(40, ld, 18, 6);
        }
    };
    quav::print_column_blocks(t, quav::plain_pager());
    poll_to(G);
}

}  // namespace

void print_equality_head(Workspace& ws, quav::View<const std::int32_t> counts, quav::View<const char> labels,
                         quav::View<const std::int32_t> ranks, quav::View<const double> halflog,
                         quav::View<const double> blocks, std::int32_t k, std::int32_t ns, std::int32_t g) {
    page_rule(ns == g ? k + 15 : k + g - ns + 23);
    DSPLCK(1, 7);
    show_line(4, {"Test of equality of covariance of the ", "canonical discriminant functions"});
    show_line(2, {"  The ranks and natural logs of determinants", " printed are those of the group"});
    show_line(1, {"  covariance matrices of the canonical ", "discriminant functions."});
    print_rank_table(ws, counts, labels, ranks, halflog, blocks, k);
    DSPLCK(1, 2);
    show_line(1, {"   Pooled within-groups covariance "});
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "   matrix (an identity matrix)     ");
    LNINT(line, L, k, 4);
    LNREAL(line, L, 0.0, 18, 6, 0.0);
    LNSHOW(1, 1, line, L);
}

void print_no_equality_test() {
    DSPLCK(1, 2);
    show_line(2, {"   No test can be performed with fewer ", "than two non-singular groups."});
}

void print_singular_groups_note(double lp) {
    if (DSPLRM(1) < 7) DSPLCK(1, -1);
    DSPLCK(1, 5);
    show_line(2, {"   Since some covariance matrices are ", "singular, the usual procedure will"});
    show_line(1, {"    not work.  The non-singular groups will", " be tested against their own"});
    show_line(1, {"    pooled within-groups covariance matrix.", "  The log of its determinant"});
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "    is");
    LNREAL(line, L, lp, 16, 6, 0.0);
    LNSHOW(1, 1, line, L);
}

// ns full-rank groups and nc constant ones of g.
void print_equality_notes(std::int32_t ns, std::int32_t nc, std::int32_t g) {
    if (DSPLRM(1) < 9) DSPLCK(1, -1);
    DSPLCK(1, 3);
    show_line(2, {"Notes:"});
    if (nc > 0) {
        DSPLCK(1, 4);
        show_line(2, {"    ** Indicates groups in which the ", "canonical discriminant functions"});
        show_line(1, {"        are constants.  These groups will be ", "dropped from consideration"});
        show_line(1, {"        in classification."});
    }
    if (ns + nc < g) {
        DSPLCK(1, 6);
        show_line(2, {"     * Indicates groups in which the ", "covariance of the canonical"});
        show_line(1, {"        discriminant functions is singular.  The", " listed functions are"});
        show_line(1, {"        linearly dependent on preceding ", "functions and will be ignored"});
        show_line(1, {"        during classification.  The", " determinant whose log is printed"});
        show_line(1, {"        is that of the covariance matrix of ", "the remaining functions."});
    }
    if (nc + 1 >= g) {
        DSPLCK(1, 4);
        show_line(2, {"       Since only one group has variance", " in the discriminant functions"});
        show_line(1, {"        Classification processing will use ", "the pooled within-groups"});
        show_line(1, {"        covariance matrix for all groups."});
    }
}

}  // namespace dsc
