// The tokenizer and the token cursors.
#include "host/tokenizer.h"

#include <cfloat>
#include <charconv>
#include <cstring>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/messages.h"

namespace quav {
namespace {

// Cuts a command's text into typed tokens and hands them out one by one through cursors.
// tokenize_command fills a list for its caller; set_current_command installs a list as the current
// command, and the numbered cursors and the engine's own cursor then walk that one shared list by
// 1-based ordinals. Each read copies its token into CMNSYM and CMASYM, where the next read
// overwrites it. STATOP works on the installed list too: it turns numeric OPTIONS and STATISTICS
// subcommands into flags and takes their tokens out.
constexpr std::int32_t kTypeEnd = 1;
constexpr std::int32_t kTypeName = 2;
constexpr std::int32_t kTypeNumber = 3;
constexpr std::int32_t kTypeString = 4;
constexpr std::int32_t kTypeDelim = 5;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return is_letter(c) || c == '@' || c == '#' || c == '$'; }
// A period counts as a name character, so A.B is one name; a closing period has to be cut off
// before names are scanned, or it would join the last one.
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '_' || c == '.'; }
// The comma is a separator like a blank, so A,B gives two names and no token for the comma.
bool is_separator(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// STATOP relies on 11 for the slash and 3 for the equals sign; a character without a code of its
// own gets 99.
std::int32_t delimiter_code(char c) {
    switch (c) {
        case '=': return 3;
        case '*': return 10;
        case '/': return 11;
        case '(': return 13;
        case ')': return 14;
        case '%': return 21;
        default: return 99;
    }
}

// Compares in capitals only, so the caller passes the capitalized text; 0 marks an ordinary name.
std::int32_t reserved_code(const std::string& name) {
    if (name == "TO") return 30;
    if (name == "WITH") return 31;
    if (name == "BY") return 34;
    if (name == "ALL") return 35;
    return 0;
}

// Length of the number starting at i (sign included), 0 when none starts there.
std::size_t number_length(std::string_view s, std::size_t i) {
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t digits = 0;
    while (j < s.size() && is_digit(s[j])) { ++j; ++digits; }
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1, frac = 0;
        while (k < s.size() && is_digit(s[k])) { ++k; ++frac; }
        // A period with no digit on either side is a delimiter, while "5." and ".5" are numbers.
        if (digits == 0 && frac == 0) return 0;
        j = k;
        digits += frac;
    }
    if (digits == 0) return 0;
    // The exponent belongs to the number only when a digit follows: "1E+" has length 1, and its E
    // then starts a name.
    if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && is_digit(s[k])) {
            while (k < s.size() && is_digit(s[k])) ++k;
            j = k;
        }
    }
    return j - i;
}

// The value of a number token as written (no locale).  Beyond the range of a
// double: +/- the largest real; below it: signed zero or the nearest
// subnormal, as the conversion gives.
double number_value(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    // from_chars takes no leading plus, so the sign is stripped here and applied at the end.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    std::string_view body = text.substr(i);
    double v = 0.0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // On this error from_chars leaves v as it was and does not tell too large from too small.
    if (r.ec == std::errc::result_out_of_range) {
        // Decide overflow or underflow from the decimal order of magnitude.
        long long order = 0;
        std::size_t k = 0;
        long long int_digits = 0;
        bool seen_nonzero = false;
        long long leading_frac_zeros = 0;
        while (k < body.size() && is_digit(body[k])) {
            if (body[k] != '0') seen_nonzero = true;
            if (seen_nonzero) ++int_digits;
            ++k;
        }
        if (k < body.size() && body[k] == '.') {
            ++k;
            while (k < body.size() && is_digit(body[k])) {
                if (!seen_nonzero) {
                    if (body[k] == '0') ++leading_frac_zeros;
                    else seen_nonzero = true;
                }
                ++k;
            }
        }
        long long exponent = 0;
        if (k < body.size() && (body[k] == 'E' || body[k] == 'e')) {
            ++k;
            bool eneg = false;
            if (k < body.size() && (body[k] == '+' || body[k] == '-')) { eneg = body[k] == '-'; ++k; }
            while (k < body.size() && is_digit(body[k])) {
                // The exponent stops growing once it reaches 100000000, so a long run of digits
                // cannot overflow it.
                if (exponent < 100000000) exponent = exponent * 10 + (body[k] - '0');
                ++k;
            }
            if (eneg) exponent = -exponent;
        }
        // The power of ten of the first nonzero digit: 1E400 gives 0 + 400, hence DBL_MAX;
        // 0.001E-400 gives -3 - 400, hence 0.
        order = (int_digits > 0 ? int_digits - 1 : -(leading_frac_zeros + 1)) + exponent;
        v = order > 0 ? DBL_MAX : 0.0;
    }
    return negative ? -v : v;
}

