// The CLUSTER command syntax: the subcommand loop, MEASURE, PRINT, SAVE,
// PLOT, METHOD, MATRIX and the end checks.  MISSING and ID are the
// proximity parsers with CLUSTER's message numbers.
#include <cmath>
#include <cstring>
#include <string>

#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "proximities/prxshared.h"

using clu::CLU;

namespace {

// CLUPARSE casts the place of the matched word straight to clu::Subcommand, so the order here must
// agree with that enumeration.
const char* const kSubWords[clu::kSubcommands] = {"MISSING", "READ", "MEASURE", "PRINT", "WRITE", "SAVE", "PLOT", "METHOD", "ID", "MATRIX"};
// The place of a word in this list is what prx::measure_of_word turns into a measure code, so
// words cannot be reordered or inserted here alone.
const char* const kMeasureKeywords[clu::kMeasureWords] = {"EUC", "COS", "POW", "MIN", "DEF", "SEU", "BLO", "CHE", "COR", "CHI",
                                       "PH2", "RR",  "SM",  "JAC", "SS1", "DICE", "RT", "SS2", "K1",  "SS3",
                                       "K2",  "SS4", "HAM", "OCH", "SS5", "PHI", "LAM", "D",   "Y",   "Q",
                                       "BEU", "SIZ", "PAT", "BSQ", "SHA", "DIS", "VAR", "BLW"};
const prx::MatrixMessages kMatrixMessages{14234, 14235, 14236, 14237, 14245, 14240, 14261, 14264, 1, false, false};

const prx::WordTable<clu::kSubcommands>& sub_table() {
    static const prx::WordTable<clu::kSubcommands> t(kSubWords);
    return t;
}

std::string token_text() {
    // The length is held between 0 and 256 characters, so a longer token is cut.
    return std::string(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(0, std::min(CMNSYM.SYMLEN, 256))));
}
void next(Workspace& ws) { prx::next_token(ws, CLU.CLUTOKP); }
void next_skip_equals(Workspace& ws) { prx::next_skip_equals(ws, CLU.CLUTOKP); }
// Reports a syntax fault and passes CLUFATAL along to be set. CLUPARSE loops straight back after
// calling this, so it depends on the current token having moved on from the faulty subcommand.
void fail(Workspace& ws, std::int32_t number) { prx::fail(ws, CLU.CLUTOKP, number, CLU.CLUFATAL); }
bool word(const char* w3) { return QEQUAL(CMASYM.ASYMTEXT, std::string_view(w3)); }

// A whole number of the 32-bit range (truncated), optionally its absolute value.
bool int_value(std::int32_t& out, bool absolute) {
    if (!quav::at_number()) return false;
    // Fractions are dropped before the other tests: 2.9 becomes 2, and -3.7 with absolute becomes
    // 3.
    double t = std::trunc(CMNSYM.SYMVALUE);
    if (absolute) t = std::fabs(t);
    // Written as a negation so that NaN is refused too. The limit is symmetric, so -2147483648 is
    // also refused; out is left unchanged on each failure.
    if (!(std::fabs(t) <= 2147483647.0)) return false;
    out = static_cast<std::int32_t>(t);
    return true;
}

// "(" min [max] ")" with min 0 or 1 taken as 2; false on a fault.  The
// current token is "(" on entry and the one after ")" on return.
bool range(Workspace& ws, std::int32_t& lo, std::int32_t& hi) {
    if (!quav::at_open()) return false;
    next(ws);
    if (!int_value(lo, true)) return false;
    if (lo < 2) lo = 2;
    next(ws);
    if (quav::at_close()) {
        // A single number stands for both ends: "(5)" gives 5 to 5.
        hi = lo;
    } else {
        // The upper end is compared with the raised lower end, so "(1)" becomes 2 to 2 but "(1 1)"
        // is a fault.
        if (!int_value(hi, true) || hi < lo) return false;
        next(ws);
        if (!quav::at_close()) return false;
    }
    next(ws);
    return true;
}

void measure_text(Workspace& ws) { PRXMTEXT(ws, CLU.CLUTOKP, CLU.CLUMTEXT); }

