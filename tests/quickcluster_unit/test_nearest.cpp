// The blocked nearest-centre search against a plain loop over one case at a
// time (the search as it was written before the blocks, kept here as the
// reference): the same centre for every case, ties included (the first of
// equally near centres), and the same squared distance to the last bit.
// Integer-valued data over a small range give many ties; data with
// fractions check that each sum is formed in the order of the variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "quickcluster/nearest.h"

namespace {

// One case x against the k centres (row by row), case by case: a partial sum
// that already reaches the best stops, the first strictly nearer centre wins.
void reference_nearest(const double* x, const double* centres, std::int32_t n, std::int32_t k, std::int32_t& nearest,
                       double& best) {
    nearest = 0;
    best = 0.0;
    for (std::int32_t u = 1; u <= k; ++u) {
        const double* y = centres + static_cast<std::int64_t>(u - 1) * n;
        double e = 0.0;
        for (std::int32_t j = 0; j < n; ++j) {
            const double d = x[j] - y[j];
            e += d * d;
            if (nearest != 0 && e >= best) break;
        }
        if (nearest != 0 && e >= best) continue;
        if (nearest == 0 || e < best) {
            best = e;
            nearest = u;
        }
    }
}

struct Case {
    std::int32_t rows, stride, n, k;
    int range;  // integer values 0..range; 0: reals with fractions
};

class NearestCentre : public ::testing::TestWithParam<Case> {};

TEST_P(NearestCentre, SameCentreAndDistanceAsTheCaseByCaseLoop) {
    const Case c = GetParam();
    std::mt19937 gen(20261227u + static_cast<unsigned>(c.rows * 31 + c.n * 7 + c.k));
    std::uniform_int_distribution<int> small(0, c.range > 0 ? c.range : 1);
    std::uniform_real_distribution<double> real(-50.0, 50.0);
    auto value = [&] { return c.range > 0 ? static_cast<double>(small(gen)) : real(gen); };
    // Cases row by row (for the reference) and variable by variable.
    std::vector<double> rows(static_cast<std::size_t>(c.rows) * c.n), block(static_cast<std::size_t>(c.stride) * c.n);
    std::vector<double> centres(static_cast<std::size_t>(c.k) * c.n);
    for (double& v : centres) v = value();
    // A centre given twice: its second copy never wins.
    if (c.k >= 3) std::memcpy(&centres[2 * c.n], &centres[0], sizeof(double) * c.n);
    for (std::int32_t i = 0; i < c.rows; ++i)
        for (std::int32_t j = 0; j < c.n; ++j) {
            // Some cases sit on a centre.
            const double v = i % 5 == 0 ? centres[static_cast<std::size_t>(i % c.k) * c.n + j] : value();
            rows[static_cast<std::size_t>(i) * c.n + j] = v;
            block[static_cast<std::size_t>(j) * c.stride + i] = v;
        }
    std::vector<double> d(static_cast<std::size_t>(c.stride) * c.k), best(c.stride);
    std::vector<std::int32_t> nearest(c.stride);
    kme::block_distances(kme::CaseBlock{block.data(), c.stride, c.rows, c.n}, centres.data(), c.k, d.data());
    kme::block_nearest(d.data(), c.stride, c.rows, c.k, nearest.data(), best.data());
    std::int32_t ties = 0;
    for (std::int32_t i = 0; i < c.rows; ++i) {
        std::int32_t u = 0;
        double e = 0.0;
        reference_nearest(&rows[static_cast<std::size_t>(i) * c.n], centres.data(), c.n, c.k, u, e);
        ASSERT_EQ(nearest[i], u) << "case " << i;
        ASSERT_EQ(std::memcmp(&best[i], &e, sizeof e), 0) << "case " << i << ": " << best[i] << " vs " << e;
        for (std::int32_t v = u + 1; v <= c.k; ++v)
            if (d[static_cast<std::size_t>(v - 1) * c.stride + i] == e) ++ties;
    }
    // The integer data do tie: the rule for ties is exercised.
    if (c.range > 0 && c.k > 1) {
        EXPECT_GT(ties, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, NearestCentre,
                         ::testing::Values(Case{256, 256, 10, 5, 3}, Case{255, 256, 10, 5, 1}, Case{1, 1, 1, 1, 2},
                                           Case{37, 40, 3, 7, 2}, Case{100, 128, 4, 12, 0},
                                           Case{256, 256, 10, 5, 0}, Case{64, 64, 17, 3, 0}, Case{64, 64, 3, 4, 1},
                                           Case{200, 256, 2, 30, 1}));

}  // namespace
