// The DISCRIMINANT command parser: the global subcommands GROUPS, VARIABLES,
// SELECT and WIDTH (phase 1), the ANALYSIS blocks (phase 2, analysis.cpp),
// and MISSING, HISTORY, ROTATE, CLASSIFY, STATISTICS, PLOT and MATRIX
// (phase 3).  Every syntax error is reported and the parse goes on at the
// next subcommand.  At its end the parse reads the analysis positions back
// into the pointer vector, prints the memory report and checks the memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

namespace dsc {

// Stops on the slash without consuming it and stays put when already on a slash or at the end.
// Callers follow it with step_over_slash, so an error costs only the rest of the current
// subcommand.
void skip_to_slash(Workspace& ws, std::int32_t tok) {
    while (!at_end() && !at_slash()) SSNXT1(ws, tok);
}

void show_line(std::int32_t spacing, std::initializer_list<const char*> pieces) {
    char line[L];
    LNBEGIN(line, L);
    for (const char* p : pieces) LNTEXT(line, L, p);
    LNSHOW(1, spacing, line, L);
}

// Calls DSPLCK(1, -1) only when DSPLRM(1) is below need, and then only if a page of GLBPGLEN can
// hold need at all or fewer than 15 are left. With need 70 and GLBPGLEN 59, a remainder of 40
// makes no call but a remainder of 12 does.
void page_check(std::int32_t need) {
    if (DSPLRM(1) < need && (DSPLRM(1) < 15 || CMNGLB.GLBPGLEN >= need)) DSPLCK(1, -1);
}

// Copies exactly 8 characters and adds no terminator, so the caller must supply at least 8 bytes.
// The DICGET also replaces the current dictionary record, so values needed from an earlier record
// must be saved first.
void name_of(std::int32_t v, Workspace& ws, char* name8) {
    DICGET(v, ws);
    std::memcpy(name8, CMADIC.ADICNAME, 8);
}

// Rounds by adding one half and truncating, so 2.5 gives 3. The bound is tested before the cast
// because converting a double outside the 64-bit range is undefined; 1e18 lies inside that range.
// A NaN fails both comparisons and comes out as the positive bound.
std::int64_t printed_whole(double x) {
    constexpr double kBound = 1e18;
    const double r = std::trunc(x + 0.5);
    if (r >= -kBound && r <= kBound) return static_cast<std::int64_t>(r);
    return r < 0.0 ? -static_cast<std::int64_t>(kBound) : static_cast<std::int64_t>(kBound);
}

}  // namespace dsc

using namespace dsc;

namespace {

// The subcommand table: phase 1 searches the first 4 entries, phase 3 the
// last 7; the whole table ends the VARIABLES list.
constexpr char kSubcommands[] =
    "GROUPS  VARIABLESELECT  WIDTH   MISSING HISTORY ROTATE  CLASSIFYSTATISTIPLOT    MATRIX  ";
// Entries are 8 characters wide, blank-padded, with no separator, so skipping 4 * 8 = 32
// characters lands on MISSING. Inserting a subcommand means adjusting this offset, the counts
// passed to token_index and PRUVL, and the case numbers in parse_phase3.
constexpr const char* kPhase3 = kSubcommands + 4 * 8;

constexpr char kClassify[] = "NONMISSIUNSELECTUNCLASSIPOOLED  SEPARATEMEANSUB ";
constexpr char kHistory[] = "STEP    NOSTEP  END     NOEND   ";
constexpr char kMissing[] = "EXCLUDE INCLUDE ";
constexpr char kPlot[] = "ALL     MAP     SEPARATECOMBINEDCASES   ";
constexpr char kRotate[] = "NONE    COEFF   STRUCTUR";
constexpr char kStatistics[] = "ALL     MEAN    STDDEV  CORR    COV     GCOV    TCOV    FPAIR   UNIVF   BOXM    RAW     COEFF   TABLE   ";

// Largest group code magnitude: the group count must stay a 32-bit integer.
constexpr double kCodeLimit = 1073741823.0;  // (2^31 - 1) / 2

void step_over_slash(Workspace& ws, std::int32_t tok) {
    if (at_slash()) SSNXT1(ws, tok);
}
void step_over_equals(Workspace& ws, std::int32_t tok) {
    if (at_equals()) SSNXT1(ws, tok);
}

// Returns the 1-based table entry of the current name, or 0 when the token is not a name; callers
// take 0 as no match. The length is held at zero or more, since a negative SYMLEN would turn into
// a huge size_t.
std::int32_t token_index(const char* table, std::int32_t n) {
    if (!at_name()) return 0;
    return IABNDX(std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(CMNSYM.SYMLEN, 0))), table, n);
}

