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

using quav::store_get;
using quav::store_get_cell;
using quav::store_put;
using quav::store_put_cell;
using quav::store_skip;

// Reads n names into a new block of 2n cells; false (15851) when it cannot be reserved.
bool read_names(Workspace& ws, std::int32_t n, std::int32_t& ix) {
    // A name takes 8 bytes, hence two cells each. The caller's index is cleared on failure so that
    // release does not take it for a reserved block.
    if (QNOMEM(ix, 4, 2 * static_cast<std::int64_t>(n), 4, ws)) {
        ix = 0;
        TERROR(15851, 1, 3);
        return false;
    }
    store_get(ws.view_i4(ix, 2 * static_cast<std::int64_t>(n)).data(), 2 * n, 4);
    return true;
}

}  // namespace

// Writes constant, E, the equations, the endogenous list, the instruments and the identify cell.
// TSLAPRD reads them back in this same order, so the two must change together.
void TSLMODEL(Workspace& ws) {
    if (TSL.neq <= 0) {
        quav::host_diag("2SLS: the model record without an equation");
        return;
    }
    const std::int32_t nv = CMNDIC.DICNVARS;
    std::int32_t buf = 0;
    // One scratch buffer with room for nv names serves each list in turn; DIVNML overwrites it
    // before every write.
    if (QNOMEM(buf, 4, 2 * static_cast<std::int64_t>(nv), 4, ws)) {
        TERROR(15851, 1, 3);
        return;
    }
    char* names = ws.bytes(buf, 8 * static_cast<std::int64_t>(nv));
    std::int32_t E = 1;
    // E counts the cells of the equation section: one for neq, then 1 + 2m for each equation.
    // Equations of 3 and 2 variables give 1 + 7 + 5 = 13.
    for (std::int32_t i = 1; i <= TSL.neq; ++i) E += 1 + 2 * ws.cell(tsl_record(ws, i) + 1);
    // The constant has a span of its own. The 4 covers the cells for E, the two list counts and
    // identify, which E itself does not include.
    const std::int32_t length = TGSPUN(1, 4) + TGSPUN(E + 2 * (TSL.nendo + TSL.ninst) + 4, 4);
    TGWBEG(2, length, CMNMDF.MDFMODPS);
    TGPMDI();
    store_put_cell(TSL.constant);
    // Stored ahead of the equations so that a reader can jump over them without decoding them.
    store_put_cell(E);
    store_put_cell(TSL.neq);
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        const std::int32_t rec = tsl_record(ws, i);
        const std::int32_t m = ws.cell(rec + 1);
        store_put_cell(m);
        DIVNML(m, ws.view_i4(rec + 2, m).data(), names, ws);
        store_put(names, 2 * m, 4);
    }
    for (auto [count, ix] : {std::pair{TSL.nendo, TSL.endoix}, std::pair{TSL.ninst, TSL.instix}}) {
        store_put_cell(count);
        if (count > 0) {
            DIVNML(count, ws.view_i4(ix, count).data(), names, ws);
            store_put(names, 2 * count, 4);
        }
    }
    store_put_cell(TSL.identify);
    FREMEM(buf, 4, 4, 2 * nv, ws);
}

