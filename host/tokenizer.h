// The tokenizer: one command's text becomes a list of tokens, and cursors over
// that list publish one token at a time in CMNSYM / CMASYM.
//
// Token types (SYMTYPE, named in quav::tok below): 1 end of the command, 2 name, 3 number, 4 quoted
// string, 5 delimiter.  Codes (SYMCODE): 3 '=', 10 '*', 11 '/', 13 '(',
// 14 ')', 21 '%', 99 any other character; the names TO 30, WITH 31, BY 34 and
// ALL 35 (type 2) carry their code; everything else has code 0.
//
// Lexical rules:
//  - blanks, tabs, line ends and commas separate tokens;
//  - a number is digits with an optional point and exponent, or a point and
//    digits; a '+' or '-' written directly before a digit (or a point and a
//    digit) belongs to it; values beyond the double range become +/- the
//    largest real; the text keeps the number as written;
//  - a name starts with a letter or @ # $ and goes on with letters, digits
//    and _ . @ # $; it is upper-cased;
//  - a string is quoted with ' or ", the quote doubled inside stands for
//    itself; its text is without the quotes;
//  - token 1 is the command name: the first word of the command (which may
//    start with a digit, as 2SLS does); two-word names (QUICK CLUSTER,
//    MISSING VALUES, VARIABLE LABELS, VALUE LABELS, SPLIT FILE, and pairs the
//    caller adds) make one token with a single blank between the words.
//
// Cursors: SSTACK makes a cursor (a small positive handle) standing before
// token 1.  SSETPT(k) makes the next read deliver token k + 1.  Past the last
// token every read delivers the end token (SYMPOS = number of tokens + 1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {

// Token types (SYMTYPE) and codes (SYMCODE) by name.
namespace tok {
inline constexpr std::int32_t kEnd = 1;
inline constexpr std::int32_t kName = 2;
inline constexpr std::int32_t kNumber = 3;
inline constexpr std::int32_t kString = 4;
inline constexpr std::int32_t kDelimiter = 5;

// Delimiter codes (type kDelimiter).
inline constexpr std::int32_t kEquals = 3;
inline constexpr std::int32_t kStar = 10;
inline constexpr std::int32_t kSlash = 11;
inline constexpr std::int32_t kOpen = 13;    // (
inline constexpr std::int32_t kClose = 14;   // )
inline constexpr std::int32_t kPercent = 21;
inline constexpr std::int32_t kOtherChar = 99;

// Codes of the names that carry one (type kName).
inline constexpr std::int32_t kTo = 30;
inline constexpr std::int32_t kWith = 31;
inline constexpr std::int32_t kBy = 34;
inline constexpr std::int32_t kAll = 35;
}  // namespace tok

struct Token {
    std::int32_t type = 1;   // SYMTYPE
    std::int32_t code = 0;   // SYMCODE
    double value = 0.0;      // SYMVALUE (numbers only)
    std::string text;        // names upper-cased, strings without quotes
    std::string written;     // a name as written in the command (letter case kept)
    std::int32_t pos = 0;    // ordinal in the command, the name being 1
    std::int32_t line = 0;   // line where it starts: of the command text, then of the command file
};

// Named tests of a token's type and code.
constexpr bool is_end(std::int32_t type) { return type == tok::kEnd; }
constexpr bool is_delimiter(std::int32_t type, std::int32_t code, std::int32_t which) {
    return type == tok::kDelimiter && code == which;
}

inline bool is_end(const Token& t) { return t.type == tok::kEnd; }
inline bool is_name(const Token& t) { return t.type == tok::kName; }
inline bool is_number(const Token& t) { return t.type == tok::kNumber; }
inline bool is_string(const Token& t) { return t.type == tok::kString; }
inline bool is_delimiter(const Token& t, std::int32_t code) { return t.type == tok::kDelimiter && t.code == code; }
inline bool is_slash(const Token& t) { return is_delimiter(t, tok::kSlash); }
inline bool is_equals(const Token& t) { return is_delimiter(t, tok::kEquals); }
inline bool is_open(const Token& t) { return is_delimiter(t, tok::kOpen); }
inline bool is_close(const Token& t) { return is_delimiter(t, tok::kClose); }
inline bool is_star(const Token& t) { return is_delimiter(t, tok::kStar); }
// The end of the command or of a subcommand.
inline bool is_end_or_slash(const Token& t) { return is_end(t) || is_slash(t); }
// A name carrying a code (TO, WITH, BY, ALL).
inline bool is_keyword_code(const Token& t, std::int32_t code) { return t.type == tok::kName && t.code == code; }

