// RELSVST: the statistics of one scale under method 1, from the sums of the
// case pass: item descriptives, scale statistics, item-total statistics, the
// analysis of variance with Tukey's test, and alpha or the split-half
// coefficients.  No covariance matrix is formed.  The kernels here compute
// and print nothing; RELSVST reports and calls the printers
// (print_saver.cpp).
#include <cmath>

#include "host/blocks.h"
#include "host/messages.h"
#include "host/stats.h"
#include "reliability/saver.h"
#include "reliability/spearman_brown.h"

namespace {

// The largest mean or variance worked with (the covariance method's bound).
constexpr double kHuge = 1.34e+154;

}  // namespace

// Gives the statistics of one scale in a fixed order: begin clears the record, check tests for
// overflow, items adds up means and variances, parts turns them into part variances, and the
// remaining kernels read the result. The item means and variances live in the shared sums, not in
// the record, so they hold until the next scale's items are worked out. The record keeps a pointer
// to the sums, which must outlive it. N must be at least 2 and m at least 2, as RELSAVER ensures.
void rel_saver_begin(RelSaverScale& c, const RelSums& sums, std::int32_t s, std::int32_t m, std::int32_t i0off,
                     std::int32_t voff, double N) {
    c = RelSaverScale{};
    c.sums = &sums;
    c.s = s;
    c.m = m;
    c.i0off = i0off;
    c.voff = voff;
    c.N = N;
    c.split = rel::model(s) == rel::kSplit;
    c.k2 = REL.RELSCSPL[s];
    // Part 1 is the first k1 items, part 2 the rest: 7 items with 3 in part 2 leave 4 in part 1.
    c.k1 = m - c.k2;
}

rel::Status rel_saver_check(const RelSaverScale& c) {
    // A mean or variance beyond what the sums can carry (their squares
    // overflow) stops the scale before anything is printed, as under the
    // covariance method; the comparison also catches a sum that overflowed.
    const RelSums& sums = *c.sums;
    for (std::int32_t i = 1; i <= c.m; ++i) {
        const std::int32_t p = c.position(i);
        // Positions count from 1 and the views from 0, hence the - 1.
        const double vs = sums.vsum[c.voff + p - 1], vq = sums.vssq[c.voff + p - 1];
        // Values 1, 2, 3 give vs = 6 and vq = 14, so the mean is 2 and the variance (14 - 12) / 2
        // = 1.
        const double mi = vs / c.N, vi = (vq - vs * mi) / (c.N - 1.0);
        // Written as a negated <= so that a NaN, for which every ordered comparison is false, also
        // counts as overflow.
        if (!(std::fabs(mi) <= kHuge) || !(std::fabs(vi) <= kHuge)) return rel::Status::kOverflow;
    }
    return rel::Status::kOk;
}

// Adds onto the totals in c, so it must run once after rel_saver_begin; a second run would double
// them.
void rel_saver_items(RelSaverScale& c, bool tukey) {
    const RelSums& sums = *c.sums;
    for (std::int32_t i = 1; i <= c.m; ++i) {
        const std::int32_t p = c.position(i);
        const double vs = sums.vsum[c.voff + p - 1], vq = sums.vssq[c.voff + p - 1];
        const double mi = vs / c.N;
        const double vi = (vq - vs * mi) / (c.N - 1.0);
        // Also takes in a variance that rounding made slightly negative. The stored zero later
        // keeps the item's correlation from dividing by zero.
        if (vi <= 1e-20) {
            c.zero = true;
            sums.work[i - 1] = 0.0;
        } else {
            sums.work[i - 1] = vi;
        }
        sums.itval[i - 1] = mi;
        const int part = !c.split ? 0 : (i <= c.k1 ? 1 : 2);
        // Each item counts toward the scale and, in a split, toward its own part: with k1 = 3,
        // item 4 adds to slots 3 and 2.
        for (int q : {3, part}) {
            if (q == 0) continue;
            c.T[q] += mi;
            c.sq[q] += mi * mi;
            c.U[q] += vi;
        }
        c.allsum += vq;
        if (tukey) {
            c.itsum_sum += sums.itsum[c.i0off + i - 1];
            c.itsum_mean += sums.itsum[c.i0off + i - 1] * mi;
        }
    }
}