// GROUPS=var(lo, hi), entered on the word GROUPS.
void DSCGROUP(Workspace& ws, std::int32_t tok, std::int32_t& err) {
    err = 0;
    SSNXT1(ws, tok);
    if (at_end()) {
        ERROR(10413, 1, 3);
        err = 1;
        return;
    }
    step_over_equals(ws, tok);
    bool fail = false;
    // From here on errors are gathered in fail instead of returning at once, so one pass can
    // report a bad variable as well as a bad range. Only the common exit below skips to the slash.
    if (at_end() || !at_name()) {
        ERROR(10414, 3, 3);
        fail = true;
    } else {
        std::int32_t idx = 0;
        DICSCH(idx, std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(CMNSYM.SYMLEN)), ws);
        DSC.DAGRPVAR = idx;
        if (idx == 0) {
            // The value -1 marks a grouping variable that was given but is unusable. DSCPARSE sets
            // the same value on any error return, and later tests for a usable variable ask for
            // DAGRPVAR > 0.
            DSC.DAGRPVAR = -1;
            ERROR(10411, 3, 3);
            fail = true;
            SSNXT1(ws, tok);
        } else {
            DICGET(idx, ws);
            if (CMNDIC.DICVTYPE != 0) {
                ERROR(10446, 3, 3);
                fail = true;
            }
            SSNXT1(ws, tok);
        }
        // After a bad variable the range is still checked if text follows. When the text has ended
        // too, the missing parenthesis is not reported as a second error.
        if (!fail || !at_end()) {
            if (!at_open()) {
                ERROR(10414, 3, 3);
                fail = true;
            } else {
                double lo = 0.0, hi = 0.0;
                std::int32_t status = 0;
                UTRNGE(ws, tok, 0, 1, lo, hi, status);
                if (status != 0 && status != 2) {
                    ERROR(10468, 3, 3);
                    // The comparisons are written as !(x <= limit) so that a NaN fails them too.
                    // At the extremes, -1073741823 to 1073741823, the group count is 2147483647,
                    // the largest 32-bit integer. Fractional codes such as 1.5 are refused by the
                    // truncation tests.
                    fail = true;
                } else if (!(std::fabs(lo) <= kCodeLimit) || !(std::fabs(hi) <= kCodeLimit) ||
                           lo != std::trunc(lo) || hi != std::trunc(hi)) {
                    // Codes are range-tested as reals before they become
                    // 32-bit integers.
                    ERROR(10468, 3, 3);
                    fail = true;
                    if (status == 2) SSNXT1(ws, tok);
                } else {
                    DSC.DAGRPLO = static_cast<std::int32_t>(lo);
                    DSC.DAGRPHI = static_cast<std::int32_t>(hi);
                    // For GROUPS=G(3,1) the swap gives 1 and 3 and the reversal is only noted
                    // through message 10408; fail stays false. Because the current token is still
                    // the second number, the closing parenthesis has to be checked and stepped
                    // over here.
                    if (status == 2) {
                        // UTRNGE stops on the second number of a reversed range.
                        std::swap(DSC.DAGRPLO, DSC.DAGRPHI);
                        ERROR(10408, 2, 2);
                        SSNXT1(ws, tok);
                        if (!at_close()) {
                            ERROR(10414, 3, 3);
                            fail = true;
                        } else {
                            SSNXT1(ws, tok);
                        }
                    } else if (DSC.DAGRPHI == DSC.DAGRPLO) {
                        ERROR(10412, 2, 3);
                        fail = true;
                    }
                }
            }
        }
    }
    if (fail) {
        err = 1;
        skip_to_slash(ws, tok);
    }
    step_over_slash(ws, tok);
}

// SELECT=var(value), entered on the word SELECT.
void DSCSELCT(Workspace& ws, std::int32_t tok, std::int32_t& err) {
    bool have_value = false;
    SSNXT1(ws, tok);
    step_over_equals(ws, tok);
    DSC.DASELVAR = 0;
    if (!at_end()) {
        std::int32_t idx = 0;
        if (at_name()) DICSCH(idx, std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(CMNSYM.SYMLEN)), ws);
        DSC.DASELVAR = idx;
        if (idx == 0) {
            ERROR(10411, 3, 3);
        } else {
            // This test can only catch a clash when GROUPS has already been read. DSCPARSE repeats
            // it after phase 1 for a SELECT that came first.
            if (idx == DSC.DAGRPVAR) ERROR(10801, 3, 3);
            DICGET(idx, ws);  // DICSCH alone leaves no record to test
            if (CMNDIC.DICVTYPE != 0) ERROR(10448, 3, 3);
        }
        SSNXT1(ws, tok);
        if (at_open()) {
            SSNXT1(ws, tok);
            if (at_number()) {
                DSC.DASELVAL = CMNSYM.SYMVALUE;
                have_value = true;
                SSNXT1(ws, tok);
            } else if (at_name()) {
                // A name is no value of a numeric variable; its text never
                // goes into the 64-bit value.
                SSNXT1(ws, tok);
            }
            // With one value given, the current token should now be the closing parenthesis. In
            // SELECT=V(1,2) anything else cancels the value, so the subcommand ends in error
            // instead of silently using the first number.
            if (!at_close() && !at_slash() && !at_end()) {
                if (have_value && (at_number() || at_name())) ERROR(10415, 3, 3);
                have_value = false;
            }
        }
    }
    if (!have_value) ERROR(at_end() ? 10416 : 10417, 3, 3);
    err = (DSC.DASELVAR == 0 || !have_value) ? 1 : 0;
    // Steps over the closing parenthesis, if the parse stands on one. Whatever still remains
    // before the slash is extra text, which is reported and skipped.
    if (!at_end() && !at_slash()) SSNXT1(ws, tok);
    if (!at_end() && !at_slash()) {
        ERROR(10803, 3, 2);
        skip_to_slash(ws, tok);
    }
    step_over_slash(ws, tok);
}

