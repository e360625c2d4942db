// The proximity code that hierarchical cluster analysis carries too: the
// interval, count and binary measures; the parse's token steps, keyword
// tables, the MISSING and ID subcommand parsers and the subcommand skip; the
// variables of a matrix input, the reading of a group's cases and the head
// of its Data Information; the PROX rows of an input matrix, their
// completeness check and compaction; the reservation, preset and release of
// the proximity blocks; the matrix output's unit and close; the title banner
// and the layout of the proximity matrix print.  What reports a message
// takes its numbers as arguments, so that each command reports its own.
//
// Layout of the measures' arguments: the data matrix x holds item a's value
// t at x[(t - 1) L + a - 1]; n items of v values each; packed receives the
// n(n - 1)/2 cells of the lower triangle without the diagonal, row by row
// (items i > j at packed[(i - 1)(i - 2)/2 + j - 1]); diag one cell per item.
// Sums are formed in 64-bit reals and stored as 32-bit reals.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/workspace.h"
#include "proximities/codes.h"
#include "proximities/data.h"
#include "support/table.h"

namespace prx {

// The measure name of a code 1-36 ("Euclidean", ..., without the Power
// parameters); "Input" for any other code.
std::string_view measure_name(std::int32_t code);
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

// True when the view holds at least need elements.  A checked view that
// holds fewer is a host diagnostic and false: the kernels that take the
// views' elements through pointers then do nothing.
template <class T>
bool holds(const quav::View<T>& v, std::int64_t need) {
    if (!v.checked() || need <= v.size()) return true;
    quav::view_out_of_range(need, v.size());
    return false;
}

// Computes the proximities of one block by measure code (1-36; any other
// non-zero code as Euclidean), p and r the power or the binary present and
// absent values, absent_not_given the mark that only the present value was
// given.  The packed cells are all written, except by the correlation with
// one value per item (v <= 1), which leaves them at 9999.999: the result is
// then false ("no value").  The diagonal is written for the binary measures,
// set to 1 for cosine and correlation, and left alone otherwise.
// x must hold the (v - 1) L + n values, packed the n(n - 1)/2 cells and diag
// (where it is written) the n cells; when one holds fewer, a checked run
// reports it and nothing is computed (so also by the measures below).
bool compute_measure(std::int32_t code, std::int32_t p, std::int32_t r, std::int32_t absent_not_given,
                     quav::View<const double> x, std::int64_t L, std::int32_t n, std::int32_t v,
                     quav::View<float> packed, quav::View<float> diag, Workspace& ws);
// True when x holds the values of n items of v values each (value t of item
// a at x[(t - 1) L + a - 1]) and packed their n(n - 1)/2 cells; a checked
// view that holds fewer is a host diagnostic.
bool measure_views_hold(const quav::View<const double>& x, std::int64_t L, std::int32_t n, std::int32_t v,
                        const quav::View<float>& packed);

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

// A keyword table of 8-character entries built from words (blank-padded,
// cut to 8), for IABNDX and the other table look-ups.
template <std::size_t N>
struct WordTable {
    char t[N][8];
    explicit WordTable(const char* const (&w)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            std::memset(t[i], ' ', 8);
            std::memcpy(t[i], w[i], std::min<std::size_t>(8, std::strlen(w[i])));
        }
    }
};

// The parse's steps over the tokens at the cursor: the next token; the next
// one with an equals sign passed over; and a fault: ERROR(number, 3, 3),
// fatal set and the skip to the next subcommand.
void next_token(Workspace& ws, std::int32_t cursor);
void next_skip_equals(Workspace& ws, std::int32_t cursor);
void fail(Workspace& ws, std::int32_t cursor, std::int32_t number, bool& fatal);
// The start of a command: its tokens stacked at a new cursor (false when
// they cannot be), and then the head: cmdpos := the place of the token
// after the command name, no_list := whether a slash or the end follows it
// at once; the cursor is left at the first slash or the end.
bool start_tokens(Workspace& ws, std::int32_t& cursor);
void command_head(Workspace& ws, std::int32_t cursor, std::int32_t& cmdpos, bool& no_list);

// The variables of a command that reads matrix materials.
//
// Makes the matrix dictionary current and its split variables the groups:
// the current dictionary, the number of split variables and the split
// variables are saved first.  With clear_others the split slots past the
// matrix's are emptied.  Nothing is done when the matrix is the working file.
void enter_matrix_dictionary(SavedDictionary& saved, bool clear_others);
// VARNAME_ of the matrix dictionary: vnamx := its index; false (and
// ERROR(message, 2, 3)) when there is none.
bool find_varname(Workspace& ws, std::int32_t& vnamx, std::int32_t message);
// The label variable of a matrix of cases (the one after ROWTYPE_, when
// VARNAME_ is not next to it): idvar, idwidth (at most 20) and idflag; a
// numeric one is ERROR(message, 2, 2) and no label variable.
void matrix_id_variable(Workspace& ws, std::int32_t vnamx, std::int32_t& idvar, std::int32_t& idwidth, bool& idflag,
                        std::int32_t message);
