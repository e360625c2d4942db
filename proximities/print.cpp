// The PROXIMITIES listing: the matrix print in blocks of columns, the
// procedure title, the page check, the heading store with its continuation
// lines, the rule line and the measure label.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"
#include "support/table.h"

using prx::PRX;

namespace {

void print(const std::string& s) { prx::print_text(s); }
std::string number_text(std::int64_t v, std::int32_t width) { return prx::int_text(v, width); }

// Counts decimal digits so that the word "Case" can be placed clear of a right-aligned number.
std::int32_t digits(std::int64_t v) { return ILOG10(static_cast<double>(v)) + 1; }

// The case number and the label slot of item a (1-based).
std::int64_t case_number(std::int32_t a, quav::View<const std::int32_t> cno) {
    // With no rejected cases and no split groups, items and cases run in step, so a is already the
    // case number. Otherwise cno maps the a-th accepted case to its number; an empty view falls
    // back to a.
    if ((PRX.PRXNREJ == 0 && CMNGLB.GLBNSPLT == 0) || cno.size() == 0) return a;
    return cno(a);
}

std::string id_label(Workspace& ws, std::int32_t a, quav::View<const std::int32_t> cno) {
    // Label slots start afresh in each group while case numbers run on, so the group's offset is
    // taken off: case 57 with offset 50 is slot 7. The test must match the one in case_number,
    // where a is returned without any offset.
    const std::int64_t slot = case_number(a, cno) - ((PRX.PRXNREJ == 0 && CMNGLB.GLBNSPLT == 0) ? 0 : PRX.PRXCASOF);
    // A label takes whole 4-byte cells: width 8 needs 2, width 9 needs 3.
    const std::int32_t cells = (PRX.PRXIDWID - 1) / 4 + 1;
    std::string s(8, ' ');
    // A slot outside the reserved labels gives eight blanks, so the columns still line up.
    if (slot < 1 || slot > PRX.PRXMAXN) return s;
    const char* text = ws.bytes(PRX.PRXLABB + static_cast<std::int32_t>(slot - 1) * cells, PRX.PRXIDWID);
    // Labels wider than 8 are cut; shorter ones keep the blanks s was filled with.
    std::memcpy(s.data(), text, static_cast<std::size_t>(std::min(PRX.PRXIDWID, 8)));
    return s;
}

std::string item_name(Workspace& ws, std::int32_t a) {
    char name[8];
    std::int32_t idx = ws.cell(PRX.PRXVLSTB + a - 1);
    DIVNML(1, &idx, name, ws);
    // The name has no terminating null, so its length is given explicitly.
    return std::string(name, 8);
}

bool by_id() { return PRX.PRXIDFLG && PRX.PRXIDVAR != 0; }
// The ID variable takes precedence over names; when neither function is true, items are labelled
// by case number.
bool by_name() { return !by_id() && (!PRX.PRXVCASE || PRX.PRXMXIN); }

void footnote() {
    // The text is 61 characters long and is centred: a page width of 80 gives 9 leading blanks.
    // The lower bound of 0 keeps a narrow page from turning a negative count into a huge string
    // size.
    const std::int32_t lead = std::max(0, (CMNGLB.GLBPGWID - 61) / 2);
    print(std::string(static_cast<std::size_t>(lead), ' ') + "PROXIMITIES prints \" . \" if a coefficient" +
          " cannot be computed.");
    LINECT(1);
}

// The page control of the matrix print: the line count through PRXLINES,
// whose page title shows the running headings.
quav::Pager pager() {
    quav::Pager p;
    p.reserve = [](std::int32_t n) {
        PRXLINES(n);
        // PRXLINES may have just set the flag through PRXTITLE. It is cleared because table lines
        // follow, and PRXDASH would otherwise leave out the closing rule.
        PRX.PRXNEWPG = false;
        return CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN;
    };
    return p;
}

}  // namespace

