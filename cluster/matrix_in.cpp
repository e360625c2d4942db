// CLUSTER's proximity matrix input: the reading of one input matrix, its
// completeness check and the compaction of a matrix whose items lack a
// diagonal.
#include <algorithm>
#include <cstring>
#include <string>

#include "cluster/cluster.h"
#include "cluster/data.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/valuelabels.h"
#include "host/varlist.h"
#include "host/workfile.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using clu::CLU;

namespace {

const prx::MatrixRowMessages kRowMessages{14248, 14249, 14250, 14251, 14252, 14255};

}  // namespace

// Works in a fixed order: reset the counts, read the rows, print the headings, check size and
// completeness, then compact. The headings come before the checks, so those messages appear
// beneath them.
void CLUMIRD(Workspace& ws, std::int32_t nsplit, std::int32_t matrix_count, bool& warned, bool& skip) {
    const std::int32_t n = CLU.CLUNVARS;
    // Must start from 0 for each matrix, because on_row compares the row number with this running
    // count.
    CLU.CLUNCASE = 0;
    CLU.CLUNREJ = 0;
    skip = false;
    QMXSSF(ws);
    // The size is computed in 64 bits, and at least one cell is requested even when n is 0.
    const auto given = ws.view_i4(CLU.cells.msqb, std::max<std::int64_t>(static_cast<std::int64_t>(n) * n, 1));
    const auto vlist = ws.view_i4(CLU.CLUVLSTB, std::max(n, 1));
    prx::MatrixRows in;
    in.n = n;
    in.vnamx = CLU.CLUVNAMX;
    in.idvar = CLU.CLUIDVAR;
    in.idwidth = CLU.CLUIDWID;
    in.labb = CLU.CLULABB;
    in.given = given;
    in.rec = ws.view_r8c(CLU.cells.recb, std::max(CMNMTI.MTINVARS, 1));
    in.map = ws.view_i4(CLU.cells.mapb, std::max(n, 1));
    in.vlist = vlist;
    // With no packed cells reserved, the view keeps its default state.
    if (CLU.cells.proxcells > 0) in.packed = ws.view_r4(CLU.cells.proxb, CLU.cells.proxcells);
    in.diag = ws.view_r4(CLU.cells.diagb, CLU.cells.diagn);
    in.packed_unset = CLU.cells.packed_unset.data();
    in.diag_unset = CLU.cells.diag_unset.data();
    in.mark_missing = true;
    // SAVE needs the rows in the order of the items VAR1, VAR2, ...
    in.on_row = [](const blk::cell8& text) {
        if (!CLU.CLUSAVFL) return;
        char word[8];
        std::int32_t number = 0, kind = 0;
        SPLIT(reinterpret_cast<const char*>(&text), word, number, kind);
        // The whole blank-padded word must be VAR, and the number one more than the rows counted:
        // after four rows only VAR5 is accepted. Clearing CLUSAVFL gives up SAVE but lets the
        // reading go on.
        if (!(kind == 4 && std::memcmp(word, "VAR     ", 8) == 0 && number == CLU.CLUNCASE + 1)) {
            ERROR(14278, 1, 2);
            CLU.CLUSAVFL = false;
        }
    };
    prx::MatrixRowCounts counts;
    // CLUNCASE is handed over as the counter that on_row watches during the call.
    const bool read = prx::read_matrix_rows(ws, in, kRowMessages, warned, CLU.CLUNCASE, counts);
    CLU.CLUANYMS = CLU.CLUANYMS || counts.any_missing;
    if (!read) return;
    const std::int32_t rows = counts.rows;
    const bool overflow = counts.overflow;
    if (nsplit > 0) OBSPHD(ws, CMNGLB.GLBPGWID, matrix_count);
    DPHEAD();
    CLUTITLE();
    // Ends this matrix with skip set; three items are the smallest accepted size.
    if (CLU.CLUNCASE <= 2) {
        ERROR(14257, 2, 2);
        skip = true;
        return;
    }
    if (!prx::all_given(given, rows, n)) return ERROR(14256, 2, 3);
    // With split groups the list is reserved even if this matrix is complete. A nonzero CLUACCB
    // marks it as present, so later calls do not reserve it again.
    if (CLU.CLUACCB == 0 && (CLU.CLUANYMS || CMNGLB.GLBNSPLT != 0) &&
        !prx::reserve_cells(ws, CLU.CLUACCB, CLU.acccells, CLU.CLUMAXN))
        return ERROR(14201, 2, 3);
    if (CLU.CLUACCB != 0) {
        if (overflow) ERROR(14272, 1, 2);
        // Gets the case count, the rejected count and the offset of CLU, the values CLUMOWRT uses
        // to map positions to items.
        if (!prx::compact_input(ws, clu::proximity_blocks(), ws.view_i4(CLU.CLUACCB, std::max(CLU.CLUMAXN, 1)),
                                14270, 14201, CLU.CLUNCASE, CLU.CLUNREJ, CLU.CLUCASOF))
            return;
        if (!CMNGLB.GLBERRFL && CLU.CLUNREJ > 0) ERROR(14271, 1, 2);
    }
    if (CLU.CLUNOLST && n > rows) {
        ERROR(14280, 1, 2);
        for (std::int32_t v = rows + 1; v <= n; ++v) {
            DICGET(vlist[v - 1], ws);
            // The name is a fixed field of 8 characters, so its length is given explicitly.
            const std::string line = "Distances not found for the variable: " + std::string(CMADIC.ADICNAME, 8);
            DSPLCK(1, 1);
            PRTSTR(line.data(), static_cast<std::int32_t>(line.size()));
        }
    }
}
