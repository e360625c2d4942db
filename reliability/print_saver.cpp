// The tables of RELSVST (saver_stats.cpp) under method 1: the item
// descriptives, the warnings of items and parts without variance, the scale
// statistics, the item-total statistics and the coefficients.
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/saver.h"

namespace {

// Takes three lines, two for the first text and one for the second, which rel_saver_print_scale
// counts in its reservation. The labels end where the number fields end: Mean in column 25,
// Variance in 36.
void scale_heading() {
    quav::BuiltLine<133> line;
    line.blanks(51).text("N of").show(1, 2);
    line.begin().text("Statistics for       Mean   Variance    ").text("Std Dev  Variables").show(1, 1);
}

// Fills exactly the nine lines its caller reserves: 3 + 2 + 1 + 1 + 1, and one blank line.
void item_total_heading() {
    quav::BuiltLine<133> line;
    line.text("Item-total Statistics").show(1, 3);
    line.begin().blanks(15).text("Scale          Scale      Corrected").show(1, 2);
    line.begin().blanks(15).text("Mean         Variance       Item-").text("            Alpha").show(1, 1);
    line.begin().blanks(14).text("if Item        if Item       Total").text("           if Item").show(1, 1);
    line.begin().blanks(14).text("Deleted        Deleted    ").text("Correlation        Deleted").show(1, 1);
    DSPLST(1, 1, " ", 1);
}

// Three lines with the blank one. Mean, Std Dev and Cases end in columns 33, 48 and 60, the last
// columns of the fields printed below them.
void descriptives_heading() {
    quav::BuiltLine<133>().blanks(29).text("Mean        Std Dev       Cases").show(1, 2);
    DSPLST(1, 1, " ", 1);
}

// The 8-character name of item i.
std::string item_name(Workspace& ws, const RelSaverScale& c, std::int32_t i) {
    char nm[8];
    rel::var_name(ws, REL.RELVARLS[c.voff + c.position(i)], nm);
    // The length is given because nm has no terminating null; trailing blanks stay in the name.
    return std::string(nm, 8);
}

}  // namespace

void rel_saver_print_descriptives(Workspace& ws, const RelSaverScale& c) {
    const std::int32_t W = rel::width();
    for (std::int32_t i = 1; i <= c.m; ++i) {
        if (i == 1) {
            // Before the first item the whole table, m rows and 3 heading lines, is asked to fit;
            // later items only need one line. Without labels this early page change is left out.
            if (!rel::opt(rel::kNoLabels) && c.m + 3 > DSPLRM(1)) RELTITLE(c.s);
            DSPLCK(1, 3);
            descriptives_heading();
        } else if (DSPLRM(1) < 1) {
            RELTITLE(c.s);
            DSPLCK(1, 3);
            descriptives_heading();
        }
        const double v = c.variance(i);
        quav::PrintLine b;
        if (!b.integer(1, i, 3)) ERROR(11933, 1, 1);
        b.put(4, ".");
        b.put(10, item_name(ws, c, i));
        b.real(22, c.mean(i), 12, 4);
        // A variance that is zero, negative or not a number prints as a deviation of 0, so the
        // root is never taken of a negative value.
        b.real(37, v > 0.0 ? std::sqrt(v) : 0.0, 12, 4);
        b.real(51, c.N, 10, 1);
        DSPLCK(1, 1);
        b.display(1, 1, W);
    }
}

void rel_saver_print_zero_items(const RelSaverScale& c) {
    if (DSPLRM(1) < 2) RELTITLE(c.s);
    DSPLCK(1, 2);
    quav::BuiltLine<133>().text("   * * * Warning * * *  ").text("Zero variance items  ").show(1, 2);
}

void rel_saver_print_bypass(const RelSaverScale& c) {
    if (DSPLRM(1) < 2) RELTITLE(c.s);
    DSPLCK(1, 2);
    quav::BuiltLine<133>().text("* * *  Scale or part of scale has zero ").text("variance and will be bypassed  ").show(1, 2);
}