// Removes every occurrence of the grouping variable from the VARIABLES list.
void DSCDROPG(Workspace& ws, quav::View<std::int32_t> list) {
    std::int32_t k = 0;
    const std::int32_t n = DSC.DANVARS;
    for (std::int32_t i = 0; i < n; ++i)
        if (list[i] != DSC.DAGRPVAR) list[k++] = list[i];
    if (k == n) return;
    DSC.DANVARS = k;
    // The matrix order is one more than the variable count and the length is that of its packed
    // triangle. With 3 variables left the order is 4 and the length 4 * 5 / 2 = 10. DSCPARSE set
    // both from the old count, so they must be redone here.
    DSC.DAGCPORD = k + 1;
    DSC.DAGCPLEN = (k + 1) * (k + 2) / 2;
    ERROR(10482, 1, 2);
    char line[58];
    std::memset(line, ' ', sizeof line);
    static constexpr char kText[] = ">The variable removed from the VARIABLES list was ";
    std::memcpy(line, kText, sizeof kText - 1);
    DICGET(DSC.DAGRPVAR, ws);
    // The fixed text is exactly 50 characters long, so the 8-character name fills columns 50 to 57
    // and completes the 58-character line. Changing the text means changing both numbers.
    std::memcpy(line + 50, CMADIC.ADICNAME, 8);
    DSPLST(2, 0, line, 58);
}

// The keyword subcommands.  groups[k] marks the groups given so far; sw is
// the local switch array (element k at [k]).
struct KeywordRule {
    int option;   // switch number (an Option or a Statistic)
    int value;    // 0 or 1
    int group;    // conflict group
};

// Entered on the subcommand word, which the first SSNXT1 steps over, and left on the slash or at
// the end. Each keyword applies its rules at once, so the last of two conflicting keywords wins:
// NOSTEP STEP gives one repeat message and leaves the switch at 0. An unknown keyword is reported
// and the loop goes on with the next token.
void keyword_loop(Workspace& ws, std::int32_t tok, const char* table, std::int32_t n, int repeat_msg,
                  const KeywordRule* const* rules, const int* nrules, blk::flag* sw) {
    // Group numbers index this array and must stay below 16; the highest in use is 11, from the
    // STATISTICS rules.
    bool seen[16] = {};
    while (true) {
        SSNXT1(ws, tok);
        if (at_end() || at_slash()) break;
        if (at_equals()) continue;
        const std::int32_t k = token_index(table, n);
        if (k == 0) {
            ERROR(10402, 3, 2);
            continue;
        }
        bool repeated = false;
        // All groups of the keyword are tested before any is marked, so a keyword with several
        // rules gives at most one message.
        for (int r = 0; r < nrules[k - 1]; ++r)
            if (seen[rules[k - 1][r].group]) repeated = true;
        if (repeated) ERROR(repeat_msg, 3, 2);
        for (int r = 0; r < nrules[k - 1]; ++r) {
            seen[rules[k - 1][r].group] = true;
            sw[rules[k - 1][r].option] = rules[k - 1][r].value;
        }
    }
}

void DSCMISKW(Workspace& ws, std::int32_t tok, blk::flag* options) {
    // Clearing the switch first makes a second MISSING replace the first instead of adding to it.
    // HISTORY, ROTATE and CLASSIFY reset their switches in the same way.
    options[kInclude] = 0;
    static const KeywordRule ex[] = {{kInclude, 0, 0}}, in[] = {{kInclude, 1, 0}};
    static const KeywordRule* const rules[] = {ex, in};
    static const int nr[] = {1, 1};
    keyword_loop(ws, tok, kMissing, 2, 10401, rules, nr, options);
}

void DSCHISKW(Workspace& ws, std::int32_t tok, blk::flag* options) {
    options[kNoStep] = options[kNoEnd] = 0;
    static const KeywordRule st[] = {{kNoStep, 0, 0}}, nst[] = {{kNoStep, 1, 0}}, en[] = {{kNoEnd, 0, 1}},
                             nen[] = {{kNoEnd, 1, 1}};
    static const KeywordRule* const rules[] = {st, nst, en, nen};
    static const int nr[] = {1, 1, 1, 1};
    keyword_loop(ws, tok, kHistory, 4, 10401, rules, nr, options);
}

void DSCROTKW(Workspace& ws, std::int32_t tok, blk::flag* options) {
    options[kRotateCoeff] = options[kRotateStructure] = 0;
    // NONE clears both switches and therefore claims both groups, so NONE COEFF is reported as a
    // repeat. COEFF and STRUCTURE sit in different groups; giving both passes the loop and is
    // caught by the test after it, which leaves both switches on.
    static const KeywordRule none[] = {{kRotateCoeff, 0, 0}, {kRotateStructure, 0, 1}}, co[] = {{kRotateCoeff, 1, 0}},
                             stc[] = {{kRotateStructure, 1, 1}};
    static const KeywordRule* const rules[] = {none, co, stc};
    static const int nr[] = {2, 1, 1};
    keyword_loop(ws, tok, kRotate, 3, 10401, rules, nr, options);
    if (options[kRotateCoeff] && options[kRotateStructure]) ERROR(10405, 2, 2);
}

