// The case passes of both computing methods, one split group per call.  A
// case enters a variable list only when none of the list's variables is
// missing for it; it may still enter the other lists.  Every sum is weighted
// by the case weight as the host delivers it.  After a group's first case
// the passes take the group's cases in batches straight from the active
// file's columns, on the command's threads (pass_threads.h): the screening
// for missing values, the gathering of the complete cases and the scale
// totals part by part on any thread, each sum owned by one thread that adds
// the parts in case order.  Every sum takes the cases in case order with
// the products of a case-by-case pass, so the results are those of a
// case-by-case pass, for any number of threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/missing.h"
#include "host/primitives.h"
#include "reliability/pass_threads.h"
#include "reliability/routines.h"

namespace {

// The case vector, long enough for every variable of the lists (its place
// does not change during a pass).
const double* case_values(Workspace& ws) {
    std::int32_t top = 1;
    for (std::int32_t j = 1; j <= REL.RELNVARS; ++j) top = std::max(top, REL.RELVARLS[j]);
    return ws.view_r8(CMNGLB.GLBCASIX, top).data();
}

void zero(const quav::View<double>& v) { std::fill(v.data(), v.data() + v.size(), 0.0); }

// One missing-value screen per variable list, decided once per pass.
std::vector<quav::MissingScreen> list_screens() {
    std::vector<quav::MissingScreen> screens;
    const bool include = REL.RELINCL != 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1;
        const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        screens.emplace_back(&REL.RELVARLS[f], n, include);
    }
    return screens;
}

// The pass reads the lists' variables only; every position again at the end.
struct DeliverLists {
    DeliverLists() {
        if (REL.RELNVARS > 0) quav::cases_deliver_only(&REL.RELVARLS[1], REL.RELNVARS);
    }
    ~DeliverLists() { quav::cases_deliver_only(nullptr, 0); }
    DeliverLists(const DeliverLists&) = delete;
    DeliverLists& operator=(const DeliverLists&) = delete;
};

// The complete cases of one list gathered a block at a time, case by case
// (n values each and 1 as value n), with their weights.
struct ListBlock {
    std::int32_t n = 0;
    std::int32_t rows = 0;
    std::vector<double> x, w;
};

constexpr std::int32_t kBlockCases = 256;
// Room past a block's last case: a vector of eight may read that far beyond
// the end of a case's values.
constexpr std::int32_t kPad = 8;

// Eight doubles as one vector value (as wide as the instruction set allows,
// in parts on the narrower ones): each lane's products and sums are those of
// one double.
typedef double Lanes __attribute__((vector_size(64), aligned(8)));
constexpr std::int32_t kLanes = 8;

inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }

// One row of sums: out[i] += the sum over the cases of f x_i, i < len,
// where f is w x_j (for row j of the triangle; for the weighted sums j = n,
// whose value is 1: f is w).
struct Row {
    double* out;
    std::int32_t j, len;
};

// Elements c0 .. c0 + 8 NV - 1 of up to R rows (R NV vectors, as many as
// the registers hold: 8 rows of one vector, 4 of two, 2 of three or four);
// the first `keep` rows are stored, and a group of fewer rows repeats its
// last one.  The rows share the loads of x.  The lanes past a row's length
// are worked but not stored.
template <std::int32_t NV>
__attribute__((always_inline)) inline void row_group(const double* __restrict x, const double* __restrict w,
                                                     std::int32_t n, std::int32_t rows, const Row* list,
                                                     std::int32_t keep, std::int32_t c0) {
    constexpr std::int32_t R = NV == 1 ? 8 : NV == 2 ? 4 : 2;
    Lanes acc[R][NV];
    std::int32_t j[R];
    auto take = [c0](const Row& r, std::int32_t q) { return std::clamp(r.len - c0 - q * kLanes, 0, kLanes); };
#pragma GCC unroll 8
    for (std::int32_t u = 0; u < R; ++u) {
        const Row& r = list[std::min(u, keep - 1)];
        j[u] = r.j;
#pragma GCC unroll 4
        for (std::int32_t q = 0; q < NV; ++q) {
            double p[kLanes] = {};
            std::memcpy(p, r.out + c0 + q * kLanes, sizeof(double) * static_cast<std::size_t>(take(r, q)));
            load(acc[u][q], p);
        }
    }
    for (std::int32_t c = 0; c < rows; ++c) {
        const double* xr = x + static_cast<std::int64_t>(c) * (n + 1);
        const double* xc = xr + c0;
        const double wc = w[c];
        Lanes v[NV];
#pragma GCC unroll 4
        for (std::int32_t q = 0; q < NV; ++q) load(v[q], xc + q * kLanes);
#pragma GCC unroll 8
        for (std::int32_t u = 0; u < R; ++u) {
            const double f = wc * xr[j[u]];
#pragma GCC unroll 4
            for (std::int32_t q = 0; q < NV; ++q) acc[u][q] += f * v[q];
        }
    }
    for (std::int32_t u = 0; u < keep; ++u) {
        const Row& r = list[u];
        for (std::int32_t q = 0; q < NV; ++q) {
            double p[kLanes];
            store(p, acc[u][q]);
            std::memcpy(r.out + c0 + q * kLanes, p, sizeof(double) * static_cast<std::size_t>(take(r, q)));
        }
    }
}

