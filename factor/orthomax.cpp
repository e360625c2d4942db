// Orthomax rotations (VARIMAX, EQUAMAX, QUARTIMAX) of a loading matrix by
// sweeps of plane rotations over all factor pairs, followed by reflection of
// the factors to non-negative column sums and their ordering by decreasing
// sums of squared loadings.
#include <cmath>
#include <cstdint>

#include "factor/codes.h"
#include "factor/numerics.h"
#include "host/runtime.h"
#include "host/view.h"
#include "host/workspace.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;


// The orthomax criterion of the loadings L (p x m): per factor the sums of
// squares and of fourth powers into s2 and s4, and
// V = sum_j (p s4_j - gamma s2_j^2), divided by p for QUARTIMAX.
double criterion(quav::View<const double> L, quav::View<double> s2, quav::View<double> s4, i32 p, i32 m,
                 double gamma, i32 code) {
    const double pr = p;
    double v = 0.0;
    for (i32 j = 0; j < m; ++j) {
        double a2 = 0.0, a4 = 0.0;
        for (i32 i = 0; i < p; ++i) {
            const double x2 = L[i64(j) * p + i] * L[i64(j) * p + i];
            a2 += x2;
            a4 += x2 * x2;
        }
        s2[j] = a2;
        s4[j] = a4;
        v += pr * a4 - gamma * a2 * a2;
    }
    if (code == fac::kQuartimax) v /= pr;
    return v;
}

}  // namespace

void FACORTHO(quav::Workspace& ws, i32 code, quav::View<double> T, quav::View<double> L,
              quav::View<double> s2, quav::View<double> s4, quav::View<const double> h, quav::View<double> a,
              quav::View<const double> L0, i32 p, i32 m, i32 ITERATE, i32& ROITER, double RCONV,
              double& ROCRIT, i32 KAISER, i32& status) {
    const double gamma = code == fac::kEquamax ? m * 0.5 : code == fac::kQuartimax ? 0.0 : 1.0;
    const double pr = p;
    const i64 pm = i64(p) * m;
    auto Lc = [&](i32 i, i32 j) -> double& { return L[i64(j - 1) * p + (i - 1)]; };
    auto Tr = [&](i32 i, i32 j) -> double& { return T[i64(i - 1) * m + (j - 1)]; };

    for (i64 e = 0; e < pm; ++e) L[e] = L0[e];
    for (i32 i = 0; i < p; ++i) a[i] = h[i];
    for (i32 i = 1; i <= m; ++i)
        for (i32 j = 1; j <= m; ++j) Tr(i, j) = i == j ? 1.0 : 0.0;

    // Kaiser normalisation: rows scaled to unit communality.  Only rows with
    // a positive communality are scaled (a least-squares solution can leave
    // one negative); a negative one keeps its row as it is, also after the
    // rotation (scale 1), while a zero one ends as a zero row.
    if (KAISER == 1) {
        for (i32 i = 1; i <= p; ++i) {
            if (h[i - 1] < 0.0) a[i - 1] = 1.0;
            if (!(h[i - 1] > 0.0)) continue;
            a[i - 1] = std::sqrt(h[i - 1]);
            for (i32 j = 1; j <= m; ++j) Lc(i, j) /= a[i - 1];
        }
    }

    ROITER = 1;
    double vprev = 0.0;
    for (;;) {
        ATNJMP(ws);
        ODOMTR("Rot Iter", 8, ROITER);
        const double v = criterion(L, s2, s4, p, m, gamma, code);
        ROCRIT = std::fabs(v - vprev);
        if (ROCRIT <= RCONV) break;
        if (ROITER >= ITERATE) break;
        ++ROITER;
        vprev = v;

        for (i32 j = 1; j <= m - 1; ++j) {
            for (i32 k = j + 1; k <= m; ++k) {
                double A = 0.0, B = 0.0, E = 0.0, D = 0.0;
                for (i32 i = 1; i <= p; ++i) {
                    const double x = Lc(i, j), y = Lc(i, k);
                    const double u = x * x - y * y;
                    const double w = 2.0 * x * y;
                    A += u;
                    B += w;
                    E += u * u - w * w;
                    D += u * w;
                }
                double num = 2.0 * D - 2.0 * gamma * A * B / pr;
                const double den = E - gamma * (A * A - B * B) / pr;
                if (num == 0.0 && den == 0.0) num = 1.0e-06;
                const double phi = std::atan2(num, den) * 0.25;
                const double sn = std::sin(phi);
                if (!(std::fabs(sn) > 1.0e-15)) continue;
                const double cs = std::cos(phi);
                for (i32 i = 1; i <= p; ++i) {
                    const double x = Lc(i, j), y = Lc(i, k);
                    Lc(i, j) = cs * x + sn * y;
                    Lc(i, k) = cs * y - sn * x;
                }
                for (i32 r = 1; r <= m; ++r) {
                    const double x = Tr(r, j), y = Tr(r, k);
                    Tr(r, j) = cs * x + sn * y;
                    Tr(r, k) = cs * y - sn * x;
                }
            }
        }
    }
    ODOMTR(" ", 1, -1);

    if (ROITER >= ITERATE && ROCRIT > RCONV) status = 1;

    if (KAISER == 1) {
        for (i32 i = 1; i <= p; ++i)
            for (i32 j = 1; j <= m; ++j) Lc(i, j) *= a[i - 1];
    }

    // Reflection: every factor gets a non-negative column sum.
    for (i32 j = 1; j <= m; ++j) {
        double ss = 0.0, sum = 0.0;
        for (i32 i = 1; i <= p; ++i) {
            ss += Lc(i, j) * Lc(i, j);
            sum += Lc(i, j);
        }
        s2[j - 1] = ss;
        if (sum < 0.0) {
            for (i32 i = 1; i <= p; ++i) Lc(i, j) = -Lc(i, j);
            for (i32 r = 1; r <= m; ++r) Tr(r, j) = -Tr(r, j);
        }
    }

    // Ordering by decreasing sums of squares (exchange sort, stable on ties).
    for (i32 j = 1; j <= m - 1; ++j) {
        for (i32 k = j + 1; k <= m; ++k) {
            if (!(s2[j - 1] < s2[k - 1])) continue;
            const double t = s2[j - 1];
            s2[j - 1] = s2[k - 1];
            s2[k - 1] = t;
            for (i32 i = 1; i <= p; ++i) {
                const double x = Lc(i, j);
                Lc(i, j) = Lc(i, k);
                Lc(i, k) = x;
            }
            for (i32 r = 1; r <= m; ++r) {
                const double x = Tr(r, j);
                Tr(r, j) = Tr(r, k);
                Tr(r, k) = x;
            }
        }
    }

    for (i32 i = 1; i <= p; ++i) {
        double ss = 0.0;
        for (i32 j = 1; j <= m; ++j) ss += Lc(i, j) * Lc(i, j);
        a[i - 1] = ss;
    }
}
