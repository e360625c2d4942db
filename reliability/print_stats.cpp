// The tables of RELSTATS (stats.cpp) under method 2: the warning of a failed
// inverse, the case count, the scale statistics, the summary tables, the
// item-total statistics and the model's coefficients.
#include <cmath>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/stats.h"

namespace {

// Turns the results of one scale into listing tables laid out by fixed columns. The part index
// runs through them all: 1 and 2 are the halves of a split scale, 3 is the whole scale, and slot 0
// of the label tables is empty. The printers read a finished RelScale, except that the summary and
// item-total tables call a kernel for each row as they print. Headings and rows are tied by column
// numbers alone, so a change to one must be matched in the other. Where a table tests DSPLRM,
// RELTITLE is called before its lines go out when too few are left.
constexpr const char* kPart[4] = {"", "Part 1  ", "Part 2  ", "Scale   "};

// Shared by the first heading and each continuation heading of the item-total table, so both look
// alike. The second arguments of its output calls add up to 3 + 2 + 1 + 1 + 1 + 1 = 9, the number
// its callers pass to DSPLCK and add to the item count; a line added here changes all of these.
void item_total_heading() {
    quav::BuiltLine<133> line;
    line.text("Item-total Statistics").show(1, 3);
    line.begin().blanks(15).text("Scale").blanks(10).text("Scale").blanks(6).text("Corrected").show(1, 2);
    line.begin().blanks(15).text("Mean         Variance       Item-         ").text("Squared          Alpha").show(1, 1);
    line.begin().blanks(14).text("if Item        if Item       Total        ").text(" Multiple        if Item").show(1, 1);
    line.begin().blanks(14).text("Deleted        Deleted    Correlation    ").text("Correlation       Deleted").show(1, 1);
    DSPLST(1, 1, " ", 1);
}

}  // namespace

// p must be 1 to 3, as it indexes the labels directly. The 3 given to DSPLCK covers the two
// messages, spaced 2 and 1.
void rel_bypass_part(std::int32_t p) {
    static constexpr const char* kLabel[4] = {"", "Part 1  ", "Part 2  ", "Scale   "};
    DSPLCK(2, 3);
    quav::PrintLine b;
    b.put(6, kLabel[p]);
    b.put(14, " has zero variance or zero variables.");
    b.display(2, 2, rel::width());
    b.clear();
    b.put(6, "Bypassing further ");
    b.put(24, "processing of this scale.");
    b.display(2, 1, rel::width());
}

// Prints three messages spaced 2 + 2 + 1, hence the 5 asked of DSPLCK. The determinant's value is
// shown just for the near-singular case, since a singular matrix has nothing to show but zero.
void rel_print_inverse_warning(const RelScale& c, rel::Inverse failure) {
    const std::int32_t W = rel::width();
    quav::PrintLine b;
    DSPLCK(1, 5);
    if (failure == rel::kSingular) {
        b.put(1, " * * * Warning * * * Determinant of matrix is zero");
    } else {
        b.put(1, " * * * Warning * * * Determinant of matrix is close to zero:");
        // The determinant is held as a factor and a power of ten: det[0] = 2.5 with det[1] = -7
        // gives 2.5e-07.
        b.real(63, c.det[0] * std::pow(10.0, c.det[1]), 10, 4, 0.0001);
    }
    b.display(1, 2, W);
    b.clear();
    b.put(8, "Statistics based on inverse matrix for scale ");
    // The explicit length of 8 bounds the read, so the name needs no terminating null.
    b.put(53, {REL.RELSCNAM[c.s], 8});
    b.display(1, 2, W);
    b.clear();
    b.put(8, "are meaningless and printed as   . ");
    b.display(1, 1, W);
}

// Decides the page break for the case count and the tables after it together, so that they are not
// parted needlessly.
void rel_print_case_count(const RelScale& c) {
    // A split scale prints two more rows per table, one for each part.
    const int per_table = c.whole ? 3 : 5;
    int tables = 0;
    // Walks the statistic codes as integers, so the codes between these two must stay consecutive
    // and cover just the tables counted here.
    for (int j = rel::kScaleStatistics; j <= rel::kSummaryCorrelations; ++j)
        tables += rel::stat(static_cast<rel::Statistic>(j)) ? 1 : 0;
    // Three requested tables of a split scale give 5 + 5 * 3 = 20, so a new title comes when 20
    // lines or fewer remain.
    if (DSPLRM(1) <= 5 + per_table * tables) RELTITLE(c.s);
    DSPLCK(1, 2);
    quav::BuiltLine<133>().blanks(8).text("N of Cases = ").real(c.N, 11, 1).show(1, 2);
}

void rel_print_scale_statistics(const RelScale& c) {
    const std::int32_t W = rel::width();
    DSPLCK(1, 3);
    quav::BuiltLine<133> line;
    line.blanks(51).text("N of").show(1, 2);
    line.begin().text("Statistics for").blanks(7).text("Mean").blanks(3).text("Variance").blanks(4).text("Std Dev");
    line.blanks(2).text("Variables").show(1, 1);
    // A whole scale starts at 3 and prints one row; a split scale prints part 1, part 2 and then
    // the scale.
    for (int p = c.whole ? 3 : 1; p <= 3; ++p) {
        quav::PrintLine b;
        b.put(7, kPart[p]);
        b.real(16, c.T[p], 10, 4);
        b.real(27, c.V[p], 10, 4);
        b.real(38, c.D[p], 10, 4);
        // A count that integer() refuses is reported, but the row is still displayed.
        if (!b.integer(54, c.part_count(p), 5)) ERROR(11933, 1, 1);
        DSPLCK(1, 1);
        b.display(1, 1, W);
    }
}

