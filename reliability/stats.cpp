// RELSTATS: every statistic of one scale under method 2, from the scale's
// covariance matrix, the item means and the number of cases, in fixed
// sections: accumulations, the correlation matrix, the inverse, the case
// count, the part totals, the computed coefficients, then the tables.
//
// The matrix is worked in place: the lower triangle carries correlations and
// later the inverse while the upper triangle keeps the covariances; the
// item variances are parked in W3.
#include <cmath>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/linpack.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/stats.h"

namespace {

constexpr double kHuge = 1.34e+154;
constexpr double kLn10 = 2.302585092994046;

// Also true for a value that is not a number (sums that overflowed).
bool overflow(double x) {
    if (!(std::fabs(x) <= kHuge)) {
        ERROR(11991, 1, 2);
        return true;
    }
    return false;
}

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

void item_total_heading() {
    rel::Line line;
    line.add("Item-total Statistics").show(1, 3);
    line.begin().blanks(15).add("Scale").blanks(10).add("Scale").blanks(6).add("Corrected").show(1, 2);
    line.begin().blanks(15).add("Mean         Variance       Item-         ").add("Squared          Alpha").show(1, 1);
    line.begin().blanks(14).add("if Item        if Item       Total        ").add(" Multiple        if Item").show(1, 1);
    line.begin().blanks(14).add("Deleted        Deleted    Correlation    ").add("Correlation       Deleted").show(1, 1);
    DSPLST(1, 1, " ", 1);
}

}  // namespace

void rel_bypass_part(std::int32_t p) {
    static constexpr const char* kLabel[4] = {"", "Part 1  ", "Part 2  ", "Scale   "};
    DSPLCK(2, 3);
    rel::Buffer b;
    b.put(6, kLabel[p]);
    b.put(14, " has zero variance or zero variables.");
    b.show(2, 2, rel::width());
    b.clear();
    b.put(6, "Bypassing further ");
    b.put(24, "processing of this scale.");
    b.show(2, 1, rel::width());
}

