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

#include "host/workspace.h"

struct WLSBLOCK {
    double POWERS[151] = {};  // value k at [k]
    double CURPOWER = 1.0;
    double PIVALUE = 3.141592653589793;
    double MINCASES = 0.0;
    std::int32_t NPOWERS = 0, DEPVAR = 0;
    char SRCNAME[8];
    std::int32_t SRCVAR = 0;
    char WGTNAME[8];
    std::int32_t WGTVAR = 0, NLSTVAR = 0, NUSABLE = 0, PWRBLKSZ = 0;
    std::int32_t PWRACC = 0, PWRACC2 = 0, PWRACC3 = 0;
    std::int32_t CORR = 0;
    std::int32_t VARFLAGS = 0, USABLE = 0, POSITION = 0;
    std::int32_t REGSTATS = 0, MEANS = 0, SDS = 0, MATRIX = 0, COEF = 0;
    std::int32_t WRKVEC = 0, CASEVAL = 0;
    std::int32_t PWRSUMS = 0, LLF = 0, WSUM = 0;
    std::int32_t PWRNIN = 0;
    std::int32_t MODNVAR = 0, MODWGT = 0, MODSRC = 0, MODNPWR = 0, NNEWVAR = 0;
    std::int32_t NOFIT = 1, PRNTOPT = 2, CONSTFLG = 1, NEWVMODE = 1, MODCONST = 0, CONSTGVN = 0;
    // Reservation sizes of the work blocks (for the release step).
    std::int64_t size_wrk = 0, size_flags = 0, size_stats = 0, size_acc = 0, size_sums = 0, size_nin = 0;
    // The number of variables the command's own VARIABLES list gave.
    std::int32_t listed = 0;
};
extern WLSBLOCK WLS;

// Carries out one WLS command.
void WLSCTL(Workspace& ws);

void WLSPARSE(Workspace& ws);   // parse.cpp
void WLSAPPLY(Workspace& ws);   // store.cpp
void WLSMODW(Workspace& ws);
void WLSMODN(Workspace& ws);
void WLSMODF();
void WLSESTIM(Workspace& ws);   // estimate.cpp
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
