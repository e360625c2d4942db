// The nearest-centre search of a block of cases (nearest.h).  Both loops run
// over the cases of the block in the vector lanes, so that each case's sum
// is formed term by term in the order of the variables, as a loop over one
// case forms it, and the chosen centre is the same to the last bit.  Built
// for several vector widths; the best one the processor has is chosen when
// the program starts.
#include "quickcluster/nearest.h"

#include <cmath>
#include <cstring>

namespace kme {

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// Eight cases in the lanes of a vector (as wide as the instruction set
// allows, in parts on the narrower ones): each lane's arithmetic is that of
// one double.
typedef double Lanes __attribute__((vector_size(64)));

}  // namespace

// Each product is rounded before it is added (no fused multiply-add, which
// the wider instruction sets would otherwise use): the sum of the loop over
// one case, to the last bit.
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void block_distances(const CaseBlock& b, const double* centres, i32 k, double* d) {
    const i32 rows = b.rows, n = b.n;
    const double* x = b.x;
    const i64 stride = b.stride;
    auto column = [&](i32 j) { return b.columns ? b.columns[j] : x + static_cast<i64>(j) * stride; };
    // Whole tiles of 2 x 8 cases keep their sums in vector registers over
    // the variables; the rest of the block is summed in place.
    i32 i0 = 0;
    for (; i0 + 16 <= rows; i0 += 16) {
        for (i32 u = 0; u < k; ++u) {
            const double* c = centres + static_cast<i64>(u) * n;
            Lanes s0 = {0, 0, 0, 0, 0, 0, 0, 0}, s1 = s0;
            for (i32 j = 0; j < n; ++j) {
                const double* xj = column(j) + i0;
                Lanes t0, t1;
                std::memcpy(&t0, xj, sizeof t0);
                std::memcpy(&t1, xj + 8, sizeof t1);
                t0 -= c[j];
                t1 -= c[j];
                s0 += t0 * t0;
                s1 += t1 * t1;
            }
            double* e = d + static_cast<i64>(u) * stride + i0;
            std::memcpy(e, &s0, sizeof s0);
            std::memcpy(e + 8, &s1, sizeof s1);
        }
    }
    for (i32 u = 0; u < k; ++u) {
        const double* c = centres + static_cast<i64>(u) * n;
        double* e = d + static_cast<i64>(u) * stride;
        for (i32 i = i0; i < rows; ++i) e[i] = 0.0;
        for (i32 j = 0; j < n; ++j) {
            const double* xj = column(j);
            const double cj = c[j];
#pragma omp simd
            for (i32 i = i0; i < rows; ++i) {
                const double t = xj[i] - cj;
                e[i] += t * t;
            }
        }
    }
}

// block_distances and block_nearest in one: whole tiles of 2 x 8 cases keep
// their distances to the centre in hand and their nearest centre so far in
// vector registers (the same sums, compared in the same order: a centre
// wins only when strictly nearer), so that the distances of those cases are
// never stored; the rest of the block goes through d.
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void block_nearest_centres(const CaseBlock& b, const double* centres, i32 k, double* d, i32* nearest,
                           double* best) {
    typedef long long Index __attribute__((vector_size(64)));
    const i32 rows = b.rows, n = b.n;
    const double* x = b.x;
    const i64 stride = b.stride;
    auto column = [&](i32 j) { return b.columns ? b.columns[j] : x + static_cast<i64>(j) * stride; };
    i32 i0 = 0;
    for (; i0 + 16 <= rows; i0 += 16) {
        Lanes b0 = {0, 0, 0, 0, 0, 0, 0, 0}, b1 = b0;
        Index u0 = {1, 1, 1, 1, 1, 1, 1, 1}, u1 = u0;
        for (i32 u = 0; u < k; ++u) {
            const double* c = centres + static_cast<i64>(u) * n;
            Lanes s0 = {0, 0, 0, 0, 0, 0, 0, 0}, s1 = s0;
            for (i32 j = 0; j < n; ++j) {
                const double* xj = column(j) + i0;
                Lanes t0, t1;
                std::memcpy(&t0, xj, sizeof t0);
                std::memcpy(&t1, xj + 8, sizeof t1);
                t0 -= c[j];
                t1 -= c[j];
                s0 += t0 * t0;
                s1 += t1 * t1;
            }
            if (u == 0) {
                b0 = s0;
                b1 = s1;
                continue;
            }
            const Index nearer0 = s0 < b0, nearer1 = s1 < b1;
            b0 = nearer0 ? s0 : b0;
            b1 = nearer1 ? s1 : b1;
            u0 = nearer0 ? u + 1 : u0;
            u1 = nearer1 ? u + 1 : u1;
        }
        std::memcpy(best + i0, &b0, sizeof b0);
        std::memcpy(best + i0 + 8, &b1, sizeof b1);
        for (i32 l = 0; l < 8; ++l) {
            nearest[i0 + l] = static_cast<i32>(u0[l]);
            nearest[i0 + 8 + l] = static_cast<i32>(u1[l]);
        }
    }
    if (i0 == rows) return;
    for (i32 u = 0; u < k; ++u) {
        const double* c = centres + static_cast<i64>(u) * n;
        double* e = d + static_cast<i64>(u) * stride;
        for (i32 i = i0; i < rows; ++i) e[i] = 0.0;
        for (i32 j = 0; j < n; ++j) {
            const double* xj = column(j);
            const double cj = c[j];
#pragma omp simd
            for (i32 i = i0; i < rows; ++i) {
                const double t = xj[i] - cj;
                e[i] += t * t;
            }
        }
    }
    block_nearest(d + i0, stride, rows - i0, k, nearest + i0, best + i0);
}

