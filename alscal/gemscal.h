// The general Euclidean model of one subject (run after the INDSCAL
// iterations).  Small matrices (T, W) are 6 x 6 arrays by columns;
// n x n and n x p arrays have leading dimension n.
#pragma once

#include <cstdint>
#include <vector>

#include "alscal/kernels.h"
#include "host/workspace.h"

// The whole analysis of subject k: B is its n x n matrix of disparities
// (rewritten), X the group configuration, r the number of directions.
// Returns false when the derivation of the weights did not converge.
bool ALSGEMSC(Workspace& ws, als::Real4In X, als::Real4 B, std::int32_t n, std::int32_t p, std::int32_t r, std::int32_t k,
              std::int32_t shape, bool plot_all, als::Real4 G, als::Real4 Z, als::Real4 U, als::Real4 Y, als::Real4 values,
              bool saveout);

// Steps of the analysis, exposed for the tests.
void ALSGEMPR(als::Real4 B, std::int32_t n, bool similarity, bool asymmetric, float& ss);
void ALSGEMIN(als::Real4In X, als::Real4In B, als::Real4 Y, als::Real4 T, als::Real4 G, std::int32_t n, std::int32_t p,
              std::int32_t r, als::Real4 values, bool asymmetric);
void ALSGEMDS(als::Real4In X, als::Real4In T, std::int32_t n, std::int32_t p, std::int32_t r, als::Real4 D);
// Sum of squared residuals; with mode -1 Kruskal's stress, RSQ into mode
// (B and D then hold signed square roots).
float ALSGEMFT(als::Real4 B, als::Real4 D, std::int32_t n, bool asymmetric, float& mode);
float ALSGEMUP(als::Real4 T, als::Real4In X, als::Real4 D, als::Real4In B, std::int32_t n, std::int32_t p, std::int32_t r,
               als::Real4 U, std::int32_t a, std::int32_t d, bool asymmetric);
namespace als {
// The iterations of the direction coefficients: the start, the S-stress of
// the start and of every iteration (with its largest change and its
// improvement), and the end: converged (Kruskal's stress and RSQ in
// distances) or not (the last largest change).
struct GemHistory {
    float start[36] = {};
    float initial = 0.0f;
    struct Step {
        float largest, sstress, improve;
    };
    std::vector<Step> steps;
    bool converged = false;
    float stress = 0.0f, rsq = 0.0f, largest = 0.0f;
};
}  // namespace als
als::GemHistory ALSGEMIT(als::Real4 T, als::Real4In X, als::Real4 B, als::Real4 D, std::int32_t n, std::int32_t p,
                         std::int32_t r, bool asymmetric, std::int32_t limit, float criterion, als::Real4 U, float ss);
// The printed history of the iterations (limit: the iterations allowed).
void als_gem_history(const als::GemHistory& h, std::int32_t p, std::int32_t r, std::int32_t limit);
// Orthogonal principal directions: T rotated, W = T T', Y = X T.
void ALSYOUNC(als::Real4 T, als::Real4 W, als::Real4 Y, als::Real4In X, std::int32_t n, std::int32_t p, std::int32_t r,
              als::Real4 values);
// Oblique decomposition: W's off-diagonal cells become correlations, its
// diagonal the axis weights; Z = X scaled per axis.
void ALSTUCKC(als::Real4 W, als::Real4In X, als::Real4 Z, std::int32_t n, std::int32_t p);

// Printing pieces of the derivation and the results (print_gemscal.cpp): a
// heading of direction or axis numbers 1..count after lead blanks, and rows
// 1..rows of a 6 x 6 matrix, columns 1..cols.
void als_gem_number_heading(std::int32_t lead, std::int32_t count);
void als_gem_small_rows(als::Real4In M, std::int32_t rows, std::int32_t cols);
