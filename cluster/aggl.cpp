// The agglomeration: row bests, the pair search of each stage, the stage
// record and the update rules of the seven methods.
//
// The work runs on slots rather than cluster numbers.  A slot is a row and
// column of the packed triangle; at the start slot i is cluster i.  Every
// so often, when enough clusters have gone, the triangle is compacted in
// place to the clusters still existing (in ascending order, so the slots
// keep the order of the cluster numbers and every "first" or "last of
// equal values" stays the same), and the work vectors are renumbered by
// slot with it.  The slot-to-cluster map lives in the tail of the
// proximity block that the compaction frees.  Between compactions a gone
// cluster's slot stays: its row is not read again, its cells in the rows
// of the existing clusters are set to NaN and its row best too, so that
// the row searches and the pair search may run over all slots in order
// (NaN is never better nor as good) instead of gathering the existing
// ones.
//
// After a join of q < p every remaining r gets a new D(r, q).  For r < q
// the cell lies in row q beside D(p, r) in row p: both rows are walked in
// order, and row q is searched on the way.  For r > q the cell lies in row
// r, one cell per row: that walk down column q (and column p) is what
// costs.  The update rule and the row-best maintenance of each r are done
// in one pass (the maintenance of r reads only row r, whose one changed
// cell, D(r, q), is written just before), with the rows a few places ahead
// prefetched.  The values, their order of evaluation and the order of the
// comparisons are those of the plain two-pass form on cluster numbers, so
// the schedule is the same to the last bit.
//
// Storage: nothing is reserved.  The slot map takes the last cells of the
// proximity block as 32-bit integers (the procedures view the workspace
// through several types; the build keeps strict aliasing off), and the
// row searches form their compared values in a chunk of kChunk cells on
// the stack.
//
// Interrupts are polled once per kPoll clusters of the column walks and
// once per row of the first row bests and of the compaction; the vector
// loops over a row, the pair search and the removal from ACTCL poll once
// each (the scalar row loop of SINGLE once per kPoll cells).
#include "cluster/aggl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/blocks.h"
#include "host/runtime.h"
#include "proximities/prxshared.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

constexpr float kGone = std::numeric_limits<float>::quiet_NaN();

// How many rows ahead the walk down a column prefetches.
constexpr i32 kAhead = 16;
// The column walks poll for an interrupt once per this many clusters, and
// SINGLE's row loop once per this many cells.
constexpr i32 kPoll = 256;
// The compared values of a row search are formed this many at a time.
constexpr i32 kChunk = 256;
// The triangle is compacted when the clusters have fallen to this fraction
// of its slots (in quarters), and not below this many clusters.
constexpr i32 kCompactQuarters = 3;
constexpr i32 kCompactMin = 64;

inline void prefetch(const float* p) { __builtin_prefetch(p, 1, 3); }

constexpr float kInf = std::numeric_limits<float>::infinity();

// The smallest (low) or largest value of v[0 .. len), NaNs left out; +inf
// (low) or -inf when there is none.
inline float extreme(const float* v, i32 len, bool low) {
    i32 i = 0;
    float x = low ? kInf : -kInf;
#if defined(__SSE2__)
    // MINPS and MAXPS give their second operand when one is NaN, so the
    // accumulators never become NaN.
    __m128 a0 = _mm_set1_ps(x), a1 = a0;
    if (low) {
        for (; i + 8 <= len; i += 8) {
            a0 = _mm_min_ps(_mm_loadu_ps(v + i), a0);
            a1 = _mm_min_ps(_mm_loadu_ps(v + i + 4), a1);
        }
        a0 = _mm_min_ps(a0, a1);
    } else {
        for (; i + 8 <= len; i += 8) {
            a0 = _mm_max_ps(_mm_loadu_ps(v + i), a0);
            a1 = _mm_max_ps(_mm_loadu_ps(v + i + 4), a1);
        }
        a0 = _mm_max_ps(a0, a1);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, a0);
    for (const float y : lanes) x = low ? (y < x ? y : x) : (y > x ? y : x);
#endif
    if (low) {
        for (; i < len; ++i)
            if (v[i] < x) x = v[i];
    } else {
        for (; i < len; ++i)
            if (v[i] > x) x = v[i];
    }
    return x;
}

