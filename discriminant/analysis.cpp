// One ANALYSIS block: its variable list with inclusion levels and its
// keywords (METHOD, TOLERANCE, MAXSTEPS, FIN, FOUT, PIN, POUT, VIN,
// FUNCTIONS, PRIORS, SAVE) into the analysis option record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// Cells of 8 characters, padded with blanks or cut to fit. The place in the table is the case
// number in DSCANALY, METHOD being 1 and SAVE 11, so a new word must go at the end or the cases be
// renumbered.
constexpr char kKeywords[] = "METHOD  TOLERANCMAXSTEPSFIN     FOUT    PIN     POUT    VIN     FUNCTIONPRIORS  SAVE    ";
// ANALYSIS has to stay first: read_analysis_list searches just the first cell to see whether the
// block starts with its list, while the keyword loop searches all 8 to find where the block ends.
constexpr char kBlockEnds[] = "ANALYSISMISSING HISTORY ROTATE  CLASSIFYSTATISTIPLOT    MATRIX  ";
// The place found here is stored directly as DSC.DAMETHOD, so the order must agree with the method
// codes in dsc.
constexpr char kMethods[] = "DIRECT  WILKS   MAHAL   MAXMINF MINRESIDRAO     ";

// A negative symbol length is read as an empty text, since the cast to an unsigned size would make
// it huge.
std::string_view token_text() {
    return std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(CMNSYM.SYMLEN, 0)));
}

// Gives the one-based place of the current token in the table, or 0 when it is not a name or not
// found.
std::int32_t word_index(const char* table, std::int32_t n) {
    return at_name() ? IABNDX(token_text(), table, n) : 0;
}

// Reserves n 4-byte cells; a shortage is reported once per block (report
// is cleared after the first).
std::int32_t wsget(Workspace& ws, std::int64_t n, bool& report) {
    if (n <= 0) return 0;
    std::int32_t index = 0, granted = 0;
    GETMEM(index, 4, n, 4, granted, ws);
    // A partial grant is of no use, so it is given back and the caller gets 0, the same result as
    // for a request of nothing.
    if (granted < n) {
        if (index != 0) FREMEM(index, 4, 4, granted, ws);
        index = 0;
        if (report) {
            ERROR(10445, 3, 3);
            report = false;
        }
    }
    return index;
}

void show(std::int32_t kind, std::int32_t spacing, const std::string& text) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, text);
    LNSHOW(kind, spacing, line, L);
}

// One pass over the ANALYSIS= list.  pairs is null in the counting pass.
void DSCAVARS(Workspace& ws, std::int32_t tok, quav::View<const std::int32_t> varlist, std::int32_t nvars, bool usable,
              quav::View<std::int32_t> pairs, std::int32_t& count, std::int32_t& largest, std::int32_t& err) {
    // Reads groups of variables, each with an optional level in parentheses. The level holds for
    // the whole group: two variables followed by (2) both get level 2, and a group without one
    // gets level 1. Both passes run the same code, so the count from the first is the size the
    // second fills.
    count = 0;
    largest = 0;
    err = 0;
    const std::int32_t capacity = static_cast<std::int32_t>(quav::current_command_tokens().size()) + nvars + 1;
    std::vector<std::int32_t> group(static_cast<std::size_t>(capacity));
    while (true) {
        std::int32_t found = 0;
        bool bad = false;
        PRVRL2(ws, tok, 0, 13, 2, varlist.data(), nvars, usable, group.data(), capacity, found, bad);
        if (bad) {
            err = 1;
            break;
        }
        largest = std::max(largest, found);
        std::int32_t level = 1;
        if (at_open()) {
            SSNXT1(ws, tok);
            if (!at_number()) {
                ERROR(10425, 3, 3);
                err = 1;
                break;
            }
            const double v = CMNSYM.SYMVALUE;
            // Levels are whole numbers from 0 to 99. Writing the range test as a negation also
            // refuses a value that is not a number.
            if (!(v >= 0.0 && v <= 99.0) || v != std::trunc(v)) {
                ERROR(10424, 3, 3);
                err = 1;
                break;
            }
            level = static_cast<std::int32_t>(v);
            SSNXT1(ws, tok);
            if (!at_close()) {
                ERROR(10425, 3, 3);
                err = 1;
                break;
            }
        }
        if (!pairs.empty())
            for (std::int32_t i = 0; i < found; ++i) {
                // Entries are pairs: the variable's one-based position in varlist, then its level.
                pairs[2 * (count + i)] = group[static_cast<std::size_t>(i)];
                pairs[2 * (count + i) + 1] = level;
            }
        count += found;
        // After a level the current token is still the closing parenthesis; it is passed here,
        // before the test for the end of the list.
        if (at_close()) SSNXT1(ws, tok);
        if (at_end() || at_slash()) break;
    }
    // Moving on to the next slash lets the caller go on with the following keyword after a bad
    // list.
    if (err) skip_to_slash(ws, tok);
}

