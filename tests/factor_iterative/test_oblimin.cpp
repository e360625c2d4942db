// Direct oblimin rotation against an independent gradient-projection
// minimisation of the same criterion (reference.R), the identities of every
// oblique solution (structure = pattern x factor correlations, unit
// diagonal, the reproduced common part unchanged), a solution known in
// closed form, and every way the rotation ends.  Also the cubic root finder.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "factor/iterative.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/view.h"
#include "host/runtime.h"
#include "host/workspace.h"
#include "reference_values.h"

namespace {

// A checked view of a whole vector: an element outside is a host diagnostic.
quav::View<double> view(std::vector<double>& v) {
    return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}


using Vec = std::vector<double>;

struct Rotation {
    int p, m;
    Vec L0, P, PHI, S, v, h, d, g;
    std::int32_t iter = -1, status = 0;
    double crit = -1.0;
    double pat(int i, int j) const { return P[std::size_t(j - 1) * p + i - 1]; }
    double str(int i, int j) const { return S[std::size_t(j - 1) * p + i - 1]; }
    double l0(int i, int j) const { return L0[std::size_t(j - 1) * p + i - 1]; }
    double phi(int i, int j) const {
        if (i < j) std::swap(i, j);
        return PHI[std::size_t(i) * (i - 1) / 2 + j - 1];
    }
};

constexpr double kUnset = -12345.0;

Rotation oblimin(const Vec& l0, int p, int m, double delta, int kaiser, int iterate, double rconv) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    static Workspace ws(1 << 16);
    Rotation r{p, m, l0, Vec(std::size_t(p) * m, kUnset), Vec(std::size_t(m) * (m + 1) / 2, kUnset),
               Vec(std::size_t(p) * m, kUnset), Vec(m), Vec(p), Vec(m), Vec(p)};
    FACOBLIM(ws, view(r.P), view(r.PHI), view(r.v), view(r.h), view(r.d), view(r.g), p, m, view(r.L0),
             view(r.S), iterate, r.iter, rconv, r.crit, delta, kaiser, r.status);
    EXPECT_EQ(r.L0, l0) << "the unrotated loadings must not change";
    return r;
}

Vec harman_l0() { return Vec(std::begin(ref::L0), std::end(ref::L0)); }

// Identities of a converged oblique solution.
void expect_identities(const Rotation& r, double tol) {
    for (int j = 1; j <= r.m; ++j) EXPECT_NEAR(r.phi(j, j), 1.0, 1e-12);
    for (int i = 1; i <= r.p; ++i)
        for (int j = 1; j <= r.m; ++j) {
            double s = 0.0;
            for (int l = 1; l <= r.m; ++l) s += r.pat(i, l) * r.phi(l, j);
            EXPECT_NEAR(r.str(i, j), s, 1e-13) << "structure = pattern x factor correlations";
        }
    // P PHI P' = L0 L0': the rotation leaves the reproduced correlations.
    for (int a = 1; a <= r.p; ++a)
        for (int b = 1; b <= a; ++b) {
            double pp = 0.0, ll = 0.0;
            for (int j = 1; j <= r.m; ++j) {
                ll += r.l0(a, j) * r.l0(b, j);
                for (int k = 1; k <= r.m; ++k) pp += r.pat(a, j) * r.phi(j, k) * r.pat(b, k);
            }
            EXPECT_NEAR(pp, ll, tol) << a << "," << b;
        }
}

// The oblimin criterion of the (row-normalised when kaiser) pattern:
// sum over ordered pairs j != k of sum_i P_ij^2 P_ik^2 - w v_j v_k.
double criterion(const Rotation& r, double delta, bool kaiser) {
    const double w = delta / r.p;
    std::vector<double> v(r.m, 0.0);
    double f = 0.0;
    for (int i = 1; i <= r.p; ++i) {
        double g = 0.0;
        for (int j = 1; j <= r.m; ++j) g += r.l0(i, j) * r.l0(i, j);
        g = kaiser ? std::sqrt(g) : 1.0;
        for (int j = 1; j <= r.m; ++j) {
            const double x = r.pat(i, j) / g;
            v[j - 1] += x * x;
            for (int k = 1; k <= r.m; ++k) {
                if (k == j) continue;
                const double y = r.pat(i, k) / g;
                f += x * x * y * y;
            }
        }
    }
    for (int j = 0; j < r.m; ++j)
        for (int k = 0; k < r.m; ++k)
            if (j != k) f -= w * v[j] * v[k];
    return f;
}

