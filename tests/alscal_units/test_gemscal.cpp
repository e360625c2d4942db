// The steps of the general Euclidean model of one subject: the preparation
// of the matrix, the fit measures, the coefficient updates, the principal
// directions and the oblique decomposition.
#include <gtest/gtest.h>

#include "tests/alscal_units/views.h"

#include <cmath>
#include <vector>

#include "alscal/gemscal.h"

namespace {

// Five stimuli in two dimensions, by columns.
const float kX[10] = {0.0f, 1.0f, 2.0f, 0.5f, 1.5f, 0.0f, 0.3f, -0.4f, 1.2f, 0.9f};

float at(const std::vector<float>& B, int n, int i, int j) { return B[static_cast<std::size_t>((i - 1) + n * (j - 1))]; }

TEST(AlsGemscalPrepare, SquaresNormalisesAndCompletesASymmetricMatrix) {
    const int n = 4;
    std::vector<float> B(16, 99.0f);  // only the cells below the diagonal are read
    const float d[6] = {1, 2, 3, 4, 5, 6};
    int c = 0;
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j < i; ++j) B[static_cast<std::size_t>((i - 1) + n * (j - 1))] = d[c++];
    float ss = 0;
    ALSGEMPR(alstest::v(B), n, false, false, ss);
    // The mean of the squares of the six used cells is 1, and the cells stay
    // proportional to the squared inputs.
    double sq = 0;
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j < i; ++j) sq += at(B, n, i, j) * at(B, n, i, j);
    EXPECT_NEAR(sq / 6.0, 1.0, 1e-5);
    EXPECT_NEAR(at(B, n, 4, 3) / at(B, n, 2, 1), 36.0, 1e-3);
    EXPECT_NEAR(ss, 6.0, 1e-4);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(at(B, n, i, i), 0.0f);
        for (int j = 1; j <= n; ++j) EXPECT_EQ(at(B, n, i, j), at(B, n, j, i));
    }
}

TEST(AlsGemscalPrepare, SimilaritiesTurnRoundAndAnAllZeroMatrixStays) {
    const int n = 3;
    std::vector<float> B(9, 0.0f);
    B[1] = 4.0f;  // (2, 1)
    B[2] = 2.0f;  // (3, 1)
    B[5] = 1.0f;  // (3, 2)
    float ss = 0;
    ALSGEMPR(alstest::v(B), n, true, false, ss);
    // Dissimilarities 1, 3, 4 before squaring: squares 1, 9, 16.
    EXPECT_NEAR(at(B, n, 3, 1) / at(B, n, 2, 1), 9.0, 1e-4);
    EXPECT_NEAR(at(B, n, 3, 2) / at(B, n, 2, 1), 16.0, 1e-4);
    std::vector<float> Z(9, 0.0f);
    ALSGEMPR(alstest::v(Z), n, false, false, ss);
    for (float v : Z) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(ss, 0.0f);
}

TEST(AlsGemscalFit, PerfectModelAndMeasures) {
    const int n = 5, p = 2, r = 2;
    float T[36] = {};
    T[0] = 0.8f;
    T[1] = 0.3f;
    T[6] = -0.2f;
    T[7] = 0.5f;
    std::vector<float> D(25, 0.0f), B(25, 0.0f);
    ALSGEMDS(alstest::v(kX), alstest::v(T), n, p, r, alstest::v(D));
    // D(i, j) is the squared distance of the rows of X T.
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j < i; ++j) {
            double s = 0;
            for (int d = 0; d < r; ++d) {
                double y = 0;
                for (int a = 0; a < p; ++a) y += (kX[(i - 1) + n * a] - kX[(j - 1) + n * a]) * T[a + 6 * d];
                s += y * y;
            }
            EXPECT_NEAR(D[static_cast<std::size_t>((i - 1) + n * (j - 1))], s, 1e-5);
            B[static_cast<std::size_t>((i - 1) + n * (j - 1))] = static_cast<float>(2.0 * s);
        }
    float mode = 0.0f;
    // Residual sum of squares = sum of D^2 when B = 2 D.
    double dd = 0;
    for (float v : D) dd += static_cast<double>(v) * v;
    EXPECT_NEAR(ALSGEMFT(alstest::v(B), alstest::v(D), n, false, mode), dd, 1e-3 * dd);
    mode = -1.0f;
    // In distances: b = sqrt(2) d, so stress = 1 - 1/sqrt(2) over 1 and RSQ = 1.
    const float stress = ALSGEMFT(alstest::v(B), alstest::v(D), n, false, mode);
    EXPECT_NEAR(stress, 1.0 - 1.0 / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(mode, 1.0, 1e-4);
}

