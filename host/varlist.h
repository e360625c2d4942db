// Variable-list and value-list parsers, and the new-name test.
//
// A variable list is read from the current token of the cursor (an equals
// sign standing there is passed over): names, `a TO b` (every position from
// a to b, in dictionary order) and ALL (every position of the dictionary).
// Names are looked up in the current dictionary (DICCURID) on their first 8
// characters; a longer name is warning 708 and its first 8 characters are
// used.  A string variable named explicitly is message 704; strings and
// continuation positions inside a TO range or ALL are skipped silently.
// Messages: 701 a name that is not a variable, 702 something other than a
// name (or TO without a name on either side), 703 a TO range whose first
// variable comes after the second, 705 more variables than fit.  They are
// reported with severity 3 (708: 2), class 3, with the offending text as
// detail; after one the error flag is set and the tokens are skipped to the
// list's terminator.  The current token is left on the terminator: a slash,
// the end of the command, or what the routine names.
//
// Cursors are the handles of SSTACK, or quav::kEngineCursor for the engine
// cursor of SSNXT3 / SSNXT2.
#pragma once

#include <cstdint>

#include "host/workspace.h"

namespace quav {

// An output flag: the callers keep flags as bool or as 4-byte cells.
class FlagRef {
public:
    FlagRef(bool& b) : b_(&b) {}
    FlagRef(std::int32_t& i) : i_(&i) {}
    void set(bool v) const {
        if (b_) *b_ = v;
        else *i_ = v ? 1 : 0;
    }
    bool get() const { return b_ ? *b_ : *i_ != 0; }

private:
    bool* b_ = nullptr;
    std::int32_t* i_ = nullptr;
};

}  // namespace quav

// Reads a list of numeric variables up to a slash, the end, or a token whose
// code is terminator_code (callers pass 11, the slash).  On success a block of
// count cells (unit 4, at least a valid index when count is 0) holds the
// dictionary indices and index is its cell index; error is cleared.  On error
// index 0, count 0 and error set.  flag, n1 and n2 are not used.
void PRUVL(Workspace& ws, std::int32_t cursor, std::int32_t flag, std::int32_t n1, std::int32_t terminator_code,
           std::int32_t n2, std::int32_t& index, std::int32_t& count, quav::FlagRef error);
// The same, the list also ending at a name that matches an entry of the
// keyword table (three-letter rule) and is not a variable of the current
// dictionary.  The table has ntable 8-character entries.
void PRUVL(Workspace& ws, std::int32_t cursor, std::int32_t flag, std::int32_t n1, const char* table,
           std::int32_t ntable, std::int32_t& index, std::int32_t& count, quav::FlagRef error);

// As PRUVL, but every variable must be one of the n of the base list
// (dictionary indices, base[0 .. n-1]), else 701; TO ranges and ALL run over
// the base list in its order.  The block holds 1-based positions in the base
// list.  With valid false the list is passed over: nothing is reported or
// reserved (index 0, count 0, error cleared).
void PRUVL2(Workspace& ws, std::int32_t cursor, std::int32_t flag, std::int32_t terminator_code, std::int32_t n2,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t& index, std::int32_t& count,
            quav::FlagRef error);
// The same with the base list held in the workspace from cell base_cell.
void PRUVL2(Workspace& ws, std::int32_t cursor, std::int32_t flag, std::int32_t terminator_code, std::int32_t n2,
            std::int32_t base_cell, std::int32_t n, bool valid, std::int32_t& index, std::int32_t& count,
            quav::FlagRef error);

// Reads numbers up to a slash or the end; `n*v` stands for n times v (n a
// positive whole number).  The first `count` values go into values[0 ..];
// nread := how many were given (also beyond count).  A token that is not a
// number (or a bad repeat) sets error, reports nothing, and the tokens are
// skipped to the slash or the end.  f1, f2, c and cnt are not used.
void PRVALT(Workspace& ws, std::int32_t cursor, std::int32_t f1, std::int32_t f2, std::int32_t c, std::int32_t cnt,
            double* values, std::int32_t count, std::int32_t& nread, quav::FlagRef error);

// Reads a variable list into list[0 .. capacity-1] (dictionary indices) up to
// the end, a slash, or a token whose code is among the first ncodes of codes
// (11 slash, 31 WITH, 3 equals).  append: count is input and the list goes
// after its first count entries; else count starts at 0.  More than capacity
// entries: 705 and the list is cut there.  An empty list is not an error.
// The fourth argument is not used.
void PRVRLT(Workspace& ws, std::int32_t cursor, bool append, std::int32_t one, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count,
            quav::FlagRef error);
// The same with one terminating code (callers pass 11 with ncodes 1).
void PRVRLT(Workspace& ws, std::int32_t cursor, bool append, std::int32_t one, std::int32_t code,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count,
            quav::FlagRef error);

// Reads names up to the slash, the end, or a token whose code is among the
// first ncodes of codes (13 '(' for DISCRIMINANT, 11 for RELIABILITY); result
// receives their 1-based positions in the base list (TO and ALL run over the
// base list), found their number (at most capacity: more is 705).  A name not
// in the base list is 701.  With valid false the names are passed over.
// mark is not used.
void PRVRL2(Workspace& ws, std::int32_t cursor, std::int32_t mark, const std::int32_t* codes, std::int32_t ncodes,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t* result, std::int32_t capacity,
            std::int32_t& found, quav::FlagRef error);
void PRVRL2(Workspace& ws, std::int32_t cursor, std::int32_t mark, std::int32_t code, std::int32_t ncodes,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t* result, std::int32_t capacity,
            std::int32_t& found, quav::FlagRef error);

// The subcommand loop of 2SLS and WLS, on the engine cursor (token is not
// used), from the current token: slashes are passed over; at the end kind 0.
// A name matching the table (three-letter rule): k := its entry, the next
// token is read and an equals sign passed over, kind 1.  At the first
// subcommand position, a name that is a variable of the working dictionary
// and not exactly (8 characters) an entry begins the list of the default
// keyword: it is read as by PRVRLT into list (count from 0) up to the first
// ncodes codes, k := default_k, kind 4 (PRVRLT's errors set error).
// Otherwise ERROR(message, 3, 3), error set, kind 0.  The form without
// default_k takes 2.
void PRKYVR(Workspace& ws, std::int32_t token, std::int32_t flag, std::int32_t one, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count,
            quav::FlagRef error, const char* table, std::int32_t ntable, std::int32_t default_k, std::int32_t& k,
            std::int32_t& kind, std::int32_t message);
void PRKYVR(Workspace& ws, std::int32_t token, std::int32_t flag, std::int32_t one, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count,
            quav::FlagRef error, const char* table, std::int32_t ntable, std::int32_t& k, std::int32_t& kind,
            std::int32_t message);

// A range "(lo hi)" from the current token, which must be "(".  status 0:
// lo <= hi and the current token is the one after ")"; 2: hi < lo and the
// current token is the second number (the caller reads the ")"); 1:
// malformed, the current token is where reading stopped.  lo and hi are the
// numbers as written.  The third and fourth arguments are not used.
void UTRNGE(Workspace& ws, std::int32_t cursor, std::int32_t zero, std::int32_t one, double& lo, double& hi,
            std::int32_t& status);

// 0 when the first min(length, 8) characters of text (trailing blanks
// ignored) make a valid new variable name, else 201.  The one-argument form
// tests the text up to its first blank (at most 8 characters).
std::int32_t DIVART(std::int32_t length, const char* text);
std::int32_t DIVART(const char* text);

// True when x is finite, whole and of magnitude below 2^53.
bool QDINT(double x);
