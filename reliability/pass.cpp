// The case passes of both computing methods, one split group per call.  A
// case enters a variable list only when none of the list's variables is
// missing for it; it may still enter the other lists.  Every sum is weighted
// by the case weight as the host delivers it.  After a group's first case
// the passes take the group's cases in runs straight from the active file's
// columns, the missing values screened per run (or, for a list whose values
// can be missing only as the system-missing value, as the covariance method
// copies its cases); the covariance method adds its cross-products a block
// of cases at a time.  Every sum takes the cases in case order, so the
// results are those of a case-by-case pass.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/missing.h"
#include "host/primitives.h"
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

// Runs of cases straight from the active file's columns (host/cases.h): the
// columns of RELVARLS[1 ..], the runs' weights and, per list, which cases of
// the run have a missing value.  Off (every case through OBSERV) when a
// column is not there.
class Runs {
public:
    static constexpr std::int32_t kMax = 1024;
    Runs() : w_(kMax), bad_(static_cast<std::size_t>(std::max(REL.RELNLIST, 0)) * kMax) {
        for (std::int32_t j = 1; j <= REL.RELNVARS; ++j) {
            const double* c = quav::cases_column(REL.RELVARLS[j]);
            if (c == nullptr) on_ = false;
            base_.push_back(c);
        }
        cols_.resize(base_.size());
    }
    // The next run of the group after the case in hand; 0 when there is none.
    // With plain false, a list whose values can be missing only as the
    // system-missing value is not marked (its caller tests the values).
    std::int32_t take(Workspace& ws, const std::vector<quav::MissingScreen>& screens, bool plain = true) {
        if (!on_) return 0;
        std::int64_t first = 0;
        count_ = quav::cases_take_run(ws, kMax, w_.data(), first);
        if (count_ == 0) return 0;
        for (std::size_t j = 0; j < base_.size(); ++j) cols_[j] = base_[j] + first;
        std::fill_n(bad_.data(), static_cast<std::size_t>(REL.RELNLIST) * kMax, static_cast<unsigned char>(0));
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const quav::MissingScreen& screen = screens[static_cast<std::size_t>(k - 1)];
            if (plain || !screen.sysmis_only())
                screen.mark(&cols_[static_cast<std::size_t>(REL.RELLSEND[k - 1])], count_, bad(k), ws);
        }
        return count_;
    }
    double weight(std::int32_t c) const { return w_[static_cast<std::size_t>(c)]; }
    // Case c's value of RELVARLS[j].
    double value(std::int32_t j, std::int32_t c) const { return cols_[static_cast<std::size_t>(j - 1)][c]; }
    // The run's values of RELVARLS[j], RELVARLS[j + 1], ... by column.
    const double* const* columns(std::int32_t j) const { return cols_.data() + (j - 1); }
    unsigned char* bad(std::int32_t k) { return bad_.data() + static_cast<std::size_t>(k - 1) * kMax; }

private:
    bool on_ = true;
    std::int32_t count_ = 0;
    std::vector<const double*> base_, cols_;
    std::vector<double> w_;
    std::vector<unsigned char> bad_;
};

