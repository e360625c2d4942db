// The 2SLS entry: engine start, initialisation, the phases with their gates,
// the per-equation storage and the release step.
#include "tsls/tsls.h"

#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/workfile.h"

// Runs one 2SLS command from start to release around this single state block. TSLS starts the
// engine, resets TSL, parses, sets up, writes the model record, estimates and saves, and each
// phase is entered only while GLBERRFL is clear. Blocks are known by workspace indices kept in TSL
// or in the equation descriptors, with 0 meaning nothing reserved. The release step relies on that
// convention and is reached on every path through TSLS.
TSLBLOCK TSL;

namespace {

void initialise() {
    quav::start_regression_procedure(17, "2SLS");
    if (CMNTIM.TIMNEWVR > 1) {
        CMNTGT.TGTNKIND = 2;
        CMNTGT.TGTPRED = 1;
        CMNTGT.TGTRESID = 1;
    }
    // This drops all indices of the previous command, so its blocks must have been released by
    // now.
    TSL = TSLBLOCK{};
    TSL.print = CMNTIM.TIMPRINT;
    TSL.constant = CMNTIM.TIMCONST ? 1 : 0;
    TSL.newvmode = CMNTIM.TIMNEWVR;
    const double c = CMNTIM.TIMCINPC;
    // Converting a double outside the 32-bit range is undefined, so such values, and a NaN, become
    // 0. A fraction is cut off: 95.7 gives 95.
    TSL.cinpct = (c > -2147483648.0 && c < 2147483648.0) ? static_cast<std::int32_t>(c) : 0;
}

void free_cells(Workspace& ws, std::int32_t& ix) {
    if (ix != 0) FREMEM(ix, 4, 4, 0, ws);
    ix = 0;
}
void free_reals(Workspace& ws, std::int32_t& ix) {
    if (ix != 0) FREMEM(ix, 8, 8, 0, ws);
    ix = 0;
}

void release(Workspace& ws) {
    if (TSL.descblk != 0) {
        // The arrays go first because their indices are stored in the descriptor block freed next.
        for (std::int32_t i = 1; i <= TSL.neq; ++i) tsl_free_arrays(ws, i, true);
        free_cells(ws, TSL.descblk);
    }
    free_cells(ws, TSL.failix);
    free_cells(ws, TSL.descix);
    free_cells(ws, CMNTGT.TGT01A0);
    free_cells(ws, TSL.constix);
    free_reals(ws, TSL.imatix);
    free_reals(ws, TSL.crossix);
    // corrix points into the block of crossix and is therefore cleared, not freed.
    TSL.corrix = 0;
    free_reals(ws, TSL.accix);
    free_reals(ws, TSL.instwkix);
    free_reals(ws, TSL.workix);
    free_reals(ws, TSL.caseix);
    free_cells(ws, TSL.iststix);
    free_cells(ws, TSL.usableix);
    free_cells(ws, TSL.apcountsix);
    if (TSL.apnamesix != 0) {
        // Each name block is freed before the array that holds its index.
        for (std::int32_t i = 1; i <= TSL.apneq; ++i) free_cells(ws, ws.cell(TSL.apnamesix + i - 1));
        free_cells(ws, TSL.apnamesix);
    }
    free_cells(ws, TSL.apendoix);
    free_cells(ws, TSL.apinstix);
    for (std::int32_t r = TSL.first; r != 0;) {
        // The link is read before the record that contains it is freed.
        std::int32_t next = ws.cell(r);
        FREMEM(r, 4, 4, 0, ws);
        r = next;
    }
    TSL.first = 0;
    free_cells(ws, TSL.instix);
    free_cells(ws, TSL.endoix);
    free_cells(ws, TSL.unionix);
    free_cells(ws, TSL.packix);
    free_cells(ws, CMNTGT.TGTLSTIX);
    WCLOS2();
}

}  // namespace

// Two lookups: descix gives the start of the equation's descriptor, then c counts from 1 inside
// it. The result is a reference into the workspace, so callers can assign through it.
std::int32_t& tsl_desc(Workspace& ws, std::int32_t i, int c) { return ws.cell(ws.cell(TSL.descix + i - 1) + c - 1); }

