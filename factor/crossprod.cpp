// The listwise cross-products of the data pass, a block of cases at a time:
// each block is centred on its own weighted means, its cross-products are
// formed by dot products over the block (vectorised for the machine's
// vector width, the widest form the processor has chosen when the program
// first needs it), and the block is merged into the running totals with the pairwise
// updating formulas
//   W' = W + Wb,  m' = m + (mb - m) Wb / W',
//   C' = C + Cb + (mb - m)(mb - m)' W Wb / W'.
#include "factor/crossprod.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// Cb(i, j) = sum over the block of D(i, k) D(j, k), j <= i, into row i of cb
// (n x n, row i at cb + i n).  D is variable by variable, stride `stride`.
// Each sum is formed in L lanes: lane q takes the products of cases
// k = q, q + L, ... below the last whole multiple R of L, lane 0 then the
// products of cases R .. rows - 1 in turn, and the sum is
// (((0 + lane 0) + lane 1) + ...) + lane L-1.  On processors with 512-bit
// vectors L is 8 and each product is added by a fused multiply-add; with
// 256-bit vectors L is 4, without; else L is 2, without.
//
// The plain loop, for processors without 256-bit vectors.
void block_products_plain(const double* d, i64 stride, i32 n, i32 rows, double* cb) {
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

// Tiles of TI x TJ sums (TI rows i, TJ variables j) share their loads over
// the cases.  A tile reaching past the triangle or past the last variable
// repeats a variable's values and its extra sums are dropped.
template <i32 TI, i32 TJ, i32 L, typename Kernel>
inline void tiled_products(const double* d, i64 stride, i32 n, i32 rows, double* cb, Kernel kernel) {
    const i32 whole = rows - rows % L;
    for (i32 i0 = 0; i0 < n; i0 += TI) {
        const double* a[TI];
        for (i32 u = 0; u < TI; ++u) a[u] = d + std::min(i0 + u, n - 1) * stride;
        const i32 ilast = std::min(i0 + TI, n) - 1;
        for (i32 j0 = 0; j0 <= ilast; j0 += TJ) {
            const double* b[TJ];
            for (i32 v = 0; v < TJ; ++v) b[v] = d + std::min(j0 + v, ilast) * stride;
            double lanes[TI][TJ][L];
            kernel(a, b, whole, lanes);
            for (i32 u = 0; u < TI && i0 + u < n; ++u) {
                const i32 i = i0 + u;
                double* row = cb + static_cast<i64>(i) * n;
                for (i32 v = 0; v < TJ && j0 + v <= i; ++v) {
                    double* l = lanes[u][v];
                    const double* x = a[u];
                    const double* y = b[v];
                    for (i32 k = whole; k < rows; ++k) kernel.tail(l[0], x[k], y[k]);
                    double s = 0.0;
                    for (i32 q = 0; q < L; ++q) s += l[q];
                    row[j0 + v] = s;
                }
            }
        }
    }
}

// 512-bit vectors, fused multiply-add: tiles of 4 x 4.
struct Kernel512 {
    __attribute__((target("avx512f,fma"))) void operator()(const double* const* a, const double* const* b,
                                                          i32 whole, double (*lanes)[4][8]) const {
        __m512d acc[4][4];
        for (auto& r : acc)
            for (auto& v : r) v = _mm512_setzero_pd();
        for (i32 k = 0; k < whole; k += 8) {
            __m512d y[4];
            for (i32 v = 0; v < 4; ++v) y[v] = _mm512_loadu_pd(b[v] + k);
            for (i32 u = 0; u < 4; ++u) {
                const __m512d x = _mm512_loadu_pd(a[u] + k);
                for (i32 v = 0; v < 4; ++v) acc[u][v] = _mm512_fmadd_pd(x, y[v], acc[u][v]);
            }
        }
        for (i32 u = 0; u < 4; ++u)
            for (i32 v = 0; v < 4; ++v) _mm512_storeu_pd(lanes[u][v], acc[u][v]);
    }
    __attribute__((target("avx512f,fma"))) void tail(double& l, double x, double y) const {
        l = _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(x), _mm_set_sd(y), _mm_set_sd(l)));
    }
};