// The vectors of 8 a row needs from element c0 on (at most 4).
inline std::int32_t vectors(const Row& r, std::int32_t c0) {
    return std::clamp((r.len - c0 + kLanes - 1) / kLanes, 1, 4);
}

// Adds the block's cases to the rows, consecutive rows of similar length in
// groups.  Each element takes the cases one at a time in case order, with
// the same products as a case-by-case pass (w x_j, then times x_i), so the
// sums are the same to the bit.  Each product is rounded before it is added
// (no fused multiply-add, which the wider instruction sets would otherwise
// use).  Built for several vector widths; the best one the processor has is
// chosen when the program starts.
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void add_rows(const double* x, const double* w, std::int32_t n, std::int32_t rows, const Row* list,
              std::int32_t count) {
    std::int32_t longest = 0;
    for (std::int32_t r = 0; r < count; ++r) longest = std::max(longest, list[r].len);
    for (std::int32_t c0 = 0; c0 < longest; c0 += 4 * kLanes) {
        for (std::int32_t r = 0; r < count;) {
            if (list[r].len <= c0) {
                ++r;
                continue;
            }
            // The group's width from its first row, narrowed to what its
            // widest row needs.
            std::int32_t nv = vectors(list[r], c0), keep = 0;
            for (;;) {
                const std::int32_t cap = nv == 1 ? 8 : nv == 2 ? 4 : 2;
                keep = std::min(cap, count - r);
                std::int32_t widest = 1;
                for (std::int32_t u = 0; u < keep; ++u) widest = std::max(widest, vectors(list[r + u], c0));
                if (widest <= nv) break;
                nv = widest;
            }
            switch (nv) {
                case 1: row_group<1>(x, w, n, rows, list + r, keep, c0); break;
                case 2: row_group<2>(x, w, n, rows, list + r, keep, c0); break;
                case 3: row_group<3>(x, w, n, rows, list + r, keep, c0); break;
                default: row_group<4>(x, w, n, rows, list + r, keep, c0); break;
            }
            r += keep;
        }
    }
}

// Adds a block's cases to one list's sums and triangle (rows j, elements
// i <= j) and its number of cases, and empties it.
void add_block(ListBlock& b, double* T, double* sums, double& ncase) {
    const std::int32_t n = b.n, rows = b.rows;
    const double* x = b.x.data();
    const double* w = b.w.data();
    for (std::int32_t c = 0; c < rows; ++c) ncase += w[c];
    std::vector<Row> list;
    list.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t j = 0; j < n; ++j) list.push_back({T + static_cast<std::int64_t>(j) * (j + 1) / 2, j, j + 1});
    list.push_back({sums, n, n});
    add_rows(x, w, n, rows, list.data(), static_cast<std::int32_t>(list.size()));
    b.rows = 0;
}

// The complete cases of a part of len cases of one list (cols: the list's
// columns from the part's first case) in order: their places plus c0 into
// sel; their number.  A list whose values can be missing only as the
// system-missing value is tested a column at a time.
std::int32_t complete_cases(const quav::MissingScreen& screen, const double* const* cols, std::int32_t n,
                            std::int32_t len, std::int32_t c0, std::int32_t* sel, Workspace& ws) {
    constexpr std::int32_t kMost = 2048;
    std::int32_t g = 0;
    if (screen.sysmis_only()) {
        // Two cases at a time (the vectors every processor of the kind
        // has): a lane is all ones where a value is missing.
        typedef double Pair __attribute__((vector_size(16), aligned(8)));
        typedef long long PairMask __attribute__((vector_size(16)));
        constexpr std::int32_t kPair = 2;
        PairMask hit[kMost / kPair];
        const Pair sysmis = {quav::kSysmis, quav::kSysmis};
        for (std::int32_t a = 0; a < len; a += kMost) {
            const std::int32_t m = std::min(len - a, kMost), whole = m / kPair;
            const PairMask none = {};
            std::fill_n(hit, whole, none);
            for (std::int32_t j = 0; j < n; ++j) {
                const double* x = cols[j] + a;
                for (std::int32_t v = 0; v < whole; ++v) {
                    Pair y;
                    std::memcpy(&y, x + v * kPair, sizeof y);
                    hit[v] |= y == sysmis;
                }
            }
            for (std::int32_t v = 0; v < whole; ++v) {
                const PairMask h = hit[v];
                sel[g] = c0 + a + v * kPair;
                g += h[0] == 0 ? 1 : 0;
                sel[g] = c0 + a + v * kPair + 1;
                g += h[1] == 0 ? 1 : 0;
            }
            for (std::int32_t c = whole * kPair; c < m; ++c) {
                bool missing = false;
                for (std::int32_t j = 0; j < n; ++j) missing |= cols[j][a + c] == quav::kSysmis;
                sel[g] = c0 + a + c;
                g += missing ? 0 : 1;
            }
        }
        return g;
    }
    std::vector<unsigned char> bad(static_cast<std::size_t>(len), 0);
    screen.mark(cols, len, bad.data(), ws);
    for (std::int32_t c = 0; c < len; ++c) {
        sel[g] = c0 + c;
        g += bad[static_cast<std::size_t>(c)] == 0 ? 1 : 0;
    }
    return g;
}

