// The ALSCAL entry: run phases and gates, the memory line, the work blocks,
// the dimensionality driver, clean-up and the matrix release.
#include <algorithm>
#include <cstring>

#include "alscal/alscal.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/charts.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/printline.h"
#include "host/runtime.h"
#include "host/workfile.h"

namespace {

// Puts the run's handles, counters and matrix flags back to zero. ALSCAL and ALSCLEAN close, free
// or release whatever is nonzero here, so this has to come before ALSPARSE or a later run would
// act on handles left by an earlier one.
void ALSMXINI() {
    MTXINI();
    ALS.MATRIXIN = ALS.MATRXOUT = ALS.NOVARLST = ALS.MATSPLIT = 0;
    ALS.SAVDICID = ALS.SAVNSPLT = ALS.VARSPOS = 0;
    ALS.MXBLK1 = ALS.MXBLK1N = ALS.MXBLK2 = ALS.MXBLK2N = ALS.MXBLK3 = ALS.MXBLK3N = 0;
    ALS.NEGSLOPE = 0;
    ALS.FILEUNIT = ALS.FILEDIC = ALS.FILEBUF = 0;
    ALS.OUTUNIT = ALS.OUTDICID = 0;
    ALS.REALBLK = ALS.INTBLK = ALS.ORDBLK = 0;
    ALS.LISTUNIT = CMNGLB.GLBLSTUN;
}

void memory_line(const AlsSizes& s) {
    const std::int64_t total = MEMALU(s.order, 4) + MEMALU(s.integer, 4) + MEMALU(s.real, 4);
    quav::PrintLine line;
    line.put(1, "ALSCAL requires ........ ");
    // Columns 17 to 24 of the text just placed are the dots, and the number, eight wide, goes over
    // them.
    line.integer(17, total, 8);
    const std::int32_t u = MEMUNC(line.text, 26, 17, true);
    line.put(26 + u, " of memory.");
    // The closing text is 11 characters long and starts at column 26 + u, so it ends at u + 36.
    const std::int32_t length = u + 36;
    if (!CMNGLB.GLB01EC) CHUPRC(line.text, 1, length);
    if (CMNGLB.GLBLNLFT < 6) LINECT(0);
    DSPLCK(3, 2);
    line.display(3, 2, length);
}

// Needs the same sizes that ALSALLOC asked for. Zeroing the handles makes a second call harmless,
// which matters because ALSCAL calls this after a failed WOPEN2 and again on its way out.
void free_blocks(const AlsSizes& s, Workspace& ws) {
    if (ALS.ORDBLK != 0) FREMEM(ALS.ORDBLK, 4, 4, s.order, ws);
    if (ALS.INTBLK != 0) FREMEM(ALS.INTBLK, 4, 4, s.integer, ws);
    if (ALS.REALBLK != 0) FREMEM(ALS.REALBLK, 4, 4, s.real, ws);
    ALS.ORDBLK = ALS.INTBLK = ALS.REALBLK = 0;
}

// DICTRU takes no dictionary argument, so each dictionary is made the current one first and the
// caller's is put back at the end. Each handle is zeroed once dealt with, so the routine can run
// twice: from ALSDRIVE and again at the end of ALSCAL.
void ALSCLEAN(Workspace& ws) {
    const std::int32_t keep = CMNDIC.DICCURID;
    if (ALS.FILEUNIT != 0) FICLOS(ALS.FILEUNIT);
    ALS.FILEUNIT = 0;
    if (ALS.OUTUNIT != 0) FICLOS(ALS.OUTUNIT);
    ALS.OUTUNIT = 0;
    if (ALS.FILEDIC != 0) {
        CMNDIC.DICCURID = ALS.FILEDIC;
        DICTRU(0, ws);
        ALS.FILEDIC = 0;
    }
    if (ALS.OUTDICID != 0) {
        CMNDIC.DICCURID = ALS.OUTDICID;
        DICTRU(0, ws);
        ALS.OUTDICID = 0;
    }
    // The size has to follow the same formula as the request in ALSFILRD, including the minimum of
    // one cell.
    if (ALS.FILEBUF != 0) FREMEM(ALS.FILEBUF, 8, 8, std::max(1, ALS.FILERECL), ws);
    ALS.FILEBUF = 0;
    CMNDIC.DICCURID = keep;
}

// The driver: split groups, and in each every dimensionality from the
// largest down.
void drive(Workspace& ws) {
    // One flag governs both OBPINI and OBPEND: matrix input without MTIACTIV neither begins nor
    // ends a pass here.
    const bool pass = !ALS.MATRIXIN || CMNMTI.MTIACTIV;
    if (!CMNGLB.GLBSTOP && pass) OBPINI(ws);
    if (CMNGLB.GLBERRFL) {
        ERROR(14650, 1, 3);
        return;
    }
    ALS.NCASERD = 0;
    ALSFILRD(ws);
    // A check-only run stops here; the scan of a matrix-format working file
    // in setup left a pass begun.
    if (CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL && pass) OBPEND(ws);
    // A check-only run has to leave before als_arrays, because ALSCAL skips ALSALLOC for it and
    // there are no blocks to view. The FILE= input has been opened and checked by then.
    if (CMNGLB.GLBERRFL || CMNGLB.GLBSTOP) return;
    ALSOUTVR(ws);
    if (CMNGLB.GLBERRFL) return;

    bool skip_rest = false;
    std::int32_t g = 0;
    ALS.WKFILPOS = 0;
    const AlsArrays a = als_arrays(ws);
    for (;;) {
        if (ALS.WKFILPOS > 0) FVLSET(CMNGLB.GLBWKFIL, ALS.WKFILPOS);
        // Matrix input shows its end before a read, while case input shows it only after ALSRDDAT
        // has tried to read another group, hence the second test below.
        if (ALS.MATRIXIN && CMNGLB.GLBEOMAT) break;
        ++g;
        ALSRDDAT(ws, a, g);
        if (CMNGLB.GLBERRFL) return;
        if (!ALS.MATRIXIN && CMNGLB.GLBEOCAS) break;
        // q is the number of parameters per dimension. With 10 stimuli and 4 matrices, kIndscal
        // gives 10 + 4 = 14, so a solution in 3 dimensions has p = 42.
        std::int32_t q = ALS.NSTIM;
        if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) q += ALS.NMAT;
        if (ALS.MODELCD > als::kIndscal) q += ALS.NSTIM;
        for (std::int32_t i = 1; i <= ALS.NDIMRUNS; ++i) {
            if (skip_rest) continue;
            // With MAXDIMP1 at 4, runs 1, 2 and 3 take 3, 2 and 1 dimensions.
            const std::int32_t d = ALS.MAXDIMP1 - i;
            const std::int64_t p = static_cast<std::int64_t>(d) * q;
            if (ALS.NDATA < p) {
                ERROR(14655, 1, 2);
                PUT2SI(">Number of parameters is ", 25, p, ".  Number of data values is ", 28, ALS.NDATA);
                PRTBLK(1);
                LINECT(1);
                skip_rest = true;
                continue;
            }
            // Only a warning, and the solution is still computed. For p = 42 the limit is 105 data
            // values, so 100 ordinal values bring the message.
            if (2.5f * static_cast<float>(p) > static_cast<float>(ALS.NDATA) && ALS.LEVELCD >= als::kOrdinal) {
                ERROR(14654, 1, 2);
                PUT2SI(">Number of parameters is ", 25, p, ".  Number of data values is ", 28, ALS.NDATA);
                PRTBLK(1);
                LINECT(1);
            }
            ALSINITC(ws, a, i);
            if (CMNGLB.GLBERRFL) return;
            std::int32_t status = 0;
            ALSITER(ws, a, i, status);
            if (CMNGLB.GLBERRFL) return;
            // Status 1 drops the fit measures and results of this dimensionality only; the loop
            // goes on to the next one.
            if (status == 1) continue;
            ALSFITMS(ws, a);
            if (CMNGLB.GLBERRFL) return;
            ALSRESLT(ws, a, i);
            if (CMNGLB.GLBERRFL) return;
        }
    }
    if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP && pass) OBPEND(ws);
}

}  // namespace

