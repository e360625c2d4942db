// Routines of the DISCRIMINANT procedure shared between its files.
//
// Workspace blocks are named by their cell index (4-byte cells); a block of
// 64-bit elements reserved in 8-byte units is named by its element index.
// Arrays are handed over as views of their blocks (host/view.h), each with
// its size, so that a checked run finds an element outside its array;
// positions and counts follow the 1-based numbering of the command's groups
// and variables.  The host's numerical and file routines take the views'
// data().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "discriminant/codes.h"
#include "discriminant/data.h"
#include "host/tokenizer.h"
#include "host/workspace.h"

// --- parse (parse.cpp, analysis.cpp, memreq.cpp) ---------------------------

// Parses the command; varlist := cell index of the VARIABLES list, ptrvec :=
// cell index of the analysis pointer vector (DANANAL cells), nvars := DANVARS.
void DSCPARSE(Workspace& ws, std::int32_t& varlist, std::int32_t& ptrvec, std::int32_t& nvars);
// One ANALYSIS block; anallist and priors receive cell indices (0 none).
void DSCANALY(Workspace& ws, std::int32_t tok, std::int32_t varlist, bool usable, std::int32_t& anallist,
              std::int32_t& priors, std::int32_t& classpos, std::int32_t& scorepos, std::int32_t& probpos);
// The SAVE variables of the analysis just parsed (the three name positions
// of DSCANALY), in the scratch dictionary.
void DSCNEWVR(Workspace& ws, std::int32_t tok, std::int32_t classpos, std::int32_t scorepos, std::int32_t probpos);
// The map and plot geometry.
void DSCPLDEF();
// The memory need in cells (computed in 64 bits), with the report line
// printed; the option record is left as the last analysis's.
void DSCMEMRQ(std::int64_t& need, quav::View<const std::int32_t> ptrvec, Workspace& ws);

// --- work file (entry.cpp) ---------------------------------------------------
void DSCFVLD(Workspace& ws, const void* values, std::int32_t n, std::int32_t width, std::int32_t& pos);
void DSCFVPT(Workspace& ws, std::int32_t pos);
void DSCFVRD(Workspace& ws, void* buffer, std::int32_t n, std::int32_t width);

// --- driver and case pass (driver.cpp, casepass.cpp) ------------------------
// The per-split driver; the arrays as the entry hands them over, each a view
// of its workspace block.
struct DscArrays {
    quav::View<std::int32_t> varlist;       // DANVARS dictionary indices
    quav::View<const std::int32_t> ptrvec;  // DANANAL work-file positions
    quav::View<std::int32_t> anavars;       // analysis variable list (DAMAXVAR)
    quav::View<std::int32_t> entries;       // entry list (2 x DAMAXENT)
    quav::View<std::int32_t> counts;        // group case counts (DANGROUP)
    quav::View<std::int32_t> tallies;       // group tallies (DANGROUP + 2)
    quav::View<char> labels;                // 24 characters per group
    quav::View<float> priors;               // log priors (DANGROUP)
    quav::View<double> rest;                // the rest block, 64-bit elements
    std::int32_t restcell = 0;              // cell index of the rest block
    quav::View<std::int32_t> skipcount;     // split subfiles skipped (one element)
    quav::View<std::int32_t> skiplist;      // the first DSC_SKIP_LIMIT of them
    quav::View<double> deviations;          // matrix deviation array
    quav::View<std::int32_t> symbols;       // group symbol indices (DANGROUP + 1)
};
void DSCDRIVE(Workspace& ws, DscArrays& a);

// The group heading: a new section, the spaced title and the grouping
// variable's line.
void DSCGRHDG(Workspace& ws);

