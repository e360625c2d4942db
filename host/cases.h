// The case reader: case passes over the active file, weights, split groups
// and missing values.
//
// OBINIT reserves the case vector in the workspace as a host-owned block: the
// working dictionary's positions (as they stood at the start of the command)
// followed by GLBCVSIZ extra slots for new variables; GLBCASIX is its 64-bit
// element index, so position v is element GLBCASIX + v - 1.
//
// A pass (OBPINI .. OBPEND) delivers one event per OBSERV call:
//   a case             the case vector loaded; GLBCASWT, GLBCASNO set;
//                      GLBEOGRP and GLBEOCAS clear
//   end of a group     nothing loaded; GLBEOGRP set, GLBEOCAS clear
//   end of the cases   nothing loaded; GLBEOCAS and GLBEOGRP set
// Every split group ends with its own end-of-group event, the last one too;
// a file without split variables is one group.  Only the call after the last
// end-of-group event reports the end of the cases (at once for no cases).
// GLBSPKEY and OBVGRPNO describe the group in hand: they change when the
// first case of the next group is delivered.  GLBCASNO counts the cases of
// the pass from 1 across groups.
//
// Weights: 1.0 without a weight variable; otherwise the weight variable's
// value when it is a valid positive number, and 0.0 when it is missing
// (system or user), zero or negative.
//
// With GLBNEWVL > 0 (read at OBPINI) the extra slots of a case are stored
// when OBSERV moves on from it and at OBPEND, and every case is delivered
// with the values stored so far; at the end of a successful command the
// stored values of the new variables become columns of the active file.
#pragma once

#include <cstdint>
#include <string>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {

// Before each command: forgets the case vector and the pass, empties the
// store of new values, puts the session weight and split variables into
// GLBWTVAR, GLBNSPLT and GLBSPLVR, and registers the split-heading provider
// with the listing.
void cases_begin_command();

// The split-group heading of the group in hand ("" when there is none):
// "Split group g: NAME1 = value1  NAME2 = value2", values in the variable's
// print format followed by the value label in quotes when there is one.
// With a case pass in progress it is built from GLBSPKEY and OBVGRPNO; else
// it is the text OBSPHD last built in this command.
std::string split_heading_text();
// The same text for a given key and group number (0: no number), with the
// split variables of the dictionary dict_id at the given positions.
std::string build_split_heading(std::int32_t group, const blk::cell8* key, std::int32_t nsplit,
                                const std::int32_t* positions, std::int32_t dict_id);

// The values of the new variables stored per extra slot: host/newvalues.h.

// Whether a case pass is in progress (between OBPINI and OBPEND).
bool case_pass_active();

// From the next case on, OBSERV fills only these positions of the case
// vector (dictionary indices; with a string's continuation positions, the
// weight variable and the split variables); the other positions keep what
// they last held.  For a procedure that reads a few variables of a wide
// file.  n = 0 fills every position again; OBPINI and the next command
// clear it too.
void cases_deliver_only(const std::int32_t* list, std::int32_t n);

// Runs of cases for a blocked data pass.  With a case of the pass in hand
// (OBSERV has just delivered it), takes the next cases of the same split
// group, at most max of them, straight from the active file: they are cases
// first .. first + count - 1 (0-based) of the columns that cases_column
// gives, their weights (as GLBCASWT would be) into weights[0 .. count - 1].
// Afterwards the pass stands as if OBSERV had delivered each of them in
// turn: the last one is in the case vector with GLBCASWT and GLBCASNO, and
// the next OBSERV gives the case after it or the end of the group.  Returns
// the count; 0 (nothing taken) at the end of the group or of the cases, with
// no case in hand, or when the pass stores new values.
std::int32_t cases_take_run(Workspace& ws, std::int32_t max, double* weights, std::int64_t& first);
// The active file's column of position v (1-based) for the pass in
// progress: element i is case i (0-based).  nullptr for a position the case
// vector does not hold.
const double* cases_column(std::int32_t v);

}  // namespace quav

// Prepares case passes (see above).  Called again it rebuilds the vector and
// keeps the values stored so far.  Message 301 when the workspace is too small.
void OBINIT(Workspace& ws);
// Begins a pass at the first case.
void OBPINI(Workspace& ws);
// The next event of the pass.
void OBSERV(Workspace& ws);
// Ends the pass (storing the last case's new values); harmless without
// OBPINI and when called twice.
void OBPEND(Workspace& ws);
// Arms the split-group heading built from GLBSPKEY as it stands (g shown as
// the group number, 0 none), cut to width; prints nothing itself.
void OBSPHD(Workspace& ws, std::int32_t width, std::int32_t g);
// Copies n 8-byte values.
void OBMOVE(const blk::cell8* from, blk::cell8* to, std::int32_t n);

// True when x is the system-missing value, or when include is false and x is
// a user-missing value of position v of the working dictionary; for v not a
// valid position only the system-missing test is made.  For a string
// variable x holds 8 characters and is never system-missing.
bool QAMISS(double x, std::int32_t v, bool include, Workspace& ws);
// True when QAMISS is true for any values[list[i] - 1], i = 0..n-1 (values is
// the case vector, element v for position v; list holds 1-based positions).
bool QLMISS(const double* values, std::int32_t n, const std::int32_t* list, bool include, Workspace& ws);
// dest[i] := values[list[i] - 1], a missing one as GLBSYSMS; nmiss := the
// number of missing values.
void MSCOPY(const double* values, double* dest, std::int32_t n, const std::int32_t* list, bool include,
            std::int32_t& nmiss, Workspace& ws);
// The number of missing values among values[list[i] - 1], i = 0..n-1.
std::int32_t INMISS(const double* values, std::int32_t n, const std::int32_t* list, bool include, Workspace& ws);
// Sets n 64-bit values to 0.0.
void OBZERO(double* values, std::int32_t n);
