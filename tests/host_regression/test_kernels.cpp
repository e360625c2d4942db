// Kernels of the regression engine, checked against direct computations:
// two-pass moments, a least-squares solve by normal equations, the inverse
// of a correlation matrix, the textbook variance of a weighted intercept.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/regression_kernels.h"

namespace {

using Matrix = std::vector<std::vector<double>>;  // [row][col]

// Solves A x = b by Gaussian elimination with partial pivoting.
std::vector<double> solve(Matrix A, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
        std::swap(A[k], A[p]);
        std::swap(b[k], b[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = A[i][k] / A[k][k];
            for (std::size_t j = k; j < n; ++j) A[i][j] -= f * A[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= A[k][j] * x[j];
        x[k] = s / A[k][k];
    }
    return x;
}

Matrix inverse(const Matrix& A) {
    const std::size_t n = A.size();
    Matrix inv(n, std::vector<double>(n));
    for (std::size_t c = 0; c < n; ++c) {
        std::vector<double> e(n, 0.0);
        e[c] = 1.0;
        auto x = solve(A, e);
        for (std::size_t r = 0; r < n; ++r) inv[r][c] = x[r];
    }
    return inv;
}

// Five variables over eight cases, and weights (one of them 0).
const std::vector<std::vector<double>> kData = {
    {1.0, 2.0, 0.5, 3.0, 4.0}, {2.0, 1.0, 1.5, 2.0, 7.0}, {3.0, 4.0, 2.5, 1.0, 8.0}, {4.0, 3.0, 3.0, 5.0, 12.0},
    {5.0, 6.0, 2.0, 4.0, 13.0}, {6.0, 5.0, 4.5, 7.0, 18.0}, {7.0, 8.0, 5.0, 6.0, 19.5}, {8.0, 7.0, 6.5, 8.0, 24.0}};
const std::vector<double> kWeights = {1.0, 2.5, 0.0, 1.0, 3.0, 0.5, 1.0, 2.0};

struct Moments {
    std::vector<double> means, sds, corr;  // corr packed without diagonal
};

Moments accumulate(int c, const std::vector<double>& w) {
    const int n = 5;
    Moments m;
    m.means.assign(n, 0.0);
    m.sds.assign(n, 0.0);
    std::vector<double> cross(n * (n - 1) / 2, 0.0), work(n);
    m.corr.assign(cross.size(), 0.0);
    double W = 0.0;
    for (std::size_t i = 0; i < kData.size(); ++i) {
        YNRACC(m.means.data(), m.sds.data(), cross.data(), W, work.data(), kData[i].data(), n, w[i]);
        W += w[i];
    }
    std::int32_t status = 0;
    YNRTRN(m.means.data(), m.sds.data(), cross.data(), n, c, W, W, m.corr.data(), -1e300, status);
    EXPECT_EQ(status, 0);
    return m;
}

TEST(RegressionKernels, MomentsAgreeWithTwoPassWithAndWithoutConstant) {
    for (int c : {1, 0}) {
        for (const auto& w : {std::vector<double>(8, 1.0), kWeights}) {
            Moments m = accumulate(c, w);
            double W = 0.0;
            std::vector<double> mean(5, 0.0);
            for (std::size_t i = 0; i < kData.size(); ++i) {
                W += w[i];
                for (int v = 0; v < 5; ++v) mean[v] += w[i] * kData[i][v];
            }
            for (int v = 0; v < 5; ++v) mean[v] /= W;
            auto cp = [&](int a, int b) {  // weighted cross-product, centred with a constant term
                double s = 0.0;
                for (std::size_t i = 0; i < kData.size(); ++i) {
                    const double xa = kData[i][a] - (c ? mean[a] : 0.0), xb = kData[i][b] - (c ? mean[b] : 0.0);
                    s += w[i] * xa * xb;
                }
                return s;
            };
            for (int a = 0; a < 5; ++a) {
                EXPECT_NEAR(m.means[a], mean[a], 1e-12);
                EXPECT_NEAR(m.sds[a], std::sqrt(cp(a, a) / (W - c)), 1e-12) << "c " << c;
                for (int b = 0; b < a; ++b)
                    EXPECT_NEAR(m.corr[quav::packed_nodiag(a + 1, b + 1)], cp(a, b) / std::sqrt(cp(a, a) * cp(b, b)),
                                1e-12);
            }
        }
    }
}

// The correlation matrix of variables (1-based) in full form, dependent first.
std::vector<double> corr_matrix(const Moments& m, const std::vector<int>& vars) {
    const int k = static_cast<int>(vars.size());
    std::vector<double> R(k * k), work(5);
    EXTCSM(5, work.data(), m.corr.data(), k, vars.data(), k, vars.data(), 0, 1, R.data());
    return R;
}

TEST(RegressionKernels, ForwardEntryMatchesLeastSquares) {
    Moments m = accumulate(1, kWeights);
    // y = variable 5 on variables 1, 2, 3.
    std::vector<int> vars = {5, 1, 2, 3};
    std::vector<double> M = corr_matrix(m, vars);
    Matrix Rxx(3, std::vector<double>(3));
    std::vector<double> rxy(3);
    for (int i = 0; i < 3; ++i) {
        rxy[i] = M[(0) * 4 + i + 1];
        for (int j = 0; j < 3; ++j) Rxx[i][j] = M[(j + 1) * 4 + i + 1];
    }
    auto beta = solve(Rxx, rxy);
    auto inv = inverse(Rxx);
    double r2 = 0.0;
    for (int i = 0; i < 3; ++i) r2 += beta[i] * rxy[i];

    std::vector<std::int32_t> flags(4, 0);
    std::int32_t count = 0, status = 0;
    YNRREG(M.data(), flags.data(), 4, count, 1, 1e-4, 1.0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(M[0], 1.0 - r2, 1e-12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flags[i + 1], 1);
        EXPECT_NEAR(M[i + 1], beta[i], 1e-11);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(M[(j + 1) * 4 + i + 1], inv[i][j], 1e-10);
    }
    // Raw coefficients and the constant.
    std::vector<double> b(3, 0.0), sdx = {m.sds[0], m.sds[1], m.sds[2]}, mx = {m.means[0], m.means[1], m.means[2]};
    YNRBTB(&M[1], b.data(), sdx.data(), &flags[1], 3, &m.sds[4], 1, nullptr);
    const double a = YNRCON(b.data(), mx.data(), 3, &m.means[4]);
    // Weighted normal equations in raw units.
    Matrix XtX(4, std::vector<double>(4, 0.0));
    std::vector<double> Xty(4, 0.0);
    for (std::size_t i = 0; i < kData.size(); ++i) {
        const double x[4] = {1.0, kData[i][0], kData[i][1], kData[i][2]};
        for (int r = 0; r < 4; ++r) {
            Xty[r] += kWeights[i] * x[r] * kData[i][4];
            for (int s = 0; s < 4; ++s) XtX[r][s] += kWeights[i] * x[r] * x[s];
        }
    }
    auto direct = solve(XtX, Xty);
    EXPECT_NEAR(a, direct[0], 1e-9);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], direct[i + 1], 1e-10);

    // The intercept's standard error with weights (the W argument): the
    // textbook sigma^2 (X'WX)^-1(1,1) with sigma^2 = RSS / (N - k - 1).
    double W = 0.0, rss = 0.0;
    for (std::size_t i = 0; i < kData.size(); ++i) {
        W += kWeights[i];
        double e = kData[i][4] - direct[0];
        for (int j = 0; j < 3; ++j) e -= direct[j + 1] * kData[i][j];
        rss += kWeights[i] * e * e;
    }
    const double N = 9.0;  // a count of cases different from the weight total
    auto xinv = inverse(XtX);
    std::vector<double> sds = {m.sds[4], m.sds[0], m.sds[1], m.sds[2]};
    std::vector<double> means = {m.means[4], m.means[0], m.means[1], m.means[2]};
    // The kernels see the moments of a run whose sds were formed over N - 1.
    for (auto& s : sds) s *= std::sqrt((W - 1.0) / (N - 1.0));
    const std::int32_t counts[2] = {4, 1};
    double se = 0.0;
    std::int32_t st = 0;
    std::vector<double> Mscaled = M;
    // M(1,1) so that sigma^2 = M11 (N - 1) sd_y^2 / (N - k - 1) equals rss/(W - 4) ... scaled to N.
    const double s2 = rss / (W - 4.0);
    Mscaled[0] = s2 * (N - 4.0) / ((N - 1.0) * sds[0] * sds[0]);
    YNRSEC(Mscaled.data(), counts, means.data(), flags.data(), sds.data(), N, W, nullptr, 3, nullptr, se, st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(se, std::sqrt(s2 * xinv[0][0]), 1e-9);
}

TEST(RegressionKernels, DependentPredictorIsRefusedByTolerance) {
    // Variable 4 of a three-predictor set equal to x1 + x2: it must stay out.
    std::vector<std::vector<double>> d;
    for (const auto& row : kData) d.push_back({row[4], row[0], row[1], row[0] + row[1]});
    const int n = 4;
    std::vector<double> means(n, 0.0), disp(n, 0.0), cross(6, 0.0), corr(6), work(n);
    double W = 0.0;
    for (const auto& row : d) {
        YNRACC(means.data(), disp.data(), cross.data(), W, work.data(), row.data(), n, 1.0);
        W += 1.0;
    }
    std::int32_t st = 0;
    YNRTRN(means.data(), disp.data(), cross.data(), n, 1, W, W, corr.data(), -1e300, st);
    std::vector<int> vars = {1, 2, 3, 4};
    std::vector<double> M(16);
    EXTCSM(n, work.data(), corr.data(), 4, vars.data(), 4, vars.data(), 0, 1, M.data());
    std::vector<std::int32_t> flags(4, 0);
    std::int32_t count = 0;
    YNRREG(M.data(), flags.data(), 4, count, 1, 1e-4, W, st);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(flags[3], 0);
    EXPECT_NEAR(M[3 * 4 + 3], 0.0, 1e-10);  // its residual diagonal

    // The same three columns as instruments: the third is linearly dependent.
    std::vector<int> z = {2, 3, 4};
    std::vector<double> Z(9);
    EXTCSM(n, work.data(), corr.data(), 3, z.data(), 3, z.data(), 0, 1, Z.data());
    std::vector<std::int32_t> zs(3);
    std::int32_t independent = 0, ierr = 0;
    YNRREI(Z.data(), zs.data(), 3, independent, 1e-4, ierr);
    EXPECT_EQ(independent, 2);
    EXPECT_EQ(zs[0], 1);
    EXPECT_EQ(zs[1], 1);
    EXPECT_EQ(zs[2], 0);
}

TEST(RegressionKernels, InstrumentSweepInvertsAndProductsMultiply) {
    Moments m = accumulate(1, kWeights);
    std::vector<int> z = {1, 2, 3, 4};
    std::vector<double> Wm = corr_matrix(m, z);
    Matrix A(4, std::vector<double>(4));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) A[i][j] = Wm[j * 4 + i];
    std::vector<std::int32_t> status(4);
    std::int32_t count = 0, ierr = 0;
    YNRREI(Wm.data(), status.data(), 4, count, 1e-4, ierr);
    EXPECT_EQ(count, 4);
    auto inv = inverse(A);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(Wm[j * 4 + i], inv[i][j], 1e-10);
    // A * inv = I through YMMUL; A * inv' through YMULT2 (inv is symmetric).
    std::vector<double> Af(16), D(16), E(16);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) Af[j * 4 + i] = A[i][j];
    YMMUL(Af.data(), 4, 4, 4, Wm.data(), 4, 4, D.data(), 4);
    YMULT2(Af.data(), 4, 4, 4, Wm.data(), 4, 4, E.data(), 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(D[j * 4 + i], i == j ? 1.0 : 0.0, 1e-10);
            EXPECT_NEAR(E[j * 4 + i], i == j ? 1.0 : 0.0, 1e-10);
        }
    double dot = 0.0;
    YMULT1(Af.data(), 4, Af.data() + 4, 4, dot, 1);
    double expect = 0.0;
    for (int i = 0; i < 4; ++i) expect += A[i][0] * A[i][1];
    EXPECT_NEAR(dot, expect, 1e-14);
    // EXTMAT takes rows and columns of a full matrix.
    std::vector<int> rows = {3, 1}, cols = {2};
    double sub[2];
    EXTMAT(Af.data(), 4, sub, 2, 2, rows.data(), 1, cols.data());
    EXPECT_EQ(sub[0], A[2][1]);
    EXPECT_EQ(sub[1], A[0][1]);
}

