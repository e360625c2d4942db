// The agglomeration against a straightforward implementation kept here: the
// update rule of a join applied to every remaining cluster, then the row
// bests maintained in a second pass, on the plain packed triangle.  Random
// integer-valued data give many ties; every method, both signs, with the
// memberships kept, must give the same stages bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cluster/aggl.h"
#include "host/workspace.h"
#include "tests/common/checked_view.h"

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// A checked view of a test array.
template <class T>
auto view(T& v) {
    return quavtest::checked_view(v);
}

struct Out {
    std::vector<i32> cl1, cl2, fst1, fst2, next, memtab;
    std::vector<float> coef;
};

// The plain form: packed cells D(a, b), a > b, at (a - 1)(a - 2)/2 + b - 1.
struct Plain {
    // Points into the caller's vector, which must outlive this object; the joins overwrite its
    // cells.
    float* prox;
    // act lists the active clusters in ascending order, and its first m entries count. rbc holds
    // for row r the lower-numbered cluster it is closest to, and size the number of items.
    // Clusters are numbered from 1, so their cells are at r - 1.
    std::vector<i32> act, rbc, size;
    // rbv is the value belonging to rbc. wg is the sum of the proximities within a cluster, which
    // only the average within groups uses.
    std::vector<float> rbv, wg;
    // +1 for distances and -1 for similarities; multiplying a difference by it lets one comparison
    // serve both.
    double s;
    float start;
    i32 m;

