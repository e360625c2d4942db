// Matrix materials: the reader every procedure's matrix input goes through,
// and the writer of matrix outputs.
//
// A matrix file is a data file whose variables are, in order: the split
// variables (0 to 8), ROWTYPE_ (A8), the between variables (factor variables,
// or one label string of up to 20 characters), VARNAME_ (A8) or, in a
// factor-matrix file, FACTOR_ (numeric), then the matrix variables (numeric).
// Row types are data: N, COUNT, MEAN, STDDEV, CORR, PROX, FACTOR, ...
//
// The reader.  The input is a named file (MTIUNIT, from FILREF) or the
// working file (MTIACTIV).  It keeps a cursor (a current record, none past
// the last, or "before the first" after a rewind), the accepted group (its
// split values and factor values) and two boundary marks:
//   - MTISPKEY always holds the key of the current record (split values,
//     then factor values); GLBSPKEY the accepted group's split values, which
//     change only when a group is accepted;
//   - QMXSSF never advances: it is true while the current record belongs to
//     the accepted group, false once at a split boundary (marking it), and
//     the next call accepts the new group; QMXSGR does the same for the
//     factor values within a group;
//   - MTXOBV copies values of the current record and, with advance set,
//     moves on; the advance that passes the last record sets GLBEOMAT, as do
//     QMXSSF and MTXOPN finding no record, so no reader starts an empty
//     group after the last one;
//   - FRWIND(MTIUNIT), or OBPEND then OBPINI on the working file, puts the
//     reader before the first record with no group accepted.
//
// The writer.  MTXMRD (correlation type), MTXFAC (factor matrix) or MTXMPD
// (proximities) begins an output dictionary: the split variables (the
// working file's, or those of a named matrix input), ROWTYPE_, the between
// variables, VARNAME_ or FACTOR_; then MTXVAR (or the caller's DICPUT) adds
// the matrix variables.  Each row is a begin call, one MTXVOB per matrix
// variable and MTXWRT, which writes the row with the accepted split key.
// The values of a proximity matrix are 32-bit reals, and a named file holds
// them in the shortest form that reads back to the same 32-bit real (every
// reader of proximities narrows the values it reads to 32 bits).
// Nothing is committed before the command ends: a named file is renamed into
// place (host/files.h), or the working file replaced when MTXNDI asked for
// it, only when the command did not fail, was not a check-only run and at
// least one row was written; an asked-for replacement with no row is
// message 114 (warning) and the working file stays.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {

// Before each command: forgets the reader and the writer.
void matrix_begin_command();
// After each command: replaces the working file by the rows written when
// MTXNDI asked for it and the command neither failed nor was check-only
// (message 114 when no row was written); then forgets the reader and the
// writer.  Call it before the listing is flushed (it may print 114).
void matrix_end_command(bool failed, bool check_only);

// FRWIND on a file unit: when the reader reads that unit it goes before the
// first record with no group accepted.
void matrix_note_rewind(std::int32_t unit);

// For tests: the reader's record (0-based; -1 before the first, the number
// of records past the last) and whether it is open; rows the writer wrote.
std::int64_t matrix_reader_record();
bool matrix_reader_open();
std::int64_t matrix_rows_written();

}  // namespace quav

// --- the reader ---------------------------------------------------------------------

// Clears MTIUNIT, MTIDICID, MTIRECIX, MTINVARS, MTINSPLT, MTIROWTY, MTIACTIV,
// MTI0064, MTISPKEY, MTXUNIT, MTXDICID, MTXACTIV, MTX001C and GLBEOMAT, and
// forgets the reader and the writer (the form with the workspace also frees
// the reader's record block).
void MTXINI();
void MTXINI(Workspace& ws);
// Opens the input, reserves the record block (MTINVARS 64-bit values at
// element MTIRECIX), loads the first record and accepts its group; with no
// record GLBEOMAT is set.  A second call while open does nothing.  flag := 1
// when the input cannot be read (no usable unit, or no room: message 301).
void MTXOPN(Workspace& ws, std::int32_t& flag);
void MTXOPN(Workspace& ws, bool& flag);
// True while the current record belongs to the accepted split group (see
// above); never advances.
bool QMXSSF(Workspace& ws);
// The same test on the first n factor values within the group.
bool QMXSGR(Workspace& ws, std::int32_t n);
// True when the input's dictionary (MTIDICID) has the matrix layout: at most
// 8 variables before ROWTYPE_, each numeric or a string of at most 8;
// ROWTYPE_ a string; VARNAME_ (a string) or FACTOR_ (numeric) after it;
// only numeric variables after that; and, with split files in effect, the
// variables before ROWTYPE_ are the working file's split variables by name,
// order and type.
bool QMXSVM(Workspace& ws);
// Copies count 8-byte values of the current record from position first on
// into dest (ROWTYPE_ with count 1 gives its 8 characters); with advance set
// then makes the next record current (before the first record: loads it).
// error := 1 when count > 0 and the reader is past the last record or the
// range lies outside 1..MTINVARS; count 0 copies nothing and sets no error.
void MTXOBV(Workspace& ws, std::int32_t first, std::int32_t count, void* dest, std::int32_t advance,
            std::int32_t& error);
