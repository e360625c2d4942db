// The WLS command: weighted least squares, the weight a given WEIGHT
// variable or a SOURCE variable raised to minus a POWER chosen by the
// log-likelihood, on the regression engine.
//
// Work blocks (v variables in the analysis list, dependent first;
// m = v(v - 1)/2; np POWER values), reserved in 8-byte units for reals
// (indices are element indices) and 4-byte units for cells:
//   WRKVEC    2v reals: a work vector, then the case's listed values
//   VARFLAGS  3v cells: in-equation flags (element 1 the number entered),
//             usable list (positions in the analysis list), entered positions
//   REGSTATS  v^2 + 3v + m reals: means, sds, coefficients (element 1 the
//             constant), packed correlations, the regression matrix
//   PWRACC    (2v + m) np reals: per POWER value its means, dispersions and
//             cross-products
//   PWRSUMS   3np reals: per POWER value S (sum of case weight x ln weight),
//             the log-likelihood, W (sum of case weight x weight)
//   PWRNIN    np cells: predictors entered per POWER value
#pragma once

#include <cstdint>

#include "host/view.h"
#include "host/workspace.h"
#include "wls/codes.h"
#include "wls/data.h"


// Carries out one WLS command.
void WLSCTL(Workspace& ws);

void WLSPARSE(Workspace& ws);   // parse.cpp
void WLSAPPLY(Workspace& ws);   // store.cpp
void WLSMODW(Workspace& ws);
void WLSMODN(Workspace& ws);
void WLSMODF();
void WLSESTIM(Workspace& ws);   // estimate.cpp
namespace wls_detail {
// Whether the case (its values cv) has a usable weight; the rejections are
// reported (one message per case) and counted in left_out when report is set.
bool WLSOKCAS(quav::View<const double> cv, Workspace& ws, bool report, std::int32_t* left_out);
}  // namespace wls_detail
void WLSSAVE(Workspace& ws);    // save.cpp

// Printing (print.cpp): the status report of a group or POWER value, the
// short table, the log-likelihood table, the best-POWER notes, the full
// results from the arrays of REGSTATS and VARFLAGS.
void wls_status_message(std::int32_t status);
void WLSCOEFT(Workspace& ws, double ll);
void WLSLLTAB(Workspace& ws);
void WLSBEST(std::int32_t best, bool source_constant);
void WLSRESLT(Workspace& ws, double ll, double W);
void WLSCNLST(Workspace& ws);
