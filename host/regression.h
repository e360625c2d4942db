// The regression engine of 2SLS and WLS: its start, its case pass, the lists
// it keeps, the definition of new variables and the printers of a fitted
// equation.  The kernels are in regression_kernels.h, the model store in
// modelstore.h.
//
// The engine's case pass differs from OBSERV's in one point: the case that
// opens the next split group is delivered together with GLBEOGRP set.  The
// caller gives it back with TGUNDO, and the next TGOBSD delivers it again
// with GLBEOGRP clear.  While it is given back the split key (GLBSPKEY and
// the split heading) is still the ended group's.  At the end of the data
// TGOBSD first reports GLBEOGRP with no case, and only the following call
// GLBEOCAS; with no cases at all the first call gives GLBEOCAS.  TGT01D8 is
// set for a delivered case whose weight is above 0.
#pragma once

#include <cstdint>
#include <string>

#include "host/workspace.h"

namespace quav {
// Per-command state of the engine (before each command).
void regression_begin_command();
// After each command: in current mode, the variables that TGOBDV marked are
// dropped from the working file when the command commits.  failed: the
// command failed or only checked.
void regression_end_command(bool failed, Workspace& ws);
// Session start: the name-suffix counter and the current-mode list.
void regression_reset_session();
}  // namespace quav

// Resets the engine's per-command fields of CMNTGT, CMNMDF and CMNTIM (the
// store positions) and places the engine cursor before token 2.
void TGINIT(Workspace& ws);
// OBINIT, OBPINI and OBPEND for the engine (the case vector has GLBCVSIZ
// extra slots; GLB00DC has no effect).
void TGOBIN(Workspace& ws);
void TGOBPI(Workspace& ws);
void TGOBPX(Workspace& ws);
// The next case by the engine's protocol (above).
void TGOBSD(Workspace& ws);
// Gives back the case that opened the next group; nothing otherwise.
void TGUNDO();
// TGTNCASE := 0, TGTNUNWT := 0.
void TGZERO();

// --- new variables ------------------------------------------------------

// nnew := n, the number of new variables the command may add.
void TGSVAR(std::int32_t n, std::int32_t two, std::int32_t& nnew, std::int32_t flag);
// s := the highest name suffix used so far in the session (0 at first).
void TGSUFX(std::int32_t& s, Workspace& ws);
// Current mode: the variables earlier commands made in current mode are
// marked to be dropped when this command commits; their names count as free.
void TGOBDV(Workspace& ws, std::int32_t one, std::int32_t zero);
// The first words of the labels: 2SLS per kind ("2SLS predicted value of
// NAME", "2SLS residual of NAME") into two 60-character slots; WLS "WLS
// weight for NAME," into one.  lengths receive their lengths.
void TGBVRL(const char* name, char* labels, std::int32_t* lengths);
void TGBVRL(const char* name, char* label, std::int32_t& length);
// Defines one equation's new variables: 2SLS the kinds flagged in CMNTGT
// (predicted values, then residuals), WLS the weight (TGTSVWGT); names
// PRE_s, RES_s or WGT_s with s the suffix, or the next suffix whose names are
// all free; labels one 60-character slot per variable defined; format F10.4
// (F10.6 for the weight).  Prints one line per variable (name from column
// 3, label from column 15).  suffix and TGTSFXCT := the next free suffix.
// flag is not used.
void TGDICP(std::int32_t& suffix, const char* labels, Workspace& ws, std::int32_t flag);

// --- lists ----------------------------------------------------------------

// Drops repeated variables of list[0..count-1] (the first stays) and refuses
// string variables (704, class 2, severity 3); kept := the count left.
void CHKSIL(std::int32_t* list, std::int32_t count, std::int32_t& kept);
// Appends the added variables not yet in the list; more than capacity is
// 705 (class 2, severity 3) and the rest is left out.
void ADDSIL(std::int32_t* list, std::int32_t& count, std::int32_t capacity, const std::int32_t* added,
            std::int32_t nadded);
void ADDINL(std::int32_t* list, std::int32_t& count, std::int32_t capacity, const std::int32_t* added,
            std::int32_t nadded);
// Appends the variables of vlist not yet in union, then replaces each entry
// of vlist by its 1-based position in union.
void ADDINR(std::int32_t* unionlist, std::int32_t& ucount, std::int32_t capacity, std::int32_t* vlist,
            std::int32_t vcount);
// True when v is among list[0..count-1].
bool QTGDIS(const std::int32_t* list, std::int32_t count, std::int32_t v, std::int32_t one);
// list[i] := the working dictionary's index of the i-th stored 8-character
// name (names: n 8-byte slots); a missing one is message 904 (class 2,
// severity 3) with the name, and index 0.
void TGFVAR(std::int32_t n, std::int32_t* list, const char* names, Workspace& ws);

// --- printers of a fitted equation -----------------------------------------

// Multiple R, R Square, Adjusted R Square and Standard Error, four lines.
void PUTMLR(double R, double R2, double adjR2, double se);
// The analysis-of-variance block.
void PUTSSQ(std::int32_t p, double df, double ssreg, double ssres);
// F and its significance (dots when notest is set).
void PUTFTS(double ssreg, double ssres, std::int32_t p, double df, bool notest);
// The title and the lower triangle of the p x p matrix A (leading dimension
// ld) with the 8-character names (8-byte slots) as row and column labels.
void PUTTAB(const char* title, std::int32_t length, const double* A, std::int32_t ld, std::int32_t p,
            const char* names);
