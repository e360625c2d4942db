// The ALSCAL data-source subcommands (VARIABLES, FILE, INPUT, OUTFILE) and
// the variable list; MATRIX and the matrix-format active file are in
// matrix_in.cpp.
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

// Words packed in fields of eight characters, so short ones need their padding blanks. ALSFILE
// tests the 1-based place of a word, so reordering them changes what each word sets.
const char kContents[] = "COLCONF ROWCONF CONFIG  SUBJWGHTSTIMWGHT";
const char kModes[] = "INITIAL FIXED   ";
const char kInput[] = "ROWS    COLUMNS ";

// The kind of proximities named by the matrix file's first value label of
// ROWTYPE_ (PROX): +1 dissimilarities, -1 similarities, 0 unknown.  Nothing
// in the run depends on it: only LEVEL=ORDINAL(SIMILAR) declares similarities.
std::int32_t proximity_kind(Workspace& ws) {
    DICGET(CMNMTI.MTIROWTY, ws);
    VLBGDE(ws);
    // A variable without value labels gives 0, unknown, before any read of the work file.
    if (CMNDIC.DICNVLAB <= 0) return 0;
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    blk::cell8 value = 0;
    char text[60];
    std::int32_t length = 0;
    VLBGNN(value, text, 60, length);
    // Only the first eight characters of the label are compared, so the longer words are matched
    // by their beginnings.
    const std::int32_t k = IW8NDX(std::string_view(text, 8), "DISSIMILSIMILARI", 2);
    return k == 1 ? 1 : k == 2 ? -1 : 0;
}

}  // namespace

// Only the place of the list is remembered here. ALSVARLS comes back to it once the matrix input,
// and with it the dictionary to look names up in, is settled. VARSPOS = 0 there means that the
// subcommand was not given.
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
    // ALSOUTFL makes the same test, so a clash of units is caught whichever subcommand comes
    // second. The test for a positive unit keeps two unset units from matching.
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
        // ROWCONF and CONFIG, words 2 and 3, share one cell and one error message.
        std::int32_t* cell = k == 1 ? &ALS.OPTCOLCF : k <= 3 ? &ALS.OPTCONF : k == 4 ? &ALS.OPTSUBJW : &ALS.OPTSTIMW;
        const std::int32_t form = k == 1 ? 14609 : k <= 3 ? 14610 : k == 4 ? 14611 : 14612;
        // A word without a mode counts as FIXED, so an unset cell starts at 2. CONFIG(INITIAL)
        // then goes from 0 to 2 to 1.
        if (*cell == 0) *cell = 2;
        next(ws, cursor);
        // The parentheses may be left out only after the last word. Any other word must be
        // followed by a mode in parentheses, or the form error is reported.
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

// Each failure picks its message and falls through to the single report at the end, while accepted
// forms return early. ROWS alone is accepted and leaves the row options as they were.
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
        // Set in advance, so that a bad count or a missing parenthesis needs no branch of its own.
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
                // The options are stored only once the closing parenthesis is seen, so a malformed
                // count leaves them unchanged.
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
                    // ACROSS after a row count gets its own message; anything else left over gets
                    // the general one.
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

// Runs after the subcommands have been read. It switches to the matrix file's dictionary if
// needed, then takes the variables either by default or from the remembered list.
void ALSVARLS(Workspace& ws, std::int32_t cursor, ParseState& st) {
    std::int32_t limit = 100;
    if (ALS.VARSPOS == 0) ALS.NOVARLST = 1;
    if (!ALS.MATRIXIN && ALS.NOVARLST) ERROR(17217, 2, 3);
    if (CMNGLB.GLBERRFL) return;
    if (ALS.MATRIXIN) {
        // A matrix file apart from the active file has its own dictionary and split variables. The
        // current ones are saved before the switch, and the matrix file's remain in force on
        // return.
        if (!CMNMTI.MTIACTIV) {
            ALS.SAVDICID = CMNDIC.DICCURID;
            CMNDIC.DICCURID = CMNMTI.MTIDICID;
            limit = std::min<std::int32_t>(CMNMTI.MTINVARS, 100);
            ALS.SAVNSPLT = 0;
            std::fill(std::begin(ALS.SAVSPLVR), std::end(ALS.SAVSPLVR), 0);
            if (CMNGLB.GLBNSPLT > 0) {
                ALS.SAVNSPLT = CMNGLB.GLBNSPLT;
                // The variables ahead of ROWTYPE_ are the split variables: with ROWTYPE_ third
                // there are 2, at positions 1 and 2.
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
            // Without a list, each variable after VARNAME_ is taken. With 12 variables and
            // VARNAME_ second, that gives 10, at positions 3 to 12.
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
    // Goes back to the place that ALSVARKW saved, so the names are looked up in the dictionary now
    // current.
    SSETPT(ws, cursor, ALS.VARSPOS);
    next_skip_eq(ws, cursor);
    PRVRLT(ws, cursor, false, 1, 11, 1, &ALS.VARLIST[1], limit, ALS.NVARS, st.list_error);
}

}  // namespace alsparse
