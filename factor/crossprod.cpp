// The listwise cross-products of the data pass, a block of cases at a time:
// each block is centred on its own weighted means, its cross-products are
// formed by dot products over the block (vectorised, and built for the
// machine's vector width: the routine is compiled for several instruction
// sets and the best one the processor has is chosen when the program
// starts), and the block is merged into the running totals with the pairwise
// updating formulas
//   W' = W + Wb,  m' = m + (mb - m) Wb / W',
//   C' = C + Cb + (mb - m)(mb - m)' W Wb / W'.
#include "factor/crossprod.h"

#include <cmath>

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// Cb(i, j) = sum over the block of D(i, k) D(j, k), j <= i, into row i of cb
// (n x n, row i at cb + i n).  D is variable by variable, stride `stride`.
__attribute__((target_clones("avx512f", "avx2", "default")))
void block_products(const double* d, i64 stride, i32 n, i32 rows, double* cb) {
    for (i32 i = 0; i < n; ++i) {
        const double* a = d + i * stride;
        double* row = cb + static_cast<i64>(i) * n;
        for (i32 j = 0; j <= i; ++j) {
            const double* b = d + j * stride;
            double s = 0.0;
#pragma omp simd reduction(+ : s)
            for (i32 k = 0; k < rows; ++k) s += a[k] * b[k];
            row[j] = s;
        }
    }
}

}  // namespace

void fac_cross_block(CrossBlock& b, double* a1, double* a2, double* a3, double* a4, double* mean, double* cb) {
    const i32 n = b.n;
    const i32 rows = b.rows;
    if (rows == 0) return;
    double wb = 0.0;
    for (i32 k = 0; k < rows; ++k) wb += b.w[k];

    // Centre on the block's weighted means and scale by the root weights.
    for (i32 i = 0; i < n; ++i) {
        double* x = b.x + static_cast<i64>(i) * b.stride;
        double s = 0.0;
        for (i32 k = 0; k < rows; ++k) s += b.w[k] * x[k];
        const double mb = s / wb;
        a1[i] += s;
        const double shift = mb - mean[i];
        // The block mean into x's slot past the data, for the merge below.
        b.x[static_cast<i64>(i) * b.stride + b.capacity] = shift;
        for (i32 k = 0; k < rows; ++k) x[k] = (x[k] - mb) * b.root_w[k];
    }
    block_products(b.x, b.stride, n, rows, cb);

    const double W = a3[0];
    const double Wn = W + wb;
    const double f = W * wb / Wn;
    const double g = wb / Wn;
    for (i32 i = 0; i < n; ++i) {
        const double di = b.x[static_cast<i64>(i) * b.stride + b.capacity];
        const double* row = cb + static_cast<i64>(i) * n;
        double* col = a4 + static_cast<i64>(i) * n;  // column i: elements (j, i), j < i
        for (i32 j = 0; j < i; ++j) col[j] += row[j] + f * di * b.x[static_cast<i64>(j) * b.stride + b.capacity];
        a2[i] += row[i] + f * di * di;
    }
    for (i32 i = 0; i < n; ++i) mean[i] += b.x[static_cast<i64>(i) * b.stride + b.capacity] * g;
    a3[0] = Wn;
    b.rows = 0;
}
