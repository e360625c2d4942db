// Alpha factoring: each step decomposes the reduced correlation matrix
// rescaled by the inverse square roots of the communalities, H^-1/2 (R - I +
// H) H^-1/2, takes the loadings in that metric and carries the communalities
// back to the metric of the correlations; the final loadings are rescaled
// by the square roots of the communalities they were computed from.
#include <cmath>
#include <cstdint>

#include "factor/iterative.h"
#include "factor/numerics.h"
#include "host/runtime.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

double largest_change(quav::View<const double> HPREV, quav::View<const double> H, i32 m) {
    double conv = -1.0;
    for (i32 i = 0; i < m; ++i) conv = std::fmax(conv, std::fabs(HPREV[i] - H[i]));
    return conv;
}

}  // namespace

void FACALPHA(Workspace& ws, i32 m, i32 F, i32 NV, quav::View<const double> R, quav::View<double> EV,
              quav::View<double> V, quav::View<double> H, quav::View<double> WORK, quav::View<double> HPREV,
              quav::View<double> RV1, quav::View<double> RV2, quav::View<double> RV3, quav::View<double> RV4,
              quav::View<double> RV6, quav::View<double> D, quav::View<double> E, quav::View<double> E2,
              quav::View<i32> IND, double ECONV, double& CONV, i32 ITERATE, i32& ITER, i32& STATUS) {
    ITER = 0;
    for (i32 i = 0; i < m; ++i) HPREV[i] = H[i];
    bool rescale = false;

    for (;;) {
        if (ITER >= ITERATE) {
            CONV = largest_change(HPREV, H, m);
            STATUS = 1;
            rescale = true;
            break;
        }

        // The rescaling needs every communality in (0, 1]; a value that is
        // not a number fails the same test.
        bool usable = true;
        for (i32 i = 0; i < m; ++i)
            if (!(H[i] > 0.0) || H[i] > 1.0) usable = false;
        if (!usable) {
            STATUS = 3;
            break;
        }

        // Scale factors 1/sqrt(h), kept in EV until the decomposition.
        for (i32 i = 0; i < m; ++i) {
            EV[i] = 1.0 / std::sqrt(H[i]);
            HPREV[i] = H[i];
        }
        for (i32 i = 1; i <= m; ++i) {
            const i32 row = i * (i - 1) / 2;
            for (i32 j = 1; j < i; ++j) WORK[row + j - 1] = R[row + j - 1] * EV[j - 1] * EV[i - 1];
            WORK[row + i - 1] = (R[row + i - 1] - 1.0) * EV[i - 1] * EV[i - 1] + 1.0;
        }

        i32 ierr = 0;
        i32 nsmall = 0;
        FACEIGEN(m, NV, 1, m, WORK, EV, V, RV1, RV2, RV3, RV4, RV6, D, E, E2, IND, ierr, nsmall);
        if (ierr != 0) {
            STATUS = 5;
            break;
        }
        FACLOAD(V, EV, H, m, F);

        ++ITER;
        ODOMTR("Alpha iter", 10, ITER);

        for (i32 i = 0; i < m; ++i) H[i] = HPREV[i] * H[i];
        ATNJMP(ws);

        CONV = -1.0;
        bool converged = true;
        for (i32 i = 0; i < m; ++i) {
            const double d = std::fabs(HPREV[i] - H[i]);
            CONV = std::fmax(CONV, d);
            if (d > ECONV) {
                converged = false;
                break;
            }
        }
        if (converged) {
            STATUS = 0;
            rescale = true;
            break;
        }
    }

    // Before the first completed step V holds no loadings of this
    // extraction; it is cleared rather than left to whatever it held.
    if (ITER == 0) {
        for (i64 k = 0; k < i64(m) * F; ++k) V[k] = 0.0;
        rescale = false;
    }
    // Loadings back in the metric of the correlations.
    if (rescale)
        for (i32 j = 0; j < F; ++j)
            for (i32 i = 0; i < m; ++i) V[i64(j) * m + i] *= std::sqrt(HPREV[i]);

    ODOMTR(" ", 1, -1);

    for (i32 j = 0; j < F; ++j) {
        double s = 0.0;
        for (i32 i = 0; i < m; ++i) s += V[i64(j) * m + i] * V[i64(j) * m + i];
        EV[j] = s;
    }
}
