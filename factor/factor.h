// The FACTOR command: its entry, the parse of the command into the FACTOR
// data block and the analysis records, the procedure-wide arrays, and
// the memory report.
//
// Analysis records (workspace blocks of 4-byte cells, reserved in cells;
// a link is the workspace index of the next record, 0 for none; cell c of a
// record at index r is ws.cell(r + c - 1)):
//
//   variable-list header (3 cells, FAC.FAVARHDR)
//     1 number of variables (FANVARS)  2 index of the VARIABLES list (one
//     dictionary index per variable)   3 first analysis record
//   analysis record (4 cells, FAC.FACURAN)
//     1 number of analysis variables m  2 index of the analysis list (1-based
//     positions in the VARIABLES list)  3 next analysis  4 first extraction
//   extraction record (7 cells, FAC.FACUREX)
//     1 method (1 PC, 2 PAF, 3 ALPHA, 4 IMAGE, 5 ULS, 6 GLS, 7 ML)
//     2 FACTORS (0 = by MINEIGEN)  3 ITERATE  4 number of 64-bit values (2)
//     5 cell index of the values (MINEIGEN, ECONVERGE)  6 next extraction
//     7 first rotation
//   rotation record (7 cells, FAC.FACURROT)
//     1 method (1 VARIMAX, 2 EQUAMAX, 3 QUARTIMAX, 4 OBLIMIN, 5 MAXPLANE,
//     6 NOROTATE)  2 Kaiser flag  3 ITERATE  4 number of 64-bit values (6 for
//     MAXPLANE, else 2)  5 cell index of the values (RCONVERGE, DELTA, and for
//     MAXPLANE the four FAROTPAR values)  6 next rotation  7 first SAVE
//   SAVE record (8 cells, FAC.FACURSAV)
//     1 method (1 REG, 2 BART, 3 AR)  2 scores asked for (0 = one per factor)
//     3-4 rootname, 8 characters ("*" blank-padded for the default root)
//     5 rootname length  6 next SAVE  7 ordinal of the SAVE in the command
//     (1..FANSAVES)  8 0 (the driver keeps the largest count saved here)
//
// Values blocks are reserved in cells too: value i of a block at index v is
// ws.r8c(v + 2 * (i - 1)).  The DIAGONAL values (FAC.FADIAGIX, one per
// analysis variable) and the PLOT pairs (FAC.FAPAIRIX, two 32-bit factor
// numbers per pair) are likewise cell-indexed.
//
// Each analysis block's 24-cell option block (data.h) is appended to the
// work file at the end of its parse and the position written to the scratch
// file; after the parse the pointer vector (FANANAL cells) holds the
// position of block k in element k (pointer_vector(k)).
#pragma once

#include <cstdint>
#include <vector>

#include "factor/data.h"
#include "host/workspace.h"

// ---------------------------------------------------------------------------
// Entry and procedure-wide arrays (entry.cpp)

// Carries out one FACTOR command.
void FACTOR(Workspace& ws);
// Reserves the 13 procedure-wide arrays (tables FAWS*); message 11280 at the
// first refusal (the arrays reserved so far stay recorded).
void FACGETWS(Workspace& ws);
// Frees every procedure-wide array whose index is not 0 and clears it.
void FACFREWS(Workspace& ws);

// ---------------------------------------------------------------------------
// Command parser (parse.cpp)

// Parses the command into the data block and the records, writes the option
// blocks, reserves and fills the pointer vector and prints the memory report.
// pointer_vector_index := the pointer vector's cell index (left unchanged
// when the parse stopped before reserving it).
void FACPARSE(Workspace& ws, std::int32_t& pointer_vector_index);
// One analysis block, from its first token to the token that ends it.
// variable_list is the cell index of the VARIABLES list (or of a placeholder).
void FACANSUB(Workspace& ws, std::int32_t cursor, std::int32_t variable_list, blk::flag& valid);
// The WIDTH subcommand, entered on the token after WIDTH.
void FACWIDTH(Workspace& ws, std::int32_t cursor);
// list[i - 1] := i for i = 1..n.
void FACSPEC3(quav::View<std::int32_t> list, std::int32_t n);
// The MATRIX subcommand, entered on the token after MATRIX: the IN and OUT
// specifications of the matrix materials (defined in matrix_in.cpp).
void FACMATRX(Workspace& ws, std::int32_t cursor, blk::flag& variables_seen);