// Loads the parts of a stored model that the command did not give itself. A list that was given is
// skipped rather than ignored, since the fields behind it are found by position alone.
void TSLAPRD(Workspace& ws) {
    std::int32_t h[7];
    if (!quav::open_applied_model(h, 15861)) return;
    if (h[1] != 2 || h[3] != 17) {
        TERROR(15861, 1, 3);
        return;
    }
    // Stored counts are bounded by the record's own length; whether a list the
    // command takes fits the file in hand is the completion's to say (904).
    const std::int32_t reclen = h[2];
    TSL.apconst = store_get_cell() ? 1 : 0;
    const std::int32_t E = store_get_cell();
    if (E < 1 || E > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    if (TSL.seen_equation) {
        // E includes the neq cell, so the skip starts before it and ends at the endogenous count.
        store_skip(E, 4);
    } else {
        const std::int32_t neq = store_get_cell();
        if (neq <= 0 || neq > E) {
            TERROR(15861, 1, 3);
            return;
        }
        if (QNOMEM(TSL.apcountsix, 4, neq, 4, ws) || QNOMEM(TSL.apnamesix, 4, neq, 4, ws)) {
            TERROR(15851, 1, 3);
            return;
        }
        // Cleared before apneq is set. If a later equation fails, release walks all apneq entries
        // and must find 0 where no names were read.
        for (std::int32_t i = 1; i <= neq; ++i) ws.cell(TSL.apnamesix + i - 1) = 0;
        TSL.apneq = neq;
        for (std::int32_t i = 1; i <= neq; ++i) {
            const std::int32_t m = store_get_cell();
            // The doubling is done in 64 bits so that a huge stored count cannot wrap around and
            // pass the test.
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
    const std::int32_t nendo = store_get_cell();
    // An empty endogenous list is accepted here, while the instrument count below must be at least
    // 1.
    if (nendo < 0 || 2 * static_cast<std::int64_t>(nendo) > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    TSL.apnendo = nendo;
    if (nendo > 0) {
        if (TSL.seen_endo) store_skip(2 * nendo, 4);
        else if (!read_names(ws, nendo, TSL.apendoix)) return;
    }
    const std::int32_t ninst = store_get_cell();
    if (ninst <= 0 || 2 * static_cast<std::int64_t>(ninst) > reclen) {
        TERROR(15861, 1, 3);
        return;
    }
    TSL.apninst = ninst;
    if (TSL.seen_inst) store_skip(2 * ninst, 4);
    else if (!read_names(ws, ninst, TSL.apinstix)) return;
    TSL.apident = store_get_cell();
}

// Reads back one split group, taking its record position from the scratch file. The flag and
// coefficient arrays must already be reserved, as tsl_reserve_arrays does in either phase.
void TSLRDSPL(Workspace& ws) {
    std::int32_t status = 0;
    FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
    if (status != 0) {
        quav::host_diag("2SLS: a split results position is missing from the scratch file");
        return;
    }
    std::int32_t h[7];
    quav::store_point(CMNMDF.MDFCURPS);
    TGRBEG(h);
    store_get(&CMNTGT.TGTNCASE, 1, 8);
    store_get(&CMNTGT.TGTNUNWT, 1, 8);
    store_get(&TSL.mincases, 1, 8);
    store_get(ws.view_i4(TSL.constix, TSL.nunion).data(), TSL.nunion, 4);
    TSL.splitst = store_get_cell();
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        tsl_desc(ws, i, tsl::kStatus) = store_get_cell();
        // m0 stays local and sizes the reads below, while m' goes to the descriptor because it can
        // differ between groups.
        const std::int32_t m0 = store_get_cell();
        tsl_desc(ws, i, tsl::kMp) = store_get_cell();
        store_get(ws.view_i4(tsl_desc(ws, i, tsl::kFlags), m0).data(), m0, 4);
        store_get(ws.view_r8(tsl_desc(ws, i, tsl::kCoef), m0).data(), m0, 8);
        // The second-stage matrix is not needed here but must be passed to reach the next
        // equation; m0 = 4 skips 16 reals.
        store_skip(m0 * m0, 8);
    }
}

void TSLNAMES(Workspace& ws, const std::vector<std::int32_t>& defined) {
    quav::write_names_record(ws, static_cast<std::int32_t>(defined.size()), CMNTGT.TGTNKIND,
                             [&](std::int32_t k, char* name) {
                                 // k counts from 1 and defined holds equation numbers. Cell 3 of
                                 // the equation record, at offset 2, is the dependent, whose name
                                 // stands for the equation.
                                 DICGET(ws.cell(tsl_record(ws, defined[static_cast<std::size_t>(k - 1)]) + 2), ws);
                                 std::memcpy(name, CMADIC.ADICNAME, 8);
                             });
}

void TSLDIREC(Workspace&) {
    // The callback takes the next split position from the scratch file and returns 0 when the read
    // fails.
    quav::write_directory_record([] {
        std::int32_t status = 0;
        FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
        return status == 0 ? CMNMDF.MDFCURPS : 0;
    });
}
