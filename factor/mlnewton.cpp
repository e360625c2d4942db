// Newton step of the ULS, GLS and ML extraction.  The Hessian of the fit
// function with respect to x is built from the eigenvalues and eigenvectors
// of the last evaluation, exactly (all p eigenvectors) or approximately (the
// q = p - m residual ones); a variable with a too small Hessian diagonal is
// held and moves by a one-dimensional step; the step s solves H s = g; x
// becomes x - s.  The size of the step decides whether the next step uses
// the exact Hessian and whether the iteration has converged.
//
// In the evaluation's order the residual eigenvalues are j = 1 .. q and the
// factor eigenvalues k = q + 1 .. p.  With S_il = sum_k w_ik w_lk r_jk the
// exact Hessians are, summed over j (entries (i, l), l <= i):
//   ULS  4 [ w_ij w_lj x_i x_l S_il + delta_il (d_i - gamma_j / 2) w_ij^2 ],
//        r_jk = (gamma_j + gamma_k) / (gamma_j - gamma_k)
//   GLS  (d_i d_l A_il + S_il) w_ij w_lj + delta_il g_i, the eigenvectors
//        scaled by sqrt(gamma_j), r_jk = (gamma_j + gamma_k - 2) /
//        (gamma_j - gamma_k), 0 when the difference is below 1e-6
//   ML   w_ij w_lj S_il + delta_il (w_ij^2 - g_i), r_jk as GLS, unguarded
// and the approximate ones (sum_j w_ij w_lj)^2, times 4 x_i x_l for ULS.
#include <cmath>
#include <cstdint>

#include "factor/mlext.h"
#include "factor/numerics.h"
#include "host/primitives.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;
using fac::Raw;
using quav::View;

using namespace fac::ml;

// Tolerance of the factorisation of the Hessian.
constexpr double kSolveTolerance = 5.0e-13;
// Smallest Hessian diagonal by which a held variable's gradient is divided
// (1.0e-12 as a 32-bit real).
constexpr double kHeldFloor = 9.999999960041972e-13;

// What the Hessian steps read and write, as views or, in an unchecked run,
// as plain pointers (see factor/numerics.h).
template <template <class> class V>
struct Step {
    i32 method, p, m;
    V<double> OMEGA;
    V<double> H;
    V<const double> A;
    V<const double> d;
    V<const double> gamma;
    V<double> g;
    V<const double> x;
    V<double> a8;
    V<double> a9;
    V<double> a10;
    V<i32> a12;
};

bool any_checked(const Step<View>& s) {
    return fac::any_checked(s.OMEGA, s.H, s.A, s.d, s.gamma, s.g, s.x, s.a8, s.a9, s.a10, s.a12);
}

Step<Raw> unchecked(const Step<View>& s) {
    using fac::raw;
    return {s.method,   s.p,          s.m,       raw(s.OMEGA), raw(s.H),   raw(s.A),  raw(s.d),
            raw(s.gamma), raw(s.g), raw(s.x), raw(s.a8),    raw(s.a9), raw(s.a10), raw(s.a12)};
}

// The exact Hessian into H.  False when an element is not a finite number
// (equal residual and factor eigenvalues make a ratio's denominator zero):
// the step then falls back to the approximate Hessian.
template <template <class> class V>
bool exact_hessian(const Step<V>& s) {
    const i32 p = s.p, q = s.p - s.m;
    const i64 np = i64(p) * (p + 1) / 2;
    for (i64 e = 0; e < np; ++e) s.H[e] = 0.0;
    const V<double> r = s.a10;  // ratios of one j at positions q + 1 .. p
    for (i32 j = 1; j <= q; ++j) {
        const double gj = s.gamma[j - 1];
        for (i32 k = q + 1; k <= p; ++k) {
            const double gk = s.gamma[k - 1];
            const double diff = gj - gk;
            if (s.method == ULS)
                r[k - 1] = (gj + gk) / diff;
            else if (s.method == GLS)
                r[k - 1] = diff < 1.0e-06 ? 0.0 : (gj + gk - 2.0) / diff;
            else
                r[k - 1] = (gj + gk - 2.0) / diff;
        }
        for (i32 i = 1; i <= p; ++i) {
            const double wij = s.OMEGA[quav::colmajor(i, j, p)];
            for (i32 l = 1; l <= i; ++l) {
                const double wlj = s.OMEGA[quav::colmajor(l, j, p)];
                double S = 0.0;
                for (i32 k = q + 1; k <= p; ++k)
                    S += s.OMEGA[quav::colmajor(i, k, p)] * s.OMEGA[quav::colmajor(l, k, p)] * r[k - 1];
                double& h = s.H[quav::packed_lower(i, l)];
                if (s.method == ULS)
                    h += wij * wlj * s.x[i - 1] * s.x[l - 1] * S;
                else if (s.method == GLS)
                    h += (s.d[i - 1] * s.d[l - 1] * s.A[quav::packed_lower(i, l)] + S) * wij * wlj;
                else
                    h += wij * wlj * S;
            }
            if (s.method == ULS)
                s.H[quav::packed_lower(i, i)] += (s.d[i - 1] - gj * 0.5) * wij * wij;
            else if (s.method == ML)
                s.H[quav::packed_lower(i, i)] += wij * wij;
        }
    }
    if (s.method == ULS) {
        for (i64 e = 0; e < np; ++e) s.H[e] *= 4.0;
    } else {
        const double sign = s.method == GLS ? 1.0 : -1.0;
        for (i32 i = 1; i <= p; ++i) s.H[quav::packed_lower(i, i)] += sign * s.g[i - 1];
    }
    for (i64 e = 0; e < np; ++e)
        if (!std::isfinite(s.H[e])) return false;
    return true;
}

