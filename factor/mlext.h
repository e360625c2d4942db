// Unweighted least squares (ULS), generalized least squares (GLS) and
// maximum likelihood (ML) extraction: the uniquenesses psi_1 .. psi_p are
// found by minimising a fit function of them with Newton steps, step halving
// and a lower boundary; the loadings follow from the minimising
// uniquenesses.  The routines compute and return a status; they print
// nothing (FACMLITR shows its progress on the odometer and reports message
// 11382 when a variable had to be held during a step).
//
// Method code inside these routines: 1 ULS, 2 GLS, 3 ML (the extraction
// code less 4).  p variables, m factors, q = p - m.
//
// Array arguments are views (host/view.h), addressed from 1 in the comments
// (element k of A is A(k), A[k - 1]).  Packed symmetric matrices hold the
// lower triangle row by row: element (i, l), l <= i, at i(i-1)/2 + l.
// Eigenvectors and loadings are column by column, p elements a column.
//
// Parameters x (p): ULS x_i = sqrt(psi_i); GLS and ML x_i = ln psi_i.
// The numbered comments name the analysis arrays that the extraction driver
// passes (FAC.FAANIDX); every array has p elements unless stated.
//
// Status: 0 converged; 1 iteration limit reached (results kept); 2 no local
// minimum (step halving exhausted); 4 Newton system not solvable; 5 an eigen
// decomposition failed.
#pragma once

#include <cstdint>

#include "host/workspace.h"

// Method codes of these routines (the extraction code less 4).
namespace fac::ml {
inline constexpr std::int32_t ULS = 1;
inline constexpr std::int32_t GLS = 2;
inline constexpr std::int32_t ML = 3;
}  // namespace fac::ml

// Iteration driver.
//   A      packed: the correlation matrix (ULS) or its inverse (GLS, ML)
//   OMEGA  p x p: eigenvectors of the last evaluation (array 3)
//   W      packed: work matrix, then the Hessian (array 1)
//   d      sqrt(psi) (GLS, ML) or psi (ULS) of the last evaluation (array 13)
//   gamma  eigenvalues of the last evaluation (array 2)
//   Fprev  function value at the last accepted point; on return the minimum
//   g      gradient, then the Newton step (array 4)
//   x, xacc  current and last accepted parameters (arrays 5 and 6)
//   a7     derivative factors of the evaluation; saved gradient of a step
//   a8, a9, a10, a11, a14, a17, a18  work (a12: p 32-bit integers)
//   ITERATE the iteration limit; ITER iterations used (FAEXITER)
//   ECONV  ECONVERGE (FAECONV); CRIT the last convergence value (FAEXCRIT)
void FACMLITR(Workspace& ws, std::int32_t method, std::int32_t p, std::int32_t m, quav::View<const double> A,
              quav::View<double> OMEGA, quav::View<double> W, quav::View<double> d, quav::View<double> gamma,
              double& Fprev, quav::View<double> g, quav::View<double> x, quav::View<double> xacc,
              quav::View<double> a7, quav::View<double> a8, quav::View<double> a9,
              quav::View<std::int32_t> a12, quav::View<double> a10, quav::View<double> a11,
              quav::View<double> a14, quav::View<double> a17, quav::View<double> a18, std::int32_t ITERATE,
              std::int32_t& ITER, double ECONV, double& CRIT, std::int32_t& status);

// One evaluation of the GLS (method 2) or ML (method 3) function at x, with
// step halving toward xacc while the function does not decrease (at most
// halving_limit halvings, then status 2).  newton != 0 asks for all p
// eigenvectors (the next step uses the exact Hessian), else p - m.  Arrays
// as for FACMLITR; a7 receives the derivative factors t_j; a8 .. a18 and the
// storage of g are the eigen decomposition's work.
void FACMLEV1(std::int32_t p, std::int32_t m, quav::View<const double> A, quav::View<double> OMEGA,
              quav::View<double> W, quav::View<double> d, quav::View<double> gamma, double& Fprev,
              std::int32_t method, quav::View<double> g, quav::View<double> x, quav::View<double> xacc,
              quav::View<double> a7, quav::View<double> a8, quav::View<double> a9, quav::View<double> a10,
              quav::View<double> a11, quav::View<double> a14, quav::View<double> a17, quav::View<double> a18,
              std::int32_t newton, std::int32_t halving_limit, std::int32_t& status);