void DSCCLSKW(Workspace& ws, std::int32_t tok, blk::flag* options) {
    for (int k : {kMeanSub, kUnselected, kUnclassified, kSeparate}) options[k] = 0;
    // NONMISS is the opposite of both UNSELECT and UNCLASSI, so it occupies groups 0 and 1. Those
    // two may be given together, while POOLED and SEPARATE exclude each other through group 2.
    static const KeywordRule nonm[] = {{kUnselected, 0, 0}, {kUnclassified, 0, 1}}, unsel[] = {{kUnselected, 1, 0}},
                             uncl[] = {{kUnclassified, 1, 1}}, pooled[] = {{kSeparate, 0, 2}},
                             sep[] = {{kSeparate, 1, 2}}, msub[] = {{kMeanSub, 1, 3}};
    static const KeywordRule* const rules[] = {nonm, unsel, uncl, pooled, sep, msub};
    static const int nr[] = {2, 1, 1, 1, 1, 1};
    keyword_loop(ws, tok, kClassify, 6, 10401, rules, nr, options);
}

// The STATISTICS rules: ALL sets the twelve statistics, each keyword its own.
struct StatisticsRules {
    KeywordRule all[12];
    KeywordRule each[12][1];
};

// The order of kNumber must match entries 2 to 13 of kStatistics, because the table position alone
// links a keyword to its switch. Each statistic gets a group of its own, so ALL followed by MEAN
// counts as a repeat but MEAN followed by CORR does not.
constexpr StatisticsRules statistics_rules() {
    // The switches of table entries 2..13.
    constexpr Statistic kNumber[] = {kMean, kStdDev, kCorr,  kCov, kGCov,  kTCov,
                                     kFPair, kUnivF, kBoxM, kRaw, kCoeff, kTable};
    StatisticsRules r{};
    for (int i = 0; i < 12; ++i) {
        r.all[i] = {kNumber[i], 1, i};
        r.each[i][0] = {kNumber[i], 1, i};
    }
    return r;
}

constexpr StatisticsRules kStatisticsRules = statistics_rules();

void DSCSTAKW(Workspace& ws, std::int32_t tok, blk::flag* statistics) {
    const StatisticsRules& t = kStatisticsRules;
    const KeywordRule* const rules[] = {t.all,     t.each[0], t.each[1], t.each[2], t.each[3],
                                        t.each[4], t.each[5], t.each[6], t.each[7], t.each[8],
                                        t.each[9], t.each[10], t.each[11]};
    static const int nr[] = {12, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Collecting into a local array shows whether this STATISTICS named anything. Only when it did
    // not are the mean, standard deviation and univariate F defaults used; the result is then ORed
    // into the caller's array, so several STATISTICS subcommands add up.
    blk::flag local[kSwitches + 1] = {};
    keyword_loop(ws, tok, kStatistics, 13, 10403, rules, nr, local);
    bool any = false;
    for (int k = 1; k <= kSwitches; ++k) any = any || local[k];
    if (!any) local[kMean] = local[kStdDev] = local[kUnivF] = 1;
    for (int k = 1; k <= kSwitches; ++k) statistics[k] = statistics[k] || local[k];
}

void DSCPLTKW(Workspace& ws, std::int32_t tok, blk::flag* statistics) {
    static const KeywordRule all[] = {{kPlotMap, 1, 0}, {kPlotSeparate, 1, 1}, {kPlotCombined, 1, 2},
                                      {kPlotCases, 1, 3}},
                             map[] = {{kPlotMap, 1, 0}}, sep[] = {{kPlotSeparate, 1, 1}},
                             com[] = {{kPlotCombined, 1, 2}}, cas[] = {{kPlotCases, 1, 3}};
    static const KeywordRule* const rules[] = {all, map, sep, com, cas};
    static const int nr[] = {4, 1, 1, 1, 1};
    blk::flag local[kSwitches + 1] = {};
    keyword_loop(ws, tok, kPlot, 5, 10403, rules, nr, local);
    // A PLOT without a valid keyword means CASES and COMBINED. As in DSCSTAKW the choice is made
    // on the local array, so plots requested by an earlier PLOT do not suppress the default.
    if (!local[kPlotMap] && !local[kPlotCases] && !local[kPlotCombined] && !local[kPlotSeparate])
        local[kPlotCases] = local[kPlotCombined] = 1;
    for (int k = 1; k <= kSwitches; ++k) statistics[k] = statistics[k] || local[k];
}

// One side of MATRIX: IN (read) or OUT (written), with its option, its
// messages (given twice, a bad specification) and the host's unit.
struct MatrixSide {
    Option option;
    std::int32_t direction;  // FILREF: 1 input, 2 output
    std::int32_t repeated_message, bad_message;
    blk::flag& active;
    blk::i32& unit;
    bool input;
};

// IN(file), IN(*), IN(); OUT likewise.  The option is set when the side is
// given well (IN: whenever it is given).
void parse_matrix_side(Workspace& ws, std::int32_t tok, const MatrixSide& m) {
    if (opt(m.option)) ERROR(m.repeated_message, 3, 2);
    // IN sets its option at once, so the input checks after the parse still see that a matrix was
    // asked for even when the file is bad. OUT clears its option here and gets it back only after
    // a complete specification.
    set_opt(m.option, m.input);
    if (!m.input) m.active = 0;
    m.unit = 0;
    bool bad = false;
    SSNXT1(ws, tok);
    if (!at_open()) bad = true;
    if (!bad) {
        SSNXT1(ws, tok);
        if (at_close()) {
            set_opt(m.option);
            SSNXT1(ws, tok);
            return;
        }
        if (at_slash() || at_end()) bad = true;
    }
    if (!bad) {
        // A star marks the side as active and leaves the unit at 0. Otherwise FILREF reads the
        // file reference and fills in the unit. Both ways share the test for the closing
        // parenthesis below.
        m.active = at_star() ? 1 : 0;
        if (!m.active) {
            std::int32_t status = 0;
            FILREF(m.unit, m.direction, 0, 9, status);
            // A file already in use (the other MATRIX file, the listing, the
            // working file) is the host's message, not a syntax error.
            if (status == 104) {
                ERROR(104, 3, 3);
                skip_to_slash(ws, tok);
                return;
            }
            if (status != 0) bad = true;
        }
    }
    if (!bad) {
        SSNXT1(ws, tok);
        if (!at_close()) {
            bad = true;
        } else {
            set_opt(m.option);
            SSNXT1(ws, tok);
        }
    }
    if (bad) {
        ERROR(m.bad_message, 3, 3);
        skip_to_slash(ws, tok);
    }
}

void DSCMTXIN(Workspace& ws, std::int32_t tok) {
    parse_matrix_side(ws, tok, {kMatrixIn, 1, 10477, 10478, CMNMTI.MTIACTIV, CMNMTI.MTIUNIT, true});
}

void DSCMTXOU(Workspace& ws, std::int32_t tok) {
    parse_matrix_side(ws, tok, {kMatrixOut, 2, 10483, 10484, CMNMTX.MTXACTIV, CMNMTX.MTXUNIT, false});
}

void DSCMTXKW(Workspace& ws, std::int32_t tok) {
    bool any = false;
    SSNXT1(ws, tok);
    while (true) {
        if (at_slash() || at_end()) {
            if (!any) ERROR(10495, 3, 3);
            return;
        }
        if (at_equals()) {
            SSNXT1(ws, tok);
            continue;
        }
        const std::string_view t(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(CMNSYM.SYMLEN, 0)));
        // IN and OUT must match in full length; unlike the other keywords they are not looked up
        // through token_index. The called parser has already moved past its side, so the loop does
        // not advance again.
        if (at_name() && t.size() == 2 && QCMPCC(t, "IN", 2)) {
            DSCMTXIN(ws, tok);
            any = true;
        } else if (at_name() && t.size() == 3 && QCMPCC(t, "OUT", 3)) {
            DSCMTXOU(ws, tok);
            any = true;
        } else {
            ERROR(10402, 3, 3);
            skip_to_slash(ws, tok);
            return;
        }
    }
}

