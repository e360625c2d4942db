// YPOFA / YPODI: factorisation, determinant and inverse of symmetric positive
// definite matrices, upper triangle only.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/linpack.h"

namespace {

constexpr double kMarker = -777.0;  // what the strict lower triangle holds

// The n x n matrix given by its full rows, stored column-major with leading
// dimension lda (> n); the strict lower triangle and the rows below n hold
// the marker.
std::vector<double> load(const std::vector<double>& rows, int n, int lda) {
    std::vector<double> a(static_cast<std::size_t>(lda * n), kMarker);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) a[static_cast<std::size_t>(j * lda + i)] = rows[static_cast<std::size_t>(i * n + j)];
    return a;
}

TEST(Linpack, InverseTimesMatrixIsIdentityAndDeterminantIsKnown) {
    // A Hilbert-like matrix of order 4 and a 3 x 3 covariance matrix, with
    // their determinants computed by hand (exact fractions).
    struct Case {
        int n;
        std::vector<double> rows;
        double det;
    };
    const std::vector<Case> cases = {
        {3, {4, 2, 0.6, 2, 2, 0.4, 0.6, 0.4, 1}, 4 * (2 * 1 - 0.16) - 2 * (2 - 0.24) + 0.6 * (0.8 - 1.2)},
        {4, {1, 1. / 2, 1. / 3, 1. / 4, 1. / 2, 1. / 3, 1. / 4, 1. / 5, 1. / 3, 1. / 4, 1. / 5, 1. / 6,
             1. / 4, 1. / 5, 1. / 6, 1. / 7},
         1.0 / 6048000.0},
        {2, {250000, 1000, 1000, 9}, 250000.0 * 9 - 1e6},
    };
    for (const Case& c : cases) {
        const int lda = c.n + 2;
        std::vector<double> a = load(c.rows, c.n, lda);
        std::int32_t info = -1;
        YPOFA(a.data(), lda, c.n, info);
        ASSERT_EQ(info, 0);
        double det[2] = {0, 0};
        YPODI(a.data(), lda, c.n, det, 11);
        EXPECT_GE(det[0], 1.0);
        EXPECT_LT(det[0], 10.0);
        EXPECT_NEAR(det[0] * std::pow(10.0, det[1]) / c.det, 1.0, 1e-9) << c.n;
        // The inverse from the upper triangle, times the original.
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.n; ++j) {
                double s = 0.0;
                for (int k = 0; k < c.n; ++k) {
                    const int r = std::min(i, k), q = std::max(i, k);
                    s += a[static_cast<std::size_t>(q * lda + r)] * c.rows[static_cast<std::size_t>(k * c.n + j)];
                }
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-7) << c.n << " " << i << " " << j;
            }
        // Nothing below the diagonal or below row n was touched.
        for (int j = 0; j < c.n; ++j)
            for (int i = j + 1; i < lda; ++i) EXPECT_EQ(a[static_cast<std::size_t>(j * lda + i)], kMarker);
    }
}

TEST(Linpack, NotPositiveDefiniteReportsTheMinor) {
    // Leading minors 1, -3: order 2 fails.  A singular matrix (rank 1) fails
    // at order 2 as well.
    std::vector<double> a = load({1, 2, 0, 2, 1, 0, 0, 0, 1}, 3, 3);
    std::int32_t info = 0;
    YPOFA(a.data(), 3, 3, info);
    EXPECT_EQ(info, 2);
    a = load({1, 1, 1, 1}, 2, 2);
    YPOFA(a.data(), 2, 2, info);
    EXPECT_EQ(info, 2);
    EXPECT_EQ(a[1], kMarker);
}

TEST(Linpack, JobsSelectDeterminantOrInverse) {
    const std::vector<double> rows = {4, 2, 2, 3};
    std::vector<double> a = load(rows, 2, 2);
    std::int32_t info = 0;
    YPOFA(a.data(), 2, 2, info);
    ASSERT_EQ(info, 0);
    std::vector<double> b = a;
    double det[2] = {-1, -1};
    YPODI(a.data(), 2, 2, det, 10);  // determinant only: R unchanged
    EXPECT_NEAR(det[0] * std::pow(10.0, det[1]), 8.0, 1e-12);
    EXPECT_EQ(a, b);
    det[0] = det[1] = -1;
    YPODI(a.data(), 2, 2, det, 1);   // inverse only: det unchanged
    EXPECT_EQ(det[0], -1);
    EXPECT_NEAR(a[0], 3.0 / 8, 1e-14);
    EXPECT_NEAR(a[2], -2.0 / 8, 1e-14);
    EXPECT_NEAR(a[3], 4.0 / 8, 1e-14);
}

}  // namespace
