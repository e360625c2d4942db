// CLUSTER's proximity matrix output: the name checks, the output
// dictionary with the kind label and the rows of one group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cluster/data.h"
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
#include "proximities/data.h"
#include "proximities/prxshared.h"

using clu::CLU;

namespace {

// Goes by the split name: the word must begin with VAR and the number lie from 1 to n, so with n
// 20 VAR20 matches and VAR21 does not. As a side effect, CMADIC is left holding this variable's
// entry.
bool var_item_name(Workspace& ws, std::int32_t index, std::int32_t n) {
    DICGET(index, ws);
    char word[8];
    std::int32_t number = 0, kind = 0;
    SPLIT(CMADIC.ADICNAME, word, number, kind);
    return kind == 4 && std::memcmp(word, "VAR", 3) == 0 && number >= 1 && number <= n;
}

}  // namespace

// Stops at the first clash and leaves its message number in status, with 0 for none; reporting it
// is left to the caller.
void CLUMXDIC(Workspace& ws, std::int32_t& status) {
    status = 0;
    for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s)
        if (var_item_name(ws, CMNGLB.GLBSPLVR[s], CLU.CLUMAXN)) return void(status = 14274);
    if (CLU.CLUIDVAR != 0 && var_item_name(ws, CLU.CLUIDVAR, CLU.CLUMAXN)) return void(status = 14275);
    if (CLU.CLUIDVAR != 0) {
        std::int32_t place = 0;
        // An ID variable may not also be a split variable. The match position is not needed, only
        // whether there is one.
        if (QIMTC(CLU.CLUIDVAR, &CMNGLB.GLBSPLVR[1], CMNGLB.GLBNSPLT, place)) status = 14276;
    }
}

void CLUMODIC(std::int32_t n, Workspace& ws) {
    // Taken before open_matrix_output so that PRXMOVAR receives the dictionary id current on
    // entry.
    const std::int32_t kept = CMNDIC.DICCURID;
    prx::open_matrix_output();
    // CLUMOWRT uses this flag for both the key length and the label text, so the dictionary must
    // be set up before rows are written.
    CLU.CLUMOLAB = CLU.CLUIDVAR == 0 && !CLU.CLUMXIN;
    PRXMOVAR(ws, n, CLU.CLUSIGN, CLU.CLUMTEXT, CLU.CLUIDVAR, CLU.CLUIDWID, CLU.CLUMOLAB, CLU.CLUMXIN,
             ws.view_i4(CLU.CLUVLSTB, std::max(CLU.CLUNVARS, 1)).data(), kept);
}