// Group data of one split subfile, by storage path.  Path A: one augmented
// cross-product block per group (blocks, DAGCPLEN each).  Path B: group
// weights, group sums (DANVARS per group), the total block and the group
// sums of squares (DANVARS per group).
struct DscGroupData {
    bool pathA = false;
    quav::View<double> blocks;   // path A: DANGROUP x DAGCPLEN
    quav::View<double> weights;  // path B: DANGROUP
    quav::View<double> sums;     //   DANGROUP x DANVARS
    quav::View<double> total;    //   DAGCPLEN
    quav::View<double> sumsq;    //   DANGROUP x DANVARS
    // The augmented cross-product block of group k (path A).
    quav::View<double> block(std::int32_t k) const;
    // Weight of group k and sum of variable position v in group k (1-based).
    double weight(std::int32_t k) const;
    double sum(std::int32_t k, std::int32_t v) const;
    // Raw weighted sum of squares of v in group k.
    double sumsq_of(std::int32_t k, std::int32_t v) const;
};
// The case vector of the pass (element v for position v, then the extra
// slots of the new variables): the whole block the case reader reserved.
quav::View<double> dsc_case_vector(Workspace& ws);
// The first case pass of a split subfile (both paths).
void dsc_case_pass(Workspace& ws, quav::View<const double> casevec, DscArrays& a, DscGroupData& g);
// False (with message 10819 naming them) when group weights, sums or sums of
// squares of the split subfile are too large to be worked with.
bool dsc_sums_usable(Workspace& ws, const DscArrays& a, const DscGroupData& g);

// --- statistics (stats.cpp, matrices.cpp) ------------------------------------
void dsc_group_statistics(Workspace& ws, const DscArrays& a, const DscGroupData& g);

// --- analysis (pool.cpp, ahead.cpp, canon.cpp, print_coefficients.cpp) -------
// The analysis variable list from the entry list; the scratch arrays come
// from the free cells of the workspace from first_cell on (ncells cells).
void DSCVFLAG(std::int64_t first_cell, std::int64_t ncells, quav::View<std::int32_t> entries,
              quav::View<std::int32_t> anavars, quav::View<const std::int32_t> varlist, std::int32_t& shortage,
              Workspace& ws);
void DSCVLIST(quav::View<std::int32_t> flags, quav::View<std::int32_t> positions, quav::View<std::int32_t> entries,
              quav::View<std::int32_t> anavars, quav::View<const std::int32_t> varlist, std::int32_t n);
// Path A or B, by g.pathA.  p1 is the T/B array (p x (p + 1)), p3 the W array.
void dsc_pool(quav::View<double> p3, quav::View<double> p1, quav::View<const std::int32_t> anavars,
              const DscGroupData& g, std::int32_t p);
void DSCAHEAD(Workspace& ws, quav::View<float> priors, quav::View<const std::int32_t> counts, const DscGroupData& g,
              quav::View<const char> labels, std::int32_t analysis);
// The tolerance test of the direct method: W (p x p, swept as variables
// enter) and the unswept W0.
void DSCTOLER(Workspace& ws, quav::View<const std::int32_t> varlist, quav::View<std::int32_t> anavars,
              quav::View<double> w, quav::View<const double> w0, std::int32_t p);
void DSCFSORT(quav::View<std::int32_t> anavars, quav::View<double> w, quav::View<double> s, quav::View<double> b,
              quav::View<double> weights, quav::View<std::int32_t> order, std::int32_t a);
// The canonical problem B z = lambda W z and its table (canon.cpp computes,
// print_canon.cpp prints).  DSCEIGEN is the driver: it solves, reports a
// failure by its line, keeps DANFUNC functions and back-transforms them.
void DSCEIGEN(quav::View<double> w, quav::View<double> b, quav::View<double> z, quav::View<double> eig,
              quav::View<double> diag, quav::View<double> work, std::int32_t a, Workspace& ws);
