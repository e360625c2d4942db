// Stepwise variable selection: runs of equal inclusion level, forced entry
// at even levels, entry (and at level 1 removal) step by step at odd levels
// by the METHOD's criterion, and the candidate statistics between steps.
#include "discriminant/stepwise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/eispack.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

// Builds the set of discriminating variables by sweeping them in and out of the within-groups and
// total matrices together. DSCSTEP cuts the entry list into runs of one level and hands each to a
// forced or a criterion-driven routine, which report back through DASTOP. Between steps DSCSTCMP
// fills the candidate statistics and records in a state code how far each variable got. Those
// codes hold for one set of variables, so they must be cleared after each sweep. Membership is the
// sign of anavars, and Wilks' lambda is the exponential of two running log determinants, so signs,
// logs, sweeps and DANENTER must move in step.
double DscStep::lambda() const { return std::exp(DSC.DALOGDW - DSC.DALOGDT); }

namespace {

bool nostep() { return opt(kNoStep); }
bool noend() { return opt(kNoEnd); }
bool pairs_method() { return dsc::is_pairwise(DSC.DAMETHOD); }

void star_line(std::int32_t spacing) {
    char line[L];
    LNBEGIN(line, L);
    LNREPEAT(line, L, DSC.DAWIDTH, " *");
    LNSHOW(1, spacing, line, L);
}

// The spacing also picks the caption: forced entries pass 1 and get a leading blank, single steps
// pass 3. The name is taken as eight characters without a terminator.
void step_line(std::int32_t spacing, const char* name, bool removed) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, spacing == 1 ? " At step " : "At step ");
    LNINT(line, L, DSC.DANSTEP, 0);
    LNTEXT(line, L, ", ");
    LNTEXT(line, L, name, 8);
    LNTEXT(line, L, removed ? " was removed from the analysis." : " was included in the analysis.");
    LNSHOW(1, spacing, line, L);
}

// The criterion of the current entered set (no candidate).
double current_criterion(DscStep& c, std::int32_t& ka, std::int32_t& kb) {
    ka = kb = 0;
    switch (DSC.DAMETHOD) {
        case dsc::kWilks: return c.lambda();
        case dsc::kRao: return DSC.DACRIT;
        default: return DSCCRIT(c, 0, ka, kb);
    }
}

// Both matrices are swept on the same variable so that their pivots go on describing the same set.
// A sign of 1 enters the variable and -1 takes it out.
void enter_sweep(DscStep& c, std::int32_t v, float sign) {
    DSSWP(c.w.data(), c.p, v, sign, c.ws);
    DSSWP(c.t.data(), c.p, v, sign, c.ws);
}

