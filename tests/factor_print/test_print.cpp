// The FACTOR page title, headers and the three table printers, checked on
// the captured listing against the layouts the column rules give.
#include <algorithm>
#include <string>
#include <vector>

#include "factor/print.h"
#include "host/workspace.h"
#include "print_fixture.h"

using fptest::cols;
using fptest::in;
using fptest::names;

namespace {

// Full title line for width 72: nine " -" pairs (18 characters), the 34-character middle part and
// nine pairs again, 70 in all. The middle part ends in two blanks; the third blank before the
// right-hand dashes belongs to the first pair. The page-break tests compare whole lines with this
// text, so they set FAWIDTH to 72 first.
const std::string kTitle72 = " - - - - - - - - -   F A C T O R   A N A L Y S I S   - - - - - - - - -";

// Output split at form feeds: one vector of lines per page.
std::vector<std::vector<std::string>> pages(const std::vector<std::string>& all) {
    // Starting with one empty page gives the lines before the first form feed a place to go and
    // keeps p.back() valid. The form feed itself is dropped, so a page begins with the blank line
    // above the title and the title is found at index 1.
    std::vector<std::vector<std::string>> p(1);
    for (const auto& l : all) {
        if (l == "\f")
            p.emplace_back();
        else
            p.back().push_back(l);
    }
    return p;
}

// Tests start with width 132 and a page length of 999999, so a test that wants page breaks has to
// call page_length first.
class Print : public fptest::PrintTest {};

// ---------------------------------------------------------------------------
// Title and line reservation

TEST_F(Print, TitleLayoutAtEachWidth) {
    struct Case { int width, pairs; };
    // The pairs on each side are (width - 34) / 4 rounded down: 72 gives 38 / 4 = 9, 132 gives 98
    // / 4 = 24, 255 gives 221 / 4 = 55 and 100 gives 66 / 4 = 16. The titles are then 70, 130, 254
    // and 98 characters long.
    for (Case c : {Case{72, 9}, Case{132, 24}, Case{255, 55}, Case{100, 16}}) {
        SCOPED_TRACE(c.width);
        clear();
        quav::listing_reset();
        FAC.FAWIDTH = c.width;
        FACTITLE();
        auto v = lines();
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0], "");
        EXPECT_EQ(v[2], "");
        const std::string& t = v[1];
        EXPECT_EQ(t.size(), static_cast<size_t>(4 * c.pairs + 34));  // never longer than the width
        EXPECT_LE(static_cast<int>(t.size()), c.width);
        EXPECT_EQ(std::count(t.begin(), t.end(), '-'), 2 * c.pairs);
        // Each pair takes two characters, so the middle part starts at index 2 * pairs. This also
        // proves that the left side holds exactly that many pairs.
        EXPECT_EQ(t.substr(2 * c.pairs, 34), "   F A C T O R   A N A L Y S I S  ");
        if (c.width == 72) {
            EXPECT_EQ(t, kTitle72);
        }
    }
}

// Counts the page down: 24 lines less 3 for the title leaves 21, twenty "x" lines leave 1, and the
// "y" line leaves 0. FACLINES(1) must pass at 1 and break at 0, which fixes the boundary from both
// sides.
TEST_F(Print, TitleLeavesPageLessThreeAndFaclinesRepeatsIt) {
    page_length(24);
    FAC.FAWIDTH = 72;
    FACTITLE();
    EXPECT_EQ(CMNGLB.GLBLNLFT, 21);
    for (int i = 0; i < 20; ++i) DSPLST(1, 1, "x", 1);
    FACLINES(1);  // one line left: room enough
    EXPECT_EQ(quav::listing_page_breaks(), 0);
    DSPLST(1, 1, "y", 1);
    // Empties only the captured text; the lines left on the page are not touched. The next
    // comparison therefore sees nothing but what the break itself writes.
    clear();
    FACLINES(1);  // the page is full: new page, title again
    EXPECT_EQ(quav::listing_page_breaks(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"\f", "", kTitle72, ""}));
    EXPECT_EQ(CMNGLB.GLBLNLFT, 21);
}

