// The ALSCAL listing end to end: the lines of a Euclidean run and of its
// variants, the options header and memory line, check-only runs, matrix
// materials, split files and the data errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::File;
using quavtest::find_line;
using quavtest::run_quav;

// The city table as CSV text: a header row, then one row for each of V1 to V10. Tests pass it as
// file content, so each run gets its own copy under a name such as c.csv.
const std::string kCities = data_file("cities.csv");

// Each text is found on a later line than the one before.
void expect_in_order(const Result& r, const std::vector<std::string>& texts) {
    int at = -1;
    for (const auto& t : texts) {
        // The search resumes one line past the last hit, so two texts that share a listing line
        // cannot both match. A text given twice, such as "(Row Stimuli Only)", must appear on two
        // different lines.
        const int next = find_line(r, t, at + 1);
        EXPECT_NE(next, -1) << "missing after line " << at << ": " << t << "\n" << r.listing;
        // A missing text leaves `at` where it was. The remaining texts are then searched from the
        // last good line, and one absent line does not make all later ones fail.
        if (next >= 0) at = next;
    }
}

// Runs one ALSCAL command on the city table. `spec` is placed after the variable list and before
// the closing period, so it holds only subcommands and must not end with a period itself.
Result cities(const std::string& spec, const quavtest::Options& o = {}) {
    return run_quav("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 " + spec + ".\n", {{"c.csv", kCities}}, o);
}

TEST(AlscalListing, EuclideanRatioRun) {
    const Result r = cities("/LEVEL=RATIO");
    ASSERT_EQ(r.status, 0) << r.listing;
    // The byte count is matched as exact text, so a change in how the memory need is computed for
    // ten stimuli in two dimensions fails here.
    expect_in_order(r, {"ALSCAL requires     7976 bytes of memory.",
                        "Iteration history for the 2 dimensional solution (in squared distances)",
                        "Young's S-stress formula 1 is used.", "Iteration     S-stress      Improvement",
                        "Iterations stopped because", "S-stress is less than   .005000",
                        "Stress and squared correlation (RSQ) in distances",
                        "Stress values are Kruskal's stress formula 1.", "For  matrix", "Stress  =",
                        "Configuration derived in 2 dimensions", "Stimulus Coordinates", "Dimension",
                        "Stimulus   Stimulus  Plot     1        2", " Number      Name   Symbol",
                        "    1      V1          1", "   10      V10         A"});
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    // The layout of one history line and of the summary.
    const int h = find_line(r, "Iteration     S-stress");
    // The first iteration is two lines below the column heading. Its number is right-aligned to
    // end in column 21: twenty blanks, then the digit.
    EXPECT_EQ(r.lines[static_cast<std::size_t>(h + 2)].substr(0, 21), "                    1");
    // The figures are compared as printed text, so even a change in the last decimal fails. A
    // deliberate numerical change to the scaling has to update them.
    EXPECT_NE(find_line(r, "    Stress  =   .00298      RSQ =  .99996"), -1) << r.listing;
}

TEST(AlscalListing, OptionsHeaderShowsTheMoments) {
    // Each setting here reappears in the header: degree 2 as Quadratic, DIMENS(2,3) as minimum 2
    // and maximum 3, ITER(40) as 40 maximum iterations. The convergence and minimum S-stress
    // values are not set by the command, so they show the defaults.
    const Result r = cities("/LEVEL=INTERVAL(2) /CRITERIA=DIMENS(2,3) ITER(40) CUTOFF(-1) /PRINT=HEADER");
    ASSERT_EQ(r.status, 0) << r.listing;
    expect_in_order(r, {"Alscal Procedure Options", "Data Options-",
                        "Number of Rows (Observations/Matrix).   10", "Number of Columns (Variables) .  .  .   10",
                        "Number of Matrices   .  .  .  .  .  .    1",
                        "Measurement Level .  .  .  .  .  .  .    Interval",
                        "Data Matrix Shape .  .  .  .  .  .  .    Symmetric",
                        "Type  .  .  .  .  .  .  .  .  .  .  .    Dissimilarity",
                        "Approach to Ties  .  .  .  .  .  .  .    Leave Tied",
                        "Conditionality .  .  .  .  .  .  .  .    Matrix",
                        "Degree   .  .  .  .  .  .  .  .  .  .    Quadratic", "Data Cutoff at .  .  .  .  .  .  .  . ",
                        "Model Options-", "Model .  .  .  .  .  .  .  .  .  .  .    Euclid",
                        "Maximum Dimensionality  .  .  .  .  .    3", "Minimum Dimensionality  .  .  .  .  .    2",
                        "Negative Weights  .  .  .  .  .  .  .    Not Permitted", "Output Options-",
                        "Job Option Header .  .  .  .  .  .  .    Printed",
                        "Initial Stimulus Coordinates  .  .  .    Computed", "Algorithmic Options-",
                        "Maximum Iterations   .  .  .  .  .  .       40",
                        "Convergence Criterion   .  .  .  .  .     .00100",
                        "Minimum S-stress  .  .  .  .  .  .  .     .00500",
                        "Missing Data Estimated by  .  .  .  .    Ulbounds", "ALSCAL requires"});
    // The ordered list matches the cutoff line only up to its label; the value from CUTOFF(-1) is
    // looked for separately, anywhere in the listing.
    EXPECT_NE(find_line(r, "-1.000000"), -1);
    // DIMENS(2,3): three dimensions first, then two.
    const int three = find_line(r, "Iteration history for the 3 dimensional solution");
    const int two = find_line(r, "Iteration history for the 2 dimensional solution");
    ASSERT_NE(three, -1);
    // `three` is known to be a real line number by now, so this also fails when the
    // two-dimensional history is absent and `two` is -1.
    EXPECT_GT(two, three);
    EXPECT_NE(find_line(r, "Configuration derived in 3 dimensions"), -1);
}

