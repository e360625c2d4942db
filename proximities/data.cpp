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

    std::int32_t status = 0;
    SSTACK(ws, PRX.PRXTOKP, 1, status);
    STATOP(nullptr, 0, nullptr, 0, ws);
    if (status > 0) {
        ERROR(14701, 2, 3);
        return;
    }
    SSNXT1(ws, PRX.PRXTOKP);
    PRX.PRXCMDPS = CMNSYM.SYMPOS;
    SSNXT1(ws, PRX.PRXTOKP);
    if (quav::at_end_or_slash()) {
        PRX.PRXNOLST = true;
    } else {
        while (!quav::at_end_or_slash()) SSNXT1(ws, PRX.PRXTOKP);
    }
}
