// The PROXIMITIES data block: its one instance, its reset at the start of
// every command (PRXINIT, which also starts the command's tokens) and its
// proximity blocks for the shared reservation and release.
#include <cstring>

#include "host/blocks.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/data.h"
#include "proximities/proximities.h"
#include "proximities/prxshared.h"

prx::ProximitiesData prx::PRX;

prx::ProximityBlocks prx::proximity_blocks() { return {PRX.PRXLABB, PRX.cells}; }

using prx::PRX;

void PRXINIT(Workspace& ws) {
    // The whole block is reset first, so that nothing of the previous
    // command survives a failed tokenizer start.
    PRX = prx::ProximitiesData{};
    std::memset(PRX.PRXLINE, ' ', sizeof PRX.PRXLINE);
    for (auto& h : PRX.PRXHEADS) std::memset(h, ' ', sizeof h);
    PRX.PRXPGWID = CMNGLB.GLBPGWID;
    PRX.PRXLSTUN = CMNGLB.GLBLSTUN;
    PRX.PRXSIGN = prx::kDissimilarities;
    PRX.PRXMEASC = prx::code(prx::Measure::kEuclid);
    PRX.PRXMEASP = 2;
    PRX.PRXMEASR = 1;
    PRX.PRXSYSMS = CMNGLB.GLBSYSMS;
    MTXINI();
    std::memset(PRX.PRXMTEXT, ' ', sizeof PRX.PRXMTEXT);
    std::memcpy(PRX.PRXMTEXT, "EUCLID (by default) ", 20);
    CMNGLB.GLBCASIX = 0;
    PRX.PRXVCASE = true;
    PRX.PRXPRON = true;
    CMNGLB.GLBEOMAT = 0;

    if (!prx::start_tokens(ws, PRX.PRXTOKP)) {
        ERROR(14701, 2, 3);
        return;
    }
    prx::command_head(ws, PRX.PRXTOKP, PRX.PRXCMDPS, PRX.PRXNOLST);
}
