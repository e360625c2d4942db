// The routines and helpers of RELIABILITY that its files call across one
// another: the parse, the case passes, the two methods' statistics and the
// printing helpers.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/view.h"
#include "host/workspace.h"
#include "reliability/codes.h"
#include "reliability/data.h"
#include "support/linebuilder.h"
#include "support/printline.h"

// ---------------------------------------------------------------------------
// Small helpers (print.cpp)

namespace rel {

// The line width of the listing: the smaller of GLBPGWID and 132.
std::int32_t width();
inline bool sysmis(double x) { return x == CMNGLB.GLBSYSMS; }

// A real by ENCDCC in line b, or the given dot text when x is the
// system-missing value.
inline void real_or(quav::PrintLine& b, std::int32_t col, double x, std::int32_t w, std::int32_t d,
                    std::string_view dots) {
    if (sysmis(x)) b.put(col, dots);
    else b.real(col, x, w, d);
}

// The two lines of a split-half model's correlation between its forms and
// the Spearman-Brown and Guttman coefficients, in width w.
inline void split_correlation_lines(double r, double equal, double guttman, double unequal, std::int32_t w) {
    quav::PrintLine b;
    b.put(1, "Correlation between forms =");
    b.real(29, r, 8, 4);
    b.put(42, "Equal length Spearman-Brown =");
    real_or(b, 73, equal, 8, 4, "   .    ");
    b.display(1, 2, w);
    b.clear();
    b.put(1, "Guttman Split-half =");
    b.real(29, guttman, 8, 4);
    b.put(42, "Unequal-length Spearman-Brown =");
    real_or(b, 73, unequal, 8, 4, "   .    ");
    b.display(1, 2, w);
}

// The 8-character name of dictionary variable v (DICGET).
void var_name(Workspace& ws, std::int32_t v, char out[8]);

}  // namespace rel

// ---------------------------------------------------------------------------
// Parse (parse.cpp, parse_subcommands.cpp, memory.cpp)

void RELPARSE(Workspace& ws, bool& share, bool& noscale, bool& deleted, std::int32_t& ndeleted);
// The subcommands of one list (list = its variables, n their count).
void RELSUBC(Workspace& ws, std::int32_t cursor, const std::int32_t* list, std::int32_t n, std::int32_t& items,
             std::int32_t& first);
// The workspace estimate, the deletion of lists that do not fit and the
// reservation; share set for the share layout.
void rel_estimate_and_reserve(Workspace& ws, bool& share, bool& deleted, std::int32_t& ndeleted);

// ---------------------------------------------------------------------------
// Case passes (pass.cpp)

// The threads of a command's passes (pass_threads.h).
class RelThreads;
// Method 2: the group's means (V) and the lists' covariance triangles
// (RELNTRI).
void RELCOVRD(Workspace& ws, quav::View<double> tri, quav::View<double> meansv, RelThreads& threads);
struct RelSums;
// Method 1: the group's sums; vcase (V) holds a case's values of a list.
void RELSVRD(Workspace& ws, const RelSums& sums, quav::View<double> vcase, RelThreads& threads);

// ---------------------------------------------------------------------------
// Method 1 (saver.cpp, saver_stats.cpp)

void RELSAVER(Workspace& ws);
void RELITEMS(Workspace& ws, std::int32_t s, std::int32_t m, std::int32_t i0off, std::int32_t voff);
// The sums of the case pass for the statistics of one scale, each array a
// view of its own part of the method-1 workspace (read from 0: vsum[p - 1]).
struct RelSums {
    quav::View<double> vsum;   // V: sums of values by variable position
    quav::View<double> vssq;   // V: sums of squares
    quav::View<double> itsum;  // I: sums of item times scale total
    quav::View<double> itval;  // I: item means of the scale in hand
    quav::View<double> work;   // I: item variances of the scale in hand
    quav::View<double> scssq;  // S: sums of squared scale totals
    quav::View<double> p1ssq;  // S: of part 1 totals
    quav::View<double> p2ssq;  // S: of part 2 totals
};
void RELSVST(Workspace& ws, const RelSums& sums, std::int32_t s, std::int32_t m, std::int32_t i0off,
             std::int32_t voff, double N);

// ---------------------------------------------------------------------------
// Method 2 screening and statistics (print_descriptives.cpp, stats.cpp, models.cpp)

void RELITMOV(std::int32_t* items, std::int32_t n, std::int32_t i, std::int32_t& p, bool whole);
// tri: the list's triangle and the rest of the block (the share layout
// gathers through its free end); cov m x m; w1 m.
void RELDESC(Workspace& ws, quav::View<const double> meansv, quav::View<double> tri, quav::View<double> cov,
             quav::View<double> w1, std::int32_t m, std::int32_t k, std::int32_t f, std::int32_t s, std::int32_t i0,
             bool share, bool& skip);
// The arrays are views: the means of the group (V), the scale's m x m
// matrix and the three work vectors of m.
void RELSTATS(Workspace& ws, quav::View<const double> meansv, quav::View<double> cov, quav::View<double> w1,
              quav::View<double> w2, quav::View<double> w3, std::int32_t m, std::int32_t mp, std::int32_t s, double N,
              std::int32_t f, std::int32_t i0);

// ---------------------------------------------------------------------------
// Output helpers (print.cpp)

void RELPHEAD();
void RELTITLE(std::int32_t s);
// cov: the scale's m x m matrix; the first mp items are shown.
void RELMATPR(Workspace& ws, quav::View<const double> cov, std::int32_t m, std::int32_t mp, std::int32_t s,
              rel::Matrix code, std::int32_t f, std::int32_t i0);
void RELAVROW(rel::AnovaRow row, double ss, double df, double ms, double F, float P);
void RELLHEAD(Workspace& ws);
void RELTAUN();
void RELCONGN();
void RELSTEPN();
