// Direct oblimin rotation.  The criterion
//   F = sum over ordered pairs j != k of (sum_i P_ij^2 P_ik^2 - w v_j v_k),
// w = DELTA / p, v_j = sum_i P_ij^2, is minimised by pair steps: factor k of
// the pattern loses a multiple t of factor j, factor j is rescaled so that
// its variance stays 1, and t is a real root of the cubic that makes the
// criterion stationary along that step.  The factor correlations follow each
// step; the structure matrix is formed at the end.
#include <cmath>
#include <cstdint>

#include "factor/iterative.h"
#include "host/primitives.h"
#include "host/blocks.h"
#include "host/runtime.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// Element (i, j) of a packed symmetric matrix of order m.
inline double& packed(quav::View<double> A, i32 i, i32 j) { return A[quav::packed_sym(i, j)]; }

struct Oblimin {
    quav::View<double> P;
    quav::View<double> PHI;
    quav::View<double> v;
    quav::View<double> h;
    quav::View<double> d;
    i32 p, m;
    double w;
    double V = 0.0;  // running sum of v
    double D = 0.0;  // running sum of d

    double& pat(i32 i, i32 j) { return P[i64(j - 1) * p + i - 1]; }

    double criterion() const {
        double s = 0.0;
        for (i32 i = 0; i < p; ++i) s += h[i] * h[i];
        return s - w * V * V - D;
    }

    // One pair step; false when a limit was reached (numerical problems).
    bool step(i32 j, i32 k) {
        double& vj = v[j - 1];
        double& vk = v[k - 1];
        double& dj = d[j - 1];
        double& dk = d[k - 1];
        V -= vj + vk;
        D -= dj + dk;

        double K1 = 0.0, K2 = 0.0, K3 = 0.0, K4 = 0.0, K5 = 0.0;
        for (i32 i = 1; i <= p; ++i) {
            const double x = pat(i, j), y = pat(i, k);
            double& hi = h[i - 1];
            hi -= x * x + y * y;
            K1 += x * y;
            K2 += x * x * y * y;
            K3 += x * x * x * y;
            K4 += x * x * hi;
            K5 += x * y * hi;
        }
        const double r = packed(PHI, j, k);
        const double e0 = w * vj;
        K2 -= e0 * vk;
        K3 -= e0 * K1;
        K5 -= w * K1 * V;
        K4 -= e0 * V;

        double a = 0.0, b = 0.0, e = 0.0;
        if (dj != 0.0) {
            a = 1.5 * (r - K3 / dj);
            b = 0.5 * (dj - 4.0 * r * K3 + 2.0 * K4 + K2) / dj;
            e = 0.5 * (r * (K4 + K2) - K3 - K5) / dj;
        }
        double t = 0.0;
        FACOBROO(a, b, e, t);

        const double s2 = std::fabs(1.0 + 2.0 * r * t + t * t);
        const double s = std::sqrt(s2);
        const double q = s == 0.0 ? 0.0 : t / s;
        vj *= s2;
        dj *= s2 * s2;

        // A value that is not a number counts as beyond the limits.
        double Y2 = 0.0, Y4 = 0.0;
        for (i32 i = 1; i <= p; ++i) {
            double& x = pat(i, j);
            double& y = pat(i, k);
            y -= t * x;
            x *= s;
            if (!(std::fabs(y) < CMNMCH.MCH00B8)) return false;
            Y2 += y * y;
            Y4 += y * y * y * y;
            h[i - 1] += x * x + y * y;
        }
        if (!(Y2 < CMNMCH.MCH00A8)) return false;

        vk = Y2;
        dk = Y4 - w * Y2 * Y2;
        V += vj + vk;
        D += dj + dk;

        const double u = s == 0.0 ? 0.0 : 1.0 / s;
        for (i32 l = 1; l <= m; ++l) packed(PHI, l, j) = q * packed(PHI, l, k) + u * packed(PHI, l, j);
        packed(PHI, j, j) = 1.0;
        return true;
    }
};

}  // namespace

