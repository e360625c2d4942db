// Pieces that hierarchical cluster analysis shares with the proximities
// command: the measure text, the variable list and the end of an output
// matrix's dictionary.
#include <algorithm>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/keywords.h"
#include "host/workfile.h"
#include "host/varlist.h"
#include "proximities/prxshared.h"

void PRXMTEXT(Workspace& ws, std::int32_t cursor, char* text) {
    std::int32_t q = 1;
    bool blanked = false;
    SSNXT1(ws, cursor);
    while (!quav::at_end_or_slash()) {
        if (!quav::at_equals()) {
            const std::int32_t n = ICHWDC(CMASYM.ASYMTEXT, 1, 8, 32);
            if (n > 0) {
                if (!blanked) {
                    CHBLKC(text, 1, 20);
                    blanked = true;
                }
                if (q + n - 1 > 32) break;
                CHMVCC(CMASYM.ASYMTEXT, 1, text, q, n);
                q += n + 1;
            }
        }
        SSNXT1(ws, cursor);
    }
}

void PRXVLIST(Workspace& ws, std::int32_t cursor, std::int32_t cmdpos, std::int32_t dict_size, std::int32_t storage,
              std::int32_t& vlstb, std::int32_t& varb, std::int32_t& nvars, bool& fatal) {
    SSETPT(ws, cursor, cmdpos);
    SSNXT1(ws, cursor);
    std::int32_t temp = 0;
    const std::int32_t capacity = std::max(dict_size, 1);
    if (QNOMEM(temp, 4, capacity, 4, ws)) {
        ERROR(storage, 2, 3);
        return;
    }
    std::int32_t count = 0;
    bool error = false;
    PRVRLT(ws, cursor, false, 1, 11, 1, ws.view_i4(temp, capacity).data(), capacity, count, error);
    if (error) fatal = true;
    if (!fatal) {
        if (QNOMEM(vlstb, 4, count, 4, ws) || QNOMEM(varb, 4, 2 * static_cast<std::int64_t>(count), 4, ws)) {
            ERROR(storage, 2, 3);
        } else {
            nvars = count;
            SIMOVE(ws.view_i4(temp, capacity).data(), ws.view_i4(vlstb, std::max(count, 1)).data(), count);
        }
    }
    FREMEM(temp, 4, 4, capacity, ws);
}

void PRXMXEND(Workspace& ws, std::int32_t kept) {
    CMNDIC.DICCURID = kept;
    DICGNV(ws);
    if (!CMNMTX.MTXACTIV && !CMNGLB.GLBERRFL) {
        MTXDIC(ws);
        if (!CMNGLB.GLBERRFL) {
            std::int32_t status = 0;
            FCLCHN(ws, CMNMTX.MTXUNIT, status);
            if (status != 0) quav::report(status, 1, 3, quav::unit_path(CMNMTX.MTXUNIT));
        }
    }
}

bool PRXKIND(Workspace& ws, std::int32_t& sign, char* label, std::int32_t& len) {
    len = 0;
    DICGET(CMNMTI.MTIROWTY, ws);
    VLBGDE(ws);
    if (CMNDIC.DICNVLAB <= 0) return false;
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    blk::cell8 value;
    VLBGNN(value, label, 60, len);
    static const char kinds[2][8] = {{'D', 'I', 'S', 'S', 'I', 'M', 'I', 'L'}, {'S', 'I', 'M', 'I', 'L', 'A', 'R', 'I'}};
    const std::int32_t kind = IW8NDX(std::string_view(label, 8), kinds, 2);
    if (kind == 1) sign = +1;
    if (kind == 2) sign = -1;
    return true;
}
