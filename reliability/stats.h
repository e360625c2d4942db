// The state of one scale's statistics under method 2, shared by the
// sections of RELSTATS (stats.cpp) and the models (models.cpp).
#pragma once

#include <cstdint>

#include "host/workspace.h"
#include "reliability/anova.h"
#include "reliability/data.h"

struct RelScale {
    Workspace* ws = nullptr;
    const double* meansv = nullptr;
    double* cov = nullptr;  // m x m, column after column
    double* w1 = nullptr;
    double* w2 = nullptr;
    double* w3 = nullptr;
    std::int32_t m = 0, k = 0, s = 0, f = 0, i0 = 0;
    double N = 0;
    rel::Model model = rel::kAlpha;
    bool whole = true;        // only part 3 is computed
    std::int32_t k1 = 0, k2 = 0;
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

// The people-by-items sums of squares and the test of the item effect.
void rel_anova_compute(RelScale& c);
void rel_tukey_compute(RelScale& c);
// Hotelling's T-squared on the differences from the last item.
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
// The bypass message of a part without variance.
void rel_bypass_part(std::int32_t p);
