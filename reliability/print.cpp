// RELIABILITY's printing helpers: line buffers, the page header, the scale
// title, the matrix print, the analysis-of-variance row, the report of lists
// with too few cases and the notes of the models that are not computed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/primitives.h"
#include "support/printline.h"
#include "support/table.h"
#include "reliability/routines.h"
#include "support/linebuilder.h"

namespace rel {

// Columns beyond 132 are left unused, so the layouts below only have to fit pages up to that
// width.
std::int32_t width() { return std::min<std::int32_t>(CMNGLB.GLBPGWID, 132); }

// Goes through the shared dictionary record CMADIC, which the next DICGET replaces, so the name is
// copied out at once. The eight characters carry no terminating null.
void var_name(Workspace& ws, std::int32_t v, char out[8]) {
    DICGET(v, ws);
    std::memcpy(out, CMADIC.ADICNAME, 8);
}

}  // namespace rel


void RELPHEAD() {
    const std::int32_t W = rel::width();
    quav::PrintLine b;
    DPHEAD();
    std::int32_t d = std::min<std::int32_t>((W - 25) / 2, 64);
    // Rounding down to an even offset makes the title start in an odd column: a width of 132 gives
    // 53, then 52, so column 53. A page too narrow gives a negative offset, raised to 0.
    d = std::max(0, 2 * (d / 2));
    b.put(d + 1, "  R E L I A B I L I T Y  ");
    DSPLCK(1, 2);
    b.display(1, 2, W);
}

void RELTITLE(std::int32_t s) {
    const std::int32_t W = rel::width();
    DPHEAD();
    quav::PrintLine b;
    std::int32_t d = std::min<std::int32_t>((W - 79) / 2, 27);
    d = std::max(0, 2 * (d / 2));  // a page narrower than 79 columns starts in column 1
    b.put(d + 1, "  R E L I A B I L I T Y   A N A L Y S I S   ");
    b.put(d + 45, "-   S C A L E   (");
    // The opening bracket stands in column d + 61. The name follows spaced out like the title, one
    // letter in every second column, up to its first blank; AB takes d + 62 and d + 64, and the
    // closing bracket goes to d + 65.
    std::int32_t col = d + 62;
    for (int c = 0; c < 8; ++c) {
        const char ch = REL.RELSCNAM[s][c];
        if (ch == ' ') break;
        b.text[col - 1] = ch;
        col += 2;
    }
    b.put(col - 1, ")");
    DSPLCK(1, 2);
    b.display(1, 2, W);
}

// Prints the leading mp by mp part of a matrix stored by columns with m rows, so m must be the
// stored order even when fewer items are printed.
void RELMATPR(Workspace& ws, quav::View<const double> cov, std::int32_t m, std::int32_t mp, std::int32_t s,
              rel::Matrix code, std::int32_t f, std::int32_t i0) {
    const std::int32_t W = rel::width();
    auto at = [&](std::int32_t i, std::int32_t j) { return cov[quav::colmajor(i, j, m)]; };
    // The item names, 8 characters each.
    std::vector<char> names(static_cast<std::size_t>(8 * mp));
    // The names are fetched once beforehand because the column headings are built again for each
    // block and page.
    for (std::int32_t i = 1; i <= mp; ++i) rel::var_name(ws, rel::item_variable(f, i0, i), &names[8 * (i - 1)]);
    quav::PrintLine title;
    title.put(21, code == rel::kCovarianceMatrix ? "Covariance Matrix" : "Correlation Matrix");
    // A new page repeats the scale title and the matrix title; the table
    // printer then repeats the block's column names.
    quav::Pager pager;
    pager.need = [&](std::int32_t n) {
        if (DSPLRM(1) < n) {
            RELTITLE(s);
            title.show(2, W);
        }
    };
    // Unlike need, this counts the lines first and then sees whether that has opened a fresh page,
    // which shows as a full page of lines left.
    pager.reserve = [&](std::int32_t n) {
        LINECT(n);
        if (CMNGLB.GLBLNLFT != CMNGLB.GLBPGLEN) return false;
        RELTITLE(s);
        title.show(2, W);
        return true;
    };
    // Keeps the title together with up to five rows: 3 items ask for 6 lines, 20 items for 8.
    pager.need(3 + std::min(mp, 5));
    DSPLCK(1, 3);
    title.show(2, W);
    quav::ColumnBlocks t;
    t.rows = mp;
    t.columns = mp;
    // Ten columns fit at width 132 and five at width 80; a very narrow page still gets one, so
    // that the blocks advance.
    t.per_block = std::max(1, (W - 10) / 12);
    t.width = W;
    t.lower_triangle = true;
    t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first; j <= last; ++j) h.name(12 * (j - first) + 17, names.data(), j);
    };
    t.row = [&](quav::PrintLine& r, std::int32_t i, std::int32_t first, std::int32_t last) {
        // Row i stops at the diagonal, so row 3 of the first block has at most three values.
        r.name(1, names.data(), i);
        // A correlation that is undefined prints as its dot mark.
        for (std::int32_t j = first; j <= std::min(i, last); ++j) r.real(12 * (j - first) + 12, at(i, j), 11, 4);
    };
    quav::print_column_blocks(t, pager);
}

