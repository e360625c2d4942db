/*
 * Provides the token cursor and the small parsing helpers that the host commands share. Looking at
 * the current token also records its position in CMNSYM.SYMPOS, so a message reported afterwards
 * refers to the token last looked at or taken. The variable list reader builds on this by
 * reporting about a name straight after taking it.
 */
#include "app/hostparse.h"

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/messages.h"

namespace quav {

// SYMPOS counts from 1: at index 1, the token after the name, it becomes 2. Looking further ahead
// leaves it unchanged, and an index past the last token yields end_.
const Token& TokenCursor::peek(std::size_t ahead) const {
    std::size_t k = i_ + ahead;
    // The token looked at is the current token for the position that
    // messages carry.
    if (ahead == 0) CMNSYM.SYMPOS = static_cast<std::int32_t>(k < tokens_.size() ? k + 1 : tokens_.size() + 1);
    return k < tokens_.size() ? tokens_[k] : end_;
}

const Token& TokenCursor::next() {
    const Token& t = peek();
    if (i_ < tokens_.size()) ++i_;
    return t;
}

bool TokenCursor::skip_delim(std::int32_t code) {
    if (!at_delim(code)) return false;
    next();
    return true;
}

bool TokenCursor::at_keyword(std::string_view word, std::size_t min_len) const {
    return peek().type == kTokName && keyword_matches(peek().text, word, min_len);
}

// With DICTIONARY and a minimum of 3, DIC and DICT match, while DI is too short and DICTS differs
// at its fifth letter. A word shorter than the minimum matches only when written whole. Case
// matters.
bool keyword_matches(std::string_view text, std::string_view word, std::size_t min_len) {
    if (text.size() > word.size()) return false;
    if (text.size() < min_len && text.size() != word.size()) return false;
    return word.substr(0, text.size()) == text;
}

bool read_variable_list(TokenCursor& cur, std::vector<std::int32_t>& positions) {
    const Dictionary& d = working_dictionary();
    // Unknown names and reversed ranges only clear this flag, so the rest of the list is still
    // checked; a misplaced reserved word ends the reading at once. Positions found before an error
    // stay in the caller's vector.
    bool ok = true;
    auto lookup = [&](const Token& t) -> std::int32_t {
        if (t.text.size() > 8) report(708, 3, 2, t.text);
        std::int32_t p = d.find(t.text);
        if (p == 0) {
            report(701, 2, 3, t.text);
            ok = false;
        }
        return p;
    };
    while (cur.peek().type == kTokName) {
        const Token& t = cur.next();
        if (t.code == kCodeAll) {
            for (std::int32_t p = 1; p <= d.npositions(); ++p)
                if (!d.positions[p - 1].is_continuation()) positions.push_back(p);
            continue;
        }
        if (t.code != 0) {
            report(702, 3, 3, t.text);
            return false;
        }
        std::int32_t first = lookup(t);
        if (cur.peek().type == kTokName && cur.peek().code == kCodeTo) {
            cur.next();
            if (cur.peek().type != kTokName || cur.peek().code != 0) {
                report(702, 3, 3, token_text(cur.peek()));
                return false;
            }
            std::int32_t last = lookup(cur.next());
            if (first == 0 || last == 0) continue;
            if (last < first) {
                report(703, 3, 3, t.text);
                ok = false;
                continue;
            }
            // A range follows dictionary order: from 3 to 6, with 5 a continuation, it adds 3, 4
            // and 6. Repeated variables are kept.
            for (std::int32_t p = first; p <= last; ++p)
                if (!d.positions[p - 1].is_continuation()) positions.push_back(p);
            continue;
        }
        if (first != 0) positions.push_back(first);
    }
    return ok;
}

void syntax_error(std::string_view command, std::string_view detail) {
    report(2, 3, 3, std::string(command) + ": " + std::string(detail));
}

std::string token_text(const Token& t) {
    if (t.type == kTokEnd) return "the end of the command";
    if (t.type == kTokString) return "'" + t.text + "'";
    return t.text;
}

}  // namespace quav