// The PRIORS value list; status 0 when it is good.
void DSCPRIOR(Workspace& ws, std::int32_t tok, quav::View<float> priors, std::int32_t ngroups, std::int32_t& status) {
    // k counts the values found, including those beyond ngroups, which are not stored; the
    // comparison after the loop needs the true number.
    std::int32_t k = 0;
    status = 0;
    // A repeat count must stand directly before the star, so this is cleared after a repeat and
    // after an unexpected token.
    bool last_number = false;
    double last_value = 0.0;
    // The token texts of the priors first..last that are not probabilities,
    // to echo a value that the free form cannot show (1E308) as written.
    struct Written {
        std::int64_t first, last;
        std::string text;
    };
    std::vector<Written> written;
    auto keep_text = [&](std::int64_t first, std::int64_t last) {
        const float p = priors[first - 1];
        if (!(p >= 0.0f && p <= 1.0f)) written.push_back({first, last, std::string(token_text())});
    };
    while (!at_end() && !at_slash()) {
        if (at_number()) {
            k += 1;
            if (k <= ngroups) {
                priors[k - 1] = static_cast<float>(CMNSYM.SYMVALUE);
                keep_text(k, k);
            }
            last_number = true;
            last_value = CMNSYM.SYMVALUE;
        } else if (at_star()) {
            SSNXT1(ws, tok);
            const bool count_ok = last_number && last_value > 0.0 && last_value == std::trunc(last_value) &&
                                  last_value < 1e9;
            if (count_ok && at_number()) {
                // The count was first stored as if it were a prior and is now overwritten. For
                // 3*0.1 at the start, k is 1 and cell 1 holds 3; then cells 1 to 3 become 0.1 and
                // k becomes 3. The sum is formed in 64 bits because k and c together can exceed
                // 32.
                const std::int32_t c = static_cast<std::int32_t>(last_value);
                const std::int64_t last = static_cast<std::int64_t>(k) + c - 1;
                for (std::int64_t i = k; i <= last && i <= ngroups; ++i)
                    priors[i - 1] = static_cast<float>(CMNSYM.SYMVALUE);
                if (k <= ngroups) keep_text(k, std::min<std::int64_t>(last, ngroups));
                // Capped so that further values can be counted without overflowing; a number this
                // large fails the comparison with ngroups anyway.
                k = static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX / 2));
            } else {
                show(2, 1, " Invalid use of the * (repeat) convention in the priors= list.");
                LINECT(1);
                status = 1;
                // Leaves the slash as the current token instead of reading past it into the next
                // keyword.
                if (at_end() || at_slash()) break;
            }
            last_number = false;
        } else {
            show(2, 1, " '" + std::string(token_text()) + "' Not expected in a priors= list.");
            LINECT(1);
            last_number = false;  // an earlier failure stands
        }
        SSNXT1(ws, tok);
    }
    // Skipped after a bad repeat, since the count would then be wrong and a second message would
    // mislead. 2*0.5 for three groups gives k = 2 and fails.
    if (status == 0 && k != ngroups) {
        show(2, 1, " " + std::to_string(k) + " Priors were found where " + std::to_string(ngroups) +
                       " were expected.");
        LINECT(1);
        status = 1;
    }
    if (status != 0) return;
    double sum = 0.0;
    for (std::int32_t i = 0; i < ngroups; ++i) {
        const float p = priors[i];
        if (!(p >= 0.0f && p <= 1.0f)) {
            char line[L];
            LNBEGIN(line, L);
            LNTEXT(line, L, " ");
            LNREAL(line, L, p, 0, 6, 0.0);
            if (quav::line_text(line).find('*') != std::string_view::npos)
                for (const Written& w : written)
                    if (i + 1 >= w.first && i + 1 <= w.last) {
                        // A cell can have two entries, first the repeat count and then the
                        // repeated value. Starting the line again for each match leaves the last
                        // one, the value actually stored.
                        LNBEGIN(line, L);
                        LNTEXT(line, L, " ");
                        LNTEXT(line, L, w.text);
                    }
            LNTEXT(line, L, " Appeared as a prior probability.");
            LNSHOW(2, 1, line, L);
            LINECT(1);
            status = 1;
        }
        sum += p;
    }
    if (status != 0) return;
    // Zeros throughout pass the range test but cannot be scaled. No line is shown here; the caller
    // reports the bad status with 10436.
    if (sum == 0.0) {
        status = 1;
        return;
    }
    // Just a warning: status stays 0 and the values are kept as given. DSCAHEAD works out the
    // effective priors later with a much narrower margin, so a sum of 0.995 gives no warning here
    // but does get the effective column there.
    if (std::fabs(1.0 - sum) > 0.01) {
        char line[L];
        LNBEGIN(line, L);
        LNTEXT(line, L, "Warning.  The sum of prior probabilities is ");
        LNREAL(line, L, sum, 0, 6, 0.0);
        LNTEXT(line, L, ", not 1.0.");
        LNSHOW(1, 1, line, L);
        LINECT(1);
    }
}