    // Takes the pair in either order: (2, 4) becomes (4, 2), at 3 * 2 / 2 + 1 = 4. The two must
    // differ, because (2, 2) would land on cell 1, which belongs to (3, 1).
    float& D(i64 a, i64 b) {
        if (a < b) std::swap(a, b);
        return prox[(a - 1) * (a - 2) / 2 + b - 1];
    }
    // Strict, so a tie is not better. A difference that is not a number compares false, so NAN can
    // neither replace a best nor be replaced here.
    bool better(double v, double x) const { return (v - x) * s < 0.0; }
    // Turns a cell into the value the search compares. Kind 2 averages over the pairs inside the
    // union, kind 3 over the pairs between the two clusters, and with other kinds the cell is the
    // value itself.
    float value(i32 a, i32 b, int kind) {
        if (kind == 2) {
            // Sizes 2 and 1 give N = 3 and so 3 pairs to divide by. In 32 bits N * (N - 1) would
            // overflow from 46,342 items on.
            const i64 N = static_cast<i64>(size[a - 1]) + size[b - 1];
            return static_cast<float>((static_cast<double>(wg[a - 1]) + wg[b - 1] + D(a, b)) /
                                      static_cast<double>(N * (N - 1) / 2));
        }
        // Two divisions, one after the other, can round differently from one division by the
        // product. The results are compared bit for bit, so the form matters.
        if (kind == 3) return static_cast<float>(static_cast<double>(D(a, b)) / size[a - 1] / size[b - 1]);
        return D(a, b);
    }
    // Finds the best partner of r among the active clusters before position pos. The first of
    // equal values wins, and if nothing beats the start value the row still gets the first active
    // cluster as its partner.
    void search_row(i32 r, i32 pos, int kind) {
        rbv[r - 1] = start;
        rbc[r - 1] = act[0];
        for (i32 t = 1; t < pos; ++t) {
            const float v = value(r, act[t - 1], kind);
            if (better(v, rbv[r - 1])) {
                rbc[r - 1] = act[t - 1];
                rbv[r - 1] = v;
            }
        }
    }
    // Repairs the row bests after the cells of q have changed. Rows before q need nothing, as a
    // row looks only at lower-numbered clusters. Needs q in act and p already removed from it.
    void update(i32 p, i32 q, int kind) {
        i32 qpos = 1;
        while (act[qpos - 1] != q) ++qpos;
        if (qpos > 1) search_row(q, qpos, kind);
        for (i32 pos = qpos + 1; pos <= m; ++pos) {
            const i32 r = act[pos - 1];
            // The row's best was one of the joined clusters, so its value is gone or changed and
            // the whole row is searched again.
            if (rbc[r - 1] == p || rbc[r - 1] == q) {
                search_row(r, pos, kind);
            } else {
                // The other cells of this row are unchanged, so comparing the new value of q is
                // enough. On a tie the old partner stays, even if q comes before it.
                const float v = value(q, r, kind);
                if (better(v, rbv[r - 1])) {
                    rbc[r - 1] = q;
                    rbv[r - 1] = v;
                }
            }
        }
    }
    // Merges p into q, the lower number, and brings cells and row bests up to date. The caller has
    // already taken p out of act and lowered m.
    void join(int method, i32 p, i32 q) {
        const i32 np = size[p - 1], nq = size[q - 1];
        const double dpq = D(p, q);
        const double N = static_cast<double>(nq) + np;
        auto each = [&](auto f) {
            for (i32 pos = 1; pos <= m; ++pos)
                if (act[pos - 1] != q) f(act[pos - 1]);
        };
        switch (method) {
            case 2:
                // The cells of this method are sums over pairs, not averages. The size has to grow
                // before update(), which divides by it.
                size[q - 1] = nq + np;
                each([&](i32 r) { D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) + D(r, q)); });
                return update(p, q, 3);
            case 3:
                // SINGLE keeps the better of two cells, so a row's best cannot get worse and no
                // row is searched again. Where the changed cell counts depends on whether r lies
                // before q, between q and p, or after p.
                for (i32 pos = 1; pos <= m; ++pos) {
                    const i32 r = act[pos - 1];
                    if (r == q) continue;
                    bool changed = false;
                    if (better(D(r, p), D(r, q))) {
                        D(r, q) = D(r, p);
                        changed = true;
                    }
                    if (r < q) {
                        // Here the cell belongs to row q, the higher of the pair, so it is the
                        // best of q that may improve.
                        if (changed && better(D(q, r), rbv[q - 1])) {
                            rbc[q - 1] = r;
                            rbv[q - 1] = D(q, r);
                        }
                    } else if (r < p) {
                        // Row r lies between the two and did not include p before; the value taken
                        // over from p is new to it.
                        if (changed && better(D(r, q), rbv[r - 1])) {
                            rbc[r - 1] = q;
                            rbv[r - 1] = D(r, q);
                        }
                    } else if (rbc[r - 1] == p) {
                        // Row r already included both clusters, so its best value stands and only
                        // the name p has to become q.
                        rbc[r - 1] = q;
                        rbv[r - 1] = D(r, q);
                    }
                }
                return;
            case 4:
                each([&](i32 r) {
                    // Keeps the worse of the two: the larger distance, or the smaller similarity.
                    // Row bests can get worse by this, so update() has to follow.
                    if ((static_cast<double>(D(r, p)) - D(r, q)) * s > 0.0) D(r, q) = D(r, p);
                });
                return update(p, q, 0);
            case 5: {
                // The weights are rounded to 32 bits before use, and wpq is built from the rounded
                // wp; other rounding would change the last bits. Sizes 1 and 3 give 0.25, 0.75 and
                // 0.1875.
                const float wp = static_cast<float>(np / N), wq = static_cast<float>(nq / N);
                const float wpq = static_cast<float>((nq / N) * static_cast<double>(wp));
                size[q - 1] = nq + np;
                each([&](i32 r) {
                    D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) * wp - dpq * wpq +
                                                 static_cast<double>(D(r, q)) * wq);
                });
                return update(p, q, 0);
            }
            case 6: {
                // Zero for distances and 0.25 for similarities. Cluster sizes play no part in this
                // method, so size is left alone.
                const double add = (1.0 - s) / 8.0;
                each([&](i32 r) {
                    D(r, q) = static_cast<float>((static_cast<double>(D(r, p)) + D(r, q)) / 2.0 - dpq / 4.0 + add);
                });
                return update(p, q, 0);
            }
            case 7:
                each([&](i32 r) {
                    // Uses the sizes from before the join. For three single items the new cell is
                    // (2 D(r,p) + 2 D(r,q) - D(p,q)) / 3.
                    const double nr = size[r - 1];
                    D(r, q) = static_cast<float>(((np + nr) * D(r, p) + (nq + nr) * D(r, q) - nr * dpq) / (nr + N));
                });
                size[q - 1] = nq + np;
                return update(p, q, 0);
            default:
                size[q - 1] = nq + np;
                // Method 1, and codes outside 1 to 7 as well. With cells 1, 5 and 4 for items 1 to
                // 3, joining 1 and 2 gives wg 1 and the cell sum 9, so the next value is (1 + 0 +
                // 9) / 3.
                wg[q - 1] = static_cast<float>(dpq + wg[q - 1] + wg[p - 1]);
                each([&](i32 r) { D(r, q) = static_cast<float>(static_cast<double>(D(r, p)) + D(r, q)); });
                return update(p, q, 2);
        }
    }
};

