// The ALSCAL command parser: defaults, the subcommand loop, and the option
// subcommands SHAPE, LEVEL, CONDITION, MODEL/METHOD, CRITERIA, PRINT, PLOT and
// COMPUTE.  The data-source subcommands are in sources.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "alscal/alscal.h"
#include "alscal/alsparse.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"

namespace alsparse {

// The view looks straight into the tokenizer's buffer, so use it before reading the next token.
std::string_view token() { return std::string_view(CMASYM.ASYMTEXT, strnlen(CMASYM.ASYMTEXT, 256)); }

void next(Workspace& ws, std::int32_t cursor) { SSNXT1(ws, cursor); }
// Reads at least one token, then drops any run of equals signs, so SHAPE=ROW and SHAPE ROW reach
// the keyword lookup alike.
void next_skip_eq(Workspace& ws, std::int32_t cursor) {
    SSNXT1(ws, cursor);
    while (quav::at_equals()) SSNXT1(ws, cursor);
}
// Stops on the slash or the end without consuming it; the loop in ALSPARSE relies on finding it
// there.
void skip_subcommand(Workspace& ws, std::int32_t cursor) {
    while (!quav::at_end_or_slash()) SSNXT1(ws, cursor);
}
// Gives the position in the table counted from 1, or 0 when the token is not a name or is not
// found. Callers use the position as a case number or as an index into a code array.
std::int32_t lookup(const char* table, std::int32_t n) {
    if (!quav::at_name()) return 0;
    return IABNDX(token(), table, n);
}
// Tests the current token without moving on. 3 gives 3, while 2.5 gives false and leaves out as it
// was.
bool whole(std::int32_t& out) {
    if (!quav::at_number() || !QDINT(CMNSYM.SYMVALUE)) return false;
    // A whole number of any size is a whole number: one beyond the 32-bit
    // range is held at its end, so that the range check of its keyword
    // reports it as out of range.
    out = static_cast<std::int32_t>(std::clamp(CMNSYM.SYMVALUE, -2147483647.0, 2147483647.0));
    return true;
}

}  // namespace alsparse

using namespace alsparse;

