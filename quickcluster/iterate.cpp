// The k-means passes: each pass classifies every valid case of every split
// group to its nearest centre and computes the new centres, either as
// weighted means after the pass or by a running update as each case joins;
// after an iterating pass each group's largest centre change is compared
// with a fraction of the smallest distance between its initial centres.  The
// final pass classifies with the final centres and prints the results.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "quickcluster/codes.h"
#include "quickcluster/nearest.h"
#include "quickcluster/quickcluster.h"

namespace {

// What one pass is.
struct Pass {
    bool final;       // the pass that prints and saves
    bool iterating;   // a pass of the iteration (not final)
    bool first;       // the pass that takes the centres of INITIAL or FILE
};

// KMECHEB: the largest absolute difference of x and y over their valid
// pairs; system-missing when there is none.
double largest_difference(quav::View<const double> x, quav::View<const double> y, std::int32_t n) {
    const double sysmis = KME.KMESYSMS;
    double result = 0.0;
    bool valid = false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (x[i] == sysmis || y[i] == sysmis) continue;
        result = std::max(result, std::fabs(x[i] - y[i]));
        valid = true;
    }
    return valid ? result : sysmis;
}

// Whether a case whose nearest centre lies within the tiny squared distance
// has another, different, centre as near: the distances cannot tell them
// apart (their squares underflow).  Only called for such a rare case.
bool unresolved(Workspace& ws, quav::View<const double> x, quav::View<const double> centres, std::int32_t nearest,
                kme::MissingCheck check) {
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    const auto varix = kme_i4(ws, KME.KMEVARIX, n);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    auto centre = [&](std::int32_t u) { return centres.sub(static_cast<std::int64_t>(u - 1) * n + 1, n); };
    const auto y = centre(nearest);
    bool found = false;
    for (std::int32_t u = 1; u <= k && !found; ++u) {
        if (u == nearest) continue;
        const auto c = centre(u);
        const double e = KMEDIST(ws, varix, marks, x, c, n, check);
        if (e == KME.KMESYSMS || e >= kKmeTiny) continue;
        const double apart = largest_difference(c, y, n);
        found = apart != KME.KMESYSMS && apart > 0.0;
    }
    // The marks are those of x again (KMEDIST sets them from x alone).
    KMEDIST(ws, varix, marks, x, y, n, check);
    return found;
}

// Whether the weighted sums of a group's pass overflowed (weights or values
// near the range of the reals): a cluster's weight, a centre or an
// analysis-of-variance sum that is not a finite number.  Such centres would
// be taken for converged and written as non-numbers.
// q and t are empty without the analysis of variance.
bool sums_overflowed(quav::View<const double> weight, quav::View<const double> vw, quav::View<const double> B,
                     quav::View<const double> q, quav::View<const double> t) {
    auto finite = [](quav::View<const double> v) {
        for (const double x : v.span())
            if (!std::isfinite(x)) return false;
        return true;
    };
    return !finite(weight) || !finite(vw) || !finite(B) || !finite(q) || !finite(t);
}

// KMEHREC: the change of every centre at iteration t of group g.
void record_history(Workspace& ws, quav::View<const double> old_c, quav::View<const double> new_c, std::int32_t g) {
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    const std::int64_t base = ((static_cast<std::int64_t>(g) - 1) * KME.KMEMXITR + (KME.KMEITNUM - 1)) * k;
    const auto hist = kme_r8(ws, KME.KMEHISTB + 2 * base, k);
    const auto varix = kme_i4(ws, KME.KMEVARIX, n);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    for (std::int32_t u = 0; u < k; ++u) {
        const double d = KMEDIST(ws, varix, marks, old_c.sub(static_cast<std::int64_t>(u) * n + 1, n),
                                 new_c.sub(static_cast<std::int64_t>(u) * n + 1, n), n, kme::MissingCheck::kCentre);
        hist[u] = d == KME.KMESYSMS ? KME.KMESYSMS : std::sqrt(d);
    }
}

// The title before a table of initial centres read for group g.
void initial_heading(std::int32_t g) {
    if (CMNGLB.GLBNSPLT > 0 || g == 1) {
        DPHEAD();
        KMETITLE();
    }
}

