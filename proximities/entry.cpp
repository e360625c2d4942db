// The PROXIMITIES entry: defaults, the run in order with its gates, the
// workspace blocks and the release step that every path goes through.
#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

bool stopped() { return CMNGLB.GLBERRFL || PRX.PRXFATAL; }

}  // namespace

void PRXALLOC(Workspace& ws) {
    prx::reserve_proximities(ws, prx::proximity_blocks(), PRX.PRXIDVAR, PRX.PRXIDWID, PRX.PRXMAXN, PRX.PRXNITEM,
                             static_cast<std::int64_t>(PRX.PRXNVARS) * PRX.PRXNVARS, PRX.PRXMXIN, 14701, 14742, true,
                             PRX.PRXFATAL);
}

void PRXPRSET(Workspace& ws) { prx::preset_proximities(ws, prx::proximity_blocks()); }

void PRXFREE(Workspace& ws) {
    if (PRX.PRXTOKP != 0) SSDELS(ws, PRX.PRXTOKP);
    PRX.PRXTOKP = 0;
    prx::free_block(ws, PRX.PRXVLSTB, PRX.PRXNVARS);
    prx::free_block(ws, PRX.PRXVARB, 2 * static_cast<std::int64_t>(PRX.PRXNVARS));
    prx::free_block(ws, PRX.PRXDATB, PRX.datcells);
    prx::free_block(ws, PRX.PRXCNOB, PRX.cnocells);
    prx::free_proximities(ws, prx::proximity_blocks());
}

void PROX(Workspace& ws) {
    PRXINIT(ws);
    if (!stopped()) {
        PRXPARSE(ws);
        quav::end_of_parse();
        if (!stopped()) PRX.PRXIDFLG = PRX.PRXVCASE && PRX.PRXIDVAR != 0;
    }
    bool run = !stopped();
    if (run) {
        PRXVARS(ws);
        run = !stopped();
    }
    if (run) {
        SHOMEM(ws);
        run = !CMNGLB.GLBSTOP;
    }
    if (run) {
        OBINIT(ws);
        run = !CMNGLB.GLBERRFL;
    }
    if (run) {
        CMNGLB.GLBREPAS = 1;
        CMNGLB.GLBNEWVL = 0;
        if (!PRX.PRXMXIN) OBPINI(ws);
        run = !CMNGLB.GLBERRFL;
    }
    if (run) {
        std::int32_t status = 0;
        PRXREAD(ws, status);
        if (!PRX.PRXMXIN && !CMNGLB.GLBERRFL) OBPEND(ws);
        if (status != 0) ERROR(status, 1, 3);
        run = !stopped();
    }
    if (run) {
        PRX.PRXNITEM = PRX.PRXVCASE ? PRX.PRXMAXN : PRX.PRXNVARS;
        if (PRX.PRXMXIN) {
            std::int32_t flag = 0;
            MTXOPN(ws, flag);
            if (flag) ERROR(14746, 2, 3);
            if (!CMNGLB.GLBERRFL) {
                QMXSSF(ws);
                MTXMAP(ws, ws.view_i4(PRX.PRXVLSTB, PRX.PRXNVARS).data(), PRX.PRXNVARS, PRX.cells.mapb, PRX.cells.mapn, ws,
                       14742, 14743);
            }
            run = !CMNGLB.GLBERRFL;
        }
    }
    if (run) {
        PRXALLOC(ws);
        run = !stopped();
        if (run && !PRX.PRXMXIN) {
            OBPINI(ws);
            run = !CMNGLB.GLBERRFL;
        }
        PRX.PRXCASOF = 0;
        if (CMNMTX.MTXACTIV) CMNOBV.OBV0448 = 0;
    }
    if (run) {
        bool first_output = true;
        bool warned = false;
        std::int32_t matrices = 0;
        for (;;) {
            PRXPRSET(ws);
            if (PRX.PRXMXIN) {
                if (CMNGLB.GLBEOMAT) break;
                ++matrices;
                bool skip = false;
                PRXMIRD(ws, CMNMTI.MTIROWTY - 1, matrices, warned, skip);
                if (CMNGLB.GLBERRFL) break;
                if (skip) continue;
                if (stopped()) break;
            } else {
                PRXDINFO(ws);
                if (CMNGLB.GLBEOCAS) {
                    OBPEND(ws);
                    break;
                }
                if (CMNGLB.GLBERRFL) break;
            }
            if (PRX.PRXSTDM != 0 && !PRX.PRXFATAL) PRXSTDZ(ws);
            if (!PRX.PRXFATAL) PRXBLOCK(ws, first_output);
            if (CMNGLB.GLBERRFL) break;
            PRX.PRXCASOF += PRX.PRXNCASE + PRX.PRXNREJ;
        }
        if (!PRX.PRXMXIN) OBPEND(ws);
    }

    // Release step.
    prx::leave_matrix_dictionary(ws, PRX.PRXMXIN, PRX.saved_dictionary);
    if (PRX.PRXMXOUT) prx::close_matrix_output(ws);
    PRXFREE(ws);
}
