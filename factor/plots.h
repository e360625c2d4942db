// FACTOR's plots: the scree plot of the initial eigenvalues, the character
// plot of the variables in the plane of two (rotated) factors with its
// legend, and the chart of the variables in the space of the first two or
// three factors.  Each also describes its chart to the host's chart layer
// (host/charts.h); the character plots go to the listing whenever QXYLOR
// says so.
//
// Conventions (as in factor/print.h):
//   - names: 8-character variable names, one 8-byte slot per variable, slot
//     i at names + 8 * (i - 1) (procedure array 7);
//   - loadings: p variables x m factors, by column, element (i, j) at
//     [(j - 1) * p + i - 1];
//   - the output width is FAC.FAWIDTH; lines are reserved through FACLINES;
//   - chart texts pass through CMNPRL.PRLLINE lines 1 and 5 (PRLLINE[0] and
//     PRLLINE[4]) with their lengths in CMNPRC.PRCLEN[1], [5] and [12].
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"

// ---------------------------------------------------------------------------
// Scree plot (print_scree.cpp)

// The n eigenvalues (descending) as a line chart and as a character plot in
// one or more panels of factors.  analysis is the analysis number (shown on
// the chart when the command has two or more ANALYSIS blocks).
void FACSCREE(quav::View<const double> eigenvalues, std::int32_t n, std::int32_t analysis, Workspace& ws);

// Sets up the scree chart (left in CMNXY.XYHANDLE): ranges are x minimum,
// x maximum, y minimum, y maximum.
void FACSCRCH(Workspace& ws, std::int32_t n, const double* ranges, std::int32_t analysis);

// ---------------------------------------------------------------------------
// Factor plot in the plane of two factors (print_plot.cpp)

// For each of the npairs pairs (horizontal factor, vertical factor), pair k
// at pairs(2k - 1), pairs(2k): a chart and a character plot of the p
// variables on those two of the m factors (loadings p x m by column),
// followed by the legend.  A pair naming a factor above m gets a one-line
// message instead.
void FACPLOT(quav::View<const std::int32_t> pairs, std::int32_t npairs, std::int32_t p, std::int32_t m,
             const char* names, quav::View<const double> loadings, std::int32_t analysis, Workspace& ws);

// Sets up the chart of one pair (left in CMNXY.XYHANDLE); largest is the
// largest absolute loading on the two factors (it fixes the axes to
// -1 .. 1 when it is at most 1).  The points are added by FACPLOT.
void FACPLCHT(Workspace& ws, std::int32_t h, std::int32_t v, std::int32_t analysis, std::int32_t p,
              double largest);

// ---------------------------------------------------------------------------
// Chart of the variables in factor space (print_fchart.cpp)

// The chart of the p variables in the space of the first two or three of the
// FAC.FANFACT factors.  loadings_index is the 64-bit element index of the
// p x FANFACT loadings (FAC.FAEXIDX[2], or FAC.FAANIDX[3] under NOROTATE);
// names_index the cell index of the names (FAC.FAWSIDX[7]).  failed is set
// when the work vector cannot be reserved (message 11384) and left as it is
// when fewer than two factors stop the chart (message 11385).
void FACPLOT2(Workspace& ws, std::int32_t p, blk::flag& failed, std::int32_t analysis,
              std::int32_t loadings_index, std::int32_t names_index);

// Builds that chart from the p x f loadings; work holds f 64-bit reals.
void FACPLCH2(std::int32_t p, std::int32_t f, const char* names, quav::View<const double> loadings,
              std::int32_t analysis, quav::View<double> work, Workspace& ws);

// Helpers shared by the three charts (print_fchart.cpp).
namespace fac_plots {

// True when the current rotation record (FAC.FACURROT) is NOROTATE.
bool current_rotation_is_norotate(Workspace& ws);

// The analysis line of a chart: with two or more ANALYSIS blocks host text
// number (its %1 the analysis number) in PRLLINE 5, else an empty line; then
// the weight note (XYWGTV) and, when the line is not empty, XYTITL code 350.
void analysis_title(Workspace& ws, std::int32_t chart, std::int32_t number, std::int32_t analysis);

// The chart label of variable i (slot i of names): its variable label (at
// most 20 characters) when it has one, else its name without trailing
// blanks, in lower case, into text (20 characters); returns its length.
std::int32_t variable_label(Workspace& ws, const char* names, std::int32_t i, char* text);

}  // namespace fac_plots
