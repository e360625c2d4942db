// The FACTOR run proper: the data pass that builds the correlations of one
// split group, the analysis driver that runs every analysis block on them,
// the extraction driver with the principal-components loadings, and the
// rotation driver with its printed output.
//
// Conventions:
//   - the workspace is one argument: the same Workspace serves cell-indexed
//     and 8-byte-element-indexed access (see host/workspace.h);
//   - procedure-wide arrays are addressed through FAC.FAWSIDX (cell indices),
//     the analysis and extraction arrays through FAC.FAANIDX and FAC.FAEXIDX
//     (64-bit element indices);
//   - array arguments are views (host/view.h); element k of an array A is
//     A(k), or A[k - 1]; full matrices are by column, element (i, j) of an
//     n-row matrix at (j - 1) * n + i; packed symmetric matrices hold
//     element (i, j), j <= i, at i * (i - 1) / 2 + j.
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"

// ---------------------------------------------------------------------------
// Data pass (pass.cpp)

// One split group: reads its cases (or, with a correlation matrix as input,
// hands the group to the matrix reader) and leaves in the procedure-wide
// arrays the means (1), standard deviations (2), numbers of cases (3), the
// correlation matrix of the VARIABLES list (4, n x n) and, with pairwise
// deletion, the packed pair counts (13).  Sets FAC.FANCASES and FAC.FASUMWT.
void FACPASS(Workspace& ws);

// The case pass of one split group: weighted sums, sums of squares and
// cross-products by updating formulas (arrays 1 to 6 of n = FANVARS
// variables, see FACCORL/FACCORP/FACCORM for their layout at the end).
// varlist[i-1] is the dictionary index of variable i; a12 receives each
// case's values with missing ones as GLBSYSMS (pairwise and mean
// substitution).  Cases of weight 0 or less add nothing but are read.
void FACCASE(Workspace& ws, quav::View<double> a1, quav::View<double> a2, quav::View<double> a3,
             quav::View<double> a4, quav::View<double> a5, quav::View<double> a6, std::int32_t n,
             const std::int32_t* varlist, quav::View<double> a12);

// Listwise: means, standard deviations, FANCASES and the correlation matrix
// from the sums of FACCASE.
void FACCORL(quav::View<double> a1, quav::View<double> a2, quav::View<double> a3, quav::View<double> a4,
             std::int32_t n);
// Pairwise: as FACCORL with per-pair sums; a13 receives the packed pair counts.
void FACCORP(quav::View<double> a1, quav::View<double> a2, quav::View<double> a3, quav::View<double> a4,
             quav::View<double> a13, quav::View<double> a5, quav::View<double> a6, std::int32_t n);
// Mean substitution.
void FACCORM(quav::View<double> a1, quav::View<double> a2, quav::View<double> a3, quav::View<double> a4,
             quav::View<double> a5, quav::View<double> a6, std::int32_t n);

// ---------------------------------------------------------------------------
// Analysis driver (driver.cpp)

// Reserves the 19 arrays of one analysis of m variables (tables FAAN*);
// failed is set (and message 11216 reported) at the first refusal.
void FACARRAY(Workspace& ws, std::int32_t m, blk::flag& failed);
// Reserves the 3 arrays of one extraction (tables FAEX*), m x f, m x f and
// f(f+1)/2; failed is set (and message 11309 reported) at a refusal.
void FACARREX(Workspace& ws, std::int32_t m, std::int32_t f, blk::flag& failed);
// Give back the arrays of the tables (every index that is not 0), k = 1 up,
// and clear their indices.
void fac_release_analysis_arrays(Workspace& ws);
void fac_release_extraction_arrays(Workspace& ws);

// Runs every analysis block on the correlations of the split group in hand.
// pointer_vector(k) is the work-file position of block k's option block;
// coef_total receives the number of 64-bit score coefficients written for
// this group; group_counter is raised by 1.
void FACANAL(Workspace& ws, quav::View<const std::int32_t> pointer_vector, std::int32_t& coef_total,
             std::int32_t& group_counter);

// ---------------------------------------------------------------------------
// Extraction (extract.cpp)

// FAMINEIG := values(1), FAECONV := values(2); count is not read.
void FACSETMN(quav::View<const double> values, std::int32_t count);
// Extracts and prints the factors of the current extraction (FACUREX) of an
// analysis of m variables; failed is set when the extraction failed.
void FACEXTR(Workspace& ws, std::int32_t m, blk::flag& failed);
// Sign rule on the F columns of the m-row loadings A, then the outcome lines
// of the extraction.
void FACEXMSG(std::int32_t method, std::int32_t status, std::int32_t F, std::int32_t iterate,
              std::int32_t m, quav::View<double> A);

// ---------------------------------------------------------------------------
// Rotation (rotate.cpp)

// FARCONV := values(1), FADELTA := values(2); unless count is 2, FAROTPAR
// := values(3..6).
void FACSETCV(quav::View<const double> values, std::int32_t count);
// The rotation header line.
void FACROTHD(std::int32_t analysis, std::int32_t extraction, std::int32_t rotation,
              std::int32_t code, std::int32_t kaiser);
// Rotates the FANFACT loadings of the p analysis variables by the current
// rotation record (FACURROT) and prints the results; failed is set when the
// rotation did not converge or failed.
void FACROTAT(Workspace& ws, std::int32_t p, blk::flag& failed, std::int32_t analysis);
// The rotation outcome line.
void FACROTMS(std::int32_t code, std::int32_t status);
// The m x m transformation matrix T (row after row: T(i, j) at [(i-1)m + j-1]).
void FACPRTRN(quav::View<const double> T, std::int32_t m);
// FORMAT SORT order of the p x m loadings: largest[i-1] the factor of
// variable i's largest absolute loading, order (p) the variables factor by
// factor in decreasing absolute loading, groups (m) the group sizes.
void FACSORTV(quav::View<const double> loadings, quav::View<std::int32_t> largest,
              quav::View<std::int32_t> order, quav::View<std::int32_t> groups, std::int32_t p, std::int32_t m);