TEST(AlsGemscalUpdate, OneCoefficientUpdateLowersTheLossAndKeepsDCurrent) {
    const int n = 5, p = 2, r = 2;
    float truth[36] = {}, T[36] = {};
    truth[0] = 1.0f, truth[1] = 0.4f, truth[6] = 0.0f, truth[7] = 0.7f;
    for (int k = 0; k < 36; ++k) T[k] = truth[k];
    T[1] = -0.3f;  // one coefficient off
    std::vector<float> B(25, 0.0f), D(25, 0.0f), U(25, 0.0f), check(25, 0.0f);
    ALSGEMDS(alstest::v(kX), alstest::v(truth), n, p, r, alstest::v(B));
    ALSGEMDS(alstest::v(kX), alstest::v(T), n, p, r, alstest::v(D));
    float m0 = 0.0f;
    const float before = ALSGEMFT(alstest::v(B), alstest::v(D), n, false, m0);
    const float change = ALSGEMUP(alstest::v(T), alstest::v(kX), alstest::v(D), alstest::v(B), n, p, r, alstest::v(U), 2, 1, false);
    const float after = ALSGEMFT(alstest::v(B), alstest::v(D), n, false, m0);
    EXPECT_LT(after, before);
    EXPECT_NEAR(T[1], 0.4f, 1e-3);  // the exact minimiser along that coefficient
    EXPECT_NEAR(change, 0.7f, 1e-3);
    ALSGEMDS(alstest::v(kX), alstest::v(T), n, p, r, alstest::v(check));
    for (std::size_t k = 0; k < 25; ++k) EXPECT_NEAR(D[k], check[k], 1e-4);
    // A dimension without spread leaves the coefficient (no division by 0).
    const float flat[10] = {1, 1, 1, 1, 1, 0.0f, 0.3f, -0.4f, 1.2f, 0.9f};
    ALSGEMDS(alstest::v(flat), alstest::v(T), n, p, r, alstest::v(D));
    const float t0 = T[0];
    EXPECT_EQ(ALSGEMUP(alstest::v(T), alstest::v(flat), alstest::v(D), alstest::v(B), n, p, r, alstest::v(U), 1, 1, false), 0.0f);
    EXPECT_EQ(T[0], t0);
}

