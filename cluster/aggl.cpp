// The agglomeration: row bests, the pair search of each stage, the stage
// record and the update rules of the seven methods.
#include "cluster/aggl.h"

#include <algorithm>
#include <cstdint>

#include "host/blocks.h"
#include "host/runtime.h"

namespace {

struct Agg {
    float* prox;
    const clu::Work& w;
    double s;       // the sign as a real
    float start;    // the start value of every search
    std::int32_t m;  // clusters still existing
    Workspace& ws;

    float& D(std::int64_t a, std::int64_t b) {
        if (a < b) std::swap(a, b);
        return prox[(a - 1) * (a - 2) / 2 + b - 1];
    }
    // v better than x: (v - x) s < 0; at least as good: <= 0 (false for NaN).
    bool better(double v, double x) const { return (v - x) * s < 0.0; }
    bool as_good(double v, double x) const { return (v - x) * s <= 0.0; }
    std::int32_t& act(std::int32_t pos) { return w.ACTCL[pos - 1]; }
    std::int32_t& rbc(std::int32_t c) { return w.ROWBCOL[c - 1]; }
    float& rbv(std::int32_t c) { return w.ROWBVAL[c - 1]; }
    std::int32_t& size(std::int32_t c) { return w.CLSIZE[c - 1]; }
    float& wg(std::int32_t c) { return w.WGSUM[c - 1]; }

    // The value the searches compare for the pair (a, b), by kind.
    float value(std::int32_t a, std::int32_t b, int kind) {
        if (kind == 2) {
            const std::int64_t N = static_cast<std::int64_t>(size(a)) + size(b);
            const std::int64_t pairs = N * (N - 1) / 2;
            return static_cast<float>((static_cast<double>(wg(a)) + wg(b) + D(a, b)) / static_cast<double>(pairs));
        }
        if (kind == 3) return static_cast<float>(static_cast<double>(D(a, b)) / size(a) / size(b));
        return D(a, b);
    }

    // Searches row r (the clusters before position pos) from scratch.
    void search_row(std::int32_t r, std::int32_t pos, int kind) {
        rbv(r) = start;
        rbc(r) = act(1);  // a cluster to join even when no value is better than the start
        for (std::int32_t t = 1; t < pos; ++t) {
            const std::int32_t c = act(t);
            const float v = value(r, c, kind);
            if (better(v, rbv(r))) {
                rbc(r) = c;
                rbv(r) = v;
            }
        }
    }

    void update(std::int32_t p, std::int32_t q, int kind) {
        std::int32_t qpos = 1;
        while (qpos <= m && act(qpos) != q) ++qpos;
        if (qpos > 1) search_row(q, qpos, kind);
        for (std::int32_t pos = qpos + 1; pos <= m; ++pos) {
            ATNJMP(ws);
            const std::int32_t r = act(pos);
            if (rbc(r) == p || rbc(r) == q) {
                search_row(r, pos, kind);
            } else {
                const float v = value(q, r, kind);
                if (better(v, rbv(r))) {
                    rbc(r) = q;
                    rbv(r) = v;
                }
            }
        }
    }

    void single(std::int32_t p, std::int32_t q) {
        for (std::int32_t pos = 1; pos <= m; ++pos) {
            ATNJMP(ws);
            const std::int32_t r = act(pos);
            if (r == q) continue;
            bool changed = false;
            if (better(D(r, p), D(r, q))) {
                D(r, q) = D(r, p);
                changed = true;
            }
            if (r < q) {
                if (changed && better(D(q, r), rbv(q))) {
                    rbc(q) = r;
                    rbv(q) = D(q, r);
                }
            } else if (r < p) {
                if (changed && better(D(r, q), rbv(r))) {
                    rbc(r) = q;
                    rbv(r) = D(r, q);
                }
            } else if (rbc(r) == p) {
                rbc(r) = q;
                rbv(r) = D(r, q);
            }
        }
    }

    void join(std::int32_t method, std::int32_t p, std::int32_t q) {
        const std::int32_t np = size(p), nq = size(q);
        const double dpq = D(p, q);
        auto each = [&](auto f) {
            for (std::int32_t pos = 1; pos <= m; ++pos) {
                ATNJMP(ws);
                const std::int32_t r = act(pos);
                if (r != q) f(r);
            }
        };
        switch (method) {
            case 2:
                size(q) = nq + np;
                each([&](std::int32_t r) { D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) + D(r, q)); });
                update(p, q, 3);
                return;
            case 3:
                single(p, q);
                return;
            case 4:
                each([&](std::int32_t r) {
                    if ((static_cast<double>(D(r, p)) - D(r, q)) * s > 0.0) D(r, q) = D(r, p);
                });
                update(p, q, 0);
                return;
            case 5: {
                const double N = static_cast<double>(nq) + np;
                const float wp = static_cast<float>(np / N), wq = static_cast<float>(nq / N);
                const float wpq = static_cast<float>((nq / N) * static_cast<double>(wp));
                size(q) = nq + np;
                each([&](std::int32_t r) {
                    D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) * wp - dpq * wpq +
                                                 static_cast<double>(D(r, q)) * wq);
                });
                update(p, q, 0);
                return;
            }
            case 6: {
                const double add = (1.0 - s) / 8.0;
                each([&](std::int32_t r) {
                    D(r, q) = static_cast<float>((static_cast<double>(D(r, p)) + D(r, q)) / 2.0 - dpq / 4.0 + add);
                });
                update(p, q, 0);
                return;
            }
            case 7: {
                const double N = static_cast<double>(nq) + np;
                each([&](std::int32_t r) {
                    const double nr = size(r);
                    D(r, q) = static_cast<float>(((np + nr) * D(r, p) + (nq + nr) * D(r, q) - nr * dpq) / (nr + N));
                });
                size(q) = nq + np;
                update(p, q, 0);
                return;
            }
            default:
                size(q) = nq + np;
                wg(q) = static_cast<float>(dpq + wg(q) + wg(p));
                each([&](std::int32_t r) { D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) + D(r, q)); });
                update(p, q, 2);
                return;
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
        for (std::int32_t j = 1; j < i; ++j) {
            const float v = g.D(i, j);
            if (g.as_good(v, w.ROWBVAL[i - 1])) {
                w.ROWBCOL[i - 1] = j;
                w.ROWBVAL[i - 1] = v;
            }
        }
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
        g.join(method < 1 || method > 7 ? 1 : method, p, q);
    }
}