// Joins the first two name tokens into one command name when they form a
// two-word name.
void join_command_name(std::vector<Token>& toks, const std::vector<std::string>& extra) {
    // Both words must be names, so a command followed by a string, number or delimiter is left
    // alone.
    if (toks.size() < 2 || toks[0].type != kTypeName || toks[1].type != kTypeName) return;
    static const char* const kPairs[] = {"QUICK CLUSTER", "MISSING VALUES", "VARIABLE LABELS", "VALUE LABELS",
                                         "SPLIT FILE"};
    std::string joined = toks[0].text + " " + toks[1].text;
    bool match = false;
    for (const char* p : kPairs) match = match || joined == p;
    for (const std::string& p : extra) {
        // Token texts are already in capitals, so the caller's names are capitalized to match
        // them.
        std::string up;
        for (char c : p) up += upper(c);
        match = match || joined == up;
    }
    if (!match) return;
    toks[0].text = joined;
    toks[0].code = 0;
    toks.erase(toks.begin() + 1);
    // The erase shifts the later tokens down by one; in QUICK CLUSTER A the token A goes from
    // position 3 to 2.
    for (std::size_t i = 0; i < toks.size(); ++i) toks[i].pos = static_cast<std::int32_t>(i + 1);
}

// ---- cursors ----

struct Cursor {
    // Cleared on release while the slot stays, so that the handles of other cursors keep their
    // meaning.
    bool live = false;
    std::int32_t next = 1;     // ordinal of the token the next read delivers
    std::int32_t current = 0;  // ordinal of the token delivered last (0: none yet)
};

std::vector<Token> g_tokens;
// Adding a cursor may move the whole vector, so a pointer from find_cursor must not be kept across
// SSTACK.
std::vector<Cursor> g_cursors;  // handle h is g_cursors[h - 1]
Cursor g_engine;
bool g_fail_next_stack = false;
// Written only when a string is left open, and not reset by a later success; it has meaning after
// a failure with msg 4.
std::int32_t g_unclosed_line = 0;

// One past the last token, hence 1 for an empty list; it serves as the position of the end token.
std::int32_t end_pos() { return static_cast<std::int32_t>(g_tokens.size()) + 1; }

// Gives nullptr, after a diagnostic, for a handle out of range or released; callers must test for
// it.
Cursor* find_cursor(std::int32_t handle, const char* routine) {
    if (handle == kEngineCursor) return &g_engine;
    if (handle < 1 || handle > static_cast<std::int32_t>(g_cursors.size())) {
        host_diag(std::string(routine) + ": no token cursor " + std::to_string(handle));
        return nullptr;
    }
    Cursor& c = g_cursors[handle - 1];
    if (!c.live) {
        host_diag(std::string(routine) + ": token cursor " + std::to_string(handle) + " was released");
        return nullptr;
    }
    return &c;
}

void read_next(Cursor& c) {
    if (c.next < 1) c.next = 1;
    // The end is sticky: with 3 tokens, the fourth read and each one after it deliver the end
    // token at position 4. The test also catches a cursor left beyond a list that has since become
    // shorter.
    if (c.next >= end_pos()) {
        c.next = end_pos();
        c.current = end_pos();
        publish_token(end_token());
        return;
    }
    publish_token(g_tokens[c.next - 1]);
    c.current = c.next;
    ++c.next;
}

}  // namespace

std::int32_t unclosed_string_line() { return g_unclosed_line; }

bool tokenize_command(std::string_view text, std::vector<Token>& out, std::int32_t& msg) {
    return tokenize_command(text, out, msg, {});
}

