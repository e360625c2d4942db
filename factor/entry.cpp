// The FACTOR entry: parse, the split-group loop of data pass and analyses,
// and one release step that every path goes through.  Also the
// procedure-wide arrays.
#include <algorithm>
#include <cstdint>

#include "factor/codes.h"
#include "factor/driver.h"
#include "factor/factor.h"
#include "factor/scores.h"
#include "factor/fmatrix.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/workfile.h"

void FACGETWS(Workspace& ws) {
    const std::int64_t n = FAC.FANVARS;
    const std::int64_t m = FAC.FAMAXAN;
    const std::int64_t s = FAC.FANSAVES;
    const std::int64_t counts[FAC_NWSARR + 1] = {
        0, n, n, n, n * n, n * n, n * n, 2 * m, m * (m + 1) / 2, m * (m + 1) / 2, s, s, n, n * (n + 1) / 2};
    const std::int32_t sizes[FAC_NWSARR + 1] = {0, 8, 8, 8, 8, 8, 8, 4, 8, 8, 4, 4, 8, 8};
    // All indices are cleared before the first reservation, so FACFREWS finds 0 for an array that
    // was not reached or not needed.
    for (int k = 1; k <= FAC_NWSARR; ++k) {
        FAC.FAWSIDX[k] = 0;
        // The counts are formed in 64 bits because n * n can exceed a 32-bit count: n = 50000
        // gives 2500000000, which is clamped here and refused below before QNOMEM is asked. Arrays
        // reserved before a refusal are left for FACFREWS to give back.
        FAC.FAWSCNT[k] = static_cast<std::int32_t>(std::min<std::int64_t>(counts[k], INT32_MAX));
        FAC.FAWSSIZ[k] = sizes[k];
    }
    for (int k = 1; k <= FAC_NWSARR; ++k) {
        if (k == 9 && !FAC.FANEEDIV) continue;
        if (counts[k] > INT32_MAX || QNOMEM(FAC.FAWSIDX[k], 4, FAC.FAWSCNT[k], FAC.FAWSSIZ[k], ws)) {
            FAC.FAWSIDX[k] = 0;
            ERROR(11280, 1, 3);
            return;
        }
    }
}

void FACFREWS(Workspace& ws) {
    // Count and size must still be those of the reservation. Since each index is cleared after its
    // release, a second call does nothing.
    for (int k = 1; k <= FAC_NWSARR; ++k) {
        if (FAC.FAWSIDX[k] == 0) continue;
        FREMEM(FAC.FAWSIDX[k], 4, FAC.FAWSSIZ[k], FAC.FAWSCNT[k], ws);
        FAC.FAWSIDX[k] = 0;
    }
}

namespace {

// The split-group loop over the active cases or correlation matrix
// materials; the procedure-wide arrays are reserved around it.
void run_analyses(Workspace& ws, quav::View<const std::int32_t> pointer_vector, bool end_of_pass) {
    std::int32_t groups = 0;
    std::int32_t largest_scores = 0;
    FACGETWS(ws);
    // When the reservation fails only the passes are skipped; control still reaches FACFREWS, as
    // this function has no early return.
    if (!CMNGLB.GLBERRFL) {
        if (FAC.FANSAVES != 0) {
            const quav::View<std::int32_t> counts = ws.view_i4(FAC.FAWSIDX[fac::kWsScoresMost], FAC.FANSAVES);
            for (std::int32_t i = 1; i <= FAC.FANSAVES; ++i) counts(i) = 0;
        }
        FRWIND(CMNGLB.GLBSCRFL);

        // FANSCORE has to be handed on here because it is set to 0 after the loop.
        CMNGLB.GLBCVSIZ = FAC.FANSCORE;
        CMNGLB.GLBREPAS = (FAC.FASAVE && !FAC.FACORIN) ? 1 : 0;
        OBINIT(ws);
        if (!CMNGLB.GLBERRFL && !FAC.FACORIN) {
            OBPINI(ws);
            if (CMNMTX.MTXACTIV) CMNOBV.OBV0448 = 0;
        }
        while (!CMNGLB.GLBERRFL) {
            if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOMAT) break;
            FACPASS(ws);
            if (CMNGLB.GLBERRFL) break;
            if (CMNGLB.GLBEOCAS && !CMNMTI.MTIACTIV) break;  // no more cases: nothing to analyse
            std::int32_t scores = 0;
            FACANAL(ws, pointer_vector, scores, groups);
            // FACSCPAS gets the largest count of a single group, not the sum: groups with 120, 200
            // and 150 coefficients give 200.
            largest_scores = std::max(largest_scores, scores);
        }
        if (end_of_pass && !CMNGLB.GLBERRFL) OBPEND(ws);
    }

    FAC.FANSCORE = 0;
    // An error in the loop switches saving off. FACSAVE can end with the error flag set as well,
    // hence the second test before the scratch file is rewound for FACSCPAS.
    FAC.FASAVE = (FAC.FASAVE && !CMNGLB.GLBERRFL) ? 1 : 0;
    if (FAC.FASAVE) {
        if (CMNMTX.MTXACTIV)
            ERROR(11374, 1, 2);
        else {
            FACSAVE(ws);
            if (!CMNGLB.GLBERRFL) {
                FRWIND(CMNGLB.GLBSCRFL);
                FACSCPAS(ws, groups, largest_scores);
            }
        }
    }
    FACFREWS(ws);
}

}  // namespace

void FACTOR(Workspace& ws) {
    std::int32_t pointer_vector_index = 0;
    FAC.FASCRDIC = 0;
    // The current dictionary is remembered before FACPARSE runs and made current again in the
    // success branch at the end.
    FAC.FASVDCID = CMNDIC.DICCURID;
    CMNMTX.MTXDICID = 0;

    FACPARSE(ws, pointer_vector_index);
    quav::end_of_parse();
    const quav::View<const std::int32_t> pointer_vector =
        pointer_vector_index != 0 ? ws.view_i4(pointer_vector_index, std::max(FAC.FANANAL, 1))
                                  : quav::View<const std::int32_t>();

    const bool end_of_pass = (!FAC.FAFACIN && !FAC.FACORIN) || CMNMTI.MTIACTIV;
    // With fewer than 2 variables nothing is analysed, and message 11325 follows in the release
    // step.
    if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP && FAC.FANVARS >= 2) {
        std::int32_t chart_cell = 0;
        XYBEG(ws, 1, chart_cell);
        if (FAC.FAFACIN) {
            FACANFAC(ws, pointer_vector);
            if (end_of_pass && !CMNGLB.GLBERRFL) OBPEND(ws);
        } else {
            run_analyses(ws, pointer_vector, end_of_pass);
        }
    }

    // Release, on every path.
    XYENDF(ws);
    if (FAC.FANVARS < 2) ERROR(11325, 1, 3);
    FACFREAL(ws, pointer_vector, pointer_vector_index);
    // The flags are tested only now, so an error raised during the release steps above also leads
    // to the score dictionary being dropped.
    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL) {
        CMNDIC.DICCURID = FAC.FASVDCID;
        DICRDC(ws, FAC.FASCRDIC);
    } else {
        fac_drop_score_dictionary(ws);
    }
    WCLOS2();
    fac_matrix_release(ws);
}