std::string_view prx::measure_name(std::int32_t code) {
    // The position in the table is the measure code, so the order must not change; entry 0 serves
    // codes out of range.
    static const char* const names[37] = {"Input",
                                          "Euclidean",
                                          "Cosine",
                                          "Power",
                                          "Squared Euclidean",
                                          "City Block",
                                          "Chebychev",
                                          "Correlation",
                                          "Chi-Square",
                                          "Phi-Square",
                                          "Russell and Rao",
                                          "Simple matching",
                                          "Jaccard",
                                          "Sokal and Sneath 1",
                                          "Dice",
                                          "Rogers and Tanimoto",
                                          "Sokal and Sneath 2",
                                          "Kulczynski 1",
                                          "Sokal and Sneath 3",
                                          "Kulczynski 2",
                                          "Sokal and Sneath 4",
                                          "Hamann",
                                          "Ochiai",
                                          "Sokal and Sneath 5",
                                          "Phi",
                                          "Lambda",
                                          "D",
                                          "Yules Y",
                                          "Yules Q",
                                          "Binary Euclidean",
                                          "Size",
                                          "Pattern",
                                          "Binary Squared Euclidean",
                                          "Shape",
                                          "Dispersion",
                                          "Variance",
                                          "Binary Lance and Williams"};
    return (code >= 1 && code <= 36) ? names[code] : names[0];
}

void PRXMLABL(char* line, std::int32_t& pos, std::int32_t code, std::int32_t p, std::int32_t r, bool rescale,
              bool smooth, bool reverse, bool absolute) {
    std::string s;
    if (rescale) s += "Rescaled ";
    if (smooth) s += "Smoothed ";
    if (reverse) s += "Reversed ";
    if (absolute) s += "Absolute ";
    if (code == prx::code(prx::Measure::kPower)) {
        s += "Power(" + std::to_string(p) + CMNLOC.LOCLSTSP[0] + std::to_string(r) + ")";
        // With p = r = 2 the label reads "Power(2", the list separator, "2) (Minkowski(2)) ".
        if (p == r) s += " (Minkowski(" + std::to_string(p) + "))";
    } else {
        s += prx::measure_name(code);
    }
    s += ' ';
    for (char ch : s) {
        // Text past 255 characters is dropped silently. No null is written; pos alone tells the
        // caller where the label ends.
        if (pos >= 255) break;
        line[pos++] = ch;
    }
}

void PRXSETHD(const char* text, std::int32_t n) {
    for (int h : {prx::kHeadingTitle, prx::kHeadingSubtitle, prx::kHeadingColumns})
        std::memset(PRX.PRXHEADS[h], ' ', 255);
    if (n > 0) {
        // One leading blank plus 254 characters fills the 255 that are used of a heading row.
        n = std::min(n, 254);
        PRX.PRXHEADS[prx::kHeadingTitle][0] = ' ';
        std::memcpy(PRX.PRXHEADS[prx::kHeadingTitle] + 1, text, static_cast<std::size_t>(n));
        PRX.PRXHEADN[prx::kHeadingTitle] = n + 1;
    } else {
        // A count of zero or less stores no text, which is how a caller switches the title off.
        PRX.PRXHEADN[prx::kHeadingTitle] = n;
    }
    PRX.PRXHCONT[prx::kHeadingTitle] = false;
    // The columns-above heading is only given length 0; its old text stays in the store.
    PRX.PRXHEADN[prx::kHeadingSubtitle] = PRX.PRXHEADN[prx::kHeadingColumnsAbove] = 0;
    PRX.PRXHEADN[prx::kHeadingColumns] = 0;
}

void PRXCONT() {
    quav::RunningHeadings h;
    h.text = PRX.PRXHEADS[prx::kHeadingTitle];
    h.stride = sizeof PRX.PRXHEADS[0];
    h.length = PRX.PRXHEADN;
    h.continued = PRX.PRXHCONT;
    h.room = quav::RunningHeadings::Room::kCheckBefore;
    quav::show_running_headings(h);
}