namespace dsc {
// The status of canonical_eigen.
enum EigenStatus : std::int32_t { kEigenOk = 0, kEigenNotPositiveDefinite = 1, kEigenNoConvergence = 2 };
// Reduces B z = lambda W z (leading dimension a, order p) to a symmetric
// problem and solves it: eig := the eigenvalues in decreasing order, z := the
// vectors of the reduced problem (diag holds the reduction's diagonal for
// REBAK).  Prints nothing; returns an EigenStatus.
std::int32_t canonical_eigen(quav::View<double> w, quav::View<double> b, quav::View<double> z, quav::View<double> eig,
                             quav::View<double> diag, quav::View<double> work, std::int32_t a, std::int32_t p,
                             Workspace& ws);
// One function's row of the canonical table: its eigenvalue, percentage
// and cumulative percentage of the discriminating variance, canonical
// correlation, and the test of the functions after it (Wilks' lambda,
// chi-square, df, significance); kept marks the functions retained.
struct FunctionRow {
    double eigenvalue = 0.0, pct = 0.0, cum = 0.0, corr = 0.0, lambda = 0.0, chi = 0.0, sig = 0.0;
    std::int32_t df = 0;
    bool kept = false;
};
struct FunctionTable {
    double lambda0 = 1.0, chi0 = 0.0, sig0 = 0.0;  // the test of all functions (row "0")
    std::int32_t df0 = 0;
    std::int32_t nfunc = 0;                       // functions kept
    std::vector<FunctionRow> rows;                // min(g - 1, p)
};
// The table of the min(g - 1, p) functions from the eigenvalues (negative
// ones set to 0 in eig), p variables, g groups, N cases, and the FUNCTIONS
// limits: the number, the significance and the cumulative percentage.
FunctionTable function_table(quav::View<double> eig, std::int32_t p, std::int32_t g, double N, std::int32_t maxfn,
                             double fnsig, double cumpct);
void print_eigen_failure(std::int32_t status);
void print_function_table(const FunctionTable& t);
// A new page before a table of need lines when fewer are left and either the
// page can hold it or fewer than 15 are left.
void page_check(std::int32_t need);
}  // namespace dsc
namespace dsc {
// The arrays of the standardized coefficients, views of the rest block.
struct CoefficientArrays {
    quav::View<double> z;             // a x a: the vectors of the functions (columns 1..k) in, the
                                      //   standardized coefficients (rows 1..p) out
    quav::View<double> s;             // q x k: the structure matrix
    quav::View<const double> w;       // a x a: the pooled within-groups matrix, its upper triangle
    quav::View<double> eig;           // the eigenvalues (1..k); after a rotation, each rotated
                                      //   function's percentage of the discriminating variance
    quav::View<double> t;             // k x k: the transformation of a rotation
    quav::View<double> weights;       // the rotation's row weights
    quav::View<double> work1, work2;  // scratch of the rotation (k each at least)
    std::int32_t a = 0;               // leading dimension of z and w
    std::int32_t p = 0;               // variables entered (DANENTER)
    std::int32_t q = 0;               // variables in output order (DANORDER)
    std::int32_t k = 0;               // functions kept (DANFUNC)
};
// What a varimax rotation of the functions rotates.
enum class Rotation : std::int32_t { kNone = 0, kCoefficients = 1, kStructure = 2 };
// The statuses of the coefficient kernels.
enum CoefficientStatus : std::int32_t { kCoefficientsOk = 0, kRotated = 1, kNotRotated = 2 };
// The standardized coefficients (z scaled by the within-groups deviations)
// and the structure matrix s, each function's coefficients made to sum to a
// positive number.  Prints nothing; returns kCoefficientsOk.
std::int32_t standardized_coefficients(const CoefficientArrays& c);
// The varimax rotation of the coefficients (the unweighted rows rotated by
// the transformation found from the weighted ones) or of the structure
// matrix; z and s end rotated, t holds the transformation and eig the
// rotated functions' percentages.  kNotRotated (nothing changed) for fewer
// than two functions or Rotation::kNone.  Prints nothing.
std::int32_t rotate_functions(const CoefficientArrays& c, Rotation rotation, Workspace& ws);
// The printers (print_coefficients.cpp): the standardized coefficients and
// the structure matrix; the transformation matrix and the rotated tables.
// order and largest are scratch of q elements for the order of the rows.
void print_standardized(Workspace& ws, const CoefficientArrays& c, quav::View<const std::int32_t> anavars,
                        quav::View<const std::int32_t> varlist, quav::View<std::int32_t> order,
                        quav::View<std::int32_t> largest);
void print_rotated(Workspace& ws, const CoefficientArrays& c, Rotation rotation, quav::View<const std::int32_t> anavars,
                   quav::View<const std::int32_t> varlist, quav::View<std::int32_t> order,
                   quav::View<std::int32_t> largest);
// The transformation matrix T (k x k) under each rotated function's percentage.
void print_transformation(quav::View<const double> pct, quav::View<const double> T, std::int32_t k);
// The unstandardized coefficients Z (DANENTER rows, leading dimension a) with
// a "(Constant)" row, and the group centroids C (k x DANGROUP; the groups of
// no weight left out).
void print_raw_coefficients(Workspace& ws, quav::View<const std::int32_t> anavars,
                            quav::View<const std::int32_t> varlist, quav::View<const double> Z,
                            quav::View<const double> constants, std::int32_t a, std::int32_t k);
void print_centroids(Workspace& ws, const DscGroupData& g, quav::View<const double> C, std::int32_t k);
}  // namespace dsc
// The standardized coefficients and the structure matrix, computed and
// printed, then rotated and printed again when a rotation is asked for.
void DSCSTDCO(Workspace& ws, quav::View<const std::int32_t> varlist, quav::View<const std::int32_t> anavars,
              const dsc::CoefficientArrays& c, quav::View<std::int32_t> order, quav::View<std::int32_t> largest);
