// The FACTOR data block: the one record of a FACTOR run through which every
// FACTOR routine shares the command's options, counters, workspace block
// tables and a few results.  FACINIT puts it into its defaults at the start of
// each command's parse.
//
// Conventions:
//   - flags are 4-byte cells, 0 clear and 1 set;
//   - the workspace block tables (FAWSIDX ..., FAANIDX ..., FAEXIDX ...) are
//     1-based: entry k is at [k], [0] is unused;
//   - FAROTPAR is 0-based (FAROTPAR[0..3] are the four further values);
//   - FAPRINT is part of the 24-cell option block and therefore has no spare
//     element: switch k (1..12) is FAPRINT[k - 1]; the FAPR_* constants below
//     name the switches by their 1-based number.
//
// The last 24 cells of the block, from FABLANK to FAPLTROT, are the analysis
// option block.  It is written to the work file at the end of each analysis
// block's parse and read back whenever a block is worked on; use
// fac_option_block() for the address of its first cell:
//
//   FVLODN(GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4, pos);   // save
//   FVPNT(GLBWKFIL, pos); FVRDXN(GLBWKFIL, fac_option_block(), 24, 4); // load
//
//   cell  1-2  FABLANK   64-bit real, FORMAT BLANK threshold
//   cell  3    FADIAGIX  workspace index of the DIAGONAL values (8-byte)
//   cell  4    FANPAIRS  number of PLOT ROTATION pairs
//   cell  5    FAPAIRIX  workspace index of the pairs (2 cells per pair)
//   cell  6    FADIAGON  DIAGONAL given
//   cell  7    FASORT    FORMAT SORT
//   cell  8    FABLANKF  FORMAT BLANK given
//   cell  9    FAPLTEIG  PLOT EIGEN
//   cell 10-21 FAPRINT   the 12 PRINT switches (order below)
//   cell 22    FAWRCOR   MATRIX OUT with COR=
//   cell 23    FAWRFAC   MATRIX OUT with FAC=
//   cell 24    FAPLTROT  PLOT ROTATION without pairs (factor-space chart)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/view.h"

// Numbers of the PRINT switches: FAC.FAPRINT[FAPR_xxx - 1].
enum : int {
    FAPR_INITIAL = 1,
    FAPR_EXTRACTION = 2,
    FAPR_ROTATION = 3,
    FAPR_UNIVARIATE = 4,
    FAPR_CORRELATION = 5,
    FAPR_DET = 6,
    FAPR_INV = 7,
    FAPR_REPR = 8,
    FAPR_AIC = 9,
    FAPR_KMO = 10,
    FAPR_FSC = 11,
    FAPR_SIG = 12,
};

// Sizes of the block tables.
inline constexpr int FAC_NWSARR = 13;  // procedure-wide arrays
inline constexpr int FAC_NANARR = 19;  // arrays of one analysis
inline constexpr int FAC_NEXARR = 3;   // arrays of one extraction
inline constexpr int FAC_OPTION_CELLS = 24;

// What FACTOR's routines keep between calls within one command: part of the
// data block, so that FACINIT resets it with everything else.
struct FactorRunState {
    // Split variables as they stood before FACMXVAR took over the matrix
    // file's (matrix_in.cpp).
    struct SavedSplit {
        bool saved = false;
        blk::i32 nsplit = 0;
        blk::i32 vars[9] = {};
    };
    // DIAGONAL values and PLOT pairs of one analysis block as its parse left
    // them; these blocks are not reachable from the record chains (records.cpp).
    struct BlockStorage {
        blk::i32 diagonal = 0;
        blk::i32 pairs = 0;
        blk::i32 npairs = 0;
    };
    // What the scoring pass holds for the split group in hand (scorepass.cpp).
    struct ScoreGroup {
        quav::View<double> means;
        quav::View<double> sds;
        quav::View<blk::i32> counts;  // scores kept per SAVE ordinal
        quav::View<double> coefs;
        std::int64_t capacity = 0;  // coefficients the block holds
        blk::i32 ncoef = 0;
    };

    SavedSplit saved_split;
    std::vector<BlockStorage> blocks;
    bool score_heading_shown = false;  // the list of new score variables has its heading (save.cpp)
    // The name stems of the SAVE rootnames parsed so far whose stem does not
    // depend on the number of scores (parse.cpp): a second SAVE with the same
    // stem would make the same variable names.
    std::vector<std::string> save_stems;
    ScoreGroup score_group;
    // Split groups of matrix materials read so far (factor_matrix.cpp): their
    // headings are numbered as those of the case data are.
    blk::i32 matrix_groups = 0;
};