// The rest of a group's cases, a batch at a time: each run the case reader
// hands over (at most cap cases, their weights into w) goes to
// batch(count, first); a run that filled the room lets it grow, by
// room(new cap), to at most `most`.
template <class Batch, class Room>
void take_batches(Workspace& ws, const std::int32_t& cap, std::int32_t most, std::vector<double>& w, Batch&& batch,
                  Room&& room) {
    for (;;) {
        std::int64_t first = 0;
        const std::int32_t count = quav::cases_take_run(ws, cap, w.data(), first);
        if (count == 0) return;
        batch(count, first);
        if (count == cap && cap < most) room(std::min(2 * cap, most));
    }
}

// The covariance method's cases after a group's first one, in batches of
// runs straight from the columns: a part of the batch is screened and its
// complete cases gathered list by list, case by case, as the blocks above;
// each unit (some rows of a list's triangle, or its number of cases) adds
// the parts in case order, so that every sum is that of the blocks.
class CovBatches {
public:
    CovBatches(const quav::View<double>& tri, const quav::View<double>& meansv, const std::vector<std::int64_t>& tri0,
               const std::vector<quav::MissingScreen>& screens, RelThreads& threads)
        : screens_(screens), threads_(threads) {
        for (std::int32_t j = 1; j <= REL.RELNVARS; ++j) {
            const double* c = quav::cases_column(REL.RELVARLS[j]);
            if (c == nullptr) on_ = false;
            base_.push_back(c);
        }
        nlist_ = std::max(REL.RELNLIST, 0);
        std::size_t per_case = 8;
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            const std::size_t n = static_cast<std::size_t>(REL.RELLSEND[k] - REL.RELLSEND[k - 1]);
            per_case += 8 * (n + 2) + 4;
        }
        // On one thread a part at a time, its gathered cases kept in the
        // processor's cache from the gathering to the sums.
        most_ = threads_.count() == 1 ? kPart
                                      : static_cast<std::int32_t>(
                                            std::clamp<std::size_t>(kBatchBytes / per_case / kPart, 1, kMaxParts)) *
                                            kPart;
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            List l;
            l.f = REL.RELLSEND[k - 1] + 1;
            l.n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            double* T = tri.data() + tri0[static_cast<std::size_t>(k - 1)];
            for (std::int32_t j = 0; j < l.n; ++j)
                l.list.push_back({T + static_cast<std::int64_t>(j) * (j + 1) / 2, j, j + 1});
            l.list.push_back({meansv.data() + (l.f - 1), l.n, l.n});
            // The rows in runs of about equal work (a row's elements and a
            // little for the row itself), one per thread and not too short.
            const std::int32_t nrows = l.n + 1;
            double total = 0.0;
            for (const Row& r : l.list) total += r.len + 4.0;
            const std::int32_t ranges =
                std::clamp(std::min(threads_.count(), static_cast<std::int32_t>(total / kLeastWork)), 1, nrows);
            std::int32_t r0 = 0;
            double done = 0.0;
            for (std::int32_t q = 0; q < ranges; ++q) {
                std::int32_t r1 = r0;
                const double goal = total * (q + 1) / ranges;
                auto work = [&](std::int32_t r) { return l.list[static_cast<std::size_t>(r)].len + 4.0; };
                while (r1 < nrows && (r1 == r0 || q + 1 == ranges || done + work(r1) <= goal + 1e-9)) {
                    done += work(r1);
                    ++r1;
                }
                if (r1 > r0) units_.push_back({k, r0, r1});
                r0 = r1;
            }
            lists_.push_back(std::move(l));
        }
        for (std::int32_t k = 1; k <= nlist_; ++k) units_.push_back({k, -1, -1});
        room(kPart);
    }

    bool on() const { return on_; }

    void add_runs(Workspace& ws) {
        if (!on_) return;
        take_batches(
            ws, cap_, most_, w_,
            [&](std::int32_t count, std::int64_t first) {
                threads_.run(
                    (count + kPart - 1) / kPart, static_cast<std::int32_t>(units_.size()),
                    [&](std::int32_t p) { produce(ws, p, count, first); },
                    [&](std::int32_t u, std::int32_t p) { consume(units_[static_cast<std::size_t>(u)], p); });
            },
            [&](std::int32_t cap) { room(cap); });
    }

