// End-to-end checks of the case pass and the analysis options: missing and
// out-of-range group codes, user-missing values under MISSING, SELECT,
// frequency weights against duplicated cases, split files with a skipped
// subfile (from the cases and from their matrix materials), a constant
// predictor, PRIORS and FUNCTIONS, and the check-only run.
#include <fstream>
#include <sstream>

#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// The whole file is held in memory, so that a test can put a split value before a row or a weight
// after it by plain string joining. The file must have at least its header line, because erase
// needs an element to remove.
std::vector<std::string> iris_rows() {
    std::ifstream in(kDir + "iris.csv");
    std::vector<std::string> rows;
    for (std::string l; std::getline(in, l);) rows.push_back(l);
    rows.erase(rows.begin());  // the header
    return rows;
}

// The lines of the listing from "Analysis number" on, without the
// "(Unweighted)" counts and the memory line.
std::vector<std::string> analysis_part(const Listing& r) {
    std::vector<std::string> out;
    // The slice starts at the title of the case table. find_line gives a negative number when the
    // title is absent, and max turns that into 0, so such a listing is compared from its first
    // line instead of being indexed below it.
    const int from = find_line(r, "Number of cases by group");
    for (int i = std::max(from, 0); i < static_cast<int>(r.lines.size()); ++i) out.push_back(r.lines[i]);
    return out;
}

// A small file: group g, predictors x1 x2, split s, select v.
const char* kSmall =
    "g,x1,x2,s,v\n"
    "1,1.0,2.0,1,1\n"
    "1,2.0,2.5,1,1\n"
    "1,1.5,3.5,1,1\n"
    "2,4.0,1.0,1,1\n"
    "2,5.0,2.0,1,1\n"
    "2.9,4.5,0.5,1,1\n"   // truncated to group 2
    "3,7.0,4.0,1,1\n"
    "3,8.0,5.5,1,1\n"
    "3,7.5,4.5,1,1\n"
    "-0.5,3.0,3.0,1,1\n"  // truncates to 0: out of range
    "9,3.0,3.0,1,1\n"     // user-missing group code
    "1,-99,3.0,1,1\n"     // user-missing predictor
    "2,,1.0,1,1\n"        // system-missing predictor
    "9,,1.0,1,1\n"        // both
    "3,7.2,4.1,1,2\n";    // left out by SELECT v(1)

}  // namespace

// Of the 15 rows, codes -0.5 and 9 give the 2 group exclusions, -99 and the blank x1 of group 2
// the 2 predictor exclusions, the last 9 row the 1 with both, and v = 2 the 1 left out by SELECT.
// That makes 6, and 15 - 6 = 9 cases remain, three in each group.
TEST(DiscriminantCases, SummaryCountsEachReasonApart) {
    Listing r = run("GET CSV='small.csv'.\nMISSING VALUES g (9) / x1 (-99).\n"
            "DISCRIMINANT GROUPS=g(1,3) /VARIABLES=x1 x2 /SELECT=v(1).\n",
            {{"small.csv", kSmall}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "            15 (Unweighted) cases were processed."), 0) << r.listing;
    EXPECT_GE(find_line(r, "             6 of these were excluded from the analysis."), 0) << r.listing;
    EXPECT_GE(find_line(r, "                2 had missing or out-of-range group codes."), 0);
    EXPECT_GE(find_line(r, "                2 had at least one missing discriminating variable."), 0);
    EXPECT_GE(find_line(r, "                1 had both."), 0);
    EXPECT_GE(find_line(r, "                1 were excluded by the select= variable."), 0);
    EXPECT_GE(find_line(r, "             9 (Unweighted) cases will be used in the analysis."), 0);
    // 2.9 went to group 2.
    EXPECT_GE(find_line(r, "         2           3          3.0"), 0) << r.listing;
}

// With INCLUDE the -99 counts as a value, so its row joins group 1 and the exclusions fall from 6
// to 5. The blank x1 stays missing. Code 9 stays out as well; it also lies outside g(1,3).
TEST(DiscriminantCases, IncludeMakesUserMissingPredictorsValidButNotGroupCodes) {
    Listing r = run("GET CSV='small.csv'.\nMISSING VALUES g (9) / x1 (-99).\n"
                    "DISCRIMINANT GROUPS=g(1,3) /VARIABLES=x1 x2 /SELECT=v(1) /MISSING=INCLUDE.\n",
                    {{"small.csv", kSmall}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "             5 of these were excluded from the analysis."), 0) << r.listing;
    EXPECT_GE(find_line(r, "                2 had missing or out-of-range group codes."), 0);
    EXPECT_GE(find_line(r, "                1 had at least one missing discriminating variable."), 0);
    EXPECT_GE(find_line(r, "                1 had both."), 0);
    EXPECT_GE(find_line(r, "            10 (Unweighted) cases will be used in the analysis."), 0);
    // Group 1 now has its three ordinary rows and the -99 row: 4 unweighted cases and a weighted
    // count of 4.0.
    EXPECT_GE(find_line(r, "         1           4          4.0"), 0) << r.listing;
}

