// The ALSCAL numerical kernels against identities, hand-worked cases and
// independent computations.
#include <gtest/gtest.h>

#include "tests/alscal_units/views.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/kernels.h"
#include "host/diag.h"

namespace {

#include "tests/alscal_units/polyfit.inc"

// A symmetric n x n matrix Q diag(lambda) Q' from the orthogonal Q of a
// Householder reflection.
std::vector<float> spectrum_matrix(const std::vector<double>& lambda) {
    const int n = static_cast<int>(lambda.size());
    std::vector<double> v(static_cast<std::size_t>(n));
    double vv = 0;
    for (int i = 0; i < n; ++i) vv += (v[static_cast<std::size_t>(i)] = 1.0 + 0.3 * i * i - 0.7 * i) * v[static_cast<std::size_t>(i)];
    std::vector<float> A(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k) {
                const double qik = (i == k) - 2 * v[i] * v[k] / vv, qjk = (j == k) - 2 * v[j] * v[k] / vv;
                s += qik * lambda[static_cast<std::size_t>(k)] * qjk;
            }
            A[static_cast<std::size_t>(i + n * j)] = static_cast<float>(s);
        }
    return A;
}

TEST(AlsEigen, CasesOfThePartAndIdentities) {
    {  // 3 x 3 identity: no rotation.
        float A[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, e[3];
        ALSEIGEN(alstest::v(A), alstest::v(e), 3, 3);
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(e[j], 1.0f);
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(A[i + 3 * j], i == j ? 1.0f : 0.0f);
        }
    }
    {  // diag(1, 2): values (2, 1), columns exchanged.
        float A[4] = {1, 0, 0, 2}, e[2];
        ALSEIGEN(alstest::v(A), alstest::v(e), 2, 2);
        EXPECT_FLOAT_EQ(e[0], 2.0f);
        EXPECT_FLOAT_EQ(e[1], 1.0f);
        EXPECT_FLOAT_EQ(A[1], 1.0f);
        EXPECT_FLOAT_EQ(A[2], 1.0f);
    }
    {  // rank 1: values (3, 0, 0), first column (1, 1, 1)/sqrt(3), the others zero.
        float A[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, e[3];
        ALSEIGEN(alstest::v(A), alstest::v(e), 3, 3);
        EXPECT_NEAR(e[0], 3.0f, 1e-5);
        EXPECT_EQ(e[1], 0.0f);
        EXPECT_EQ(e[2], 0.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(A[i]), 1 / std::sqrt(3.0), 1e-5);
        for (int i = 3; i < 9; ++i) EXPECT_EQ(A[i], 0.0f);
    }
    {  // A zero matrix and one holding NaN end at once with zeros.
        float Z[9] = {}, e[3] = {9, 9, 9};
        ALSEIGEN(alstest::v(Z), alstest::v(e), 3, 3);
        for (float x : e) EXPECT_EQ(x, 0.0f);
        float N[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
        ALSEIGEN(alstest::v(N), alstest::v(e), 3, 3);
        for (float x : N) EXPECT_EQ(x, 0.0f);
    }
    {  // A v = lambda v for a positive semi-definite 5 x 5 of known spectrum, in a
       // leading dimension of 7.
        const std::vector<double> lam = {6, 4, 2.5, 1, 0.25};
        const std::vector<float> A0 = spectrum_matrix(lam);
        std::vector<float> A(7 * 5);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) A[static_cast<std::size_t>(i + 7 * j)] = A0[static_cast<std::size_t>(i + 5 * j)];
        float e[5];
        ALSEIGEN(alstest::v(A), alstest::v(e), 5, 7);
        double trace = 0;
        for (int j = 0; j < 5; ++j) {
            EXPECT_NEAR(e[j], lam[static_cast<std::size_t>(j)], 1e-4);
            trace += e[j];
            for (int i = 0; i < 5; ++i) {
                double av = 0;
                for (int k = 0; k < 5; ++k) av += A0[static_cast<std::size_t>(i + 5 * k)] * A[static_cast<std::size_t>(k + 7 * j)];
                EXPECT_NEAR(av, e[j] * A[static_cast<std::size_t>(i + 7 * j)], 1e-4);
            }
        }
        EXPECT_NEAR(trace, 13.75, 1e-4);
    }
}

TEST(AlsInvert, IdentityLeadingDimensionAndSingular) {
    float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(ALSINVRT(alstest::v(I), 3, 3));
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(I[k], k % 4 == 0 ? 1.0f : 0.0f);
    // 3 x 3 in a leading dimension of 5 (rows 4 and 5 are work space).
    const float M[9] = {4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5};
    float A[15];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) A[i + 5 * j] = i < 3 ? M[i + 3 * j] : -7.0f;
    ASSERT_TRUE(ALSINVRT(alstest::v(A), 3, 5));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += M[i + 3 * k] * A[k + 5 * j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
        }
    // n = 1, 2, and a 4 x 4 of known spectrum.
    float one = 4;
    EXPECT_TRUE(ALSINVRT(alstest::one(one), 1, 1));
    EXPECT_FLOAT_EQ(one, 0.25f);
    float two[4] = {2, 1, 1, 3};
    EXPECT_TRUE(ALSINVRT(alstest::v(two), 2, 2));
    EXPECT_NEAR(two[0], 0.6, 1e-6);
    EXPECT_NEAR(two[1], -0.2, 1e-6);
    std::vector<float> B0 = spectrum_matrix({3, 2, 1, 0.5}), B = B0;
    ASSERT_TRUE(ALSINVRT(alstest::v(B), 4, 4));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += B0[static_cast<std::size_t>(i + 4 * k)] * B[static_cast<std::size_t>(k + 4 * j)];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-4);
        }
    // A column of zeros is singular.
    float S[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
    EXPECT_FALSE(ALSINVRT(alstest::v(S), 3, 3));
    float S2[4] = {1, 2, 2, 4};
    EXPECT_FALSE(ALSINVRT(alstest::v(S2), 2, 2));
}

