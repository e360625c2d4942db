// The FACTOR run through the built program: a one-factor split group must not
// keep the next group from being rotated, a pairwise matrix with one
// correlation that cannot be computed is refused, an analysis that cannot be
// done says why, and a method this version does not carry stops the command
// with an error instead of a crash.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/quav_process.h"

namespace {

using quavtest::count_of;
using quavtest::Result;

class FactorDriverProgram : public quavtest::FolderTest {};

// Group 1: three nearly identical variables, one factor.  Group 2: V3 is
// uncorrelated with V1 and V2, so two eigenvalues pass MINEIGEN(0.5).
const char* kGroups =
    "g,v1,v2,v3\n"
    "1,1,1.2,2.1\n1,2,1.9,4.2\n1,3,3.1,5.9\n1,4,4.2,8.1\n"
    "1,5,4.8,9.8\n1,6,6.1,12.2\n1,7,7.2,13.9\n1,8,7.9,16.1\n"
    "2,1,1.5,1\n2,2,1.5,-1\n2,3,3.5,-1\n2,4,3.5,1\n"
    "2,5,5.5,1\n2,6,5.5,-1\n2,7,7.5,-1\n2,8,7.5,1\n";

TEST_F(FactorDriverProgram, OneFactorGroupLeavesTheNextGroupRotated) {
    write("g.csv", kGroups);
    const Result r = run(
        "GET CSV='g.csv'.\n"
        "SPLIT FILE BY g.\n"
        "FACTOR VARIABLES=v1 TO v3 /CRITERIA=MINEIGEN(0.5).\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, "PC    extracted   1 factors."), 1) << r.listing;
    EXPECT_EQ(count_of(r.listing, "PC    extracted   2 factors."), 1);
    EXPECT_EQ(count_of(r.listing, ">Warning 11310"), 1);
    EXPECT_EQ(count_of(r.listing, "VARIMAX   rotation   1 for extraction   1 in analysis  1"), 2);
    EXPECT_EQ(count_of(r.listing, "Rotated Factor Matrix:"), 1);
    EXPECT_LT(r.listing.find(">Warning 11310"), r.listing.find("Rotated Factor Matrix:"));
}

TEST_F(FactorDriverProgram, PairwiseMatrixWithAnUndefinedCorrelationIsRefused) {
    // V1 and V3 share only cases in which V3 is constant.
    write("p.csv", "v1,v2,v3\n1,2,5\n2,1,5\n3,4,5\n,3,7\n,5,9\n,2,4\n4,3,\n");
    const Result r = run(
        "GET CSV='p.csv'.\n"
        "FACTOR VARIABLES=v1 TO v3 /MISSING=PAIRWISE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, ">Warning 11281"), 1) << r.listing;
    EXPECT_EQ(count_of(r.listing, "Initial Statistics:"), 0);
}

// Message 11281 says why the analysis cannot be done.  1/3 is not exact in
// binary, so its constant column is no exact zero for the updating formulas.
TEST_F(FactorDriverProgram, AnAnalysisThatCannotBeDoneSaysWhy) {
    write("k.csv", "a,b,k,l\n1,2,0.3333333333333333,5\n2,1,0.3333333333333333,5\n"
                   "3,4,0.3333333333333333,5\n4,3,0.3333333333333333,5\n");
    write("p.csv", "v1,v2,v3\n1,2,5\n2,1,5\n3,4,5\n,3,7\n,5,9\n,2,4\n4,3,\n");
    write("one.csv", "a,b\n1,2\n");
    const struct {
        const char* commands;
        const char* detail;
    } cases[] = {
        {"GET CSV='k.csv'.\nFACTOR VARIABLES=a b k.\n", "(K has the same value in every case)"},
        {"GET CSV='k.csv'.\nFACTOR VARIABLES=a b k l /MISSING=PAIRWISE.\n",
         "(K and L have the same value in every case)"},
        {"GET CSV='k.csv'.\nFACTOR VARIABLES=k a b /MISSING=MEANSUB.\n", "(K has the same value in every case)"},
        // V1 and V3 share only cases in which V3 is constant.
        {"GET CSV='p.csv'.\nFACTOR VARIABLES=v1 TO v3 /MISSING=PAIRWISE.\n",
         "(the correlation of V1 and V3 cannot be computed)"},
        {"GET CSV='one.csv'.\nFACTOR VARIABLES=a b.\n", "(1 case)"},
        {"GET CSV='k.csv'.\nFACTOR VARIABLES=a b /ANALYSIS=a.\n", "(one variable)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        const Result r = run(c.commands);
        EXPECT_EQ(r.status, 0) << r.listing;
        std::string joined = r.listing;
        for (std::size_t at; (at = joined.find("\n>  ")) != std::string::npos;) joined.replace(at, 4, " ");
        EXPECT_NE(joined.find("correlations that can all be computed. " + std::string(c.detail)), std::string::npos)
            << r.listing;
        EXPECT_EQ(count_of(r.listing, "Initial Statistics:"), 0);
    }
}

TEST_F(FactorDriverProgram, IterativeExtractionThenPrincipalComponents) {
    write("g.csv", kGroups);
    const Result r = run(
        "GET CSV='g.csv'.\n"
        "FACTOR VARIABLES=v1 TO v3 /CRITERIA=FACTORS(1) /EXTRACTION=PAF.\n"
        "FACTOR VARIABLES=v1 TO v3.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, ">Error"), 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, "PAF   "), 1) << r.listing;
    EXPECT_EQ(count_of(r.listing, "PC    extracted"), 1);
}

}  // namespace
