// The 2SLS data block's one instance and its reset.
#include "tsls/data.h"

#include "host/blocks.h"

TslsData TSL;

void tsl_reset_data() {
    TSL = TslsData{};
    TSL.print = CMNTIM.TIMPRINT;
    TSL.constant = CMNTIM.TIMCONST ? 1 : 0;
    TSL.newvmode = CMNTIM.TIMNEWVR;
    const double c = CMNTIM.TIMCINPC;
    TSL.cinpct = (c > -2147483648.0 && c < 2147483648.0) ? static_cast<std::int32_t>(c) : 0;
}
