// ALSCAL FILE=: a results file of an earlier run, opened and checked once
// per run, and read record kind by record kind for start or fixed values.
#include <algorithm>
#include <cstring>
#include <string>

#include "alscal/alscal.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/printline.h"
#include "host/workfile.h"

namespace {

// The place of a three-letter code is its kind number: CON 1, COL 2, SUB 3, STI 4, ROW 5, FLA 6,
// GEM 7. ALSFILVL compares these numbers to judge the order of records, so the sequence matters.
const char kKinds[] = "CONCOLSUBSTIROWFLAGEM";
// TYPE_ is at index 0, so FILEVARS[d] is the variable of dimension d.
const char* const kVarNames[7] = {"TYPE_", "DIM1", "DIM2", "DIM3", "DIM4", "DIM5", "DIM6"};

// Reads the file's dictionary and keeps its counts only on status 0. It leaves that dictionary
// current, so callers must restore their own. With first false it serves ALSFILVL after a rewind,
// to get past the dictionary to the records.
void ALSFDICR(bool first, char* header, std::int32_t& status, Workspace& ws) {
    CMNDIC.DICCURID = ALS.FILEDIC;
    std::int32_t ok = 0, values[5] = {};
    SFDICR(ALS.FILEUNIT, first ? 1 : 0, 1, 0, ok, values, header, status, ws);
    if (status == 0) {
        ALS.FILENVAR = values[0];
        ALS.FILENCAS = values[1];
        ALS.FILEINF3 = values[2];
        ALS.FILEINF4 = values[3];
        ALS.FILERECL = values[4];
        ALS.FILEDIC = CMNDIC.DICCURID;
    }
}

void print(std::string_view text, std::int32_t spacing) {
    quav::PrintLine line;
    line.put(1, text);
    line.print(spacing, static_cast<std::int32_t>(text.size()));
}

}  // namespace

// Called by drive once, ahead of the first group. It leaves FILEVARS, FILEDIMS and FILEBUF ready
// for ALSFILVL. On an error the unit and dictionary stay as they are, for ALSCLEAN to release.
void ALSFILRD(Workspace& ws) {
    const std::int32_t keep = CMNDIC.DICCURID;
    if (ALS.FILEGIVN == 0) return;
    ALS.FILEDIMS = 0;
    if (CMNGLB.GLBLNLFT < 7) LINECT(0);
    LINECK(3);
    print("ALSCAL will read initial and/or fixed values from file:", 2);
    char info[8];
    FINFO2(ALS.FILEUNIT, info);
    char line[80];
    std::memset(line, ' ', sizeof line);
    std::int32_t length = 0;
    FILFMT(CMNIO.IOFILTXT, 1, 255, line, 4, 77, length);
    PRTLCC(CMNGLB.GLBLSTUN, 1, line, length + 3);
    std::int32_t opened = 0, status = 0;
    SFOPRD(ALS.FILEUNIT, opened, status);
    if (status != 0) {
        ERROR(status, 1, 3);
        CMNDIC.DICCURID = keep;
        return;
    }
    if (!opened) {
        ERROR(14671, 1, 3);
        CMNDIC.DICCURID = keep;
        return;
    }
    // The 81 characters are 9 and 8 that are printed after "Created", then 64 of label starting at
    // offset 17.
    char header[81];
    std::memset(header, ' ', sizeof header);
    ALS.FILEDIC = 0;
    ALSFDICR(true, header, status, ws);
    CMNDIC.DICCURID = keep;
    if (status != 0) {
        ERROR(status, 1, 3);
        return;
    }
    ALS.FILEKIND = 0;
    quav::PrintLine label;
    label.put(4, "Label: ");
    label.put(11, std::string_view(header + 17, 64));
    label.print(1, 74);
    quav::PrintLine created;
    created.put(4, "Created");
    created.put(12, std::string_view(header, 9));
    created.put(22, std::string_view(header + 9, 8));
    created.integer(33, ALS.FILENVAR, 5);
    created.put(39, "Variables");
    if (ALS.FILENCAS >= 0) {
        created.integer(48, ALS.FILENCAS, 10);
        created.put(59, "Cases");
    }
    // The printed length ends with the last word placed: "Cases" ends in column 63, "Variables" in
    // column 47. A negative case count is left out.
    created.print(1, ALS.FILENCAS >= 0 ? 63 : 47);
    LINECT(2);
    // TYPE_ and one variable per dimension are needed, so 3 dimensions call for at least 4
    // variables.
    if (ALS.FILENVAR <= ALS.NDIM) {
        ERROR(14672, 1, 3);
        return;
    }
    CMNDIC.DICCURID = ALS.FILEDIC;
    for (std::int32_t k = 1; k <= ALS.NDIM + 1; ++k) {
        std::int32_t ix = 0;
        DICSCH(ix, kVarNames[k - 1], ws);
        if (ix == 0) {
            ERROR(14672, 1, 3);
            break;
        }
        // TYPE_ must be a string of at most 8 characters, as ALSFILVL copies it from a single
        // 8-byte cell; the dimensions must be numeric.
        const bool ok = k == 1 ? (CMNDIC.DICVTYPE >= 1 && CMNDIC.DICVTYPE <= 8) : CMNDIC.DICVTYPE == 0;
        if (!ok) {
            ERROR(14673, 1, 3);
            break;
        }
        ALS.FILEVARS[k - 1] = ix;
    }
    if (!CMNGLB.GLBERRFL) {
        std::int32_t ix = 0;
        // DIMENS_ is optional. FILEDIMS stays 0 without it, and ALSFILVL then takes records
        // whatever their dimensionality.
        if (DICSCH(ix, "DIMENS_", ws) > 0 && CMNDIC.DICVTYPE == 0) ALS.FILEDIMS = ix;
    }
    CMNDIC.DICCURID = keep;
    if (CMNGLB.GLBERRFL) return;
    if (QNOMEM(ALS.FILEBUF, 8, std::max(1, ALS.FILERECL), 8, ws)) {
        ALS.FILEBUF = 0;
        ERROR(14674, 1, 3);
    }
}

