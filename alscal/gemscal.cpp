// The general Euclidean model, fitted per subject after the INDSCAL run:
// direction coefficients T (p x r) such that the squared distances of the
// personal space X T fit the subject's squared dissimilarities; the
// generalized weight matrix W = T T', its orthogonal principal directions,
// the personal subspace and the oblique decomposition of W.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/gemscal.h"
#include "alscal/kernels.h"
#include "host/charts.h"
#include "host/listing.h"

namespace {

using i64 = std::int64_t;

// Fits one subject's squared data by squared distances in a transformed space whose coefficients
// are improved one at a time. B is reversed if need be, squared and rescaled in place; a
// least-squares start for T is then taken from its scalar products, and sweeps over T lower the
// squared residuals. T, D and U are shared by the sweeps: D must match T when a coefficient is
// updated, and the update restores that match before it returns. ALSGEMIT expects B already scaled
// and its sum of squares in ss, which is what ALSGEMPR yields. On convergence B and D are left as
// signed square roots.
float signed_root(float v) { return v > 0.0f ? std::sqrt(v) : v < 0.0f ? -std::sqrt(-v) : 0.0f; }

}  // namespace

// Works in place on the lower triangle for symmetric data and on the full matrix for asymmetric
// data. The order matters: similarities are reversed before squaring, and the scale is taken from
// the squared cells.
void ALSGEMPR(als::Real4 B, std::int32_t n, bool similarity, bool asymmetric, float& ss) {
    auto at = [&](std::int32_t i, std::int32_t j) -> float& { return B[(i - 1) + static_cast<i64>(n) * (j - 1)]; };
    const std::int32_t first = asymmetric ? 1 : 2;
    auto last_col = [&](std::int32_t i) { return asymmetric ? n : i - 1; };
    if (similarity) {
        float g = 0.0f;
        for (std::int32_t i = first; i <= n; ++i)
            for (std::int32_t j = 1; j <= last_col(i); ++j) g = std::max(g, at(i, j));
        // The largest similarity becomes 1 and smaller ones grow from there: with a maximum of 9,
        // the values 9, 5 and 0 turn into 1, 5 and 10. The maximum must be final before the first
        // cell changes.
        for (std::int32_t i = first; i <= n; ++i)
            for (std::int32_t j = 1; j <= last_col(i); ++j) at(i, j) = g - at(i, j) + 1.0f;
    }
    double s4 = 0.0;
    for (std::int32_t i = first; i <= n; ++i)
        for (std::int32_t j = 1; j <= last_col(i); ++j)
            if (i != j) {
                at(i, j) = at(i, j) * at(i, j);
                // The cell has just been squared, so s4 sums the fourth powers of the
                // dissimilarities.
                s4 += static_cast<double>(at(i, j)) * at(i, j);
            }
    const double M = asymmetric ? static_cast<double>(n) * (n - 1) : static_cast<double>(n) * (n - 1) / 2.0;
    // An all-zero matrix is left as it stands (no scale can be taken from it).
    if (s4 > 0.0) {
        // Brings the mean square of the M off-diagonal cells to 1. With n = 4, symmetric data and
        // s4 = 24, M is 6 and f = sqrt(6) / sqrt(24) = 0.5, after which the squares sum to 6.
        const float f = static_cast<float>(std::sqrt(M) / std::sqrt(s4));
        for (std::int32_t i = first; i <= n; ++i)
            for (std::int32_t j = 1; j <= last_col(i); ++j)
                if (i != j) at(i, j) *= f;
    }
    if (!asymmetric)
        for (std::int32_t i = 1; i <= n; ++i) {
            at(i, i) = 0.0f;
            // The upper half is filled last, from scaled cells, because ALSGEMIN sums whole rows
            // of B.
            for (std::int32_t j = i + 1; j <= n; ++j) at(i, j) = at(j, i);
        }
    double s = 0.0;
    for (std::int32_t i = first; i <= n; ++i)
        for (std::int32_t j = 1; j <= last_col(i); ++j) s += static_cast<double>(at(i, j)) * at(i, j);
    ss = static_cast<float>(s);
}

