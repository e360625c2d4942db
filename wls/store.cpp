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

using quav::store_get;
using quav::store_get_cell;
using quav::store_put;
using quav::store_put_cell;

void WLSMODW(Workspace& ws) {
    const std::int32_t v = CMNTGT.TGTNLIST, np = WLS.NPOWERS;
    TGWBEG(2, TGSPUN(np, 8) + TGSPUN(2 * v + 6, 4) + TGSPUN(1, 4), CMNMDF.MDFMODPS);
    TGPMDI();
    store_put_cell(WLS.CONSTFLG);
    store_put_cell(v);
    store_put(ws.view_i4(CMNTGT.TGT01A0, 2 * v).data(), 2 * v, 4);
    store_put(WLS.WGTNAME, 2, 4);
    store_put(WLS.SRCNAME, 2, 4);
    store_put_cell(np);
    if (np > 0) store_put(&WLS.POWERS[1], np, 8);
}

void WLSMODN(Workspace& ws) {
    // One dependent with its one new variable, the weight (TGTNKIND is 1).
    quav::write_names_record(ws, 1, WLS.NNEWVAR, [&](std::int32_t, char* name) {
        std::memcpy(name, ws.bytes(CMNTGT.TGT01A0, 8), 8);
    });
}

void WLSMODF() {
    quav::write_directory_record([] {
        std::int32_t status = 0, best = 0;
        FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
        FBREAD(CMNGLB.GLBSCRFL, &best, 1, 4, status);
        return CMNMDF.MDFCURPS;
    });
}

void WLSAPPLY(Workspace& ws) {
    std::int32_t h[7];
    if (!quav::open_applied_model(h, 15010)) return;
    WLS.MODCONST = store_get_cell() ? 1 : 0;
    WLS.MODNVAR = store_get_cell();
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
    store_get(ws.view_i4(CMNTGT.TGT01A0, 2 * WLS.MODNVAR).data(), 2 * WLS.MODNVAR, 4);
    blk::cell8 name;
    // A stored WEIGHT or SOURCE that the file lacks matters only when the
    // command gives neither of its own.
    const bool own_weighting = WLS.WGTVAR != 0 || WLS.SRCVAR != 0;
    WLS.MODWGT = 0;
    store_get(&name, 2, 4);
    if (!QBLNKN(&name, 1, 4)) {
        DICSCN(WLS.MODWGT, name, ws);
        if (WLS.MODWGT == 0 && !own_weighting) TERROR(15806, 2, 3);
    }
    WLS.MODSRC = 0;
    store_get(&name, 2, 4);
    if (!QBLNKN(&name, 1, 4)) {
        DICSCN(WLS.MODSRC, name, ws);
        if (WLS.MODSRC == 0 && !own_weighting) TERROR(15806, 2, 3);
    }
    WLS.MODNPWR = store_get_cell();
    if (WLS.MODNPWR < 0 || WLS.MODNPWR > 150) {
        TERROR(15010, 1, 3);
        return;
    }
    if (WLS.WGTVAR == 0 && WLS.MODSRC != 0 && WLS.MODNPWR > 0 && WLS.NPOWERS == 0)
        store_get(&WLS.POWERS[1], WLS.MODNPWR, 8);
}
