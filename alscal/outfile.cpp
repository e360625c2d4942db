// ALSCAL results file (OUTFILE): its dictionary, defined once per run, and
// one record per row of each result matrix.
#include <algorithm>
#include <cstring>

#include "alscal/alscal.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/valuelabels.h"
#include "host/workfile.h"

namespace {

// Nine names of eight characters, padded with blanks, so entry i starts at byte 8 * (i - 1): DIM1
// is entry 4, at byte 24. ALSOUTVR also searches all nine for a clash with a split variable, even
// when the run defines fewer DIM variables.
const char kNames[] = "TYPE_   DIMENS_ MATNUM_ DIM1    DIM2    DIM3    DIM4    DIM5    DIM6    ";

// Dimension slots of the dictionary and of every record: the largest
// dimensionality of the run (a weighted model may raise DIMENS(1) to 2).
std::int32_t dim_slots() { return std::min(6, std::max(ALS.OPTMAXDM, ALS.MAXDIM)); }

// Saves the dictionary that ALSOUTVR built into the results file. SVDIC and DICTRU get their input
// partly through globals, so the file label, weight variable, current dictionary and three CMNFIL
// cells are set for the results file here and put back afterwards. No path returns before the
// restore.
void ALSOUTDC(Workspace& ws) {
    const std::int32_t f0 = CMNFIL.FIL0000, f8 = CMNFIL.FIL0008, f10c = CMNFIL.FIL010C, weight = CMNGLB.GLBWTVAR,
                       dict = CMNDIC.DICCURID;
    char label[64];
    std::memcpy(label, CMAFIL.AFILLABL, 64);
    CMNFIL.FIL0000 = -1;
    CMNFIL.FIL0008 = 0;
    std::memset(CMAFIL.AFILLABL, ' ', 64);
    std::memcpy(CMAFIL.AFILLABL, "ALSCAL results file", 19);
    CMNFIL.FIL010C = CMNINS.INS0018;
    CMNGLB.GLBWTVAR = 0;
    CMNDIC.DICCURID = ALS.OUTDICID;
    SVDIC(ALS.OUTUNIT, CMNINS.INS0018, 0, 0, ws);
    // The coordinates and weights are 32-bit reals: written as such.
    quav::output_single_positions(ALS.OUTUNIT, 4, dim_slots());
    DICTRU(0, ws);
    // Zero is what ALSOUTWR tests, so the dictionary goes out ahead of the first record and not
    // again.
    ALS.OUTDICID = 0;
    CMNDIC.DICCURID = dict;
    CMNGLB.GLBWTVAR = weight;
    CMNFIL.FIL010C = f10c;
    std::memcpy(CMAFIL.AFILLABL, label, 64);
    CMNFIL.FIL0008 = f8;
    CMNFIL.FIL0000 = f0;
}

}  // namespace

// Opens the results file and defines its variables in the order in which ALSOUTWR fills a record:
// three fixed ones, the dimension slots, then the split variables. DICCURID is switched between
// two dictionaries on the way, so each exit after the open puts the saved one back.
void ALSOUTVR(Workspace& ws) {
    const std::int32_t saved = CMNDIC.DICCURID;
    if (ALS.OPTOUTFL == 0 || CMNGLB.GLBSTOP) return;
    char info[8];
    FINFO2(ALS.OUTUNIT, info);
    CMNIO.IOCELLS[1] = 2;
    std::int32_t status = 0;
    FOPEN2(ALS.OUTUNIT, 2, status);
    if (status != 0) {
        FIOER1(ALS.OUTUNIT, status, 3);
        CMNDIC.DICCURID = saved;
        return;
    }
    FCLCHN(ws, ALS.OUTUNIT, status);
    if (status != 0) ERROR(status, 1, 3);
    if (CMNGLB.GLBERRFL) {
        CMNDIC.DICCURID = saved;
        return;
    }
    // With 2 dimension slots and 1 split variable, nf = 5 and nv = 6.
    const std::int32_t nf = dim_slots() + 3, nv = nf + CMNGLB.GLBNSPLT;
    // Starting from 0 makes the puts below build a new dictionary, whose id is then read back from
    // DICCURID into OUTDICID.
    CMNDIC.DICCURID = 0;
    CMNDIC.DICMSCOD = CMNDIC.DICLABPT = CMNDIC.DICNVLAB = 0;
    for (std::int32_t i = 1; i <= nf; ++i) {
        // TYPE_ is the one string, 8 bytes long; the others are numeric. The DIM variables, from i
        // = 4, get 2 decimals in their formats, and DIMENS_ and MATNUM_ get none.
        CMNDIC.DICVTYPE = i == 1 ? 8 : 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = i == 1 ? DIFENC(1, 8, 0) : i <= 3 ? DIFENC(5, 8, 0) : DIFENC(5, 8, 2);
        std::memcpy(CMADIC.ADICNAME, kNames + 8 * (i - 1), 8);
        CMNDIC.DICMSCOD = CMNDIC.DICLABPT = CMNDIC.DICNVLAB = 0;
        DICPUT(i, nv, ws);
    }
    ALS.OUTDICID = CMNDIC.DICCURID;
    // Value label references of the split variables, in the source dictionary and in the new one,
    // indexed from 1. If splits 1 and 2 share a reference, split 2 finds m = 1 and reuses
    // new_ref[1], so the label set is not copied twice.
    std::int32_t old_ref[9] = {}, new_ref[9] = {};
    for (std::int32_t i = nf + 1; i <= nv; ++i) {
        const std::int32_t j = i - nf;
        // The previous pass ended with the results dictionary current, so the source one must be
        // selected again before DICGET.
        CMNDIC.DICCURID = saved;
        DICGET(CMNGLB.GLBSPLVR[j], ws);
        old_ref[j] = CMNDIC.DICNVLAB;
        // A split variable named like a results variable would give the file two variables of one
        // name: it is reported and the remaining splits are not defined.
        if (IW8NDX(std::string_view(CMADIC.ADICNAME, 8), kNames, 9) != 0) {
            ERROR(14682, 1, 3);
            char line[44];
            std::memset(line, ' ', sizeof line);
            std::memcpy(line, "   The variable name in question is ", 36);
            std::memcpy(line + 36, CMADIC.ADICNAME, 8);
            if (!CMNGLB.GLB01EC) CHUPRC(line, 1, 44);
            PRTLNC(CMNGLB.GLBLSTUN, 0, line, 44);
            break;
        }
        if (CMNDIC.DICVTYPE >= 0 && CMNDIC.DICNVLAB != 0) {
            std::int32_t m = 0;
            if (QIMTC(CMNDIC.DICNVLAB, old_ref + 1, j - 1, m)) {
                CMNDIC.DICNVLAB = new_ref[m];
            } else {
                // The labels are fetched while the source dictionary is current and stored after
                // the switch to the results dictionary; the order of these three lines matters.
                VLBGDE(ws);
                CMNDIC.DICCURID = ALS.OUTDICID;
                VLBPDE(ws);
            }
        }
        new_ref[j] = CMNDIC.DICNVLAB;
        CMNDIC.DICCURID = ALS.OUTDICID;
        DICPUT(i, nv, ws);
    }
    CMNDIC.DICCURID = saved;
}

