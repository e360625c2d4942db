// The MATRIX subcommand of FACTOR: MATRIX=IN(COR=file) or IN(FAC=file) reads
// matrix materials instead of cases, MATRIX=OUT(COR=file) or OUT(FAC=file)
// writes them; `*` in place of a file names the working file.
//
// IN opens the file during the parse, checks that its dictionary has the
// layout FACTOR reads (split variables, ROWTYPE_, VARNAME_ or FACTOR_, then
// at least one numeric matrix variable), and builds the command's variable
// list from the matrix variables, each mapped onto the working-file variable
// of the same name.  OUT only takes the file reference; the output is
// prepared when the first analysis writes (matrix_out.cpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "factor/codes.h"
#include "factor/factor.h"
#include "factor/fmatrix.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"

using namespace fac;

namespace {

using quav::at_end;
using quav::at_equals;
using quav::at_name;
using quav::at_slash;
bool at_working_file_mark() { return quav::at_star(); }
// The current name begins with the first n characters of word.
bool name_begins(std::int32_t n, std::string_view word) {
    return at_name() && QCMPCC(CMASYM.ASYMTEXT, word, n);
}

std::string_view token_text() {
    const std::int32_t n = std::clamp<std::int32_t>(CMNSYM.SYMLEN, 0, 256);
    return std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(n));
}

// A variable of the current dictionary that FACTOR reads as an 8-character
// text: a string of 1 to 8 characters (files written by hand may have
// narrower ROWTYPE_ and VARNAME_ columns than the 8 that quav writes).
bool short_string_loaded() { return CMNDIC.DICVTYPE >= 1 && CMNDIC.DICVTYPE <= 8; }

// The 8-character name of the record last loaded, without trailing blanks.
std::string loaded_name() { return std::string(quav::trimmed(CMADIC.ADICNAME)); }

// Keeps the split variables as they stand before FACMXVAR takes over the
// matrix file's (once a command).
void save_split() {
    FactorRunState::SavedSplit& saved = FAC.run.saved_split;
    if (saved.saved) return;
    saved.saved = true;
    saved.nsplit = CMNGLB.GLBNSPLT;
    std::copy(std::begin(CMNGLB.GLBSPLVR), std::end(CMNGLB.GLBSPLVR), saved.vars);
}

// The name of matrix-file position i (the matrix dictionary made current for
// the look-up, the caller's dictionary put back).
std::string matrix_file_name(std::int32_t i, std::int32_t home, Workspace& ws) {
    CMNDIC.DICCURID = CMNMTI.MTIDICID;
    DICGNV(ws);
    DICGET(i, ws);
    std::string name = loaded_name();
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    return name;
}

// The working-file index of the variable named like matrix-file position i,
// 0 when the working file has none; name receives the name looked for.
std::int32_t working_index_of(std::int32_t i, std::int32_t home, Workspace& ws, std::string& name) {
    name = matrix_file_name(i, home, ws);
    std::int32_t index = 0;
    DICSCH(index, name, ws);
    return index;
}

// The dictionary of the matrix file in hand (MTIDICID) is current: checks its
// layout and returns 0 and the number of matrix variables, or a message
// number with its detail.
std::int32_t check_layout(Workspace& ws, std::int32_t& m, std::string& detail) {
    std::int32_t index = 0;
    if (FAC.FACORIN) {
        if (DICSCH(index, "VARNAME_", ws) == 0) return 11361;
        if (!short_string_loaded()) return 11360;
    } else {
        if (DICSCH(index, "FACTOR_", ws) == 0) return 11362;
        if (CMNDIC.DICVTYPE != 0) return 11363;
    }
    const std::int32_t name_index = index;
    if (DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws) == 0) return 11335;
    if (!short_string_loaded()) return 11359;
    if (name_index != CMNMTI.MTIROWTY + 1) return 11364;
    DICGNV(ws);
    m = CMNDIC.DICNVARS - CMNMTI.MTIROWTY - 1;
    if (m < 1) return 11332;
    // Every position after VARNAME_ or FACTOR_ must be a numeric variable (a
    // string would be read as numbers, and a long one shifts the columns).
    for (std::int32_t k = 1; k <= m; ++k) {
        DICGET(CMNMTI.MTIROWTY + 1 + k, ws);
        if (CMNDIC.DICVTYPE != 0) {
            detail = loaded_name();
            if (detail.empty()) detail = "(part of a long string)";
            return 11333;
        }
    }
    return 0;
}

