// The PROX rows of an input matrix, as hierarchical cluster analysis reads
// them too: every row matched to its item, its label and cells stored, and
// the cells given marked for the completeness check.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

namespace prx {

namespace {

// Reads the PROX rows of one input matrix into the packed cells and the diagonal. read_matrix_rows
// matches each row's VARNAME_ to an item number k, and store_row files the row's cells under k, so
// rows may come in any order. The given grid, cleared for each matrix, records which cells were
// supplied and also reveals repeated rows. The caller provides the blocks, the item list and the
// map from items to record positions.
bool failed(std::int32_t message) {
    ERROR(message, 2, 3);
    return false;
}

// Stores row k's cells: the diagonal, the packed cells before it, and the
// given-cell marks.
void store_row(const MatrixRows& r, std::int32_t k, MatrixRowCounts& out) {
    const std::int32_t n = r.n;
    const double big = CMNMCH.MCHR4BIG / 2.0;
    for (std::int32_t j = 1; j <= n; ++j) {
        const double x = r.rec(r.map(j));
        bool missing = x == CMNGLB.GLBSYSMS;
        // Written as a negated comparison so that NaN is caught too. Values of half the largest
        // float or more become missing and set overflow, which keeps the cast to float within
        // range.
        if (!missing && !(std::fabs(x) < big)) {
            missing = true;
            out.overflow = true;
        }
        out.any_missing = out.any_missing || missing;
        const float d = missing ? kPreset : static_cast<float>(x);
        // The diagonal is marked even when its value is missing, because read_matrix_rows takes
        // that mark as the sign that row k has been seen.
        if (j == k || !missing || r.mark_missing) r.given(static_cast<std::int64_t>(k - 1) * n + j) = 1;
        if (j == k) {
            r.diag(k) = d;
            r.diag_unset[k - 1] = missing ? 1 : 0;
        } else if (j < k) {
            const std::int64_t at = packed_index(k, j) - 1;
            r.packed[at] = d;
            r.packed_unset[at] = missing ? 1 : 0;
        }
    }
}

}  // namespace

bool read_matrix_rows(Workspace& ws, const MatrixRows& r, const MatrixRowMessages& m, bool& warned,
                      std::int32_t& ncase, MatrixRowCounts& out) {
    const std::int32_t n = r.n;
    std::fill(r.given.data(), r.given.data() + static_cast<std::int64_t>(n) * n, 0);
    const std::int32_t slot = (r.idwidth - 1) / 4 + 1;
    for (;;) {
        ATNJMP(ws);
        if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) break;
        if (CMNGLB.GLBERRFL) return false;
        std::int32_t error = 0;
        blk::cell8 text;
        MTXOBV(ws, CMNMTI.MTIROWTY, 1, &text, 0, error);
        if (error) return failed(m.rowtype);
        // Rows of other types, and PROX rows whose name is not in the item list, are passed over
        // without an error.
        if (QCMPNC(&text, "PROX    ", 8)) {
            MTXOBV(ws, r.vnamx, 1, &text, 0, error);
            if (error) return failed(m.varname);
            if (r.on_row) r.on_row(text);
            const std::int32_t k = MTXMCH(&text, n, r.vlist.data(), ws);
            if (k != 0) {
                if (r.idvar != 0) {
                    // The label is read in eight-byte cells, so a width of 20 takes 3 cells, of
                    // which only 20 bytes are copied. It goes to the slot of item k, whatever the
                    // reading order.
                    std::vector<blk::cell8> buf(static_cast<std::size_t>((r.idwidth + 7) / 8));
                    MTXOBV(ws, r.idvar, static_cast<std::int32_t>(buf.size()), buf.data(), 0, error);
                    if (error) return failed(m.id);
                    std::memcpy(ws.bytes(r.labb + (k - 1) * slot, r.idwidth), buf.data(),
                                static_cast<std::size_t>(r.idwidth));
                }
                MTXOBV(ws, 1, CMNMTI.MTINVARS, r.rec.data(), 0, error);
                if (error) return failed(m.record);
                // Has to be tested before store_row sets the mark. A repeated row is not counted
                // again but does replace the stored cells, and warned limits the message to the
                // first repeat.
                if (r.given(static_cast<std::int64_t>(k - 1) * n + k)) {
                    if (!warned) {
                        ERROR(m.again, 2, 2);
                        warned = true;
                    }
                } else {
                    ++out.rows;
                    ++ncase;
                }
                store_row(r, k, out);
            }
        }
        // The earlier calls pass 0 as the fifth argument and stay on the row; the 1 here moves on
        // to the next.
        MTXOBV(ws, 1, 1, &text, 1, error);
        if (error) return failed(m.next);
    }
    return true;
}

}  // namespace prx