// Cases gathered for the blocked nearest-centre search: up to kBlockCases
// cases, variable by variable, with their weights.
constexpr std::int32_t kBlockCases = 256;

struct CaseBlockBuffer {
    std::int32_t rows = 0;
    std::vector<double> x, w, d, best;
    std::vector<std::int32_t> nearest;
    CaseBlockBuffer(std::int32_t n, std::int32_t k)
        : x(static_cast<std::size_t>(kBlockCases) * n), w(kBlockCases),
          d(static_cast<std::size_t>(kBlockCases) * k), best(kBlockCases), nearest(kBlockCases) {}
};

// Runs of cases taken straight from the active file's columns for the
// blocked search: the clustering variables' columns, and per run the
// weights, each case's tests and the cases waiting for the block.
constexpr std::int32_t kRunCases = 1024;

struct RunColumns {
    bool on = true;  // false when a clustering variable has no column
    std::vector<const double*> base;
    std::vector<double> w;
    std::vector<unsigned char> flags;  // 1: a value missing; 2: a value too large
    std::vector<std::int32_t> pending;
    RunColumns(const std::int32_t* varix, std::int32_t n) : w(kRunCases), flags(kRunCases) {
        pending.reserve(kRunCases);
        for (std::int32_t j = 0; j < n; ++j) {
            const double* c = quav::cases_column(varix[j]);
            if (c == nullptr) on = false;
            base.push_back(c);
        }
    }
};

// KMECLASS: one split group's cases.  A holds the centres the cases are
// compared with, B receives the new centres.
class GroupClassifier {
public:
    GroupClassifier(Workspace& ws, const Pass& pass, std::int32_t g, quav::View<double> A, quav::View<double> B)
        : ws_(ws), pass_(pass), g_(g), A_(A), B_(B), k_(KME.KMENCLUS), n_(KME.KMENVARS), pw_(KME.KMEPWDTH),
          kn_(kme_set_size()), update_(kme::method() == kme::Method::kUpdate && !pass.final && KME.KMEMXITR > 0),
          check_(kme::missing() == kme::Missing::kPairwise ? kme::MissingCheck::kCase : kme::MissingCheck::kSystem),
          sysmis_(KME.KMESYSMS), varix_(ws.view_i4(KME.KMEVARIX, n_)), marks_(ws.view_i4(KME.KMEMISSM, pw_)),
          x_(ws.view_r8c(KME.KMECASEV, n_)), count_(ws.view_r8c(KME.KMECLCNT, k_)),
          weight_(ws.view_r8c(KME.KMECLWGT, k_)), vw_(ws.view_r8c(KME.KMEVWGT, static_cast<std::int64_t>(k_) * pw_)),
          compare_(update_ ? B : A), complete_(static_cast<std::size_t>(k_), 0) {
        if (KME.KMEPRANO) {
            auto anova = ws.view_r8c(KME.KMEANOVB, 3 * static_cast<std::int64_t>(n_));
            q_ = anova.sub(1, n_);
            t_ = anova.sub(n_ + 1, n_);
        }
    }

    // False when the read met the end of the cases before any case.
    bool run(std::int64_t& nmiss);

private:
    bool start_group();
    enum class Outcome { kJoined, kLeftOut, kError };
    Outcome classify_case(double w, double& cluster, double& distance);
    void add_case(std::int32_t nearest, double w);
    bool flush_block();
    enum class Gathered { kAdded, kFull, kMissing, kLeftOut, kTooLarge };
    Gathered gather(quav::View<const double> values, double w);
    bool gather_runs(std::int64_t& nmiss);
    void place_pending(std::int64_t first);
    void finish_group();

