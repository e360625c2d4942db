// The ALSCAL data block: its one instance and the reset of the parsed
// options that every command starts from.
#include <algorithm>

#include "alscal/data.h"

AlscalData ALS;

void ALSDEFLT() {
    ALS.MISSINCL = 0;
    ALS.NVARS = 0;
    std::fill(std::begin(ALS.VARLIST), std::end(ALS.VARLIST), 0);
    ALS.FILEGIVN = 0;
    ALS.OPTCOLCF = ALS.OPTCONF = ALS.OPTSUBJW = ALS.OPTSTIMW = als::kFileUnused;
    ALS.OPTROWS = als::kRowsAllCases;
    ALS.OPTNROWS = 0;
    ALS.OPTSHAPE = als::kOptSymmetric;
    ALS.OPTLEVEL = als::kOptOrdinal;
    ALS.OPTDEGRE = 1;
    ALS.OPTUNTIE = ALS.OPTSIMIL = 0;
    ALS.OPTCONDI = als::kOptMatrix;
    ALS.OPTMODEL = als::kOptEuclid;
    ALS.OPTNEGAT = 0;
    ALS.OPTMINDM = 2;
    ALS.OPTMAXDM = 2;
    ALS.OPTDIREC = 0;
    ALS.OPTITER = 30;
    ALS.OPTCONVG = 0.001f;
    ALS.OPTSTRMN = 0.005f;
    ALS.OPTCUTOF = 0.0f;
    ALS.OPTNOULB = ALS.OPTCONST = ALS.OPTTIEST = 0;
    ALS.OPTPRDAT = ALS.OPTPRHDR = ALS.OPTPRINT = ALS.OPTPLOT = ALS.OPTOUTFL = 0;
}
