// The PROXIMITIES data block: the options, switches, block indices and
// counters of one command.  PRXINIT resets it at the start of every command.
//
// Blocks (workspace cell indices, 0 = not reserved; all reserved in 4-byte
// cells, 64-bit arrays starting on odd cells):
//   PRXVLSTB  k dictionary indices of the analysis variables (or items)
//   PRXVARB   k 64-bit values of the current case
//   PRXDATB   the data matrix, k x PRXMAXN 64-bit values: VIEW=VARIABLE
//             item i of accepted case c at element (c - 1) k + i; VIEW=CASE
//             element (i - 1) PRXMAXN + c
//   PRXCNOB   PRXMAXN case sequence numbers of the accepted cases
//   PRXLABB   case labels, ceil(PRXIDWID / 4) cells per slot, PRXMAXN slots
//   the proximity blocks (CellStore below): the packed cells, items i > j
//             at cell (i - 1)(i - 2)/2 + j; the diagonal; with matrix input
//             the variable map, one record of MTINVARS 64-bit values and the
//             k x k given-cell flags
//
// Beside the packed and diagonal cells the block keeps one "no value" mark
// per cell: set for a cell no measure wrote, a correlation of one value and
// a missing value of an input matrix.  Only marked cells are written as
// missing and dropped by the compaction; the value 9999.999 that the cells
// are preset to is also a value some measures give (Kulczynski 1 and
// Sokal-Sneath 3).
#pragma once

#include <cstdint>
#include <vector>

#include "host/blocks.h"

namespace prx {

// The value every proximity cell is preset to (its nearest 32-bit value).
constexpr float kPreset = 9999.999f;

// The proximity blocks of a data block (workspace cell indices, 0 = not
// reserved, and the cells they were reserved with, for FREMEM), the size
// the labels were reserved with and the "no value" marks of the packed and
// diagonal cells.  The packed marks are kept cell by cell only for an input
// matrix; a block computed from cases is either all without value or all
// with (packed_all_unset).
struct CellStore {
    std::int32_t proxb = 0;  // PROXB: the n(n - 1)/2 packed 32-bit proximities
    std::int64_t proxcells = 0;
    std::int32_t diagb = 0, diagn = 0;  // DIAGB: n 32-bit diagonal cells
    std::int32_t mapb = 0, mapn = 0;    // MAPB: matrix input, the record place of each item
    std::int32_t recb = 0, recn = 0;    // RECB: one record of the input
    std::int32_t msqb = 0, msqn = 0;    // MSQB: the n x n given-cell flags
    std::int32_t labcells = 0;
    std::vector<std::uint8_t> packed_unset, diag_unset;
    bool packed_all_unset = false;
};

// The current dictionary and split variables, kept while those of a matrix
// file are current.
struct SavedDictionary {
    std::int32_t id = 0;
    std::int32_t nsplit = 0;
    std::int32_t split[9] = {};  // element i at [i]
};

struct ProximitiesData {
    char PRXLINE[256];
    char PRXHEADS[4][256];
    std::int32_t PRXHEADN[4];
    bool PRXHCONT[2];
    double PRXSYSMS;
    std::int32_t PRXIDVAR;
    std::int32_t PRXLSTUN;
    std::int32_t PRXTOKP;
    std::int32_t PRXSIGN;
    std::int32_t PRXSTDM;
    std::int32_t PRXPGWID;
    std::int32_t PRXIDWID;
    std::int32_t PRXMEASC;
    std::int32_t PRXMEASP;
    std::int32_t PRXMEASR;
    std::int32_t PRXNVARS;
    std::int32_t PRXNCASE;
    std::int32_t PRXNREJ;
    std::int32_t PRXCOLPS;
    std::int32_t PRXMAXN;
    std::int32_t PRXSMOON;
    std::int32_t PRXCASOF;
    bool PRXFATAL;
    bool PRXNEWPG;
    bool PRXMXOUT, PRXMXIN;
    bool PRXINCL;
    bool PRXPRON;
    bool PRXVCASE;
    bool PRXSTBYC;
    bool PRXRESCF, PRXSMOOF, PRXREVF, PRXABSF;
    bool PRXANYMS;
    char PRXMTEXT[60];
    std::int32_t PRXVNAMX;
    std::int32_t PRXNITEM;
    std::int32_t PRXCMDPS;
    bool PRXNOLST;
    bool PRXIDFLG;
    bool PRXMOLAB;
    std::int32_t PRXVLSTB;
    std::int32_t PRXLABB;
    std::int32_t PRXDATB;
    std::int32_t PRXVARB;
    std::int32_t PRXCNOB;

    // Sizes the data and case-number blocks were reserved with (cells),
    // for FREMEM.
    std::int32_t datcells, cnocells;
    // The proximity blocks, their sizes and "no value" marks (see above).
    CellStore cells;
    // The dictionary and split variables kept while a matrix file's are current.
    SavedDictionary saved_dictionary;
    // The matrix input's label variable (a matrix of cases) was taken as ID.
    bool id_from_matrix;
};

extern ProximitiesData PRX;

struct ProximityBlocks;
// The block's proximity blocks, for the shared reservation and release.
ProximityBlocks proximity_blocks();

// Number of packed cells of n items.
constexpr std::int64_t packed_cells(std::int64_t n) { return n > 1 ? n * (n - 1) / 2 : 0; }
// Packed cell of items i > j (1-based).
constexpr std::int64_t packed_index(std::int64_t i, std::int64_t j) { return (i - 1) * (i - 2) / 2 + j; }

}  // namespace prx