// Writes one row of the column-major matrix x, whose columns are ld apart, as one record. Rows and
// columns count from 1, and k is the number of columns x really has.
void ALSOUTWR(als::Real4In x, std::int32_t ld, std::int32_t row, std::int32_t k, const char* type, double matnum,
              Workspace& ws) {
    if (ALS.OUTUNIT <= 0) {
        ERROR(14679, 1, 3);
        return;
    }
    if (ld <= 0 || row <= 0 || row > ld || k <= 0 || k > 6) {
        ERROR(14680, 1, 3);
        return;
    }
    // OUTDICID is still set just before the first record: the listing then names the file and the
    // dictionary is written. An error there leaves the record unwritten.
    if (ALS.OUTDICID != 0) {
        if (CMNGLB.GLBLNLFT < 7) LINECT(0);
        LINECK(2);
        char line[80];
        std::memset(line, ' ', sizeof line);
        std::memcpy(line, "ALSCAL is writing OUTFILE results to file:", 42);
        if (!CMNGLB.GLB01EC) CHUPRC(line, 1, 42);
        PRTLNC(CMNGLB.GLBLSTUN, 2, line, 43);
        char info[8];
        FINFO2(ALS.OUTUNIT, info);
        std::memset(line, ' ', sizeof line);
        std::int32_t n = 0;
        FILFMT(CMNIO.IOFILTXT, 1, 255, line, 4, 77, n);
        PRTLCC(CMNGLB.GLBLSTUN, 1, line, n + 3);
        ALSOUTDC(ws);
        if (CMNGLB.GLBERRFL) return;
    }
    const std::int32_t D = dim_slots();
    const std::int32_t nv = D + 3 + CMNGLB.GLBNSPLT;
    std::vector<double> rec(static_cast<std::size_t>(nv));
    char t8[8];
    std::memset(t8, ' ', 8);
    std::memcpy(t8, type, std::min<std::size_t>(8, std::strlen(type)));
    // The eight characters of TYPE_ are copied as bytes into the first 8-byte slot, not converted
    // to a number.
    std::memcpy(&rec[0], t8, 8);
    rec[1] = ALS.NDIM;
    rec[2] = matnum;
    // Slots beyond k get the system-missing value. With D = 3, k = 2 and one split, rec[3] and
    // rec[4] hold the row, rec[5] is missing and rec[6] holds the split key.
    for (std::int32_t d = 1; d <= D; ++d)
        rec[static_cast<std::size_t>(2 + d)] = d <= k ? static_cast<double>(x[(row - 1) + static_cast<std::int64_t>(ld) * (d - 1)]) : CMNGLB.GLBSYSMS;
    for (std::int32_t j = 1; j <= CMNGLB.GLBNSPLT; ++j) rec[static_cast<std::size_t>(2 + D + j)] = CMNGLB.GLBSPKEY[j - 1];
    FBWRIT(ALS.OUTUNIT, rec.data(), nv, 8, CMNINS.INS0018);
}