// With missing beyond largest, a value is in range when its magnitude's bits
// (those of a positive double, ordered as integers; not-a-number and
// infinity above every finite value) do not pass those of largest:
// largest's bits less them is not negative.  Integer lanes only.
__attribute__((target_clones("avx512f", "avx2", "default")))
bool block_in_range(const CaseBlock& b, double missing, double largest) {
    typedef long long Bits __attribute__((vector_size(64)));
    constexpr long long kMagnitude = 0x7FFFFFFFFFFFFFFFLL;
    const bool plain = std::fabs(missing) > largest;
    long long limit;
    std::memcpy(&limit, &largest, sizeof limit);
    for (i32 j = 0; j < b.n; ++j) {
        const double* x = b.columns ? b.columns[j] : b.x + static_cast<i64>(j) * b.stride;
        i32 i = 0;
        if (plain) {
            Bits below = {0, 0, 0, 0, 0, 0, 0, 0};
            for (; i + 8 <= b.rows; i += 8) {
                Bits v;
                std::memcpy(&v, x + i, sizeof v);
                below |= limit - (v & kMagnitude);
            }
            for (i32 l = 0; l < 8; ++l)
                if (below[l] < 0) return false;
        }
        for (; i < b.rows; ++i)
            if (x[i] == missing || !(x[i] >= -largest && x[i] <= largest)) return false;
    }
    return true;
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void block_nearest(const double* d, i64 stride, i32 rows, i32 k, i32* nearest, double* best) {
#pragma omp simd
    for (i32 i = 0; i < rows; ++i) {
        best[i] = d[i];
        nearest[i] = 1;
    }
    for (i32 u = 1; u < k; ++u) {
        const double* e = d + static_cast<i64>(u) * stride;
#pragma omp simd
        for (i32 i = 0; i < rows; ++i) {
            // Strictly nearer: of centres at the same distance the first wins.
            const bool nearer = e[i] < best[i];
            best[i] = nearer ? e[i] : best[i];
            nearest[i] = nearer ? u + 1 : nearest[i];
        }
    }
}

namespace {

// add_cases with M variables (0: m of them), the columns' pointers kept in
// registers.  Plain scalar arithmetic of the baseline instruction set: a
// product is rounded before it is added (no fused multiply-add).
template <i32 M>
void add_cases_of(const double* const* x, i32 m, i32 c0, i32 c1, const i32* __restrict nearest,
                  const double* __restrict w, double* __restrict sums, double* __restrict counts) {
    [[maybe_unused]] const double* col[M == 0 ? 1 : M];
    if constexpr (M > 0) {
        for (i32 l = 0; l < M; ++l) col[l] = x[l];
        m = M;
    }
    for (i32 c = c0; c < c1; ++c) {
        if (nearest[c] == 0) continue;
        const i64 u = nearest[c] - 1;
        const double wc = w[c];
        double* __restrict s = sums + u * m;
        if constexpr (M > 0) {
            for (i32 l = 0; l < M; ++l) s[l] += col[l][c] * wc;
        } else {
            for (i32 l = 0; l < m; ++l) s[l] += x[l][c] * wc;
        }
        if (counts != nullptr) {
            double* __restrict t = counts + 3 * u;
            t[0] += 1.0;
            t[1] += wc;
            t[2] += wc;
        }
    }
}

// With k <= 16 centres, centre u's sums in lane u of a vector per variable
// (and per count; two vectors past 8 centres), kept in registers: a case's product is added in the lane
// of its centre alone (the other lanes keep their sums as they are), so that
// each lane forms its sum over its cases in order, as the plain loop does,
// without going through memory from one case to the next.
constexpr i32 kLaneCentres = 8;
typedef long long LaneMask __attribute__((vector_size(64)));

// V vectors of lanes per sum (centres 8v .. 8v + 7 in vector v).
template <i32 M, i32 V, bool Counts>
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void add_cases_in_lanes(const double* const* x, i32 c0, i32 c1, const i32* __restrict nearest,
                        const double* __restrict w, i32 k, double* __restrict sums, double* __restrict counts) {
    const double* col[M];
    const Lanes zero = {0, 0, 0, 0, 0, 0, 0, 0};
    Lanes acc[M][V], n0[V], n1[V], n2[V];
    for (i32 v = 0; v < V; ++v) n0[v] = n1[v] = n2[v] = zero;
    for (i32 l = 0; l < M; ++l) {
        col[l] = x[l];
        for (i32 v = 0; v < V; ++v) acc[l][v] = zero;
        for (i32 u = 0; u < k; ++u) acc[l][u / kLaneCentres][u % kLaneCentres] = sums[u * M + l];
    }
    if (Counts) {
        for (i32 u = 0; u < k; ++u) {
            n0[u / kLaneCentres][u % kLaneCentres] = counts[3 * u];
            n1[u / kLaneCentres][u % kLaneCentres] = counts[3 * u + 1];
            n2[u / kLaneCentres][u % kLaneCentres] = counts[3 * u + 2];
        }
    }
    LaneMask lane[V];
    for (i32 v = 0; v < V; ++v)
        for (i32 i = 0; i < kLaneCentres; ++i) lane[v][i] = 1 + v * kLaneCentres + i;
    for (i32 c = c0; c < c1; ++c) {
        if (nearest[c] == 0) continue;
        const long long centre = nearest[c];
        // The weight in every lane; each lane's product is that of the
        // case's value and weight.
        const double wi = w[c];
        const Lanes wc = {wi, wi, wi, wi, wi, wi, wi, wi};
#pragma GCC unroll 2
        for (i32 v = 0; v < V; ++v) {
            const LaneMask own = lane[v] == centre;
#pragma GCC unroll 8
            for (i32 l = 0; l < M; ++l) {
                const Lanes product = wc * col[l][c];
                acc[l][v] = own ? acc[l][v] + product : acc[l][v];
            }
            if (Counts) {
                n0[v] = own ? n0[v] + 1.0 : n0[v];
                n1[v] = own ? n1[v] + wc : n1[v];
                n2[v] = own ? n2[v] + wc : n2[v];
            }
        }
    }
    for (i32 l = 0; l < M; ++l)
        for (i32 u = 0; u < k; ++u) sums[u * M + l] = acc[l][u / kLaneCentres][u % kLaneCentres];
    if (Counts) {
        for (i32 u = 0; u < k; ++u) {
            counts[3 * u] = n0[u / kLaneCentres][u % kLaneCentres];
            counts[3 * u + 1] = n1[u / kLaneCentres][u % kLaneCentres];
            counts[3 * u + 2] = n2[u / kLaneCentres][u % kLaneCentres];
        }
    }
}

template <i32 M>
void add_cases_lanes(const double* const* x, i32 c0, i32 c1, const i32* nearest, const double* w, i32 k,
                     double* sums, double* counts) {
    if (k <= kLaneCentres) {
        if (counts != nullptr) return add_cases_in_lanes<M, 1, true>(x, c0, c1, nearest, w, k, sums, counts);
        return add_cases_in_lanes<M, 1, false>(x, c0, c1, nearest, w, k, sums, counts);
    }
    if (counts != nullptr) return add_cases_in_lanes<M, 2, true>(x, c0, c1, nearest, w, k, sums, counts);
    add_cases_in_lanes<M, 2, false>(x, c0, c1, nearest, w, k, sums, counts);
}

}  // namespace

void add_cases(const double* const* x, i32 m, i32 c0, i32 c1, const i32* nearest, const double* w, i32 k,
               double* sums, double* counts) {
    if (k <= 2 * kLaneCentres) {
        switch (m) {
            case 1: return add_cases_lanes<1>(x, c0, c1, nearest, w, k, sums, counts);
            case 2: return add_cases_lanes<2>(x, c0, c1, nearest, w, k, sums, counts);
            case 3: return add_cases_lanes<3>(x, c0, c1, nearest, w, k, sums, counts);
            case 4: return add_cases_lanes<4>(x, c0, c1, nearest, w, k, sums, counts);
            case 5: return add_cases_lanes<5>(x, c0, c1, nearest, w, k, sums, counts);
            case 6: return add_cases_lanes<6>(x, c0, c1, nearest, w, k, sums, counts);
            default: break;
        }
    }
    switch (m) {
        case 0: return add_cases_of<0>(x, 0, c0, c1, nearest, w, sums, counts);
        case 1: return add_cases_of<1>(x, m, c0, c1, nearest, w, sums, counts);
        case 2: return add_cases_of<2>(x, m, c0, c1, nearest, w, sums, counts);
        case 3: return add_cases_of<3>(x, m, c0, c1, nearest, w, sums, counts);
        case 4: return add_cases_of<4>(x, m, c0, c1, nearest, w, sums, counts);
        case 5: return add_cases_of<5>(x, m, c0, c1, nearest, w, sums, counts);
        case 6: return add_cases_of<6>(x, m, c0, c1, nearest, w, sums, counts);
        default: return add_cases_of<0>(x, m, c0, c1, nearest, w, sums, counts);
    }
}

}  // namespace kme