// The items of a matrix read without a variable list: the variables after
// VARNAME_ into a new block vlstb (nvars of them).  With numeric_message
// non-zero the weight variable of a working-file matrix is not an item and a
// string item is ERROR(numeric_message, 2, 3).  False (ERROR(storage, 2, 3))
// when the block cannot be reserved.
bool matrix_items(Workspace& ws, std::int32_t vnamx, std::int32_t& vlstb, std::int32_t& nvars, std::int32_t storage,
                  std::int32_t numeric_message);

// True when every analysis value of the case vector is a whole number equal
// to the present value p or the absent value r.
bool binary_values_ok(const double* cv, std::int32_t k, const std::int32_t* vlist, std::int32_t p, std::int32_t r);

// The reading of one split group's cases into the data matrix.
struct GroupCases {
    quav::View<const std::int32_t> vlist;  // k dictionary indices
    quav::View<double> values;             // k values of the current case
    quav::View<double> data;               // the data matrix, k x m values
    quav::View<std::int32_t> cno;          // m case numbers of the accepted cases, or none (empty)
    std::int32_t k = 0;
    std::int64_t m = 0;                    // the most cases a group has
    bool include = false;                  // user-missing values count as valid
    double sysmis = 0.0;
    bool by_case = true;                   // value i of case c at i m + c - 1, else (c - 1) k + i
    std::int32_t idvar = 0;                // labels of the first m cases into the slots of labb
    std::int32_t idwidth = 0;
    std::int32_t labb = 0;
    bool binary = false;                   // cases with other values than p and r are counted apart
    std::int32_t p = 0, r = 0;
    bool count_past_m = true;              // rejected cases past the m-th are counted
};
struct GroupCounts {
    std::int32_t accepted = 0, rejected = 0, binary = 0;
};
// Reads the cases up to the end of the group (or of the file).  A case of
// no weight or with a missing value is rejected.
GroupCounts read_group_cases(Workspace& ws, const GroupCases& g);

// A line of the Data Information: a blank, the count in 10 columns, the text.
void count_line(std::int64_t count, const std::string& text);
// The head of the Data Information: its title and the accepted and rejected
// counts, with the empty lines around the title.
void data_information_head(std::int64_t accepted, std::int64_t rejected);

// The loop over a command's split groups (or input matrices): for each the
// cells preset, the next matrix read (MIRD: the split variables, the
// matrix's count, the "given again" warning's flag, skip) or the next
// group's cases (the Data Information), the analysis, and the case offset
// moved past the group's cases; the case pass ends after the loop.
struct GroupLoop {
    bool matrix_in = false;
    void (*preset)(Workspace&) = nullptr;
    void (*read_matrix)(Workspace&, std::int32_t, std::int32_t, bool&, bool&) = nullptr;
    void (*read_cases)(Workspace&) = nullptr;
    std::function<bool()> stopped;          // a matrix read leaves the run stopped
    std::function<void()> analyse;
};
// offset: the case offset, moved by the group's accepted and rejected cases.
void run_groups(Workspace& ws, const GroupLoop& g, std::int32_t& offset, const std::int32_t& accepted,
                const std::int32_t& rejected);

// The PROX rows of one input matrix into the packed cells and the diagonal.
struct MatrixRowMessages {
    std::int32_t rowtype, varname, id, record, next;  // a failed read (2, 3)
    std::int32_t again;                               // a row given again (2, 2), once
};
struct MatrixRows {
    std::int32_t n = 0;            // items
    std::int32_t vnamx = 0;        // VARNAME_'s index
    std::int32_t idvar = 0;        // the label variable, 0 none
    std::int32_t idwidth = 0, labb = 0;
    quav::View<std::int32_t> given;        // n x n given-cell flags, cleared here
    quav::View<double> rec;                // one record
    quav::View<const std::int32_t> map;    // n record places of the items
    quav::View<const std::int32_t> vlist;  // n dictionary indices
    quav::View<float> packed;              // n(n - 1)/2 cells (none when n < 2)
    quav::View<float> diag;                // n cells
    std::uint8_t* packed_unset = nullptr;
    std::uint8_t* diag_unset = nullptr;
    bool mark_missing = true;      // a missing cell counts as given
    // Called with the VARNAME_ value of every PROX row before it is matched.
    std::function<void(const blk::cell8&)> on_row;
};
struct MatrixRowCounts {
    std::int32_t rows = 0;     // distinct rows
    bool any_missing = false;  // a missing (or too large) cell
    bool overflow = false;     // a cell beyond the 32-bit range
};
// Reads the rows to the end of the matrix; ncase counts the distinct rows as
// they come.  False when a read failed (reported) or an error stopped the run.
bool read_matrix_rows(Workspace& ws, const MatrixRows& r, const MatrixRowMessages& m, bool& warned,
                      std::int32_t& ncase, MatrixRowCounts& out);

