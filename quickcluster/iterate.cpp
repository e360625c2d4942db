// The k-means passes: each pass classifies every valid case of every split
// group to its nearest centre and computes the new centres, either as
// weighted means after the pass or by a running update as each case joins;
// after an iterating pass each group's largest centre change is compared
// with a fraction of the smallest distance between its initial centres.  The
// final pass classifies with the final centres and prints the results.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <memory>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "host/threads.h"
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

// The blocked search classifies each valid case by itself (its distances,
// nearest centre and squared distance are its own, whoever computes them)
// and adds the cases to the sums in their order.  A case that lies within
// the tiny squared distance of its nearest centre and cannot be told apart
// from another is reported when its block of kBlockCases valid cases is
// complete or the group ends, unless a value too large comes first.
constexpr std::int32_t kBlockCases = 256;

// Runs of cases taken straight from the active file's columns: the
// clustering variables' columns, and per run the weights and each case's
// status, nearest centre and squared distance, made in parts of kPartCases
// cases on the threads.  The joining cases are added to the sums
// by threads that each own some of the sums, the parts in case order.
constexpr std::int32_t kRunCases = 1 << 20;
constexpr std::int32_t kPartCases = 4096;

// Cases delivered one at a time (a group's first case, and every case when
// runs cannot be taken or user-missing values are tested): up to
// kBlockCases of them wait, variable by variable, with their weights, and
// are classified together.
struct SingleCases {
    std::int32_t rows = 0;
    std::vector<double> x, w, d, best;
    std::vector<std::int32_t> nearest;
    SingleCases(std::int32_t n, std::int32_t k)
        : x(static_cast<std::size_t>(kBlockCases) * n), w(kBlockCases), d(static_cast<std::size_t>(kBlockCases) * k),
          best(kBlockCases), nearest(kBlockCases) {}
};

// A case's status in its run, the tests in their order.
enum RunStatus : unsigned char { kJoins = 0, kValueMissing = 1, kNoWeight = 2, kValueTooLarge = 3 };

struct RunColumns {
    bool on = true;  // false when a clustering variable has no column
    std::int32_t n = 0, k = 0;
    std::vector<const double*> base;
    // The cases a run may take: a part at first, twice as many after each
    // run that fills them, up to kRunCases (a small group takes little).
    std::int32_t capacity = 0;
    std::vector<double> w, best;
    std::vector<unsigned char> status;
    std::vector<std::int32_t> nearest;  // 1..k for a case that joins, else 0
    // Per part: the distances of a block of its cases to the centres, and
    // the columns from the block's first case.
    struct Part {
        std::vector<double> d;
        std::vector<const double*> columns;
        // Its cases with a value missing and those that join; whether one
        // has a value too large or lies within the tiny squared distance.
        std::int32_t missing = 0, joining = 0;
        bool exceptional = false;
    };
    std::vector<Part> parts;
    // Per part: classified (its cases' statuses and nearest centres set).
    std::unique_ptr<std::atomic<unsigned char>[]> ready;
    std::size_t nready = 0;
    // Per share of the sums: its copy of its sums, counts and columns.
    struct ShareRoom {
        std::vector<double> sum, cnt;
        std::vector<const double*> x;
        bool counts = false;
    };
    std::vector<ShareRoom> share_rooms;
    // The columns of the group's pass; the room kept for cases_per_run
    // cases (the room of the last run of the group's previous pass, so
    // that a later pass starts with its long runs).
    void bind(const std::int32_t* varix, std::int32_t n_, std::int32_t k_, std::int32_t cases_per_run) {
        if (n_ != n || k_ != k) parts.clear();
        n = n_;
        k = k_;
        on = true;
        base.clear();
        for (std::int32_t j = 0; j < n; ++j) {
            const double* c = quav::cases_column(varix[j]);
            if (c == nullptr) on = false;
            base.push_back(c);
        }
        grow(std::max(cases_per_run, kPartCases));
    }
    void grow(std::int32_t cases) {
        capacity = cases;
        const std::size_t m = static_cast<std::size_t>(cases);
        if (w.size() < m) {
            w.resize(m);
            best.resize(m);
            status.resize(m);
            nearest.resize(m);
        }
        const std::size_t p = m / kPartCases;
        for (std::size_t i = parts.size(); i < p; ++i) {
            Part& q = parts.emplace_back();
            q.d.resize(static_cast<std::size_t>(kBlockCases) * k);
            q.columns.resize(static_cast<std::size_t>(n));
        }
        if (nready < p) {
            ready = std::make_unique<std::atomic<unsigned char>[]>(p);
            nready = p;
        }
    }
};

