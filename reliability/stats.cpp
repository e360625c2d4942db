// RELSTATS: every statistic of one scale under method 2, from the scale's
// covariance matrix, the item means and the number of cases, in fixed
// sections: accumulations, the correlation matrix, the inverse, the case
// count, the part totals, the computed coefficients, then the tables.  The
// kernels here compute and return a status; RELSTATS reports and calls the
// printers (print_stats.cpp) in the order of the listing.
//
// The matrix is worked in place: the lower triangle carries correlations and
// later the inverse while the upper triangle keeps the covariances; the
// item variances are parked in W3.
#include <cmath>
#include <utility>

#include "host/blocks.h"
#include "host/linpack.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/stats.h"

namespace {

constexpr double kHuge = 1.34e+154;
constexpr double kLn10 = 2.302585092994046;

// Also true for a value that is not a number (sums that overflowed).
bool too_large(double x) { return !(std::fabs(x) <= kHuge); }

void track(RelScale& c, int p, int q, double x) {
    if (c.L[p][q] > x) c.L[p][q] = x;
    if (c.H[p][q] < x) c.H[p][q] = x;
}

// The items of part p: [first, last].
void part_items(const RelScale& c, int p, std::int32_t& first, std::int32_t& last) {
    first = p == 2 ? c.k1 + 1 : 1;
    last = p == 1 ? c.k1 : c.k;
}

// Runs fn(i, j) over the pairs (i > j) that part p takes: a whole-scale
// model all pairs under part 3; SPLIT and GUTTMAN the pairs within parts 1
// and 2, and the cross pairs under part 3.
template <class Fn>
void for_pairs(const RelScale& c, int p, Fn fn) {
    for (std::int32_t i = 1; i <= c.k; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            bool take;
            if (c.whole) take = true;
            else if (p == 1) take = i <= c.k1;
            else if (p == 2) take = j > c.k1;
            else take = i > c.k1 && j <= c.k1;
            if (take) fn(i, j);
        }
}

}  // namespace

void rel_scale_begin(RelScale& c, rel::Model model, std::int32_t split) {
    c.model = model;
    c.whole = rel::is_whole_scale(c.model);
    c.k2 = c.whole ? 0 : split;
    c.k1 = c.whole ? c.k : c.k - c.k2;
    c.inverse_wanted = c.model > rel::kSplit || c.item_total_wanted;
    c.corr_wanted = c.corr_wanted || c.model == rel::kAlpha;
    c.means_wanted = c.means_wanted || c.model == rel::kStrictParallel;
    for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 4; ++q) {
            c.L[p][q] = CMNMCH.MCHBIG;
            c.H[p][q] = CMNMCH.MCHNEGBG;
        }
}

rel::Status rel_scale_sums(RelScale& c) {
    const int first_part = c.whole ? 3 : 1, last_item_part = c.whole ? 3 : 2;
    // Items (kinds 1 and 2).
    for (int p = first_part; p <= last_item_part; ++p) {
        std::int32_t a, b;
        part_items(c, p, a, b);
        for (std::int32_t i = a; i <= b; ++i) {
            c.w2[i - 1] = 0.0;
            c.w3[i - 1] = 0.0;
            if (c.means_wanted) {
                const double x = c.mean(i);
                if (too_large(x)) return rel::Status::kOverflow;
                c.S[p][1] += x;
                c.Q[p][1] += x * x;
                track(c, p, 1, x);
            }
            const double v = c.C(i, i);
            c.S[p][2] += v;
            if (c.variances_wanted) {
                if (too_large(v)) return rel::Status::kOverflow;
                c.Q[p][2] += v * v;
                track(c, p, 2, v);
            }
        }
    }
    // Pairs (kinds 3 and 4).
    bool over = false;
    for (int p = first_part; p <= 3 && !over; ++p)
        for_pairs(c, p, [&](std::int32_t i, std::int32_t j) {
            if (over) return;
            const double y = c.C(i, j);
            if (too_large(y)) {
                over = true;
                return;
            }
            const double y2 = y * y;
            if (c.corr_wanted) c.C(i, j) = y / (c.w1[i - 1] * c.w1[j - 1]);
            c.w2[i - 1] += y;
            c.w2[j - 1] += y;
            c.w3[i - 1] += y2;
            c.w3[j - 1] += y2;
            track(c, p, 3, y);
            c.S[p][3] += 2.0 * y;
            c.Q[p][3] += 2.0 * y2;
        });
    if (over) return rel::Status::kOverflow;
    if (c.corr_wanted)
        for (int p = first_part; p <= 3; ++p)
            for_pairs(c, p, [&](std::int32_t i, std::int32_t j) {
                const double y = c.C(i, j);
                track(c, p, 4, y);
                c.S[p][4] += 2.0 * y;
                c.Q[p][4] += 2.0 * y * y;
            });
    // The diagonal: the variances to W3, ones for the correlation matrix.
    for (std::int32_t i = 1; i <= c.k; ++i) {
        const double v = c.C(i, i);
        if (c.corr_matrix_wanted) c.C(i, i) = 1.0;
        if (c.w3[i - 1] > c.G) c.G = c.w3[i - 1];
        c.w3[i - 1] = v;
    }
    return rel::Status::kOk;
}