// The rows x functions table of m (leading dimension ld, DANFUNC functions):
// rows in the given order, each named by the variable of its output
// position; with marks, each row's largest function (largest) is marked and
// the rows of one largest function form a group.  A table of coefficients
// passes rounds_to_zero_below(5) as the threshold, so that a nonzero
// coefficient never reads as a bare zero.
void DSCSTRUC(Workspace& ws, quav::View<const double> m, std::int32_t ld, std::int32_t rows,
              quav::View<const std::int32_t> order, quav::View<const std::int32_t> anavars,
              quav::View<const std::int32_t> varlist, bool marks, quav::View<const std::int32_t> largest,
              double threshold = 0.0);
// The unstandardized coefficients and the group centroids, computed and printed.
void DSCRAWCO(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              const DscGroupData& g, quav::View<const double> w, quav::View<double> z, quav::View<double> constants,
              quav::View<double> centroids, std::int32_t a, std::int32_t k);
namespace dsc {
// The unstandardized coefficients from the standardized ones in z (a rows, k
// functions; scaled in place by the pooled within-groups deviations of the
// diagonal of w), their constants, and the k x G group centroids (groups of
// no weight untouched).  Prints nothing.
void raw_coefficients(quav::View<const std::int32_t> anavars, const DscGroupData& g, quav::View<const double> w,
                      quav::View<double> z, quav::View<double> constants, quav::View<double> centroids, std::int32_t a,
                      std::int32_t k);
}  // namespace dsc
// Fisher's classification functions (STATISTICS COEFF).
void DSCCLFUN(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              quav::View<const double> s, const DscGroupData& g, quav::View<const char> labels,
              quav::View<const float> priors, std::int32_t a);
// Box's M on the entered variables (path A); its test also serves the
// canonical functions.
void DSCBOXM(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> counts,
             quav::View<const char> labels, const DscGroupData& g, quav::View<double> wcopy, quav::View<double> work,
             quav::View<double> vec, std::int32_t a);
void DSCBOXF(double df, double logdet, double sl, double s1, double s2, std::int32_t m, std::int32_t r);
// Varimax of the rows x k matrix m (leading dimension ld) with row weights;
// t := the k x k transformation, eig := the variance of each rotated
// function, functions in decreasing order of it.
void DSCVARMX(quav::View<double> t, quav::View<double> m, quav::View<double> eig, quav::View<double> work1,
              quav::View<double> work2, quav::View<double> weights, std::int32_t ld, std::int32_t rows, std::int32_t k,
              Workspace& ws);
// The separate-groups preparation: ranks, half log terms and packed
// inverses of the groups' function covariance matrices (the inverses over
// the group blocks), and the test of their equality.
void DSCCLPRE(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> counts,
              quav::View<const char> labels, quav::View<std::int32_t> ranks, quav::View<double> halflog,
              quav::View<const double> z, quav::View<double> blocks, std::int32_t a);