// The first and the last i with v[i] == x (x a number); -1 when none.
inline i32 first_equal(const float* v, i32 len, float x) {
    i32 i = 0;
#if defined(__SSE2__)
    const __m128 xx = _mm_set1_ps(x);
    for (; i + 4 <= len; i += 4) {
        const int bits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(v + i), xx));
        if (bits != 0) return i + __builtin_ctz(static_cast<unsigned>(bits));
    }
#endif
    for (; i < len; ++i)
        if (v[i] == x) return i;
    return -1;
}

inline i32 last_equal(const float* v, i32 len, float x) {
    i32 i = len;
#if defined(__SSE2__)
    const __m128 xx = _mm_set1_ps(x);
    for (; i % 4 != 0; --i)
        if (v[i - 1] == x) return i - 1;
    for (; i >= 4; i -= 4) {
        const int bits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(v + i - 4), xx));
        if (bits != 0) return i - 4 + 31 - __builtin_clz(static_cast<unsigned>(bits));
    }
#endif
    for (; i > 0; --i)
        if (v[i - 1] == x) return i - 1;
    return -1;
}

// The sequential scan "when v[i] is at least as good as the running best
// ((v[i] - best) s <= 0 in 64-bit reals), take it", the running best
// starting at start: the value ending it is the extreme x, and the index
// the last i with v[i] = x, except that an infinite x (the difference of
// two equal infinities is no number) stays at its first.  Returns the
// index, -1 when nothing was taken; best receives the value.
inline i32 last_as_good(const float* v, i32 len, double s, float start, float& best) {
    const bool low = s > 0.0;
    const float x = extreme(v, len, low);
    if (low ? !(x <= start) : !(x >= start)) return -1;
    const i32 i = x == (low ? -kInf : kInf) ? first_equal(v, len, x) : last_equal(v, len, x);
    best = v[i];
    return i;
}

// The sequential scan "when v[i] is better than the running best
// ((v[i] - best) s < 0, which is v[i] < best, or > for s < 0, for every
// pair of 32-bit reals), take it", the running best starting at best: the
// first i with v[i] = the extreme, when that is better.  Returns the index,
// -1 when nothing was taken; best receives the value.
inline i32 first_better(const float* v, i32 len, double s, float& best) {
    const bool low = s > 0.0;
    const float x = extreme(v, len, low);
    if (low ? !(x < best) : !(x > best)) return -1;
    const i32 i = first_equal(v, len, x);
    best = v[i];
    return i;
}

// The update rule of method M: the new D(r, q) from D(r, p), D(r, q) and
// the size of r, as a 32-bit real.
template <int M>
struct Rule {
    double s = 1.0, dpq = 0.0, N = 0.0, add = 0.0;
    float wp = 0.0f, wq = 0.0f, wpq = 0.0f;
    i32 np = 0, nq = 0;

    float operator()(float drp, float drq, i32 nr_size) const {
        if constexpr (M == 4) {
            return (static_cast<double>(drp) - drq) * s > 0.0 ? drp : drq;
        } else if constexpr (M == 5) {
            return static_cast<float>(static_cast<double>(drp) * wp - dpq * wpq + static_cast<double>(drq) * wq);
        } else if constexpr (M == 6) {
            return static_cast<float>((static_cast<double>(drp) + drq) / 2.0 - dpq / 4.0 + add);
        } else if constexpr (M == 7) {
            const double nr = nr_size;
            return static_cast<float>(((np + nr) * drp + (nq + nr) * drq - nr * dpq) / (nr + N));
        } else {
            (void)nr_size;
            return static_cast<float>(static_cast<double>(drp) + drq);
        }
    }
};

struct Agg {
    float* prox;
    i64 cells;  // of the whole block: n(n - 1)/2
    i32 n;
    i32 M;      // slots of the triangle
    i32 m;      // clusters still existing
    // Indexed by slot - 1 (ACTCL by position - 1: the existing slots in
    // ascending order); ROWBCOL holds slots.
    i32* act;
    i32* rbc_;
    float* rbv_;
    i32* size_;
    float* wg_;
    i32* last_;
    i32* clus = nullptr;  // slot - 1 -> cluster number; none before the first compaction
    double s;             // the sign as a real
    float start;          // the start value of every search
    Workspace& ws;