Out plain(std::vector<float> prox, i32 n, i32 sign, int method, i32 max, i32 min) {
    Out o;
    // Cells that belong to no stage keep the marker -7. fast() fills in the same marker, so
    // comparing whole vectors also catches a write past the last stage.
    for (auto* v : {&o.cl1, &o.cl2, &o.fst1, &o.fst2}) v->assign(n, -7);
    // fast() starts this vector at -7 instead, so equality also requires CLUAGGL to set all n
    // cells itself.
    o.next.assign(n, 0);
    o.coef.assign(n, -7.0f);
    const bool keep = max > 0;
    o.memtab.assign(keep ? static_cast<std::size_t>(max - min + 1) * n : 1, 0);
    // Half the largest 32-bit real, with the sign that makes it a poor value: large for distances,
    // very negative for similarities.
    const float start = sign >= 0 ? 3.4028235e38f / 2.0f : -3.4028235e38f / 2.0f;
    // The values follow the order in which Plain declares its members, so moving a member there
    // means moving its value here. act and rbc start empty and are filled below.
    Plain g{prox.data(), {}, {}, std::vector<i32>(n, 1), std::vector<float>(n, start), std::vector<float>(n, 0.0f),
            sign >= 0 ? 1.0 : -1.0, start, n};
    std::vector<i32> last(n, 0), curcl(n);
    for (i32 i = 1; i <= n; ++i) {
        g.act.push_back(i);
        g.rbc.push_back(i > 1 ? 1 : 0);
        curcl[i - 1] = i;
    }
    // Builds the first row bests. The test accepts equality, so the last of equal columns wins,
    // unlike in search_row(): with equal cells row 4 starts out pointing at 3.
    for (i32 i = 2; i <= n; ++i)
        for (i32 j = 1; j < i; ++j)
            if ((static_cast<double>(g.D(i, j)) - g.rbv[i - 1]) * g.s <= 0.0) {
                g.rbc[i - 1] = j;
                g.rbv[i - 1] = g.D(i, j);
            }
    double total = 0.0;
    i32 column = 0;
    for (i32 k = 1; k <= n - 1; ++k) {
        double best = start;
        // Stands if the comparisons below all fail, as they do when the row bests are not numbers;
        // the last active cluster is then joined.
        i32 p = g.act[g.m - 1];
        // Begins at the second position, because the first active cluster has no lower partner.
        // Among equal rows the last one wins.
        for (i32 pos = 2; pos <= g.m; ++pos) {
            const i32 r = g.act[pos - 1];
            if ((g.rbv[r - 1] - best) * g.s <= 0.0) {
                p = r;
                best = g.rbv[r - 1];
            }
        }
        i32 q = g.rbc[p - 1];
        // Whatever the row best says, the pair must be a lower active cluster and a higher one;
        // the first active cluster always lies below p.
        if (q < 1 || q >= p) q = g.act[0];
        double coef = best;
        // Ward's coefficient is a running total of half the joining values: 2 and then 6 are
        // reported as 1 and 4.
        if (method == 7) coef = total += best / 2.0;
        o.cl1[k - 1] = q;
        o.cl2[k - 1] = p;
        o.coef[k - 1] = static_cast<float>(coef);
        // The earlier stages must be read before last is set to k, or the stage would link back to
        // itself. Those stages then get k as their next.
        o.fst1[k - 1] = last[q - 1];
        o.fst2[k - 1] = last[p - 1];
        last[q - 1] = k;
        if (o.fst1[k - 1] != 0) o.next[o.fst1[k - 1] - 1] = k;
        if (o.fst2[k - 1] != 0) o.next[o.fst2[k - 1] - 1] = k;
        // Leaves before the membership step, so a column asked for one cluster stays zero.
        if (k == n - 1) break;
        g.act.erase(std::find(g.act.begin(), g.act.begin() + g.m, p));
        --g.m;
        if (keep) {
            // A cluster carries the number of its lowest item, so the items of p all lie above q.
            for (i32 i = q + 1; i <= n; ++i)
                if (curcl[i - 1] == p) curcl[i - 1] = q;
            // Clusters go down by one per stage, so the columns fill from max to min. A cluster's
            // label is its position in act, which orders the clusters by their lowest item.
            if (min <= g.m && g.m <= max) {
                i32* col = o.memtab.data() + static_cast<i64>(column++) * n;
                for (i32 i = 1; i <= g.m; ++i)
                    for (i32 j = 1; j <= n; ++j)
                        if (curcl[j - 1] == g.act[i - 1]) col[j - 1] = i;
            }
        }
        g.join(method, p, q);
    }
    return o;
}

