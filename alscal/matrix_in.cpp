// ALSCAL's matrix materials: the MATRIX subcommand and the matrix-format
// active file (the parse part), the reader opened in setup, the scan that
// counts the matrices and their rows, the reader of one group's matrix, and
// the matrix part of the release step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/alsparse.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace alsparse {

namespace {

// The order of these eight-character keywords matters: ALSMATRX branches on the position k that
// QABMCH finds, 1 for NONE, 2 for IN, and its last branch takes OUT.
const char kMatrix[] = "NONE    IN      OUT     ";

// Closes a matrix file named in this command (not the working file).
void close_matrix_output() {
    // The unit is zeroed even when nothing was closed, so a second call finds no unit and does not
    // close it twice.
    if (!CMNMTX.MTXACTIV && CMNMTX.MTXUNIT > 0) FICLOS(CMNMTX.MTXUNIT);
    CMNMTX.MTXUNIT = 0;
}
void close_matrix_input() {
    if (!CMNMTI.MTIACTIV && CMNMTI.MTIUNIT > 0) FICLOS(CMNMTI.MTIUNIT);
    CMNMTI.MTIUNIT = 0;
}

// Drops the dictionary read from a matrix file that the command refused.
void drop_matrix_input(Workspace& ws) {
    // The working dictionary must survive a refusal, so nothing is dropped for IN(*), when no
    // dictionary was recorded, or when the recorded one is current.
    if (!CMNMTI.MTIACTIV && CMNMTI.MTIDICID != 0 && CMNMTI.MTIDICID != CMNDIC.DICCURID) {
        // DICTRU is given no dictionary number, so the refused dictionary is made current for the
        // call and the caller's is put back before the drop.
        const std::int32_t keep = CMNDIC.DICCURID;
        CMNDIC.DICCURID = CMNMTI.MTIDICID;
        DICTRU(0, ws);
        CMNDIC.DICCURID = keep;
        quav::drop_dictionary(CMNMTI.MTIDICID);
    }
    // The close tests MTIACTIV, so it has to come before that flag is cleared below.
    close_matrix_input();
    CMNMTI.MTIDICID = 0;
    CMNMTI.MTIACTIV = 0;
}

}  // namespace

void ALSMATRX(Workspace& ws, std::int32_t cursor, ParseState& st) {
    next_skip_eq(ws, cursor);
    // A subcommand without items acts like NONE on the two switches but leaves st alone, so it
    // does not count as a given item.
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
            // NONE contradicts an earlier IN or OUT, so whatever they opened is released before
            // both switches are cleared.
            if (st.in_given || st.out_given) {
                close_matrix_output();
                drop_matrix_input(ws);
                ERROR(17205, 3, 2);
            }
            // NONE counts as both items, so an IN or OUT after it is reported as a repeat.
            st.in_given = st.out_given = true;
            ALS.MATRIXIN = 0;
            ALS.MATRXOUT = 0;
        } else if (k == 2) {
            // The earlier input is released first, because its unit and dictionary number are
            // about to be overwritten and could not be found again.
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
            // The star means the working file: its current dictionary is used as it stands, and no
            // unit is opened.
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
                    // The matrix file gets a dictionary of its own. The current number is kept in
                    // home, set to 0 for the read, and restored below whether the open and the
                    // read succeed or fail.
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
                        // The number is recorded before the status is looked at, so that a
                        // dictionary left by a failed read can still be dropped by
                        // drop_matrix_input.
                        if (CMNDIC.DICCURID != 0 && CMNDIC.DICCURID != home) CMNMTI.MTIDICID = CMNDIC.DICCURID;
                        if (st2 != 0) {
                            status = st2;
                        } else {
                            std::int32_t ix = 0;
                            // The search has to run while the new dictionary is current, before
                            // home is restored. A result of 0 means there is no ROWTYPE_ and is
                            // refused below.
                            CMNMTI.MTIROWTY = DICSCH(ix, "ROWTYPE_", ws);
                            CMNMTI.MTIDICID = CMNDIC.DICCURID;
                            CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
                            // This count later sizes the row buffer in ALSMXOPN and the length of
                            // each full row read in ALSRDMTX.
                            CMNMTI.MTINVARS = values[4];
                            CMNMTI.MTINSPLT = 0;
                        }
                    }
                    CMNDIC.DICCURID = home;
                    DICGNV(ws);
                }
            }
            // Failures of the file reference, the open and the dictionary read all meet here,
            // after the home dictionary is current again.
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
            // With split variables in force the input must also pass QMXSVM; otherwise it is
            // released like any other refused input.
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
                // A missing closing parenthesis does not undo the input: it is already open and
                // checked, so it stays switched on although the rest is skipped.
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
                // Only the file reference is resolved at this point; unlike IN, no open follows
                // here.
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