// ---------------------------------------------------------------------------
// Analysis and extraction headers

TEST_F(Print, AnalysisHeaderByMissingTreatment) {
    struct Case { int missing; int corin; int include; int number; std::vector<std::string> want; };
    // The number is left-justified in four places, so the treatment text starts in column 21 for
    // both 1 and 10. With matrix input the text is "Matrix Input" and the included-data note stays
    // away although FAINCLUD is 1. With neither a treatment nor matrix input, the trailing blanks
    // go and the line ends at the number.
    const std::vector<Case> cases = {
        {1, 0, 0, 1, {"", "", "", "Analysis number 1   Listwise deletion of cases with missing values"}},
        {2, 0, 1, 2, {"", "", "", "Analysis number 2   Pairwise deletion of cases with missing values", "",
                      cols({{25, "Missing data have been included"}})}},
        {3, 0, 0, 10, {"", "", "", "Analysis number 10  Replacement of missing values with the mean"}},
        {0, 1, 1, 3, {"", "", "", "Analysis number 3   Matrix Input"}},  // no note with matrix input
        {0, 0, 0, 4, {"", "", "", "Analysis number 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        clear();
        // All three settings are written in every round, because FAC keeps its values between
        // calls and a flag from the previous case would change the header.
        FAC.FAMISSNG = c.missing;
        FAC.FACORIN = c.corin;
        FAC.FAINCLUD = c.include;
        FACANHDR(c.number);
        EXPECT_EQ(lines(), c.want);
    }
}

// Tries both sides of the limit: with 11 lines left the header moves to a new page, with 12 it
// stays. The filler is 24 - left lines, so 13 and 12 lines. No title is printed beforehand, so the
// one found after the form feed comes from the break.
TEST_F(Print, AnalysisHeaderNeedsTwelveLines) {
    for (int left : {11, 12}) {
        SCOPED_TRACE(left);
        page_length(24);
        clear();
        FAC.FAWIDTH = 72;
        FAC.FAMISSNG = 1;
        for (int i = 0; i < 24 - left; ++i) DSPLST(1, 1, "x", 1);
        ASSERT_EQ(CMNGLB.GLBLNLFT, left);
        FACANHDR(1);
        auto v = lines();
        if (left == 11) {
            EXPECT_EQ(quav::listing_page_breaks(), 1);
            // The filler lines come before the form feed, so positions are counted from it: at + 1
            // to at + 3 hold the blank, the title and the blank, at + 4 to at + 6 the header's own
            // three blank lines, and at + 7 its text. Without a form feed, at equals v.size() and
            // the assertion stops the test before any indexing.
            auto at = std::find(v.begin(), v.end(), "\f") - v.begin();
            ASSERT_LT(at + 7, static_cast<long>(v.size()));
            EXPECT_EQ(v[at + 2], kTitle72);
            EXPECT_EQ(v[at + 7], "Analysis number 1   Listwise deletion of cases with missing values");
        } else {
            EXPECT_EQ(quav::listing_page_breaks(), 0);
            EXPECT_EQ(v.back(), "Analysis number 1   Listwise deletion of cases with missing values");
        }
    }
}

TEST_F(Print, ExtractionHeaderColumns) {
    // The arguments are the analysis number, the extraction number and the method code, while the
    // printed line names the extraction first. Both numbers are right-justified in four places,
    // ending at indexes 13 and 30, so two-digit numbers do not shift the text after them.
    FACEXHDR(2, 1, 7);
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "", "", "Extraction   1 for analysis   2, Maximum Likelihood (ML)", ""}));
    const std::string l = lines()[3];
    EXPECT_EQ(l.substr(0, 10), "Extraction");
    EXPECT_EQ(l[13], '1');
    EXPECT_EQ(l.substr(15, 12), "for analysis");
    EXPECT_EQ(l[30], '2');
    EXPECT_EQ(l[31], ',');

    clear();
    FACEXHDR(12, 3, 1);
    EXPECT_EQ(lines()[3], "Extraction   3 for analysis  12, Principal Components Analysis (PC)");
    clear();
    // With FAFACIN set, the text no longer follows the method code: 2 is passed, yet the line
    // reads "Factor Matrix Input".
    FAC.FAFACIN = 1;
    FACEXHDR(1, 1, 2);
    EXPECT_EQ(lines()[3], "Extraction   1 for analysis   1, Factor Matrix Input");
}