TEST(DiscriminantCases, FrequencyWeightsEqualDuplicatedCases) {
    const auto rows = iris_rows();
    std::string weighted = "species,sl,sw,pl,pw,w\n", duplicated = "species,sl,sw,pl,pw\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The weights run 1, 2, 3 in turn, so the 150 rows stand for 50 x (1 + 2 + 3) = 300 cases,
        // the number of rows written to the duplicated file.
        const int w = 1 + static_cast<int>(i % 3);
        weighted += rows[i] + "," + std::to_string(w) + "\n";
        for (int k = 0; k < w; ++k) duplicated += rows[i] + "\n";
    }
    // One command text serves both runs, so that a difference between the listings can come from
    // the weighting alone. The statistics are many on purpose: each table printed is one more
    // place where a weight could be applied wrongly.
    const std::string cmd =
        "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /METHOD=WILKS "
        "/STATISTICS=MEAN STDDEV UNIVF COV CORR TCOV RAW BOXM FPAIR COEFF.\n";
    Listing a = run("GET CSV='w.csv'.\nWEIGHT BY w.\n" + cmd, {{"w.csv", weighted}});
    Listing b = run("GET CSV='d.csv'.\n" + cmd, {{"d.csv", duplicated}});
    ASSERT_EQ(a.status, 0) << a.listing;
    ASSERT_EQ(b.status, 0) << b.listing;
    EXPECT_GE(find_line(a, "           150 (Unweighted) cases were processed."), 0);
    EXPECT_GE(find_line(b, "           300 (Unweighted) cases were processed."), 0);
    auto pa = analysis_part(a), pb = analysis_part(b);
    // The loop below indexes both listings with one subscript, so unequal lengths must end the
    // test here.
    ASSERT_EQ(pa.size(), pb.size());
    int differing = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] == pb[i]) continue;
        // Only the unweighted counts of the case table may differ.
        ++differing;
        // A differing line must still have the same number of words and the same last word, which
        // is the weighted count. The unweighted count before it may differ, as a row of weight 3
        // is one case in one file and three in the other.
        auto wa = words(pa[i]), wb = words(pb[i]);
        ASSERT_EQ(wa.size(), wb.size()) << pa[i] << " | " << pb[i];
        EXPECT_EQ(wa.back(), wb.back()) << pa[i] << " | " << pb[i];
    }
    EXPECT_EQ(differing, 4);  // three groups and the total
    EXPECT_GE(find_line(a, "Box's M  Approximate F"), 0);
    EXPECT_GE(find_line(a, "F statistics and significances between pairs of groups after step 4"), 0);
    EXPECT_GE(find_line(a, "Classification function coefficients"), 0);
}

TEST(DiscriminantCases, SplitFilesAnalyseEachGroupAndSkipOneWithOneGroup) {
    const auto rows = iris_rows();
    std::string text = "part,species,sl,sw,pl,pw\n";
    for (const auto& l : rows) text += "1," + l + "\n";
    // Ten rows of one species give the second part enough cases but a single non-empty group,
    // which is what makes it unfit for analysis.
    for (int i = 0; i < 10; ++i) text += "2," + rows[static_cast<std::size_t>(i)] + "\n";  // setosa only
    Listing r = run("GET CSV='s.csv'.\nSPLIT FILE BY part.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw.\n",
                    {{"s.csv", text}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "There are 1 non-empty groups and 10 ( 10 unweighted) cases."), 0) << r.listing;
    const int why = find_line(r, "Not enough non-empty groups.");
    ASSERT_GE(why, 0);
    EXPECT_EQ(r.lines[why].find("weighted"), std::string::npos);  // 10 cases are enough for one group
    EXPECT_GE(find_line(r, "Skipping all analyses for this subfile."), 0);
    // The title appears for part 1 alone: the skipped subfile must not begin an analysis.
    EXPECT_EQ(quavtest::count_of(r.listing, "Analysis number"), 1);
    // The row for 0 functions comes just before the row of function 1, whose second number is the
    // eigenvalue. Part 1 is the complete iris file, so the reference value for unsplit iris
    // applies.
    const int row0 = find_line(r, ":     0");
    ASSERT_GE(row0, 0);
    expect_printed(numbers(r.lines[row0 + 1], 0)[1], ref_iris_eigen[0], 5, "eigenvalue of split group 1");
}

