// The WLS records of the model store: model record, names record,
// directory record, and the reading of an applied model.
#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/workfile.h"
#include "host/workspace.h"
#include "wls/wls.h"

namespace {

const std::int32_t& unit() { return CMNTIM.TIMWKFIL; }
void put(const void* v, std::int32_t n, std::int32_t w) {
    std::int32_t pos = 0;
    FVLODN(unit(), v, n, w, pos);
}
void put1(std::int32_t v) { put(&v, 1, 4); }
std::int32_t get1() {
    std::int32_t v = 0;
    FVRDXN(unit(), &v, 1, 4);
    return v;
}

}  // namespace

void WLSMODW(Workspace& ws) {
    const std::int32_t v = CMNTGT.TGTNLIST, np = WLS.NPOWERS;
    TGWBEG(2, TGSPUN(np, 8) + TGSPUN(2 * v + 6, 4) + TGSPUN(1, 4), CMNMDF.MDFMODPS);
    TGPMDI();
    put1(WLS.CONSTFLG);
    put1(v);
    put(ws.view_i4(CMNTGT.TGT01A0, 2 * v).data(), 2 * v, 4);
    put(WLS.WGTNAME, 2, 4);
    put(WLS.SRCNAME, 2, 4);
    put1(np);
    if (np > 0) put(&WLS.POWERS[1], np, 8);
}

void WLSMODN(Workspace& ws) {
    TGWBEG(3, TGSPUN(2 * (WLS.NNEWVAR + 1) + 2, 4), CMNMDF.MDFNAMPS);
    put1(1);
    put1(CMNTGT.TGTNKIND + 1);
    put(ws.view_i4(CMNTGT.TGT01A0, 2).data(), 2, 4);
    const std::int32_t saved = CMNDIC.DICCURID;
    CMNDIC.DICCURID = 1;
    for (std::int32_t i = 1; i <= WLS.NNEWVAR; ++i) {
        DICGET(CMNTGT.TGT0104 + i, ws);
        put(CMADIC.ADICNAME, 2, 4);
    }
    CMNDIC.DICCURID = saved;
}

void WLSMODF() {
    const std::int32_t C = 1 + (CMNMDF.MDFNAMPS >= 1 ? 1 : 0) + CMNMDF.MDFNREC;
    TGWBEG(1, 2 * TGSPUN(C, 4) + 1, CMNTIM.TIMDIRPS);
    put1(C);
    const std::int32_t model[2] = {2, CMNMDF.MDFMODPS};
    put(model, 2, 4);
    if (CMNMDF.MDFNAMPS > 0) {
        const std::int32_t names[2] = {3, CMNMDF.MDFNAMPS};
        put(names, 2, 4);
    }
    FRWIND(CMNGLB.GLBSCRFL);
    for (std::int32_t r = 0; r < CMNMDF.MDFNREC; ++r) {
        std::int32_t status = 0, best = 0;
        FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
        FBREAD(CMNGLB.GLBSCRFL, &best, 1, 4, status);
        const std::int32_t pair[2] = {4, CMNMDF.MDFCURPS};
        put(pair, 2, 4);
    }
}

void WLSAPPLY(Workspace& ws) {
    std::int32_t h[7];
    FVPNT(unit(), CMNTGT.TGTAPPOS);
    TGRBEG(h);
    const std::int32_t count = get1();
    TGFPTR(CMNMDF.MDFAPPPS, 2, 0, count);
    if (CMNMDF.MDFAPPPS == 0) {
        TERROR(15010, 1, 3);
        return;
    }
    FVPNT(unit(), CMNMDF.MDFAPPPS);
    TGRBEG(h);
    WLS.MODCONST = get1() ? 1 : 0;
    WLS.MODNVAR = get1();
    const std::int32_t nv = CMNDIC.DICNVARS;
    // A stored count outside what the file in hand can hold would overrun the lists.
    if (WLS.MODNVAR < 2 || WLS.MODNVAR > nv) {
        TERROR(15010, 1, 3);
        return;
    }
    const std::int32_t want = 2 * std::max(nv, WLS.MODNVAR);
    if (!QTGMEM(CMNTGT.TGT01A0, 4, want, 4, CMNTGT.TGTNAMCP, ws, 2 * WLS.MODNVAR)) {
        CMNTGT.TGT01A0 = 0;
        TERROR(15801, 1, 3);
        return;
    }
    FVRDXN(unit(), ws.view_i4(CMNTGT.TGT01A0, 2 * WLS.MODNVAR).data(), 2 * WLS.MODNVAR, 4);
    blk::cell8 name;
    // A stored WEIGHT or SOURCE that the file lacks matters only when the
    // command gives neither of its own.
    const bool own_weighting = WLS.WGTVAR != 0 || WLS.SRCVAR != 0;
    WLS.MODWGT = 0;
    FVRDXN(unit(), &name, 2, 4);
    if (!QBLNKN(&name, 1, 4)) {
        DICSCN(WLS.MODWGT, name, ws);
        if (WLS.MODWGT == 0 && !own_weighting) TERROR(15806, 2, 3);
    }
    WLS.MODSRC = 0;
    FVRDXN(unit(), &name, 2, 4);
    if (!QBLNKN(&name, 1, 4)) {
        DICSCN(WLS.MODSRC, name, ws);
        if (WLS.MODSRC == 0 && !own_weighting) TERROR(15806, 2, 3);
    }
    WLS.MODNPWR = get1();
    if (WLS.MODNPWR < 0 || WLS.MODNPWR > 150) {
        TERROR(15010, 1, 3);
        return;
    }
    if (WLS.WGTVAR == 0 && WLS.MODSRC != 0 && WLS.MODNPWR > 0 && WLS.NPOWERS == 0)
        FVRDXN(unit(), &WLS.POWERS[1], WLS.MODNPWR, 8);
}
