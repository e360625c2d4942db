// The CLUSTER data block: its one instance, its reset at the start of every
// command (CLUINIT, which also starts the command's tokens) and its
// proximity blocks for the shared reservation and release.
#include <cstring>

#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "cluster/data.h"
#include "host/blocks.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/prxshared.h"

clu::ClusterData clu::CLU;

prx::ProximityBlocks clu::proximity_blocks() { return {CLU.CLULABB, CLU.cells}; }

using clu::CLU;

void CLUINIT(Workspace& ws) {
    CLU = clu::ClusterData{};
    clu::save_reset();
    CLU.CLUPGWID = CMNGLB.GLBPGWID;
    CLU.CLULSTUN = CMNGLB.GLBLSTUN;
    CLU.CLUSYSMS = CMNGLB.GLBSYSMS;
    CLU.CLUSIGN = prx::kDissimilarities;
    CLU.CLUMEASC = prx::code(prx::Measure::kSEuclid);
    std::memset(CLU.CLUMTEXT, ' ', sizeof CLU.CLUMTEXT);
    std::memcpy(CLU.CLUMTEXT, "SEUCLID (by default)", 20);
    for (auto& r : CLU.CLUROOTS) std::memset(r, ' ', 8);
    CLU.CLUROOTS[clu::code(clu::Method::kBAverage)][0] = '*';
    CLU.CLUPLMIN = 1;
    CLU.CLUPLMAX = 0;
    CLU.CLUPLINC = 1;
    for (auto& h : CLU.CLUHEADS) std::memset(h, ' ', sizeof h);
    MTXINI(ws);
    CMNGLB.GLBEOMAT = 0;
    CMNGLB.GLBCASIX = 0;
    if (!prx::start_tokens(ws, CLU.CLUTOKP)) {
        ERROR(14201, 1, 3);
        return;
    }
    CLU.CLUPRSCH = true;
    CLU.CLUPLVIC = true;
    CLU.CLUMETHF[clu::code(clu::Method::kBAverage)] = true;
    prx::command_head(ws, CLU.CLUTOKP, CLU.CLUCMDPS, CLU.CLUNOLST);
}
