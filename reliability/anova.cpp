// The analysis-of-variance table of a scale and Tukey's balance row.
#include "reliability/anova.h"

#include "host/blocks.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/stats.h"
#include "reliability/routines.h"

// Needs ssres, dfres and ssnon set beforehand. Nonadditivity takes one degree of freedom: ssres
// 12, dfres 4 and ssnon 3 leave 9 on 3, so msbal is 3 and tstat is 1.
void rel_tukey_balance(RelAnova& a) {
    a.ssbal = a.ssres - a.ssnon;
    const double df = a.dfres - 1.0;
    if (!(df > 0.0)) {
        a.msbal = CMNGLB.GLBSYSMS;
        a.tstat = CMNGLB.GLBSYSMS;
        a.tsig = CMNGLB.GLB0058;
        return;
    }
    a.msbal = a.ssbal / df;
    // A balance of almost nothing would blow the ratio up, so the statistic is left undefined;
    // msbal keeps its small value.
    if (a.msbal > 1e-08) {
        a.tstat = a.ssnon / a.msbal;
        a.tsig = SIGF(a.tstat, 1, df);
    } else {
        a.tstat = CMNGLB.GLBSYSMS;
        a.tsig = CMNGLB.GLB0058;
    }
}

void rel_print_anova(std::int32_t s, const RelAnova& a, rel::Test test, bool tukey, bool header_word,
                     bool concordance) {
    // Tukey's test adds two rows, nonadditivity and balance. The concordance and power lines are
    // not counted here; they check the remaining lines themselves below.
    const std::int32_t lines = tukey ? 15 : 13;
    if (DSPLRM(1) < lines) RELTITLE(s);
    DSPLCK(1, lines);
    DSPLST(1, 2, " ", 1);
    quav::BuiltLine<133> line;
    line.blanks(23).text("Analysis of Variance").show(1, 2);
    quav::PrintLine b;
    b.put(1, "Source of Variation");
    b.put(25, "Sum of Sq.       DF       Mean Square      F       Prob.");
    // The labels are padded to ten characters to cover columns 65 to 74: that wipes the F already
    // in the heading at column 68 and stops short of Prob. at 76.
    if (header_word) b.put(65, test == rel::kTestCochran ? "Q         " : test == rel::kTestFriedman ? "Chi-square" : "F         ");
    else if (test == rel::kTestCochran) b.put(65, " Q        ");
    b.display(1, 2, rel::width());
    DSPLST(1, 1, b.text, 0);
    RELAVROW(rel::kBetweenPeople, a.ssbp, a.dfbp, a.msbp, 0, 0);
    RELAVROW(rel::kWithinPeople, a.sswp, a.dfwp, a.mswp, 0, 0);
    RELAVROW(rel::kBetweenMeasures, a.ssbm, a.dfbm, a.msbm, a.stat, a.sig);
    RELAVROW(rel::kResidual, a.ssres, a.dfres, a.msres, 0, 0);
    if (tukey) {
        // With one degree of freedom the mean square equals the sum of squares, hence ssnon twice.
        RELAVROW(rel::kNonadditivity, a.ssnon, 1.0, a.ssnon, a.tstat, a.tsig);
        const double dfbal = a.dfres - 1.0;
        RELAVROW(rel::kBalance, a.ssbal, dfbal > 0.0 ? dfbal : 0.0, a.msbal, 0, 0);
    }
    RELAVROW(rel::kTotal, a.sstot, a.dftot, a.mstot, 0, 0);
    line.begin().text("     Grand Mean  ").real(a.mbar, 12, 4).show(1, 1);
    if (concordance) {
        const double W = a.sstot != 0.0 ? a.ssbm / a.sstot : CMNGLB.GLBSYSMS;
        if (DSPLRM(1) < 2) RELTITLE(s);
        DSPLCK(1, 2);
        line.begin().text("Coefficient of Concordance W = ").real(W, 9, 4).show(1, 2);
    }
    if (tukey) {
        if (DSPLRM(1) < 4) RELTITLE(s);
        if (test == rel::kTestCochran) {
            ERROR(11937, 1, 1);
        } else {
            line.begin().text("Tukey estimate of power to which ").text("observations").show(1, 3);
            line.begin().text("must be raised to achieve ").text("additivity         =").real(a.power, 12, 4).show(1, 1);
        }
    }
}