// The territorial map (PLOT MAP, two functions or more).  ranks, inverses
// and halflog are those of CLASSIFY SEPARATE (empty without it).
void DSCTMAP(quav::View<const std::int32_t> counts, quav::View<const std::int32_t> ranks, quav::View<const char> labels,
             quav::View<float> priors, quav::View<const double> centroids, quav::View<const double> inverses,
             quav::View<const double> halflog, quav::View<const std::int32_t> symbols);
// Orders rows by their largest function, each group by decreasing size.
void DSCORDER(std::int32_t rows, std::int32_t k, std::int32_t ld, quav::View<const double> m,
              quav::View<std::int32_t> largest, quav::View<std::int32_t> order);
// Keeps an analysis's results for the classification pass; pos := the
// position of its first part.
void DSCSAVAN(std::int32_t& pos, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              quav::View<std::int32_t> entries, const DscGroupData& g, quav::View<const double> coef,
              quav::View<const double> constants, quav::View<const double> centroids, quav::View<float> means,
              Workspace& ws);

// --- matrix materials (matrix_in.cpp, matrix_out.cpp) ----------------------------------------
// MATRIX OUT: the output and its dictionary, before the data are read.
void DSCMXOUT(Workspace& ws, quav::View<const std::int32_t> varlist);
// MATRIX IN: the input checked (by name) before the data are read; opened
// after OBINIT; one matrix group read into the group data (end := true when
// the materials had ended).
bool DSCMXVCK(Workspace& ws, quav::View<const std::int32_t> varlist);
bool DSCMXOPI(Workspace& ws);
void dsc_matrix_read(Workspace& ws, DscArrays& a, DscGroupData& g, bool& end);
// The rows of one split group.
void DSCMXWRT(Workspace& ws, quav::View<const std::int32_t> counts, const DscGroupData& g);

// --- classification pass (classify.cpp) -------------------------------------
struct DscClassArrays {
    quav::View<const std::int32_t> ptrvec;  // the analyses' option-record positions
    quav::View<const char> labels;          // 24 characters per group
    quav::View<float> priors;               // receives the log priors (DANGROUP)
    quav::View<std::int32_t> counts;        // receive a split group's record: case counts (DANGROUP),
    quav::View<std::int32_t> totals;        //   group totals (DANGROUP + 2)
    quav::View<std::int32_t> symbols;       //   and symbol numbers (DANGROUP)
    std::int32_t restcell = 0;              // the classification work area: its first cell (0 none)
    std::int64_t restcells = 0;             //   and its length in 4-byte cells
};
// cptr: per split subfile the analyses' results positions, then the group
// record position (stride cells).
void DSCCLASS(Workspace& ws, const DscClassArrays& arr, quav::View<const std::int32_t> cptr, std::int32_t stride);

// --- small shared helpers ------------------------------------------------------
namespace dsc {
// A 255-character line buffer of the line builder.
constexpr std::int32_t L = 255;
// Characters first.. (count of them) of group k's 24-character label.
inline const char* group_label(quav::View<const char> labels, std::int64_t k, std::int64_t first, std::int64_t count) {
    return labels.sub(24 * (k - 1) + first, count).data();
}
// The 8-character name of dictionary variable v (loaded with DICGET).
void name_of(std::int32_t v, Workspace& ws, char* name8);
// Skips tokens up to the next slash or the end of the command.
void skip_to_slash(Workspace& ws, std::int32_t tok);
// Shows one line made of the texts in order, with the given spacing.
void show_line(std::int32_t spacing, std::initializer_list<const char*> pieces);
// A real rounded to a whole number for a printed count: INT(x + 0.5), held
// within +/-1E18 so that a value beyond that fills any field with asterisks
// instead of overflowing (a value that is not a number gives the bound too).
std::int64_t printed_whole(double x);
using quav::at_close;
using quav::at_end;
using quav::at_equals;
using quav::at_name;
using quav::at_number;
using quav::at_open;
using quav::at_slash;
using quav::at_star;
}  // namespace dsc