// The jobs of share `share` of `shares` of a run's sums: jobs j < n are the
// centres' sums of variable j, job n the counts and weights, taken by the
// shares in turn; the share's first variable, its number of variables and
// whether it has the counts.
struct ShareJobs {
    std::int32_t j0, m;
    bool counts;
    ShareJobs(std::int32_t share, std::int32_t shares, std::int32_t n)
        : j0(share * (n + 1) / shares),
          m(std::max(std::min((share + 1) * (n + 1) / shares, n) - j0, 0)),
          counts((share + 1) * (n + 1) / shares == n + 1) {}
};

// What the passes of one QUICK CLUSTER keep from pass to pass: the rooms of
// the runs, the room reached by each split group's runs, and the threads.
struct KeptForPasses {
    std::unique_ptr<RunColumns> runs;
    std::vector<std::int32_t> run_cases;  // per split group
    std::unique_ptr<quav::ThreadTeam> team;
    int team_threads = 0;
};
KeptForPasses& kept_for_passes() {
    static KeptForPasses kept;
    return kept;
}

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
        if (kme::prints(kme::PrintOption::kAnova)) {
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
    enum class Gathered { kAdded, kMissing, kLeftOut, kTooLarge };
    Gathered gather(quav::View<const double> values, double w);
    bool join_one(double w);
    bool join_waiting();
    bool counted(bool tiny_case, quav::View<const double> x, std::int32_t nearest);
    bool gather_runs(std::int64_t& nmiss);
    void classify_part(std::int32_t part, std::int32_t count, std::int64_t first);
    void make_share_rooms(std::int32_t shares);
    void begin_share(std::int32_t share, std::int32_t shares, std::int64_t first);
    void add_to_share(std::int32_t share, std::int32_t c0, std::int32_t c1);
    void end_share(std::int32_t share, std::int32_t shares);
    void add_run(std::int32_t share, std::int32_t shares, std::int32_t parts, std::int32_t count,
                 std::int64_t first);
    bool block_failed();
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
    std::unique_ptr<SingleCases> single_;
    std::int32_t block_rows_ = 0;   // valid cases of the block so far
    bool unresolved_ = false;       // the block has a case that cannot be told apart
    RunColumns* runs_ = nullptr;
    quav::ThreadTeam* team_ = nullptr;
    std::int32_t threads() const { return team_ ? team_->size() : 1; }
    std::int32_t one_thread_shares_ = 1;  // the shares of the sums on one thread
};