// ---------------------------------------------------------------------------
// Loadings

TEST_F(Print, LoadingsLayout) {
    const std::string nm = names({"V1", "V2", "V3"});
    // Loadings are stored factor by factor: the first three values are factor 1 for V1 to V3, the
    // next three factor 2. V1 therefore shows .5 and -.25. Values end in columns 22 and 36, 14
    // apart, and print without a leading zero.
    const double L[] = {.5, .8, -.1, -.25, .3, .9};
    FACPRLOD(nm.data(), 3, in(L), 2, {}, {}, 1);
    const std::vector<std::string> want = {
        "", "", "Factor Matrix:", "",
        "", cols({{15, "Factor  1"}, {29, "Factor  2"}}), "",
        cols({{1, "V1"}, {17, ".50000"}, {30, "-.25000"}}),
        cols({{1, "V2"}, {17, ".80000"}, {31, ".30000"}}),
        cols({{1, "V3"}, {16, "-.10000"}, {31, ".90000"}}),
        ""};
    EXPECT_EQ(lines(), want);
}

TEST_F(Print, LoadingsSortedInGroupsAndBlanked) {
    const std::string nm = names({"V1", "V2", "V3", "V4"});
    const double L[] = {.3, .9, .2, .7, .8, .1, .6, .4};
    // Holds 1-based variable numbers in printing order; sizes then cuts that order into groups.
    // The first group is V2 and V4, the second V1 and V3, with a blank line after each. Values
    // below 0.5 are left blank, so V2 shows .9 for factor 1 and nothing for its .1.
    const std::int32_t order[] = {2, 4, 1, 3};
    const std::int32_t sizes[] = {2, 2};
    FAC.FASORT = 1;
    FAC.FABLANK = 0.5;
    FACPRLOD(nm.data(), 4, in(L), 2, in(order), in(sizes), 2);
    const std::string header = cols({{15, "Factor  1"}, {29, "Factor  2"}});
    const std::vector<std::string> want = {
        "", "", "Rotated Factor Matrix:", "", "", header, "",
        cols({{1, "V2"}, {17, ".90000"}}),
        cols({{1, "V4"}, {17, ".70000"}}),
        "",
        cols({{1, "V1"}, {31, ".80000"}}),
        cols({{1, "V3"}, {31, ".60000"}}),
        "",
        ""};
    EXPECT_EQ(lines(), want);

    // Score coefficients are never sorted nor hidden.
    clear();
    // FASORT, FABLANK, order and sizes are all still in force here, so the plain order and the
    // full values come from code 4 alone.
    FACPRLOD(nm.data(), 4, in(L), 2, in(order), in(sizes), 4);
    const std::vector<std::string> want4 = {
        "", "", "Factor Score Coefficient Matrix:", "", "", header, "",
        cols({{1, "V1"}, {17, ".30000"}, {31, ".80000"}}),
        cols({{1, "V2"}, {17, ".90000"}, {31, ".10000"}}),
        cols({{1, "V3"}, {17, ".20000"}, {31, ".60000"}}),
        cols({{1, "V4"}, {17, ".70000"}, {31, ".40000"}}),
        ""};
    EXPECT_EQ(lines(), want4);
}

