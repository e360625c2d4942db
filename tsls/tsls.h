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

// The 2SLS data block: reset at the start of every command.
struct TSLBLOCK {
    double mincases = 0.0;
    std::int32_t nendo = 0, ninst = 0, nusable = 0;
    std::int32_t endoix = 0, instix = 0, usableix = 0;  // cells
    std::int32_t neq = 0, nunion = 0, splitst = 0, first = 0;
    std::int32_t unionix = 0, constix = 0, descix = 0;  // cells
    std::int32_t caseix = 0, workix = 0, instwkix = 0;  // 8-byte elements
    std::int32_t packix = 0, iststix = 0, failix = 0;   // cells
    std::int32_t accix = 0;                             // 8-byte elements (4n)
    std::int32_t acc[4] = {0, 0, 0, 0};                 // the four vectors
    std::int32_t crossix = 0, corrix = 0;               // 8-byte elements
    std::int32_t imatix = 0;                            // 8-byte elements
    std::int32_t descblk = 0;                           // cells: the descriptors
    // The applied model.
    std::int32_t apneq = 0, apcountsix = 0, apnamesix = 0, apnendo = 0, apendoix = 0, apninst = 0, apinstix = 0;
    std::int32_t apident = 0;
    std::int32_t identify = 0;
    std::int32_t nothing = 1;
    std::int32_t print = 2;
    std::int32_t constant = 1;
    std::int32_t newvmode = 1;
    std::int32_t cinpct = 95;
    std::int32_t apconst = 1;
    std::int32_t constgiven = 0;
    // Parse flags that the completion needs.
    bool seen_equation = false, seen_endo = false, seen_inst = false;
    // Reached the model record (the directory is then written).
    bool model_written = false;
    // Per equation: estimated in some split group (gets new variables).
    std::vector<bool> estimated_any;
};
extern TSLBLOCK TSL;

// Descriptor cells.
enum : int { TD_KEPT = 1, TD_STATUS = 2, TD_M0 = 3, TD_MP = 4, TD_NENDO = 5, TD_ORDER = 6, TD_MEANS = 7,
             TD_SDS = 8, TD_AZ = 9, TD_BZ = 10, TD_XX = 11, TD_IVEC = 12, TD_PVEC = 13, TD_MAT = 14,
             TD_FLAGS = 15, TD_ENTERED = 16, TD_COEF = 17, TD_SE = 18 };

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