void RELSTATS(Workspace& ws, const double* meansv, double* cov, double* w1, double* w2, double* w3, std::int32_t m,
              std::int32_t mp, std::int32_t s, double N, std::int32_t f, std::int32_t i0) {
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
    c.model = rel::model(s);
    c.whole = rel::is_whole_scale(c.model);
    c.k2 = c.whole ? 0 : REL.RELSCSPL[s];
    c.k1 = c.whole ? c.k : c.k - c.k2;
    c.test = rel::opt(rel::kCochran) ? rel::kTestCochran : rel::opt(rel::kFriedman) ? rel::kTestFriedman : rel::kTestF;
    const std::int32_t k = c.k;
    const std::int32_t W = rel::width();
    const double sysmis = CMNGLB.GLBSYSMS;
    const bool inverse_wanted = c.model > rel::kSplit || rel::stat(rel::kItemTotal);
    const bool corr_wanted = rel::stat(rel::kCorrelations) || rel::stat(rel::kSummaryCorrelations) || c.model == rel::kAlpha;
    const bool means_wanted = rel::stat(rel::kScaleStatistics) || rel::stat(rel::kSummaryMeans) || rel::stat(rel::kItemTotal) || rel::stat(rel::kAnova) || rel::stat(rel::kHotelling) ||
                              c.model == rel::kStrictParallel;
    for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 4; ++q) {
            c.L[p][q] = CMNMCH.MCHBIG;
            c.H[p][q] = CMNMCH.MCHNEGBG;
        }
    const int first_part = c.whole ? 3 : 1, last_item_part = c.whole ? 3 : 2;

    // 1. Items (kinds 1 and 2).
    for (int p = first_part; p <= last_item_part; ++p) {
        std::int32_t a, b;
        part_items(c, p, a, b);
        for (std::int32_t i = a; i <= b; ++i) {
            w2[i - 1] = 0.0;
            w3[i - 1] = 0.0;
            if (means_wanted) {
                const double x = c.mean(i);
                if (overflow(x)) return;
                c.S[p][1] += x;
                c.Q[p][1] += x * x;
                track(c, p, 1, x);
            }
            const double v = c.C(i, i);
            c.S[p][2] += v;
            if (rel::stat(rel::kSummaryVariances)) {
                if (overflow(v)) return;
                c.Q[p][2] += v * v;
                track(c, p, 2, v);
            }
        }
    }
    // 2. Pairs (kinds 3 and 4).
    bool over = false;
    for (int p = first_part; p <= 3 && !over; ++p)
        for_pairs(c, p, [&](std::int32_t i, std::int32_t j) {
            if (over) return;
            const double y = c.C(i, j);
            if (overflow(y)) {
                over = true;
                return;
            }
            const double y2 = y * y;
            if (corr_wanted) c.C(i, j) = y / (w1[i - 1] * w1[j - 1]);
            w2[i - 1] += y;
            w2[j - 1] += y;
            w3[i - 1] += y2;
            w3[j - 1] += y2;
            track(c, p, 3, y);
            c.S[p][3] += 2.0 * y;
            c.Q[p][3] += 2.0 * y2;
        });
    if (over) return;
    if (corr_wanted)
        for (int p = first_part; p <= 3; ++p)
            for_pairs(c, p, [&](std::int32_t i, std::int32_t j) {
                const double y = c.C(i, j);
                track(c, p, 4, y);
                c.S[p][4] += 2.0 * y;
                c.Q[p][4] += 2.0 * y * y;
            });
    // 3. Diagonal, and the correlation matrix.
    for (std::int32_t i = 1; i <= k; ++i) {
        const double v = c.C(i, i);
        if (rel::stat(rel::kCorrelations)) c.C(i, i) = 1.0;
        if (w3[i - 1] > c.G) c.G = w3[i - 1];
        w3[i - 1] = v;
    }
    if (rel::stat(rel::kCorrelations)) RELMATPR(ws, cov, m, k, s, rel::kCorrelationMatrix, f, i0);

    // 4. The inverse.
    if (inverse_wanted) {
        if (corr_wanted)
            for (std::int32_t i = 1; i <= k; ++i) {
                c.C(i, i) = w3[i - 1];
                for (std::int32_t j = 1; j < i; ++j) c.C(i, j) = c.C(j, i);
            }
        std::int32_t info = 0;
        YPOFA(cov, m, k, info);
        int failure = info > 0 ? 1 : 0;
        if (!failure) {
            YPODI(cov, m, k, c.det, 11);
            if (c.det[1] < -12.0) failure = 2;
        }
        if (!failure) {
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
            rel::Buffer b;
            DSPLCK(1, 5);
            if (failure == 1) {
                b.put(1, " * * * Warning * * * Determinant of matrix is zero");
            } else {
                b.put(1, " * * * Warning * * * Determinant of matrix is close to zero:");
                b.real(63, 10, 4, c.det[0] * std::pow(10.0, c.det[1]), 0.0001);
            }
            b.show(1, 2, W);
            b.clear();
            b.put(8, "Statistics based on inverse matrix for scale ");
            b.put8(53, REL.RELSCNAM[s]);
            b.show(1, 2, W);
            b.clear();
            b.put(8, "are meaningless and printed as   . ");
            b.show(1, 1, W);
        }
    }

    // 5. Case count.
    {
        const int per_table = c.whole ? 3 : 5;
        int tables = 0;
        for (int j = rel::kScaleStatistics; j <= rel::kSummaryCorrelations; ++j)
            tables += rel::stat(static_cast<rel::Statistic>(j)) ? 1 : 0;
        if (DSPLRM(1) <= 5 + per_table * tables) RELTITLE(s);
        DSPLCK(1, 2);
        rel::Line().blanks(8).add("N of Cases = ").real(N, 11, 1).show(1, 2);
    }

    // 6. Part totals.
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
        if (c.V[p] > 0.0) {
            c.D[p] = std::sqrt(c.V[p]);
        } else {
            rel_bypass_part(p);
            return;
        }
    }
    c.mbar = c.T[3] / k;

    // 7. The coefficients.
    c.alpha = c.V[3] > 1e-10 ? (1.0 - c.S[3][2] / c.V[3]) * k / (k - 1.0) : sysmis;
    if (c.model == rel::kAlpha)
        c.std_alpha = k + c.S[3][4] >= 1e-10 ? k * c.S[3][4] / ((k + c.S[3][4]) * (k - 1.0)) : sysmis;
    if (rel::stat(rel::kAnova) || c.model == rel::kStrictParallel) rel_anova_compute(c);
    RelSplit sp;
    if ((c.model == rel::kSplit || c.model == rel::kGuttman) && !rel_split_compute(c, sp)) return;
    RelParallel pm;
    bool parallel_ok = false;
    if (c.model == rel::kStrictParallel || c.model == rel::kParallel) parallel_ok = rel_parallel_compute(c, pm);

    // 8. Scale statistics.
    static constexpr const char* kPart[4] = {"", "Part 1  ", "Part 2  ", "Scale   "};
    if (rel::stat(rel::kScaleStatistics)) {
        DSPLCK(1, 3);
        rel::Line line;
        line.blanks(51).add("N of").show(1, 2);
        line.begin().add("Statistics for").blanks(7).add("Mean").blanks(3).add("Variance").blanks(4).add("Std Dev");
        line.blanks(2).add("Variables").show(1, 1);
        for (int p = first_part; p <= 3; ++p) {
            rel::Buffer b;
            b.put(7, kPart[p]);
            b.real(16, 10, 4, c.T[p]);
            b.real(27, 10, 4, c.V[p]);
            b.real(38, 10, 4, c.D[p]);
            if (!b.integer(54, 5, c.part_count(p))) ERROR(11933, 1, 1);
            DSPLCK(1, 1);
            b.show(1, 1, W);
        }
    }

    // 9. Summary tables.
    static constexpr const char* kKind[5] = {"", "Means", "Variances", "Covariances", "Correlations"};
    for (int q = 1; q <= 4; ++q) {
        if (!rel::stat(rel::summary_statistic(q))) continue;
        rel::Buffer b;
        DSPLCK(1, 1);
        DSPLST(1, 1, b.text, 0);
        if (q >= 3) {
            b.put(1, "Inter-item");
            DSPLCK(1, 1);
            b.show(1, 1, W);
            b.clear();
        }
        if (q <= 2) {
            b.put(1, "Item");
            b.put(6, kKind[q]);
        } else {
            b.put(1, kKind[q]);
        }
        b.put(22, "Mean");
        b.put(30, "Minimum");
        b.put(41, "Maximum");
        b.put(54, "Range");
        b.put(63, "Max/Min");
        b.put(73, "Variance");
        DSPLCK(1, 1);
        b.show(1, 1, W);
        for (int p = first_part; p <= 3; ++p) {
            double cnt = c.part_count(p);
            double variance, mean;
            if (cnt <= 1.0) {
                c.Q[p][q] = 0.0;
                variance = 0.0;
                mean = c.S[p][q];
            } else {
                if (q >= 3) cnt = cnt * (cnt - 1.0);
                if (overflow(c.S[p][q])) return;
                variance = (c.Q[p][q] - c.S[p][q] * c.S[p][q] / cnt) / (cnt - 1.0);
                mean = c.S[p][q] / cnt;
            }
            const bool single = (p == 1 && c.k1 == 1) || (p == 2 && c.k2 == 1);
            b.clear();
            if (!c.whole) b.put(7, kPart[p]);
            b.real(16, 10, 4, mean);
            if (single) {
                for (std::int32_t col : {27, 38, 49, 60}) b.put(col, "     .    ");
            } else {
                const double range = c.H[p][q] - c.L[p][q];
                const double ratio = c.L[p][q] == 0.0 ? 1e+20 : c.H[p][q] / c.L[p][q];
                b.real(27, 10, 4, c.L[p][q]);
                b.real(38, 10, 4, c.H[p][q]);
                b.real(49, 10, 4, range);
                b.real(60, 10, 4, ratio);
            }
            b.real(71, 10, 4, variance);
            DSPLCK(1, 1);
            b.show(1, 1, W);
        }
    }

    // 10. Item-total statistics.
    if (rel::stat(rel::kItemTotal)) {
        if (k + 9 > DSPLRM(1)) RELTITLE(s);
        DSPLCK(1, 9);
        item_total_heading();
        const double fp = k > 2.0 ? (k - 1.0) / (k - 2.0) : sysmis;
        double smc = sysmis;
        for (std::int32_t i = 1; i <= k; ++i) {
            if (DSPLRM(1) < 1) {
                RELTITLE(s);
                DSPLCK(1, 9);
                item_total_heading();
            }
            const double mdel = c.T[3] - c.mean(i);
            const double vd = c.V[3] - 2.0 * w2[i - 1] - w3[i - 1];
            if (!c.inverse_failed) smc = 1.0 - 1.0 / (c.C(i, i) * w3[i - 1]);
            double corr = sysmis, adel = sysmis;
            if (vd > 0.0) {
                corr = w2[i - 1] / (w1[i - 1] * std::sqrt(vd));
                if (fp != sysmis) adel = (1.0 - (c.S[3][2] - w3[i - 1]) / vd) * fp;
            }
            DICGET(c.variable(i), ws);
            rel::Buffer b;
            b.put8(1, CMADIC.ADICNAME);
            b.real(10, 12, 4, mdel);
            b.real(23, 14, 4, vd);
            b.real_or(39, 11, 4, corr, "      .    ");
            b.real_or(51, 13, 4, smc, "        .    ");
            b.real_or(66, 14, 4, adel, "         .    ");
            DSPLCK(1, 1);
            b.show(1, 1, W);
        }
    }

    // 11. Analysis of variance.
    if (rel::stat(rel::kAnova)) {
        if (rel::stat(rel::kTukey)) rel_tukey_compute(c);
        rel_print_anova(s, c.anova, c.test, rel::stat(rel::kTukey), true, c.test == rel::kTestFriedman);
    }
    // 12. Hotelling's T-squared.
    if (rel::stat(rel::kHotelling)) rel_hotelling(c);

    // 13. The model's coefficients.
    if (c.model <= rel::kGuttman) {
        if (DSPLRM(1) < 10) RELTITLE(s);
        DSPLCK(1, 10);
        DSPLST(1, 2, " ", 1);
        rel::Line().add("Reliability Coefficients   ").integer(k, 3).add(" items").show(1, 2);
        if (c.model == rel::kAlpha) {
            rel::Buffer b;
            b.put(1, "Alpha =");
            b.real_or(8, 8, 4, c.alpha, "   .    ");
            b.put(27, "Standardized item alpha =");
            b.real_or(52, 8, 4, c.std_alpha, "   .    ");
            b.show(1, 2, W);
            DSPLST(1, 3, " ", 1);
            DSPLST(1, 2, " ", 1);
        } else {
            rel_split_print(c, sp);
        }
    } else if ((c.model == rel::kStrictParallel || c.model == rel::kParallel) && parallel_ok) {
        rel_parallel_print(c, pm);
    }
}
