// The WLS entry: engine start, initialisation, the phases with their gates,
// the work blocks and the release step.
#include "wls/wls.h"


#include "host/blocks.h"
#include "host/chars.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/workfile.h"

namespace {

// Drives one WLS command and owns its work storage. WLSCTL parses, writes the model record,
// reserves the blocks, estimates and, with a SOURCE variable, saves, entering each of these phases
// only while no error is flagged. WLSWORK reserves a few large blocks through reserve and places
// several arrays inside each by offset. WLSCLEAN frees those blocks by their recorded sizes and
// runs on every path.
bool reserve(Workspace& ws, std::int32_t& ix, std::int64_t n, std::int32_t w, std::int64_t& size) {
    if (QNOMEM(ix, w, n, w, ws)) {
        ix = 0;
        return false;
    }
    size = n;
    if (w == 8)
        for (std::int64_t e = 0; e < n; ++e) ws.r8(ix + e) = 0.0;
    else
        for (std::int64_t e = 0; e < n; ++e) ws.cell(ix + e) = 0;
    return true;
}

void WLSWORK(Workspace& ws) {
    WOPEN2();
    if (CMNGLB.GLBERRFL) return;
    const std::int64_t v = WLS.NLSTVAR, m = v * (v - 1) / 2, np = WLS.NPOWERS;
    // The first v reals are the work vector and the next v the values of the current case.
    bool ok = reserve(ws, WLS.WRKVEC, 2 * v, 8, WLS.size_wrk);
    if (ok) WLS.CASEVAL = WLS.WRKVEC + static_cast<std::int32_t>(v);
    ok = ok && reserve(ws, WLS.VARFLAGS, 3 * v, 4, WLS.size_flags);
    if (ok) {
        WLS.USABLE = WLS.VARFLAGS + static_cast<std::int32_t>(v);
        WLS.POSITION = WLS.VARFLAGS + static_cast<std::int32_t>(2 * v);
    }
    // Holds means, deviations and coefficients (v each), the correlation triangle (m) and the
    // matrix (v x v). For v = 4, m = 6 that is 34 reals, with the matrix starting at offset 18.
    ok = ok && reserve(ws, WLS.REGSTATS, v * v + 3 * v + m, 8, WLS.size_stats);
    if (ok) {
        WLS.MEANS = WLS.REGSTATS;
        WLS.SDS = WLS.REGSTATS + static_cast<std::int32_t>(v);
        WLS.COEF = WLS.REGSTATS + static_cast<std::int32_t>(2 * v);
        WLS.CORR = WLS.REGSTATS + static_cast<std::int32_t>(3 * v);
        WLS.MATRIX = WLS.REGSTATS + static_cast<std::int32_t>(3 * v + m);
        WLS.PWRBLKSZ = static_cast<std::int32_t>(2 * v + m);
    }
    // One group of 2v + m reals for each POWER value. The two offsets below point into the first
    // group; a later one lies PWRBLKSZ further on per value.
    ok = ok && reserve(ws, WLS.PWRACC, (2 * v + m) * np, 8, WLS.size_acc);
    if (ok) {
        WLS.PWRACC2 = WLS.PWRACC + static_cast<std::int32_t>(v);
        WLS.PWRACC3 = WLS.PWRACC + static_cast<std::int32_t>(2 * v);
    }
    ok = ok && reserve(ws, WLS.PWRSUMS, 3 * np, 8, WLS.size_sums);
    if (ok) {
        WLS.LLF = WLS.PWRSUMS + static_cast<std::int32_t>(np);
        WLS.WSUM = WLS.PWRSUMS + static_cast<std::int32_t>(2 * np);
    }
    ok = ok && reserve(ws, WLS.PWRNIN, np, 4, WLS.size_nin);
    if (!ok) {
        TERROR(15801, 1, 3);
        return;
    }
    CMNGLB.GLBCVSIZ = CMNTGT.TGTNNEWV;
    TGOBIN(ws);
}

void WLSCLEAN(Workspace& ws) {
    struct Blk {
        std::int32_t* ix;
        std::int32_t w;
        std::int64_t n;
    } blocks[] = {{&WLS.PWRNIN, 4, WLS.size_nin},    {&WLS.PWRSUMS, 8, WLS.size_sums},
                  {&WLS.PWRACC, 8, WLS.size_acc},    {&WLS.REGSTATS, 8, WLS.size_stats},
                  {&WLS.VARFLAGS, 4, WLS.size_flags}, {&WLS.WRKVEC, 8, WLS.size_wrk},
                  {&CMNTGT.TGTLSTIX, 4, CMNTGT.TGTLST2X}, {&CMNTGT.TGT01A0, 4, CMNTGT.TGTNAMCP}};
    for (const Blk& b : blocks) {
        // Only the block starts are listed here, since the other indices point inside these
        // blocks. An index below 1 means nothing was reserved.
        if (*b.ix >= 1) FREMEM(*b.ix, b.w, b.w, b.n, ws);
        *b.ix = 0;
    }
    WCLOS2();
}

}  // namespace

void WLSCTL(Workspace& ws) {
    TGINIT(ws);
    WLSINIT();
    WLSPARSE(ws);
    if (!CMNGLB.GLBERRFL) {
        WLSMODW(ws);
        if (!CMNGLB.GLBERRFL) {
            if (!CMNGLB.GLBSTOP) {
                WLSWORK(ws);
                if (!CMNGLB.GLBERRFL) {
                    WLSESTIM(ws);
                    if (!CMNGLB.GLBERRFL && WLS.SRCVAR > 0) WLSSAVE(ws);
                }
            }
            // Reached after a failed estimation and under GLBSTOP too, as long as the model record
            // was written without error.
            WLSMODF();
        }
    }
    WLSCLEAN(ws);
}
