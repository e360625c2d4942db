// Symmetric eigen decomposition of a packed matrix: Householder reduction to
// tridiagonal form, eigenvalues by the implicit QL method with submatrix
// tags, eigenvectors by inverse iteration and back-transformation (the
// classical formulations for packed storage).
#include <cmath>
#include <cstdint>

#include "factor/numerics.h"
#include "host/blocks.h"
#include "host/view.h"

namespace {

using i32 = std::int32_t;
using quav::View;

using fac::any_checked;
using fac::raw;
using fac::Raw;

// The kernels below are written once over an element type V<T> addressed
// from 1, x(i): a view or a plain pointer (see factor/numerics.h).

// Column-major matrix with leading dimension nm, 1-based.
template <class A>
struct Mat {
    A v;
    std::int64_t nm;
    double& operator()(std::int64_t i, std::int64_t j) const { return v((j - 1) * nm + i); }
};

// |a| with the sign of b, the sign taken positive when b is 0.
double with_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Works from row N up to row 1, clearing row i left of its subdiagonal element with one reflection
// I - u u' / h. A is overwritten: row i keeps scale * u in its first i - 1 places and scale *
// sqrt(h) in its diagonal place, the form back_transform reads. E(i) couples rows i - 1 and i, and
// E2(i) is its square.
template <template <class> class V>
void tridiagonal(i32 N, V<double> A, V<double> D, V<double> E, V<double> E2) {
    for (i32 i = N; i >= 1; --i) {
        const i32 l = i - 1;
        const std::int64_t iz = std::int64_t(i) * l / 2;
        double h = 0.0;
        double scale = 0.0;
        if (l >= 1) {
            for (i32 k = 1; k <= l; ++k) {
                D(k) = A(iz + k);
                scale += std::fabs(D(k));
            }
        }
        // A row already zero left of the diagonal needs no reflection. h is still 0, so the last
        // statement of the loop stores 0 in the diagonal place and back_transform skips the row.
        if (l < 1 || scale == 0.0) {
            E(i) = 0.0;
            E2(i) = 0.0;
        } else {
            // Scaling keeps the squares from overflowing or vanishing. For the row (3, 4): scale =
            // 7, h = 25/49, g = -5/7, E(i) = -5, E2(i) = 25; then h becomes 45/49 and D(l) 9/7,
            // and the row is left as (3, 9) with sqrt(45) in the diagonal place.
            for (i32 k = 1; k <= l; ++k) {
                D(k) /= scale;
                h += D(k) * D(k);
            }
            // The product is formed only when it cannot underflow.
            E2(i) = 0.0;
            if (!(scale < 1.5e-154 && scale * h < 1.5e-154)) E2(i) = scale * (scale * h);
            double f = D(l);
            // g takes the sign opposite to f so that f - g adds two magnitudes; with equal signs
            // the difference could cancel and lose digits.
            double g = -with_sign(std::sqrt(h), f);
            E(i) = scale * g;
            h -= f * g;
            D(l) = f - g;
            A(iz + l) = scale * D(l);
            if (l != 1) {
                // p = A u / h into E, and f = u'p.
                f = 0.0;
                for (i32 j = 1; j <= l; ++j) {
                    g = 0.0;
                    std::int64_t jk = std::int64_t(j) * (j - 1) / 2;
                    for (i32 k = 1; k <= l; ++k) {
                        jk += 1;
                        // Only the lower triangle is stored, so past the diagonal the step from (k
                        // - 1, j) to (k, j) is k - 1 elements in all: for j = 2, k = 3 jk goes
                        // from 3 to 5.
                        if (k > j) jk += k - 2;  // walk down column j below the diagonal
                        g += A(jk) * D(k);
                    }
                    E(j) = g / h;
                    f += E(j) * D(j);
                }
                // q = p - (u'p / 2h) u into E, then A := A - u q' - q u'.
                const double hh = f / (h + h);
                std::int64_t jk = 0;
                for (i32 j = 1; j <= l; ++j) {
                    f = D(j);
                    g = E(j) - hh * f;
                    E(j) = g;
                    for (i32 k = 1; k <= j; ++k) {
                        jk += 1;
                        A(jk) = A(jk) - f * E(k) - g * D(k);
                    }
                }
            }
        }
        D(i) = A(iz + i);
        A(iz + i) = scale * std::sqrt(h);
    }
}

// W and RV1 are working copies, so D and E stay intact for eigenvectors. E2 is set to 0 at the
// splits found here, and eigenvectors cuts the matrix at the same places. W comes out ascending,
// with each root's submatrix number in IND. If root l does not converge, IERR is l and only W(1)
// to W(l - 1) are finished.
template <template <class> class V>
void eigenvalues(i32 N, V<const double> D, V<const double> E, V<double> E2, V<double> W, V<i32> IND, i32& IERR,
                 V<double> RV1) {
    const double machep = CMNMCH.MCHTOL;

    IERR = 0;
    i32 k = 0;
    i32 tag = 0;
    for (i32 i = 1; i <= N; ++i) {
        W(i) = D(i);
        if (i >= 2) RV1(i - 1) = E(i);
    }
    // A 0 in E2(1) also makes eigenvectors take W as ascending; FACEIGVL overwrites it after
    // reversing W.
    E2(1) = 0.0;
    RV1(N) = 0.0;

    for (i32 l = 1; l <= N; ++l) {
        i32 j = 0;
        for (;;) {
            // Look for a small subdiagonal element.
            i32 m = l;
            bool new_block = false;  // E2(m+1) was already 0: a split
            for (;; ++m) {
                if (m == N) break;
                if (std::fabs(RV1(m)) <= machep * (std::fabs(W(m)) + std::fabs(W(m + 1)))) break;
                if (E2(m + 1) == 0.0) {
                    new_block = true;
                    break;
                }
            }
            if (!new_block) {
                // k is the end of the last numbered submatrix. Later sweeps over the same rows
                // find m <= k and leave tag alone; otherwise IND would no longer match the
                // numbering in eigenvectors.
                if (m > k) {
                    if (m != N) E2(m + 1) = 0.0;
                    new_block = true;
                }
            }
            if (new_block) {
                k = m;
                ++tag;
            }
            double p = W(l);
            if (m == l) {
                // Insert p into the ascending list W(1..l).
                i32 i = l;
                while (i > 1 && p < W(i - 1)) {
                    W(i) = W(i - 1);
                    IND(i) = IND(i - 1);
                    --i;
                }
                W(i) = p;
                IND(i) = tag;
                break;
            }
            if (j == 30) {
                IERR = l;
                return;
            }
            ++j;
            // Shift.
            double g = (W(l + 1) - p) / (2.0 * RV1(l));
            double r = std::sqrt(g * g + 1.0);
            g = W(m) - p + RV1(l) / (g + with_sign(r, g));
            double sn = 1.0;
            double co = 1.0;
            p = 0.0;
            bool deflated = false;
            for (i32 i = m - 1; i >= l; --i) {
                const double f = sn * RV1(i);
                const double b = co * RV1(i);
                if (f == 0.0 && g == 0.0) {
                    // Both parts underflowed: the rotation is undefined, the
                    // element is negligible; deflate here.
                    RV1(i + 1) = 0.0;
                    W(i + 1) -= p;
                    RV1(m) = 0.0;
                    deflated = true;
                    break;
                }
                // The smaller part is divided by the larger, so the ratio is at most 1 in size and
                // its square cannot overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    co = g / f;
                    r = std::sqrt(co * co + 1.0);
                    RV1(i + 1) = f * r;
                    sn = 1.0 / r;
                    co *= sn;
                } else {
                    sn = f / g;
                    r = std::sqrt(sn * sn + 1.0);
                    RV1(i + 1) = g * r;
                    co = 1.0 / r;
                    sn *= co;
                }
                g = W(i + 1) - p;
                r = (W(i) - g) * sn + 2.0 * co * b;
                p = sn * r;
                W(i + 1) = g + p;
                g = co * r - b;
            }
            if (!deflated) {
                W(l) -= p;
                RV1(l) = g;
                RV1(m) = 0.0;
            }
        }
    }
}

