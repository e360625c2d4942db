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
//      elements of 5 hold the running means, 6 the block's cross-products;
//      case by case (when the workspace has no room for a block): column 1
//      of 5 holds the case's scaled deviations.
//   12 not used by the pass (the blocks hold the cases' values)
//   13 pairwise: the packed pair sums of weights, element i(i-1)/2 + j
// A correlation that cannot be computed is stored as 99.0.
#include <algorithm>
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
    // The valid values x[0 .. count - 1] of variable i (0-based), in case
    // order: the same answer as see() for each in turn.
    void see_block(std::int32_t i, const double* x, std::int32_t count) {
        const auto k = static_cast<std::size_t>(i);
        if (count <= 0 || state_[k] == kMany) return;
        std::int32_t c = 0;
        if (state_[k] == kNone) {
            first_[k] = x[0];
            state_[k] = kOne;
            c = 1;
        }
        const double f = first_[k];
        for (; c < count; ++c)
            if (x[c] != f) {
                state_[k] = kMany;
                return;
            }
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

// A run of cases straight from the active file's columns (host/cases.h):
// count cases, variable i's values from cols[i], their weights w, and
// sel[0 .. nsel - 1] the places in the run of those of positive weight, in
// case order.
struct ColumnRuns {
    static constexpr std::int32_t kRun = 1024;
    std::int32_t count = 0;
    std::int32_t nsel = 0;
    std::vector<const double*> cols;
    std::vector<double> w = std::vector<double>(kRun);
    std::vector<std::int32_t> sel = std::vector<std::int32_t>(kRun);
};

// The group's cases of positive weight, each added to FAC.FASUMWT as it
// comes: the case the host delivers, one_case(w, cv) with its weight and
// case vector; then, where every variable's column can be read, the rest of
// the group a run at a time, one_run(runs) (the same cases in the same order
// as case by case).  A case of weight 0 or less counts for nothing: the
// updating formulas divide by the running weight totals, which must stay
// positive.
template <class OneCase, class OneRun>
void each_case(Workspace& ws, std::int32_t n, const std::int32_t* varlist, std::int32_t highest, OneCase& one_case,
               OneRun& one_run) {
    std::vector<const double*> base(static_cast<std::size_t>(n));
    bool runs_on = true;
    for (std::int32_t i = 0; i < n; ++i) {
        base[static_cast<std::size_t>(i)] = quav::cases_column(varlist[i]);
        if (base[static_cast<std::size_t>(i)] == nullptr) runs_on = false;
    }
    ColumnRuns r;
    r.cols.resize(static_cast<std::size_t>(n));
    std::int64_t first = 0;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        const double w = CMNGLB.GLBCASWT;
        if (w > 0.0) {
            FAC.FASUMWT += w;
            one_case(w, ws.r8_at(CMNGLB.GLBCASIX, highest));
        }
        if (!runs_on) continue;
        while ((r.count = quav::cases_take_run(ws, ColumnRuns::kRun, r.w.data(), first)) > 0) {
            for (std::int32_t i = 0; i < n; ++i)
                r.cols[static_cast<std::size_t>(i)] = base[static_cast<std::size_t>(i)] + first;
            r.nsel = 0;
            for (std::int32_t c = 0; c < r.count; ++c) {
                const double wc = r.w[static_cast<std::size_t>(c)];
                if (!(wc > 0.0)) continue;
                FAC.FASUMWT += wc;
                r.sel[static_cast<std::size_t>(r.nsel++)] = c;
            }
            one_run(r);
        }
    }
}