// The check-only run still has to succeed and print the options header and memory line. Only the
// absence of an iteration history shows that no analysis was started.
TEST(AlscalListing, CheckOnlyRunStopsBeforeTheAnalysis) {
    quavtest::Options o;
    o.args = {"--check"};
    const Result r = cities("/LEVEL=ORDINAL /PRINT=HEADER", o);
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(find_line(r, "Alscal Procedure Options"), -1);
    // 45 equals 10 x 9 / 2, the number of cells below the diagonal of the ten-city table.
    EXPECT_NE(find_line(r, "Tiestore .  .  .  .  .  .  .  .  .  .   45"), -1) << r.listing;
    EXPECT_NE(find_line(r, "ALSCAL requires"), -1);
    EXPECT_EQ(find_line(r, "Iteration history"), -1);
}

// Rectangular data with ROWS(ALL): the check-only run counts the rows as the
// real run does and caps nothing from a stand-in (the real run on 12 rows of
// 4 columns analyses 2 dimensions without a note).
TEST(AlscalListing, CheckOnlyRectangularRunRaisesNoDimensionalityNote) {
    std::string csv = "V1,V2,V3,V4\n";
    // The products taken modulo 13, 11 and 7 give fixed but irregular columns: row 1 is 1,7,5,3
    // and row 2 is 2,1,10,6.
    for (int i = 1; i <= 12; ++i)
        csv += std::to_string(i) + "," + std::to_string((i * 7) % 13) + "," + std::to_string((i * 5) % 11) + "," +
               std::to_string((i * 3) % 7) + "\n";
    const std::string cmd = "GET CSV='r.csv'.\nALSCAL VARIABLES=V1 TO V4 /SHAPE=RECTANGULAR.\n";
    quavtest::Options check;
    check.args = {"--check"};
    const Result c = run_quav(cmd, {{"r.csv", csv}}, check);
    ASSERT_EQ(c.status, 0) << c.listing;
    // The note list must be empty in both runs. Checking the real run too shows that silence is
    // the right answer for this data, not something particular to check-only mode.
    EXPECT_TRUE(messages(c).empty()) << c.listing;
    const Result r = run_quav(cmd, {{"r.csv", csv}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    // No DIMENS is given, so this confirms that the default of two dimensions was really analysed
    // and not reduced.
    EXPECT_NE(find_line(r, "Iteration history for the 2 dimensional solution"), -1) << r.listing;
}

// A check-only run reads the data to count rows and matrices as the real run
// does: what it prints (header, notes, memory line) is the real run's
// listing up to where it stops.
TEST(AlscalListing, CheckOnlyRunPrintsWhatTheRealRunPrintsUpToItsStop) {
    const auto rows = quavtest::split_lines(kCities);
    // Two split groups of two matrices each, with case weights.
    std::string split = "G,W," + rows[0] + "\n";
    // rows[0] is the header, so data row i is rows[i]. The weight W is the row number, which gives
    // 2 x 2 x 10 = 40 rows with weights 1 to 10 repeated in each matrix.
    for (int g = 1; g <= 2; ++g)
        for (int m = 0; m < 2; ++m)
            for (int i = 1; i <= 10; ++i) split += std::to_string(g) + "," + std::to_string(i) + "," + rows[i] + "\n";
    // The same two groups as proximity matrix materials, one matrix each.
    std::string prox = "G,ROWTYPE_,VARNAME_," + rows[0] + "\n";
    // ROWTYPE_ and VARNAME_ mark these rows as matrix materials. The row names V1 to V10 match the
    // column names taken from the city header.
    for (int g = 1; g <= 2; ++g)
        for (int i = 1; i <= 10; ++i) prox += std::to_string(g) + ",PROX,V" + std::to_string(i) + "," + rows[i] + "\n";
    // Five rows of four columns: at most 1 dimension.
    std::string rect = "A,B,C,D\n";
    // The operators work from left to right, so i * 7 % 13 is (i * 7) % 13: row 2 is 2,1,10,6.
    for (int i = 1; i <= 5; ++i)
        rect += std::to_string(i) + "," + std::to_string(i * 7 % 13) + "," + std::to_string(i * 5 % 11) + "," +
                std::to_string(i * 3 % 7) + "\n";
    // Every case gets all four files, and its commands choose which are read. The case with
    // /MATRIX=IN needs two of them in one run.
    const std::vector<File> files = {{"c.csv", kCities}, {"s.csv", split}, {"p.csv", prox}, {"r.csv", rect}};
    // The cases pair runs that raise a note with runs that do not. INDSCAL and UNCONDITIONAL raise
    // one on the single city matrix, but not when s.csv supplies several matrices. With split
    // files off, s.csv is read as 40 rows, or four matrices. The two matrices of p.csv raise 14696
    // whether it is named in /MATRIX or is the active file.
    const struct {
        const char* commands;
        std::vector<int> notes;
    } cases[] = {
        {"GET CSV='r.csv'.\nALSCAL VARIABLES=A TO D /SHAPE=RECTANGULAR /PRINT=HEADER.\n", {14666}},
        {"GET CSV='s.csv'.\nSPLIT FILE BY G.\nWEIGHT BY W.\nALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL /LEVEL=RATIO "
         "/PRINT=HEADER.\n",
         {}},
        {"GET CSV='s.csv'.\nALSCAL VARIABLES=V1 TO V10 /CONDITION=UNCONDITIONAL /LEVEL=RATIO.\n", {}},
        {"GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL /LEVEL=RATIO.\n", {14690}},
        {"GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /CONDITION=UNCONDITIONAL /LEVEL=RATIO.\n", {14692}},
        {"GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN('p.csv').\n", {14696}},
        {"GET CSV='p.csv'.\nALSCAL /LEVEL=RATIO /PRINT=HEADER.\n", {14696}},
    };
    for (const auto& c : cases) {
        quavtest::Options check;
        check.args = {"--check"};
        // Both runs get identical commands and files, so --check is the only difference between
        // the two listings.
        const Result real = run_quav(c.commands, files);
        const Result checked = run_quav(c.commands, files, check);
        ASSERT_EQ(real.status, 0) << real.listing;
        ASSERT_EQ(checked.status, 0) << checked.listing;
        EXPECT_EQ(messages(real), c.notes) << real.listing;
        EXPECT_EQ(messages(checked), c.notes) << checked.listing;
        // The check-only listing must reach the memory line. Without this, a listing cut off early
        // would still pass the line-by-line comparison below.
        const int memory = find_line(checked, "ALSCAL requires");
        ASSERT_GE(memory, 0) << checked.listing;
        EXPECT_EQ(find_line(checked, "Iteration history"), -1);
        // Guards the loop below, which indexes the real listing with line numbers of the
        // check-only one.
        ASSERT_LE(checked.lines.size(), real.lines.size());
        // The whole check-only listing must be a prefix of the real one. ASSERT leaves the test at
        // the first differing line, which avoids a flood of follow-on failures but also skips the
        // remaining cases.
        for (std::size_t i = 0; i < checked.lines.size(); ++i)
            ASSERT_EQ(checked.lines[i], real.lines[i]) << c.commands << " line " << i;
    }
}

// One run and what it must print. `lines` must appear in the given order with other lines allowed
// between them, while `msgs` is the complete list of message numbers, so an extra note fails the
// case.
struct Variant {
    const char* name;
    std::string data;  // file c.csv
    std::string command;
    std::vector<std::string> lines;
    std::vector<int> msgs;
};

// Runs many small variants through one loop. The replicated table is built by appending the city
// rows twice without their header, giving one header and 30 data rows. This relies on the city
// text ending with a newline; otherwise the last row of one copy would join the first row of the
// next.
TEST(AlscalListing, VariantsPrintTheirLines) {
    // Three replications: the table three times.
    const std::string three_cities = kCities + kCities.substr(kCities.find('\n') + 1) +
                                   kCities.substr(kCities.find('\n') + 1);
    // The trailing blank separates the variable list from the subcommand that each variant
    // appends.
    const std::string vars = "ALSCAL VARIABLES=V1 TO V10 ";
    // The ordinal and nominal variants on one matrix expect note 14654, while the interval and
    // ratio ones do not. DIRECTIONS(4) with DIMENS(2,3) expects 14648 twice, in a run that derives
    // two configurations.
    const Variant cases[] = {
        {"ties kept", kCities, vars + "/LEVEL=ORDINAL", {"Iteration history"}, {14654}},
        {"untied", kCities, vars + "/LEVEL=ORDINAL(UNTIE) /PRINT=HEADER",
         {"Approach to Ties  .  .  .  .  .  .  .    Untie"}, {14654}},
        {"similarities", kCities, vars + "/LEVEL=ORDINAL(SIMILAR) /PRINT=HEADER",
         {"Type  .  .  .  .  .  .  .  .  .  .  .    Similarity", "Stress  ="}, {14654}},
        {"nominal", kCities, vars + "/LEVEL=NOMINAL /PRINT=HEADER",
         {"Measurement Level .  .  .  .  .  .  .    Nominal"}, {14654}},
        {"row-conditional asymmetric", kCities, vars + "/SHAPE=ASYMMETRIC /CONDITION=ROW /LEVEL=INTERVAL",
         {"Matrix    1", "  Stimulus    Stress      RSQ", "Averaged (rms) over stimuli"}, {}},
        {"three replications", three_cities, vars + "/LEVEL=INTERVAL",
         {"   Matrix     Stress      RSQ ", "Averaged (rms) over  matrices"}, {}},
        {"unconditional", three_cities, vars + "/LEVEL=RATIO /CONDITION=UNCONDITIONAL",
         {"Unconditional  over  matrices"}, {}},
        {"directions", kCities, vars + "/LEVEL=RATIO /CRITERIA=DIMENS(2,3) DIRECTIONS(4)",
         {"Configuration derived in 3 dimensions", "Configuration derived in 2 dimensions"}, {14648, 14648}},
        {"one dimension", kCities, vars + "/LEVEL=RATIO /CRITERIA=DIMENS(1)",
         {"Configuration derived in 1 dimensions", "                   Dimension"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run_quav("GET CSV='c.csv'.\n" + c.command + ".\n", {{"c.csv", c.data}});
        // EXPECT is used here, not ASSERT, so a failing variant does not stop the ones after it.
        // The trace above names the variant in the failure output.
        EXPECT_EQ(r.status, 0) << r.listing;
        expect_in_order(r, c.lines);
        EXPECT_EQ(messages(r), c.msgs) << r.listing;
    }
}

TEST(AlscalListing, RectangularRowConditional) {
    // Ten rows of four columns in two matrices of five rows.
    std::string csv = "A,B,C,D\n";
    // Values run from 1 to 11, so no cell is zero: i = 1, j = 2 gives 1 + (7 + 6) % 11 = 3. With
    // ROWS(5), the ten rows divide into 10 / 5 = 2 matrices.
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 4; ++j)
            csv += std::to_string(1 + (i * 7 + j * 3) % 11) + (j == 3 ? "\n" : ",");
    }
    const Result r = run_quav(
        "GET CSV='r.csv'.\nALSCAL VARIABLES=A TO D /SHAPE=RECTANGULAR /INPUT=ROWS(5) /CONDITION=ROW.\n",
        {{"r.csv", csv}});
    EXPECT_EQ(r.status, 0) << r.listing;
    // The repeated texts carry meaning through their order: each matrix heading must be followed
    // by its own "(Row Stimuli Only)" line. In the coordinates, the column stimuli come before the
    // row stimuli.
    expect_in_order(r, {"Young's S-stress formula 2 is used.", "Stress values are Kruskal's stress formula 2.",
                        "Matrix    1", "(Row Stimuli Only)", "Averaged (rms) over stimuli", "Matrix    2",
                        "(Row Stimuli Only)", "Averaged (rms) over  matrices", "Stimulus Stimulus           RSQ",
                        "Averaged (rms) over stimuli and  matrices", "Stimulus Coordinates", " Column",
                        "    1      A ", "  Row", "    1              "});
}

}  // namespace

namespace {

// The lower triangle printed after the title (one block of columns).
std::vector<std::vector<double>> triangle_after(const Result& r, const std::string& title) {
    std::vector<std::vector<double>> rows;
    const int at = find_line(r, title);
    // A missing title gives an empty result, which the callers' size assertions turn into a
    // failure before any cell is indexed.
    if (at < 0) return rows;
    // Reading starts three lines below the title, past the two lines that follow it.
    for (int i = at + 3; i < static_cast<int>(r.lines.size()); ++i) {
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        // Blank lines before the first row are skipped; the first blank line after a row ends the
        // triangle.
        if (w.empty()) {
            if (rows.empty()) continue;
            break;
        }
        std::vector<double> row;
        // Word 0 is the row's label, so values start at word 1. As a result, element [i][j] is row
        // i + 1, column j + 1 of the printed triangle, and exists only for j <= i.
        for (std::size_t c = 1; c < w.size(); ++c) row.push_back(std::strtod(w[c].c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

TEST(AlscalListing, PrintDataAndTheFitRecomputedFromThePrintedNumbers) {
    const Result r = cities("/LEVEL=ORDINAL /PRINT=DATA");
    ASSERT_EQ(r.status, 0) << r.listing;
    const auto raw = triangle_after(r, "Raw (unscaled) Data for Subject 1");
    ASSERT_EQ(raw.size(), 10u) << r.listing;
    // Row 2, column 1 is the first cell below the diagonal. The zero checked next is the last
    // diagonal cell, which shows that the diagonal is printed too.
    EXPECT_EQ(raw[1][0], 587.0);
    EXPECT_EQ(raw[9][9], 0.0);
    const auto h = triangle_after(r, "Optimally scaled data (disparities) for subject   1");
    ASSERT_EQ(h.size(), 10u);
    const Config x = coordinates(r);
    // RSQ: the squared correlation of the printed disparities and the
    // distances of the printed configuration.  Stress: Kruskal's formula 1
    // after the disparities are rescaled as the optimal scaling rescales them.
    std::vector<double> hv, dv;
    // Sums over the pairs of d^4 and of d^2 times h^2, where d is a distance and h a disparity.
    // Their ratio is the factor for the squared disparities.
    double s4 = 0, s2h = 0;
    // Starting at i = 1 with j < i visits the 45 pairs below the diagonal once each and leaves out
    // the zero diagonal.
    for (int i = 1; i < 10; ++i)
        for (int j = 0; j < i; ++j) {
            double d2 = 0;
            // Two coordinates are enough because the command sets no DIMENS and the default
            // solution has two dimensions.
            for (int a = 0; a < 2; ++a) d2 += std::pow(x[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)], 2);
            const double hh = h[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            hv.push_back(hh);
            dv.push_back(std::sqrt(d2));
            s4 += d2 * d2;
            s2h += d2 * hh * hh;
        }
    // This factor makes the sum of d^2 times f h^2 equal the sum of d^4. For two pairs with d^2 =
    // 4 and 1 and both h^2 = 1, f is 17 / 5 = 3.4, and 3.4 x 5 = 17.
    const double f = s4 / s2h;
    double num = 0, den = 0;
    for (std::size_t k = 0; k < hv.size(); ++k) {
        // f applies to squared disparities, so an unsquared disparity is multiplied by its square
        // root.
        const double hs = std::sqrt(f) * hv[k];
        num += (hs - dv[k]) * (hs - dv[k]);
        den += hs * hs;
    }
    double stress = 0, rsq = 0;
    stress_rsq(r, stress, rsq);
    // A correlation does not change when one side is multiplied by a positive constant, so the
    // disparities can be used here without the rescaling.
    const double c = correlation(hv, dv);
    // The inputs are rounded numbers read back from the listing, so the recomputed fit can agree
    // with the printed one only within a tolerance.
    EXPECT_NEAR(c * c, rsq, 2e-4);
    EXPECT_NEAR(std::sqrt(num / den), stress, 2e-3);
}

}  // namespace

namespace {

TEST(AlscalListing, CharacterPlots) {
    // Wide page, ordinal data: the configuration, linear fit, nonlinear fit
    // and transformation plots, each with its 55-row grid and rulers.
    Result r = cities("/PLOT");
    ASSERT_EQ(r.status, 0) << r.listing;
    expect_in_order(r, {"Derived Stimulus Configuration:      Dimension  1  (Horizontal)  vs  Dimension  2  (Vertical)",
                        "             -+----+----+----+----+", "        2.0 -+", "         .0 -+----",
                        "            -2.5      -2.0      -1.5", "Scatterplot (plot of linear fit):",
                        "Plot of Nonlinear Fit:", "Plot of Transformation:"});
    const int top = find_line(r, "Derived Stimulus Configuration:");
    // The ruler line has 13 columns of left margin followed by 103 characters of ruler.
    EXPECT_EQ(r.lines[static_cast<std::size_t>(top + 1)].size(), 13u + 103u);
    // The top ruler is at top + 1 and the 55 grid rows fill top + 2 to top + 56, so the bottom
    // ruler is at top + 57 and must be identical.
    EXPECT_EQ(r.lines[static_cast<std::size_t>(top + 57)], r.lines[static_cast<std::size_t>(top + 1)]);
    // Point 10 of the configuration is drawn with "A".
    int with_a = 0;
    // Adds 1 for each grid row that contains an "A", so this counts rows, not characters. The
    // rulers and the title lie outside the range.
    for (int i = top + 2; i < top + 57; ++i) with_a += r.lines[static_cast<std::size_t>(i)].find('A') != std::string::npos;
    EXPECT_EQ(with_a, 1);
    // Narrow page, interval data of degree 1: titles on two lines indented 15,
    // 27-row grids, and the linear fit only.
    r = run_quav("SET WIDTH=80.\nGET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=INTERVAL /PLOT.\n", {{"c.csv", kCities}});
    ASSERT_EQ(r.status, 0) << r.listing;
    const int t = find_line(r, "               Derived Stimulus Configuration:");
    ASSERT_NE(t, -1) << r.listing;
    EXPECT_NE(r.lines[static_cast<std::size_t>(t + 1)].find("               Dimension  1  (Horizontal)  vs  Dimension  2  (Vertical)"), std::string::npos);
    // The title takes two lines here, so the ruler is at t + 2 instead of one line below the
    // title. Its 13 + 53 = 66 characters fit the 80-column page.
    EXPECT_EQ(r.lines[static_cast<std::size_t>(t + 2)].size(), 13u + 53u);
    EXPECT_NE(find_line(r, "Scatterplot (plot of linear fit):"), -1);
    EXPECT_EQ(find_line(r, "Plot of Nonlinear fit:"), -1);
}

}  // namespace

namespace {

TEST(AlscalListing, ChartsOfThePlots) {
    quavtest::Options o;
    o.charts = "ch";
    // The folder is created by the test itself because the chart log and the SVG file have to be
    // read after the run.
    const quavtest::TempFolder dir;
    dir.write("c.csv", kCities);
    const Result r = quavtest::run_commands(
        dir.path(), "GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /PLOT /CRITERIA=DIMENS(2,3).\n", o);
    ASSERT_EQ(r.status, 0) << r.listing << r.err;
    // The chart folder "ch" is given as a relative name and its output is found inside the run's
    // own folder.
    const std::string log = dir.read("ch/charts.log");
    // A three-dimensional configuration chart (type 19), then the fit charts,
    // then the two-dimensional one (type 4), with lower-case variable labels
    // and the model line of EUCLID.
    const auto t19 = log.find("type=19"), t4 = log.find("type=4", t19);
    ASSERT_NE(t19, std::string::npos) << log;
    ASSERT_NE(t4, std::string::npos);
    EXPECT_NE(log.find("XYTITL code=110 text=\"Derived Stimulus Configuration\""), std::string::npos);
    EXPECT_NE(log.find("XYTITL code=120 text=\"Euclidean distance model\""), std::string::npos);
    // The three-dimensional chart numbers its dimensions 1, 2 and 3.
    EXPECT_NE(log.find("XYSINA n=3 code=490 values=1,2,3"), std::string::npos);
    EXPECT_NE(log.find("XY2STR point=1 code=370 text=\"v1\""), std::string::npos);
    EXPECT_NE(log.find("XYTITL code=110 text=\"Scatterplot of Linear Fit\""), std::string::npos);
    EXPECT_NE(log.find("XYCONS id=-9 attr=6"), std::string::npos);
    EXPECT_TRUE(dir.exists("ch/001.svg"));
}

}  // namespace
