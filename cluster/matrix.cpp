// CLUSTER proximity matrix materials: the name checks, the output
// dictionary with the kind label, the rows of one group, and the reading of
// one input matrix.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cluster/cludata.h"
#include "cluster/cluster.h"
#include "host/blocks.h"
#include "host/tokenizer.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/valuelabels.h"
#include "host/workfile.h"
#include "proximities/prxdata.h"
#include "proximities/prxshared.h"

using clu::CLU;

namespace {

// Tells whether a dictionary variable is named VARk with k from 1 to n, the form CLUMOWRT uses for
// its row names. DICGET loads the entry into CMADIC, replacing what was held there. With n 10,
// VAR10 matches and VAR11 does not.
bool var_item_name(Workspace& ws, std::int32_t index, std::int32_t n) {
    DICGET(index, ws);
    char word[8];
    std::int32_t number = 0, kind = 0;
    SPLIT(CMADIC.ADICNAME, word, number, kind);
    return kind == 4 && std::memcmp(word, "VAR", 3) == 0 && number >= 1 && number <= n;
}

// The numbers are matched to the members by position, so their order must follow the struct's
// declaration.
const prx::MatrixRowMessages kRowMessages{14248, 14249, 14250, 14251, 14252, 14255};

}  // namespace

// Issues no message itself: status comes back as 0, or as the message number of the first clash
// found. The split variables are tested before the ID variable.
void CLUMXDIC(Workspace& ws, std::int32_t& status) {
    status = 0;
    for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s)
        if (var_item_name(ws, CMNGLB.GLBSPLVR[s], CLU.CLUMAXN)) return void(status = 14274);
    if (CLU.CLUIDVAR != 0 && var_item_name(ws, CLU.CLUIDVAR, CLU.CLUMAXN)) return void(status = 14275);
    // A CLUIDVAR of 0 means no ID variable. GLBSPLVR is used from element 1, hence the address
    // passed to the search.
    if (CLU.CLUIDVAR != 0) {
        std::int32_t place = 0;
        if (QIMTC(CLU.CLUIDVAR, &CMNGLB.GLBSPLVR[1], CMNGLB.GLBNSPLT, place)) status = 14276;
    }
}

void CLUMODIC(std::int32_t n, Workspace& ws) {
    // Read before the output is opened, so that PRXMOVAR gets the dictionary id that was current
    // on entry.
    const std::int32_t kept = CMNDIC.DICCURID;
    prx::open_matrix_output();
    // Case labels are made up only when no ID variable supplies them and the rows do not come from
    // an input matrix. CLUMOWRT relies on this flag, so this method has to run first.
    CLU.CLUMOLAB = CLU.CLUIDVAR == 0 && !CLU.CLUMXIN;
    PRXMOVAR(ws, n, CLU.CLUSIGN, CLU.CLUMTEXT, CLU.CLUIDVAR, CLU.CLUIDWID, CLU.CLUMOLAB, CLU.CLUMXIN,
             ws.view_i4(CLU.CLUVLSTB, std::max(CLU.CLUNVARS, 1)).data(), kept);
}

