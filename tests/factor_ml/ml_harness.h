// Shared set-up of the ULS, GLS and ML extraction tests: the arrays the
// extraction driver hands over, a whole extraction (iteration and final
// solution) on a packed correlation matrix, and loadings comparison up to
// column order and sign.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "factor/mlext.h"
#include "factor/numerics.h"
#include "host/view.h"
#include "host/workspace.h"

namespace mltest {

// Checked views of whole vectors: an element outside is a host diagnostic.
inline quav::View<double> view(std::vector<double>& v) {
    return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
inline quav::View<const double> view(const std::vector<double>& v) {
    return quav::View<const double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
inline quav::View<std::int32_t> view(std::vector<std::int32_t>& v) {
    return quav::View<std::int32_t>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

using Vec = std::vector<double>;
using i32 = std::int32_t;

enum : i32 { ULS = 1, GLS = 2, ML = 3 };

inline std::size_t pk(int i, int l) {  // 0-based position of (i, l), 1-based, either order
    if (i < l) std::swap(i, l);
    return std::size_t(i) * (i - 1) / 2 + l - 1;
}

inline Workspace& workspace() {
    static Workspace ws(1u << 20);
    return ws;
}

// The analysis arrays of one extraction of p variables, filled with a value
// that shows up should a routine read what it has not written.
struct Arrays {
    int p;
    Vec omega, W, d, gamma, g, x, xacc, a7, a8, a9, a10, a11, a14, a17, a18;
    std::vector<i32> a12;
    explicit Arrays(int p_)
        : p(p_), omega(std::size_t(p_) * p_, 1e30), W(std::size_t(p_) * (p_ + 1) / 2, 1e30),
          d(p_, 1e30), gamma(p_, 1e30), g(p_, 1e30), x(p_, 1e30), xacc(p_, 1e30),
          a7(p_, 1e30), a8(p_, 1e30), a9(p_, 1e30), a10(p_, 1e30), a11(p_, 1e30),
          a14(p_, 1e30), a17(p_, 1e30), a18(p_, 1e30), a12(p_, -7) {}
};

struct Result {
    i32 status = -1, iter = -1;
    double crit = -9.0, F = -9.0, chisq = -9.0;
    Vec loadings;  // p x m, column by column
    Vec gamma;     // eigenvalues (ULS) or sums of squared loadings
    Vec comm;      // communalities
    Vec start;     // the accepted point of the first evaluation (ITERATE 1)
};

// The matrix the fit is computed from: R (ULS) or its inverse.
inline Vec fit_matrix(i32 method, const Vec& R, int p) {
    if (method == ULS) return R;
    Vec Ri(R.size());
    double det = 0.0;
    i32 ier = -1;
    FACINVSM(p, view(R), view(Ri), det, 1e-08, ier);
    EXPECT_EQ(ier, 0);
    return Ri;
}

// FACMLITR, then FACMLFIN when the status is 0 or 1, as the extraction
// driver calls them.
inline Result extract(i32 method, const Vec& R, int p, int m, double econv, i32 iterate,
                      double ncases, Arrays* keep = nullptr) {
    const Vec A = fit_matrix(method, R, p);
    Arrays a(p);
    Result r;
    FACMLITR(workspace(), method, p, m, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), r.F,
             view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8), view(a.a9), view(a.a12), view(a.a10),
             view(a.a11), view(a.a14), view(a.a17), view(a.a18), iterate, r.iter, econv, r.crit, r.status);
    r.start = a.xacc;
    if (r.status == 0 || r.status == 1) {
        FACMLFIN(method, p, m, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), r.F, view(a.g),
                 view(a.xacc), view(a.a8), view(a.a9), view(a.a10), view(a.a11), view(a.a14), view(a.a17),
                 view(a.a18), ncases, r.chisq, r.status);
        r.loadings.assign(a.omega.begin(), a.omega.begin() + std::size_t(p) * m);
        r.gamma = a.gamma;
        r.comm = a.d;
    }
    if (keep != nullptr) *keep = a;
    return r;
}

// Each reference column matches one of ours up to sign.
inline void expect_loadings(const Vec& ours, const double* ref, int p, int m, double tol) {
    std::vector<bool> used(m, false);
    for (int jr = 0; jr < m; ++jr) {
        int best = -1;
        double best_dot = -1.0, sign = 1.0;
        for (int j = 0; j < m; ++j) {
            if (used[j]) continue;
            double dot = 0.0;
            for (int i = 0; i < p; ++i) dot += ours[std::size_t(j) * p + i] * ref[jr * p + i];
            if (std::fabs(dot) > best_dot) {
                best_dot = std::fabs(dot);
                best = j;
                sign = dot < 0.0 ? -1.0 : 1.0;
            }
        }
        ASSERT_GE(best, 0);
        used[best] = true;
        for (int i = 0; i < p; ++i)
            EXPECT_NEAR(sign * ours[std::size_t(best) * p + i], ref[jr * p + i], tol)
                << "reference factor " << jr + 1 << " variable " << i + 1;
    }
}

}  // namespace mltest
