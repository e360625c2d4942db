// End-to-end checks of DISCRIMINANT: quav runs a command on iris and mtcars,
// and the numbers of the listing are compared with values computed once by
// base R and MASS::lda (reference.R beside this file, frozen in
// reference_values.inc).
#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// The commands name the variables in lower case, while the tables label them in upper case. These
// labels look up the rows, and their order is that of the reference arrays, so an index v serves
// for both.
const char* kVars[] = {"SL", "SW", "PL", "PW"};

// Every table of the group statistics and the canonical functions of iris.
void expect_iris(const Listing& r) {
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
    // with its own checks.
    ASSERT_EQ(r.status, 0) << r.listing;
    auto means = rows(r, "Group means", 4);
    auto sds = rows(r, "Group standard deviations", 4);
    const char* keys[] = {"1", "2", "3", "Total"};
    for (int gi = 0; gi < 4; ++gi)
        for (int v = 0; v < 4; ++v) {
            // The reference holds four values per variable: the three groups, then the total. SW
            // (v = 1) in group 3 (gi = 2) is element 1 * 4 + 2 = 6.
            expect_printed(means[keys[gi]].at(v), ref_iris_means[v * 4 + gi], 5, "mean");
            expect_printed(sds[keys[gi]].at(v), ref_iris_sds[v * 4 + gi], 5, "sd");
        }
    // The titles carry the degrees of freedom, so finding them checks these as well: 150 cases
    // less 3 groups give 147 within groups, and 150 less 1 give 149 in total.
    auto wcov = rows(r, "Pooled within-groups covariance matrix with 147 degrees of freedom", 4);
    auto wcor = rows(r, "Pooled within-groups correlation matrix", 4);
    auto tcov = rows(r, "Total covariance matrix with 149 degrees of freedom", 4);
    // k runs through the lower triangle column by column, ten elements in all: 0 to 3 are column
    // SL, 4 is (SW, SW), 5 is (PL, SW). The loops must keep the column outside and the row inside,
    // or k no longer fits the reference.
    int k = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = j; i < 4; ++i, ++k) {
            expect_printed(wcov[kVars[i]].at(j), ref_iris_wcov[k], 4, "within covariance");
            expect_printed(wcor[kVars[i]].at(j), ref_iris_wcor[k], 5, "within correlation");
            expect_printed(tcov[kVars[i]].at(j), ref_iris_tcov[k], 4, "total covariance");
        }
    auto uf = rows(r, "Wilks' Lambda (U-statistic) and univariate F-ratio", 4);
    for (int v = 0; v < 4; ++v) {
        expect_printed(uf[kVars[v]].at(0), ref_iris_ulambda[v], 5, "lambda");
        expect_printed(uf[kVars[v]].at(1), ref_iris_F[v], 4, "F");
    }
    // The canonical functions (wide layout).
    const int t = find_line(r, "Canonical Discriminant Functions", find_line(r, "Prior probability"));
    ASSERT_GE(t, 0);
    // The search starts at the table's title, so an earlier line with the same text cannot be
    // taken for the row before any function is removed. The rows of the functions follow it
    // directly.
    const int row0 = find_line(r, ":     0", t);
    ASSERT_GE(row0, 0);
    auto v0 = numbers(r.lines[row0], 0);
    ASSERT_EQ(v0.size(), 5u) << r.lines[row0];
    expect_printed(v0[1], ref_iris_wilks[0], 7, "Wilks' lambda");
    expect_printed(v0[2], ref_iris_chisq[0], 5, "chi-square");
    // Degrees of freedom before any function is removed: 4 variables * (3 groups - 1) = 8.
    EXPECT_EQ(v0[3], 8);
    for (int f = 0; f < 2; ++f) {
        auto v = numbers(r.lines[row0 + 1 + f], 0);
        ASSERT_GE(v.size(), 5u) << r.lines[row0 + 1 + f];
        EXPECT_EQ(v[0], f + 1);
        expect_printed(v[1], ref_iris_eigen[f], 5, "eigenvalue");
        expect_printed(v[4], ref_iris_cancor[f], 7, "canonical correlation");
        // The row of function 1 also carries the test of what remains after it, in the numbers
        // from index 5 on. The last function has nothing left to test, so its row is read only up
        // to the canonical correlation.
        if (f == 0) {
            expect_printed(v[6], ref_iris_wilks[1], 7, "lambda after 1");
            expect_printed(v[7], ref_iris_chisq[1], 5, "chi-square after 1");
            // With one function removed, (4 - 1) * (3 - 1 - 1) = 3 degrees of freedom remain.
            EXPECT_EQ(v[8], 3);
        }
    }
    // Both sides are reference values: this checks that two entries of the reference agree with
    // each other, not the listing.
    EXPECT_NEAR(ref_iris_manova_wilks[0], ref_iris_wilks[0], 1e-12);
    EXPECT_GE(find_line(r, "* Marks the 2 canonical discriminant functions remaining in the analysis."), 0);
    auto std_ = rows(r, "Standardized canonical discriminant function coefficients", 4);
    auto str = rows(r, "Structure matrix:", 4);
    // Five rows here, since the constant follows the four variables.
    auto raw = rows(r, "Unstandardized canonical discriminant function coefficients", 5);
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 2; ++f) {
            // Coefficients are stored function by function, four to each: PL (v = 2) on function 2
            // (f = 1) is element 1 * 4 + 2 = 6. The centroids below have three to each function
            // instead, one per group.
            expect_printed(std_[kVars[v]].at(f), ref_iris_std[f * 4 + v], 5, "standardized");
            expect_printed(str[kVars[v]].at(f), ref_iris_struct[f * 4 + v], 5, "structure");
            expect_printed(raw[kVars[v]].at(f), ref_iris_raw[f * 4 + v], 7, "raw");
        }
    for (int f = 0; f < 2; ++f) expect_printed(raw["(Constant)"].at(f), ref_iris_const[f], 7, "constant");
    auto cen = rows(r, "evaluated at group means (group centroids)", 3);
    for (int gi = 0; gi < 3; ++gi)
        for (int f = 0; f < 2; ++f)
            expect_printed(cen[std::to_string(gi + 1)].at(f), ref_iris_centroids[f * 3 + gi], 5, "centroid");
    EXPECT_EQ(r.listing.find("left reserved"), std::string::npos);
    EXPECT_EQ(r.err.find("left reserved"), std::string::npos);
}

}  // namespace

