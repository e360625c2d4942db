// The CLUSTER listing: the title, the heading block with its continuation
// marks, the page check, the rule, the measure and method labels, the
// agglomeration schedule, the membership table and the proximity matrix.
#include <algorithm>
#include <cstring>
#include <string>

#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"
#include "support/table.h"

using clu::CLU;

namespace {

void print(const std::string& s) { prx::print_text(s); }
std::string num(std::int64_t v, std::int32_t width) { return prx::int_text(v, width); }

// The page control of the tables: the line count through CLULINES, whose
// page title shows the running headings.
quav::Pager pager() {
    // Room is reserved through CLULINES, so a table that moves to a new page gets the title and
    // its headings again. The result is read after that call.
    quav::Pager p;
    p.reserve = [](std::int32_t n) {
        CLULINES(n);
        return CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN;
    };
    return p;
}

// The cells at CLUACCB are read only if the block exists and CLUANYMS, GLBNSPLT or CLUMXIN is set.
// Otherwise item i is its own number; both functions below share the test so that they agree.
bool has_acc() { return CLU.CLUACCB != 0 && (CLU.CLUANYMS || CMNGLB.GLBNSPLT != 0 || CLU.CLUMXIN); }

}  // namespace

namespace clu {

// The case number and the label number of item i.
std::int64_t case_number(Workspace& ws, std::int32_t i) {
    return has_acc() ? ws.cell(CLU.CLUACCB + i - 1) : i;
}
std::int64_t label_number(Workspace& ws, std::int32_t i) {
    // The offset CLUCASOF comes off the stored number before it serves as a label index: 57 with
    // offset 50 gives 7.
    return has_acc() ? ws.cell(CLU.CLUACCB + i - 1) - CLU.CLUCASOF : i;
}
std::int32_t label_width() { return (CLU.CLUMXIN && CLU.CLUIDVAR == 0) ? 8 : CLU.CLUIDWID; }
// The label of item i, label_width() characters (5 blanks without labels).
std::string item_label(Workspace& ws, std::int32_t i) {
    const std::int64_t l = label_number(ws, i);
    if (CLU.CLUIDVAR != 0) {
        const std::int32_t w = CLU.CLUIDWID;
        if (l < 1 || l > CLU.CLUMAXN) return std::string(static_cast<std::size_t>(w), ' ');
        // Labels lie in whole 4-byte cells, rounded up: w = 8 takes 2 cells and w = 9 takes 3, so
        // label 4 of width 9 starts 9 cells past CLULABB.
        return std::string(ws.bytes(CLU.CLULABB + static_cast<std::int32_t>(l - 1) * ((w - 1) / 4 + 1), w),
                           static_cast<std::size_t>(w));
    }
    if (CLU.CLUMXIN && l >= 1 && l <= CLU.CLUNVARS) {
        char name[8];
        std::int32_t idx = ws.cell(CLU.CLUVLSTB + static_cast<std::int32_t>(l) - 1);
        DIVNML(1, &idx, name, ws);
        return std::string(name, 8);
    }
    return std::string(5, ' ');
}

}  // namespace clu

void clu::set_heading(int h, const std::string& text) {
    std::memset(CLU.CLUHEADS[h], ' ', 255);
    // The cut at 247 leaves 8 of the 255 blanked characters, the length of the " (CONT.)" mark in
    // CLUCONT.
    const std::size_t n = std::min<std::size_t>(text.size(), 247);
    text.copy(CLU.CLUHEADS[h], n);
    CLU.CLUHEADN[h] = static_cast<std::int32_t>(n);
}

// Starts a set of headings with this title, or drops the set when n is 0. The tables end with such
// a call, since CLUTITLE would otherwise repeat their headings on later pages.
void CLULABEL(const char* title, std::int32_t n) {
    for (int h : {prx::kHeadingTitle, prx::kHeadingSubtitle, prx::kHeadingColumns})
        std::memset(CLU.CLUHEADS[h], ' ', 255);
    if (n > 0) {
        n = std::min(n, 240);
        std::memcpy(CLU.CLUHEADS[prx::kHeadingTitle] + 1, title, static_cast<std::size_t>(n));
        CLU.CLUHEADN[prx::kHeadingTitle] = n + 1;
    } else {
        CLU.CLUHEADN[prx::kHeadingTitle] = 0;
    }
    for (auto& f : CLU.CLUHCONT) f = false;
    // The other counts go to zero as well, so callers must set their column headings after this
    // call, not before.
    CLU.CLUHEADN[prx::kHeadingSubtitle] = CLU.CLUHEADN[prx::kHeadingColumnsAbove] = 0;
    CLU.CLUHEADN[prx::kHeadingColumns] = 0;
}