// Fills rows first to last of an array stored by columns, ld rows to a column, from consecutive
// records of one kind. Reading goes on from where the previous call stopped. While first_read is
// true the file may be rewound once to find an earlier kind; every exit sets it to false.
void ALSFILVL(als::Real4 array, std::int32_t ld, std::int32_t first, std::int32_t last, std::int32_t ndims,
              const char* type, bool& first_read, Workspace& ws) {
    const std::int32_t keep = CMNDIC.DICCURID;
    auto done = [&] {
        first_read = false;
        CMNDIC.DICCURID = keep;
    };
    if (ALS.FILEUNIT <= 0 || ALS.FILEBUF == 0) {
        ERROR(14675, 1, 3);
        return done();
    }
    std::int32_t K = IWDNDX(std::string_view(type, 3), kKinds, 3, 3, 5);
    // ROW counts as CON, both here and for each record read, so either may supply the rows asked
    // for.
    if (K == 5) K = 1;
    if (ld < 1 || first < 1 || first > last || last > ld || ndims < 1 || ndims > 6 || K == 0) {
        ERROR(14676, 1, 3);
        return done();
    }
    // Mode -1 means nothing usable has been met and a rewind is still allowed, 0 means searching
    // with no rewind left, and 1 means inside the run of wanted records.
    std::int32_t mode = first_read ? -1 : 0;
    const quav::View<double> rec = ws.view_r8(ALS.FILEBUF, std::max(1, ALS.FILERECL));
    std::int32_t row = first;
    bool failed = false;
    while (row <= last && !failed) {
        std::int32_t status = 0;
        FBREAD(ALS.FILEUNIT, rec.data(), ALS.FILERECL, 8, ALS.FILEINF4 != 0 ? 1 : 0, status);
        if (status == 1) {
            // With FILEKIND at 0 no kind has been noted since the file was opened or rewound, so
            // going back to the start would find nothing new.
            if (ALS.FILEKIND == 0 || mode != -1) {
                failed = true;
                break;
            }
            FRWIND(ALS.FILEUNIT);
            char header[81];
            ALSFDICR(false, header, status, ws);
            if (status != 0) {
                ERROR(status, 1, 3);
                return done();
            }
            ALS.FILEKIND = 0;
            mode = 0;
            continue;
        }
        char t8[8];
        std::memcpy(t8, &rec[ALS.FILEVARS[0] - 1], 8);
        char t3[3] = {t8[0], t8[1], t8[2]};
        CHUPRC(t3, 1, 3);
        std::int32_t kind = IWDNDX(std::string_view(t3, 3), kKinds, 3, 3, 7);
        if (kind == 5) kind = 1;
        if (kind == 0) {
            ERROR(14677, 1, 3);
            char line[31];
            std::memcpy(line, "   Value of TYPE_ is \"", 22);
            std::memcpy(line + 22, t8, 8);
            line[30] = '"';
            if (!CMNGLB.GLB01EC) CHUPRC(line, 1, 31);
            PRTLNC(CMNGLB.GLBLSTUN, 0, line, 31);
            return done();
        }
        // A file with DIMENS_ gives each dimensionality its own records.
        const bool other_set = ALS.FILEDIMS > 0 && rec[ALS.FILEDIMS - 1] != static_cast<double>(ALS.NDIM);
        if (kind == K && !other_set) {
            mode = 1;
            ALS.FILEKIND = K;
            for (std::int32_t d = 1; d <= ndims; ++d) {
                const double v = rec[ALS.FILEVARS[d] - 1];
                // With ld = 10, row 3 of dimension 2 goes to element 2 + 10 = 12. A system-missing
                // value is stored as 0.
                array[(row - 1) + static_cast<std::int64_t>(ld) * (d - 1)] = v == CMNGLB.GLBSYSMS ? 0.0f : static_cast<float>(v);
            }
            ++row;
            continue;
        }
        // Such records are passed over before the wanted run begins, but inside it they mean that
        // it ended short.
        if (kind == 6 || kind == 7 || other_set) {
            if (mode == 1 && !other_set) failed = true;
            if (mode == 1 && other_set) failed = true;
            continue;
        }
        if (mode == 1) {
            failed = true;
        } else if (kind > K) {
            // A later kind may be skipped only before the rewind. If kind 3 is wanted and the last
            // call ended on kind 4, the remaining records of kind 4 are read to the end of the
            // file, and the search starts again from the top.
            if (!(mode == -1 && ALS.FILEKIND != 0 && kind >= ALS.FILEKIND)) failed = true;
            else ALS.FILEKIND = kind;
        } else {
            // Earlier kinds are skipped while they keep ascending. In a search for kind 4, the
            // sequence 1, 3, 2 fails at the 2.
            if (kind < ALS.FILEKIND && mode != -1) {
                failed = true;
            } else {
                mode = 0;
                ALS.FILEKIND = kind;
            }
        }
    }
    if (failed) {
        ERROR(14678, 1, 3);
        // The longest text, the one naming both CON and ROW, comes to exactly 64 characters.
        char line[64];
        std::memset(line, ' ', sizeof line);
        std::string s = std::string("   Required type is \"") + std::string(type, 3);
        if (K == 1) s += "\" or \"ROW";
        s += "\"";
        char num[6];
        std::memset(num, ' ', 5);
        ENCDIC(last - first + 1, num, 1, 5);
        s += std::string(num, 5) + " sets needed,";
        // row is the next one to be filled, so row - first is the number stored: for rows 1 to 10,
        // stopping with row at 8 reports 10 needed and 7 found.
        ENCDIC(row - first, num, 1, 5);
        s += std::string(num, 5) + " found.";
        std::memcpy(line, s.data(), std::min<std::size_t>(s.size(), 64));
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(s.size(), 64));
        if (!CMNGLB.GLB01EC) CHUPRC(line, 1, n);
        PRTLNC(CMNGLB.GLBLSTUN, 0, line, n);
    }
    done();
}