private:
    // Room for batches of cap cases (a group of few cases takes little).
    void room(std::int32_t cap) {
        cap_ = cap;
        const std::size_t c = static_cast<std::size_t>(cap), nparts = static_cast<std::size_t>(cap / kPart);
        w_.resize(c);
        for (List& l : lists_) {
            l.x.resize((static_cast<std::size_t>(l.n) + 1) * c + kPad);
            l.w.resize(c);
            l.rows.resize(nparts);
            l.sel.resize(c);
        }
    }

    static constexpr std::int32_t kPart = 512;
    static constexpr std::size_t kMaxParts = 64;
    static constexpr double kLeastWork = 64.0;
    static constexpr std::size_t kBatchBytes = std::size_t{4} << 20;
    struct List {
        std::int32_t f = 0, n = 0;
        std::vector<double> x, w;           // by part: its complete cases from the part's first place
        std::vector<std::int32_t> rows;     // the complete cases of each part
        std::vector<std::int32_t> sel;      // the complete cases' places in the part
        std::vector<Row> list;              // the triangle's rows, then the sums
    };
    struct Unit {
        std::int32_t k, r0, r1;  // rows r0 .. r1 - 1 of list k; r0 < 0: its number of cases
    };

    void produce(Workspace& ws, std::int32_t p, std::int32_t count, std::int64_t first) {
        const std::int32_t c0 = p * kPart, len = std::min(count - c0, kPart);
        const std::int64_t at0 = first + c0;
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            List& l = lists_[static_cast<std::size_t>(k - 1)];
            const std::int32_t n = l.n;
            const double* const* base = base_.data() + (l.f - 1);
            double* dst = l.x.data() + static_cast<std::int64_t>(c0) * (n + 1);
            double* lw = l.w.data() + c0;
            const double* w = w_.data() + c0;
            std::vector<const double*> cols(static_cast<std::size_t>(n));
            for (std::int32_t j = 0; j < n; ++j) cols[static_cast<std::size_t>(j)] = base[j] + at0;
            std::int32_t* sel = l.sel.data() + c0;
            const std::int32_t rows =
                complete_cases(screens_[static_cast<std::size_t>(k - 1)], cols.data(), n, len, 0, sel, ws);
            // The complete cases into the part, case by case, each followed
            // by 1 (the value of the weighted sums' row).
            const double* const* col = cols.data();
            for (std::int32_t t = 0; t < rows; ++t) {
                double* __restrict row = dst + static_cast<std::int64_t>(t) * (n + 1);
                const std::int32_t c = sel[t];
                for (std::int32_t j = 0; j < n; ++j) row[j] = col[j][c];
                row[n] = 1.0;
                lw[t] = w[c];
            }
            l.rows[static_cast<std::size_t>(p)] = rows;
        }
    }

    void consume(const Unit& u, std::int32_t p) {
        List& l = lists_[static_cast<std::size_t>(u.k - 1)];
        const std::int32_t c0 = p * kPart, rows = l.rows[static_cast<std::size_t>(p)];
        if (u.r0 < 0) {
            double n = REL.RELNCASE[u.k];
            for (std::int32_t c = 0; c < rows; ++c) n += l.w[static_cast<std::size_t>(c0 + c)];
            REL.RELNCASE[u.k] = n;
            return;
        }
        if (rows == 0) return;
        add_rows(l.x.data() + static_cast<std::int64_t>(c0) * (l.n + 1), l.w.data() + c0, l.n, rows,
                 l.list.data() + u.r0, u.r1 - u.r0);
    }

    const std::vector<quav::MissingScreen>& screens_;
    RelThreads& threads_;
    bool on_ = true;
    std::int32_t nlist_ = 0, cap_ = 0, most_ = 0;
    std::vector<const double*> base_;
    std::vector<double> w_;
    std::vector<List> lists_;
    std::vector<Unit> units_;
};

}  // namespace