void CLUCONT(bool first) {
    quav::RunningHeadings h;
    h.text = CLU.CLUHEADS[prx::kHeadingTitle];
    h.stride = sizeof CLU.CLUHEADS[0];
    h.length = CLU.CLUHEADN;
    h.continued = CLU.CLUHCONT;
    h.mark = " (CONT.)";
    h.room = quav::RunningHeadings::Room::kCountAfter;
    quav::show_running_headings(h, first ? 0 : 1);
}

void CLUTITLE() {
    // Tells the tables that the page holds nothing but its title, so they skip their own
    // CLULINES(0) and leave no empty page. The next CLULINES clears it.
    CLU.CLUNEWPG = true;
    print(prx::banner("H I E R A R C H I C A L  C L U S T E R   A N A L Y S I S"));
    PRTBLK(1);
    LINECT(2);
    CLUCONT(true);
}

// Accounts for n lines, or forces a new page when n is 0. DPHEAD takes over if fewer than n are
// left. The flag is cleared first because CLUTITLE may set it again.
void CLULINES(std::int32_t n) {
    CLU.CLUNEWPG = false;
    if (n > 0 && CMNGLB.GLBLNLFT >= n) LINECT(n);
    else DPHEAD();
    if (n == 0 || DSPLRM(1) == CMNGLB.GLBPGLEN) CLUTITLE();
}

void CLUDASH() {
    // The blank and the rule take 2 lines. On a fresh page, or with 2 lines or fewer left, the
    // rule is dropped rather than carried over.
    if (CLU.CLUNEWPG || DSPLRM(1) <= 2) return;
    PRTBLK(1);
    const std::string s = prx::rule_line();
    PRTSTR(s.data(), std::min<std::int32_t>(131, CMNGLB.GLBPGWID));
    CLULINES(2);
}

void CLUMLABL(char* line, std::int32_t& pos, std::int32_t code, std::int32_t p, std::int32_t r) {
    // A code of no measure has no name: the label is the blank alone.
    if (code < prx::code(prx::Measure::kEuclid) || code > prx::code(prx::Measure::kLanceWilliams)) {
        if (pos < 255) line[pos++] = ' ';
        return;
    }
    PRXMLABL(line, pos, code, p, r, false, false, false, false);
}

// A number outside 1 to 7 is named like 1, and the second test gives it the matching ending: 3
// becomes "Single Linkage", 7 "Ward Method", 9 "Average Linkage".
void CLUMETHL(char* line, std::int32_t& pos, std::int32_t m) {
    static const char* const names[8] = {"", "Average", "Average", "Single", "Complete", "Centroid", "Median", "Ward"};
    std::string s = names[(m >= 1 && m <= 7) ? m : 1];
    s += (m >= 1 && m <= 4) || m < 1 || m > 7 ? " Linkage" : " Method";
    if (m == clu::code(clu::Method::kWAverage)) s += " (Within Group)";
    if (m == clu::code(clu::Method::kBAverage)) s += " (Between Groups)";
    for (char c : s)
        if (pos < 255) line[pos++] = c;
}

