// Proximity matrix materials out: the name checks before the first pass,
// the output dictionary with the proximity kind label, and the rows of one
// block (the full square, diagonal included).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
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
#include "host/threads.h"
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

// The key of row r of a matrix of cases in key (its label, or "Case r"
// with the case number placed as the listing shows it); the number of cells
// it takes.
std::int32_t case_row_key(std::int32_t r, std::vector<blk::cell8>& key, Workspace& ws) {
    const std::int32_t id_cells = (PRX.PRXIDWID + 7) / 8;
    const std::int32_t slot_cells = (PRX.PRXIDWID - 1) / 4 + 1;
    const bool with_id = PRX.PRXIDFLG && PRX.PRXIDVAR != 0;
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
    return nkey;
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
    const prx::FileCells cells = prx::file_cells(packed, diag, PRX.cells, PRX.PRXMXIN, true);
    // The shared values the loops below read, held here: the compiler must
    // otherwise read them again after every value stored.
    const double sysmis = cells.sysmis;
    const bool matrix_in = PRX.PRXMXIN, all_unset = PRX.cells.packed_all_unset, view_case = PRX.PRXVCASE;
    auto value = [&](std::int32_t a, std::int32_t b, bool& large) -> double { return cells.value(a, b, large); };
    // The accepted index of position r, 0 when the position holds no item.
    std::vector<std::int32_t> accepted(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t r = 1; r <= n; ++r) {
        if (r > PRX.PRXNCASE + PRX.PRXNREJ) continue;
        std::int32_t place = 0;
        accepted[static_cast<std::size_t>(r)] = !rejected ? r : QIMTC(r, cno.data(), PRX.PRXNCASE, place) ? place : 0;
    }
    std::vector<blk::cell8> key(static_cast<std::size_t>(std::max((PRX.PRXIDWID + 7) / 8, 1)));
    // The rows are written a block at a time, their values gathered first so
    // that the packed triangle is read along its rows: a row's values before
    // the block row by row, the others (which lie one triangle row apart
    // within a row) column by column.
    constexpr std::int32_t kBlock = 32;
    // A block's values (row after row) and whether a row had a value that
    // overflowed.
    struct Block {
        std::vector<double> values;
        bool large[kBlock];
    };
    const std::int32_t* const acc = accepted.data();
    auto item = [&](std::int32_t r) { return view_case ? acc[r] : r; };
    // The common case: the items are the positions (no rejected case to pass
    // over) and every pair is set; the triangle is then read without the
    // look-ups of value().
    const bool direct = !matrix_in && !all_unset && (!view_case || (!rejected && n <= PRX.PRXNCASE + PRX.PRXNREJ));
    auto cell = [&](float x, bool& large_value) -> double { return cells.cell(x, large_value); };
    constexpr std::int32_t kAhead = 8;
    // Part part of parts of a block: its share of the rows before the block
    // and of the rows after it; large (of its own) marks the rows with a
    // value that overflowed.
    auto gather_direct = [&](Block& blk, std::int32_t r0, std::int32_t rows, std::int32_t part, std::int32_t parts,
                             bool* large) {
        double* const block = blk.values.data();
        const std::int32_t r1 = r0 + rows - 1;
        for (std::int32_t i = rows * part / parts; i < rows * (part + 1) / parts; ++i) {
            const std::int32_t c = r0 + i;
            const float* row = packed.data() + prx::packed_index(c, 1) - 1;  // the pairs (c, 1) ... (c, c - 1)
            double* out = block + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
            for (std::int32_t j = 1; j < c; ++j) out[j - 1] = cell(row[j - 1], large[i]);
            out[c - 1] = value(c, c, large[i]);
            for (std::int32_t j = c + 1; j <= r1; ++j) out[j - 1] = cell(packed[prx::packed_index(j, c) - 1], large[i]);
        }
        const std::int32_t after = n - r1;
        const std::int32_t j_end = r1 + static_cast<std::int32_t>(static_cast<std::int64_t>(after) * (part + 1) / parts);
        for (std::int32_t j = r1 + 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(after) * part / parts); j <= j_end; ++j) {
            const float* col = packed.data() + prx::packed_index(j, r0) - 1;  // the pairs (j, r0) ... (j, r1)
            // These pairs lie a triangle row apart: the memory of those a few
            // rows on is asked for now, to arrive while these are read.
            if (j + kAhead <= n) {
                const float* next = packed.data() + prx::packed_index(j + kAhead, r0) - 1;
                __builtin_prefetch(next);
                __builtin_prefetch(next + rows - 1);
            }
            for (std::int32_t i = 0; i < rows; ++i)
                block[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)] =
                    cell(col[i], large[i]);
        }
    };
    // Otherwise each value by value(), the items looked up.
    auto gather = [&](Block& blk, std::int32_t r0, std::int32_t rows) {
        double* const block = blk.values.data();
        bool* const large = blk.large;
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::int32_t c = item(r0 + i);
            double* out = block + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
            for (std::int32_t j = 1; j < r0; ++j) {
                const std::int32_t d = item(j);
                out[j - 1] = c != 0 && d != 0 ? value(c, d, large[i]) : sysmis;
            }
        }
        for (std::int32_t j = r0; j <= n; ++j) {
            const std::int32_t d = item(j);
            for (std::int32_t i = 0; i < rows; ++i) {
                const std::int32_t c = item(r0 + i);
                block[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)] =
                    c != 0 && d != 0 ? value(c, d, large[i]) : sysmis;
            }
        }
    };
    // With threads to spare the next block is gathered on threads of its
    // own while the rows of this one are written; the triangle's memory is
    // then read on two threads at once.
    const bool ahead = quav::host_threads() > 1 && n > kBlock;
    const std::int32_t parts = ahead ? 2 : 1;
    auto fill = [&](Block& blk, std::int32_t r0) {
        const std::int32_t rows = std::min(kBlock, n - r0 + 1);
        std::fill(blk.large, blk.large + rows, false);
        if (!direct) return gather(blk, r0, rows);
        bool other_large[kBlock] = {};
        std::jthread other;
        if (parts > 1) {
            try {
                other = std::jthread([&] { gather_direct(blk, r0, rows, 1, parts, other_large); });
            } catch (const std::system_error&) {
            }
        }
        gather_direct(blk, r0, rows, 0, parts, blk.large);
        if (other.joinable()) other.join();
        else if (parts > 1) gather_direct(blk, r0, rows, 1, parts, other_large);
        for (std::int32_t i = 0; i < rows; ++i) blk.large[i] = blk.large[i] || other_large[i];
    };
    Block blocks[2];
    for (Block& b : blocks) b.values.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(std::max(n, 1)));
    if (n >= 1) fill(blocks[0], 1);
    for (std::int32_t r0 = 1, b = 0; r0 <= n && !CMNGLB.GLBERRFL; r0 += kBlock, ++b) {
        const std::int32_t rows = std::min(kBlock, n - r0 + 1);
        const Block& block = blocks[b % 2];
        Block& next = blocks[(b + 1) % 2];
        const std::int32_t next_r0 = r0 + kBlock;
        std::jthread gathering;
        if (ahead && next_r0 <= n) {
            try {
                gathering = std::jthread([&fill, &next, next_r0] { fill(next, next_r0); });
            } catch (const std::system_error&) {
                // No thread to be had: the block is gathered after the rows.
            }
        }
        for (std::int32_t i = 0; i < rows && !CMNGLB.GLBERRFL; ++i) {
            const std::int32_t r = r0 + i;
            const double* values = block.values.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
            too_large = too_large || block.large[i];
            ATNJMP(ws);
            if (!PRX.PRXVCASE) {
                MTXCRR(r, "PROX    ", ws, 0, nullptr);
                quav::matrix_values(values, n, ws);
                MTXWRT(ws);
                continue;
            }
            const std::int32_t nkey = case_row_key(r, key, ws);
            if (PRX.PRXMXIN) {
                MTXCRR(r, "PROX    ", ws, nkey, key.data());
            } else {
                const std::string name = "VAR" + std::to_string(r);
                MTXREC(name, "PROX    ", ws, nkey, key.data());
            }
            quav::matrix_values(values, n, ws);
            MTXWRT(ws);
        }
        if (gathering.joinable()) gathering.join();
        else if (next_r0 <= n && !CMNGLB.GLBERRFL) fill(next, next_r0);
    }
    if (rejected)
        for (std::int32_t c = 0; c < PRX.PRXNCASE; ++c) cno[c] += PRX.PRXCASOF;
    if (too_large) ERROR(14786, 1, 2);
}