// The matrix materials of split subfiles lead each record with the split
// value: read back, each subfile is analysed under its own value again, the
// one-group subfile skipped and the full one with lda's eigenvalue.
TEST(DiscriminantCases, SplitMatrixMaterialsKeepEachSubfilesValue) {
    const auto rows = iris_rows();
    std::string text = "part,species,sl,sw,pl,pw\n";
    // The subfile to be skipped comes first, and the split values 3 and 5 differ from the
    // positions 1 and 2. A reader that numbered the subfiles instead of keeping their values would
    // print the wrong PART.
    for (int i = 0; i < 10; ++i) text += "3," + rows[static_cast<std::size_t>(i)] + "\n";  // setosa only
    for (const auto& l : rows) text += "5," + l + "\n";
    const std::string cmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw";
    Listing r = run("GET CSV='s.csv'.\nSPLIT FILE BY part.\n" + cmd + " /MATRIX=OUT('m.csv').\n" + cmd +
                        " /MATRIX=IN('m.csv').\n",
                    {{"s.csv", text}});
    ASSERT_EQ(r.status, 0) << r.listing;
    // Both commands treat the same two subfiles, so the searches that follow start from this line;
    // otherwise output of the first command could satisfy them.
    const int in = find_line(r, "/MATRIX=IN(");
    ASSERT_GT(in, 0) << r.listing;
    const int first = find_line(r, "Split group 1: PART = 3", in);
    ASSERT_GE(first, 0) << r.listing;
    const int skipped = find_line(r, "Skipping all analyses for this subfile.", first);
    const int second = find_line(r, "Split group 2: PART = 5", first);
    ASSERT_GE(skipped, 0) << r.listing;
    // The skip message must stand between the two split headings, which ties it to PART = 3 and
    // not to the full subfile.
    ASSERT_GT(second, skipped) << r.listing;
    const int row0 = find_line(r, ":     0", second);
    ASSERT_GE(row0, 0) << r.listing;
    expect_printed(numbers(r.lines[row0 + 1], 0)[1], ref_iris_eigen[0], 5, "eigenvalue of split group 2");
}