namespace {

// Eight characters per entry. The position is the case number in ALSPARSE, for example LEVEL = 6
// and MATRIX = 14, so inserting or moving an entry means renumbering that switch.
const char kSubcommands[] =
    "VARIABLEFILE    INPUT   COMPUTE SHAPE   LEVEL   CONDITN MODEL   METHOD  CRITERIAPRINT   PLOT    "
    "OUTFILE MATRIX  ";
const char kShape[] = "SYMMETRYASYMMETRRECTANGU";
// ALSLEVEL stores positions 1 and 2 directly as option codes, so INTERVAL and RATIO must keep
// their places.
const char kLevel[] = "INTERVALRATIO   ORDINAL NOMINAL ";
const char kOrdinal[] = "UNTIE   SIMILAR ";
const char kCondition[] = "MATRIX  ROW     UNCONDIT";
const char kModel[] = "EUCLID  INDSCAL ASCAL   AINDS   GEMSCAL ";
// Ten entries whose positions are the case numbers in ALSCRITR.
const char kCriteria[] =
    "NEGATIVEDIMENS  DIRECTIOCONVERGEITER    STRESSMICUTOFF  NOULB   CONSTRAITIESTORE";
const char kPrint[] = "DATA    HEADER  INTERMED";
const char kPlot[] = "DEFAULT ALL     ";

// The codes of the keywords of the tables above, in their order.
constexpr std::int32_t kShapeCodes[] = {als::kOptSymmetric, als::kOptAsymmetric, als::kOptRectangular};
constexpr std::int32_t kConditionCodes[] = {als::kOptMatrix, als::kOptRow, als::kOptUnconditional};
constexpr std::int32_t kModelCodes[] = {als::kOptEuclid, als::kOptIndscal, als::kOptAscal, als::kOptAinds,
                                        als::kOptGemscal};
constexpr std::int32_t kPlotCodes[] = {als::kPlotDefault, als::kPlotAll};

// SHAPE, CONDITION, MODEL/METHOD, PLOT and PRINT: keywords until the slash.
void list_subcommand(Workspace& ws, std::int32_t cursor, const char* table, std::int32_t n,
                     std::int32_t message, std::int32_t* target, const std::int32_t* codes) {
    // Each keyword overwrites the target, so the last one given wins. An empty list leaves the
    // target unchanged, and an unknown word ends the subcommand but keeps the code of a keyword
    // read before it.
    for (;;) {
        next_skip_eq(ws, cursor);
        if (quav::at_end_or_slash()) return;
        const std::int32_t k = lookup(table, n);
        if (k == 0) {
            ERROR(message, 3, 2);
            skip_subcommand(ws, cursor);
            return;
        }
        *target = codes[k - 1];
    }
}

// Unlike the single-choice lists, the keywords here add up: DATA and HEADER can both be on.
void ALSPRINT(Workspace& ws, std::int32_t cursor) {
    for (;;) {
        next_skip_eq(ws, cursor);
        if (quav::at_end_or_slash()) break;
        const std::int32_t k = lookup(kPrint, 3);
        if (k == 1) {
            ALS.OPTPRDAT = 1;
        } else if (k == 2) {
            ALS.OPTPRHDR = 1;
        } else if (k == 3) {
            // INTERMED is recognized but only draws a message, and the keywords after it are still
            // read.
            ERROR(14647, 3, 2);
        } else {
            ERROR(14644, 3, 2);
            skip_subcommand(ws, cursor);
            break;
        }
    }
    // PRINT without a usable keyword still asks for something: data printing is turned on unless
    // one of the three print options is already set.
    if (!ALS.OPTPRHDR && !ALS.OPTPRDAT && ALS.OPTPRINT == 0) ALS.OPTPRDAT = 1;
}

void ALSPLOT(Workspace& ws, std::int32_t cursor) {
    list_subcommand(ws, cursor, kPlot, 2, 14645, &ALS.OPTPLOT, kPlotCodes);
    // A bare PLOT leaves the option at no plots, so the default is filled in here; a choice made
    // by a keyword is kept.
    if (ALS.OPTPLOT == als::kNoPlots) ALS.OPTPLOT = als::kPlotDefault;
}

// LEVEL: one keyword with an optional bracketed part.
void ALSLEVEL(Workspace& ws, std::int32_t cursor) {
    // Form errors are collected in message and reported once at the end, where the rest of the
    // subcommand is skipped. INTERVAL(3) ends with degree 3 and no message; LEVEL with nothing
    // after it changes no option.
    next_skip_eq(ws, cursor);
    if (quav::at_end_or_slash()) return;
    std::int32_t message = 0;
    const std::int32_t k = lookup(kLevel, 4);
    if (k == 1 || k == 2) {
        ALS.OPTLEVEL = k;  // als::kOptInterval or kOptRatio, the order of kLevel
        // Set before the bracket is looked at, so RATIO without a bracket means degree 1 even
        // after an earlier LEVEL gave another degree.
        ALS.OPTDEGRE = 1;
        const std::int32_t form = k == 1 ? 14621 : 14622;
        next(ws, cursor);
        if (quav::at_open()) {
            next(ws, cursor);
            std::int32_t d = 0;
            if (!whole(d)) {
                message = form;
            } else {
                next(ws, cursor);
                if (!quav::at_close()) {
                    message = form;
                } else if (d < 1 || d > 4) {
                    // The form is right but the degree is outside 1 to 4, as in INTERVAL(5). This
                    // is reported at once, and the return keeps the checks at the end from adding
                    // a second message.
                    ERROR(14624, 3, 2);
                    ALS.OPTDEGRE = 1;
                    skip_subcommand(ws, cursor);
                    return;
                } else {
                    ALS.OPTDEGRE = d;
                    next(ws, cursor);
                }
            }
        } else if (!quav::at_end_or_slash()) {
            message = form;
        }
    } else if (k == 3) {
        ALS.OPTLEVEL = als::kOptOrdinal;
        next(ws, cursor);
        if (quav::at_open()) {
            bool any = false;
            // At least one keyword is required: ORDINAL() fails the lookup on the closing bracket
            // and gives 14623. After a keyword, a slash or the end of the command closes the list
            // as well as a bracket does.
            for (;;) {
                next(ws, cursor);
                if (any && quav::at_end_or_slash()) break;
                if (any && quav::at_close()) {
                    next(ws, cursor);
                    break;
                }
                const std::int32_t o = lookup(kOrdinal, 2);
                if (o == 0) {
                    message = 14623;
                    break;
                }
                // The two options are independent, so (UNTIE SIMILAR) sets both.
                if (o == 1) ALS.OPTUNTIE = 1;
                if (o == 2) ALS.OPTSIMIL = 1;
                any = true;
            }
        } else if (!quav::at_end_or_slash()) {
            message = 14623;
        }
    } else if (k == 4) {
        ALS.OPTLEVEL = als::kOptNominal;
        next(ws, cursor);
    } else {
        message = 14620;
    }
    // The keyword part was complete but something follows it, as in NOMINAL 2. An earlier message
    // takes precedence over this one.
    if (message == 0 && !quav::at_end_or_slash()) message = 14625;
    if (message != 0) {
        ERROR(message, 3, 2);
        skip_subcommand(ws, cursor);
    }
}

// A bracketed value after a CRITERIA keyword: false (with message) when the
// form is wrong.  number: any number; else a whole number.
bool bracket_value(Workspace& ws, std::int32_t cursor, std::int32_t form, bool number, double& value) {
    // On success the closing bracket is still the current token, and the loop in ALSCRITR steps
    // past it with its next read.
    next(ws, cursor);
    if (!quav::at_open()) {
        ERROR(form, 3, 2);
        return false;
    }
    next(ws, cursor);
    std::int32_t w = 0;
    // When a whole number is required, whole() serves only as a test and its clamped result is
    // dropped. The caller's range check therefore sees the number as typed.
    if (!quav::at_number() || (!number && !whole(w))) {
        ERROR(form, 3, 2);
        return false;
    }
    // Taken before the next read, because SYMVALUE belongs to the current token.
    value = CMNSYM.SYMVALUE;
    next(ws, cursor);
    if (!quav::at_close()) {
        ERROR(14628, 3, 2);
        return false;
    }
    return true;
}

// Each pass handles one criterion and leaves its last token current. The first error ends the
// subcommand, but criteria stored before it stay in force.
void ALSCRITR(Workspace& ws, std::int32_t cursor) {
    for (;;) {
        next_skip_eq(ws, cursor);
        if (quav::at_end_or_slash()) return;
        std::int32_t k = lookup(kCriteria, 10);
        // CONVERGE and CONSTRAI share their first three letters, and CONVERGE comes first in the
        // table. A token matched as CONVERGE that agrees with CONSTRAI in four characters is
        // therefore turned into keyword 9.
        if (k == 4 && QCMPCC(token(), "CONSTRAI", 4)) k = 9;
        double v = 0.0;
        bool ok = true;
        switch (k) {
            case 1: ALS.OPTNEGAT = 1; break;
            case 2: {
                next(ws, cursor);
                std::int32_t lo = 0, hi = 0;
                if (!quav::at_open()) { ERROR(14630, 3, 2); ok = false; break; }
                next(ws, cursor);
                if (!whole(lo)) { ERROR(14630, 3, 2); ok = false; break; }
                next(ws, cursor);
                // The maximum is optional: a lone minimum of 3 asks for 3 dimensions and no
                // others.
                bool has_max = false;
                if (quav::at_number()) {
                    if (!whole(hi)) { ERROR(14630, 3, 2); ok = false; break; }
                    has_max = true;
                    next(ws, cursor);
                }
                if (!quav::at_close()) { ERROR(14628, 3, 2); ok = false; break; }
                // A bad minimum is replaced by 2 and checking goes on, so that a usable pair can
                // still be stored. From here ok also suppresses a second message about the
                // maximum.
                if (lo < 1 || lo > 6) { ERROR(14636, 3, 2); lo = 2; ok = false; }
                if (!has_max) {
                    hi = lo;
                } else if (hi < 1 || hi > 6) {
                    if (ok) ERROR(14636, 3, 2);
                    hi = lo;
                    ok = false;
                } else if (hi < lo) {
                    // A minimum of 4 with a maximum of 2 is reported and stored as 4 and 4.
                    if (ok) ERROR(14638, 3, 2);
                    hi = lo;
                    ok = false;
                }
                // Reached after range errors too, and by now 1 <= lo <= hi <= 6 holds. Form errors
                // leave the switch earlier and keep the previous limits.
                ALS.OPTMINDM = lo;
                ALS.OPTMAXDM = hi;
                break;
            }
            case 3:
                // The cases with a bracketed value share one pattern: a wrong form leaves the
                // option alone, while a value out of range stores the fallback and then ends the
                // subcommand.
                if (!(ok = bracket_value(ws, cursor, 14631, false, v))) break;
                if (v < 0 || v > 6) { ERROR(14637, 3, 2); v = 0; ok = false; }
                ALS.OPTDIREC = static_cast<std::int32_t>(v);
                break;
            case 4:
                if (!(ok = bracket_value(ws, cursor, 14632, true, v))) break;
                if (v < 0) { ERROR(14639, 3, 2); v = 0.0; ok = false; }
                ALS.OPTCONVG = static_cast<float>(v);
                break;
            case 5:
                if (!(ok = bracket_value(ws, cursor, 14633, false, v))) break;
                // The check is made on the double, before the conversion to 32 bits. A value out
                // of range falls back to 30 iterations.
                if (v < 0 || v > kLargestCount) { ERROR(14640, 3, 2); v = 30; ok = false; }
                ALS.OPTITER = static_cast<std::int32_t>(v);
                break;
            case 6:
                if (!(ok = bracket_value(ws, cursor, 14634, true, v))) break;
                if (v < 0 || v > 1) { ERROR(14641, 3, 2); v = 0.005; ok = false; }
                ALS.OPTSTRMN = static_cast<float>(v);
                break;
            case 7:
                if (!(ok = bracket_value(ws, cursor, 14635, true, v))) break;
                // CUTOFF has no range error. The clamp comes before the narrowing because a double
                // such as 1e50 does not fit in a float.
                ALS.OPTCUTOF = static_cast<float>(std::clamp(v, -1.0e30, 1.0e30));
                break;
            case 8: ALS.OPTNOULB = 1; break;
            case 9: ALS.OPTCONST = 1; break;
            case 10:
                if (!(ok = bracket_value(ws, cursor, 14642, false, v))) break;
                // Zero is rejected as input here, yet it is also the value stored after the error.
                if (v <= 0 || v > kLargestCount) { ERROR(14643, 3, 2); v = 0; ok = false; }
                ALS.OPTTIEST = static_cast<std::int32_t>(v);
                break;
            default:
                ERROR(14629, 3, 2);
                ok = false;
        }
        if (!ok) {
            skip_subcommand(ws, cursor);
            return;
        }
    }
}

}  // namespace

