// Orthomax rotations against independently computed rotations (reference.R),
// and the invariants of every orthogonal rotation: communalities unchanged,
// an orthogonal transformation with L = L0 T, reflected and ordered factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "factor/numerics.h"
#include "harman8.h"
#include "host/diag.h"
#include "host/view.h"
#include "host/runtime.h"
#include "host/workspace.h"

namespace {

// A checked view of a whole vector: an element outside is a host diagnostic.
quav::View<double> view(std::vector<double>& v) {
    return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}


using Vec = std::vector<double>;
constexpr int P = harman8::P;
constexpr int M = harman8::M;

struct Rotation {
    int p, m;
    Vec L0, h, L, T, s2, s4, a;
    std::int32_t iter = -1, status = 0;
    double crit = -1.0;
    double l(int i, int j) const { return L[std::size_t(j - 1) * p + i - 1]; }
    double l0(int i, int j) const { return L0[std::size_t(j - 1) * p + i - 1]; }
    double t(int i, int j) const { return T[std::size_t(i - 1) * m + j - 1]; }
};

Rotation rotate(int code, const Vec& l0, int p, int m, int kaiser, int iterate, double rconv) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    static quav::Workspace ws(1 << 20);
    Rotation r;
    r.p = p;
    r.m = m;
    r.L0 = l0;
    r.h.assign(p, 0.0);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < m; ++j) r.h[i] += l0[std::size_t(j) * p + i] * l0[std::size_t(j) * p + i];
    r.L.assign(std::size_t(p) * m, 0.0);
    r.T.assign(std::size_t(m) * m, 0.0);
    r.s2.assign(m, 0.0);
    r.s4.assign(m, 0.0);
    r.a.assign(p, 0.0);
    const Vec before = l0;
    FACORTHO(ws, code, view(r.T), view(r.L), view(r.s2), view(r.s4), view(r.h), view(r.a), view(r.L0), p, m,
             iterate, r.iter, rconv, r.crit, kaiser, r.status);
    EXPECT_EQ(r.L0, before) << "the unrotated loadings must not change";
    return r;
}

Vec harman_l0() { return Vec(std::begin(harman8::L0), std::end(harman8::L0)); }

// The invariants every rotation result must show.
void expect_invariants(const Rotation& r, double tol) {
    for (int i = 1; i <= r.m; ++i)
        for (int j = 1; j <= r.m; ++j) {
            double tt = 0.0;
            for (int k = 1; k <= r.m; ++k) tt += r.t(k, i) * r.t(k, j);
            EXPECT_NEAR(tt, i == j ? 1.0 : 0.0, tol) << "T'T at " << i << ", " << j;
        }
    for (int i = 1; i <= r.p; ++i) {
        EXPECT_NEAR(r.a[i - 1], r.h[i - 1], tol) << "communality " << i;
        for (int j = 1; j <= r.m; ++j) {
            double lt = 0.0;
            for (int k = 1; k <= r.m; ++k) lt += r.l0(i, k) * r.t(k, j);
            EXPECT_NEAR(r.l(i, j), lt, tol) << "L0 T at " << i << ", " << j;
        }
    }
    for (int j = 1; j <= r.m; ++j) {
        double sum = 0.0, ss = 0.0;
        for (int i = 1; i <= r.p; ++i) {
            sum += r.l(i, j);
            ss += r.l(i, j) * r.l(i, j);
        }
        EXPECT_GE(sum, 0.0) << "factor " << j;
        EXPECT_NEAR(r.s2[j - 1], ss, tol);
        if (j > 1) {
            EXPECT_GE(r.s2[j - 2], r.s2[j - 1]);
        }
    }
}

// Each reference column matches a column of the result up to its sign (the
// closest one; the reference need not be ordered or reflected).
void expect_same_factors(const Rotation& r, const double* ref, double tol) {
    std::vector<bool> used(r.m, false);
    for (int c = 1; c <= r.m; ++c) {
        int best = 0;
        double best_sign = 1.0, best_diff = INFINITY;
        for (int j = 1; j <= r.m; ++j)
            for (double sign : {1.0, -1.0}) {
                double diff = 0.0;
                for (int i = 1; i <= r.p; ++i)
                    diff = std::fmax(diff, std::fabs(sign * ref[(c - 1) * r.p + i - 1] - r.l(i, j)));
                if (diff < best_diff) {
                    best = j;
                    best_sign = sign;
                    best_diff = diff;
                }
            }
        EXPECT_FALSE(used[best - 1]) << "two reference factors match factor " << best;
        used[best - 1] = true;
        for (int i = 1; i <= r.p; ++i)
            EXPECT_NEAR(best_sign * ref[(c - 1) * r.p + i - 1], r.l(i, best), tol)
                << "reference factor " << c << " variable " << i;
    }
}

