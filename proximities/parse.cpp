// The PROXIMITIES command syntax: the subcommand loop, MEASURE, PRINT,
// VIEW, STANDARDIZE, MATRIX and the final consistency checks.
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

// The order must match prx::Subcommand, because PRXPARSE casts the place found by QABMCH straight
// to that enum. Entries are padded with blanks to 8 characters and have no terminating null.
const char kSubcommandWords[prx::kSubcommands][8] = {{'M','I','S','S','I','N','G',' '}, {'R','E','A','D',' ',' ',' ',' '},
                                  {'M','E','A','S','U','R','E',' '}, {'P','R','I','N','T',' ',' ',' '},
                                  {'W','R','I','T','E',' ',' ',' '}, {'I','D',' ',' ',' ',' ',' ',' '},
                                  {'V','I','E','W',' ',' ',' ',' '}, {'S','T','A','N','D','A','R','D'},
                                  {'O','U','T','F','I','L','E',' '}, {'M','A','T','R','I','X',' ',' '}};

// The MEASURE table as stored, 43 entries of 8 characters.
const char* const kMeasureKeywords[prx::kMeasureWords] = {
    "EUC", "COS", "POW", "MIN", "DEF", "SEU", "BLO", "CHE", "COR", "CHI", "PH2", "RR",  "SM",  "JAC", "SS1",
    "DICE", "RT", "SS2", "K1",  "SS3", "K2",  "SS4", "HAM", "OCH", "SS5", "PHI", "LAM", "D",   "Y",   "Q",
    "BEU", "SIZ", "PAT", "BSE", "BSH", "DIS", "VAR", "BLW", "NON", "RES", "SMO", "REV", "ABS"};
// The two directions come first and the methods follow in code order, because PRXSTAND derives the
// method code from the place in this list.
const char* const kStandardKeywords[prx::kStandardWords] = {"CASE", "VARIABLE", "Z", "SD", "RANGE", "MAX", "MEAN", "RESCALE", "NONE"};
const prx::MatrixMessages kMatrixMessages{14734, 14735, 14736, 14737, 14745, 14740, 14761, 14764, 3, true, true};


const prx::WordTable<prx::kMeasureWords>& measure_table() {
    static const prx::WordTable<prx::kMeasureWords> t(kMeasureKeywords);
    return t;
}
const prx::WordTable<prx::kStandardWords>& standard_table() {
    static const prx::WordTable<prx::kStandardWords> t(kStandardKeywords);
    return t;
}

void next(Workspace& ws) { prx::next_token(ws, PRX.PRXTOKP); }
void next_skip_equals(Workspace& ws) { prx::next_skip_equals(ws, PRX.PRXTOKP); }

// ERROR(number, 3, 3), the fatal flag, and the skip to the next subcommand.
void fail(Workspace& ws, std::int32_t number) { prx::fail(ws, PRX.PRXTOKP, number, PRX.PRXFATAL); }

// A whole number of the 32-bit range from the current token (a number);
// false when it is not one (the value is then not stored).
bool int_value(std::int32_t& out) {
    if (!quav::at_number()) return false;
    const double t = std::trunc(CMNSYM.SYMVALUE);
    // Written as a negated test so that NaN fails too. The limits are symmetric: 2.9 is taken as
    // 2, while -2147483648 is refused.
    if (!(std::fabs(t) <= 2147483647.0)) return false;
    out = static_cast<std::int32_t>(t);
    return true;
}

// MEASURE's measure text: the words of the subcommand, at most 32
// characters, one blank between words.
void measure_text(Workspace& ws) { PRXMTEXT(ws, PRX.PRXTOKP, PRX.PRXMTEXT); }