    // row(a)[c] is D(a, c) for slots c < a.
    float* row(i64 a) const { return prox + (a - 1) * (a - 2) / 2 - 1; }
    i32 cluster(i32 slot) const { return clus != nullptr ? clus[slot - 1] : slot; }
    i32& rbc(i32 c) { return rbc_[c - 1]; }
    float& rbv(i32 c) { return rbv_[c - 1]; }
    i32& size(i32 c) { return size_[c - 1]; }
    float& wg(i32 c) { return wg_[c - 1]; }
    i32& last(i32 c) { return last_[c - 1]; }

    // v better than x: (v - x) s < 0; at least as good: <= 0 (false for NaN).
    bool better(double v, double x) const { return (v - x) * s < 0.0; }
    bool as_good(double v, double x) const { return (v - x) * s <= 0.0; }

    // The value the searches compare for the pair (a, b), whose cell holds
    // d, by kind: 2 the average over the pairs inside the union, 3 the sum
    // over size(a) then over size(b), otherwise the cell.
    template <int Kind>
    float value(i32 a, i32 b, float d) {
        if constexpr (Kind == 2) {
            const i64 N = static_cast<i64>(size(a)) + size(b);
            const i64 pairs = N * (N - 1) / 2;
            return static_cast<float>((static_cast<double>(wg(a)) + wg(b) + d) / static_cast<double>(pairs));
        } else if constexpr (Kind == 3) {
            return static_cast<float>(static_cast<double>(d) / size(a) / size(b));
        } else {
            (void)a;
            (void)b;
            return d;
        }
    }

    // Searches row r over all slots before it; the first of equal values
    // stays, slot 1 when none is better than the start.  The compared
    // values of kinds 2 and 3 are formed a chunk at a time.
    template <int Kind>
    void search_row(i32 r) {
        const float* row_r = row(r);
        float best = start;
        i32 col = 1;
        if constexpr (Kind == 0) {
            const i32 i = first_better(row_r + 1, r - 1, s, best);
            if (i >= 0) col = i + 1;
        } else {
            float vals[kChunk];
            for (i32 c0 = 1; c0 < r; c0 += kChunk) {
                const i32 len = std::min(kChunk, r - c0);
                if constexpr (Kind == 3) {
                    const double sr = size(r);
                    const i32* sc = size_ + c0 - 1;
                    const float* d = row_r + c0;
#pragma omp simd
                    for (i32 j = 0; j < len; ++j)
                        vals[j] = static_cast<float>(static_cast<double>(d[j]) / sr / static_cast<double>(sc[j]));
                } else {
                    // value<2> in lanes: N, the size of the union, is at
                    // most n, so N and N - 1 are exact as doubles, and
                    // their product rounded and then halved (an exact
                    // step) is the integer N(N - 1)/2 rounded.
                    const double sr = size(r), wr = wg(r);
                    const i32* sc = size_ + c0 - 1;
                    const float* wc = wg_ + c0 - 1;
                    const float* d = row_r + c0;
#pragma omp simd
                    for (i32 j = 0; j < len; ++j) {
                        const double N = sr + static_cast<double>(sc[j]);
                        const double pairs = N * (N - 1.0) / 2.0;
                        vals[j] = static_cast<float>((wr + static_cast<double>(wc[j]) + static_cast<double>(d[j])) /
                                                     pairs);
                    }
                }
                const i32 i = first_better(vals, len, s, best);
                if (i >= 0) col = c0 + i;
            }
        }
        rbc(r) = col;
        rbv(r) = best;
    }

    // The row best of r (after q) once D(r, q) = d is in place: searched
    // again when it was p or q, otherwise the new pair is tried.
    template <int Kind>
    void maintain(i32 p, i32 q, i32 r, float d) {
        const i32 b = rbc(r);
        if (b == p || b == q) {
            search_row<Kind>(r);
        } else {
            const float v = value<Kind>(q, r, d);
            if (better(v, rbv(r))) {
                rbc(r) = q;
                rbv(r) = v;
            }
        }
    }