// FACMXIN2 with the name of the first matrix variable not found.
void map_matrix_variables(quav::View<std::int32_t> list, std::int32_t m, std::int32_t home, Workspace& ws,
                          blk::flag& error, std::string& missing) {
    error = 0;
    for (std::int32_t k = 1; k <= m; ++k) {
        const std::int32_t i = CMNMTI.MTIROWTY + 1 + k;
        if (CMNMTI.MTIACTIV) {
            list(k) = i;
            continue;
        }
        const std::int32_t index = working_index_of(i, home, ws, missing);
        list(k) = index;
        if (index == 0) {
            error = 1;
            return;
        }
    }
}

bool matrix_splits(Workspace& ws);

// Reports one of the subcommand's own messages (class 3, severity 3).
void report_pending(std::int32_t number, const std::string& detail) {
    if (detail.empty())
        ERROR(number, 3, 3);
    else
        quav::report(number, 3, 3, detail);
}

}  // namespace

void FACMXIN2(quav::View<std::int32_t> list, std::int32_t m, Workspace& ws, blk::flag& error) {
    std::string missing;
    map_matrix_variables(list, m, CMNDIC.DICCURID, ws, error, missing);
}

namespace {

// FACMXIN; false when it reported a message.
bool matrix_in(Workspace& ws, std::int32_t cursor, blk::flag& variables_seen) {
    const std::int32_t home = CMNDIC.DICCURID;
    CMNMTI.MTIUNIT = 0;
    CMNMTI.MTIDICID = 0;
    CMNMTI.MTIACTIV = 0;

    std::int32_t pending = 0;
    std::string detail;
    std::int32_t list = 0, header = 0, m = 0;

    // (COR=file) or (FAC=file): the kind by the three-letter rule
    // (CORRELATION, FACTORS), the equals sign optional.
    if (!quav::at_open()) {
        pending = 11357;
    } else {
        SSNXT1(ws, cursor);
        static constexpr char kKinds[] = "CORRELAT" "FACTORS ";
        const std::int32_t k = at_name() ? IABNDX(CMASYM.ASYMTEXT, kKinds, 2) : 0;
        if (k == 0) pending = 11357;
        FAC.FACORIN = k == 1 ? 1 : 0;
        FAC.FAFACIN = k == 2 ? 1 : 0;
    }

    if (pending == 0) {
        SSNXT1(ws, cursor);
        if (at_equals()) SSNXT1(ws, cursor);
        CMNMTI.MTIACTIV = at_working_file_mark() ? 1 : 0;

        if (!CMNMTI.MTIACTIV) {
            // Stops at the first failure, so that a file that cannot be
            // opened is reported once and no dictionary is read from it.
            std::int32_t status = 0;
            const std::string written(token_text());
            FILREF(CMNMTI.MTIUNIT, 1, 0, 9, status);
            if (status != 0) {
                CMNMTI.MTIUNIT = 0;
                pending = status;
                detail = written;
            }
            if (pending == 0) {
                CMNIO.IOCELLS[1] = 2;
                FOPEN2(CMNMTI.MTIUNIT, 1, status);
                if (status != 0) {
                    pending = status;
                    detail = quav::unit_path(CMNMTI.MTIUNIT);
                }
            }
            if (pending == 0) {
                CMNDIC.DICCURID = 0;
                std::int32_t ok = 0;
                std::int32_t values[5] = {};
                char text[81];
                std::memset(text, ' ', sizeof text);
                SFDICR(CMNMTI.MTIUNIT, 1, 1, 0, ok, values, text, status, ws);
                CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
                // A dictionary made for the file is dropped on failure too.
                if (CMNDIC.DICCURID != 0 && CMNDIC.DICCURID != home) CMNMTI.MTIDICID = CMNDIC.DICCURID;
                if (status != 0) {
                    pending = status;
                    detail = quav::unit_path(CMNMTI.MTIUNIT);
                }
            }
        }

        if (pending == 0) {
            CMNMTI.MTIDICID = CMNDIC.DICCURID;
            DICGNV(ws);
            CMNMTI.MTINVARS = CMNDIC.DICNVARS;
            pending = check_layout(ws, m, detail);
        }
        CMNDIC.DICCURID = home;
        DICGNV(ws);
    }

    if (pending == 0) {
        SSNXT1(ws, cursor);
        if (quav::at_close())
            SSNXT1(ws, cursor);
        else if (!at_end() && !at_slash())
            pending = 11357;
    }
    if (pending == 0 && variables_seen) pending = 11337;

    if (pending == 0) {
        if (QNOMEM(list, 4, m, 4, ws)) {
            list = 0;
            pending = 11338;
        } else {
            blk::flag error = 0;
            map_matrix_variables(ws.view_i4(list, m), m, home, ws, error, detail);
            if (error) {
                pending = 11339;
            } else if (QNOMEM(header, 4, 3, 4, ws)) {
                header = 0;
                pending = 11340;
            }
        }
    }
    if (pending == 0 && !CMNMTI.MTIACTIV && CMNMTI.MTIUNIT != 0) {
        std::int32_t status = 0;
        FCLCHN(ws, CMNMTI.MTIUNIT, status);
        if (status != 0) {
            pending = status;
            detail = quav::unit_path(CMNMTI.MTIUNIT);
        }
    }

    if (pending == 0) {
        FAC.FANVARS = m;
        FAC.FAVARHDR = header;
        var_header(ws, header).nvars() = m;
        var_header(ws, header).list_index() = list;
        var_header(ws, header).first_analysis() = 0;
        FAC.FAMXVARS = 1;
        variables_seen = 1;
        return CMNMTI.MTIROWTY > 1 ? matrix_splits(ws) : true;
    }

    // Nothing of a failed IN remains.
    report_pending(pending, detail);
    if (!CMNMTI.MTIACTIV && CMNMTI.MTIUNIT != 0) FICLOS(CMNMTI.MTIUNIT);
    CMNMTI.MTIUNIT = 0;
    FREMEM(header, 4, 4, 3, ws);
    FREMEM(list, 4, 4, m, ws);
    if (CMNMTI.MTIDICID != 0 && CMNMTI.MTIDICID != home) {
        CMNDIC.DICCURID = CMNMTI.MTIDICID;
        DICTRU(0, ws);
        quav::drop_dictionary(CMNMTI.MTIDICID);
    }
    CMNMTI.MTIDICID = 0;
    CMNMTI.MTIROWTY = 0;
    CMNMTI.MTINVARS = 0;
    CMNMTI.MTIACTIV = 0;
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    FAC.FACORIN = 0;
    FAC.FAFACIN = 0;
    return false;
}

}  // namespace

