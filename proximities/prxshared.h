// The proximity code that hierarchical cluster analysis carries too: the
// interval, count and binary measures, the MISSING and ID subcommand
// parsers, the subcommand skip and the compaction of an input matrix.  The
// parsers and the compaction take their message numbers as arguments, so
// that each command reports its own.
//
// Layout of the measures' arguments: the data matrix x holds item a's value
// t at x[(t - 1) L + a - 1]; n items of v values each; packed receives the
// n(n - 1)/2 cells of the lower triangle without the diagonal, row by row
// (items i > j at packed[(i - 1)(i - 2)/2 + j - 1]); diag one cell per item.
// Sums are formed in 64-bit reals and stored as 32-bit reals.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "host/workspace.h"

namespace prx {

// The measure name of a code 1-36 ("Euclidean", ..., without the Power
// parameters); "Input" for any other code.
std::string_view measure_name(std::int32_t code);
// True for the binary measures (codes 10-36).
constexpr bool is_binary(std::int32_t code) { return code >= 10 && code <= 36; }
// +1 when the measure gives dissimilarities, -1 similarities (codes 1-36;
// any other code counts as Euclidean).
std::int32_t measure_sign(std::int32_t code);

// A proximity as a 32-bit cell.  A value beyond the 32-bit range (sums of
// values near the 64-bit range) becomes an infinity of its sign, and one that
// is not a number stays so, by a defined conversion (narrowing such a value
// is undefined): the matrix print, the matrix file and CLUSTER report them.
inline float to_r4(double x) {
    if (std::fabs(x) <= std::numeric_limits<float>::max()) return static_cast<float>(x);
    if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    return x > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// Computes the proximities of one block by measure code (1-36; any other
// non-zero code as Euclidean), p and r the power or the binary present and
// absent values, absent_not_given the mark that only the present value was
// given.  The packed cells are all written, except by the correlation with
// one value per item (v <= 1), which leaves them at 9999.999: the result is
// then false ("no value").  The diagonal is written for the binary measures,
// set to 1 for cosine and correlation, and left alone otherwise.
bool compute_measure(std::int32_t code, std::int32_t p, std::int32_t r, std::int32_t absent_not_given,
                     const double* x, std::int64_t L, std::int32_t n, std::int32_t v, float* packed, float* diag,
                     Workspace& ws);

// The message numbers of the MATRIX subcommand and how it behaves where the
// two commands differ.
struct MatrixMessages {
    std::int32_t unknown;       // not NONE, IN or OUT (class 3, severity 3)
    std::int32_t again;         // IN or OUT given again (3, 2)
    std::int32_t in_no_open;    // IN without "(" (3, 3)
    std::int32_t no_rowtype;    // the input has no ROWTYPE_ (3, 3)
    std::int32_t not_matrix;    // the input is not matrix materials (2, 3)
    std::int32_t in_no_close;   // IN without ")" (3, 2)
    std::int32_t out_no_open;   // OUT without "(" (3, -4)
    std::int32_t out_no_close;  // OUT without ")" (3, 2)
    std::int32_t file_class;    // class of a failed file reference's message
    bool empty_clears;          // an empty MATRIX subcommand forgets IN and OUT
    bool none_warns;            // NONE after IN or OUT warns "again" and counts as both given
};

}  // namespace prx

// MATRIX: IN({file|*}), OUT({file|*}) and NONE, from the subcommand keyword
// on.  in_given and out_given live across the MATRIX subcommands of the
// command; mxin and mxout are the command's IN and OUT flags.
void PRXMATRX(Workspace& ws, std::int32_t cursor, bool& in_given, bool& out_given, bool& mxin, bool& mxout,
              const prx::MatrixMessages& m);

// Interval and count measures (4 of them the Minkowski family).
void PRXPOWER(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, double p, double r,
              Workspace& ws);
void PRXCOS(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, Workspace& ws);
void PRXCITY(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, Workspace& ws);
void PRXCHEB(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, Workspace& ws);
void PRXCORR(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, Workspace& ws);
void PRXCHISQ(const double* x, float* packed, std::int64_t L, std::int32_t n, std::int32_t v, std::int32_t code,
              Workspace& ws);
void PRXDIAG1(float* diag, std::int32_t n);

// Binary measures: the 2 x 2 tables of every pair into packed, of every item
// with itself into diag.  p present, q absent value; q equal to absent_mark
// (the host's MCH0084) means every value other than p counts as absent.
void PRXBINTB(const double* x, float* packed, float* diag, std::int64_t L, std::int32_t n, std::int32_t v,
              std::int32_t code, std::int32_t p, std::int32_t q, std::int32_t absent_mark, Workspace& ws);
// Counts one pair of (truncated) values into the table.
void PRXBINCT(double x, double y, std::int32_t p, std::int32_t q, bool any_absent, std::int32_t& a, std::int32_t& b,
              std::int32_t& c, std::int32_t& d);
// An off-diagonal cell and a diagonal cell from a table.
float PRXBINMS(std::int32_t code, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
float PRXBINHL(std::int32_t code, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

// Reads tokens until the current one is a slash or the end of the command.
void PRXSKIP(Workspace& ws, std::int32_t cursor);
// MISSING: LISTWISE / DEFAULT (include := false) or INCLUDE (true).  m1: no
// or an unknown keyword; m2: more than one keyword.  Every error sets fatal
// and skips to the next subcommand.
void PRXMISS(Workspace& ws, std::int32_t cursor, bool& include, bool& fatal, std::int32_t m1, std::int32_t m2);
// ID: the variable whose values label the cases.  idvar := its dictionary
// index (0 for a numeric variable, with the warning e2), idwidth := its
// string width, at most 20.  e1: no name; e3: more than one.  701, 702, e1
// and e3 set fatal; 708 and e2 are warnings.
void PRXID(Workspace& ws, std::int32_t cursor, std::int32_t& idvar, std::int32_t& idwidth, bool& fatal,
           std::int32_t e1, std::int32_t e2, std::int32_t e3);

// The compaction of an input matrix of cases: keeps the items whose
// diagonal holds a value, packs their cells together and numbers them
// (cno[c - 1] := casof + the old index of kept item c).  On entry ncase is
// the number of items; on return ncase the kept ones and nrej the dropped
// ones.  scratch: room for ncase(ncase - 1)/2 cells.  packed_unset and
// diag_unset are the "no value" marks of the cells (kept in step).  Fewer
// than two kept items, or a missing value between two kept items, is
// ERROR(m, 2, 3).
void PRXMICMP(float* packed, float* diag, std::uint8_t* packed_unset, std::uint8_t* diag_unset, std::int32_t* cno,
              float* scratch, std::int32_t m, std::int32_t& ncase, std::int32_t& nrej, std::int32_t casof);

// MEASURE's measure text: from the token after the one at the cursor, the
// words of the subcommand up to its end, at most 32 characters with one
// blank between words, into text (its first 20 characters are blanked
// before the first word).
void PRXMTEXT(Workspace& ws, std::int32_t cursor, char* text);
// Resolves the command's variable list, read from token position cmdpos:
// vlstb := the dictionary indices of the nvars variables and varb := room
// for one case's values (2 nvars cells).  A list error sets fatal; storage
// that cannot be reserved is ERROR(storage, 2, 3).
void PRXVLIST(Workspace& ws, std::int32_t cursor, std::int32_t cmdpos, std::int32_t dict_size, std::int32_t storage,
              std::int32_t& vlstb, std::int32_t& varb, std::int32_t& nvars, bool& fatal);
// Ends the dictionary of an output matrix: the current dictionary goes
// back to kept and, for a file of the procedure's own, the dictionary is
// written and the unit made ready for the rows.
void PRXMXEND(Workspace& ws, std::int32_t kept);
// The kind label of an input matrix (the value label of its row type
// variable): sign := +1 for "DISSIMILARITY", -1 for "SIMILARITY", left
// alone otherwise.  False when the file has no kind label; else label and
// len hold it (at most 60 characters).
bool PRXKIND(Workspace& ws, std::int32_t& sign, char* label, std::int32_t& len);
// The variables of an output matrix's dictionary after the split
// variables: the label variable (idvar's, idwid characters; or the case
// label with molab), ROWTYPE_ with the kind label (sign and the measure
// text, at most 32 characters, 60 held), VARNAME_ and the n item
// variables: with dict_items those of vlist in dictionary kept, otherwise
// VAR1 .. VARn labelled "Case j" without split files.  Then PRXMXEND.
void PRXMOVAR(Workspace& ws, std::int32_t n, std::int32_t sign, const char* mtext, std::int32_t idvar,
              std::int32_t idwid, bool molab, bool dict_items, const std::int32_t* vlist, std::int32_t kept);