// Sets the defaults, reads the subcommands in whatever order they come, then settles the matrix
// and variable lists. Those last steps wait for the loop because st, which ALSMATRX receives, is
// handed on to ALSVARLS.
void ALSPARSE(Workspace& ws) {
    ALSDEFLT();
    ParseState st;
    std::int32_t cursor = 0, status = 0;
    SSTACK(ws, cursor, 1, status);
    if (status != 0) {
        ERROR(14602, 1, 3);
    } else {
        SSETPT(ws, cursor, 1);
        bool stop = false;
        next(ws, cursor);
        // Runs of slashes are skipped, so an empty subcommand is harmless. Each turn that goes on
        // ends at a slash or at the end of the command, which keeps the loop in step.
        while (!stop) {
            while (quav::at_slash()) next(ws, cursor);
            if (quav::at_end()) break;
            const std::int32_t k = lookup(kSubcommands, 14);
            switch (k) {
                case 0:
                    ERROR(14605, 3, 2);
                    skip_subcommand(ws, cursor);
                    break;
                case 1: ALSVARKW(ws, cursor); break;
                case 2: ALSFILE(ws, cursor); break;
                case 3: ALSINPUT(ws, cursor); break;
                case 4:
                    // COMPUTE is known to the table but only draws a message; its text is passed
                    // over.
                    ERROR(14618, 3, 2);
                    next(ws, cursor);
                    skip_subcommand(ws, cursor);
                    break;
                case 5: list_subcommand(ws, cursor, kShape, 3, 14619, &ALS.OPTSHAPE, kShapeCodes); break;
                case 6: ALSLEVEL(ws, cursor); break;
                case 7: list_subcommand(ws, cursor, kCondition, 3, 14626, &ALS.OPTCONDI, kConditionCodes); break;
                case 8:
                case 9: list_subcommand(ws, cursor, kModel, 5, 14627, &ALS.OPTMODEL, kModelCodes); break;
                case 10: ALSCRITR(ws, cursor); break;
                case 11: ALSPRINT(ws, cursor); break;
                case 12: ALSPLOT(ws, cursor); break;
                case 13: ALSOUTFL(ws, cursor); break;
                case 14:
                    ALSMATRX(ws, cursor, st);
                    // An error flagged after MATRIX ends the parse: the remaining subcommands and
                    // the closing steps are left out, but SSDELS below still runs.
                    if (CMNGLB.GLBERRFL) stop = true;
                    break;
            }
            // Whatever a handler left unread is dropped here without a message.
            if (!stop && !quav::at_end_or_slash()) skip_subcommand(ws, cursor);
        }
        if (!stop) {
            ALSMXACT(ws);
            ALSVARLS(ws, cursor, st);
            // Raised only if no error is flagged yet, so an empty variable list does not add a
            // message to an earlier failure.
            if (!CMNGLB.GLBERRFL && (st.list_error || ALS.NVARS == 0)) ERROR(14604, 3, 3);
        }
        SSDELS(ws, cursor);
    }
    // Checked after the loop because SHAPE and MATRIX may come in either order. With matrix input,
    // a shape code above symmetric is reported and reset.
    if (ALS.OPTSHAPE > als::kOptSymmetric && ALS.MATRIXIN) {
        ERROR(17231, 2, 2);
        ALS.OPTSHAPE = als::kOptSymmetric;
    }
}