// The approximate Hessian into H.
template <template <class> class V>
void approximate_hessian(const Step<V>& s) {
    const i32 p = s.p, q = s.p - s.m;
    for (i32 i = 1; i <= p; ++i)
        for (i32 l = 1; l <= i; ++l) {
            double P = 0.0;
            for (i32 j = 1; j <= q; ++j) P += s.OMEGA[quav::colmajor(i, j, p)] * s.OMEGA[quav::colmajor(l, j, p)];
            double h = P * P;
            if (s.method == ULS) h *= 4.0 * s.x[i - 1] * s.x[l - 1];
            s.H[quav::packed_lower(i, l)] = h;
        }
}

// Holds every variable whose Hessian diagonal is at most the threshold: its
// row and column become those of the identity, and its position, diagonal
// and gradient go to the held list.  Returns the list's length.
template <template <class> class V>
i32 hold_variables(const Step<V>& s, double hess_threshold, bool& warn) {
    const i32 p = s.p;
    i32 n = 0;
    for (i32 i = 1; i <= p; ++i) {
        const double hii = s.H[quav::packed_lower(i, i)];
        if (!(hii <= hess_threshold)) continue;
        warn = true;
        s.a12[n] = i;
        s.a8[n] = hii;
        s.a9[n] = s.g[i - 1];
        ++n;
        for (i32 l = 1; l < i; ++l) s.H[quav::packed_lower(i, l)] = 0.0;
        for (i32 r = i + 1; r <= p; ++r) s.H[quav::packed_lower(r, i)] = 0.0;
        s.H[quav::packed_lower(i, i)] = 1.0;
    }
    return n;
}

void newton_step(i32 method, i32 p, i32 m, View<double> OMEGA, View<double> W, View<const double> A,
                 View<const double> d, View<const double> gamma, double step_threshold, double ECONV,
                 View<double> g, View<double> x, View<double> a7, View<double> a8, View<double> a9,
                 View<double> a10, View<i32> a12, double hess_threshold, double b, bool& cont, i32& newton,
                 i32& status, bool& warn) {
    const i32 q = p - m;
    const Step<View> s{method, p, m, OMEGA, W, A, d, gamma, g, x, a8, a9, a10, a12};
    const bool checked = any_checked(s);
    const Step<Raw> r = unchecked(s);

    // GLS works with the eigenvectors scaled by the square roots of their
    // eigenvalues; only the columns that the evaluation computed exist.
    if (method == GLS) {
        const i32 ncols = newton != 0 ? p : q;
        for (i32 j = 1; j <= ncols; ++j) {
            const double gj = gamma[j - 1];
            a9[j - 1] = gj > 0.0 ? std::sqrt(gj) : 0.0;
            for (i32 i = 1; i <= p; ++i) OMEGA[quav::colmajor(i, j, p)] *= a9[j - 1];
        }
    }

    bool solved = false;
    i32 nheld = 0;
    if (newton != 0) {
        // The gradient is kept in its own array: the ratios of the exact
        // Hessian fill array 10, and the fall-back needs the gradient intact.
        for (i32 i = 0; i < p; ++i) a7[i] = g[i];
        if (checked ? exact_hessian(s) : exact_hessian(r)) {
            nheld = checked ? hold_variables(s, hess_threshold, warn) : hold_variables(r, hess_threshold, warn);
            i32 st = 0;
            FACMLINV(p, W, g, kSolveTolerance, st);
            solved = st == 0;
        }
        if (!solved)
            for (i32 i = 0; i < p; ++i) g[i] = a7[i];
    }
    if (!solved) {
        if (checked)
            approximate_hessian(s);
        else
            approximate_hessian(r);
        nheld = checked ? hold_variables(s, hess_threshold, warn) : hold_variables(r, hess_threshold, warn);
        i32 st = 0;
        FACMLINV(p, W, g, kSolveTolerance, st);
        if (st != 0) {
            status = 4;
            return;
        }
    }

    // Held variables: their own gradient over their own Hessian diagonal.
    for (i32 n = 0; n < nheld; ++n) {
        const double hii = a8[n];
        g[a12[n] - 1] = hii >= kHeldFloor ? a9[n] / hii : 0.0;
    }

    for (i32 i = 0; i < p; ++i) {
        x[i] -= g[i];
        if (method == ULS) {
            // A step past 0 asks for a uniqueness below the boundary: x
            // goes to b here, whatever the step-size test below looks at.
            // (Left negative, x would give psi = x^2 of any size and yet
            // count as on the boundary ever after.)
            if (x[i] < 0.0) x[i] = b;
        } else {
            // psi between about 1e-12 and 0.999998.
            if (x[i] > -2.0e-06) x[i] = -2.0e-06;
            if (x[i] < -27.631) x[i] = -27.631;
        }
    }

    // Step size: a large step of a free variable asks for the approximate
    // Hessian next; the variables after it are not looked at.
    for (i32 i = 0; i < p; ++i) {
        if (x[i] <= b) {
            if (method == ULS) x[i] = b;
        } else if (std::fabs(g[i]) >= step_threshold) {
            newton = 0;
            return;
        }
    }
    // Convergence: every free variable moved by at most ECONVERGE.
    for (i32 i = 0; i < p; ++i) {
        if (x[i] <= b) continue;
        if (std::fabs(g[i]) > ECONV) {
            newton = m;
            return;
        }
    }
    cont = false;
}

}  // namespace