// The complete cases of one list gathered a block at a time, case by case
// (n values each), with their weights; wx is the routine's own work.
struct ListBlock {
    std::int32_t n = 0;
    std::int32_t rows = 0;
    std::vector<double> x, w, wx;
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
// where f is the case's element j of wx (w x_j for row j of the triangle, w
// for the weighted sums).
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
__attribute__((always_inline)) inline void row_group(const double* __restrict x, const double* __restrict wx,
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
        const double* xc = x + static_cast<std::int64_t>(c) * n + c0;
        const double* fc = wx + static_cast<std::int64_t>(c) * (n + 1);
        Lanes v[NV];
#pragma GCC unroll 4
        for (std::int32_t q = 0; q < NV; ++q) load(v[q], xc + q * kLanes);
#pragma GCC unroll 8
        for (std::int32_t u = 0; u < R; ++u) {
            const double f = fc[j[u]];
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
void add_rows(const double* x, const double* wx, std::int32_t n, std::int32_t rows, const Row* list,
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
                case 1: row_group<1>(x, wx, n, rows, list + r, keep, c0); break;
                case 2: row_group<2>(x, wx, n, rows, list + r, keep, c0); break;
                case 3: row_group<3>(x, wx, n, rows, list + r, keep, c0); break;
                default: row_group<4>(x, wx, n, rows, list + r, keep, c0); break;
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
    // Per case the products w x_j, j < n, and w itself as element n.
    double* wx = b.wx.data();
    for (std::int32_t c = 0; c < rows; ++c) {
        const double* __restrict xc = x + static_cast<std::int64_t>(c) * n;
        double* __restrict fc = wx + static_cast<std::int64_t>(c) * (n + 1);
        const double wc = w[c];
#pragma omp simd
        for (std::int32_t j = 0; j < n; ++j) fc[j] = wc * xc[j];
        fc[n] = wc;
    }
    std::vector<Row> list;
    list.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t j = 0; j < n; ++j) list.push_back({T + static_cast<std::int64_t>(j) * (j + 1) / 2, j, j + 1});
    list.push_back({sums, n, n});
    add_rows(x, wx, n, rows, list.data(), static_cast<std::int32_t>(list.size()));
    b.rows = 0;
}

}  // namespace

void RELCOVRD(Workspace& ws, quav::View<double> tri, quav::View<double> meansv) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    zero(meansv);
    zero(tri);
    const std::vector<quav::MissingScreen> screens = list_screens();
    const DeliverLists deliver;
    Runs runs;
    std::vector<ListBlock> blocks(static_cast<std::size_t>(std::max(REL.RELNLIST, 0)));
    std::vector<std::int64_t> tri0(blocks.size());
    {
        std::int64_t t0 = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
            b.n = n;
            b.x.resize(static_cast<std::size_t>(n) * kBlockCases + kPad);
            b.w.resize(kBlockCases);
            b.wx.resize(static_cast<std::size_t>(n + 1) * kBlockCases);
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
    std::vector<std::int32_t> sel(Runs::kMax);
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
            double* row = b.x.data() + static_cast<std::int64_t>(b.rows) * b.n;
            for (std::int32_t j = 0; j < b.n; ++j) row[j] = values[REL.RELVARLS[f + j] - 1];
            b.w[static_cast<std::size_t>(b.rows)] = w;
            if (++b.rows == kBlockCases) flush(k);
        }
        // The rest of the group's cases a run at a time, each list's cases in
        // case order as above.
        for (std::int32_t count; (count = runs.take(ws, screens, false)) > 0;) {
            for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
                ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
                const std::int32_t f = REL.RELLSEND[k - 1] + 1;
                const std::int32_t n = b.n;
                if (screens[static_cast<std::size_t>(k - 1)].sysmis_only()) {
                    // Each case's values into the block as they are tested:
                    // a case with a system-missing value is written over.
                    const double* const* col = runs.columns(f);
                    for (std::int32_t c = 0; c < count; ++c) {
                        double* __restrict row = b.x.data() + static_cast<std::int64_t>(b.rows) * n;
                        std::uint64_t hit = 0;
#pragma omp simd reduction(| : hit)
                        for (std::int32_t j = 0; j < n; ++j) {
                            const double v = col[j][c];
                            row[j] = v;
                            hit |= static_cast<std::uint64_t>(v == quav::kSysmis);
                        }
                        if (hit != 0) continue;
                        b.w[static_cast<std::size_t>(b.rows)] = runs.weight(c);
                        if (++b.rows == kBlockCases) flush(k);
                    }
                    continue;
                }
                const unsigned char* bad = runs.bad(k);
                std::int32_t nsel = 0;
                for (std::int32_t c = 0; c < count; ++c)
                    if (!bad[c]) sel[static_cast<std::size_t>(nsel++)] = c;
                // The complete cases into the block a column at a time.
                for (std::int32_t t0 = 0; t0 < nsel;) {
                    const std::int32_t take = std::min(nsel - t0, kBlockCases - b.rows);
                    const std::int32_t* pick = sel.data() + t0;
                    double* dst = b.x.data() + static_cast<std::int64_t>(b.rows) * n;
                    const double* const* col = runs.columns(f);
                    for (std::int32_t t = 0; t < take; ++t) {
                        double* __restrict row = dst + static_cast<std::int64_t>(t) * n;
                        const std::int32_t c = pick[t];
                        for (std::int32_t j = 0; j < n; ++j) row[j] = col[j][c];
                    }
                    for (std::int32_t t = 0; t < take; ++t)
                        b.w[static_cast<std::size_t>(b.rows + t)] = runs.weight(pick[t]);
                    b.rows += take;
                    t0 += take;
                    if (b.rows == kBlockCases) flush(k);
                }
            }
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

void RELSVRD(Workspace& ws, const RelSums& sums, quav::View<double> vcase) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    for (const quav::View<double>* v : {&sums.vsum, &sums.vssq, &sums.itsum, &sums.scssq, &sums.p1ssq, &sums.p2ssq})
        zero(*v);
    const quav::View<double>&vsum = sums.vsum, &vssq = sums.vssq, &itsum = sums.itsum, &itval = sums.itval;
    const quav::View<double>&scssq = sums.scssq, &p1ssq = sums.p1ssq, &p2ssq = sums.p2ssq;
    const bool cross = rel::stat(rel::kItemTotal) || rel::stat(rel::kTukey);
    const std::vector<quav::MissingScreen> screens = list_screens();
    const DeliverLists deliver;
    Runs runs;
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
        // The rest of the group's cases a run at a time, in case order.
        for (std::int32_t count; (count = runs.take(ws, screens)) > 0;)
            for (std::int32_t c = 0; c < count; ++c)
                add_case(
                    runs.weight(c), [&](std::int32_t k) { return runs.bad(k)[c] != 0; },
                    [&](std::int32_t j) { return runs.value(j, c); });
    }
}