void RELCOVRD(Workspace& ws, quav::View<double> tri, quav::View<double> meansv, RelThreads& threads) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    zero(meansv);
    zero(tri);
    const std::vector<quav::MissingScreen> screens = list_screens();
    const DeliverLists deliver;
    std::vector<ListBlock> blocks(static_cast<std::size_t>(std::max(REL.RELNLIST, 0)));
    std::vector<std::int64_t> tri0(blocks.size());
    {
        std::int64_t t0 = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
            b.n = n;
            b.x.resize(static_cast<std::size_t>(n + 1) * kBlockCases + kPad);
            b.w.resize(kBlockCases);
            tri0[static_cast<std::size_t>(k - 1)] = t0;
            t0 += static_cast<std::int64_t>(n) * (n + 1) / 2;
        }
    }
    auto flush = [&](std::int32_t k) {
        ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
        if (b.rows == 0) return;
        const std::int32_t f = REL.RELLSEND[k - 1] + 1;
        add_block(b, tri.data() + tri0[static_cast<std::size_t>(k - 1)], meansv.data() + (f - 1), REL.RELNCASE[k]);
    };
    CovBatches batches(tri, meansv, tri0, screens, threads);
    const double* values = nullptr;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS) return;
        if (CMNGLB.GLBEOGRP) break;
        if (values == nullptr) values = case_values(ws);
        const double w = CMNGLB.GLBCASWT;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            if (screens[static_cast<std::size_t>(k - 1)].any(values, ws)) continue;
            ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
            const std::int32_t f = REL.RELLSEND[k - 1] + 1;
            double* row = b.x.data() + static_cast<std::int64_t>(b.rows) * (b.n + 1);
            for (std::int32_t j = 0; j < b.n; ++j) row[j] = values[REL.RELVARLS[f + j] - 1];
            row[b.n] = 1.0;
            b.w[static_cast<std::size_t>(b.rows)] = w;
            if (++b.rows == kBlockCases) flush(k);
        }
        // The rest of the group's cases a batch at a time, after the cases
        // gathered so far.
        if (batches.on()) {
            for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) flush(k);
            batches.add_runs(ws);
        }
    }
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) flush(k);
    // Group end: sums into means and covariances (divisor N - 1).
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1;
        const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        const double N = REL.RELNCASE[k];
        if (N - 1.0 >= 1.0) {
            const auto T = tri.sub(t0 + 1, static_cast<std::int64_t>(n) * (n + 1) / 2);
            const auto sums = meansv.sub(f, n);
            for (std::int32_t j = 0; j < n; ++j) {
                const std::int64_t row = static_cast<std::int64_t>(j) * (j + 1) / 2;
                for (std::int32_t i = 0; i <= j; ++i) T[row + i] = (T[row + i] - sums[i] * sums[j] / N) / (N - 1.0);
            }
            for (std::int32_t j = 0; j < n; ++j) sums[j] /= N;
        }
        t0 += static_cast<std::int64_t>(n) * (n + 1) / 2;
    }
}

namespace {

// The space saver's cases after a group's first one, in batches of runs
// straight from the columns: a part of the batch is screened for missing
// values list by list, and each scale's total per case added up (the items
// in scale order, as a case-by-case pass adds them); each unit (a few
// variables' sums and sums of squares, a few items' products with the
// total, a scale's squared totals, a list's number of cases) adds the
// complete cases of every part in case order.
class SaverBatches {
public:
    SaverBatches(const RelSums& sums, const std::vector<quav::MissingScreen>& screens, bool cross,
                 RelThreads& threads)
        : sums_(sums), screens_(screens), threads_(threads) {
        for (std::int32_t j = 1; j <= REL.RELNVARS; ++j) {
            const double* c = quav::cases_column(REL.RELVARLS[j]);
            if (c == nullptr) on_ = false;
            base_.push_back(c);
        }
        nlist_ = std::max(REL.RELNLIST, 0);
        std::int32_t s = 0, nsplit = 0;
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            for (std::int32_t c = 1; c <= REL.RELLSNSC[k]; ++c) {
                ++s;
                Scale sc;
                sc.list = k;
                sc.i0 = REL.RELSCEND[s - 1] + 1;
                sc.m = REL.RELSCEND[s] - REL.RELSCEND[s - 1];
                if (rel::model(s) == rel::kSplit) {
                    sc.split = nsplit++;
                    sc.k1 = sc.m - REL.RELSCSPL[s];
                }
                scales_.push_back(sc);
            }
        }
        nscale_ = s;
        // A batch's own memory: per case its weight, per list an index,
        // per scale a total (and part 1's for SPLIT).
        const std::size_t per_case =
            8 + 4 * static_cast<std::size_t>(nlist_) + 8 * static_cast<std::size_t>(nscale_ + nsplit);
        most_ = static_cast<std::int32_t>(std::clamp<std::size_t>(kBatchBytes / per_case / kPart, 1, kMaxParts)) * kPart;
        nsplit_ = nsplit;
        room(kPart);
        // The units: groups of a few variables, groups of a few items'
        // products, a scale's totals, a list's count.
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            for (std::int32_t j = 0; j < n; j += kGroup) {
                units_.push_back({Unit::kVars, k, j, std::min(kGroup, n - j), f});
            }
        }
        for (std::int32_t q = 0; q < nscale_; ++q) {
            if (!cross) continue;
            const Scale& sc = scales_[static_cast<std::size_t>(q)];
            for (std::int32_t i = 0; i < sc.m; i += kGroup) {
                units_.push_back({Unit::kItems, q, i, std::min(kGroup, sc.m - i), 0});
            }
        }
        for (std::int32_t q = 0; q < nscale_; ++q) {
            units_.push_back({Unit::kScale, q, 0, 0, 0});
        }
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            units_.push_back({Unit::kCount, k, 0, 0, 0});
        }
    }

    bool on() const { return on_; }

    // The rest of the group's cases, a batch at a time.
    void add_runs(Workspace& ws) {
        if (!on_) return;
        take_batches(
            ws, cap_, most_, w_,
            [&](std::int32_t count, std::int64_t first) {
                threads_.run(
                    (count + kPart - 1) / kPart, static_cast<std::int32_t>(units_.size()),
                    [&](std::int32_t p) { produce(ws, p, count, first); },
                    [&](std::int32_t u, std::int32_t p) { consume(units_[static_cast<std::size_t>(u)], p, first); });
            },
            [&](std::int32_t cap) { room(cap); });
    }

