// The keyword parsers of the FACTOR subcommands.  Each is a small state
// machine over the class of the current token; each reports its own errors
// (class 3; severity 3 unless a warning) and leaves its results in the FACTOR
// data block or in its output arguments.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "factor/factor.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"

namespace {

// The keyword tables hold entries of eight characters, blank-padded or cut to fit, with no
// separators. A keyword is known by its position counted from 1, here DEFAULT 1 to INCLUDE 5. The
// parsers compute their codes from these positions and pass the number of entries to lookup, so a
// new or moved entry means changing both.
constexpr char kMissing[] = "DEFAULT LISTWISEPAIRWISEMEANSUB INCLUDE ";
// Positions 2 (FACTORS) to 7 (DELTA) serve directly as the states of FACCRIT and as the case
// labels of criterion_default and criterion_store. KAISER (8) and NOKAISER (9) take no value and
// never become states.
constexpr char kCriteria[] = "DEFAULT FACTORS MINEIGENITERATE ECONVERGRCONVERGDELTA   KAISER  NOKAISER";
constexpr char kExtraction[] = "DEFAULT PC      PAF     ALPHA   IMAGE   ULS     GLS     ML      PA1     PA2     ";
constexpr char kFormat[] = "DEFAULT SORT    BLANK   ";
constexpr char kPlot[] = "EIGEN   ROTATION";
// From the third entry on, the order is that of the FAPRINT flags: INITIAL, at position 3, sets
// element 0 and SIG, at position 14, sets element 11.
constexpr char kPrint[] =
    "DEFAULT ALL     INITIAL EXTRACTIROTATIONUNIVARIACORRELATDET     INV     REPR    AIC     KMO     "
    "FSC     SIG     ";
constexpr char kRotation[] = "DEFAULT VARIMAX EQUAMAX QUARTIMAOBLIMIN MAXPLANENOROTATE";
constexpr char kSave[] = "DEFAULT REG     BART    AR      ";

using quav::at_close;
using quav::at_end;
using quav::at_equals;
using quav::at_name;
using quav::at_number;
using quav::at_open;
using quav::at_slash;

// Classes of most keyword parsers: 1 a name, 2 a slash or the end, 3 other.
enum { kName = 1, kEnd = 2, kOther = 3, kNumber = 4 };
// A number falls under kOther here. Parsers that accept numbers test at_number themselves, and
// FACCRIT builds its own class so that it can use kNumber.
int token_class() {
    if (at_slash() || at_end()) return kEnd;
    if (at_name()) return kName;
    return kOther;
}

// Looks up the current token among the first n entries of the table. The callers use k only when
// the result is true.
bool lookup(const char* table, std::int32_t n, std::int32_t& k) { return QABMCH(CMASYM.ASYMTEXT, table, n, k); }

// A whole number within lo..hi.
bool whole_in(double v, double lo, double hi) { return v == std::floor(v) && v >= lo && v <= hi; }

// Reporting does not end a parse: most callers go on to the next token, so one subcommand can
// produce several messages.
void report_error(std::int32_t number) { ERROR(number, 3, 3); }
void report_warning(std::int32_t number) { ERROR(number, 3, 2); }

// Reads on to the slash or the end that ends the subcommand (nothing when the
// current token is one already).
void skip_rest(Workspace& ws, std::int32_t cursor) {
    while (!at_end() && !at_slash()) SSNXT1(ws, cursor);
}

// The same default values stand again in criterion_default and criterion_store, and all three
// places must agree. Only this function restores Kaiser normalisation, since KAISER and NOKAISER
// have no value state.
void reset_criteria() {
    FAC.FANFACT = 0;
    FAC.FAMINEIG = 1.0;
    FAC.FAITER = 25;
    FAC.FAECONV = 0.001;
    FAC.FARCONV = 1e-05;
    FAC.FAKAISER = 1;
    FAC.FADELTA = 0.0;
}

// The criterion of a CRITERIA state back to its default.
void criterion_default(int state) {
    switch (state) {
        case 2: FAC.FANFACT = 0; break;
        case 3: FAC.FAMINEIG = 1.0; break;
        case 4: FAC.FAITER = 25; break;
        case 5: FAC.FAECONV = 0.001; break;
        case 6: FAC.FARCONV = 1e-05; break;
        case 7: FAC.FADELTA = 0.0; break;
        default: break;
    }
}

// Stores the value of a CRITERIA state, or warns and sets the default.
void criterion_store(int state, double v, std::int32_t nvars) {
    switch (state) {
        case 2:
            // The number of factors must be whole and at most the number of variables. With nvars
            // = 12, a value of 3 is stored, while 13 or 2.5 gives the warning and leaves 0.
            if (whole_in(v, 1.0, nvars)) {
                FAC.FANFACT = static_cast<std::int32_t>(v);
            } else {
                // With no variables the range 1..0 is empty and any number would fail it, so the
                // default is set without a warning that would say nothing about the value itself.
                if (nvars > 0) report_warning(11234);
                FAC.FANFACT = 0;
            }
            break;
        case 3:
            if (v >= 0.0 && v <= nvars) {
                FAC.FAMINEIG = v;
            } else {
                if (nvars > 0) report_warning(11235);
                FAC.FAMINEIG = 1.0;
            }
            break;
        case 4:
            // The upper bound is the largest 32-bit signed integer, which keeps the conversion
            // below from overflowing.
            if (whole_in(v, 1.0, 2147483647.0)) {
                FAC.FAITER = static_cast<std::int32_t>(v);
            } else {
                report_warning(11236);
                FAC.FAITER = 25;
            }
            break;
        case 5:
            if (v > 0.0 && v < 1.0) {
                FAC.FAECONV = v;
            } else {
                report_warning(11237);
                FAC.FAECONV = 0.001;
            }
            break;
        case 6:
            if (v > 0.0 && v < 1.0) {
                FAC.FARCONV = v;
            } else {
                report_warning(11238);
                FAC.FARCONV = 1e-05;
            }
            break;
        case 7:
            // DELTA is bounded only from above: 0.8 and any negative number are accepted, 0.9 is
            // replaced by 0 with a warning.
            if (v <= 0.8) {
                FAC.FADELTA = v;
            } else {
                report_warning(11239);
                FAC.FADELTA = 0.0;
            }
            break;
        default:
            break;
    }
}

// EXTRACTION and ROTATION share one machine; only the table and the message
// numbers differ.
void method_keyword(Workspace& ws, std::int32_t cursor, const char* table, std::int32_t n, bool extraction,
                    std::int32_t& code) {
    const std::int32_t unknown = extraction ? 11271 : 11274;
    const std::int32_t bad_token = extraction ? 11272 : 11275;
    const std::int32_t second = extraction ? 11273 : 11276;
    // The default method is set before anything is read, so an empty subcommand, or one with only
    // unknown keywords, returns code 1.
    code = 1;
    int state = 1;
    for (;;) {
        const int c = token_class();
        if (c == kEnd) return;
        if (c == kName) {
            if (state == 2) {
                // Once a method has been accepted, a further name is an error and the first method
                // stands. An unknown name leaves state at 1, so a valid name after it is still
                // taken.
                report_error(second);
            } else {
                std::int32_t k = 0;
                if (lookup(table, n, k)) {
                    // DEFAULT and the first real method share code 1; the others are one below
                    // their table position. OBLIMIN at position 5 becomes 4, and ML at position 8
                    // becomes 7.
                    code = k == 1 ? 1 : k - 1;
                    // PA1 and PA2 are other names for PC and PAF. Their positions 9 and 10 would
                    // give 8 and 9, so they are mapped to the codes of those methods, 1 and 2.
                    if (extraction && k == 9) code = 1;   // PA1
                    if (extraction && k == 10) code = 2;  // PA2
                    state = 2;
                } else {
                    report_error(unknown);
                }
            }
        } else {
            report_error(bad_token);
        }
        SSNXT1(ws, cursor);
    }
}

}  // namespace