// (p) or (p, r) after POW / MIN; false after a reported error.  On return
// the current token is the one after the parameters (or the token that was
// not an opening bracket, to be taken as the next keyword).
bool power_parameters(Workspace& ws, bool& reread) {
    reread = false;
    next(ws);
    if (quav::at_end_or_slash()) {
        // Without brackets both powers are 2, which makes the measure the plain Euclidean
        // distance.
        PRX.PRXMEASP = PRX.PRXMEASR = 2;
        return true;
    }
    if (!quav::at_open()) {
        PRX.PRXMEASP = PRX.PRXMEASR = 2;
        // This token is already the next keyword, so the caller must look at it again and not
        // advance.
        reread = true;
        return true;
    }
    std::int32_t p = 0, r = 0;
    next(ws);
    if (!int_value(p) || p <= 0) return fail(ws, 14709), false;
    next(ws);
    if (quav::at_close()) {
        // One number serves as both power and root: (3) means p = 3 and r = 3.
        r = p;
    } else {
        if (!int_value(r) || r <= 0) return fail(ws, 14709), false;
        next(ws);
        if (!quav::at_close()) return fail(ws, 14709), false;
    }
    // Stored only once the closing bracket is seen, so a faulty list leaves the earlier values in
    // place.
    PRX.PRXMEASP = p;
    PRX.PRXMEASR = r;
    next(ws);
    // Set even if the token just read ends the subcommand; the loop in PRXMEAS tests for that
    // itself.
    reread = true;
    return true;
}

// (present) or (present, absent) after a binary measure.
bool binary_parameters(Workspace& ws, bool& reread) {
    reread = false;
    next(ws);
    if (quav::at_end_or_slash() || !quav::at_open()) {
        // Without brackets, 1 stands for present and 0 for absent.
        PRX.PRXMEASP = 1;
        PRX.PRXMEASR = 0;
        reread = !quav::at_end_or_slash();
        return true;
    }
    std::int32_t p = 0, q = 0;
    next(ws);
    if (!int_value(p)) return fail(ws, 14709), false;
    next(ws);
    if (quav::at_close()) {
        // With (present) alone the absent value comes from MCH0084, not from the 0 used when there
        // are no brackets.
        q = CMNMCH.MCH0084;
    } else {
        if (!int_value(q)) return fail(ws, 14709), false;
        next(ws);
        if (!quav::at_close()) return fail(ws, 14709), false;
    }
    PRX.PRXMEASP = p;
    PRX.PRXMEASR = q;
    next(ws);
    reread = true;
    return true;
}

// The brackets may be left out only at the end of the subcommand, where the value becomes 1. Any
// other token in their place is refused, so a keyword cannot follow directly.
bool smooth_parameter(Workspace& ws, bool& reread) {
    reread = false;
    next(ws);
    if (quav::at_end_or_slash()) {
        PRX.PRXSMOON = 1;
        return true;
    }
    std::int32_t n = 0;
    if (!quav::at_open()) return fail(ws, 14709), false;
    next(ws);
    if (!int_value(n) || n <= 0) return fail(ws, 14709), false;
    next(ws);
    if (!quav::at_close()) return fail(ws, 14709), false;
    PRX.PRXSMOON = n;
    next(ws);
    reread = true;
    return true;
}

