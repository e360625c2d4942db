// The MATRIX subcommand: IN(file) and OUT(file), "*" or no file for the
// working file, and NOPRINT.  The input is opened and its dictionary read
// here, so that the variable lists that follow are checked against it later.
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "reliability/matrix.h"
#include "reliability/parse.h"

namespace {

// Reads the MATRIX subcommand and sets up the matrix files in the shared CMNMTI, CMNMTX and REL
// blocks. RELMATRX loops over the keywords and hands each IN or OUT to file_part, which settles
// whether a named file or the working file is meant and calls the matching opener. Openers do not
// report errors themselves but pass a Failure back up, and RELMATRX reports it once and skips the
// rest of the subcommand. A named input makes its own dictionary current for a while, so the
// caller's dictionary has to be put back on every way out.
constexpr char kMatrixWords[] = "IN      OUT     NOPRINT ";

// Opens the named matrix input at the current token and reads its
// dictionary; 0 or a (message, class, severity) to report.
struct Failure {
    // A number of 0 means success, so an empty Failure is the normal return value.
    std::int32_t number = 0, cls = 3, severity = 3;
};

Failure open_named_input(Workspace& ws) {
    std::int32_t status = 0;
    FILREF(CMNMTI.MTIUNIT, 1, 1, 9, status);
    if (status != 0) return {status, 3, 3};
    char text8[8];
    FINFO2(CMNMTI.MTIUNIT, text8);
    if (CMNIO.IOCELLS[1] != 0) return {11992, 3, 3};
    const std::int32_t saved = CMNDIC.DICCURID;
    DICGNV(ws);
    // The current dictionary is cleared so that the file's own can be read in; each later return
    // first restores the saved one.
    CMNDIC.DICCURID = 0;
    CMNIO.IOCELLS[1] = 2;
    FOPEN2(CMNMTI.MTIUNIT, 1, status);
    if (status != 0) {
        CMNDIC.DICCURID = saved;
        return {11962, 3, -4};
    }
    FCLCHN(ws, CMNMTI.MTIUNIT, status);
    if (status != 0) {
        CMNDIC.DICCURID = saved;
        return {status, 3, 3};
    }
    std::int32_t ok = 0, values[5] = {};
    char header[81];
    SFDICR(CMNMTI.MTIUNIT, 1, 0, 0, ok, values, header, status, ws);
    if (status != 0 || !ok) {
        CMNDIC.DICCURID = saved;
        // A read can fail without a status, by ok staying 0; message 113 then stands in for the
        // missing number.
        return {status != 0 ? status : 113, 3, 3};
    }
    // ROWTYPE_ has to be looked up before the saved dictionary comes back, since the search is
    // meant for the file just read.
    DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws);
    CMNMTI.MTIDICID = CMNDIC.DICCURID;
    CMNDIC.DICCURID = saved;
    DICGNV(ws);
    REL.matrix_files.in_dictionary_read = true;
    if (CMNMTI.MTIROWTY == 0) return {11958, 2, 3};
    CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
    // The record holds one value per position: a string variable takes
    // several, so the count of variables would cut the record short.
    CMNMTI.MTINVARS = values[4];
    CMNMTI.MTINSPLT = 0;
    // ROWTYPE_ in first place needs no further check; with variables ahead of it, QMXSVM must
    // accept the layout.
    if (CMNMTI.MTIROWTY != 1 && !QMXSVM(ws)) return {11955, 3, 3};
    return {};
}

Failure use_working_input(Workspace& ws) {
    CMNMTI.MTIACTIV = 1;
    // The working file's dictionary is already the current one, so it is shared and nothing is
    // opened or restored.
    CMNMTI.MTIDICID = CMNDIC.DICCURID;
    DICGNV(ws);
    CMNMTI.MTINVARS = CMNDIC.DICNVARS;
    DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws);
    if (CMNMTI.MTIROWTY == 0) return {11954, 3, 3};
    return {};
}

