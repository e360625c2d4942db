// The DISCRIMINANT entry: parse, matrix set-up, the work arrays and the rest
// of the workspace, the per-split driver, the read-back of the
// classification pointers and the classification pass, and one release step
// that every path goes through.
#include <algorithm>
#include <cstring>
#include <vector>

#include "discriminant/discriminant.h"
#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/dictionary.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

// Three thin calls bind the work-file routines to GLBWKFIL, and DSCRMN runs the whole procedure.
// Its stages share the DSC and CMNGLB globals: DSC holds the counts that size the arrays, while
// GLBSTOP and GLBERRFL decide whether the next stage starts. DSCRMN has no early return, so after
// a failure control still falls through to the releases at the end. The workspace left over is
// lent first to DSCDRIVE and later to DSCCLASS. Between the two, positions are read back from
// GLBSCRFL, split by split, into one vector.
void DSCFVLD(Workspace&, const void* values, std::int32_t n, std::int32_t width, std::int32_t& pos) {
    FVLODN(CMNGLB.GLBWKFIL, values, n, width, pos);
}
void DSCFVPT(Workspace&, std::int32_t pos) { FVPNT(CMNGLB.GLBWKFIL, pos); }
void DSCFVRD(Workspace&, void* buffer, std::int32_t n, std::int32_t width) {
    FVRDXN(CMNGLB.GLBWKFIL, buffer, n, width);
}

namespace {

// A reserved block: its cell index, the count granted and the element size.
struct Held {
    std::int32_t index = 0;
    std::int32_t count = 0;
    std::int32_t width = 4;
    // Asks for at least one element, so a count of zero still yields a block that can be viewed.
    // On a short grant it returns false but keeps the index and the granted count, which free
    // needs to give the partial block back.
    bool get(Workspace& ws, std::int64_t n, std::int32_t w) {
        width = w;
        const std::int64_t want = std::max<std::int64_t>(n, 1);
        std::int32_t granted = 0;
        GETMEM(index, 4, want, w, granted, ws);
        count = granted;
        return granted >= want;
    }
    void free(Workspace& ws) {
        // The count and width must be those of the grant. Clearing the index afterwards makes a
        // second call, or a call on a block never reserved, do nothing.
        if (index != 0) FREMEM(index, 4, width, count, ws);
        index = 0;
        count = 0;
    }
};

// Matrix materials: the input is checked and the output set up before any
// data are read.
bool DSCMXSET(Workspace& ws, quav::View<const std::int32_t> varlist) {
    if (dsc::opt(dsc::kMatrixIn) && !DSCMXVCK(ws, varlist)) return false;
    // False here means only that no matrix output was asked for. The caller learns of failures
    // from GLBERRFL, and uses the result just to decide on MTXNDI.
    if (!dsc::opt(dsc::kMatrixOut)) return false;
    DSCMXOUT(ws, varlist);
    return !CMNGLB.GLBERRFL;
}

// Prints two lines: the split, the analysis and the one-based place in the pointer vector at which
// reading stopped. The caller does the LINECT and raises the error.
void damage_report(std::int32_t s, std::int32_t a, std::int32_t p) {
    char line[dsc::L];
    LNBEGIN(line, dsc::L);
    LNTEXT(line, dsc::L, " Pointer vector damaged. ");
    LNSHOW(1, 1, line, dsc::L);
    LNBEGIN(line, dsc::L);
    LNTEXT(line, dsc::L, " Cur split group = ");
    LNINT(line, dsc::L, s, 4);
    LNTEXT(line, dsc::L, " Cur anal = ");
    LNINT(line, dsc::L, a, 4);
    LNTEXT(line, dsc::L, " Cur wrkspc pos = ");
    LNINT(line, dsc::L, p, 6);
    LNTEXT(line, dsc::L, " IOPWF = ");
    LNINT(line, dsc::L, CMNGLB.GLBSCRFL, 4);
    LNSHOW(1, 1, line, dsc::L);
}

}  // namespace