// The blocks of a group's proximities, fields of the command's data block:
// the case labels and the cells' blocks with their sizes and marks.
struct ProximityBlocks {
    std::int32_t& labb;
    CellStore& cells;
};
// Reserves the labels of m cases (when idvar is given), the cells of n
// items and their marks: a block that cannot be reserved sets fatal and is
// ERROR(storage, 1, 3), a diagonal too short ERROR(storage, 2, 3).  With
// matrix input the record of the input and the n x n (squared) flags
// follow, short ones ERROR(matrix_storage, 2, 3); with limit_squared more
// flags than the 32-bit range is that error too.  False when the run is to
// stop.
bool reserve_proximities(Workspace& ws, const ProximityBlocks& b, std::int32_t idvar, std::int32_t idwidth,
                         std::int64_t m, std::int64_t n, std::int64_t squared, bool matrix_in, std::int32_t storage,
                         std::int32_t matrix_storage, bool limit_squared, bool& fatal);
// Presets every cell to kPreset and marks it "no value".
void preset_proximities(Workspace& ws, const ProximityBlocks& b);
// Frees a block of count 4-byte cells (when reserved) and forgets it.
void free_block(Workspace& ws, std::int32_t& index, std::int64_t count);
// Frees the blocks (packed cells, diagonal, labels, map, record, flags)
// and the marks.
void free_proximities(Workspace& ws, const ProximityBlocks& b);
// The release of a command's blocks: its tokens (cursor), the variable list
// and one case's values (nvars variables), the data matrix, the case numbers
// and the proximity blocks; each index is forgotten.
void free_command_blocks(Workspace& ws, std::int32_t& cursor, std::int32_t& vlstb, std::int32_t& varb,
                         std::int32_t nvars, std::int32_t& datb, std::int32_t datcells, std::int32_t& cnob,
                         std::int32_t cnocells, const ProximityBlocks& b);
// Reserves count 4-byte cells (cells := count); false, with index 0, when
// they cannot be.
bool reserve_cells(Workspace& ws, std::int32_t& index, std::int32_t& cells, std::int64_t count);
// Reserves the data matrix of k values of m cases (2 k m cells); false, with
// datb 0, when it cannot be.
bool reserve_data(Workspace& ws, std::int32_t& datb, std::int32_t& datcells, std::int64_t k, std::int64_t m);
// True when the n x n given-cell flags mark every cell of the first rows
// rows and columns.
bool all_given(quav::View<const std::int32_t> given, std::int32_t rows, std::int32_t n);
// PRXMICMP over the blocks with a scratch block of its own; false when the
// scratch cannot be reserved (ERROR(storage, 2, 3)).
bool compact_input(Workspace& ws, const ProximityBlocks& b, quav::View<std::int32_t> cno, std::int32_t message,
                   std::int32_t storage, std::int32_t& ncase, std::int32_t& nrej, std::int32_t casof);
// The cells of a packed triangle and its diagonal as the matrix output
// writes them (items a and b 1-based, a == b the diagonal).  A cell marked
// unset (one by one for a matrix input, else all off-diagonal cells when
// all_unset) is written as missing; so is a value the file cannot hold (an
// overflowed distance, or one that is not a number), which also sets large.
// A cell that holds the unset mark itself is written as missing when
// mark_missing, else as it stands.
struct FileCells {
    quav::View<const float> packed, diag;
    const std::uint8_t* packed_unset;
    const std::uint8_t* diag_unset;
    bool matrix_in, all_unset, mark_missing;
    float unset_mark;
    double big, sysmis;