private:
    // Room for batches of cap cases (a group of few cases takes little).
    void room(std::int32_t cap) {
        cap_ = cap;
        const std::size_t c = static_cast<std::size_t>(cap), nparts = static_cast<std::size_t>(cap / kPart);
        w_.resize(c);
        sel_.resize(c * static_cast<std::size_t>(nlist_));
        nsel_.resize(nparts * static_cast<std::size_t>(nlist_));
        tot_.resize(c * static_cast<std::size_t>(nscale_));
        tot1_.resize(c * static_cast<std::size_t>(nsplit_));
    }

    static constexpr std::int32_t kPart = 2048;
    static constexpr std::size_t kMaxParts = 32;
    static constexpr std::size_t kBatchBytes = std::size_t{4} << 20;
    static constexpr std::int32_t kGroup = 4;
    struct Scale {
        std::int32_t list = 0, i0 = 0, m = 0, split = -1, k1 = 0;
    };
    struct Unit {
        enum Kind { kVars, kItems, kScale, kCount } kind;
        std::int32_t of;     // the list (kVars, kCount) or scale index from 0
        std::int32_t from;   // the first variable of the list or item of the scale, from 0
        std::int32_t count;  // how many
        std::int32_t f;      // kVars: the list's first variable in RELVARLS
    };

    std::size_t at(std::int32_t k, std::int32_t p) const {
        return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(cap_) + static_cast<std::size_t>(p) * kPart;
    }
    std::int32_t& nsel(std::int32_t k, std::int32_t p) {
        return nsel_[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(cap_ / kPart) +
                     static_cast<std::size_t>(p)];
    }
    const double* column(std::int32_t f, std::int32_t j, std::int64_t first) const {
        return base_[static_cast<std::size_t>(f - 1 + j)] + first;
    }

    // Part p: the marks and complete cases of every list, the totals of
    // every scale.
    void produce(Workspace& ws, std::int32_t p, std::int32_t count, std::int64_t first) {
        const std::int32_t c0 = p * kPart, len = std::min(count - c0, kPart);
        const std::int64_t at0 = first + c0;
        std::int32_t q = 0;
        for (std::int32_t k = 1; k <= nlist_; ++k) {
            const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            std::vector<const double*> cols(static_cast<std::size_t>(n));
            for (std::int32_t j = 0; j < n; ++j) cols[static_cast<std::size_t>(j)] = column(f, j, at0);
            nsel(k, p) = complete_cases(screens_[static_cast<std::size_t>(k - 1)], cols.data(), n, len, c0,
                                        sel_.data() + at(k, p), ws);
            for (; q < nscale_ && scales_[static_cast<std::size_t>(q)].list == k; ++q) {
                const Scale& sc = scales_[static_cast<std::size_t>(q)];
                double* __restrict t = tot_.data() + at(q + 1, p);
                double* __restrict t1 = sc.split >= 0 ? tot1_.data() + at(sc.split + 1, p) : nullptr;
                std::fill_n(t, len, 0.0);
                if (t1 != nullptr && sc.k1 <= 0) std::fill_n(t1, len, 0.0);
                for (std::int32_t i = 0; i < sc.m; ++i) {
                    const double* __restrict x = column(f, REL.RELITMLS[sc.i0 + i] - 1, at0);
#pragma omp simd
                    for (std::int32_t c = 0; c < len; ++c) t[c] += x[c];
                    if (t1 != nullptr && i + 1 == sc.k1) std::copy_n(t, len, t1);
                }
            }
        }
    }

    // Variables from .. from + G - 1 of a list: the sums and sums of
    // squares of the complete cases, w x and w x x as a case-by-case pass
    // forms them.
    template <std::int32_t G>
    static void add_vars(const double* const* x, const double* w, const std::int32_t* sel, std::int32_t nsel,
                         double* sum, double* ssq) {
        double s[G], q[G];
        const double* col[G];
        for (std::int32_t g = 0; g < G; ++g) {
            s[g] = sum[g];
            q[g] = ssq[g];
            col[g] = x[g];
        }
        for (std::int32_t t = 0; t < nsel; ++t) {
            const std::int32_t c = sel[t];
            const double wc = w[c];
#pragma GCC unroll 4
            for (std::int32_t g = 0; g < G; ++g) {
                const double v = col[g][c];
                s[g] += wc * v;
                q[g] += wc * v * v;
            }
        }
        for (std::int32_t g = 0; g < G; ++g) {
            sum[g] = s[g];
            ssq[g] = q[g];
        }
    }

    void consume(const Unit& u, std::int32_t p, std::int64_t first) {
        const double* w = w_.data();
        switch (u.kind) {
            case Unit::kVars: {
                const std::int32_t* sel = sel_.data() + at(u.of, p);
                const std::int32_t ns = nsel(u.of, p);
                const double* x[kGroup];
                for (std::int32_t g = 0; g < u.count; ++g) x[g] = column(u.f, u.from + g, first);
                double* sum = sums_.vsum.data() + (u.f - 1 + u.from);
                double* ssq = sums_.vssq.data() + (u.f - 1 + u.from);
                switch (u.count) {
                    case 1: add_vars<1>(x, w, sel, ns, sum, ssq); break;
                    case 2: add_vars<2>(x, w, sel, ns, sum, ssq); break;
                    case 3: add_vars<3>(x, w, sel, ns, sum, ssq); break;
                    default: add_vars<4>(x, w, sel, ns, sum, ssq); break;
                }
                return;
            }
            case Unit::kCount: {
                const std::int32_t* sel = sel_.data() + at(u.of, p);
                const std::int32_t ns = nsel(u.of, p);
                double n = REL.RELNCASE[u.of];
                for (std::int32_t t = 0; t < ns; ++t) n += w[sel[t]];
                REL.RELNCASE[u.of] = n;
                return;
            }
            case Unit::kScale: {
                const Scale& sc = scales_[static_cast<std::size_t>(u.of)];
                const std::int32_t* sel = sel_.data() + at(sc.list, p);
                const std::int32_t ns = nsel(sc.list, p);
                const double* T = tot_.data() + at(u.of + 1, 0);
                double ss = sums_.scssq[u.of];
                if (sc.split < 0) {
                    for (std::int32_t t = 0; t < ns; ++t) {
                        const std::int32_t c = sel[t];
                        ss += w[c] * T[c] * T[c];
                    }
                } else {
                    const double* T1 = tot1_.data() + at(sc.split + 1, 0);
                    double s1 = sums_.p1ssq[u.of], s2 = sums_.p2ssq[u.of];
                    for (std::int32_t t = 0; t < ns; ++t) {
                        const std::int32_t c = sel[t];
                        const double wc = w[c], tc = T[c], t1 = T1[c];
                        ss += wc * tc * tc;
                        s1 += wc * t1 * t1;
                        s2 += wc * (tc - t1) * (tc - t1);
                    }
                    sums_.p1ssq[u.of] = s1;
                    sums_.p2ssq[u.of] = s2;
                }
                sums_.scssq[u.of] = ss;
                return;
            }
            case Unit::kItems: {
                const Scale& sc = scales_[static_cast<std::size_t>(u.of)];
                const std::int32_t f = REL.RELLSEND[sc.list - 1] + 1;
                const std::int32_t* sel = sel_.data() + at(sc.list, p);
                const std::int32_t ns = nsel(sc.list, p);
                const double* T = tot_.data() + at(u.of + 1, 0);
                const double* x[kGroup];
                double a[kGroup];
                double* out = sums_.itsum.data() + (sc.i0 - 1 + u.from);
                for (std::int32_t g = 0; g < u.count; ++g) {
                    x[g] = column(f, REL.RELITMLS[sc.i0 + u.from + g] - 1, first);
                    a[g] = out[g];
                }
                for (std::int32_t t = 0; t < ns; ++t) {
                    const std::int32_t c = sel[t];
                    const double wc = w[c], tc = T[c];
                    for (std::int32_t g = 0; g < u.count; ++g) a[g] += x[g][c] * wc * tc;
                }
                for (std::int32_t g = 0; g < u.count; ++g) out[g] = a[g];
                return;
            }
        }
    }

    const RelSums& sums_;
    const std::vector<quav::MissingScreen>& screens_;
    RelThreads& threads_;
    bool on_ = true;
    std::int32_t nlist_ = 0, nscale_ = 0, nsplit_ = 0, cap_ = 0, most_ = 0;
    std::vector<const double*> base_;
    std::vector<Scale> scales_;
    std::vector<Unit> units_;
    std::vector<double> w_, tot_, tot1_;
    std::vector<std::int32_t> sel_, nsel_;
};

}  // namespace