// Enters the run's variables in list order, with no test of F or criterion; tolerance and the step
// limit are the bars. One statistics report follows the whole group of entries, not each of them.
void DSCFORCE(DscStep& c) {
    std::int32_t cnt = 0;
    double crit = 0.0;
    std::int32_t ka = 0, kb = 0;
    for (std::int32_t j = DSC.DALVFST; j <= DSC.DALVLST; ++j) {
        ATNJMP(c.ws);
        const std::int32_t v = c.entry_var(j);
        if (c.in(v) || DSC.DANSTEP == DSC.DAMAXSTP) continue;
        const double u = c.W0(v, v);
        // The original diagonal is the divisor of the tolerance, so a variable with no variation
        // within groups is passed over first.
        if (u <= 0.0) continue;
        // The share of the original variation that the variables already in leave unexplained: 40
        // left of 100 is a tolerance of 0.4.
        const double tol = c.W(v, v) / u;
        if (tol <= DSC.DATOLER) continue;
        // The variable may pass on its own and still push one already in below the limit, so the
        // lowest tolerance of the enlarged set is tested too.
        if (DSCCRIT2(c, v, tol) <= DSC.DATOLER) continue;
        // Shows the state before the first forced entry. Waiting for a variable that qualifies
        // avoids a report for a run that enters nothing.
        if (cnt == 0 && !nostep()) {
            DSCSTCMP(c);
            DSCINOUT(c);
            if (stat(kFPair) && DSC.DANENTER > 0) DSCFPAIR(c);
            if (DSPLRM(1) < c.p + 25) DSPLCK(1, -1);
            DSPLCK(1, 4);
            star_line(3);
            DSPLST(1, 1, " ", 1);
        }
        for (std::int32_t i = 1; i <= c.p; ++i) c.st(dsc::kStState, i) = dsc::kStNone;
        // The pivots multiply up to the determinants, so their logs are added. This must come
        // before the sweep, which overwrites both diagonal elements.
        DSC.DALOGDW += std::log(c.W(v, v));
        DSC.DALOGDT += std::log(c.T(v, v));
        c.anavars[v - 1] = std::abs(c.anavars[v - 1]);
        char name[8];
        name_of(c.dict(v), c.ws, name);
        enter_sweep(c, v, 1.0f);
        DSC.DANENTER += 1;
        DSC.DANSTEP += 1;
        cnt += 1;
        if (!nostep()) {
            DSPLCK(1, 1);
            step_line(1, name, false);
        }
        // DSCSTEPL measures the gain in V against DACRIT, so it is refreshed even when the step
        // output and the summary are both turned off.
        if (DSC.DAMETHOD == dsc::kRao) DSC.DACRIT = DSCSTHLP(c, 0);
        if (!noend()) {
            c.hist(dsc::kHistVar, DSC.DANSTEP) = c.dict(v);
            crit = current_criterion(c, ka, kb);
            if (pairs_method()) {
                c.hist(dsc::kHistGroupA, DSC.DANSTEP) = ka;
                c.hist(dsc::kHistGroupB, DSC.DANSTEP) = kb;
            }
            c.sstat(dsc::kStepLambda, DSC.DANSTEP) = c.lambda();
            c.sstat(dsc::kStepCrit, DSC.DANSTEP) = crit;
        }
    }
    if (cnt > 0 && !nostep()) {
        // Without the end summary the loop did not work out the criterion, so it is computed once
        // here for the report.
        if (noend()) crit = current_criterion(c, ka, kb);
        DSCSTPRT(c, crit, ka, kb);
    }
    // A value of 1 ends the loop in DSCSTEP; 2 lets the next run follow.
    DSC.DASTOP = DSC.DANSTEP == DSC.DAMAXSTP ? 1 : 2;
}

