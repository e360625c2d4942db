// MISSING VALUES, VARIABLE LABELS, VALUE LABELS and FORMATS.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/hostcmds.h"
#include "app/hostparse.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/messages.h"

namespace quav {
namespace {

// The largest finite doubles stand for the open ends LOWEST and HIGHEST, so such a range passes
// the same order check as one with two numbers.
constexpr double kLowest = -1.7976931348623157e308;
constexpr double kHighest = 1.7976931348623157e308;

bool need_active_file() {
    if (have_active_file()) return true;
    report(3, 2, 3, no_active_file_detail());
    return false;
}

// Positions count from 1, hence the subtraction; p must be a valid position of the working
// dictionary.
const Variable& var_at(std::int32_t p) { return working_dictionary().positions[p - 1]; }

// Reports a non-zero status of an active-file operation for a variable.
bool check_status(std::int32_t st, std::int32_t p, std::string_view command, std::string_view what) {
    // Status 2 is turned into a syntax error worded by the calling command; any other non-zero
    // status is itself used as the message number, with the variable's name as detail.
    if (st == 0) return true;
    if (st == 2) syntax_error(command, std::string(what) + " for " + var_at(p).name);
    else report(st, 2, 3, var_at(p).name);
    return false;
}

// The variables of a list must be all numeric or all strings.
bool same_kind(const std::vector<std::int32_t>& vars, bool& strings, std::string_view command) {
    // The first variable sets the kind for the list, so the list must not be empty;
    // read_list_start makes sure of that for its callers.
    strings = var_at(vars.front()).is_string();
    for (std::int32_t p : vars) {
        if (var_at(p).is_string() != strings) {
            syntax_error(command, "numeric and string variables in one list (" + var_at(p).name + ")");
            return false;
        }
    }
    return true;
}

// A value for a numeric (number) or string (quoted, at most 8 characters)
// variable list.
bool read_value(TokenCursor& cur, bool strings, std::string_view command, blk::cell8& out) {
    // The token is consumed only when it is accepted, so the error messages can still show it.
    const Token& t = cur.peek();
    if (strings) {
        if (t.type != kTokString) {
            syntax_error(command, "a quoted value expected for string variables, found " + token_text(t));
            return false;
        }
        if (t.text.size() > 8) {
            syntax_error(command, "a string value has at most 8 characters: " + token_text(t));
            return false;
        }
        set_cell8_text(out, t.text);
    } else {
        if (t.type != kTokNumber) {
            syntax_error(command, "a number expected, found " + token_text(t));
            return false;
        }
        out = t.value;
    }
    cur.next();
    return true;
}

bool read_list_start(TokenCursor& cur, std::vector<std::int32_t>& vars, std::string_view command) {
    if (cur.peek().type != kTokName) {
        syntax_error(command, "a variable list expected, found " + token_text(cur.peek()));
        return false;
    }
    // No message is added here when read_variable_list fails, unlike the two other failures of
    // this function.
    if (!read_variable_list(cur, vars)) return false;
    if (vars.empty()) {
        syntax_error(command, "a variable list expected");
        return false;
    }
    return true;
}

}  // namespace

// MISSING VALUES varlist (values) [/] varlist (values) ...
void cmd_missing_values(const std::vector<Token>& tokens) {
    const char* kCmd = "MISSING VALUES";
    TokenCursor cur(tokens);
    if (!need_active_file()) return;
    if (cur.at_end()) {
        syntax_error(kCmd, "a variable list expected");
        return;
    }
    // Each group is applied before the next one is read. An error in a later group therefore ends
    // the command but leaves the earlier groups in force.
    while (!cur.at_end()) {
        cur.skip_delim(kCodeSlash);
        if (cur.at_end()) break;
        std::vector<std::int32_t> vars;
        if (!read_list_start(cur, vars, kCmd)) return;
        bool strings = false;
        if (!same_kind(vars, strings, kCmd)) return;
        if (!cur.skip_delim(kCodeOpen)) {
            syntax_error(kCmd, "( expected after the variable list, found " + token_text(cur.peek()));
            return;
        }
        // Without a range, v holds up to three single values and code is their count. With a
        // range, v[0] and v[1] are its ends, v[2] is the one additional value, and code is -2 or
        // -3. Empty parentheses leave code at 0.
        blk::cell8 v[3] = {0.0, 0.0, 0.0};
        std::int32_t code = 0;
        std::int32_t ndiscrete = 0;
        bool range = false;
        while (!cur.skip_delim(kCodeClose)) {
            if (cur.at_end()) {
                syntax_error(kCmd, ") expected");
                return;
            }
            // A range: lo THRU hi, with LO/LOWEST and HI/HIGHEST.
            const Token& t = cur.peek();
            bool lo_word = t.type == kTokName && (t.text == "LO" || t.text == "LOWEST");
            // The word after the value has to be looked at first, since a number alone is a single
            // value. LO without THRU is no range and falls through to read_value, which rejects it
            // as not being a number.
            bool starts_range = !strings && (lo_word || t.type == kTokNumber) && cur.peek(1).type == kTokName &&
                                (cur.peek(1).text == "THRU" || cur.peek(1).text == "THROUGH");
            if (starts_range) {
                if (range) {
                    syntax_error(kCmd, "only one range is allowed");
                    return;
                }
                // One single value may come before the range, as in (9 1 THRU 5); with two before
                // it, as in (7 9 1 THRU 5), the three slots would not suffice.
                if (ndiscrete > 1) {
                    syntax_error(kCmd, "a range allows at most one more value");
                    return;
                }
                double lo = lo_word ? kLowest : t.value;
                cur.next();
                cur.next();  // THRU
                const Token& h = cur.peek();
                double hi;
                if (h.type == kTokName && (h.text == "HI" || h.text == "HIGHEST")) hi = kHighest;
                else if (h.type == kTokNumber) hi = h.value;
                else {
                    syntax_error(kCmd, "the end of the range expected after THRU, found " + token_text(h));
                    return;
                }
                cur.next();
                // Equal ends are accepted, so 5 THRU 5 is a range of one value.
                if (lo > hi) {
                    syntax_error(kCmd, "the range " + t.text + " THRU " + h.text + " is reversed");
                    return;
                }
                // The discrete value read before the range moves to the third slot.
                if (ndiscrete == 1) v[2] = v[0];
                // These must follow the move above, or the earlier value would be lost. From (9 1
                // THRU 5), v ends as 1, 5, 9 with code -3.
                v[0] = lo;
                v[1] = hi;
                range = true;
                continue;
            }
            // Checked before the value is read, so neither v[2] is overwritten in a range nor v[3]
            // written without one.
            if ((range && ndiscrete >= 1) || (!range && ndiscrete >= 3)) {
                syntax_error(kCmd, range ? "a range allows at most one more value" : "at most three values");
                return;
            }
            blk::cell8 x = 0.0;
            if (!read_value(cur, strings, kCmd, x)) return;
            if (range) v[2] = x;
            else v[ndiscrete] = x;
            ++ndiscrete;
        }
        if (range) code = ndiscrete == 1 ? -3 : -2;
        else code = ndiscrete;
        // The variables are changed one after the other; when one does not fit, those before it
        // keep their new missing values.
        for (std::int32_t p : vars)
            if (!check_status(set_missing_values(p, code, v), p, kCmd, "these missing values do not fit")) return;
    }
}

// VARIABLE LABELS var 'label' [/] var 'label' ...
void cmd_variable_labels(const std::vector<Token>& tokens) {
    const char* kCmd = "VARIABLE LABELS";
    TokenCursor cur(tokens);
    if (!need_active_file()) return;
    if (cur.at_end()) {
        syntax_error(kCmd, "a variable name expected");
        return;
    }
    while (!cur.at_end()) {
        cur.skip_delim(kCodeSlash);
        if (cur.at_end()) break;
        std::vector<std::int32_t> vars;
        if (!read_list_start(cur, vars, kCmd)) return;
        if (cur.peek().type != kTokString) {
            syntax_error(kCmd, "a quoted label expected, found " + token_text(cur.peek()));
            return;
        }
        // The label is copied out of the token before its length is tested; the limit counts
        // bytes, so a character stored in several bytes counts several times.
        std::string label = cur.next().text;
        if (label.size() > 255) {
            syntax_error(kCmd, "a variable label has at most 255 characters");
            return;
        }
        // All variables of the list receive the same label.
        for (std::int32_t p : vars)
            if (!check_status(set_variable_label(p, label), p, kCmd, "the label does not fit")) return;
    }
}

// VALUE LABELS varlist value 'label' value 'label' ... [/ varlist ...]
void cmd_value_labels(const std::vector<Token>& tokens) {
    const char* kCmd = "VALUE LABELS";
    TokenCursor cur(tokens);
    if (!need_active_file()) return;
    if (cur.at_end()) {
        syntax_error(kCmd, "a variable list expected");
        return;
    }
    while (!cur.at_end()) {
        cur.skip_delim(kCodeSlash);
        if (cur.at_end()) break;
        std::vector<std::int32_t> vars;
        if (!read_list_start(cur, vars, kCmd)) return;
        bool strings = false;
        if (!same_kind(vars, strings, kCmd)) return;
        std::vector<std::pair<blk::cell8, std::string>> labels;
        // A name ends the pairs as well as a slash does, so the next variable list may follow
        // without one. For string variables this means that an unquoted value is taken as the
        // start of a new list.
        while (!cur.at_end() && !cur.at_delim(kCodeSlash) && cur.peek().type != kTokName) {
            blk::cell8 value = 0.0;
            if (!read_value(cur, strings, kCmd, value)) return;
            if (cur.peek().type != kTokString) {
                syntax_error(kCmd, "a quoted label expected after a value, found " + token_text(cur.peek()));
                return;
            }
            std::string label = cur.next().text;
            if (label.size() > 60) {
                syntax_error(kCmd, "a value label has at most 60 characters: '" + label.substr(0, 20) + "...'");
                return;
            }
            labels.emplace_back(value, std::move(label));
        }
        // The labels are set after the whole group has been read, so a mistake in one pair leaves
        // all variables of that group unchanged. A list without any pair passes an empty set of
        // labels.
        for (std::int32_t p : vars)
            if (!check_status(set_value_labels(p, labels), p, kCmd, "the labels do not fit")) return;
    }
}

// FORMATS varlist (Fw.d) [varlist (Fw.d) ...]
void cmd_formats(const std::vector<Token>& tokens) {
    const char* kCmd = "FORMATS";
    TokenCursor cur(tokens);
    if (!need_active_file()) return;
    if (cur.at_end()) {
        syntax_error(kCmd, "a variable list expected");
        return;
    }
    while (!cur.at_end()) {
        cur.skip_delim(kCodeSlash);
        if (cur.at_end()) break;
        std::vector<std::int32_t> vars;
        if (!read_list_start(cur, vars, kCmd)) return;
        if (!cur.skip_delim(kCodeOpen)) {
            syntax_error(kCmd, "(Fw.d) expected after the variable list, found " + token_text(cur.peek()));
            return;
        }
        // The format arrives as one name token: F8.2 or F8.
        const Token& f = cur.peek();
        // d stays 0 when the format has no decimal part, so F8 means the same as F8.0.
        int w = -1, d = 0;
        bool ok = f.type == kTokName && f.text.size() >= 2 && f.text[0] == 'F';
        if (ok) {
            std::size_t i = 1;
            // Reads at most three digits from position i on, which keeps the number below 1000 and
            // out of reach of overflow. It fails when there is no digit. A fourth digit stays
            // unread and is then refused, since a period or the end is expected there.
            auto digits = [&](int& out) {
                std::size_t s = i;
                out = 0;
                while (i < f.text.size() && f.text[i] >= '0' && f.text[i] <= '9' && i - s < 3)
                    out = out * 10 + (f.text[i++] - '0');
                return i > s;
            };
            ok = digits(w);
            // For F8.2, w is 8, the period is passed and d is 2 with i at the end. F8. fails
            // because no digit follows the period.
            if (ok && i < f.text.size()) {
                ok = f.text[i] == '.';
                ++i;
                ok = ok && digits(d);
            }
            // Anything left after the number makes the format invalid, as in F8.2X.
            ok = ok && i == f.text.size();
        }
        if (!ok) {
            syntax_error(kCmd, "a format Fw.d expected, found " + token_text(f));
            return;
        }
        cur.next();
        if (w < 1 || w > 40 || d > 16) {
            syntax_error(kCmd, "the format " + f.text + " is out of range (w 1..40, d 0..16)");
            return;
        }
        if (!cur.skip_delim(kCodeClose)) {
            syntax_error(kCmd, ") expected after the format, found " + token_text(cur.peek()));
            return;
        }
        // The one packed format is handed over for both format arguments of set_formats, so the
        // two are always set alike here.
        std::int32_t packed = pack_format(kFormatNumeric, w, d);
        for (std::int32_t p : vars)
            if (!check_status(set_formats(p, packed, packed), p, kCmd, "the format does not fit")) return;
    }
}

}  // namespace quav
