// The 2SLS records of the model store: the model record, the applied model
// read back, the split results records read back, the names record and the
// directory.
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/workfile.h"
#include "tsls/tsls.h"

namespace {

const std::int32_t& unit() { return CMNTIM.TIMWKFIL; }

void put4(const void* v, std::int32_t n) {
    std::int32_t pos = 0;
    FVLODN(unit(), v, n, 4, pos);
}
void put1(std::int32_t v) { put4(&v, 1); }

std::int32_t get1() {
    std::int32_t v = 0;
    FVRDXN(unit(), &v, 1, 4);
    return v;
}

// Skips n elements of w bytes, 20 cells at a time.
void skip(std::int32_t n, std::int32_t w) {
    std::int32_t cells = TGSPUN(n, w);
    std::int32_t buf[20];
    while (cells > 0) {
        const std::int32_t k = cells < 20 ? cells : 20;
        FVRDXN(unit(), buf, k, 4);
        cells -= k;
    }
}

// Reads n names into a new block of 2n cells; false (15851) when it cannot be reserved.
bool read_names(Workspace& ws, std::int32_t n, std::int32_t& ix) {
    if (QNOMEM(ix, 4, 2 * static_cast<std::int64_t>(n), 4, ws)) {
        ix = 0;
        TERROR(15851, 1, 3);
        return false;
    }
    FVRDXN(unit(), ws.view_i4(ix, 2 * static_cast<std::int64_t>(n)).data(), 2 * n, 4);
    return true;
}

}  // namespace

void TSLMODEL(Workspace& ws) {
    if (TSL.neq <= 0) {
        quav::host_diag("2SLS: the model record without an equation");
        return;
    }
    const std::int32_t nv = CMNDIC.DICNVARS;
    std::int32_t buf = 0;
    if (QNOMEM(buf, 4, 2 * static_cast<std::int64_t>(nv), 4, ws)) {
        TERROR(15851, 1, 3);
        return;
    }
    char* names = ws.bytes(buf, 8 * static_cast<std::int64_t>(nv));
    std::int32_t E = 1;
    for (std::int32_t i = 1; i <= TSL.neq; ++i) E += 1 + 2 * ws.cell(tsl_record(ws, i) + 1);
    const std::int32_t length = TGSPUN(1, 4) + TGSPUN(E + 2 * (TSL.nendo + TSL.ninst) + 4, 4);
    TGWBEG(2, length, CMNMDF.MDFMODPS);
    TGPMDI();
    put1(TSL.constant);
    put1(E);
    put1(TSL.neq);
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        const std::int32_t rec = tsl_record(ws, i);
        const std::int32_t m = ws.cell(rec + 1);
        put1(m);
        DIVNML(m, ws.view_i4(rec + 2, m).data(), names, ws);
        put4(names, 2 * m);
    }
    for (auto [count, ix] : {std::pair{TSL.nendo, TSL.endoix}, std::pair{TSL.ninst, TSL.instix}}) {
        put1(count);
        if (count > 0) {
            DIVNML(count, ws.view_i4(ix, count).data(), names, ws);
            put4(names, 2 * count);
        }
    }
    put1(TSL.identify);
    FREMEM(buf, 4, 4, 2 * nv, ws);
}

