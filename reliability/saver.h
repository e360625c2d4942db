// The statistics of one scale under method 1 (space saver), from the sums of
// the case pass: the kernels (saver_stats.cpp) compute and print nothing,
// the printers (print_saver.cpp) show their results.
#pragma once

#include <cstdint>

#include "reliability/anova.h"
#include "reliability/routines.h"

// One scale's sums and results.  Part p: 1 and 2 the parts of SPLIT, 3 the
// scale.
struct RelSaverScale {
    const RelSums* sums = nullptr;
    std::int32_t s = 0, m = 0, i0off = 0, voff = 0;
    double N = 0;
    bool split = false;
    std::int32_t k1 = 0, k2 = 0;
    double T[4] = {};   // sums of the item means
    double U[4] = {};   // sums of the item variances
    double sq[4] = {};  // sums of the squared item means
    double Vp[4] = {};  // variances of the part totals
    double D[4] = {};   // their deviations (0 without variance)
    double allsum = 0, itsum_sum = 0, itsum_mean = 0;
    bool zero = false;    // an item without variance
    bool bypass = false;  // a part without variance

    // Item i's variable position in its list.
    std::int32_t position(std::int32_t i) const { return REL.RELITMLS[i0off + i]; }
    double mean(std::int32_t i) const { return sums->itval[i - 1]; }
    double variance(std::int32_t i) const { return sums->work[i - 1]; }
    std::int32_t part_count(int p) const { return p == 1 ? k1 : p == 2 ? k2 : m; }
};

// The coefficients: alpha, or (SPLIT) the split-half coefficients.
struct RelSaverCoefficients {
    double alpha = 0;
    double r = 0, equal = 0, unequal = 0, guttman = 0, a1 = 1.0, a2 = 1.0;
};

// The item-total statistics of one item.
struct RelSaverItemTotal {
    double mean_deleted = 0, variance_deleted = 0, correlation = 0, alpha_deleted = 0;
};

// Kernels.
void rel_saver_begin(RelSaverScale& c, const RelSums& sums, std::int32_t s, std::int32_t m, std::int32_t i0off,
                     std::int32_t voff, double N);
// kOverflow when a mean or variance is beyond what the sums can carry.
rel::Status rel_saver_check(const RelSaverScale& c);
// Item means and variances (into ITVAL and WORK) and their sums.
void rel_saver_items(RelSaverScale& c, bool tukey);
// Part variances and deviations; bypass set for a part without variance.
void rel_saver_parts(RelSaverScale& c);
RelSaverItemTotal rel_saver_item_total(const RelSaverScale& c, std::int32_t i);
RelAnova rel_saver_anova(const RelSaverScale& c, bool cochran, bool tukey);
RelSaverCoefficients rel_saver_coefficients(const RelSaverScale& c);

// Printers.
void rel_saver_print_descriptives(Workspace& ws, const RelSaverScale& c);
void rel_saver_print_zero_items(const RelSaverScale& c);
void rel_saver_print_bypass(const RelSaverScale& c);
void rel_saver_print_scale(const RelSaverScale& c);
void rel_saver_print_item_total(Workspace& ws, const RelSaverScale& c);
void rel_saver_print_coefficients(const RelSaverScale& c, const RelSaverCoefficients& k);
