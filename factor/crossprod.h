// FACTOR's data pass a block of cases at a time (crossprod.cpp): the
// listwise cross-products, and the updating formulas of pairwise deletion
// and mean substitution.
#pragma once

#include <cstdint>

// A block of cases gathered for fac_cross_local: values of variable i of
// case k at x[i * stride + k] (k < capacity; stride = capacity + 1), weights w
// and their roots.
struct CrossBlock {
    std::int32_t n = 0;         // variables
    std::int32_t capacity = 0;  // cases a block holds
    std::int64_t stride = 0;    // capacity + 1
    std::int32_t rows = 0;      // cases gathered so far
    double* x = nullptr;        // n * stride
    double* w = nullptr;        // capacity
    double* root_w = nullptr;   // capacity
};

// The part of a block's merge that depends on its cases alone: returns
// their sum of weights wb (0 for an empty block) and sets sum (n) to their
// weighted sums, in case order, and cb (n x n, row i at cb + i n, elements
// j <= i) to their cross-products of deviations from the block's weighted
// means.  The values of the block are overwritten.
double fac_cross_local(CrossBlock& block, double* sum, double* cb);

// Merges one block's part (fac_cross_local) into the running listwise
// totals: a1 the weighted sums, a2 the sums of squared deviations, a3[0] the
// total weight, a4 (n x n by column) the cross-products of deviations in
// elements (j, i), j < i, mean (n) the running means; shift is n work.
// Nothing for an empty block (wb 0).
void fac_cross_merge(std::int32_t n, double wb, const double* sum, const double* cb, double* a1, double* a2,
                     double* a3, double* a4, double* mean, double* shift);

// The pairwise passes (pairwise deletion and mean substitution) in lanes of
// L variables: group g the variables g L .. g L + L - 1.  A work unit is the
// variables of one group, or the pairs (i, j), j < i, of i in group I and j
// in group J <= I; each unit owns its sums, so that units may run at the
// same time, each on its own thread.
std::int32_t fac_pair_lanes();

// One block of cases as a unit sees it: rows cases of weights w[k] > 0;
// the values of group I's variables, case k's value of variable I L + q at
// gi[k L + q], a missing one as the system-missing value, and of group J's
// at gj (the same as gi for the variables' units).  complete: whether none
// of these values (of the variables there are) is missing.  total0 is the
// total weight of the pass's cases before the block, and factor[k] the
// updating factor w / (W W') of that total at case k.
struct PairTile {
    std::int32_t n = 0;
    std::int32_t rows = 0;
    const double* w = nullptr;
    const double* factor = nullptr;
    double total0 = 0.0;
    const double* gi = nullptr;
    const double* gj = nullptr;
    bool complete = false;
};

// Adds the block's cases, one at a time in case order, to the running sums
// the unit owns (a part of one: the pairs of i from i0 to i1 - 1): for the
// variables i of group I (0-based) the weight total
// W[i], the weighted sum S[i] and the sum of squared deviations Q[i]; for
// its pairs (i, j), j < i, in the n x n matrices by column (element (r, c)
// at r + c n): a4 (i, j) the pair's sum of weights and (j, i) its
// cross-product of deviations, a5 (j, i) and a6 (j, i) its weighted sums of
// i and of j, a5 (i, j) and a6 (i, j) its sums of squared deviations of i
// and of j.  Each sum is that of a case-by-case pass to the bit.
void fac_pair_tile(const PairTile& tile, std::int32_t I, std::int32_t J, std::int32_t i0, std::int32_t i1,
                   bool variables, double sysmis, double* W, double* S, double* Q, double* a4, double* a5, double* a6);