// Each pass makes one change or returns with the reason in DASTOP. Removal is looked at first and
// only at level 1; an entry is tried when nothing has to leave.
void DSCSTEPL(DscStep& c) {
    const bool minimize = dsc::minimizes(DSC.DAMETHOD);
    std::int32_t cnt = 0;
    std::int32_t rec_prev_v = 0, rec_last_v = 0;
    double rec_prev_c = 0.0, rec_last_c = 0.0;
    const double N = DSC.DASUMWT;
    const std::int32_t g = DSC.DANEGRP;
    while (true) {
        ATNJMP(c.ws);
        DSC.DASTOP = 1;
        if (DSC.DANSTEP == DSC.DAMAXSTP) return;
        if (DSC.DALEVEL != 1) {
            DSC.DASTOP = 2;
            // Without removals a run can take no more steps than it has variables: for positions 3
            // to 5, three entries make 3 + 3 = 6, past 5.
            if (DSC.DALVFST + cnt > DSC.DALVLST) return;
        }
        if (DSC.DALEVEL == 1 && cnt >= 2) {
            DSC.DASTOP = 4;
            // Stops a variable from going in and out for ever. Criteria are kept so that larger is
            // better: removed at lambda 0.50 and entered again at 0.40, it is stored as -0.50 and
            // -0.40. The last step undid the one before without a worse criterion, so the loop
            // ends.
            if (rec_last_v == -rec_prev_v && !(rec_last_c < rec_prev_c)) return;
        }
        DSCSTCMP(c);
        const std::int32_t pp = DSC.DANENTER;
        // The residual degrees of freedom before the step. An entry uses up one more, so the
        // rounded value less 1 must stay positive: 2.4 rounds to 2 and leaves 1, which allows an
        // entry.
        const double R = N - pp - (g - 1);
        // Held as a real: a total weight beyond the 64-bit integers stays comparable.
        const double k = std::trunc(R + 0.5) - 1.0;
        bool removal = false;
        std::int32_t choice = 0;
        if (DSC.DALEVEL == 1 && pp > 0) {
            for (std::int32_t j = DSC.DALVFST; j <= DSC.DALVLST && !removal; ++j) {
                const std::int32_t v = c.entry_var(j);
                if (!c.in(v) || c.st(dsc::kStState, v) < dsc::kStStats) continue;
                const double f = c.x(dsc::kFToRemove, v);
                // With POUT in use the stored number is a significance, and a large one speaks for
                // removal; otherwise it is an F, and a small one does.
                if (DSC.DAUSEPOT ? f >= DSC.DAPOUT : f <= DSC.DAFOUT) {
                    removal = true;
                    choice = v;
                }
            }
        }
        bool entry = false;
        // Beside the weighted degrees of freedom, the number of cases must exceed the variables in
        // plus the groups, since weights can make a small sample look large.
        if (!removal && k > 0 && pp + g < DSC.DANCASES) {
            for (std::int32_t j = DSC.DALVFST; j <= DSC.DALVLST && !entry; ++j) {
                const std::int32_t v = c.entry_var(j);
                if (c.in(v) || c.st(dsc::kStState, v) != dsc::kStCritOut) continue;
                if (DSC.DAMETHOD == dsc::kRao && !(c.x(dsc::kRaoV, v) - DSC.DACRIT >= DSC.DAVIN)) continue;
                // DSCSTCMP advances the state under Wilks whether or not the F test was passed, so
                // the limit is applied here. For the pairwise methods and residual variance the
                // state already implies it.
                if (DSC.DAMETHOD == dsc::kWilks && !(DSC.DAUSEPIN ? c.x(dsc::kFToEnter, v) <= DSC.DAPIN : c.x(dsc::kFToEnter, v) >= DSC.DAFIN)) continue;
                entry = true;
            }
        }
        if (!removal && !entry) {
            DSC.DASTOP = 3;
            return;
        }
        if (!nostep()) {
            DSCINOUT(c);
            if (stat(kFPair) && pp > 0) DSCFPAIR(c);
        }
        double best = minimize ? CMNMCH.MCHBIG : CMNMCH.MCHNEGBG;
        const float sign = entry ? 1.0f : -1.0f;
        // The criterion after an entry, or after a removal (F to remove when one is in).
        const int r = entry ? dsc::kCritOut : (c.p == 1 ? dsc::kFToRemove : dsc::kCritIn);
        for (std::int32_t j = DSC.DALVFST; j <= DSC.DALVLST; ++j) {
            const std::int32_t v = c.entry_var(j);
            if (entry ? c.in(v) : !c.in(v)) continue;
            // States and statistic rows are compared as numbers, so their constants must keep the
            // same order. When the sole variable in is to leave, it may have no criterion; the
            // loop then skips it and choice keeps the variable found by the removal test.
            if (c.st(dsc::kStState, v) < r) continue;
            const double X = c.x(r, v);
            if (minimize ? X < best : X > best) {
                best = X;
                choice = v;
            }
        }
        const std::int32_t v = choice;
        // A variable in has the negative inverse of its pivot on the diagonal. On removal the sign
        // makes it positive, and its log takes the pivot out again: 4 became -0.25, and log 0.25
        // is -log 4.
        DSC.DALOGDW += std::log(sign * c.W(v, v));
        DSC.DALOGDT += std::log(sign * c.T(v, v));
        c.anavars[v - 1] = -c.anavars[v - 1];
        enter_sweep(c, v, sign);
        // Clears the state codes but not the group pairs, which the report and the history below
        // still read for v.
        for (std::int32_t i = 1; i <= c.p; ++i) c.st(dsc::kStState, i) = dsc::kStNone;
        DSC.DANENTER += entry ? 1 : -1;
        // With no variables left there is no criterion, and best may still hold its starting
        // extreme.
        if (DSC.DANENTER == 0) best = 0.0;
        DSC.DACRIT = best;
        DSC.DANSTEP += 1;
        if (DSC.DALEVEL == 1) {
            if (cnt > 0) {
                rec_prev_v = rec_last_v;
                rec_prev_c = rec_last_c;
            }
            rec_last_v = entry ? v : -v;
            rec_last_c = minimize ? -best : best;
        }
        cnt += 1;
        char name[8];
        name_of(c.dict(v), c.ws, name);
        if (!nostep()) {
            if (DSPLRM(1) < c.p + 25) DSPLCK(1, -1);
            DSPLCK(1, 6);
            star_line(3);
            step_line(3, name, !entry);
            if (DSC.DANENTER == 0) {
                DSPLCK(1, 2);
                DSPLST(1, 2, "No variables remain in the analysis.");
            } else {
                DSCSTPRT(c, best, pairs_method() ? c.st(dsc::kStGroupA, v) : 0, pairs_method() ? c.st(dsc::kStGroupB, v) : 0);
            }
        }
        if (!noend()) {
            // The sign carries the action to the summary table: a negative index is a removal.
            c.hist(dsc::kHistVar, DSC.DANSTEP) = entry ? c.dict(v) : -c.dict(v);
            if (pairs_method()) {
                c.hist(dsc::kHistGroupA, DSC.DANSTEP) = c.st(dsc::kStGroupA, v);
                c.hist(dsc::kHistGroupB, DSC.DANSTEP) = c.st(dsc::kStGroupB, v);
            }
            c.sstat(dsc::kStepLambda, DSC.DANSTEP) = c.lambda();
            c.sstat(dsc::kStepCrit, DSC.DANSTEP) = best;
        }
    }
}

}  // namespace

