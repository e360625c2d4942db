// The models and tests on designed data: parallel models refused for items
// with equal variances and covariances, a negative true variance, a singular
// or nearly singular covariance matrix, Hotelling's test with too few cases
// or a singular matrix of differences, MISSING with matrix input.
#include "tests/reliability_e2e/rel_run.h"

namespace {

using namespace rele2e;

TEST(ReliabilityModels, ParallelRefusedForEqualCovariancesAndVariances) {
    const quavtest::File data{"e.csv", "a,b,c\n1,1,1\n2,2,2\n3,3,3\n5,5,5\n"};
    const Listing r = run("GET CSV='e.csv'.\nRELIABILITY /VARIABLES=a b c /MODEL=PARALLEL.\n", {}, {data});
    EXPECT_EQ(messages(r), (std::vector<int>{11943, 11938})) << r.listing;
    EXPECT_LT(find_line(r, "Test for Goodness of Fit"), 0);
    EXPECT_GE(find_line(r, "Determinant of matrix is zero"), 0);
}

TEST(ReliabilityModels, ANegativeTrueVarianceIsANoteAndTheLinesGoOn) {
    const quavtest::File data{"s.csv", "a,b,c\n1,12,21\n2,11,23\n3,14,22\n4,13,25\n5,15,24\n"};
    const Listing r = run("GET CSV='s.csv'.\nRELIABILITY /VARIABLES=a b c /MODEL=STRICTPARALLEL.\n", {}, {data});
    EXPECT_EQ(messages(r), (std::vector<int>{11943, 11993})) << r.listing;
    EXPECT_LT(number_after(r, "True variance ="), 0.0);
    EXPECT_GE(find_line(r, "Unbiased estimate of reliability ="), 0);
    EXPECT_EQ(number_after(r, "Degrees of Freedom ="), 6.0);
}

TEST(ReliabilityModels, SingularAndNearlySingularMatrices) {
    // c = a + 1: the covariance matrix and the matrix of differences from
    // the last item are singular.
    const quavtest::File data{"d.csv", "a,b,c,d\n1,2,2,3\n2,1,3,5\n3,4,4,4\n4,3,5,6\n5,6,6,8\n"};
    Listing r = run("GET CSV='d.csv'.\nRELIABILITY /VARIABLES=a b c d /MODEL=GUTTMAN /SUMMARY=TOTAL\n"
                    " /STATISTICS=HOTELLING.\n",
                    {}, {data});
    // (Rounding in the sums may leave a determinant just above zero: then
    // the warning says "close to zero"; the consequences are the same.)
    EXPECT_GE(find_line(r, " * * * Warning * * * Determinant of matrix is "), 0) << r.listing;
    EXPECT_GE(find_line(r, "       are meaningless and printed as   ."), 0);
    EXPECT_GE(find_line(r, "Statistics based on inverse matrix for scale ALL"), 0);
    EXPECT_GE(find_line(r, "   Lambda 4 = "), 0);
    const int l = find_line(r, "   Lambda 4 =");
    EXPECT_EQ(r.lines[l].substr(r.lines[l].size() - 13), "Lambda 6 =  .") << r.lines[l];
    EXPECT_EQ(words(r.lines[find_line(r, "Lambda 1 =")]).size(), 12u);
    // The squared multiple correlations print as dots, the other columns not.
    const auto w = words(r.lines[find_line(r, "Deleted") + 2]);
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[4], ".");
    EXPECT_NE(w[3], ".");
    EXPECT_GE(find_line(r, "          Hotelling's T-Squared cannot be computed because of a singular matrix"), 0);
    // Tiny variances: a determinant below 1e-12.
    const quavtest::File tiny{"t.csv", "a,b,c\n.001,.002,.001\n.002,.001,.003\n.003,.004,.002\n.004,.003,.005\n"};
    r = run("GET CSV='t.csv'.\nRELIABILITY /VARIABLES=a b c /SUMMARY=TOTAL /METHOD=COV.\n", {}, {tiny});
    const int c = find_line(r, " * * * Warning * * * Determinant of matrix is close to zero:");
    ASSERT_GE(c, 0) << r.listing;
    EXPECT_EQ(r.lines[c].size(), 72u);
}

TEST(ReliabilityModels, AConstantTotalIsBypassedWhateverTheRounding) {
    // Within-case ranks: every total is 6 (1 + 2 + 3), the items vary.
    const quavtest::File data{"r.csv", "a,b,c\n1,2,3\n3,1,2\n2,3,1\n1.5,1.5,3\n3,2,1\n2.5,2.5,1\n0.1,2.9,3\n"};
    for (const std::string m : {"", " /METHOD=COV"}) {
        const Listing r = run("GET CSV='r.csv'.\nRELIABILITY /VARIABLES=a b c /STATISTICS=ANOVA" + m + ".\n", {}, {data});
        EXPECT_LT(find_line(r, "Alpha ="), 0) << r.listing;
        EXPECT_LT(find_line(r, "Analysis of Variance"), 0);
        EXPECT_GE(find_line(r, m.empty() ? "Scale or part of scale has zero variance" : "has zero variance or zero variables."),
                  0)
            << r.listing;
    }
}

TEST(ReliabilityModels, HotellingWithTooFewCases) {
    // A weighted N of 3.9 with four items.
    const quavtest::File data{"h.csv", "a,b,c,d,w\n1,2,2,3,1\n2,1,3,3,1\n3,4,3,5,.9\n4,3,5,4,1\n"};
    const Listing r = run("GET CSV='h.csv'.\nWEIGHT BY w.\nRELIABILITY /VARIABLES=a b c d /STATISTICS=HOTELLING.\n", {},
                          {data});
    EXPECT_GE(find_line(r, "          Not enough cases to compute Hotelling's T-Squared."), 0) << r.listing;
    EXPECT_GE(find_line(r, "Alpha ="), 0);
}

TEST(ReliabilityModels, MissingIsIgnoredWithMatrixInput) {
    const quavtest::File data{"abc.csv", "a,b,c\n1,2,3\n2,1,2\n"};
    const quavtest::File m{"m.csv", "ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\n"
                                    "CORR,a,1,.5,.5\nCORR,b,.5,1,.5\nCORR,c,.5,.5,1\n"};
    const Listing r =
        run("GET CSV='abc.csv'.\nRELIABILITY /VARIABLES=a b c /MISSING=INCLUDE /MATRIX=IN('m.csv').\n", {}, {data, m});
    EXPECT_EQ(messages(r), (std::vector<int>{11934, 11943})) << r.listing;
    EXPECT_NEAR(number_after(r, "Alpha ="), 1.5 / 2.0, 5e-5);
}

}  // namespace