// Gets the start for T in two stages: coordinates Y come from an eigen-decomposition of the
// centred B, then T is the least-squares solution of X T = Y, that is inv(X'X) X'Y. G is
// overwritten, first by the scalar products and then by the eigenvectors.
void ALSGEMIN(als::Real4In X, als::Real4In B, als::Real4 Y, als::Real4 T, als::Real4 G, std::int32_t n, std::int32_t p,
              std::int32_t r, als::Real4 values, bool asymmetric) {
    auto b = [&](std::int32_t i, std::int32_t j) { return B[(i - 1) + static_cast<i64>(n) * (j - 1)]; };
    auto g = [&](std::int32_t i, std::int32_t j) -> float& { return G[(i - 1) + static_cast<i64>(n) * (j - 1)]; };
    std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
    double grand = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) v[static_cast<std::size_t>(i)] += b(i, j);
        v[static_cast<std::size_t>(i)] /= n;
        grand += v[static_cast<std::size_t>(i)];
    }
    grand /= n;
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = 1; j <= n; ++j)
            g(i, j) = static_cast<float>(-0.5 * (b(i, j) - v[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(j)] + grand));
    // The eigen step needs a symmetric matrix, so the two halves are averaged; the diagonal needs
    // no change.
    if (asymmetric)
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j < i; ++j) g(i, j) = g(j, i) = (g(i, j) + g(j, i)) * 0.5f;
    ALSEIGEN(G, values, n, n);
    for (std::int32_t d = 1; d <= r; ++d) {
        // A negative eigenvalue has no real coordinate, so it counts as 0 and its column of Y
        // vanishes.
        values[d - 1] = std::sqrt(std::max(0.0f, values[d - 1]));
        for (std::int32_t i = 1; i <= n; ++i) Y[(i - 1) + static_cast<i64>(n) * (d - 1)] = g(i, d) * values[d - 1];
    }
    // H and E are 6 x 6 by columns like T, which limits p and r to 6.
    float Hs[36] = {}, Es[36] = {};
    const als::Real4 H = als::local_view(Hs, X.checked()), E = als::local_view(Es, X.checked());
    auto x = [&](std::int32_t i, std::int32_t a) { return X[(i - 1) + static_cast<i64>(n) * (a - 1)]; };
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t c = 1; c <= p; ++c) {
            double s = 0.0;
            for (std::int32_t i = 1; i <= n; ++i) s += static_cast<double>(x(i, a)) * x(i, c);
            H[(a - 1) + 6 * (c - 1)] = static_cast<float>(s);
        }
    // A singular X'X leaves whatever the inversion reached, as the start only.
    (void)ALSINVRT(H, p, 6);
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t d = 1; d <= r; ++d) {
            double s = 0.0;
            for (std::int32_t i = 1; i <= n; ++i) s += static_cast<double>(x(i, a)) * Y[(i - 1) + static_cast<i64>(n) * (d - 1)];
            E[(a - 1) + 6 * (d - 1)] = static_cast<float>(s);
        }
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t d = 1; d <= r; ++d) {
            double s = 0.0;
            for (std::int32_t c = 1; c <= p; ++c) s += static_cast<double>(H[(a - 1) + 6 * (c - 1)]) * E[(c - 1) + 6 * (d - 1)];
            // An infinite or undefined coefficient would spread into every distance computed from
            // it, so it starts at 0 instead.
            T[(a - 1) + 6 * (d - 1)] = std::isfinite(s) ? static_cast<float>(s) : 0.0f;
        }
}

// Forms the distances straight from coordinate differences multiplied by T, without storing X T.
// Just the lower triangle of D is written; ALSGEMFT and ALSGEMUP read it there.
void ALSGEMDS(als::Real4In X, als::Real4In T, std::int32_t n, std::int32_t p, std::int32_t r, als::Real4 D) {
    for (std::int32_t i = 2; i <= n; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            double s = 0.0;
            for (std::int32_t d = 1; d <= r; ++d) {
                double y = 0.0;
                for (std::int32_t a = 1; a <= p; ++a)
                    y += (static_cast<double>(X[(i - 1) + static_cast<i64>(n) * (a - 1)]) - X[(j - 1) + static_cast<i64>(n) * (a - 1)]) *
                         T[(a - 1) + 6 * (d - 1)];
                s += y * y;
            }
            D[(i - 1) + static_cast<i64>(n) * (j - 1)] = static_cast<float>(s);
        }
}

