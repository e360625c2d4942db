// Blocked listwise cross-products of FACTOR's data pass (crossprod.cpp).
#pragma once

#include <cstdint>

// A block of cases gathered for fac_cross_block: values of variable i of
// case k at x[i * stride + k] (k < capacity; stride = capacity + 1, the last
// slot of each variable being the routine's own), weights w and their roots.
struct CrossBlock {
    std::int32_t n = 0;         // variables
    std::int32_t capacity = 0;  // cases a block holds
    std::int64_t stride = 0;    // capacity + 1
    std::int32_t rows = 0;      // cases gathered so far
    double* x = nullptr;        // n * stride
    double* w = nullptr;        // capacity
    double* root_w = nullptr;   // capacity
};

// Merges the block's cases into the running listwise totals and empties
// it: a1 the weighted sums, a2 the sums of squared deviations, a3[0] the
// total weight, a4 (n x n by column) the cross-products of deviations in
// elements (j, i), j < i, mean (n) the running means; cb is n x n work.
// The values of the block are overwritten.
void fac_cross_block(CrossBlock& block, double* a1, double* a2, double* a3, double* a4, double* mean,
                     double* cb);
