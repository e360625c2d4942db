// The blocked nearest-centre search against a plain loop over one case at a
// time (the search as it was written before the blocks, kept here as the
// reference): the same centre for every case, ties included (the first of
// equally near centres), and the same squared distance to the last bit.
// Integer-valued data over a small range give many ties; data with
// fractions check that each sum is formed in the order of the variables.
// The cases read from separate columns give the same distances, and the
// search done in one step the same centres and distances.  The range
// test of a block finds a value missing, too large or not a number wherever
// it lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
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
    // The same cases read from separate columns give the same distances
    // to the last bit.
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(c.n));
    std::vector<const double*> pointers;
    for (std::int32_t j = 0; j < c.n; ++j) {
        const double* from = &block[static_cast<std::size_t>(j) * c.stride];
        columns[static_cast<std::size_t>(j)].assign(from, from + c.rows);
        pointers.push_back(columns[static_cast<std::size_t>(j)].data());
    }
    std::vector<double> d2(d.size());
    kme::block_distances(kme::CaseBlock{nullptr, c.stride, c.rows, c.n, pointers.data()}, centres.data(), c.k,
                         d2.data());
    for (std::int32_t u = 0; u < c.k; ++u)
        ASSERT_EQ(std::memcmp(&d[static_cast<std::size_t>(u) * c.stride], &d2[static_cast<std::size_t>(u) * c.stride],
                              sizeof(double) * static_cast<std::size_t>(c.rows)),
                  0)
            << "centre " << u;
    // The search in one (distances kept in registers) gives the same centres
    // and distances, from the block and from the columns.
    for (int from_columns = 0; from_columns < 2; ++from_columns) {
        std::vector<double> scratch(d.size()), best2(c.stride);
        std::vector<std::int32_t> nearest2(c.stride);
        const kme::CaseBlock b = from_columns ? kme::CaseBlock{nullptr, c.stride, c.rows, c.n, pointers.data()}
                                              : kme::CaseBlock{block.data(), c.stride, c.rows, c.n};
        kme::block_nearest_centres(b, centres.data(), c.k, scratch.data(), nearest2.data(), best2.data());
        for (std::int32_t i = 0; i < c.rows; ++i) {
            ASSERT_EQ(nearest2[i], nearest[i]) << "case " << i;
            ASSERT_EQ(std::memcmp(&best2[i], &best[i], sizeof(double)), 0) << "case " << i;
        }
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

namespace {

// The range test of a block: one value put at each place of a block of 19
// cases of 2 variables (in the vector part and in the rest), the block read
// as one array and as columns.
struct RangeCase {
    double value;
    bool in_range;
};

class BlockRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BlockRange, OneValueDecides) {
    const RangeCase c = GetParam();
    const double missing = -1.7976931348623157e308, largest = 1e100;
    constexpr std::int32_t rows = 19, stride = 20;
    for (std::int32_t at = 0; at < 2 * rows; ++at) {
        std::vector<double> block(2 * stride, 2.5);
        block[static_cast<std::size_t>(at / rows) * stride + at % rows] = c.value;
        const double* columns[2] = {block.data(), block.data() + stride};
        EXPECT_EQ(kme::block_in_range(kme::CaseBlock{block.data(), stride, rows, 2}, missing, largest), c.in_range)
            << c.value << " at " << at;
        EXPECT_EQ(kme::block_in_range(kme::CaseBlock{nullptr, stride, rows, 2, columns}, missing, largest),
                  c.in_range)
            << c.value << " at " << at << " (columns)";
    }
}

INSTANTIATE_TEST_SUITE_P(Values, BlockRange,
                         ::testing::Values(RangeCase{0.0, true}, RangeCase{-0.0, true}, RangeCase{1e100, true},
                                           RangeCase{-1e100, true}, RangeCase{1.0000000000000002e100, false},
                                           RangeCase{-1e101, false}, RangeCase{-1.7976931348623157e308, false},
                                           RangeCase{std::numeric_limits<double>::infinity(), false},
                                           RangeCase{std::numeric_limits<double>::quiet_NaN(), false}));

}  // namespace

