// The general Euclidean model of one subject (run after the INDSCAL
// iterations).  Small matrices (T, W) are 6 x 6 arrays by columns;
// n x n and n x p arrays have leading dimension n.
#pragma once

#include <cstdint>

#include "host/workspace.h"

// The whole analysis of subject k: B is its n x n matrix of disparities
// (rewritten), X the group configuration, r the number of directions.
// Returns false when the derivation of the weights did not converge.
bool ALSGEMSC(Workspace& ws, const float* X, float* B, std::int32_t n, std::int32_t p, std::int32_t r, std::int32_t k,
              std::int32_t shape, bool plot_all, float* G, float* Z, float* U, float* Y, float* values,
              bool saveout);

// Steps of the analysis, exposed for the tests.
void ALSGEMPR(float* B, std::int32_t n, bool similarity, bool asymmetric, float& ss);
void ALSGEMIN(const float* X, const float* B, float* Y, float* T, float* G, std::int32_t n, std::int32_t p,
              std::int32_t r, float* values, bool asymmetric);
void ALSGEMDS(const float* X, const float* T, std::int32_t n, std::int32_t p, std::int32_t r, float* D);
// Sum of squared residuals; with mode -1 Kruskal's stress, RSQ into mode
// (B and D then hold signed square roots).
float ALSGEMFT(float* B, float* D, std::int32_t n, bool asymmetric, float& mode);
float ALSGEMUP(float* T, const float* X, float* D, const float* B, std::int32_t n, std::int32_t p, std::int32_t r,
               float* U, std::int32_t a, std::int32_t d, bool asymmetric);
bool ALSGEMIT(float* T, const float* X, float* B, float* D, std::int32_t n, std::int32_t p, std::int32_t r,
              bool asymmetric, std::int32_t limit, float criterion, float* U, float ss);
// Orthogonal principal directions: T rotated, W = T T', Y = X T.
void ALSYOUNC(float* T, float* W, float* Y, const float* X, std::int32_t n, std::int32_t p, std::int32_t r,
              float* values);
// Oblique decomposition: W's off-diagonal cells become correlations, its
// diagonal the axis weights; Z = X scaled per axis.
void ALSTUCKC(float* W, const float* X, float* Z, std::int32_t n, std::int32_t p);

// Printing pieces of the derivation and the results (print_gemscal.cpp): a
// heading of direction or axis numbers 1..count after lead blanks, and rows
// 1..rows of a 6 x 6 matrix, columns 1..cols.
void als_gem_number_heading(std::int32_t lead, std::int32_t count);
void als_gem_small_rows(const float* M, std::int32_t rows, std::int32_t cols);