// Takes the real, integer and order blocks in turn and stops at the first refusal. The refused
// handle is set to 0 so that free_blocks releases just the blocks obtained.
void ALSALLOC(Workspace& ws, const AlsSizes& s) {
    ALS.REALBLK = ALS.INTBLK = ALS.ORDBLK = 0;
    bool failed = QNOMEM(ALS.REALBLK, 4, s.real, 4, ws);
    if (failed) ALS.REALBLK = 0;
    if (!failed) {
        failed = QNOMEM(ALS.INTBLK, 4, s.integer, 4, ws);
        if (failed) ALS.INTBLK = 0;
    }
    if (!failed) {
        failed = QNOMEM(ALS.ORDBLK, 4, s.order, 4, ws);
        if (failed) ALS.ORDBLK = 0;
    }
    if (failed) {
        free_blocks(s, ws);
        ERROR(14600, 1, 3);
        return;
    }
    std::memset(ws.cells_at(ALS.REALBLK, s.real), 0, static_cast<std::size_t>(s.real) * 4);
    std::memset(ws.cells_at(ALS.INTBLK, s.integer), 0, static_cast<std::size_t>(s.integer) * 4);
    std::memset(ws.cells_at(ALS.ORDBLK, s.order), 0, static_cast<std::size_t>(s.order) * 4);
    // Up to here ARR holds places counted from 1 within a block; adding the block's start less 1
    // makes them workspace places. Place 11 in a block starting at 501 becomes 511. The addition
    // is in place, so it may run only once for each layout.
    for (int k = A_DATAVAL; k <= A_GEMWRKC; ++k) ALS.ARR[k] += ALS.REALBLK - 1;
    for (int k = A_NOMCAT; k <= A_PARTIX; ++k) ALS.ARR[k] += ALS.INTBLK - 1;
    for (int k = A_DATAORD; k <= A_TIEPART; ++k) ALS.ARR[k] += ALS.ORDBLK - 1;
}