void MTXOBV(Workspace& ws, std::int32_t first, std::int32_t count, void* dest, std::int32_t advance, bool& error);
// Reserves a map of k cells (map := its index in cells, mapn := k) and sets
// cell i to the position in the input record of the variable named like
// list(i) (positions of the current dictionary), 0 when the input has no
// numeric variable of that name after VARNAME_.  No room: ERROR(m1, 2, 3)
// and map := 0; each variable not found: message m2 (class 2, severity 3)
// with its name.  The second form is the one PROXIMITIES and CLUSTER use
// (the workspace twice), the third ALSCAL's (list, 1, k, map, size, ws, m1, m2).
void MTXMAP(Workspace& ws, const std::int32_t* list, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            std::int32_t m1, std::int32_t m2);
void MTXMAP(Workspace& ws, const std::int32_t* list, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            Workspace& ws2, std::int32_t m1, std::int32_t m2);
void MTXMAP(const std::int32_t* list, std::int32_t one, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            Workspace& ws, std::int32_t m1, std::int32_t m2);
// The position in list(1..k) (positions of the current dictionary) of the
// variable whose name is the 8 characters given, 0 when none.
std::int32_t MTXMCH(const void* name8, std::int32_t k, const std::int32_t* list, Workspace& ws);
std::int32_t MTXMCH(std::string_view name, std::int32_t k, const std::int32_t* list, Workspace& ws);
// The position in dictionary `dictionary` of the variable named like working
// variable `variable`, 0 when absent.
std::int32_t MTXDIJ(std::int32_t variable, std::int32_t dictionary, Workspace& ws);
// Closes the input, frees the record block and drops the input's dictionary
// (never the working one); DICCURID goes back to 1 when it named it.
void MTXCLI(Workspace& ws);

// --- the writer ---------------------------------------------------------------------

// Begins a correlation-type output: split variables, ROWTYPE_, the nfact
// factor variables (working-file positions in factor_vars; 0 takes the
// input's k-th between variable), VARNAME_; then n variables by MTXVAR.
// Sets MTXDICID; DICCURID is not changed; mode has no effect.
void MTXMRD(std::int32_t n, Workspace& ws, std::int32_t nfact, const std::int32_t* factor_vars, std::int32_t mode);
// Begins a factor-matrix output: split variables, ROWTYPE_, FACTOR_ (F8.0);
// then m variables by MTXVAR.
void MTXFAC(std::int32_t m, Workspace& ws);
// Begins a proximity output: split variables, ROWTYPE_, a label variable
// (bynumber: CASELAB_ A8; else idvar > 0: a string copy of that variable of
// width min(idwidth, 20), idvar a position of the current dictionary; else
// none), VARNAME_.  The caller DICPUTs the n
// item variables into MTXDICID after it.
void MTXMPD(std::int32_t n, Workspace& ws, std::int32_t idwidth, std::int32_t idvar, std::int32_t mode,
            std::int32_t bynumber);
// Declares the next output variable as a copy of working variable index
// (name, formats, variable label).  error := 1 when index is not a numeric
// variable or its name is in the output already.
void MTXVAR(std::int32_t index, std::int32_t& error, Workspace& ws);
void MTXVAR(std::int32_t index, bool& error, Workspace& ws);
// Starts the named output (MTXUNIT) with the output dictionary; its status
// is returned by FCLCHN(MTXUNIT).  Ignored for the working file.
void MTXDIC(Workspace& ws);
// Row begin calls.  name and kind are 8-character texts (blank-padded or
// cut); k and cells give the values of the between variables (8-byte cells
// in order; k = 0 leaves them missing or blank).
void MTXREC(std::string_view name, std::string_view kind, Workspace& ws, std::int32_t k, const void* cells);
void MTXCRR(std::int32_t i, std::string_view kind, Workspace& ws, std::int32_t k, const void* cells);
void MTXFTR(std::int32_t k, std::string_view kind, Workspace& ws);
void MTXNOC(std::int32_t i, std::int32_t flag, std::int32_t out, Workspace& ws, std::int32_t k, const void* cells);
void MTXCNT(std::int32_t i, std::int32_t flag, std::int32_t out, Workspace& ws, std::int32_t k, const void* cells);
void MTXMEA(Workspace& ws, std::int32_t k, const void* cells);
void MTXSTD(Workspace& ws, std::int32_t k, const void* cells);
// The next value of the row (output variable 1, 2, ...).
void MTXVOB(double value, Workspace& ws);
namespace quav {
// MTXVOB of count values in turn.
void matrix_values(const double* values, std::int32_t count, Workspace& ws);
}  // namespace quav
// Writes the row with the accepted split key (GLBSPKEY); a failure is
// message 110 (severity 3, reported once).
void MTXWRT(Workspace& ws);
// Finishes the output; tolerates none begun.
void MTXCLS(Workspace& ws);
// Asks for the output to replace the working file at the end of the command.
void MTXNDI(Workspace& ws);
