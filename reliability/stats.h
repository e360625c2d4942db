// The state of one scale's statistics under method 2, shared by the
// sections of RELSTATS (stats.cpp) and the models (models.cpp).
#pragma once

#include <cstdint>

#include "host/view.h"
#include "host/workspace.h"
#include "reliability/anova.h"
#include "reliability/routines.h"

struct RelScale {
    Workspace* ws = nullptr;
    quav::View<const double> meansv;  // means by variable position
    quav::View<double> cov;           // m x m, column after column
    quav::View<double> w1;            // m: the item deviations
    quav::View<double> w2;            // m: the item's covariances with the rest
    quav::View<double> w3;            // m: the item variances
    std::int32_t m = 0, k = 0, s = 0, f = 0, i0 = 0;
    double N = 0;
    rel::Model model = rel::kAlpha;
    bool whole = true;        // only part 3 is computed
    std::int32_t k1 = 0, k2 = 0;
    // What the statistics asked for need (set before rel_scale_begin).
    bool means_wanted = false;        // item means
    bool variances_wanted = false;    // the summary of the item variances
    bool corr_wanted = false;         // correlations in the lower triangle
    bool corr_matrix_wanted = false;  // the correlation matrix is printed
    bool item_total_wanted = false;
    bool inverse_wanted = false;      // set by rel_scale_begin
    rel::Test test = rel::kTestF;
    // Accumulators by part p (1, 2, 3) and kind q (1 means, 2 variances,
    // 3 covariances, 4 correlations).
    double S[4][5] = {}, Q[4][5] = {}, L[4][5] = {}, H[4][5] = {};
    double T[4] = {}, V[4] = {}, D[4] = {};
    double X = 0, G = 0, mbar = 0;
    double alpha = 0, std_alpha = 0;
    double det[2] = {0, 0};
    double logdet = 0;
    bool inverse_failed = false;
    std::int32_t message = 0;  // 11938 when the parallel models were refused
    RelAnova anova;

    double& C(std::int32_t i, std::int32_t j) const { return cov[static_cast<std::int64_t>(j - 1) * m + (i - 1)]; }
    double mean(std::int32_t i) const { return meansv[f + REL.RELITMLS[i0 + i - 1] - 2]; }
    std::int32_t variable(std::int32_t i) const { return rel::item_variable(f, i0, i); }
    std::int32_t part_count(int p) const { return p == 1 ? k1 : p == 2 ? k2 : k; }
};

// Kernels of RELSTATS (stats.cpp): they compute and print nothing.
// The model, the parts and what the model itself needs.
void rel_scale_begin(RelScale& c, rel::Model model, std::int32_t split);
// Sums, squares, extremes of items and pairs by part and kind; the
// correlations into the lower triangle, the variances into W3.
rel::Status rel_scale_sums(RelScale& c);
// The inverse in place.
rel::Inverse rel_scale_inverse(RelScale& c);
// Part totals, variances and deviations; the part without variance (that
// bypasses the scale), else 0.
std::int32_t rel_scale_totals(RelScale& c);
// Alpha and (ALPHA) the standardized item alpha.
void rel_scale_alpha(RelScale& c);
// Mean and variance of kind q (1 means .. 4 correlations) over part p.
rel::Status rel_summary_row(RelScale& c, int p, int q, double& mean, double& variance);
// Item-total statistics of item i; undefined values are the system-missing value.
struct RelItemTotal {
    double mean_deleted = 0, variance_deleted = 0;
    double correlation = 0, smc = 0, alpha_deleted = 0;
};
RelItemTotal rel_item_total(const RelScale& c, std::int32_t i);

// The people-by-items sums of squares and the test of the item effect.
void rel_anova_compute(RelScale& c);
void rel_tukey_compute(RelScale& c);
// Hotelling's T-squared on the differences from the last item: the kernel
// (which leaves the inverse of the differences' matrix in place), its
// printer, and both in turn.
struct RelHotelling {
    enum Outcome { kDone, kTooFewCases, kSingular } outcome = kDone;
    double t2 = 0, f = 0, df2 = 0;
    float prob = 1.0f;
};
RelHotelling rel_hotelling_compute(RelScale& c);
void rel_hotelling_print(const RelScale& c, const RelHotelling& h);
void rel_hotelling(RelScale& c);
// SPLIT and GUTTMAN: coefficients; false when the scale is bypassed.
struct RelSplit {
    double r = 0, a1 = 0, a2 = 0, equal = 0, unequal = 0, guttman = 0;
    double lambda[7] = {};
};
bool rel_split_compute(RelScale& c, RelSplit& out);
void rel_split_print(const RelScale& c, const RelSplit& sp);
// PARALLEL and STRICTPARALLEL.
struct RelParallel {
    double vbar = 0, cbar = 0, rho = 0, Lc = 0;
    double common = 0, error = 0, truev = 0, corr = 0, reliability = 0, unbiased = 0;
    std::int32_t df = 0;
};
bool rel_parallel_compute(RelScale& c, RelParallel& out);
void rel_parallel_print(const RelScale& c, const RelParallel& pm);
// Printers of RELSTATS (print_stats.cpp).
// The bypass message of a part without variance.
void rel_bypass_part(std::int32_t p);
void rel_print_inverse_warning(const RelScale& c, rel::Inverse failure);
void rel_print_case_count(const RelScale& c);
void rel_print_scale_statistics(const RelScale& c);
// Stops at a value beyond what the sums carry (the caller reports it).
rel::Status rel_print_summaries(RelScale& c);
void rel_print_item_total(const RelScale& c);
void rel_print_coefficients(const RelScale& c, const RelSplit& sp, const RelParallel& pm, bool parallel_ok);