struct FactorData {
    // Criteria (CRITERIA subcommand).
    blk::f64 FAMINEIG = 1.0;
    blk::f64 FAECONV = 0.001;
    blk::f64 FARCONV = 1e-05;
    blk::f64 FADELTA = 0.0;
    blk::f64 FAROTPAR[4] = {};  // 0-based
    // Statistics of the current split group.
    blk::f64 FASUMWT = 0.0;
    blk::f64 FADETERM = 0.0;
    blk::f64 FAKMO = 0.0;
    blk::f64 FABARTLT = 0.0;
    blk::f64 FANCASES = 0.0;
    blk::f64 FAEXCRIT = 0.0;
    blk::f64 FAROCRIT = 0.0;
    // Counts and options.
    blk::i32 FANVARS = 0;
    blk::i32 FAMAXAN = 0;
    blk::i32 FANFACT = 0;
    blk::i32 FAITER = 25;
    blk::flag FAKAISER = 1;
    blk::i32 FAMISSNG = 0;  // 1 LISTWISE, 2 PAIRWISE, 3 MEANSUB
    blk::i32 FANFACIN = 0;
    blk::i32 FASCRDIC = 0;
    blk::i32 FASVDCID = 0;
    // Record bookkeeping.
    blk::i32 FAVARHDR = 0;
    blk::i32 FACURAN = 0;
    blk::i32 FACUREX = 0;
    blk::i32 FACURROT = 0;
    blk::i32 FACURSAV = 0;
    blk::i32 FANANAL = 0;
    blk::i32 FANSCORE = 0;
    blk::i32 FAWIDTH = 132;  // always within 72..255
    blk::i32 FANUNDEF = 0;
    blk::i32 FAEXITER = 0;
    blk::i32 FAROITER = 0;
    blk::i32 FANSAVES = 0;
    // Switches.
    blk::flag FAINCLUD = 0;
    blk::flag FACORIN = 0;
    blk::flag FAFACIN = 0;
    blk::flag FANEEDIV = 0;
    blk::flag FAMXOUT = 0;
    blk::flag FASAVE = 0;
    blk::flag FACORSIG = 0;
    blk::flag FAMXPEND = 0;
    // Workspace block tables: index (0 = not reserved), element count, element
    // size in bytes; entry k at [k].
    blk::i32 FAWSIDX[FAC_NWSARR + 1] = {};
    blk::i32 FAWSCNT[FAC_NWSARR + 1] = {};
    blk::i32 FAWSSIZ[FAC_NWSARR + 1] = {};
    blk::i32 FAANIDX[FAC_NANARR + 1] = {};
    blk::i32 FAANCNT[FAC_NANARR + 1] = {};
    blk::i32 FAANSIZ[FAC_NANARR + 1] = {};
    blk::i32 FAEXIDX[FAC_NEXARR + 1] = {};
    blk::i32 FAEXCNT[FAC_NEXARR + 1] = {};
    blk::i32 FAEXSIZ[FAC_NEXARR + 1] = {};
    // Matrix materials.
    blk::flag FAMXVARS = 0;
    blk::flag FAMXOUTG = 0;
    blk::i32 FANMXSPC = 0;
    // Run state of the routines (above).
    FactorRunState run;
    // Analysis option block (24 cells, see above).  Keep it last.
    blk::f64 FABLANK = 0.0;
    blk::i32 FADIAGIX = 0;
    blk::i32 FANPAIRS = 0;
    blk::i32 FAPAIRIX = 0;
    blk::flag FADIAGON = 0;
    blk::flag FASORT = 0;
    blk::flag FABLANKF = 0;
    blk::flag FAPLTEIG = 0;
    blk::flag FAPRINT[12] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // switch k at [k - 1]
    blk::flag FAWRCOR = 0;
    blk::flag FAWRFAC = 0;
    blk::flag FAPLTROT = 0;
};

static_assert(offsetof(FactorData, FAPLTROT) - offsetof(FactorData, FABLANK) ==
                  (FAC_OPTION_CELLS - 1) * 4,
              "the analysis option block must be 24 consecutive cells");
static_assert(offsetof(FactorData, FABLANK) % 8 == 0, "FABLANK must be 8-byte aligned");

extern FactorData FAC;

// Sets every default of the data block for a new command, and clears the
// host's MTXACTIV, MTIACTIV and MTINSPLT.  FASCRDIC and FASVDCID belong to
// the entry, which sets them before the parse; FANANAL is the parse's.
void FACINIT();

// The first cell of the 24-cell analysis option block (FABLANK).
std::int32_t* fac_option_block();

// The output width for a host page width: the page width kept within the
// bounds that the printers accept (72..255).
std::int32_t fac_default_width(std::int32_t page_width);
