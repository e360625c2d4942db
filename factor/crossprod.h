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

// A block of cases for the pairwise passes (pairwise deletion and mean
// substitution): case k's value of variable i at v[k * n + i] (k < capacity),
// a missing value as the system-missing value, and its weight w[k] > 0.  v
// holds kPairPad doubles past the last case, which the routines may read.
struct PairBlock {
    static constexpr std::int32_t kPairPad = 8;
    std::int32_t n = 0;
    std::int32_t capacity = 0;
    std::int32_t rows = 0;
    double* v = nullptr;  // capacity * n + kPairPad
    double* w = nullptr;  // capacity
    // Whether no value of the block is missing.
    bool complete = false;
    // Set by fac_pair_factors: the total weight of the pass's cases before
    // the block, and per case of the block the updating factor of that
    // total.
    double total0 = 0.0;
    double* factor = nullptr;  // capacity
};

// Sets the block's total0 to `total`, the pass's total weight before it,
// and its updating factors w / (W W') of that total, case by case; returns
// the total after the block.
double fac_pair_factors(PairBlock& block, double total);

// The number of work items of the pairwise sums for n variables.  Each item
// owns some of the sums: items may run at the same time, each on its own
// thread.
std::int32_t fac_pair_item_count(std::int32_t n);

// Adds the cases of blocks[0 .. count - 1] (factors set), one at a time in
// case order, to the running sums of the pairwise passes that work items
// first .. last - 1 own: per variable i (0-based) the weight total W[i], the weighted
// sum S[i] and the sum of squared deviations Q[i]; per pair (i, j), j < i,
// in the n x n matrices by column (element (r, c) at r + c n): a4 (i, j) the
// pair's sum of weights and (j, i) its cross-product of deviations, a5 (j,
// i) and a6 (j, i) its weighted sums of i and of j, a5 (i, j) and a6 (i, j)
// its sums of squared deviations of i and of j.  Each sum is that of a
// case-by-case pass to the bit.
void fac_pair_items(const PairBlock* const* blocks, std::int32_t count, std::int32_t first, std::int32_t last,
                    double sysmis, double* W, double* S, double* Q, double* a4, double* a5, double* a6);
