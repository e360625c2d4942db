// FACTOR's matrix materials: the MATRIX subcommand (IN and OUT), the set-up
// of the matrix input and output files, the readers of a correlation matrix
// and of a factor matrix, the writers of both, and the analysis of a factor
// matrix read as input.
//
// Matrix files FACTOR reads and writes have, in dictionary order: the split
// variables (0 to 8), ROWTYPE_ (a string of at most 8), then VARNAME_ (a
// string of at most 8) in a correlation matrix or FACTOR_ (numeric) in a
// factor matrix, then the matrix variables (numeric).  Matrix variable k is
// dictionary position MTIROWTY + 1 + k of the matrix input.
//
// Conventions as in factor/driver.h: arrays are views (element k at (k));
// full matrices by column, element (i, j) of an n-row matrix at
// (j - 1) * n + i; packed symmetric matrices hold (i, j), j <= i, at
// i * (i - 1) / 2 + j.  The workspace is passed once.
//
// FACMATRX (the subcommand) is declared in factor/factor.h.
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"

// ---------------------------------------------------------------------------
// The MATRIX subcommand and the matrix files (matrix_in.cpp)

// IN(COR=file) or IN(FAC=file), entered on the token after IN: opens the
// file, checks its dictionary, maps its matrix variables onto the working
// file (the VARIABLES list of the command) and checks its split variables.
// The working-file mark `*` in place of the file reads the working file.
// After a failure nothing of it remains (file closed, dictionary dropped,
// list freed, FACORIN and FAFACIN cleared).
void FACMXIN(Workspace& ws, std::int32_t cursor, blk::flag& variables_seen);
// list(k) := the working-file index of matrix variable k, k = 1..m;
// error is set (and the list left short) at the first matrix variable the
// working file does not have.
void FACMXIN2(quav::View<std::int32_t> list, std::int32_t m, Workspace& ws, blk::flag& error);
// OUT(COR=file) or OUT(FAC=file), entered on the token after OUT; `*` in
// place of the file replaces the working file at the end of the command.
void FACMXFIL(Workspace& ws, std::int32_t cursor);
// The split variables of the matrix input: taken over as the command's split
// variables when none are in effect (warning 11314), else they must be the
// ones in effect.  More than eight is refused before anything is set.
void FACMXVAR(Workspace& ws);
// Puts back the split variables FACMXVAR took over (nothing when it took
// none).  Part of the release step.
void fac_mx_restore_split();

// ---------------------------------------------------------------------------
// Output (matrix_out.cpp)

// Prepares the matrix output for the m analysis variables: the output
// dictionary (FAWRCOR: correlation type; FAWRFAC: factor matrix) and, for a
// named file, its start.  analysis_list holds VARIABLES-list positions,
// variables_list dictionary indices.
void FACMXOPN(Workspace& ws, quav::View<const std::int32_t> analysis_list,
              quav::View<const std::int32_t> variables_list, std::int32_t m);
// Writes the MEAN, STDDEV and N rows (m N rows of pair counts under
// pairwise deletion) and the m CORR rows of one split group, then the
// destination line.  means, sds and cases are by VARIABLES-list position
// (procedure arrays 1-3), pair_counts the packed pair counts over the
// VARIABLES list (array 13), R the packed analysis correlations (array 8).
void FACWRCOR(std::int32_t m, quav::View<const double> means, quav::View<const double> sds,
              quav::View<const double> cases, quav::View<const std::int32_t> analysis_list,
              quav::View<const double> pair_counts, quav::View<const double> R, Workspace& ws);
// Writes min(f, m) FACTOR rows of the m x f loadings (factor k in column k),
// then the destination line.
void FACWRFAC(std::int32_t m, std::int32_t f, quav::View<const double> loadings, Workspace& ws);
// The matrix part of the entry's release step: MTXNDI when the output
// replaces the working file and no error occurred; MTXCLI when a matrix was
// read; MTXCLS when there is a matrix output and no error occurred; then the
// split variables taken over from the matrix input are put back.
void fac_matrix_release(Workspace& ws);

// ---------------------------------------------------------------------------
// Readers and the factor-matrix analysis (factor_matrix.cpp)

// Reads one split group of a correlation matrix: CORR row k into column k of
// the n x n matrix a4, MEAN into a1, STDDEV into a2, the numbers of cases
// into a3 and, from a full matrix of N rows, the packed pair counts into a13
// (n(n + 1)/2 elements); sets FANCASES, FAMISSNG and FACORSIG.  Leaves the
// input on the first record of the next group.
void FACRDCOR(Workspace& ws, quav::View<double> a4, quav::View<double> a13, quav::View<double> a1,
              quav::View<double> a2, quav::View<double> a3, std::int32_t n);
// Reads one split group's factor matrix: the loading of variable j on factor
// k into element (j, k) of the n-row matrix (room for n columns), nfactors
// := the number of factors read.  Rows of the group that are not part of
// the factor matrix are skipped with warning 11351.
void FACRDFAC(Workspace& ws, quav::View<double> loadings, std::int32_t n, std::int32_t& nfactors);
// communality (i) := sum over k = 1..f of loading (i, k) squared, i = 1..m.
void FACFMHLP(quav::View<double> communalities, quav::View<const double> loadings, std::int32_t m, std::int32_t f);
// The analyses of a factor matrix read as input (MATRIX IN(FAC=...)): per
// split group of the file, the factor matrix is read and every analysis
// block prints it, writes it as matrix materials (first block, once per
// group) and rotates it.  pointer_vector(k) is the work-file position of
// block k's option block.
void FACANFAC(Workspace& ws, quav::View<const std::int32_t> pointer_vector);
