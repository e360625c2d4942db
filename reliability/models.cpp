// The model sections of RELSTATS: split-half and Guttman coefficients, the
// parallel and strictly parallel models, the analysis of variance with its
// item-effect tests and Tukey's nonadditivity, and Hotelling's T-squared.
#include <cmath>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/linpack.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/stats.h"
#include "reliability/spearman_brown.h"
#include "reliability/stats.h"

namespace {
// Turns the variances, covariances and means already gathered in RelScale into model statistics,
// then prints them. The analysis of variance fills c.anova, which Tukey's test and the strictly
// parallel model read, so it has to run before both. Hotelling's test overwrites the leading rows
// and columns of c.C, while Guttman's sixth lambda reads the diagonal of c.C, so the lambdas must
// be taken first. The print routines work from the finished results, except that the parallel one
// still derives its chi-square and probability itself.
constexpr double kLn10 = 2.302585092994046;
}

// ---------------------------------------------------------------------------
// Analysis of variance from the variances, covariances and means.

void rel_anova_compute(RelScale& c) {
    RelAnova& a = c.anova;
    const double k = c.k, N = c.N;
    const double S32 = c.S[3][2], S33 = c.S[3][3];
    a.mbar = c.mbar;
    // S32 sums the item variances and S33 the covariances over both triangles, so this is the mean
    // variance less the mean covariance. Both k and k - 1 divide here, so a scale needs at least
    // two items.
    a.msres = (S32 - S33 / (k - 1.0)) / k;
    // A weighted N may be fractional, so the degrees of freedom start from a truncated count while
    // the sums of squares use N as it is. With N = 10.6 and k = 4 they are 9 between people, 3
    // between items, 27 residual, 30 within and 39 in total.
    a.dfbp = std::trunc(N - 1.0);
    a.dfbm = k - 1.0;
    a.dfres = a.dfbp * (k - 1.0);
    a.dfwp = (a.dfbp + 1.0) * (k - 1.0);
    a.dftot = (a.dfbp + 1.0) * k - 1.0;
    a.msbp = S33 / (k - 1.0) + a.msres;
    // msbp is the sum of two terms that can cancel; when QZRDIF holds for them it is set to
    // exactly zero, so no rounding residue is carried into ssbp and the total.
    if (QZRDIF(a.msres, -S33 / (k - 1.0), 1.0)) a.msbp = 0.0;
    a.ssbm = (c.Q[3][1] - c.S[3][1] * c.S[3][1] / k) * N;
    a.msbm = a.ssbm / (k - 1.0);
    a.ssres = a.msres * a.dfres;
    a.ssbp = a.msbp * a.dfbp;
    a.sswp = a.ssres + a.ssbm;
    a.mswp = a.sswp / a.dfwp;
    a.sstot = a.ssbp + a.sswp;
    a.mstot = a.sstot / a.dftot;
    a.stat = 0.0;
    a.sig = 1.0f;
    // The rank and Cochran tests divide the item sum of squares by the within-people mean square
    // and refer it to chi-square on k - 1 degrees of freedom. Otherwise the usual F is formed;
    // with a zero divisor the preset 0 and 1 stand.
    if (c.test != rel::kTestF && a.mswp != 0.0) {
        a.stat = a.ssbm / a.mswp;
        a.sig = SIGCHI(a.stat, c.k - 1);
    } else if (a.msres != 0.0) {
        a.stat = a.msbm / a.msres;
        a.sig = SIGF(a.stat, c.k - 1, a.dfres);
    }
}