// The SAVE flag of a keyword's state and the message of its repetition.
blk::flag& save_flag(int kind) {
    // Returns a reference, so DSCSAVE both tests and sets the option through it.
    return kind == kSaveClass ? DSC.DASVCLAS : kind == kSaveScores ? DSC.DASVSCOR : DSC.DASVPROB;
}
std::int32_t save_repeated(int kind) { return kind == kSaveClass ? 10465 : kind == kSaveScores ? 10466 : 10467; }

// The SAVE keywords: a state machine over the tokens after SAVE.
void DSCSAVE(Workspace& ws, std::int32_t tok, std::int32_t& classpos, std::int32_t& scorepos,
             std::int32_t& probpos) {
    // Names lead from kSaveStart to kSaveBetween, from there to the state of a keyword, and back
    // once that keyword has its name. For SAVE CLASS=GRP SCORES=F, CLASS selects its state, the
    // equals sign sets mark, GRP is stored and the state returns to kSaveBetween; SCORES and F do
    // the same, and the end of the command finishes there.
    int state = kSaveStart;
    // Set by a delimiter: the next name is then a value even when it is spelled like a keyword.
    bool mark = false;
    std::int32_t error = 0;
    auto is_keyword = [](std::string_view t, int& which) {
        which = QABEQL(t, "CLASS")    ? kSaveClass
                : QABEQL(t, "SCORES") ? kSaveScores
                : QABEQL(t, "PROBS")  ? kSaveProbs
                                      : 0;
        return which != 0;
    };
    while (error == 0) {
        // keep makes the next turn look at the same token again in the new state; ends finishes
        // without an error.
        bool keep = false, ends = false;
        const bool name = at_name();
        const bool stop = at_end() || at_slash();
        auto delimiter = [&]() {
            // An equals sign is accepted just after a keyword, while parentheses are accepted in
            // all states. The comparison relies on the three keyword states being numbered after
            // kSaveStart and kSaveBetween.
            const bool eq = at_equals() && state >= kSaveClass;
            if (eq || at_open() || at_close()) mark = true;
            else error = 10451;
        };
        if (state == kSaveStart) {
            if (name) {
                state = kSaveBetween;
                // The first name is itself the keyword, so it has to be read again in the new
                // state.
                keep = true;
            } else if (stop) {
                error = 10450;
            } else {
                delimiter();
            }
        } else if (state == kSaveBetween) {
            int which = 0;
            if (name) {
                if (is_keyword(token_text(), which)) state = which;
                else error = 10452;
            } else if (stop) {
                ends = true;
            } else {
                delimiter();
            }
        } else {
            const int kind = state;  // kSaveClass, kSaveScores, kSaveProbs
            blk::flag& flag = save_flag(kind);
            std::int32_t& pos = kind == kSaveClass ? classpos : kind == kSaveScores ? scorepos : probpos;
            const std::int32_t repeat = save_repeated(kind);
            if (name) {
                int which = 0;
                const bool keyword = is_keyword(token_text(), which);
                if (flag) {
                    // The flag was set by an earlier use of the same keyword, as in CLASS=A
                    // CLASS=B.
                    error = repeat;
                } else {
                    // The name itself is not copied; the caller gets the position of its token in
                    // the command.
                    pos = CMNSYM.SYMPOS;
                    bool valid = true;
                    if (kind == kSaveClass) {
                        valid = DIVART(CMNSYM.SYMLEN, CMASYM.ASYMTEXT) == 0;
                        if (!valid) error = 10449;
                    } else {
                        // A root must stay a valid name with the 1 of its first
                        // variable appended; the test runs on a copy.
                        std::string root(token_text());
                        root += '1';
                        // A root of 8 characters would give names cut back to
                        // the root itself, all alike.
                        valid = root.size() <= 8 &&
                                DIVART(static_cast<std::int32_t>(root.size()), root.c_str()) == 0;
                        if (!valid) error = kind == kSaveScores ? 10455 : 10457;
                    }
                    if (valid) {
                        // A name after a delimiter is a value, and so is a word that is not a
                        // keyword. What remains is a keyword directly after a keyword, handled in
                        // the else branch.
                        if (mark || !keyword) {
                            mark = false;
                            std::int32_t idx = 0;
                            // CLASS gives one complete variable name, so it can be looked up in
                            // the dictionary now. The other two give roots, from which the names
                            // are formed by adding numbers.
                            if (kind == kSaveClass && DICSCH(idx, token_text(), ws) != 0) {
                                error = 10453;
                            } else {
                                flag = 1;
                                state = kSaveBetween;
                            }
                        } else {
                            // In CLASS SCORES=F the word SCORES shows that CLASS has no name of
                            // its own. CLASS gets the default, and the state moves straight to
                            // SCORES, whose flag must be tested here because kSaveBetween is
                            // passed over.
                            pos = kSaveDefaultName;
                            flag = 1;
                            if (save_flag(which)) error = save_repeated(which);
                            state = which;
                        }
                    }
                }
            } else if (stop) {
                // A delimiter with no name after it is an error, whereas a bare keyword at the end
                // takes the default name.
                if (mark) error = kind == kSaveClass ? 10454 : kind == kSaveScores ? 10456 : 10458;
                else if (flag) error = repeat;
                else {
                    pos = kSaveDefaultName;
                    flag = 1;
                    state = kSaveBetween;
                    // The end token is read again in kSaveBetween, which is where the loop
                    // finishes.
                    keep = true;
                }
            } else {
                delimiter();
            }
        }
        if (error != 0) break;
        if (ends) return;
        if (!keep) SSNXT1(ws, tok);
    }
    ERROR(error, 3, 3);
}