// The listwise pass a block of cases at a time (crossprod.cpp); a5 holds
// the running means, a6 the block's cross-products.  False, with nothing
// read, when the workspace has no room for the block.
bool listwise_blocks(Workspace& ws, Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6,
                     std::int32_t n, const std::int32_t* varlist, std::int32_t highest,
                     const quav::MissingScreen& screen, ConstantScreen& constant) {
    CrossBlock b;
    b.n = n;
    b.capacity = std::max<std::int32_t>(16, std::min<std::int32_t>(512, 131072 / std::max(n, 1)));
    b.stride = b.capacity + 1;
    const std::int64_t need = static_cast<std::int64_t>(n) * b.stride + 2 * static_cast<std::int64_t>(b.capacity);
    std::int32_t index = 0;
    if (need > INT32_MAX / 2 || QNOMEM(index, 8, need, 8, ws)) return false;
    const quav::View<double> block = ws.view_r8(index, need);
    b.x = block.data();
    b.w = b.x + static_cast<std::int64_t>(n) * b.stride;
    b.root_w = b.w + b.capacity;
    double* mean = a5.data();
    std::vector<unsigned char> bad(ColumnRuns::kRun);
    // A full block (and the last one): its values are screened for
    // constants before the merge overwrites them.
    auto flush = [&] {
        for (std::int32_t i = 0; i < n; ++i) constant.see_block(i, b.x + i * b.stride, b.rows);
        fac_cross_block(b, a1.data(), a2.data(), a3.data(), a4.data(), mean, a6.data());
    };
    auto one_case = [&](double w, const double* cv) {
        if (screen.any(cv, ws)) return;
        const std::int32_t k = b.rows++;
        for (std::int32_t i = 0; i < n; ++i) b.x[i * b.stride + k] = cv[varlist[i] - 1];
        b.w[k] = w;
        b.root_w[k] = w == 1.0 ? 1.0 : std::sqrt(w);
        if (b.rows == b.capacity) flush();
    };
    // The weights of the `take` cases at places pick of the run, whose
    // values the block has just taken, and the block's new length.
    auto took = [&](const double* run_w, const std::int32_t* pick, std::int32_t take) {
        for (std::int32_t t = 0; t < take; ++t) {
            const double wc = run_w[pick[t]];
            b.w[b.rows + t] = wc;
            b.root_w[b.rows + t] = wc == 1.0 ? 1.0 : std::sqrt(wc);
        }
        b.rows += take;
        if (b.rows == b.capacity) flush();
    };
    auto one_run = [&](ColumnRuns& r) {
        const double* const* cols = r.cols.data();
        const double* run_w = r.w.data();
        std::int32_t* sel = r.sel.data();
        std::int32_t nsel = r.nsel;
        std::int32_t t0 = 0;
        if (screen.sysmis_only()) {
            // Where a value can be missing only as the system-missing
            // value, a stretch of cases one after another is tested as
            // it is copied into the block (one read of the values); a
            // stretch that holds one, and the rest of the run, go
            // through the screen's marks below.
            while (t0 < nsel) {
                const std::int32_t take = std::min(nsel - t0, b.capacity - b.rows);
                const std::int32_t* pick = sel + t0;
                if (pick[take - 1] - pick[0] != take - 1) break;
                std::uint64_t hit = 0;
                for (std::int32_t i = 0; i < n; ++i) {
                    const double* __restrict col = cols[i] + pick[0];
                    double* __restrict dst = b.x + i * b.stride + b.rows;
#pragma omp simd reduction(| : hit)
                    for (std::int32_t t = 0; t < take; ++t) {
                        const double v = col[t];
                        dst[t] = v;
                        hit |= static_cast<std::uint64_t>(v == quav::kSysmis);
                    }
                }
                if (hit != 0) break;
                took(run_w, pick, take);
                t0 += take;
            }
            if (t0 == nsel) return;
        }
        // The rest of the run: its complete cases.
        std::fill_n(bad.data(), r.count, static_cast<unsigned char>(0));
        screen.mark(r.cols.data(), r.count, bad.data(), ws);
        std::int32_t kept = 0;
        for (std::int32_t t = t0; t < nsel; ++t) {
            const std::int32_t c = sel[t];
            if (!bad[static_cast<std::size_t>(c)]) sel[kept++] = c;
        }
        nsel = kept;
        for (t0 = 0; t0 < nsel;) {
            const std::int32_t take = std::min(nsel - t0, b.capacity - b.rows);
            const std::int32_t* pick = sel + t0;
            // Cases one after another (none left out) are copied whole.
            const bool whole = pick[take - 1] - pick[0] == take - 1;
            for (std::int32_t i = 0; i < n; ++i) {
                const double* __restrict col = cols[i];
                double* __restrict dst = b.x + i * b.stride + b.rows;
                if (whole)
                    std::memcpy(dst, col + pick[0], sizeof(double) * static_cast<std::size_t>(take));
                else
                    for (std::int32_t t = 0; t < take; ++t) dst[t] = col[pick[t]];
            }
            took(run_w, pick, take);
            t0 += take;
        }
    };
    each_case(ws, n, varlist, highest, one_case, one_run);
    flush();
    FREMEM(index, 8, 8, need, ws);
    return true;
}

// The pass under pairwise deletion and mean substitution, a block of cases
// at a time (crossprod.cpp): each sum takes the cases one at a time in case
// order with the formulas of a case-by-case pass.
void pairwise_blocks(Workspace& ws, Vec a1, Vec a2, Vec a3, Vec a4, Vec a5, Vec a6, std::int32_t n,
                     const std::int32_t* varlist, std::int32_t highest, const quav::MissingScreen& screen,
                     ConstantScreen& constant) {
    const double sysmis = CMNGLB.GLBSYSMS;
    PairBlock b;
    b.n = n;
    b.capacity = 256;
    std::vector<double> values(static_cast<std::size_t>(b.capacity) * n + PairBlock::kPairPad, 0.0);
    std::vector<double> weights(static_cast<std::size_t>(b.capacity)), factor(weights.size());
    b.v = values.data();
    b.w = weights.data();
    b.factor = factor.data();
    auto flush = [&] {
        for (std::int32_t i = 0; i < n; ++i) {
            if (constant.varied(i)) continue;
            for (std::int32_t k = 0; k < b.rows; ++k) {
                const double x = b.v[static_cast<std::int64_t>(k) * n + i];
                if (x != sysmis) constant.see(i, x);
            }
        }
        fac_pair_block(b, sysmis, a3.data(), a1.data(), a2.data(), a4.data(), a5.data(), a6.data());
    };
    auto one_case = [&](double w, const double* cv) {
        double* row = b.v + static_cast<std::int64_t>(b.rows) * n;
        for (std::int32_t i = 0; i < n; ++i) row[i] = screen.missing(cv, i, ws) ? sysmis : cv[varlist[i] - 1];
        b.w[b.rows++] = w;
        if (b.rows == b.capacity) flush();
    };
    auto one_run = [&](ColumnRuns& r) {
        for (std::int32_t t0 = 0; t0 < r.nsel;) {
            const std::int32_t take = std::min(r.nsel - t0, b.capacity - b.rows);
            const std::int32_t* pick = r.sel.data() + t0;
            double* dst = b.v + static_cast<std::int64_t>(b.rows) * n;
            for (std::int32_t i = 0; i < n; ++i)
                screen.copy_picked(i, r.cols[static_cast<std::size_t>(i)], pick, take, dst + i, n, ws);
            for (std::int32_t t = 0; t < take; ++t) b.w[b.rows + t] = r.w[static_cast<std::size_t>(pick[t])];
            b.rows += take;
            t0 += take;
            if (b.rows == b.capacity) flush();
        }
    };
    each_case(ws, n, varlist, highest, one_case, one_run);
    flush();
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
