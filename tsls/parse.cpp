// The 2SLS parse: subcommands, equation records, the SAVE keywords and the
// completion of a command that applies a stored model.
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "tsls/tsls.h"

namespace {

// Cells of eight characters, cut off or blank-padded; the 1-based cell number is the code k that
// the switch in TSLPARSE tests. APPLY is 1, EQUATION 2 and CINPCT 10, so reordering the names
// means renumbering the cases, the seen flags and the count of 10 given to PRKYVR.
constexpr char kSubcommands[] =
    "APPLY   EQUATIONENDOGENOINSTRUMEIDENTIFYSAVE    PRINT   CONSTANTNOCONSTACINPCT  ";
// Coded the same way: PRED is 1 and RESID is 2, which index seen in save_keywords.
constexpr char kSaveKeywords[] = "PRED    RESID   ";


using quav::skip_to_slash;

void next(Workspace& ws) { SSNXT3(ws, 0); }

// One list block serves every subcommand, and each list read overwrites it. Copy what is still
// needed before reading another list.
std::int32_t* parse_list(Workspace& ws) { return ws.view_i4(CMNTGT.TGTLSTIX, CMNTGT.TGTLST2X).data(); }

// Appends an equation record for the count variables of the parse list.
void append_equation(Workspace& ws, std::int32_t count) {
    if (count <= 0) return;
    std::int32_t* list = parse_list(ws);
    std::int32_t m = 0;
    // The record is sized by the m that comes back here, not by the count read from the command.
    CHKSIL(list, count, m);
    if (m <= 0) return;
    std::int32_t rec = 0;
    // A record is a link cell, a count cell and then the m variables, dependent first. Three
    // variables therefore take five cells.
    if (QNOMEM(rec, 4, m + 2, 4, ws)) {
        TERROR(15851, 1, 3);
        return;
    }
    // A zero link ends the chain; the walk to the tail below depends on it.
    ws.cell(rec) = 0;
    ws.cell(rec + 1) = m;
    MVSINT(ws.view_i4(rec + 2, m).data(), list, m, 0);
    if (TSL.first == 0) {
        TSL.first = rec;
    } else {
        // New records go to the tail, so the chain keeps the order in which the equations were
        // given.
        std::int32_t r = TSL.first;
        while (ws.cell(r) != 0) r = ws.cell(r);
        ws.cell(r) = rec;
    }
    ++TSL.neq;
}

void save_keywords(Workspace& ws) {
    // Keyword codes start at 1, so cell 0 stays unused.
    bool seen[3] = {false, false, false};
    const bool any = quav::subcommand_keywords(ws, kSaveKeywords, 2, 15897, 15898, [&](std::int32_t k) {
        if (seen[k]) ERROR(15898, 3, 2);
        seen[k] = true;
    }, SSNXT3);
    if (!any) {
        ERROR(15899, 2, 3);
        return;
    }
    // The flags are replaced, not merged: SAVE PRED followed by SAVE RESID leaves only the
    // residuals requested.
    CMNTGT.TGTPRED = seen[1] ? 1 : 0;
    CMNTGT.TGTRESID = seen[2] ? 1 : 0;
    // New variables per equation, 1 or 2; it later multiplies the number of equations and spaces
    // out the slots of the saving pass.
    CMNTGT.TGTNKIND = (seen[1] ? 1 : 0) + (seen[2] ? 1 : 0);
    TSL.newvmode = quav::kNewVariables;
}

void cinpct(Workspace& ws) {
    // Both the equals sign before the number and the percent sign after it are optional.
    if (quav::at_equals()) next(ws);
    if (quav::at_number()) {
        const double v = CMNSYM.SYMVALUE;
        // Both limits are excluded, and a value outside them leaves the earlier percentage in
        // place.
        if (v <= 0.0 || v >= 100.0) {
            TERROR(15890, 3, 2);
        } else {
            if (v <= 1.0) TERROR(15896, 3, 2);
            // The fraction is dropped, so 97.5 is kept as 97.
            TSL.cinpct = static_cast<std::int32_t>(v);
        }
        next(ws);
        if (quav::at_delimiter(quav::tok::kPercent)) next(ws);
    } else {
        TERROR(15890, 3, 2);
        // The offending token is stepped over so that parsing can go on, but a slash or the end is
        // left for the caller.
        if (!quav::at_end_or_slash()) next(ws);
    }
}

// A list of names read by TGFVAR into a list block of `capacity` cells; false
// on error. A stored list longer than the block (the file in hand has fewer
// variables than the model) is looked up aside, so that 904 names what is missing.
bool names_into(Workspace& ws, std::int32_t n, std::int32_t names_ix, std::int32_t* list, std::int32_t capacity) {
    const char* names = ws.bytes(names_ix, 8 * static_cast<std::int64_t>(n));
    if (n > capacity) {
        std::vector<std::int32_t> aside(static_cast<std::size_t>(n));
        TGFVAR(n, aside.data(), names, ws);
        // Raised only if the lookup itself found no error, so that this failure does not pass
        // silently.
        if (!CMNGLB.GLBERRFL) TERROR(15861, 1, 3);
        return false;
    }
    TGFVAR(n, list, names, ws);
    return !CMNGLB.GLBERRFL;
}

// Fills in only what the command left out; whatever was given in the command wins over the stored
// model. It can run only after the last subcommand, when the seen flags are final.
void complete_from_model(Workspace& ws) {
    // Equations are taken all or none: a single EQUATION in the command keeps out every equation
    // of the model.
    if (!TSL.seen_equation) {
        if (TSL.apneq <= 0 || TSL.apnamesix == 0) {
            TERROR(15861, 1, 3);
            return;
        }
        for (std::int32_t i = 1; i <= TSL.apneq; ++i) {
            const std::int32_t m = ws.cell(TSL.apcountsix + i - 1);
            // The names of each equation are resolved into the shared parse list, which
            // append_equation copies before the next round overwrites it.
            if (!names_into(ws, m, ws.cell(TSL.apnamesix + i - 1), parse_list(ws), CMNTGT.TGTLST2X)) return;
            append_equation(ws, m);
            if (CMNGLB.GLBERRFL) return;
        }
    }
    // A model without endogenous variables is accepted here, whereas missing equations or
    // instruments are errors.
    if (!TSL.seen_endo && TSL.apnendo > 0) {
        if (!names_into(ws, TSL.apnendo, TSL.apendoix, ws.view_i4(TSL.endoix, CMNDIC.DICNVARS).data(), CMNDIC.DICNVARS)) return;
        TSL.nendo = TSL.apnendo;
    }
    if (!TSL.seen_inst) {
        if (TSL.apninst <= 0 || TSL.apinstix == 0) {
            TERROR(15861, 1, 3);
            return;
        }
        if (!names_into(ws, TSL.apninst, TSL.apinstix, ws.view_i4(TSL.instix, CMNDIC.DICNVARS).data(), CMNDIC.DICNVARS)) return;
        TSL.ninst = TSL.apninst;
    }
    // The setting can only be raised by the model: a stored 1 overrides 0, but a stored 0 does not
    // cancel IDENTIFY in the command.
    if (TSL.apident > TSL.identify) TSL.identify = TSL.apident;
    if (!TSL.constgiven) TSL.constant = TSL.apconst;
    // The applied name lists are not needed any more.
    if (TSL.apnamesix != 0) {
        // Zero means no block is held, so each index is cleared once its block is released.
        for (std::int32_t i = 1; i <= TSL.apneq; ++i) {
            std::int32_t& ix = ws.cell(TSL.apnamesix + i - 1);
            if (ix != 0) FREMEM(ix, 4, 4, 0, ws);
            ix = 0;
        }
    }
    for (std::int32_t* ix : {&TSL.apendoix, &TSL.apinstix}) {
        if (*ix != 0) FREMEM(*ix, 4, 4, 0, ws);
        *ix = 0;
    }
}

}  // namespace

