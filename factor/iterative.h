// Iterative and image extractions (principal-axis, alpha and image
// factoring) and the oblique rotation OBLIMIN.  The routines compute and
// return a status; they print nothing.
//
// Array arguments are block-bounded views, addressed from 1 in the comments
// (element k of A is A(k), or A[k - 1] counted from 0).  Packed symmetric matrices hold
// the lower triangle row by row: element (i, j), j <= i, at i(i-1)/2 + j.
// Full matrices are column by column: element (i, j) of an n-row matrix at
// (j-1)n + i.
//
// Extraction status: 0 converged (or no iteration needed), 1 iteration limit
// reached (the last solution stands), 3 a communality left (0, 1] (for PAF:
// exceeded 1.0), 5 eigenvalues or eigenvectors not calculable.
// Rotation status: 0 converged, 1 iteration limit, 2 numerical problems.
#pragma once

#include <cstdint>

#include "host/view.h"
#include "host/workspace.h"

// Principal-axis factoring of F factors from the packed correlation matrix R
// of order m (NV = m(m+1)/2 elements).  H holds the initial communalities on
// entry and the final ones on return; EV receives the eigenvalues of the
// last reduced matrix (descending), V (m x m) the loadings in its first F
// columns.  WORK (NV) and HPREV (m) are work; RV1..RV4, RV6, D, E, E2 (m
// each) and IND (m integers) are the work arrays of the eigen decomposition.
// Iterates until no communality changes by more than ECONV or ITERATE
// iterations are done; CONV is the last largest change, ITER the iterations.
void FACPAF(Workspace& ws, std::int32_t m, std::int32_t F, std::int32_t NV, quav::View<const double> R,
            quav::View<double> EV, quav::View<double> V, quav::View<double> H, quav::View<double> WORK,
            quav::View<double> HPREV, quav::View<double> RV1, quav::View<double> RV2, quav::View<double> RV3,
            quav::View<double> RV4, quav::View<double> RV6, quav::View<double> D, quav::View<double> E,
            quav::View<double> E2, quav::View<std::int32_t> IND, double ECONV, double& CONV,
            std::int32_t ITERATE, std::int32_t& ITER, std::int32_t& STATUS);

// Alpha factoring, same arguments as FACPAF.  On return V holds the loadings
// in the metric of the correlations (status 0 or 1), EV(j) the sum of squared
// loadings of factor j, H the communalities.
void FACALPHA(Workspace& ws, std::int32_t m, std::int32_t F, std::int32_t NV, quav::View<const double> R,
              quav::View<double> EV, quav::View<double> V, quav::View<double> H, quav::View<double> WORK,
              quav::View<double> HPREV, quav::View<double> RV1, quav::View<double> RV2,
              quav::View<double> RV3, quav::View<double> RV4, quav::View<double> RV6, quav::View<double> D,
              quav::View<double> E, quav::View<double> E2, quav::View<std::int32_t> IND, double ECONV,
              double& CONV, std::int32_t ITERATE, std::int32_t& ITER, std::int32_t& STATUS);

// Image factoring of F factors in one step.  H holds 1/r^ii on entry (r^ii
// the diagonal of the inverse RINV of R) and the communalities on return;
// EV the sums of squared loadings; V the loadings.  Q (packed) receives the
// anti-image covariance matrix, formed afresh from RINV and H (so it does
// not matter what the array held before), and G (packed) the image
// covariance matrix R + Q - 2 S^2, S^2 = diag(1/r^ii).  MINEIG is not used.
void FACIMAGE(std::int32_t m, std::int32_t F, std::int32_t NV, quav::View<const double> R,
              quav::View<double> EV, quav::View<double> V, quav::View<double> H, quav::View<double> WORK,
              quav::View<double> Q, quav::View<double> G, quav::View<double> RV1, quav::View<double> RV2,
              quav::View<double> RV3, quav::View<double> RV4, quav::View<double> RV6, quav::View<double> D,
              quav::View<double> E, quav::View<double> E2, quav::View<std::int32_t> IND,
              quav::View<const double> RINV, double MINEIG, std::int32_t& STATUS);

// The squared multiple correlations that the initial statistics of an IMAGE
// extraction show: SMC(i) = 1 - H(i) from the internal estimates H(i) =
// 1/r^ii (0.0 where H(i) is not positive).  H is not changed.
void fac_image_smc(quav::View<const double> H, quav::View<double> SMC, std::int32_t m);

// Direct oblimin rotation with parameter DELTA of the p x m loadings L0
// (unchanged).  P receives the pattern matrix, PHI (packed, m(m+1)/2) the
// factor correlations, S the structure matrix P PHI (only when the rotation
// converged).  v (m), h (p), d (m), g (p) are work: per factor sums of
// squares, per variable sums of squares, per factor fourth-power terms and
// the Kaiser row scale factors.  ROITER counts the sweeps, ROCRIT the last
// change of the criterion relative to its starting value.  status becomes 1
// (ITERATE sweeps without convergence) or 2 (a pattern element or a factor's
// sum of squares reached its limit) and is left alone otherwise.
void FACOBLIM(Workspace& ws, quav::View<double> P, quav::View<double> PHI, quav::View<double> v,
              quav::View<double> h, quav::View<double> d, quav::View<double> g, std::int32_t p,
              std::int32_t m, quav::View<const double> L0, quav::View<double> S, std::int32_t ITERATE,
              std::int32_t& ROITER, double RCONV, double& ROCRIT, double DELTA, std::int32_t KAISER,
              std::int32_t& status);

// t := a real root of t^3 + a t^2 + b t + e, by Newton's method.
void FACOBROO(double a, double b, double e, double& t);
