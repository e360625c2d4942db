// The blocks of a group's proximities, reserved, preset, compacted and
// freed alike by PROXIMITIES and CLUSTER, and the matrix dictionary and
// units they enter and leave alike.
#include <algorithm>
#include <cstdint>
#include <string>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

namespace prx {

// Looks after the workspace blocks behind a group's proximities: packed cells, diagonal, labels
// and, for matrix input, a record buffer and a squared block. Their indexes and counts are kept in
// the ProximityBlocks argument and changed in place, and an index of zero means that no block is
// held. Blocks are reserved first, preset before values are stored, compacted through PRXMICMP,
// and freed with the counts noted at reservation. The remaining functions open and close the
// output matrix and put back the dictionary and splits saved before matrix input.
bool reserve_proximities(Workspace& ws, const ProximityBlocks& b, std::int32_t idvar, std::int32_t idwidth,
                         std::int64_t m, std::int64_t n, std::int64_t squared, bool matrix_in, std::int32_t storage,
                         std::int32_t matrix_storage, bool limit_squared, bool& fatal) {
    bool failed = false;
    if (idvar != 0) {
        // Labels occupy whole four-byte cells, rounded up: a width of 10 gives 9 / 4 + 1 = 3
        // cells, so 5 cases need 15. read_group_cases and read_matrix_rows compute the same slot
        // size, and all three must agree.
        b.cells.labcells = static_cast<std::int32_t>(((idwidth - 1) / 4 + 1) * m);
        failed = QNOMEM(b.labb, 4, b.cells.labcells, 4, ws);
    }
    if (!failed) {
        b.cells.proxcells = packed_cells(n);
        // The size test comes first, so a count beyond 32 bits never reaches QNOMEM. Zeroing the
        // index on failure keeps free_block from releasing a block that was not obtained.
        failed = b.cells.proxcells > INT32_MAX || QNOMEM(b.cells.proxb, 4, b.cells.proxcells, 4, ws);
        if (failed) b.cells.proxb = 0;
    }
    if (failed) {
        fatal = true;
        ERROR(storage, 1, 3);
        return false;
    }
    // GETMEM hands back the number of cells obtained in diagn, and fewer than asked counts as
    // failure. At least one cell is requested, so n = 0 still asks for a diagonal block.
    GETMEM(b.cells.diagb, 4, std::max<std::int64_t>(n, 1), 4, b.cells.diagn, ws);
    if (b.cells.diagn < std::max<std::int64_t>(n, 1)) ERROR(storage, 2, 3);
    if (CMNGLB.GLBERRFL) return false;
    if (matrix_in) b.cells.packed_unset.assign(static_cast<std::size_t>(b.cells.proxcells), 1);
    b.cells.diag_unset.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 1)), 1);
    if (!matrix_in) return true;
    GETMEM(b.cells.recb, 4, 2 * static_cast<std::int64_t>(CMNMTI.MTINVARS), 4, b.cells.recn, ws);
    if (b.cells.recn < 2 * CMNMTI.MTINVARS) ERROR(matrix_storage, 2, 3);
    if (limit_squared && squared > INT32_MAX) {
        ERROR(matrix_storage, 2, 3);
        return false;
    }
    GETMEM(b.cells.msqb, 4, std::max<std::int64_t>(squared, 1), 4, b.cells.msqn, ws);
    if (b.cells.msqn < std::max<std::int64_t>(squared, 1)) ERROR(matrix_storage, 2, 3);
    return true;
}

// The unset marks are refilled at their present size, not resized, so the packed marks have
// entries only if matrix input was reserved for.
void preset_proximities(Workspace& ws, const ProximityBlocks& b) {
    if (b.cells.proxb != 0 && b.cells.proxcells > 0) {
        auto p = ws.view_r4(b.cells.proxb, b.cells.proxcells);
        std::fill(p.data(), p.data() + b.cells.proxcells, kPreset);
    }
    if (b.cells.diagb != 0) {
        auto d = ws.view_r4(b.cells.diagb, b.cells.diagn);
        std::fill(d.data(), d.data() + b.cells.diagn, kPreset);
    }
    std::fill(b.cells.packed_unset.begin(), b.cells.packed_unset.end(), 1);
    b.cells.packed_all_unset = true;
    std::fill(b.cells.diag_unset.begin(), b.cells.diag_unset.end(), 1);
}

// Zeroing the index turns a second call into a no-op, so cleanup paths may overlap. The count is
// in four-byte cells and has to match the reservation.
void free_block(Workspace& ws, std::int32_t& index, std::int64_t count) {
    if (index != 0) FREMEM(index, 4, 4, count, ws);
    index = 0;
}

void free_proximities(Workspace& ws, const ProximityBlocks& b) {
    free_block(ws, b.cells.proxb, b.cells.proxcells);
    free_block(ws, b.cells.diagb, b.cells.diagn);
    free_block(ws, b.labb, b.cells.labcells);
    free_block(ws, b.cells.mapb, b.cells.mapn);
    free_block(ws, b.cells.recb, b.cells.recn);
    free_block(ws, b.cells.msqb, b.cells.msqn);
    b.cells.packed_unset = {};
    b.cells.diag_unset = {};
}

