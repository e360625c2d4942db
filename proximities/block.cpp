// One block of proximities: the measure, the kind, the transformations,
// then the print and the matrix output.
#include <algorithm>
#include <cmath>

#include "host/blocks.h"
#include "host/tokenizer.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

// Computes the cells unless a matrix was read in, then transforms them in place. The order
// matters: absolute values taken after the reversal would undo it, and rescaling comes last so
// that it sees the final values.
void PRXPAIR(Workspace& ws, quav::View<float> packed, quav::View<float> diag, quav::View<const double> data) {
    std::int32_t n = PRX.PRXNCASE, v = 0;
    std::int64_t L = 0;
    if (!PRX.PRXMXIN) {
        // Without PRXVCASE the variables are the items and the cases supply their values, so n and
        // v swap roles and the stride L becomes the number of variables.
        if (!PRX.PRXVCASE) {
            n = PRX.PRXNVARS;
            v = PRX.PRXNCASE;
            L = PRX.PRXNVARS;
        } else {
            v = PRX.PRXNVARS;
            L = PRX.PRXMAXN;
        }
        std::ranges::fill(diag.sub(1, PRX.PRXNITEM).span(), 0.0f);
        std::fill(PRX.cells.diag_unset.begin(), PRX.cells.diag_unset.end(), 0);
    }
    const std::int64_t cells = prx::packed_cells(n);
    const std::int32_t code = PRX.PRXMEASC;
    if (code != 0) {
        PRX.PRXSIGN = prx::measure_sign(code);
        if (!PRX.PRXMXIN) {
            const bool computed = prx::compute_measure(code, PRX.PRXMEASP, PRX.PRXMEASR, CMNMCH.MCH0084, data, L, n,
                                                       v, packed, diag, ws);
            if (computed) PRX.cells.packed_all_unset = false;
        }
    }
    // Cells equal to this marker are left alone by each transformation, since a changed marker
    // would pass for an ordinary value.
    const float undefined = CMNMCH.MCHR4NEG;
    if (PRX.PRXABSF)
        for (std::int64_t k = 0; k < cells; ++k)
            if (packed[k] != undefined) packed[k] = std::fabs(packed[k]);
    if (PRX.PRXREVF) {
        for (std::int64_t k = 0; k < cells; ++k)
            if (packed[k] != undefined) packed[k] = -packed[k];
        // The sign follows the negated values, so that it still tells their direction.
        PRX.PRXSIGN = -PRX.PRXSIGN;
    }
    if (PRX.PRXRESCF) {
        float lo = CMNMCH.MCHR4BIG, hi = CMNMCH.MCHR4NEG;
        for (std::int64_t k = 0; k < cells; ++k) {
            if (packed[k] == undefined) continue;
            lo = std::min(lo, packed[k]);
            hi = std::max(hi, packed[k]);
        }
        // When no cell is defined, lo becomes equal to hi, the range is 0 and the last loop
        // changes nothing.
        if (lo == CMNMCH.MCHR4BIG) lo = CMNMCH.MCHR4NEG;
        double range = static_cast<double>(hi) - static_cast<double>(lo);
        // Equal cells would divide by zero; with a range of 1 they all become 0. Otherwise 2, 5, 8
        // become 0, 0.5, 1.
        if (range == 0.0) range = 1.0;
        for (std::int64_t k = 0; k < cells; ++k)
            if (packed[k] != undefined) packed[k] = static_cast<float>((packed[k] - static_cast<double>(lo)) / range);
    }
}

void PRXBLOCK(Workspace& ws, bool& first_output) {
    // The cells (none without any), the data matrix and the case numbers.
    const quav::View<float> cells =
        PRX.cells.proxcells > 0 ? ws.view_r4(PRX.cells.proxb, PRX.cells.proxcells) : quav::View<float>();
    const quav::View<float> diagonal = ws.view_r4(PRX.cells.diagb, PRX.cells.diagn);
    const quav::View<double> data =
        PRX.PRXDATB != 0 ? ws.view_r8c(PRX.PRXDATB, PRX.datcells / 2) : quav::View<double>();
    const quav::View<std::int32_t> cno =
        PRX.PRXCNOB != 0 ? ws.view_i4(PRX.PRXCNOB, std::max(PRX.PRXMAXN, 1)) : quav::View<std::int32_t>();
    // This must come before printing and writing, which both use the transformed cells.
    PRXPAIR(ws, cells, diagonal, data);
    if (PRX.PRXPRON) PRXPRMAT(cells, ws, cno);
    if (!PRX.PRXMXOUT) return;
    const std::int32_t n = PRX.PRXVCASE ? PRX.PRXMAXN : PRX.PRXNVARS;
    // PRXMODIC runs ahead of the first matrix only. On an error the flag stays set and no matrix
    // is written.
    if (first_output) {
        PRXMODIC(n, ws);
        if (CMNGLB.GLBERRFL) return;
        first_output = false;
    }
    PRXMOWRT(cells, diagonal, n, cno, ws);
}