// Reads the specification twice: once for its text, which goes to CLUMTEXT, and again from the
// saved position for its meaning.
void CLUMEAS(Workspace& ws) {
    CLU.CLUMEAGV = true;
    const std::int32_t kept = CMNSYM.SYMPOS;
    measure_text(ws);
    // Returns to the saved position, since collecting the text has moved through the tokens.
    SSETPT(ws, CLU.CLUTOKP, kept);
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return;
    std::int32_t k = 0;
    if (!QABMCH(CMASYM.ASYMTEXT, clu::measure_table().t, clu::kMeasureWords, k)) return fail(ws, 14208);
    const std::int32_t code = prx::measure_of_word(k);
    CLU.CLUMEASC = code;
    const bool power = code == prx::code(prx::Measure::kPower);
    next(ws);
    // Only the power measure and the binary measures take numbers in parentheses; after other
    // measures a further token is a fault.
    if (power || prx::is_binary(code)) {
        if (quav::at_end_or_slash()) {
            // Defaults when no parentheses follow: 2 and 2 for power, 1 and 0 for a binary
            // measure.
            CLU.CLUMEASP = power ? 2 : 1;
            CLU.CLUMEASR = power ? 2 : 0;
            return;
        }
        std::int32_t p = 0, r = 0;
        if (!quav::at_open()) return fail(ws, 14209);
        next(ws);
        // Power takes the absolute value and refuses 0, so -3 counts as 3 while 0.5, truncated to
        // 0, is a fault. Binary measures keep the sign and allow 0.
        if (!int_value(p, power) || (power && p == 0)) return fail(ws, 14209);
        next(ws);
        if (quav::at_close()) {
            // With one number, power uses it for both parameters: "(3)" means 3 and 3.
            r = power ? p : CMNMCH.MCH0084;
        } else {
            if (!int_value(r, power) || (power && r == 0)) return fail(ws, 14209);
            next(ws);
            if (!quav::at_close()) return fail(ws, 14209);
        }
        // Stored only once the closing parenthesis has been seen, so a fault inside the
        // parentheses leaves the earlier values in place.
        CLU.CLUMEASP = p;
        CLU.CLUMEASR = r;
        next(ws);
        if (!quav::at_end_or_slash()) fail(ws, 14209);
        return;
    }
    if (!quav::at_end_or_slash()) fail(ws, 14205);
}

void CLUPRINT(Workspace& ws) {
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return;
    // An explicit list replaces the default output, so the schedule has to be asked for again by
    // SCH or DEF. An empty PRINT returns above and changes nothing.
    CLU.CLUPRSCH = false;
    while (!quav::at_end_or_slash()) {
        if (word("DEF") || word("SCH")) {
            CLU.CLUPRSCH = true;
        } else if (word("DIS") || word("PRO")) {
            CLU.CLUPRDIS = true;
        } else if (word("CLU") || word("DWI") || word("OVE")) {
            // The same index picks the flag and the row of the range table, keeping the two
            // together.
            const int which = word("CLU") ? clu::kRangeCluster : word("DWI") ? clu::kRangeDwi : clu::kRangeOve;
            (which == clu::kRangeCluster ? CLU.CLUPRCLU : which == clu::kRangeDwi ? CLU.CLUPRDWI : CLU.CLUPROVE) = true;
            next(ws);
            if (!range(ws, CLU.CLUPRRNG[which][clu::kRangeMin], CLU.CLUPRRNG[which][clu::kRangeMax]))
                return fail(ws, 14212);
            // range() has already moved past the closing parenthesis; the next() at the loop's end
            // would lose a keyword.
            continue;
        } else if (word("NON")) {
            // Cancels everything asked for so far, including by an earlier PRINT, and ignores the
            // rest of this subcommand.
            CLU.CLUPRDIS = CLU.CLUPRCLU = CLU.CLUPRDWI = CLU.CLUPROVE = CLU.CLUPRSCH = false;
            PRXSKIP(ws, CLU.CLUTOKP);
            return;
        } else {
            return fail(ws, 14210);
        }
        next(ws);
    }
}

// Accepts only the cluster keyword, and its range is required. CLUMIRD may later clear CLUSAVFL if
// the input rows are out of order.
void CLUSAVE(Workspace& ws) {
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return;
    if (!word("CLU")) return fail(ws, 14214);
    CLU.CLUSAVFL = true;
    next(ws);
    if (!range(ws, CLU.CLUSVMIN, CLU.CLUSVMAX)) return fail(ws, 14214);
    if (!quav::at_end_or_slash()) fail(ws, 14205);
}