// 256-bit vectors, each product rounded before it is added: tiles of 2 x 4.
struct Kernel256 {
    __attribute__((target("avx2"), optimize("fp-contract=off"))) void operator()(
        const double* const* a, const double* const* b, i32 whole, double (*lanes)[4][4]) const {
        __m256d acc[2][4];
        for (auto& r : acc)
            for (auto& v : r) v = _mm256_setzero_pd();
        for (i32 k = 0; k < whole; k += 4) {
            __m256d y[4];
            for (i32 v = 0; v < 4; ++v) y[v] = _mm256_loadu_pd(b[v] + k);
            for (i32 u = 0; u < 2; ++u) {
                const __m256d x = _mm256_loadu_pd(a[u] + k);
                for (i32 v = 0; v < 4; ++v) acc[u][v] = _mm256_add_pd(acc[u][v], _mm256_mul_pd(x, y[v]));
            }
        }
        for (i32 u = 0; u < 2; ++u)
            for (i32 v = 0; v < 4; ++v) _mm256_storeu_pd(lanes[u][v], acc[u][v]);
    }
    __attribute__((target("avx2"), optimize("fp-contract=off"))) void tail(double& l, double x, double y) const {
        l += x * y;
    }
};

__attribute__((target("avx512f,fma"))) void block_products_512(const double* d, i64 stride, i32 n, i32 rows,
                                                              double* cb) {
    tiled_products<4, 4, 8>(d, stride, n, rows, cb, Kernel512{});
}

__attribute__((target("avx2"), optimize("fp-contract=off"))) void block_products_256(const double* d, i64 stride,
                                                                                   i32 n, i32 rows, double* cb) {
    tiled_products<2, 4, 4>(d, stride, n, rows, cb, Kernel256{});
}

// The widest form the processor has, chosen once.
void block_products(const double* d, i64 stride, i32 n, i32 rows, double* cb) {
    static const auto form = __builtin_cpu_supports("avx512f") ? &block_products_512
                             : __builtin_cpu_supports("avx2")  ? &block_products_256
                                                               : &block_products_plain;
    form(d, stride, n, rows, cb);
}

}  // namespace