// True when DICMSCOD is 0 for each listed variable, and also for an empty list. It leaves CMNDIC
// holding the last record read, so the caller must test the grouping variable's record first.
bool DSCDICCK(Workspace& ws, quav::View<const std::int32_t> list, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        DICGET(list[i], ws);
        if (CMNDIC.DICMSCOD != 0) return false;
    }
    return true;
}

// The WIDTH value: a number, clamped to 79..132 in floating point.
void DSCWIDTH(Workspace& ws, std::int32_t tok) {
    SSNXT1(ws, tok);
    step_over_equals(ws, tok);
    if (!at_number()) {
        ERROR(10409, 3, 2);
        DSC.DAWIDTH = CMNGLB.GLBPGWID;
    } else {
        // Truncation comes before the range test: 132.9 becomes 132 and is accepted, while 78.9
        // becomes 78, is reported and is raised to 79. Comparing as a double keeps a huge number
        // from reaching the integer cast.
        const double v = std::trunc(CMNSYM.SYMVALUE);
        if (v < 79.0 || v > 132.0) {
            ERROR(10409, 3, 2);
            DSC.DAWIDTH = v < 79.0 ? 79 : 132;
        } else {
            DSC.DAWIDTH = static_cast<std::int32_t>(v);
        }
        SSNXT1(ws, tok);
    }
    if (!at_end() && !at_slash()) skip_to_slash(ws, tok);
    step_over_slash(ws, tok);
}

}  // namespace

// Reads DAWIDTH and the half-unit option, so it must run after WIDTH is parsed and the options are
// merged. The larger map needs a width of at least 93 and a page length of at least 54.
void DSCPLDEF() {
    const bool wide = !(DSC.DAWIDTH < 93 || CMNGLB.GLBPGLEN < 54);
    DSC.DAMAPW = wide ? 81 : 61;
    DSC.DAMAPH = wide ? 49 : 37;
    DSC.DAMAPROW = wide ? 21 : 16;
    DSC.DANXLAB = DSC.DANYLAB = wide ? 9 : 7;
    DSC.DAXTICK = 10;
    DSC.DAYTICK = 6;
    DSC.DAMAPCOL = 11;
    DSC.DAYTITLE = 1;
    DSC.DAMAPMRG = 7.0f;
    DSC.DAMAPSCL = 0.25f;
    DSC.DAXUNIT = 1.0f;
    DSC.DAYUNIT = -1.0f;
    if (opt(kHalfMapUnits)) {
        DSC.DAXUNIT /= 2.0f;
        DSC.DAYUNIT /= 2.0f;
    }
    // Ticks are laid out from the map's centre so that one always falls on it. At width 81 the
    // centre is 41 and b is 4, so the ticks run 1, 11, ..., 81, which are the 9 labels; the inner
    // grid lines go from 11 to 71. The height works alike: 49 gives ticks 1, 7, ..., 49 and grid
    // lines from 7 to 43.
    const std::int32_t a = (DSC.DAMAPW + 1) / 2, b = DSC.DAMAPW / (2 * DSC.DAXTICK);
    DSC.DAXTICK1 = a - b * DSC.DAXTICK;
    DSC.DAXGRID1 = DSC.DAXTICK1 + DSC.DAXTICK;
    DSC.DAXGRIDN = (2 * b - 1) * DSC.DAXTICK + DSC.DAXTICK1;
    const std::int32_t c = (DSC.DAMAPH + 1) / 2, d = DSC.DAMAPH / (2 * DSC.DAYTICK);
    DSC.DAYTICK1 = c - d * DSC.DAYTICK;
    DSC.DAYGRID1 = DSC.DAYTICK1 + DSC.DAYTICK;
    DSC.DAYGRIDN = (2 * d - 1) * DSC.DAYTICK + DSC.DAYTICK1;
}