    Workspace& ws_;
    const Pass& pass_;
    const std::int32_t g_;
    const quav::View<double> A_;  // the centres the cases are compared with
    const quav::View<double> B_;  // the new centres
    const std::int32_t k_, n_, pw_;
    const std::int64_t kn_;
    const bool update_;
    const kme::MissingCheck check_;
    const double sysmis_;
    const quav::View<std::int32_t> varix_, marks_;
    const quav::View<double> x_, count_, weight_, vw_;
    // The sums of the analysis of variance (empty without it).
    quav::View<double> q_, t_;
    const quav::View<const double> compare_;
    std::vector<char> complete_;
    bool plain_ = false;
    // The blocked search: under LISTWISE without the update, when every
    // centre is complete and no case needs its cluster at once (no case
    // listing, no saved variable, no analysis of variance).
    bool blocked_ = false;
    std::unique_ptr<CaseBlockBuffer> block_;
    std::unique_ptr<RunColumns> runs_;
};

// The group's first case: its centres of INITIAL or FILE are taken now
// (GLBSPKEY is the group's), then B starts.  False on an error.
bool GroupClassifier::start_group() {
    const std::int32_t k = k_, n = n_;
    double* A = A_.data();
    if (pass_.first && KME.KMEINIFL) {
        if (KME.KMEINITV != 0) LRMOVE(kme_r8(ws_, KME.KMEINITV, kn_).data(), A, static_cast<std::int32_t>(kn_));
        if (g_ == 1 && KME.KMEPRINI) {
            initial_heading(g_);
            KMECTAB(ws_, n, k, A_, kme::CentreSource::kInitial, kme::CentreTable::kInitial);
        }
    }
    if (pass_.first && KME.KMEFILFL) {
        KMEFRDC(ws_, A_, n, false);
        if (CMNGLB.GLBERRFL) return false;
        if (KME.KMEPRINI) {
            initial_heading(g_);
            KMECTAB(ws_, n, k, A_, kme::CentreSource::kFile, kme::CentreTable::kInitial);
        }
    }
    if (pass_.first && kme_too_large(A_)) {
        ERROR(14051, 1, 3);
        return false;
    }
    if (pass_.iterating && KME.KMEITNUM == 1) {
        kme_r8(ws_, KME.KMESPMIN, g_)[g_ - 1] = KMEMINDC(ws_, A_, k, n);
        if (KME.KMESPCEN != 0) LRMOVE(A, kme_group_centres(ws_, g_).data(), static_cast<std::int32_t>(kn_));
    }
    if (update_)
        LRMOVE(A, B_.data(), static_cast<std::int32_t>(kn_));
    else
        LRZERO(B_.data(), static_cast<std::int32_t>(kn_));
    if (pass_.final) KMECLHDR(ws_);
    if (CMNGLB.GLBERRFL) return false;
    bool all_complete = true;
    if (plain_) {
        for (std::int32_t u = 0; u < k; ++u) {
            const double* c = A + static_cast<std::int64_t>(u) * n;
            complete_[u] = std::none_of(c, c + n, [&](double v) { return v == sysmis_; });
            all_complete = all_complete && complete_[u];
        }
    }
    const bool per_case = pass_.final && (KME.KMEPRCLU || KME.KMECLPOS != 0 || KME.KMEDSPOS != 0);
    blocked_ = plain_ && all_complete && q_.empty() && !KME.KMEPAIRW && !per_case;
    if (blocked_ && !block_) block_ = std::make_unique<CaseBlockBuffer>(n, k);
    SIZERO(marks_.data(), pw_);
    return true;
}

// The nearest centre of a case (in x) and its share of the sums, case by
// case.
GroupClassifier::Outcome GroupClassifier::classify_case(double w, double& cluster, double& distance) {
    const std::int32_t k = k_, n = n_;
    const auto x = x_;
    std::int32_t nearest = 0;
    double best = 0.0;
    for (std::int32_t u = 1; u <= k; ++u) {
        const auto y = compare_.sub(static_cast<std::int64_t>(u - 1) * n + 1, n);
        double e;
        if (plain_ && complete_[u - 1]) {
            // A partial sum that already reaches the best cannot win
            // (a later centre must be strictly nearer): stop there.
            e = 0.0;
            for (std::int32_t j = 0; j < n; ++j) {
                const double d = x[j] - y[j];
                e += d * d;
                if (nearest != 0 && e >= best) break;
            }
            if (nearest != 0 && e >= best) continue;
        } else {
            e = KMEDIST(ws_, varix_, marks_, x_, y, n, check_);
        }
        if (e == sysmis_) continue;
        if (nearest == 0 || e < best) {
            best = e;
            nearest = u;
        }
    }
    if (nearest != 0 && best < kKmeTiny && unresolved(ws_, x_, compare_, nearest, check_)) {
        ERROR(14052, 1, 3);
        return Outcome::kError;
    }
    // No centre has a value in common with the case (only centres without
    // any value do that): the case is left out.
    if (nearest == 0) return Outcome::kLeftOut;
    cluster = nearest;
    distance = std::sqrt(best);
    add_case(nearest, w);
    return Outcome::kJoined;
}

