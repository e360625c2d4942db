// The analysis header with the prior probabilities, and the DIRECT entry of
// the analysis variables with its tolerance test.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/eispack.h"
#include "host/listing.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// In the calls below, label length plus dots comes to 41, which lines the values up: "Minimum
// tolerance level" has 23 characters and takes 18 dots. A changed label needs its dot count
// changed too.
void dotted(const char* label, std::int32_t dots, double value, std::int32_t decimals) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "     ");
    LNTEXT(line, L, label);
    LNREPEAT(line, L, dots, ".");
    LNREAL(line, L, value, 8, decimals, 0.0);
    LNSHOW(1, 1, line, L);
}

void dotted_int(const char* label, std::int32_t dots, std::int32_t value, std::int32_t spacing) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "     ");
    LNTEXT(line, L, label);
    LNREPEAT(line, L, dots, ".");
    LNINT(line, L, value, 8);
    LNSHOW(1, spacing, line, L);
}

}  // namespace

// Prints the header and leaves in priors the logarithm of each group's prior. The value 1.0 marks
// a group left out of classification; it cannot be mistaken for a real entry, since the logarithm
// of a probability is at most 0.
void DSCAHEAD(Workspace& ws, quav::View<float> priors, quav::View<const std::int32_t> counts, const DscGroupData& g,
              quav::View<const char> labels, std::int32_t analysis) {
    const std::int32_t G = DSC.DANGROUP, ge = DSC.DANEGRP;
    const double N = DSC.DASUMWT;
    DSCGRHDG(ws);
    DSPLCK(1, 4);
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Analysis number");
    LNINT(line, L, analysis, 8);
    LNSHOW(1, 4, line, L);
    if (DSC.DAMETHOD == dsc::kDirect) {
        DSPLCK(1, 4);
        show_line(2, {"Direct method:  all variables passing the", " tolerance test are entered."});
        DSPLST(1, 1, " ", 1);
        dotted("Minimum tolerance level", 18, DSC.DATOLER, 5);
    } else {
        DSPLCK(1, 2);
        show_line(2, {"Stepwise variable selection"});
        switch (DSC.DAMETHOD) {
            case dsc::kWilks: DSPLCK(1, 1); show_line(1, {"     Selection rule:  minimize Wilks' Lambda"}); break;
            case dsc::kMahal:
                DSPLCK(1, 2);
                show_line(1, {"     Selection rule:  maximize minimum ", "Mahalanobis distance (D squared)"});
                show_line(1, {"                      between groups"});
                break;
            case dsc::kMaxMinF: DSPLCK(1, 1); show_line(1, {"     Selection rule:  maximize minimum F", " between groups"}); break;
            case dsc::kMinResid:
                DSPLCK(1, 2);
                show_line(1, {"     Selection rule:  minimize sum of ", "unexplained variations"});
                show_line(1, {"                      (residual variance)"});
                break;
            default: DSPLCK(1, 1); show_line(1, {"     Selection rule:  maximize Rao's V"}); break;
        }
        DSPLCK(1, 1);
        dotted_int("Maximum number of steps", 18, DSC.DAMAXSTP, 1);
        dotted("Minimum tolerance level", 18, DSC.DATOLER, 5);
        DSPLCK(1, 1);
        if (DSC.DAUSEPIN) dotted("Maximum significance of F to enter", 7, DSC.DAPIN, 5);
        else dotted("Minimum F to enter", 23, DSC.DAFIN, 5);
        DSPLCK(1, 1);
        if (DSC.DAUSEPOT) dotted("Minimum significance of F to remove", 6, DSC.DAPOUT, 5);
        else dotted("Maximum F to remove", 22, DSC.DAFOUT, 5);
        if (DSC.DAMETHOD == dsc::kRao) {
            DSPLCK(1, 1);
            dotted("Minimum increase in Rao's V", 14, DSC.DAVIN, 5);
        }
    }
    // The count passed to DSPLCK matches the spacing of the lines that follow, here 2 + 2 + 1 + 1
    // = 6. Adding a line means raising it.
    DSPLCK(1, 6);
    show_line(2, {"Canonical Discriminant Functions"});
    // There are at most ge - 1 functions, so with three groups in use the header shows no more
    // than 2, whatever was asked for.
    dotted_int("Maximum number of functions", 14, std::min(DSC.DAMAXFN, ge - 1), 2);
    dotted("Minimum cumulative percent of variance", 3, DSC.DACUMPCT, 2);
    dotted("Maximum significance of Wilks' Lambda", 4, DSC.DAFNSIG, 4);

    // Equal priors need no table: one line is printed and the function returns before the table
    // and the saving step at the end. With four groups in use, e is 0.25 and the stored value
    // about -1.386.
    if (DSC.DAPRIORS == dsc::kPriorsEqual) {
        const float e = 1.0f / static_cast<float>(ge);
        DSPLCK(1, 3);
        LNBEGIN(line, L);
        LNTEXT(line, L, "Prior probability for each group is");
        LNREAL(line, L, e, 8, 5, 0.0);
        LNSHOW(1, 2, line, L);
        // A group without cases is marked as left out of classification.
        for (std::int32_t k = 0; k < G; ++k) priors[k] = counts[k] > 0 ? std::log(e) : 1.0f;
        return;
    }
    double sum = 0.0;
    // 1 prints one column of priors; 2 adds a column of effective priors, for values that do not
    // sum to 1.
    int kind = 1;
    if (DSC.DAPRIORS == dsc::kPriorsSize) {
        // Group weights divided by the total weight sum to 1 by construction, so kind stays 1.
        for (std::int32_t k = 1; k <= G; ++k) priors[k - 1] = static_cast<float>(g.weight(k) / N);
        sum = 1.0;
    } else {
        // DAPRIPOS is here the position the specified values are read from. Groups without cases
        // do not count in sum, so a list adding to 1 can still end up as kind 2.
        DSCFVPT(ws, DSC.DAPRIPOS);
        DSCFVRD(ws, priors.sub(1, G).data(), G, 4);
        for (std::int32_t k = 1; k <= G; ++k)
            if (counts[k - 1] != 0) sum += priors[k - 1];
        // The margin fits the five printed decimals: a sum of 0.99996 counts as 1, while 0.9999
        // gets the effective column.
        kind = std::fabs(1.0 - sum) <= 5e-05 ? 1 : 2;
    }
    // The heading takes 6 lines for kind 1 and 7 for kind 2, the total takes 2 and each group in
    // use takes 1. That makes ge + 8 or ge + 9, which is ge + kind + 7.
    const std::int32_t need = ge + kind + 7;
    // A table longer than a whole page would not fit on a fresh one either, so it starts where it
    // is unless fewer than 15 lines remain.
    if (DSPLRM(1) < need && (CMNGLB.GLBPGLEN >= need || DSPLRM(1) < 15)) DSPLCK(1, -1);
    // Dividing by this sum is impossible, so equal priors take over, with the same marking of
    // empty groups as above.
    if (kind == 2 && !(sum > 0.0)) {
        const float e = 1.0f / static_cast<float>(ge);
        DSPLCK(1, 3);
        show_line(2, {"All prior probabilities for", " non-empty groups are zero,"});
        LNBEGIN(line, L);
        LNTEXT(line, L, " ");
        LNREAL(line, L, e, 9, 5, 0.0);
        LNTEXT(line, L, " will be used for all groups.");
        LNSHOW(1, 1, line, L);
        for (std::int32_t k = 0; k < G; ++k) priors[k] = counts[k] > 0 ? std::log(e) : 1.0f;
    } else {
        bool first = true;
        for (std::int32_t k = 1; k <= G; ++k) {
            // Groups without cases are left out; their prior marks them.
            if (counts[k - 1] <= 0) {
                priors[k - 1] = 1.0f;
                continue;
            }
            // The heading is printed before the first group in use and again whenever no line is
            // left.
            if (first || DSPLRM(1) < 1) {
                if (kind == 1) {
                    DSPLCK(1, 6);
                    DSPLST(1, 3, "Prior probabilities");
                    DSPLST(1, 2, "   Group    Prior     Label");
                } else {
                    DSPLCK(1, 7);
                    DSPLST(1, 3, "Prior probabilities");
                    DSPLST(1, 2, "          Specified  effective");
                    DSPLST(1, 1, "    Group    Prior      Prior     Label");
                }
                DSPLST(1, 1, " ", 1);
                first = false;
            }
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            const float pr = priors[k - 1];
            if (kind == 1) {
                LNINT(line, L, DSC.DAGRPLO + k - 1, 8);
                LNREAL(line, L, pr, 10, 5, 0.0);
                LNTEXT(line, L, "    ");
                // Each group's label takes 24 characters, of which 20 are printed; positions count
                // from 1, so group 2 starts at 25.
                LNTEXT(line, L, labels.sub(24 * (k - 1) + 1, 20).data(), 20);
                // A prior of 0 has no logarithm, so that group gets the same mark as one without
                // cases.
                priors[k - 1] = pr > 0.0f ? std::log(pr) : 1.0f;
            } else {
                // Rescales to a sum of 1: two groups given 0.2 each have sum 0.4 and become 0.5
                // each.
                const float eff = static_cast<float>(pr / sum);
                LNTEXT(line, L, " ");
                LNINT(line, L, DSC.DAGRPLO + k - 1, 8);
                LNREAL(line, L, pr, 10, 5, 0.0);
                LNREAL(line, L, eff, 11, 5, 0.0);
                LNTEXT(line, L, "    ");
                LNTEXT(line, L, labels.sub(24 * (k - 1) + 1, 20).data(), 20);
                priors[k - 1] = eff > 0.0f ? std::log(eff) : 1.0f;
            }
            LNSHOW(1, 1, line, L);
        }
        DSPLCK(1, 2);
        LNBEGIN(line, L);
        LNTEXT(line, L, "   Total");
        LNREAL(line, L, sum, 10, 5, 0.0);
        if (kind == 2) LNTEXT(line, L, "    1.00000");
        LNSHOW(1, 2, line, L);
    }
    if (DSC.DACLASS) {
        std::int32_t pos = 0;
        // Saves the logarithms, not the probabilities. DAPRIPOS then points at them instead of at
        // the specified values it was read from above.
        DSCFVLD(ws, priors.sub(1, G).data(), G, 4, pos);
        DSC.DAPRIPOS = pos;
    }
}

