// The group statistics of a split subfile: which tables the STATISTICS
// switches ask for and whether the data suffice, the number of cases by
// group, group means and standard deviations, Wilks' lambda with the
// univariate F-ratios.  Both storage paths print the same tables from the
// same accessors (DscGroupData); the matrices are in matrices.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "discriminant/stats.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// The pieces are appended in order with no separator, so each literal must carry its own blanks.
void note(std::initializer_list<const char*> pieces) {
    char line[L];
    LNBEGIN(line, L);
    for (const char* p : pieces) LNTEXT(line, L, p);
    LNSHOW(1, 2, line, L);
    LINECT(2);
}

void DSCNCASE(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    char gname[8];
    name_of(DSC.DAGRPVAR, ws, gname);
    const std::int32_t need = DSC.DANEGRP + 11;
    // Calls LINECT(0) when the remaining lines cannot hold the table and a whole page could, or
    // when fewer than 15 remain. Five non-empty groups need 16 lines. A table longer than a page
    // starts where it stands if 15 lines or more are left.
    if (CMNGLB.GLBLNLFT < need && (CMNGLB.GLBPGLEN >= need || CMNGLB.GLBLNLFT < 15)) LINECT(0);
    DSPLST(1, 4, "Number of cases by group");
    LINECT(4);
    char line[L];
    bool first = true;
    for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k) {
        // Groups are skipped by their unweighted count here but by their weight in the tables of
        // means. A group whose cases all weigh zero is therefore listed here and absent there.
        if (a.counts[k - 1] <= 0) continue;
        // The heading is printed for the first group shown and again whenever a full page is
        // available, that is, at the top of a new one.
        if (first || CMNGLB.GLBLNLFT >= CMNGLB.GLBPGLEN) {
            DSPLST(1, 2, "                Number of cases");
            LNBEGIN(line, L);
            LNTEXT(line, L, "  ");
            LNTEXT(line, L, gname, 8);
            LNTEXT(line, L, "  Unweighted     Weighted  Label");
            LNSHOW(1, 1, line, L);
            LINECT(5);
            first = false;
        }
        LNBEGIN(line, L);
        LNINT(line, L, DSC.DAGRPLO + k - 1, 10);
        LNINT(line, L, a.counts[k - 1], 12);
        LNREAL(line, L, g.weight(k), 13, 1, 0.0);
        LNTEXT(line, L, "  ");
        // Labels lie 24 characters apart, of which 20 are printed; the label of group 2 starts at
        // position 25.
        LNTEXT(line, L, a.labels.sub(24 * (k - 1) + 1, 20).data(), 20);
        LNSHOW(1, 1, line, L);
        LINECT(1);
    }
    // The totals come from the shared block and are not added up from the rows above.
    LNBEGIN(line, L);
    LNTEXT(line, L, "     Total");
    LNINT(line, L, DSC.DANCASES, 12);
    LNREAL(line, L, DSC.DASUMWT, 13, 1, 0.0);
    LNSHOW(1, 2, line, L);
    LINECT(2);
}

