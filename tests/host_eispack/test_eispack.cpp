// The discriminant kernels checked by identities: the generalized eigen
// chain by A Z = B Z L and Z' B Z = I with decreasing eigenvalues, the sweep
// by its inverse property and by undoing it, the dependent-pivot Cholesky by
// L L' = A over the kept indices and its triangular inverse by L L^-1 = I.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/eispack.h"

namespace {

using Mat = std::vector<double>;

// Indices are 1-based and storage is by columns with leading dimension ld: with ld 4, element (3,
// 2) is at (2 - 1) * 4 + (3 - 1) = 6.
double& el(Mat& a, int ld, int i, int j) { return a[(j - 1) * ld + (i - 1)]; }
double el(const Mat& a, int ld, int i, int j) { return a[(j - 1) * ld + (i - 1)]; }

// A symmetric matrix and a positive definite one, of order n.
void problem(int n, Mat& a, Mat& b) {
    a.assign(n * n, 0.0);
    b.assign(n * n, 0.0);
    Mat g(n * n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) el(g, n, i, j) = std::sin(1.7 * i + 0.9 * j * j) + (i == j ? 1.5 : 0.0);
    // B is G G' plus 0.5 on the diagonal, so it is positive definite whatever G is. A is a product
    // of the same form without the addition, and since cos(i + 2k) splits into two products its
    // rank is at most 2. From order 3 up, the chain therefore also meets eigenvalues that are zero
    // apart from rounding.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0.0, t = 0.0;
            for (int k = 1; k <= n; ++k) {
                s += el(g, n, i, k) * el(g, n, j, k);
                t += std::cos(i + 2.0 * k) * std::cos(j + 2.0 * k);
            }
            el(b, n, i, j) = s + (i == j ? 0.5 : 0.0);
            el(a, n, i, j) = t;
        }
}

class EigenChain : public ::testing::TestWithParam<int> {};

// The order of calls matters: REDUC turns the problem into a standard symmetric one, TRED2D makes
// it tridiagonal, TQLREX finds the eigenvalues and vectors, and REBAK carries the vectors back.
// REBAK takes the b and dl that REDUC left, so neither may be changed in between.
TEST_P(EigenChain, SolvesTheGeneralizedProblem) {
    const int n = GetParam();
    Workspace ws(1 << 16);
    Mat a0, b0;
    problem(n, a0, b0);
    // The routines work in place, so the identities below are checked against the untouched a0 and
    // b0.
    Mat a = a0, b = b0;
    std::vector<double> dl(n), d(n), e(n);
    std::int32_t ierr = -1;
    REDUC(n, n, a.data(), b.data(), dl.data(), ierr, ws);
    ASSERT_EQ(ierr, 0);
    // The upper triangles are kept.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i < j; ++i) {
            EXPECT_EQ(el(a, n, i, j), el(a0, n, i, j));
            EXPECT_EQ(el(b, n, i, j), el(b0, n, i, j));
        }
    // The same array is input and output here; from now on a holds vectors, one per column.
    TRED2D(n, n, a.data(), d.data(), e.data(), a.data(), ws);
    TQLREX(n, n, d.data(), e.data(), a.data(), ierr, ws);
    ASSERT_EQ(ierr, 0);
    REBAK(n, n, b.data(), dl.data(), n, a.data(), ws);
    double trace = 0.0;
    for (int i = 1; i < n; ++i) EXPECT_GE(d[i - 1], d[i]);
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= n; ++i) {
            double az = 0.0, bz = 0.0;
            for (int j = 1; j <= n; ++j) {
                az += el(a0, n, i, j) * el(a, n, j, k);
                bz += el(b0, n, i, j) * el(a, n, j, k);
            }
            // The tolerance grows with the size of the product, so large elements are not held to
            // an absolute 1e-10.
            EXPECT_NEAR(az, d[k - 1] * bz, 1e-10 * (1.0 + std::fabs(az)));
        }
        for (int l = 1; l <= n; ++l) {
            double zbz = 0.0;
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j) zbz += el(a, n, i, k) * el(b0, n, i, j) * el(a, n, j, l);
            EXPECT_NEAR(zbz, k == l ? 1.0 : 0.0, 1e-10);
        }
        trace += d[k - 1];
    }
    // The eigenvalues sum to the trace of inv(B) A.
    double zaz = 0.0;
    // This sums the diagonal of Z' A Z, which equals L because Z' B Z = I.
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) zaz += el(a, n, i, k) * el(a0, n, i, j) * el(a, n, j, k);
    EXPECT_NEAR(trace, zaz, 1e-10 * (1.0 + std::fabs(trace)));
}

// Order 1 leaves the off-diagonal loops empty, which tests the smallest case.
INSTANTIATE_TEST_SUITE_P(Orders, EigenChain, ::testing::Values(1, 2, 3, 5, 8));

TEST(Reduc, RefusesAMatrixThatIsNotPositiveDefinite) {
    Workspace ws(1 << 16);
    // The second pivot would be 1 - 2 * 2 = -3, so no Cholesky factor exists. The expected code
    // follows EISPACK's 7n + 1, here 7 * 2 + 1 = 15.
    Mat a = {1, 0, 0, 1}, b = {1, 2, 2, 1};  // eigenvalues 3 and -1
    std::vector<double> dl(2);
    std::int32_t ierr = 0;
    REDUC(2, 2, a.data(), b.data(), dl.data(), ierr, ws);
    EXPECT_EQ(ierr, 15);
}