// Splits one degree of freedom for nonadditivity off the residual of rel_anova_compute, whose
// ssbp, ssbm, ssres and dfres must already be set.
void rel_tukey_compute(RelScale& c) {
    RelAnova& a = c.anova;
    const double k = c.k, N = c.N;
    double D = 0.0;
    for (std::int32_t i = 1; i <= c.k; ++i) D += (c.w2[i - 1] + c.w3[i - 1]) * (c.mean(i) - c.mbar);
    D = (N - 1.0) * D / k;
    // The sum of squared person effects, ssbp / k, times that of the item effects, ssbm / N. It is
    // zero when either people or items do not differ.
    const double den = a.ssbp * a.ssbm / (N * k);
    if (den == 0.0) {
        // With no effects to multiply there is nothing to split off: the power stays 1 (no
        // transformation), the whole residual becomes the balance, and its mean square is
        // system-missing if no degree of freedom is left.
        a.power = 1.0;
        a.ssnon = 0.0;
        a.ssbal = a.ssres;
        const double df = a.dfres - 1.0;
        a.msbal = df > 0.0 ? a.ssbal / df : CMNGLB.GLBSYSMS;
        a.tstat = 0.0;
        a.tsig = 0.0f;
        return;
    }
    const double B = D / den;
    // With D = 6, den = 12 and a grand mean of 2, B is 0.5, the power is 0 and the nonadditivity
    // sum of squares is 36 / 12 = 3.
    a.power = 1.0 - c.mbar * B;
    a.ssnon = D * D / den;
    rel_tukey_balance(a);
}

// ---------------------------------------------------------------------------
// Hotelling's T-squared on the differences of each item from the last.

RelHotelling rel_hotelling_compute(RelScale& c) {
    const std::int32_t k = c.k, m = c.m;
    const double N = c.N;
    RelHotelling h;
    // Guarantees that df2, the truncated N less k - 1, is at least 1.
    if (std::trunc(N) < k) {
        h.outcome = RelHotelling::kTooFewCases;
        return h;
    }
    const quav::View<double> d = c.w1;
    for (std::int32_t i = 1; i <= k - 1; ++i) {
        d[i - 1] = c.mean(i) - c.mean(k);
        const double t = c.C(i, k) - c.w3[k - 1];
        // The variance is put back from w3 because the diagonal of C may hold something else by
        // now, and the inner loop starts by reading it at j = i.
        c.C(i, i) = c.w3[i - 1];
        for (std::int32_t j = i; j <= k - 1; ++j) {
            // The covariance of two differences: cov(i,j) - cov(j,k) - cov(i,k) + var(k), where t
            // holds the last two terms. Values 3, 1, 2 and 5 give 3 - 1 - (2 - 5) = 5. Column k is
            // never written, so later rows still read original covariances from it.
            c.C(i, j) = c.C(i, j) - c.C(j, k) - t;
            c.C(j, i) = c.C(i, j);
        }
    }
    std::int32_t info = 0;
    YPOFA(c.cov.data(), m, k - 1, info);
    if (info > 0) {
        // After a failed factorization the upper half is copied back from the lower one and the
        // diagonal cleared, so no partial factor stays in C.
        for (std::int32_t i = 1; i <= k - 1; ++i) {
            c.C(i, i) = 0.0;
            for (std::int32_t j = 1; j < i; ++j) c.C(j, i) = c.C(i, j);
        }
        h.outcome = RelHotelling::kSingular;
        return h;
    }
    double det[2] = {0, 0};
    YPODI(c.cov.data(), m, k - 1, det, 1);
    // Exchanges the two triangles, because the quadratic form below reads the inverse only where
    // the row is not less than the column.
    for (std::int32_t i = 1; i <= k - 1; ++i)
        for (std::int32_t j = i + 1; j <= k - 1; ++j) std::swap(c.C(i, j), c.C(j, i));
    double Q = 0.0;
    for (std::int32_t i = 1; i <= k - 1; ++i)
        for (std::int32_t j = 1; j <= k - 1; ++j)
            Q += d[i - 1] * c.C(i > j ? i : j, i > j ? j : i) * d[j - 1];
    h.df2 = std::trunc(N) - (k - 1);
    // For N = 20, k = 4 and a T-squared of 12, F is 17 * 12 / (3 * 19) = 3.58 on 3 and 17 degrees
    // of freedom. F uses N untruncated, df2 does not.
    h.t2 = N * Q;
    h.f = (N - (k - 1)) * h.t2 / ((k - 1.0) * (N - 1.0));
    h.prob = SIGF(h.f, k - 1, h.df2);
    return h;
}