AlsArrays als_arrays(Workspace& ws) {
    AlsArrays a;
    // Each array as a view bounded by its own extent (an empty array by one
    // cell, which the block's spare cell covers).
    for (int k = A_DATAVAL; k <= A_GEMWRKC; ++k) a.r[k] = ws.view_r4(ALS.ARR[k], std::max(1, ALS.ARRN[k]));
    // One loop spans the integer and order blocks, so the A_ constants of the two must stay next
    // to each other.
    for (int k = A_NOMCAT; k <= A_TIEPART; ++k) a.i[k] = ws.view_i4(ALS.ARR[k], std::max(1, ALS.ARRN[k]));
    return a;
}

// drive returns early from many places; this wrapper gives every one of them the same clean-up.
void ALSDRIVE(Workspace& ws) {
    drive(ws);
    ALSCLEAN(ws);
}

void ALSCAL(Workspace& ws) {
    ALSMXINI();
    AlsSizes sizes;
    ALSPARSE(ws);
    if (!CMNGLB.GLBERRFL) ALSSETUP(ws, sizes);
    if (!CMNGLB.GLBERRFL) {
        memory_line(sizes);
        SHOMEM(ws);
        // A check-only run reports its memory need above but does not take the blocks.
        if (!CMNGLB.GLBSTOP) ALSALLOC(ws, sizes);
        bool opened = false;
        if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP) {
            WOPEN2();
            opened = true;
            if (CMNGLB.GLBERRFL) free_blocks(sizes, ws);
        }
        if (!CMNGLB.GLBERRFL) {
            std::int32_t chart = 0;
            XYBEG(ws, 1, chart);
            ALSDRIVE(ws);
            XYENDF(ws);
        }
        if (!CMNGLB.GLBSTOP) {
            free_blocks(sizes, ws);
            if (opened) WCLOS2();
        }
    }
    // The temporary files state: a failed run still closes every file.
    if (ALS.FILEUNIT != 0 || ALS.OUTUNIT != 0) ALSCLEAN(ws);
    if (ALS.MATRIXIN || ALS.MXBLK1N || ALS.MXBLK2N || ALS.MXBLK3N) ALSMXCLS(ws);
}
