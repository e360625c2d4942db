// The ALSCAL data-source subcommands (VARIABLES, FILE, INPUT, OUTFILE,
// MATRIX), the matrix-format active file and the variable list.
#include <algorithm>
#include <cstring>
#include <string>

#include "alscal/alscal.h"
#include "alscal/alsparse.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/varlist.h"
#include "host/workfile.h"

namespace alsparse {

namespace {

const char kContents[] = "COLCONF ROWCONF CONFIG  SUBJWGHTSTIMWGHT";
const char kModes[] = "INITIAL FIXED   ";
const char kInput[] = "ROWS    COLUMNS ";
const char kMatrix[] = "NONE    IN      OUT     ";

// Closes a matrix file named in this command (not the working file).
void close_matrix_output() {
    if (!CMNMTX.MTXACTIV && CMNMTX.MTXUNIT > 0) FICLOS(CMNMTX.MTXUNIT);
    CMNMTX.MTXUNIT = 0;
}
void close_matrix_input() {
    if (!CMNMTI.MTIACTIV && CMNMTI.MTIUNIT > 0) FICLOS(CMNMTI.MTIUNIT);
    CMNMTI.MTIUNIT = 0;
}

// Drops the dictionary read from a matrix file that the command refused.
void drop_matrix_input(Workspace& ws) {
    if (!CMNMTI.MTIACTIV && CMNMTI.MTIDICID != 0 && CMNMTI.MTIDICID != CMNDIC.DICCURID) {
        const std::int32_t keep = CMNDIC.DICCURID;
        CMNDIC.DICCURID = CMNMTI.MTIDICID;
        DICTRU(0, ws);
        CMNDIC.DICCURID = keep;
        quav::drop_dictionary(CMNMTI.MTIDICID);
    }
    close_matrix_input();
    CMNMTI.MTIDICID = 0;
    CMNMTI.MTIACTIV = 0;
}

// The kind of proximities named by the matrix file's first value label of
// ROWTYPE_ (PROX): +1 dissimilarities, -1 similarities, 0 unknown.  Nothing
// in the run depends on it: only LEVEL=ORDINAL(SIMILAR) declares similarities.
std::int32_t proximity_kind(Workspace& ws) {
    DICGET(CMNMTI.MTIROWTY, ws);
    VLBGDE(ws);
    if (CMNDIC.DICNVLAB <= 0) return 0;
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    blk::cell8 value = 0;
    char text[60];
    std::int32_t length = 0;
    VLBGNN(value, text, 60, length);
    const std::int32_t k = IW8NDX(std::string_view(text, 8), "DISSIMILSIMILARI", 2);
    return k == 1 ? 1 : k == 2 ? -1 : 0;
}

}  // namespace

void ALSVARKW(Workspace& ws, std::int32_t cursor) {
    ALS.VARSPOS = CMNSYM.SYMPOS;
    ALS.NOVARLST = 0;
    next_skip_eq(ws, cursor);
    if (quav::at_end_or_slash())
        ALS.NOVARLST = 1;
    else
        skip_subcommand(ws, cursor);
}

void ALSFILE(Workspace& ws, std::int32_t cursor) {
    next_skip_eq(ws, cursor);
    std::int32_t status = 0;
    FILREF(ALS.FILEUNIT, 2, 0, 9, status);
    if (status != 0) {
        ERROR(status, 3, 3);
        skip_subcommand(ws, cursor);
        return;
    }
    if (ALS.FILEUNIT > 0 && ALS.FILEUNIT == ALS.OUTUNIT) {
        ERROR(14665, 3, 3);
        skip_subcommand(ws, cursor);
        return;
    }
    ALS.FILEGIVN = 1;
    next_skip_eq(ws, cursor);
    while (!quav::at_end_or_slash()) {
        const std::int32_t k = lookup(kContents, 5);
        if (k == 0) {
            ERROR(14607, 3, 3);
            skip_subcommand(ws, cursor);
            return;
        }
        std::int32_t* cell = k == 1 ? &ALS.OPTCOLCF : k <= 3 ? &ALS.OPTCONF : k == 4 ? &ALS.OPTSUBJW : &ALS.OPTSTIMW;
        const std::int32_t form = k == 1 ? 14609 : k <= 3 ? 14610 : k == 4 ? 14611 : 14612;
        if (*cell == 0) *cell = 2;
        next(ws, cursor);
        if (quav::at_end_or_slash()) return;
        bool ok = quav::at_open();
        if (ok) {
            next(ws, cursor);
            const std::int32_t mode = lookup(kModes, 2);
            if (mode == 1) *cell = 1;
            ok = mode != 0;
            if (ok) {
                next(ws, cursor);
                ok = quav::at_close();
            }
        }
        if (!ok) {
            ERROR(form, 3, 3);
            skip_subcommand(ws, cursor);
            return;
        }
        next_skip_eq(ws, cursor);
    }
}

void ALSINPUT(Workspace& ws, std::int32_t cursor) {
    next_skip_eq(ws, cursor);
    if (quav::at_end_or_slash()) return;
    const std::int32_t k = lookup(kInput, 2);
    std::int32_t message = 0;
    if (k == 0) {
        message = 14613;
    } else if (k == 2) {
        message = 14614;
    } else {
        next(ws, cursor);
        if (quav::at_end_or_slash()) return;
        message = 14616;
        if (quav::at_open()) {
            next(ws, cursor);
            std::int32_t n = 0;
            bool rows_n = false, ok = false;
            if (quav::at_name() && IABNDX(token(), "ALL     ", 1) == 1) {
                ok = true;
            } else if (whole(n) && n > 0 && n <= kLargestCount) {
                ok = rows_n = true;
            }
            if (ok) {
                next(ws, cursor);
                if (quav::at_close()) {
                    if (rows_n) {
                        ALS.OPTROWS = als::kRowsGiven;
                        ALS.OPTNROWS = n;
                    } else {
                        ALS.OPTROWS = als::kRowsAllCases;
                        ALS.OPTNROWS = 0;
                    }
                    next(ws, cursor);
                    if (quav::at_end_or_slash()) return;
                    message = (rows_n && quav::at_name() && IABNDX(token(), "ACROSS  ", 1) == 1) ? 14615 : 14616;
                }
            }
        }
    }
    ERROR(message, 3, 2);
    skip_subcommand(ws, cursor);
}

void ALSOUTFL(Workspace& ws, std::int32_t cursor) {
    next_skip_eq(ws, cursor);
    std::int32_t status = 0;
    FILREF(ALS.OUTUNIT, 2, 0, 9, status);
    if (status != 0) {
        ERROR(status, 3, 3);
        skip_subcommand(ws, cursor);
        return;
    }
    if (ALS.OUTUNIT > 0 && ALS.OUTUNIT == ALS.FILEUNIT) {
        ERROR(14665, 3, 3);
        skip_subcommand(ws, cursor);
        return;
    }
    ALS.OPTOUTFL = 1;
    next(ws, cursor);
    if (!quav::at_end_or_slash()) {
        ERROR(14646, 3, 3);
        skip_subcommand(ws, cursor);
    }
}

void ALSMATRX(Workspace& ws, std::int32_t cursor, ParseState& st) {
    next_skip_eq(ws, cursor);
    if (quav::at_end_or_slash()) {
        ALS.MATRIXIN = 0;
        ALS.MATRXOUT = 0;
        return;
    }
    for (;;) {
        std::int32_t k = 0;
        if (!quav::at_name() || !QABMCH(token(), kMatrix, 3, k)) {
            ERROR(17204, 3, 3);
            skip_subcommand(ws, cursor);
            return;
        }
        if (k == 1) {
            if (st.in_given || st.out_given) {
                close_matrix_output();
                drop_matrix_input(ws);
                ERROR(17205, 3, 2);
            }
            st.in_given = st.out_given = true;
            ALS.MATRIXIN = 0;
            ALS.MATRXOUT = 0;
        } else if (k == 2) {
            if (st.in_given) {
                drop_matrix_input(ws);
                ERROR(17205, 3, 2);
            }
            st.in_given = true;
            next(ws, cursor);
            if (!quav::at_open()) {
                ERROR(17206, 3, 3);
                skip_subcommand(ws, cursor);
                return;
            }
            next(ws, cursor);
            std::int32_t status = 0;
            if (quav::at_star()) {
                CMNMTI.MTIACTIV = 1;
                CMNMTI.MTIDICID = CMNDIC.DICCURID;
                DICGNV(ws);
                CMNMTI.MTINVARS = CMNDIC.DICNVARS;
                std::int32_t ix = 0;
                CMNMTI.MTIROWTY = DICSCH(ix, "ROWTYPE_", ws);
            } else {
                CMNMTI.MTIACTIV = 0;
                FILREF(CMNMTI.MTIUNIT, 1, 0, 9, status);
                if (status == 0) {
                    const std::int32_t home = CMNDIC.DICCURID;
                    DICGNV(ws);
                    CMNDIC.DICCURID = 0;
                    CMNIO.IOCELLS[1] = 2;
                    FOPEN2(CMNMTI.MTIUNIT, 1, status);
                    if (status == 0) {
                        std::int32_t ok = 0;
                        std::int32_t values[5] = {};
                        char header[81];
                        std::memset(header, ' ', sizeof header);
                        std::int32_t st2 = 0;
                        SFDICR(CMNMTI.MTIUNIT, 1, 1, 0, ok, values, header, st2, ws);
                        if (CMNDIC.DICCURID != 0 && CMNDIC.DICCURID != home) CMNMTI.MTIDICID = CMNDIC.DICCURID;
                        if (st2 != 0) {
                            status = st2;
                        } else {
                            std::int32_t ix = 0;
                            CMNMTI.MTIROWTY = DICSCH(ix, "ROWTYPE_", ws);
                            CMNMTI.MTIDICID = CMNDIC.DICCURID;
                            CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
                            CMNMTI.MTINVARS = values[4];
                            CMNMTI.MTINSPLT = 0;
                        }
                    }
                    CMNDIC.DICCURID = home;
                    DICGNV(ws);
                }
            }
            if (status != 0) {
                ERROR(status, 3, 3);
                drop_matrix_input(ws);
                skip_subcommand(ws, cursor);
                return;
            }
            if (CMNMTI.MTIROWTY == 0) {
                ERROR(17207, 3, 3);
                drop_matrix_input(ws);
                skip_subcommand(ws, cursor);
                return;
            }
            if (CMNGLB.GLBNSPLT > 0 && !QMXSVM(ws)) {
                ERROR(17215, 2, 3);
                drop_matrix_input(ws);
                skip_subcommand(ws, cursor);
                return;
            }
            next(ws, cursor);
            if (!quav::at_close()) {
                ERROR(17210, 3, 2);
                skip_subcommand(ws, cursor);
                ALS.MATRIXIN = 1;
                return;
            }
            ALS.MATRIXIN = 1;
        } else {
            if (st.out_given) {
                close_matrix_output();
                ERROR(17299, 3, 2);
            }
            st.out_given = true;
            next(ws, cursor);
            if (!quav::at_open()) {
                ERROR(17299, 3, -4);
                skip_subcommand(ws, cursor);
                return;
            }
            next(ws, cursor);
            if (quav::at_star()) {
                CMNMTX.MTXACTIV = 1;
            } else {
                std::int32_t status = 0;
                FILREF(CMNMTX.MTXUNIT, 2, 0, 9, status);
                if (status != 0) {
                    ERROR(status, 3, 3);
                    skip_subcommand(ws, cursor);
                    return;
                }
            }
            next(ws, cursor);
            if (!quav::at_close()) {
                ERROR(17299, 3, 2);
                skip_subcommand(ws, cursor);
                ALS.MATRXOUT = 1;
                return;
            }
            ALS.MATRXOUT = 1;
        }
        next_skip_eq(ws, cursor);
        if (quav::at_end_or_slash()) return;
    }
}

void ALSMXACT(Workspace& ws) {
    if (ALS.MATRIXIN) return;
    std::int32_t a = 0, b = 0;
    DICSCH(a, "ROWTYPE_", ws);
    DICSCH(b, "VARNAME_", ws);
    if (a > 0 && b > 0) {
        ALS.MATRIXIN = 1;
        CMNMTI.MTIACTIV = 1;
        CMNMTI.MTIDICID = CMNDIC.DICCURID;
        DICGNV(ws);
        CMNMTI.MTINVARS = CMNDIC.DICNVARS;
        CMNMTI.MTIROWTY = a;
    }
}

void ALSVARLS(Workspace& ws, std::int32_t cursor, ParseState& st) {
    std::int32_t limit = 100;
    if (ALS.VARSPOS == 0) ALS.NOVARLST = 1;
    if (!ALS.MATRIXIN && ALS.NOVARLST) ERROR(17217, 2, 3);
    if (CMNGLB.GLBERRFL) return;
    if (ALS.MATRIXIN) {
        if (!CMNMTI.MTIACTIV) {
            ALS.SAVDICID = CMNDIC.DICCURID;
            CMNDIC.DICCURID = CMNMTI.MTIDICID;
            limit = std::min<std::int32_t>(CMNMTI.MTINVARS, 100);
            ALS.SAVNSPLT = 0;
            std::fill(std::begin(ALS.SAVSPLVR), std::end(ALS.SAVSPLVR), 0);
            if (CMNGLB.GLBNSPLT > 0) {
                ALS.SAVNSPLT = CMNGLB.GLBNSPLT;
                CMNGLB.GLBNSPLT = CMNMTI.MTIROWTY - 1;
                for (int k = 1; k <= 8; ++k) {
                    ALS.SAVSPLVR[k] = k <= ALS.SAVNSPLT ? CMNGLB.GLBSPLVR[k] : 0;
                    CMNGLB.GLBSPLVR[k] = k <= CMNGLB.GLBNSPLT ? k : 0;
                }
            }
        }
        (void)proximity_kind(ws);
        std::int32_t ix = 0;
        ALS.VNAMEVAR = DICSCH(ix, "VARNAME_", ws);
        if (ALS.VNAMEVAR == 0) ERROR(17211, 2, 3);
        if (CMNGLB.GLBERRFL) return;
        if (ALS.NOVARLST) {
            ALS.NVARS = CMNMTI.MTINVARS - ALS.VNAMEVAR;
            if (ALS.NVARS > 100) {
                ERROR(17216, 2, 3);
                ALS.NVARS = 0;
                return;
            }
            for (std::int32_t k = 1; k <= ALS.NVARS; ++k) ALS.VARLIST[k] = ALS.VNAMEVAR + k;
            return;
        }
    }
    SSETPT(ws, cursor, ALS.VARSPOS);
    next_skip_eq(ws, cursor);
    PRVRLT(ws, cursor, false, 1, 11, 1, &ALS.VARLIST[1], limit, ALS.NVARS, st.list_error);
}

}  // namespace alsparse
