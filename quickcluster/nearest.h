// The nearest-centre search of a block of cases, vectorised over the cases:
// the squared distances of every case of the block to every centre, each
// summed over the variables in their order (the sum a case-by-case loop
// forms), then for each case the first centre at the smallest distance.
// For complete cases and centres (no missing value), where the distances are
// plain sums of squares.
#pragma once

#include <cstdint>

namespace kme {

// The cases of a block, variable by variable: value j of case i at
// x[j * stride + i], i < rows <= stride; or, when columns is given, at
// columns[j][i] (the variables' columns of a file, each from the block's
// first case).
struct CaseBlock {
    const double* x;
    std::int64_t stride;
    std::int32_t rows;
    std::int32_t n;  // variables
    const double* const* columns = nullptr;
};

// d[u * stride + i] := the squared distance of case i to centre u (centres
// row by row, centre u's value j at centres[u * n + j]), its terms added in
// the order of the variables.
void block_distances(const CaseBlock& b, const double* centres, std::int32_t k, double* d);

// nearest[i] := the first centre u (1-based) with the smallest d[(u - 1) *
// stride + i]; best[i] := that distance.
void block_nearest(const double* d, std::int64_t stride, std::int32_t rows, std::int32_t k, std::int32_t* nearest,
                   double* best);

// The cases c0 <= c < c1 with nearest[c] != 0 (1..k) added to the sums in
// their order: for u = nearest[c] - 1, sums[u * m + l] += x[l][c] * w[c]
// for l < m (each product rounded, then added); and when counts is given,
// counts[3 * u] += 1, counts[3 * u + 1] += w[c], counts[3 * u + 2] += w[c].
void add_cases(const double* const* x, std::int32_t m, std::int32_t c0, std::int32_t c1, const std::int32_t* nearest,
               const double* w, std::int32_t k, double* sums, double* counts);

// nearest and best as block_distances and then block_nearest give them (d,
// of k * stride values, is scratch).
void block_nearest_centres(const CaseBlock& b, const double* centres, std::int32_t k, double* d, std::int32_t* nearest,
                           double* best);

// True when every value of the block (columns of b, or its block of x)
// lies in [-largest, largest] and none equals missing.
bool block_in_range(const CaseBlock& b, double missing, double largest);

}  // namespace kme