// The case in x joins cluster `nearest` with weight w.
void GroupClassifier::add_case(std::int32_t nearest, double w) {
    const std::int32_t n = n_, pw = pw_;
    const auto x = x_;
    count_(nearest) += 1.0;
    weight_(nearest) += w;
    const auto b = B_.sub(static_cast<std::int64_t>(nearest - 1) * n + 1, n);
    const auto v = vw_.sub(static_cast<std::int64_t>(nearest - 1) * pw + 1, pw);
    if (plain_ && q_.empty() && !KME.KMEPAIRW) {
        // Means after the pass of a case without missing values.
        for (std::int32_t j = 0; j < n; ++j) b[j] += x[j] * w;
        v[0] += w;
        return;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t i = KME.KMEPAIRW ? j : 0;
        if (marks_[i]) continue;
        if (update_) {
            b[j] = (b[j] * v[i] + x[j] * w) / (v[i] + w);
            if (KME.KMEPAIRW) v[j] += w;
        } else {
            b[j] += x[j] * w;
        }
        if (!q_.empty()) {
            q_[j] += w * x[j] * x[j];
            t_[j] += w * x[j];
        }
    }
    if (update_ && !KME.KMEPAIRW) {
        v[0] += w;
    } else if (!update_) {
        for (std::int32_t i = 0; i < pw; ++i)
            if (!marks_[i]) v[i] += w;
    }
}

// A case of a pass without user-missing values into the block: the listwise
// test, the weight and the largest value as case by case.
GroupClassifier::Gathered GroupClassifier::gather(quav::View<const double> values, double w) {
    CaseBlockBuffer& blk = *block_;
    const std::int32_t n = n_;
    const std::int32_t* varix = varix_.data();
    double* slot = blk.x.data() + blk.rows;
    // A value too large counts only when no value is missing (and the case
    // has a weight): the listwise test comes first.
    bool missing = false, large = false;
    for (std::int32_t j = 0; j < n; ++j) {
        const double v = values[varix[j] - 1];
        missing |= v == sysmis_;
        large |= !(v >= -kKmeLargest && v <= kKmeLargest);
        slot[static_cast<std::size_t>(j) * kBlockCases] = v;
    }
    if (missing) return Gathered::kMissing;
    if (!(w > 0.0)) return Gathered::kLeftOut;
    if (large) return Gathered::kTooLarge;
    blk.w[blk.rows++] = w;
    return blk.rows == kBlockCases ? Gathered::kFull : Gathered::kAdded;
}

// The waiting cases of the run starting at case `first` into the block,
// variable by variable, with their weights.
void GroupClassifier::place_pending(std::int64_t first) {
    CaseBlockBuffer& blk = *block_;
    RunColumns& r = *runs_;
    const std::int32_t* p = r.pending.data();
    const std::int32_t m = static_cast<std::int32_t>(r.pending.size());
    for (std::int32_t j = 0; j < n_; ++j) {
        const double* col = r.base[static_cast<std::size_t>(j)] + first;
        double* dst = blk.x.data() + static_cast<std::size_t>(j) * kBlockCases + blk.rows;
        for (std::int32_t i = 0; i < m; ++i) dst[i] = col[p[i]];
    }
    for (std::int32_t i = 0; i < m; ++i) blk.w[blk.rows + i] = r.w[static_cast<std::size_t>(p[i])];
    blk.rows += m;
    r.pending.clear();
}

