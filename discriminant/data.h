// The DISCRIMINANT data block: the one record of a DISCRIMINANT run through
// which every routine of the procedure shares the command's settings, the
// sizes of groups and variables, the counters of the split subfile in hand
// and the option record of the analysis being worked on.  The parse puts it
// into its defaults at the start of each command (dsc_defaults, data.cpp).
//
// Flags are 4-byte cells (0 clear, 1 set).  The 24 cells from DANENTRY to
// DANSAVED are the analysis option record: the parse writes it to the work
// file after each ANALYSIS block, and the driver and the classification pass
// read it back into the same cells (dsc_option_record()).
//
//   cell  1 DANENTRY  entries (variable, level) of the analysis list
//   cell  2 DANANVAR  distinct variables of the analysis
//   cell  3 DANENTER  variables entered (by the selection)
//   cell  4 DAPRIORS  1 EQUAL, 2 SIZE, 3 a list of values
//   cell  5 DAPRIPOS  work-file position of the PRIORS values
//   cell  6 DAMETHOD  1 DIRECT, 2 WILKS, 3 MAHAL, 4 MAXMINF, 5 MINRESID, 6 RAO
//   cell  7 DATOLER   TOLERANCE (32-bit real)
//   cell  8 DAMAXSTP  MAXSTEPS
//   cell  9 DAFIN  10 DAFOUT  11 DAPIN  12 DAPOUT   (32-bit reals)
//   cell 13 DAUSEPIN 14 DAUSEPOT   probabilities of F used for entry/removal
//   cell 15 DASVCLAS 16 DASVSCOR 17 DASVPROB        SAVE CLASS, SCORES, PROBS
//   cell 18 DAVIN     VIN (32-bit real)
//   cell 19 DAMAXFN   FUNCTIONS number
//   cell 20 DACUMPCT  FUNCTIONS cumulative percentage (32-bit real)
//   cell 21 DAFNSIG   FUNCTIONS significance (32-bit real)
//   cell 22 DANFUNC   functions kept
//   cell 23 DANFPACK  DANFUNC (DANFUNC + 1) / 2
//   cell 24 DANSAVED  new variables this analysis saves
#pragma once

#include <cstdint>
#include <vector>

#include "host/blocks.h"

inline constexpr int DSC_OPTION_CELLS = 24;
inline constexpr int DSC_SKIP_LIMIT = 50;  // split subfiles kept in the skip list

// The analysis option record, 24 cells of 4 bytes.
struct DscOptionRecord {
    blk::i32 DANENTRY = 0;
    blk::i32 DANANVAR = 0;
    blk::i32 DANENTER = 0;
    blk::i32 DAPRIORS = 1;
    blk::i32 DAPRIPOS = 0;
    blk::i32 DAMETHOD = 1;
    blk::f32 DATOLER = 0.001f;
    blk::i32 DAMAXSTP = 0;
    blk::f32 DAFIN = 3.84f;
    blk::f32 DAFOUT = 2.71f;
    blk::f32 DAPIN = 1.0f;
    blk::f32 DAPOUT = 1.0f;
    blk::flag DAUSEPIN = 0;
    blk::flag DAUSEPOT = 0;
    blk::flag DASVCLAS = 0;
    blk::flag DASVSCOR = 0;
    blk::flag DASVPROB = 0;
    blk::f32 DAVIN = 0.0f;
    blk::i32 DAMAXFN = 0;
    blk::f32 DACUMPCT = 100.0f;
    blk::f32 DAFNSIG = 1.0f;
    blk::i32 DANFUNC = 0;
    blk::i32 DANFPACK = 0;
    blk::i32 DANSAVED = 0;
};
static_assert(sizeof(DscOptionRecord) == 4 * DSC_OPTION_CELLS, "the option record is 24 cells");