// A nonzero score coefficient that rounds to zero at five decimals is shown
// in the exponent form; the loadings keep the fixed form.
TEST_F(Print, ScoreCoefficientsNeverReadAsABareZero) {
    const std::string nm = names({"V1", "V2"});
    // By factor, V1 has .5 and -4e-6, V2 has 3e-6 and an exact 0. Both exponent forms fill 12
    // places and end in the same column as the fixed form; the negative one gives up a decimal for
    // its sign. The exact zero stays .00000.
    const double L[] = {.5, 3e-6, -4e-6, 0.0};
    const std::string header = cols({{15, "Factor  1"}, {29, "Factor  2"}});
    FACPRLOD(nm.data(), 2, in(L), 2, {}, {}, 4);
    const std::vector<std::string> scores = {
        "", "", "Factor Score Coefficient Matrix:", "", "", header, "",
        cols({{1, "V1"}, {17, ".50000"}, {25, "-4.00000E-06"}}),
        cols({{1, "V2"}, {11, "3.000000E-06"}, {31, ".00000"}}),
        ""};
    EXPECT_EQ(lines(), scores);
    clear();
    // The same numbers under code 1 give plain .00000, and -4e-6 loses its minus sign as well.
    FACPRLOD(nm.data(), 2, in(L), 2, {}, {}, 1);
    const std::vector<std::string> loadings = {
        "", "", "Factor Matrix:", "", "", header, "",
        cols({{1, "V1"}, {17, ".50000"}, {31, ".00000"}}),
        cols({{1, "V2"}, {17, ".00000"}, {31, ".00000"}}),
        ""};
    EXPECT_EQ(lines(), loadings);
}

TEST_F(Print, SortedGroupsOfSizeZeroArePassedOver) {
    const std::string nm = names({"A", "B", "C", "D"});
    const double L[12] = {.9, .8, .1, .2, .1, .1, .1, .1, .2, .1, .9, .8};
    const std::int32_t order[] = {1, 2, 3, 4};
    FAC.FASORT = 1;
    // The zero size stands in the middle, first and last in turn. The sizes add up to the four
    // variables each time, and the output must be the same: an empty group must not add a blank
    // line of its own.
    for (auto sizes : {std::vector<std::int32_t>{2, 0, 2}, std::vector<std::int32_t>{0, 2, 2},
                       std::vector<std::int32_t>{2, 2, 0}}) {
        clear();
        FACPRLOD(nm.data(), 4, in(L), 3, in(order), in(sizes), 1);
        auto v = lines();
        // Skips the seven lines down to the blank below the column header. Each row is then cut to
        // its first letter, which leaves only the order of rows and blank lines to compare.
        std::vector<std::string> tail(v.begin() + 7, v.end());
        std::vector<std::string> shape;
        for (auto& l : tail) shape.push_back(l.empty() ? "" : l.substr(0, 1));
        EXPECT_EQ(shape, (std::vector<std::string>{"A", "B", "", "C", "D", "", ""}));
    }
}

// All twenty loadings are 0.5, below the 0.95 limit, so both blocks come out empty. The note must
// wait for the second block, since a matrix can be blank in one block and filled in another.
TEST_F(Print, BlankedMatrixNoteOnceAfterLastBlock) {
    const std::string nm = names({"X", "Y"});
    std::vector<double> L(20, 0.5);
    FAC.FABLANK = 0.95;
    FACPRLOD(nm.data(), 2, in(L), 10, {}, {}, 1);
    auto v = lines();
    const std::string note = "The above matrix is empty due to the FORMAT BLANK specification.";
    EXPECT_EQ(std::count(v.begin(), v.end(), note), 1);
    EXPECT_EQ(v.back(), note);
    // 8 factors per block at width 132.
    EXPECT_NE(std::find(v.begin(), v.end(), cols({{15, "Factor  9"}, {29, "Factor 10"}})), v.end());
    auto h1 = std::find_if(v.begin(), v.end(), [](const std::string& l) { return l.find("Factor  1") != std::string::npos; });
    ASSERT_NE(h1, v.end());
    // Label j starts at index 14 * j and is 9 characters long, so eight labels end at 121. A ninth
    // would end at 135, past the width of 132.
    EXPECT_EQ(h1->size(), 14u * 8 + 9);
    EXPECT_EQ(h1->substr(14 * 8, 9), "Factor  8");
    EXPECT_EQ(*(h1 + 2), "X");
}