// Enters the variables in list order, testing each against those already entered, so the order can
// decide which of two related variables fails. wv is swept in place while w0v keeps the original
// values. Afterwards a positive sign in anavars means entered and a negative one means failed; the
// absolute value is the position in varlist.
void DSCTOLER(Workspace& ws, quav::View<const std::int32_t> varlist, quav::View<std::int32_t> anavars,
              quav::View<double> wv, quav::View<const double> w0v, std::int32_t pi) {
    const std::int64_t p = pi;
    auto W = [&](std::int64_t i, std::int64_t j) -> double& { return wv(i, j, p); };
    auto W0 = [&](std::int64_t i, std::int64_t j) { return w0v(i, j, p); };
    const double tol = DSC.DATOLER;
    for (std::int64_t i = 0; i < p; ++i) anavars[i] = -std::abs(anavars[i]);
    // The pivots of successive sweeps multiply to the determinant, so adding their logarithms
    // gives the log determinant of the entered variables' part of W.
    DSC.DALOGDW = 0.0;
    DSC.DANENTER = 0;
    for (std::int64_t v = 1; v <= p; ++v) {
        const double u = W0(v, v), a = W(v, v);
        // The test on u comes first to keep a zero out of the division. With u = 50, a = 0.04 and
        // tol = 0.001 the ratio is 0.0008, and the variable fails.
        bool fails = u <= 0.0 || a / u <= tol;
        if (!fails && DSC.DANENTER > 0) {
            for (std::int64_t i = 1; i < v && !fails; ++i) {
                if (anavars[i - 1] <= 0) continue;
                const double e = W(v, i);
                // Entering v must not push the tolerance of an entered variable i below tol. W(i,
                // i) is negative after its sweep. With W(i, i) = -0.02, a = 10, e = 3 and W0(i, i)
                // = 50 the left side is 1 / -460, about -0.00217; the right side for tol = 0.001
                // is -0.0001, so i still passes. Multiplied by -a, the left side is i's new
                // tolerance, about 0.0217.
                if (1.0 / ((W(i, i) * a - e * e) * W0(i, i)) > -tol / a) fails = true;
            }
        }
        if (fails) continue;
        DSC.DALOGDW += std::log(a);
        DSC.DANENTER += 1;
        DSSWP(wv.data(), pi, static_cast<std::int32_t>(v), 1.0f, ws);
        anavars[v - 1] = std::abs(anavars[v - 1]);
    }
    const std::int64_t n = p - DSC.DANENTER;
    if (n <= 0) return;
    if (DSPLRM(1) < 15) DSPLCK(1, -1);
    DSPLCK(1, 8);
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "The following ");
    if (n == 1) {
        LNTEXT(line, L, "variable");
    } else {
        LNINT(line, L, n, 0);
        LNTEXT(line, L, " variables");
    }
    LNTEXT(line, L, " failed the tolerance test.");
    LNSHOW(1, 3, line, L);
    DSPLST(1, 2, "               Within");
    DSPLST(1, 1, "               Groups                    Minimum");
    DSPLST(1, 1, "Variable      Variance   Tolerance      Tolerance");
    DSPLST(1, 1, " ", 1);
    // Total weight less the number of groups in use; it turns the within-groups sums of squares
    // into variances.
    const double df = DSC.DASUMWT - DSC.DANEGRP;
    for (std::int64_t i = 1; i <= p; ++i) {
        if (anavars[i - 1] > 0) continue;
        char name[8];
        name_of(varlist[std::abs(anavars[i - 1]) - 1], ws, name);
        const double variance = W0(i, i) / df;
        // W has now been swept for the entered variables, so this is the tolerance given the final
        // set. It can be lower than the value the variable was tested with.
        double t = W0(i, i) > 0.0 ? W(i, i) / W0(i, i) : 0.0;
        if (t < 0.0) t = 0.0;
        double mintol = t;
        if (t > 0.0)
            for (std::int64_t j = 1; j <= p; ++j) {
                if (anavars[j - 1] <= 0) continue;
                // Just the lower triangle is read, so the larger index goes first.
                const double e = i > j ? W(i, j) : W(j, i);
                // The tolerance entered variable j would have if i joined, the same quantity as in
                // the entry test. With the numbers used there: 9 / 10 + 0.02 = 0.92, times 50 is
                // 46, and 1 / 46 is about 0.0217. W(i, i) is positive here because t is.
                mintol = std::min(mintol, 1.0 / ((e * e / W(i, i) - W(j, j)) * W0(j, j)));
            }
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        // The length is passed because name has no room for a terminator after 8 characters.
        LNTEXT(line, L, name, 8);
        LNTEXT(line, L, " ");
        LNREAL(line, L, variance, 13, 6, 0.0);
        LNTEXT(line, L, "  ");
        LNREAL(line, L, t, 10, 7, 0.0);
        LNTEXT(line, L, "     ");
        LNREAL(line, L, mintol, 10, 7, 0.0);
        LNSHOW(1, 1, line, L);
    }
}