// Prints one row of the table, with the row code as index into the three arrays; entry 0 is only a
// filler.
void RELAVROW(rel::AnovaRow row, double ss, double df, double ms, double F, float P) {
    static constexpr const char* kLabel[8] = {"",         "Between People", "Within People", "Between Measures",
                                              "Residual", "Nonadditivity",  "Balance",       "Total"};
    static constexpr std::int32_t kCol[8] = {0, 1, 1, 3, 3, 5, 5, 1};
    static constexpr std::int32_t kShift[8] = {0, 0, 0, 2, 2, 3, 3, 0};
    // Must come before the arrays are read, since a code outside their range would index past
    // them. Such a row prints nothing.
    if (row < rel::kBetweenPeople || row > rel::kTotal) return;
    quav::PrintLine b;
    b.put(kCol[row], kLabel[row]);
    const std::int32_t o = kShift[row];
    b.real(o + 21, ss, 14, 4, 0.0001);
    b.real(o + 36, df, 9, 0, 0.0001);
    b.real(49, ms, 13, 4, 0.0);
    // Only these two rows carry a test; F and P are ignored for the others.
    if (row == rel::kBetweenMeasures || row == rel::kNonadditivity) {
        b.real(63, F, 11, 4, 0.0);
        ENCDRC(P, b.text, 75, 6, 4, 0.0f);
    }
    b.display(1, 1, 80);
}

void RELLHEAD(Workspace&) {
    if (CMNGLB.GLBERRFL) return;
    bool headed = false;
    // Scales are numbered through all lists, so s has to advance for lists with enough cases too:
    // after a first list with two scales, the second list starts at scale 3.
    std::int32_t s = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const double N = REL.RELNCASE[k];
        // The count is a real number, so 1.9 cases are too few and 2.0 are enough.
        const bool bypassed = N < 2.0;
        if (bypassed) {
            // The page header waits for the first list that is too short; without one nothing is
            // printed.
            if (!headed) RELPHEAD();
            headed = true;
            DSPLST(2, 2, " ", 1);
            quav::BuiltLine<133> l;
            l.text("Variable list ").integer(k, 2).text(" bypassed, N (=").real(N, 4, 1).text(" ) too small ").show(2, 1);
            l.begin().blanks(20).text("No output for this list in this subfile").show(2, 1);
            LINECT(4);
        }
        for (std::int32_t c = 1; c <= REL.RELLSNSC[k]; ++c) {
            ++s;
            if (!bypassed || rel::opt(rel::kNoScale)) continue;
            quav::PrintLine b;
            b.put(23, " Scale (");
            b.put(31, {REL.RELSCNAM[s], 8});
            b.put(39, ")     too few cases");
            const std::int32_t len = ICHWDC(b.text, 1, CMNGLB.GLBPGWID < 255 ? CMNGLB.GLBPGWID : 255, 32);
            PRTLNC(CMNGLB.GLBLSTUN, 1, b.text, len);
            LINECT(1);
        }
    }
}

// This note and the two below only print and return nothing, so leaving the model out is up to the
// caller.
void RELTAUN() { quav::BuiltLine<133>().text(" * * * Tau Equivalent Model Not ").text("Implemented * * *").show(2, 2); }
void RELCONGN() { quav::BuiltLine<133>().text(" * * * Congeneric Model Not ").text("Implemented * * *").show(2, 2); }
void RELSTEPN() { quav::BuiltLine<133>().text(" * * * Stepwise Solution Not Implement * * *").show(2, 2); }
