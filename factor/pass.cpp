// The data pass of one split group: weighted sums, sums of squared
// deviations and cross-products of deviations by updating formulas (one
// pass, a block of cases at a time; listwise each block merged with the
// pairwise formulas), then means, standard deviations, numbers of cases and the
// correlation matrix under listwise deletion, pairwise deletion or mean
// substitution.
//
// Layout of the procedure-wide arrays (n = FANVARS, matrices n x n by column):
//   1  weighted sums, afterwards the means
//   2  sums of squared deviations, afterwards the standard deviations
//   3  sums of weights per variable
//   4  the correlations at the end.  During the pass, listwise: the
//      cross-products above the diagonal, element (j, i), j < i; pairwise and
//      mean substitution: the pair's sum of weights below the diagonal,
//      element (i, j), i > j, and its cross-product above it, element (j, i)
//   5, 6  pairwise and mean substitution, pair (i, j), i > j: element (j, i)
//      of 5 and 6 the pair's weighted sums of variables i and j, element
//      (i, j) of 5 and 6 its sums of squared deviations of i and of j.
//      Listwise, a block of cases at a time (crossprod.cpp): the first n
//      elements of 5 hold the running means (the blocks' cross-products are
//      kept apart, a batch of blocks at a time); case by case (when the workspace has no room for a block): column 1
//      of 5 holds the case's scaled deviations.
//   12 not used by the pass (the blocks hold the cases' values)
//   13 pairwise: the packed pair sums of weights, element i(i-1)/2 + j
// A correlation that cannot be computed is stored as 99.0.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "factor/codes.h"
#include "factor/crossprod.h"
#include "factor/driver.h"
#include "factor/data.h"
#include "factor/fmatrix.h"
#include "host/blocks.h"
#include "host/messages.h"
#include "host/cases.h"
#include "host/missing.h"
#include "host/primitives.h"
#include "host/threads.h"

using namespace fac;

namespace {

constexpr double kUndefined = 99.0;

using Vec = quav::View<double>;

// Element (i, j) of an n x n matrix held by column.
inline double& at(const Vec& a, std::int32_t n, std::int32_t i, std::int32_t j) { return a(i, j, n); }

// Means and standard deviations from sums, weights per variable in a3.
void means_and_sds(Vec a1, Vec a2, Vec a3, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (a3[i] > 0.0) {
            a1[i] = a1[i] / a3[i];
            if (a3[i] > 1.0) {
                a2[i] = std::sqrt(a2[i] / (a3[i] - 1.0));
                continue;
            }
        }
        a2[i] = CMNGLB.GLBSYSMS;
    }
}

// The smallest pair sum of weights (element (i, j), i > j, of a4), from the
// pair (2, 1); with one variable its own sum of weights.
double smallest_pair_weight(Vec a4, Vec a3, std::int32_t n) {
    if (n < 2) return n == 1 ? a3[0] : 0.0;
    double m = at(a4, n, 2, 1);
    for (std::int32_t i = 2; i <= n; ++i)
        for (std::int32_t j = 1; j < i; ++j) m = std::min(m, at(a4, n, i, j));
    return m;
}

// Which variables take more than one value among the cases the pass uses.
// The updating formulas leave rounding noise in the sum of squared
// deviations of a constant variable (1/3 in every case gives about 1e-30, not
// 0), and correlations formed from that noise would look like numbers; a
// variable seen to hold one value has its sums of squares set to exactly 0,
// so that its correlations are undefined.
class ConstantScreen {
public:
    explicit ConstantScreen(std::int32_t n) : first_(static_cast<std::size_t>(n)), state_(static_cast<std::size_t>(n), kNone) {}
    // A valid value x of variable i (0-based).
    void see(std::int32_t i, double x) {
        const auto k = static_cast<std::size_t>(i);
        if (state_[k] == kNone) {
            first_[k] = x;
            state_[k] = kOne;
        } else if (state_[k] == kOne && x != first_[k]) {
            state_[k] = kMany;
        }
    }
    // What a block's count valid values of variable i (0-based) tell, in
    // case order: the first, and whether every one equals it.  The same
    // answer as see() for each value in turn.
    void take(std::int32_t i, double first, bool uniform, std::int32_t count) {
        const auto k = static_cast<std::size_t>(i);
        if (count <= 0 || state_[k] == kMany) return;
        if (state_[k] == kNone) {
            first_[k] = first;
            state_[k] = kOne;
            if (!uniform) state_[k] = kMany;
            return;
        }
        if (!uniform || first != first_[k]) state_[k] = kMany;
    }
    // Whether variable i is known to take more than one value.
    bool varied(std::int32_t i) const { return state_[static_cast<std::size_t>(i)] == kMany; }
    // Sets the sums of squares of the constant variables to 0: a2 per
    // variable, and under pairwise deletion the pair sums in a5 and a6 (pair
    // (i, j), i > j: element (i, j) of 5 for i, of 6 for j).
    void settle(Vec a2, Vec a5, Vec a6, std::int32_t n, bool pairwise) const {
        for (std::int32_t c = 1; c <= n; ++c) {
            if (state_[static_cast<std::size_t>(c - 1)] != kOne) continue;
            a2[c - 1] = 0.0;
            if (!pairwise) continue;
            for (std::int32_t j = 1; j < c; ++j) at(a5, n, c, j) = 0.0;
            for (std::int32_t i = c + 1; i <= n; ++i) at(a6, n, i, c) = 0.0;
        }
    }

private:
    enum : char { kNone, kOne, kMany };
    std::vector<double> first_;
    std::vector<char> state_;
};