void FACMXIN(Workspace& ws, std::int32_t cursor, blk::flag& variables_seen) {
    matrix_in(ws, cursor, variables_seen);
}

namespace {

// FACMXVAR; false when it reported a message.
bool matrix_splits(Workspace& ws) {
    const std::int32_t file_splits = CMNMTI.MTIROWTY - 1;
    std::int32_t pending = 0;
    std::string detail;
    if (CMNGLB.GLBNSPLT == 0) {
        // Checked before anything is set: the command has room for eight.
        if (file_splits > 8) {
            pending = 11328;
        } else {
            save_split();
            ERROR(11314, 2, 2);
            CMNGLB.GLBNSPLT = file_splits;
        }
    } else if (CMNGLB.GLBNSPLT != file_splits) {
        pending = 11324;
    }

    const std::int32_t home = CMNDIC.DICCURID;
    for (std::int32_t k = 1; pending == 0 && k <= CMNGLB.GLBNSPLT; ++k) {
        std::int32_t var = k;
        if (!CMNMTI.MTIACTIV) {
            var = working_index_of(k, home, ws, detail);
            if (var == 0) {
                pending = 11327;
                break;
            }
        }
        if (CMNGLB.GLBSPLVR[k] == 0) {
            save_split();
            CMNGLB.GLBSPLVR[k] = var;
        } else if (CMNGLB.GLBSPLVR[k] != var) {
            if (CMNMTI.MTIACTIV) {
                DICGET(var, ws);
                detail = loaded_name();
            }
            pending = 11326;
        }
    }
    if (pending != 0) {
        if (detail.empty())
            ERROR(pending, 2, 3);
        else
            quav::report(pending, 2, 3, detail);
    }
    return pending == 0;
}

}  // namespace

void FACMXVAR(Workspace& ws) { matrix_splits(ws); }