// ---------------------------------------------------------------------------
// Subcommand keyword parsers (keywords.cpp).  Each is entered on the token
// after the subcommand keyword (or its equals sign) and returns on the slash
// or the end that ends the subcommand, unless said otherwise.

// Reads tokens until the current one is a slash or the end (at least one).
void FACSKIP(Workspace& ws, std::int32_t cursor);
void FACREAD(Workspace& ws, std::int32_t cursor);
void FACWRITE(Workspace& ws, std::int32_t cursor);
void FACMISS(Workspace& ws, std::int32_t cursor);
// nvars: the current analysis' number of variables (range of FACTORS and
// MINEIGEN).
void FACCRIT(Workspace& ws, std::int32_t cursor, std::int32_t nvars);
void FACDIAG(blk::flag& diagonal_given, quav::View<double> values, std::int32_t count, std::int32_t cursor,
             Workspace& ws);
void FACEXTKW(Workspace& ws, std::int32_t cursor, std::int32_t& code);
void FACROTKW(Workspace& ws, std::int32_t cursor, std::int32_t& code);
void FACPRINT(Workspace& ws, std::int32_t cursor);
void FACFORMT(Workspace& ws, std::int32_t cursor);
// PLOT: npairs and pairs (two factor numbers per pair, in order) receive the
// ROTATION pairs as they are read.  Returns past the slash that ends it.
void FACPLOTK(Workspace& ws, std::int32_t cursor, std::int32_t& npairs, std::vector<std::int32_t>& pairs,
              blk::flag& plot_eigen, blk::flag& plot_rotation);
// SAVE: method (1 REG, 2 BART, 3 AR), count (0 = ALL), the 8-character
// rootname ("*" for the default) and its length.
void FACSAVEK(Workspace& ws, std::int32_t cursor, std::int32_t& method, std::int32_t& count, char* rootname,
              std::int32_t& root_length);

// ---------------------------------------------------------------------------
// Analysis records and pointer vector (records.cpp)

// Appends an extraction record of method code to the current analysis;
// error := 0, or 11296 when there was no room.
void FACSPEC(Workspace& ws, std::int32_t code, std::int32_t& error);
// values(1) := FAMINEIG, values(2) := FAECONV.
void FACSPEC2(quav::View<double> values, std::int32_t count);
// Appends a rotation record to the current extraction (first a PC extraction
// when the analysis has none); error := 0, 11296 or 11227.
void FACSPLST(Workspace& ws, std::int32_t code, std::int32_t& error);
// values(1) := FARCONV, values(2) := FADELTA and, unless count is 2,
// values(3..6) := FAROTPAR.
void FACSPLS2(quav::View<double> values, std::int32_t count);
// Reads the option-block positions back from the scratch file into the
// pointer vector (FANANAL cells); on a failure prints the damage report and
// sets error to 11222.
void FACPVCHK(quav::View<std::int32_t> pointer_vector, std::int32_t& status, std::int32_t& error);
// Frees every analysis record, the DIAGONAL values and PLOT pairs of
// every analysis block, and the pointer vector when its index is not 0
// (pointer_vector may then be empty).  Safe on every path: after a failed
// parse as after a run.
void FACFREAL(Workspace& ws, quav::View<const std::int32_t> pointer_vector, std::int32_t& pointer_vector_index);

// Bookkeeping of the storage each analysis block holds beside its records
// (DIAGONAL values, PLOT pairs, kept in FAC.run.blocks, emptied by FACINIT),
// so that it is freed on every path: the option cells of the block just parsed.
void fac_blocks_note();
// Appends record rec to the end of the chain that starts in cell head_cell
// of record owner, the records linking through their cell next_cell (the
// next cell of rec must already be 0).
void fac_link_record(Workspace& ws, std::int32_t owner, int head_cell, int next_cell, std::int32_t rec);

// ---------------------------------------------------------------------------
// Memory report (memreport.cpp)

// The most workspace, in bytes, that the command will hold at once (0 when
// there is no variable list).  Reloads each block's option block.
std::int64_t fac_memory_bytes(Workspace& ws, quav::View<const std::int32_t> pointer_vector);
// Prints "This FACTOR analysis requires maximum N (K) bytes of memory."
void FACMEMRQ(Workspace& ws, quav::View<const std::int32_t> pointer_vector);