// What a block's values of one variable tell the constant screen: how many
// it holds, the first, and whether every one equals it.  Taken in block
// order (ConstantScreen::take), the same answer as ConstantScreen::see over
// the values themselves.
struct ConstantPart {
    double first = 0.0;
    bool uniform = true;
    std::int32_t count = 0;
};

// The values x[k * step], k < rows, less those equal to `skip` when
// skip_on.
void constant_part(const double* x, std::int64_t step, std::int32_t rows, bool skip_on, double skip,
                   ConstantPart& p) {
    p.count = 0;
    p.uniform = true;
    for (std::int32_t k = 0; k < rows; ++k) {
        const double v = x[k * step];
        if (skip_on && v == skip) continue;
        if (p.count++ == 0) {
            p.first = v;
        } else if (v != p.first) {
            p.uniform = false;
            return;
        }
    }
}

// The cases of one block, in case order, for the threads to gather:
// stretches of cases one after another in the active file's columns (src >=
// 0: cases src .. src + len - 1), and cases the host delivered in its case
// vector, whose values are kept here (src < 0: row -src - 1 of `direct`, n
// values a row).
struct BlockPlan {
    struct Stretch {
        std::int64_t src;
        std::int32_t len;
    };
    std::int32_t rows = 0;
    std::vector<Stretch> parts;
    std::vector<double> w;
    std::vector<double> direct;
    std::int32_t ndirect = 0;

    void clear() {
        rows = 0;
        parts.clear();
        ndirect = 0;
    }
    // Cases src .. src + len - 1 of the columns, weights wt[0 .. len - 1].
    void add_cases(std::int64_t src, std::int32_t len, const double* wt) {
        if (!parts.empty() && parts.back().src >= 0 && parts.back().src + parts.back().len == src)
            parts.back().len += len;
        else
            parts.push_back({src, len});
        std::memcpy(w.data() + rows, wt, sizeof(double) * static_cast<std::size_t>(len));
        rows += len;
    }
    // A case of the case vector: its values row[0 .. n - 1], weight wt.
    void add_direct(const double* row, std::int32_t n, double wt) {
        const auto at = static_cast<std::size_t>(ndirect) * static_cast<std::size_t>(n);
        if (direct.size() < at + static_cast<std::size_t>(n)) direct.resize(at + static_cast<std::size_t>(n));
        std::memcpy(direct.data() + at, row, sizeof(double) * static_cast<std::size_t>(n));
        parts.push_back({-1 - static_cast<std::int64_t>(ndirect++), 1});
        w[static_cast<std::size_t>(rows++)] = wt;
    }
};

// A run of cases taken from the active file's columns (host/cases.h):
// cases first .. first + count - 1, their weights, how many of them have a
// positive weight (nsel), and, listwise, after the screen which ones have a
// missing value (bad) and how many (nbad).
struct ListRun {
    static constexpr std::int32_t kRun = 2048;
    std::int64_t first = 0;
    std::int32_t count = 0;
    std::int32_t nsel = 0;
    std::int32_t nbad = 0;
    std::vector<double> w = std::vector<double>(kRun);
    std::vector<unsigned char> bad = std::vector<unsigned char>(kRun);
};

// The blocks of a pass, formed a batch at a time: plans[0 .. ready - 1]
// full, plans[ready] being filled, every block but the last of the pass
// holding `capacity` cases.
struct BlockBatch {
    std::int32_t capacity;
    std::int32_t batch;  // blocks a batch holds
    std::vector<BlockPlan> plans;
    std::int32_t ready = 0;

