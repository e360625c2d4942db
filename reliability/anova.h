// The people-by-items analysis of variance table, shared by both methods.
#pragma once

#include <cstdint>

#include "reliability/codes.h"

struct RelAnova {
    double ssbp = 0, dfbp = 0, msbp = 0;
    double sswp = 0, dfwp = 0, mswp = 0;
    double ssbm = 0, dfbm = 0, msbm = 0;
    double ssres = 0, dfres = 0, msres = 0;
    double ssnon = 0, ssbal = 0, msbal = 0;
    double sstot = 0, dftot = 0, mstot = 0;
    double stat = 0;   // test of the item effect
    float sig = 1.0f;
    double tstat = 0;  // Tukey's test of nonadditivity
    float tsig = 1.0f;
    double power = 1.0;
    double mbar = 0;   // grand mean
};

// Tukey's split of the residual, once SSnon is known: the balance row, its
// mean square and Tukey's statistic.  A balance without degrees of freedom
// (two cases, two items) leaves both undefined (printed as ".").
void rel_tukey_balance(RelAnova& a);

// Prints the table of a scale with the given test of the item effect; header_word
// false keeps the header's own "F" unless Cochran (the space-saver layout).
void rel_print_anova(std::int32_t s, const RelAnova& a, rel::Test test, bool tukey, bool header_word,
                     bool concordance);
