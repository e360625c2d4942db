// The 2SLS setup: descriptors, the extended endogenous list, the ordering of
// each equation's variables, the union variable list and the work blocks.
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/workfile.h"
#include "tsls/tsls.h"

namespace {

// Turns the parsed equations into the layout that estimation uses. TSLSETUP builds a descriptor
// for each equation, orders its variables, and merges instruments and equation variables into one
// union list, which replaces the engine's parse list. The order matters: status 2 is set before
// the ordering step, which skips marked equations, and the union step then rewrites the ordered
// lists in place. The helpers reserve blocks and zero them. Blocks are owned by TSL or CMNTGT
// through their indices, so a failure reports 15851 and returns, leaving release in tsls.cpp to
// free them.
bool cells(Workspace& ws, std::int32_t& ix, std::int64_t n, bool zero) {
    // QNOMEM returns true when the reservation fails, so the helper turns that into false.
    if (QNOMEM(ix, 4, n, 4, ws)) return false;
    if (zero)
        for (std::int64_t i = 0; i < n; ++i) ws.cell(ix + i) = 0;
    return true;
}

bool reals(Workspace& ws, std::int32_t& ix, std::int64_t n) {
    if (QNOMEM(ix, 8, n, 8, ws)) return false;
    for (std::int64_t i = 0; i < n; ++i) ws.r8(ix + i) = 0.0;
    return true;
}

}  // namespace