// Works out the default step limit: two steps for a variable at level 1, one at a higher level and
// none at level 0. Levels 1, 1, 2 and 0 give 2 + 2 + 1 + 0 = 5. It adds to DAMAXSTP, so the caller
// must set that to 0 first.
void DSCMXSTP(quav::View<const std::int32_t> pairs, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t level = pairs[2 * i + 1];
        DSC.DAMAXSTP += level == 1 ? 2 : (level != 0 ? 1 : 0);
    }
}

// Runs after the keywords, since it depends on the final method and limits. It first sorts the
// pairs by falling level. Just a strictly higher level moves forward, so equal levels keep the
// order in which they were written: levels 1, 3, 1 for variables 1, 2, 3 become variables 2, 1, 3.
void DSCLEVCK(Workspace& ws, quav::View<std::int32_t> pairs, std::int32_t n, bool vin_given, quav::View<const std::int32_t> varlist) {
    for (bool swapped = n > 1; swapped;) {
        swapped = false;
        for (std::int32_t i = 0; i + 1 < n; ++i)
            if (pairs[2 * (i + 1) + 1] > pairs[2 * i + 1]) {
                std::swap(pairs[2 * i], pairs[2 * (i + 1)]);
                std::swap(pairs[2 * i + 1], pairs[2 * (i + 1) + 1]);
                swapped = true;
            }
    }
    // After the sort the last pair has the lowest level, so this asks whether that level is
    // exactly 1.
    if (n > 0 && pairs[2 * (n - 1) + 1] == 1 && DSC.DAMETHOD != dsc::kDirect) {
        if (DSC.DAUSEPIN && DSC.DAUSEPOT) {
            // The two comparisons run in opposite directions because a larger F has a smaller
            // significance. Entry must be at least as strict as removal, or a variable could enter
            // and be removed again.
            if (DSC.DAPOUT < DSC.DAPIN) ERROR(10442, 3, 2);
        } else if (DSC.DAFIN < DSC.DAFOUT) {
            ERROR(10443, 3, 2);
        }
    }
    if (vin_given && DSC.DAMETHOD != dsc::kRao) ERROR(10444, 3, 2);
    DICGNV(ws);
    // Indexed by dictionary number, with entry 0 unused. It makes a variable that is listed more
    // than once count once in DANANVAR.
    std::vector<char> seen(static_cast<std::size_t>(std::max(CMNDIC.DICNVARS, 0)) + 1, 0);
    DSC.DANANVAR = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t d = varlist[pairs[2 * i] - 1];
        if (d < 1 || d >= static_cast<std::int32_t>(seen.size())) continue;
        if (!seen[static_cast<std::size_t>(d)]) {
            seen[static_cast<std::size_t>(d)] = 1;
            DSC.DANANVAR += 1;
        }
    }
    // Asking for 10 functions with 4 different variables and 3 groups leaves min(10, 4, 2) = 2.
    DSC.DAMAXFN = std::min({DSC.DAMAXFN, DSC.DANANVAR, DSC.DANGROUP - 1});
}