// The subcommand is refused with one message and its tokens are passed over, leaving the current
// token on the slash or end, as the parsers that do read their subcommand also leave it.
void FACREAD(Workspace& ws, std::int32_t cursor) {
    ERROR(11350, 2, 3);
    skip_rest(ws, cursor);
}

void FACWRITE(Workspace& ws, std::int32_t cursor) {
    ERROR(11353, 2, 3);
    skip_rest(ws, cursor);
}

void FACMISS(Workspace& ws, std::int32_t cursor) {
    // Both settings are reset on entry, so a repeated subcommand replaces the earlier one instead
    // of adding to it.
    FAC.FAMISSNG = 1;
    FAC.FAINCLUD = 0;
    for (;;) {
        const int c = token_class();
        if (c == kEnd) return;
        if (c == kName) {
            std::int32_t k = 0;
            // LISTWISE, PAIRWISE and MEANSUB give 1, 2 and 3, and the last one named wins. INCLUDE
            // is a separate switch that DEFAULT does not clear, so it can be combined with any of
            // them in either order.
            if (!lookup(kMissing, 5, k))
                report_error(11268);
            else if (k == 5)
                FAC.FAINCLUD = 1;
            else
                FAC.FAMISSNG = k == 1 ? 1 : k - 1;
        } else if (!at_equals()) {
            report_error(11269);
        }
        SSNXT1(ws, cursor);
    }
}