Failure open_output(Workspace&, bool working) {
    std::int32_t status = 0;
    // A named output only has its file reference resolved here; just the working file is opened at
    // once.
    if (!working) {
        FILREF(CMNMTX.MTXUNIT, 2, 0, 9, status);
        if (status != 0) return {status, 3, 3};
        return {};
    }
    CMNMTX.MTXACTIV = 1;
    CMNMTX.MTXUNIT = CMNSYS.SYSWFILE;
    CMNMTX.MTX001C = CMNSYS.SYS012C;
    for (std::int32_t k = 1; k <= CMNIO.IONCELL; ++k) CMNIO.IOCELLS[k] = 0;
    CMNIO.IOCELLS[1] = 2;
    FOPEN2(CMNSYS.SYSWFILE, 2, status);
    if (status != 0) return {11964, 3, -4};
    return {};
}

// The file part of IN or OUT, from the token after the keyword: "(" file
// ")", "(*)" or nothing.
Failure file_part(Workspace& ws, std::int32_t cursor, bool input) {
    SSNXT1(ws, cursor);
    // Only a slash or the end right after the keyword counts as no file. In "IN OUT(*)" the word
    // OUT follows IN, so that is an error, not a bare IN.
    const bool bare = quav::at_slash() || quav::at_end();
    if (!bare) {
        if (!quav::at_open()) return {11953, 3, input ? 3 : -4};
        SSNXT1(ws, cursor);
    }
    const bool working = bare || quav::at_star() || quav::at_slash() || quav::at_end();
    Failure f;
    if (input) {
        REL.matrix_files.in_named = !working;
        f = working ? use_working_input(ws) : open_named_input(ws);
        REL.RELMATIN = 1;
    } else {
        REL.matrix_files.out_named = !working;
        f = open_output(ws, working);
        REL.RELMATOU = 1;
    }
    if (f.number != 0) return f;
    if (!bare && !quav::at_slash() && !quav::at_end()) {
        SSNXT1(ws, cursor);
        if (!quav::at_close()) {
            // A missing bracket is reported on the spot and not returned as a Failure, so the
            // keyword loop carries on from the current token.
            ERROR(11959, 3, 2);
            return {};
        }
    }
    // Steps over the closing bracket; after a bare keyword the slash or end must stay current,
    // because it stops the loop in RELMATRX.
    if (!quav::at_slash() && !quav::at_end()) SSNXT1(ws, cursor);
    return {};
}

}  // namespace

bool RELMATRX(Workspace& ws, std::int32_t cursor) {
    SSNXT1(ws, cursor);
    rel::skip_equals(ws, cursor);
    Failure f;
    if (quav::at_end() || quav::at_slash()) f = {11950, 3, 3};
    while (f.number == 0 && !quav::at_end() && !quav::at_slash()) {
        std::int32_t k = 0;
        if (!quav::at_name() || !QABMCH(CMASYM.ASYMTEXT, kMatrixWords, 3, k)) {
            f = {11951, 3, 3};
            break;
        }
        if (k == 1) {
            if (REL.RELMATIN) {
                ERROR(11952, 3, 2);
                // A repeated IN is reported, and the later one replaces the earlier. Only a named
                // file is closed here, as the working file does not belong to this subcommand; OUT
                // follows the same rule.
                if (REL.matrix_files.in_named && CMNMTI.MTIUNIT != 0) FICLOS(CMNMTI.MTIUNIT);
                CMNMTI.MTIUNIT = 0;
                CMNMTI.MTIACTIV = 0;
            }
            f = file_part(ws, cursor, true);
        } else if (k == 2) {
            if (REL.RELMATOU) {
                ERROR(11960, 3, 2);
                if (REL.matrix_files.out_named && CMNMTX.MTXUNIT != 0) FICLOS(CMNMTX.MTXUNIT);
                CMNMTX.MTXUNIT = 0;
                CMNMTX.MTXACTIV = 0;
            }
            f = file_part(ws, cursor, false);
        } else {
            // NOPRINT shares the switch of the NOSCALE option, which RELPARSE later turns into its
            // noscale result.
            rel::set_opt(rel::kNoScale);
            SSNXT1(ws, cursor);
        }
    }
    if (f.number == 0) return false;
    ERROR(f.number, f.cls, f.severity);
    // Moves to the slash or end that closes the subcommand, so that the caller resumes at the next
    // one after an error.
    rel::skip_subcommand(ws, cursor);
    return true;
}