TEST_F(Print, LoadingsRepeatTitleAndHeaderOnEveryPage) {
    page_length(24);
    FAC.FAWIDTH = 72;
    std::string nm;
    std::vector<double> L;
    for (int i = 1; i <= 40; ++i) {
        nm += names({("R" + std::to_string(i)).c_str()});
        L.push_back(i / 100.0);
    }
    FACTITLE();
    FACPRLOD(nm.data(), 40, in(L), 1, {}, {}, 1);
    const std::string header = cols({{15, "Factor  1"}});
    auto p = pages(lines());
    ASSERT_GE(p.size(), 2u);
    int next_row = 1;
    for (size_t k = 0; k < p.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(p[k].size(), 24u);
        ASSERT_GE(p[k].size(), 3u);
        EXPECT_EQ(p[k][1], kTitle72);
        bool header_seen = false;
        for (const auto& l : p[k]) {
            if (l == header) header_seen = true;
            // Matches lines that begin with "R", which here are only variable rows, because code 1
            // is titled "Factor Matrix:". Under code 2 the title "Rotated Factor Matrix:" would be
            // taken for a row.
            if (l.rfind("R", 0) == 0) {
                EXPECT_TRUE(header_seen) << l;
                EXPECT_EQ(l.substr(0, l.find(' ')), "R" + std::to_string(next_row));
                ++next_row;
            }
        }
    }
    // The counter moves once per row and each name is checked against it, so ending at 41 shows
    // that no row was lost or printed twice across the breaks.
    EXPECT_EQ(next_row, 41);
}

// ---------------------------------------------------------------------------
// Statistics

TEST_F(Print, InitialStatisticsLayout) {
    const std::string nm = names({"V1", "V2", "V3"});
    const double eig[] = {1.8, 0.9, 0.3};
    const double com[] = {1.0, 1.0, 1.0};
    Workspace ws(1 << 20);
    // One factor is passed, but the initial statistics (last argument 1) fill every row.
    // Percentages are taken of the number of variables: 1.8 / 3 is 60.0, 0.9 / 3 is 30.0, and the
    // running sum gives 90.0.
    FACPRSTA(ws, nm.data(), 3, in(eig), in(com), 1, 1);
    const std::vector<std::string> want = {
        "", "", "Initial Statistics:", "",
        "", "Variable     Communality  *  Factor   Eigenvalue   Pct of Var   Cum Pct", cols({{27, "*"}}),
        cols({{1, "V1"}, {18, "1.00000"}, {27, "*"}, {33, "1"}, {41, "1.80000"}, {55, "60.0"}, {68, "60.0"}}),
        cols({{1, "V2"}, {18, "1.00000"}, {27, "*"}, {33, "2"}, {42, ".90000"}, {55, "30.0"}, {68, "90.0"}}),
        cols({{1, "V3"}, {18, "1.00000"}, {27, "*"}, {33, "3"}, {42, ".30000"}, {55, "10.0"}, {67, "100.0"}}),
    };
    EXPECT_EQ(lines(), want);
}

TEST_F(Print, CumulativePercentEndsAtExactly100) {
    const std::string nm = names({"A", "B", "C"});
    const double com[] = {1, 1, 1};
    Workspace ws(1 << 20);
    // Sums of 99.99 and of 102 percent.
    for (auto eig : {std::vector<double>{1.5, 1.0, 0.4997}, std::vector<double>{1.5, 1.5, 0.06}}) {
        clear();
        FACPRSTA(ws, nm.data(), 3, in(eig), in(com), 3, 1);
        auto v = lines();
        EXPECT_EQ(v.back().substr(64), "  100.0");
        for (const auto& l : v)
            if (l.size() >= 71 && l[26] == '*' && l[0] != 'V') {
                EXPECT_LE(std::stod(l.substr(64, 7)), 100.0);
            }
    }
}