void rel_hotelling_print(const RelScale& c, const RelHotelling& h) {
    quav::BuiltLine<133> line;
    if (h.outcome == RelHotelling::kTooFewCases) {
        DSPLCK(1, 2);
        line.blanks(10).text("Not enough cases to compute ").text("Hotelling's T-Squared.").show(1, 2);
        return;
    }
    if (h.outcome == RelHotelling::kSingular) {
        DSPLCK(1, 2);
        line.blanks(10).text("Hotelling's T-Squared cannot be ").text("computed because of a singular matrix").show(1, 2);
        return;
    }
    // The 4 here and in DSPLCK is the sum of the 3 and 1 given to the two display calls; change
    // them together.
    if (DSPLRM(1) < 4) RELTITLE(c.s);
    quav::PrintLine b;
    b.put(1, "Hotelling's T-Squared =");
    b.real(25, h.t2, 11, 4);
    b.put(44, "F =");
    b.real(48, h.f, 11, 4);
    b.put(66, "Prob. =");
    b.real(74, static_cast<double>(h.prob), 7, 4);
    DSPLCK(1, 4);
    b.display(1, 3, rel::width());
    b.clear();
    b.put(3, "Degrees of Freedom:              Numerator =");
    b.integer(48, c.k - 1, 6);
    b.put(60, "Denominator =");
    b.integer(74, static_cast<std::int64_t>(h.df2), 7);
    b.display(1, 1, rel::width());
}

void rel_hotelling(RelScale& c) { rel_hotelling_print(c, rel_hotelling_compute(c)); }

// ---------------------------------------------------------------------------
// Split-half and Guttman coefficients.

bool rel_split_compute(RelScale& c, RelSplit& out) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const double k = c.k, k1 = c.k1, k2 = c.k2;
    if (c.model == rel::kSplit) {
        // X counts the covariance between the parts twice, once for each triangle, hence the half
        // here and the factor 2 in the Guttman coefficient.
        out.r = 0.5 * c.X / (c.D[1] * c.D[2]);
        // Alpha divides by the item count less one, so a part of a single item has none and gets
        // the system-missing value.
        out.a1 = k1 > 1.0 ? (1.0 - c.S[1][2] / c.V[1]) * k1 / (k1 - 1.0) : sysmis;
        out.a2 = k2 > 1.0 ? (1.0 - c.S[2][2] / c.V[2]) * k2 / (k2 - 1.0) : sysmis;
        out.equal = out.unequal = sysmis;
        const double r = out.r;
        // Both Spearman-Brown values divide by terms that vanish at r = -1; near that point they
        // stay system-missing.
        if (r + 1.0 >= 1e-10) {
            out.equal = 2.0 * r / (1.0 + r);
            // Equal halves with r = 0.6 give w = 0.25, t = 0.16 and a radicand of 0.36. At r = 1 t
            // is zero, so the unequal-length value stays missing while the equal-length one is 1.
            const double p = k1 / k, w = p * (1.0 - p), t = w * (1.0 - r * r);
            const double radicand = (4.0 * t + r * r) * r * r;
            if (radicand < 0.0) return false;
            if (t != 0.0) out.unequal = rel_unequal_spearman_brown(r, radicand);
        }
        out.guttman = 2.0 * c.X / c.V[3];
        return true;
    }
    double* L = out.lambda;
    L[1] = 1.0 - c.S[3][2] / c.V[3];
    L[2] = std::sqrt(k * c.Q[3][3] / (k - 1.0)) / c.V[3] + L[1];
    L[3] = c.alpha;
    L[4] = 2.0 * c.X / c.V[3];
    L[5] = 2.0 * std::sqrt(c.G) / c.V[3] + L[1];
    if (c.inverse_failed) {
        L[6] = sysmis;
    } else {
        double v = c.S[3][2];
        // The reciprocal of an inverse's diagonal element is the item's variance left unexplained
        // by the other items. Adding L[1] cancels S[3][2], leaving 1 less the sum of these over
        // V[3]: with 10, 5 and 25, 0.2 + 0.6 = 0.8.
        for (std::int32_t i = 1; i <= c.k; ++i) v -= 1.0 / c.C(i, i);
        L[6] = v / c.V[3] + L[1];
    }
    return true;
}

