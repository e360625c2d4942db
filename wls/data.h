// The WLS data block: all state of one command.
#pragma once

#include <cstdint>

#include "host/regression_shared.h"
#include "wls/codes.h"

struct WlsData {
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
    std::int32_t NOFIT = 1, PRNTOPT = wls::kPrintBest, CONSTFLG = 1, NEWVMODE = quav::kNoNewVariables, MODCONST = 0, CONSTGVN = 0;
    // Reservation sizes of the work blocks (for the release step).
    std::int64_t size_wrk = 0, size_flags = 0, size_stats = 0, size_acc = 0, size_sums = 0, size_nin = 0;
    // The number of variables the command's own VARIABLES list gave.
    std::int32_t listed = 0;
};
extern WlsData WLS;

// The start of a command: the engine identity and the block at its
// defaults (no names, the session settings for the print level, the
// constant and the new variables).
void WLSINIT();

// How the cases are weighted, from the WEIGHT and SOURCE variables.
inline wls::Weighting wls_weighting() {
    return WLS.SRCVAR != 0 ? wls::kSourcePowers : WLS.WGTVAR != 0 ? wls::kWeightVariable : wls::kNoWeighting;
}