TEST(AlsEigit, LeadingVectorsOfAKnownSpectrum) {
    const std::vector<double> lam = {9, 4, 1, 0.5, 0.2, 0.1};
    const std::vector<float> P = spectrum_matrix(lam);
    const int n = 6, m = 3, L = 4;
    std::vector<float> X(n * m), Y(n * m), Z(n * m), H(L * L), e(m);
    ALSEIGIT(alstest::v(P), alstest::v(X), alstest::v(Y), n, m, alstest::v(H), alstest::v(Z), alstest::v(e), 1, L);
    std::vector<float> A = P, v(n);
    ALSEIGEN(alstest::v(A), alstest::v(v), n, n);
    for (int j = 0; j < 2; ++j) {
        EXPECT_NEAR(e[static_cast<std::size_t>(j)], lam[static_cast<std::size_t>(j)], 1e-3);
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += X[static_cast<std::size_t>(i + n * j)] * A[static_cast<std::size_t>(i + n * j)];
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4);
    }
    // A matrix of rank 1 asked for three vectors: the others come back zero.
    std::vector<float> R(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) R[static_cast<std::size_t>(i + n * j)] = static_cast<float>((i + 1) * (j + 1));
    ALSEIGIT(alstest::v(R), alstest::v(X), alstest::v(Y), n, m, alstest::v(H), alstest::v(Z), alstest::v(e), 1, L);
    EXPECT_NEAR(e[0], 91.0f, 1e-2);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isfinite(X[static_cast<std::size_t>(i + n)]));
}