TEST(DiscriminantEndToEnd, IrisDefaultListing) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // The banner is a single entry: its two adjacent literals are joined, so a comma between them
    // would make two entries.
    const char* expected[] = {
        "Since analysis= was omitted for the first analysis all variables",
        "on the variables= list will be entered at level 1.",
        "This DISCRIMINANT analysis requires 888 bytes of memory.",
        " - - - - - - - - - - - - - - - - - - - - -   D I S C R I M I N A N T   A N A L Y S I S   - - - - - - - - - "
        "- - - - - - - - - - - -",
        "On groups defined by SPECIES",
        "           150 (Unweighted) cases were processed.",
        "             0 of these were excluded from the analysis.",
        "           150 (Unweighted) cases will be used in the analysis.",
        "         1          50         50.0  setosa",
        "Analysis number       1",
        "Direct method:  all variables passing the tolerance test are entered.",
        "     Minimum tolerance level..................  .00100",
        "Prior probability for each group is  .33333",
        "                                          Canonical Discriminant Functions",
        "   * Marks the 2 canonical discriminant functions remaining in the analysis.",
        "Standardized canonical discriminant function coefficients",
        "Structure matrix:",
        "Canonical discriminant functions evaluated at group means (group centroids)",
    };
    // Each search starts at the last line found, which checks the order as well as the presence. A
    // missing line leaves the position as it was, so the remaining lines are still looked for.
    int at = 0;
    for (const char* line : expected) {
        const int i = find_line(r, line, at);
        EXPECT_GE(i, 0) << "missing or out of order: " << line << "\n" << r.listing;
        if (i >= 0) at = i;
    }
    EXPECT_EQ(find_line(r, "Unstandardized canonical"), -1);  // only with STATISTICS RAW
    EXPECT_EQ(find_line(r, "Group means"), -1);
    EXPECT_TRUE(messages(r).empty());
}

// Path A (per-group matrices, asked for by GCOV) and path B give the same numbers.
class IrisStatistics : public ::testing::TestWithParam<const char*> {};

