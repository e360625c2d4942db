// The 2SLS entry: engine start, initialisation, the phases with their gates,
// the per-equation storage and the release step.
#include "tsls/tsls.h"


#include "host/blocks.h"
#include "host/chars.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/workfile.h"

namespace {

// Resets the data block after the engine start, since tsl_reset_data copies the CMNTIM settings as
// they stand at that moment.
void initialise() {
    quav::start_regression_procedure(17, "2SLS");
    if (CMNTIM.TIMNEWVR > 1) {
        CMNTGT.TGTNKIND = 2;
        CMNTGT.TGTPRED = 1;
        CMNTGT.TGTRESID = 1;
    }
    tsl_reset_data();
}

// Index 0 means nothing is held, so a call on an unset or already freed index does nothing. The
// index is zeroed through the reference. The width must match the reservation: 4 bytes here, 8 in
// free_reals.
void free_cells(Workspace& ws, std::int32_t& ix) {
    if (ix != 0) FREMEM(ix, 4, 4, 0, ws);
    ix = 0;
}
void free_reals(Workspace& ws, std::int32_t& ix) {
    if (ix != 0) FREMEM(ix, 8, 8, 0, ws);
    ix = 0;
}

// TSLS calls this on each of its paths, also after a parse error, so it relies on zero indexes to
// skip what was not reserved.
void release(Workspace& ws) {
    // The arrays and lists of each equation go first, because tsl_desc finds them through descix
    // and the descriptors themselves.
    if (TSL.descblk != 0) {
        for (std::int32_t i = 1; i <= TSL.neq; ++i) tsl_free_arrays(ws, i, true);
        free_cells(ws, TSL.descblk);
    }
    free_cells(ws, TSL.failix);
    free_cells(ws, TSL.descix);
    free_cells(ws, CMNTGT.TGT01A0);
    free_cells(ws, TSL.constix);
    free_reals(ws, TSL.imatix);
    free_reals(ws, TSL.crossix);
    // corrix gets no free of its own. TSLESTIM clears n(n-1) reals from crossix, which is room for
    // two triangles of n(n-1)/2.
    TSL.corrix = 0;
    free_reals(ws, TSL.accix);
    free_reals(ws, TSL.instwkix);
    free_reals(ws, TSL.workix);
    free_reals(ws, TSL.caseix);
    free_cells(ws, TSL.iststix);
    free_cells(ws, TSL.usableix);
    free_cells(ws, TSL.apcountsix);
    if (TSL.apnamesix != 0) {
        for (std::int32_t i = 1; i <= TSL.apneq; ++i) free_cells(ws, ws.cell(TSL.apnamesix + i - 1));
        free_cells(ws, TSL.apnamesix);
    }
    free_cells(ws, TSL.apendoix);
    free_cells(ws, TSL.apinstix);
    // The first cell of a record links to the next one, so it is read before the record is freed.
    for (std::int32_t r = TSL.first; r != 0;) {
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

// Looks up in two steps, with i and c counted from 1: for i = 2 and kMp (4), cell descix + 1 gives
// the descriptor's start and 3 is added. It returns a reference, so callers also assign through
// it.
std::int32_t& tsl_desc(Workspace& ws, std::int32_t i, int c) { return ws.cell(ws.cell(TSL.descix + i - 1) + c - 1); }

std::int32_t tsl_record(Workspace& ws, std::int32_t i) {
    std::int32_t r = TSL.first;
    for (std::int32_t k = 1; k < i && r != 0; ++k) r = ws.cell(r);
    return r;
}

std::int32_t tsl_variant(std::int32_t base) {
    if (CMNTIM.TIM0280 || CMNTIM.TIM0284) return base + 2;
    if (CMNGLB.GLBNSPLT >= 1) return base + 1;
    return base;
}

// Sizes come from m0, not from the kept count, so they fit any subset of the variables. With m0 =
// 4 and 5 usable instruments, kAz and kBz take 15 reals, kXx 9 and kMat 16. Old indexes are
// overwritten, so earlier arrays must be freed first.
bool tsl_reserve_arrays(Workspace& ws, std::int32_t i, int phase) {
    const std::int64_t m = tsl_desc(ws, i, tsl::kM0);
    const std::int64_t k = m - 1;
    const std::int64_t ni = TSL.nusable;
    struct Want {
        int cell;
        std::int64_t count;
        bool real;
    };
    const Want all[] = {{tsl::kMeans, m, true},    {tsl::kSds, m, true},       {tsl::kAz, ni * k, true}, {tsl::kBz, ni * k, true},
                        {tsl::kXx, k * k, true},   {tsl::kIvec, ni, true},     {tsl::kPvec, k, true},    {tsl::kMat, m * m, true},
                        {tsl::kFlags, m, false},   {tsl::kEntered, k, false},  {tsl::kCoef, m, true},    {tsl::kSe, m, true}};
    for (const Want& w : all) {
        if (phase == 2 && w.cell != tsl::kFlags && w.cell != tsl::kCoef) continue;
        std::int32_t ix = 0;
        const bool failed = w.real ? QNOMEM(ix, 8, w.count, 8, ws) : QNOMEM(ix, 4, w.count, 4, ws);
        if (failed) {
            // Gives back the arrays reserved so far but keeps the order and kept lists, which
            // later split groups need.
            tsl_free_arrays(ws, i, false);
            tsl_desc(ws, i, tsl::kStatus) = 1;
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
    // Relies on the array cells being contiguous from kMeans to kSe, with kFlags and kEntered the
    // only 4-byte ones.
    for (int c = tsl::kMeans; c <= tsl::kSe; ++c) {
        std::int32_t& ix = tsl_desc(ws, i, c);
        if (ix == 0) continue;
        const bool real = c != tsl::kFlags && c != tsl::kEntered;
        std::int32_t v = ix;
        if (real) FREMEM(v, 8, 8, 0, ws);
        else FREMEM(v, 4, 4, 0, ws);
        ix = 0;
    }
    if (with_lists) {
        for (int c : {tsl::kOrder, tsl::kKept}) {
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
                // Runs even when the estimation or the save has raised an error, because the model
                // record has been reached by then.
                TSLDIREC(ws);
            }
        }
    }
    release(ws);
}