namespace {

// The adding of a range of cases to a share of the sums against a plain
// loop over the cases in order: the same sums, counts and weights to the
// last bit, for shares of 0 to 11 variables and 1 to 20 centres (those
// added in vector lanes, up to 16, and those added one by one), with and without the
// counts, the cases that do not join (nearest 0) left out.  The values and weights
// have fractions, so that any other order or rounding of a sum would show.
struct AddCase {
    std::int32_t m, k, c0, c1;
    bool counts;
};

class AddCases : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddCases, SameSumsAsTheCaseByCaseLoop) {
    const AddCase c = GetParam();
    constexpr std::int32_t cases = 300;
    std::mt19937 gen(97u + static_cast<unsigned>(c.m * 13 + c.k));
    std::uniform_real_distribution<double> real(-50.0, 50.0), weight(0.1, 3.0);
    std::uniform_int_distribution<std::int32_t> centre(0, c.k);
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(c.m), std::vector<double>(cases));
    std::vector<const double*> x;
    for (auto& column : columns) {
        for (double& v : column) v = real(gen);
        x.push_back(column.data());
    }
    std::vector<double> w(cases);
    std::vector<std::int32_t> nearest(cases);
    for (std::int32_t i = 0; i < cases; ++i) {
        w[static_cast<std::size_t>(i)] = weight(gen);
        nearest[static_cast<std::size_t>(i)] = centre(gen);  // 0: the case does not join
    }
    std::vector<double> sums(static_cast<std::size_t>(c.k) * c.m), counts(static_cast<std::size_t>(3 * c.k));
    for (double& v : sums) v = real(gen);
    for (double& v : counts) v = weight(gen);
    std::vector<double> want_sums = sums, want_counts = counts;
    for (std::int32_t i = c.c0; i < c.c1; ++i) {
        const std::int32_t u = nearest[static_cast<std::size_t>(i)] - 1;
        if (u < 0) continue;
        const double wi = w[static_cast<std::size_t>(i)];
        for (std::int32_t l = 0; l < c.m; ++l) {
            const double product = columns[static_cast<std::size_t>(l)][static_cast<std::size_t>(i)] * wi;
            want_sums[static_cast<std::size_t>(u) * c.m + l] += product;
        }
        if (!c.counts) continue;
        want_counts[static_cast<std::size_t>(3 * u)] += 1.0;
        want_counts[static_cast<std::size_t>(3 * u + 1)] += wi;
        want_counts[static_cast<std::size_t>(3 * u + 2)] += wi;
    }
    kme::add_cases(x.data(), c.m, c.c0, c.c1, nearest.data(), w.data(), c.k, sums.data(),
                   c.counts ? counts.data() : nullptr);
    if (!sums.empty()) {  // no sums with no variables (memcmp takes no null pointer)
        ASSERT_EQ(std::memcmp(sums.data(), want_sums.data(), sizeof(double) * sums.size()), 0);
    }
    ASSERT_EQ(std::memcmp(counts.data(), want_counts.data(), sizeof(double) * counts.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Shares, AddCases,
                         ::testing::Values(AddCase{0, 3, 0, 300, true}, AddCase{1, 1, 0, 300, true},
                                           AddCase{2, 5, 17, 290, false}, AddCase{3, 5, 0, 300, true},
                                           AddCase{4, 7, 1, 299, false}, AddCase{5, 2, 0, 300, true},
                                           AddCase{6, 4, 100, 101, true}, AddCase{7, 5, 0, 300, false},
                                           AddCase{11, 3, 0, 300, true}, AddCase{3, 5, 40, 40, true},
                                           AddCase{3, 8, 0, 300, true}, AddCase{3, 9, 0, 300, true},
                                           AddCase{4, 16, 0, 300, false}, AddCase{6, 10, 3, 300, true},
                                           AddCase{3, 17, 0, 300, true}, AddCase{2, 20, 5, 300, false}));

}  // namespace