TEST(Tqlrex, KeepsAnAlreadyDiagonalMatrixInDecreasingOrder) {
    Workspace ws(1 << 16);
    // The diagonal is 1, 3, 2, so sorting has to move the vectors along with the values. The
    // largest value belongs to variable 2, hence the first vector has its 1 in row 2; its sign is
    // free, which is why the absolute value is compared.
    Mat a = {1, 0, 0, 0, 3, 0, 0, 0, 2};
    std::vector<double> d(3), e(3);
    std::int32_t ierr = -1;
    TRED2D(3, 3, a.data(), d.data(), e.data(), a.data(), ws);
    TQLREX(3, 3, d.data(), e.data(), a.data(), ierr, ws);
    EXPECT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(d[0], 3.0);
    EXPECT_DOUBLE_EQ(d[1], 2.0);
    EXPECT_DOUBLE_EQ(d[2], 1.0);
    EXPECT_DOUBLE_EQ(std::fabs(el(a, 3, 2, 1)), 1.0);
}

TEST(Dsswp, SweepingEveryPivotGivesMinusTheInverseAndUndoingRestores) {
    Workspace ws(1 << 16);
    const int p = 4;
    Mat a0, b0;
    problem(p, a0, b0);
    Mat s(p * (p + 1), 7.0);  // p x (p + 1); the upper part and the last column must stay 7
    for (int j = 1; j <= p; ++j)
        for (int i = j; i <= p; ++i) el(s, p, i, j) = el(b0, p, i, j);
    const Mat orig = s;
    for (int v = 1; v <= p; ++v) DSSWP(s.data(), p, v, 1.0f, ws);
    // -inverse: (-S) B = I.
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= p; ++j) {
            double x = 0.0;
            // Only the lower triangle of s is current, so an element above the diagonal is read
            // from its mirror. Subtracting supplies the minus sign of -S.
            for (int k = 1; k <= p; ++k) x -= (i >= k ? el(s, p, i, k) : el(s, p, k, i)) * el(b0, p, k, j);
            EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-10);
        }
    for (int j = 1; j <= p; ++j)
        for (int i = 1; i < j; ++i) EXPECT_EQ(el(s, p, i, j), 7.0);
    for (int i = 1; i <= p; ++i) EXPECT_EQ(el(s, p, i, p + 1), 7.0);
    // Entering 2 then removing it gives the matrix back.
    Mat t = orig;
    DSSWP(t.data(), p, 2, 1.0f, ws);
    // The residual of variable 3 given 2.
    EXPECT_NEAR(el(t, p, 3, 3), el(b0, p, 3, 3) - el(b0, p, 3, 2) * el(b0, p, 3, 2) / el(b0, p, 2, 2), 1e-12);
    // The sign argument -1 reverses the sweep made with +1. The loop after it covers the whole
    // array, including the 7s that no sweep may touch.
    DSSWP(t.data(), p, 2, -1.0f, ws);
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], orig[k], 1e-12);
    // A zero pivot changes nothing.
    Mat z = orig;
    el(z, p, 1, 1) = 0.0;
    const Mat z0 = z;
    DSSWP(z.data(), p, 1, 1.0f, ws);
    // Exact equality, without a tolerance, since the array must come back with the same values.
    EXPECT_EQ(z, z0);
}

TEST(Reducc, MarksTheDependentColumnAndInvertsTheRest) {
    Workspace ws(1 << 16);
    // Column 3 = column 1 + column 2 of the data, so variable 3 depends.
    const int n = 4;
    double x[6][4];
    for (int c = 0; c < 6; ++c) {
        x[c][0] = std::sin(c + 1.0);
        x[c][1] = std::cos(2.0 * c);
        x[c][2] = x[c][0] + x[c][1];
        x[c][3] = std::sin(3.0 * c + 0.5);
    }
    Mat a(n * n, 0.0);
    // Builds X' X from six cases of four variables. The exact relation between the columns makes
    // the third pivot zero apart from rounding.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            for (int c = 0; c < 6; ++c) el(a, n, i, j) += x[c][i - 1] * x[c][j - 1];
    const Mat a0 = a;
    std::vector<double> d(n);
    std::int32_t ierr = -1;
    REDUCC(n, n, a.data(), d.data(), ierr, ws);
    EXPECT_EQ(ierr, 1);
    // An exact zero is required, so a tiny rounding residue must not survive as a pivot.
    EXPECT_EQ(d[2], 0.0);
    // Reads the factor as a full matrix: the diagonal lives in the separate vector, the strict
    // lower part in the array, and above the diagonal it is zero.
    auto L = [&](const Mat& m, const std::vector<double>& dd, int i, int j) {
        return i == j ? dd[i - 1] : (i > j ? m[(j - 1) * n + (i - 1)] : 0.0);
    };
    const int kept[] = {1, 2, 4};
    for (int i : kept)
        for (int j : kept) {
            if (j > i) continue;
            double s = 0.0;
            // The sum runs over k = 3 too, so the dependent column must add nothing to row 4.
            for (int k = 1; k <= n; ++k) s += L(a, d, i, k) * L(a, d, j, k);
            EXPECT_NEAR(s, el(a0, n, i, j), 1e-10);
        }
    // The diagonal is included: the original one stays in a, as the factor's goes to d.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= j; ++i) EXPECT_EQ(el(a, n, i, j), el(a0, n, i, j));
    // DSLINV overwrites both arrays, so the factor is saved for the product with its inverse.
    const Mat lm = a;
    const std::vector<double> ld = d;
    DSLINV(n, n, a.data(), d.data(), ws);
    for (int i : kept)
        for (int j : kept) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += L(lm, ld, i, k) * L(a, d, k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10);
        }
    // Row and column 3 of the inverse, with the diagonal, must be exactly zero so that the
    // dependent variable has no part in later products.
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(L(a, d, 3, k), 0.0);
        EXPECT_EQ(L(a, d, k, 3), 0.0);
    }
}

}  // namespace