void rel_saver_print_scale(const RelSaverScale& c) {
    static constexpr const char* kLabel[4] = {"", "PART 1  ", "PART 2  ", "SCALE   "};
    const std::int32_t W = rel::width();
    // Three heading lines and one row for the scale, or three rows when it is split, so the table
    // is not torn across pages.
    const std::int32_t lines = c.split ? 6 : 4;
    if (DSPLRM(1) < lines) RELTITLE(c.s);
    DSPLCK(1, lines);
    scale_heading();
    // Entries 1 and 2 are the parts and 3 is the whole scale; an unsplit scale starts at 3 and the
    // part entries are not read.
    for (int p = c.split ? 1 : 3; p <= 3; ++p) {
        quav::PrintLine b;
        b.put(7, kLabel[p]);
        b.real(16, c.T[p], 10, 4);
        b.real(27, c.Vp[p], 10, 4);
        b.real(38, c.D[p], 10, 4);
        if (!b.integer(54, c.part_count(p), 5)) ERROR(11933, 1, 1);
        b.display(1, 1, W);
    }
}

void rel_saver_print_item_total(Workspace& ws, const RelSaverScale& c) {
    const std::int32_t W = rel::width();
    // A new page is taken when the table does not fit, but not when the present page has at most
    // two lines used. With 59 lines a page and 57 left, a table of 60 items starts here, as a new
    // page would gain almost nothing.
    if (c.m + 9 > DSPLRM(1) && CMNGLB.GLBPGLEN - 2 > DSPLRM(1)) RELTITLE(c.s);
    DSPLCK(1, 9);
    item_total_heading();
    for (std::int32_t i = 1; i <= c.m; ++i) {
        // The statistics are worked out row by row from the sums in c, so no table of them is
        // kept.
        const RelSaverItemTotal r = rel_saver_item_total(c, i);
        if (DSPLRM(1) <= 1) {
            RELTITLE(c.s);
            DSPLCK(1, 9);
            item_total_heading();
        }
        quav::PrintLine b;
        b.put(1, item_name(ws, c, i));
        b.real(10, r.mean_deleted, 12, 4);
        b.real(23, r.variance_deleted, 14, 4);
        b.real(39, r.correlation, 11, 4);
        // The substitute text is as wide as the field, 14 characters, with its dot in the tenth,
        // where the decimal point of a number with four decimals falls.
        rel::real_or(b, 52, r.alpha_deleted, 14, 4, "         .    ");
        DSPLCK(1, 1);
        b.display(1, 1, W);
    }
}

void rel_saver_print_coefficients(const RelSaverScale& c, const RelSaverCoefficients& k) {
    const std::int32_t W = rel::width();
    // Reserved before the first line, so that the block stays on one page.
    const std::int32_t lines = c.split ? 16 : 10;
    if (DSPLRM(1) < lines) RELTITLE(c.s);
    DSPLCK(1, lines);
    DSPLST(1, 2, "", 0);
    quav::BuiltLine<133> line;
    line.text("Reliability Coefficients ").show(1, 2);
    line.begin().text("N of Cases = ").real(c.N, 8, 1).blanks(19).text(" N of Items =").integer(c.m, 3).show(1, 2);
    // An unsplit scale uses only k.alpha and ends here; a split one uses the other coefficients
    // and has no overall alpha line.
    if (!c.split) {
        line.begin().text("Alpha = ").real(k.alpha, 8, 4).show(1, 2);
        return;
    }
    quav::PrintLine b;
    // Prints its lines at once, so it must stay between the case count and the part sizes to keep
    // the order on the page.
    rel::split_correlation_lines(k.r, k.equal, k.guttman, k.unequal, W);
    line.begin().integer(c.k1, 3).text(" Items in part 1").blanks(22).integer(c.k2, 3).text(" Items in part 2").show(1, 2);
    b.clear();
    b.put(1, "Alpha for part 1 =");
    b.real(29, k.a1, 8, 4);
    b.put(42, "Alpha for part 2 =");
    b.real(73, k.a2, 8, 4);
    b.display(1, 2, W);
}
