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

// Carries one command from its defaults to the release of its blocks. PROX is a chain of gates in
// which each step runs only while the flag run is still true, and a failure at any of them falls
// through to the release step. Cases are read in two passes, the first to size the blocks and the
// second inside the group loop, so PRXALLOC has to stand between them.
bool stopped() { return CMNGLB.GLBERRFL || PRX.PRXFATAL; }

}  // namespace

// The product is widened before multiplying, as 50000 variables already give 2500000000 flags,
// more than 32 bits hold.
void PRXALLOC(Workspace& ws) {
    prx::reserve_proximities(ws, prx::proximity_blocks(), PRX.PRXIDVAR, PRX.PRXIDWID, PRX.PRXMAXN, PRX.PRXNITEM,
                             static_cast<std::int64_t>(PRX.PRXNVARS) * PRX.PRXNVARS, PRX.PRXMXIN, 14701, 14742, true,
                             PRX.PRXFATAL);
}

void PRXPRSET(Workspace& ws) { prx::preset_proximities(ws, prx::proximity_blocks()); }

void PRXFREE(Workspace& ws) {
    prx::free_command_blocks(ws, PRX.PRXTOKP, PRX.PRXVLSTB, PRX.PRXVARB, PRX.PRXNVARS, PRX.PRXDATB, PRX.datcells,
                             PRX.PRXCNOB, PRX.cnocells, prx::proximity_blocks());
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
        // The pass is closed even when PRXREAD found the data unusable, and the message in status
        // is raised only afterwards.
        if (!PRX.PRXMXIN && !CMNGLB.GLBERRFL) OBPEND(ws);
        if (status != 0) ERROR(status, 1, 3);
        run = !stopped();
    }
    if (run) {
        // The items are what the proximities relate: 50 cases of 3 variables make 50 items under
        // VIEW=CASE and 3 otherwise.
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
        // Captured by reference below, so a change made by PRXBLOCK lasts from one group to the
        // next.
        bool first_output = true;
        const prx::GroupLoop groups{.matrix_in = PRX.PRXMXIN, .preset = PRXPRSET, .read_matrix = PRXMIRD,
                                    .read_cases = PRXDINFO, .stopped = stopped,
                                    .analyse = [&] {
                                        if (PRX.PRXSTDM != 0 && !PRX.PRXFATAL) PRXSTDZ(ws);
                                        if (!PRX.PRXFATAL) PRXBLOCK(ws, first_output);
                                    }};
        prx::run_groups(ws, groups, PRX.PRXCASOF, PRX.PRXNCASE, PRX.PRXNREJ);
    }

    // Release step.
    prx::leave_matrix_dictionary(ws, PRX.PRXMXIN, PRX.saved_dictionary);
    if (PRX.PRXMXOUT) prx::close_matrix_output(ws);
    // Reached on early failures too; PRXINIT has set the block indices to 0, which stands for not
    // reserved.
    PRXFREE(ws);
}