struct DiscriminantData : DscOptionRecord {
    // Results and counts of the split subfile in hand.
    blk::f64 DASUMWT = 0.0;  // weighted cases in the groups
    blk::f64 DALOGDW = 0.0;  // ln det of the pooled within-groups matrix over the entered variables
    blk::f64 DALOGDT = 0.0;  // ln det of the total matrix over the entered variables
    blk::f64 DACRIT = 0.0;   // selection criterion after the last step
    blk::f64 DASELVAL = 0.0; // SELECT value
    // The command.
    blk::i32 DAGRPVAR = -1;  // grouping variable (dictionary index)
    blk::i32 DAGRPLO = 0;
    blk::i32 DAGRPHI = 0;
    blk::i32 DANGROUP = 0;   // DAGRPHI - DAGRPLO + 1
    blk::i32 DASELVAR = 0;   // SELECT variable, 0 none
    blk::i32 DANVARS = -1;   // variables on VARIABLES
    blk::i32 DAGCPORD = 0;   // DANVARS + 1
    blk::i32 DAGCPLEN = 0;   // (DANVARS + 1)(DANVARS + 2)/2
    blk::i32 DANANAL = 0;
    blk::i32 DAMAXENT = 0;   // largest DANENTRY
    blk::i32 DAMAXVAR = 0;   // largest DANANVAR
    blk::i32 DANSPLIT = 1;
    blk::i32 DANEGRP = 0;    // non-empty groups of the split subfile
    blk::i32 DANCASES = 0;   // unweighted cases used in the split subfile
    blk::i32 DAWIDTH = 132;
    blk::i32 DAGSTEP = 1;    // stride of the group weights
    blk::i32 DAMSTEP = 0;    // stride of the group sums
    blk::i32 DANORDER = 0;   // analysis variables in output order
    // The stepwise selection (reset at its start).
    blk::i32 DANSTEP = 0;    // steps taken, entries and removals alike
    blk::i32 DALVFST = 1;    // first entry-list position of the run in hand
    blk::i32 DALVLST = 0;    // its last position
    blk::i32 DALEVEL = 0;    // its inclusion level
    blk::i32 DASTOP = 0;     // why the selection stopped (1..4)
    blk::i32 DASTEPW = 1;
    blk::i32 DACRITW = 1;
    blk::i32 DAOPTLEN = DSC_OPTION_CELLS;
    blk::flag DAGRPMAT = 0;  // path A: per-group cross-product blocks
    blk::flag DACLSMIS = 0;  // MISSING INCLUDE or CLASSIFY MEANSUB
    blk::i32 DASCRDIC = 0;   // scratch dictionary of the new variables
    blk::i32 DACVSIZE = 0;   // its variable count
    blk::i32 DADICSAV = 0;   // DICCURID at entry
    blk::flag DACLASS = 0;   // classification pass wanted
    blk::i32 DACHARTS = 1;
    // Score charts of the split group in hand: XY0004 before they were
    // opened, the positions with cases, the number of charts, the ungrouped
    // cases' chart.
    blk::i32 DACHSR0 = 0, DACHNGC = 0, DACHNSC = 0, DACHSRU = 0;
    // MATRIX IN: the matrix-file position of each VARIABLES variable (set
    // when the input is checked; emptied by the parse's defaults).
    std::vector<std::int32_t> DAMXMAP;
    // MATRIX OUT: set when a value of the split group in hand could not be
    // written as a number (it is written as missing, and noted once).
    blk::flag DAMXUNWR = 0;
    // Plot and map geometry (set at the end of the parse).
    blk::i32 DAMAPW = 61, DAMAPH = 37, DAMAPROW = 16, DANXLAB = 7, DANYLAB = 7;
    blk::i32 DAXTICK = 10, DAYTICK = 6, DAMAPCOL = 11, DAYTITLE = 1;
    blk::i32 DAXTICK1 = 1, DAXGRID1 = 11, DAXGRIDN = 51, DAYTICK1 = 1, DAYGRID1 = 7, DAYGRIDN = 31;
    blk::f32 DAMAPMRG = 7.0f, DAMAPSCL = 0.25f, DAXUNIT = 1.0f, DAYUNIT = -1.0f;
};

extern DiscriminantData DSC;

// The address of the option record's first cell (DANENTRY).
inline void* dsc_option_record() { return static_cast<DscOptionRecord*>(&DSC); }

// The start-of-parse defaults.
void dsc_defaults();