TEST_F(Print, FinalStatisticsHeaderByMethodAndFactorMatrixInput) {
    const std::string nm = names({"A", "B", "C"});
    const double val[] = {2.0, 0.6, 0.4};
    const double com[] = {.9, .8, .7};
    Workspace ws(1 << 20);
    ws.set_checked(true);
    std::int32_t rec = 0;
    // The method is not an argument of FACPRSTA. It goes into a workspace cell whose index is kept
    // in FAC.FACUREX, so the cell must be obtained before the first call and rewritten for each
    // case.
    ASSERT_FALSE(QNOMEM(rec, 4, 8, 4, ws));
    FAC.FACUREX = rec;
    struct Case { int method; const char* tail; };
    // Methods 1, 2 and 5 head the column "Eigenvalue", methods 3, 4, 6 and 7 "SS Loadings". With
    // one factor only row A has values, 2.0 / 3 being 66.7 percent; row B stops after the star.
    for (Case c : {Case{1, "   Eigenvalue   Pct of Var   Cum Pct"}, Case{2, "   Eigenvalue   Pct of Var   Cum Pct"},
                   Case{3, "   SS Loadings  Pct of Var   Cum Pct"}, Case{4, "   SS Loadings  Pct of Var   Cum Pct"},
                   Case{5, "   Eigenvalue   Pct of Var   Cum Pct"}, Case{6, "   SS Loadings  Pct of Var   Cum Pct"},
                   Case{7, "   SS Loadings  Pct of Var   Cum Pct"}}) {
        SCOPED_TRACE(c.method);
        clear();
        ws.cell(rec) = c.method;
        FACPRSTA(ws, nm.data(), 3, in(val), in(com), 1, 2);
        auto v = lines();
        EXPECT_EQ(v[2], "Final Statistics:");
        EXPECT_EQ(v[5], std::string("Variable     Communality  *  Factor") + c.tail);
        // Only the factors' rows carry values.
        EXPECT_EQ(v[7], cols({{1, "A"}, {19, ".90000"}, {27, "*"}, {33, "1"}, {41, "2.00000"}, {55, "66.7"}, {68, "66.7"}}));
        EXPECT_EQ(v[8], cols({{1, "B"}, {19, ".80000"}, {27, "*"}}));
    }
    clear();
    // With 3 as the last argument the value and percent columns disappear, although val is still
    // passed. Two factors number the first two rows, and the third shows only its communality.
    FACPRSTA(ws, nm.data(), 3, in(val), in(com), 2, 3);
    auto v = lines();
    EXPECT_EQ(v[5], "Variable     Communality  *  Factor");
    EXPECT_EQ(v[7], cols({{1, "A"}, {19, ".90000"}, {27, "*"}, {33, "1"}}));
    EXPECT_EQ(v[8], cols({{1, "B"}, {19, ".80000"}, {27, "*"}, {33, "2"}}));
    EXPECT_EQ(v[9], cols({{1, "C"}, {19, ".70000"}, {27, "*"}}));
    std::int32_t idx = rec;
    FREMEM(idx, 4, 4, 8, ws);
}

TEST_F(Print, StatisticsRepeatHeaderWithoutStarLineAfterPageBreak) {
    page_length(24);
    FAC.FAWIDTH = 72;
    std::string nm;
    std::vector<double> eig, com;
    for (int i = 1; i <= 30; ++i) {
        nm += names({("S" + std::to_string(i)).c_str()});
        eig.push_back(1.0);
        com.push_back(1.0);
    }
    Workspace ws(1 << 20);
    FACTITLE();
    FACPRSTA(ws, nm.data(), 30, in(eig), in(com), 30, 1);
    auto p = pages(lines());
    ASSERT_GE(p.size(), 2u);
    const std::string header = "Variable     Communality  *  Factor   Eigenvalue   Pct of Var   Cum Pct";
    // Starts at the second page, as the first also carries the table title and the line with a
    // lone star. On later pages a blank line follows the header at once, and the rows resume at
    // index 6.
    for (size_t k = 1; k < p.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(p[k].size(), 24u);
        ASSERT_GE(p[k].size(), 7u);
        EXPECT_EQ(p[k][1], kTitle72);
        EXPECT_EQ(p[k][3], "");
        EXPECT_EQ(p[k][4], header);
        EXPECT_EQ(p[k][5], "");
        EXPECT_EQ(p[k][6].substr(0, 1), "S");
    }
}

// ---------------------------------------------------------------------------
// Symmetric matrices