void free_command_blocks(Workspace& ws, std::int32_t& cursor, std::int32_t& vlstb, std::int32_t& varb,
                         std::int32_t nvars, std::int32_t& datb, std::int32_t datcells, std::int32_t& cnob,
                         std::int32_t cnocells, const ProximityBlocks& b) {
    if (cursor != 0) SSDELS(ws, cursor);
    cursor = 0;
    free_block(ws, vlstb, nvars);
    // Two cells per variable, as PRXVLIST reserves them; nvars must still be the count used there.
    free_block(ws, varb, 2 * static_cast<std::int64_t>(nvars));
    free_block(ws, datb, datcells);
    free_block(ws, cnob, cnocells);
    free_proximities(ws, b);
}

// The count is written before the reservation is tried, so after a false return only the zero
// index tells that there is no block.
bool reserve_cells(Workspace& ws, std::int32_t& index, std::int32_t& cells, std::int64_t count) {
    cells = static_cast<std::int32_t>(count);
    if (!QNOMEM(index, 4, count, 4, ws)) return true;
    index = 0;
    return false;
}

// Two four-byte cells hold one double, so k = 3 variables and m = 100 cases need 600 cells. A
// larger product than 32 bits can hold is refused without calling QNOMEM, with datcells held at
// INT32_MAX.
bool reserve_data(Workspace& ws, std::int32_t& datb, std::int32_t& datcells, std::int64_t k, std::int64_t m) {
    datcells = static_cast<std::int32_t>(std::min<std::int64_t>(2 * k * m, INT32_MAX));
    if (2 * k * m <= INT32_MAX && !QNOMEM(datb, 4, std::max<std::int64_t>(2 * k * m, 2), 4, ws)) return true;
    datb = 0;
    return false;
}

// Tests the leading rows by rows corner of a grid that is n wide, both triangles and the diagonal.
// With n = 5, row 2 and column 3 are at offset 1 * 5 + 3 - 1 = 7. Zero rows give true.
bool all_given(quav::View<const std::int32_t> given, std::int32_t rows, std::int32_t n) {
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t j = 1; j <= rows; ++j)
            if (!given[static_cast<std::int64_t>(i - 1) * n + j - 1]) return false;
    return true;
}

bool compact_input(Workspace& ws, const ProximityBlocks& b, quav::View<std::int32_t> cno, std::int32_t message,
                   std::int32_t storage, std::int32_t& ncase, std::int32_t& nrej, std::int32_t casof) {
    std::int32_t scratch = 0;
    // Fixed before PRXMICMP receives ncase by reference, so the scratch block is freed with the
    // size it was reserved with even if ncase changes.
    const std::int64_t cells = packed_cells(ncase);
    if (QNOMEM(scratch, 4, cells, 4, ws)) {
        ERROR(storage, 2, 3);
        return false;
    }
    const quav::View<float> packed =
        b.cells.proxcells > 0 ? ws.view_r4(b.cells.proxb, b.cells.proxcells) : quav::View<float>();
    const quav::View<float> diag = ws.view_r4(b.cells.diagb, b.cells.diagn);
    PRXMICMP(packed, diag, b.cells.packed_unset, b.cells.diag_unset, cno,
             cells > 0 ? ws.view_r4(scratch, cells) : quav::View<float>(), message, ncase, nrej, casof);
    FREMEM(scratch, 4, 4, cells, ws);
    return true;
}

void open_matrix_output() {
    if (!CMNMTX.MTXACTIV) return;
    CMNMTX.MTXUNIT = CMNSYS.SYSWFILE;
    CMNMTX.MTX001C = CMNSYS.SYS012C;
    // The cells are cleared before the 2 is stored; the other order would wipe it.
    IZERO(&CMNIO.IOCELLS[1], CMNIO.IONCELL);
    CMNIO.IOCELLS[1] = 2;
    FIOPEN(CMNSYS.SYSWFILE, 2);
}

void leave_matrix_dictionary(Workspace& ws, bool matrix_in, const SavedDictionary& saved) {
    if (!matrix_in && CMNMTI.MTIUNIT == 0 && CMNMTI.MTIDICID == 0) return;
    // Mirrors enter_matrix_dictionary, which saves nothing when MTIACTIV is set. The split count
    // goes back before the loop because the loop uses it to zero the entries past the last split.
    if (!CMNMTI.MTIACTIV && saved.id > 0) {
        CMNDIC.DICCURID = saved.id;
        CMNGLB.GLBNSPLT = saved.nsplit;
        for (int i = 1; i <= 8; ++i) CMNGLB.GLBSPLVR[i] = i <= CMNGLB.GLBNSPLT ? saved.split[i] : 0;
        DICGNV(ws);
    }
    MTXCLI(ws);
}

// MTXNDI runs only for an active output matrix without errors, while MTXCLS runs in either case.
void close_matrix_output(Workspace& ws) {
    if (!CMNGLB.GLBERRFL && CMNMTX.MTXACTIV) MTXNDI(ws);
    MTXCLS(ws);
}

}  // namespace prx