void rel_split_print(const RelScale& c, const RelSplit& sp) {
    const std::int32_t W = rel::width();
    quav::PrintLine b;
    if (c.model == rel::kSplit) {
        rel::split_correlation_lines(sp.r, sp.equal, sp.guttman, sp.unequal, W);
        b.clear();
        b.put(1, "Alpha for part 1 =");
        rel::real_or(b, 29, sp.a1, 8, 4, "   .    ");
        b.put(42, "Alpha for part 2 =");
        rel::real_or(b, 73, sp.a2, 8, 4, "   .    ");
        b.display(1, 2, W);
        quav::BuiltLine<133>().integer(c.k1, 3).text(" items in part 1").blanks(22).integer(c.k2, 3).text(" items in part 2").show(1, 2);
        return;
    }
    DSPLST(1, 2, " ", 1);
    for (int line = 0; line < 2; ++line) {
        b.clear();
        std::int32_t col = 1;
        for (int j = 1 + 3 * line; j <= 3 + 3 * line; ++j) {
            b.put(col, "   Lambda ");
            b.integer(col + 10, j, 1);
            b.put(col + 11, " =");
            // A missing alpha blanks all six lambdas, not only the third, which is a copy of it.
            if (rel::sysmis(c.alpha) || rel::sysmis(sp.lambda[j])) b.put(col + 13, "  .    ");
            else b.real(col + 13, sp.lambda[j], 7, 4);
            col += 21;
        }
        b.display(1, 1, W);
    }
}

// ---------------------------------------------------------------------------
// Parallel and strictly parallel models.

bool rel_parallel_compute(RelScale& c, RelParallel& pm) {
    const double k = c.k, N = c.N;
    pm.vbar = c.S[3][2] / k;
    pm.cbar = c.S[3][3] / ((k - 1.0) * k);
    pm.rho = pm.cbar / pm.vbar;
    // The constrained log determinant needs log(1 - rho), which does not exist from 1 up, so the
    // model is refused with a message number left in c.
    if (pm.rho >= 1.0) {
        c.message = 11938;
        return false;
    }
    // Log determinant of a matrix with one common variance and one common covariance. For k = 3,
    // variance 2 and rho 0.5 the determinant is 8 * 0.25 * 2 = 4.
    pm.Lc = k * std::log(pm.vbar) + (k - 1.0) * std::log(1.0 - pm.rho) + std::log((k - 1.0) * pm.rho + 1.0);
    const std::int32_t ki = c.k;
    if (c.model == rel::kStrictParallel) {
        const double vm = c.Q[3][1] / k - c.mbar * c.mbar;
        pm.common = pm.vbar + vm;
        pm.corr = (pm.vbar * pm.rho - vm / (k - 1.0)) / pm.common;
        const double u = k * vm / (k - 1.0), e = (1.0 - pm.rho) * pm.vbar;
        // Equal means are part of this model, so the spread of the item means, u, is added to the
        // error part e in k - 1 of the factors of the determinant.
        pm.Lc -= (k - 1.0) * std::log(e / (e + u));
        pm.reliability = k * pm.corr / ((k - 1.0) * pm.corr + 1.0);
        pm.unbiased = ((N - 3.0) * pm.reliability + 3.0) / N;
        // Means, variances and covariances less the three fitted parameters: k = 4 gives 14 - 3 =
        // 11. One of k and k + 3 is even, so the division is exact. The parallel model ignores the
        // means and gives 10 - 2 = 8.
        pm.df = ki * (ki + 3) / 2 - 3;
        pm.error = c.anova.mswp;
        pm.truev = pm.common - pm.error;
    } else {
        pm.truev = pm.cbar;
        pm.corr = pm.rho;
        pm.error = pm.vbar - pm.cbar;
        pm.common = pm.vbar;
        pm.reliability = c.alpha;
        pm.unbiased = ((N - 3.0) * c.alpha + 2.0) / (N - 1.0);
        pm.df = ki * (ki + 1) / 2 - 2;
    }
    return true;
}