// Runs CLUAGGL with the same arguments and hands the stages back in the same form as plain(), so
// that the two can be compared cell by cell.
Out fast(std::vector<float> prox, i32 n, i32 sign, int method, i32 max, i32 min) {
    Workspace ws(1 << 16);
    Out o;
    for (auto* v : {&o.cl1, &o.cl2, &o.fst1, &o.fst2, &o.next}) v->assign(n, -7);
    o.coef.assign(n, -7.0f);
    const bool keep = max > 0;
    o.memtab.assign(keep ? static_cast<std::size_t>(max - min + 1) * n : 1, 0);
    std::vector<i32> last(n), rbc(n), act(n), size(n), curcl(n);
    std::vector<float> rbv(n), wg(n);
    const clu::Stages st{view(o.cl1), view(o.cl2), view(o.coef), view(o.fst1), view(o.fst2), view(o.next)};
    const clu::Work w{view(last), view(rbc), view(rbv), view(act), view(size), view(wg), view(curcl), view(o.memtab)};
    CLUAGGL(st, view(prox), w, n, sign, method, max, min, keep, ws);
    return o;
}

// Compares bytes, not values: NAN matches a NAN of the same bits, and -0 differs from 0, neither
// of which == would give.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Packed proximities of n random cases of `vars` integer values 0..levels-1:
// squared Euclidean (integers), Euclidean, or for similarities the negated
// squared distance.
std::vector<float> tied(i32 n, int vars, int levels, int form, std::mt19937& rng) {
    // The generator's sequence is fixed by the standard, and a plain remainder keeps the data the
    // same with any library, which a distribution object would not ensure. Few levels mean many
    // repeated cases.
    std::vector<int> x(static_cast<std::size_t>(n) * vars);
    for (int& v : x) v = static_cast<int>(rng() % static_cast<unsigned>(levels));
    std::vector<float> prox;
    // Appends in packed order: (2,1), (3,1), (3,2) and so on.
    for (i32 i = 1; i < n; ++i)
        for (i32 j = 0; j < i; ++j) {
            int d2 = 0;
            for (int v = 0; v < vars; ++v) {
                const int d = x[static_cast<std::size_t>(i) * vars + v] - x[static_cast<std::size_t>(j) * vars + v];
                d2 += d * d;
            }
            prox.push_back(form == 0 ? static_cast<float>(d2) : form == 1 ? std::sqrt(static_cast<float>(d2))
                                                                         : -static_cast<float>(d2));
        }
    return prox;
}

// Both runs take the proximities by value, so they start from the same cells although the joins
// overwrite them.
void expect_same(const std::vector<float>& prox, i32 n, i32 sign, int method, i32 max, i32 min, const char* what) {
    // The last cells of the stage vectors (no stage) keep what they held.
    const Out ref = plain(prox, n, sign, method, max, min), b = fast(prox, n, sign, method, max, min);
    EXPECT_EQ(b.cl1, ref.cl1) << what << " method " << method << " n " << n;
    EXPECT_EQ(b.cl2, ref.cl2) << what << " method " << method << " n " << n;
    EXPECT_EQ(b.fst1, ref.fst1) << what << " method " << method << " n " << n;
    EXPECT_EQ(b.fst2, ref.fst2) << what << " method " << method << " n " << n;
    EXPECT_EQ(b.next, ref.next) << what << " method " << method << " n " << n;
    EXPECT_TRUE(same_bits(b.coef, ref.coef)) << what << " method " << method << " n " << n;
    EXPECT_EQ(b.memtab, ref.memtab) << what << " method " << method << " n " << n;
}