// Finds the lowest tolerance in the set if v were entered, without sweeping. A tolerance of zero
// or less is handed back before anything is divided by the pivot, and with no variables in, v's
// own tolerance is the answer.
double DSCCRIT2(DscStep& c, std::int32_t v, double tol) {
    if (tol <= 0.0 || DSC.DANENTER == 0) return tol;
    const double d = c.W(v, v);
    double M = -1.0 / tol;
    for (std::int32_t i = 1; i <= c.p; ++i) {
        if (!c.in(i) || i == v) continue;
        const double e = c.W(i, v);
        // The bracket is the diagonal of i as the sweep of v would leave it, and times the
        // original diagonal it is minus one over i's tolerance. The smallest product therefore
        // marks the lowest tolerance: -2.5 for v and -10 for i return 0.1.
        M = std::min(M, (c.W(i, i) - e * e / d) * c.W0(i, i));
    }
    return -1.0 / M;
}

// Gives the pairwise or residual criterion for the current set when v is 0, or for the set with v
// switched in or out. The switch is made for real on W and undone before returning. On equal
// values the first pair of groups is kept.
double DSCCRIT(DscStep& c, std::int32_t v, std::int32_t& ka, std::int32_t& kb) {
    float s = 1.0f;
    std::int32_t pp = DSC.DANENTER;
    if (v != 0) {
        s = c.in(v) ? -1.0f : 1.0f;
        pp = static_cast<std::int32_t>(DSC.DANENTER + s);
    }
    ka = kb = 0;
    if (v != 0) {
        std::int64_t k = 0;
        // Copying the lower triangle back later restores W exactly, whereas a reverse sweep would
        // leave rounding errors that build up over many candidates.
        for (std::int32_t i = 1; i <= c.p; ++i)
            for (std::int32_t j = 1; j <= i; ++j) c.save[k++] = c.W(i, j);
        c.anavars[v - 1] = -c.anavars[v - 1];
        DSSWP(c.w.data(), c.p, v, s, c.ws);
    }
    const double N = DSC.DASUMWT;
    const std::int32_t g = DSC.DANEGRP, G = DSC.DANGROUP;
    // Residual variance is a sum over pairs and starts at 0; the other two methods look for the
    // closest pair and start from the largest number.
    double best = DSC.DAMETHOD == dsc::kMinResid ? 0.0 : CMNMCH.MCHBIG;
    const double f2 = N - (g + pp - 1), f0 = pp * (N - g);
    std::vector<double> d(static_cast<std::size_t>(c.p) + 1);
    // The pairs of groups with a positive weight, whatever the range.
    std::vector<std::int32_t> weighted;
    for (std::int32_t k = 1; k <= G; ++k)
        if (c.g.weight(k) > 0.0) weighted.push_back(k);
    for (std::size_t ik = 0; ik < weighted.size(); ++ik) {
        const std::int32_t k = weighted[ik];
        const double nk = c.g.weight(k);
        for (std::size_t il = ik + 1; il < weighted.size(); ++il) {
            const std::int32_t l = weighted[il];
            const double nl = c.g.weight(l);
            for (std::int32_t i = 1; i <= c.p; ++i) {
                if (!c.in(i)) continue;
                const std::int32_t a = std::abs(c.anavars[i - 1]);
                d[static_cast<std::size_t>(i)] = c.g.sum(l, a) / nl - c.g.sum(k, a) / nk;
            }
            double D = 0.0;
            for (std::int32_t i = 1; i <= c.p; ++i) {
                if (!c.in(i)) continue;
                for (std::int32_t j = 1; j <= i; ++j) {
                    if (!c.in(j)) continue;
                    D += (j < i ? 2.0 : 1.0) * d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)] * c.W(i, j);
                }
            }
            // The sum was formed with the negative inverse, so this factor both turns it positive
            // and scales it to the pooled covariance.
            D *= -(N - g);
            if (DSC.DAMETHOD == dsc::kMahal) {
                if (D < best) {
                    best = D;
                    ka = k;
                    kb = l;
                }
            } else if (DSC.DAMETHOD == dsc::kMaxMinF) {
                const double F = f2 * nk * nl * D / ((nk + nl) * f0);
                if (F < best) {
                    best = F;
                    ka = k;
                    kb = l;
                }
            } else {
                // Each pair adds its share left unexplained: a distance of 0 adds 1, and 12 adds
                // 4/16 = 0.25.
                best += 4.0 / (D + 4.0);
            }
        }
    }
    if (v != 0) {
        std::int64_t k = 0;
        for (std::int32_t i = 1; i <= c.p; ++i)
            for (std::int32_t j = 1; j <= i; ++j) c.W(i, j) = c.save[k++];
        c.anavars[v - 1] = -c.anavars[v - 1];
    }
    return best;
}

