// The agglomeration: row bests, the pair search of each stage, the stage
// record and the update rules of the seven methods.
//
// After a join of q < p every remaining cluster r gets a new D(r, q).  For
// r < q the cell lies in row q, beside D(p, r) in row p (both contiguous);
// for r > q it lies in row r, one cell per row of the packed triangle, and
// that walk down column q is what costs: one cache line per row.  So the
// update rule and the row-best maintenance of each r are done in one pass
// over the clusters (the row-best maintenance of r reads only row r, whose
// one changed cell, D(r, q), is written just before), and the cells of the
// rows a few places ahead are prefetched.  The values, their order of
// evaluation and the order of the comparisons are those of the plain
// two-pass form, so the schedule is the same to the last bit.
#include "cluster/aggl.h"

#include <algorithm>
#include <cstdint>

#include "host/blocks.h"
#include "host/runtime.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// The element before row a's first cell: row[c] is D(a, c) for c < a.
inline float* row_of(float* prox, i64 a) { return prox + (a - 1) * (a - 2) / 2 - 1; }

// How many rows ahead the walk down a column prefetches.
constexpr i32 kAhead = 16;

inline void prefetch(const float* p) { __builtin_prefetch(p, 1, 3); }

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
    const clu::Work& w;
    double s;       // the sign as a real
    float start;    // the start value of every search
    i32 m;          // clusters still existing
    Workspace& ws;

    float& D(i64 a, i64 b) {
        if (a < b) std::swap(a, b);
        return prox[(a - 1) * (a - 2) / 2 + b - 1];
    }
    // v better than x: (v - x) s < 0; at least as good: <= 0 (false for NaN).
    bool better(double v, double x) const { return (v - x) * s < 0.0; }
    bool as_good(double v, double x) const { return (v - x) * s <= 0.0; }
    i32& act(i32 pos) { return w.ACTCL[pos - 1]; }
    i32& rbc(i32 c) { return w.ROWBCOL[c - 1]; }
    float& rbv(i32 c) { return w.ROWBVAL[c - 1]; }
    i32& size(i32 c) { return w.CLSIZE[c - 1]; }
    float& wg(i32 c) { return w.WGSUM[c - 1]; }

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

    // Searches row r (the clusters before position pos) from scratch; the
    // first of equal values stays.
    template <int Kind>
    void search_row(i32 r, i32 pos) {
        const float* row = row_of(prox, r);
        const i32* a = w.ACTCL;
        float best = start;
        i32 col = a[0];  // a cluster to join even when no value is better than the start
        for (i32 t = 0; t < pos - 1; ++t) {
            const i32 c = a[t];
            const float v = value<Kind>(r, c, row[c]);
            if (better(v, best)) {
                col = c;
                best = v;
            }
        }
        rbc(r) = col;
        rbv(r) = best;
    }

    // The row best of r (after q) once D(r, q) = d is in place: searched
    // again when it was p or q, otherwise the new pair is tried.
    template <int Kind>
    void maintain(i32 p, i32 q, i32 r, i32 pos, float d) {
        const i32 b = rbc(r);
        if (b == p || b == q) {
            search_row<Kind>(r, pos);
        } else {
            const float v = value<Kind>(q, r, d);
            if (better(v, rbv(r))) {
                rbc(r) = q;
                rbv(r) = v;
            }
        }
    }

    // Joins p into q (p already out of ACTCL, where it stood at ppos): the
    // new D(r, q) of every r and the row bests, by method M.
    template <int M>
    void join(i32 p, i32 q, i32 ppos) {
        constexpr int Kind = M == 1 ? 2 : M == 2 ? 3 : 0;
        Rule<M> rule;
        rule.np = size(p);
        rule.nq = size(q);
        rule.dpq = D(p, q);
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
        const i32* a = w.ACTCL;
        // q's position: ACTCL ascends and q < p.
        const i32 qpos = static_cast<i32>(std::lower_bound(a, a + ppos - 1, q) - a) + 1;
        float* rowq = row_of(prox, q);
        float* rowp = row_of(prox, p);
        // r before q: both cells in rows q and p; row q is searched as it goes.
        {
            float best = start;
            i32 col = a[0];
            for (i32 t = 0; t < qpos - 1; ++t) {
                ATNJMP(ws);
                const i32 r = a[t];
                const float d = rule(rowp[r], rowq[r], size(r));
                rowq[r] = d;
                const float v = value<Kind>(q, r, d);
                if (better(v, best)) {
                    col = r;
                    best = v;
                }
            }
            if (qpos > 1) {
                rbc(q) = col;
                rbv(q) = best;
            }
        }
        ATNJMP(ws);  // q itself
        // r between q and p: D(r, p) in row p, D(r, q) down column q.
        for (i32 t = qpos; t < ppos - 1; ++t) {
            ATNJMP(ws);
            if (t + kAhead < m) prefetch(row_of(prox, a[t + kAhead]) + q);
            const i32 r = a[t];
            float* cell = row_of(prox, r) + q;
            const float d = rule(rowp[r], *cell, size(r));
            *cell = d;
            maintain<Kind>(p, q, r, t + 1, d);
        }
        // r after p: both cells in row r.
        for (i32 t = std::max(ppos - 1, qpos); t < m; ++t) {
            ATNJMP(ws);
            if (t + kAhead < m) {
                float* ahead = row_of(prox, a[t + kAhead]);
                prefetch(ahead + q);
                prefetch(ahead + p);
            }
            const i32 r = a[t];
            float* row = row_of(prox, r);
            const float d = rule(row[p], row[q], size(r));
            row[q] = d;
            maintain<Kind>(p, q, r, t + 1, d);
        }
    }

    // SINGLE: the better of the two old values; the row bests follow the
    // changed cells without searches.
    void single(i32 p, i32 q, i32 ppos) {
        const i32* a = w.ACTCL;
        const i32 qpos = static_cast<i32>(std::lower_bound(a, a + ppos - 1, q) - a) + 1;
        float* rowq = row_of(prox, q);
        float* rowp = row_of(prox, p);
        for (i32 t = 0; t < qpos - 1; ++t) {
            ATNJMP(ws);
            const i32 r = a[t];
            if (better(rowp[r], rowq[r])) {
                rowq[r] = rowp[r];
                if (better(rowq[r], rbv(q))) {
                    rbc(q) = r;
                    rbv(q) = rowq[r];
                }
            }
        }
        ATNJMP(ws);  // q itself
        for (i32 t = qpos; t < ppos - 1; ++t) {
            ATNJMP(ws);
            if (t + kAhead < m) prefetch(row_of(prox, a[t + kAhead]) + q);
            const i32 r = a[t];
            float* cell = row_of(prox, r) + q;
            if (better(rowp[r], *cell)) {
                *cell = rowp[r];
                if (better(*cell, rbv(r))) {
                    rbc(r) = q;
                    rbv(r) = *cell;
                }
            }
        }
        for (i32 t = std::max(ppos - 1, qpos); t < m; ++t) {
            ATNJMP(ws);
            if (t + kAhead < m) {
                float* ahead = row_of(prox, a[t + kAhead]);
                prefetch(ahead + q);
                prefetch(ahead + p);
            }
            const i32 r = a[t];
            float* row = row_of(prox, r);
            if (better(row[p], row[q])) row[q] = row[p];
            if (rbc(r) == p) {
                rbc(r) = q;
                rbv(r) = row[q];
            }
        }
    }

    void join(i32 method, i32 p, i32 q, i32 ppos) {
        switch (method) {
            case 2: return join<2>(p, q, ppos);
            case 3: return single(p, q, ppos);
            case 4: return join<4>(p, q, ppos);
            case 5: return join<5>(p, q, ppos);
            case 6: return join<6>(p, q, ppos);
            case 7: return join<7>(p, q, ppos);
            default: return join<1>(p, q, ppos);
        }
    }
};

}  // namespace

