// Symmetric eigen decomposition of packed matrices: eigenvalues, their
// order, the negligible-eigenvalue count and the eigenvectors, checked by
// the defining identities and by matrices of known spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "factor/numerics.h"
#include "host/diag.h"
#include "tests/common/checked_view.h"

namespace {

using quavtest::checked_view;

using Full = std::vector<std::vector<double>>;

std::vector<double> packed(const Full& a) {
    std::vector<double> p;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) p.push_back(a[i][j]);
    return p;
}

struct Eigen {
    int n;
    std::vector<double> w, z;
    std::int32_t ierr = -7;  // must stay as set unless the routine fails
    std::int32_t nsmall = -1;
    double z_at(int i, int r) const { return z[std::size_t(r - 1) * n + (i - 1)]; }
};

template <class T>
quav::View<T> view(std::vector<T>& v, bool checked) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), checked);
}

// Runs FACEIGEN on a copy of a; columns of Z not written keep the value 7.0.
// checked false: views as an unchecked run makes them.  short_work: the work
// array D one element short.
Eigen decompose(const Full& a, int order, int nvec, bool checked = true, bool short_work = false) {
    Eigen e;
    e.n = int(a.size());
    const int n = e.n;
    std::vector<double> ap = packed(a);
    e.w.assign(n, 0.0);
    e.z.assign(std::size_t(n) * n, 7.0);
    std::vector<double> rv1(n), rv2(n), rv3(n), rv4(n), rv6(n), d(short_work ? n - 1 : n), ee(n), e2(n);
    std::vector<std::int32_t> ind(n);
    quav::set_diag_mode(quav::DiagMode::Throw);
    const bool c = checked;
    FACEIGEN(n, n * (n + 1) / 2, order, nvec, view(ap, c), view(e.w, c), view(e.z, c), view(rv1, c), view(rv2, c),
             view(rv3, c), view(rv4, c), view(rv6, c), view(d, c), view(ee, c), view(e2, c), view(ind, c), e.ierr,
             e.nsmall);
    return e;
}

// Largest |(A z_r - w_r z_r)_i| and |(Z'Z - I)_rs| over the first m vectors.
void expect_eigenpairs(const Full& a, const Eigen& e, int m, double tol) {
    const int n = e.n;
    for (int r = 1; r <= m; ++r) {
        for (int i = 1; i <= n; ++i) {
            double az = 0.0;
            for (int k = 1; k <= n; ++k) az += a[i - 1][k - 1] * e.z_at(k, r);
            EXPECT_NEAR(az, e.w[r - 1] * e.z_at(i, r), tol) << "vector " << r << " row " << i;
        }
        for (int s = 1; s <= m; ++s) {
            double zz = 0.0;
            for (int k = 1; k <= n; ++k) zz += e.z_at(k, r) * e.z_at(k, s);
            EXPECT_NEAR(zz, r == s ? 1.0 : 0.0, tol) << "vectors " << r << ", " << s;
        }
    }
}

// Q diag(lambda) Q' with Q the reflection I - 2vv'/v'v.
Full with_spectrum(const std::vector<double>& lambda, const std::vector<double>& v, Full& q) {
    const int n = int(lambda.size());
    double vv = 0.0;
    for (double x : v) vv += x * x;
    q.assign(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) q[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j] / vv;
    Full a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) a[i][j] += q[i][k] * lambda[k] * q[j][k];
    return a;
}

TEST(FacEigen, OrderOneIsItsOwnEigenpair) {
    const Eigen e = decompose({{3.5}}, 1, 1);
    EXPECT_EQ(e.w[0], 3.5);
    EXPECT_EQ(e.z[0], 1.0);
    EXPECT_EQ(e.ierr, -7);
    EXPECT_EQ(e.nsmall, 0);
}

TEST(FacEigen, IdentitySplitsIntoUnitVectors) {
    const Full id{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const Eigen e = decompose(id, 1, 4);
    std::vector<int> used(4, 0);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(e.w[r - 1], 1.0);
        int nonzero = 0;
        for (int i = 1; i <= 4; ++i) {
            if (e.z_at(i, r) == 0.0) continue;
            ++nonzero;
            ++used[i - 1];
            EXPECT_EQ(std::fabs(e.z_at(i, r)), 1.0);
        }
        EXPECT_EQ(nonzero, 1) << "column " << r;
    }
    for (int u : used) EXPECT_EQ(u, 1);
    EXPECT_EQ(e.ierr, -7);
}