void CLUPLOT(Workspace& ws) {
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return;
    // Naming any plot drops the vertical one unless VIC is among the words.
    CLU.CLUPLVIC = false;
    bool none = false;
    while (!quav::at_end_or_slash()) {
        if (word("VIC") || word("HIC")) {
            (word("VIC") ? CLU.CLUPLVIC : CLU.CLUPLHIC) = true;
            // Both icicle plots share one set of limits, and each keyword resets it, so the last
            // one given decides.
            CLU.CLUPLMIN = 1;
            CLU.CLUPLMAX = 0;
            CLU.CLUPLINC = 1;
            next(ws);
            if (quav::at_open()) {
                // Preset to the defaults so that omitted numbers keep them: "(2 10)" gives minimum
                // 2, maximum 10 and increment 1.
                std::int32_t v[3] = {1, 0, 1};
                int got = 0;
                next(ws);
                while (got < 3 && !quav::at_close()) {
                    if (!int_value(v[got], true)) return fail(ws, 14216);
                    ++got;
                    next(ws);
                }
                // A maximum of 0 is exempt from the order test, so "(5 0)" passes while "(5 3)" is
                // a fault. Empty parentheses, a zero minimum and a zero increment are faults as
                // well.
                if (!quav::at_close() || got == 0 || v[0] == 0 || v[2] == 0 || (v[1] != 0 && v[1] < v[0]))
                    return fail(ws, 14216);
                CLU.CLUPLMIN = v[0];
                CLU.CLUPLMAX = v[1];
                CLU.CLUPLINC = v[2];
                next(ws);
            }
            continue;
        }
        if (word("DEN")) CLU.CLUPLDEN = true;
        else if (word("NON")) none = true;
        else return fail(ws, 14216);
        next(ws);
    }
    // Applied after the whole list, so NON wins wherever it stands among the words.
    if (none) CLU.CLUPLVIC = CLU.CLUPLHIC = CLU.CLUPLDEN = false;
}

// May run several times for one command, with first shared between the calls: the first
// specification clears the preset methods, and later ones add to it.
void CLUMETH(Workspace& ws, bool& first) {
    next_skip_equals(ws);
    if (quav::at_end_or_slash()) return;
    if (first) {
        for (auto& f : CLU.CLUMETHF) f = false;
        first = false;
    }
    // Runs parallel to the codes below it; DEF and BAV lead to the same method.
    static const char* const w3[8] = {"WAV", "BAV", "DEF", "SIN", "COM", "CEN", "MED", "WAR"};
    using clu::Method;
    static const Method codes[8] = {Method::kWAverage, Method::kBAverage, Method::kBAverage, Method::kSingle,
                                    Method::kComplete, Method::kCentroid, Method::kMedian,   Method::kWard};
    while (!quav::at_end_or_slash()) {
        int m = 0;
        // Here 0 means "not found yet", which works because method codes start at 1.
        for (int i = 0; i < 8 && m == 0; ++i)
            if (word(w3[i])) m = clu::code(codes[i]);
        if (m == 0) return fail(ws, 14217);
        CLU.CLUMETHF[m] = true;
        CLU.CLUMETGV = true;
        // An asterisk in the first character marks a method without a root name; a name in
        // parentheses overwrites it.
        CLU.CLUROOTS[m][0] = '*';
        next(ws);
        if (quav::at_open()) {
            next(ws);
            const std::string name = token_text();
            if (!quav::at_name() || DIVART(static_cast<std::int32_t>(name.size()), name.c_str()) != 0)
                return fail(ws, 14215);
            // A name longer than 8 characters is reported and then cut to 8; a shorter one is
            // padded with blanks.
            if (CMNSYM.SYMLEN > 8) quav::report(708, 3, 2, name);
            std::memset(CLU.CLUROOTS[m], ' ', 8);
            std::memcpy(CLU.CLUROOTS[m], name.data(), std::min<std::size_t>(8, name.size()));
            CLU.CLUROOTF[m] = true;
            next(ws);
            if (!quav::at_close()) return fail(ws, 14217);
            next(ws);
        }
    }
    // Compares each pair once, over all METHOD subcommands read so far, since two methods with the
    // same root would produce the same variable names.
    for (int a = 1; a <= clu::kMethods; ++a)
        for (int b = a + 1; b <= clu::kMethods; ++b)
            if (CLU.CLUROOTF[a] && CLU.CLUROOTF[b] && CLU.CLUROOTS[a][0] != '*' &&
                INAMCP(std::string_view(CLU.CLUROOTS[a], 8), std::string_view(CLU.CLUROOTS[b], 8)) == 0)
                return fail(ws, 14227);
}

}  // namespace

const prx::WordTable<clu::kMeasureWords>& clu::measure_table() {
    // Built on the first call and kept for later ones.
    static const prx::WordTable<clu::kMeasureWords> t(kMeasureKeywords);
    return t;
}