// The cases after the one in hand, a run at a time straight from the
// columns, through the tests of gather in their order and into the block in
// turn (a full block classified before the next case is looked at), as if
// each had been delivered and gathered alone.  False on an error.
bool GroupClassifier::gather_runs(std::int64_t& nmiss) {
    if (!runs_) runs_ = std::make_unique<RunColumns>(varix_.data(), n_);
    RunColumns& r = *runs_;
    if (!r.on) return true;
    CaseBlockBuffer& blk = *block_;
    while (true) {
        std::int64_t first = 0;
        const std::int32_t count = quav::cases_take_run(ws_, kRunCases, r.w.data(), first);
        if (count == 0) return true;
        unsigned char* flags = r.flags.data();
        std::fill_n(flags, count, static_cast<unsigned char>(0));
        for (std::int32_t j = 0; j < n_; ++j) {
            const double* col = r.base[static_cast<std::size_t>(j)] + first;
            for (std::int32_t c = 0; c < count; ++c) {
                const double v = col[c];
                flags[c] |= static_cast<unsigned char>((v == sysmis_ ? 1 : 0) |
                                                       (!(v >= -kKmeLargest && v <= kKmeLargest) ? 2 : 0));
            }
        }
        for (std::int32_t c = 0; c < count; ++c) {
            if (flags[c] & 1) {
                ++nmiss;
                continue;
            }
            if (!(r.w[static_cast<std::size_t>(c)] > 0.0)) continue;
            if (flags[c] & 2) {
                place_pending(first);
                ERROR(14051, 1, 3);
                return false;
            }
            r.pending.push_back(c);
            if (blk.rows + static_cast<std::int32_t>(r.pending.size()) == kBlockCases) {
                place_pending(first);
                if (!flush_block()) return false;
            }
        }
        place_pending(first);
    }
}

// The gathered cases classified together and added to the sums in their
// order, as case by case.  False on an error.
bool GroupClassifier::flush_block() {
    CaseBlockBuffer& blk = *block_;
    const std::int32_t rows = blk.rows, n = n_;
    blk.rows = 0;
    if (rows == 0) return true;
    const kme::CaseBlock cases{blk.x.data(), kBlockCases, rows, n};
    kme::block_distances(cases, compare_.data(), k_, blk.d.data());
    kme::block_nearest(blk.d.data(), kBlockCases, rows, k_, blk.nearest.data(), blk.best.data());
    // The sums of the clusters the block's cases joined (views of the
    // group's blocks, whole: nearest is 1..k).
    double* count = count_.data();
    double* weight = weight_.data();
    double* vw = vw_.data();
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t nearest = blk.nearest[i];
        const double w = blk.w[i];
        if (blk.best[i] < kKmeTiny) {
            // The case into the case-vector block (unused by the blocked
            // pass) for the case-by-case test.
            for (std::int32_t j = 0; j < n; ++j) x_[j] = blk.x[static_cast<std::size_t>(j) * kBlockCases + i];
            if (unresolved(ws_, x_, compare_, nearest, check_)) {
                ERROR(14052, 1, 3);
                return false;
            }
        }
        count[nearest - 1] += 1.0;
        weight[nearest - 1] += w;
        double* b = B_.data() + static_cast<std::int64_t>(nearest - 1) * n;
        const double* x = blk.x.data() + i;
        for (std::int32_t j = 0; j < n; ++j) b[j] += x[static_cast<std::size_t>(j) * kBlockCases] * w;
        vw[static_cast<std::int64_t>(nearest - 1) * pw_] += w;
    }
    return true;
}

// The means after the pass (or the running update's weights), and the
// overflow check.
void GroupClassifier::finish_group() {
    const std::int32_t k = k_, n = n_, pw = pw_;
    if (!update_) {
        for (std::int32_t u = 0; u < k; ++u) {
            double* b = B_.data() + static_cast<std::int64_t>(u) * n;
            if (count_[u] == 0.0) {
                LRINIV(b, n, sysmis_);
                continue;
            }
            for (std::int32_t j = 0; j < n; ++j) {
                const double v = vw_[static_cast<std::int64_t>(u) * pw + (KME.KMEPAIRW ? j : 0)];
                // A cluster without a valid value of the variable has no
                // centre value there.
                b[j] = v > 0.0 ? b[j] / v : sysmis_;
            }
        }
        if (pass_.final && KME.KMEPRCLU) {
            KMEBUFRS(nullptr, 0);
            KMERULE();
        }
    } else {
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(k) * pw; ++i) vw_[i] -= 1.0;
    }
    if (sums_overflowed(weight_, vw_, B_, q_, t_)) ERROR(14054, 1, 3);
}

