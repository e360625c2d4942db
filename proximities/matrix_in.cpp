// Proximity matrix input: the PROX rows of one matrix into the packed
// cells and the diagonal, the completeness check, and the compaction of a
// matrix of cases whose items lack a diagonal.
#include <algorithm>
#include <span>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/tokenizer.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

// Reads one proximity matrix per call into the packed and diagonal cells, checks that it is
// complete, and closes up a matrix of cases in which some items lack a diagonal. PRXMIRD gathers
// the reserved blocks into one record for the row reader, so they must exist before it runs.
// PRXMICMP does its compaction in place on the cells, the marks and the case numbers it is handed.
const prx::MatrixRowMessages kRowMessages{14748, 14749, 14750, 14751, 14752, 14755};

}  // namespace

// On entry ncase is the number of items read, on return the number kept. The scratch view must
// hold all packed cells of the original count.
void PRXMICMP(quav::View<float> packed, quav::View<float> diag, std::span<std::uint8_t> packed_unset,
              std::span<std::uint8_t> diag_unset, quav::View<std::int32_t> cno, quav::View<float> scratch, std::int32_t m,
              std::int32_t& ncase, std::int32_t& nrej, std::int32_t casof) {
    const std::int32_t total = ncase;
    ncase = 0;
    nrej = 0;
    for (std::int32_t i = 1; i <= total; ++i) {
        if (diag_unset[i - 1]) {
            ++nrej;
        } else {
            // Numbers are stored with the offset of earlier groups: with casof 10 and item 2 of 4
            // lacking its diagonal, cno becomes 11, 13, 14.
            cno[ncase++] = casof + i;
        }
    }
    if (ncase < 2) {
        ERROR(m, 2, 3);
        return;
    }
    // An item's old place is never below its new one, so going upwards overwrites no diagonal
    // still to be read.
    for (std::int32_t c = 1; c <= ncase; ++c) {
        const std::int32_t old = cno[c - 1] - casof;
        diag[c - 1] = diag[old - 1];
        diag_unset[c - 1] = diag_unset[old - 1];
    }
    const std::int64_t cells = prx::packed_cells(total);
    std::ranges::copy(packed.sub(1, cells).span(), scratch.sub(1, cells).span().begin());
    const std::vector<std::uint8_t> marks(packed_unset.begin(), packed_unset.begin() + cells);
    bool gap = false;
    for (std::int32_t c = 2; c <= ncase; ++c) {
        const std::int64_t a = cno[c - 1] - casof;
        for (std::int32_t d = 1; d < c; ++d) {
            const std::int64_t b = cno[d - 1] - casof;
            // With items 1, 3 and 4 kept, the new pair (3, 2) is the old pair (4, 3), so cell 2 is
            // filled from cell 5. The numbers in cno ascend, which keeps a above b as the packed
            // index requires.
            const std::int64_t from = prx::packed_index(a, b) - 1, to = prx::packed_index(c, d) - 1;
            packed[to] = scratch[from];
            packed_unset[to] = marks[static_cast<std::size_t>(from)];
            gap = gap || packed_unset[to] != 0;
        }
    }
    if (gap) ERROR(m, 2, 3);
}

// Only a matrix with fewer than two items sets skip; the other failures return with it false.
void PRXMIRD(Workspace& ws, std::int32_t nsplit, std::int32_t matrix_count, bool& warned, bool& skip) {
    skip = false;
    const std::int32_t k = PRX.PRXNVARS;
    PRX.PRXNCASE = 0;
    PRX.PRXNREJ = 0;
    QMXSSF(ws);
    if (nsplit > 0) OBSPHD(ws, CMNGLB.GLBPGWID, matrix_count);
    DPHEAD();
    const auto given = ws.view_i4(PRX.cells.msqb, std::max<std::int64_t>(static_cast<std::int64_t>(k) * k, 1));
    prx::MatrixRows rows;
    rows.n = k;
    rows.vnamx = PRX.PRXVNAMX;
    rows.idvar = PRX.PRXIDFLG ? PRX.PRXIDVAR : 0;
    rows.idwidth = PRX.PRXIDWID;
    rows.labb = PRX.PRXLABB;
    rows.given = given;
    rows.rec = ws.view_r8c(PRX.cells.recb, std::max(CMNMTI.MTINVARS, 1));
    rows.map = ws.view_i4(PRX.cells.mapb, std::max(k, 1));
    rows.vlist = ws.view_i4(PRX.PRXVLSTB, std::max(k, 1));
    // A single item has no pairs and so no packed block, and the view then stays unset.
    if (PRX.cells.proxcells > 0) rows.packed = ws.view_r4(PRX.cells.proxb, PRX.cells.proxcells);
    rows.diag = ws.view_r4(PRX.cells.diagb, PRX.cells.diagn);
    rows.packed_unset = PRX.cells.packed_unset.data();
    rows.diag_unset = PRX.cells.diag_unset.data();
    rows.mark_missing = PRX.PRXVCASE;
    prx::MatrixRowCounts counts;
    const bool read = prx::read_matrix_rows(ws, rows, kRowMessages, warned, PRX.PRXNCASE, counts);
    // Merged before the early return and kept across matrices, because it decides below whether
    // case numbers are needed.
    PRX.PRXANYMS = PRX.PRXANYMS || counts.any_missing;
    if (!read) return;
    const std::int32_t distinct = counts.rows;
    if (PRX.PRXNCASE < 2) {
        ERROR(14757, 2, 3);
        skip = true;
        return;
    }
    if (!prx::all_given(given, distinct, k)) return ERROR(14756, 2, 3);
    if (PRX.PRXVCASE && PRX.PRXCNOB == 0 && (PRX.PRXANYMS || CMNGLB.GLBNSPLT > 0) &&
        !prx::reserve_cells(ws, PRX.PRXCNOB, PRX.cnocells, PRX.PRXMAXN))
        return ERROR(14701, 2, 3);
    // Without case numbers no item is to be dropped, so the cells stay as read and PRXNREJ stays
    // 0.
    if (PRX.PRXCNOB == 0 || !PRX.PRXVCASE) return;
    if (!prx::compact_input(ws, prx::proximity_blocks(), ws.view_i4(PRX.PRXCNOB, std::max(PRX.PRXMAXN, 1)), 14784,
                            14701, PRX.PRXNCASE, PRX.PRXNREJ, PRX.PRXCASOF))
        return;
    if (PRX.PRXNREJ > 0) ERROR(14785, 1, 2);
}