namespace {

// Reads the analyses' option-record positions back from the work file into
// a vector of DANANAL cells (ptrvec), and checks that the analyses' memory
// can be had.
void read_analysis_pointers(Workspace& ws, std::int32_t& ptrvec) {
    std::int32_t got = 0;
    GETMEM(ptrvec, 4, DSC.DANANAL, 4, got, ws);
    if (got < DSC.DANANAL) {
        ERROR(10445, 1, 3);
    } else {
        const quav::View<std::int32_t> pv = ws.view_i4(ptrvec, DSC.DANANAL);
        // The file stands after the last position written, so it must be rewound before the first
        // read.
        FRWIND(CMNGLB.GLBSCRFL);
        bool damaged = false;
        for (std::int32_t i = 1; i <= DSC.DANANAL && !damaged; ++i) {
            std::int32_t st = 0;
            FBREAD(CMNGLB.GLBSCRFL, &pv[i - 1], 1, 4, 0, st);
            if (st != 0) {
                damaged = true;
                char line[L];
                DSPLCK(1, 2);
                LNBEGIN(line, L);
                LNTEXT(line, L, " Pointer vector damaged, call QUAV INC.");
                LNSHOW(1, 1, line, L);
                LNBEGIN(line, L);
                LNTEXT(line, L, " Cur. anal. = ");
                LNINT(line, L, i, 0);
                LNTEXT(line, L, " Number of anal. = ");
                LNINT(line, L, DSC.DANANAL, 0);
                LNTEXT(line, L, " IOPWF = ");
                LNINT(line, L, CMNGLB.GLBSCRFL, 0);
                LNSHOW(1, 1, line, L);
                CMNGLB.GLBERRFL = 1;
            }
        }
        if (!damaged) {
            std::int64_t need = 0;
            DSCMEMRQ(need, pv, ws);
            if (!CMNGLB.GLBSTOP && !CMNGLB.GLBERRFL) {
                // The block is allocated and freed at once, only to learn whether it can be had.
                // Comparing need with the whole workspace first means QNOMEM is never asked for
                // more cells than exist.
                std::int32_t probe = 0;
                if (need > ws.ncells() || QNOMEM(probe, 4, need, 4, ws))
                    ERROR(10445, 1, 3);
                else
                    FREMEM(probe, 4, 4, need, ws);
            }
        }
    }
}

// Phase 3: the subcommands after the analysis blocks, their options and
// statistics into options and statistics.  True when MISSING was given.
bool parse_phase3(Workspace& ws, std::int32_t tok, blk::flag* options, blk::flag* statistics, bool list_trouble) {
    bool seen_missing = false, seen_history = false, seen_rotate = false, seen_classify = false;
    while (!at_end()) {
        const std::int32_t k = token_index(kPhase3, 7);
        switch (k) {
            case 1:
                if (seen_missing) ERROR(10470, 3, 2);
                seen_missing = true;
                DSCMISKW(ws, tok, options);
                break;
            case 2:
                if (seen_history) ERROR(10471, 3, 2);
                seen_history = true;
                DSCHISKW(ws, tok, options);
                break;
            case 3:
                if (seen_rotate) ERROR(10472, 3, 2);
                seen_rotate = true;
                DSCROTKW(ws, tok, options);
                break;
            case 4:
                if (seen_classify) ERROR(10473, 3, 2);
                seen_classify = true;
                DSCCLSKW(ws, tok, options);
                break;
            case 5:
                DSCSTAKW(ws, tok, statistics);
                break;
            case 6:
                DSCPLTKW(ws, tok, statistics);
                break;
            case 7:
                DSCMTXKW(ws, tok);
                if (opt(kMatrixIn) && (DSC.DAGRPVAR <= 0 || list_trouble || DSC.DANVARS <= 0)) {
                    DSPLCK(1, 3);
                    DSPLST(1, 2, "*NOTE* Check that the grouping variable and all the predictor variables are");
                    DSPLST(1, 1, "in the working file and in the matrix file.");
                }
                break;
            default:
                ERROR(10404, 3, 2);
                // Moves off the unknown token before looking for a slash, so the loop makes
                // progress whatever that token is.
                SSNXT1(ws, tok);
                skip_to_slash(ws, tok);
                break;
        }
        step_over_slash(ws, tok);
    }

    return seen_missing;
}

}  // namespace