// Needs T from rel_saver_items: the sum of the item means is the mean of the totals. Totals 4, 6,
// 8 have squares summing to 116, so the variance is (116 - 3 * 36) / 2 = 4 and the deviation 2.
void rel_saver_parts(RelSaverScale& c) {
    const RelSums& sums = *c.sums;
    const double N = c.N;
    c.Vp[3] = (sums.scssq[c.s - 1] - N * c.T[3] * c.T[3]) / (N - 1.0);
    if (c.split) {
        c.Vp[1] = (sums.p1ssq[c.s - 1] - N * c.T[1] * c.T[1]) / (N - 1.0);
        c.Vp[2] = (sums.p2ssq[c.s - 1] - N * c.T[2] * c.T[2]) / (N - 1.0);
    }
    for (int p = c.split ? 1 : 3; p <= 3; ++p) {
        if (c.Vp[p] <= 1e-08) {
            c.bypass = true;
            c.D[p] = 0.0;
        } else {
            c.D[p] = std::sqrt(c.Vp[p]);
        }
    }
}

// Takes the item out of the scale algebraically, without another pass over the cases. cxt / (N -
// 1) is the covariance of the item with the full total.
RelSaverItemTotal rel_saver_item_total(const RelSaverScale& c, std::int32_t i) {
    const RelSums& sums = *c.sums;
    const double N = c.N, m = c.m;
    const double vs = sums.vsum[c.voff + c.position(i) - 1];
    const double cxt = sums.itsum[c.i0off + i - 1] - vs * c.T[3];
    const double wi = c.variance(i);
    RelSaverItemTotal r;
    r.mean_deleted = c.T[3] - c.mean(i);
    // Variance of the total less the item: with item variance 1, covariance 2 and total variance 9
    // it is 1 - 4 + 9 = 6.
    const double vd = wi - 2.0 * cxt / (N - 1.0) + c.Vp[3];
    r.variance_deleted = vd;
    r.alpha_deleted = CMNGLB.GLBSYSMS;
    // Alpha of the m - 1 items left, which needs at least two of them. With m = 4, remaining
    // variances summing to 5 and vd = 10 it is (1 - 0.5) * 3 / 2 = 0.75. Otherwise it stays
    // system-missing.
    if (m > 2 && vd > 0.0) r.alpha_deleted = (1.0 - (c.U[3] - wi) / vd) * (m - 1.0) / (m - 2.0);
    // The item's own variance is taken from the covariance, so it is not correlated with itself:
    // (2 - 1) / sqrt(6 * 1) = 0.41 for the figures above. Without variance the correlation stays
    // 0, not system-missing.
    if (wi > 0.0 && vd > 0.0) r.correlation = ((cxt - wi * (N - 1.0)) / (N - 1.0)) / (std::sqrt(vd) * std::sqrt(wi));
    return r;
}

RelAnova rel_saver_anova(const RelSaverScale& c, bool cochran, bool tukey) {
    const RelSums& sums = *c.sums;
    const double sysmis = CMNGLB.GLBSYSMS;
    const double N = c.N;
    const std::int32_t m = c.m;
    RelAnova a;
    const double Tt = c.T[3];
    a.mbar = Tt / m;
    // Correction term for the grand mean. Two cases (1, 2) and (3, 6) give T = 6 and CT = 36, then
    // between people 9, between items 4, total 14, within people 5 and residual 1.
    const double CT = N * Tt * Tt / m;
    a.ssbp = sums.scssq[c.s - 1] / m - CT;
    a.ssbm = N * c.sq[3] - CT;
    a.sstot = c.allsum - CT;
    a.sswp = c.allsum - sums.scssq[c.s - 1] / m;
    a.ssres = a.sswp - a.ssbm;
    a.dfbp = N - 1.0;
    a.dfwp = N * (m - 1.0);
    a.dfbm = m - 1.0;
    a.dfres = (m - 1.0) * (N - 1.0);
    a.dftot = N * m - 1.0;
    a.msbp = a.ssbp / a.dfbp;
    a.mswp = a.sswp / a.dfwp;
    a.msbm = a.ssbm / a.dfbm;
    a.msres = a.ssres / a.dfres;
    a.mstot = a.sstot / a.dftot;
    // For the same two cases F is 4 / 1 = 4, while Cochran's Q, the other branch, is 4 / 2.5 = 1.6
    // on m - 1 degrees of freedom.
    if (!cochran && a.msres >= 1e-08) {
        a.stat = a.msbm / a.msres;
        a.sig = SIGF(a.stat, m - 1, a.dfres);
    } else if (a.mswp >= 1e-08) {
        a.stat = a.ssbm / a.mswp;
        a.sig = SIGCHI(a.stat, m - 1);
    }
    // The item-by-total sums used below are gathered just when Tukey's test is requested.
    if (!tukey) return a;
    a.ssnon = 0.0;
    a.power = 1.0;
    // Without spread between people or between items the quotients would divide by zero, so the
    // defaults of 0 and power 1 stand.
    if (a.ssbp != 0.0 && a.ssbm != 0.0) {
        // Sum of each value times its person's and its item's deviation from the grand mean. The
        // two cases above give 150 - 135 - 12 = 3, hence power 0 and a nonadditivity sum of
        // squares of 1, the whole residual.
        const double P = c.itsum_mean / m - c.itsum_sum / m * a.mbar - a.ssbm * a.mbar;
        a.power = 1.0 - (Tt / a.ssbm) * (P / a.ssbp) * N;
        a.ssnon = (P / a.ssbp) * (P / a.ssbm) * N * m;
    }
    rel_tukey_balance(a);
    if (a.msbal != sysmis) {
        // This method tests only the sign of the balance mean square.
        a.tstat = 0.0;
        a.tsig = 1.0f;
        if (a.msbal > 0.0) {
            a.tstat = a.ssnon / a.msbal;
            a.tsig = SIGF(a.tstat, 1, a.dfres - 1.0);
        }
    }
    return a;
}

