// Keyword lookup and name comparison.
//
// A keyword table is n entries of 8 characters stored back to back,
// blank-padded, longer keywords cut to 8 ("CONVERGECONSTRAI").
//
// The three-letter rule (IABNDX, QABMCH, QABEQL, QEQUAL): the token's text,
// upper-cased and blank-padded, matches an entry when their first three
// characters are equal; the first matching entry in table order wins.  Short
// entries stay exact: the entry "D" matches only a token whose first three
// characters are "D  ".  An empty token matches nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {

// A text argument: a string_view, a std::string, a string literal, or a fixed
// blank-padded field such as CMASYM.ASYMTEXT or CMADIC.ADICNAME (a char array
// is read up to its size or its first NUL, never beyond).  Raw pointers are
// not accepted: wrap them in a string_view with their length.
struct TextArg {
    std::string_view s;
    TextArg(std::string_view v) : s(v) {}
    TextArg(const std::string& v) : s(v) {}
    template <std::size_t N>
    TextArg(const char (&a)[N]) : s(a, strnlen(a, N)) {}
};

// The first min(len, 8) characters of the text, upper-cased and blank-padded
// to 8 (a name as the dictionary compares it).
std::string name8(std::string_view text);

}  // namespace quav

// 1-based position of the first of n entries matching text by the
// three-letter rule; 0 when none.
std::int32_t IABNDX(quav::TextArg text, const char* table, std::int32_t n);
// True when the token matches an entry (three-letter rule); k its position,
// 0 when false.
bool QABMCH(quav::TextArg token, const char* table, std::int32_t n, std::int32_t& k);
// True when the token matches the one keyword (three-letter rule).
bool QABEQL(quav::TextArg token, quav::TextArg keyword);
// True when the first three characters of the token (upper-cased,
// blank-padded) equal the first three of word3 (blank-padded): "ID ".
bool QEQUAL(quav::TextArg token, quav::TextArg word3);
// Position of text among n entries compared on all 8 characters (text
// blank-padded or cut to 8; no case folding); 0 when none.
std::int32_t IW8NDX(quav::TextArg text, const char* table, std::int32_t n);
// Position of the text (its first `len` characters, blank-padded) among n
// words of `width` characters stored back to back; 0 when none.  Callers pass
// len = width = 3.
std::int32_t IWDNDX(quav::TextArg text, const char* words, std::int32_t len, std::int32_t width,
                    std::int32_t n);
// True when n characters of a from position ia (1-based) equal n characters of
// b from ib.  The three-argument form starts both at 1.  A position past the
// end of either text compares as blanks.
bool QCMPCC(quav::TextArg a, std::int32_t ia, quav::TextArg b, std::int32_t ib, std::int32_t n);
bool QCMPCC(quav::TextArg a, quav::TextArg b, std::int32_t n);
// The same with the first operand held in memory (workspace cells, 8-byte
// cells): characters from byte position i (1-based) of cells.  The caller
// guarantees that i + n - 1 bytes are readable.
bool QCMPNC(const void* cells, std::int32_t i, quav::TextArg text, std::int32_t j, std::int32_t n);
bool QCMPNC(const void* cells, quav::TextArg text, std::int32_t n);
// 0 when the two names are equal on 8 characters (blank-padded), else 1.
std::int32_t INAMCP(quav::TextArg name1, quav::TextArg name2);
std::int32_t INAMCP(const blk::cell8& name1, const blk::cell8& name2);

// Tables declared as arrays of 8-character rows (const char t[n][8]).
template <std::size_t N>
inline std::int32_t IABNDX(quav::TextArg text, const char (&table)[N][8], std::int32_t n) {
    return IABNDX(text, table[0], n);
}
template <std::size_t N>
inline bool QABMCH(quav::TextArg token, const char (&table)[N][8], std::int32_t n, std::int32_t& k) {
    return QABMCH(token, table[0], n, k);
}
template <std::size_t N>
inline std::int32_t IW8NDX(quav::TextArg text, const char (&table)[N][8], std::int32_t n) {
    return IW8NDX(text, table[0], n);
}

// Reads keywords from the current token (an equals sign is passed over) up to
// a slash or the end.  result holds `width` cells per table entry (callers
// pass 3); the first cell of entry k is set to 1 when the keyword is given
// (the others are left as they are).  A token that is not an entry of the
// table (three-letter rule) is ERROR(message, 3, 3) and the rest of the
// subcommand is skipped.  The current token is left on the slash or the end.
// Cursors as for the variable lists (host/varlist.h).
void PRKWLT(Workspace& ws, std::int32_t cursor, std::int32_t message, std::int32_t width, std::int32_t n,
            const char* table, std::int32_t* result);