void rel_parallel_print(const RelScale& c, const RelParallel& pm) {
    const std::int32_t W = rel::width();
    const double k = c.k, N = c.N;
    // A constrained matrix that is not positive definite has no logarithm:
    // the test is then left undefined, like one on a failed inverse.
    const bool undefined = c.inverse_failed || !std::isfinite(pm.Lc);
    const double Lu = c.inverse_failed ? 0.0 : c.logdet;
    double chi = -(Lu - pm.Lc) * (N - 1.0);
    // Small-sample correction to the chi-square. For k = 4, 8 degrees of freedom and N = 30 it is
    // 500 / 288 / 29 = 0.06, so the statistic shrinks by about 6 percent.
    const double corr = k * (k + 1.0) * (k + 1.0) * (2.0 * k - 3.0) / (12.0 * (k - 1.0) * pm.df) / (N - 1.0);
    chi = (1.0 - corr) * chi;
    if (DSPLRM(1) < 19) RELTITLE(c.s);
    // The 19 covers the lines up to the unbiased estimate; the common mean of the strict model is
    // extra and makes its own DSPLCK call.
    DSPLCK(1, 19);
    quav::PrintLine b;
    b.put(7, "Test for Goodness of Fit of Model ");
    b.put(41, c.model == rel::kStrictParallel ? "Strictly" : "        ");
    b.put(50, "Parallel");
    b.display(1, 3, W);
    b.clear();
    b.put(7, "Chi-square =");
    if (undefined) b.put(19, "         .    ");
    else b.real(19, chi, 14, 4);
    b.put(39, "Degrees of Freedom =");
    b.integer(59, pm.df, 9);
    b.display(1, 2, W);
    b.clear();
    b.put(7, "Log of determinant of unconstrained matrix =");
    if (c.inverse_failed) b.put(51, "        .      ");
    else b.real(51, Lu, 15, 6);
    b.display(1, 1, W);
    b.clear();
    b.put(7, "Log of determinant of constrained matrix   =");
    if (undefined) b.put(51, "        .      ");
    else b.real(51, pm.Lc, 15, 6);
    b.display(1, 1, W);
    b.clear();
    b.put(7, "Probability = ");
    if (undefined) b.put(21, "  .    ");
    else b.real(21, static_cast<double>(SIGCHI(chi, pm.df)), 7, 4);
    b.display(1, 1, W);

    quav::BuiltLine<133> line;
    line.blanks(10).text("Parameter Estimates").show(1, 3);
    DSPLST(1, 1, " ", 1);
    if (c.model == rel::kStrictParallel) {
        DSPLCK(1, 1);
        line.begin().blanks(6).text("Estimated common mean     = ").real(c.mbar, 12, 4).show(1, 1);
    }
    if (pm.truev < 0.0) ERROR(11993, 1, 1);
    line.begin().blanks(6).text("Estimated common variance = ").real(pm.common, 12, 4).show(1, 1);
    line.begin().blanks(15).text("  Error variance = ").real(pm.error, 12, 4).show(1, 1);
    line.begin().blanks(15).text("   True variance = ").real(pm.truev, 12, 4).show(1, 1);
    line.begin().blanks(6).text("Estimated common inter-item correlation = ").real(pm.corr, 9, 4).show(1, 1);
    b.clear();
    b.put(7, "Estimated reliability of scale   =");
    if (rel::sysmis(c.alpha)) b.put(41, "  .    ");
    else b.real(41, pm.reliability, 7, 4);
    b.display(1, 2, W);
    b.clear();
    b.put(7, "Unbiased estimate of reliability =");
    if (rel::sysmis(c.alpha)) b.put(41, "  .    ");
    else b.real(41, pm.unbiased, 7, 4);
    b.display(1, 1, W);
}