// Switches matrix input on without a MATRIX IN when the active file holds both ROWTYPE_ and
// VARNAME_. It fills the same fields as IN(*), so the later steps need not know which way was
// taken. An input already chosen is left alone.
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

}  // namespace alsparse

// Data values beyond this size are not taken: their squares pass the range
// of the 32-bit reals the data are held in.
constexpr double kLargestDatum = 1.0e30;

// Whether a data value can be held and scaled; one beyond kLargestDatum in
// size, or not a number, is taken as missing with warning 14687 (once in the
// command), never changed into another value.
bool als_storable(double x) {
    // The comparison is written so that a NaN fails it and is refused too; 1.0e30 itself still
    // passes.
    if (std::fabs(x) <= kLargestDatum) return true;
    if (!quav::reported_in_command(14687)) ERROR(14687, 2, 2);
    return false;
}

namespace {

// The item of the current row of the matrix file: v := the variable its
// VARNAME_ names when it is a PROX row (0 when it names none of the nv),
// 0 for a row of another type.  False when reading the row failed (the
// error reported).
bool prox_row_item(Workspace& ws, std::int32_t nv, std::int32_t& v) {
    // Set first, so that a failed read or a row of another type leaves 0, which the callers pass
    // over.
    v = 0;
    double type = 0.0;
    std::int32_t err = 0;
    // The last argument is 0 here and 1 in next_matrix_row, which is the call that moves on; type,
    // name and values are thus all taken from one row.
    MTXOBV(ws, CMNMTI.MTIROWTY, 1, &type, 0, err);
    if (err) ERROR(17218, 2, 3);
    if (CMNGLB.GLBERRFL) return false;
    char t8[8];
    // The string value sits in the eight bytes of a double. They are copied out and compared
    // exactly, so the four blanks after PROX and the capitals count.
    std::memcpy(t8, &type, 8);
    if (std::memcmp(t8, "PROX    ", 8) != 0) return true;
    double name = 0.0;
    MTXOBV(ws, ALS.VNAMEVAR, 1, &name, 0, err);
    if (err) ERROR(17219, 2, 3);
    if (CMNGLB.GLBERRFL) return false;
    v = MTXMCH(&name, nv, &ALS.VARLIST[1], ws);
    return true;
}

// Moves the matrix file on to its next row; false when that failed (the
// error reported).
bool next_matrix_row(Workspace& ws) {
    // The value read is thrown away; the call is made for its move to the next row.
    double one = 0.0;
    std::int32_t err = 0;
    MTXOBV(ws, 1, 1, &one, 1, err);
    if (err) ERROR(17222, 2, 3);
    return !CMNGLB.GLBERRFL;
}

}  // namespace

