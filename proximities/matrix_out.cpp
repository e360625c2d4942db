// Proximity matrix materials out: the name checks before the first pass,
// the output dictionary with the proximity kind label, and the rows of one
// block (the full square, diagonal included).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/tokenizer.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/valuelabels.h"
#include "host/workfile.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

std::string name_of(std::int32_t index, Workspace& ws) {
    DICGET(index, ws);
    return std::string(CMADIC.ADICNAME, 8);
}

// True when the name is "VAR" followed by a number from 1 to n.
bool var_item_name(const std::string& name8, std::int32_t n) {
    char word[8];
    std::int32_t number = 0, kind = 0;
    SPLIT(name8.data(), word, number, kind);
    return kind == 4 && std::memcmp(word, "VAR", 3) == 0 && number >= 1 && number <= n;
}

}  // namespace

void PRXMXDIC(Workspace& ws, std::int32_t n, const std::int32_t* vlist, std::int32_t& status) {
    status = 0;
    const std::int32_t k = PRX.PRXNVARS;
    if (!PRX.PRXVCASE) {
        for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s) {
            std::int32_t place = 0;
            if (QIMTC(CMNGLB.GLBSPLVR[s], vlist, k, place)) return void(status = 14766);
        }
        for (std::int32_t i = 0; i < k; ++i)
            if (name_of(vlist[i], ws) == "ROWTYPE_") return void(status = 14767);
        for (std::int32_t i = 0; i < k; ++i)
            if (name_of(vlist[i], ws) == "VARNAME_") return void(status = 14768);
    } else {
        for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s)
            if (var_item_name(name_of(CMNGLB.GLBSPLVR[s], ws), n)) return void(status = 14770);
        if (PRX.PRXIDVAR != 0 && var_item_name(name_of(PRX.PRXIDVAR, ws), n)) return void(status = 14771);
    }
    if (PRX.PRXIDVAR != 0)
        for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s)
            if (CMNGLB.GLBSPLVR[s] == PRX.PRXIDVAR) return void(status = 14772);
}

void PRXMODIC(std::int32_t n, Workspace& ws) {
    const std::int32_t kept = CMNDIC.DICCURID;
    prx::open_matrix_output();
    if (PRX.PRXMXIN) {
        // The measure text of the input's kind label is carried over.
        DICGET(CMNMTI.MTIROWTY, ws);
        VLBGDE(ws);
        if (CMNDIC.DICNVLAB != 0) {
            FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
            blk::cell8 value;
            char label[60];
            std::int32_t len = 0;
            VLBGNN(value, label, 60, len);
            if (QCMPNC(&value, "PROX    ", 8)) {
                std::memset(PRX.PRXMTEXT, ' ', sizeof PRX.PRXMTEXT);
                if (len > 19) std::memcpy(PRX.PRXMTEXT, label + 19, static_cast<std::size_t>(len - 19));
            }
        }
        CMNDIC.DICCURID = kept;
    }
    PRX.PRXMOLAB = PRX.PRXVCASE && !PRX.PRXIDFLG && !PRX.PRXMXIN;
    const bool with_id = PRX.PRXIDFLG && PRX.PRXIDVAR != 0;
    PRXMOVAR(ws, n, PRX.PRXSIGN, PRX.PRXMTEXT, with_id ? PRX.PRXIDVAR : 0, PRX.PRXIDWID, PRX.PRXMOLAB,
             !PRX.PRXVCASE || PRX.PRXMXIN, ws.view_i4(PRX.PRXVLSTB, std::max(PRX.PRXNVARS, 1)).data(), kept);
}