TEST(RegressionKernels, VariableNotInTheEquation) {
    // y on x1, x2, x3 with a tolerance just above x3's, so that x3 stays out;
    // its partial correlation with y given x1 and x2 comes from the residual
    // matrix of the correlations.
    Moments m = accumulate(1, std::vector<double>(8, 1.0));
    std::vector<int> vars4 = {5, 1, 2, 3};
    std::vector<double> M = corr_matrix(m, vars4);
    Matrix R(4, std::vector<double>(4));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) R[i][j] = M[j * 4 + i];
    auto inv = inverse({{R[1][1], R[1][2]}, {R[2][1], R[2][2]}});
    auto resid = [&](int a, int b) {
        double s = R[a][b];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) s -= R[a][i + 1] * inv[i][j] * R[j + 1][b];
        return s;
    };
    const double partial = resid(0, 3) / std::sqrt(resid(0, 0) * resid(3, 3));
    auto invX = inverse({{R[1][1], R[1][2], R[1][3]}, {R[2][1], R[2][2], R[2][3]}, {R[3][1], R[3][2], R[3][3]}});
    const double tol3 = 1.0 / invX[2][2];
    EXPECT_NEAR(tol3, resid(3, 3), 1e-12);

    std::vector<std::int32_t> flags(4, 0);
    std::int32_t count = 0, st = 0;
    YNRREG(M.data(), flags.data(), 4, count, 1, tol3 * 1.0001, 8.0, st);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(flags[3], 0);
    double bin, par, mintol, t, sigt;
    YNRVNE(4, M.data(), 2, flags.data(), 8.0, 1, 4, bin, par, mintol, t, sigt);
    EXPECT_NEAR(par, partial, 1e-10);
    EXPECT_NEAR(bin, resid(0, 3) / resid(3, 3), 1e-10);
    EXPECT_NEAR(t, partial * std::sqrt((8.0 - 2 - 1 - 1) / (1 - partial * partial)), 1e-9);
    EXPECT_NEAR(mintol, std::min({tol3, 1.0 / invX[0][0], 1.0 / invX[1][1]}), 1e-9);
    EXPECT_GT(sigt, 0.0);
    EXPECT_LT(sigt, 1.0);
}

}  // namespace