// Computes Rao's V for the current set, or with v switched, by working out each swept element as
// it is needed, so W stays untouched. The pivot must not be zero. With one variable of pivot 8,
// between sum 16 and N - g = 27, the result is -27 * 16 * -0.125 = 54.
double DSCSTHLP(DscStep& c, std::int32_t v) {
    double pv = 0.0, s = 1.0;
    if (v != 0) {
        pv = c.W(v, v);
        s = c.in(v) ? -1.0 : 1.0;
        c.anavars[v - 1] = -c.anavars[v - 1];
    }
    double S = 0.0;
    for (std::int32_t i = 1; i <= c.p; ++i) {
        if (!c.in(i)) continue;
        ATNJMP(c.ws);
        const double ei = v != 0 ? c.W(i, v) : 0.0;
        for (std::int32_t j = 1; j <= i; ++j) {
            if (!c.in(j)) continue;
            double w = c.W(i, j);
            if (v != 0) {
                // The cases naming v arise on entry alone; on removal the flipped sign makes the
                // loops pass v by.
                if (i == v && j == v) w = -1.0 / w;
                else if (i == v || j == v) w = s * w / pv;
                else w -= ei * c.W(j, v) / pv;
            }
            S += c.B(j, i) * (j == i ? 1.0 : 2.0) * w;
        }
    }
    if (v != 0) c.anavars[v - 1] = -c.anavars[v - 1];
    return (DSC.DANEGRP - DSC.DASUMWT) * S;
}

