// The case passes of both computing methods, one split group per call.  A
// case enters a variable list only when none of the list's variables is
// missing for it; it may still enter the other lists.  Every sum is weighted
// by the case weight as the host delivers it.  After a group's first case
// the passes take the group's cases in runs straight from the active file's
// columns, the missing values screened per run; the covariance method adds
// its cross-products a block of cases at a time.  Every sum takes the cases
// in case order, so the results are those of a case-by-case pass.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/missing.h"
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
    std::int32_t take(Workspace& ws, const std::vector<quav::MissingScreen>& screens) {
        if (!on_) return 0;
        std::int64_t first = 0;
        count_ = quav::cases_take_run(ws, kMax, w_.data(), first);
        if (count_ == 0) return 0;
        for (std::size_t j = 0; j < base_.size(); ++j) cols_[j] = base_[j] + first;
        std::fill_n(bad_.data(), static_cast<std::size_t>(REL.RELNLIST) * kMax, static_cast<unsigned char>(0));
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k)
            screens[static_cast<std::size_t>(k - 1)].mark(&cols_[static_cast<std::size_t>(REL.RELLSEND[k - 1])],
                                                           count_, bad(k), ws);
        return count_;
    }
    double weight(std::int32_t c) const { return w_[static_cast<std::size_t>(c)]; }
    // Case c's value of RELVARLS[j].
    double value(std::int32_t j, std::int32_t c) const { return cols_[static_cast<std::size_t>(j - 1)][c]; }
    unsigned char* bad(std::int32_t k) { return bad_.data() + static_cast<std::size_t>(k - 1) * kMax; }

private:
    bool on_ = true;
    std::int32_t count_ = 0;
    std::vector<const double*> base_, cols_;
    std::vector<double> w_;
    std::vector<unsigned char> bad_;
};

// The complete cases of one list gathered a block at a time, case by case
// (n values each), with their weights.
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

// Adds a block's cases to one list's sums and triangle.  Each element takes
// the cases one at a time in case order, with the same products as a
// case-by-case pass (w x_j, then times x_i), so the sums are the same to the
// bit; the block lets a run of elements stay in vector registers over its
// cases.  Each product is rounded before it is added (no fused multiply-add,
// which the wider instruction sets would otherwise use).  Built for several
// vector widths; the best one the processor has is chosen when the program
// starts.
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
void add_block(ListBlock& b, double* __restrict T, double* __restrict sums, double& ncase) {
    const std::int32_t n = b.n, rows = b.rows;
    const double* __restrict x = b.x.data();
    const double* __restrict w = b.w.data();
    for (std::int32_t c = 0; c < rows; ++c) ncase += w[c];
    // The sums, eight elements at a time; a partial vector's extra lanes
    // are dropped.
    for (std::int32_t j0 = 0; j0 < n; j0 += kLanes) {
        const std::int32_t m = std::min(kLanes, n - j0);
        double part[kLanes] = {};
        std::memcpy(part, sums + j0, sizeof(double) * static_cast<std::size_t>(m));
        Lanes s, v;
        load(s, part);
        for (std::int32_t c = 0; c < rows; ++c) {
            load(v, x + static_cast<std::int64_t>(c) * n + j0);
            s += w[c] * v;
        }
        store(part, s);
        std::memcpy(sums + j0, part, sizeof(double) * static_cast<std::size_t>(m));
    }
    for (std::int32_t j = 0; j < n; ++j) {
        double* __restrict Tj = T + static_cast<std::int64_t>(j) * (j + 1) / 2;
        const std::int32_t len = j + 1;
        // Runs of 32 elements in four vectors, then one vector, then the
        // rest as a partial vector.
        constexpr std::int32_t kRun = 4;
        std::int32_t i = 0;
        for (; i + kRun * kLanes <= len; i += kRun * kLanes) {
            Lanes acc[kRun];
            for (std::int32_t q = 0; q < kRun; ++q) load(acc[q], Tj + i + q * kLanes);
            for (std::int32_t c = 0; c < rows; ++c) {
                const double* xc = x + static_cast<std::int64_t>(c) * n;
                const double wx = w[c] * xc[j];
                for (std::int32_t q = 0; q < kRun; ++q) {
                    Lanes v;
                    load(v, xc + i + q * kLanes);
                    acc[q] += wx * v;
                }
            }
            for (std::int32_t q = 0; q < kRun; ++q) store(Tj + i + q * kLanes, acc[q]);
        }
        for (; i < len; i += kLanes) {
            const std::int32_t m = std::min(kLanes, len - i);
            double part[kLanes] = {};
            std::memcpy(part, Tj + i, sizeof(double) * static_cast<std::size_t>(m));
            Lanes acc, v;
            load(acc, part);
            for (std::int32_t c = 0; c < rows; ++c) {
                const double* xc = x + static_cast<std::int64_t>(c) * n;
                const double wx = w[c] * xc[j];
                load(v, xc + i);
                acc += wx * v;
            }
            store(part, acc);
            std::memcpy(Tj + i, part, sizeof(double) * static_cast<std::size_t>(m));
        }
    }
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
        for (std::int32_t count; (count = runs.take(ws, screens)) > 0;) {
            for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
                ListBlock& b = blocks[static_cast<std::size_t>(k - 1)];
                const std::int32_t f = REL.RELLSEND[k - 1] + 1;
                const unsigned char* bad = runs.bad(k);
                for (std::int32_t c = 0; c < count; ++c) {
                    if (bad[c]) continue;
                    double* row = b.x.data() + static_cast<std::int64_t>(b.rows) * b.n;
                    for (std::int32_t j = 0; j < b.n; ++j) row[j] = runs.value(f + j, c);
                    b.w[static_cast<std::size_t>(b.rows)] = runs.weight(c);
                    if (++b.rows == kBlockCases) flush(k);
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