// State 1 expects a keyword, states 2 to 7 wait for the value of the criterion with that table
// position, and state 8 follows a value. Nothing is reset on entry: criteria that are not named
// keep the values they had before the call.
void FACCRIT(Workspace& ws, std::int32_t cursor, std::int32_t nvars) {
    int state = 1;
    bool keyword_seen = false;
    for (;;) {
        // The order of the tests matters because a later match replaces an earlier one: a slash or
        // the end overrides a name, and a number overrides both.
        int c = kOther;
        if (at_name()) c = kName;
        if (at_slash() || at_end()) c = kEnd;
        if (at_number()) c = kNumber;
        bool read_next = true;

        if (state == 1) {
            if (c == kEnd) {
                // Only an entirely empty subcommand means all defaults. An unknown name also
                // counts as a keyword seen, and then the criteria stay as they were.
                if (!keyword_seen) reset_criteria();
                return;
            }
            if (c == kName) {
                keyword_seen = true;
                std::int32_t k = 0;
                if (!lookup(kCriteria, 9, k)) {
                    report_error(11233);
                } else if (k == 1) {
                    reset_criteria();
                } else if (k == 8) {
                    FAC.FAKAISER = 1;
                } else if (k == 9) {
                    FAC.FAKAISER = 0;
                } else {
                    state = k;
                }
            } else {
                report_error(11240);
            }
        } else if (state <= 7) {
            if (c == kName || c == kEnd) {
                // A criterion without a value falls back to its default. The name that was met is
                // not consumed but handled again in state 1: in FACTORS ITERATE(50), FACTORS gets
                // 0 and ITERATE is then read as the next keyword.
                criterion_default(state);
                if (c == kEnd) return;
                state = 1;
                read_next = false;
            } else if (c == kNumber) {
                // Opening brackets and equals signs before the value are passed over, so
                // ITERATE(50) and ITERATE=50 store the same thing.
                criterion_store(state, CMNSYM.SYMVALUE, nvars);
                state = 8;
            } else if (!at_open() && !at_equals()) {
                report_error(11241);
            }
        } else {  // after a value
            // The closing bracket is optional: a name directly after the value starts the next
            // criterion and is kept for state 1.
            if (c == kName) {
                state = 1;
                read_next = false;
            } else if (c == kEnd) {
                return;
            } else if (c == kNumber) {
                report_error(11240);
            } else if (at_close()) {
                state = 1;
            } else {
                report_error(11241);
            }
        }
        if (read_next) SSNXT1(ws, cursor);
    }
}

void FACDIAG(blk::flag& diagonal_given, quav::View<double> values, std::int32_t count, std::int32_t cursor,
             Workspace& ws) {
    diagonal_given = 1;
    // Filling with 1.0 first makes DEFAULT and an empty subcommand need no further work. A list of
    // numbers is read over these values.
    for (std::int32_t i = 1; i <= count; ++i) values(i) = 1.0;
    int state = 1;
    for (;;) {
        const int c = token_class();
        if (c == kEnd) return;
        if (state == 2) {  // nothing may follow DEFAULT
            report_error(11232);
            skip_rest(ws, cursor);
            return;
        }
        if (c == kName) {
            if (QABEQL(CMASYM.ASYMTEXT, "DEFAULT"))
                state = 2;
            else
                report_error(11228);
        } else if (at_number()) {
            std::int32_t nread = 0;
            blk::flag error = 0;
            PRVALT(ws, cursor, 0, 0, 0, 0, values.data(), count, nread, error);
            if (error) {
                report_error(11230);
            } else if (nread != count) {
                // The list must supply exactly one value per variable; a shorter or longer one is
                // an error, and its values are then not range-checked.
                report_error(11231);
            } else {
                for (std::int32_t i = 1; i <= count; ++i) {
                    // Stated as the negation of the accepted range, so that a value that is not a
                    // number is refused too. The loop stops at the first bad value, giving one
                    // message for the whole list.
                    if (!(values(i) > 0.0 && values(i) <= 1.0)) {
                        report_error(11261);
                        break;
                    }
                }
            }
            skip_rest(ws, cursor);
            return;
        } else if (!at_equals()) {
            report_error(11229);
        }
        SSNXT1(ws, cursor);
    }
}