struct Case {
    const char* name;
    int code, kaiser;
    const double* reference;
    const double* second_reference;  // stats::varimax, looser convergence
};

TEST(FacOrtho, MatchesIndependentRotations) {
    const Case cases[] = {
        {"VARIMAX", 1, 1, harman8::VARIMAX, harman8::VARIMAX_STATS},
        {"VARIMAX NOKAISER", 1, 0, harman8::VARIMAX_NOKAISER, harman8::VARIMAX_NOKAISER_STATS},
        {"QUARTIMAX", 3, 1, harman8::QUARTIMAX, nullptr},
        {"EQUAMAX", 2, 1, harman8::EQUAMAX, nullptr},
        {"code 9 is VARIMAX", 9, 1, harman8::VARIMAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quav::reset_atnjmp_calls();
        const Rotation r = rotate(c.code, harman_l0(), P, M, c.kaiser, 100, 1e-13);
        EXPECT_EQ(r.status, 0);
        EXPECT_LE(r.crit, 1e-13);
        EXPECT_GT(r.iter, 2);
        EXPECT_EQ(quav::atnjmp_calls(), r.iter) << "one interrupt poll per iteration";
        expect_invariants(r, 1e-12);
        expect_same_factors(r, c.reference, 1e-7);
        if (c.second_reference) expect_same_factors(r, c.second_reference, 1e-5);
    }
}

TEST(FacOrtho, DefaultCriterionStopsEarlyButClose) {
    const Rotation r = rotate(1, harman_l0(), P, M, 1, 25, 1e-05);
    EXPECT_EQ(r.status, 0);
    EXPECT_LE(r.crit, 1e-05);
    expect_invariants(r, 1e-12);
    expect_same_factors(r, harman8::VARIMAX, 1e-3);
}

TEST(FacOrtho, IterationLimit) {
    // ITERATE 1 allows no sweep: status 1, the loadings only reflected and ordered.
    const Rotation one = rotate(1, harman_l0(), P, M, 1, 1, 1e-05);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.iter, 1);
    expect_invariants(one, 1e-12);
    for (int i = 1; i <= M; ++i)
        for (int j = 1; j <= M; ++j) EXPECT_EQ(std::fabs(one.t(i, j)), i == j ? 1.0 : 0.0);

    // ITERATE 3: two sweeps, then the limit.
    const Rotation three = rotate(2, harman_l0(), P, M, 1, 3, 1e-13);
    EXPECT_EQ(three.status, 1);
    EXPECT_EQ(three.iter, 3);
    EXPECT_GT(three.crit, 1e-13);
    expect_invariants(three, 1e-12);
}

TEST(FacOrtho, ZeroLoadingsAndZeroCommunalities) {
    const Rotation zero = rotate(1, Vec(4 * 2, 0.0), 4, 2, 1, 25, 1e-05);
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.iter, 1);
    EXPECT_EQ(zero.L, Vec(8, 0.0));
    EXPECT_EQ(zero.T, Vec({1.0, 0.0, 0.0, 1.0}));

    // A variable with communality 0 keeps a zero row and takes no part in
    // the normalisation; the others rotate as without it.
    Vec l0 = harman_l0();
    Vec with_zero;
    for (int j = 0; j < M; ++j) {
        with_zero.insert(with_zero.end(), l0.begin() + j * P, l0.begin() + (j + 1) * P);
        with_zero.push_back(0.0);
    }
    const Rotation r = rotate(1, with_zero, P + 1, M, 1, 100, 1e-13);
    EXPECT_EQ(r.status, 0);
    expect_invariants(r, 1e-12);
    for (int j = 1; j <= M; ++j) EXPECT_EQ(r.l(P + 1, j), 0.0);
    // The extra row changes p, which moves the VARIMAX optimum (its angle has
    // gamma/p terms); the QUARTIMAX angle has none, so its result is that of
    // the eight variables alone.
    const Rotation q = rotate(3, with_zero, P + 1, M, 1, 100, 1e-13);
    Rotation q8 = q;
    q8.p = P;
    q8.L.clear();
    for (int j = 0; j < M; ++j)
        q8.L.insert(q8.L.end(), q.L.begin() + j * (P + 1), q.L.begin() + j * (P + 1) + P);
    expect_same_factors(q8, harman8::QUARTIMAX, 1e-7);
}

}  // namespace
