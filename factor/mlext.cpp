// ULS, GLS and ML extraction: the iteration over the uniquenesses, the two
// function evaluators with their step halving, and the final loadings with
// the chi-square of the test of fit.
//
// The fit functions are those of the eigenvalues of one symmetric matrix:
//   GLS, ML  Psi^1/2 R^-1 Psi^1/2, eigenvalues descending, the first
//            q = p - m (the largest) are the residual ones;
//            GLS F = 1/2 sum (gamma_j - 1)^2,
//            ML  F = sum (1/gamma_j + ln gamma_j) - q;
//   ULS      R - Psi, eigenvalues ascending, the first q (the smallest) are
//            the residual ones; F = 1/2 sum gamma_j^2.
// The parameters are x_i = ln psi_i (GLS, ML) or sqrt(psi_i) (ULS), so that
// every x gives a positive (GLS, ML) or non-negative (ULS) uniqueness.
#include "factor/mlext.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "factor/numerics.h"
#include "host/primitives.h"
#include "host/blocks.h"
#include "host/messages.h"
#include "host/runtime.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;
using quav::View;

using namespace fac::ml;


// The eigen decomposition wants p 32-bit integers for its submatrix tags.
// The gradient array is not needed while the decomposition runs (it is
// formed from the decomposition's results afterwards), so its storage holds
// them; it has room for 2p integers.
inline View<i32> tags_in(View<double> g) { return fac_as_integers(g); }

// The GLS and ML matrix Psi^1/2 A Psi^1/2 (A = R^-1) into W, with
// d_i = sqrt(psi_i) = exp(x_i / 2).
void scaled_inverse(i32 p, View<const double> A, View<const double> x, View<double> W, View<double> d) {
    for (i32 i = 1; i <= p; ++i) d[i - 1] = std::exp(x[i - 1] * 0.5);
    for (i32 i = 1; i <= p; ++i)
        for (i32 l = 1; l <= i; ++l) W[quav::packed_lower(i, l)] = d[i - 1] * d[l - 1] * A[quav::packed_lower(i, l)];
}

// The ULS reduced matrix R - Psi into W, with d_i = psi_i = x_i^2.
void reduced_matrix(i32 p, View<const double> A, View<const double> x, View<double> W, View<double> d) {
    const i64 np = i64(p) * (p + 1) / 2;
    for (i64 e = 0; e < np; ++e) W[e] = A[e];
    for (i32 i = 1; i <= p; ++i) {
        d[i - 1] = x[i - 1] * x[i - 1];
        W[quav::packed_lower(i, i)] -= d[i - 1];
    }
}

// Accepts x when the function did not rise; otherwise halves x back toward
// the last accepted point.  Returns true when the evaluation is finished
// (accepted, or status 2 after too many halvings).
bool accept_or_halve(i32 p, double F, double& Fprev, View<double> x, View<double> xacc, i32& h,
                     i32 halving_limit, i32& status) {
    // A function value that is not a number fails this test as well.
    if (Fprev - F >= 0.0) {
        Fprev = F;
        for (i32 i = 0; i < p; ++i) xacc[i] = x[i];
        return true;
    }
    if (++h > halving_limit) {
        status = 2;
        return true;
    }
    for (i32 i = 0; i < p; ++i) x[i] = (x[i] + xacc[i]) * 0.5;
    return false;
}

}  // namespace

void FACMLEV1(i32 p, i32 m, View<const double> A, View<double> OMEGA, View<double> W, View<double> d,
              View<double> gamma, double& Fprev, i32 method, View<double> g, View<double> x, View<double> xacc,
              View<double> a7, View<double> a8, View<double> a9, View<double> a10, View<double> a11,
              View<double> a14, View<double> a17, View<double> a18, i32 newton, i32 halving_limit, i32& status) {
    const i32 q = p - m;
    const i32 nv = newton != 0 ? p : q;
    const i32 np = p * (p + 1) / 2;
    const View<double> t = a7;
    i32 h = 0;
    for (;;) {
        scaled_inverse(p, A, x, W, d);
        i32 ierr = 0;
        i32 nsmall = 0;
        FACEIGEN(p, np, 1, nv, W, gamma, OMEGA, a8, a9, a10, a11, a14, a17, a18, a7, tags_in(g),
                 ierr, nsmall);
        if (ierr != 0) {
            status = 5;
            return;
        }

        double F = 0.0;
        if (method == GLS) {
            for (i32 j = 1; j <= q; ++j) {
                const double gj = gamma[j - 1];
                F += (gj - 1.0) * (gj - 1.0);
                t[j - 1] = (gj - 1.0) * gj;
            }
            F *= 0.5;
        } else {
            // The matrix is positive definite whenever R^-1 is; a residual
            // eigenvalue that is not positive leaves the function undefined,
            // and the point is refused like one where the function rose.
            for (i32 j = 1; j <= q; ++j) {
                const double gj = gamma[j - 1];
                if (!(gj > 0.0)) {
                    F = std::numeric_limits<double>::infinity();
                    t[j - 1] = 1.0;
                    continue;
                }
                F += 1.0 / gj + std::log(gj);
                t[j - 1] = 1.0 - 1.0 / gj;
            }
            F -= q;
        }

        for (i32 i = 1; i <= p; ++i) {
            double s = 0.0;
            for (i32 j = 1; j <= q; ++j) {
                const double w = OMEGA[quav::colmajor(i, j, p)];
                s += t[j - 1] * w * w;
            }
            g[i - 1] = s;
        }

        if (accept_or_halve(p, F, Fprev, x, xacc, h, halving_limit, status)) return;
    }
}