void FACEXTKW(Workspace& ws, std::int32_t cursor, std::int32_t& code) {
    method_keyword(ws, cursor, kExtraction, 10, true, code);
}

void FACROTKW(Workspace& ws, std::int32_t cursor, std::int32_t& code) {
    method_keyword(ws, cursor, kRotation, 7, false, code);
}

void FACPRINT(Workspace& ws, std::int32_t cursor) {
    // The flags are cleared on entry, so a repeated subcommand replaces the earlier selection.
    // Within one subcommand the keywords add up.
    for (auto& f : FAC.FAPRINT) f = 0;
    int state = 1;
    bool keyword_seen = false;
    for (;;) {
        const int c = token_class();
        if (c == kEnd) {
            // An empty subcommand selects the same three flags as DEFAULT: INITIAL, EXTRACTI and
            // ROTATION. If only unknown names were given, no flag is set.
            if (!keyword_seen) FAC.FAPRINT[0] = FAC.FAPRINT[1] = FAC.FAPRINT[2] = 1;
            return;
        }
        if (c == kName) {
            keyword_seen = true;
            if (state == 2) {
                report_error(11279);
            } else {
                std::int32_t k = 0;
                if (!lookup(kPrint, 14, k)) {
                    report_error(11277);
                } else if (k == 1) {
                    FAC.FAPRINT[0] = FAC.FAPRINT[1] = FAC.FAPRINT[2] = 1;
                } else if (k == 2) {
                    for (auto& f : FAC.FAPRINT) f = 1;
                    // ALL is final: a name after it is reported and changes no flag.
                    state = 2;
                } else {
                    FAC.FAPRINT[k - 3] = 1;
                }
            }
        } else {
            report_error(11278);
        }
        SSNXT1(ws, cursor);
    }
}

void FACFORMT(Workspace& ws, std::int32_t cursor) {
    int state = 1;
    bool keyword_seen = false;
    for (;;) {
        const int c = token_class();
        bool read_next = true;
        switch (state) {
            case 1:
                if (c == kEnd) {
                    // The settings return to their defaults only for an empty subcommand or for
                    // DEFAULT. Otherwise SORT and BLANK add to what was set before the call.
                    if (!keyword_seen) {
                        FAC.FASORT = FAC.FABLANKF = 0;
                        FAC.FABLANK = 0.0;
                    }
                    return;
                }
                if (c == kName) {
                    keyword_seen = true;
                    std::int32_t k = 0;
                    if (!lookup(kFormat, 3, k)) {
                        report_error(11260);
                    } else if (k == 1) {
                        FAC.FASORT = FAC.FABLANKF = 0;
                        FAC.FABLANK = 0.0;
                        state = 2;
                    } else if (k == 2) {
                        FAC.FASORT = 1;
                    } else {
                        // The flag is set before the threshold is known. If the threshold is then
                        // missing or refused, an error is reported and FABLANK keeps its previous
                        // value.
                        FAC.FABLANKF = 1;
                        state = 3;
                    }
                } else {
                    report_error(11260);
                }
                break;
            case 2:  // after DEFAULT
                if (c == kEnd) return;
                if (c == kName) {
                    // The name after DEFAULT is reported but not consumed, so state 1 still
                    // carries it out as a keyword.
                    report_error(11265);
                    state = 1;
                    read_next = false;
                } else {
                    report_error(11260);
                }
                break;
            case 3:  // after BLANK: the threshold
                if (c == kName) {
                    report_error(11266);
                    state = 1;
                    read_next = false;
                } else if (c == kEnd) {
                    report_error(11266);
                    return;
                } else if (at_equals() || at_open()) {
                    // passed over
                } else if (at_number()) {
                    const double v = CMNSYM.SYMVALUE;
                    // The threshold must lie strictly between the two machine limits; a value
                    // equal to either is refused.
                    if (v > CMNMCH.MCHNEGBG && v < CMNMCH.MCHBIG)
                        FAC.FABLANK = v;
                    else
                        report_error(11267);
                    state = 4;
                } else {
                    report_error(11380);
                }
                break;
            default:  // after the threshold
                if (c == kName) {
                    state = 1;
                    read_next = false;
                } else if (c == kEnd) {
                    return;
                } else if (at_close()) {
                    state = 1;
                } else {
                    report_error(11380);
                    state = 1;
                }
                break;
        }
        if (read_next) SSNXT1(ws, cursor);
    }
}