void fac_cross_block(CrossBlock& b, double* a1, double* a2, double* a3, double* a4, double* mean, double* cb) {
    const i32 n = b.n;
    const i32 rows = b.rows;
    if (rows == 0) return;
    double wb = 0.0;
    for (i32 k = 0; k < rows; ++k) wb += b.w[k];

    // The block's weighted sums, each in case order; four variables at a
    // time, so that their four sums advance together.
    double* sum = cb;  // the first n elements of cb, free until the products
    {
        i32 i = 0;
        for (; i + 4 <= n; i += 4) {
            const double* x0 = b.x + static_cast<i64>(i) * b.stride;
            const double* x1 = x0 + b.stride;
            const double* x2 = x1 + b.stride;
            const double* x3 = x2 + b.stride;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (i32 k = 0; k < rows; ++k) {
                const double w = b.w[k];
                s0 += w * x0[k];
                s1 += w * x1[k];
                s2 += w * x2[k];
                s3 += w * x3[k];
            }
            sum[i] = s0;
            sum[i + 1] = s1;
            sum[i + 2] = s2;
            sum[i + 3] = s3;
        }
        for (; i < n; ++i) {
            const double* x = b.x + static_cast<i64>(i) * b.stride;
            double s = 0.0;
            for (i32 k = 0; k < rows; ++k) s += b.w[k] * x[k];
            sum[i] = s;
        }
    }
    // Centre on the block's weighted means and scale by the root weights.
    for (i32 i = 0; i < n; ++i) {
        double* x = b.x + static_cast<i64>(i) * b.stride;
        const double s = sum[i];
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

namespace {

// Eight doubles as one vector value (as wide as the instruction set allows,
// in parts on the narrower ones): each lane's arithmetic is that of one
// double; masks hold all ones in the lanes where a test holds.
typedef double Lanes __attribute__((vector_size(64), aligned(8)));
typedef std::int64_t Mask __attribute__((vector_size(64), aligned(8)));
constexpr i32 kLanes = 8;

inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }
// m elements p[0], p[step], ... into the first lanes, 0 in the others.
inline void load_part(Lanes& v, const double* p, i64 step, i32 m) {
    double t[kLanes] = {};
    for (i32 q = 0; q < m; ++q) t[q] = p[q * step];
    load(v, t);
}
inline void store_part(double* p, i64 step, i32 m, const Lanes& v) {
    double t[kLanes];
    std::memcpy(t, &v, sizeof v);
    for (i32 q = 0; q < m; ++q) p[q * step] = t[q];
}

// The updating formulas of one case of weight w, in the lanes where valid
// holds: for one variable (W, S, Q) and for a pair (P, si, sj, Qi, Qj, C).
// Each product is rounded before it is added or subtracted (no fused
// multiply-add, which the wider instruction sets would otherwise use).
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void pair_block(const PairBlock& b, double sysmis, double* Wv, double* Sv, double* Qv, double* a4, double* a5,
                double* a6) {
    const i32 n = b.n, rows = b.rows;
    const double* v = b.v;
    for (i32 i0 = 0; i0 < n; i0 += kLanes) {
        const i32 m = std::min(kLanes, n - i0);
        Lanes W, S, Q, x;
        load_part(W, Wv + i0, 1, m);
        load_part(S, Sv + i0, 1, m);
        load_part(Q, Qv + i0, 1, m);
        for (i32 k = 0; k < rows; ++k) {
            const double w = b.w[k];
            load(x, v + static_cast<i64>(k) * n + i0);
            const Mask valid = x != sysmis;
            const Lanes Wold = W, Sold = S;
            const Lanes Wn = Wold + w;
            const Lanes Sn = Sold + w * x;
            const Lanes d = Wold * x - Sold;
            const Lanes f = w / (Wold * Wn);
            const Lanes Qn = Q + f * d * d;
            const Mask grow = valid & (Wold > 0.0);
            W = valid ? Wn : W;
            S = valid ? Sn : S;
            Q = grow ? Qn : Q;
        }
        store_part(Wv + i0, 1, m, W);
        store_part(Sv + i0, 1, m, S);
        store_part(Qv + i0, 1, m, Q);
    }
    for (i32 i = 1; i < n; ++i) {
        for (i32 j0 = 0; j0 < i; j0 += kLanes) {
            const i32 m = std::min(kLanes, i - j0);
            double* lower4 = a4 + i + static_cast<i64>(j0) * n;  // (i, j): step n
            double* lower5 = a5 + i + static_cast<i64>(j0) * n;
            double* lower6 = a6 + i + static_cast<i64>(j0) * n;
            double* upper4 = a4 + j0 + static_cast<i64>(i) * n;  // (j, i): step 1
            double* upper5 = a5 + j0 + static_cast<i64>(i) * n;
            double* upper6 = a6 + j0 + static_cast<i64>(i) * n;
            Lanes P, Qi, Qj, C, si, sj, xj;
            load_part(P, lower4, n, m);
            load_part(Qi, lower5, n, m);
            load_part(Qj, lower6, n, m);
            load_part(C, upper4, 1, m);
            load_part(si, upper5, 1, m);
            load_part(sj, upper6, 1, m);
            for (i32 k = 0; k < rows; ++k) {
                const double* vk = v + static_cast<i64>(k) * n;
                const double xi = vk[i];
                if (xi == sysmis) continue;
                const double w = b.w[k];
                load(xj, vk + j0);
                const Mask valid = xj != sysmis;
                const Lanes Pold = P;
                const Lanes a = Pold * xi - si;
                const Lanes c = Pold * xj - sj;
                const Lanes Pn = Pold + w;
                const Lanes sin = si + w * xi;
                const Lanes sjn = sj + w * xj;
                const Lanes g = w / (Pold * Pn);
                const Lanes Qin = Qi + g * a * a;
                const Lanes Qjn = Qj + g * c * c;
                const Lanes Cn = C + g * a * c;
                const Mask grow = valid & (Pold > 0.0);
                P = valid ? Pn : P;
                si = valid ? sin : si;
                sj = valid ? sjn : sj;
                Qi = grow ? Qin : Qi;
                Qj = grow ? Qjn : Qj;
                C = grow ? Cn : C;
            }
            store_part(lower4, n, m, P);
            store_part(lower5, n, m, Qi);
            store_part(lower6, n, m, Qj);
            store_part(upper4, 1, m, C);
            store_part(upper5, 1, m, si);
            store_part(upper6, 1, m, sj);
        }
    }
}

}  // namespace

void fac_pair_block(PairBlock& b, double sysmis, double* W, double* S, double* Q, double* a4, double* a5,
                    double* a6) {
    if (b.rows == 0) return;
    pair_block(b, sysmis, W, S, Q, a4, a5, a6);
    b.rows = 0;
}