TEST(Oblimin, MatchesGradientProjectionOnHarman8) {
    struct Case {
        double delta;
        int kaiser;
        const double* P;
        const double* PHI;
        double F;
    };
    const Case cases[] = {
        {0.0, 1, ref::OBL_D0_P, ref::OBL_D0_PHI, ref::OBL_D0_F},
        {-0.5, 1, ref::OBL_DM05_P, ref::OBL_DM05_PHI, ref::OBL_DM05_F},
        {0.0, 0, ref::OBL_D0_NOK_P, ref::OBL_D0_NOK_PHI, ref::OBL_D0_NOK_F},
        {0.3, 1, ref::OBL_D03_P, ref::OBL_D03_PHI, ref::OBL_D03_F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta << " kaiser " << c.kaiser);
        const Rotation r = oblimin(harman_l0(), 8, 3, c.delta, c.kaiser, 100000, 1e-14);
        ASSERT_EQ(r.status, 0);
        // Neither reflected nor reordered: the columns keep the order and
        // signs of the start, as the reference's do.  The tolerance is the
        // reference's own accuracy (its projected gradient ended below 1e-7).
        for (int k = 0; k < 24; ++k) EXPECT_NEAR(r.P[k], c.P[k], 1e-6) << k;
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(r.PHI[k], c.PHI[k], 1e-6) << k;
        EXPECT_NEAR(criterion(r, c.delta, c.kaiser), c.F, 1e-9);
        expect_identities(r, 1e-12);
    }
}

TEST(Oblimin, QuartiminOfPrincipalAxisLoadings) {
    const Vec l0(std::begin(ref::PAF_TIGHT_L), std::end(ref::PAF_TIGHT_L));
    const Rotation r = oblimin(l0, 8, 2, 0.0, 1, 100000, 1e-14);
    ASSERT_EQ(r.status, 0);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(r.P[k], ref::OBL_PAF_P[k], 2e-6) << k;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.PHI[k], ref::OBL_PAF_PHI[k], 2e-6) << k;
}

TEST(Oblimin, DefaultCriteriaConvergeWithinTheLimit) {
    const Rotation r = oblimin(harman_l0(), 8, 3, 0.0, 1, 25, 1e-5);
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(r.iter, 1);
    EXPECT_LE(r.iter, 25);
    EXPECT_GE(r.crit, 0.0);
    EXPECT_LE(r.crit, 1e-5) << "the convergence value is relative to the start";
    expect_identities(r, 1e-12);
    for (int k = 0; k < 24; ++k) EXPECT_NEAR(r.P[k], ref::OBL_D0_P[k], 1e-2);
}

TEST(Oblimin, RecoversExactSimpleStructure) {
    // Pattern with one non-zero loading per row and factor correlation 0.4,
    // handed over as orthogonal loadings P U O (U U' = PHI, O a rotation by
    // 30 degrees).  The quartimin criterion is 0 only there.
    const int p = 6, m = 2;
    const double pt[p][m] = {{0.8, 0}, {0.7, 0}, {0.6, 0}, {0, 0.8}, {0, 0.7}, {0, 0.6}};
    const double rho = 0.4, c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const double U[2][2] = {{1, 0}, {rho, std::sqrt(1 - rho * rho)}};
    const double O[2][2] = {{c, -s}, {s, c}};
    Vec l0(p * m);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < m; ++j) {
            double x = 0.0;
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < m; ++b) x += pt[i][a] * U[a][b] * O[b][j];
            l0[std::size_t(j) * p + i] = x;
        }
    for (int kaiser : {0, 1}) {
        const Rotation r = oblimin(l0, p, m, 0.0, kaiser, 1000, 1e-12);
        ASSERT_EQ(r.status, 0);
        // Factor order and signs are whatever the rotation reached.
        const bool swapped = std::fabs(r.pat(1, 2)) > std::fabs(r.pat(1, 1));
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j <= m; ++j) {
                const int jj = swapped ? 3 - j : j;
                EXPECT_NEAR(std::fabs(r.pat(i, jj)), pt[i - 1][j - 1], 1e-6) << i << "," << j;
            }
        EXPECT_NEAR(std::fabs(r.phi(1, 2)), rho, 1e-6);
        expect_identities(r, 1e-12);
    }
}

