// The data pass a block of cases at a time.
//
// Listwise: each block is centred on its own weighted means, its
// cross-products are formed by dot products over the block (vectorised for
// the machine's vector width, the widest form the processor has chosen when
// the program first needs it), which depends on the block's cases alone (a
// block may be formed on any thread), and the block is merged into the
// running totals, in block order, with the pairwise updating formulas
//   W' = W + Wb,  m' = m + (mb - m) Wb / W',
//   C' = C + Cb + (mb - m)(mb - m)' W Wb / W'.
//
// Pairwise deletion and mean substitution: the case-by-case updating
// formulas of each variable and each pair, the variables or pairs in vector
// lanes, each lane taking the block's cases one at a time in case order; the
// lanes in units (crossprod.h) that own their sums, so that units may run
// on different threads.
#include "factor/crossprod.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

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
#pragma GCC unroll 4
        for (auto& r : acc)
#pragma GCC unroll 4
            for (auto& v : r) v = _mm512_setzero_pd();
        // Unrolled whole, so that the sums stay in registers.
        for (i32 k = 0; k < whole; k += 8) {
            __m512d y[4];
#pragma GCC unroll 4
            for (i32 v = 0; v < 4; ++v) y[v] = _mm512_loadu_pd(b[v] + k);
#pragma GCC unroll 4
            for (i32 u = 0; u < 4; ++u) {
                const __m512d x = _mm512_loadu_pd(a[u] + k);
#pragma GCC unroll 4
                for (i32 v = 0; v < 4; ++v) acc[u][v] = _mm512_fmadd_pd(x, y[v], acc[u][v]);
            }
        }
#pragma GCC unroll 4
        for (i32 u = 0; u < 4; ++u)
#pragma GCC unroll 4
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
#pragma GCC unroll 2
        for (auto& r : acc)
#pragma GCC unroll 4
            for (auto& v : r) v = _mm256_setzero_pd();
        // Unrolled whole, so that the sums stay in registers.
        for (i32 k = 0; k < whole; k += 4) {
            __m256d y[4];
#pragma GCC unroll 4
            for (i32 v = 0; v < 4; ++v) y[v] = _mm256_loadu_pd(b[v] + k);
#pragma GCC unroll 2
            for (i32 u = 0; u < 2; ++u) {
                const __m256d x = _mm256_loadu_pd(a[u] + k);
#pragma GCC unroll 4
                for (i32 v = 0; v < 4; ++v) acc[u][v] = _mm256_add_pd(acc[u][v], _mm256_mul_pd(x, y[v]));
            }
        }
#pragma GCC unroll 2
        for (i32 u = 0; u < 2; ++u)
#pragma GCC unroll 4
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

double fac_cross_local(CrossBlock& b, double* sum, double* cb) {
    const i32 n = b.n;
    const i32 rows = b.rows;
    if (rows == 0) return 0.0;
    double wb = 0.0;
    for (i32 k = 0; k < rows; ++k) wb += b.w[k];

    // The block's weighted sums, each in case order; four variables at a
    // time, so that their four sums advance together.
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
    const double* __restrict root_w = b.root_w;
    for (i32 i = 0; i < n; ++i) {
        double* __restrict x = b.x + static_cast<i64>(i) * b.stride;
        const double mb = sum[i] / wb;
#pragma omp simd
        for (i32 k = 0; k < rows; ++k) x[k] = (x[k] - mb) * root_w[k];
    }
    block_products(b.x, b.stride, n, rows, cb);
    return wb;
}