// The group's first case: its centres of INITIAL or FILE are taken now
// (GLBSPKEY is the group's), then B starts.  False on an error.
bool GroupClassifier::start_group() {
    const std::int32_t k = k_, n = n_;
    double* A = A_.data();
    if (pass_.first && kme::initial_source() == kme::CentreSource::kInitial) {
        if (KME.KMEINITV != 0) LRMOVE(kme_r8(ws_, KME.KMEINITV, kn_).data(), A, static_cast<std::int32_t>(kn_));
        if (g_ == 1 && kme::prints(kme::PrintOption::kInitial)) {
            initial_heading(g_);
            KMECTAB(ws_, n, k, A_, kme::CentreSource::kInitial, kme::CentreTable::kInitial);
        }
    }
    if (pass_.first && kme::initial_source() == kme::CentreSource::kFile) {
        KMEFRDC(ws_, A_, n, false);
        if (CMNGLB.GLBERRFL) return false;
        if (kme::prints(kme::PrintOption::kInitial)) {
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
    const bool per_case =
        pass_.final && (kme::prints(kme::PrintOption::kCluster) || KME.KMECLPOS != 0 || KME.KMEDSPOS != 0);
    blocked_ = plain_ && all_complete && q_.empty() && !kme::pairwise() && !per_case;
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
    if (plain_ && q_.empty() && !kme::pairwise()) {
        // Means after the pass of a case without missing values.
        for (std::int32_t j = 0; j < n; ++j) b[j] += x[j] * w;
        v[0] += w;
        return;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t i = kme::pairwise() ? j : 0;
        if (marks_[i]) continue;
        if (update_) {
            b[j] = (b[j] * v[i] + x[j] * w) / (v[i] + w);
            if (kme::pairwise()) v[j] += w;
        } else {
            b[j] += x[j] * w;
        }
        if (!q_.empty()) {
            q_[j] += w * x[j] * x[j];
            t_[j] += w * x[j];
        }
    }
    if (update_ && !kme::pairwise()) {
        v[0] += w;
    } else if (!update_) {
        for (std::int32_t i = 0; i < pw; ++i)
            if (!marks_[i]) v[i] += w;
    }
}

// A case of a pass without user-missing values into the block: the listwise
// test, the weight and the largest value as case by case.
GroupClassifier::Gathered GroupClassifier::gather(quav::View<const double> values, double w) {
    const std::int32_t n = n_;
    const std::int32_t* varix = varix_.data();
    // A value too large counts only when no value is missing (and the case
    // has a weight): the listwise test comes first.
    bool missing = false, large = false;
    for (std::int32_t j = 0; j < n; ++j) {
        const double v = values[varix[j] - 1];
        missing |= v == sysmis_;
        large |= !(v >= -kKmeLargest && v <= kKmeLargest);
        x_[j] = v;
    }
    if (missing) return Gathered::kMissing;
    if (!(w > 0.0)) return Gathered::kLeftOut;
    if (large) return Gathered::kTooLarge;
    return Gathered::kAdded;
}

// The valid case in x, with weight w, waits in the block of single cases.
// False on an error.
bool GroupClassifier::join_one(double w) {
    if (!single_) single_ = std::make_unique<SingleCases>(n_, k_);
    SingleCases& b = *single_;
    for (std::int32_t j = 0; j < n_; ++j) b.x[static_cast<std::size_t>(j) * kBlockCases + b.rows] = x_[j];
    b.w[static_cast<std::size_t>(b.rows)] = w;
    return ++b.rows < kBlockCases || join_waiting();
}

// The waiting single cases classified together, added to the sums and
// counted in their blocks, in their order.  False on an error.
bool GroupClassifier::join_waiting() {
    if (!single_ || single_->rows == 0) return true;
    SingleCases& b = *single_;
    const std::int32_t rows = b.rows, n = n_, pw = pw_;
    b.rows = 0;
    kme::block_distances(kme::CaseBlock{b.x.data(), kBlockCases, rows, n}, compare_.data(), k_, b.d.data());
    kme::block_nearest(b.d.data(), kBlockCases, rows, k_, b.nearest.data(), b.best.data());
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t u = b.nearest[static_cast<std::size_t>(i)];
        const double w = b.w[static_cast<std::size_t>(i)];
        const double* x = b.x.data() + i;
        count_(u) += 1.0;
        weight_(u) += w;
        double* sum = B_.sub(static_cast<std::int64_t>(u - 1) * n + 1, n).data();
        for (std::int32_t j = 0; j < n; ++j) sum[j] += x[static_cast<std::size_t>(j) * kBlockCases] * w;
        vw_[static_cast<std::int64_t>(u - 1) * pw] += w;
        const bool tiny_case = b.best[static_cast<std::size_t>(i)] < kKmeTiny;
        if (tiny_case)
            for (std::int32_t j = 0; j < n; ++j) x_[j] = x[static_cast<std::size_t>(j) * kBlockCases];
        if (!counted(tiny_case, x_, u)) return false;
    }
    return true;
}

// A valid case counted in its block (tiny_case: it lies within the tiny
// squared distance of its nearest centre, its values in x).  False when the
// block is complete with a case that cannot be told apart.
bool GroupClassifier::counted(bool tiny_case, quav::View<const double> x, std::int32_t nearest) {
    if (tiny_case && !unresolved_) unresolved_ = unresolved(ws_, x, compare_, nearest, check_);
    if (++block_rows_ < kBlockCases) return true;
    block_rows_ = 0;
    return !block_failed();
}

// The end of a block: true (with message 14052) when it has a case that
// cannot be told apart.
bool GroupClassifier::block_failed() {
    if (!unresolved_) return false;
    ERROR(14052, 1, 3);
    return true;
}

// Part `part` of the run of count cases from case `first`: each case's
// tests, and for a valid one its nearest centre and squared distance (the
// distances of every case of a block are formed, read straight from the
// columns, and those of the cases that do not join are dropped).
void GroupClassifier::classify_part(std::int32_t part, std::int32_t count, std::int64_t first) {
    RunColumns& r = *runs_;
    RunColumns::Part& q = r.parts[static_cast<std::size_t>(part)];
    const std::int32_t n = n_, k = k_;
    const double sysmis = sysmis_;
    const std::int32_t c1 = std::min(count, (part + 1) * kPartCases);
    // The part's counts formed here (not through memory case by case).
    std::int32_t missing = 0, joining = 0;
    bool exceptional = false;
    for (std::int32_t c0 = part * kPartCases; c0 < c1; c0 += kBlockCases) {
        const std::int32_t rows = std::min(kBlockCases, c1 - c0);
        unsigned char* status = r.status.data() + c0;
        for (std::int32_t i = 0; i < rows; ++i) status[i] = 0;
        for (std::int32_t j = 0; j < n; ++j)
            q.columns[static_cast<std::size_t>(j)] = r.base[static_cast<std::size_t>(j)] + first + c0;
        const kme::CaseBlock block{nullptr, kBlockCases, rows, n, q.columns.data()};
        // Each case's values tested only when some value of the block is
        // missing or too large.
        const bool in_range = kme::block_in_range(block, sysmis, kKmeLargest);
        for (std::int32_t j = 0; j < n && !in_range; ++j) {
            const double* col = q.columns[static_cast<std::size_t>(j)];
            for (std::int32_t i = 0; i < rows; ++i) {
                const double v = col[i];
                status[i] |= static_cast<unsigned char>((v == sysmis ? 1 : 0) |
                                                        (!(v >= -kKmeLargest && v <= kKmeLargest) ? 2 : 0));
            }
        }
        std::int32_t* nearest = r.nearest.data() + c0;
        kme::block_nearest_centres(block, compare_.data(), k, q.d.data(), nearest, r.best.data() + c0);
        const double* w = r.w.data() + c0;
        const double* best = r.best.data() + c0;
        for (std::int32_t i = 0; i < rows; ++i) {
            const unsigned char f = status[i];
            // The listwise test first, then the weight, then the largest value.
            const unsigned char st =
                (f & 1) ? kValueMissing : !(w[i] > 0.0) ? kNoWeight : (f & 2) ? kValueTooLarge : kJoins;
            status[i] = st;
            missing += st == kValueMissing;
            exceptional |= st == kValueTooLarge || (st == kJoins && best[i] < kKmeTiny);
            joining += st == kJoins;
            nearest[i] = st == kJoins ? nearest[i] : 0;
        }
        if (threads() == 1)
            for (std::int32_t share = 0; share < one_thread_shares_; ++share) add_to_share(share, c0, c0 + rows);
    }
    q.missing = missing;
    q.joining = joining;
    q.exceptional = exceptional;
}

// The sums of a run's joining cases are formed in shares (ShareJobs), each
// in its own copy while the run is classified: on several threads each
// share by one thread following the parts in case order as they are
// classified by the others; on one thread every share as each block is
// classified, while its values are at hand.

// Room for `shares` shares, made before the run (a task allocates nothing).
void GroupClassifier::make_share_rooms(std::int32_t shares) {
    RunColumns& r = *runs_;
    if (r.share_rooms.size() < static_cast<std::size_t>(shares)) r.share_rooms.resize(static_cast<std::size_t>(shares));
    for (std::int32_t share = 0; share < shares; ++share) {
        const std::size_t m = static_cast<std::size_t>(ShareJobs(share, shares, n_).m);
        RunColumns::ShareRoom& room = r.share_rooms[static_cast<std::size_t>(share)];
        room.sum.resize(static_cast<std::size_t>(k_) * m);
        room.cnt.resize(3 * static_cast<std::size_t>(k_));
        room.x.resize(m);
    }
}

// Share `share` of `shares` starts from the sums so far for the run from
// case `first`: centre u's sum of variable j0 + l at sum[u * m + l]; its
// count, weight and weight of the variables at cnt[3 * u], cnt[3 * u + 1]
// and cnt[3 * u + 2].
void GroupClassifier::begin_share(std::int32_t share, std::int32_t shares, std::int64_t first) {
    RunColumns& r = *runs_;
    const std::int32_t n = n_, k = k_, pw = pw_;
    const ShareJobs jobs(share, shares, n);
    RunColumns::ShareRoom& room = r.share_rooms[static_cast<std::size_t>(share)];
    for (std::int32_t l = 0; l < jobs.m; ++l) {
        room.x[static_cast<std::size_t>(l)] = r.base[static_cast<std::size_t>(jobs.j0 + l)] + first;
        for (std::int32_t u = 0; u < k; ++u)
            room.sum[static_cast<std::size_t>(u) * jobs.m + l] = B_[static_cast<std::int64_t>(u) * n + jobs.j0 + l];
    }
    room.counts = jobs.counts;
    for (std::int32_t u = 0; u < k; ++u) {
        room.cnt[static_cast<std::size_t>(3 * u)] = count_[u];
        room.cnt[static_cast<std::size_t>(3 * u + 1)] = weight_[u];
        room.cnt[static_cast<std::size_t>(3 * u + 2)] = vw_[static_cast<std::int64_t>(u) * pw];
    }
}

// The joining cases c0 <= c < c1 of the run added to share `share`, in order.
void GroupClassifier::add_to_share(std::int32_t share, std::int32_t c0, std::int32_t c1) {
    RunColumns& r = *runs_;
    RunColumns::ShareRoom& room = r.share_rooms[static_cast<std::size_t>(share)];
    kme::add_cases(room.x.data(), static_cast<std::int32_t>(room.x.size()), c0, c1, r.nearest.data(), r.w.data(), k_,
                   room.sum.data(), room.counts ? room.cnt.data() : nullptr);
}

// The sums of share `share` of `shares` back in place.
void GroupClassifier::end_share(std::int32_t share, std::int32_t shares) {
    RunColumns& r = *runs_;
    const std::int32_t n = n_, k = k_, pw = pw_;
    const ShareJobs jobs(share, shares, n);
    const RunColumns::ShareRoom& room = r.share_rooms[static_cast<std::size_t>(share)];
    for (std::int32_t l = 0; l < jobs.m; ++l)
        for (std::int32_t u = 0; u < k; ++u)
            B_[static_cast<std::int64_t>(u) * n + jobs.j0 + l] = room.sum[static_cast<std::size_t>(u) * jobs.m + l];
    if (!jobs.counts) return;
    for (std::int32_t u = 0; u < k; ++u) {
        count_[u] = room.cnt[static_cast<std::size_t>(3 * u)];
        weight_[u] = room.cnt[static_cast<std::size_t>(3 * u + 1)];
        vw_[static_cast<std::int64_t>(u) * pw] = room.cnt[static_cast<std::size_t>(3 * u + 2)];
    }
}

// Share `share` of `shares` of the sums of the run, on its thread: each part
// is waited for until it is classified.
void GroupClassifier::add_run(std::int32_t share, std::int32_t shares, std::int32_t parts, std::int32_t count,
                              std::int64_t first) {
    RunColumns& r = *runs_;
    begin_share(share, shares, first);
    for (std::int32_t p = 0; p < parts; ++p) {
        for (int spin = 0; !r.ready[static_cast<std::size_t>(p)].load(std::memory_order_acquire); ++spin) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((spin & 255) == 255) std::this_thread::yield();
        }
        add_to_share(share, p * kPartCases, std::min(count, (p + 1) * kPartCases));
    }
    end_share(share, shares);
}

