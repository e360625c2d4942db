// Matrix kernels of the discriminant analysis: the sweep operator, the
// reduction of the symmetric-definite problem B z = lambda W z to standard
// form, Householder tridiagonalisation, the implicit QL iteration and the
// back-transformation of the eigenvectors, and a Cholesky factorisation that
// marks dependent pivots, with the inverse of its triangular factor.
//
// Matrices are column-major: element (i, j) of a matrix of leading dimension
// ld is a[(j - 1) * ld + (i - 1)].  "Upper triangle" and "lower triangle"
// include the diagonal.  Each kernel leaves every element it is not said to
// write untouched.  The workspace argument is not used.
#pragma once

#include <cstdint>

#include "host/workspace.h"

// Sweeps the symmetric matrix held in the lower triangle of the p x (p + 1)
// array a (leading dimension p) on pivot v (1-based), touching only the lower
// triangle: with d = a(v, v): a(v, v) := -1/d; every other element of row and
// column v := sign * a(i, v)/d; every other element (i, j) := a(i, j) -
// a(i, v) * a(v, j)/d.  A zero pivot leaves a unchanged.  Sweeping the same
// pivot again with sign -1 undoes the sweep.
void DSSWP(double* a, std::int32_t p, std::int32_t v, float sign, Workspace& ws);

// Reduces a x = lambda b x to standard form with the Cholesky factor L of b
// (b = L L').  Reads the upper triangles of a and b; the reduced matrix goes
// to the lower triangle of a, the strict lower part of L to b's strict lower
// triangle and its diagonal to dl.  ierr := 7n + 1 when b is not positive
// definite, else 0.
void REDUC(std::int32_t nm, std::int32_t n, double* a, double* b, double* dl, std::int32_t& ierr, Workspace& ws);

// Householder reduction of the symmetric matrix in the lower triangle of a to
// tridiagonal form: d the diagonal, e the subdiagonal in e(2..n) (e(1) = 0),
// z the orthogonal transformation.  z may be the same storage as a.
void TRED2D(std::int32_t nm, std::int32_t n, double* a, double* d, double* e, double* z, Workspace& ws);

// Eigenvalues and eigenvectors of the tridiagonal matrix (d, e) by the
// implicit QL method, z holding the transformation of TRED2D on entry and the
// eigenvectors on return; eigenvalues (and their vectors) in decreasing
// order.  ierr := l when eigenvalue l has not converged in 30 iterations.
void TQLREX(std::int32_t nm, std::int32_t n, double* d, double* e, double* z, std::int32_t& ierr, Workspace& ws);

// Back-transforms the first m columns of z with L from REDUC (strict lower
// part in b, diagonal in dl): z := L'^-1 z, so that each column satisfies
// z' B z = 1 for the original matrix b.
void REBAK(std::int32_t nm, std::int32_t n, const double* b, const double* dl, std::int32_t m, double* z,
           Workspace& ws);

// Cholesky factorisation a = L L' of the symmetric matrix in a's upper
// triangle (left unchanged): the strict lower part of L into a's strict lower
// triangle, its diagonal into d.  A pivot whose value before its square root
// is at most 1e-10 times the original diagonal element (or at most 0) is
// dependent: d(i) := 0, column i of L zero, and the factorisation goes on;
// ierr := the number of dependent pivots.
void REDUCC(std::int32_t ld, std::int32_t n, double* a, double* d, std::int32_t& ierr, Workspace& ws);

// Replaces the lower-triangular L (strict lower part in a, diagonal in d) by
// its inverse over the kept indices (d(i) > 0); rows and columns of
// dependent indices stay zero.
void DSLINV(std::int32_t ld, std::int32_t r, double* a, double* d, Workspace& ws);