void fac_cross_merge(std::int32_t n, double wb, const double* sum, const double* cb, double* a1, double* a2,
                     double* a3, double* a4, double* mean, double* shift) {
    if (!(wb > 0.0)) return;
    for (i32 i = 0; i < n; ++i) {
        const double s = sum[i];
        const double mb = s / wb;
        a1[i] += s;
        shift[i] = mb - mean[i];
    }
    const double W = a3[0];
    const double Wn = W + wb;
    const double f = W * wb / Wn;
    const double g = wb / Wn;
    for (i32 i = 0; i < n; ++i) {
        const double di = shift[i];
        const double* row = cb + static_cast<i64>(i) * n;
        double* col = a4 + static_cast<i64>(i) * n;  // column i: elements (j, i), j < i
        for (i32 j = 0; j < i; ++j) col[j] += row[j] + f * di * shift[j];
        a2[i] += row[i] + f * di * di;
    }
    for (i32 i = 0; i < n; ++i) mean[i] += shift[i] * g;
    a3[0] = Wn;
}

namespace {

// The lane operations of the pairwise kernel for one instruction set: T
// holds L doubles, M says in which lanes a test holds.  Each lane's
// arithmetic is that of one double; each product is rounded before it is
// added or subtracted (no fused multiply-add).
//
// The kernel below is written once over these operations and inlined whole
// into a routine built for each instruction set (flatten), so that no vector
// value crosses a call: the warning about how such calls would pass them
// does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#define QUAV_512 __attribute__((target("avx512f")))
struct Ops512 {
    static constexpr i32 L = 8;
    using T = __m512d;
    using M = __mmask8;
    QUAV_512 static T load(const double* p) { return _mm512_loadu_pd(p); }
    QUAV_512 static void store(double* p, T v) { _mm512_storeu_pd(p, v); }
    QUAV_512 static T set(double x) { return _mm512_set1_pd(x); }
    QUAV_512 static T add(T a, T b) { return _mm512_add_pd(a, b); }
    QUAV_512 static T sub(T a, T b) { return _mm512_sub_pd(a, b); }
    QUAV_512 static T mul(T a, T b) { return _mm512_mul_pd(a, b); }
    QUAV_512 static T div(T a, T b) { return _mm512_div_pd(a, b); }
    QUAV_512 static M ne(T a, T b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
    QUAV_512 static M gt(T a, T b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    QUAV_512 static M both(M a, M b) { return static_cast<M>(a & b); }
    QUAV_512 static M eq(T a, T b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    // Whether m holds in each of the first `used` lanes.
    QUAV_512 static bool all(M m, i32 used) {
        const unsigned need = (1u << used) - 1u;
        return (static_cast<unsigned>(m) & need) == need;
    }
    QUAV_512 static T take(T dst, M m, T yes) { return _mm512_mask_mov_pd(dst, m, yes); }
};
#undef QUAV_512

#define QUAV_256 __attribute__((target("avx2")))
struct Ops256 {
    static constexpr i32 L = 4;
    using T = __m256d;
    using M = __m256d;
    QUAV_256 static T load(const double* p) { return _mm256_loadu_pd(p); }
    QUAV_256 static void store(double* p, T v) { _mm256_storeu_pd(p, v); }
    QUAV_256 static T set(double x) { return _mm256_set1_pd(x); }
    QUAV_256 static T add(T a, T b) { return _mm256_add_pd(a, b); }
    QUAV_256 static T sub(T a, T b) { return _mm256_sub_pd(a, b); }
    QUAV_256 static T mul(T a, T b) { return _mm256_mul_pd(a, b); }
    QUAV_256 static T div(T a, T b) { return _mm256_div_pd(a, b); }
    QUAV_256 static M ne(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
    QUAV_256 static M gt(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    QUAV_256 static M both(M a, M b) { return _mm256_and_pd(a, b); }
    QUAV_256 static M eq(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    QUAV_256 static bool all(M m, i32 used) {
        const int need = (1 << used) - 1;
        return (_mm256_movemask_pd(m) & need) == need;
    }
    QUAV_256 static T take(T dst, M m, T yes) { return _mm256_blendv_pd(dst, yes, m); }
};
#undef QUAV_256

struct OpsPlain {
    static constexpr i32 L = 1;
    using T = double;
    using M = bool;
    static T load(const double* p) { return *p; }
    static void store(double* p, T v) { *p = v; }
    static T set(double x) { return x; }
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T div(T a, T b) { return a / b; }
    static M ne(T a, T b) { return a != b; }
    static M gt(T a, T b) { return a > b; }
    static M both(M a, M b) { return a && b; }
    static M eq(T a, T b) { return a == b; }
    static bool all(M m, i32) { return m; }
    static T take(T dst, M m, T yes) { return m ? yes : dst; }
};

// m elements p[0], p[step], ... into the first lanes of `into`, 0 in the
// others; and the first m lanes of v back.
template <class O>
inline void load_part(const double* p, i64 step, i32 m, typename O::T& into) {
    double t[O::L] = {};
    for (i32 q = 0; q < m; ++q) t[q] = p[q * step];
    into = O::load(t);
}

template <class O>
inline void store_part(double* p, i64 step, i32 m, const typename O::T& v) {
    double t[O::L];
    O::store(t, v);
    for (i32 q = 0; q < m; ++q) p[q * step] = t[q];
}

// One case's step in the lanes, in the form the loop over the block's cases
// takes (Tested: each case is tested for missing values; else it counts in
// every lane): the running totals and sums take their new values where the
// case's value is valid, the sums of squares and cross-products where
// moreover the total was already positive.
template <class O, bool Tested>
struct Step {
    using T = typename O::T;
    typename O::M valid{}, grow{};
    Step(const T& x, const T& none, const T& old_total, const T& zero) {
        if constexpr (Tested) {
            valid = O::ne(x, none);
            grow = O::both(valid, O::gt(old_total, zero));
        }
    }
    void sum(T& into, const T& value) const {
        if constexpr (Tested)
            into = O::take(into, valid, value);
        else
            into = value;
    }
    void square(T& into, const T& value) const {
        if constexpr (Tested)
            into = O::take(into, grow, value);
        else
            into = value;
    }
};

// The updating factor w / (W W') of a running total W that becomes W' with a
// case of weight w: where every lane's total equals the pass's (Shared), the
// pass's factor of case k.
template <class O, class Shared>
inline void update_factor(Shared, const PairTile& t, i32 k, const typename O::T& w, const typename O::T& old_total,
                          const typename O::T& new_total, typename O::T& factor) {
    if constexpr (Shared::value)
        factor = O::set(t.factor[k]);
    else
        factor = O::div(w, O::mul(old_total, new_total));
}

// Runs cases(tested, shared), the loop over the block's cases for m lanes
// of running totals `total`, in the form the block allows: where none of
// the lanes' values is missing, for totals already positive in every lane,
// every lane is updated at every case and the loop skips the tests (the
// same sums); where moreover every lane's total equals the pass's total
// weight `start` (no case left out so far), each lane's updating factor is
// that of the pass's total, found once per case.
template <class O, class Cases>
inline void run_cases(bool complete, const typename O::T& total, const typename O::T& start, i32 m, Cases&& cases) {
    const typename O::T zero = O::set(0.0);
    if (!complete || !O::all(O::gt(total, zero), m))
        cases(std::true_type{}, std::false_type{});
    else if (O::all(O::eq(total, start), m))
        cases(std::false_type{}, std::true_type{});
    else
        cases(std::false_type{}, std::false_type{});
}

// The updating formulas of one case of weight w, in the lanes of the
// variables i0 .. i0 + L - 1 (group gi) where it has a valid value (W, S,
// Q), for the block's cases in turn.
template <class O>
inline void variable_lanes(const PairTile& t, i32 i0, double sysmis, double* Wv, double* Sv, double* Qv) {
    using T = typename O::T;
    constexpr i32 L = O::L;
    const i32 n = t.n, rows = t.rows;
    const double* g = t.gi;
    const T none = O::set(sysmis), zero = O::set(0.0);
    const i32 m = std::min(L, n - i0);
    T W, S, Q;
    load_part<O>(Wv + i0, 1, m, W);
    load_part<O>(Sv + i0, 1, m, S);
    load_part<O>(Qv + i0, 1, m, Q);
    // The pass's total weight before the block (run_cases).
    const T start = O::set(t.total0);
    auto cases = [&](auto tested, auto shared) {
        for (i32 k = 0; k < rows; ++k) {
            const T w = O::set(t.w[k]);
            const T x = O::load(g + static_cast<i64>(k) * L);
            const T Wold = W, Sold = S;
            const T Wn = O::add(Wold, w);
            const T Sn = O::add(Sold, O::mul(w, x));
            const T d = O::sub(O::mul(Wold, x), Sold);
            T f;
            update_factor<O>(shared, t, k, w, Wold, Wn, f);
            const T Qn = O::add(Q, O::mul(O::mul(f, d), d));
            const Step<O, decltype(tested)::value> step(x, none, Wold, zero);
            step.sum(W, Wn);
            step.sum(S, Sn);
            step.square(Q, Qn);
        }
    };
    run_cases<O>(t.complete, W, start, m, cases);
    store_part<O>(Wv + i0, 1, m, W);
    store_part<O>(Sv + i0, 1, m, S);
    store_part<O>(Qv + i0, 1, m, Q);
}

// The same for the pairs (i, j), j = j0 .. j0 + L - 1 < i (group gj; i in
// group gi), where the case has valid values of both (P, si, sj, Qi, Qj, C).
template <class O>
inline void pair_lanes(const PairTile& t, i32 i, i32 j0, double sysmis, double* a4, double* a5, double* a6) {
    using T = typename O::T;
    constexpr i32 L = O::L;
    const i32 n = t.n, rows = t.rows;
    const double* gi = t.gi + i % L;
    const double* gj = t.gj;
    const T none = O::set(sysmis), zero = O::set(0.0);
    const i32 m = std::min(L, i - j0);
    double* lower4 = a4 + i + static_cast<i64>(j0) * n;  // (i, j): step n
    double* lower5 = a5 + i + static_cast<i64>(j0) * n;
    double* lower6 = a6 + i + static_cast<i64>(j0) * n;
    double* upper4 = a4 + j0 + static_cast<i64>(i) * n;  // (j, i): step 1
    double* upper5 = a5 + j0 + static_cast<i64>(i) * n;
    double* upper6 = a6 + j0 + static_cast<i64>(i) * n;
    T P, Qi, Qj, C, si, sj;
    load_part<O>(lower4, n, m, P);
    load_part<O>(lower5, n, m, Qi);
    load_part<O>(lower6, n, m, Qj);
    load_part<O>(upper4, 1, m, C);
    load_part<O>(upper5, 1, m, si);
    load_part<O>(upper6, 1, m, sj);
    const T start = O::set(t.total0);
    auto cases = [&](auto tested, auto shared) {
        for (i32 k = 0; k < rows; ++k) {
            const double vi = gi[static_cast<i64>(k) * L];
            if constexpr (decltype(tested)::value)
                if (vi == sysmis) continue;
            const T xi = O::set(vi);
            const T w = O::set(t.w[k]);
            const T xj = O::load(gj + static_cast<i64>(k) * L);
            const T Pold = P;
            const T a = O::sub(O::mul(Pold, xi), si);
            const T c = O::sub(O::mul(Pold, xj), sj);
            const T Pn = O::add(Pold, w);
            const T sin = O::add(si, O::mul(w, xi));
            const T sjn = O::add(sj, O::mul(w, xj));
            T g;
            update_factor<O>(shared, t, k, w, Pold, Pn, g);
            const T ga = O::mul(g, a);
            const T Qin = O::add(Qi, O::mul(ga, a));
            const T Qjn = O::add(Qj, O::mul(O::mul(g, c), c));
            const T Cn = O::add(C, O::mul(ga, c));
            const Step<O, decltype(tested)::value> step(xj, none, Pold, zero);
            step.sum(P, Pn);
            step.sum(si, sin);
            step.sum(sj, sjn);
            step.square(Qi, Qin);
            step.square(Qj, Qjn);
            step.square(C, Cn);
        }
    };
    run_cases<O>(t.complete, P, start, m, cases);
    store_part<O>(lower4, n, m, P);
    store_part<O>(lower5, n, m, Qi);
    store_part<O>(lower6, n, m, Qj);
    store_part<O>(upper4, 1, m, C);
    store_part<O>(upper5, 1, m, si);
    store_part<O>(upper6, 1, m, sj);
}

// The pairs (i, j) of rows i = ia .. ib - 1 of group I and the lanes j of
// group J, j < i, over a block without a missing value where every pair's
// total equals the pass's (positive) total and where the pairs' sums of one
// variable agree to the bit: the weighted sum and sum of squares of i the
// same in all of row i's lanes, those of j the same in all rows.  Then those
// sums are found once, for the group's lanes, with the same operations on
// the same values as each pair's own (the same bits), and only each pair's
// cross-product on its own.  False, with nothing done, where this does not
// hold.
template <class O>
inline bool pair_rows_alike(const PairTile& t, i32 I, i32 J, i32 ia, i32 ib, double* a4, double* a5, double* a6) {
    using T = typename O::T;
    constexpr i32 L = O::L;
    const i32 n = t.n, rows = t.rows;
    const i32 j0 = J * L;
    if (!t.complete || !(t.total0 > 0.0) || ib - ia < 2) return false;
    auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    // Row ib - 1 has the most lanes.
    const i32 mr = std::min(L, ib - 1 - j0);
    for (i32 i = ia; i < ib; ++i) {
        const i32 m = std::min(L, i - j0);
        const double si = a5[j0 + static_cast<i64>(i) * n];
        const double qi = a5[i + static_cast<i64>(j0) * n];
        for (i32 q = 0; q < m; ++q) {
            const i32 j = j0 + q;
            if (!(a4[i + static_cast<i64>(j) * n] == t.total0)) return false;
            if (!same(a5[j + static_cast<i64>(i) * n], si) || !same(a5[i + static_cast<i64>(j) * n], qi)) return false;
            if (!same(a6[j + static_cast<i64>(i) * n], a6[j + static_cast<i64>(ib - 1) * n]) ||
                !same(a6[i + static_cast<i64>(j) * n], a6[ib - 1 + static_cast<i64>(j) * n]))
                return false;
        }
    }
    // Group I's lanes: row i's sums of i in lane i - I L (the rows' only).
    double si0[L] = {}, qi0[L] = {}, sj0[L] = {}, qj0[L] = {};
    for (i32 i = ia; i < ib; ++i) {
        si0[i - I * L] = a5[j0 + static_cast<i64>(i) * n];
        qi0[i - I * L] = a5[i + static_cast<i64>(j0) * n];
    }
    for (i32 q = 0; q < mr; ++q) {
        sj0[q] = a6[j0 + q + static_cast<i64>(ib - 1) * n];
        qj0[q] = a6[ib - 1 + static_cast<i64>(j0 + q) * n];
    }
    T SI = O::load(si0), QI = O::load(qi0), SJ = O::load(sj0), QJ = O::load(qj0);
    T C[L];
    for (i32 r = 0; r < L; ++r) C[r] = O::set(0.0);
    for (i32 i = ia; i < ib; ++i) load_part<O>(a4 + j0 + static_cast<i64>(i) * n, 1, std::min(L, i - j0), C[i - I * L]);
    T P = O::set(t.total0);
    const i32 r0 = ia - I * L, r1 = ib - I * L;
    for (i32 k = 0; k < rows; ++k) {
        const T w = O::set(t.w[k]);
        const T g = O::set(t.factor[k]);
        const T xi = O::load(t.gi + static_cast<i64>(k) * L);
        const T xj = O::load(t.gj + static_cast<i64>(k) * L);
        const T a = O::sub(O::mul(P, xi), SI);
        const T c = O::sub(O::mul(P, xj), SJ);
        P = O::add(P, w);
        SI = O::add(SI, O::mul(w, xi));
        SJ = O::add(SJ, O::mul(w, xj));
        const T ga = O::mul(g, a);
        QI = O::add(QI, O::mul(ga, a));
        QJ = O::add(QJ, O::mul(O::mul(g, c), c));
        double gal[L];
        O::store(gal, ga);
        for (i32 r = r0; r < r1; ++r) C[r] = O::add(C[r], O::mul(O::set(gal[r]), c));
    }
    double pl[L], sil[L], qil[L], sjl[L], qjl[L];
    O::store(pl, P);
    O::store(sil, SI);
    O::store(qil, QI);
    O::store(sjl, SJ);
    O::store(qjl, QJ);
    for (i32 i = ia; i < ib; ++i) {
        const i32 m = std::min(L, i - j0);
        const i32 r = i - I * L;
        for (i32 q = 0; q < m; ++q) {
            const i32 j = j0 + q;
            a4[i + static_cast<i64>(j) * n] = pl[0];
            a5[j + static_cast<i64>(i) * n] = sil[r];
            a5[i + static_cast<i64>(j) * n] = qil[r];
            a6[j + static_cast<i64>(i) * n] = sjl[q];
            a6[i + static_cast<i64>(j) * n] = qjl[q];
        }
        store_part<O>(a4 + j0 + static_cast<i64>(i) * n, 1, m, C[r]);
    }
    return true;
}

// A work unit on one block: the variables of group I, or the pairs (i, j),
// i of group I from i0 to i1 - 1, j of group J, j < i.
template <class O>
inline void tile_lanes(const PairTile& t, i32 I, i32 J, i32 i0, i32 i1, bool variables, double sysmis, double* W,
                       double* S, double* Q, double* a4, double* a5, double* a6) {
    constexpr i32 L = O::L;
    if (variables) {
        variable_lanes<O>(t, I * L, sysmis, W, S, Q);
        return;
    }
    const i32 end = std::min({I * L + L, t.n, i1});
    const i32 begin = std::max({I * L, J * L + 1, i0});
    if (pair_rows_alike<O>(t, I, J, begin, end, a4, a5, a6)) return;
    for (i32 i = begin; i < end; ++i) pair_lanes<O>(t, i, J * L, sysmis, a4, a5, a6);
}

#pragma GCC diagnostic pop

// Each product rounded before it is added: no fused multiply-add.
__attribute__((target("avx512f"), optimize("fp-contract=off"), flatten))
void tile_512(const PairTile& t, i32 I, i32 J, i32 i0, i32 i1, bool variables, double sysmis, double* W, double* S,
              double* Q, double* a4, double* a5, double* a6) {
    tile_lanes<Ops512>(t, I, J, i0, i1, variables, sysmis, W, S, Q, a4, a5, a6);
}

__attribute__((target("avx2"), optimize("fp-contract=off"), flatten))
void tile_256(const PairTile& t, i32 I, i32 J, i32 i0, i32 i1, bool variables, double sysmis, double* W, double* S,
              double* Q, double* a4, double* a5, double* a6) {
    tile_lanes<Ops256>(t, I, J, i0, i1, variables, sysmis, W, S, Q, a4, a5, a6);
}

// The widest form the processor has, chosen once, and its lanes.
struct TileForm {
    void (*run)(const PairTile&, i32, i32, i32, i32, bool, double, double*, double*, double*, double*, double*,
                double*);
    i32 lanes;
};

const TileForm& tile_form() {
    static const TileForm form = __builtin_cpu_supports("avx512f") ? TileForm{&tile_512, Ops512::L}
                                 : __builtin_cpu_supports("avx2")  ? TileForm{&tile_256, Ops256::L}
                                                                   : TileForm{&tile_lanes<OpsPlain>, OpsPlain::L};
    return form;
}

}  // namespace

std::int32_t fac_pair_lanes() { return tile_form().lanes; }

void fac_pair_tile(const PairTile& tile, std::int32_t I, std::int32_t J, std::int32_t i0, std::int32_t i1,
                   bool variables, double sysmis, double* W, double* S, double* Q, double* a4, double* a5, double* a6) {
    if (tile.rows <= 0) return;
    tile_form().run(tile, I, J, i0, i1, variables, sysmis, W, S, Q, a4, a5, a6);
}