// Group means (sd false) or standard deviations (sd true).
void DSCMEANS(Workspace& ws, const DscArrays& a, const DscGroupData& g, bool sd) {
    const std::int32_t nv = DSC.DANVARS;
    // As many 15-column fields as fit beside the 10-column group number, and at least one so that
    // the loop over blocks advances. A width of 132 gives 8 variables to a block.
    const std::int32_t K = std::max((DSC.DAWIDTH - 10) / 15, 1);
    if (DSPLRM(1) < 15) DSPLCK(1, -1);
    DSPLCK(1, 4);
    DSPLST(1, 4, sd ? "Group standard deviations" : "Group means");
    char line[L], gname[8];
    std::vector<char> names(8 * static_cast<std::size_t>(K));
    for (std::int32_t s = 1; s <= nv; s += K) {
        const std::int32_t e = std::min(s + K - 1, nv);
        for (std::int32_t v = s; v <= e; ++v) name_of(a.varlist[v - 1], ws, &names[8 * static_cast<std::size_t>(v - s)]);
        // The running sums cover only the variables of this block, so they start afresh with each
        // one.
        std::vector<double> ts(static_cast<std::size_t>(K), 0.0), tq(static_cast<std::size_t>(K), 0.0);
        if (DSPLRM(1) < 11) DSPLCK(1, -1);
        bool first = true;
        for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k) {
            const double n = g.weight(k);
            // Written as a negation so that a non-numeric weight is skipped along with zero and
            // negative ones, before anything is divided by it.
            if (!(n > 0.0)) continue;
            if (first || DSPLRM(1) <= 0) {
                name_of(DSC.DAGRPVAR, ws, gname);
                DSPLCK(1, 4);
                LNBEGIN(line, L);
                LNTEXT(line, L, "  ");
                LNTEXT(line, L, gname, 8);
                for (std::int32_t v = s; v <= e; ++v) {
                    LNTEXT(line, L, "       ");
                    LNTEXT(line, L, &names[8 * static_cast<std::size_t>(v - s)], 8);
                }
                LNSHOW(1, (sd && !g.pathA) ? 3 : 2, line, L);
                DSPLST(1, 1, " ", 1);
                first = false;
            }
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNINT(line, L, DSC.DAGRPLO + k - 1, 10);
            // The divisor n - 1 would be zero or negative here. The group's sums still go into the
            // totals, since its cases count towards the standard deviation of the whole sample.
            if (sd && !(n > 1.0)) {
                LNTEXT(line, L, " Insufficient data for standard deviations");
                for (std::int32_t v = s; v <= e; ++v) {
                    ts[static_cast<std::size_t>(v - s)] += g.sum(k, v);
                    tq[static_cast<std::size_t>(v - s)] += g.sumsq_of(k, v);
                }
            } else {
                for (std::int32_t v = s; v <= e; ++v) {
                    const double S = g.sum(k, v);
                    ts[static_cast<std::size_t>(v - s)] += S;
                    double value = S / n;
                    if (sd) {
                        const double Q = g.sumsq_of(k, v);
                        tq[static_cast<std::size_t>(v - s)] += Q;
                        // Rounding can push the corrected sum of squares slightly below zero,
                        // which would make the root a non-number. With n = 3, S = 6 and Q = 14 the
                        // result is the root of (14 - 12) / 2, which is 1.
                        value = std::sqrt(std::max(0.0, (Q - S * S / n) / (n - 1.0)));
                    }
                    LNREAL(line, L, value, 15, 5, 0.0);
                }
            }
            LNSHOW(1, 1, line, L);
        }
        DSPLCK(1, 2);
        LNBEGIN(line, L);
        LNTEXT(line, L, "     Total");
        const double N = DSC.DASUMWT;
        for (std::int32_t v = s; v <= e; ++v) {
            double value;
            if (!sd) {
                value = ts[static_cast<std::size_t>(v - s)] / N;
            } else {
                double S = ts[static_cast<std::size_t>(v - s)], Q = tq[static_cast<std::size_t>(v - s)];
                // Without pathA the figures come from total, which holds the packed triangle of
                // cross products followed by the nv sums. For nv = 3 and v = 2 the sum is at index
                // 7 and the sum of squares at index 2.
                if (!g.pathA) {
                    S = g.total[std::int64_t{nv} * (nv + 1) / 2 + v - 1];
                    Q = g.total[std::int64_t{v} * (v + 1) / 2 - 1];
                }
                // Deviations are taken from the overall mean, so this includes the spread between
                // groups and is not an average of the rows above.
                value = std::sqrt(std::max(0.0, (Q - S * S / N) / (N - 1.0)));
            }
            // Replaces whatever the division gave when the total weight is too small for the
            // statistic.
            if (!(N > 0.0) || (sd && !(N > 1.0))) value = CMNGLB.GLBSYSMS;
            LNREAL(line, L, value, 15, 5, 0.0);
        }
        LNSHOW(1, (sd && !g.pathA) ? 1 : 2, line, L);
    }
}