// The cases after the one in hand, a run at a time straight from the
// columns, through the tests of gather in their order, as if each had been
// delivered and gathered alone.  False on an error.
bool GroupClassifier::gather_runs(std::int64_t& nmiss) {
    KeptForPasses& kept = kept_for_passes();
    if (!runs_) {
        if (!kept.runs) kept.runs = std::make_unique<RunColumns>();
        if (kept.run_cases.size() < static_cast<std::size_t>(g_)) kept.run_cases.resize(static_cast<std::size_t>(g_));
        runs_ = kept.runs.get();
        runs_->bind(varix_.data(), n_, k_, kept.run_cases[static_cast<std::size_t>(g_ - 1)]);
    }
    RunColumns& r = *runs_;
    if (!r.on) return true;
    if (!join_waiting()) return false;
    const std::int32_t n = n_;
    while (true) {
        std::int64_t first = 0;
        const std::int32_t count = quav::cases_take_run(ws_, r.capacity, r.w.data(), first);
        if (count == 0) return true;

        const std::int32_t parts = (count + kPartCases - 1) / kPartCases;
        // The threads are made for the group's first run of more than a
        // part (a group of a few cases is classified on this thread).
        if (!team_ && count > kPartCases) {
            if (!kept.team || kept.team_threads != quav::host_threads()) {
                kept.team.reset();
                kept.team_threads = quav::host_threads();
                kept.team = std::make_unique<quav::ThreadTeam>(kept.team_threads);
            }
            team_ = kept.team.get();
        }
        if (threads() == 1) {
            // Shares of at most about 6 sums (the kernel's widest).
            one_thread_shares_ = std::max((n + 6) / 6, 1);
            make_share_rooms(one_thread_shares_);
            for (std::int32_t share = 0; share < one_thread_shares_; ++share)
                begin_share(share, one_thread_shares_, first);
            for (std::int32_t p = 0; p < parts; ++p) classify_part(p, count, first);
            for (std::int32_t share = 0; share < one_thread_shares_; ++share) end_share(share, one_thread_shares_);
        } else {
            // The first tasks add to the sums, following the parts in case
            // order as they are classified by the other threads: about two
            // threads in five (so that the adding keeps up with the
            // classification), each share of at least two sums.
            const std::int32_t shares = std::clamp(threads() * 2 / 5, 1, std::min((n + 2) / 2, threads() - 1));
            for (std::int32_t p = 0; p < parts; ++p) r.ready[static_cast<std::size_t>(p)].store(0);
            make_share_rooms(shares);
            team_->run(static_cast<std::size_t>(shares + parts), [&](std::size_t t) {
                const std::int32_t task = static_cast<std::int32_t>(t);
                if (task < shares) return add_run(task, shares, parts, count, first);
                classify_part(task - shares, count, first);
                r.ready[static_cast<std::size_t>(task - shares)].store(1, std::memory_order_release);
            });
        }
        for (std::int32_t c = 0; c < count; ++c) {
            // A part without a value too large or a case within the tiny
            // distance, in a block without a case that cannot be told
            // apart, is counted at once.
            const RunColumns::Part& q = r.parts[static_cast<std::size_t>(c / kPartCases)];
            if (c % kPartCases == 0 && !q.exceptional && !unresolved_) {
                nmiss += q.missing;
                block_rows_ = static_cast<std::int32_t>((block_rows_ + q.joining) % kBlockCases);
                c += kPartCases - 1;
                continue;
            }
            switch (r.status[static_cast<std::size_t>(c)]) {
                case kValueMissing: ++nmiss; continue;
                case kNoWeight: continue;
                case kValueTooLarge: ERROR(14051, 1, 3); return false;
                default: break;
            }
            const bool tiny_case = r.best[static_cast<std::size_t>(c)] < kKmeTiny;
            if (tiny_case)
                for (std::int32_t j = 0; j < n; ++j) x_[j] = r.base[static_cast<std::size_t>(j)][first + c];
            if (!counted(tiny_case, x_, r.nearest[static_cast<std::size_t>(c)])) return false;
        }
        // A run that filled the room: the next one may be longer.
        if (count == r.capacity && r.capacity < kRunCases) {
            r.grow(2 * r.capacity);
            kept.run_cases[static_cast<std::size_t>(g_ - 1)] = r.capacity;
        }
    }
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
                const double v = vw_[static_cast<std::int64_t>(u) * pw + (kme::pairwise() ? j : 0)];
                // A cluster without a valid value of the variable has no
                // centre value there.
                b[j] = v > 0.0 ? b[j] / v : sysmis_;
            }
        }
        if (pass_.final && kme::prints(kme::PrintOption::kCluster)) {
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
            if (blocked_ && join_waiting()) block_failed();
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
                if (join_waiting()) ERROR(14051, 1, 3);
                return met;
            }
            if (got == Gathered::kAdded && !join_one(w)) return met;
            if (!gather_runs(nmiss)) return met;
            continue;
        }
        double cluster = sysmis_, distance = sysmis_;
        bool left_out = true;
        bool missing = false;
        if (!kme::pairwise()) {
            if (user_missing) {
                missing = QLMISS(values.data(), n, varix_.data(), KME.KMEINCL != 0, ws_);
            } else {
                for (std::int32_t j = 0; j < n && !missing; ++j) missing = values[varix_[j] - 1] == sysmis_;
            }
        }
        if (missing) {
            ++nmiss;
        } else if (kme::pairwise() && INMISS(values.data(), n, varix_.data(), KME.KMEINCL != 0, ws_) == n) {
            ++nmiss;
        } else if (w > 0.0) {
            left_out = false;
        }
        if (!left_out) {
            for (std::int32_t j = 0; j < n; ++j) x_[j] = values[varix_[j] - 1];
            if (kme_too_large(x_)) {
                if (join_waiting()) ERROR(14051, 1, 3);
                return met;
            }
            if (blocked_) {
                if (!join_one(w)) return met;
                continue;
            }
            const Outcome outcome = classify_case(w, cluster, distance);
            if (outcome == Outcome::kError) return met;
            if (outcome == Outcome::kLeftOut) ++nmiss;
        }
        if (pass_.final) KMECLCAS(ws_, cluster, distance);
    }
    if (blocked_ && (!join_waiting() || block_failed())) return met;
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
        if (pass.first && kme::initial_source() == kme::CentreSource::kFile) KMEFRDC(ws, A, KME.KMENVARS, true);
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

void KMEPASSFR() { kept_for_passes() = KeptForPasses(); }

void KMEITER(Workspace& ws, bool& done) {
    CHBLKC(KME.KMELINE, 1, 255);
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    const std::int64_t kn = kme_set_size();
    Pass pass;
    pass.final = KME.KMEMXITR == 0 || done;
    pass.iterating = !pass.final;
    pass.first = KME.KMEITNUM == 1 && (pass.iterating || KME.KMEMXITR == 0);
    const bool from_data = kme::initial_source() == kme::CentreSource::kData;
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
            if (kme::prints(kme::PrintOption::kDistance))
                KMEDTAB(ws, n, k, B, kme_r8(ws, KME.KMECDIST, quav::packed_size(k)));
            if (kme::prints(kme::PrintOption::kAnova)) {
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
