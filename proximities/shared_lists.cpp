// Pieces that hierarchical cluster analysis shares with the proximities
// command: the measure text, the variable list and the end of an output
// matrix's dictionary.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/files.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/keywords.h"
#include "host/workfile.h"
#include "host/varlist.h"
#include "proximities/prxshared.h"

// Handles the text and lists that surround a proximity matrix: measure words and variable lists
// scanned from the command, and the dictionary of a matrix read or written. PRXMOVAR records the
// kind of matrix and the measure as a value label on ROWTYPE_, and PRXKIND gets the kind back from
// such a label. PRXMOVAR switches DICCURID between dictionaries as it goes and ends through
// PRXMXEND, which makes the kept one current again.
void PRXMTEXT(Workspace& ws, std::int32_t cursor, char* text) {
    std::int32_t q = 1;
    bool blanked = false;
    SSNXT1(ws, cursor);
    while (!quav::at_end_or_slash()) {
        if (!quav::at_equals()) {
            const std::int32_t n = ICHWDC(CMASYM.ASYMTEXT, 1, 8, 32);
            if (n > 0) {
                // Blanking waits for the first word, so a specification without words leaves the
                // caller's text as it was.
                if (!blanked) {
                    CHBLKC(text, 1, 20);
                    blanked = true;
                }
                // q is the next free column, counted from 1, with one column left between words.
                // Eight-character words start at 1, 10, 19 and 28; the fourth would end at 35,
                // past column 32, so scanning stops there.
                if (q + n - 1 > 32) break;
                CHMVCC(CMASYM.ASYMTEXT, 1, text, q, n);
                q += n + 1;
            }
        }
        SSNXT1(ws, cursor);
    }
}

// The number of variables is known only after the scan, so the list is first built in a temporary
// block as large as the dictionary and then copied to one of exact size. nvars is set only when
// both vlstb and varb were obtained. The temporary block is freed on failure too.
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
    // Without an active output matrix, the dictionary is written and the unit closed here, and a
    // failed close is reported with the file's path. With an active one, neither step happens
    // here.
    if (!CMNMTX.MTXACTIV && !CMNGLB.GLBERRFL) {
        MTXDIC(ws);
        if (!CMNGLB.GLBERRFL) {
            std::int32_t status = 0;
            FCLCHN(ws, CMNMTX.MTXUNIT, status);
            if (status != 0) quav::report(status, 1, 3, quav::unit_path(CMNMTX.MTXUNIT));
        }
    }
}

// Returns true as soon as the row type variable has a value label, even one of unknown wording, in
// which case sign keeps the caller's value. Only the first label is read, and its first eight
// characters decide: DISSIMILARITY matches through DISSIMIL.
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
    if (kind == 1) sign = prx::kDissimilarities;
    if (kind == 2) sign = prx::kSimilarities;
    return true;
}

void PRXMOVAR(Workspace& ws, std::int32_t n, std::int32_t sign, const char* mtext, std::int32_t idvar,
              std::int32_t idwid, bool molab, bool dict_items, const std::int32_t* vlist, std::int32_t kept) {
    // The kind label: the value, the length, the text.
    std::int32_t t = 32;
    while (t > 0 && mtext[t - 1] == ' ') --t;
    // Eight bytes of value, one length byte and up to 60 bytes of label text.
    char record[8 + 1 + 60];
    std::memset(record, ' ', sizeof record);
    std::memcpy(record, "PROX    ", 8);
    const char* kind = sign > 0 ? "DISSIMILARITY" : "SIMILARITY";
    std::memcpy(record + 9, kind, std::strlen(kind));
    std::memcpy(record + 9 + 19, mtext, static_cast<std::size_t>(t));
    // The measure starts 19 characters into the text, after the kind, so a measure of 6 characters
    // gives length 25. The longest, 19 + 32 = 51, still fits in the 60.
    record[8] = static_cast<char>(19 + t);
    if (idvar != 0) MTXMPD(n, ws, idwid, idvar, -4, 0);
    else MTXMPD(n, ws, 0, 0, -4, molab ? 1 : 0);
    if (CMNGLB.GLBERRFL) return;
    // p is the last position before the items: the splits, ROWTYPE_ and VARNAME_, then the label
    // variable in units of eight characters. One split and a label 10 wide give 1 + 2 + 2 = 5, so
    // the first item goes to 6.
    std::int32_t p = CMNGLB.GLBNSPLT + 2;
    if (idvar != 0) p += (idwid + 7) / 8;
    if (molab) p += 1;
    CMNDIC.DICCURID = CMNMTX.MTXDICID;
    std::int32_t rowtype = 0;
    DICSCH(rowtype, "ROWTYPE_", ws);
    CMNDIC.DIC0040 = 0;
    VLBPTL(ws, 1, 1, 8, record, 1);
    VLBPDE(ws);
    DICPUT(rowtype, 0, ws);
    // The label now belongs to ROWTYPE_; clearing the count keeps the shared entry from carrying
    // it over to the items.
    CMNDIC.DICNVLAB = 0;
    for (std::int32_t j = 1; j <= n && !CMNGLB.GLBERRFL; ++j) {
        if (dict_items) {
            // The entry is fetched from the kept dictionary and put into the matrix dictionary
            // further down, so DICCURID has to be switched twice for each item.
            CMNDIC.DICCURID = kept;
            DICGET(vlist[j - 1], ws);
        } else {
            char name[8];
            std::memset(name, ' ', 8);
            std::memcpy(name, "VAR", 3);
            std::int32_t len = 0;
            ENCODL(j, name, 4, len);
            std::memcpy(CMADIC.ADICNAME, name, 8);
            // Made-up items VAR1, VAR2 and so on must not inherit missing values or a label from
            // the entry last loaded.
            CMNDIC.DICMSCOD = 0;
            for (auto& m : CMNDIC.DICMISSV) m = 0.0;
            CMNDIC.DICLABPT = 0;
            if (CMNGLB.GLBNSPLT == 0) {
                const std::string lab = "Case " + std::to_string(j);
                VRLBLD(lab.data(), static_cast<std::int32_t>(lab.size()), CMNDIC.DICLABPT);
            }
        }
        CMNDIC.DICNVLAB = 0;
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, 10, 4);
        CMNDIC.DICCURID = CMNMTX.MTXDICID;
        ++p;
        DICPUT(p, 0, ws);
    }
    PRXMXEND(ws, kept);
}
