// FACTOR's printed output: the page title and line reservation, the analysis
// and extraction headers, the three table printers (loadings, statistics,
// symmetric matrices), the univariate statistics, the correlation
// significances, KMO and Bartlett's test, and the reproduced correlations.
//
// Argument conventions:
//   - names: 8-character variable names, one 8-byte slot per variable,
//     slot i at names + 8 * (i - 1) (procedure array 7; e.g.
//     ws.bytes(FAC.FAWSIDX[7], 8 * m)).
//   - lists (analysis variable list, VARIABLES list, row order, group sizes)
//     are 32-bit integer arrays, element i at [i - 1].
//   - full matrices are 64-bit reals by column, element (i, j) of an n x n
//     matrix at [(j - 1) * n + i - 1]; packed symmetric matrices hold element
//     (i, j), j <= i, at [i * (i - 1) / 2 + j - 1].
//   - every printer reads the output width from FAC.FAWIDTH (taken within
//     72..255) and reserves its lines with FACLINES.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/workspace.h"
#include "support/printline.h"
#include "support/table.h"

// Page title: a new page, the spaced-out procedure name between rules of
// blank-hyphen pairs, and a blank line (3 lines).
void FACTITLE();

// Room for n lines; when that began a new page, the title is printed again.
void FACLINES(std::int32_t n);

// "Analysis number k" with the missing-value treatment.
void FACANHDR(std::int32_t analysis);

// "Extraction e for analysis a, <method title>"; method is the extraction
// method code (cell 1 of the extraction record: PC 1 ... ML 7).
void FACEXHDR(std::int32_t analysis, std::int32_t extraction, std::int32_t method);

// The 8-character names of the count analysis variables into names (8 x
// count characters): slot i gets the name of dictionary variable
// variable_list(analysis_list(i)).
void FACVNAME(Workspace& ws, quav::View<char> names, quav::View<const std::int32_t> analysis_list,
              quav::View<const std::int32_t> variable_list, std::int32_t count);

// Variables-by-factors matrix (rows x factors, by column).  code: 1 "Factor
// Matrix:", 2 "Rotated Factor Matrix:", 3 "Structure Matrix:", 4 "Factor
// Score Coefficient Matrix:", 5 "Pattern Matrix:" (others as 1).  With
// FORMAT SORT (code not 4) the rows come in row_order (rows elements) in
// groups of group_sizes (factors elements); with FORMAT BLANK loadings below
// the threshold are left blank (code not 4).  row_order and group_sizes are
// read only with FORMAT SORT and may then not be empty.
void FACPRLOD(const char* names, std::int32_t rows, quav::View<const double> matrix, std::int32_t factors,
              quav::View<const std::int32_t> row_order, quav::View<const std::int32_t> group_sizes,
              std::int32_t code);

// Initial (code 1) or final (codes 2, 3) statistics: communalities beside the
// eigenvalues (or, for code 2 after ALPHA, IMAGE, GLS, ML, the sums of squared
// loadings; the method is read from the current extraction record FACUREX in
// ws) with percent and cumulative percent of variance.  Code 3 (factor-matrix
// input) prints no values.
void FACPRSTA(Workspace& ws, const char* names, std::int32_t variables, quav::View<const double> values,
              quav::View<const double> communalities, std::int32_t factors, std::int32_t code);

// Packed symmetric matrix of order n as a lower triangle.  code: 1 correlation,
// 2 inverse, 3 anti-image covariance, 4 image covariance, 5 1-tailed
// significance, 6 factor correlation, 7 anti-image correlation, 8 covariance of
// the regression factor scores.
void FACPRMAT(const char* names, std::int32_t n, quav::View<const double> packed, std::int32_t code);

// The analysis's packed correlation matrix (m variables) out of the full
// N x N matrix of the VARIABLES list; positions[i-1] is analysis variable i's
// VARIABLES-list position.  count := the number of analysis variables whose
// correlations with all variables before them (diagonal included) are marked
// as not computed (90.0 or more); the driver passes FAC.FANUNDEF.
void FACSUBMX(Workspace& ws, quav::View<const double> full, quav::View<double> packed, std::int32_t m,
              std::int32_t N, quav::View<const std::int32_t> positions, std::int32_t& count);

// Univariate statistics table.  means, sds and cases are by VARIABLES-list
// position; dict_indices[k-1] is the dictionary index of VARIABLES-list
// variable k (for its label).
void FACUNIV(Workspace& ws, const char* names, quav::View<const std::int32_t> positions,
             quav::View<const std::int32_t> dict_indices, std::int32_t m, quav::View<const double> means,
             quav::View<const double> sds, quav::View<const double> cases);

// One-tailed significances of the packed correlations into the packed sig
// (diagonal system-missing).  cases is by VARIABLES-list position (procedure
// array 3); pair_counts is the packed pairwise sums of weights over the
// VARIABLES list (procedure array 13), read with pairwise deletion only.
void FACSIG(quav::View<const double> r, quav::View<const double> cases, quav::View<const double> pair_counts,
            quav::View<double> sig, quav::View<const std::int32_t> positions, std::int32_t m);

// KMO measure and Bartlett's test of sphericity (FAC.FAKMO, FAC.FABARTLT),
// the residual variances 1/inverse(k,k) into resid (m) and the packed
// anti-image covariances into aic; prints both with PRINT KMO.
void FACKMO(quav::View<const double> r, quav::View<const double> inverse, quav::View<double> resid,
            quav::View<double> aic, std::int32_t m);

// Reproduced correlations L L' and residuals (work: p x p by column, supplied
// by the caller), printed as one square table with the count of residuals
// above 0.05.  loadings: p x m by column; observed: packed correlations.
void FACREPR(const char* names, quav::View<double> work, quav::View<const double> loadings,
             quav::View<const double> observed, std::int32_t p, std::int32_t m);

// Helpers shared by the FACTOR printers (print.cpp, print_univar.cpp, print_repr.cpp).
namespace fac_print {

inline constexpr std::int32_t kMinWidth = 72;
inline constexpr std::int32_t kMaxWidth = 255;

// FAC.FAWIDTH taken within 72..255.
std::int32_t out_width();

// The print line and the empty / blank lines are the shared ones.
using Line = quav::PrintLine;
using quav::blank_line;
using quav::empty_line;

// FACLINES (n), telling whether it began a new page (and so printed the
// title): a table in progress then repeats its column header.
bool reserve(std::int32_t n);

// FACTITLE when fewer than n lines are left on the page.
void title_if_fewer(std::int32_t n);

// The two above as the pager of the shared table printer (support/table.h).
const quav::Pager& pager();

}  // namespace fac_print