void TSLSETUP(Workspace& ws) {
    const std::int32_t nv = CMNDIC.DICNVARS;
    const std::int32_t neq = TSL.neq;
    // 1. Descriptors.
    if (neq > 0 && TSL.descblk == 0) {
        if (!cells(ws, TSL.descix, neq, true)) {
            TERROR(15851, 1, 3);
            return;
        }
        if (!cells(ws, TSL.failix, neq, true) || !cells(ws, TSL.descblk, 18 * static_cast<std::int64_t>(neq), true)) {
            // The index is cleared after the free because release frees any non-zero index and
            // would otherwise free this block twice.
            FREMEM(TSL.descix, 4, 4, neq, ws);
            TSL.descix = 0;
            TERROR(15851, 1, 3);
            return;
        }
        // Descriptors lie end to end, so equation 3 starts 36 cells after descblk.
        for (std::int32_t i = 1; i <= neq; ++i) ws.cell(TSL.descix + i - 1) = TSL.descblk + 18 * (i - 1);
    }
    TSL.estimated_any.assign(static_cast<std::size_t>(neq), false);

    // 2. The endogenous list: the dependents, each once, then the variables
    // of ENDOGENOUS that are not among them.
    std::int32_t* endo = ws.view_i4(TSL.endoix, nv).data();
    std::int32_t* pack = ws.view_i4(TSL.packix, nv).data();
    const std::int32_t given = TSL.nendo;
    // The list is rebuilt in place from the dependents, so the given variables must be moved aside
    // first. With ENDOGENOUS p, y1 and dependents y1, y2 the result is y1, y2, p.
    if (given > 0) MVSINT(pack, endo, given, 0);
    std::int32_t n_endo = 0;
    for (std::int32_t i = 1; i <= neq; ++i) {
        const std::int32_t rec = tsl_record(ws, i);
        ADDSIL(endo, n_endo, nv, ws.view_i4(rec + 2, 1).data(), 1);
    }
    if (given > 0) ADDINL(endo, n_endo, nv, pack, given);
    TSL.nendo = n_endo;
    bool all_two = true;
    for (std::int32_t i = 1; i <= neq; ++i) {
        const std::int32_t m = ws.cell(tsl_record(ws, i) + 1);
        tsl_desc(ws, i, tsl::kM0) = m;
        tsl_desc(ws, i, tsl::kMp) = m;
        // m counts the dependent, so m = 4 with two instruments gives 3 > 2 and status 2. The
        // command fails here when no equation escapes that status.
        if (m - 1 > TSL.ninst) tsl_desc(ws, i, tsl::kStatus) = 2;
        else all_two = false;
    }
    if (all_two) {
        TERROR(15858, 1, 3);
        return;
    }

    // 3. Ordering: the dependent, the predictors among the instruments, the others.
    const std::int32_t* inst = ws.view_i4(TSL.instix, nv).data();
    for (std::int32_t i = 1; i <= neq; ++i) {
        if (tsl_desc(ws, i, tsl::kStatus) != 0) continue;
        const std::int32_t rec = tsl_record(ws, i);
        const std::int32_t m = ws.cell(rec + 1);
        std::int32_t order = 0, kept = 0;
        if (QNOMEM(order, 4, m, 4, ws)) {
            TERROR(15851, 1, 3);
            return;
        }
        // Stored before the next reservation, so that release still finds this block if the kept
        // list cannot be reserved.
        tsl_desc(ws, i, tsl::kOrder) = order;
        if (QNOMEM(kept, 4, m, 4, ws)) {
            TERROR(15851, 1, 3);
            return;
        }
        tsl_desc(ws, i, tsl::kKept) = kept;
        const std::int32_t* vars = ws.view_i4(rec + 2, m).data();
        std::int32_t* o = ws.view_i4(order, m).data();
        std::int32_t n = 0;
        o[n++] = vars[0];
        // Two passes keep the given order inside each group. For y, a, b, c with instruments a, c,
        // z the list becomes y, a, c, b; exo is then 3 and kNendo is 4 - 3 = 1.
        for (std::int32_t j = 1; j < m; ++j)
            if (QTGDIS(inst, TSL.ninst, vars[j], 1)) o[n++] = vars[j];
        const std::int32_t exo = n;
        for (std::int32_t j = 1; j < m; ++j)
            if (!QTGDIS(inst, TSL.ninst, vars[j], 1)) o[n++] = vars[j];
        tsl_desc(ws, i, tsl::kNendo) = m - exo;
    }

    // 4. The union list: the instruments, then the equations' variables.
    std::int32_t* uni = ws.view_i4(TSL.unionix, nv).data();
    MVSINT(uni, const_cast<std::int32_t*>(inst), TSL.ninst, 0);
    TSL.nunion = TSL.ninst;
    for (std::int32_t i = 1; i <= neq; ++i) {
        if (tsl_desc(ws, i, tsl::kStatus) != 0) continue;
        const std::int32_t m = tsl_desc(ws, i, tsl::kM0);
        std::int32_t* o = ws.view_i4(tsl_desc(ws, i, tsl::kOrder), m).data();
        MVSINT(pack, o, m, 0);
        // ADDINR extends the union list and leaves union positions in pack, which then replace the
        // dictionary indices. With a, c, z already at 1 to 3, the list y, a, c, b becomes 4, 1, 2,
        // 5.
        ADDINR(uni, TSL.nunion, nv, pack, m);
        MVSINT(o, pack, m, 0);
    }
    // 5. The parse list becomes the union list.
    SIZERO(ws.view_i4(CMNTGT.TGTLSTIX, CMNTGT.TGTLST2X).data(), CMNTGT.TGTLST2X);
    MVSINT(uni, ws.view_i4(CMNTGT.TGTLSTIX, TSL.nunion).data(), TSL.nunion, 1);
    CMNTGT.TGTNLIST = TSL.nunion;

    // 6. Work file and blocks.
    WOPEN2();
    if (CMNGLB.GLBERRFL || TSL.nunion == 0) return;
    const std::int64_t n = TSL.nunion;
    const std::int64_t ni = TSL.ninst;
    // The chain stops at the first failure. The name block needs no zeroing because step 7 fills
    // all of its 2n cells.
    bool ok = cells(ws, TSL.usableix, ni, true) && cells(ws, TSL.iststix, n, true) && reals(ws, TSL.caseix, n) &&
              reals(ws, TSL.workix, n) && reals(ws, TSL.instwkix, ni) && reals(ws, TSL.accix, 4 * n) &&
              reals(ws, TSL.crossix, n * (n - 1)) && reals(ws, TSL.imatix, ni * ni) &&
              cells(ws, TSL.constix, n, true) && cells(ws, CMNTGT.TGT01A0, 2 * n, false);
    if (!ok) {
        TERROR(15851, 1, 3);
        return;
    }
    for (int v = 0; v < 4; ++v) TSL.acc[v] = TSL.accix + static_cast<std::int32_t>(v * n);
    // One block holds two triangles of n(n - 1)/2 reals; for n = 5 the second starts 10 elements
    // in.
    TSL.corrix = TSL.crossix + static_cast<std::int32_t>(n * (n - 1) / 2);
    CMNTGT.TGTNAMCP = static_cast<std::int32_t>(2 * n);
    // 7. Names of the union variables.
    for (std::int32_t j = 1; j <= TSL.nunion; ++j) {
        DICGET(uni[j - 1], ws);
        // An 8-byte name fills two cells. It is copied at once because the next DICGET reuses
        // ADICNAME.
        std::memcpy(ws.bytes(CMNTGT.TGT01A0 + 2 * (j - 1), 8), CMADIC.ADICNAME, 8);
    }
    // 8. The engine's case vector.
    CMNGLB.GLBCVSIZ = CMNTGT.TGTNNEWV;
    TGOBIN(ws);
}