// Wilkinson's matrix W21+ (diagonal 10, 9, ..., 0, ..., 10, off-diagonal 1)
// is one unreduced block whose largest eigenvalues agree to about 1e-14: the
// second of the pair is moved apart and orthogonalised against the first.
TEST(FacEigen, NearlyEqualEigenvaluesInOneBlockGiveOrthogonalVectors) {
    const int n = 21;
    Full a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        a[i][i] = std::fabs(10.0 - i);
        if (i > 0) a[i][i - 1] = a[i - 1][i] = 1.0;
    }
    const Eigen e = decompose(a, 1, n);
    EXPECT_EQ(e.ierr, -7);
    EXPECT_NEAR(e.w[0], 10.746194182903393, 1e-12);
    EXPECT_NEAR(e.w[1], 10.746194182903322, 1e-12);
    for (int i = 1; i < n; ++i) EXPECT_GE(e.w[i - 1], e.w[i]);
    expect_eigenpairs(a, e, n, 1e-12);

    // The same with an exactly double eigenvalue: J + I of order 4 (5, 1, 1, 1).
    const Full j1{{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}};
    const Eigen f = decompose(j1, 1, 4);
    EXPECT_NEAR(f.w[0], 5.0, 1e-14);
    for (int r = 2; r <= 4; ++r) EXPECT_NEAR(f.w[r - 1], 1.0, 1e-14);
    expect_eigenpairs(j1, f, 4, 1e-13);
}

TEST(FacEigen, AscendingOrderCountsNegligibleEigenvalues) {
    Full q;
    const std::vector<double> lambda{0.0, 5e-9, 0.5, 2.0};
    const Full a = with_spectrum(lambda, {1.0, -2.0, 0.5, 3.0}, q);
    const Eigen e = decompose(a, -1, 1);
    EXPECT_EQ(e.ierr, -7);
    EXPECT_EQ(e.nsmall, 2);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e.w[i], lambda[i], 1e-14);
    // Three vectors: the two negligible ones, then the one wanted (0.5).
    expect_eigenpairs(a, e, 3, 1e-13);
    double dot = 0.0;
    for (int i = 1; i <= 4; ++i) dot += e.z_at(i, 3) * q[i - 1][2];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(e.z_at(i, 4), 7.0) << "fourth vector written";
}

TEST(FacEigen, RandomSymmetricMatrix) {
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 7;
    Full a(n, std::vector<double>(n));
    double trace = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) a[i][j] = a[j][i] = u(gen);
        trace += a[i][i];
    }
    const Eigen e = decompose(a, 1, n);
    EXPECT_EQ(e.ierr, -7);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += e.w[i];
        if (i > 0) {
            EXPECT_GE(e.w[i - 1], e.w[i]);
        }
    }
    EXPECT_NEAR(sum, trace, 1e-13);
    expect_eigenpairs(a, e, n, 1e-13);

    // Values only: nothing is written to Z.
    const Eigen v = decompose(a, 1, 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(v.w[i], e.w[i]);
    for (double z : v.z) EXPECT_EQ(z, 7.0);
}

// A checked run addresses every element through its view, an unchecked one
// through plain pointers: the same bits either way, in both orders.
TEST(FacEigen, CheckedAndUncheckedViewsGiveTheSameBits) {
    std::mt19937 gen(20261227);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 12;
    Full a(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) a[i][j] = a[j][i] = u(gen);
    Full w21(21, std::vector<double>(21, 0.0));
    for (int i = 0; i < 21; ++i) {
        w21[i][i] = std::fabs(10.0 - i);
        if (i > 0) w21[i][i - 1] = w21[i - 1][i] = 1.0;
    }
    for (const Full* m : {&a, &w21})
        for (int order : {1, -1}) {
            const Eigen c = decompose(*m, order, 5, true);
            const Eigen p = decompose(*m, order, 5, false);
            EXPECT_EQ(c.w, p.w);
            EXPECT_EQ(c.z, p.z);
            EXPECT_EQ(c.nsmall, p.nsmall);
            EXPECT_EQ(c.ierr, p.ierr);
        }
}

// A work array shorter than the order is read past its end: a host
// diagnostic in a checked run.
TEST(FacEigen, AShortWorkArrayIsAHostDiagnostic) {
    const Full a{{2.0, 0.5, 0.1}, {0.5, 1.0, 0.2}, {0.1, 0.2, 3.0}};
    EXPECT_THROW(decompose(a, 1, 3, true, true), quav::HostDiagnostic);
}

TEST(FacEigen, UncomputableInputFailsWithStatus5) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Eigen e = decompose({{1.0, 0.5, nan}, {0.5, 1.0, 0.2}, {nan, 0.2, 1.0}}, 1, 3);
    EXPECT_EQ(e.ierr, 5);
}

TEST(FacEigen, CopyCopiesNValues) {
    const std::vector<double> src = {1.5, -2.0, 3.0};
    std::vector<double> dst = {0.0, 0.0, 9.0};
    FACCOPY(checked_view(src), checked_view(dst), 2);
    EXPECT_EQ(dst[0], 1.5);
    EXPECT_EQ(dst[1], -2.0);
    EXPECT_EQ(dst[2], 9.0);
    FACCOPY(checked_view(src), checked_view(dst), 0);
    EXPECT_EQ(dst[2], 9.0);
}

}  // namespace