    BlockBatch(std::int32_t cap, std::int32_t b) : capacity(cap), batch(b), plans(static_cast<std::size_t>(b) + 1) {
        for (BlockPlan& p : plans) p.w.resize(static_cast<std::size_t>(cap));
    }
    BlockPlan& filling() { return plans[static_cast<std::size_t>(ready)]; }
    // The places left in the batch's blocks.
    std::int64_t room() const {
        return static_cast<std::int64_t>(batch - ready) * capacity - plans[static_cast<std::size_t>(ready)].rows;
    }
    void filled() {
        if (filling().rows < capacity) return;
        plans[static_cast<std::size_t>(++ready)].clear();
    }
    // The cases of positive weight of run r, those marked bad left out when
    // `screened`.
    void lay_out(const ListRun& r, bool screened) {
        if (r.nsel == r.count && (!screened || r.nbad == 0)) {
            for (std::int32_t c = 0; c < r.count;) {
                const std::int32_t take = std::min(r.count - c, capacity - filling().rows);
                filling().add_cases(r.first + c, take, r.w.data() + c);
                c += take;
                filled();
            }
            return;
        }
        for (std::int32_t c = 0; c < r.count; ++c) {
            const double wc = r.w[static_cast<std::size_t>(c)];
            if (!(wc > 0.0) || (screened && r.bad[static_cast<std::size_t>(c)])) continue;
            filling().add_cases(r.first + c, 1, &wc);
            filled();
        }
    }
    // After the full blocks are merged: the one being filled becomes the
    // batch's first.
    void restart() {
        std::swap(plans[0], plans[static_cast<std::size_t>(ready)]);
        ready = 0;
    }
};

// The group's cases of positive weight in case order, each added to
// FAC.FASUMWT as it comes, for a pass a batch of blocks at a time: the case
// the host delivers, one_case(w, cv) with its weight and case vector; then,
// where every variable's column can be read (base), the rest of the group a
// batch of runs at a time, at most as many cases as bb has room for, each
// batch to run_batch(runs, nruns).  A case of weight 0 or less counts for
// nothing: the updating formulas divide by the running weight totals, which
// must stay positive.
template <class OneCase, class RunBatch>
void each_batch(Workspace& ws, const std::vector<const double*>& base, std::int32_t highest, const BlockBatch& bb,
                OneCase&& one_case, RunBatch&& run_batch) {
    bool runs_on = true;
    for (const double* b : base) runs_on = runs_on && b != nullptr;
    std::vector<ListRun> runs;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        const double w = CMNGLB.GLBCASWT;
        if (w > 0.0) {
            FAC.FASUMWT += w;
            one_case(w, ws.r8_at(CMNGLB.GLBCASIX, highest));
        }
        if (!runs_on) continue;
        for (bool more = true; more;) {
            std::int32_t nruns = 0;
            for (std::int64_t room = bb.room(); room > 0;) {
                if (static_cast<std::size_t>(nruns) == runs.size()) runs.emplace_back();
                ListRun& r = runs[static_cast<std::size_t>(nruns)];
                r.count = quav::cases_take_run(
                    ws, static_cast<std::int32_t>(std::min<std::int64_t>(ListRun::kRun, room)), r.w.data(), r.first);
                if (r.count <= 0) {
                    more = false;
                    break;
                }
                r.nsel = 0;
                for (std::int32_t c = 0; c < r.count; ++c) {
                    const double wc = r.w[static_cast<std::size_t>(c)];
                    if (!(wc > 0.0)) continue;
                    FAC.FASUMWT += wc;
                    ++r.nsel;
                }
                ++nruns;
                room -= r.count;
            }
            run_batch(runs, nruns);
        }
    }
}

// The columns of the listed variables for the pass (nullptr where the case
// vector must be read).
std::vector<const double*> pass_columns(std::int32_t n, const std::int32_t* varlist) {
    std::vector<const double*> base(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) base[static_cast<std::size_t>(i)] = quav::cases_column(varlist[i]);
    return base;
}

// The threads' room for a pass a batch of blocks at a time: about 4 MB.
constexpr std::int64_t kBatchBytes = std::int64_t{4} << 20;