// Computes and prints row by row, so an overflow is found with the heading and perhaps earlier
// rows already on the listing. The caller must act on the returned status.
rel::Status rel_print_summaries(RelScale& c) {
    static constexpr const char* kKind[5] = {"", "Means", "Variances", "Covariances", "Correlations"};
    const std::int32_t W = rel::width();
    for (int q = 1; q <= 4; ++q) {
        if (!rel::stat(rel::summary_statistic(q))) continue;
        quav::PrintLine b;
        DSPLCK(1, 1);
        DSPLST(1, 1, b.text, 0);
        // Covariances and correlations describe pairs of items, so their heading takes an extra
        // line above the column titles.
        if (q >= 3) {
            b.put(1, "Inter-item");
            DSPLCK(1, 1);
            b.display(1, 1, W);
            b.clear();
        }
        if (q <= 2) {
            b.put(1, "Item");
            b.put(6, kKind[q]);
        } else {
            b.put(1, kKind[q]);
        }
        b.put(22, "Mean");
        b.put(30, "Minimum");
        b.put(41, "Maximum");
        b.put(54, "Range");
        b.put(63, "Max/Min");
        b.put(73, "Variance");
        DSPLCK(1, 1);
        b.display(1, 1, W);
        for (int p = c.whole ? 3 : 1; p <= 3; ++p) {
            double variance = 0.0, mean = 0.0;
            if (rel_summary_row(c, p, q, mean, variance) != rel::Status::kOk) return rel::Status::kOverflow;
            // A part of one item has no spread and no pairs, so its minimum, maximum, range and
            // ratio are shown as dots. The scale row, p = 3, is not tested.
            const bool single = (p == 1 && c.k1 == 1) || (p == 2 && c.k2 == 1);
            b.clear();
            if (!c.whole) b.put(7, kPart[p]);
            b.real(16, mean, 10, 4);
            if (single) {
                // These columns must stay the same as those of the four numbers in the other
                // branch.
                for (std::int32_t col : {27, 38, 49, 60}) b.put(col, "     .    ");
            } else {
                const double range = c.H[p][q] - c.L[p][q];
                // A minimum of exactly zero would divide by zero, so the ratio is set to 1e+20
                // instead. A minimum of 2 and a maximum of 5 give range 3 and ratio 2.5.
                const double ratio = c.L[p][q] == 0.0 ? 1e+20 : c.H[p][q] / c.L[p][q];
                b.real(27, c.L[p][q], 10, 4);
                b.real(38, c.H[p][q], 10, 4);
                b.real(49, range, 10, 4);
                b.real(60, ratio, 10, 4);
            }
            b.real(71, variance, 10, 4);
            DSPLCK(1, 1);
            b.display(1, 1, W);
        }
    }
    return rel::Status::kOk;
}

void rel_print_item_total(const RelScale& c) {
    const std::int32_t W = rel::width();
    // Nine lines of heading and one per item: 20 items need 29 lines to stay on the page.
    if (c.k + 9 > DSPLRM(1)) RELTITLE(c.s);
    DSPLCK(1, 9);
    item_total_heading();
    for (std::int32_t i = 1; i <= c.k; ++i) {
        // A table longer than a page gets its title and heading again before the item that found
        // no room.
        if (DSPLRM(1) < 1) {
            RELTITLE(c.s);
            DSPLCK(1, 9);
            item_total_heading();
        }
        const RelItemTotal r = rel_item_total(c, i);
        // DICGET must come before the name is read, because it brings the variable's entry into
        // CMADIC.
        DICGET(c.variable(i), *c.ws);
        quav::PrintLine b;
        b.put(1, {CMADIC.ADICNAME, 8});
        b.real(10, r.mean_deleted, 12, 4);
        b.real(23, r.variance_deleted, 14, 4);
        // The correlation, the squared multiple correlation and alpha can be system-missing and
        // then print as dots; the two columns before them are printed as plain numbers.
        rel::real_or(b, 39, r.correlation, 11, 4, "      .    ");
        rel::real_or(b, 51, r.smc, 13, 4, "        .    ");
        rel::real_or(b, 66, r.alpha_deleted, 14, 4, "         .    ");
        DSPLCK(1, 1);
        b.display(1, 1, W);
    }
}

// The model codes are compared by order: those up to kGuttman share the heading with the item
// count. sp is read just for the non-alpha models among them, and pm just for the parallel models
// when parallel_ok is true; otherwise a parallel model prints nothing here.
void rel_print_coefficients(const RelScale& c, const RelSplit& sp, const RelParallel& pm, bool parallel_ok) {
    if (c.model <= rel::kGuttman) {
        if (DSPLRM(1) < 10) RELTITLE(c.s);
        DSPLCK(1, 10);
        DSPLST(1, 2, " ", 1);
        quav::BuiltLine<133>().text("Reliability Coefficients   ").integer(c.k, 3).text(" items").show(1, 2);
        if (c.model == rel::kAlpha) {
            quav::PrintLine b;
            b.put(1, "Alpha =");
            rel::real_or(b, 8, c.alpha, 8, 4, "   .    ");
            b.put(27, "Standardized item alpha =");
            rel::real_or(b, 52, c.std_alpha, 8, 4, "   .    ");
            b.display(1, 2, rel::width());
            DSPLST(1, 3, " ", 1);
            DSPLST(1, 2, " ", 1);
        } else {
            rel_split_print(c, sp);
        }
    } else if ((c.model == rel::kStrictParallel || c.model == rel::kParallel) && parallel_ok) {
        rel_parallel_print(c, pm);
    }
}