    // Joins p into q, p already out of ACTCL, where it stood at index t_p:
    // the new D(r, q) of every r and the row bests, by method M.
    template <int M>
    void join(i32 p, i32 q, i32 t_p) {
        constexpr int Kind = M == 1 ? 2 : M == 2 ? 3 : 0;
        Rule<M> rule;
        rule.np = size(p);
        rule.nq = size(q);
        rule.dpq = row(p)[q];
        rule.s = s;
        if constexpr (M == 1) {
            size(q) = rule.nq + rule.np;
            wg(q) = static_cast<float>(rule.dpq + wg(q) + wg(p));
        } else if constexpr (M == 5) {
            const double N = static_cast<double>(rule.nq) + rule.np;
            rule.wp = static_cast<float>(rule.np / N);
            rule.wq = static_cast<float>(rule.nq / N);
            rule.wpq = static_cast<float>((rule.nq / N) * static_cast<double>(rule.wp));
            size(q) = rule.nq + rule.np;
        } else if constexpr (M == 6) {
            rule.add = (1.0 - s) / 8.0;
        } else if constexpr (M == 7) {
            rule.N = static_cast<double>(rule.nq) + rule.np;
            size(q) = rule.nq + rule.np;  // the rule reads the sizes of the other clusters only
        } else if constexpr (M == 2) {
            size(q) = rule.nq + rule.np;
        }
        float* rowp = row(p);
        // The slots before q: rows q and p in order (a gone slot's cells
        // are NaN in both and stay so), then row q is searched.
        if (q > 1) {
            ATNJMP(ws);
            float* rowq = row(q);
            const i32* sz = size_;
#pragma omp simd
            for (i32 c = 1; c < q; ++c) rowq[c] = rule(rowp[c], rowq[c], sz[c - 1]);
            search_row<Kind>(q);
        }
        const i32 t_q = static_cast<i32>(std::lower_bound(act, act + t_p, q) - act);
        // r between q and p: D(r, p) in row p, D(r, q) down column q.
        for (i32 t = t_q + 1; t < t_p; ++t) {
            if (t % kPoll == 0) ATNJMP(ws);
            if (t + kAhead < m) prefetch(row(act[t + kAhead]) + q);
            const i32 r = act[t];
            float* cell = row(r) + q;
            const float d = rule(rowp[r], *cell, size(r));
            *cell = d;
            maintain<Kind>(p, q, r, d);
        }
        // r after p: both cells in row r; D(r, p) is gone.
        for (i32 t = std::max(t_p, t_q + 1); t < m; ++t) {
            if (t % kPoll == 0) ATNJMP(ws);
            if (t + kAhead < m) {
                float* ahead = row(act[t + kAhead]);
                prefetch(ahead + q);
                prefetch(ahead + p);
            }
            const i32 r = act[t];
            float* row_r = row(r);
            const float d = rule(row_r[p], row_r[q], size(r));
            row_r[q] = d;
            row_r[p] = kGone;
            maintain<Kind>(p, q, r, d);
        }
    }

    // SINGLE: the better of the two old values; the row bests follow the
    // changed cells without searches.
    void single(i32 p, i32 q, i32 t_p) {
        float* rowp = row(p);
        float* rowq = q > 1 ? row(q) : nullptr;
        for (i32 c = 1; c < q; ++c) {
            if (c % kPoll == 0) ATNJMP(ws);
            const float dp = rowp[c];
            if (better(dp, rowq[c])) {
                rowq[c] = dp;
                if (better(dp, rbv(q))) {
                    rbc(q) = c;
                    rbv(q) = dp;
                }
            }
        }
        const i32 t_q = static_cast<i32>(std::lower_bound(act, act + t_p, q) - act);
        for (i32 t = t_q + 1; t < t_p; ++t) {
            if (t % kPoll == 0) ATNJMP(ws);
            if (t + kAhead < m) prefetch(row(act[t + kAhead]) + q);
            const i32 r = act[t];
            float* cell = row(r) + q;
            const float dp = rowp[r];
            if (better(dp, *cell)) {
                *cell = dp;
                if (better(dp, rbv(r))) {
                    rbc(r) = q;
                    rbv(r) = dp;
                }
            }
        }
        for (i32 t = std::max(t_p, t_q + 1); t < m; ++t) {
            if (t % kPoll == 0) ATNJMP(ws);
            if (t + kAhead < m) {
                float* ahead = row(act[t + kAhead]);
                prefetch(ahead + q);
                prefetch(ahead + p);
            }
            const i32 r = act[t];
            float* row_r = row(r);
            const float dp = row_r[p];
            if (better(dp, row_r[q])) row_r[q] = dp;
            row_r[p] = kGone;
            if (rbc(r) == p) {
                rbc(r) = q;
                rbv(r) = row_r[q];
            }
        }
    }