void FACMLEV2(i32 p, i32 m, View<const double> A, View<double> OMEGA, View<double> W, View<double> d,
              View<double> gamma, double& Fprev, View<double> g, View<double> x, View<double> xacc,
              View<double> a7, View<double> a8, View<double> a9, View<double> a10, View<double> a11,
              View<double> a14, View<double> a17, View<double> a18, i32 newton, i32 halving_limit, i32& status) {
    const i32 q = p - m;
    const i32 nv = newton != 0 ? p : q;
    const i32 np = p * (p + 1) / 2;
    i32 h = 0;
    for (;;) {
        reduced_matrix(p, A, x, W, d);
        i32 ierr = 0;
        i32 nsmall = 0;
        FACEIGEN(p, np, -1, nv, W, gamma, OMEGA, a8, a9, a10, a11, a14, a17, a18, a7, tags_in(g),
                 ierr, nsmall);
        if (ierr != 0) {
            status = 5;
            return;
        }

        double F = 0.0;
        for (i32 j = 1; j <= q; ++j) F += gamma[j - 1] * gamma[j - 1];
        F *= 0.5;

        for (i32 i = 1; i <= p; ++i) {
            double s = 0.0;
            for (i32 j = 1; j <= q; ++j) {
                const double w = OMEGA[quav::colmajor(i, j, p)];
                s += gamma[j - 1] * w * w;
            }
            g[i - 1] = -2.0 * x[i - 1] * s;
        }

        if (accept_or_halve(p, F, Fprev, x, xacc, h, halving_limit, status)) return;
    }
}

void FACMLITR(Workspace& ws, i32 method, i32 p, i32 m, quav::View<const double> A, quav::View<double> OMEGA,
              quav::View<double> W, quav::View<double> d, quav::View<double> gamma, double& Fprev,
              quav::View<double> g, quav::View<double> x, quav::View<double> xacc, quav::View<double> a7,
              quav::View<double> a8, quav::View<double> a9, quav::View<i32> a12, quav::View<double> a10,
              quav::View<double> a11, quav::View<double> a14, quav::View<double> a17, quav::View<double> a18,
              i32 ITERATE, i32& ITER, double ECONV, double& CRIT, i32& status) {
    constexpr double step_threshold = 0.1;
    constexpr double hess_threshold = 0.05;
    constexpr i32 halving_limit = 25;
    i32 newton = 0;
    bool cont = true;
    bool warn = false;
    status = 0;
    Fprev = CMNMCH.MCHBIG;

    // Boundary level of x: a uniqueness of at most ECONVERGE.
    const double b = method == ULS ? std::sqrt(ECONV) : std::log(ECONV);

    // Start: psi_i = (1 - m/2p) / a_ii, real arithmetic.
    const double s = 1.0 - double(m) / (2.0 * double(p));
    for (i32 i = 1; i <= p; ++i) {
        const double a = A[quav::packed_lower(i, i)];
        xacc[i - 1] = 0.0;
        if (!(a > 0.0)) {
            // A zero diagonal (a negative one cannot come from a matrix that
            // was inverted) gives no start from the matrix.
            x[i - 1] = 0.6;
        } else {
            const double psi = s / a;
            x[i - 1] = method == ULS ? std::sqrt(psi) : std::log(psi);
        }
    }

    const char* caption = method == ULS ? "ULS Iter" : method == GLS ? "GLS Iter" : "ML Iter";
    const i32 caption_length = method == ML ? 7 : 8;

    for (i32 k = 1;; ++k) {
        ATNJMP(ws);
        ITER = k;
        if (method == ULS)
            FACMLEV2(p, m, A, OMEGA, W, d, gamma, Fprev, g, x, xacc, a7, a8, a9, a10, a11, a14, a17, a18, newton,
                     halving_limit, status);
        else
            FACMLEV1(p, m, A, OMEGA, W, d, gamma, Fprev, method, g, x, xacc, a7, a8, a9, a10, a11, a14, a17, a18,
                     newton, halving_limit, status);
        // After a converged step this pass has evaluated the new point and
        // ends the iteration.
        if (status != 0 || !cont) break;

        ODOMTR(caption, caption_length, k);
        if (method == ULS)
            FACMLF3(p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, xacc, a7, a8, a9, a10, a12,
                    hess_threshold, b, cont, newton, status, warn);
        else if (method == GLS)
            FACMLF1(p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, xacc, a7, a8, a9, a10, a12,
                    hess_threshold, b, cont, newton, status, warn);
        else
            FACMLF2(p, m, OMEGA, W, A, d, gamma, step_threshold, ECONV, g, x, xacc, a7, a8, a9, a10, a12,
                    hess_threshold, b, cont, newton, status, warn);

        // Convergence value: the largest step of a free variable, or the
        // uniqueness of a variable on the boundary.
        CRIT = -1.0;
        for (i32 i = 1; i <= p; ++i) {
            const double xi = x[i - 1];
            const double v = xi > b ? std::fabs(g[i - 1]) : (method == ULS ? xi * xi : std::exp(xi));
            CRIT = std::fmax(CRIT, v);
        }

        if (status != 0) break;
        // A step that converges in the last permitted pass is not evaluated
        // any more: the solution is that of the last evaluation, status 1.
        if (k >= ITERATE) {
            status = 1;
            break;
        }
    }

    ODOMTR(" ", 1, -1);
    if (warn) ERROR(11382, 1, 2);
}

