// The WLS parse: subcommands, the POWER value list, PRINT, and the
// completion of the command (also from an applied model).
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/kernels.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "wls/wls.h"

namespace {

// Names are packed eight characters apiece, cut or padded, so NOCONSTANT stands as NOCONSTA. The
// position counted from 1 is the k that WLSPARSE switches on: VARIABLE is 2, POWER is 10. Moving
// or adding an entry also changes the case labels, the count passed to PRKYVR and the size of
// seen.
constexpr char kSubcommands[] = "APPLY   VARIABLEWEIGHT  SOURCE  DELTA   SAVE    PRINT   CONSTANTNOCONSTAPOWER   ";
constexpr char kPrint[] = "BEST    ALL     ";
const std::int32_t kCodes[4] = {11, 31, 3, 2};

void next(Workspace& ws) { SSNXT3(ws, 0); }
using quav::skip_to_slash;
std::int32_t* list(Workspace& ws) { return ws.view_i4(CMNTGT.TGTLSTIX, CMNTGT.TGTLST2X).data(); }

// Reads single values and ranges, as a TO b [BY s] or a BY s TO b, and adds them to WLS.POWERS.
// NPOWERS is not reset here, so a second POWER or DELTA extends the list already there. A syntax
// error ends the loop through code, and values stored before it stay.
void WLSPOWER(Workspace& ws) {
    bool high = false, low = false;
    std::int32_t code = 0;
    // Values beyond a limit are pulled back to it and only noted, so several of them give one
    // message per side after the loop. The step after BY is not limited.
    auto clamp = [&](double x) {
        if (x > 7.5) {
            high = true;
            return 7.5;
        }
        if (x < -6.5) {
            low = true;
            return -6.5;
        }
        return x;
    };
    bool full = false;
    auto append = [&](double x) {
        // POWERS is filled from index 1 to 150. A 151st value gives the message and sets full,
        // which stops the range loop and the outer loop.
        if (WLS.NPOWERS + 1 > 150) {
            TERROR(15818, 2, 2);
            WLS.NPOWERS = 150;
            full = true;
            return false;
        }
        WLS.POWERS[++WLS.NPOWERS] = x;
        return true;
    };
    auto number = [&] { return quav::at_number(); };
    if (!number()) code = 15816;
    while (code == 0 && !full) {
        const double a = clamp(CMNSYM.SYMVALUE);
        next(ws);
        if (quav::at_name()) {
            double b = a, s = 0.0;
            if (quav::at_keyword_code(quav::tok::kTo)) {  // a TO b [BY s]
                next(ws);
                if (!number()) { code = 15817; break; }
                b = clamp(CMNSYM.SYMVALUE);
                next(ws);
                if (quav::at_keyword_code(quav::tok::kBy)) {
                    next(ws);
                    if (!number()) { code = 15817; break; }
                    s = CMNSYM.SYMVALUE;
                    next(ws);
                }
            } else if (quav::at_keyword_code(quav::tok::kBy)) {  // a BY s TO b
                next(ws);
                if (!number()) { code = 15817; break; }
                s = CMNSYM.SYMVALUE;
                next(ws);
                if (!(quav::at_keyword_code(quav::tok::kTo))) { code = 15817; break; }
                next(ws);
                if (!number()) { code = 15817; break; }
                b = clamp(CMNSYM.SYMVALUE);
                next(ws);
            } else {
                code = 15816;
                break;
            }
            // Without a step, or with BY 0, the whole distance becomes the step, so 1 TO 3 gets
            // step 2 and yields its two ends. If the ends are equal as well, s stays 0 and the
            // value is stored once.
            if (s == 0.0 && a != b) s = b - a;
            // The step must lead from a towards b: 3 TO 1 BY 1 gives -2 * 1 < 0 and is refused,
            // while 3 TO 1 BY -1 gives 2 and passes.
            if ((b - a) * s < 0.0) { code = 15817; break; }
            if (s != 0.0) {
                const std::int32_t n = NMLOOP(a, b, s);
                // Each value is worked out from a, not from the one before, so rounding errors do
                // not add up along the range.
                for (std::int32_t j = 1; j <= n && !full; ++j) append(a + (j - 1) * s);
            } else {
                append(a);
            }
            if (full || quav::at_end_or_slash()) break;
            if (!number()) code = 15817;
        } else {
            append(a);
            if (full || quav::at_end_or_slash()) break;
            if (!number()) code = 15816;
        }
    }
    if (high) TERROR(15823, 3, 2);
    if (low) TERROR(15824, 3, 2);
    if (code != 0) TERROR(code, 3, 3);
    skip_to_slash(ws);
}

void WLSPRINT(Workspace& ws) {
    bool taken = false;
    const bool any = quav::subcommand_keywords(ws, kPrint, 2, 15837, 15838, [&](std::int32_t k) {
        // A second keyword draws the message, yet the assignment below still runs, so the last one
        // read sets PRNTOPT.
        if (taken) ERROR(15836, 3, 2);
        taken = true;
        WLS.PRNTOPT = k + 1;
    }, SSNXT2);
    if (!any) ERROR(15839, 2, 2);
}

// Looks up the variable named by the current token for WEIGHT or SOURCE:
// its index, 0 with message missing when it is not a numeric variable.
std::int32_t named_variable(Workspace& ws, std::int32_t missing) {
    std::int32_t ix = 0;
    if (quav::at_name()) DICSCH(ix, std::string_view(CMASYM.ASYMTEXT, 8), ws);
    if (ix == 0) {
        TERROR(missing, 2, 3);
        return 0;
    }
    if (CMNDIC.DICVTYPE != 0) {  // a string would be read as numbers
        ERROR(704, 2, 3);
        return 0;
    }
    return ix;
}

// Brings the variable list and the table of names into step, in one of two directions. If DEPVAR
// is set, names are fetched for the listed indexes; otherwise the names of an applied model are
// looked up to build the list. Then weighting, powers and constant that the command left open are
// filled from the MOD fields.
void WLSPEND(Workspace& ws) {
    if (WLS.DEPVAR != 0) {
        if (CMNTGT.TGT01A0 != 0) FREMEM(CMNTGT.TGT01A0, 4, 4, CMNTGT.TGTNAMCP, ws);
        CMNTGT.TGT01A0 = 0;
        const std::int32_t n = CMNTGT.TGTNLIST;
        if (!QTGMEM(CMNTGT.TGT01A0, 4, 2 * n, 4, CMNTGT.TGTNAMCP, ws, 2 * n)) {
            CMNTGT.TGT01A0 = 0;
            TERROR(15801, 2, 3);
            return;
        }
        DIVNML(n, list(ws), ws.bytes(CMNTGT.TGT01A0, 8 * static_cast<std::int64_t>(n)), ws);
        // The list was allocated for nv variables and is now cut to the n in use. TGTLST2X must be
        // lowered with it, since list() and FREMEM take the size from there.
        KPMEM(CMNTGT.TGTLSTIX, 4, n, 4, CMNTGT.TGTLST2X, ws);
        CMNTGT.TGTLST2X = n;
    } else if (WLS.MODNVAR >= 1 && CMNTGT.TGT01A0 != 0) {
        CMNTGT.TGTNLIST = WLS.MODNVAR;
        if (CMNTGT.TGTLSTIX != 0) FREMEM(CMNTGT.TGTLSTIX, 4, 4, CMNTGT.TGTLST2X, ws);
        CMNTGT.TGTLSTIX = 0;
        // QNOMEM is true on failure, the reverse of QTGMEM.
        if (QNOMEM(CMNTGT.TGTLSTIX, 4, WLS.MODNVAR, 4, ws)) {
            CMNTGT.TGTLSTIX = 0;
            TERROR(15801, 2, 3);
            return;
        }
        CMNTGT.TGTLST2X = WLS.MODNVAR;
        TGFVAR(WLS.MODNVAR, list(ws), ws.bytes(CMNTGT.TGT01A0, 8 * static_cast<std::int64_t>(WLS.MODNVAR)), ws);
        if (CMNGLB.GLBERRFL) return;
        WLS.DEPVAR = list(ws)[0];
    } else {
        TERROR(15010, 1, 3);
        return;
    }
    if (WLS.WGTVAR == 0 && WLS.SRCVAR == 0) {
        if (WLS.MODWGT != 0) {
            WLS.WGTVAR = WLS.MODWGT;
            DICGET(WLS.WGTVAR, ws);
            std::memcpy(WLS.WGTNAME, CMADIC.ADICNAME, 8);
        } else if (WLS.MODSRC != 0) {
            WLS.SRCVAR = WLS.MODSRC;
            DICGET(WLS.SRCVAR, ws);
            std::memcpy(WLS.SRCNAME, CMADIC.ADICNAME, 8);
        }
    }
    if (WLS.WGTVAR != 0) WLS.NPOWERS = 0;
    else if (WLS.NPOWERS == 0 && WLS.MODSRC != 0) WLS.NPOWERS = WLS.MODNPWR;
    if (!WLS.CONSTGVN && CMNTGT.TGTAPPLY == 1) WLS.CONSTFLG = WLS.MODCONST;
}

}  // namespace

