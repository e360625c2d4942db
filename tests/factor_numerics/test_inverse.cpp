// Packed Cholesky inverse and determinant, anti-image correlations with the
// measures of sampling adequacy, and initial communalities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "factor/data.h"
#include "factor/numerics.h"
#include "harman8.h"
#include "host/blocks.h"
#include "host/diag.h"

namespace {

using Vec = std::vector<double>;

// Checked views of a test's vectors, as the kernels take them.
quav::View<double> view(Vec& v) { return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true); }
quav::View<const double> view(const Vec& v) {
    return quav::View<const double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

std::size_t at(int i, int j) {  // packed position, 0-based, of (i, j), 1-based
    if (i < j) std::swap(i, j);
    return std::size_t(i) * (i - 1) / 2 + j - 1;
}

const Vec R2{1.0, 0.5, 1.0};                              // r = 0.5
const Vec R3{1.0, 0.5, 1.0, 0.3, 0.2, 1.0};               // det 0.68 by hand
const Vec R8v(std::begin(harman8::R8), std::end(harman8::R8));

struct Inverse {
    Vec b;
    double det = -1.0;
    std::int32_t ier = -9;
};

// checked false: views as an unchecked run makes them (plain pointers inside).
Inverse invert(const Vec& a, int n, bool checked = true) {
    Inverse r;
    r.b.assign(a.size(), -5.0);
    const auto size = static_cast<std::int64_t>(a.size());
    FACINVSM(n, quav::View<const double>(a.data(), size, checked), quav::View<double>(r.b.data(), size, checked),
             r.det, 1e-08, r.ier);
    return r;
}

void expect_identity_product(const Vec& a, const Vec& b, int n, double tol) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += a[at(i, k)] * b[at(k, j)];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << "(" << i << ", " << j << ")";
        }
}

TEST(FacInvsm, InverseAndDeterminant) {
    const Inverse two = invert(R2, 2);
    EXPECT_EQ(two.ier, 0);
    EXPECT_NEAR(two.det, 0.75, 1e-15);
    EXPECT_NEAR(two.b[0], 4.0 / 3.0, 1e-15);
    EXPECT_NEAR(two.b[1], -2.0 / 3.0, 1e-15);
    EXPECT_NEAR(two.b[2], 4.0 / 3.0, 1e-15);

    const Inverse three = invert(R3, 3);
    EXPECT_EQ(three.ier, 0);
    EXPECT_NEAR(three.det, 1.0 + 2 * 0.5 * 0.3 * 0.2 - 0.25 - 0.09 - 0.04, 1e-15);
    expect_identity_product(R3, three.b, 3, 1e-14);

    const Vec copy = R8v;
    const Inverse eight = invert(R8v, 8);
    EXPECT_EQ(eight.ier, 0);
    EXPECT_NEAR(eight.det / harman8::DET, 1.0, 1e-11);
    expect_identity_product(R8v, eight.b, 8, 1e-11);
    EXPECT_EQ(R8v, copy) << "the input matrix must not change";
}

TEST(FacSymin, FactorReproducesTheMatrix) {
    Vec t = R8v;
    double det = 0.0;
    std::int32_t ier = -9;
    FACSYMIN(view(t), 8, det, 1e-08, ier);
    ASSERT_EQ(ier, 0);
    // T upper triangular at the same positions: (T'T)(i, j) = sum_k T(k, i) T(k, j).
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= i; ++j) {
            double s = 0.0;
            for (int k = 1; k <= j; ++k) s += t[at(i, k)] * t[at(j, k)];
            EXPECT_NEAR(s, R8v[at(i, j)], 1e-14);
        }
}