void DSCPARSE(Workspace& ws, std::int32_t& varlist, std::int32_t& ptrvec, std::int32_t& nvars) {
    // The incoming error flag is set aside and cleared so that the many GLBERRFL tests below react
    // only to this parse. It is ORed back at both exits, so an earlier error is not lost.
    const blk::flag kept_error = CMNGLB.GLBERRFL;
    CMNGLB.GLBERRFL = 0;
    dsc_defaults();
    DSC.DAWIDTH = CMNGLB.GLBPGWID;
    DSC.DADICSAV = CMNDIC.DICCURID;
    blk::flag options[kSwitches + 1] = {}, statistics[kSwitches + 1] = {};
    bool seen_groups = false, seen_vars = false, seen_select = false;
    bool list_trouble = false;
    bool select_before_groups = false;
    std::int32_t saved_any = 0;  // new variables of every ANALYSIS block
    std::int32_t tok = 0, status = 0;

    SSTACK(ws, tok, 1, status);
    if (status == 1) ERROR(10445, 2, 3);
    STATOP(nullptr, kNumberedOptions, nullptr, kNumberedStatistics, ws);
    SHOMEM(ws);
    // Without a token stack all phases are skipped and SSDELS is not called, but the merging of
    // switches and the restoring of the error flag still take place.
    const bool stacked = status != 1;

    if (stacked && !CMNGLB.GLBERRFL) {
        SSETPT(ws, tok, 1);
        SSNXT1(ws, tok);
        step_over_slash(ws, tok);
        // Phase 1.
        while (!at_end()) {
            const std::int32_t k = token_index(kSubcommands, 4);
            if (k == 0) break;
            if (k == 1) {
                if (seen_groups) ERROR(10418, 3, 3);
                std::int32_t err = 0;
                DSCGROUP(ws, tok, err);
                if (err) DSC.DAGRPVAR = -1;
                seen_groups = true;
                // Both codes count, so GROUPS=G(1,3) gives 3 groups. A failed GROUPS gives 0.
                DSC.DANGROUP = DSC.DAGRPVAR != -1 ? DSC.DAGRPHI - DSC.DAGRPLO + 1 : 0;
            } else if (k == 2) {
                if (seen_vars) {
                    DSPLCK(1, 1);
                    ERROR(10498, 3, 2);
                    // DANVARS still holds the length of the earlier list, because DSCDROPG
                    // shortens it only after this loop. The size passed to FREMEM therefore
                    // matches the list being released.
                    if (varlist != 0) FREMEM(varlist, 4, 4, std::max(DSC.DANVARS, 0), ws);
                    varlist = 0;
                }
                SSNXT1(ws, tok);
                step_over_equals(ws, tok);
                std::int32_t count = 0;
                bool err = false;
                PRUVL(ws, tok, 0, 1, kSubcommands, 11, varlist, count, err);
                list_trouble = err;
                DSC.DANVARS = count;
                nvars = count;
                step_over_slash(ws, tok);
                DSC.DAGCPORD = DSC.DANVARS + 1;
                DSC.DAGCPLEN = DSC.DAGCPORD * (DSC.DAGCPORD + 1) / 2;
                seen_vars = true;
            } else if (k == 3) {
                if (seen_select) ERROR(10420, 3, 3);
                // Remembers whether the clash test in DSCSELCT came too early. Repeating it only
                // in that case avoids giving message 10801 twice.
                select_before_groups = !seen_groups;
                std::int32_t err = 0;
                DSCSELCT(ws, tok, err);
                if (err) ERROR(10421, 3, 3);
                seen_select = true;
            } else {
                DSCWIDTH(ws, tok);
            }
        }
        // A SELECT given before GROUPS is tested against the grouping variable now.
        if (select_before_groups && DSC.DASELVAR != 0 && DSC.DASELVAR == DSC.DAGRPVAR) ERROR(10801, 3, 3);
        if (!seen_groups) ERROR(10422, 3, 3);
        if (!seen_vars) {
            ERROR(10423, 3, 3);
        } else {
            if (DSC.DANVARS > 0 && DSC.DAGRPVAR > 0) {
                DSCDROPG(ws, ws.view_i4(varlist, DSC.DANVARS));
                nvars = DSC.DANVARS;
                if (DSC.DANVARS == 0) ERROR(10808, 3, 3);
            }
            DSC.DANANAL = DSC.DAMAXENT = DSC.DAMAXVAR = 0;
            // An unusable list does not stop phase 2. DSCANALY is told through this flag, and the
            // ANALYSIS blocks are still read.
            const bool usable = !list_trouble && DSC.DANVARS > 0;
            WOPEN2();
            DSC.DACVSIZE = 0;
            DSC.DASCRDIC = 0;
            // Phase 2: at least one analysis.
            do {
                // The body runs once even when no ANALYSIS is given. It repeats until the end or
                // one of the seven phase 3 words, so any other token goes to DSCANALY, which has
                // to move past it for the loop to finish.
                DSC.DANANAL += 1;
                std::int32_t anallist = 0, priors = 0, cp = 0, sp = 0, pp = 0;
                DSCANALY(ws, tok, varlist, usable, anallist, priors, cp, sp, pp);
                DSC.DANSAVED = 0;
                if (!CMNGLB.GLBERRFL && (DSC.DASVCLAS || DSC.DASVSCOR || DSC.DASVPROB)) {
                    // The token position is saved because creating the new variables disturbs the
                    // parse. Afterwards the dictionary identifier is restored first, and then
                    // SSDIRS returns the tokenizer to the saved position.
                    const std::int32_t kept = CMNSYM.SYMPOS;
                    DSCNEWVR(ws, tok, cp, sp, pp);
                    CMNDIC.DICCURID = DSC.DADICSAV;
                    DICGNV(ws);
                    SSDIRS(ws, tok, kept);
                    saved_any += DSC.DANSAVED;
                }
                if (DSC.DASVCLAS || DSC.DASVSCOR || DSC.DASVPROB) DSC.DACLASS = 1;
                if (!CMNGLB.GLBERRFL) {
                    std::int32_t pos = 0;
                    // The priors are written before the option record because their position,
                    // DAPRIPOS, must already be set when the record goes out.
                    if (DSC.DAPRIORS == dsc::kPriorsValues && priors != 0) {
                        DSCFVLD(ws, ws.view_r4(priors, DSC.DANGROUP).data(), DSC.DANGROUP, 4, pos);
                        DSC.DAPRIPOS = pos;
                    }
                    DSCFVLD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4, pos);
                    // The record's position is copied now, since writing the entry list below
                    // reuses pos. This copy is what read_analysis_pointers later reads back.
                    const std::int32_t recpos = pos;
                    if (DSC.DANENTRY > 0)
                        DSCFVLD(ws, ws.view_i4(anallist, 2 * DSC.DANENTRY).data(), 2 * DSC.DANENTRY, 4, pos);
                    FBWRIT(CMNGLB.GLBSCRFL, &recpos, 1, 4, 0);
                }
                // Both vectors are released outside the error test, so a block that ended in error
                // does not keep its memory.
                if (priors != 0) FREMEM(priors, 4, 4, DSC.DANGROUP, ws);
                if (anallist != 0) FREMEM(anallist, 4, 4, 2 * DSC.DANENTRY, ws);
                DSC.DAMAXENT = std::max(DSC.DAMAXENT, DSC.DANENTRY);
                DSC.DAMAXVAR = std::max(DSC.DAMAXVAR, DSC.DANANVAR);
            } while (!at_end() && token_index(kPhase3, 7) == 0);
            CMNDIC.DICCURID = DSC.DADICSAV;
            DICGNV(ws);
        }
    }
    // Phase 3.
    const bool seen_missing = stacked && parse_phase3(ws, tok, options, statistics, list_trouble);

    // Completion.
    for (int k = 1; k <= kSwitches; ++k) {
        // Switches already on stay on: a keyword such as STEP clears only the local array and
        // cannot turn off a switch set in GLBOPTNS.
        CMNGLB.GLBOPTNS[k] = CMNGLB.GLBOPTNS[k] || options[k];
        CMNGLB.GLBSTATS[k] = CMNGLB.GLBSTATS[k] || statistics[k];
    }
    if (opt(kMatrixIn) && seen_missing) ERROR(10406, 1, 2);
    // New variables of any block, not only the last one's.
    if (opt(kMatrixIn) && CMNMTI.MTIACTIV && saved_any > 0) ERROR(10437, 1, 3);
    if (stacked) SSDELS(ws, tok);
    if (!stacked) {
        CMNGLB.GLBERRFL = CMNGLB.GLBERRFL || kept_error;
        return;
    }
    // Must follow the merge above, because the map units depend on an option.
    DSCPLDEF();
    for (Statistic k : {kTable, kPlotCases, kPlotCombined, kPlotSeparate})
        if (stat(k)) DSC.DACLASS = 1;
    // Comes after every place that turns classification on, so it has the last word. Only OUT(*)
    // sets MTXACTIV; writing the matrix to a named file leaves classification alone.
    if (DSC.DACLASS && opt(kMatrixOut) && CMNMTX.MTXACTIV) {
        ERROR(10496, 1, 2);
        DSC.DACLASS = 0;
    }
    // Without a SELECT variable no case counts as unselected.
    if (opt(kUnselected) && DSC.DASELVAR == 0) ERROR(10817, 1, 2);
    // Computed before kInclude may be switched on automatically below, so that automatic setting
    // does not reach DACLSMIS. Moving this line down would change its value.
    DSC.DACLSMIS = (opt(kInclude) || opt(kMeanSub)) ? 1 : 0;
    DSC.DAGRPMAT = (stat(kBoxM) || stat(kGCov) || opt(kSeparate)) ? 1 : 0;
    if (DSC.DAGRPVAR > 0) {
        DICGET(DSC.DAGRPVAR, ws);
        // Inclusion is switched on when neither the grouping variable nor any listed variable has
        // a DICMSCOD. The grouping variable's record is tested before DSCDICCK runs, because the
        // DICGET calls there overwrite it.
        if (!opt(kInclude) && !CMNGLB.GLBERRFL && CMNDIC.DICMSCOD == 0 && varlist != 0 &&
            DSCDICCK(ws, ws.view_i4(varlist, std::max(DSC.DANVARS, 1)), std::max(DSC.DANVARS, 0)))
            set_opt(kInclude);
    }
    if (opt(kSeparate)) {
        DSPLCK(1, 6);
        DSPLST(1, 2, "*NOTE*  Option 'separate' means classification using group covariance matrices");
        DSPLST(1, 1, "        of the canonical discriminant functions, not those of the original");
        DSPLST(1, 1, "        variables.");
        DSPLST(1, 1, "        If there are fewer functions than variables, that makes a difference.");
        DSPLST(1, 1, " ", 1);
    }
    if (!CMNGLB.GLBERRFL && seen_vars && DSC.DANANAL > 0) read_analysis_pointers(ws, ptrvec);
    CMNGLB.GLBERRFL = CMNGLB.GLBERRFL || kept_error;
}