void PRXTITLE() {
    // Tells PRXDASH that nothing has been printed below the title yet.
    PRX.PRXNEWPG = true;
    const std::string s = prx::banner("P R O X I M I T I E S");
    DSPLCK(1, 2);
    print(s);
    PRTBLK(1);
    PRXCONT();
}

void PRXLINES(std::int32_t n) {
    // Cleared before counting, so after the call the flag is true only if this very call began a
    // page.
    PRX.PRXNEWPG = false;
    LINECT(n);
    // As many lines left as the page holds means that the listing stands at the top of a page,
    // which needs its title.
    if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) PRXTITLE();
}

void PRXDASH() {
    // No rule directly under a page title, nor where the blank line and the rule would not fit.
    if (PRX.PRXNEWPG || CMNGLB.GLBLNLFT <= 2) return;
    PRTBLK(1);
    const std::string s = prx::rule_line();
    PRTSTR(s.data(), std::min<std::int32_t>(131, CMNGLB.GLBPGWID));
    PRXLINES(2);
}

void PRXPRMAT(quav::View<const float> packed, Workspace& ws, quav::View<const std::int32_t> cno) {
    // A matrix that was read in keeps its item count in PRXNCASE, even when the items are
    // variables.
    const std::int32_t n = (PRX.PRXVCASE || PRX.PRXMXIN) ? PRX.PRXNCASE : PRX.PRXNVARS;
    // 1. The matrix title.
    char title[256];
    std::memset(title, ' ', sizeof title);
    std::int32_t pos = 0;
    // For a matrix read in, pos stays 0 and the title begins with "Similarity" or "Dissimilarity".
    if (!PRX.PRXMXIN)
        PRXMLABL(title, pos, PRX.PRXMEASC, PRX.PRXMEASP, PRX.PRXMEASR, PRX.PRXRESCF, PRX.PRXSMOOF, PRX.PRXREVF,
                 PRX.PRXABSF);
    std::string t = std::string(title, static_cast<std::size_t>(pos)) +
                    (PRX.PRXSIGN == prx::kSimilarities ? "Similarity" : "Dissimilarity") + " Coefficient Matrix";
    if (t.size() > 80) t.resize(80);
    PRXSETHD(t.data(), static_cast<std::int32_t>(t.size()));
    // 2. Room for the start of the matrix.
    if (CMNGLB.GLBLNLFT < 11) PRXLINES(0);
    else PRXCONT();
    PRX.PRXNEWPG = false;
    PRTBLK(1);
    LINECT(1);

    // Ten columns are set aside for the row labels and 14 for each matrix column: a page width of
    // 80 gives 5 per block, 132 gives 8. A very narrow page still gets one.
    const std::int32_t w = std::max(1, (CMNGLB.GLBPGWID - 10) / 14);
    const std::int32_t stub_digits = n >= 2 ? digits(case_number(n - 1, cno)) : 1;
    bool dot = false;
    // A cell beyond the 32-bit range (an overflowed distance) or not a number
    // has no value to show: it is printed as "." and warned of (14789), as
    // the matrix file writes it as missing (14786).
    bool too_large = false;
    // The same limit as in prx::file_cells, so the listing and the matrix file agree on which
    // cells are too large.
    const float big = CMNMCH.MCHR4BIG / 2.0f;
    quav::ColumnBlocks table = prx::proximity_matrix_table(n, w, 3);
    // The column header is heading 3, which the page title shows again on a
    // page the block runs onto.
    table.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        std::string head = !PRX.PRXVCASE ? " Variable " : by_id() ? "     Case " : std::string(10, ' ');
        if (PRX.PRXMXIN && PRX.PRXVCASE && !by_id()) head = std::string(10, ' ');
        for (std::int32_t j = first; j <= last; ++j) {
            if (by_id()) {
                head += std::string(6, ' ') + id_label(ws, j, cno);
            } else if (by_name()) {
                head += std::string(6, ' ') + item_name(ws, j);
            } else {
                const std::int64_t num = case_number(j, cno);
                std::string field = std::string(6, ' ') + number_text(num, 8);
                const std::int32_t d = digits(num);
                // Leaves one blank between the word and the number. For case 37, d is 2 and at is
                // 7: "Case" fills columns 8-11 of the field and the number columns 13-14. A number
                // of ten or more digits leaves no room, and the word is omitted.
                const std::int32_t at = 14 - d - 1 - 4;  // 0-based start of "Case"
                if (at >= 0) field.replace(static_cast<std::size_t>(at), 4, "Case");
                head += field;
            }
        }
        char* columns = PRX.PRXHEADS[prx::kHeadingColumns];
        // Blanked first, so that a narrower last block does not keep column labels of the block
        // before.
        std::memset(columns, ' ', 255);
        const std::int32_t hl = static_cast<std::int32_t>(std::min<std::size_t>(head.size(), 255));
        std::memcpy(columns, head.data(), static_cast<std::size_t>(hl));
        PRX.PRXHEADN[prx::kHeadingColumns] = hl;
        h.put(1, std::string_view(columns, static_cast<std::size_t>(hl)));
    };
    table.row = [&](quav::PrintLine& line, std::int32_t i, std::int32_t first, std::int32_t last) {
        std::string row;
        if (by_id()) {
            row = " " + id_label(ws, i, cno);
        } else if (by_name()) {
            row = " " + item_name(ws, i);
        } else {
            row = number_text(case_number(i, cno), 9);
            // One position serves all rows, so the word lines up down the page. With stub_digits
            // 2, at is 2 and "Case" starts in column 3; from 4 digits on it starts in column 1.
            const std::size_t at = static_cast<std::size_t>(std::max(1, 5 - stub_digits) - 1);
            row.replace(at, 4, "Case");
        }
        // Makes the row label 11 wide. The first cell then ends in column 24, as does the first
        // header label (10 + 14).
        row += "  ";
        // Row i stops before its own diagonal: in a block of columns 1 to 5, row 3 gets columns 1
        // and 2 only.
        const quav::ColumnRange cols = quav::row_columns(quav::Shape::kLowerStrict, i, first, last);
        for (std::int32_t j = cols.from; j <= cols.to; ++j) {
            // packed_index counts from 1: items 4 and 2 give 5, which is packed[4].
            const float cell = packed[prx::packed_index(i, j) - 1];
            // The comparison is negated so that a value that is not a number, which fails every
            // comparison, also lands here.
            if (cell == CMNMCH.MCHR4NEG || !(std::fabs(cell) < big)) {
                row += "        .    ";
                dot = true;
                // The unset mark prints as a dot too, but does not raise the warning.
                too_large = too_large || cell != CMNMCH.MCHR4NEG;
            } else {
                char buf[14];
                std::memset(buf, ' ', sizeof buf);
                ENCDRC(cell, buf, 1, 13, 4, 0.0f);
                row.append(buf, 13);
            }
            row += ' ';
        }
        line.put(1, row);
    };
    table.poll = [&ws](std::int32_t) { ATNJMP(ws); };
    // The footnote ends a page once a dot was printed.
    table.before_break = [&] {
        // dot is never reset, so once a dot has appeared later pages carry the footnote as well,
        // even without dots of their own.
        if (dot) footnote();
    };
    quav::print_column_blocks(table, pager());
    if (dot) footnote();
    // Given once after the whole table, however many cells were too large.
    if (too_large) ERROR(14789, 1, 2);
    // Drops the title before PRXDASH, whose line count may start a new page; that page would
    // otherwise be headed by the finished matrix.
    PRXSETHD(t.data(), 0);
    PRXDASH();
}