// Brings each variable in range as far as its state allows and resumes from the stored state on a
// later call. Statistics that still hold are thus not computed again, and a variable that met a
// limit while its run was not current is looked at anew.
void DSCSTCMP(DscStep& c) {
    const std::int32_t q = DSC.DANEGRP - 1, pp = DSC.DANENTER;
    const double R = DSC.DASUMWT - pp - q;
    // The step tables list all variables, so with step output the whole entry list is needed;
    // otherwise the current run is enough.
    const std::int32_t j0 = nostep() ? DSC.DALVFST : 1, j1 = nostep() ? DSC.DALVLST : DSC.DANENTRY;
    const bool wilks = dsc::is_wilks(DSC.DAMETHOD);
    const double lambda = c.lambda();
    for (std::int32_t j = j0; j <= j1; ++j) {
        ATNJMP(c.ws);
        const std::int32_t v = c.entry_var(j);
        const double a = c.W(v, v), b = c.T(v, v), u = c.W0(v, v);
        std::int32_t s = c.st(dsc::kStState, v);
        const bool in_run = j >= DSC.DALVFST && j <= DSC.DALVLST;
        bool passes = false;
        if (c.in(v)) {
            if (s == dsc::kStCritIn) continue;
            if (s == dsc::kStNone) {
                c.x(dsc::kTolerance, v) = -1.0 / (a * u);
                // Both diagonals are negative inverses here, so (a - b) / b is the relative growth
                // of the within pivot to the total one. Rounding can bring F just below 0, hence
                // the clamp.
                double F = (a - b) * R / (b * q);
                if (F < 0.0) F = 0.0;
                if (DSC.DAUSEPOT) F = SIGF(F, q, R);
                c.x(dsc::kFToRemove, v) = F;
                s = dsc::kStStats;
            }
            if (pp <= 1) {
                c.st(dsc::kStState, v) = s;
                continue;
            }
            passes = DSC.DAUSEPOT ? c.x(dsc::kFToRemove, v) >= DSC.DAPOUT : c.x(dsc::kFToRemove, v) <= DSC.DAFOUT;
        } else {
            if (s == dsc::kStCritOut || (s != dsc::kStNone && s < dsc::kStFToEnter)) continue;
            if (s == dsc::kStNone) {
                s = dsc::kStStats;
                if (u <= 0.0) {
                    c.x(dsc::kTolerance, v) = c.x(dsc::kMinTolerance, v) = 0.0;
                    // Staying in this state marks the variable as unable to enter: later calls
                    // pass it by, and the table shows its F as missing.
                    c.st(dsc::kStState, v) = s;
                    continue;
                }
                const double tol = std::max(a / u, 0.0);
                c.x(dsc::kTolerance, v) = tol;
                const double m = std::max(DSCCRIT2(c, v, tol), 0.0);
                c.x(dsc::kMinTolerance, v) = m;
                if (m <= DSC.DATOLER) {
                    c.st(dsc::kStState, v) = s;
                    continue;
                }
                // With a = 40, b = 60, N = 30, three groups and two variables in, R is 26 and F =
                // 20 * 25 / (40 * 2) = 6.25. The denominator has one degree of freedom less
                // because the candidate itself joins.
                double F = (b - a) * (R - 1.0) / (a * q);
                if (F < 0.0) F = 0.0;
                if (DSC.DAUSEPIN) F = SIGF(F, q, R - 1.0);
                c.x(dsc::kFToEnter, v) = F;
                s = dsc::kStFToEnter;
            }
            passes = DSC.DAUSEPIN ? c.x(dsc::kFToEnter, v) <= DSC.DAPIN : c.x(dsc::kFToEnter, v) >= DSC.DAFIN;
        }
        double crit = 0.0;
        std::int32_t ka = 0, kb = 0;
        // Switching v multiplies lambda by the ratio of its two diagonals: 0.5 with a = 40 and b =
        // 60 becomes 0.333.
        if (wilks) crit = lambda * a / b;
        else if (DSC.DAMETHOD == dsc::kRao) crit = DSCSTHLP(c, v);
        else crit = DSCCRIT(c, v, ka, kb);
        // kStStats (in) keeps it in kCritIn, kStFToEnter (not in) in kCritOut.
        c.x(s + 1, v) = crit;
        if (pairs_method()) {
            c.st(dsc::kStGroupA, v) = ka;
            c.st(dsc::kStGroupB, v) = kb;
        }
        if (wilks || (passes && in_run)) s += 1;  // to kStCritIn or kStCritOut
        c.st(dsc::kStState, v) = s;
    }
}