// Writes a full n by n square from the packed triangle and the separate diagonal. Rows and columns
// are positions; item() turns a position into the index under which its values are stored, and 0
// stands for a position without values.
void CLUMOWRT(const float* prox, const float* diag, std::int32_t n, std::int32_t* acc, Workspace& ws) {
    // The key length in 8-byte cells, rounded up: an ID width of 10 gives 2. Without an ID
    // variable it is 1 for a made-up label, or 0.
    const std::int32_t c = CLU.CLUIDVAR != 0 ? (CLU.CLUIDWID + 7) / 8 : (CLU.CLUMOLAB ? 1 : 0);
    const bool rejected = CLU.CLUNREJ > 0 && acc != nullptr;
    // The list holds case numbers that run on across groups, while item() searches by position
    // within the group. With an offset of 100, the entries 101, 103, 104 become 1, 3, 4.
    if (rejected)
        for (std::int32_t i = 0; i < CLU.CLUNCASE; ++i) acc[i] -= CLU.CLUCASOF;
    // With the list 1, 3, 4, position 3 gives item 2 and position 2, a rejected case, gives 0.
    auto item = [&](std::int32_t i) -> std::int32_t {
        if (!CLU.CLUMXIN && i > CLU.CLUNCASE + CLU.CLUNREJ) return 0;
        if (!rejected) return i <= CLU.CLUNCASE ? i : 0;
        std::int32_t place = 0;
        return QIMTC(i, acc, CLU.CLUNCASE, place) ? place : 0;
    };
    std::vector<blk::cell8> key(static_cast<std::size_t>(std::max(c, 1)));
    // Labels lie in whole 4-byte units: a width of 8 takes 2 units and a width of 10 takes 3.
    const std::int32_t slot = (CLU.CLUIDWID - 1) / 4 + 1;
    bool too_large = false;
    for (std::int32_t i = 1; i <= n && !CMNGLB.GLBERRFL; ++i) {
        const std::int32_t a = item(i);
        char* kb = reinterpret_cast<char*>(key.data());
        std::memset(kb, ' ', key.size() * 8);
        // Positions past the group's cases keep a blank key, since no label exists for them.
        const bool in_group = CLU.CLUMXIN || i <= CLU.CLUNCASE + CLU.CLUNREJ;
        if (CLU.CLUIDVAR != 0 && in_group) {
            // The label is found by position, not by item, so a rejected case still shows its own
            // label beside its missing values.
            std::memcpy(kb, ws.bytes(CLU.CLULABB + (i - 1) * slot, CLU.CLUIDWID), static_cast<std::size_t>(CLU.CLUIDWID));
        } else if (CLU.CLUMOLAB && in_group) {
            std::memcpy(kb, "Case    ", 8);
            const std::int64_t x = static_cast<std::int64_t>(CLU.CLUCASOF) + i;
            char digits[24];
            std::int32_t len = 0;
            ENCODL(x, digits, 1, len);
            // The 1-based column where the number starts. Case 12 starts in column 6 and gives
            // "Case 12 "; from 1000 on the start moves left over the word. A start below 1 would
            // lie before the key, so no digits are copied then.
            const std::int32_t at = x <= 999 ? 6 : 6 - ILOG10(static_cast<double>(x));
            if (at >= 1) std::memcpy(kb + at - 1, digits, static_cast<std::size_t>(len));
        }
        if (CLU.CLUMXIN) {
            MTXCRR(i, "PROX    ", ws, c, key.data());
        } else {
            MTXREC("VAR" + std::to_string(i), "PROX    ", ws, c, key.data());
        }
        for (std::int32_t j = 1; j <= n; ++j) {
            const std::int32_t b = item(j);
            // Stays system-missing unless both positions have an item and the cell was set.
            double v = CMNGLB.GLBSYSMS;
            if (a != 0 && b != 0) {
                float x;
                bool unset;
                if (a == b) {
                    x = diag[a - 1];
                    unset = CLU.diag_unset[static_cast<std::size_t>(a - 1)] != 0;
                } else {
                    // Only one half of the symmetric matrix is stored, so the larger index goes
                    // first and both (a, b) and (b, a) reach the same cell.
                    const std::int64_t k = prx::packed_index(std::max(a, b), std::min(a, b)) - 1;
                    x = prox[k];
                    // An input matrix can lack single cells and has a flag for each; computed
                    // proximities share one flag for the whole triangle.
                    unset = CLU.CLUMXIN ? CLU.packed_unset[static_cast<std::size_t>(k)] != 0 : CLU.packed_all_unset;
                }
                if (!unset) v = x;
                // A value the file cannot hold (an overflowed distance) is
                // written as missing.
                if (!unset && x != CMNMCH.MCHR4NEG && !(std::fabs(x) < CMNMCH.MCHR4BIG / 2.0f)) {
                    // The negated comparison also brings NaN here, as NaN fails every "less than".
                    // A value equal to MCHR4NEG is exempt and is written as it is.
                    v = CMNGLB.GLBSYSMS;
                    too_large = true;
                }
            }
            MTXVOB(v, ws);
        }
        ATNJMP(ws);
        MTXWRT(ws);
    }
    // Undoes the shift made above, so the caller's list holds running case numbers again. The loop
    // has no return, so this is also reached when an error stops the rows early.
    if (rejected)
        for (std::int32_t i = 0; i < CLU.CLUNCASE; ++i) acc[i] += CLU.CLUCASOF;
    // Given once per call, however many values were too large.
    if (too_large) ERROR(14262, 1, 2);
}