TEST_F(Print, CorrelationMatrixMarksUncomputedCorrelations) {
    const std::string nm = names({"A", "B", "C"});
    // Lower triangle row by row: A-A; B-A, B-B; C-A, C-B, C-C. The 99.0 is thus the pair C-A, and
    // it prints as a point in the column where a decimal point would stand.
    const double R[] = {1.0, .5, 1.0, 99.0, -.25, 1.0};
    FAC.FANUNDEF = 1;
    FACPRMAT(nm.data(), 3, in(R), 1);
    const std::vector<std::string> want = {
        "", "", "Correlation Matrix:", "",
        "' . ' is printed for   1 variable(s) IF A CORRELATION CANNOT BE COMPUTE.", "",
        "", cols({{18, "A"}, {28, "B"}, {38, "C"}}), "",
        cols({{1, "A"}, {12, "1.00000"}}),
        cols({{1, "B"}, {13, ".50000"}, {22, "1.00000"}}),
        cols({{1, "C"}, {13, "."}, {22, "-.25000"}, {32, "1.00000"}}),
        ""};
    EXPECT_EQ(lines(), want);

    // The same value in another matrix is a number.
    clear();
    FACPRMAT(nm.data(), 3, in(R), 2);
    // FANUNDEF is still 1, but the note and its blank line are gone, which puts row C at index 9.
    // Columns are 13 wide here instead of 10.
    auto v = lines();
    EXPECT_EQ(v[2], "Inverse of Correlation Matrix:");
    EXPECT_EQ(v[9], cols({{1, "C"}, {14, "99.00000"}, {28, "-.25000"}, {41, "1.00000"}}));
}

TEST_F(Print, SignificanceFactorCorrelationAndAntiImageLayouts) {
    const std::string nm = names({"A", "B"});
    // The diagonal holds the system missing value, which prints as a point. The codes that follow
    // differ in labels and notes: 6 uses factor numbers instead of the names passed, and 7 has the
    // narrow columns of code 1 and a closing note.
    const double S[] = {CMNGLB.GLBSYSMS, .01234, CMNGLB.GLBSYSMS};
    FACPRMAT(nm.data(), 2, in(S), 5);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "", "", "1-tailed Significance of Correlation Matrix:", "",
                           "' . ' is printed for diagonal elements.", "",
                           "", cols({{21, "A"}, {34, "B"}}), "",
                           cols({{1, "A"}, {16, "."}}),
                           cols({{1, "B"}, {16, ".01234"}, {29, "."}}),
                           ""}));

    clear();
    const double F[] = {1.0, .3, 1.0};
    FACPRMAT(nm.data(), 2, in(F), 6);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "", "", "Factor Correlation Matrix:", "",
                           "", cols({{15, "Factor  1"}, {28, "Factor  2"}}), "",
                           cols({{1, "Factor  1"}, {16, "1.00000"}}),
                           cols({{1, "Factor  2"}, {17, ".30000"}, {29, "1.00000"}}),
                           ""}));

    clear();
    FACPRMAT(nm.data(), 2, in(F), 7);
    auto v = lines();
    EXPECT_EQ(v[2], "Anti-image Correlation Matrix:");
    EXPECT_EQ(v[5], cols({{18, "A"}, {28, "B"}}));
    EXPECT_EQ(v[v.size() - 2], "");
    EXPECT_EQ(v.back(), "Measures of Sampling Adequacy (MSA) are printed on the diagonal.");

    clear();
    FACPRMAT(nm.data(), 2, in(F), 8);
    EXPECT_EQ(lines()[2], "Covariance Matrix for Estimated Regression Factor Scores:");
}

