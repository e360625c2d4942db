// The 2SLS command: two-stage least squares of a system of equations on
// the regression engine.
//
// Workspace structures (cell c of a block at index b is ws.cell(b + c - 1);
// reals of a block reserved in 8-byte units at element e are ws.r8(e + i - 1)):
//
//   equation record (m + 2 cells, one per EQUATION, chained from TSL.first)
//     1 next record (0 last)  2 m  3.. dictionary indices, dependent first
//   equation descriptor (18 cells, all in one block; TSL.descix holds the
//   cell index of each)
//     1 kept list (m0 cells: union positions of the variables kept in the
//       split group in hand, dependent first)
//     2 status (0 usable, 1 no storage, 2 more predictors than instruments,
//       3 no usable variable or a constant dependent, 4 no predictor left,
//       5 more predictors than usable instruments, 6 no predictor entered)
//     3 m0  4 m' (after constants were dropped)  5 predictors that are not
//       instruments  6 ordered list (m0 cells: after the setup, union
//       positions: the dependent, the predictors among the instruments, the
//       others)
//     7..18 work arrays: means, sds (m0 reals), instrument-by-predictor and
//       first-stage blocks (NI x k0 reals), predictor block (k0 x k0), an
//       instrument vector (NI), a predictor vector (k0), the second-stage
//       matrix (m0 x m0), entry flags (m0 cells), entered list (k0 cells),
//       coefficients and standard errors (m0 reals); k0 = m0 - 1.  Reals are
//       reserved in 8-byte units (indices are element indices), cells in
//       4-byte units.
//
// Entry flags and coefficients are kept by position in the ordered list
// (position 1 the dependent: flag cell 1 holds the number entered,
// coefficient 1 the constant), so that a split group in which some
// variables were constant keeps every other variable in its place; the
// split results record stores them so, with the second-stage matrix
// expanded to m0 x m0 (zeros for dropped positions).
#pragma once

#include <cstdint>
#include <vector>

#include "host/workspace.h"
#include "tsls/codes.h"
#include "tsls/data.h"



// Carries out one 2SLS command.
void TSLS(Workspace& ws);

// Parse (parse.cpp): the subcommands, the equation records, APPLY.
void TSLPARSE(Workspace& ws);
// Reads the applied model at the end of the parse (store.cpp).
void TSLAPRD(Workspace& ws);
// Setup (setup.cpp): descriptors, the endogenous list, ordering, the union
// list, the work blocks and the engine's case vector.
void TSLSETUP(Workspace& ws);
// The model record, the split results records read back, the names record
// and the directory record (store.cpp).
void TSLMODEL(Workspace& ws);
void TSLRDSPL(Workspace& ws);
void TSLNAMES(Workspace& ws, const std::vector<std::int32_t>& defined);
void TSLDIREC(Workspace& ws);
// Estimation with its printing (estimate.cpp, print.cpp).
void TSLESTIM(Workspace& ws);
// The saving pass (save.cpp).
void TSLSAVE(Workspace& ws);

// Descriptor cell c of equation i (1-based).
std::int32_t& tsl_desc(Workspace& ws, std::int32_t i, int c);
// Reserves / frees the arrays of equation i: phase 1 all of them, phase 2
// the entry flags and coefficients only.  False (status 1, whatever was
// reserved freed again) when a reservation fails.
bool tsl_reserve_arrays(Workspace& ws, std::int32_t i, int phase);
void tsl_free_arrays(Workspace& ws, std::int32_t i, bool with_lists);
// The equation record of equation i (1-based), 0 when none.
std::int32_t tsl_record(Workspace& ws, std::int32_t i);
// A failure message number with its split (+1) and test (+2) variants.
std::int32_t tsl_variant(std::int32_t base);

// Printing (print.cpp).
void tsl_split_line();
void tsl_print_constants(Workspace& ws);
void tsl_print_split_failure(Workspace& ws, std::int32_t status);
void tsl_print_equation_failure(std::int32_t eq, std::int32_t status);
// The results of an estimated equation: N the weighted cases, rss its
// residual sum of squares; e the constant flag.
void tsl_print_results(Workspace& ws, std::int32_t eq, double N, double rss);