bool GroupClassifier::run(std::int64_t& nmiss) {
    const std::int32_t k = k_, n = n_;
    LRZERO(count_.data(), k);
    LRZERO(weight_.data(), k);
    LRINIV(vw_.data(), k * pw_, update_ ? 1.0 : 0.0);
    if (!q_.empty()) {
        LRZERO(q_.data(), n);
        LRZERO(t_.data(), n);
    }
    nmiss = 0;
    bool met = false;
    // Fast paths of the per-case work, with the same results as the general
    // routines: when no clustering variable has user-missing values that
    // count (or INCLUDE is on), a value is missing only when it is
    // system-missing; and under LISTWISE without the update the centres the
    // cases are compared with stay fixed for the pass, so a centre without a
    // missing coordinate is compared by a plain sum of squares (a valid case
    // then has no missing value, and the marks stay clear).
    bool user_missing = false;
    if (!KME.KMEINCL) {
        for (std::int32_t j = 0; j < n && !user_missing; ++j) {
            DICGET(varix_[j], ws_);
            user_missing = CMNDIC.DICMSCOD != 0;
        }
    }
    plain_ = !update_ && check_ == kme::MissingCheck::kSystem;
    while (true) {
        OBSERV(ws_);
        if (CMNGLB.GLBEOCAS) {
            if (blocked_) flush_block();
            return met;
        }
        if (CMNGLB.GLBEOGRP) break;
        if (!met) {
            met = true;
            if (!start_group()) return met;
        }
        const auto values = kme_case_values(ws_);
        const double w = CMNGLB.GLBCASWT;
        if (blocked_ && !user_missing) {
            const Gathered got = gather(values, w);
            if (got == Gathered::kMissing) ++nmiss;
            if (got == Gathered::kTooLarge) {
                ERROR(14051, 1, 3);
                return met;
            }
            if (got == Gathered::kFull && !flush_block()) return met;
            if (!gather_runs(nmiss)) return met;
            continue;
        }
        double cluster = sysmis_, distance = sysmis_;
        bool left_out = true;
        bool missing = false;
        if (KME.KMELISTW) {
            if (user_missing) {
                missing = QLMISS(values.data(), n, varix_.data(), KME.KMEINCL != 0, ws_);
            } else {
                for (std::int32_t j = 0; j < n && !missing; ++j) missing = values[varix_[j] - 1] == sysmis_;
            }
        }
        if (missing) {
            ++nmiss;
        } else if (KME.KMEPAIRW && INMISS(values.data(), n, varix_.data(), KME.KMEINCL != 0, ws_) == n) {
            ++nmiss;
        } else if (w > 0.0) {
            left_out = false;
        }
        if (!left_out) {
            for (std::int32_t j = 0; j < n; ++j) x_[j] = values[varix_[j] - 1];
            if (kme_too_large(x_)) {
                ERROR(14051, 1, 3);
                return met;
            }
            if (blocked_) {
                CaseBlockBuffer& blk = *block_;
                for (std::int32_t j = 0; j < n; ++j)
                    blk.x[static_cast<std::size_t>(j) * kBlockCases + blk.rows] = x_[j];
                blk.w[blk.rows++] = w;
                if (blk.rows == kBlockCases && !flush_block()) return met;
                continue;
            }
            const Outcome outcome = classify_case(w, cluster, distance);
            if (outcome == Outcome::kError) return met;
            if (outcome == Outcome::kLeftOut) ++nmiss;
        }
        if (pass_.final) KMECLCAS(ws_, cluster, distance);
    }
    if (blocked_ && !flush_block()) return met;
    finish_group();
    return met;
}