void FACMLF1(i32 p, i32 m, View<double> OMEGA, View<double> W, View<const double> A, View<const double> d,
             View<const double> gamma, double step_threshold, double ECONV, View<double> g, View<double> x,
             View<double> /*xacc*/, View<double> a7, View<double> a8, View<double> a9, View<double> a10,
             View<i32> a12, double hess_threshold, double b, bool& cont, i32& newton, i32& status, bool& warn) {
    newton_step(GLS, p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, a7, a8, a9, a10,
                a12, hess_threshold, b, cont, newton, status, warn);
}

void FACMLF2(i32 p, i32 m, View<double> OMEGA, View<double> W, View<const double> A, View<const double> d,
             View<const double> gamma, double step_threshold, double ECONV, View<double> g, View<double> x,
             View<double> /*xacc*/, View<double> a7, View<double> a8, View<double> a9, View<double> a10,
             View<i32> a12, double hess_threshold, double b, bool& cont, i32& newton, i32& status, bool& warn) {
    newton_step(ML, p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, a7, a8, a9, a10,
                a12, hess_threshold, b, cont, newton, status, warn);
}

void FACMLF3(i32 p, i32 m, View<double> OMEGA, View<double> W, View<const double> A, View<const double> d,
             View<const double> gamma, double step_threshold, double ECONV, View<double> g, View<double> x,
             View<double> /*xacc*/, View<double> a7, View<double> a8, View<double> a9, View<double> a10,
             View<i32> a12, double hess_threshold, double b, bool& cont, i32& newton, i32& status, bool& warn) {
    newton_step(ULS, p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, a7, a8, a9, a10,
                a12, hess_threshold, b, cont, newton, status, warn);
}

void FACMLINV(i32 n, View<double> H, View<double> g, double tol, i32& status) {
    status = 0;
    if (n < 1) {
        status = 1;
        return;
    }
    if (n == 1) {
        g[0] = H[0] != 0.0 ? g[0] / H[0] : 0.0;
        return;
    }
    double det = 0.0;
    FACSYMIN(H, n, det, tol, status);
    if (status != 0) return;
    // H = T'T, T upper triangular with T(k, j) at j(j-1)/2 + k.
    auto T = [H](i64 k, i64 j) { return H[j * (j - 1) / 2 + k - 1]; };
    for (i32 j = 1; j <= n; ++j) {  // T' y = g
        double sum = g[j - 1];
        for (i32 k = 1; k < j; ++k) sum -= T(k, j) * g[k - 1];
        const double t = T(j, j);
        g[j - 1] = t != 0.0 ? sum / t : 0.0;
    }
    for (i32 k = n; k >= 1; --k) {  // T s = y
        double sum = g[k - 1];
        for (i32 j = k + 1; j <= n; ++j) sum -= T(k, j) * g[j - 1];
        const double t = T(k, k);
        g[k - 1] = t != 0.0 ? sum / t : 0.0;
    }
}