TEST(Oblimin, IterationLimitLeavesNoStructure) {
    const Rotation r = oblimin(harman_l0(), 8, 3, 0.0, 1, 1, 1e-5);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.iter, 1);
    EXPECT_GT(r.crit, 1e-5);
    for (double x : r.S) EXPECT_EQ(x, kUnset);
    // The pattern stays normalized; each row then has unit length in the
    // metric of the factor correlations.
    for (int i = 1; i <= 8; ++i) {
        double q = 0.0;
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) q += r.pat(i, j) * r.phi(j, k) * r.pat(i, k);
        EXPECT_NEAR(q, 1.0, 1e-12);
    }
}

TEST(Oblimin, LimitOnAPatternElementIsStatus2) {
    const double saved = CMNMCH.MCH00B8;
    CMNMCH.MCH00B8 = 1e-3;
    std::ostringstream out;
    quav::set_progress_stream(&out);
    ODOMTR(" ", 1, -1);
    const Rotation r = oblimin(harman_l0(), 8, 3, 0.0, 1, 25, 1e-5);
    quav::set_progress_stream(nullptr);
    CMNMCH.MCH00B8 = saved;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.iter, 1);
    for (double x : r.S) EXPECT_EQ(x, kUnset);
    EXPECT_NE(out.str().find("Rot Iter 1"), std::string::npos);
    EXPECT_EQ(out.str().back(), '\r') << "progress cleared";
}

TEST(Oblimin, ZeroFactorColumnStaysFinite) {
    Vec l0 = harman_l0();
    for (int i = 0; i < 8; ++i) l0[16 + i] = 0.0;
    const Rotation r = oblimin(l0, 8, 3, 0.0, 1, 25, 1e-5);
    EXPECT_EQ(r.status, 0);
    for (double x : r.P) EXPECT_TRUE(std::isfinite(x));
    for (double x : r.PHI) EXPECT_TRUE(std::isfinite(x));
    expect_identities(r, 1e-12);
}

TEST(Oblimin, ZeroLoadingsConvergeAtOnce) {
    const Rotation r = oblimin(Vec(8 * 3, 0.0), 8, 3, 0.0, 1, 25, 1e-5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.iter, 1);
    for (double x : r.P) EXPECT_EQ(x, 0.0);
    for (double x : r.S) EXPECT_EQ(x, 0.0);
}

TEST(Oblimin, CubicRoots) {
    struct Case {
        double a, b, e, root;
    };
    // (t-1)(t-2)(t-4): the start lies beyond the turning point nearer the
    // outer root; t^3 + t + 1 has one real root; t^3 has the root 0.
    const Case cases[] = {{-7, 14, -8, 4.0}, {0, 1, 1, -0.68232780382801932}, {0, 0, 0, 0.0}};
    for (const Case& c : cases) {
        double t = 99.0;
        FACOBROO(c.a, c.b, c.e, t);
        EXPECT_NEAR(t, c.root, 1e-9) << c.a << " " << c.b << " " << c.e;
        const double f = ((t + c.a) * t + c.b) * t + c.e;
        EXPECT_LE(std::fabs(f), (std::fabs(c.a) + std::fabs(c.b) + std::fabs(c.e)) * 1e-5);
    }
}

}  // namespace