    void join(i32 method, i32 p, i32 q, i32 t_p) {
        switch (method) {
            case 2: return join<2>(p, q, t_p);
            case 3: return single(p, q, t_p);
            case 4: return join<4>(p, q, t_p);
            case 5: return join<5>(p, q, t_p);
            case 6: return join<6>(p, q, t_p);
            case 7: return join<7>(p, q, t_p);
            default: return join<1>(p, q, t_p);
        }
    }

    // Compacts the triangle to the m existing slots, in place and forward:
    // new row i gathers old row act[i - 1] at the columns act[0 .. i - 2],
    // and every cell moves to a place no later than its own, while the
    // cells still to be read lie beyond the places written.  The work
    // vectors are renumbered the same way, and the slot-to-cluster map is
    // rewritten at the end of the block (from the last slot down, so that
    // the old map, also there, is read before it is overwritten).
    void compact() {
        float* dst = prox;
        for (i32 i = 2; i <= m; ++i) {
            ATNJMP(ws);
            const float* src = row(act[i - 1]);
            for (i32 j = 0; j < i - 1; ++j) dst[j] = src[act[j]];
            dst += i - 1;
        }
        for (i32 i = 1; i <= m; ++i) {
            const i32 a = act[i - 1];
            size(i) = size(a);
            wg(i) = wg(a);
            rbv(i) = rbv(a);
            last(i) = last(a);
            // A row best of an existing row is an existing slot before it
            // (slot 1's is never read).
            rbc(i) = i == 1 ? 0 : static_cast<i32>(std::lower_bound(act, act + i - 1, rbc(a)) - act) + 1;
        }
        i32* map = reinterpret_cast<i32*>(prox + cells - m);
        for (i32 i = m; i >= 1; --i) map[i - 1] = cluster(act[i - 1]);
        clus = map;
        for (i32 i = 1; i <= m; ++i) act[i - 1] = i;
        M = m;
    }
};

// The stage and work vectors as pointers to their elements.
struct StagePointers {
    i32 *STGCL1, *STGCL2;
    float* STGCOEF;
    i32 *STGFST1, *STGFST2, *STGNEXT;
};
struct WorkPointers {
    i32 *LASTSTG, *ROWBCOL;
    float* ROWBVAL;
    i32 *ACTCL, *CLSIZE;
    float* WGSUM;
    i32 *CURCL, *MEMTAB;
};