// Fills the n x n array M from the PROX rows of one matrix and returns in count how many different
// variables had a row. It needs the blocks that ALSMXOPN obtains: MXBLK1 maps variables to file
// columns, MXBLK2 holds a row, and MXBLK3 records the cells seen. After an error it returns early
// with M partly filled.
void ALSRDMTX(Workspace& ws, als::Real4 M, std::int32_t& count, std::int32_t n, std::int32_t group) {
    count = 0;
    bool duplicate_warned = false;
    QMXSSF(ws);
    const std::int32_t nv = ALS.NVARS;
    const quav::View<std::int32_t> seen = ws.view_i4(ALS.MXBLK3, std::max(1, nv * nv));
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(nv) * nv; ++e) seen[e] = 0;
    // The marker lies one below the cutoff, -1 for a cutoff of 0. It stands both for cells never
    // read and for missing values.
    const float mark = ALS.OPTCUTOF - 1.0f;
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * n; ++e) M[e] = mark;
    const quav::View<double> values = ws.view_r8c(ALS.MXBLK2, std::max(1, CMNMTI.MTINVARS));
    const quav::View<const std::int32_t> colpos = ws.view_i4(ALS.MXBLK1, std::max(1, nv));
    // M has leading dimension n but seen has nv, so the two must not share an index formula.
    auto cell = [&](std::int32_t i, std::int32_t j) -> float& { return M[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
    auto mark_seen = [&](std::int32_t k, std::int32_t l) { seen[(k - 1) + static_cast<std::int64_t>(nv) * (l - 1)] = 1; };
    while (!CMNGLB.GLBEOMAT) {
        if (!QMXSSF(ws)) break;
        if (CMNGLB.GLBERRFL) return;
        std::int32_t v = 0;
        if (!prox_row_item(ws, nv, v)) return;
        // This passes over rows of other types and unknown names (v = 0), and variables beyond n,
        // for which M has no row.
        if (v >= 1 && v <= n) {
            std::int32_t err = 0;
            MTXOBV(ws, 1, CMNMTI.MTINVARS, values.data(), 0, err);
            if (err) ERROR(17221, 2, 3);
            if (CMNGLB.GLBERRFL) return;
            // The diagonal cell is marked for every row taken, even when its value is missing, so
            // it tells whether v already had a row. A repeat overwrites the values but is not
            // counted again, and is warned of once per matrix.
            if (seen[(v - 1) + static_cast<std::int64_t>(nv) * (v - 1)]) {
                if (!duplicate_warned) ERROR(17225, 2, 2);
                duplicate_warned = true;
            } else {
                ++count;
            }
            auto value_of = [&](std::int32_t l, bool& missing) {
                const double x = values[colpos[l - 1] - 1];
                // The system-missing test comes first, so that such a value does not reach
                // als_storable and raise its warning.
                missing = x == CMNGLB.GLBSYSMS || !als_storable(x);
                return missing ? mark : static_cast<float>(x);
            };
            bool missing = false;
            cell(v, v) = value_of(v, missing);
            mark_seen(v, v);
            // Only columns before the diagonal are used, each mirrored: the row of variable 3 sets
            // (3,1), (1,3), (3,2) and (2,3). Values to the right of the diagonal are ignored.
            for (std::int32_t l = 1; l < v; ++l) {
                const float x = value_of(l, missing);
                cell(v, l) = cell(l, v) = x;
                // A missing value is stored as the marker but not marked as seen, so the
                // completeness check below notices it.
                if (!missing) {
                    mark_seen(v, l);
                    mark_seen(l, v);
                }
            }
        }
        if (!next_matrix_row(ws)) return;
    }
    if (ALS.MATSPLIT) OBSPHD(ws, CMNGLB.GLBPGWID, group);
    bool complete = true;
    // The leading count x count block must be fully seen. If rows came for variables 1, 2 and 4,
    // count is 3 and row 3 was never seen, so the warning is given. With no rows nothing is
    // checked.
    for (std::int32_t k = 1; k <= std::min(count, nv) && complete; ++k)
        for (std::int32_t l = 1; l <= std::min(count, nv); ++l)
            if (!seen[(k - 1) + static_cast<std::int64_t>(nv) * (l - 1)]) {
                complete = false;
                break;
            }
    if (!complete) ERROR(17226, 2, 2);
}

// Obtains the row buffer and the seen table, opens the matrix reader and maps the variables to
// columns. Each step runs only if no error is set, so a failure leaves later blocks unobtained.
void ALSMXOPN(Workspace& ws) {
    std::int32_t granted = 0;
    GETMEM(ALS.MXBLK2, 4, CMNMTI.MTINVARS, 8, granted, ws);
    // The granted size is kept because ALSMXCLS frees the block by it; 0 means there is nothing to
    // free.
    ALS.MXBLK2N = ALS.MXBLK2 != 0 ? granted : 0;
    if (granted < CMNMTI.MTINVARS) ERROR(17212, 2, 3);
    if (!CMNGLB.GLBERRFL) {
        GETMEM(ALS.MXBLK3, 4, static_cast<std::int64_t>(ALS.NVARS) * ALS.NVARS, 4, granted, ws);
        ALS.MXBLK3N = ALS.MXBLK3 != 0 ? granted : 0;
        if (granted < ALS.NVARS * ALS.NVARS) ERROR(17212, 2, 3);
    }
    if (!CMNGLB.GLBERRFL) {
        std::int32_t flag = 0;
        MTXOPN(ws, flag);
        if (flag) ERROR(17214, 2, 3);
    }
    // MXBLK1 receives the file column of each listed variable, which ALSRDMTX uses to pick values
    // out of a row.
    if (!CMNGLB.GLBERRFL) MTXMAP(&ALS.VARLIST[1], 1, ALS.NVARS, ALS.MXBLK1, ALS.MXBLK1N, ws, 17212, 17213);
}

// Scans the matrix input: matrices, the most PROX rows of one matrix (each
// variable counted once), and all such rows; then rewinds it.
void ALSMXDIM(Workspace& ws, std::int32_t& matrices, std::int32_t& most, std::int32_t& total) {
    matrices = most = total = 0;
    // One slot more than the variables, so that the 1-based v can index it directly.
    std::vector<char> seen(static_cast<std::size_t>(ALS.NVARS) + 1, 0);
    std::int32_t rows = 0;
    QMXSSF(ws);
    for (;;) {
        // Both a change of matrix and the end of the input close the current matrix, so the last
        // one is counted as well. Matrices with 3 and 4 rows give matrices = 2, most = 4 and total
        // = 7.
        if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
            ++matrices;
            most = std::max(most, rows);
            rows = 0;
            std::fill(seen.begin(), seen.end(), 0);
            if (CMNGLB.GLBEOMAT) break;
            continue;
        }
        if (CMNGLB.GLBERRFL) return;
        std::int32_t v = 0;
        if (!prox_row_item(ws, ALS.NVARS, v)) return;
        if (v >= 1 && v <= ALS.NVARS && !seen[static_cast<std::size_t>(v)]) {
            seen[static_cast<std::size_t>(v)] = 1;
            ++rows;
            ++total;
        }
        if (!next_matrix_row(ws)) return;
    }
    if (CMNMTI.MTIACTIV) {
        OBPEND(ws);
        if (!CMNGLB.GLBERRFL) OBPINI(ws);
    } else {
        // After the rewind the dictionary has to be read again to reach the data rows. The matrix
        // dictionary is made current for that, and the caller's is restored even if the read
        // fails.
        FRWIND(CMNMTI.MTIUNIT);
        std::int32_t ok = 0, values[5] = {}, status = 0;
        char header[81];
        const std::int32_t keep = CMNDIC.DICCURID;
        CMNDIC.DICCURID = CMNMTI.MTIDICID;
        SFDICR(CMNMTI.MTIUNIT, 0, 1, 0, ok, values, header, status, ws);
        CMNDIC.DICCURID = keep;
        if (status != 0) ERROR(status, 2, 3);
    }
    if (!CMNGLB.GLBERRFL) {
        // The scan ended by finding this flag set; left so, the reading loop of ALSRDMTX would not
        // start.
        CMNGLB.GLBEOMAT = 0;
        double cell = 0.0;
        std::int32_t err = 0;
        MTXOBV(ws, 1, 1, &cell, 1, err);
        if (err) ERROR(17222, 2, 3);
        if (!CMNGLB.GLBERRFL) {
            QMXSSF(ws);
            QMXSSF(ws);
        }
    }
}

