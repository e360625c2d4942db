// Behaviour where the procedure's description had faults: each split group
// starts from the command's item order; a balance row without degrees of
// freedom prints its mean square and Tukey's statistic as "."; parts that
// correlate perfectly give an unequal-length coefficient of 1.
#include "tests/reliability_e2e/rel_run.h"

namespace {

using namespace rele2e;

TEST(ReliabilityFaults, EverySplitGroupStartsFromTheCommandsItemOrder) {
    // In group 1 item q1 has no variance and moves behind q2 and q3; group 2
    // lists its items in the command's order again.
    const quavtest::File data{"g.csv", "g,q1,q2,q3\n1,5,1,2\n1,5,2,1\n1,5,3,3\n2,1,2,2\n2,2,1,3\n2,3,3,3\n2,4,4,5\n"};
    const Listing r = run("GET CSV='g.csv'.\nSPLIT FILE BY g.\n"
                          "RELIABILITY /VARIABLES=q1 q2 q3 /MODEL=SPLIT(1) /STATISTICS=DESCRIPTIVES /METHOD=COV.\n",
                          {}, {data});
    const int g2 = find_line(r, "G = 2");
    ASSERT_GE(g2, 0) << r.listing;
    const int d1 = find_line(r, "Std Dev       Cases");
    const int d2 = find_line(r, "Std Dev       Cases", g2);
    ASSERT_GE(d1, 0);
    ASSERT_GT(d2, g2);
    EXPECT_EQ(words(r.lines[d1 + 2])[1], "Q2") << r.listing;
    EXPECT_EQ(words(r.lines[d1 + 4])[1], "Q1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(words(r.lines[d2 + 2 + i])[1], "Q" + std::to_string(i + 1)) << r.listing;
    // Group 2 splits 2 + 1 items as the command says (part 2 = 1 item).
    const int l = find_line(r, "items in part 1", g2);
    ASSERT_GE(l, 0) << r.listing;
    EXPECT_EQ(words(r.lines[l])[0], "2");
}

TEST(ReliabilityFaults, ABalanceRowWithoutDegreesOfFreedomPrintsDots) {
    const quavtest::File data{"t.csv", "a,b\n1,3\n2,7\n"};
    for (const std::string m : {"", " /METHOD=COV"}) {
        const Listing r = run("GET CSV='t.csv'.\nRELIABILITY /VARIABLES=a b /STATISTICS=TUKEY" + m + ".\n", {}, {data});
        const int b = find_line(r, "    Balance");
        ASSERT_GE(b, 0) << r.listing;
        const auto w = words(r.lines[b]);
        ASSERT_EQ(w.size(), 4u) << r.lines[b];
        EXPECT_EQ(w[2], "0");
        EXPECT_EQ(w[3], ".") << m;
        const auto n = words(r.lines[find_line(r, "Nonadditivity")]);
        ASSERT_EQ(n.size(), 6u);
        EXPECT_EQ(n[4], ".") << m;
        EXPECT_EQ(n[5], ".") << m;
        EXPECT_EQ(r.listing.find('*', r.listing.find("Analysis of Variance")), std::string::npos) << r.listing;
    }
}

TEST(ReliabilityFaults, PerfectlyCorrelatedPartsGiveAnUnequalLengthCoefficientOfOne) {
    // b = 2a + 1 and c = a - 3 with values of 15 digits: the totals of part 1
    // (a, b) and part 2 (c) correlate 1 up to rounding, and the coefficient
    // tends to 1 as the correlation does (it printed 1.0125 and 1.1250).
    const quavtest::File data{"p.csv",
                              "a,b,c\n-0.896914546624981,-0.793829093249963,-3.89691454662498\n"
                              "0.184849184646742,1.36969836929348,-2.81515081535326\n"
                              "1.58784533120882,4.17569066241765,-1.41215466879118\n"
                              "-1.13037567424629,-1.26075134849257,-4.13037567424629\n"
                              "-0.0802517565509893,0.839496486898021,-3.08025175655099\n"
                              "0.132420284381094,1.26484056876219,-2.86757971561891\n"
                              "0.707954729271733,2.41590945854347,-2.29204527072827\n"
                              "-0.23969802417184,0.52060395165632,-3.23969802417184\n"
                              "1.98447393665293,4.96894787330585,-1.01552606334707\n"
                              "-0.138787012119665,0.722425975760671,-3.13878701211966\n"};
    for (const std::string m : {"", " /METHOD=COV"}) {
        const Listing r = run("GET CSV='p.csv'.\nRELIABILITY /VARIABLES=a b c /MODEL=SPLIT" + m + ".\n", {}, {data});
        const auto corr = numbers_after(r, "Correlation between forms =");
        ASSERT_FALSE(corr.empty()) << r.listing;
        EXPECT_DOUBLE_EQ(corr[0], 1.0) << m;
        const auto uneq = numbers_after(r, "Unequal-length Spearman-Brown =");
        ASSERT_EQ(uneq.size(), 1u) << r.listing;
        EXPECT_DOUBLE_EQ(uneq[0], 1.0) << m << "\n" << r.listing;
    }
}

TEST(ReliabilityFaults, ValuesWhoseSquaresOverflowStopTheScaleWithoutAsterisks) {
    // Means of 1e200 are below the bound, but the sums of squares overflow:
    // both methods stop the scale with 11991 and print no field of
    // asterisks (the space saver printed a whole listing of them).
    const quavtest::File data{"h.csv", "a,b,c\n1e200,2e200,3e200\n2e200,1e200,2e200\n3e200,3e200,1e200\n"};
    for (const std::string m : {"", " /METHOD=COV"}) {
        const Listing r = run("GET CSV='h.csv'.\nRELIABILITY /VARIABLES=a b c /MODEL=SPLIT"
                              " /STATISTICS=DESCRIPTIVES SCALE ANOVA TUKEY /SUMMARY=TOTAL" + m + ".\n",
                              {}, {data});
        EXPECT_NE(r.listing.find("11991"), std::string::npos) << m << r.listing;
        EXPECT_EQ(r.listing.find("**", r.listing.find("bytes of memory")), std::string::npos) << m << r.listing;
    }
}

}  // namespace