// Reads measure and transformation keywords in any order. The transformation flags start cleared
// and add up, while of several measure words the last one sets the code.
void PRXMEAS(Workspace& ws) {
    PRX.PRXRESCF = PRX.PRXSMOOF = PRX.PRXREVF = PRX.PRXABSF = false;
    PRX.PRXSMOON = 0;
    // The text is gathered by reading ahead through the same tokens, so the position is kept and
    // put back before the real parse.
    const std::int32_t kept = CMNSYM.SYMPOS;
    measure_text(ws);
    SSETPT(ws, PRX.PRXTOKP, kept);
    next_skip_equals(ws);
    while (!quav::at_end_or_slash()) {
        if (quav::at_equals()) {
            next(ws);
            continue;
        }
        std::int32_t k = 0;
        if (!QABMCH(CMASYM.ASYMTEXT, measure_table().t, prx::kMeasureWords, k)) return fail(ws, 14708);
        bool reread = false;
        bool ok = true;
        if (k == prx::kWordEuclid) {
            PRX.PRXMEASC = prx::code(prx::Measure::kEuclid);
            PRX.PRXMEASP = PRX.PRXMEASR = 2;
        } else if (k == prx::kWordCosine) {
            PRX.PRXMEASC = prx::code(prx::Measure::kCosine);
        } else if (k == prx::kWordPower || k == prx::kWordMinkowski) {
            PRX.PRXMEASC = prx::code(prx::Measure::kPower);
            ok = power_parameters(ws, reread);
            // The end was already read by the helper. Going on to the next(ws) at the foot of the
            // loop would step over it into the following subcommand.
            if (ok && !reread) return;  // the subcommand ended
        } else if (k == prx::kWordDefault || k == prx::kWordSEuclid) {
            PRX.PRXMEASC = prx::code(prx::Measure::kSEuclid);
            PRX.PRXMEASP = 2;
            PRX.PRXMEASR = 1;
        } else if (k >= prx::kWordBlock && k <= prx::kWordPhiSquare) {
            PRX.PRXMEASC = prx::measure_of_word(k);
        } else if (k >= prx::kWordRussellRao && k <= prx::kWordLanceWilliams) {
            PRX.PRXMEASC = prx::measure_of_word(k);
            ok = binary_parameters(ws, reread);
            if (ok && !reread) return;
        } else if (k == prx::kWordNone) {
            PRX.PRXMEASC = prx::code(prx::Measure::kInput);
        } else if (k == prx::kWordRescale) {
            PRX.PRXRESCF = true;
        } else if (k == prx::kWordSmooth) {
            PRX.PRXSMOOF = true;
            ok = smooth_parameter(ws, reread);
            if (ok && !reread) return;
        } else if (k == prx::kWordReverse) {
            PRX.PRXREVF = true;
        } else if (k == prx::kWordAbsolute) {
            PRX.PRXABSF = true;
        }
        if (!ok) return;
        // Advances only if the helper has not already fetched the token to be looked at.
        if (!reread) next(ws);
    }
}

// Words are applied in turn, so the last one decides; PRINT without a word leaves the flag as it
// was.
void PRXPRINT(Workspace& ws) {
    next_skip_equals(ws);
    while (!quav::at_end_or_slash()) {
        if (QEQUAL(CMASYM.ASYMTEXT, "NON")) PRX.PRXPRON = false;
        else if (QEQUAL(CMASYM.ASYMTEXT, "PRO") || QEQUAL(CMASYM.ASYMTEXT, "DIS") || QEQUAL(CMASYM.ASYMTEXT, "DEF"))
            PRX.PRXPRON = true;
        else return fail(ws, 14710);
        next(ws);
    }
}

// Takes exactly one word. The flag is reset first, so a missing or unknown word leaves the view on
// variables.
void PRXVIEW(Workspace& ws) {
    PRX.PRXVCASE = false;
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return fail(ws, 14706);
    if (QEQUAL(CMASYM.ASYMTEXT, "CAS")) PRX.PRXVCASE = true;
    else if (QEQUAL(CMASYM.ASYMTEXT, "VAR")) PRX.PRXVCASE = false;
    else return fail(ws, 14706);
    next(ws);
    if (!quav::at_end_or_slash()) fail(ws, 14705);
}

// STANDARDIZE alone means Z by variable. The direction may be given more than once, the last one
// holding, but a second method is refused, even the same one again.
void PRXSTAND(Workspace& ws) {
    PRX.PRXSTBYC = false;
    PRX.PRXSTDM = prx::code(prx::Standardize::kZ);
    bool method_given = false;
    next_skip_equals(ws);
    while (!quav::at_end_or_slash()) {
        std::int32_t k = 0;
        if (!QABMCH(CMASYM.ASYMTEXT, standard_table().t, prx::kStandardWords, k)) return fail(ws, 14705);
        if (k == prx::kWordByCase) {
            PRX.PRXSTBYC = true;
        } else if (k == prx::kWordByVariable) {
            PRX.PRXSTBYC = false;
        } else {
            if (method_given) return fail(ws, 14704);
            method_given = true;
            PRX.PRXSTDM = k - prx::kStandardOffset;  // Z = 1 ... NONE = 7
        }
        next(ws);
    }
}

}  // namespace

