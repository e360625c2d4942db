// Image factoring in one step.  With S^2 = diag(1/r^ii) the anti-image
// variances, the eigenvectors U and eigenvalues l of S^-1 R S^-1 give the
// image loadings S U diag((l - 1)/sqrt(l)); the image covariance matrix is
// R + Q - 2 S^2 with Q = S^2 R^-1 S^2 the anti-image covariance matrix.
#include <cmath>
#include <cstdint>

#include "factor/iterative.h"
#include "factor/numerics.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

}  // namespace

void FACIMAGE(i32 m, i32 F, i32 NV, quav::View<const double> R, quav::View<double> EV, quav::View<double> V,
              quav::View<double> H, quav::View<double> WORK, quav::View<double> Q, quav::View<double> G,
              quav::View<double> RV1, quav::View<double> RV2, quav::View<double> RV3, quav::View<double> RV4,
              quav::View<double> RV6, quav::View<double> D, quav::View<double> E, quav::View<double> E2,
              quav::View<i32> IND, quav::View<const double> RINV, double /*MINEIG*/, i32& STATUS) {
    STATUS = 0;

    // The anti-image covariance matrix, formed from the inverse: the array
    // that held it since the statistics of the analysis may have been used
    // as work space by an earlier extraction's score coefficients.
    if (RINV.data() != nullptr)
        for (i32 i = 1; i <= m; ++i)
            for (i32 j = 1; j <= i; ++j) {
                const i64 k = i64(i) * (i - 1) / 2 + j - 1;
                Q[k] = RINV[k] * H[i - 1] * H[j - 1];
            }

    // s(i) = sqrt(1/r^ii), kept in H.
    for (i32 i = 0; i < m; ++i) H[i] = H[i] > 0.0 ? std::sqrt(H[i]) : 0.0;

    // G = S^-1 R S^-1 (a zero s gives a zero row); WORK a copy for the
    // decomposition.
    for (i32 i = 1; i <= m; ++i)
        for (i32 j = 1; j <= i; ++j) {
            const i64 k = i64(i) * (i - 1) / 2 + j - 1;
            const double si = H[i - 1], sj = H[j - 1];
            G[k] = (si == 0.0 || sj == 0.0) ? 0.0 : R[k] / (si * sj);
            WORK[k] = G[k];
        }

    i32 ierr = 0;
    i32 nsmall = 0;
    FACEIGEN(m, NV, 1, m, WORK, EV, V, RV1, RV2, RV3, RV4, RV6, D, E, E2, IND, ierr, nsmall);
    if (ierr != 0) {
        // No eigenvectors: the loadings are left at zero instead of whatever
        // the failed step left behind.
        STATUS = 5;
        for (i64 k = 0; k < i64(m) * F; ++k) V[k] = 0.0;
        for (i32 j = 0; j < F; ++j) EV[j] = 0.0;
    }

    // Loadings: eigenvector times (l - 1)/sqrt(l), then times s(i).  An
    // eigenvalue that is not positive (rounding of a near-singular matrix)
    // gives no real image factor: its loadings are 0.
    for (i32 j = 0; j < F; ++j) {
        const double l = EV[j];
        const double t = l > 0.0 ? (l - 1.0) / std::sqrt(l) : 0.0;
        for (i32 i = 0; i < m; ++i) V[i64(j) * m + i] *= t * H[i];
    }

    // Image covariance R + Q - 2 S^2.
    for (i32 i = 1; i <= m; ++i)
        for (i32 j = 1; j <= i; ++j) {
            const i64 k = i64(i) * (i - 1) / 2 + j - 1;
            G[k] = Q[k] + G[k] * H[i - 1] * H[j - 1];
        }
    for (i32 i = 1; i <= m; ++i) G[i64(i) * (i + 1) / 2 - 1] -= 2.0 * H[i - 1] * H[i - 1];

    for (i32 i = 0; i < m; ++i) {
        double c = 0.0;
        for (i32 j = 0; j < F; ++j) c += V[i64(j) * m + i] * V[i64(j) * m + i];
        H[i] = c;
    }
    for (i32 j = 0; j < F; ++j) {
        double s = 0.0;
        for (i32 i = 0; i < m; ++i) s += V[i64(j) * m + i] * V[i64(j) * m + i];
        EV[j] = s;
    }
}

void fac_image_smc(quav::View<const double> H, quav::View<double> SMC, i32 m) {
    for (i32 i = 0; i < m; ++i) SMC[i] = H[i] > 0.0 ? 1.0 - H[i] : 0.0;
}
