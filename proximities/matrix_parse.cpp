// The MATRIX subcommand, shared by PROXIMITIES and CLUSTER: IN(file or *),
// OUT(file or *) and NONE, with the message numbers and the class of a
// failed file reference passed in.
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/prxshared.h"

namespace {

// SYMLEN is clamped to 0..256 before the cast, because a negative length would become a huge
// size_t. A length of 300 gives the first 256 characters.
std::string token_text() {
    return std::string(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(0, std::min(CMNSYM.SYMLEN, 256))));
}

// The state of one pass over the subcommand. The cursor is this run's own copy, while mxin and
// mxout refer to the caller's flags and change as each keyword is handled.
struct Run {
    Workspace& ws;
    std::int32_t cursor;
    bool& mxin;
    bool& mxout;
    const prx::MatrixMessages& m;

    void next() { SSNXT1(ws, cursor); }
    void skip() { PRXSKIP(ws, cursor); }

    // Closes the input file, drops a dictionary read for it and clears the
    // input state.
    void forget_input() {
        // A unit is closed only when the input is not the active file, so IN(*) closes nothing.
        // Both tests must come before the fields are zeroed below.
        if (!CMNMTI.MTIACTIV && CMNMTI.MTIUNIT != 0) FICLOS(CMNMTI.MTIUNIT);
        if (CMNMTI.MTIDICID > 1) quav::drop_dictionary(CMNMTI.MTIDICID);
        CMNMTI.MTIUNIT = CMNMTI.MTIDICID = CMNMTI.MTINVARS = CMNMTI.MTINSPLT = CMNMTI.MTIROWTY = 0;
        CMNMTI.MTIACTIV = CMNMTI.MTI0064 = 0;
        mxin = false;
    }
    void forget_output() {
        if (!CMNMTX.MTXACTIV && CMNMTX.MTXUNIT != 0) FICLOS(CMNMTX.MTXUNIT);
        CMNMTX.MTXUNIT = 0;
        CMNMTX.MTXACTIV = 0;
        mxout = false;
    }

    // Handles the bracketed reference after IN. True leaves the parse where the caller's next()
    // moves on to the following keyword; false means the error is reported and the rest of the
    // subcommand skipped.
    bool in() {
        next();
        if (!quav::at_open()) {
            ERROR(m.in_no_open, 3, 3);
            skip();
            return false;
        }
        next();
        if (quav::at_delimiter(quav::tok::kStar)) {
            // The star takes the current dictionary as it stands: no unit is referenced or opened.
            CMNMTI.MTIACTIV = 1;
            CMNMTI.MTIDICID = CMNDIC.DICCURID;
            DICGNV(ws);
            CMNMTI.MTINVARS = CMNDIC.DICNVARS;
            DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws);
        } else {
            // The first failure is reported once; the working dictionary
            // stays current and a dictionary half read is dropped.
            const std::int32_t home = CMNDIC.DICCURID;
            // Copied before FILREF runs, so that the report for status 103 can still quote the
            // reference as written.
            const std::string written = token_text();
            std::int32_t status = 0;
            FILREF(CMNMTI.MTIUNIT, 1, 0, 9, status);
            if (status == 0) {
                DICGNV(ws);
                // Zeroed so that a nonzero id after SFDICR shows that a dictionary was made.
                CMNDIC.DICCURID = 0;
                CMNIO.IOCELLS[1] = 2;
                FIOPEN(CMNMTI.MTIUNIT, 1);
                FCLCHN(ws, CMNMTI.MTIUNIT, status);
            }
            std::int32_t values[5] = {};
            if (status == 0) {
                std::int32_t ok = 0;
                char header[81];
                std::memset(header, ' ', sizeof header);
                SFDICR(CMNMTI.MTIUNIT, 1, 1, 0, ok, values, header, status, ws);
                // Stored whatever the status, because forget_input finds the dictionary to drop
                // through MTIDICID.
                if (CMNDIC.DICCURID != 0 && CMNDIC.DICCURID != home) CMNMTI.MTIDICID = CMNDIC.DICCURID;
            }
            if (status == 0) {
                // The search and the count need the new dictionary to be current, so they come
                // before home is restored.
                DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws);
                DICGNV(ws);
                CMNMTI.MTINVARS = CMNDIC.DICNVARS;
                CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
                CMNMTI.MTINSPLT = 0;
            }
            CMNDIC.DICCURID = home;
            DICGNV(ws);
            if (status != 0) {
                quav::report(status, m.file_class, 3, status == 103 ? written : quav::unit_path(CMNMTI.MTIUNIT));
                forget_input();
                skip();
                return false;
            }
        }
        if (CMNMTI.MTIROWTY == 0) {
            ERROR(m.no_rowtype, 3, 3);
            forget_input();
            skip();
            return false;
        }
        if (!QMXSVM(ws)) {
            ERROR(m.not_matrix, 2, 3);
            forget_input();
            skip();
            return false;
        }
        next();
        if (!quav::at_close()) {
            ERROR(m.in_no_close, 3, 2);
            // A missing bracket does not stop the parse. The position goes back one, so that the
            // caller's next() reads this token again as a keyword.
            SSETPT(ws, cursor, CMNSYM.SYMPOS - 1);
        }
        mxin = true;
        return true;
    }

    // Mirrors in(), but no dictionary is involved: the unit is only referenced here, not opened.
    bool out() {
        next();
        if (!quav::at_open()) {
            ERROR(m.out_no_open, 3, -4);
            skip();
            return false;
        }
        next();
        if (quav::at_delimiter(quav::tok::kStar)) {
            CMNMTX.MTXACTIV = 1;
        } else {
            const std::string written = token_text();
            std::int32_t status = 0;
            FILREF(CMNMTX.MTXUNIT, 2, 0, 9, status);
            if (status != 0) {
                quav::report(status, m.file_class, 3, written);
                // Zeroed so that a later forget_output does not close a unit whose reference
                // failed.
                CMNMTX.MTXUNIT = 0;
                skip();
                return false;
            }
        }
        next();
        if (!quav::at_close()) {
            ERROR(m.out_no_close, 3, 2);
            SSETPT(ws, cursor, CMNSYM.SYMPOS - 1);
        }
        mxout = true;
        return true;
    }
};

}  // namespace

