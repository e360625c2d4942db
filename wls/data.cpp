// The WLS data block's one instance and its reset.
#include "wls/data.h"

#include <cstring>

#include "host/blocks.h"
#include "host/regression_shared.h"

WlsData WLS;

void WLSINIT() {
    quav::start_regression_procedure(23, "WLS");
    WLS = WlsData{};
    std::memset(WLS.SRCNAME, ' ', 8);
    std::memset(WLS.WGTNAME, ' ', 8);
    WLS.PRNTOPT = CMNTIM.TIMPRINT;
    WLS.CONSTFLG = CMNTIM.TIMCONST ? 1 : 0;
    WLS.NEWVMODE = CMNTIM.TIMNEWVR;
}