// Undoes ALSMXOPN and puts back the saved dictionary and split variables. The saved number, block
// addresses and sizes are cleared, so a repeated call neither restores nor frees again.
void ALSMXCLS(Workspace& ws) {
    if (!CMNMTI.MTIACTIV && ALS.SAVDICID != 0) {
        CMNDIC.DICCURID = ALS.SAVDICID;
        CMNGLB.GLBNSPLT = ALS.SAVNSPLT;
        // Slots past the restored count are zeroed: with two split variables, slots 3 to 8 become
        // 0.
        for (int k = 1; k <= 8; ++k) CMNGLB.GLBSPLVR[k] = k <= CMNGLB.GLBNSPLT ? ALS.SAVSPLVR[k] : 0;
        ALS.SAVDICID = 0;
    }
    MTXCLI(ws);
    // The element sizes must match those given to GETMEM: 8 bytes for the row of doubles, 4 for
    // the two integer tables.
    if (ALS.MXBLK2N != 0 && ALS.MXBLK2 != 0) FREMEM(ALS.MXBLK2, 4, 8, ALS.MXBLK2N, ws);
    if (ALS.MXBLK3N != 0 && ALS.MXBLK3 != 0) FREMEM(ALS.MXBLK3, 4, 4, ALS.MXBLK3N, ws);
    if (ALS.MXBLK1N != 0 && ALS.MXBLK1 != 0) FREMEM(ALS.MXBLK1, 4, 4, ALS.MXBLK1N, ws);
    ALS.MXBLK1 = ALS.MXBLK2 = ALS.MXBLK3 = 0;
    ALS.MXBLK1N = ALS.MXBLK2N = ALS.MXBLK3N = 0;
}