// The value of mode on entry selects the result, and with -1 the call changes B and D, so a second
// such call on the same arrays would take roots of roots.
float ALSGEMFT(als::Real4 B, als::Real4 D, std::int32_t n, bool asymmetric, float& mode) {
    auto b = [&](std::int32_t i, std::int32_t j) -> float& { return B[(i - 1) + static_cast<i64>(n) * (j - 1)]; };
    auto dist = [&](std::int32_t i, std::int32_t j) -> float& {
        // D is kept in its lower triangle, so both orders of a pair lead to the same cell.
        return D[(std::max(i, j) - 1) + static_cast<i64>(n) * (std::min(i, j) - 1)];
    };
    const bool measures = mode == -1.0f;
    if (measures)
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= n; ++j) {
                if (i == j || (!asymmetric && j > i)) continue;
                b(i, j) = signed_root(b(i, j));
                // In asymmetric data a pair is visited twice but has one distance, which must be
                // rooted once. The sums wait for a second loop because row i also reads distances
                // that are rooted in later rows.
                if (j < i) dist(i, j) = signed_root(dist(i, j));
            }
    double s = 0.0, sb2 = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = 1; j <= n; ++j) {
            if (i == j || (!asymmetric && j > i)) continue;
            const double y = b(i, j), x = dist(i, j);
            s += (y - x) * (y - x);
            sb2 += y * y;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
    if (!measures) return static_cast<float>(s);
    const double N = asymmetric ? static_cast<double>(n) * (n - 1) : static_cast<double>(n) * (n - 1) / 2.0;
    const double den = (sxx - sx * sx / N) * (sb2 - sy * sy / N);
    const double num = sxy - sx * sy / N;
    // RSQ is the squared correlation of disparities and distances; without spread in either of
    // them it is set to 0.
    mode = den > 0.0 ? static_cast<float>(num * num / den) : 0.0f;
    return sb2 > 0.0 ? static_cast<float>(std::sqrt(s / sb2)) : 0.0f;
}

// Minimizes the sum of squared residuals over the single coefficient t, the others held fixed. A
// pair's distance holds the term (u + delta t)^2, so the sum is a quartic in t and its derivative
// a cubic. Returns the change of t, or 0 when t is kept.
float ALSGEMUP(als::Real4 T, als::Real4In X, als::Real4 D, als::Real4In B, std::int32_t n, std::int32_t p, std::int32_t r,
               als::Real4 U, std::int32_t a, std::int32_t d, bool asymmetric) {
    (void)r;
    auto x = [&](std::int32_t i, std::int32_t c) { return static_cast<double>(X[(i - 1) + static_cast<i64>(n) * (c - 1)]); };
    auto b = [&](std::int32_t i, std::int32_t j) { return static_cast<double>(B[(i - 1) + static_cast<i64>(n) * (j - 1)]); };
    float& t = T[(a - 1) + 6 * (d - 1)];
    const double t0 = t;
    double q0 = 0, q1 = 0, q2 = 0, q3 = 0;
    for (std::int32_t i = 2; i <= n; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            const double delta = x(i, a) - x(j, a);
            double u = 0.0;
            for (std::int32_t c = 1; c <= p; ++c)
                if (c != a) u += (x(i, c) - x(j, c)) * T[(c - 1) + 6 * (d - 1)];
            // The two halves of U hold different things, u below the diagonal and delta above it,
            // so that the update of D need not compute them again.
            U[(i - 1) + static_cast<i64>(n) * (j - 1)] = static_cast<float>(u);
            U[(j - 1) + static_cast<i64>(n) * (i - 1)] = static_cast<float>(delta);
            const double h = 2.0 * delta * t0 * u + delta * delta * t0 * t0;
            const double dij = D[(i - 1) + static_cast<i64>(n) * (j - 1)];
            // Adding h back removes what t0 contributed to the distance, leaving the residual as
            // it would be at t = 0.
            double e = b(i, j) + h - dij;
            // Both cells of a pair share one distance, so the best t depends on them through their
            // mean alone.
            if (asymmetric) e = 0.5 * (e + b(j, i) + h - dij);
            q3 += e * delta * u;
            q2 += (e - 2.0 * u * u) * delta * delta;
            q1 += delta * delta * delta * u;
            q0 += delta * delta * delta * delta;
        }
    // A dimension without spread cannot move the fit: the coefficient stays.
    if (!(q0 > 0.0)) return 0.0f;
    // Setting the derivative to zero gives t^3 + 3 (q1/q0) t^2 - (q2/q0) t - q3/q0 = 0, whose last
    // three coefficients are passed.
    const float root = ALSCUBIC(static_cast<float>(3.0 * q1 / q0), static_cast<float>(-q2 / q0), static_cast<float>(-q3 / q0));
    if (!std::isfinite(root)) return 0.0f;
    t = root;
    const double tn = t, change = tn - t0;
    for (std::int32_t i = 2; i <= n; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            const double u = U[(i - 1) + static_cast<i64>(n) * (j - 1)];
            const double delta = U[(j - 1) + static_cast<i64>(n) * (i - 1)];
            float& dij = D[(i - 1) + static_cast<i64>(n) * (j - 1)];
            // Replaces (u + delta t0)^2 by (u + delta tn)^2 without a full recomputation. With u =
            // 1, delta = 2, t0 = 0 and tn = 0.5 the term goes from 1 to 4, and the formula adds 2
            // (1 + 0.5) = 3.
            dij = static_cast<float>(dij + delta * (2.0 * u * change + delta * (tn * tn - t0 * t0)));
        }
    return static_cast<float>(change);
}