TEST_P(IrisStatistics, EveryTableMatchesTheReference) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=" + GetParam() + ".\n");
    expect_iris(r);
    const bool gcov = std::string(GetParam()).find("GCOV") != std::string::npos;
    // Checked in both directions: the group matrices must appear with GCOV and must be absent
    // without it.
    EXPECT_EQ(find_line(r, "Covariance matrix for group 1, setosa") >= 0, gcov);
    if (gcov) {
        // The group covariance matrix of virginica, element (PL, SL).
        auto g3 = rows(r, "Covariance matrix for group 3, virginica", 4);
        // The tolerance is half a unit of the fourth decimal, the rounding of the constant 0.3033.
        EXPECT_NEAR(g3["PL"].at(0), 0.3033, 5e-5);
    }
}

// The two lists differ only in GCOV. Each needs all the other keywords, because expect_iris reads
// the tables of every one of them.
INSTANTIATE_TEST_SUITE_P(Paths, IrisStatistics,
                         ::testing::Values("MEAN STDDEV UNIVF COV CORR TCOV GCOV RAW", "MEAN STDDEV UNIVF COV CORR TCOV RAW"));

TEST(DiscriminantEndToEnd, NarrowAndWideLayoutOfTheFunctions) {
    // The two widths lie on either side of the switch: 117 gives the narrow layout, 118 the wide
    // one.
    for (int width : {117, 118}) {
        Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /WIDTH=" +
                    std::to_string(width) + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        const bool narrow = width == 117;
        EXPECT_EQ(find_line(r, " Fcn Eigenvalue Variance  Pct     Corr      Fcn  Lambda  Chi-square  df  Sig") >= 0,
                  narrow);
        // The layouts differ in the blanks after the colon, four or five, so neither pattern
        // matches the other's row.
        const int row0 = find_line(r, narrow ? ":    0 " : ":     0 ");
        ASSERT_GE(row0, 0) << r.listing;
        // Positions count from 0, so the colon stands in the 41st or the 60th column.
        EXPECT_EQ(r.lines[row0].find(':'), narrow ? 40u : 59u);
        auto v = numbers(r.lines[row0 + 1], 0);
        expect_printed(v[1], ref_iris_eigen[0], narrow ? 4 : 5, "eigenvalue");
    }
}

TEST(DiscriminantEndToEnd, MtcarsFourGroupsThreeFunctions) {
    Listing r = run(get("mtcars.csv") + "DISCRIMINANT GROUPS=carb(1,4) /VARIABLES=mpg disp hp drat wt qsec /STATISTICS=RAW.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "            32 (Unweighted) cases were processed."), 0);
    EXPECT_GE(find_line(r, "             2 of these were excluded from the analysis."), 0);
    // Both excluded cases have a carb outside 1 to 4, which leaves 30 of the 32 for the analysis.
    EXPECT_GE(find_line(r, "                2 had missing or out-of-range group codes."), 0);
    // Four groups and six variables allow min(4 - 1, 6) = 3 functions.
    EXPECT_GE(find_line(r, "* Marks the 3 canonical discriminant functions remaining in the analysis."), 0);
    const int row0 = find_line(r, ":     0");
    ASSERT_GE(row0, 0);
    for (int f = 0; f < 3; ++f) {
        auto v = numbers(r.lines[row0 + 1 + f], 0);
        expect_printed(v[1], ref_mtcars_eigen[f], 5, "eigenvalue");
    }
    auto cen = rows(r, "evaluated at group means (group centroids)", 4);
    // Four centroids per function: group 2 (gi = 1) on function 3 (f = 2) is element 2 * 4 + 1 =
    // 9.
    for (int gi = 0; gi < 4; ++gi)
        for (int f = 0; f < 3; ++f)
            expect_printed(cen[std::to_string(gi + 1)].at(f), ref_mtcars_centroids[f * 4 + gi], 5, "centroid");
    const char* names[] = {"MPG", "DISP", "HP", "DRAT", "WT", "QSEC"};
    // Seven rows are read, six variables and the constant, but only the variables are compared
    // below.
    auto raw = rows(r, "Unstandardized canonical discriminant function coefficients", 7);
    for (int v = 0; v < 6; ++v)
        for (int f = 0; f < 3; ++f) expect_printed(raw[names[v]].at(f), ref_mtcars_raw[f * 6 + v], 7, "raw");
}