// A FUNCTIONS value that is out of range: its line, then the message.
void functions_error(const char* text) {
    show(1, 1, text);
    LINECT(1);
    ERROR(10435, 3, 3);
}

// Reads up to three values by position: the number of functions, the cumulative percentage and the
// significance level. The list may stop before any of them, and those not given keep the defaults
// set by DSCANALY. On false the message has already been issued and the caller skips to the next
// slash.
bool read_functions(Workspace& ws, std::int32_t tok) {
    if (at_open()) SSNXT1(ws, tok);
    auto stops = []() { return at_end() || at_slash() || at_close(); };
    if (stops()) return true;
    if (!at_number() || CMNSYM.SYMVALUE != std::trunc(CMNSYM.SYMVALUE) || !(CMNSYM.SYMVALUE > 0.0)) {
        functions_error(" Number of functions must be a non-negative integer.");
        return false;
    }
    // Limited before the cast because a larger double might not fit the integer; DSCLEVCK later
    // lowers it to what the data allow.
    DSC.DAMAXFN = static_cast<std::int32_t>(std::min(CMNSYM.SYMVALUE, 1e9));
    SSNXT1(ws, tok);
    if (!stops()) {
        if (!at_number() || !(CMNSYM.SYMVALUE >= 0.0 && CMNSYM.SYMVALUE <= 100.0)) {
            functions_error(" The minimum cumulative percentage must be a number between 0 and 100.");
            return false;
        }
        DSC.DACUMPCT = static_cast<float>(CMNSYM.SYMVALUE);
        SSNXT1(ws, tok);
        if (!stops()) {
            if (!at_number() || !(CMNSYM.SYMVALUE >= 0.0 && CMNSYM.SYMVALUE <= 1.0)) {
                functions_error(" The maximum significance level must be a number between 0 and 1.");
                return false;
            }
            DSC.DAFNSIG = static_cast<float>(CMNSYM.SYMVALUE);
            SSNXT1(ws, tok);
        }
    }
    if (at_close()) SSNXT1(ws, tok);
    return true;
}