// The agglomeration on the elements themselves (CLUAGGL has checked the
// bounds), compiled on its own as a routine that takes arrays.
__attribute__((noipa)) void agglomerate(const StagePointers& st, float* prox, const WorkPointers& w, i32 n, i32 sign,
                                        i32 method, i32 max, i32 min, bool keep, Workspace& ws) {
    Agg g{prox,       static_cast<i64>(n) * (n - 1) / 2, n, n, n, w.ACTCL, w.ROWBCOL, w.ROWBVAL, w.CLSIZE, w.WGSUM,
          w.LASTSTG, nullptr, sign >= 0 ? 1.0 : -1.0, sign >= 0 ? CMNMCH.MCHR4BIG / 2.0f : CMNMCH.MCHR4NEG / 2.0f, ws};
    for (i32 i = 1; i <= n; ++i) {
        ATNJMP(ws);
        w.LASTSTG[i - 1] = 0;
        st.STGNEXT[i - 1] = 0;
        w.ACTCL[i - 1] = i;
        w.ROWBVAL[i - 1] = g.start;
        w.ROWBCOL[i - 1] = i > 1 ? 1 : 0;
        w.CLSIZE[i - 1] = 1;
        w.WGSUM[i - 1] = 0.0f;
        if (keep) w.CURCL[i - 1] = i;
    }
    // Row bests: the last of equal values stays.
    for (i32 i = 2; i <= n; ++i) {
        ATNJMP(ws);
        float best = g.start;
        const i32 j = last_as_good(g.row(i) + 1, i - 1, g.s, g.start, best);
        w.ROWBCOL[i - 1] = j >= 0 ? j + 1 : 1;
        w.ROWBVAL[i - 1] = best;
    }
    double ward_total = 0.0;
    i32 column = 0;
    for (i32 k = 1; k <= n - 1; ++k) {
        // The pair: the best row best, the last of equal ones (slot 1 has
        // no row; a gone slot's NaN never counts).
        ATNJMP(ws);
        float bestf = g.start;
        const i32 at = last_as_good(g.rbv_ + 1, g.M - 1, g.s, g.start, bestf);
        const i32 p = at >= 0 ? at + 2 : g.act[g.m - 1];
        const double best = bestf;
        i32 q = g.rbc(p);
        if (q < 1 || q >= p) q = g.act[0];
        double coef = best;
        if (method == 7) {
            ward_total += best / 2.0;
            coef = ward_total;
        }
        const i32 cq = g.cluster(q), cp = g.cluster(p);
        st.STGCL1[k - 1] = cq;
        st.STGCL2[k - 1] = cp;
        st.STGCOEF[k - 1] = static_cast<float>(coef);
        st.STGFST1[k - 1] = g.last(q);
        st.STGFST2[k - 1] = g.last(p);
        g.last(q) = k;
        if (st.STGFST1[k - 1] != 0) st.STGNEXT[st.STGFST1[k - 1] - 1] = k;
        if (st.STGFST2[k - 1] != 0) st.STGNEXT[st.STGFST2[k - 1] - 1] = k;
        if (k == n - 1) break;
        // p leaves the list of clusters.
        ATNJMP(ws);
        const i32 t_p = static_cast<i32>(std::lower_bound(g.act, g.act + g.m, p) - g.act);
        std::memmove(g.act + t_p, g.act + t_p + 1, static_cast<std::size_t>(g.m - t_p - 1) * sizeof(i32));
        --g.m;
        g.rbv(p) = kGone;
        if (keep) {
            for (i32 i = cq + 1; i <= n; ++i)
                if (w.CURCL[i - 1] == cp) w.CURCL[i - 1] = cq;
            if (min <= g.m && g.m <= max) {
                i32* col = w.MEMTAB + static_cast<i64>(column++) * n;
                for (i32 i = 1; i <= g.m; ++i) {
                    ATNJMP(ws);
                    const i32 c = g.cluster(g.act[i - 1]);
                    for (i32 j = 1; j <= n; ++j)
                        if (w.CURCL[j - 1] == c) col[j - 1] = i;
                }
            }
        }
        g.join(method < 1 || method > 7 ? 1 : method, p, q, t_p);
        if (g.m >= kCompactMin && 4 * static_cast<i64>(g.m) <= kCompactQuarters * static_cast<i64>(g.M)) g.compact();
    }
}

}  // namespace

void CLUAGGL(const clu::Stages& stv, quav::View<float> proxv, const clu::Work& wv, std::int32_t n, std::int32_t sign,
             std::int32_t method, std::int32_t max, std::int32_t min, bool keep, Workspace& ws) {
    // The solutions kept: from min (at least 2) to max (at most n - 1) clusters.
    const i64 kept = keep ? std::max<i64>(0, std::min<i64>(max, n - 1) - std::max<i64>(min, 2) + 1) : 0;
    using prx::holds;
    if (!holds(proxv, prx::packed_cells(n)) || !holds(stv.STGCL1, n - 1) || !holds(stv.STGCL2, n - 1) ||
        !holds(stv.STGCOEF, n - 1) || !holds(stv.STGFST1, n - 1) || !holds(stv.STGFST2, n - 1) ||
        !holds(stv.STGNEXT, n) || !holds(wv.LASTSTG, n) || !holds(wv.ROWBCOL, n) || !holds(wv.ROWBVAL, n) ||
        !holds(wv.ACTCL, n) || !holds(wv.CLSIZE, n) || !holds(wv.WGSUM, n) ||
        (keep && (!holds(wv.CURCL, n) || !holds(wv.MEMTAB, kept * n))))
        return;
    const StagePointers st{stv.STGCL1.data(),  stv.STGCL2.data(),  stv.STGCOEF.data(),
                           stv.STGFST1.data(), stv.STGFST2.data(), stv.STGNEXT.data()};
    const WorkPointers w{wv.LASTSTG.data(), wv.ROWBCOL.data(), wv.ROWBVAL.data(), wv.ACTCL.data(),
                         wv.CLSIZE.data(),  wv.WGSUM.data(),   wv.CURCL.data(),   wv.MEMTAB.data()};
    agglomerate(st, proxv.data(), w, n, sign, method, max, min, keep, ws);
}