void RELSVRD(Workspace& ws, const RelSums& sums, quav::View<double> vcase, RelThreads& threads) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    for (const quav::View<double>* v : {&sums.vsum, &sums.vssq, &sums.itsum, &sums.scssq, &sums.p1ssq, &sums.p2ssq})
        zero(*v);
    const quav::View<double>&vsum = sums.vsum, &vssq = sums.vssq, &itsum = sums.itsum, &itval = sums.itval;
    const quav::View<double>&scssq = sums.scssq, &p1ssq = sums.p1ssq, &p2ssq = sums.p2ssq;
    const bool cross = rel::stat(rel::kItemTotal) || rel::stat(rel::kTukey);
    const std::vector<quav::MissingScreen> screens = list_screens();
    const DeliverLists deliver;
    SaverBatches batches(sums, screens, cross, threads);
    // The per-case sums through plain pointers: every index below lies
    // within its array by the layout of the lists and scales.
    double* const vsum_p = vsum.data();
    double* const vssq_p = vssq.data();
    double* const itsum_p = itsum.data();
    double* const itval_p = itval.data();
    double* const scssq_p = scssq.data();
    double* const p1ssq_p = p1ssq.data();
    double* const p2ssq_p = p2ssq.data();
    double* const vcase_p = vcase.data();
    // One case of weight w: missing(k) tells whether list k has a missing
    // value, value(j) gives the value of RELVARLS[j].
    auto add_case = [&](double w, auto&& missing, auto&& value) {
        std::int32_t s = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const std::int32_t f = REL.RELLSEND[k - 1] + 1;
            const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            if (missing(k)) {
                s += REL.RELLSNSC[k];
                continue;
            }
            for (std::int32_t j = 0; j < n; ++j) vcase_p[j] = value(f + j);
            for (std::int32_t j = 0; j < n; ++j) {
                vsum_p[f - 1 + j] += w * vcase_p[j];
                vssq_p[f - 1 + j] += w * vcase_p[j] * vcase_p[j];
            }
            REL.RELNCASE[k] += w;
            for (std::int32_t c = 1; c <= REL.RELLSNSC[k]; ++c) {
                ++s;
                const std::int32_t i0 = REL.RELSCEND[s - 1] + 1;
                const std::int32_t m = REL.RELSCEND[s] - REL.RELSCEND[s - 1];
                double t = 0.0;
                for (std::int32_t i = 0; i < m; ++i) {
                    itval_p[i] = vcase_p[REL.RELITMLS[i0 + i] - 1];
                    t += itval_p[i];
                }
                scssq_p[s - 1] += w * t * t;
                if (cross)
                    for (std::int32_t i = 0; i < m; ++i) itsum_p[i0 - 1 + i] += itval_p[i] * w * t;
                if (rel::model(s) == rel::kSplit) {
                    double t1 = 0.0;
                    for (std::int32_t i = 0; i < m - REL.RELSCSPL[s]; ++i) t1 += itval_p[i];
                    p1ssq_p[s - 1] += w * t1 * t1;
                    p2ssq_p[s - 1] += w * (t - t1) * (t - t1);
                }
            }
        }
    };
    const double* values = nullptr;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOGRP || CMNGLB.GLBEOCAS) return;
        if (values == nullptr) values = case_values(ws);
        add_case(
            CMNGLB.GLBCASWT, [&](std::int32_t k) { return screens[static_cast<std::size_t>(k - 1)].any(values, ws); },
            [&](std::int32_t j) { return values[REL.RELVARLS[j] - 1]; });
        // The rest of the group's cases a batch at a time, in case order.
        batches.add_runs(ws);
    }
}