rel::Inverse rel_scale_inverse(RelScale& c) {
    const std::int32_t k = c.k;
    if (c.corr_wanted)
        for (std::int32_t i = 1; i <= k; ++i) {
            c.C(i, i) = c.w3[i - 1];
            for (std::int32_t j = 1; j < i; ++j) c.C(i, j) = c.C(j, i);
        }
    std::int32_t info = 0;
    YPOFA(c.cov.data(), c.m, k, info);
    rel::Inverse failure = info > 0 ? rel::kSingular : rel::kInverted;
    if (failure == rel::kInverted) {
        YPODI(c.cov.data(), c.m, k, c.det, 11);
        if (c.det[1] < -12.0) failure = rel::kNearlySingular;
    }
    if (failure == rel::kInverted) {
        for (std::int32_t i = 1; i <= k; ++i)
            for (std::int32_t j = i + 1; j <= k; ++j) std::swap(c.C(i, j), c.C(j, i));
        c.logdet = c.det[1] * kLn10 + std::log(c.det[0]);
    } else {
        c.inverse_failed = true;
        c.logdet = 0.0;
        for (std::int32_t i = 1; i <= k; ++i) {
            c.C(i, i) = 0.0;
            for (std::int32_t j = 1; j < i; ++j) c.C(j, i) = c.C(i, j);
        }
    }
    return failure;
}

std::int32_t rel_scale_totals(RelScale& c) {
    const int first_part = c.whole ? 3 : 1;
    c.X = c.S[3][3];
    for (int p = first_part; p <= 3; ++p) {
        if (p < 3)
            for (int q = 1; q <= 4; ++q) {
                if (c.L[3][q] > c.L[p][q]) c.L[3][q] = c.L[p][q];
                if (c.H[3][q] < c.H[p][q]) c.H[3][q] = c.H[p][q];
                c.S[3][q] += c.S[p][q];
                c.Q[3][q] += c.Q[p][q];
            }
        c.V[p] = c.S[p][2] + c.S[p][3];
        c.T[p] = c.S[p][1];
        // A total that is constant (within-case ranks, items that sum to a
        // constant) leaves a rounding residue of either sign: it has no
        // variance, whatever the sign of the residue.
        if (std::fabs(c.V[p]) <= 1e-12 * c.S[p][2]) c.V[p] = 0.0;
        if (!(c.V[p] > 0.0)) return p;
        c.D[p] = std::sqrt(c.V[p]);
    }
    c.mbar = c.T[3] / c.k;
    return 0;
}

void rel_scale_alpha(RelScale& c) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const std::int32_t k = c.k;
    c.alpha = c.V[3] > 1e-10 ? (1.0 - c.S[3][2] / c.V[3]) * k / (k - 1.0) : sysmis;
    if (c.model == rel::kAlpha)
        c.std_alpha = k + c.S[3][4] >= 1e-10 ? k * c.S[3][4] / ((k + c.S[3][4]) * (k - 1.0)) : sysmis;
}

rel::Status rel_summary_row(RelScale& c, int p, int q, double& mean, double& variance) {
    double cnt = c.part_count(p);
    if (cnt <= 1.0) {
        c.Q[p][q] = 0.0;
        variance = 0.0;
        mean = c.S[p][q];
        return rel::Status::kOk;
    }
    if (q >= 3) cnt = cnt * (cnt - 1.0);
    if (too_large(c.S[p][q])) return rel::Status::kOverflow;
    variance = (c.Q[p][q] - c.S[p][q] * c.S[p][q] / cnt) / (cnt - 1.0);
    mean = c.S[p][q] / cnt;
    return rel::Status::kOk;
}