TEST(DiscriminantCases, ConstantPredictorFailsTheToleranceTest) {
    const auto rows = iris_rows();
    std::string text = "species,sl,sw,pl,pw,c\n";
    // The new column is 5 in each row, so it has no variance within groups or in total, and no
    // share of it is left for the tolerance test to accept.
    for (const auto& l : rows) text += l + ",5\n";
    Listing r = run("GET CSV='c.csv'.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw c.\n", {{"c.csv", text}});
    ASSERT_EQ(r.status, 0) << r.listing;
    const int t = find_line(r, "The following variable failed the tolerance test.");
    ASSERT_GE(t, 0) << r.listing;
    // The search starts at the message, so that an earlier table with a row for C is not taken for
    // the line of the failed variable.
    auto v = numbers(r.lines[static_cast<std::size_t>(find_line(r, "C   ", t))]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    // The other four give the reference functions; C is in no later table.
    const int row0 = find_line(r, ":     0");
    expect_printed(numbers(r.lines[row0 + 1], 0)[1], ref_iris_eigen[0], 5, "eigenvalue");
    // Starting at the structure matrix leaves the earlier mentions of C out of the search; -1
    // means that no line after it names the variable.
    EXPECT_EQ(find_line(r, "C    ", find_line(r, "Structure matrix:")), -1);
}

// SIZE gives each species 50/150 = .33333. The list .6 .3 .3 adds up to 1.2 and is divided by that
// sum: .6/1.2 = .5 and .3/1.2 = .25. The listing shows both columns, with totals 1.2 and 1.
TEST(DiscriminantCases, PriorsBySizeAndByAListThatIsRescaled) {
    Listing a = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PRIORS=SIZE.\n");
    ASSERT_EQ(a.status, 0) << a.listing;
    EXPECT_GE(find_line(a, "   Group    Prior     Label"), 0) << a.listing;
    EXPECT_GE(find_line(a, "       1    .33333    setosa"), 0);
    EXPECT_GE(find_line(a, "   Total   1.00000"), 0);
    Listing b = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PRIORS=.6 .3 .3.\n");
    ASSERT_EQ(b.status, 0) << b.listing;
    EXPECT_GE(find_line(b, "Warning.  The sum of prior probabilities is 1.2, not 1.0."), 0) << b.listing;
    EXPECT_GE(find_line(b, "          Specified  effective"), 0);
    EXPECT_GE(find_line(b, "        1    .60000     .50000    setosa"), 0) << b.listing;
    EXPECT_GE(find_line(b, "        2    .30000     .25000    versicolor"), 0);
    EXPECT_GE(find_line(b, "   Total   1.20000    1.00000"), 0);
}

TEST(DiscriminantCases, FunctionsLimits) {
    struct Case {
        const char* spec;
        // Three groups allow at most two functions, so a limit of 10 still keeps 2. The second and
        // third specifications also ask for 2, but their further numbers cut this to 1.
        int kept;
    } cases[] = {{"(1)", 1}, {"(2, 50)", 1}, {"(2, 100, 0.0)", 1}, {"(10)", 2}};
    for (const Case& c : cases) {
        Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /FUNCTIONS=" + c.spec + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_GE(find_line(r, "* Marks the " + std::to_string(c.kept) + " canonical"), 0) << c.spec << r.listing;
        EXPECT_GE(find_line(r, "     Maximum number of functions..............       "), 0);
    }
}

TEST(DiscriminantCases, CheckOnlyPrintsTheMemoryReportAndReadsNothing) {
    Listing r = quavtest::run_quav(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw.\n", {},
                                   {.args = {"--check"}, .output = true});
    EXPECT_EQ(r.status, 0) << r.listing;
    // The byte count is matched exactly, so a change in how the analysis reckons its memory for
    // three groups and four predictors shows up here.
    EXPECT_GE(find_line(r, "This DISCRIMINANT analysis requires 888 bytes of memory."), 0) << r.listing;
    EXPECT_EQ(find_line(r, "cases were processed"), -1);
}

TEST(DiscriminantCases, MoreThanFiftySkippedSubfilesStopTheRun) {
    std::string text = "part,g,x\n";
    // Each subfile holds three cases of group 1 and none of group 2, so each one is skipped. There
    // are 52 of them, one more than the run should reach: a count of 51 skips shows that it
    // stopped and did not merely come to the end of the data.
    for (int s = 1; s <= 52; ++s)
        for (int c = 0; c < 3; ++c) text += std::to_string(s) + ",1," + std::to_string(c) + "\n";
    Listing r = run("GET CSV='p.csv'.\nSPLIT FILE BY part.\nDISCRIMINANT GROUPS=g(1,2) /VARIABLES=x.\n", {{"p.csv", text}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(messages(r), (std::vector<int>{10480}));
    // The 51st skip is the last subfile read.
    EXPECT_EQ(quavtest::count_of(r.listing, "Skipping all analyses for this subfile."), 51);
    // Stopping in the middle of the file must leave no "left reserved" line in the listing.
    EXPECT_EQ(r.listing.find("left reserved"), std::string::npos);
}

TEST(DiscriminantCases, StepwiseSelectionRestartsInEverySplitGroup) {
    const auto rows = iris_rows();
    std::string text = "part,species,sl,sw,pl,pw\n";
    // Both parts repeat the same 150 rows, so each line checked below must occur exactly twice.
    // Selection state carried over from part 1 would keep part 2 from starting again at step 1.
    for (int part = 1; part <= 2; ++part)
        for (const auto& l : rows) text += std::to_string(part) + "," + l + "\n";
    Listing r = run("GET CSV='s.csv'.\nSPLIT FILE BY part.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw "
                    "/METHOD=WILKS /STATISTICS=BOXM COEFF.\n",
                    {{"s.csv", text}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(quavtest::count_of(r.listing, "At step 1, PL       was included in the analysis."), 2);
    EXPECT_EQ(quavtest::count_of(r.listing, "At step 4, SL       was included in the analysis."), 2);
    EXPECT_EQ(quavtest::count_of(r.listing, "Summary Table"), 2);
    // This is the line of Box's M, its F and the first degrees of freedom: (3 - 1) x 4 x 5 / 2 =
    // 20 for three groups and four predictors.
    EXPECT_EQ(quavtest::count_of(r.listing, "     146.66325      7.04526     20,"), 2);
}