// Prints the n - 1 stages. cl1 and cl2 hold item numbers and go through case_number; fst1, fst2
// and next hold stage numbers and are printed as they are, 0 in fst1 or fst2 marking a single
// item.
void CLUSCHED(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<const float> coef,
              quav::View<const std::int32_t> fst1, quav::View<const std::int32_t> fst2,
              quav::View<const std::int32_t> next, std::int32_t method, Workspace& ws) {
    if (!CLU.CLUNEWPG) CLULINES(0);
    char title[256];
    std::memset(title, ' ', sizeof title);
    std::int32_t pos = 0;
    const std::string head = "Agglomeration Schedule using ";
    std::memcpy(title, head.data(), head.size());
    pos = static_cast<std::int32_t>(head.size());
    CLUMETHL(title, pos, method);
    CLULABEL(title, pos);
    clu::set_heading(prx::kHeadingColumnsAbove, std::string(10, ' ') + "  Clusters  Combined  " +
                                                    std::string(15, ' ') + "Stage Cluster 1st Appears" + "    Next");
    CLUCONT(true);
    // Set after CLUCONT has shown the other headings, so this line is printed by hand below. Later
    // pages get it from CLUTITLE with the rest.
    clu::set_heading(prx::kHeadingColumns, std::string("  Stage    Cluster 1  ") + "Cluster 2   Coefficient   " +
                                               " Cluster 1   Cluster 2     " + "Stage");
    PRTSTR(CLU.CLUHEADS[prx::kHeadingColumns], CLU.CLUHEADN[prx::kHeadingColumns]);
    PRTBLK(1);
    CLULINES(2);
    const std::int32_t n = CLU.CLUNCASE;
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        ATNJMP(ws);
        if (DSPLRM(1) <= 1) CLULINES(0);
        char c[13];
        std::memset(c, ' ', sizeof c);
        ENCDCC(coef[k - 1], c, 1, 12, 6, 0.0);
        const std::string line = num(k, 7) + std::string(7, ' ') + num(clu::case_number(ws, cl1[k - 1]), 6) +
                                 std::string(5, ' ') + num(clu::case_number(ws, cl2[k - 1]), 6) + "  " +
                                 std::string(c, 12) + std::string(7, ' ') + num(fst1[k - 1], 6) + std::string(6, ' ') +
                                 num(fst2[k - 1], 6) + std::string(4, ' ') + num(next[k - 1], 6);
        print(line);
        CLULINES(1);
    }
    CLULABEL(title, 0);
}

void CLUMEMB(quav::View<const std::int32_t> memtab, std::int32_t n, std::int32_t t, std::int32_t max, std::int32_t pmin,
             std::int32_t pmax, std::int32_t method, Workspace& ws) {
    (void)t;
    const std::int32_t lw = clu::label_width();
    const std::int32_t w = std::max(5, lw);
    const std::int32_t nc = pmax - pmin + 1;
    if (nc <= 0) return;
    // A row spends 2 + w + 6 + 2 = w + 10 characters before its first column and 5 on each column:
    // width 80 with w = 5 gives 65 / 5 = 13. The floor of 1 covers narrow pages.
    const std::int32_t per = std::max(1, std::min(nc, (CMNGLB.GLBPGWID - w - 10) / 5));
    if (!CLU.CLUNEWPG) CLULINES(0);
    char title[256];
    std::memset(title, ' ', sizeof title);
    const std::string head = "Cluster Membership of Cases using ";
    std::memcpy(title, head.data(), head.size());
    std::int32_t pos = static_cast<std::int32_t>(head.size());
    CLUMETHL(title, pos, method);
    CLULABEL(title, pos);
    clu::set_heading(prx::kHeadingColumnsAbove,
                     std::string(static_cast<std::size_t>(w + 19), ' ') + "Number of Clusters");
    CLUCONT(true);
    quav::ColumnBlocks table;
    table.rows = n;
    table.columns = nc;
    table.per_block = per;
    table.width = 255;
    table.layout.block_need = 0;
    table.layout.header_by_pager = true;
    table.layout.row_room = 2;
    table.layout.end = quav::BlockEnd::kNone;
    // The column header is heading 3, which the page title shows again.
    table.header = [&](quav::PrintLine& line, std::int32_t first, std::int32_t last) {
        std::string h = "  Label" + std::string(static_cast<std::size_t>(lw > 5 ? lw - 5 : 0), ' ') + "  Case  ";
        for (std::int32_t j = first; j <= last; ++j) h += num(pmax - j + 1, 5);
        clu::set_heading(prx::kHeadingColumns, h);
        line.put(1, h);
    };
    table.row = [&](quav::PrintLine& row, std::int32_t i, std::int32_t first, std::int32_t last) {
        std::string label = clu::item_label(ws, i);
        // item_label may return 5 blanks where w is 8, so the padding keeps the columns in line.
        label.resize(static_cast<std::size_t>(w), ' ');
        std::string line = "  " + label + num(clu::case_number(ws, i), 6) + "  ";
        // memtab holds n entries per column, beginning with max clusters. Column j shows pmax - j
        // + 1 clusters: with max 6, pmax 5 and n 10, item 3 of the first column is at 1 * 10 + 2 =
        // 12.
        for (std::int32_t j = first; j <= last; ++j)
            line += num(memtab[static_cast<std::int64_t>(max - pmax + j - 1) * n + i - 1], 5);
        row.put(1, line);
    };
    table.poll = [&ws](std::int32_t) { ATNJMP(ws); };
    quav::print_column_blocks(table, pager());
    CLULABEL(title, 0);
}