void fac_mx_restore_split() {
    FactorRunState::SavedSplit& saved = FAC.run.saved_split;
    if (!saved.saved) return;
    CMNGLB.GLBNSPLT = saved.nsplit;
    std::copy(std::begin(saved.vars), std::end(saved.vars), CMNGLB.GLBSPLVR);
    saved = FactorRunState::SavedSplit{};
}

namespace {

// FACMXFIL; false when it reported a message.
bool matrix_out(Workspace& ws, std::int32_t cursor) {
    std::int32_t pending = 0;
    std::string detail;
    if (!quav::at_open()) {
        pending = 11348;
    } else {
        SSNXT1(ws, cursor);
        if (name_begins(3, "COR"))
            FAC.FAWRCOR = 1;
        else if (name_begins(3, "FAC"))
            FAC.FAWRFAC = 1;
        else
            pending = 11348;
    }
    if (pending == 0) {
        SSNXT1(ws, cursor);
        if (at_equals()) SSNXT1(ws, cursor);
        if (at_working_file_mark()) {
            SSNXT1(ws, cursor);
            CMNMTX.MTXACTIV = 1;
            CMNMTX.MTXUNIT = CMNSYS.SYSWFILE;
            CMNMTX.MTX001C = CMNSYS.SYS012C;
            std::fill(std::begin(CMNIO.IOCELLS), std::end(CMNIO.IOCELLS), 0);
            CMNIO.IOCELLS[1] = 2;
            // Only records that the output will replace the working file at
            // the end of a command that did not fail.
            if (!CMNGLB.GLBERRFL) FIOPEN(CMNSYS.SYSWFILE, 2);
            CMNOBV.OBV0448 = 0;
        } else {
            std::int32_t status = 0;
            const std::string written(token_text());
            FILREF(CMNMTX.MTXUNIT, 2, 0, 9, status);
            if (status != 0) {
                CMNMTX.MTXUNIT = 0;
                pending = status;
                detail = written;
            }
            CMNOBV.OBV0448 = 1;
            CMNMTX.MTXACTIV = 0;
            SSNXT1(ws, cursor);
        }
        if (pending == 0) {
            if (quav::at_close())
                SSNXT1(ws, cursor);
            else if (!at_end() && !at_slash())
                pending = 11348;
        }
    }
    FAC.FAMXOUTG = 1;
    if (pending == 0) {
        FAC.FAMXOUT = 1;
        FAC.FAMXPEND = 1;
        return true;
    }
    // Nothing of a failed OUT remains.
    if (!CMNMTX.MTXACTIV && CMNMTX.MTXUNIT != 0) FICLOS(CMNMTX.MTXUNIT);
    CMNMTX.MTXUNIT = 0;
    CMNMTX.MTXACTIV = 0;
    FAC.FAWRCOR = 0;
    FAC.FAWRFAC = 0;
    report_pending(pending, detail);
    return false;
}

}  // namespace

void FACMXFIL(Workspace& ws, std::int32_t cursor) { matrix_out(ws, cursor); }

void FACMATRX(Workspace& ws, std::int32_t cursor, blk::flag& variables_seen) {
    FAC.FANMXSPC += 1;
    std::int32_t pending = 0;
    bool given = false;
    bool failed = false;  // an IN or OUT reported its own message
    if (FAC.FANMXSPC > 2) {
        pending = 11341;
    } else {
        while (pending == 0 && !failed) {
            if (at_end() || at_slash()) break;
            if (at_name()) {
                const bool out = name_begins(3, "OUT");
                if (!out && !name_begins(2, "IN")) {
                    pending = 11342;
                    break;
                }
                given = true;
                if (out) {
                    if (FAC.FAMXOUTG) {
                        pending = 11344;
                        break;
                    }
                    SSNXT1(ws, cursor);
                    failed = !matrix_out(ws, cursor);
                } else {
                    if (FAC.FAMXVARS) {
                        pending = 11343;
                        break;
                    }
                    SSNXT1(ws, cursor);
                    failed = !matrix_in(ws, cursor, variables_seen);
                }
                // No correlation matrix exists when a factor matrix is read.
                if (FAC.FAFACIN && FAC.FAWRCOR) pending = 11373;
            } else if (at_equals()) {
                SSNXT1(ws, cursor);
            } else {
                break;
            }
        }
        if (pending == 0 && !failed && !given) pending = 11365;
    }
    if (pending != 0) ERROR(pending, 3, pending == 11373 ? 4 : 3);
    if (!at_end() && !at_slash()) FACSKIP(ws, cursor);
}