std::int32_t tsl_record(Workspace& ws, std::int32_t i) {
    std::int32_t r = TSL.first;
    // Walks i - 1 links from the first record, so the cost grows with i; a chain that ends early
    // gives 0.
    for (std::int32_t k = 1; k < i && r != 0; ++k) r = ws.cell(r);
    return r;
}

std::int32_t tsl_variant(std::int32_t base) {
    // The test variant is checked first and wins when split groups are also in use.
    if (CMNTIM.TIM0280 || CMNTIM.TIM0284) return base + 2;
    if (CMNGLB.GLBNSPLT >= 1) return base + 1;
    return base;
}

bool tsl_reserve_arrays(Workspace& ws, std::int32_t i, int phase) {
    const std::int64_t m = tsl_desc(ws, i, TD_M0);
    const std::int64_t k = m - 1;
    // Instrument dimensions follow nusable, which must be set before phase 1 reserves the arrays.
    const std::int64_t ni = TSL.nusable;
    struct Want {
        int cell;
        std::int64_t count;
        bool real;
    };
    const Want all[] = {{TD_MEANS, m, true},    {TD_SDS, m, true},       {TD_AZ, ni * k, true}, {TD_BZ, ni * k, true},
                        {TD_XX, k * k, true},   {TD_IVEC, ni, true},     {TD_PVEC, k, true},    {TD_MAT, m * m, true},
                        {TD_FLAGS, m, false},   {TD_ENTERED, k, false},  {TD_COEF, m, true},    {TD_SE, m, true}};
    for (const Want& w : all) {
        if (phase == 2 && w.cell != TD_FLAGS && w.cell != TD_COEF) continue;
        std::int32_t ix = 0;
        const bool failed = w.real ? QNOMEM(ix, 8, w.count, 8, ws) : QNOMEM(ix, 4, w.count, 4, ws);
        if (failed) {
            // Works because each index is stored as soon as its block is reserved. The ordered and
            // kept lists stay, as with_lists is false.
            tsl_free_arrays(ws, i, false);
            tsl_desc(ws, i, TD_STATUS) = 1;
            return false;
        }
        tsl_desc(ws, i, w.cell) = ix;
        if (w.real)
            for (std::int64_t e = 0; e < w.count; ++e) ws.r8(ix + e) = 0.0;
        else
            for (std::int64_t e = 0; e < w.count; ++e) ws.cell(ix + e) = 0;
    }
    return true;
}

void tsl_free_arrays(Workspace& ws, std::int32_t i, bool with_lists) {
    if (TSL.descix == 0 || ws.cell(TSL.descix + i - 1) == 0) return;
    // Relies on the codes from TD_MEANS to TD_SE being consecutive. Flags and entered list are
    // cells; the others are reals and must be freed with width 8.
    for (int c = TD_MEANS; c <= TD_SE; ++c) {
        std::int32_t& ix = tsl_desc(ws, i, c);
        if (ix == 0) continue;
        const bool real = c != TD_FLAGS && c != TD_ENTERED;
        std::int32_t v = ix;
        if (real) FREMEM(v, 8, 8, 0, ws);
        else FREMEM(v, 4, 4, 0, ws);
        ix = 0;
    }
    if (with_lists) {
        for (int c : {TD_ORDER, TD_KEPT}) {
            std::int32_t& ix = tsl_desc(ws, i, c);
            if (ix == 0) continue;
            std::int32_t v = ix;
            FREMEM(v, 4, 4, 0, ws);
            ix = 0;
        }
    }
}

void TSLS(Workspace& ws) {
    TGINIT(ws);
    initialise();
    TSLPARSE(ws);
    if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP) {
        TSLSETUP(ws);
        if (!CMNGLB.GLBERRFL) {
            TSLMODEL(ws);
            if (!CMNGLB.GLBERRFL) {
                TSL.model_written = true;
                TSLESTIM(ws);
                if (!CMNGLB.GLBERRFL) TSLSAVE(ws);
                // Not gated by the error flag: once the model record is written, the directory
                // follows even if estimation or saving failed.
                TSLDIREC(ws);
            }
        }
    }
    release(ws);
}