// Writes n rows in three steps: map positions to items, gather the values of a block of rows, then
// write those rows in order. The list acc is changed during the work and restored before the
// return.
void CLUMOWRT(quav::View<const float> prox, quav::View<const float> diag, std::int32_t n, quav::View<std::int32_t> acc,
              Workspace& ws) {
    // Whole 8-byte cells: an ID width of 12 gives 2, a made-up label takes 1, and no label takes
    // 0.
    const std::int32_t c = CLU.CLUIDVAR != 0 ? (CLU.CLUIDWID + 7) / 8 : (CLU.CLUMOLAB ? 1 : 0);
    const bool rejected = CLU.CLUNREJ > 0 && acc.size() > 0;
    // Turns running case numbers into positions within the group, which is what item() searches
    // for: with an offset of 50, entry 52 becomes 2.
    if (rejected)
        for (std::int32_t i = 0; i < CLU.CLUNCASE; ++i) acc[i] -= CLU.CLUCASOF;
    auto item = [&](std::int32_t i) -> std::int32_t {
        if (!CLU.CLUMXIN && i > CLU.CLUNCASE + CLU.CLUNREJ) return 0;
        // Without rejections, position and item are the same number, so no search is needed.
        if (!rejected) return i <= CLU.CLUNCASE ? i : 0;
        std::int32_t place = 0;
        return QIMTC(i, acc.data(), CLU.CLUNCASE, place) ? place : 0;
    };
    // The item of each position, looked up once.
    std::vector<std::int32_t> items(static_cast<std::size_t>(n) + 1, 0);
    // Element 0 is left unused so that positions can serve directly as indexes.
    for (std::int32_t i = 1; i <= n; ++i) items[static_cast<std::size_t>(i)] = item(i);
    const std::int32_t* const it = items.data();
    // An item 0 (a rejected case, or a position past the cases) has missing values.
    const prx::FileCells cells = prx::file_cells(prox, diag, CLU.cells, CLU.CLUMXIN, false);
    const double sysmis = cells.sysmis;
    // Items count from 1, so a 0 must be caught here before it reaches the stored cells.
    auto value = [&](std::int32_t a, std::int32_t b, bool& large) -> double {
        return a == 0 || b == 0 ? sysmis : cells.value(a, b, large);
    };
    // The rows are written a block at a time, their values gathered first so
    // that the packed triangle is read in the order it is stored: the items
    // rise with the positions, so a row's values before the block lie along
    // its triangle row, and those from the block on lie one triangle row
    // apart within a row, read for all the block's rows at once.
    constexpr std::int32_t kBlock = 32;
    // Holds one block of rows, n values each, and is overwritten by the next block.
    std::vector<double> block(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(std::max(n, 1)));
    bool large[kBlock];
    std::vector<blk::cell8> key(static_cast<std::size_t>(std::max(c, 1)));
    const std::int32_t slot = (CLU.CLUIDWID - 1) / 4 + 1;
    bool too_large = false;
    for (std::int32_t r0 = 1; r0 <= n && !CMNGLB.GLBERRFL; r0 += kBlock) {
        // The last block may be shorter: n 70 gives blocks of 32, 32 and 6 rows.
        const std::int32_t rows = std::min(kBlock, n - r0 + 1);
        std::fill(large, large + rows, false);
        for (std::int32_t k = 0; k < rows; ++k) {
            const std::int32_t a = it[r0 + k];
            double* out = block.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
            // Fills the columns before the block. In the second block, which starts at row 33,
            // these are columns 1 to 32; in the first block there are none.
            for (std::int32_t j = 1; j < r0; ++j) out[j - 1] = value(a, it[j], large[k]);
        }
        // Fills the remaining columns, 33 to n in the second block, so the two loops together set
        // each value once. The column loop is outside because neighbouring rows share a stretch of
        // the triangle here.
        for (std::int32_t j = r0; j <= n; ++j) {
            const std::int32_t b = it[j];
            for (std::int32_t k = 0; k < rows; ++k)
                block[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)] =
                    value(it[r0 + k], b, large[k]);
        }
        // The error flag is tested before each row, so an error stops the writing within the block
        // as well.
        for (std::int32_t k = 0; k < rows && !CMNGLB.GLBERRFL; ++k) {
            const std::int32_t i = r0 + k;
            // Counted only when the row's turn to be written comes, so values gathered for rows
            // that an error cuts off bring no message.
            too_large = too_large || large[k];
            char* kb = reinterpret_cast<char*>(key.data());
            std::memset(kb, ' ', key.size() * 8);
            const bool in_group = CLU.CLUMXIN || i <= CLU.CLUNCASE + CLU.CLUNREJ;
            if (CLU.CLUIDVAR != 0 && in_group) {
                // Labels are stored by position, so a rejected case keeps its label although its
                // values are missing.
                std::memcpy(kb, ws.bytes(CLU.CLULABB + (i - 1) * slot, CLU.CLUIDWID), static_cast<std::size_t>(CLU.CLUIDWID));
            } else if (CLU.CLUMOLAB && in_group) {
                std::memcpy(kb, "Case    ", 8);
                const std::int64_t x = static_cast<std::int64_t>(CLU.CLUCASOF) + i;
                char digits[24];
                std::int32_t len = 0;
                ENCODL(x, digits, 1, len);
                // Numbers up to 999 start in column 6, after "Case "; 999 gives "Case 999". Larger
                // ones start further left and cover part of the word.
                const std::int32_t at = x <= 999 ? 6 : 6 - ILOG10(static_cast<double>(x));
                if (at >= 1) std::memcpy(kb + at - 1, digits, static_cast<std::size_t>(len));
            }
            if (CLU.CLUMXIN) {
                MTXCRR(i, "PROX    ", ws, c, key.data());
            } else {
                MTXREC("VAR" + std::to_string(i), "PROX    ", ws, c, key.data());
            }
            quav::matrix_values(block.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n), n, ws);
            ATNJMP(ws);
            MTXWRT(ws);
        }
    }
    // Restores the running case numbers for the caller, also after an early stop on an error.
    if (rejected)
        for (std::int32_t i = 0; i < CLU.CLUNCASE; ++i) acc[i] += CLU.CLUCASOF;
    if (too_large) ERROR(14262, 1, 2);
}