// Sweeps over T until a complete sweep changes no coefficient by more than criterion, or limit is
// reached. Coefficients that have come to rest are skipped in between to save work.
als::GemHistory ALSGEMIT(als::Real4 T, als::Real4In X, als::Real4 B, als::Real4 D, std::int32_t n, std::int32_t p,
                         std::int32_t r, bool asymmetric, std::int32_t limit, float criterion, als::Real4 U, float ss) {
    als::GemHistory h;
    for (std::int32_t e = 0; e < 36; ++e) h.start[e] = T[e];
    for (i64 e = 0; e < static_cast<i64>(n) * n; ++e) D[e] = 0.0f;
    bool settled[36] = {};
    auto sstress = [&](float s) { return ss > 0.0f ? std::sqrt(s / ss) : 0.0f; };
    ALSGEMDS(X, T, n, p, r, D);
    float zero = 0.0f;
    float s = ALSGEMFT(B, D, n, asymmetric, zero);
    h.initial = sstress(s);
    // Starting at 1 lets the first sweep end the iterations by itself, since no coefficient is
    // skipped in it.
    std::int32_t quiet = 1;
    float largest = 0.0f;
    for (std::int32_t it = 1; it <= limit; ++it) {
        largest = 0.0f;
        for (std::int32_t d = 1; d <= r; ++d)
            for (std::int32_t a = 1; a <= p; ++a) {
                bool& flag = settled[(a - 1) + 6 * (d - 1)];
                if (flag) continue;
                const float change = ALSGEMUP(T, X, D, B, n, p, r, U, a, d, asymmetric);
                largest = std::max(largest, std::fabs(change));
                if (std::fabs(change) < criterion) flag = true;
            }
        float mode0 = 0.0f;
        const float s2 = ALSGEMFT(B, D, n, asymmetric, mode0);
        const float improve = s - s2;
        s = s2;
        h.steps.push_back({largest, sstress(s), improve});
        if (largest > criterion) {
            quiet = 0;
            continue;
        }
        // A quiet sweep after a noisy one may have skipped settled coefficients, so it counts as
        // the first of two: the flags are cleared and a full sweep must confirm it. A larger
        // change there sets the count back to 0.
        if (++quiet == 2) {
            h.converged = true;
            h.rsq = -1.0f;
            // The -1 in h.rsq asks for Kruskal's stress and is replaced by RSQ. Without
            // convergence this call is not made, and B and D stay squared.
            h.stress = ALSGEMFT(B, D, n, asymmetric, h.rsq);
            return h;
        }
        std::fill(settled, settled + 36, false);
    }
    h.largest = largest;
    return h;
}
