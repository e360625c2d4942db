// The statistics of one scale under method 1, from the sums of the case
// pass: item descriptives, scale statistics, item-total statistics, the
// analysis of variance with Tukey's test, and alpha or the split-half
// coefficients.  No covariance matrix is formed.
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/stats.h"
#include "reliability/anova.h"
#include "reliability/data.h"
#include "reliability/spearman_brown.h"

namespace {

// The largest mean or variance worked with (the covariance method's bound).
constexpr double kHuge = 1.34e+154;

void scale_heading() {
    rel::Line line;
    line.blanks(51).add("N of").show(1, 2);
    line.begin().add("Statistics for       Mean   Variance    ").add("Std Dev  Variables").show(1, 1);
}

void item_total_heading() {
    rel::Line line;
    line.add("Item-total Statistics").show(1, 3);
    line.begin().blanks(15).add("Scale          Scale      Corrected").show(1, 2);
    line.begin().blanks(15).add("Mean         Variance       Item-").add("            Alpha").show(1, 1);
    line.begin().blanks(14).add("if Item        if Item       Total").add("           if Item").show(1, 1);
    line.begin().blanks(14).add("Deleted        Deleted    ").add("Correlation        Deleted").show(1, 1);
    DSPLST(1, 1, " ", 1);
}

void descriptives_heading() {
    rel::Line().blanks(29).add("Mean        Std Dev       Cases").show(1, 2);
    DSPLST(1, 1, " ", 1);
}

}  // namespace

