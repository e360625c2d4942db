// SET keyword=value [keyword=value ...].
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/hostcmds.h"
#include "app/hostparse.h"
#include "host/blocks.h"
#include "host/messages.h"
#include "host/session.h"

namespace quav {
namespace {

// A whole number in lo..hi; out of range: message 5 and the nearest bound.
bool whole_in_range(const Token& t, std::string_view key, double lo, double hi, double& out) {
    // Wholeness is tested before the range, so WIDTH=200.5 is a syntax error and is not cut to
    // 132, while WIDTH=200 goes on to the bounds.
    if (t.type != kTokNumber || t.value != std::floor(t.value)) {
        syntax_error("SET", std::string(key) + "= needs a whole number, found " + token_text(t));
        return false;
    }
    out = t.value;
    if (out < lo || out > hi) {
        out = out < lo ? lo : hi;
        // Clamping still returns true, so SET carries on with the bound: WIDTH=200 is stored as
        // 132. The message goes out during reading, so it appears even when a later syntax error
        // drops the whole command.
        report(5, 3, 2, std::string(key) + "=" + t.text + " (" + std::to_string(static_cast<long long>(out)) +
                            " is used)");
    }
    return true;
}

}  // namespace

// Works in two passes: the first turns each keyword and value into a Pending entry, the second
// copies the entries into the common blocks and session options. Any early return discards the
// list with nothing stored.
void cmd_set(const std::vector<Token>& tokens) {
    TokenCursor cur(tokens);
    // Every setting is read before any is applied, so that a command with a
    // syntax error changes nothing.
    struct Pending {
        int which;
        double value;
    };
    enum { kWidth, kLength, kWorkspace, kRegMissing, kRegNewVar };
    // Kept in the order typed and not checked for duplicates, so the last one wins: WIDTH=80
    // WIDTH=100 leaves 100.
    std::vector<Pending> pending;
    if (cur.at_end()) {
        syntax_error("SET", "a keyword expected");
        return;
    }
    while (!cur.at_end()) {
        cur.skip_delim(kCodeSlash);
        // Tested again because a slash may have been the last token; there is then no keyword to
        // read, and the settings gathered so far are applied.
        if (cur.at_end()) break;
        const Token& key = cur.next();
        // The enumerators start at 0, so -1 can only mean that no keyword matched.
        int which = -1;
        if (key.type == kTokName) {
            if (keyword_matches(key.text, "WIDTH")) which = kWidth;
            else if (keyword_matches(key.text, "LENGTH")) which = kLength;
            else if (keyword_matches(key.text, "WORKSPACE")) which = kWorkspace;
            else if (keyword_matches(key.text, "REGMISSING", 4)) which = kRegMissing;
            else if (keyword_matches(key.text, "REGNEWVAR", 4)) which = kRegNewVar;
        }
        if (which < 0) {
            syntax_error("SET", "unknown keyword " + token_text(key) +
                                    " (WIDTH, LENGTH, WORKSPACE, REGMISSING, REGNEWVAR)");
            return;
        }
        cur.skip_delim(kCodeEquals);
        const Token& v = cur.next();
        double value = 0;
        switch (which) {
            case kWidth:
                if (!whole_in_range(v, "WIDTH", 80, 132, value)) return;
                break;
            case kLength:
                if (v.type == kTokName && v.text == "NONE") {
                    value = 999999;
                } else if (!whole_in_range(v, "LENGTH", 24, 9999, value)) {
                    return;
                }
                break;
            case kWorkspace:
                // Counted in units of 1024 bytes, so the range runs from 256 KB to 8 GB.
                if (!whole_in_range(v, "WORKSPACE", 256, 8388608, value)) return;
                break;
            case kRegMissing:
                if (v.type == kTokName && keyword_matches(v.text, "INCLUDE")) value = 1;
                else if (v.type == kTokName && keyword_matches(v.text, "EXCLUDE")) value = 0;
                else {
                    syntax_error("SET", "REGMISSING= needs INCLUDE or EXCLUDE, found " + token_text(v));
                    return;
                }
                break;
            case kRegNewVar:
                if (v.type == kTokName && keyword_matches(v.text, "NONE")) value = 1;
                else if (v.type == kTokName && keyword_matches(v.text, "CURRENT")) value = 2;
                else if (v.type == kTokName && keyword_matches(v.text, "ADD")) value = 3;
                else {
                    syntax_error("SET", "REGNEWVAR= needs NONE, CURRENT or ADD, found " + token_text(v));
                    return;
                }
                break;
        }
        pending.push_back({which, value});
    }
    for (const Pending& p : pending) {
        switch (p.which) {
            case kWidth:
                // The casts in this pass lose nothing, since every pending value is whole and
                // within its limits.
                CMNGLB.GLBPGWID = static_cast<std::int32_t>(p.value);
                break;
            case kLength:
                // The listing moves GLBLNLFT along when it sees the new length.
                CMNGLB.GLBPGLEN = static_cast<std::int32_t>(p.value);
                break;
            case kWorkspace:
                // Widened to 64 bits before multiplying: the largest setting, 8388608 * 1024 =
                // 8589934592, would not fit in 32 bits.
                mutable_session_options().workspace_bytes = static_cast<std::uint64_t>(p.value) * 1024;
                break;
            case kRegMissing:
                CMNTIM.TIMMISS = static_cast<std::int32_t>(p.value);
                break;
            case kRegNewVar:
                CMNTIM.TIMNEWVR = static_cast<std::int32_t>(p.value);
                break;
        }
    }
}

}  // namespace quav