TEST_F(Print, MatrixColumnsPerBlockByWidth) {
    std::string nm;
    for (int i = 1; i <= 30; ++i) nm += names({("N" + std::to_string(i)).c_str()});
    std::vector<double> P(30 * 31 / 2, 0.5);
    // Headers: the number of names on each header line, per code and width.
    auto header_counts = [&]() {
        std::vector<int> counts;
        // A header line begins with a blank, a row with its name. Each name holds one "N", so
        // counting that letter counts the columns. The page title also contains an "N", but none
        // is printed in this test.
        for (const auto& l : lines())
            if (!l.empty() && l[0] == ' ' && l.find('N') != std::string::npos)
                counts.push_back(static_cast<int>(std::count(l.begin(), l.end(), 'N')));
        return counts;
    };
    struct Case { int width, code, per_block; };
    // Code 1 fits (width - 8) / 10 columns and codes 2, 3 and 5 fit (width - 8) / 13, rounded
    // down: 124 / 10 = 12, 124 / 13 = 9, 64 / 10 = 6, 64 / 13 = 4, 247 / 10 = 24 and 247 / 13 =
    // 19.
    for (Case c : {Case{132, 1, 12}, Case{132, 2, 9}, Case{72, 1, 6}, Case{72, 5, 4}, Case{255, 1, 24},
                   Case{255, 3, 19}}) {
        SCOPED_TRACE(c.width * 10 + c.code);
        clear();
        FAC.FAWIDTH = c.width;
        FACPRMAT(nm.data(), 30, in(P), c.code);
        auto counts = header_counts();
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts[0], c.per_block);
        for (const auto& l : lines()) EXPECT_LE(static_cast<int>(l.size()), c.width);
        // The second block starts with variable per_block + 1, right-justified
        // to end in its column, and its first row is that variable's.
        if (c.per_block < 30) {
            const std::string nx = "N" + std::to_string(c.per_block + 1);
            const int w = (c.code == 1 || c.code == 7) ? 8 : 11;
            auto v = lines();
            bool found = false;
            for (size_t i = 0; i + 2 < v.size(); ++i)
                if (v[i].rfind(std::string(w + 10 - nx.size(), ' ') + nx, 0) == 0) {
                    found = true;
                    EXPECT_EQ(v[i + 2].substr(0, nx.size()), nx);
                    break;
                }
            EXPECT_TRUE(found);
        }
    }
    // Factor labels (codes 6 and 8): (width - 9) / 13 columns.
    for (Case c : {Case{132, 6, 9}, Case{72, 8, 4}, Case{255, 6, 18}}) {
        clear();
        FAC.FAWIDTH = c.width;
        FACPRMAT(nm.data(), 30, in(P), c.code);
        auto v = lines();
        const std::string& h = v[5];
        int n = 0;
        for (size_t at = h.find("Factor"); at != std::string::npos; at = h.find("Factor", at + 1)) ++n;
        EXPECT_EQ(n, c.per_block);
        for (const auto& l : v) EXPECT_LE(static_cast<int>(l.size()), c.width);
    }
}

TEST_F(Print, MatrixRepeatsHeaderAfterPageBreak) {
    page_length(24);
    FAC.FAWIDTH = 72;
    std::string nm;
    for (int i = 1; i <= 20; ++i) nm += names({("M" + std::to_string(i)).c_str()});
    std::vector<double> P(20 * 21 / 2, 0.25);
    FACTITLE();
    // At width 72 code 2 fits four columns, so twenty variables need five blocks with 20, 16, 12,
    // 8 and 4 rows. That is 60 rows, more than two pages of 24 lines can hold.
    FACPRMAT(nm.data(), 20, in(P), 2);
    auto p = pages(lines());
    ASSERT_GE(p.size(), 2u);
    for (size_t k = 1; k < p.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(p[k].size(), 24u);
        ASSERT_GE(p[k].size(), 7u);
        EXPECT_EQ(p[k][1], kTitle72);
        // A row never comes before a header on its page.
        bool header_seen = false;
        for (const auto& l : p[k]) {
            // The page title also starts with a blank but has no "M" in it, so it cannot pass for
            // a column header. Names with a letter of the title, such as "N", would make this
            // check succeed too early.
            if (!l.empty() && l[0] == ' ' && l.find('M') != std::string::npos) header_seen = true;
            if (!l.empty() && l[0] == 'M') {
                EXPECT_TRUE(header_seen) << l;
            }
        }
    }
}

}  // namespace
