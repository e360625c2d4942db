// Cholesky factorisation, determinant and inverse of a symmetric positive
// definite matrix, with the argument conventions of the classic LINPACK
// routines dpofa and dpodi.
//
// Matrices are column-major with leading dimension lda: element (i, j),
// 1-based, is a[(j - 1) * lda + (i - 1)].  Both routines read and write the
// upper triangle and the diagonal of the leading n x n block only; the strict
// lower triangle (and everything outside the block) is left untouched, so a
// caller may keep a second matrix there.
#pragma once

#include <cstdint>

// Factorises a = R'R with R upper triangular, R overwriting the upper
// triangle.  info := 0 on success, or k when the leading minor of order k is
// not positive definite (the factorisation stops there).
void YPOFA(double* a, std::int32_t lda, std::int32_t n, std::int32_t& info);

// After YPOFA: job 11 the determinant and the inverse, 1 the inverse only, 10
// the determinant only.  The determinant is det[0] * 10^det[1] with
// 1 <= det[0] < 10 (or det[0] = 0); the inverse replaces R in the upper
// triangle.
void YPODI(double* a, std::int32_t lda, std::int32_t n, double det[2], std::int32_t job);