void DSCRMN(Workspace& ws) {
    Held work[10];  // cells 2..9: the work arrays; cell 1: the classification pointer vector
    Held rest;
    std::int32_t varlist = 0, ptrvec = 0, nvars = 0;
    std::int32_t skipcount = 0;
    std::int32_t skiplist[DSC_SKIP_LIMIT] = {};
    std::int32_t chart = 0;
    bool charts_begun = false;

    DSC.DASCRDIC = 0;
    DSC.DADICSAV = CMNDIC.DICCURID;
    MTXINI();
    DSCPARSE(ws, varlist, ptrvec, nvars);
    // Whatever dictionary the parse left current, the one saved before it is put back here.
    CMNDIC.DICCURID = DSC.DADICSAV;
    const std::int32_t nanal = DSC.DANANAL;

    // MTXNDI is asked for only when the output was set up (a failed parse or
    // set-up never replaces the working file).
    bool output_set = false;
    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL)
        output_set = DSCMXSET(ws, ws.view_i4(varlist, std::max(nvars, 1)));
    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL) {
        CMNGLB.GLBCVSIZ = DSC.DACVSIZE;
        OBINIT(ws);
        // A failed opening is reported once, by DSCMXOPI.
        if (!CMNGLB.GLBERRFL && dsc::opt(dsc::kMatrixIn)) DSCMXOPI(ws);
    }
    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL) {
        const std::int64_t g = DSC.DANGROUP, nv = std::max(DSC.DANVARS, 0);
        // Only matrix input needs deviations: one set per group when DAGRPMAT is set, else one
        // set. With 3 groups and 4 variables that is 12 or 4 elements.
        const std::int64_t dev = dsc::opt(dsc::kMatrixIn) ? (DSC.DAGRPMAT ? g * nv : nv) : 0;
        // Labels take three 8-byte elements per group, so 3 groups get 9 elements and the text
        // view spans 72 characters, 24 for each group.
        const std::int64_t counts[10] = {0, 0, g, 3 * g, g, 2 * std::int64_t{DSC.DAMAXENT}, DSC.DAMAXVAR, dev, g + 2,
                                         g + 1};
        const std::int32_t sizes[10] = {0, 0, 4, 8, 4, 4, 4, 8, 4, 4};
        bool short_array = false;
        // All eight cells are tried even after one falls short, so the error is raised once for
        // the lot.
        for (int c = 2; c <= 9; ++c)
            if (!work[c].get(ws, counts[c], sizes[c])) short_array = true;
        if (short_array) ERROR(10445, 1, 3);
        if (!CMNGLB.GLBERRFL) {
            DSC.DACHARTS = dsc::stat(dsc::kPlotSeparate) ? DSC.DANGROUP + 2 : 1;
            XYBEG(ws, DSC.DACHARTS, chart);
            charts_begun = true;
            std::int32_t granted = 0;
            // A count of -1 asks for whatever is left, so the fixed arrays have to be reserved
            // before this.
            GETMEM(rest.index, 4, -1, 8, granted, ws);
            rest.count = granted;
            rest.width = 8;
            if (rest.index == 0 || granted < 1) {
                ERROR(10806, 1, 3);
            } else {
                DscArrays a;
                a.varlist = ws.view_i4(varlist, std::max(nvars, 1));
                a.ptrvec = ws.view_i4(ptrvec, std::max(nanal, 1));
                a.anavars = ws.view_i4(work[6].index, work[6].count);
                a.entries = ws.view_i4(work[5].index, work[5].count);
                a.counts = ws.view_i4(work[4].index, work[4].count);
                a.tallies = ws.view_i4(work[8].index, work[8].count);
                a.labels = ws.view_text(work[3].index, 8 * static_cast<std::int64_t>(work[3].count));
                a.priors = ws.view_r4(work[2].index, work[2].count);
                a.rest = ws.view_r8c(rest.index, rest.count);
                a.restcell = rest.index;
                // The driver gets writable views of these two locals. The read-back loop consults
                // them later to know which splits have no positions in the file.
                a.skipcount = quav::View<std::int32_t>(&skipcount, 1, ws.checked());
                a.skiplist = quav::View<std::int32_t>(skiplist, DSC_SKIP_LIMIT, ws.checked());
                a.deviations = ws.view_r8c(work[7].index, work[7].count);
                a.symbols = ws.view_i4(work[9].index, work[9].count);
                DSCDRIVE(ws, a);
            }
            rest.free(ws);
        }
    }

    // Release step.
    work[5].free(ws);
    work[6].free(ws);
    work[7].free(ws);
    // The classification pass reloads each analysis's option record.
    std::vector<std::int32_t> ptrvec_copy;
    // The record positions are copied out of the workspace so that the block can be freed before
    // the classification work area is reserved.
    if (ptrvec != 0) {
        const quav::View<const std::int32_t> pv = ws.view_i4(ptrvec, std::max(nanal, 1));
        const std::span<const std::int32_t> kept = pv.sub(1, nanal).span();
        ptrvec_copy.assign(kept.begin(), kept.end());
        FREMEM(ptrvec, 4, 4, nanal, ws);
    }
    ptrvec = 0;

    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL && DSC.DACLASS) {
        // Each split owns nanal + 1 cells: its analysis positions, then its group position. With 2
        // analyses and 3 splits there are 9 cells, and split 2 fills cp[3] to cp[5].
        const std::int64_t stride = std::int64_t{nanal} + 1;
        if (!work[1].get(ws, stride * DSC.DANSPLIT, 4)) {
            ERROR(10445, 1, 3);
        } else {
            const quav::View<std::int32_t> cp = ws.view_i4(work[1].index, work[1].count);
            FRWIND(CMNGLB.GLBSCRFL);
            std::int64_t p = 0;
            bool damaged = false;
            for (std::int32_t s = 1; s <= DSC.DANSPLIT && !damaged; ++s) {
                std::int32_t place = 0;
                // The min keeps the search inside the array should the count exceed
                // DSC_SKIP_LIMIT.
                const bool skipped = skipcount != 0 && QIMTC(s, skiplist, std::min(skipcount, DSC_SKIP_LIMIT), place);
                std::int32_t group_pos = 0, st = 0;
                // This value is reported if the group position itself cannot be read; after that,
                // a follows the analysis being read.
                std::int32_t a = s == 1 ? 0 : nanal + 1;
                if (!skipped) FBREAD(CMNGLB.GLBSCRFL, &group_pos, 1, 4, 0, st);
                for (std::int32_t an = 1; an <= nanal && st == 0; ++an) {
                    a = an;
                    std::int32_t pos = 0;
                    if (!skipped) FBREAD(CMNGLB.GLBSCRFL, &pos, 1, 4, 0, st);
                    // For a skipped split nothing is read and st stays 0, so zeros are stored.
                    // Later splits thus keep their places in the vector.
                    if (st == 0) cp[p++] = pos;
                }
                if (st != 0) {
                    damage_report(s, a, static_cast<std::int32_t>(p + 1));
                    LINECT(2);
                    ERROR(10481, 1, 3);
                    damaged = true;
                    break;
                }
                // The group position comes first in the file but is stored last in the split's
                // cells.
                cp[p++] = group_pos;
            }
            // The working file holds matrix materials, not cases.
            if (!damaged && dsc::opt(dsc::kMatrixIn) && CMNMTI.MTIACTIV) ERROR(10818, 1, 1);
            if (!damaged && !(dsc::opt(dsc::kMatrixIn) && CMNMTI.MTIACTIV)) {
                DscClassArrays ca;
                ca.ptrvec = quav::View<const std::int32_t>(ptrvec_copy.data(),
                                                           static_cast<std::int64_t>(ptrvec_copy.size()), ws.checked());
                ca.labels = ws.view_text(work[3].index, 8 * static_cast<std::int64_t>(work[3].count));
                ca.priors = ws.view_r4(work[2].index, work[2].count);
                ca.counts = ws.view_i4(work[4].index, work[4].count);
                ca.totals = ws.view_i4(work[8].index, work[8].count);
                ca.symbols = ws.view_i4(work[9].index, work[9].count);
                // The rest of the workspace is the classification work area.
                std::int32_t granted = 0;
                GETMEM(rest.index, 4, -1, 8, granted, ws);
                rest.count = granted;
                rest.width = 8;
                // The size is passed in halves of an 8-byte element, so a grant of 500 becomes
                // 1000. With no grant it is 0 and DSCCLASS is still called.
                ca.restcells = rest.index == 0 || granted < 1 ? 0 : 2 * std::int64_t{granted};
                if (ca.restcells > 0) ca.restcell = rest.index;
                DSCCLASS(ws, ca, ws.view_i4(work[1].index, work[1].count), nanal + 1);
                rest.free(ws);
            }
        }
        // Also reached when the reservation fell short, to return the partial block.
        work[1].free(ws);
    }
    if (charts_begun) XYENDF(ws);
    // Safe on paths that reserved nothing, since free ignores a zero index.
    for (int c : {2, 3, 4, 8, 9}) work[c].free(ws);
    if (varlist != 0) FREMEM(varlist, 4, 4, nvars, ws);
    // After a classification without error, DICRDC takes over the id in DASCRDIC. Zeroing the
    // field keeps the next block from handling it again.
    if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL && DSC.DACLASS && DSC.DASCRDIC != 0) {
        CMNDIC.DICCURID = DSC.DADICSAV;
        DICRDC(ws, DSC.DASCRDIC);
        DSC.DASCRDIC = 0;
    }
    if (DSC.DASCRDIC != 0) {
        // DICTRU is called with this id made current for the moment, and the saved id is restored
        // straight after.
        CMNDIC.DICCURID = DSC.DASCRDIC;
        DICTRU(0, ws);
        CMNDIC.DICCURID = DSC.DADICSAV;
    }
    WCLOS2();
    if (CMNMTX.MTXACTIV && output_set && !CMNGLB.GLBERRFL) MTXNDI(ws);
    // Depends on the option alone, so it runs after a failure too, and must follow MTXNDI.
    if (dsc::opt(dsc::kMatrixOut)) MTXCLS(ws);
}
