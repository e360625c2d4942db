// PROXIMITIES end to end: the listing's layout and printed values, the
// labels of the measures, page breaks and the check-only run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/proximities_e2e/prox_run.h"

namespace {

using namespace pxe2e;

#include "tests/proximities_e2e/reference_values.inc"

// Runs PROXIMITIES on twelve states and on small hand-made files, and holds the printed listing to
// exact columns, wording and four-decimal values. The fixture writes the states file, and go()
// puts its GET and a width of 80 before the commands it is given; tests with other data call
// run_commands() themselves. printed_matrix() gathers the blocks of columns into cells keyed by
// row and column label, which are compared with packed reference triangles. The names here are
// those labels, cut to eight characters; their order must match that of kEuclid12.
const char* kStates[12] = {"Alabama", "Alaska",   "Arizona", "Arkansas", "Californ", "Colorado",
                           "Connecti", "Delaware", "Florida", "Georgia",  "Hawaii",   "Idaho"};

class ProxListing : public quavtest::FolderTest {
protected:
    void SetUp() override {
        setenv("QUAV_CHECK", "1", 1);
        write("us.csv", usarrests12());
    }
    // The width is fixed because expected lines depend on it: five columns to a block, and a
    // footnote centred in 80. Extra program options go in args, as --check does.
    Result go(const std::string& commands, const std::vector<std::string>& args = {}) {
        Result r = quavtest::run_commands(dir.path(), "GET CSV='us.csv'.\nSET WIDTH=80.\n" + commands, {.args = args});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, so it needs a void
        // function.
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
        return r;
    }
};

TEST_F(ProxListing, EuclideanBetweenCasesWithLabels) {
    Result r = go("PROXIMITIES Murder Assault UrbanPop Rape /ID=state.\n");
    EXPECT_EQ(r.status, 0);
    const std::string stars = "* * * * * * * * * * * * * * ";
    const int title = find_line(r, stars + "P R O X I M I T I E S" + " * * * * * * * * * * * * * *");
    ASSERT_GE(title, 0) << r.listing;
    // 28 characters of stars, 21 of title and 28 of stars make 77, so the line holds nothing else.
    EXPECT_EQ(r.lines[title].size(), 77u);
    EXPECT_GE(find_line(r, " Data Information"), title);
    const int acc = find_line(r, " unweighted cases accepted.");
    ASSERT_GE(acc, 0);
    EXPECT_EQ(r.lines[acc], "         12 unweighted cases accepted.");
    EXPECT_EQ(r.lines[acc + 1], "          0 cases rejected because of missing value.");
    EXPECT_GE(find_line(r, " Euclidean measure used."), 0);
    const int mt = find_line(r, " Euclidean Dissimilarity Coefficient Matrix");
    ASSERT_GE(mt, 0);
    // Three blocks of columns: 1-5, 6-10, 11.
    Printed p = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix");
    ASSERT_EQ(p.header_lines.size(), 3u);
    EXPECT_EQ(p.header_lines[0], "     Case       Alabama       Alaska        Arizona       Arkansas      Californ");
    // Idaho, item 12, heads no column: only cells below the diagonal are printed, so the last
    // column is item 11.
    EXPECT_EQ(p.header_lines[2], "     Case       Hawaii");
    // Every printed cell against dist(), to the 4th decimal.
    int k = 0, seen = 0;
    // k walks the reference triangle row by row, (2,1), (3,1), (3,2) and so on, so the row loop
    // must stay the outer one.
    for (int i = 2; i <= 12; ++i)
        for (int j = 1; j < i; ++j, ++k) {
            auto it = p.cells.find({kStates[i - 1], kStates[j - 1]});
            ASSERT_NE(it, p.cells.end()) << kStates[i - 1] << " x " << kStates[j - 1];
            // Rounding to four decimals moves a value by up to 5e-5; the tolerance is a little
            // wider. The reference is narrowed to 32 bits before the comparison.
            EXPECT_NEAR(std::stod(it->second), static_cast<float>(kEuclid12[k]), 5.1e-5) << kStates[i - 1] << " x " << kStates[j - 1];
            ++seen;
        }
    EXPECT_EQ(seen, 66);
    // 66 is 12 * 11 / 2. The size of the map rules out cells beyond the pairs looked up above.
    EXPECT_EQ(p.cells.size(), 66u);
    EXPECT_GT(find_line(r, "- - - - - - - - - -", mt), mt);
}

TEST_F(ProxListing, CaseStubsWithoutLabels) {
    Result r = go("PROXIMITIES Murder Assault UrbanPop Rape.\n"
                  "SPLIT FILE OFF.\n");
    Printed p = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix");
    // Twelve cases: the last column is item 11, two digits: "Case" in 3-6.
    const int row2 = find_line(r, "  Case  2 ");
    ASSERT_GE(row2, 0) << r.listing;
    // The number is right-aligned in its field. The key used below for this row, Case2, has the
    // blanks taken out.
    EXPECT_EQ(r.lines[row2].substr(0, 11), "  Case  2  ");
    EXPECT_EQ(p.header_lines[0].substr(0, 24), "                  Case 1");
    EXPECT_NEAR(std::stod(p.cells.at({"Case2", "Case1"})), kEuclid12[0], 5.1e-5);

    // Ten and eleven cases.
    std::string ten = "x,y\n";
    for (int i = 1; i <= 10; ++i) ten += std::to_string(i) + "," + std::to_string(i * i) + "\n";
    write("ten.csv", ten);
    Result t = quavtest::run_commands(dir.path(), "GET CSV='ten.csv'.\nSET WIDTH=80.\nPROXIMITIES x y.\n");
    // With ten cases the last column is item 9, one digit, so the stub is narrow and Case10 has no
    // blank before its number. An eleventh case makes item 10 the last column, and the stubs widen
    // to "Case 11" and "Case  2".
    const int last = find_line(t, "   Case10");
    ASSERT_GE(last, 0) << t.listing;
    EXPECT_GE(find_line(t, "   Case 9  "), 0);
    std::string eleven = ten + "11,121\n";
    write("eleven.csv", eleven);
    Result e = quavtest::run_commands(dir.path(), "GET CSV='eleven.csv'.\nSET WIDTH=80.\nPROXIMITIES x y.\n");
    EXPECT_GE(find_line(e, "  Case 11  "), 0) << e.listing;
    EXPECT_GE(find_line(e, "  Case  2  "), 0);
}

TEST_F(ProxListing, MeasureLabelsAndTitles) {
    // An empty used skips the second check. Titles need not repeat the command: REVERSE RESCALE
    // prints as Rescaled Reversed, POWER(3,3) also names Minkowski because its two arguments are
    // equal, and MINKOWSKI(3) prints as Power(3,3).
    struct Case {
        std::string command, title, used;
    } cases[] = {
        {"PROXIMITIES Murder Assault UrbanPop Rape /VIEW=VARIABLE /MEASURE=CORRELATION.",
         " Correlation Similarity Coefficient Matrix", " Correlation measure used."},
        {"PROXIMITIES Murder Assault /MEASURE=REVERSE RESCALE EUCLID.",
         " Rescaled Reversed Euclidean Similarity Coefficient Matrix", " Rescaled Reversed Euclidean measure used."},
        {"PROXIMITIES Murder Assault /MEASURE=POWER(3,3).",
         " Power(3,3) (Minkowski(3)) Dissimilarity Coefficient Matrix", " Power(3,3) (Minkowski(3)) measure used."},
        {"PROXIMITIES Murder Assault /MEASURE=POWER(2,1).", " Power(2,1) Dissimilarity Coefficient Matrix",
         " Power(2,1) measure used."},
        {"PROXIMITIES Murder Assault /MEASURE=MINKOWSKI(3).",
         " Power(3,3) (Minkowski(3)) Dissimilarity Coefficient Matrix", ""},
        {"PROXIMITIES Murder Assault /MEASURE=DEFAULT.", " Squared Euclidean Dissimilarity Coefficient Matrix", ""},
        {"PROXIMITIES Murder Assault /MEASURE=SMOOTH(2) ABSOLUTE CHEBYCHEV.",
         " Smoothed Absolute Chebychev Dissimilarity Coefficient Matrix", ""},
    };
    for (const Case& c : cases) {
        Result r = go(c.command + "\n");
        EXPECT_GE(find_line(r, c.title), 0) << c.command << "\n" << r.listing;
        if (!c.used.empty()) {
            EXPECT_GE(find_line(r, c.used), 0) << c.command;
        }
    }
    // The correlation matrix between variables against cor().
    Result r = go("PROXIMITIES Murder Assault UrbanPop Rape /VIEW=VARIABLE /MEASURE=CORRELATION.\n");
    Printed p = printed_matrix(r, "Correlation Similarity Coefficient Matrix");
    // The listing shows variable names in capitals, though the command writes Murder.
    const char* v[4] = {"MURDER", "ASSAULT", "URBANPOP", "RAPE"};
    int k = 0;
    for (int i = 2; i <= 4; ++i) {
        // Six cells, 4 * 3 / 2, in the same row-by-row order as the reference values.
        for (int j = 1; j < i; ++j, ++k) EXPECT_NEAR(std::stod(p.cells.at({v[i - 1], v[j - 1]})), static_cast<float>(kCorrVars12[k]), 5.1e-5);
    }
    EXPECT_EQ(p.header_lines[0].substr(0, 10), " Variable ");
}

TEST_F(ProxListing, UndefinedBinaryCellAndFootnote) {
    // Cases 3 and 4 are never present: Jaccard is undefined between them.
    write("bin.csv", "a,b,c\n1,0,1\n1,1,0\n0,0,0\n0,0,0\n");
    Result r = quavtest::run_commands(dir.path(), "GET CSV='bin.csv'.\nSET WIDTH=80.\nPROXIMITIES a b c /MEASURE=JACCARD.\n");
    Printed p = printed_matrix(r, "Jaccard Similarity Coefficient Matrix");
    ASSERT_TRUE(p.cells.count({"Case4", "Case3"})) << r.listing;
    // The cell keeps its blanks, so this pins the column of the dot; the squeezed comparison then
    // shows that nothing else is in the cell.
    EXPECT_EQ(p.cells.at({"Case4", "Case3"}).substr(0, 9), "        .");
    EXPECT_EQ(squeeze(p.cells.at({"Case4", "Case3"})), ".");
    // Cases 1 and 2 share a and differ in b and c: 1 / (1 + 2).
    EXPECT_NEAR(std::stod(p.cells.at({"Case2", "Case1"})), 1.0 / 3.0, 5.1e-5);
    const int foot = find_line(r, "PROXIMITIES prints \" . \" if a coefficient cannot be computed.");
    ASSERT_GE(foot, 0);
    // The footnote is 61 characters long and centred in 80: (80 - 61) / 2 is cut from 9.5 to 9,
    // the offset of its first character.
    EXPECT_EQ(r.lines[foot].find("PROXIMITIES"), static_cast<std::size_t>((80 - 61) / 2));
}

TEST_F(ProxListing, ShortPageRepeatsTheTitles) {
    // A page of 30 lines ends inside the matrix, which forces the continued heading.
    Result r = go("SET LENGTH=30.\nPROXIMITIES Murder Assault UrbanPop Rape /ID=state.\n");
    const int cont = find_line(r, " Euclidean Dissimilarity Coefficient Matrix (Cont.)");
    ASSERT_GE(cont, 0) << r.listing;
    // The procedure title before it on the new page, the column header after.
    int title = -1;
    // Searches upwards to reach the title nearest the continued heading, not the first one in the
    // listing.
    for (int i = cont; i >= 0; --i)
        if (r.lines[i].find("P R O X I M I T I E S") != std::string::npos) { title = i; break; }
    // A title below the first matrix heading must be a repeated one.
    EXPECT_GT(title, find_line(r, " Euclidean Dissimilarity Coefficient Matrix"));
    EXPECT_NE(r.lines[title - 1].find('\f'), std::string::npos);
    EXPECT_EQ(r.lines[cont + 2].substr(0, 10), "     Case ");
    // Every cell is still there once.
    EXPECT_EQ(printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix").cells.size(), 66u);
}

TEST_F(ProxListing, CheckOnlyRunReadsNoCase) {
    Result r = go("PROXIMITIES Murder Assault UrbanPop Rape /ID=state.\n", {"--check"});
    EXPECT_EQ(r.status, 0);
    // find_line() gives a negative number when the text is absent.
    EXPECT_LT(find_line(r, "Data Information"), 0);
    // This word belongs to the memory report line, so a check-only run must not print that report
    // either.
    EXPECT_LT(find_line(r, "requires"), 0);
    EXPECT_LT(find_line(r, "Coefficient Matrix"), 0);
}

TEST_F(ProxListing, SameCommandsTwiceGiveTheSameListing) {
    const std::string cmd = "PROXIMITIES Murder Assault UrbanPop Rape /MEASURE=SEUCLID /ID=state.\n";
    Result r = go(cmd + cmd);
    const int a = find_line(r, "Squared Euclidean Dissimilarity Coefficient Matrix");
    const int b = find_line(r, "Squared Euclidean Dissimilarity Coefficient Matrix", a + 1);
    ASSERT_GT(b, a);
    // The distance between the two echoes is the length of the first run's listing. Each search
    // for a second hit starts one line after the first, or it would find the same line again.
    const int echo2 = find_line(r, "PROXIMITIES Murder", find_line(r, "PROXIMITIES Murder") + 1);
    const int echo1 = find_line(r, "PROXIMITIES Murder");
    ASSERT_GT(echo2, echo1);
    // Starts at 1, which leaves out the echo lines themselves. Anything carried over from the
    // first run into the second would show here as a differing line.
    for (int i = 1; i < echo2 - echo1; ++i)
        EXPECT_EQ(r.lines[echo1 + i], r.lines[echo2 + i]) << "line " << i;
}

}  // namespace
