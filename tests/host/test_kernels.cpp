/*
 * Checks small numeric helpers against hand-worked values: a closeness test with a scaled
 * tolerance, membership in integer lists, the length of a stepped range and a strided deviation
 * norm.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/kernels.h"

TEST(Kernels, QzrdifToleranceGrowsWithTheCount) {
    EXPECT_TRUE(QZRDIF(1.0, 1.0 + 5e-13, 1.0));
    EXPECT_FALSE(QZRDIF(1.0, 1.0 + 5e-12, 1.0));
    EXPECT_TRUE(QZRDIF(1.0, 1.0 + 5e-12, 1e4));   // t = 1e-8 cap reached at 1e4
    EXPECT_FALSE(QZRDIF(1.0, 1.0 + 2e-8, 1e9));   // never looser than 1e-8
    EXPECT_TRUE(QZRDIF(0.0, 0.0, 0.0));
    EXPECT_FALSE(QZRDIF(0.0, 1e-300, 5.0));
}

TEST(Kernels, ListMembership) {
    const std::int32_t l32[] = {4, 7, 7, 9};
    const std::int16_t l16[] = {4, 7, 7, 9};
    std::int32_t place = -1;
    // Places count from 1 and the first duplicate wins; a miss sets 0.
    EXPECT_TRUE(QIMTC(7, l32, 4, place));
    EXPECT_EQ(place, 2);
    EXPECT_FALSE(QIMTC(5, l32, 4, place));
    EXPECT_EQ(place, 0);
    EXPECT_TRUE(QSIMTC(9, l16, 4, place));
    EXPECT_EQ(place, 4);
    EXPECT_FALSE(QSIMTC(9, l16, 0, place));
}

TEST(Kernels, NmloopCountsTheValuesOfARange) {
    EXPECT_EQ(NMLOOP(0, 2, 0.5), 5);
    EXPECT_EQ(NMLOOP(-6, 7, 0.05), 261);
    EXPECT_EQ(NMLOOP(-2, 3, 0.25), 21);
    EXPECT_EQ(NMLOOP(3, 2, 1), 0);
    EXPECT_EQ(NMLOOP(1, 1, 0), 1);
    EXPECT_EQ(NMLOOP(1, 2, 0), 0);
    // The count is capped: this range holds 1e12 + 1 values.
    EXPECT_EQ(NMLOOP(0, 1e12, 1), 1000000);
}

TEST(Kernels, YnrmxcIsTheRootOfTheSumOfSquaredDeviations) {
    const double x[] = {1, 100, 3, 100, 5, 100};
    // Stride 2 picks 1, 3 and 5: 4 + 0 + 4 = 8. Reading a 100 would show.
    EXPECT_DOUBLE_EQ(YNRMXC(3, x, 2, 3.0), std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(YNRMXC(0, x, 1, 0.0), 0.0);
}