// in_given and out_given belong to the caller and outlast this call, so an IN in a second MATRIX
// subcommand is reported as repeated and replaces the first.
void PRXMATRX(Workspace& ws, std::int32_t cursor, bool& in_given, bool& out_given, bool& mxin, bool& mxout,
              const prx::MatrixMessages& m) {
    // QABMCH gives the place in this table counted from 1, so the order fixes the tests below: 1
    // is NONE, 2 is IN, 3 is OUT.
    static const char table[3][8] = {{'N', 'O', 'N', 'E', ' ', ' ', ' ', ' '},
                                     {'I', 'N', ' ', ' ', ' ', ' ', ' ', ' '},
                                     {'O', 'U', 'T', ' ', ' ', ' ', ' ', ' '}};
    Run r{ws, cursor, mxin, mxout, m};
    r.next();
    if (quav::at_equals()) r.next();
    if (quav::at_end_or_slash()) {
        if (m.empty_clears) {
            r.forget_input();
            r.forget_output();
        }
        return;
    }
    while (!quav::at_end_or_slash()) {
        std::int32_t k = 0;
        if (!QABMCH(CMASYM.ASYMTEXT, table, 3, k)) {
            ERROR(m.unknown, 3, 3);
            r.skip();
            return;
        }
        if (k == 1) {
            if (m.none_warns && (in_given || out_given)) ERROR(m.again, 3, 2);
            r.forget_input();
            r.forget_output();
            // NONE counts as both keywords: in NONE IN(*), the IN then gets the m.again message.
            if (m.none_warns) in_given = out_given = true;
        } else if (k == 2) {
            if (in_given) {
                ERROR(m.again, 3, 2);
                // The earlier input must be released first, or in() would overwrite its unit and
                // dictionary id and nothing could close them.
                r.forget_input();
            }
            // Set before the reference is read, so a failed IN still counts as given.
            in_given = true;
            if (!r.in()) return;
        } else {
            if (out_given) {
                ERROR(m.again, 3, 2);
                r.forget_output();
            }
            out_given = true;
            if (!r.out()) return;
        }
        r.next();
    }
}