void TSLAPRD(Workspace& ws) {
    std::int32_t h[7];
    FVPNT(unit(), CMNTGT.TGTAPPOS);
    TGRBEG(h);
    const std::int32_t count = get1();
    TGFPTR(CMNMDF.MDFAPPPS, 2, 0, count);
    if (CMNMDF.MDFAPPPS == 0) {
        TERROR(15861, 1, 3);
        return;
    }
    FVPNT(unit(), CMNMDF.MDFAPPPS);
    TGRBEG(h);
    if (h[1] != 2 || h[3] != 17) {
        TERROR(15861, 1, 3);
        return;
    }
    // Stored counts are bounded by the record's own length; whether a list the
    // command takes fits the file in hand is the completion's to say (904).
    const std::int32_t reclen = h[2];
    TSL.apconst = get1() ? 1 : 0;
    const std::int32_t E = get1();
    if (E < 1 || E > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    if (TSL.seen_equation) {
        skip(E, 4);
    } else {
        const std::int32_t neq = get1();
        if (neq <= 0 || neq > E) {
            TERROR(15861, 1, 3);
            return;
        }
        if (QNOMEM(TSL.apcountsix, 4, neq, 4, ws) || QNOMEM(TSL.apnamesix, 4, neq, 4, ws)) {
            TERROR(15851, 1, 3);
            return;
        }
        for (std::int32_t i = 1; i <= neq; ++i) ws.cell(TSL.apnamesix + i - 1) = 0;
        TSL.apneq = neq;
        for (std::int32_t i = 1; i <= neq; ++i) {
            const std::int32_t m = get1();
            if (m <= 0 || 2 * static_cast<std::int64_t>(m) > reclen) {
                TERROR(15861, 1, 3);
                return;
            }
            ws.cell(TSL.apcountsix + i - 1) = m;
            std::int32_t ix = 0;
            if (!read_names(ws, m, ix)) return;
            ws.cell(TSL.apnamesix + i - 1) = ix;
        }
    }
    const std::int32_t nendo = get1();
    if (nendo < 0 || 2 * static_cast<std::int64_t>(nendo) > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    TSL.apnendo = nendo;
    if (nendo > 0) {
        if (TSL.seen_endo) skip(2 * nendo, 4);
        else if (!read_names(ws, nendo, TSL.apendoix)) return;
    }
    const std::int32_t ninst = get1();
    if (ninst <= 0 || 2 * static_cast<std::int64_t>(ninst) > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    TSL.apninst = ninst;
    if (TSL.seen_inst) skip(2 * ninst, 4);
    else if (!read_names(ws, ninst, TSL.apinstix)) return;
    TSL.apident = get1();
}

void TSLRDSPL(Workspace& ws) {
    std::int32_t status = 0;
    FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
    if (status != 0) {
        quav::host_diag("2SLS: a split results position is missing from the scratch file");
        return;
    }
    std::int32_t h[7];
    FVPNT(unit(), CMNMDF.MDFCURPS);
    TGRBEG(h);
    FVRDXN(unit(), &CMNTGT.TGTNCASE, 1, 8);
    FVRDXN(unit(), &CMNTGT.TGTNUNWT, 1, 8);
    FVRDXN(unit(), &TSL.mincases, 1, 8);
    FVRDXN(unit(), ws.view_i4(TSL.constix, TSL.nunion).data(), TSL.nunion, 4);
    TSL.splitst = get1();
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        tsl_desc(ws, i, TD_STATUS) = get1();
        const std::int32_t m0 = get1();
        tsl_desc(ws, i, TD_MP) = get1();
        FVRDXN(unit(), ws.view_i4(tsl_desc(ws, i, TD_FLAGS), m0).data(), m0, 4);
        FVRDXN(unit(), ws.view_r8(tsl_desc(ws, i, TD_COEF), m0).data(), m0, 8);
        skip(m0 * m0, 8);
    }
}

void TSLNAMES(Workspace& ws, const std::vector<std::int32_t>& defined) {
    const std::int32_t e = static_cast<std::int32_t>(defined.size());
    const std::int32_t per = CMNTGT.TGTNKIND + 1;
    TGWBEG(3, TGSPUN(2 + 2 * e * per, 4), CMNMDF.MDFNAMPS);
    put1(e);
    put1(per);
    std::int32_t next = CMNTGT.TGT0104 + 1;
    const std::int32_t saved = CMNDIC.DICCURID;
    CMNDIC.DICCURID = 1;
    for (std::int32_t i : defined) {
        DICGET(ws.cell(tsl_record(ws, i) + 2), ws);
        put4(CMADIC.ADICNAME, 2);
        for (std::int32_t k = 0; k < CMNTGT.TGTNKIND; ++k) {
            DICGET(next++, ws);
            put4(CMADIC.ADICNAME, 2);
        }
    }
    CMNDIC.DICCURID = saved;
}

void TSLDIREC(Workspace&) {
    const std::int32_t C = 1 + (CMNMDF.MDFNAMPS != 0 ? 1 : 0) + CMNMDF.MDFNREC;
    TGWBEG(1, TGSPUN(C, 4) + TGSPUN(C, 4) + 1, CMNTIM.TIMDIRPS);
    put1(C);
    const std::int32_t model[2] = {2, CMNMDF.MDFMODPS};
    put4(model, 2);
    if (CMNMDF.MDFNAMPS != 0) {
        const std::int32_t names[2] = {3, CMNMDF.MDFNAMPS};
        put4(names, 2);
    }
    FRWIND(CMNGLB.GLBSCRFL);
    for (std::int32_t r = 0; r < CMNMDF.MDFNREC; ++r) {
        std::int32_t status = 0;
        FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
        const std::int32_t pair[2] = {4, status == 0 ? CMNMDF.MDFCURPS : 0};
        put4(pair, 2);
    }
}