TEST(AlsCubic, MinimisesTheQuartic) {
    struct Case {
        float a, b, e, expected;
    } cases[] = {{0, 1, 0, 0}, {0, -3, 2, -2}, {-3, 3, -1, 1}};
    // x^3 - x: Q(-1) = Q(1); rounding decides between the two minimisers.
    EXPECT_NEAR(std::fabs(ALSCUBIC(0, -1, 0)), 1.0f, 2e-3);
    for (const auto& c : cases) EXPECT_NEAR(ALSCUBIC(c.a, c.b, c.e), c.expected, 2e-3) << c.a << " " << c.b << " " << c.e;
    // Against a brute-force minimum of x^4/4 + a x^3/3 + b x^2/2 + e x.
    for (float a = -3; a <= 3; a += 1.5f)
        for (float b = -4; b <= 4; b += 2)
            for (float e = -3; e <= 3; e += 1.5f) {
                auto Q = [&](double x) { return x * x * x * x / 4 + a * x * x * x / 3 + b * x * x / 2 + e * x; };
                double best = -10;
                for (double x = -10; x <= 10; x += 1e-3)
                    if (Q(x) < Q(best)) best = x;
                const double got = ALSCUBIC(a, b, e);
                EXPECT_LE(Q(got), Q(best) + 1e-4) << a << " " << b << " " << e << " got " << got << " best " << best;
            }
}

TEST(AlsMonotone, PoolAdjacentViolators) {
    // Values in data order (order = identity) and their hand-pooled result.
    struct Case {
        std::vector<float> in, out;
    } cases[] = {{{1, 2, 3}, {1, 2, 3}},
                 {{3, 1, 2}, {2, 2, 2}},
                 {{1, 3, 2, 4}, {1, 2.5f, 2.5f, 4}},
                 {{1, 2, 2, 1}, {1, 5.0f / 3, 5.0f / 3, 5.0f / 3}},
                 {{5, 4, 3, 2, 1}, {3, 3, 3, 3, 3}},
                 {{1, 1, 0, 4}, {2.0f / 3, 2.0f / 3, 2.0f / 3, 4}}};
    for (const auto& c : cases) {
        std::vector<float> v = c.in, out(c.in.size());
        std::vector<std::int32_t> order(c.in.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i + 1);
        ALSMONOT(alstest::v(v), alstest::v(out), alstest::v(order), static_cast<std::int32_t>(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-6);
    }
    // A data order other than the cell order: the pooled values go back to
    // their cells.
    std::vector<float> v = {2, 9, 1};  // cells; order by data: cell 3, 1, 2
    std::vector<std::int32_t> order = {3, 1, 2};
    std::vector<float> out(3);
    v = {3, 0, 1};  // data order gives 1, 3, 0: a violation at the end
    ALSMONOT(alstest::v(v), alstest::v(out), alstest::v(order), 3);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[1], 1.5f, 1e-6);
    EXPECT_NEAR(v[1], 1.5f, 1e-6);  // cell 2 held the 0
}

TEST(AlsPolynomial, AgreesWithLm) {
    std::vector<float> o(10), d2(10);
    for (int i = 0; i < 10; ++i) {
        o[static_cast<std::size_t>(i)] = static_cast<float>(kPolyO[i]);
        d2[static_cast<std::size_t>(i)] = static_cast<float>(kPolyD2[i]);
    }
    // A missing cell (the marker) takes no part.
    o.push_back(9.0e20f);
    d2.push_back(1000.0f);
    const double* with[4] = {kPolyInt1, kPolyInt2, kPolyInt3, kPolyInt4};
    const double* without[4] = {kPolyNoInt1, kPolyNoInt2, kPolyNoInt3, kPolyNoInt4};
    for (int p = 1; p <= 4; ++p)
        for (int intercept = 0; intercept < 2; ++intercept) {
            SCOPED_TRACE("degree " + std::to_string(p) + (intercept ? " with intercept" : ""));
            double g[5];
            ASSERT_TRUE(ALSPOLYF(alstest::v(o), alstest::v(d2), 11, p, intercept != 0, 9.0e20f, g));
            const double* ref = intercept ? with[p - 1] : without[p - 1];
            for (int i = 0; i < 10; ++i) {
                double mine = 0, theirs = 0;
                for (int s = 0; s <= p; ++s) {
                    mine += g[s] * std::pow(kPolyO[i], s);
                    if (intercept || s > 0) theirs += ref[intercept ? s : s - 1] * std::pow(kPolyO[i], s);
                }
                EXPECT_NEAR(mine, theirs, 1e-4 * (1 + std::fabs(theirs))) << i;
            }
            for (int s = intercept ? 0 : 1; s <= p; ++s) EXPECT_NEAR(g[s], ref[intercept ? s : s - 1], 1e-5 * (1 + std::fabs(ref[intercept ? s : s - 1])));
        }
}