// The analysis list of the block (ANALYSIS=, or every VARIABLES variable at
// level 1 when the first block omits it): its work-area position, 0 none;
// DSC.DANENTRY := its entries.
std::int32_t read_analysis_list(Workspace& ws, std::int32_t tok, quav::View<const std::int32_t> vl, std::int32_t nvars,
                                bool usable, bool& report) {
    std::int32_t anallist = 0;
    if (word_index(kBlockEnds, 1) != 1) {
        // DANENTRY still holds the number of variables that DSCANALY put there, which is the
        // length of this default list.
        anallist = wsget(ws, 2 * static_cast<std::int64_t>(DSC.DANENTRY), report);
        if (!CMNGLB.GLBERRFL) {
            show(1, 2, "Since analysis= was omitted for the first analysis all variables");
            show(1, 1, "on the variables= list will be entered at level 1.");
            LINECT(3);
        }
        if (anallist != 0) {
            const quav::View<std::int32_t> p = ws.view_i4(anallist, 2 * DSC.DANENTRY);
            for (std::int32_t i = 0; i < DSC.DANENTRY; ++i) {
                p[2 * i] = i + 1;
                p[2 * i + 1] = 1;
            }
        }
    } else {
        SSNXT1(ws, tok);
        if (at_equals()) SSNXT1(ws, tok);
        if (at_end() || at_slash()) {
            // ANALYSIS= names no variable.
            ERROR(10426, 3, 3);
            DSC.DANENTRY = 0;
        } else {
            // The list is read twice, first to count and then to fill an area of the exact size.
            // This position lets SSETPT go back so that the next SSNXT1 delivers the first token
            // of the list again.
            const std::int32_t start = CMNSYM.SYMPOS - 1;
            std::int32_t count = 0, largest = -1, err = 0;
            // The empty view makes this the counting pass.
            DSCAVARS(ws, tok, vl, nvars, usable, quav::View<std::int32_t>(), count, largest, err);
            if (err) ERROR(10426, 3, 3);
            DSC.DANENTRY = count;
            if (!err && count == 0) {
                ERROR(10426, 3, 3);
                err = 1;
            }
            if (!err) {
                SSETPT(ws, tok, start);
                SSNXT1(ws, tok);
                anallist = wsget(ws, 2 * static_cast<std::int64_t>(count), report);
                if (anallist != 0) {
                    DSCAVARS(ws, tok, vl, nvars, usable, ws.view_i4(anallist, 2 * count), count, largest, err);
                } else {
                    // Without memory the second pass does not run, so the tokens it would have
                    // used are skipped.
                    skip_to_slash(ws, tok);
                }
            }
        }
        while (at_slash()) SSNXT1(ws, tok);
    }

    return anallist;
}

}  // namespace