void TSLPARSE(Workspace& ws) {
    const std::int32_t nv = quav::begin_parse(ws);
    std::int32_t storage_error = 15851;
    std::int32_t granted = 0;
    bool reserved = QTGMEM(CMNTGT.TGTLSTIX, 4, nv, 4, granted, ws, nv);
    CMNTGT.TGTLST2X = granted;
    // Reservation stops at the first failure. storage_error then stays nonzero, the subcommand
    // loop is skipped and the message is given at the end.
    for (std::int32_t* ix : {&TSL.packix, &TSL.endoix, &TSL.instix, &TSL.unionix}) {
        if (!reserved) break;
        reserved = QTGMEM(*ix, 4, nv, 4, granted, ws, nv);
    }
    if (reserved) storage_error = 0;

    bool seen[11] = {};
    // Callers pass a prefix of these codes: PRKYVR gets all three, the left side of EQUATION the
    // first two, and the other lists only the first.
    const std::int32_t codes[3] = {11, 31, 3};
    while (reserved) {
        std::int32_t k = 0, kind = 0, count = 0;
        blk::flag error = 0;
        // A kind of 0 means the command has ended; 4 means the variable list has already been read
        // into the parse list, so the cases below must not read it again.
        PRKYVR(ws, 0, 1, 1, codes, 3, parse_list(ws), CMNTGT.TGTLST2X, count, error, kSubcommands, 10, k, kind,
               15852);
        if (error) break;
        if (kind == 0) {
            // End of the command.
            if (!CMNGLB.GLBERRFL && CMNTGT.TGTAPPLY == 1) {
                TSLAPRD(ws);
                // Both conditions are tested again because reading the model can change them.
                if (!CMNGLB.GLBERRFL && CMNTGT.TGTAPPLY == 1) complete_from_model(ws);
            }
            // These checks follow the completion, so equations and instruments taken from a model
            // count too.
            if (TSL.neq == 0) TERROR(15856, 1, 3);
            if (TSL.ninst == 0) TERROR(15857, 1, 3);
            if (!CMNGLB.GLBERRFL) {
                // Two equations with both PRED and RESID ask for 4 new variables; without a SAVE
                // mode the request is 0.
                const std::int32_t n = TSL.newvmode >= quav::kCurrentVariables ? TSL.neq * CMNTGT.TGTNKIND : 0;
                TGSVAR(n, 2, CMNTGT.TGTNNEWV, 1);
            }
            break;
        }
        // A break inside the switch leaves only the switch, so this flag carries a list error out
        // to the loop.
        bool ended = false;
        switch (k) {
        case 2: {  // EQUATION
            TSL.seen_equation = true;
            if (kind != 4) PRVRLT(ws, quav::kEngineCursor, false, 1, codes, 2, parse_list(ws), CMNTGT.TGTLST2X,
                                  count, error);
            if (error) {
                ended = true;
                break;
            }
            // Exactly one dependent variable must stand before WITH; none, or a missing WITH, gets
            // a different message from several.
            if (count == 0 || !quav::at_keyword_code(quav::tok::kWith)) {
                TERROR(15854, 2, 3);
            } else if (count > 1) {
                TERROR(15853, 2, 3);
            } else {
                const std::int32_t dep = parse_list(ws)[0];
                next(ws);
                PRVRLT(ws, quav::kEngineCursor, true, 1, codes, 1, parse_list(ws), CMNTGT.TGTLST2X, count, error);
                if (error) {
                    ended = true;
                    break;
                }
                // The dependent variable is put back in the first cell after the second read,
                // because the record must begin with it.
                parse_list(ws)[0] = dep;
                if (!CMNGLB.GLBERRFL) append_equation(ws, count);
            }
            break;
        }
        case 3:
        case 4: {  // ENDOGENOUS, INSTRUMENTS
            (k == 3 ? TSL.seen_endo : TSL.seen_inst) = true;
            if (kind != 4) PRVRLT(ws, quav::kEngineCursor, false, 1, codes, 1, parse_list(ws), CMNTGT.TGTLST2X,
                                  count, error);
            if (error) {
                ended = true;
                break;
            }
            // The running count is passed on rather than reset, so repeated subcommands add to one
            // list. The seen flag is set even for an empty list, which keeps the model's list out.
            if (count >= 1) {
                if (k == 3) ADDSIL(ws.view_i4(TSL.endoix, nv).data(), TSL.nendo, nv, parse_list(ws), count);
                else ADDSIL(ws.view_i4(TSL.instix, nv).data(), TSL.ninst, nv, parse_list(ws), count);
            }
            break;
        }
        case 5:  // IDENTIFY
            TSL.identify = 1;
            TERROR(15855, 3, 1);
            break;
        case 6:  // SAVE
            if (seen[6]) TERROR(15891, 3, 2);
            save_keywords(ws);
            break;
        case 7:  // PRINT
            if (seen[7]) TERROR(15892, 3, 2);
            TSL.print = tsl::kPrintCovariances;
            quav::one_keyword(ws, "COVARIAN", 15889);  // the print level stays 3 either way
            break;
        case 8:
        case 9:  // CONSTANT, NOCONSTANT
            // constgiven records an explicit choice, so that an applied model does not replace it.
            quav::constant_subcommand(k == 8, seen[8], seen[9], {15893, 15894}, TSL.constant, TSL.constgiven);
            break;
        case 10:  // CINPCT
            if (seen[10]) TERROR(15895, 3, 2);
            cinpct(ws);
            break;
        default:  // APPLY
            // The returned code replaces k, since it picks the seen cell used after the switch.
            k = quav::apply_subcommand(ws, seen[1], 15859);
            break;
        }
        if (ended) break;
        quav::end_of_subcommand(ws, seen[k]);
    }
    if (storage_error != 0) TERROR(storage_error, 1, 3);
    quav::skip_to_end(ws);
    quav::end_of_statistics(ws);
}
