// The subject-weights section's weirdness index and flattened weights.
#include <gtest/gtest.h>

#include "tests/alscal_units/views.h"

#include <cmath>
#include <vector>

#include "alscal/alscal.h"

namespace {

TEST(AlsSubjectWeights, Weirdness) {
    // Two subjects, two dimensions, stored by columns (m = 2).
    const float W[4] = {0.6f, 0.3f, 0.3f, 0.6f};
    bool defined = false;
    const double expected = std::acos(0.9486833) / std::acos(std::sqrt(0.5));
    EXPECT_NEAR(als_weirdness(alstest::v(W), 2, 2, 1, defined), expected, 1e-5);
    EXPECT_TRUE(defined);
    EXPECT_NEAR(expected, 0.41, 0.005);
    EXPECT_NEAR(als_weirdness(alstest::v(W), 2, 2, 2, defined), expected, 1e-5);
    // Proportional to the column sums: 0; one positive weight: 1; all zero: undefined.
    const float V[6] = {0.5f, 0.4f, 0.0f, 0.0f, 0.4f, 0.0f};  // subjects (0.5,0), (0.4,0.4), (0,0)
    EXPECT_NEAR(als_weirdness(alstest::v(V), 3, 2, 1, defined), 1.0, 1e-5);
    const float P[4] = {0.2f, 0.6f, 0.1f, 0.3f};  // (0.2, 0.1) and (0.6, 0.3)
    EXPECT_NEAR(als_weirdness(alstest::v(P), 2, 2, 1, defined), 0.0, 1e-3);
    als_weirdness(alstest::v(V), 3, 2, 3, defined);
    EXPECT_FALSE(defined);
}

TEST(AlsSubjectWeights, FlattenedWeightsAreStandardised) {
    std::vector<float> W = {0.9f, 0.5f, 0.2f, 0.7f, 0.1f, 0.5f, 0.8f, 0.3f};  // 4 subjects, 2 dimensions
    const std::vector<float> original = W;
    als_flatten(alstest::v(W), 4, 2);
    double mean = 0, ss = 0;
    for (int s = 0; s < 4; ++s) mean += W[static_cast<std::size_t>(s)];
    mean /= 4;
    for (int s = 0; s < 4; ++s) ss += (W[static_cast<std::size_t>(s)] - mean) * (W[static_cast<std::size_t>(s)] - mean);
    EXPECT_NEAR(mean, 0.0, 1e-6);
    EXPECT_NEAR(std::sqrt(ss / 4), 1.0, 1e-5);
    // Two dimensions: the first weight over the weight sum, centred and scaled.
    std::vector<double> share(4);
    double sm = 0, sq = 0;
    for (int s = 0; s < 4; ++s) {
        share[static_cast<std::size_t>(s)] = original[static_cast<std::size_t>(s)] / (original[static_cast<std::size_t>(s)] + original[static_cast<std::size_t>(s + 4)]);
        sm += share[static_cast<std::size_t>(s)];
    }
    sm /= 4;
    for (double x : share) sq += (x - sm) * (x - sm);
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(W[static_cast<std::size_t>(s)], (share[static_cast<std::size_t>(s)] - sm) / std::sqrt(sq / 4), 1e-5);
    // The last weight is not changed.
    for (int s = 4; s < 8; ++s) EXPECT_EQ(W[static_cast<std::size_t>(s)], original[static_cast<std::size_t>(s)]);
}

}  // namespace