// The order matters. The list is read first because the default limits depend on its length; the
// keywords then replace defaults, and DSCLEVCK checks the result. Positions returned as 0 mean
// that no area was reserved.
void DSCANALY(Workspace& ws, std::int32_t tok, std::int32_t varlist, bool usable, std::int32_t& anallist,
              std::int32_t& priors, std::int32_t& classpos, std::int32_t& scorepos, std::int32_t& probpos) {
    bool report = true;
    // Preset for a block without a list, where each variable becomes one entry; with a list,
    // read_analysis_list replaces it.
    DSC.DANENTRY = std::max(DSC.DANVARS, 0);
    anallist = 0;
    priors = 0;
    if (at_slash()) SSNXT1(ws, tok);
    const std::int32_t nvars = std::max(DSC.DANVARS, 0);
    const quav::View<const std::int32_t> vl = varlist != 0 && nvars > 0 ? ws.view_i4(varlist, nvars) : quav::View<const std::int32_t>();
    anallist = read_analysis_list(ws, tok, vl, nvars, usable, report);
    // Defaults of the block.
    DSC.DAPRIORS = dsc::kPriorsEqual;
    DSC.DAPRIPOS = 0;
    DSC.DAMETHOD = dsc::kDirect;
    DSC.DATOLER = 0.001f;
    DSC.DAFIN = 3.84f;
    DSC.DAFOUT = 2.71f;
    DSC.DAPIN = DSC.DAPOUT = 1.0f;
    DSC.DAVIN = 0.0f;
    DSC.DAMAXFN = std::min(DSC.DANGROUP - 1, DSC.DANENTRY);
    DSC.DACUMPCT = 100.0f;
    DSC.DAFNSIG = 1.0f;
    DSC.DAUSEPIN = DSC.DAUSEPOT = 0;
    DSC.DASVCLAS = DSC.DASVSCOR = DSC.DASVPROB = 0;
    classpos = scorepos = probpos = kSaveNotAsked;
    // DAMAXSTP has to be 0 before DSCMXSTP adds the steps of each entry.
    DSC.DANANVAR = DSC.DANENTER = DSC.DANFUNC = DSC.DAMAXSTP = 0;
    std::int32_t given_maxsteps = 0;
    bool vin_given = false;
    // Done ahead of the keywords because MAXSTEPS is compared with this default.
    if (!CMNGLB.GLBERRFL && anallist != 0) DSCMXSTP(ws.view_i4(anallist, 2 * DSC.DANENTRY), DSC.DANENTRY);

    // Keywords.
    while (!at_end() && word_index(kBlockEnds, 8) == 0) {
        // 12 stands for a token that is not a keyword and goes to the default case; 13 is a slash
        // and is simply passed.
        std::int32_t key = 12;
        if (at_slash()) key = 13;
        else if (at_name()) {
            const std::int32_t k = IABNDX(token_text(), kKeywords, 11);
            if (k != 0) key = k;
        }
        if (key == 13) {
            SSNXT1(ws, tok);
            continue;
        }
        if (key != 12) {
            SSNXT1(ws, tok);
            // The equals sign is optional. After this the current token is the first value, which
            // the cases below rely on.
            if (at_equals()) SSNXT1(ws, tok);
        }
        bool failed = false;
        const double v = CMNSYM.SYMVALUE;
        const bool num = at_number();
        switch (key) {
            case 1: {  // METHOD
                std::int32_t m = word_index(kMethods, 6);
                // MINMAX is accepted as another word for the fourth method.
                if (m == 0 && at_name() && QABEQL(token_text(), "MINMAX")) m = 4;
                if (m == 0) {
                    // METHOD with nothing after it means the direct method and is not an error.
                    DSC.DAMETHOD = dsc::kDirect;
                    if (!at_slash() && !at_end()) {
                        ERROR(10427, 3, 3);
                        failed = true;
                    }
                } else {
                    DSC.DAMETHOD = m;
                    SSNXT1(ws, tok);
                }
                break;
            }
            case 2:  // TOLERANCE
                if (num && v >= 0.0 && v <= 1.0) {
                    DSC.DATOLER = static_cast<float>(v);
                    // The two tests are separate, so a tolerance of 0 gives both messages and then
                    // becomes 9.999E-13. The lower bound keeps the tolerance above zero for
                    // DSCTOLER.
                    if (v < 0.000001) ERROR(10438, 3, 2);
                    if (DSC.DATOLER < 9.999E-13f) {
                        ERROR(10499, 3, 2);
                        DSC.DATOLER = 9.999E-13f;
                    }
                    SSNXT1(ws, tok);
                } else {
                    ERROR(10428, 3, 3);
                    failed = true;
                }
                break;
            case 3:  // MAXSTEPS
                // Any whole number is taken; one above the default, however
                // large, is out of range (10479), and one not above 0 leaves
                // the default.
                if (num && v == std::trunc(v)) {
                    // Kept aside until the loop ends, so that a second MAXSTEPS is still compared
                    // with the default and not with the first one. The cast is within range
                    // because v is not above an integer.
                    if (v <= DSC.DAMAXSTP) given_maxsteps = v > 0.0 ? static_cast<std::int32_t>(v) : 0;
                    else ERROR(10479, 2, 2);
                    SSNXT1(ws, tok);
                } else {
                    ERROR(10429, 3, 3);
                    failed = true;
                }
                break;
            case 4:
            case 5:  // FIN, FOUT
                (key == 4 ? DSC.DAFIN : DSC.DAFOUT) = static_cast<float>(v);
                if (num && v >= 0.0) {
                    SSNXT1(ws, tok);
                } else {
                    ERROR(key == 4 ? 10430 : 10431, 3, 3);
                    failed = true;
                }
                break;
            case 6:
            case 7:  // PIN, POUT
                (key == 6 ? DSC.DAPIN : DSC.DAPOUT) = static_cast<float>(v);
                // Either keyword switches both tests from F values to significance; the one not
                // given stays at 1.0 unless set elsewhere in the block.
                DSC.DAUSEPIN = DSC.DAUSEPOT = 1;
                if (num && v >= 0.0 && v <= 1.0) {
                    SSNXT1(ws, tok);
                } else {
                    ERROR(key == 6 ? 10432 : 10433, 3, 3);
                    failed = true;
                }
                break;
            case 8:  // VIN
                DSC.DAVIN = static_cast<float>(v);
                vin_given = true;
                if (num) {
                    SSNXT1(ws, tok);
                } else {
                    ERROR(10434, 3, 3);
                    failed = true;
                }
                break;
            case 9:  // FUNCTIONS
                failed = !read_functions(ws, tok);
                break;
            case 10:  // PRIORS
                if (num) {
                    // A repeated PRIORS list uses the area already reserved.
                    if (priors == 0) priors = wsget(ws, DSC.DANGROUP, report);
                    DSC.DAPRIORS = dsc::kPriorsValues;
                    if (priors != 0) {
                        std::int32_t status = 0;
                        const quav::View<float> pr = ws.view_r4(priors, DSC.DANGROUP);
                        // Cleared because DSCPRIOR may store fewer values than there are groups,
                        // and an earlier list could still be there.
                        for (std::int32_t i = 0; i < DSC.DANGROUP; ++i) pr[i] = 0.0f;
                        DSCPRIOR(ws, tok, pr, DSC.DANGROUP, status);
                        if (status != 0) {
                            ERROR(10436, 3, 3);
                            failed = true;
                        }
                    } else {
                        failed = true;
                    }
                } else if (at_name() && QABEQL(token_text(), "SIZE")) {
                    DSC.DAPRIORS = dsc::kPriorsSize;
                    SSNXT1(ws, tok);
                } else if (at_name() && QABEQL(token_text(), "EQUAL")) {
                    DSC.DAPRIORS = dsc::kPriorsEqual;
                    SSNXT1(ws, tok);
                } else if (!at_slash() && !at_end()) {
                    ERROR(10436, 3, 3);
                    failed = true;
                }
                break;
            case 11: {  // SAVE
                const blk::flag before = CMNGLB.GLBERRFL;
                // The error flag is cleared so that it shows whether DSCSAVE itself failed, then
                // joined with its former state so that an earlier error is not lost.
                CMNGLB.GLBERRFL = 0;
                DSCSAVE(ws, tok, classpos, scorepos, probpos);
                failed = CMNGLB.GLBERRFL != 0;
                CMNGLB.GLBERRFL = CMNGLB.GLBERRFL || before;
                break;
            }
            default:
                ERROR(10439, 3, 3);
                failed = true;
                break;
        }
        // After a failure the rest of the keyword is dropped without further messages. After
        // success, leftover tokens are reported one by one with 10440, and 10441 follows once.
        if (failed) {
            skip_to_slash(ws, tok);
        } else if (!at_end() && !at_slash()) {
            while (!at_end() && !at_slash()) {
                ERROR(10440, 3, 1);
                SSNXT1(ws, tok);
            }
            ERROR(10441, 2, 3);
        }
        while (at_slash()) SSNXT1(ws, tok);
    }
    // Applied after the loop, so the last accepted MAXSTEPS counts; 0 leaves the default from
    // DSCMXSTP.
    if (given_maxsteps > 0) DSC.DAMAXSTP = given_maxsteps;
    // Skipped once an error is flagged or when there is no list, because the sort and the count
    // read both the pairs and the variable list.
    if (!CMNGLB.GLBERRFL && anallist != 0 && !vl.empty())
        DSCLEVCK(ws, ws.view_i4(anallist, 2 * DSC.DANENTRY), DSC.DANENTRY, vin_given, vl);
}