// False means an unclosed string, with msg 4; out is then empty, because tokens are gathered in a
// local list and moved over only on success.
bool tokenize_command(std::string_view text, std::vector<Token>& out, std::int32_t& msg,
                      const std::vector<std::string>& two_word_names) {
    out.clear();
    msg = 0;
    std::vector<Token> toks;
    // A final period outside quotes is the command terminator.
    std::size_t limit = text.size();
    {
        // Steps back over trailing blanks and line ends but not over a comma, so a period followed
        // by a comma does not end the command.
        std::size_t e = text.size();
        while (e > 0 && is_separator(text[e - 1]) && text[e - 1] != ',') --e;
        if (e > 0 && text[e - 1] == '.') {
            // Only when it is outside a string: count quotes before it.
            char open = 0;
            // Tracks which quote is open; the other kind inside it is plain text. If a string is
            // still open at the period, the period belongs to the string and stays.
            for (std::size_t k = 0; k + 1 < e; ++k) {
                char c = text[k];
                if (open == 0 && (c == '\'' || c == '"')) open = c;
                else if (open != 0 && c == open) open = 0;  // a doubled quote reopens at once
            }
            if (open == 0) limit = e - 1;
        }
    }
    text = text.substr(0, limit);
    const std::size_t m = text.size();
    std::size_t i = 0;
    std::int32_t line = 1;
    while (i < m) {
        char c = text[i];
        if (is_separator(c)) {
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        Token t;
        // The line the token starts on; a string may run over line ends and move the counter on
        // before it closes.
        t.line = line;
        // A first word such as 2SLS therefore becomes one name, not the number 2 and a name.
        if (toks.empty() && (is_name_start(c) || is_digit(c))) {
            // The command name is the first word, whatever its first character.
            std::size_t j = i;
            while (j < m && is_name_char(text[j])) ++j;
            t.type = kTypeName;
            for (std::size_t k = i; k < j; ++k) t.text += upper(text[k]);
            t.code = reserved_code(t.text);
            i = j;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            bool closed = false;
            while (j < m) {
                if (text[j] == c) {
                    // A doubled quote stands for one: 'it''s' yields it's.
                    if (j + 1 < m && text[j + 1] == c) { t.text += c; j += 2; continue; }
                    closed = true;
                    ++j;
                    break;
                }
                if (text[j] == '\n') ++line;
                t.text += text[j++];
            }
            if (!closed) {
                msg = 4;
                g_unclosed_line = t.line;
                return false;
            }
            t.type = kTypeString;
            i = j;
        } else if (std::size_t len = number_length(text, i); len > 0) {
            // Tried before names and delimiters, so a sign directly before digits is part of the
            // number: 3-1 gives 3 and -1, whereas 3 - 1 gives 3, a delimiter and 1.
            t.type = kTypeNumber;
            t.text = std::string(text.substr(i, len));
            t.value = number_value(t.text);
            i += len;
        } else if (is_name_start(c)) {
            std::size_t j = i;
            while (j < m && is_name_char(text[j])) ++j;
            t.type = kTypeName;
            for (std::size_t k = i; k < j; ++k) t.text += upper(text[k]);
            // Keeps the spelling as typed, since text holds the capitalized form used for
            // comparisons.
            t.written = std::string(text.substr(i, j - i));
            t.code = reserved_code(t.text);
            i = j;
        } else {
            t.type = kTypeDelim;
            t.code = delimiter_code(c);
            std::size_t j = i + 1;
            // A multibyte character is one delimiter token.
            if (static_cast<unsigned char>(c) >= 0xC0)
                while (j < m && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
            t.text = std::string(text.substr(i, j - i));
            i = j;
        }
        t.pos = static_cast<std::int32_t>(toks.size() + 1);
        toks.push_back(std::move(t));
    }
    // Runs last because it needs the second token, and it renumbers the positions given above.
    join_command_name(toks, two_word_names);
    out = std::move(toks);
    return true;
}

// Handles from the previous command end here, as the cursor list is cleared. Positions are
// renumbered so that token p is found at index p - 1.
void set_current_command(std::vector<Token> tokens) {
    g_tokens = std::move(tokens);
    for (std::size_t i = 0; i < g_tokens.size(); ++i) g_tokens[i].pos = static_cast<std::int32_t>(i + 1);
    tokenizer_begin_command();
    begin_parse();  // messages carry the current token's position from now on
}

const std::vector<Token>& current_command_tokens() { return g_tokens; }

// Unlike set_current_command, this leaves the cursors where they stand, so their ordinals count in
// the new list from now on.
void replace_current_tokens(std::vector<Token> tokens) {
    g_tokens = std::move(tokens);
    for (std::size_t i = 0; i < g_tokens.size(); ++i) g_tokens[i].pos = static_cast<std::int32_t>(i + 1);
}

void tokenizer_begin_command() {
    g_cursors.clear();
    place_engine_cursor();
}

// Placed as if the command name had just been read: the next read delivers token 2.
void place_engine_cursor() {
    g_engine.live = true;
    g_engine.next = 2;
    g_engine.current = 1;
}

// Holds for one SSTACK call, which clears it again.
void tokenizer_fail_next_stack() { g_fail_next_stack = true; }

int live_cursor_count() {
    int n = 0;
    for (const Cursor& c : g_cursors) n += c.live ? 1 : 0;
    return n;
}

void publish_token(const Token& t) {
    CMNSYM.SYMTYPE = t.type;
    CMNSYM.SYMCODE = t.code;
    // Other token types publish 0, so no value of an earlier number lingers.
    CMNSYM.SYMVALUE = t.type == kTypeNumber ? t.value : 0.0;
    CMNSYM.SYMPOS = t.pos;
    std::size_t len = t.text.size() < 256 ? t.text.size() : 256;
    CMNSYM.SYMLEN = static_cast<std::int32_t>(len);
    // Blanks the whole field first, so a short text leaves no tail of the token before it; text
    // beyond 256 characters is cut.
    std::memset(CMASYM.ASYMTEXT, ' ', sizeof CMASYM.ASYMTEXT);
    std::memcpy(CMASYM.ASYMTEXT, t.text.data(), len);
}

Token end_token() {
    Token t;
    t.type = kTypeEnd;
    t.code = 0;
    t.pos = end_pos();
    return t;
}

// Clamped to 1..end_pos(): a cursor that has read nothing reports 1, and an unknown one reports
// the end.
std::int32_t cursor_current_pos(std::int32_t cursor) {
    Cursor* c = find_cursor(cursor, "token cursor");
    if (!c) return end_pos();
    std::int32_t p = c->current;
    if (p < 1) p = 1;
    return p > end_pos() ? end_pos() : p;
}

// The reference points into the current list, or, for a position outside it, to one static token
// that the next such call refills; it must not be kept when the list is replaced.
const Token& token_at(std::int32_t pos) {
    static Token end;
    if (pos >= 1 && pos <= static_cast<std::int32_t>(g_tokens.size())) return g_tokens[pos - 1];
    end = end_token();
    return end;
}

}  // namespace quav

using namespace quav;

void SSTACK(Workspace&, std::int32_t& cursor, std::int32_t, std::int32_t& status) {
    if (g_fail_next_stack) {
        g_fail_next_stack = false;
        cursor = 0;
        status = 1;
        return;
    }
    // A new cursor starts before token 1, so its first read delivers the command name, unlike the
    // engine's cursor. Released slots are not used again within a command.
    g_cursors.push_back(Cursor{true, 1, 0});
    cursor = static_cast<std::int32_t>(g_cursors.size());
    status = 0;
}

void SSNXT1(Workspace&, std::int32_t cursor) {
    Cursor* c = find_cursor(cursor, "SSNXT1");
    if (!c) {
        // A bad handle still publishes the end token, so the blocks do not keep the token of an
        // earlier read.
        publish_token(end_token());
        return;
    }
    read_next(*c);
}

void SSETPT(Workspace&, std::int32_t cursor, std::int32_t k) {
    Cursor* c = find_cursor(cursor, "SSETPT");
    if (!c) return;
    if (k < 0) k = 0;
    // k is the token to be taken as already read: 0 rewinds to the start, and with 5 tokens any k
    // from 5 up leads to the end. Nothing is published, and current stays until the next read.
    c->next = k >= end_pos() ? end_pos() : k + 1;
}

// Reads token p directly: p = 3 sets the cursor after token 2, and the read delivers token 3. A p
// below 1 delivers the first token.
void SSDIRS(Workspace& ws, std::int32_t cursor, std::int32_t p) {
    SSETPT(ws, cursor, p - 1);
    SSNXT1(ws, cursor);
}

void SSDELS(Workspace&, std::int32_t cursor) {
    // The engine's cursor cannot be released.
    if (cursor == kEngineCursor) return;
    Cursor* c = find_cursor(cursor, "SSDELS");
    if (c) c->live = false;
}

// Ends the command for every live cursor and the engine's, so whichever is read next delivers the
// end token.
void SSKIPC(Workspace&) {
    for (Cursor& c : g_cursors)
        if (c.live) c.next = c.current = end_pos();
    g_engine.next = g_engine.current = end_pos();
    publish_token(end_token());
}

// The three calls differ only in name and argument order: each advances the engine's cursor and
// ignores its number.
void SSNXT3(std::int32_t, Workspace&) { read_next(g_engine); }
void SSNXT3(Workspace&, std::int32_t) { read_next(g_engine); }
void SSNXT2(Workspace&, std::int32_t) { read_next(g_engine); }

namespace {

// A name that is OPTIONS or STATISTICS written out or cut after at least
// three letters.
bool is_prefix_word(const std::string& name, const char* word) {
    std::size_t wl = std::strlen(word);
    // OPT and OPTION match OPTIONS; OP and OPTIONSX do not. The length tests also keep memcmp
    // inside both texts.
    return name.size() >= 3 && name.size() <= wl && std::memcmp(name.data(), word, name.size()) == 0;
}

bool whole_in_range(double v, std::int32_t n) {
    // The range is tested first, so the conversion to an integer only sees values that fit; 2.5
    // becomes 2 and fails the last test.
    return v >= 1.0 && v <= static_cast<double>(n) && v == static_cast<double>(static_cast<std::int32_t>(v));
}

}  // namespace

// Flags 1..30 are cleared on every call, even when both limits are 0. A limit of 0 leaves that
// kind of subcommand in the command.
void STATOP(const void*, std::int32_t n1, const void*, std::int32_t n2, Workspace&) {
    for (std::int32_t k = 1; k <= 30; ++k) {
        CMNGLB.GLBOPTNS[k] = 0;
        CMNGLB.GLBSTATS[k] = 0;
    }
    if (n1 > 30) n1 = 30;
    if (n2 > 30) n2 = 30;
    if (n1 <= 0 && n2 <= 0) return;

    const std::int32_t count = static_cast<std::int32_t>(g_tokens.size());
    // Indexed by 1-based position, with room for e when it stands one past the last token.
    std::vector<bool> drop(static_cast<std::size_t>(count) + 2, false);
    // Token 1 is the command name, so the first subcommand begins at 2.
    std::int32_t s = 2;
    while (s <= count) {
        std::int32_t e = s;
        while (e <= count && !(g_tokens[e - 1].type == 5 && g_tokens[e - 1].code == 11)) ++e;
        // Subcommand: tokens s .. e - 1; e is a slash or the end.
        const Token& head = g_tokens[s - 1];
        bool is_opt = head.type == 2 && n1 > 0 && is_prefix_word(head.text, "OPTIONS");
        bool is_sta = head.type == 2 && n2 > 0 && is_prefix_word(head.text, "STATISTICS");
        if (is_opt || is_sta) {
            std::int32_t v = s + 1;
            // The equals sign is optional; a subcommand with nothing after it is not taken as
            // numeric and stays.
            if (v < e && g_tokens[v - 1].type == 5 && g_tokens[v - 1].code == 3) ++v;
            bool all_numbers = v < e;
            for (std::int32_t p = v; p < e; ++p) all_numbers = all_numbers && g_tokens[p - 1].type == 3;
            // A STATISTICS subcommand of keywords (the lone word ALL too) is
            // the procedure's own: DISCRIMINANT and RELIABILITY read ALL as a
            // keyword with their own set of statistics.
            if (all_numbers) {
                std::int32_t n = is_opt ? n1 : n2;
                blk::flag* flags = is_opt ? CMNGLB.GLBOPTNS : CMNGLB.GLBSTATS;
                for (std::int32_t p = v; p < e; ++p) {
                    double x = g_tokens[p - 1].value;
                    // A number that is not whole or not in 1..n is reported, yet it is removed
                    // with the rest of the subcommand.
                    if (whole_in_range(x, n)) flags[static_cast<std::int32_t>(x)] = 1;
                    else report(10, 3, 2, g_tokens[p - 1].text);
                }
                for (std::int32_t p = s; p < e; ++p) drop[p] = true;
                // One slash goes along, so that no empty subcommand is left: in X A /OPTIONS=1
                // tokens 4 to 6 and the slash at 3 are dropped, leaving X A.
                if (s > 2) drop[s - 1] = true;          // the slash before it
                else if (e <= count) drop[e] = true;    // or the one after it
            }
        }
        s = e + 1;
    }
    std::vector<Token> kept;
    for (std::int32_t p = 1; p <= count; ++p)
        if (!drop[p]) kept.push_back(g_tokens[p - 1]);
    // Replaces the list only after the scan, so the positions used above stay valid throughout.
    replace_current_tokens(std::move(kept));
}