// Finds the vectors of the first M roots in W by submatrix, and relies on the splits in E2 and the
// numbers in IND that eigenvalues left. A vector that does not converge is stored as zeros and
// IERR becomes minus its column; the work goes on, so a later failure replaces the earlier number.
template <template <class> class V>
void eigenvectors(i32 NM, i32 N, V<const double> D, V<const double> E, V<const double> E2, i32 M,
                  V<const double> W, V<const i32> IND, V<double> Zv, i32& IERR, V<double> RV1, V<double> RV2,
                  V<double> RV3, V<double> RV4, V<double> RV6) {
    const Mat<V<double>> Z{Zv, NM};
    const double machep = CMNMCH.MCHTOL;

    IERR = 0;
    if (M == 0) return;
    // This is +1 for ascending roots (E2(1) = 0) and -1 for descending ones (E2(1) = 2).
    const double order = 1.0 - E2(1);
    i32 tag = 0;
    i32 q = 0;
    // Values carried from one root to the next within a submatrix.
    double x0 = 0.0, eps2 = 0.0, eps3 = 0.0, eps4 = 0.0, uk = 0.0, xu = 1.0;
    i32 group = 0;

    do {
        // Next submatrix p..q.
        const i32 p = q + 1;
        for (q = p; q < N; ++q) {
            if (E2(q + 1) == 0.0) break;
        }
        ++tag;
        i32 s = 0;

        for (i32 r = 1; r <= M; ++r) {
            if (IND(r) != tag) continue;
            i32 its = 1;
            double x1 = W(r);
            double factor = 1.0;
            if (s == 0) {
                // First root of the submatrix.
                xu = 1.0;
                if (p == q) {
                    RV6(p) = 1.0;
                    goto store;
                }
                double norm = std::fabs(D(p));
                for (i32 i = p + 1; i <= q; ++i) norm += std::fabs(D(i)) + std::fabs(E(i));
                // Roots closer than eps2 form a group to be made orthogonal; eps3 separates equal
                // roots and replaces a zero pivot. For 4 rows eps4 = 4 * eps3 and uk = 2 * eps3,
                // so the start vector has length eps4.
                eps2 = 1.0e-3 * norm;
                eps3 = machep * norm;
                uk = q - p + 1;
                eps4 = uk * eps3;
                uk = eps4 / std::sqrt(uk);
                s = p;
                group = 0;
            } else if (std::fabs(x1 - x0) >= eps2) {
                group = 0;
            } else {
                // Close or equal roots: move the later one by eps3.
                ++group;
                // x0 is the root as last used, moved or not, so ascending roots 1, 1, 1 are tried
                // at 1, 1 + eps3 and 1 + 2 * eps3. Without the move the same system would be
                // solved again.
                if (order * (x1 - x0) <= 0.0) x1 = x0 + order * eps3;
            }
            {
                // Elimination with interchanges; start vector uk.
                double u = 0.0;
                double v = 0.0;
                for (i32 i = p; i <= q; ++i) {
                    RV6(i) = uk;
                    if (i > p) {
                        // The larger of u and E(i) becomes the pivot, so the multiplier xu is at
                        // most 1 in size. RV1, RV2 and RV3 receive the diagonal and two
                        // superdiagonals of the triangular factor, RV4 the multipliers; the second
                        // superdiagonal fills only after an interchange.
                        if (std::fabs(E(i)) >= std::fabs(u)) {
                            xu = u / E(i);
                            RV4(i) = xu;
                            RV1(i - 1) = E(i);
                            RV2(i - 1) = D(i) - x1;
                            RV3(i - 1) = i < q ? E(i + 1) : 0.0;
                            u = v - xu * RV2(i - 1);
                            v = -xu * RV3(i - 1);
                            continue;
                        }
                        xu = E(i) / u;
                        RV4(i) = xu;
                        RV1(i - 1) = u;
                        RV2(i - 1) = v;
                        RV3(i - 1) = 0.0;
                    }
                    u = D(i) - x1 - xu * v;
                    if (i < q) v = E(i + 1);
                }
                if (u == 0.0) u = eps3;
                RV1(q) = u;
                // With these two at 0, the values left in u and v drop out of the first step of
                // the back substitution.
                RV2(q) = 0.0;
                RV3(q) = 0.0;

                for (;;) {
                    // Back substitution.
                    for (i32 i = q; i >= p; --i) {
                        RV6(i) = (RV6(i) - u * RV2(i) - v * RV3(i)) / RV1(i);
                        v = u;
                        u = RV6(i);
                    }
                    // Orthogonalise against the earlier members of the group.
                    i32 jcol = r;
                    for (i32 jj = 1; jj <= group; ++jj) {
                        do {
                            --jcol;
                        } while (IND(jcol) != tag);
                        double dot = 0.0;
                        for (i32 i = p; i <= q; ++i) dot += RV6(i) * Z(i, jcol);
                        for (i32 i = p; i <= q; ++i) RV6(i) -= dot * Z(i, jcol);
                    }
                    double norm = 0.0;
                    for (i32 i = p; i <= q; ++i) norm += std::fabs(RV6(i));
                    if (norm >= 1.0) {
                        double ss = 0.0;
                        for (i32 i = p; i <= q; ++i) ss += RV6(i) * RV6(i);
                        factor = 1.0 / std::sqrt(ss);
                        break;
                    }
                    if (its == 5) {
                        IERR = -r;
                        factor = 0.0;
                        break;
                    }
                    // A solution of zeros cannot be scaled up, so one element is set instead, a
                    // different one each time, with s going round from q to p.
                    if (norm == 0.0) {
                        RV6(s) = eps4;
                        ++s;
                        if (s > q) s = p;
                    } else {
                        const double sc = eps4 / norm;
                        for (i32 i = p; i <= q; ++i) RV6(i) *= sc;
                    }
                    // Apply the elimination to the new right-hand side.
                    for (i32 i = p + 1; i <= q; ++i) {
                        u = RV6(i);
                        // An interchange is recognised by its pivot, because only then was E(i)
                        // itself stored in RV1(i - 1); otherwise the pivot is larger in size than
                        // E(i). A change to what RV1 holds would break this test.
                        if (RV1(i - 1) == E(i)) {
                            u = RV6(i - 1);
                            RV6(i - 1) = RV6(i);
                        }
                        RV6(i) = u - RV4(i) * RV6(i - 1);
                    }
                    ++its;
                }
            }
        store:
            for (i32 i = 1; i <= N; ++i) Z(i, r) = 0.0;
            for (i32 i = p; i <= q; ++i) Z(i, r) = RV6(i) * factor;
            x0 = x1;
        }
    } while (q < N);
}