void FACPLOTK(Workspace& ws, std::int32_t cursor, std::int32_t& npairs, std::vector<std::int32_t>& pairs,
              blk::flag& plot_eigen, blk::flag& plot_rotation) {
    // The pairs are stored flat: pair i, counted from 1, occupies elements 2i - 2 and 2i - 1 of
    // the vector. ROTATION (1 2) (1 3) gives npairs = 2 and pairs = 1, 2, 1, 3.
    npairs = 0;
    pairs.clear();
    plot_eigen = 0;
    plot_rotation = 0;
    bool error_reported = false;
    bool pairs_begun = false;
    auto fail = [&](std::int32_t number) {
        report_error(number);
        error_reported = true;
    };
    // The chart of the rotated factor space, asked for by ROTATION without pairs.
    auto rotation_without_pairs = [&]() {
        // This chart depends on HIRCHART. Without it the request becomes error 11386 and
        // plot_rotation stays 0.
        if (CMNHIR.HIRCHART)
            plot_rotation = 1;
        else
            fail(11386);
    };
    // Factor numbers up to 3 are accepted even with fewer than three variables; beyond that the
    // number of variables is the limit.
    const std::int32_t largest = FAC.FANVARS > 3 ? FAC.FANVARS : 3;
    auto factor_number = [&](std::int32_t message) {
        const double v = CMNSYM.SYMVALUE;
        if (at_number() && whole_in(v, 1.0, largest)) {
            pairs.push_back(static_cast<std::int32_t>(v));
        } else {
            fail(message);
            // A bad number still takes up its place as 0. Without it the later numbers would shift
            // and the two-per-pair layout would break.
            pairs.push_back(0);
        }
    };

    int state = 1;
    bool finished = false;
    while (!finished) {
        const int c = token_class();
        bool read_next = true;
        switch (state) {
            case 1:
                if (c == kEnd) {
                    // The warning that no plot was requested is left out when an error was
                    // reported, since the request was then present but not usable.
                    if (!plot_eigen && npairs == 0 && !plot_rotation && !error_reported) report_warning(11218);
                    finished = true;
                } else if (c == kName) {
                    std::int32_t k = 0;
                    if (!lookup(kPlot, 2, k)) {
                        fail(11217);
                    } else if (k == 1) {
                        if (plot_eigen) fail(11225);
                        plot_eigen = 1;
                    } else {
                        if (npairs > 0) fail(11226);
                        state = 2;
                    }
                } else if (pairs_begun && at_open()) {
                    // Once a first bracket has followed ROTATION, further pairs may follow without
                    // repeating the keyword.
                    state = 3;
                } else {
                    fail(11219);
                }
                break;
            case 2:  // after ROTATION
                // Only the token after ROTATION shows which form is meant: a name or the end means
                // the chart without pairs, an opening bracket begins a list of pairs.
                if (c == kName) {
                    rotation_without_pairs();
                    state = 1;
                    read_next = false;
                } else if (c == kEnd) {
                    rotation_without_pairs();
                    finished = true;
                } else if (at_equals()) {
                    // passed over
                } else if (at_open()) {
                    pairs_begun = true;
                    state = 3;
                } else {
                    fail(11219);
                }
                break;
            // The three states share their handling of names and of a premature end. State 3 takes
            // the first number of a pair, state 4 the second, and state 5 waits for the closing
            // bracket.
            case 3:
            case 4:
            case 5:
                if (c == kName) {
                    fail(11221);
                } else if (c == kEnd) {
                    fail(11220);
                    // The incomplete pair is dropped.
                    pairs.resize(2 * static_cast<std::size_t>(npairs));
                    finished = true;
                } else if (state == 3) {
                    factor_number(11223);
                    state = 4;
                } else if (state == 4) {
                    factor_number(11224);
                    state = 5;
                } else if (at_close()) {
                    // A pair counts only when its bracket closes. Until then npairs lags behind
                    // the vector, which is how an unfinished pair can be recognised and cut off at
                    // the end.
                    npairs += 1;
                    state = 1;
                } else {
                    fail(11221);
                }
                break;
        }
        if (read_next) SSNXT1(ws, cursor);
    }
}