// The same tests of the published token (CMNSYM), for procedures that read
// with SSNXT1 / SSNXT3.
inline bool at_end() { return CMNSYM.SYMTYPE == tok::kEnd; }
inline bool at_name() { return CMNSYM.SYMTYPE == tok::kName; }
inline bool at_number() { return CMNSYM.SYMTYPE == tok::kNumber; }
inline bool at_string() { return CMNSYM.SYMTYPE == tok::kString; }
inline bool at_delimiter(std::int32_t code) { return CMNSYM.SYMTYPE == tok::kDelimiter && CMNSYM.SYMCODE == code; }
inline bool at_slash() { return at_delimiter(tok::kSlash); }
inline bool at_equals() { return at_delimiter(tok::kEquals); }
inline bool at_open() { return at_delimiter(tok::kOpen); }
inline bool at_close() { return at_delimiter(tok::kClose); }
inline bool at_star() { return at_delimiter(tok::kStar); }
inline bool at_end_or_slash() { return at_end() || at_slash(); }
inline bool at_keyword_code(std::int32_t code) { return CMNSYM.SYMTYPE == tok::kName && CMNSYM.SYMCODE == code; }

// Splits one command's text (without the command terminator; a final period
// outside quotes is dropped) into tokens numbered from 1.  False, with msg 4,
// when a quoted string is not closed (out then holds nothing); true with msg 0
// otherwise.  The caller reports the message.
bool tokenize_command(std::string_view text, std::vector<Token>& out, std::int32_t& msg);
// The same, with more two-word command names ("FIRST SECOND", any case).
bool tokenize_command(std::string_view text, std::vector<Token>& out, std::int32_t& msg,
                      const std::vector<std::string>& two_word_names);

// The line (of the command text, from 1) where the string opened that made
// the last tokenize_command fail with message 4.
std::int32_t unclosed_string_line();

// Makes the tokens the current command: what SSTACK reads.  Releases every
// cursor of the previous command and places the engine cursor before token 2.
void set_current_command(std::vector<Token> tokens);
const std::vector<Token>& current_command_tokens();
// Replaces the token list in place (STATOP's removal of subcommands); cursors
// are kept.
void replace_current_tokens(std::vector<Token> tokens);

// Per-command reset: releases every cursor and places the engine cursor
// before token 2 of the current command.
void tokenizer_begin_command();
// Places the engine cursor (SSNXT3 / SSNXT2) before token 2.
void place_engine_cursor();
// Test hook: the next SSTACK returns status 1 (and makes no cursor).
void tokenizer_fail_next_stack();
// Cursors made by SSTACK and not yet released by SSDELS.
int live_cursor_count();

// The handle of the engine cursor (the one SSNXT3 and SSNXT2 read): the
// routines that take a cursor (SSNXT1, SSETPT, PRVRLT, ...) accept it too.
// It is never released.
constexpr std::int32_t kEngineCursor = -1;

// Ordinal of the token the cursor delivered last (its current token; 1 when
// it has read nothing yet).  A bad cursor is a host diagnostic (the end then).
std::int32_t cursor_current_pos(std::int32_t cursor);
// The token at an ordinal of the current command; the end token outside.
const Token& token_at(std::int32_t pos);

// Publishes a token in CMNSYM / CMASYM (text cut to 256 characters).
void publish_token(const Token& t);
// The end token of the current command.
Token end_token();

}  // namespace quav

// Makes a cursor before token 1 of the current command; cursor := its handle
// (0 when status is 1); status 0, or 1 through the test hook.  flag is not used.
void SSTACK(Workspace& ws, std::int32_t& cursor, std::int32_t flag, std::int32_t& status);
// Makes the next token current; past the end the end token again.  A cursor
// that is released or was never made is a host diagnostic (the end token is
// then delivered).
void SSNXT1(Workspace& ws, std::int32_t cursor);
// The next read delivers token k + 1 (k <= 0: the command name; k at or past
// the last token: the end).
void SSETPT(Workspace& ws, std::int32_t cursor, std::int32_t k);
// Makes token p current: SSETPT(p - 1) and SSNXT1.
void SSDIRS(Workspace& ws, std::int32_t cursor, std::int32_t p);
// Releases the cursor; releasing it twice is a host diagnostic.
void SSDELS(Workspace& ws, std::int32_t cursor);
// Makes the end of the command current and moves every cursor (and the
// engine cursor) to the end.
void SSKIPC(Workspace& ws);
// The next token on the engine cursor; the token argument is not used.
void SSNXT3(std::int32_t token, Workspace& ws);
void SSNXT3(Workspace& ws, std::int32_t token);
void SSNXT2(Workspace& ws, std::int32_t token);

// Removes the numbered OPTIONS and STATISTICS subcommands from the token list
// and sets GLBOPTNS(k) / GLBSTATS(k).  The tables are not used.  Both flags
// arrays are cleared first.  With n1 = 0 OPTIONS subcommands stay; with
// n2 = 0 STATISTICS subcommands stay.  A number outside 1..n (or not whole)
// is host message 10 (warning) and ignored.
void STATOP(const void* option_table, std::int32_t n1, const void* statistic_table, std::int32_t n2,
            Workspace& ws);
