// Keyword lookup by the three-letter rule, exact 8-character lookup, and the
// character comparisons of names.
#include "host/keywords.h"

#include <cstring>

#include "host/messages.h"
#include "host/tokenizer.h"

namespace quav {
namespace {

// Folds the letters a to z only, whatever the locale; other bytes pass unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Character k (0-based) of the text, blank beyond its end.
char at_or_blank(std::string_view s, std::size_t k) { return k < s.size() ? s[k] : ' '; }

bool all_blank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// The three-letter rule for one entry.
bool three_letter_match(std::string_view token, const char* entry) {
    // Without this test a blank token would match an entry that begins with three blanks.
    if (all_blank(token)) return false;
    // The token "conv" matches "CONVERGE", but "co" does not: its third character counts as a
    // blank and differs from N.
    for (std::size_t k = 0; k < 3; ++k)
        if (upper(at_or_blank(token, k)) != upper(entry[k])) return false;
    return true;
}

}  // namespace

std::string name8(std::string_view text) {
    std::string out(8, ' ');
    for (std::size_t k = 0; k < 8 && k < text.size(); ++k) out[k] = upper(text[k]);
    return out;
}

}  // namespace quav

using quav::TextArg;

std::int32_t IABNDX(TextArg text, const char* table, std::int32_t n) {
    // When two entries share their first three characters, the later one is never returned, so the
    // table order matters.
    for (std::int32_t i = 0; i < n; ++i)
        if (quav::three_letter_match(text.s, table + 8 * i)) return i + 1;
    return 0;
}

bool QABMCH(TextArg token, const char* table, std::int32_t n, std::int32_t& k) {
    k = IABNDX(token, table, n);
    return k != 0;
}

bool QABEQL(TextArg token, TextArg keyword) {
    // three_letter_match reads three characters of the entry without a length check, so a short
    // keyword such as "D" is first copied into a blank-padded field.
    char entry[8];
    std::memset(entry, ' ', sizeof entry);
    std::memcpy(entry, keyword.s.data(), keyword.s.size() < 8 ? keyword.s.size() : 8);
    return quav::three_letter_match(token.s, entry);
}

bool QEQUAL(TextArg token, TextArg word3) {
    if (quav::all_blank(token.s)) return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (quav::upper(quav::at_or_blank(token.s, k)) != quav::upper(quav::at_or_blank(word3.s, k))) return false;
    return true;
}

std::int32_t IW8NDX(TextArg text, const char* table, std::int32_t n) {
    // Padding the text first lets one memcmp compare all 8 bytes, blanks included.
    char key[8];
    for (std::size_t k = 0; k < 8; ++k) key[k] = quav::at_or_blank(text.s, k);
    for (std::int32_t i = 0; i < n; ++i)
        if (std::memcmp(key, table + 8 * i, 8) == 0) return i + 1;
    return 0;
}

std::int32_t IWDNDX(TextArg text, const char* words, std::int32_t len, std::int32_t width, std::int32_t n) {
    // A len above width would make the comparison run on into the next word, and past the table at
    // the last one.
    if (len <= 0 || width <= 0 || len > width) return 0;
    for (std::int32_t i = 0; i < n; ++i) {
        bool same = true;
        for (std::int32_t k = 0; k < len && same; ++k)
            same = quav::at_or_blank(text.s, static_cast<std::size_t>(k)) == words[i * width + k];
        if (same) return i + 1;
    }
    return 0;
}

bool QCMPCC(TextArg a, std::int32_t ia, TextArg b, std::int32_t ib, std::int32_t n) {
    // A position below 1 would wrap to a huge unsigned index and compare as a blank, so it is
    // refused here.
    if (ia < 1 || ib < 1) return false;
    for (std::int32_t k = 0; k < n; ++k)
        if (quav::at_or_blank(a.s, static_cast<std::size_t>(ia - 1 + k)) !=
            quav::at_or_blank(b.s, static_cast<std::size_t>(ib - 1 + k)))
            return false;
    return true;
}

bool QCMPCC(TextArg a, TextArg b, std::int32_t n) { return QCMPCC(a, 1, b, 1, n); }

bool QCMPNC(const void* cells, std::int32_t i, TextArg text, std::int32_t j, std::int32_t n) {
    // n becomes the length of a string_view below, where a negative value would turn into an
    // enormous one. With n = 0 nothing is compared and the result is true.
    if (i < 1 || j < 1 || n < 0) return false;
    const char* p = static_cast<const char*>(cells) + (i - 1);
    return QCMPCC(std::string_view(p, static_cast<std::size_t>(n)), 1, text, j, n);
}

bool QCMPNC(const void* cells, TextArg text, std::int32_t n) { return QCMPNC(cells, 1, text, 1, n); }

std::int32_t INAMCP(TextArg name1, TextArg name2) {
    // Case is not folded, so "age" and "AGE" count as different; pass both through name8 first
    // where case should not matter.
    for (std::size_t k = 0; k < 8; ++k)
        if (quav::at_or_blank(name1.s, k) != quav::at_or_blank(name2.s, k)) return 1;
    return 0;
}

std::int32_t INAMCP(const blk::cell8& name1, const blk::cell8& name2) {
    return INAMCP(quav::cell8_text(name1), quav::cell8_text(name2));
}

void PRKWLT(Workspace& ws, std::int32_t cursor, std::int32_t message, std::int32_t width, std::int32_t n,
            const char* table, std::int32_t* result) {
    using quav::Token;
    // Looks the token up afresh at each use, because SSNXT1 moves the cursor between uses.
    auto cur = [&]() -> const Token& { return quav::token_at(quav::cursor_current_pos(cursor)); };
    auto at_end = [&] { return quav::is_end_or_slash(cur()); };
    // A width of 0 would put the marks of all entries into result[0].
    if (width < 1) width = 1;
    if (quav::is_equals(cur())) SSNXT1(ws, cursor);
    while (!at_end()) {
        // A token that is not a name gets k = 0 without a lookup and so takes the same error path
        // as an unknown keyword.
        std::int32_t k = quav::is_name(cur()) ? IABNDX(cur().text, table, n) : 0;
        if (k == 0) {
            // Skipping the rest gives one message per list, however many bad tokens follow. Marks
            // already set for earlier keywords stay in result.
            ERROR(message, 3, 3);
            while (!at_end()) SSNXT1(ws, cursor);
            break;
        }
        // With width 3 the second entry sets result[3]. Only ones are stored, so the caller must
        // clear the cells beforehand.
        result[(k - 1) * width] = 1;
        SSNXT1(ws, cursor);
    }
    quav::publish_token(cur());
}