// Reads one subcommand per pass until PRKYVR reports kind 0, the end of the command, where the
// defaults are settled. pending holds a message number that ends the parse and is issued once
// after the loop; error ends it with no further message from here.
void WLSPARSE(Workspace& ws) {
    const std::int32_t nv = quav::begin_parse(ws);
    std::int32_t pending = 0;
    bool seen[11] = {};
    if (!QTGMEM(CMNTGT.TGTLSTIX, 4, nv, 4, CMNTGT.TGTLST2X, ws, nv)) {
        CMNTGT.TGTLSTIX = 0;
        pending = 15801;
    }
    while (pending == 0) {
        std::int32_t k = 0, kind = 0, count = CMNTGT.TGTNLIST;
        blk::flag error = 0;
        PRKYVR(ws, 0, 1, 1, kCodes, 3, list(ws), CMNTGT.TGTLST2X, count, error, kSubcommands, 10, 2, k, kind, 15802);
        if (error) break;
        if (kind == 0) {
            // The order matters: the model has to be applied before WLSPEND fills gaps from it,
            // and the checks below need the list that WLSPEND completes.
            if (!CMNGLB.GLBERRFL && CMNTGT.TGTAPPLY == 1) WLSAPPLY(ws);
            if (!CMNGLB.GLBERRFL) WLSPEND(ws);
            WLS.NNEWVAR = 0;
            if (WLS.NEWVMODE >= quav::kCurrentVariables) {
                CMNTGT.TGTNKIND = 1;
                WLS.NNEWVAR = 1;
                CMNTGT.TGTSVWGT = 1;
            }
            if (WLS.WGTVAR == 0) TGSVAR(WLS.NNEWVAR, 2, CMNTGT.TGTNNEWV, 1);
            if (WLS.DEPVAR == 0 || CMNTGT.TGTNLIST <= 1) {
                pending = 15808;
                break;
            }
            // With no weighting named, the first variable after WITH doubles as the source: Y WITH
            // A B takes A, at index 1 behind the dependent variable.
            if (WLS.WGTVAR == 0 && WLS.SRCVAR == 0 && WLS.listed >= 2) {
                TERROR(15813, 1, 2);
                WLS.SRCVAR = list(ws)[1];
                DICGET(WLS.SRCVAR, ws);
                std::memcpy(WLS.SRCNAME, CMADIC.ADICNAME, 8);
            }
            if (WLS.WGTVAR != 0) {
                WLS.NPOWERS = 1;
                WLS.POWERS[1] = 1.0;
            }
            if (WLS.NPOWERS == 0) {
                WLS.NPOWERS = 1;
                WLS.POWERS[1] = 1.0;
                TERROR(15815, 1, 2);
            }
            bool high = false, low = false;
            // WLSPOWER has limited typed values already. This pass also covers powers from a
            // model, and ranges whose last value a + (j - 1) * s lands just over 7.5 through
            // rounding; QZRDIF keeps such an excess from raising the message.
            for (std::int32_t h = 1; h <= WLS.NPOWERS; ++h) {
                if (WLS.POWERS[h] > 7.5) {
                    if (!QZRDIF(WLS.POWERS[h], 7.5, WLS.NPOWERS)) high = true;
                    WLS.POWERS[h] = 7.5;
                }
                if (WLS.POWERS[h] < -6.5) {
                    low = true;
                    WLS.POWERS[h] = -6.5;
                }
            }
            if (high) TERROR(15823, 1, 2);
            if (low) TERROR(15824, 1, 2);
            break;
        }
        switch (k) {
        case 2: {  // VARIABLES
            if (seen[2]) TERROR(15810, 3, 2);
            if (kind != 4) {
                count = 0;
                PRVRLT(ws, quav::kEngineCursor, false, 1, kCodes, 2, list(ws), CMNTGT.TGTLST2X, count, error);
            }
            if (error) break;
            if (count > 1) {
                TERROR(15803, 2, 3);
            } else if (count == 0 || !quav::at_keyword_code(quav::tok::kWith)) {
                TERROR(15804, 2, 3);
            } else {
                // Both reads share one list, so the dependent variable is set aside first and put
                // back at index 0. TGTNLIST therefore counts it too, and a length of 1 means no
                // independent variable.
                WLS.DEPVAR = list(ws)[0];
                next(ws);
                PRVRLT(ws, quav::kEngineCursor, true, 1, kCodes, 1, list(ws), CMNTGT.TGTLST2X, count, error);
                if (error) break;
                list(ws)[0] = WLS.DEPVAR;
                std::int32_t kept = count;
                if (count != 0) CHKSIL(list(ws), count, kept);
                if (!CMNGLB.GLBERRFL) {
                    CMNTGT.TGTNLIST = kept;
                    WLS.listed = kept;
                }
            }
            break;
        }
        case 3: {  // WEIGHT
            if (seen[3]) TERROR(15811, 3, 2);
            WLS.WGTVAR = named_variable(ws, 15805);
            if (WLS.SRCVAR != 0) TERROR(15807, 2, 3);
            if (WLS.NPOWERS > 0) {
                TERROR(15814, 3, 2);
                WLS.NPOWERS = 0;
            }
            std::memcpy(WLS.WGTNAME, CMASYM.ASYMTEXT, 8);
            if (!quav::at_end_or_slash()) next(ws);
            break;
        }
        case 4: {  // SOURCE
            if (seen[4]) TERROR(15812, 3, 2);
            const std::int32_t ix = named_variable(ws, 15806);
            if (WLS.WGTVAR != 0) TERROR(15807, 2, 3);
            if (ix != 0 && WLS.WGTVAR == 0) {
                WLS.SRCVAR = ix;
                std::memcpy(WLS.SRCNAME, CMASYM.ASYMTEXT, 8);
                next(ws);
                if (!quav::at_end_or_slash()) pending = 15835;
            }
            break;
        }
        case 5:
        case 10:  // DELTA, POWER
            if (WLS.WGTVAR != 0) TERROR(15814, 3, 2);
            // The list is parsed even when a weight variable rules it out, so that its tokens are
            // consumed; the values are then dropped. A WEIGHT that follows POWER drops them in its
            // own case.
            WLSPOWER(ws);
            if (WLS.NPOWERS > 0 && WLS.WGTVAR > 0) WLS.NPOWERS = 0;
            break;
        case 6:  // SAVE
            if (seen[6]) TERROR(15841, 3, 2);
            WLS.NEWVMODE = quav::kNewVariables;
            quav::one_keyword(ws, "WEIGHT  ", 15840);
            break;
        case 7:  // PRINT
            if (seen[7]) TERROR(15842, 3, 2);
            WLSPRINT(ws);
            break;
        case 8:
        case 9:  // CONSTANT, NOCONSTANT
            quav::constant_subcommand(k == 8, seen[8], seen[9], {15843, 15844}, WLS.CONSTFLG, WLS.CONSTGVN);
            break;
        default:  // APPLY
            k = quav::apply_subcommand(ws, seen[1], 15809);
            break;
        }
        // A break inside the switch leaves only the switch, so error and pending are tested again
        // to leave the loop.
        if (error) break;
        if (pending != 0) break;
        quav::end_of_subcommand(ws, seen[k]);
    }
    if (pending != 0) TERROR(pending, 2, 3);
    quav::skip_to_end(ws);
    if (pending == 0 && !CMNGLB.GLBERRFL && CMNTGT.TGTLSTIX != 0) list(ws)[0] = WLS.DEPVAR;
    WLS.NLSTVAR = CMNTGT.TGTNLIST;
    quav::end_of_statistics(ws);
}