void CLUPRMAT(quav::View<const float> prox, Workspace& ws) {
    const std::int32_t n = CLU.CLUNCASE;
    char title[256];
    std::memset(title, ' ', sizeof title);
    std::int32_t pos = 0;
    if (CLU.CLUMEASC != 0) CLUMLABL(title, pos, CLU.CLUMEASC, CLU.CLUMEASP, CLU.CLUMEASR);
    std::string t = std::string(title, static_cast<std::size_t>(pos)) +
                    (CLU.CLUSIGN == prx::kSimilarities ? "Similarity" : "Dissimilarity") + " Coefficient Matrix";
    if (t.size() > 80) t.resize(80);
    CLULABEL(t.data(), static_cast<std::int32_t>(t.size()));
    // A new page shows the headings through CLUTITLE. With 11 lines or more left they are shown
    // here instead, so they appear once either way.
    if (DSPLRM(1) < 11) CLULINES(0);
    else CLUCONT(true);
    PRTBLK(1);
    CLULINES(1);
    // After a lead of 10, a column takes 14 characters: width 80 gives K = 4, hence 5 columns. The
    // floor of 0 still leaves one column.
    const std::int32_t K = std::max(0, (CMNGLB.GLBPGWID - 10) / 14 - 1);
    const std::int32_t lv = std::min(CLU.CLUIDWID, 8);
    auto digits = [](std::int64_t v) { return ILOG10(static_cast<double>(v)) + 1; };
    // The column where "Case" starts in a row label, fixed once from item n - 1 so that the word
    // lines up down the page: 2 digits give column 3. With n below 2 there is no such item.
    const std::int32_t pc = n >= 2 ? std::max(1, 5 - digits(clu::case_number(ws, n - 1))) : 1;
    quav::ColumnBlocks table = prx::proximity_matrix_table(n, K + 1, 2);
    // The column header is heading 3, which the page title shows again.
    table.header = [&](quav::PrintLine& line, std::int32_t first, std::int32_t last) {
        std::string h(10, ' ');
        for (std::int32_t j = first; j <= last; ++j) {
            ATNJMP(ws);
            if (CLU.CLUIDVAR != 0) {
                std::string l = clu::item_label(ws, j).substr(0, static_cast<std::size_t>(lv));
                l.resize(8, ' ');
                h += std::string(6, ' ') + l;
            } else {
                const std::int64_t c = clu::case_number(ws, j);
                std::string f = num(c, 8);
                // The word and a blank fit before at most 3 digits: 12 gives offset 1 and " Case
                // 12", while 1234 gives -1 and stays a bare number.
                const std::int32_t at = 8 - digits(c) - 5;
                if (at >= 0) f.replace(static_cast<std::size_t>(at), 4, "Case");
                h += std::string(6, ' ') + f;
            }
        }
        clu::set_heading(prx::kHeadingColumns, h);
        line.put(1, h);
    };
    table.row = [&](quav::PrintLine& line, std::int32_t i, std::int32_t first, std::int32_t last) {
        std::string row;
        if (CLU.CLUIDVAR != 0) {
            std::string l = clu::item_label(ws, i).substr(0, static_cast<std::size_t>(lv));
            l.resize(8, ' ');
            row = " " + l;
        } else {
            row = num(clu::case_number(ws, i), 9);
            row.replace(static_cast<std::size_t>(pc - 1), 4, "Case");
        }
        // The lead is 11 here but 10 in the header, because a value carries its blank behind it.
        // The first value and the first header thus both end in column 24.
        row += "  ";
        const quav::ColumnRange cols = quav::row_columns(quav::Shape::kLowerStrict, i, first, last);
        for (std::int32_t j = cols.from; j <= cols.to; ++j) {
            char c[14];
            std::memset(c, ' ', sizeof c);
            ENCDCC(prox[prx::packed_index(i, j) - 1], c, 1, 13, 4, 0.0);
            row.append(c, 13);
            row += ' ';
        }
        line.put(1, row);
    };
    table.poll = [&ws](std::int32_t) { ATNJMP(ws); };
    quav::print_column_blocks(table, pager());
    CLULABEL(t.data(), 0);
    CLUDASH();
}