RelItemTotal rel_item_total(const RelScale& c, std::int32_t i) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const std::int32_t k = c.k;
    const double fp = k > 2.0 ? (k - 1.0) / (k - 2.0) : sysmis;
    RelItemTotal r;
    r.correlation = r.alpha_deleted = sysmis;
    r.mean_deleted = c.T[3] - c.mean(i);
    r.variance_deleted = c.V[3] - 2.0 * c.w2[i - 1] - c.w3[i - 1];
    r.smc = c.inverse_failed ? sysmis : 1.0 - 1.0 / (c.C(i, i) * c.w3[i - 1]);
    const double vd = r.variance_deleted;
    if (vd > 0.0) {
        r.correlation = c.w2[i - 1] / (c.w1[i - 1] * std::sqrt(vd));
        if (fp != sysmis) r.alpha_deleted = (1.0 - (c.S[3][2] - c.w3[i - 1]) / vd) * fp;
    }
    return r;
}

void RELSTATS(Workspace& ws, quav::View<const double> meansv, quav::View<double> cov, quav::View<double> w1,
              quav::View<double> w2, quav::View<double> w3, std::int32_t m, std::int32_t mp, std::int32_t s, double N,
              std::int32_t f, std::int32_t i0) {
    RelScale c;
    c.ws = &ws;
    c.meansv = meansv;
    c.cov = cov;
    c.w1 = w1;
    c.w2 = w2;
    c.w3 = w3;
    c.m = m;
    c.k = mp;
    c.s = s;
    c.N = N;
    c.f = f;
    c.i0 = i0;
    c.test = rel::opt(rel::kCochran)    ? rel::kTestCochran
             : rel::opt(rel::kFriedman) ? rel::kTestFriedman
                                        : rel::kTestF;
    c.item_total_wanted = rel::stat(rel::kItemTotal);
    c.corr_matrix_wanted = rel::stat(rel::kCorrelations);
    c.corr_wanted = c.corr_matrix_wanted || rel::stat(rel::kSummaryCorrelations);
    c.means_wanted = rel::stat(rel::kScaleStatistics) || rel::stat(rel::kSummaryMeans) ||
                     rel::stat(rel::kItemTotal) || rel::stat(rel::kAnova) || rel::stat(rel::kHotelling);
    c.variances_wanted = rel::stat(rel::kSummaryVariances);
    rel_scale_begin(c, rel::model(s), REL.RELSCSPL[s]);

    if (rel_scale_sums(c) != rel::Status::kOk) {
        ERROR(11991, 1, 2);
        return;
    }
    if (c.corr_matrix_wanted) RELMATPR(ws, cov, m, c.k, s, rel::kCorrelationMatrix, f, i0);
    if (c.inverse_wanted) {
        const rel::Inverse failure = rel_scale_inverse(c);
        if (failure != rel::kInverted) rel_print_inverse_warning(c, failure);
    }
    rel_print_case_count(c);
    if (const std::int32_t p = rel_scale_totals(c); p != 0) {
        rel_bypass_part(p);
        return;
    }

    // The coefficients.
    rel_scale_alpha(c);
    if (rel::stat(rel::kAnova) || c.model == rel::kStrictParallel) rel_anova_compute(c);
    RelSplit sp;
    if ((c.model == rel::kSplit || c.model == rel::kGuttman) && !rel_split_compute(c, sp)) {
        rel_bypass_part(3);
        return;
    }
    RelParallel pm;
    bool parallel_ok = false;
    if (c.model == rel::kStrictParallel || c.model == rel::kParallel) {
        parallel_ok = rel_parallel_compute(c, pm);
        if (!parallel_ok) ERROR(c.message, 1, 2);
    }

    // The tables.
    if (rel::stat(rel::kScaleStatistics)) rel_print_scale_statistics(c);
    if (rel_print_summaries(c) != rel::Status::kOk) {
        ERROR(11991, 1, 2);
        return;
    }
    if (c.item_total_wanted) rel_print_item_total(c);
    if (rel::stat(rel::kAnova)) {
        if (rel::stat(rel::kTukey)) rel_tukey_compute(c);
        rel_print_anova(s, c.anova, c.test, rel::stat(rel::kTukey), true, c.test == rel::kTestFriedman);
    }
    if (rel::stat(rel::kHotelling)) rel_hotelling(c);
    rel_print_coefficients(c, sp, pm, parallel_ok);
}