// The listwise pass a block of cases at a time (crossprod.cpp).  The blocks
// are those of a pass that fills one block with the complete cases of
// positive weight in case order and merges it when full: the cases are
// taken a batch of runs at a time, screened for missing values on the
// threads, and laid out in blocks on the calling thread; then each block's
// own part (its values gathered from the columns, what the constant screen
// needs of them, its weighted sums and cross-products) is formed on the
// threads, and the blocks are merged into the running totals on the calling
// thread in block order.  a5 holds the running means.  False, with nothing
// read, when the workspace has no room for a block.
bool listwise_blocks(Workspace& ws, Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6, std::int32_t n,
                     const std::int32_t* varlist, std::int32_t highest, const quav::MissingScreen& screen,
                     ConstantScreen& constant) {
    const std::int32_t capacity = std::max<std::int32_t>(16, std::min<std::int32_t>(512, 131072 / std::max(n, 1)));
    const std::int64_t stride = capacity + 1;
    const std::int64_t need = static_cast<std::int64_t>(n) * stride + 2 * static_cast<std::int64_t>(capacity);
    std::int32_t index = 0;
    if (need > INT32_MAX / 2 || QNOMEM(index, 8, need, 8, ws)) return false;
    const quav::View<double> block = ws.view_r8(index, need);

    // Each worker gathers a block at a time into its own block (the first
    // into the workspace's), and each block of a batch keeps its part until
    // the merge.
    const auto nz = static_cast<std::size_t>(n);
    const std::size_t part_size = 1 + nz + nz * nz;  // wb, sums, cross-products
    const std::int64_t part_bytes = static_cast<std::int64_t>(part_size) * 8;
    const auto batch = static_cast<std::int32_t>(std::clamp<std::int64_t>(kBatchBytes / part_bytes, 1, 64));
    const auto workers = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(kBatchBytes / (need * 8), batch), 1, std::max(quav::host_threads(), 1)));
    std::vector<std::vector<double>> room(static_cast<std::size_t>(workers - 1));
    std::vector<CrossBlock> work(static_cast<std::size_t>(workers));
    for (std::int32_t t = 0; t < workers; ++t) {
        CrossBlock& b = work[static_cast<std::size_t>(t)];
        double* x = block.data();
        if (t > 0) {
            auto& r = room[static_cast<std::size_t>(t - 1)];
            r.resize(static_cast<std::size_t>(need));
            x = r.data();
        }
        b.n = n;
        b.capacity = capacity;
        b.stride = stride;
        b.x = x;
        b.w = x + static_cast<std::int64_t>(n) * stride;
        b.root_w = b.w + capacity;
    }
    quav::ThreadTeam team(workers);

    BlockBatch bb(capacity, batch);
    // A batch of one block keeps its cross-products in a6.
    const bool one = batch == 1;
    const std::size_t part_kept = one ? 1 + nz : part_size;
    std::vector<double> parts(part_kept * static_cast<std::size_t>(batch));
    auto products = [&](std::size_t p) { return one ? a6.data() : parts.data() + p * part_kept + 1 + nz; };
    std::vector<ConstantPart> seen(nz * static_cast<std::size_t>(batch));
    std::vector<char> varied(nz);
    std::vector<double> shift(nz), row(nz);
    const std::vector<const double*> base = pass_columns(n, varlist);

    // Block p of the batch on a worker with block b; with `check`, whether
    // it holds a system-missing value into missing_seen.
    bool check = false;
    std::atomic<bool> missing_seen{false};
    auto own_part = [&](std::size_t p, CrossBlock& b) {
        const BlockPlan& plan = bb.plans[p];
        b.rows = plan.rows;
        for (std::size_t i = 0; i < nz; ++i) {
            double* dst = b.x + static_cast<std::int64_t>(i) * stride;
            std::int32_t k = 0;
            for (const BlockPlan::Stretch& s : plan.parts) {
                if (s.src >= 0)
                    std::memcpy(dst + k, base[i] + s.src, sizeof(double) * static_cast<std::size_t>(s.len));
                else
                    dst[k] = plan.direct[static_cast<std::size_t>(-1 - s.src) * nz + i];
                k += s.len;
            }
            if (!varied[i]) constant_part(dst, 1, plan.rows, false, 0.0, seen[p * nz + i]);
            if (check) {
                std::uint64_t hit = 0;
#pragma omp simd reduction(| : hit)
                for (std::int32_t k2 = 0; k2 < plan.rows; ++k2) hit |= static_cast<std::uint64_t>(dst[k2] == quav::kSysmis);
                if (hit != 0) missing_seen.store(true, std::memory_order_relaxed);
            }
        }
        for (std::int32_t k = 0; k < plan.rows; ++k) {
            const double wc = plan.w[static_cast<std::size_t>(k)];
            b.w[k] = wc;
            b.root_w[k] = wc == 1.0 ? 1.0 : std::sqrt(wc);
        }
        double* part = parts.data() + p * part_kept;
        part[0] = fac_cross_local(b, part + 1, products(p));
    };
    // The own parts of the batch's blocks 0 .. count - 1 on the threads.
    auto own_parts = [&](std::int32_t count) {
        if (count <= 0) return;
        for (std::size_t i = 0; i < nz; ++i) varied[i] = constant.varied(static_cast<std::int32_t>(i)) ? 1 : 0;
        std::atomic<std::int32_t> next{0};
        team.run(static_cast<std::size_t>(std::min(workers, count)), [&](std::size_t t) {
            for (std::int32_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                own_part(static_cast<std::size_t>(p), work[t]);
        });
    };
    // Then each merged in block order.
    auto merge_parts = [&](std::int32_t count) {
        for (std::int32_t p = 0; p < count; ++p) {
            for (std::size_t i = 0; i < nz; ++i)
                if (!varied[i]) {
                    const ConstantPart& c = seen[static_cast<std::size_t>(p) * nz + i];
                    constant.take(static_cast<std::int32_t>(i), c.first, c.uniform, c.count);
                }
            const double* part = parts.data() + static_cast<std::size_t>(p) * part_kept;
            fac_cross_merge(n, part[0], part + 1, products(static_cast<std::size_t>(p)), a1.data(), a2.data(),
                            a3.data(), a4.data(), a5.data(), shift.data());
        }
    };
    auto merge = [&](std::int32_t count) {
        own_parts(count);
        merge_parts(count);
    };
    auto merge_ready = [&] {
        merge(bb.ready);
        bb.restart();
    };

    const bool sysmis_only = screen.sysmis_only();
    auto one_case = [&](double w, const double* cv) {
        if (screen.any(cv, ws)) return;
        for (std::size_t i = 0; i < nz; ++i) row[i] = cv[varlist[i] - 1];
        bb.filling().add_direct(row.data(), n, w);
        bb.filled();
        if (bb.ready == batch) merge_ready();
    };
    // Where a value can be missing only as the system-missing value, a
    // batch is first laid out as if none were missing, and the threads
    // look for one as they gather the blocks: found, the batch is laid out
    // again from its screened runs (and the rest of the pass screens its
    // runs first); else the blocks are those of the screened runs, the
    // values read once.
    bool guess = sysmis_only;
    BlockPlan kept;
    // The batch's runs screened on the threads, laid out in blocks and
    // merged.
    auto run_batch = [&](std::vector<ListRun>& runs, std::int32_t nruns) {
        if (guess) {
            const std::int32_t ready = bb.ready;
            kept = bb.filling();
            for (std::int32_t k = 0; k < nruns; ++k) bb.lay_out(runs[static_cast<std::size_t>(k)], false);
            // The block being filled is looked at too: its cases stay in it.
            check = true;
            missing_seen.store(false, std::memory_order_relaxed);
            own_parts(bb.ready + (bb.filling().rows > 0 ? 1 : 0));
            check = false;
            if (!missing_seen.load(std::memory_order_relaxed)) {
                merge_parts(bb.ready);
                bb.restart();
                return;
            }
            guess = false;
            bb.ready = ready;
            bb.filling() = kept;
        }
        team.run(static_cast<std::size_t>(nruns), [&](std::size_t k) {
            ListRun& r = runs[k];
            unsigned char* bad = r.bad.data();
            std::fill_n(bad, r.count, static_cast<unsigned char>(0));
            if (sysmis_only) {
                for (std::size_t i = 0; i < nz; ++i) {
                    const double* __restrict col = base[i] + r.first;
#pragma omp simd
                    for (std::int32_t c = 0; c < r.count; ++c)
                        bad[c] |= static_cast<unsigned char>(col[c] == quav::kSysmis);
                }
            } else {
                std::vector<const double*> cols(nz);
                for (std::size_t i = 0; i < nz; ++i) cols[i] = base[i] + r.first;
                screen.mark(cols.data(), r.count, bad, ws);
            }
            std::int32_t nbad = 0;
            for (std::int32_t c = 0; c < r.count; ++c) nbad += bad[c];
            r.nbad = nbad;
        });
        for (std::int32_t k = 0; k < nruns; ++k) bb.lay_out(runs[static_cast<std::size_t>(k)], true);
        merge_ready();
    };
    each_batch(ws, base, highest, bb, one_case, run_batch);
    // The last block, full or not.
    if (bb.filling().rows > 0) ++bb.ready;
    merge(bb.ready);
    FREMEM(index, 8, 8, need, ws);
    return true;
}