void RELSVST(Workspace& ws, const RelSums& sums, std::int32_t s, std::int32_t m, std::int32_t i0off,
             std::int32_t voff, double N) {
    const std::int32_t W = rel::width();
    const double sysmis = CMNGLB.GLBSYSMS;
    const bool split = rel::model(s) == rel::kSplit;
    const std::int32_t k2 = REL.RELSCSPL[s], k1 = m - k2;
    const bool tukey = rel::stat(rel::kTukey);
    double T[4] = {}, U[4] = {}, sq[4] = {}, Vp[4] = {}, D[4] = {};
    double allsum = 0.0, itsum_sum = 0.0, itsum_mean = 0.0;
    bool zero = false;
    std::vector<std::string> names(static_cast<std::size_t>(m));
    double* mean = sums.itval;
    double* var = sums.work;

    // 0. A mean or variance beyond what the sums can carry (their squares
    // overflow) stops the scale before anything is printed, as under the
    // covariance method; the comparison also catches a sum that overflowed.
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t p = REL.RELITMLS[i0off + i];
        const double vs = sums.vsum[voff + p - 1], vq = sums.vssq[voff + p - 1];
        const double mi = vs / N, vi = (vq - vs * mi) / (N - 1.0);
        if (!(std::fabs(mi) <= kHuge) || !(std::fabs(vi) <= kHuge)) {
            ERROR(11991, 1, 2);
            return;
        }
    }

    // 1. Items.
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t p = REL.RELITMLS[i0off + i];
        const double vs = sums.vsum[voff + p - 1], vq = sums.vssq[voff + p - 1];
        const double mi = vs / N;
        const double vi = (vq - vs * mi) / (N - 1.0);
        double sd = 0.0;
        if (vi <= 1e-20) {
            zero = true;
            var[i - 1] = 0.0;
        } else {
            var[i - 1] = vi;
            sd = std::sqrt(vi);
        }
        mean[i - 1] = mi;
        if (rel::stat(rel::kDescriptives) || rel::stat(rel::kItemTotal)) {
            char nm[8];
            rel::var_name(ws, REL.RELVARLS[voff + p], nm);
            names[static_cast<std::size_t>(i - 1)].assign(nm, 8);
        }
        if (rel::stat(rel::kDescriptives)) {
            if (i == 1) {
                if (!rel::opt(rel::kNoLabels) && m + 3 > DSPLRM(1)) RELTITLE(s);
                DSPLCK(1, 3);
                descriptives_heading();
            } else if (DSPLRM(1) < 1) {
                RELTITLE(s);
                DSPLCK(1, 3);
                descriptives_heading();
            }
            rel::Buffer b;
            if (!b.integer(1, 3, i)) ERROR(11933, 1, 1);
            b.put(4, ".");
            b.put(10, names[static_cast<std::size_t>(i - 1)]);
            b.real(22, 12, 4, mi);
            b.real(37, 12, 4, sd);
            b.real(51, 10, 1, N);
            DSPLCK(1, 1);
            b.show(1, 1, W);
        }
        const int part = !split ? 0 : (i <= k1 ? 1 : 2);
        for (int q : {3, part}) {
            if (q == 0) continue;
            T[q] += mi;
            sq[q] += mi * mi;
            U[q] += vi;
        }
        allsum += vq;
        if (tukey) {
            itsum_sum += sums.itsum[i0off + i - 1];
            itsum_mean += sums.itsum[i0off + i - 1] * mi;
        }
    }

    // 2. Zero-variance items stay in every sum; a warning says so.
    if (zero) {
        if (DSPLRM(1) < 2) RELTITLE(s);
        DSPLCK(1, 2);
        rel::Line().add("   * * * Warning * * *  ").add("Zero variance items  ").show(1, 2);
    }

    // 3. Part variances.
    Vp[3] = (sums.scssq[s - 1] - N * T[3] * T[3]) / (N - 1.0);
    if (split) {
        Vp[1] = (sums.p1ssq[s - 1] - N * T[1] * T[1]) / (N - 1.0);
        Vp[2] = (sums.p2ssq[s - 1] - N * T[2] * T[2]) / (N - 1.0);
    }
    const int parts[3] = {1, 2, 3};
    const int first_part = split ? 0 : 2;
    bool bypass = false;
    for (int pi = first_part; pi < 3; ++pi) {
        const int p = parts[pi];
        if (Vp[p] <= 1e-08) {
            if (!bypass) {
                if (DSPLRM(1) < 2) RELTITLE(s);
                DSPLCK(1, 2);
                rel::Line().add("* * *  Scale or part of scale has zero ").add("variance and will be bypassed  ").show(1, 2);
            }
            bypass = true;
            D[p] = 0.0;
        } else {
            D[p] = std::sqrt(Vp[p]);
        }
    }

    // 4. Scale statistics.
    if (rel::stat(rel::kScaleStatistics) || bypass) {
        const std::int32_t lines = split ? 6 : 4;
        if (DSPLRM(1) < lines) RELTITLE(s);
        DSPLCK(1, lines);
        scale_heading();
        static constexpr const char* kLabel[4] = {"", "PART 1  ", "PART 2  ", "SCALE   "};
        const std::int32_t counts[4] = {0, k1, k2, m};
        for (int pi = first_part; pi < 3; ++pi) {
            const int p = parts[pi];
            rel::Buffer b;
            b.put(7, kLabel[p]);
            b.real(16, 10, 4, T[p]);
            b.real(27, 10, 4, Vp[p]);
            b.real(38, 10, 4, D[p]);
            if (!b.integer(54, 5, counts[p])) ERROR(11933, 1, 1);
            b.show(1, 1, W);
        }
    }
    if (bypass) return;

    // 5. Item-total statistics.
    if (rel::stat(rel::kItemTotal)) {
        if (m + 9 > DSPLRM(1) && CMNGLB.GLBPGLEN - 2 > DSPLRM(1)) RELTITLE(s);
        DSPLCK(1, 9);
        item_total_heading();
        for (std::int32_t i = 1; i <= m; ++i) {
            const std::int32_t p = REL.RELITMLS[i0off + i];
            const double vs = sums.vsum[voff + p - 1];
            const double cxt = sums.itsum[i0off + i - 1] - vs * T[3];
            const double wi = var[i - 1];
            const double mdel = T[3] - mean[i - 1];
            const double vd = wi - 2.0 * cxt / (N - 1.0) + Vp[3];
            double adel = sysmis, corr = 0.0;
            if (m > 2 && vd > 0.0) adel = (1.0 - (U[3] - wi) / vd) * (m - 1.0) / (m - 2.0);
            if (wi > 0.0 && vd > 0.0) corr = ((cxt - wi * (N - 1.0)) / (N - 1.0)) / (std::sqrt(vd) * std::sqrt(wi));
            if (DSPLRM(1) <= 1) {
                RELTITLE(s);
                DSPLCK(1, 9);
                item_total_heading();
            }
            rel::Buffer b;
            b.put(1, names[static_cast<std::size_t>(i - 1)]);
            b.real(10, 12, 4, mdel);
            b.real(23, 14, 4, vd);
            b.real(39, 11, 4, corr);
            b.real_or(52, 14, 4, adel, "         .    ");
            DSPLCK(1, 1);
            b.show(1, 1, W);
        }
    }

    // 6. Analysis of variance from the raw sums.
    if (rel::stat(rel::kAnova)) {
        RelAnova a;
        const double Tt = T[3];
        a.mbar = Tt / m;
        const double CT = N * Tt * Tt / m;
        a.ssbp = sums.scssq[s - 1] / m - CT;
        a.ssbm = N * sq[3] - CT;
        a.sstot = allsum - CT;
        a.sswp = allsum - sums.scssq[s - 1] / m;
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
        const bool cochran = rel::opt(rel::kCochran);
        if (!cochran && a.msres >= 1e-08) {
            a.stat = a.msbm / a.msres;
            a.sig = SIGF(a.stat, m - 1, a.dfres);
        } else if (a.mswp >= 1e-08) {
            a.stat = a.ssbm / a.mswp;
            a.sig = SIGCHI(a.stat, m - 1);
        }
        if (tukey) {
            a.ssnon = 0.0;
            a.power = 1.0;
            if (a.ssbp != 0.0 && a.ssbm != 0.0) {
                const double P = itsum_mean / m - itsum_sum / m * a.mbar - a.ssbm * a.mbar;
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
        }
        rel_print_anova(s, a, cochran ? rel::kTestCochran : rel::kTestF, tukey, false, false);
    }

    // 7. Reliability coefficients.
    const std::int32_t lines = split ? 16 : 10;
    if (DSPLRM(1) < lines) RELTITLE(s);
    DSPLCK(1, lines);
    DSPLST(1, 2, "", 0);
    rel::Line line;
    line.add("Reliability Coefficients ").show(1, 2);
    line.begin().add("N of Cases = ").real(N, 8, 1).blanks(19).add(" N of Items =").integer(m, 3).show(1, 2);
    if (!split) {
        const double alpha = (1.0 - U[3] / Vp[3]) * m / (m - 1.0);
        line.begin().add("Alpha = ").real(alpha, 8, 4).show(1, 2);
        return;
    }
    const double y = Vp[3] - Vp[1] - Vp[2];
    const double r = 0.5 * y / (D[1] * D[2]);
    const double eq = r + 1.0 >= 1e-10 ? 2.0 * r / (r + 1.0) : sysmis;
    double uneq = sysmis;
    if (r == 1.0) {
        uneq = 1.0;
    } else {
        const double pp = static_cast<double>(k1) / m;
        const double t = pp * (1.0 - pp) * (1.0 - r * r);
        const double radicand = (4.0 * t + r * r) * r * r;
        // A negative radicand (|r| above 1 by rounding) leaves it undefined.
        if (t != 0.0 && radicand >= 0.0) uneq = rel_unequal_spearman_brown(r, radicand);
    }
    const double guttman = 2.0 * y / Vp[3];
    double a1 = 1.0, a2 = 1.0;
    if (k1 > 1) a1 = (1.0 - U[1] / Vp[1]) * k1 / (k1 - 1.0);
    if (k2 > 1) a2 = (1.0 - U[2] / Vp[2]) * k2 / (k2 - 1.0);
    rel::Buffer b;
    b.put(1, "Correlation between forms =");
    b.real(29, 8, 4, r);
    b.put(42, "Equal length Spearman-Brown =");
    b.real_or(73, 8, 4, eq, "   .    ");
    b.show(1, 2, W);
    b.clear();
    b.put(1, "Guttman Split-half =");
    b.real(29, 8, 4, guttman);
    b.put(42, "Unequal-length Spearman-Brown =");
    b.real_or(73, 8, 4, uneq, "   .    ");
    b.show(1, 2, W);
    line.begin().integer(k1, 3).add(" Items in part 1").blanks(22).integer(k2, 3).add(" Items in part 2").show(1, 2);
    b.clear();
    b.put(1, "Alpha for part 1 =");
    b.real(29, 8, 4, a1);
    b.put(42, "Alpha for part 2 =");
    b.real(73, 8, 4, a2);
    b.show(1, 2, W);
}