// Applies the reflections of tridiagonal in ascending i because they were made in descending i.
// For a row left as (3, 9) with h = sqrt(45), the column (0, 1) gives s = 9/45 = 0.2 and becomes
// (-0.6, -0.8), still of length 1.
template <template <class> class V>
void back_transform(i32 NM, i32 N, V<const double> A, i32 M, V<double> Zv) {
    if (M == 0 || N == 1) return;
    const Mat<V<double>> Z{Zv, NM};
    for (i32 i = 2; i <= N; ++i) {
        const i32 l = i - 1;
        const std::int64_t iz = std::int64_t(i) * l / 2;
        const double h = A(iz + i);
        if (h == 0.0) continue;
        for (i32 j = 1; j <= M; ++j) {
            double s = 0.0;
            for (i32 k = 1; k <= l; ++k) s += A(iz + k) * Z(k, j);
            s = (s / h) / h;
            for (i32 k = 1; k <= l; ++k) Z(k, j) -= s * A(iz + k);
        }
    }
}

}  // namespace

void FACCOPY(View<const double> source, View<double> destination, i32 n) {
    for (i32 i = 0; i < n; ++i) destination[i] = source[i];
}

// The kernel runs on views when any_checked holds for the arguments, otherwise on the results of
// raw. A view added to the kernel belongs in the test too.
void FACTRIDI(i32 N, i32 /*NV*/, View<double> A, View<double> D, View<double> E, View<double> E2) {
    if (any_checked(A, D, E, E2))
        tridiagonal<View>(N, A, D, E, E2);
    else
        tridiagonal<Raw>(N, raw(A), raw(D), raw(E), raw(E2));
}