// A group skipped for too few valid cases: read through (its FILE records
// too, after its first case); B := system-missing.
void skip_group(Workspace& ws, const Pass& pass, quav::View<double> A, quav::View<double> B) {
    const std::int64_t kn = kme_set_size();
    OBSERV(ws);
    if (CMNGLB.GLBEOCAS) return;
    if (!CMNGLB.GLBEOGRP) {
        const auto values = kme_case_values(ws);
        if (pass.final) {
            if (KME.KMECLPOS != 0) values[KME.KMECLPOS - 1] = CMNGLB.GLBSYSMS;
            if (KME.KMEDSPOS != 0) values[KME.KMEDSPOS - 1] = CMNGLB.GLBSYSMS;
        }
        if (pass.first && KME.KMEFILFL) KMEFRDC(ws, A, KME.KMENVARS, true);
        std::int64_t count = 0;
        if (!CMNGLB.GLBERRFL) KMECOUNT(ws, pass.final, count);
    }
    LRINIV(B.data(), static_cast<std::int32_t>(kn), KME.KMESYSMS);
}

// Appends the new variables to the working dictionary, the membership
// variable first.
void append_new_variables(Workspace& ws) {
    CMNDIC.DICCURID = 1;
    for (int kind = kme::kSaveCluster; kind <= kme::kSaveDistance; ++kind) {
        if (!KME.KMESAVE[kind]) continue;
        DICGNV(ws);
        std::memcpy(CMADIC.ADICNAME, kind == kme::kSaveCluster ? KME.KMECLNAM : KME.KMEDSNAM, 8);
        CMNDIC.DICVTYPE = CMNDIC.DICMSCOD = CMNDIC.DICLABPT = CMNDIC.DICNVLAB = 0;
        OBZERO(CMNDIC.DICMISSV, 3);
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = kind == kme::kSaveCluster ? DIFENC(5, 8, 0) : DIFENC(5, 20, 5);
        const std::int32_t pos = CMNDIC.DICNVARS + 1;
        DICPUT(pos, 0, ws);
        if (CMNGLB.GLBERRFL) return;
        (kind == kme::kSaveCluster ? KME.KMECLPOS : KME.KMEDSPOS) = pos;
    }
}

}  // namespace

double KMEMAXCH(Workspace&, quav::View<const double> old_centres, quav::View<const double> new_centres, std::int32_t k,
                std::int32_t n) {
    double change = 0.0;
    for (std::int32_t u = 0; u < k; ++u) {
        const double m = largest_difference(old_centres.sub(static_cast<std::int64_t>(u) * n + 1, n),
                                            new_centres.sub(static_cast<std::int64_t>(u) * n + 1, n), n);
        if (m == KME.KMESYSMS) continue;
        change = std::max(change, m);
    }
    return change;
}