TEST(FacInvsm, SingularMatricesAreFlagged) {
    // Two identical variables.
    const Inverse dup = invert({1.0, 1.0, 1.0}, 2);
    EXPECT_EQ(dup.ier, 1);
    EXPECT_EQ(dup.det, 0.0);

    // The third variable is the standardised sum of the first two.
    const double r = 0.4, c = std::sqrt((1.0 + r) / 2.0);
    const Inverse sum = invert({1.0, r, 1.0, c, c, 1.0}, 3);
    EXPECT_EQ(sum.ier, 1);
    EXPECT_EQ(sum.det, 0.0);
    for (double x : sum.b) EXPECT_TRUE(std::isfinite(x));

    // Nearly singular: the last pivot, 1 - r^2 = 1e-9, is below 1e-8.
    const double rr = std::sqrt(1.0 - 1e-9);
    EXPECT_EQ(invert({1.0, rr, 1.0}, 2).ier, 1);

    double det = 7.0;
    std::int32_t ier = 0;
    double none = 0.0;
    FACSYMIN(quav::View<double>(&none, 1, true), 0, det, 1e-08, ier);
    EXPECT_EQ(ier, -1);
    EXPECT_EQ(det, 7.0);
}

// A checked run addresses every element through its view, an unchecked one
// through plain pointers: the same bits either way, singular or not.
TEST(FacInvsm, CheckedAndUncheckedViewsGiveTheSameBits) {
    const double r = 0.4, c = std::sqrt((1.0 + r) / 2.0);
    for (const auto& [a, n] : {std::pair{R8v, 8}, std::pair{R3, 3}, std::pair{Vec{1.0, r, 1.0, c, c, 1.0}, 3}}) {
        const Inverse checked = invert(a, n, true);
        const Inverse plain = invert(a, n, false);
        EXPECT_EQ(checked.b, plain.b) << n;
        EXPECT_EQ(checked.det, plain.det) << n;
        EXPECT_EQ(checked.ier, plain.ier) << n;
    }
}

// A matrix array shorter than the order says is read past its end: a host
// diagnostic in a checked run.
TEST(FacInvsm, AShortArrayIsAHostDiagnostic) {
    Vec t(R3.begin(), R3.end() - 1);
    double det = 0.0;
    std::int32_t ier = 0;
    quav::set_diag_mode(quav::DiagMode::Throw);
    EXPECT_THROW(FACSYMIN(view(t), 3, det, 1e-08, ier), quav::HostDiagnostic);
}

// Anti-image covariances q_ij = r^ij / (r^ii r^jj) of a packed inverse.
Vec anti_image_covariance(const Vec& rinv, int n) {
    Vec q(rinv.size());
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j)
            q[at(i, j)] = rinv[at(i, j)] / (rinv[at(i, i)] * rinv[at(j, j)]);
    return q;
}

TEST(FacAntim, DiagonalHoldsTheMeasuresOfSamplingAdequacy) {
    const Inverse inv = invert(R8v, 8);
    Vec x = anti_image_covariance(inv.b, 8);
    FACANTIM(view(x), view(R8v), 8);
    for (int i = 1; i <= 8; ++i) EXPECT_NEAR(x[at(i, i)], harman8::MSA[i - 1], 1e-12) << i;
    // Off the diagonal: minus the partial correlations, r^ij / sqrt(r^ii r^jj).
    for (int i = 2; i <= 8; ++i)
        for (int j = 1; j < i; ++j)
            EXPECT_NEAR(x[at(i, j)],
                        inv.b[at(i, j)] / std::sqrt(inv.b[at(i, i)] * inv.b[at(j, j)]), 1e-13);
}