void CLUAGGL(const clu::Stages& st, float* prox, const clu::Work& w, std::int32_t n, std::int32_t sign,
             std::int32_t method, std::int32_t max, std::int32_t min, bool keep, Workspace& ws) {
    Agg g{prox, w, sign >= 0 ? 1.0 : -1.0, sign >= 0 ? CMNMCH.MCHR4BIG / 2.0f : CMNMCH.MCHR4NEG / 2.0f, n, ws};
    for (std::int32_t i = 1; i <= n; ++i) {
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
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        const float* row = row_of(prox, i);
        float best = g.start;
        std::int32_t col = 1;
        for (std::int32_t j = 1; j < i; ++j) {
            const float v = row[j];
            if (g.as_good(v, best)) {
                col = j;
                best = v;
            }
        }
        w.ROWBCOL[i - 1] = col;
        w.ROWBVAL[i - 1] = best;
    }
    double ward_total = 0.0;
    std::int32_t column = 0;
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        // The pair: the best row best, the last of equal ones.
        double best = g.start;
        std::int32_t p = g.act(g.m);
        for (std::int32_t pos = 2; pos <= g.m; ++pos) {
            ATNJMP(ws);
            const std::int32_t r = g.act(pos);
            if (g.as_good(w.ROWBVAL[r - 1], best)) {
                p = r;
                best = w.ROWBVAL[r - 1];
            }
        }
        std::int32_t q = w.ROWBCOL[p - 1];
        if (q < 1 || q >= p) q = g.act(1);
        double coef = best;
        if (method == 7) {
            ward_total += best / 2.0;
            coef = ward_total;
        }
        st.STGCL1[k - 1] = q;
        st.STGCL2[k - 1] = p;
        st.STGCOEF[k - 1] = static_cast<float>(coef);
        st.STGFST1[k - 1] = w.LASTSTG[q - 1];
        st.STGFST2[k - 1] = w.LASTSTG[p - 1];
        w.LASTSTG[q - 1] = k;
        if (st.STGFST1[k - 1] != 0) st.STGNEXT[st.STGFST1[k - 1] - 1] = k;
        if (st.STGFST2[k - 1] != 0) st.STGNEXT[st.STGFST2[k - 1] - 1] = k;
        if (k == n - 1) break;
        // p leaves the list of clusters.
        std::int32_t ppos = 1;
        while (g.act(ppos) != p) ++ppos;
        for (std::int32_t pos = ppos; pos < g.m; ++pos) {
            ATNJMP(ws);
            g.act(pos) = g.act(pos + 1);
        }
        --g.m;
        if (keep) {
            for (std::int32_t i = q + 1; i <= n; ++i)
                if (w.CURCL[i - 1] == p) w.CURCL[i - 1] = q;
            if (min <= g.m && g.m <= max) {
                std::int32_t* col = w.MEMTAB + static_cast<std::int64_t>(column++) * n;
                for (std::int32_t i = 1; i <= g.m; ++i) {
                    ATNJMP(ws);
                    for (std::int32_t j = 1; j <= n; ++j)
                        if (w.CURCL[j - 1] == g.act(i)) col[j - 1] = i;
                }
            }
        }
        g.join(method < 1 || method > 7 ? 1 : method, p, q, ppos);
    }
}