// The iterations from a start off the true coefficients: the history keeps
// the start, the S-stress never rises, and the exact fit ends converged with
// a stress of 0 and RSQ 1.
TEST(AlsGemscalUpdate, IterationsRecoverExactCoefficients) {
    const int n = 5, p = 2, r = 2;
    float truth[36] = {}, T[36] = {};
    truth[0] = 1.0f, truth[1] = 0.4f, truth[6] = 0.2f, truth[7] = 0.7f;
    for (int k = 0; k < 36; ++k) T[k] = truth[k] + (k == 1 ? -0.3f : k == 6 ? 0.25f : 0.0f);
    std::vector<float> B(25, 0.0f), D(25, 0.0f), U(25, 0.0f);
    ALSGEMDS(alstest::v(kX), alstest::v(truth), n, p, r, alstest::v(B));
    float ss = 0.0f;
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j < i; ++j) ss += at(B, n, i, j) * at(B, n, i, j);
    const als::GemHistory h =
        ALSGEMIT(alstest::v(T), alstest::v(kX), alstest::v(B), alstest::v(D), n, p, r, false, 50, 0.0005f, alstest::v(U), ss);
    EXPECT_EQ(h.start[1], truth[1] - 0.3f);
    EXPECT_EQ(h.start[6], truth[6] + 0.25f);
    ASSERT_TRUE(h.converged);
    ASSERT_FALSE(h.steps.empty());
    float previous = h.initial;
    for (const als::GemHistory::Step& step : h.steps) {
        EXPECT_LE(step.sstress, previous + 1e-6f);
        previous = step.sstress;
    }
    EXPECT_NEAR(h.stress, 0.0, 1e-3);
    EXPECT_NEAR(h.rsq, 1.0, 1e-4);
    // T T' (the generalized weights) is recovered; T itself up to the signs of its columns.
    for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b) {
            double w = 0.0, w0 = 0.0;
            for (int d = 0; d < r; ++d) {
                w += static_cast<double>(T[a + 6 * d]) * T[b + 6 * d];
                w0 += static_cast<double>(truth[a + 6 * d]) * truth[b + 6 * d];
            }
            EXPECT_NEAR(w, w0, 1e-3) << a << "," << b;
        }
}

TEST(AlsGemscalDirections, OrthogonalColumnsCarryTheEigenvalues) {
    const int n = 5, p = 2, r = 2;
    float T[36] = {}, W[36] = {}, values[6] = {};
    T[0] = 0.8f, T[1] = 0.3f, T[6] = -0.2f, T[7] = 0.5f;
    const double w11 = 0.8 * 0.8 + 0.2 * 0.2, w12 = 0.8 * 0.3 - 0.2 * 0.5, w22 = 0.3 * 0.3 + 0.5 * 0.5;
    std::vector<float> Y(10, 0.0f), Z(10, 0.0f);
    ALSYOUNC(alstest::v(T), alstest::v(W), alstest::v(Y), alstest::v(kX), n, p, r, alstest::v(values));
    // W = TT' is unchanged by the rotation.
    EXPECT_NEAR(W[0], w11, 1e-5);
    EXPECT_NEAR(W[6], w12, 1e-5);
    EXPECT_NEAR(W[7], w22, 1e-5);
    const double tr = w11 + w22, det = w11 * w22 - w12 * w12, root = std::sqrt(tr * tr / 4 - det);
    EXPECT_NEAR(T[0] * T[0] + T[1] * T[1], tr / 2 + root, 1e-5);
    EXPECT_NEAR(T[6] * T[6] + T[7] * T[7], tr / 2 - root, 1e-5);
    EXPECT_NEAR(T[0] * T[6] + T[1] * T[7], 0.0, 1e-5);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(Y[static_cast<std::size_t>(i)], kX[i] * T[0] + kX[n + i] * T[1], 1e-5);
    ALSTUCKC(alstest::v(W), alstest::v(kX), alstest::v(Z), n, p);
    EXPECT_NEAR(W[1], w12 / std::sqrt(w11 * w22), 1e-5);
    EXPECT_NEAR(W[0], w11, 1e-5);
    EXPECT_NEAR(W[7], w22, 1e-5);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(Z[static_cast<std::size_t>(n + i)], kX[n + i] * std::sqrt(w22), 1e-5);
}

TEST(AlsGemscalDirections, AnAxisWithoutWeightGivesNoNaN) {
    float W[36] = {};
    W[0] = 0.5f;  // W(2, 2) = 0, W(1, 2) = 0
    std::vector<float> Z(10, 1.0f);
    ALSTUCKC(alstest::v(W), alstest::v(kX), alstest::v(Z), 5, 2);
    for (float v : W) EXPECT_TRUE(std::isfinite(v));
    for (float v : Z) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(W[7], 0.0f);
    EXPECT_EQ(W[1], 0.0f);
}

}  // namespace