// Sets skip only when the matrix has too few items; the other failures return with skip false and
// a message. The caller's warned flag is passed on to the row reader.
void CLUMIRD(Workspace& ws, std::int32_t nsplit, std::int32_t matrix_count, bool& warned, bool& skip) {
    const std::int32_t n = CLU.CLUNVARS;
    CLU.CLUNCASE = 0;
    CLU.CLUNREJ = 0;
    skip = false;
    QMXSSF(ws);
    // The product is formed in 64 bits: 50000 variables need 2,500,000,000 cells, more than a
    // 32-bit integer holds.
    std::int32_t* given = ws.view_i4(CLU.CLUMSQB, std::max<std::int64_t>(static_cast<std::int64_t>(n) * n, 1)).data();
    const std::int32_t* vlist = ws.view_i4(CLU.CLUVLSTB, std::max(n, 1)).data();
    float* prox = CLU.proxcells > 0 ? ws.view_r4(CLU.CLUPROXB, CLU.proxcells).data() : nullptr;
    float* diag = ws.view_r4(CLU.CLUDIAGB, CLU.CLUDIAGN).data();
    prx::MatrixRows in;
    in.n = n;
    in.vnamx = CLU.CLUVNAMX;
    in.idvar = CLU.CLUIDVAR;
    in.idwidth = CLU.CLUIDWID;
    in.labb = CLU.CLULABB;
    in.given = given;
    in.rec = ws.view_r8c(CLU.CLURECB, std::max(CMNMTI.MTINVARS, 1)).data();
    in.map = ws.view_i4(CLU.CLUMAPB, std::max(n, 1)).data();
    in.vlist = vlist;
    in.packed = prox;
    in.diag = diag;
    // CLUMOWRT later reads these same flags to decide which cells to write as missing.
    in.packed_unset = CLU.packed_unset.data();
    in.diag_unset = CLU.diag_unset.data();
    in.mark_missing = true;
    // SAVE needs the rows in the order of the items VAR1, VAR2, ...
    in.on_row = [](const blk::cell8& text) {
        if (!CLU.CLUSAVFL) return;
        char word[8];
        std::int32_t number = 0, kind = 0;
        SPLIT(reinterpret_cast<const char*>(&text), word, number, kind);
        // With two rows counted, the next must be VAR3. The first row out of order switches SAVE
        // off, and the test on entry then keeps the message from repeating.
        if (!(kind == 4 && std::memcmp(word, "VAR     ", 8) == 0 && number == CLU.CLUNCASE + 1)) {
            ERROR(14278, 1, 2);
            CLU.CLUSAVFL = false;
        }
    };
    prx::MatrixRowCounts counts;
    const bool read = prx::read_matrix_rows(ws, in, kRowMessages, warned, CLU.CLUNCASE, counts);
    // Accumulates over the matrices, so one with missing values keeps the flag set for those after
    // it.
    CLU.CLUANYMS = CLU.CLUANYMS || counts.any_missing;
    if (!read) return;
    const std::int32_t rows = counts.rows;
    const bool overflow = counts.overflow;
    if (nsplit > 0) OBSPHD(ws, CMNGLB.GLBPGWID, matrix_count);
    DPHEAD();
    CLUTITLE();
    // At least three items are needed; a smaller matrix is passed over.
    if (CLU.CLUNCASE <= 2) {
        ERROR(14257, 2, 2);
        skip = true;
        return;
    }
    if (!prx::all_given(given, rows, n)) return ERROR(14256, 2, 3);
    // Reserved once, at the first need, and sized for CLUMAXN rather than for this matrix, so that
    // later matrices can use it too.
    if (CLU.CLUACCB == 0 && (CLU.CLUANYMS || CMNGLB.GLBNSPLT != 0) &&
        !prx::reserve_cells(ws, CLU.CLUACCB, CLU.acccells, CLU.CLUMAXN))
        return ERROR(14201, 2, 3);
    if (CLU.CLUACCB != 0) {
        if (overflow) ERROR(14272, 1, 2);
        if (!prx::compact_input(ws, clu::proximity_blocks(), ws.view_i4(CLU.CLUACCB, std::max(CLU.CLUMAXN, 1)).data(),
                                14270, 14201, CLU.CLUNCASE, CLU.CLUNREJ, CLU.CLUCASOF))
            return;
        if (!CMNGLB.GLBERRFL && CLU.CLUNREJ > 0) ERROR(14271, 1, 2);
    }
    // The variables without a row are taken from the end of the list: with n 5 and 3 rows,
    // vlist[3] and vlist[4] are named.
    if (CLU.CLUNOLST && n > rows) {
        ERROR(14280, 1, 2);
        for (std::int32_t v = rows + 1; v <= n; ++v) {
            DICGET(vlist[v - 1], ws);
            const std::string line = "Distances not found for the variable: " + std::string(CMADIC.ADICNAME, 8);
            DSPLCK(1, 1);
            PRTSTR(line.data(), static_cast<std::int32_t>(line.size()));
        }
    }
}
