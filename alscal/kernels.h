// ALSCAL numerical kernels.  Matrices are 32-bit reals stored by columns
// with a leading dimension L (element (i, j) at A[(i - 1) + L * (j - 1)]).
// None of them prints; a failure is returned to the caller, who reports it.
// Every array is a block-bounded view (host/view.h), read from 0 (A[k]);
// an element outside its view fails a checked run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/view.h"

namespace als {
using Real4 = quav::View<float>;
using Real4In = quav::View<const float>;
using Int4 = quav::View<std::int32_t>;
using Int4In = quav::View<const std::int32_t>;

// A small local array or vector as a view, checked when check is (the
// workspace views' own flag, so that a checked run checks these too).
template <class T, std::size_t N>
quav::View<T> local_view(T (&a)[N], bool check) {
    return quav::View<T>(a, static_cast<std::int64_t>(N), check);
}
template <class T>
quav::View<T> local_view(std::vector<T>& v, bool check) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), check);
}
}  // namespace als

// Eigenvectors and values of a symmetric n x n matrix by one-sided Jacobi
// rotations (n >= 3), closed forms for n <= 2.  Columns become unit vectors
// (or zeros with value 0), values non-increasing.
void ALSEIGEN(als::Real4 A, als::Real4 values, std::int32_t n, std::int32_t L);

// Inverse in place (Gauss-Jordan, complete pivoting for n >= 3; n <= 30).
// Returns false (matrix partly reduced) at a pivot of magnitude 1e-20 or less.
bool ALSINVRT(als::Real4 A, std::int32_t n, std::int32_t L);

// The m leading eigenvectors of the symmetric n x n matrix P (leading
// dimension n) by simultaneous iteration: X (n x m) the result, Y and Z
// (n x m) work, H (m x m inside an L x L array) work, e the values.
void ALSEIGIT(als::Real4In P, als::Real4 X, als::Real4 Y, std::int32_t n, std::int32_t m, als::Real4 H, als::Real4 Z,
              als::Real4 e, std::int32_t start, std::int32_t L);

// The real root of x^3 + a x^2 + b x + e = 0 that minimises
// x^4/4 + a x^3/3 + b x^2/2 + e x.
float ALSCUBIC(float a, float b, float e);

// Shell sort of n keys ascending, the companion integers carried along.
void ALSSORT(als::Real4 keys, als::Int4 companion, std::int32_t n);

// Appends one tie block (first position, length) per run of two or more
// equal values of the sorted values to the table (1-based positions,
// capacity entries); next is advanced by 2 per block.  False when the table
// is full (the block that did not fit and the later ones are not entered).
bool ALSTIES(als::Real4In values, als::Int4 table, std::int32_t capacity, std::int32_t& next, std::int32_t n);

// Monotone regression: out[t] for t = 1..count from values taken in the
// data order (1-based cell numbers in order[]); the pooled values are left
// in values[] at their data-order places too.
void ALSMONOT(als::Real4 values, als::Real4 out, als::Int4In order, std::int32_t count);

// Least-squares polynomial of degree p (with intercept when intercept) of
// y on x over the cells whose x is not the marker: coefficients g[0..p]
// (g[0] = 0 without intercept).  False when the normal equations are singular.
bool ALSPOLYF(als::Real4In x, als::Real4In y, std::int32_t count, std::int32_t p, bool intercept, float marker,
              double* g);