void FACSAVEK(Workspace& ws, std::int32_t cursor, std::int32_t& method, std::int32_t& count, char* rootname,
              std::int32_t& root_length) {
    // The root is a blank-padded field of eight characters without a terminating zero, so
    // root_length tells how much of it is in use.
    std::memset(rootname, ' ', 8);
    method = 1;
    count = 0;
    root_length = 0;
    int state = 1;
    for (;;) {
        const int c = token_class();
        switch (state) {
            case 1:
                if (c == kName) {
                    std::int32_t k = 0;
                    if (lookup(kSave, 4, k))
                        method = k == 1 ? 1 : k - 1;
                    else
                        report_error(11203);
                    state = 2;
                } else if (c == kEnd) {
                    report_error(11202);
                    return;
                } else if (at_open()) {
                    // With no method named, the opening bracket itself selects the default and the
                    // parser goes straight on to the count.
                    method = 1;
                    state = 2;
                } else if (!at_equals()) {
                    report_error(11201);
                    state = 2;
                }
                break;
            case 2:  // after the method
                if (c == kName) {
                    // ALL leaves count at 0, which no accepted number can give, since those start
                    // at 1. A refused number also leaves 0, but with an error.
                    if (CMNSYM.SYMCODE == quav::tok::kAll)
                        state = 3;
                    else
                        report_error(11204);
                } else if (c == kEnd) {
                    report_error(11205);
                    return;
                } else if (at_open() || at_equals()) {
                    // passed over
                } else if (at_number()) {
                    const double v = CMNSYM.SYMVALUE;
                    if (whole_in(v, 1.0, 9999.0))
                        count = static_cast<std::int32_t>(v);
                    else
                        report_error(11206);
                    state = 3;
                } else {
                    report_error(11201);
                    state = 3;
                }
                break;
            case 3:  // expecting the root
                if (c == kName) {
                    // The root must make a valid name with a digit after it.
                    const std::int32_t len = CMNSYM.SYMLEN;
                    // The digit is written into the token text just behind the name, at position 4
                    // for a root of three characters, and at position 256 at the latest to stay
                    // within the text.
                    const std::int32_t at = len < 256 ? len + 1 : 256;
                    CHSTRC(CMASYM.ASYMTEXT, at, '1');
                    if (DIVART(at, CMASYM.ASYMTEXT) != 0) report_error(11207);
                    // Longer roots are cut to eight characters. The added digit is never copied,
                    // because it stands behind the part that is taken.
                    root_length = len < 8 ? len : 8;
                    CHMVCN(CMASYM.ASYMTEXT, 1, rootname, 1, root_length);
                    state = 4;
                } else if (c == kEnd) {
                    report_error(11205);
                    return;
                } else if (at_equals()) {
                    // passed over
                } else if (at_close()) {
                    // A closing bracket in place of the root is accepted: an asterisk of length 1
                    // is returned as the mark that no root was given.
                    rootname[0] = '*';
                    root_length = 1;
                    state = 5;
                } else {
                    report_error(11212);
                    state = 4;
                }
                break;
            case 4:  // expecting the closing bracket
                if (c == kName) {
                    report_error(11213);
                } else if (c == kEnd) {
                    // A missing closing bracket is only a warning, because method, count and root
                    // have been read by then.
                    report_warning(11214);
                    return;
                } else if (at_close()) {
                    state = 5;
                } else if (!at_equals()) {
                    report_error(11213);
                }
                break;
            default:  // after the closing bracket
                if (c == kEnd) return;
                report_error(11215);
                // One message covers everything after the closing bracket; the remaining tokens
                // are passed over and the results already read stand.
                skip_rest(ws, cursor);
                return;
        }
        SSNXT1(ws, cursor);
    }
}

void FACSKIP(Workspace& ws, std::int32_t cursor) {
    // Unlike skip_rest, this reads a token before testing, so a caller standing on a slash is
    // taken on to the next slash or the end.
    do {
        SSNXT1(ws, cursor);
    } while (!at_end() && !at_slash());
}