TEST(FacAntim, DegenerateCases) {
    const double sysmis = CMNGLB.GLBSYSMS;
    // No partial correlation left: every measure is 1.0.
    Vec x{0.75, 0.0, 0.8, 0.0, 0.0, 0.9};
    FACANTIM(view(x), view(R3), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(x[at(i, i)], 1.0);
    // Nothing at all off the diagonal: not computable.
    Vec y{1.0, 0.0, 1.0};
    const Vec id{1.0, 0.0, 1.0};
    FACANTIM(view(y), view(id), 2);
    EXPECT_EQ(y[0], sysmis);
    EXPECT_EQ(y[2], sysmis);
    // System-missing covariances are left out of the sums; a zero diagonal
    // leaves the element unscaled.
    Vec z{0.0, sysmis, 0.5};
    FACANTIM(view(z), view(R2), 2);
    EXPECT_EQ(z[1], sysmis);
    EXPECT_EQ(z[0], 1.0);
    // A negative anti-image variance (not from a positive definite matrix)
    // leaves the element unscaled instead of taking a root of a negative.
    Vec w{-0.5, 0.2, 0.5};
    FACANTIM(view(w), view(R2), 2);
    EXPECT_EQ(w[1], 0.2);
    EXPECT_NEAR(w[0], 0.25 / (0.25 + 0.04), 1e-15);
}

struct Communalities {
    Vec h;
    std::int32_t status = -9;
};

Communalities initial(int method, const Vec& rinv, const Vec& r, int n, const Vec& diag = {},
                      bool diagonal_given = false) {
    Communalities c;
    c.h.assign(n, -1.0);
    const std::vector<std::int32_t> exrec{method, 0, 25, 2, 0, 0, 0};
    const Vec d = diag.empty() ? Vec(n, 0.0) : diag;
    const auto saved = FAC.FADIAGON;
    FAC.FADIAGON = diagonal_given ? 1 : 0;
    FACINCOM(view(c.h), view(rinv), view(r), view(d), n,
             quav::View<const std::int32_t>(exrec.data(), static_cast<std::int64_t>(exrec.size()), true), c.status);
    FAC.FADIAGON = saved;
    return c;
}

TEST(FacIncom, EstimatesByMethod) {
    const Vec rinv2 = invert(R2, 2).b;
    const Vec rinv8 = invert(R8v, 8).b;
    const Vec garbage(3, -4.0);

    const Communalities pc = initial(1, garbage, R2, 2);
    EXPECT_EQ(pc.status, 0);
    EXPECT_EQ(pc.h, Vec({1.0, 1.0}));

    const Communalities image = initial(4, rinv2, R2, 2);
    EXPECT_EQ(image.status, 0);
    EXPECT_NEAR(image.h[0], 0.75, 1e-15);
    EXPECT_NEAR(image.h[1], 0.75, 1e-15);

    const Communalities smc2 = initial(2, rinv2, R2, 2);
    EXPECT_EQ(smc2.status, 0);
    EXPECT_NEAR(smc2.h[0], 0.25, 1e-15);

    for (int method : {2, 3, 5, 6, 7}) {
        const Communalities smc = initial(method, rinv8, R8v, 8);
        EXPECT_EQ(smc.status, 0) << method;
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(smc.h[i], harman8::SMC[i], 1e-12) << method;
    }

    const Communalities given = initial(2, rinv2, R2, 2, {0.3, 0.6}, true);
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.h, Vec({0.3, 0.6}));
    // DIAGONAL values serve PAF only.
    EXPECT_NEAR(initial(3, rinv2, R2, 2, {0.3, 0.6}, true).h[0], 0.25, 1e-15);
}

TEST(FacIncom, FallbacksAndFailures) {
    // r^22 below 1: the largest absolute correlation of each row, status 1.
    const Vec rinv{1.2, 0.1, 0.9, 0.0, 0.0, 1.1};
    const Vec r{1.0, -0.6, 1.0, 0.3, 0.45, 1.0};
    const Communalities alpha = initial(3, rinv, r, 3);
    EXPECT_EQ(alpha.status, 1);
    EXPECT_EQ(alpha.h, Vec({0.6, 0.6, 0.45}));

    // Uncorrelated variables: every squared multiple correlation is 0, the
    // fallback gives 0 too and the status stays 0.
    const Vec id{1.0, 0.0, 1.0};
    const Communalities zero = initial(5, id, id, 2);
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.h, Vec({0.0, 0.0}));

    // A fallback value above 1.0 is unusable.
    const Vec bad{1.0, 1.5, 1.0};
    EXPECT_EQ(initial(7, Vec{0.5, 0.0, 0.5}, bad, 2).status, 3);

    // IMAGE with a negative r^ii.
    const Communalities neg = initial(4, Vec{2.0, 0.0, -1.0}, R2, 2);
    EXPECT_EQ(neg.status, 3);
    EXPECT_EQ(neg.h[0], 0.5);
}

}  // namespace