// The pass under pairwise deletion and mean substitution, a block of cases
// at a time (crossprod.cpp): each sum takes the cases one at a time in case
// order with the formulas of a case-by-case pass.  The cases of positive
// weight are laid out in blocks on the calling thread a batch of blocks at
// a time, with the pass's total weight and updating factors; the blocks'
// values are gathered from the columns on the threads, group by group of
// variables (crossprod.h); then the sums are divided among the threads in
// units, each unit walking the whole batch in case order, and the unit of a
// group of variables shows their valid values to the constant screen.
void pairwise_blocks(Workspace& ws, Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6, std::int32_t n,
                     const std::int32_t* varlist, std::int32_t highest, const quav::MissingScreen& screen,
                     ConstantScreen& constant) {
    const double sysmis = CMNGLB.GLBSYSMS;
    constexpr std::int32_t capacity = 256;
    const std::int32_t L = fac_pair_lanes();
    const std::int32_t ngroups = (n + L - 1) / L;
    const auto nz = static_cast<std::size_t>(n);
    // The units, the larger first: the pairs of two groups, of one group,
    // then the groups' variables.  (A unit may take the pairs of some of
    // its rows i only, from i0 to i1 - 1; whole, it finds the sums its rows
    // share once for all of them, crossprod.cpp.)
    struct Unit {
        std::int32_t I, J, i0, i1;
        bool variables;
    };
    const std::int32_t workers = std::max(1, quav::host_threads());
    const std::int32_t step = L;
    std::vector<Unit> units;
    for (std::int32_t I = 1; I < ngroups; ++I)
        for (std::int32_t J = 0; J < I; ++J)
            for (std::int32_t i = I * L; i < std::min(I * L + L, n); i += step) units.push_back({I, J, i, i + step, false});
    for (std::int32_t I = 0; I < ngroups; ++I)
        for (std::int32_t i = I * L + 1; i < std::min(I * L + L, n); i += step) units.push_back({I, I, i, i + step, false});
    for (std::int32_t I = 0; I < ngroups; ++I) units.push_back({I, I, 0, 0, true});
    const auto nunits = static_cast<std::int32_t>(units.size());
    quav::ThreadTeam team(std::min(workers, std::max(nunits, 1)));
    // Each block's values group by group (crossprod.h), and whether a
    // group's values hold a missing one.
    const auto group_size = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(L);
    const std::size_t block_size = group_size * static_cast<std::size_t>(ngroups);
    const auto batch = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        kBatchBytes / static_cast<std::int64_t>(block_size * 8 + 2 * capacity * 8), 1, 128));
    std::vector<double> values(static_cast<std::size_t>(batch) * block_size, 0.0);
    std::vector<char> complete(static_cast<std::size_t>(batch) * static_cast<std::size_t>(ngroups));

    BlockBatch bb(capacity, batch);
    std::vector<double> factors(static_cast<std::size_t>(batch) * capacity), totals(static_cast<std::size_t>(batch));
    std::vector<double> row(nz);
    std::vector<std::int32_t> places(capacity);
    for (std::int32_t t = 0; t < capacity; ++t) places[static_cast<std::size_t>(t)] = t;
    const std::vector<const double*> base = pass_columns(n, varlist);
    const bool sysmis_only = screen.sysmis_only();
    double total = 0.0;  // the pass's total weight so far

    // Group g's values of the cases of a block into dst; whether none is
    // missing.
    auto gather = [&](const BlockPlan& plan, std::int32_t g, double* dst) {
        const std::int32_t used = std::min(L, n - g * L);
        bool whole = true;
        for (std::int32_t q = 0; q < used; ++q) {
            const std::int32_t v = g * L + q;
            std::int32_t k = 0;
            for (const BlockPlan::Stretch& s : plan.parts) {
                double* to = dst + static_cast<std::int64_t>(k) * L + q;
                if (s.src < 0) {
                    *to = plan.direct[static_cast<std::size_t>(-1 - s.src) * nz + static_cast<std::size_t>(v)];
                } else if (sysmis_only) {  // a system-missing value is itself
                    const double* col = base[static_cast<std::size_t>(v)] + s.src;
                    for (std::int32_t t = 0; t < s.len; ++t) to[static_cast<std::int64_t>(t) * L] = col[t];
                } else {
                    screen.copy_picked(v, base[static_cast<std::size_t>(v)] + s.src, places.data(), s.len, to, L, ws);
                }
                k += s.len;
            }
            for (k = 0; k < plan.rows && whole; ++k) whole = dst[static_cast<std::int64_t>(k) * L + q] != sysmis;
        }
        return whole;
    };
    // Unit u over the batch's blocks 0 .. count - 1.
    auto walk = [&](const Unit& u, std::int32_t count) {
        for (std::int32_t p = 0; p < count; ++p) {
            const BlockPlan& plan = bb.plans[static_cast<std::size_t>(p)];
            const double* block = values.data() + static_cast<std::size_t>(p) * block_size;
            const char* whole = complete.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(ngroups);
            PairTile t;
            t.n = n;
            t.rows = plan.rows;
            t.w = plan.w.data();
            t.factor = factors.data() + static_cast<std::size_t>(p) * capacity;
            t.total0 = totals[static_cast<std::size_t>(p)];
            t.gi = block + static_cast<std::size_t>(u.I) * group_size;
            t.gj = block + static_cast<std::size_t>(u.J) * group_size;
            t.complete = whole[u.I] && whole[u.J];
            if (u.variables) {
                // The group's valid values, in case order.
                for (std::int32_t q = 0; q < std::min(L, n - u.I * L); ++q) {
                    const std::int32_t v = u.I * L + q;
                    if (constant.varied(v)) continue;
                    for (std::int32_t k = 0; k < plan.rows; ++k) {
                        const double x = t.gi[static_cast<std::int64_t>(k) * L + q];
                        if (x != sysmis) constant.see(v, x);
                    }
                }
            }
            fac_pair_tile(t, u.I, u.J, u.i0, u.i1, u.variables, sysmis, a3.data(), a1.data(), a2.data(), a4.data(), a5.data(),
                          a6.data());
        }
    };
    // The batch's blocks 0 .. count - 1 into the sums.
    auto merge = [&](std::int32_t count) {
        if (count <= 0) return;
        // The pass's total before each block, and its updating factor case
        // by case.
        for (std::int32_t p = 0; p < count; ++p) {
            totals[static_cast<std::size_t>(p)] = total;
            const BlockPlan& plan = bb.plans[static_cast<std::size_t>(p)];
            double* factor = factors.data() + static_cast<std::size_t>(p) * capacity;
            for (std::int32_t k = 0; k < plan.rows; ++k) {
                const double w = plan.w[static_cast<std::size_t>(k)];
                const double before = total;
                total = before + w;
                factor[k] = w / (before * total);
            }
        }
        team.run(static_cast<std::size_t>(count), [&](std::size_t p) {
            for (std::int32_t g = 0; g < ngroups; ++g)
                complete[p * static_cast<std::size_t>(ngroups) + static_cast<std::size_t>(g)] =
                    gather(bb.plans[p], g, values.data() + p * block_size + static_cast<std::size_t>(g) * group_size)
                        ? 1
                        : 0;
        });
        team.run(static_cast<std::size_t>(nunits),
                 [&](std::size_t u) { walk(units[u], count); });
    };
    auto merge_ready = [&] {
        merge(bb.ready);
        bb.restart();
    };
    auto one_case = [&](double w, const double* cv) {
        for (std::int32_t i = 0; i < n; ++i)
            row[static_cast<std::size_t>(i)] = screen.missing(cv, i, ws) ? sysmis : cv[varlist[i] - 1];
        bb.filling().add_direct(row.data(), n, w);
        bb.filled();
        if (bb.ready == batch) merge_ready();
    };
    auto run_batch = [&](std::vector<ListRun>& runs, std::int32_t nruns) {
        for (std::int32_t k = 0; k < nruns; ++k) bb.lay_out(runs[static_cast<std::size_t>(k)], false);
        merge_ready();
    };
    each_batch(ws, base, highest, bb, one_case, run_batch);
    if (bb.filling().rows > 0) ++bb.ready;
    merge(bb.ready);
}

}  // namespace