TEST(AlsSortAndTies, CasesOfThePart) {
    float k[3] = {3, 1, 2};
    std::int32_t c[3] = {10, 20, 30};
    ALSSORT(alstest::v(k), alstest::v(c), 3);
    EXPECT_EQ(std::vector<float>(k, k + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::int32_t>(c, c + 3), (std::vector<std::int32_t>{20, 30, 10}));
    const float v[6] = {1, 2, 2, 2, 5, 5};
    std::int32_t table[8] = {};
    std::int32_t next = 1;
    EXPECT_TRUE(ALSTIES(alstest::v(v), alstest::v(table), 8, next, 6));
    EXPECT_EQ(next, 5);
    EXPECT_EQ(std::vector<std::int32_t>(table, table + 4), (std::vector<std::int32_t>{2, 3, 5, 2}));
    const float all[4] = {7, 7, 7, 7};
    next = 1;
    EXPECT_TRUE(ALSTIES(alstest::v(all), alstest::v(table), 8, next, 4));
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 4);
    // A table of 3 entries: the first pair fits, the second overflows.
    next = 1;
    EXPECT_FALSE(ALSTIES(alstest::v(v), alstest::v(table), 3, next, 6));
    EXPECT_EQ(next, 3);
}

TEST(AlsNorm, RootMeanSquareOfTheStoredPart) {
    // Symmetric 3 x 3: stored part (2,1), (3,1), (3,2) = 3, 4, 12.
    const float M[9] = {0, 3, 4, 3, 0, 12, 4, 12, 0};
    EXPECT_NEAR(ALSNORM(3, alstest::v(M), 2, 0, 3), std::sqrt((9.0 + 16 + 144) / 3), 1e-9);
    // Asymmetric: all nine cells, the zero diagonal counted.
    EXPECT_NEAR(ALSNORM(3, alstest::v(M), 1, 2, 9), std::sqrt(2 * (9.0 + 16 + 144) / 9), 1e-9);
    const float Z[4] = {};
    EXPECT_EQ(ALSNORM(2, alstest::v(Z), 2, 0, 1), 0.0);
    EXPECT_EQ(ALSNORM(0, alstest::v(Z), 2, 0, 1), 0.0);
}

// The kernels read and write through their views: an array shorter than the
// sizes ask for is a host diagnostic, not a read of the next array.
TEST(AlsKernelViews, AnArrayShorterThanItsSizeIsCaught) {
    const quav::DiagMode mode = quav::diag_mode();
    quav::set_diag_mode(quav::DiagMode::Throw);
    std::vector<float> A3(3, 1.0f), e2(2), P(9, 1.0f), X(6), Y(5), H(4), Z(6), e3(3);
    std::vector<float> keys = {3, 1, 2};
    std::vector<std::int32_t> companion(2), order = {1, 2};
    std::vector<float> out(3);
    const std::vector<std::function<void()>> calls = {
        [&] { ALSINVRT(alstest::v(A3), 2, 2); },                                // 2 x 2 in 3 cells
        [&] { ALSEIGEN(alstest::v(A3), alstest::v(e2), 2, 2); },                // the same for the values
        [&] { ALSEIGIT(alstest::v(P), alstest::v(X), alstest::v(Y), 3, 2, alstest::v(H), alstest::v(Z), alstest::v(e3), 1, 2); },  // Y 3 x 2 in 5
        [&] { ALSSORT(alstest::v(keys), alstest::v(companion), 3); },            // 3 companions in 2
        [&] { ALSMONOT(alstest::v(keys), alstest::v(out), alstest::v(order), 3); },  // 3 places in 2
    };
    for (std::size_t k = 0; k < calls.size(); ++k) EXPECT_THROW(calls[k](), quav::HostDiagnostic) << "call " << k;
    quav::set_diag_mode(mode);
}

}  // namespace