void FACEVALS(i32 N, View<const double> D, View<const double> E, View<double> E2, View<double> W,
              View<i32> IND, i32& IERR, View<double> RV1) {
    if (any_checked(D, E, E2, W, IND, RV1))
        eigenvalues<View>(N, D, E, E2, W, IND, IERR, RV1);
    else
        eigenvalues<Raw>(N, raw(D), raw(E), raw(E2), raw(W), raw(IND), IERR, raw(RV1));
}

void FACEVECS(i32 NM, i32 N, View<const double> D, View<const double> E, View<const double> E2, i32 M,
              View<const double> W, View<const i32> IND, View<double> Z, i32& IERR, View<double> RV1,
              View<double> RV2, View<double> RV3, View<double> RV4, View<double> RV6) {
    if (any_checked(D, E, E2, W, IND, Z, RV1, RV2, RV3, RV4, RV6))
        eigenvectors<View>(NM, N, D, E, E2, M, W, IND, Z, IERR, RV1, RV2, RV3, RV4, RV6);
    else
        eigenvectors<Raw>(NM, N, raw(D), raw(E), raw(E2), M, raw(W), raw(IND), raw(Z), IERR, raw(RV1), raw(RV2),
                          raw(RV3), raw(RV4), raw(RV6));
}

void FACEBACK(i32 NM, i32 N, i32 /*NV*/, View<const double> A, i32 M, View<double> Z) {
    if (any_checked(A, Z))
        back_transform<View>(NM, N, A, M, Z);
    else
        back_transform<Raw>(NM, N, raw(A), M, raw(Z));
}