// Divides by the part variances and deviations, so it must not run for a scale with bypass set.
RelSaverCoefficients rel_saver_coefficients(const RelSaverScale& c) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const std::int32_t m = c.m, k1 = c.k1, k2 = c.k2;
    RelSaverCoefficients out;
    if (!c.split) {
        out.alpha = (1.0 - c.U[3] / c.Vp[3]) * m / (m - 1.0);
        return out;
    }
    // The excess of the total variance over the parts is twice their covariance. Variances 7, 4
    // and 1 give y = 2, r = 1 / (2 * 1) = 0.5, equal-length 0.667 and Guttman 4 / 7 = 0.571.
    const double y = c.Vp[3] - c.Vp[1] - c.Vp[2];
    const double r = 0.5 * y / (c.D[1] * c.D[2]);
    out.r = r;
    // r = -1 would make the divisor zero, so the coefficient is then system-missing.
    out.equal = r + 1.0 >= 1e-10 ? 2.0 * r / (r + 1.0) : sysmis;
    out.unequal = sysmis;
    // At r = 1 the term t below is zero, so the value 1 is set directly.
    if (r == 1.0) {
        out.unequal = 1.0;
    } else {
        const double pp = static_cast<double>(k1) / m;
        const double t = pp * (1.0 - pp) * (1.0 - r * r);
        const double radicand = (4.0 * t + r * r) * r * r;
        // A negative radicand (|r| above 1 by rounding) leaves it undefined.
        if (t != 0.0 && radicand >= 0.0) out.unequal = rel_unequal_spearman_brown(r, radicand);
    }
    out.guttman = 2.0 * y / c.Vp[3];
    // A part of one item has no alpha, as k1 - 1 would be zero; it keeps the initial 1.0.
    if (k1 > 1) out.a1 = (1.0 - c.U[1] / c.Vp[1]) * k1 / (k1 - 1.0);
    if (k2 > 1) out.a2 = (1.0 - c.U[2] / c.Vp[2]) * k2 / (k2 - 1.0);
    return out;
}

void RELSVST(Workspace& ws, const RelSums& sums, std::int32_t s, std::int32_t m, std::int32_t i0off,
             std::int32_t voff, double N) {
    const bool tukey = rel::stat(rel::kTukey);
    RelSaverScale c;
    rel_saver_begin(c, sums, s, m, i0off, voff, N);
    if (rel_saver_check(c) != rel::Status::kOk) {
        ERROR(11991, 1, 2);
        return;
    }
    rel_saver_items(c, tukey);
    if (rel::stat(rel::kDescriptives)) rel_saver_print_descriptives(ws, c);
    // Zero-variance items stay in every sum; a warning says so.
    if (c.zero) rel_saver_print_zero_items(c);
    rel_saver_parts(c);
    if (c.bypass) rel_saver_print_bypass(c);
    // A bypassed scale shows this table even when not requested, so the reader sees which variance
    // is lacking.
    if (rel::stat(rel::kScaleStatistics) || c.bypass) rel_saver_print_scale(c);
    // Later steps divide by the variances and deviations just found too small.
    if (c.bypass) return;
    if (rel::stat(rel::kItemTotal)) rel_saver_print_item_total(ws, c);
    if (rel::stat(rel::kAnova)) {
        const bool cochran = rel::opt(rel::kCochran);
        rel_print_anova(s, rel_saver_anova(c, cochran, tukey), cochran ? rel::kTestCochran : rel::kTestF, tukey,
                        false, false);
    }
    rel_saver_print_coefficients(c, rel_saver_coefficients(c));
}
