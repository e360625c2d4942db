// File references, system files and output units.
//
// A file reference (FILREF) names a data file (host/datafile.h: a CSV file and its
// dictionary file, the CSV's name with ".dict" appended) by the path written
// in the command: no shell, no expansion, relative paths from the process's
// current directory.  Each reference gets a unit number of its own that is
// never reused in the session.  Nothing is opened or created by FILREF:
// FOPEN2/FIOPEN only check that the file can be read (mode 1) or that its
// folder is writable (mode 2); a failure is remembered on the unit and
// returned by FCLCHN and every later routine on that unit.
//
// Same file: two references name the same file when their weakly-canonical
// absolute paths are equal or, when both exist, they share device and inode
// (so symbolic links, hard links and "./" spellings are seen through).  An
// output may not name a file that another reference of the command still
// holds (not closed by FICLOS) nor the active file's CSV or dictionary file;
// an input may not name a file that an output of the command names.  Both
// are message 104.
//
// Outputs are written to a temporary file ".name.quav-XXXXXX" in the target's
// folder from their first row on, and renamed into place (with the dictionary
// file beside them) only at the end of a command that did not fail and was
// not a check-only run; otherwise they are deleted.  An output to which no
// row was written creates no file, and a check-only run creates none at all.
//
// System files (QUICK CLUSTER's centre file, ALSCAL's files) are data files
// written through SVDIC and FBWRIT and read through SFOPRD, SFDICR and FBREAD
// on their units (the record-unit handler of host/workfile.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/datafile.h"
#include "host/dictionary.h"
#include "host/workspace.h"

namespace quav {

// Before each command: forgets the units of the previous command (deleting
// any temporary file left behind) and installs the record-unit handler.
void files_begin_command();
// After each command: commits the output units (failed and check_only both
// false) or deletes their temporary files.  Returns true when a commit
// failed (message 110 was reported then; the target is left as it was), so
// that the caller can count the command as failed.
bool files_end_command(bool failed, bool check_only);

// --- what the matrix layer and the tests use ----------------------------------

// First unit number FILREF hands out; numbers below it are the host's own.
constexpr std::int32_t kFirstFileUnit = 21;

// Whether unit is a file reference of this command.
bool is_file_unit(std::int32_t unit);
// The path of a unit as written in the command ("" for an unknown unit).
std::string unit_path(std::int32_t unit);
// The data of an input unit, read on first use (the unit is opened for
// reading implicitly).  nullptr with status (101, 113, or the unit's
// remembered failure) when it cannot be had.
const DataTable* unit_input_table(std::int32_t unit, std::int32_t& status);
// The dictionary made from an input unit by SFDICR (0 when none).
std::int32_t unit_dictionary(std::int32_t unit);

// Starts an output unit with its dictionary (a copy is kept; the file label
// and the weight name are taken from dict).  Nothing is written yet.  Returns
// 0 or the failure (102 folder not writable, or the unit's remembered one).
std::int32_t output_begin(std::int32_t unit, const Dictionary& dict);
// Writes one row of values (one per position of the output's dictionary).
// Returns 0, or 110 when writing failed (reported once, with the path; every
// later row is dropped and nothing of the file is kept).
std::int32_t output_write_row(std::int32_t unit, const double* values, std::int32_t n);
// Marks positions first .. first + count - 1 of an output unit's rows as
// holding 32-bit reals (after output_begin): their values are written in
// the shortest form that reads back to the same 32-bit real (see
// host/csvwrite.h).
void output_single_positions(std::int32_t unit, std::int32_t first, std::int32_t count);
// Rows written to an output unit so far.
std::int64_t output_rows(std::int32_t unit);

// Same-file test of two paths as FILREF makes it.
bool same_file(const std::string& a, const std::string& b);

}  // namespace quav

// --- the routines ---------------------------------------------------------------

// Takes the file reference at the current token (a quoted string, or a name
// of at most 8 characters) into a new unit; direction 1 input, 2 output.  k
// and nine have no effect; the tokenizer does not move.  status 0, 103 (no
// file name at the current token) or 104 (same file, see above); unit is 0
// on failure.
void FILREF(std::int32_t& unit, std::int32_t direction, std::int32_t k, std::int32_t nine, std::int32_t& status);
// Checks a unit: mode 1 the file exists and can be read (else 101); mode 2
// its folder exists and is writable (else 102).  Creates nothing; a second
// open is harmless.  On SYSWFILE with mode 2 it records that the output will
// replace the working file.
void FOPEN2(std::int32_t unit, std::int32_t mode, std::int32_t& status);
// FOPEN2 without a status: the failure is returned later by FCLCHN.
void FIOPEN(std::int32_t unit, std::int32_t mode);
// 0 when the unit is usable (checked, opening it by its direction when no
// open was made; for an output whose dictionary was begun, that too), else
// the number of the first failure.
void FCLCHN(Workspace& ws, std::int32_t unit, std::int32_t& status);
// Closes a unit.  An output is finished (committed at the end of the command);
// the reference no longer holds its file for the same-file test.
void FICLOS(std::int32_t unit);
// IOFILTXT := the unit's path, blank-padded; IOCELLS(1) := 0, or 1 for an
// unknown unit (nothing is reported).  The 8-character text is blanked.
void FINFO2(std::int32_t unit, void* text8);
// Copies the description src(i .. i + n - 1), trailing blanks removed, into
// dst from position pos (1-based), at most maxlen characters; a longer one
// keeps its end after "...".  length := the characters written.
void FILFMT(const char* src, std::int32_t i, std::int32_t n, char* dst, std::int32_t pos, std::int32_t maxlen,
            std::int32_t& length);
// Reports status (a failed open) through ERROR(status, 1, severity) with the
// unit's path, and sets GLBERRFL.  status 0 does nothing.
void FIOER1(std::int32_t unit, std::int32_t status, std::int32_t severity);
// Opens a saved data file for reading: opened := 1 when it can be read,
// status 0 or 101.
void SFOPRD(std::int32_t unit, std::int32_t& opened, std::int32_t& status);
void SFOPRD(std::int32_t unit, bool& opened, std::int32_t& status);
// Reads a file's dictionary: with first set into a new dictionary that
// becomes current, with first clear into the dictionary made from this unit
// before (the reader's position is not moved).  ok := 1 when read; values(1..5)
// := variables, cases, weight position (0 none), 1, positions; header :=
// date (1-9), time (10-17) and file label (18-81).  status 0, or 101 (cannot
// be read) or 113 (its contents cannot be read; the reader's own message
// with the detail was reported before).  s3 and s4 have no effect.
void SFDICR(std::int32_t unit, std::int32_t first, std::int32_t s3, std::int32_t s4, std::int32_t& ok,
            std::int32_t* values, char* header, std::int32_t& status, Workspace& ws);
void SFDICR(std::int32_t unit, std::int32_t first, std::int32_t s3, std::int32_t s4, bool& ok,
            std::int32_t* values, char* header, std::int32_t& status, Workspace& ws);
// Writes the current dictionary as an output unit's dictionary, with the file
// label AFILLABL and the weight variable when GLBWTVAR names (by name) a
// variable of it.  The switches have no effect.  FBWRIT(unit, values, n, 8, f)
// then appends n values to the current case; a case is complete when it
// holds one value per position.
void SVDIC(std::int32_t unit, std::int32_t flag, std::int32_t s2, std::int32_t s3, Workspace& ws);