void PRXMOWRT(quav::View<const float> packed, quav::View<const float> diag, std::int32_t n, quav::View<std::int32_t> cno,
              Workspace& ws) {
    const bool rejected = PRX.PRXVCASE && PRX.PRXNREJ > 0 && cno.size() > 0;
    if (rejected)
        for (std::int32_t c = 0; c < PRX.PRXNCASE; ++c) cno[c] -= PRX.PRXCASOF;
    bool too_large = false;
    const double big = CMNMCH.MCHR4BIG / 2.0;
    auto value = [&](std::int32_t a, std::int32_t b) -> double {
        float x;
        bool unset;
        if (a == b) {
            x = diag[a - 1];
            unset = PRX.cells.diag_unset[static_cast<std::size_t>(a - 1)] != 0;
        } else {
            const std::int64_t k = a > b ? prx::packed_index(a, b) : prx::packed_index(b, a);
            x = packed[k - 1];
            unset = PRX.PRXMXIN ? PRX.cells.packed_unset[static_cast<std::size_t>(k - 1)] != 0 : PRX.cells.packed_all_unset;
        }
        if (unset || x == CMNMCH.MCHR4NEG) return CMNGLB.GLBSYSMS;
        if (!(std::fabs(static_cast<double>(x)) < big)) {  // also not a number
            too_large = true;
            return CMNGLB.GLBSYSMS;
        }
        return x;
    };
    // The accepted index of position r, 0 when the position holds no item.
    auto accepted = [&](std::int32_t r) -> std::int32_t {
        if (r > PRX.PRXNCASE + PRX.PRXNREJ) return 0;
        if (!rejected) return r;
        std::int32_t place = 0;
        return QIMTC(r, cno.data(), PRX.PRXNCASE, place) ? place : 0;
    };
    const std::int32_t id_cells = (PRX.PRXIDWID + 7) / 8;
    const std::int32_t slot_cells = (PRX.PRXIDWID - 1) / 4 + 1;
    std::vector<blk::cell8> key(static_cast<std::size_t>(std::max(id_cells, 1)));
    const bool with_id = PRX.PRXIDFLG && PRX.PRXIDVAR != 0;
    for (std::int32_t r = 1; r <= n && !CMNGLB.GLBERRFL; ++r) {
        ATNJMP(ws);
        if (!PRX.PRXVCASE) {
            MTXCRR(r, "PROX    ", ws, 0, nullptr);
            for (std::int32_t j = 1; j <= n; ++j) MTXVOB(value(r, j), ws);
            MTXWRT(ws);
            continue;
        }
        const std::int32_t c = accepted(r);
        const bool in_group = r <= PRX.PRXNCASE + PRX.PRXNREJ;
        std::int32_t nkey = 0;
        char* kb = reinterpret_cast<char*>(key.data());
        std::memset(kb, ' ', key.size() * 8);
        if (with_id) {
            nkey = id_cells;
            if (in_group) {
                const char* slot = ws.bytes(PRX.PRXLABB + (r - 1) * slot_cells, PRX.PRXIDWID);
                std::memcpy(kb, slot, static_cast<std::size_t>(std::min(PRX.PRXIDWID, nkey * 8)));
            }
        } else if (PRX.PRXMOLAB) {
            nkey = 1;
            if (in_group) {
                std::memcpy(kb, "Case    ", 8);
                const std::int64_t number = static_cast<std::int64_t>(PRX.PRXCASOF) + r;
                char digits[24];
                std::int32_t len = 0;
                ENCODL(number, digits, 1, len);
                if (len <= 3) std::memcpy(kb + 5, digits, static_cast<std::size_t>(len));
                else if (len <= 6) std::memcpy(kb + 5 - ILOG10(static_cast<double>(number)), digits, static_cast<std::size_t>(len));
            }
        }
        if (PRX.PRXMXIN) {
            MTXCRR(r, "PROX    ", ws, nkey, key.data());
        } else {
            const std::string name = "VAR" + std::to_string(r);
            MTXREC(name, "PROX    ", ws, nkey, key.data());
        }
        for (std::int32_t j = 1; j <= n; ++j) {
            const std::int32_t d = accepted(j);
            MTXVOB(c != 0 && d != 0 ? value(c, d) : CMNGLB.GLBSYSMS, ws);
        }
        MTXWRT(ws);
    }
    if (rejected)
        for (std::int32_t c = 0; c < PRX.PRXNCASE; ++c) cno[c] += PRX.PRXCASOF;
    if (too_large) ERROR(14786, 1, 2);
}