// Runs each subcommand to its slash, then settles the choices that exclude each other. Errors do
// not stop the loop, so one pass can report several of them.
void PRXPARSE(Workspace& ws) {
    // Indexed by the subcommand's place, which starts at 1, hence the extra slot.
    bool once[prx::kSubcommands + 1] = {};
    // Kept outside the loop because MATRIX may appear more than once and its repeats must be
    // noticed across subcommands.
    bool in_given = false, out_given = false;
    bool id_given = false;
    if (CMNGLB.GLBWTVAR != 0) ERROR(14787, 2, 2);
    // The current token is the first slash or the end (PRXINIT).
    for (;;) {
        while (quav::at_slash()) next(ws);
        if (quav::at_end()) break;
        std::int32_t k = 0;
        if (!QABMCH(CMASYM.ASYMTEXT, kSubcommandWords, prx::kSubcommands, k)) {
            // The skip inside fail moves on to the next slash or the end, without which this
            // continue would meet the same token for ever.
            fail(ws, 14702);
            continue;
        }
        using prx::Subcommand;
        const Subcommand sub = static_cast<Subcommand>(k);
        const bool single = sub == Subcommand::kMissing || sub == Subcommand::kMeasure || sub == Subcommand::kId ||
                            sub == Subcommand::kView || sub == Subcommand::kStandardize;
        if (single && once[k]) {
            fail(ws, 14703);
            continue;
        }
        // Set before the subcommand is parsed, so one that fails still counts: a second MEASURE is
        // refused, and the matrix default at the end does not replace the measure.
        once[k] = true;
        switch (sub) {
            case Subcommand::kMissing: PRXMISS(ws, PRX.PRXTOKP, PRX.PRXINCL, PRX.PRXFATAL, 14704, 14705); break;
            // READ, WRITE and OUTFILE are in the table only to be refused with their own messages
            // instead of the one for an unknown word.
            case Subcommand::kRead: ERROR(14731, 3, 3); PRXSKIP(ws, PRX.PRXTOKP); break;
            case Subcommand::kMeasure: PRXMEAS(ws); break;
            case Subcommand::kPrint: PRXPRINT(ws); break;
            case Subcommand::kWrite: ERROR(14732, 3, 3); PRXSKIP(ws, PRX.PRXTOKP); break;
            case Subcommand::kId:
                PRXID(ws, PRX.PRXTOKP, PRX.PRXIDVAR, PRX.PRXIDWID, PRX.PRXFATAL, 14711, 14728, 14705);
                id_given = true;
                break;
            case Subcommand::kView: PRXVIEW(ws); break;
            case Subcommand::kStandardize: PRXSTAND(ws); break;
            case Subcommand::kOutfile: ERROR(14733, 3, 3); PRXSKIP(ws, PRX.PRXTOKP); break;
            case Subcommand::kMatrix:
                PRXMATRX(ws, PRX.PRXTOKP, in_given, out_given, PRX.PRXMXIN, PRX.PRXMXOUT, kMatrixMessages);
                break;
        }
        // A handler may return before the end of its subcommand; this brings the parse to the next
        // slash in every case.
        PRXSKIP(ws, PRX.PRXTOKP);
    }
    // Case labels have no use when variables are compared. Clearing the variable here also keeps
    // the matrix check below from reporting it a second time.
    if (!PRX.PRXVCASE && PRX.PRXIDVAR != 0) {
        PRX.PRXIDVAR = 0;
        ERROR(14720, 1, 2);
    }
    // Standardizing would change the values that mark present and absent. As the method is zeroed
    // here, the matrix check that follows stays silent about it.
    if (prx::is_binary(PRX.PRXMEASC) && prx::standardizes(PRX.PRXSTDM)) {
        PRX.PRXSTDM = 0;
        ERROR(14758, 1, 2);
    }
    if (PRX.PRXMXIN && PRX.PRXSTDM != 0) {
        ERROR(14715, 2, 2);
        PRX.PRXSTDM = 0;
    }
    // The ID variable names a working-file variable, which matrix records
    // do not hold: it is dropped (the matrix's own label variable labels).
    if (PRX.PRXMXIN && id_given && PRX.PRXIDVAR != 0) {
        ERROR(14712, 2, 2);
        PRX.PRXIDVAR = 0;
        PRX.PRXIDWID = 0;
    }
    // With matrix input and no MEASURE the file's own kind is kept.
    if (PRX.PRXMXIN && !once[prx::place(prx::Subcommand::kMeasure)]) PRX.PRXMEASC = prx::code(prx::Measure::kInput);
}