// Starts from an empty set, so W and T must arrive unswept. The matrices, signs and counts are
// left describing the final set.
void DSCSTEP(DscStep& c) {
    DSC.DANENTER = 0;
    DSC.DANSTEP = 0;
    DSC.DALVFST = 1;
    DSC.DASTOP = 0;
    DSC.DACRIT = DSC.DALOGDT = DSC.DALOGDW = 0.0;
    for (std::int32_t v = 1; v <= c.p; ++v) {
        c.anavars[v - 1] = -std::abs(c.anavars[v - 1]);
        c.st(dsc::kStState, v) = dsc::kStNone;
    }
    while (DSC.DASTOP != 1 && DSC.DALVFST <= DSC.DANENTRY) {
        DSC.DALEVEL = c.entry_level(DSC.DALVFST);
        // Extends the run while the level stays the same: levels 2, 2, 1, 1 give positions 1 to 2
        // by force and 3 to 4 by steps. Level 0 variables are not entered, but their statistics
        // can still be shown.
        DSC.DALVLST = DSC.DALVFST;
        while (DSC.DALVLST < DSC.DANENTRY && c.entry_level(DSC.DALVLST + 1) == DSC.DALEVEL) ++DSC.DALVLST;
        if (DSC.DALEVEL != 0) {
            if (DSC.DALEVEL % 2 != 0) DSCSTEPL(c);
            else DSCFORCE(c);
        }
        DSC.DALVFST = DSC.DALVLST + 1;
    }
    // The closing tables cover all variables, so the range is widened and the states are cleared
    // before the last computation; with step output off, just the last run would be filled
    // otherwise.
    DSC.DALVFST = 1;
    DSC.DALVLST = DSC.DANENTRY;
    for (std::int32_t v = 1; v <= c.p; ++v) c.st(dsc::kStState, v) = dsc::kStNone;
    DSCSTCMP(c);
    DSCINOUT(c);
    if (stat(kFPair) && DSC.DANENTER > 0) DSCFPAIR(c);
    DSPLCK(1, 3);
    char line[L];
    LNBEGIN(line, L);
    switch (DSC.DASTOP) {
        case 2: LNTEXT(line, L, "All eligible variables have been included."); break;
        case 3: LNTEXT(line, L, "F level or tolerance or VIN insufficient"); LNTEXT(line, L, " for further computation."); break;
        case 4: LNTEXT(line, L, "Any further steps would be identical"); LNTEXT(line, L, " to the last two step."); break;
        default: LNTEXT(line, L, "Maximum number of steps has been reached."); break;
    }
    LNSHOW(1, 3, line, L);
    // The history was recorded only if the end summary is on, and without a step it has no rows.
    if (!noend() && DSC.DANSTEP != 0) DSCSUMTB(c);
}