void KMEITER(Workspace& ws, bool& done) {
    CHBLKC(KME.KMELINE, 1, 255);
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    const std::int64_t kn = kme_set_size();
    Pass pass;
    pass.final = KME.KMEMXITR == 0 || done;
    pass.iterating = !pass.final;
    pass.first = KME.KMEITNUM == 1 && (pass.iterating || KME.KMEMXITR == 0);
    const bool from_data = !KME.KMEFILFL && !KME.KMEINIFL;
    if (pass.final) {
        CMNGLB.GLBNEWVL = KME.KMENNEW;
        CMNGLB.GLBREPAS = 0;
        append_new_variables(ws);
        if (CMNGLB.GLBERRFL) return;
    } else {
        CMNGLB.GLBNEWVL = 0;
        CMNGLB.GLBREPAS = 1;
    }
    OBPINI(ws);
    for (std::int32_t g = 1; !CMNGLB.GLBEOCAS && !CMNGLB.GLBERRFL; ++g) {
        auto A = kme_set1(ws);
        auto B = kme_set2(ws);
        bool skipped = false;
        if (g <= KME.KMENSPLT) {
            std::int32_t* spdon = KME.KMESPDON ? kme_i4(ws, KME.KMESPDON, KME.KMENSPLT).data() : nullptr;
            if (KME.KMESKIPD && KME.KMESPSKP != 0 && kme_i4(ws, KME.KMESPSKP, KME.KMENSPLT)[g - 1] == 1) {
                skipped = true;
                if (pass.iterating) spdon[g - 1] = 1;
            } else if (pass.iterating && KME.KMEITNUM >= 2 && spdon[g - 1] == 1) {
                KMEGSKIP(ws);
                continue;
            } else if (pass.first && from_data && KME.KMESPCEN != 0) {
                // The group's own centres chosen from its cases.
                LRMOVE(kme_group_centres(ws, g).data(), A.data(), static_cast<std::int32_t>(kn));
            } else if (pass.iterating && KME.KMEITNUM >= 2) {
                LRMOVE((KME.KMESPCEN != 0 ? kme_group_centres(ws, g) : B).data(), A.data(),
                       static_cast<std::int32_t>(kn));
            } else if (pass.final && KME.KMEMXITR > 0) {
                A = KME.KMESPCEN != 0 ? kme_group_centres(ws, g) : kme_set2(ws);
                B = kme_set1(ws);
            }
        }
        std::int64_t nmiss = 0;
        if (skipped) {
            skip_group(ws, pass, A, B);
        } else if (!GroupClassifier(ws, pass, g, A, B).run(nmiss) && g == 1 && !CMNGLB.GLBERRFL) {
            ERROR(14019, 1, 3);  // no case at all
        }
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBERRFL) break;
        if (pass.final && KME.KMEOUTUN != 0) KMEWRCTR(ws, n, k, B);
        if (CMNGLB.GLBERRFL) break;
        if (pass.final && !skipped) {
            KMEBUFRS(nullptr, 0);
            KMECTAB(ws, n, k, B, kme::initial_source(), kme::CentreTable::kFinal);
            if (KME.KMEPRDIS) KMEDTAB(ws, n, k, B, kme_r8(ws, KME.KMECDIST, quav::packed_size(k)));
            if (KME.KMEPRANO) {
                const auto q = kme_r8(ws, KME.KMEANOVB, 3 * static_cast<std::int64_t>(n));
                KMEANOVA(ws, n, k, KME.KMEPWDTH, B,
                         kme_r8(ws, KME.KMEVWGT, static_cast<std::int64_t>(k) * KME.KMEPWDTH), q.sub(1, n),
                         q.sub(n + 1, n), q.sub(2 * n + 1, n));
            }
            KMENTAB(nmiss, k, kme_r8(ws, KME.KMECLCNT, k), kme_r8(ws, KME.KMECLWGT, k));
        }
        if (pass.iterating && !skipped) {
            const auto newc = kme_set2(ws);
            const double change = KMEMAXCH(ws, A, newc, k, n);
            record_history(ws, A, newc, g);
            if (KME.KMESPCEN != 0) LRMOVE(newc.data(), kme_group_centres(ws, g).data(), static_cast<std::int32_t>(kn));
            const double minimum = kme_r8(ws, KME.KMESPMIN, KME.KMENSPLT)[g - 1];
            const bool converged = minimum != KME.KMESYSMS && minimum * KME.KMECONV >= change;
            const bool stopped = !converged && KME.KMEITNUM >= KME.KMEMXITR;
            if (converged || stopped) {
                kme_i4(ws, KME.KMESPDON, KME.KMENSPLT)[g - 1] = 1;
                if (CMNGLB.GLBNSPLT > 0) {
                    DPHEAD();
                    KMETITLE();
                }
                KMEITMSG(converged, change);
                const std::int64_t base = (static_cast<std::int64_t>(g) - 1) * KME.KMEMXITR * k;
                KMEHIST(k, kme_r8(ws, KME.KMEHISTB + 2 * base, static_cast<std::int64_t>(KME.KMEITNUM) * k), minimum);
            }
        }
    }
    if (!CMNGLB.GLBERRFL) OBPEND(ws);
    if (pass.final && !CMNGLB.GLBERRFL && (KMESVCLU() || KMESVDIS())) KMESAVNT();
    done = true;
    if (KME.KMEMXITR > 0 && KME.KMESPDON != 0) {
        const auto spdon = kme_i4(ws, KME.KMESPDON, KME.KMENSPLT);
        for (std::int32_t g = 0; g < KME.KMENSPLT; ++g)
            if (spdon[g] == 0) done = false;
        if (!done) ++KME.KMEITNUM;
    }
}
