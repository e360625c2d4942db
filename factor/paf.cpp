// Principal-axis factoring: the diagonal of the correlation matrix is
// replaced by the current communalities, the leading eigenvectors of that
// reduced matrix give the loadings, and the communalities they imply start
// the next step, until no communality changes by more than ECONV.
#include <cmath>
#include <cstdint>

#include "factor/iterative.h"
#include "factor/numerics.h"
#include "host/runtime.h"

namespace {

using i32 = std::int32_t;

// Largest |HPREV(i) - H(i)|, starting from -1.0.
double largest_change(quav::View<const double> HPREV, quav::View<const double> H, i32 m) {
    double conv = -1.0;
    for (i32 i = 0; i < m; ++i) conv = std::fmax(conv, std::fabs(HPREV[i] - H[i]));
    return conv;
}

bool all_finite(quav::View<const double> x, i32 n) {
    for (i32 i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

}  // namespace

void FACPAF(Workspace& ws, i32 m, i32 F, i32 NV, quav::View<const double> R, quav::View<double> EV,
            quav::View<double> V, quav::View<double> H, quav::View<double> WORK, quav::View<double> HPREV,
            quav::View<double> RV1, quav::View<double> RV2, quav::View<double> RV3, quav::View<double> RV4,
            quav::View<double> RV6, quav::View<double> D, quav::View<double> E, quav::View<double> E2,
            quav::View<i32> IND, double ECONV, double& CONV, i32 ITERATE, i32& ITER, i32& STATUS) {
    ITER = 0;
    // The previous communalities start as the initial ones, so that a limit
    // reached before any step reports a change of 0.
    for (i32 i = 0; i < m; ++i) HPREV[i] = H[i];

    for (;;) {
        if (ITER >= ITERATE) {
            CONV = largest_change(HPREV, H, m);
            STATUS = 1;
            break;
        }

        // The reduced correlation matrix: communalities on the diagonal.
        for (i32 i = 0; i < m; ++i) HPREV[i] = H[i];
        FACCOPY(R, WORK, NV);
        for (i32 i = 1; i <= m; ++i) WORK[i * (i + 1) / 2 - 1] = H[i - 1];

        i32 ierr = 0;
        i32 nsmall = 0;
        FACEIGEN(m, NV, 1, F, WORK, EV, V, RV1, RV2, RV3, RV4, RV6, D, E, E2, IND, ierr, nsmall);
        if (ierr != 0) {
            STATUS = 5;
            break;
        }
        FACLOAD(V, EV, H, m, F);

        ++ITER;
        ATNJMP(ws);
        ODOMTR("PAF Iter", 8, ITER);

        // Loadings that are not numbers mean the eigenvectors were not
        // calculable; the previous communalities are kept.
        if (!all_finite(H, m)) {
            for (i32 i = 0; i < m; ++i) H[i] = HPREV[i];
            STATUS = 5;
            break;
        }

        bool heywood = false;
        for (i32 i = 0; i < m; ++i)
            if (H[i] > 1.0) heywood = true;
        if (heywood) {
            STATUS = 3;
            break;
        }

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
            break;
        }
    }
    ODOMTR(" ", 1, -1);
}