// Relies on the caller having checked that there are at least two non-empty groups and that the
// total weight exceeds their number; otherwise df1 or df2 would not be positive.
void DSCUNIF(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    const std::int32_t df1 = DSC.DANEGRP - 1;
    // df2 uses the sum of weights and can be fractional, which is why it is printed as a real.
    const double N = DSC.DASUMWT, df2 = N - DSC.DANEGRP;
    if (CMNGLB.GLBLNLFT < 15) LINECT(0);
    DSPLST(1, 4, "Wilks' Lambda (U-statistic) and univariate F-ratio");
    char line[L], name[8];
    LNBEGIN(line, L);
    LNTEXT(line, L, "with ");
    LNINT(line, L, df1, 0);
    LNTEXT(line, L, " and ");
    LNREAL(line, L, df2, 0, 6, 0.0);
    LNTEXT(line, L, " degrees of freedom");
    LNSHOW(1, 1, line, L);
    LINECT(6);
    bool first = true;
    for (std::int32_t v = 1; v <= DSC.DANVARS; ++v) {
        double A = 0.0, T = 0.0, Wp = 0.0;
        for (std::int32_t k = 1; k <= DSC.DANGROUP; ++k) {
            const double n = g.weight(k);
            if (!(n > 0.0)) continue;
            const double S = g.sum(k, v);
            A += S * S / n;
            T += S;
            if (g.pathA) Wp += g.sumsq_of(k, v) - S * S / n;
        }
        // W is the variation within groups and B the variation between them. Groups {1, 3} and {5,
        // 7} give A = 8 + 72 = 80, W = 84 - 80 = 4 and B = 80 - 256 / 4 = 16, hence lambda = 4 /
        // 20 = 0.2 and F = 16 * 2 / 4 = 8. Both storage paths compute the same W, either group by
        // group or from the overall sum of squares.
        const double W = g.pathA ? Wp : g.total[std::int64_t{v} * (v + 1) / 2 - 1] - A;
        const double B = A - T * T / N;
        if (first || CMNGLB.GLBLNLFT >= CMNGLB.GLBPGLEN) {
            DSPLST(1, 2, "  Variable   Wilks' Lambda         F         Significance");
            DSPLST(1, 1, "  --------   -------------   -------------   ------------");
            LINECT(4);
            first = false;
        }
        name_of(a.varlist[v - 1], ws, name);
        LNBEGIN(line, L);
        // F divides by W, so a variable without variation inside the groups gets a message
        // instead. B then tells whether its value is the same everywhere or differs between
        // groups.
        if (W > 0.0) {
            const double lambda = W / (W + B);
            const double F = B * df2 / (W * df1);
            const double sig = SIGF(F, df1, df2);
            LNTEXT(line, L, "  ");
            LNTEXT(line, L, name, 8);
            LNREAL(line, L, lambda, 13, 5, 0.0);
            if (g.pathA) {
                LNREAL(line, L, F, 19, 4, 0.0);
                LNREAL(line, L, sig, 12, 4, 0.0);
            } else {
                LNTEXT(line, L, " ");
                LNREAL(line, L, F, 15, 4, 0.0);
                LNTEXT(line, L, " ");
                LNREAL(line, L, sig, 14, 4, 0.0);
            }
        } else if (B <= 0.0) {
            if (!g.pathA) LNTEXT(line, L, "  ");
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, " is a constant.");
        } else {
            LNTEXT(line, L, g.pathA ? " " : "  ");
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, " is constant in each group.");
        }
        LNSHOW(1, 1, line, L);
        LINECT(1);
    }
}

}  // namespace

void dsc_group_statistics(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    if (DSC.DANCASES <= 0) return;
    const double N = DSC.DASUMWT;
    // This test counts cases, while gate below uses weights. Heavy weights can pass the gate with
    // too few cases, and the notes are printed in that situation.
    const bool enough_cases = DSC.DANCASES > DSC.DANEGRP;
    DSCNCASE(ws, a, g);
    if (stat(kMean)) DSCMEANS(ws, a, g, false);
    // The storage paths have different limits: with 3 groups and a total weight of 3.2 the pathA
    // test passes and the other fails. If the gate fails, the tables inside it are skipped without
    // a note.
    const bool gate = g.pathA ? static_cast<double>(DSC.DANEGRP) < N : N - 0.5 >= DSC.DANEGRP;
    if (gate) {
        if (stat(kStdDev)) {
            if (enough_cases) {
                // Matrix input matters only without pathA; the check comes before DSCMEANS, which
                // would otherwise read the group sums of squares.
                if (!g.pathA && opt(kMatrixIn)) note({"Standard deviations are not", " available with matrix input."});
                else DSCMEANS(ws, a, g, true);
            } else {
                note({g.pathA ? "The standard deviations are all zero." : "The standard deviations are all zero"});
            }
        }
        if (stat(kCov)) {
            if (enough_cases) dsc_within_matrix(ws, a, g, false);
            else note({"The pooled within-groups", " covariance matrix is all zeroes."});
        }
        if (stat(kCorr)) {
            if (enough_cases) dsc_within_matrix(ws, a, g, true);
            else note({"The pooled within-groups ", "correlations cannot be computed - ", "insufficient data."});
        }
        if (stat(kUnivF)) {
            // Too few cases is tested before a single group, so that message wins when both apply.
            if (!enough_cases) {
                note({"The univariate f-ratios cannot ", "be computed - insufficient data."});
            } else if (DSC.DANEGRP <= 1) {
                char line[L];
                LNBEGIN(line, L);
                LNTEXT(line, L, "The univariate f-ratios cannot be computed");
                LNSHOW(1, 2, line, L);
                LNBEGIN(line, L);
                LNTEXT(line, L, " because there is only one non-empty group.");
                LNSHOW(1, 1, line, L);
                LINECT(3);
            } else {
                DSCUNIF(ws, a, g);
            }
        }
        // Without pathA a request for these matrices prints neither a table nor a note.
        if (stat(kGCov) && g.pathA) {
            if (enough_cases) dsc_group_matrices(ws, a, g);
            else note({"The group covariance matrices ", "are all zeroes."});
        }
    }
    // Stands outside the gate because the total matrix depends on the whole sample and not on the
    // number of groups.
    if (stat(kTCov)) {
        if (g.pathA ? N <= 1.0 : N < 1.5) note({"The total covariance matrix cannot ", "be computed - insufficient data."});
        else if (DSC.DANCASES < 2) note({"The total covariance matrix is ", "all zeroes."});
        else dsc_total_matrix(ws, a, g);
    }
}