void FACMLFIN(i32 method, i32 p, i32 m, quav::View<const double> A, quav::View<double> OMEGA,
              quav::View<double> W, quav::View<double> d, quav::View<double> gamma, double Fmin,
              quav::View<double> g, quav::View<double> xacc, quav::View<double> a8, quav::View<double> a9,
              quav::View<double> a10, quav::View<double> a11, quav::View<double> a14, quav::View<double> a17,
              quav::View<double> a18, double ncases, double& chisq, i32& status) {
    const i32 np = p * (p + 1) / 2;
    chisq = 0.0;
    if (method == ULS) {
        const i64 n = np;
        for (i64 e = 0; e < n; ++e) W[e] = A[e];
        for (i32 i = 1; i <= p; ++i) W[quav::packed_lower(i, i)] = A[quav::packed_lower(i, i)] - d[i - 1];
        i32 nsmall = 0;
        FACEIGEN(p, np, 1, m, W, gamma, OMEGA, a8, a9, a10, a11, a14, a17, a18, xacc, tags_in(g), status, nsmall);
        if (status <= 1) {
            for (i32 j = 1; j <= m; ++j) {
                const double f = gamma[j - 1] >= 0.0 ? std::sqrt(gamma[j - 1]) : 0.0;
                for (i32 i = 1; i <= p; ++i) OMEGA[quav::colmajor(i, j, p)] *= f;
            }
        }
    } else {
        for (i32 i = 1; i <= p; ++i)
            for (i32 l = 1; l <= i; ++l) W[quav::packed_lower(i, l)] = d[i - 1] * d[l - 1] * A[quav::packed_lower(i, l)];
        i32 nsmall = 0;  // the first m + nsmall vectors are computed; m are used
        FACEIGEN(p, np, -1, m, W, gamma, OMEGA, a8, a9, a10, a11, a14, a17, a18, xacc, tags_in(g), status, nsmall);
        if (status <= 1) {
            // Eigenvalues ascending: the m smallest give the factors.  A
            // tiny one is no accident to be passed over: it belongs to a
            // variable whose uniqueness went to 0, its eigenvector is that
            // variable's factor, and d_i sqrt(1/gamma) stays finite.  Such
            // an eigenvalue is known only to about 1e-16 absolutely from the
            // decomposition, so each factor's eigenvalue is taken as the
            // Rayleigh quotient v'Av of v = D omega (the same number for the
            // others, and accurate relative to itself for a tiny one).  The
            // matrix is positive definite; should rounding give a value that
            // is not positive, the factor gets no loadings.
            for (i32 j = 1; j <= m; ++j) {
                const quav::View<double> w = OMEGA.sub(quav::colmajor(1, j, p) + 1, p);
                double gj = 0.0;
                for (i32 i = 1; i <= p; ++i) {
                    const double vi = d[i - 1] * w[i - 1];
                    double row = 0.0;
                    for (i32 l = 1; l <= p; ++l)
                        row += A[i >= l ? quav::packed_lower(i, l) : quav::packed_lower(l, i)] * d[l - 1] * w[l - 1];
                    gj += vi * row;
                }
                const double f = (gj > 0.0 && gj <= 1.0) ? std::sqrt(1.0 / gj - 1.0) : 0.0;
                double ss = 0.0;
                for (i32 i = 1; i <= p; ++i) {
                    const double lam = w[i - 1] * d[i - 1] * f;
                    w[i - 1] = lam;
                    ss += lam * lam;
                }
                gamma[j - 1] = ss;
            }
            for (i32 i = 0; i < p; ++i) d[i] = d[i] * d[i];
            // Bartlett's multiplier; every term a real division.
            const double factor =
                ncases - 1.0 - (2.0 * double(p) + 5.0) / 6.0 - 2.0 * double(m) / 3.0;
            chisq = factor * Fmin;
        }
    }
    for (i32 i = 0; i < p; ++i) d[i] = 1.0 - d[i];
}