// Reads subcommands until the end of the command, then makes the checks that involve several of
// them. Those must wait for the end because subcommands may come in any order.
void CLUPARSE(Workspace& ws) {
    bool once[clu::kSubcommands + 1] = {};
    // Kept outside the loop because MATRIX and METHOD may be repeated and must remember what was
    // given before.
    bool in_given = false, out_given = false, first_method = true;
    if (CMNGLB.GLBWTVAR != 0) ERROR(14273, 2, 2);
    for (;;) {
        while (quav::at_slash()) next(ws);
        if (quav::at_end()) break;
        std::int32_t k = 0;
        if (!QABMCH(CMASYM.ASYMTEXT, sub_table().t, clu::kSubcommands, k)) {
            fail(ws, 14202);
            continue;
        }
        using clu::Subcommand;
        const Subcommand sub = static_cast<Subcommand>(k);
        // These four may appear once; the others may be repeated and build on what earlier ones
        // set.
        const bool single = sub == Subcommand::kMissing || sub == Subcommand::kMeasure || sub == Subcommand::kSave ||
                            sub == Subcommand::kId;
        if (single && once[k]) {
            fail(ws, 14203);
            continue;
        }
        once[k] = true;
        switch (sub) {
            case Subcommand::kMissing: PRXMISS(ws, CLU.CLUTOKP, CLU.CLUINCL, CLU.CLUFATAL, 14204, 14205); break;
            case Subcommand::kRead: ERROR(14231, 3, 3); PRXSKIP(ws, CLU.CLUTOKP); break;
            case Subcommand::kMeasure: CLUMEAS(ws); break;
            case Subcommand::kPrint: CLUPRINT(ws); break;
            case Subcommand::kWrite: ERROR(14232, 3, 3); PRXSKIP(ws, CLU.CLUTOKP); break;
            case Subcommand::kSave: CLUSAVE(ws); break;
            case Subcommand::kPlot: CLUPLOT(ws); break;
            case Subcommand::kMethod: CLUMETH(ws, first_method); break;
            case Subcommand::kId:
                PRXID(ws, CLU.CLUTOKP, CLU.CLUIDVAR, CLU.CLUIDWID, CLU.CLUFATAL, 14211, 14228, 14205);
                break;
            case Subcommand::kMatrix:
                PRXMATRX(ws, CLU.CLUTOKP, in_given, out_given, CLU.CLUMXIN, CLU.CLUMXOUT, kMatrixMessages);
                break;
        }
        // Moves past whatever the subcommand's parser left unread, so that the loop resumes at a
        // slash or the end.
        PRXSKIP(ws, CLU.CLUTOKP);
    }
    // Centroid, median and Ward's method want squared Euclidean distances.
    const bool wants_squares = CLU.CLUMETHF[clu::code(clu::Method::kCentroid)] || CLU.CLUMETHF[clu::code(clu::Method::kMedian)] || CLU.CLUMETHF[clu::code(clu::Method::kWard)];
    // Power with 2 and 1 sums the squares and takes no root: differences of 3 and 4 give 25, the
    // squared Euclidean distance. The default 2 and 2 gives 5 and does not qualify.
    const bool squares = CLU.CLUMEASC == prx::code(prx::Measure::kSEuclid) ||
                         (CLU.CLUMEASC == prx::code(prx::Measure::kPower) && CLU.CLUMEASP == 2 && CLU.CLUMEASR == 1);
    if (wants_squares && !squares)
        ERROR(14220, 1, 2);
    if (CLU.CLUSAVFL && CMNMTI.MTIACTIV) {
        // Set by hand, because ERROR, unlike fail(), is not given the flag.
        CLU.CLUFATAL = true;
        ERROR(14258, 2, 3);
    }
    if (CLU.CLUSAVFL && CMNMTX.MTXACTIV) {
        CLU.CLUFATAL = true;
        ERROR(14268, 2, 3);
    }
    // Only reported: the proximities are read from the matrix, not computed from the cases.
    if (CLU.CLUMXIN && once[prx::place(clu::Subcommand::kMeasure)]) ERROR(14266, 2, 2);
    if (CLU.CLUSAVFL && !CMNMTI.MTIACTIV && std::memcmp(CMAFIL.AFILLABL, "MATRIX FILE", 11) == 0) ERROR(14277, 2, 3);
    // The ID variable names a working-file variable, which matrix records
    // do not hold: it is dropped (the matrix's own label variable labels).
    if (CLU.CLUMXIN && CLU.CLUIDVAR != 0) {
        ERROR(14222, 2, 2);
        // Cleared together, as CLUMOWRT and CLUMODIC use both. This is done after the loop because
        // ID may come before or after MATRIX.
        CLU.CLUIDVAR = 0;
        CLU.CLUIDWID = 0;
    }
}