// The same for ULS.
void FACMLEV2(std::int32_t p, std::int32_t m, quav::View<const double> A, quav::View<double> OMEGA,
              quav::View<double> W, quav::View<double> d, quav::View<double> gamma, double& Fprev,
              quav::View<double> g, quav::View<double> x, quav::View<double> xacc, quav::View<double> a7,
              quav::View<double> a8, quav::View<double> a9, quav::View<double> a10, quav::View<double> a11,
              quav::View<double> a14, quav::View<double> a17, quav::View<double> a18, std::int32_t newton,
              std::int32_t halving_limit, std::int32_t& status);

// Final solution from the last evaluation (call only with status 0 or 1):
// OMEGA the loadings (m columns), gamma the eigenvalues of R - Psi (ULS) or
// the sums of squared loadings per factor (GLS, ML), d the communalities
// 1 - psi_i, and for GLS and ML chisq = (N - 1 - (2p + 5)/6 - 2m/3) Fmin
// (0.0 for ULS and after a failure).  GLS and ML loadings come from the m
// smallest eigenvalues of Psi^1/2 A Psi^1/2, a tiny one (a uniqueness at 0)
// included.  status becomes 5 when the eigen decomposition fails (d is then
// not usable).  g, xacc, a8 .. a18 are work.
void FACMLFIN(std::int32_t method, std::int32_t p, std::int32_t m, quav::View<const double> A,
              quav::View<double> OMEGA, quav::View<double> W, quav::View<double> d, quav::View<double> gamma,
              double Fmin, quav::View<double> g, quav::View<double> xacc, quav::View<double> a8,
              quav::View<double> a9, quav::View<double> a10, quav::View<double> a11, quav::View<double> a14,
              quav::View<double> a17, quav::View<double> a18, double ncases, double& chisq,
              std::int32_t& status);

// Newton step of ULS (FACMLF3), GLS (FACMLF1) and ML (FACMLF2) from the
// eigenvalues gamma and eigenvectors OMEGA of the last evaluation.
//   step_threshold  a step component of this size or more asks for the
//                   approximate Hessian next (0.1)
//   hess_threshold  a Hessian diagonal at or below it holds the variable (0.05)
//   b               the boundary level of x
//   cont            cleared when the step converged
//   newton          m: use the exact Hessian (next step); 0: the approximate
//   status          4 when the Newton system is not solvable (x unchanged)
//   warn            set when a variable was held
// On return g holds the step and x the new parameters (ULS: a step past 0
// puts x at b, so that x stays >= 0).  a7 holds a copy of
// the gradient while the exact Hessian is tried; a8, a9, a12 the held
// variables (diagonal, gradient, position); a10 the ratios of the exact
// Hessian; a9 also the square roots of the eigenvalues (GLS).  xacc is not
// used.
void FACMLF1(std::int32_t p, std::int32_t m, quav::View<double> OMEGA, quav::View<double> W,
             quav::View<const double> A, quav::View<const double> d, quav::View<const double> gamma,
             double step_threshold, double ECONV, quav::View<double> g, quav::View<double> x,
             quav::View<double> xacc, quav::View<double> a7, quav::View<double> a8, quav::View<double> a9,
             quav::View<double> a10, quav::View<std::int32_t> a12, double hess_threshold, double b, bool& cont,
             std::int32_t& newton, std::int32_t& status, bool& warn);
void FACMLF2(std::int32_t p, std::int32_t m, quav::View<double> OMEGA, quav::View<double> W,
             quav::View<const double> A, quav::View<const double> d, quav::View<const double> gamma,
             double step_threshold, double ECONV, quav::View<double> g, quav::View<double> x,
             quav::View<double> xacc, quav::View<double> a7, quav::View<double> a8, quav::View<double> a9,
             quav::View<double> a10, quav::View<std::int32_t> a12, double hess_threshold, double b, bool& cont,
             std::int32_t& newton, std::int32_t& status, bool& warn);
void FACMLF3(std::int32_t p, std::int32_t m, quav::View<double> OMEGA, quav::View<double> W,
             quav::View<const double> A, quav::View<const double> d, quav::View<const double> gamma,
             double step_threshold, double ECONV, quav::View<double> g, quav::View<double> x,
             quav::View<double> xacc, quav::View<double> a7, quav::View<double> a8, quav::View<double> a9,
             quav::View<double> a10, quav::View<std::int32_t> a12, double hess_threshold, double b, bool& cont,
             std::int32_t& newton, std::int32_t& status, bool& warn);

// Solves H s = g in place (g becomes s) for the packed symmetric n x n H,
// which is overwritten by its Cholesky factor.  status 0 on success, 1 when
// n < 1, otherwise the number of pivots not above |h_kk| tol.
void FACMLINV(std::int32_t n, quav::View<double> H, quav::View<double> g, double tol, std::int32_t& status);