TEST(AgglomerationUpdate, TiedIntegerDataGiveThePlainSchedule) {
    std::mt19937 rng(4711);
    const i32 sizes[] = {3, 4, 5, 6, 7, 8, 9, 13, 17, 31, 64, 97, 150};
    for (const i32 n : sizes) {
        for (int form = 0; form < 3; ++form) {
            // With two levels and three variables there are just eight different cases, so even
            // small sets hold many ties.
            const int levels = n < 20 ? 2 : 3;
            const std::vector<float> prox = tied(n, 3, levels, form, rng);
            const i32 sign = form == 2 ? -1 : 1;
            // Three items give 2 down to 1 clusters, 150 items 6 down to 3.
            const i32 max = std::min(n - 1, 6), min = std::max(1, max - 3);
            for (int method = 1; method <= 7; ++method) {
                expect_same(prox, n, sign, method, 0, 0, form == 0 ? "squared" : form == 1 ? "euclid" : "similar");
                if (n <= 31) expect_same(prox, n, sign, method, max, min, "kept");
            }
        }
    }
}

TEST(AgglomerationUpdate, ManyTiesThroughSeveralCompactionsGiveThePlainSchedule) {
    // Integer-valued distances of 1,000 cases, every method, kept
    // memberships with the squares: the triangle is compacted nine times,
    // and long runs of rows lose their best to a join.
    std::mt19937 rng(2026);
    const i32 n = 1000;
    for (int form = 0; form < 3; ++form) {
        const std::vector<float> prox = tied(n, 4, 3, form, rng);
        const i32 sign = form == 2 ? -1 : 1;
        // A max of 0 turns the memberships off, and the 2 passed as min then has no effect in
        // plain().
        for (int method = 1; method <= 7; ++method)
            expect_same(prox, n, sign, method, form == 0 ? 9 : 0, 2, form == 0 ? "squared" : form == 1 ? "euclid" : "similar");
    }
}

TEST(AgglomerationUpdate, EqualAndExtremeValuesGiveThePlainSchedule) {
    std::mt19937 rng(99);
    for (const i32 n : {4, 9, 40}) {
        const i64 cells = static_cast<i64>(n) * (n - 1) / 2;
        const std::vector<float> equal(static_cast<std::size_t>(cells), 2.0f);
        std::vector<float> odd = tied(n, 2, 2, 0, rng);
        // The searches start from half the largest real: a value equal to
        // it is as good as the start but not better.
        const float half = 3.4028235e38f / 2.0f;
        const float special[6] = {NAN, INFINITY, -0.0f, -INFINITY, half, -half};
        // Steps of five through six values reach them all in turn, but four items have only six
        // cells and get just NAN and -half.
        for (std::size_t c = 0; c < odd.size(); c += 5) odd[c] = special[c % 6];
        std::vector<float> start(static_cast<std::size_t>(cells), half);
        // Both start values occur, so under either sign some cells equal the start and the others
        // lie on the far side of it.
        for (std::size_t c = 0; c < start.size(); c += 3) start[c] = -half;
        // The codes 0 and 8 take the default branch of plain(), so CLUAGGL has to treat them like
        // method 1.
        for (int method = 0; method <= 8; ++method) {
            for (const i32 sign : {1, -1}) {
                expect_same(equal, n, sign, method, 0, 0, "equal");
                expect_same(odd, n, sign, method, 0, 0, "not numbers");
                expect_same(start, n, sign, method, 0, 0, "start values");
            }
        }
    }
}

TEST(AgglomerationUpdate, LargerBlobsGiveThePlainSchedule) {
    // Cases in three tight groups of repeated points: long runs of rows
    // whose best is the cluster just joined.
    const i32 n = 600;
    std::mt19937 rng(7);
    std::vector<float> prox;
    std::vector<int> g(n), v(n);
    for (i32 i = 0; i < n; ++i) {
        g[i] = static_cast<int>(rng() % 3);
        v[i] = static_cast<int>(rng() % 5);
    }
    // Values within a group differ by at most 4, while different groups lie at least 96 apart, so
    // the groups fill up internally before they meet.
    for (i32 i = 1; i < n; ++i)
        for (i32 j = 0; j < i; ++j) prox.push_back(static_cast<float>(100 * std::abs(g[i] - g[j]) + std::abs(v[i] - v[j])));
    for (int method = 1; method <= 7; ++method) expect_same(prox, n, 1, method, 5, 2, "groups");
}

}  // namespace
