// Packed Cholesky factorisation and inverse of a symmetric matrix with its
// determinant, the anti-image correlation matrix with the measures of
// sampling adequacy, and the initial communality estimates of an extraction.
#include <cmath>
#include <cstdint>

#include "factor/codes.h"
#include "factor/data.h"
#include "factor/numerics.h"
#include "host/blocks.h"
#include "host/view.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;
using quav::View;

using fac::any_checked;
using fac::raw;
using fac::Raw;

// Position of element (i, j), j <= i, of a packed lower triangle; the same
// position holds element (j, i) of an upper triangle stored column by column.
inline i64 lower(i64 i, i64 j) { return i * (i - 1) / 2 + j; }
// Element (i, j) of a packed symmetric matrix in either order.
inline i64 sym(i64 i, i64 j) { return i >= j ? lower(i, j) : lower(j, i); }

// The factorisation and the inverse are written once over an element type
// V<T> addressed from 1, x(i): a view or a plain pointer (see
// factor/numerics.h).
template <template <class> class V>
void cholesky(V<double> A, i32 N, double& DET, double EPS, i32& IER) {
    DET = 1.0;
    IER = 0;
    i64 kpiv = 0;
    for (i32 k = 1; k <= N; ++k) {
        kpiv += k;
        const double tol = std::fabs(EPS * A(kpiv));
        i64 ind = kpiv;
        double dpiv = 0.0;  // reciprocal of the pivot, 0 for a dropped pivot
        bool dropped = false;
        for (i32 i = k; i <= N; ++i) {
            double dsum = A(ind);
            for (i32 l = 1; l <= k - 1; ++l) dsum -= A(kpiv - l) * A(ind - l);
            if (i == k) {
                if (dsum <= tol) {
                    ++IER;
                    dropped = true;
                    dsum = 0.0;
                }
                DET *= dsum;
                const double piv = std::sqrt(dsum);
                A(kpiv) = piv;
                dpiv = piv != 0.0 ? 1.0 / piv : 0.0;
            } else {
                A(ind) = dropped ? 0.0 : dsum * dpiv;
            }
            ind += i;
        }
    }
}

// B holds the factor T of A = T'T (as FACSYMIN leaves it); becomes A^-1.
template <template <class> class V>
void invert_factor(V<double> B, i32 N) {
    // T^-1 in place, upper triangular (element (r, c), c >= r, at lower(c, r)),
    // row by row from the last upward; within a row from the last column
    // back, so that T(r, l), l <= c, is still the factor when (r, c) is formed.
    for (i32 r = N; r >= 1; --r) {
        const double t = B(lower(r, r));
        const double din = t != 0.0 ? 1.0 / t : 0.0;
        B(lower(r, r)) = din;
        for (i32 c = N; c > r; --c) {
            double work = 0.0;
            for (i32 l = r + 1; l <= c; ++l) work += B(lower(l, r)) * B(lower(c, l));
            B(lower(c, r)) = -work * din;
        }
    }
    // A^-1 = T^-1 (T^-1)': element (i, k), k >= i, is the sum over l >= k of
    // T^-1(i, l) T^-1(k, l); it is no longer needed once it is overwritten.
    for (i32 i = 1; i <= N; ++i) {
        for (i32 k = i; k <= N; ++k) {
            double work = 0.0;
            for (i32 l = k; l <= N; ++l) work += B(lower(l, i)) * B(lower(l, k));
            B(lower(k, i)) = work;
        }
    }
}

}  // namespace

void FACSYMIN(View<double> A, i32 N, double& DET, double EPS, i32& IER) {
    if (N < 1) {
        IER = -1;
        return;
    }
    if (any_checked(A))
        cholesky<View>(A, N, DET, EPS, IER);
    else
        cholesky<Raw>(raw(A), N, DET, EPS, IER);
}

void FACINVSM(i32 N, View<const double> A, View<double> B, double& DET, double EPS, i32& IER) {
    const i64 nv = i64(N) * (N + 1) / 2;
    for (i64 e = 0; e < nv; ++e) B[e] = A[e];
    FACSYMIN(B, N, DET, EPS, IER);
    if (IER != 0) return;
    if (any_checked(B))
        invert_factor<View>(B, N);
    else
        invert_factor<Raw>(raw(B), N);
}

void FACANTIM(quav::View<double> X, quav::View<const double> R, i32 N) {
    const double sysmis = CMNGLB.GLBSYSMS;
    for (i32 i = 1; i <= N; ++i) {
        for (i32 j = i + 1; j <= N; ++j) {
            const double dd = X(lower(i, i)) * X(lower(j, j));
            // Anti-image variances are positive for a positive definite R;
            // anything else leaves the element as it is.
            if (X(lower(i, i)) != 0.0 && X(lower(j, j)) != 0.0 && dd > 0.0)
                X(lower(j, i)) /= std::sqrt(dd);
        }
    }
    for (i32 i = 1; i <= N; ++i) {
        double sr = 0.0;
        double sq = 0.0;
        for (i32 j = 1; j <= N; ++j) {
            if (j == i) continue;
            const double r = R(sym(i, j));
            sr += r * r;
            const double x = X(sym(i, j));
            if (x != sysmis) sq += x * x;
        }
        X(lower(i, i)) = sr + sq != 0.0 ? sr / (sr + sq) : sysmis;
    }
}

void FACINCOM(quav::View<double> H, quav::View<const double> RINV, quav::View<const double> R,
              quav::View<const double> DIAG, i32 N, quav::View<const i32> EXREC, i32& STATUS) {
    STATUS = 0;
    for (i32 i = 1; i <= N; ++i) H(i) = 1.0;
    const i32 method = EXREC(1);
    if (method == fac::kPC) return;

    if (method == fac::kIMAGE) {
        for (i32 i = 1; i <= N; ++i) {
            const double rii = RINV(lower(i, i));
            H(i) = rii != 0.0 ? 1.0 / rii : 0.0;
            if (H(i) < 0.0) {
                STATUS = 3;
                return;
            }
        }
        return;
    }

    if (method == fac::kPAF && FAC.FADIAGON != 0 && !DIAG.empty()) {
        for (i32 i = 1; i <= N; ++i) H(i) = DIAG(i);
        return;
    }

    // Squared multiple correlations 1 - 1/r^ii.
    i32 zeros = 0;
    for (i32 i = 1; i <= N; ++i) {
        const double rii = RINV(lower(i, i));
        if (rii < 1.0) {
            STATUS = 1;
            break;
        }
        H(i) = 1.0 - 1.0 / rii;
        if (H(i) == 0.0) ++zeros;
    }
    if (STATUS == 0 && zeros < N) return;

    // Fallback: the largest absolute correlation of each variable.
    for (i32 i = 1; i <= N; ++i) {
        double big = 0.0;
        for (i32 j = 1; j <= N; ++j) {
            if (j == i) continue;
            const double r = std::fabs(R(sym(i, j)));
            if (r > big) big = r;
        }
        H(i) = big;
        if (H(i) > 1.0) {
            STATUS = 3;
            return;
        }
    }
}