void FACCASE(Workspace& ws, Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6, std::int32_t n,
             const std::int32_t* varlist, Vec /*a12: the blocks hold the cases' values*/) {
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    FAC.FASUMWT = 0.0;
    for (Vec a : {a1, a2, a3}) std::fill_n(a.data(), n, 0.0);
    for (Vec a : {a4, a5, a6}) std::fill_n(a.data(), nn, 0.0);

    std::int32_t highest = 1;  // the case vector must reach every listed variable
    for (std::int32_t i = 0; i < n; ++i) highest = std::max(highest, varlist[i]);
    const bool include = FAC.FAINCLUD != 0;
    const quav::MissingScreen screen(varlist, n, include);
    // The pass reads the VARIABLES list only.
    quav::cases_deliver_only(varlist, n);
    struct DeliverAll {
        ~DeliverAll() { quav::cases_deliver_only(nullptr, 0); }
    } deliver_all;

    ConstantScreen constant(n);
    struct Settle {
        const ConstantScreen& c;
        Vec a2, a5, a6;
        std::int32_t n;
        ~Settle() { c.settle(a2, a5, a6, n, FAC.FAMISSNG == 2); }
    } settle{constant, a2, a5, a6, n};

    if (FAC.FAMISSNG >= 2) {
        pairwise_blocks(ws, a1, a2, a3, a4, a5, a6, n, varlist, highest, screen, constant);
        return;
    }
    if (listwise_blocks(ws, a1, a2, a3, a4, a5, a6, n, varlist, highest, screen, constant)) return;

    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        const double w = CMNGLB.GLBCASWT;
        // A case of weight 0 or less counts for nothing: the updating formulas
        // divide by the running weight totals, which must stay positive.
        if (!(w > 0.0)) continue;
        FAC.FASUMWT += w;
        const double* cv = ws.r8_at(CMNGLB.GLBCASIX, highest);
        if (screen.any(cv, ws)) continue;
        const double Wold = a3[0];
        const double Wnew = Wold + w;
        a3[0] = Wnew;
        const double f = Wold > 0.0 ? w / (Wold * Wnew) : 0.0;
        for (std::int32_t i = 1; i <= n; ++i) {
            const double x = cv[varlist[i - 1] - 1];
            constant.see(i - 1, x);
            const double S = a1[i - 1];
            a1[i - 1] = S + w * x;
            if (Wold > 0.0) {
                const double d = Wold * x - S;
                a5[i - 1] = d;
                a2[i - 1] += f * d * d;
                const double fd = f * d;
                for (std::int32_t j = 1; j < i; ++j) a4(j, i, n) += fd * a5[j - 1];  // column i
            }
        }
    }
}