    // A set cell holding x.
    double cell(float x, bool& large) const {
        if (x == unset_mark) return mark_missing ? sysmis : x;
        if (!(std::fabs(static_cast<double>(x)) < big)) {
            large = true;
            return sysmis;
        }
        return x;
    }
    double value(std::int32_t a, std::int32_t b, bool& large) const {
        float x;
        bool unset;
        if (a == b) {
            x = diag[a - 1];
            unset = diag_unset[a - 1] != 0;
        } else {
            const std::int64_t k = (a > b ? packed_index(a, b) : packed_index(b, a)) - 1;
            x = packed[k];
            unset = matrix_in ? packed_unset[k] != 0 : all_unset;
        }
        return unset ? sysmis : cell(x, large);
    }
};
// The cells of the blocks as the matrix output writes them, the marks and
// limits those of the run.
inline FileCells file_cells(quav::View<const float> packed, quav::View<const float> diag, const CellStore& cells,
                            bool matrix_in, bool mark_missing) {
    return FileCells{packed,
                     diag,
                     cells.packed_unset.data(),
                     cells.diag_unset.data(),
                     matrix_in,
                     cells.packed_all_unset,
                     mark_missing,
                     CMNMCH.MCHR4NEG,
                     CMNMCH.MCHR4BIG / 2.0,
                     CMNGLB.GLBSYSMS};
}
// Makes the working file the unit of the matrix output when the output
// goes there.
void open_matrix_output();
// Gives the saved dictionary and split variables back (what
// enter_matrix_dictionary saved) and closes the matrix input, when one was
// read or opened.
void leave_matrix_dictionary(Workspace& ws, bool matrix_in, const SavedDictionary& saved);
// Ends the matrix output: its dictionary when it went to the working file
// and the run did not fail, then its close.
void close_matrix_output(Workspace& ws);

// Listing helpers: a text as a line; an integer right-aligned in width
// columns; a title spaced out between runs of "* " and " *" filling the
// page width.
void print_text(const std::string& s);
std::string int_text(std::int64_t v, std::int32_t width);
std::string banner(const std::string& title);
// The rule line that ends a table: "- " repeated, ending in "-", 131
// characters.
std::string rule_line();

// The layout of the proximity matrix print of n items in blocks of
// per_block columns: the lower triangle without the diagonal, the column
// header shown by the page title on a page the block runs onto (heading 3),
// a new page when fewer than row_room lines are left before a row, and an
// empty line between blocks.  The caller gives the header and the rows.
quav::ColumnBlocks proximity_matrix_table(std::int32_t n, std::int32_t per_block, std::int32_t row_room);

}  // namespace prx

// MATRIX: IN({file|*}), OUT({file|*}) and NONE, from the subcommand keyword
// on.  in_given and out_given live across the MATRIX subcommands of the
// command; mxin and mxout are the command's IN and OUT flags.
void PRXMATRX(Workspace& ws, std::int32_t cursor, bool& in_given, bool& out_given, bool& mxin, bool& mxout,
              const prx::MatrixMessages& m);

// Interval and count measures (4 of them the Minkowski family).
void PRXPOWER(quav::View<const double> x, quav::View<float> packed, std::int64_t L, std::int32_t n, std::int32_t v,
              double p, double r, Workspace& ws);
// The measures of the pairs' values alone (cosine, block, Chebychev,
// correlation).
using PairMeasure = void(quav::View<const double> x, quav::View<float> packed, std::int64_t L, std::int32_t n,
                         std::int32_t v, Workspace& ws);
PairMeasure PRXCOS, PRXCITY, PRXCHEB, PRXCORR;
void PRXCHISQ(quav::View<const double> x, quav::View<float> packed, std::int64_t L, std::int32_t n, std::int32_t v,
              std::int32_t code, Workspace& ws);
// Sets the n diagonal cells to 1.
void PRXDIAG1(quav::View<float> diag, std::int32_t n);

// Binary measures: the 2 x 2 tables of every pair into packed, of every item
// with itself into diag (n cells).  p present, q absent value; q equal to
// absent_mark (the host's MCH0084) means every value other than p counts as
// absent.
void PRXBINTB(quav::View<const double> x, quav::View<float> packed, quav::View<float> diag, std::int64_t L,
              std::int32_t n, std::int32_t v, std::int32_t code, std::int32_t p, std::int32_t q,
              std::int32_t absent_mark, Workspace& ws);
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
void PRXMICMP(quav::View<float> packed, quav::View<float> diag, std::span<std::uint8_t> packed_unset,
              std::span<std::uint8_t> diag_unset, quav::View<std::int32_t> cno, quav::View<float> scratch, std::int32_t m,
              std::int32_t& ncase, std::int32_t& nrej, std::int32_t casof);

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

// The measure's label at pos of line (pos advanced): the transformations,
// the measure's name (the power with its two parameters, and the Minkowski
// name when they are equal) and a blank.
void PRXMLABL(char* line, std::int32_t& pos, std::int32_t code, std::int32_t p, std::int32_t r, bool rescale,
              bool smooth, bool reverse, bool absolute);