// IERR is written only on failure, so the caller must clear it first. ORDER below 0 keeps W
// ascending and counts in NSMALL the roots up to 1.0e-08, which then come first; otherwise W is
// turned descending and NSMALL stays 0.
void FACEIGVL(i32 N, i32 NV, i32 ORDER, View<double> A, View<double> W, View<double> RV1, View<double> D,
              View<double> E, View<double> E2, View<i32> IND, i32& IERR, i32& NSMALL) {
    NSMALL = 0;
    if (N < 1) return;
    FACTRIDI(N, NV, A, D, E, E2);
    i32 ierr = 0;
    FACEVALS(N, D, E, E2, W, IND, ierr, RV1);
    if (ierr != 0) {
        IERR = 5;
        return;
    }
    if (ORDER < 0) {
        for (i32 i = 1; i <= N; ++i)
            if (W(i) <= 1.0e-08) ++NSMALL;
    } else {
        // With N = 5, places 1 and 5 and places 2 and 4 are swapped and 3 stays. IND must move
        // along, or eigenvectors would look for a root in the wrong submatrix.
        for (i32 i = 1; i <= N / 2; ++i) {
            const i32 k = N - i + 1;
            const double w = W(i);
            W(i) = W(k);
            W(k) = w;
            const i32 t = IND(i);
            IND(i) = IND(k);
            IND(k) = t;
        }
        E2(1) = 2.0;  // tells the vector step that W is descending
    }
}

// Needs the arrays as FACEIGVL left them. FACEVECS gives vectors of the tridiagonal matrix and
// FACEBACK turns them into those of the input matrix; after a failure that second step is skipped,
// so Z holds no usable result.
void FACEIGVC(i32 N, i32 NV, i32 M, View<const double> A, View<const double> W, View<double> Z,
              View<double> RV1, View<double> RV2, View<double> RV3, View<double> RV4, View<double> RV6,
              View<const double> D, View<const double> E, View<const double> E2, View<const i32> IND,
              i32& IERR) {
    if (N < 1 || M < 1) return;
    if (M > N) M = N;
    i32 ierr = 0;
    FACEVECS(N, N, D, E, E2, M, W, IND, Z, ierr, RV1, RV2, RV3, RV4, RV6);
    if (ierr != 0) {
        IERR = 5;
        return;
    }
    FACEBACK(N, N, NV, A, M, Z);
}

void FACEIGEN(i32 N, i32 NV, i32 ORDER, i32 NVEC, View<double> A, View<double> W, View<double> Z,
              View<double> RV1, View<double> RV2, View<double> RV3, View<double> RV4, View<double> RV6,
              View<double> D, View<double> E, View<double> E2, View<i32> IND, i32& IERR, i32& NSMALL) {
    i32 ierr = 0;
    FACEIGVL(N, NV, ORDER, A, W, RV1, D, E, E2, IND, ierr, NSMALL);
    if (ierr != 0) {
        IERR = ierr;
        return;
    }
    if (N < 1 || NVEC == 0) return;
    // With ORDER below 0 the small roots take the first columns, so NVEC = 2 with NSMALL = 1 asks
    // for three columns, the first for the small root. FACEIGVC cuts the sum to N.
    FACEIGVC(N, NV, NVEC + NSMALL, A, W, Z, RV1, RV2, RV3, RV4, RV6, D, E, E2, IND, IERR);
}