void FACCORL(Vec a1, Vec a2, Vec a3, Vec a4, std::int32_t n) {
    const double W = a3[0];
    FAC.FANCASES = W;
    std::fill_n(a3.data(), n, W);
    for (std::int32_t i = 2; i <= n; ++i) {
        for (std::int32_t j = 1; j < i; ++j) {
            double r = kUndefined;
            if (a2[i - 1] > 0.0 && a2[j - 1] > 0.0)
                r = at(a4, n, j, i) / (std::sqrt(a2[i - 1]) * std::sqrt(a2[j - 1]));
            at(a4, n, i, j) = r;
            at(a4, n, j, i) = r;
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) at(a4, n, i, i) = 1.0;
    means_and_sds(a1, a2, a3, n);
}

void FACCORP(Vec a1, Vec a2, Vec a3, Vec a4, Vec a13, Vec a5, Vec a6, std::int32_t n) {
    FAC.FANCASES = smallest_pair_weight(a4, a3, n);
    for (std::int32_t i = 2; i <= n; ++i) {
        for (std::int32_t j = 1; j < i; ++j) {
            const double qi = at(a5, n, i, j);
            const double qj = at(a6, n, i, j);
            double r = kUndefined;
            if (qi > 0.0 && qj > 0.0) r = at(a4, n, j, i) / (std::sqrt(qi) * std::sqrt(qj));
            a13[quav::packed_lower(i, j)] = at(a4, n, i, j);
            at(a4, n, j, i) = r;
            at(a4, n, i, j) = r;
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) at(a4, n, i, i) = 1.0;
    means_and_sds(a1, a2, a3, n);
}

void FACCORM(Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6, std::int32_t n) {
    FAC.FANCASES = smallest_pair_weight(a4, a3, n);
    for (std::int32_t i = 2; i <= n; ++i) {
        const double mi = a3[i - 1] > 0.0 ? a1[i - 1] / a3[i - 1] : 0.0;
        for (std::int32_t j = 1; j < i; ++j) {
            const double mj = a3[j - 1] > 0.0 ? a1[j - 1] / a3[j - 1] : 0.0;
            const double P = at(a4, n, i, j);
            double correction = 0.0;
            if (P > 0.0) {
                const double pi = at(a5, n, j, i) / P;
                const double pj = at(a6, n, j, i) / P;
                correction = P * (mi - pi) * (mj - pj);
            }
            double r = kUndefined;
            if (a2[i - 1] > 0.0 && a2[j - 1] > 0.0)
                r = (at(a4, n, j, i) + correction) / (std::sqrt(a2[i - 1]) * std::sqrt(a2[j - 1]));
            at(a4, n, j, i) = r;
            at(a4, n, i, j) = r;
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) at(a4, n, i, i) = 1.0;
    // Every case counts for every variable: the standard deviation divides by
    // the total weight less one.  A variable without any valid value has no
    // mean to stand in for its missing values, so no standard deviation.
    const double total = FAC.FASUMWT;
    for (std::int32_t i = 0; i < n; ++i) {
        if (a3[i] > 0.0) {
            a1[i] = a1[i] / a3[i];
            if (total > 1.0) {
                a2[i] = std::sqrt(a2[i] / (total - 1.0));
                continue;
            }
        }
        a2[i] = CMNGLB.GLBSYSMS;
    }
}

void FACPASS(Workspace& ws) {
    const std::int32_t n = FAC.FANVARS;
    auto arr = [&](int k) { return proc_view(ws, k); };
    if (FAC.FACORIN) {
        if (FAC.FAVARHDR != 0) FAC.FACURAN = var_header(ws, FAC.FAVARHDR).first_analysis();
        FACRDCOR(ws, arr(kWsCorrelations), arr(kWsPairCounts), arr(kWsMeans), arr(kWsStdDevs), arr(kWsCases), n);
        return;
    }
    const std::int32_t* varlist = ws.cells_at(var_header(ws, FAC.FAVARHDR).list_index(), n);
    const Vec a1 = arr(kWsMeans);
    const Vec a2 = arr(kWsStdDevs);
    const Vec a3 = arr(kWsCases);
    const Vec a4 = arr(kWsCorrelations);
    const Vec a5 = arr(kWsPassSums5);
    const Vec a6 = arr(kWsPassSums6);
    FACCASE(ws, a1, a2, a3, a4, a5, a6, n, varlist, arr(kWsCaseValues));
    // Weights or values so large that their sums leave the range of reals
    // would be carried on as infinities: the analysis is refused instead.
    bool finite = std::isfinite(FAC.FASUMWT);
    for (std::int32_t i = 0; i < n && finite; ++i) finite = std::isfinite(a1[i]) && std::isfinite(a2[i]);
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(n) * n && finite; ++k)
        finite = std::isfinite(a4[k]) && std::isfinite(a5[k]) && std::isfinite(a6[k]);
    if (!finite) {
        quav::report(119, 1, 3, std::isfinite(FAC.FASUMWT) ? "the sums of the values" : "the sum of the weights");
        return;
    }
    if (FAC.FAMISSNG == 2)
        FACCORP(a1, a2, a3, a4, arr(kWsPairCounts), a5, a6, n);
    else if (FAC.FAMISSNG == 3)
        FACCORM(a1, a2, a3, a4, a5, a6, n);
    else
        FACCORL(a1, a2, a3, a4, n);
}