void FACOBROO(double a, double b, double e, double& t) {
    const double tol = (std::fabs(a) + std::fabs(b) + std::fabs(e)) * 1e-05;
    auto f = [&](double x) { return ((x + a) * x + b) * x + e; };
    auto fp = [&](double x) { return (3.0 * x + 2.0 * a) * x + b; };

    // Start beyond the turning point on the side of the root that lies
    // outside them, so that Newton's method cannot be caught between them.
    const double delta = a * a - 3.0 * b;
    t = 0.0;
    if (delta > 0.0) {
        const double q = std::sqrt(delta);
        const double t1 = (q - a) / 3.0;
        const double t2 = -(q + a) / 3.0;
        t = f(t1) + f(t2) >= 0.0 ? t2 - 1.0 : t1 + 1.0;
    }
    for (int it = 0; it < 50; ++it) {
        const double fv = f(t);
        const double dv = fp(t);
        t -= dv == 0.0 ? 0.0 : fv / dv;
        if (std::fabs(fv) <= tol) break;
    }
}

void FACOBLIM(Workspace& ws, quav::View<double> P, quav::View<double> PHI, quav::View<double> v,
              quav::View<double> h, quav::View<double> d, quav::View<double> g, i32 p, i32 m,
              quav::View<const double> L0, quav::View<double> S, i32 ITERATE, i32& ROITER, double RCONV,
              double& ROCRIT, double DELTA, i32 KAISER, i32& status) {
    Oblimin ob{P, PHI, v, h, d, p, m, DELTA / p};
    ROITER = 0;
    ROCRIT = 0.0;

    for (i64 k = 0; k < i64(m) * (m + 1) / 2; ++k) PHI[k] = 0.0;
    for (i32 j = 1; j <= m; ++j) packed(PHI, j, j) = 1.0;
    for (i64 k = 0; k < i64(p) * m; ++k) P[k] = L0[k];

    // Kaiser normalization by the row lengths of the loadings.
    for (i32 i = 1; i <= p; ++i) {
        double hi = 0.0;
        for (i32 j = 1; j <= m; ++j) hi += ob.pat(i, j) * ob.pat(i, j);
        h[i - 1] = hi;
        if (KAISER != 0) {
            g[i - 1] = std::sqrt(hi);
            h[i - 1] = 1.0;
            if (g[i - 1] != 0.0)
                for (i32 j = 1; j <= m; ++j) ob.pat(i, j) /= g[i - 1];
        }
    }

    for (i32 j = 1; j <= m; ++j) {
        double s2 = 0.0, s4 = 0.0;
        for (i32 i = 1; i <= p; ++i) {
            const double x2 = ob.pat(i, j) * ob.pat(i, j);
            s2 += x2;
            s4 += x2 * x2;
        }
        v[j - 1] = s2;
        d[j - 1] = s4 - ob.w * s2 * s2;
        ob.V += v[j - 1];
        ob.D += d[j - 1];
    }

    const double F0 = ob.criterion();
    double Fprev = F0;
    const double tau = std::fabs(RCONV * F0);
    bool problems = false;

    for (i32 n = 1;; ++n) {
        if (n > ITERATE) {
            status = 1;
            break;
        }
        ATNJMP(ws);
        ROITER = n;
        ODOMTR("Rot Iter", 8, n);
        for (i32 j = 1; j <= m && !problems; ++j)
            for (i32 k = 1; k <= m && !problems; ++k)
                if (k != j && !ob.step(j, k)) problems = true;
        if (problems) {
            status = 2;
            break;
        }
        const double F = ob.criterion();
        ROCRIT = std::fabs(F - Fprev);
        if (ROCRIT <= tau) break;
        Fprev = F;
    }
    ODOMTR(" ", 1, -1);

    if (F0 != 0.0) ROCRIT /= std::fabs(F0);
    if (status != 0) return;

    if (KAISER != 0)
        for (i32 i = 1; i <= p; ++i)
            for (i32 j = 1; j <= m; ++j) ob.pat(i, j) *= g[i - 1];

    // Structure matrix P PHI.
    for (i32 i = 1; i <= p; ++i)
        for (i32 j = 1; j <= m; ++j) {
            double s = 0.0;
            for (i32 l = 1; l <= m; ++l) s += ob.pat(i, l) * packed(PHI, l, j);
            S[i64(j - 1) * p + i - 1] = s;
        }
}
