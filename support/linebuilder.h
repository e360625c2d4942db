// The output line builder: composes one printed line piece by piece in a
// buffer the caller owns and hands it to the listing.
//
// A line buffer of L characters (at most 256): character 1 holds the current
// length n as a character code (0..L-1, read as unsigned); the line's text is
// characters 2..n+1.  No routine makes n larger than L - 1: what does not fit
// is dropped without notice.  Every routine takes the buffer with its length L.
#pragma once

#include <cstdint>
#include <string_view>

// n := 0.
void LNBEGIN(char* line, std::int32_t L);
// Appends the text (cut at the end of the buffer); the characters up to L are
// overwritten, blank-padded.
void LNTEXT(char* line, std::int32_t L, const char* text, std::int32_t T);
void LNTEXT(char* line, std::int32_t L, std::string_view text);
// Appends the m characters held in a second line buffer of length M.
void LNJOIN(char* line, std::int32_t L, const char* second, std::int32_t M);
// Appends min(count, room) characters held in a numeric array from its
// character first (CHMVNC).
void LNWORDS(char* line, std::int32_t L, const void* array, std::int32_t first, std::int32_t count);
// Appends min(count, room) characters: the text repeated, the last copy cut.
void LNREPEAT(char* line, std::int32_t L, std::int32_t count, const char* text, std::int32_t T);
void LNREPEAT(char* line, std::int32_t L, std::int32_t count, std::string_view text);
// Fills with the repeated text up to length column (nothing when n >= column).
void LNTAB(char* line, std::int32_t L, std::int32_t column, const char* text, std::int32_t T);
void LNTAB(char* line, std::int32_t L, std::int32_t column, std::string_view text);
// An integer right-justified in min(width, 50) characters, or in its shortest
// form when width <= 0.
void LNINT(char* line, std::int32_t L, std::int64_t value, std::int32_t width);
// A real by ENCDCC in min(width, 25) characters, the field standing after the
// line's last character (so a number that would fill it after a non-blank
// keeps a blank before it), or in free form when width <= 0 (leading blanks
// and trailing zeros of the fraction dropped).
void LNREAL(char* line, std::int32_t L, double x, std::int32_t width, std::int32_t decimals, double threshold);
// Prints the n characters of the line through DSPLST(kind, spacing, ...).
void LNSHOW(std::int32_t kind, std::int32_t spacing, const char* line, std::int32_t L);
// Drops the line's trailing blanks.
void LNTRIM(char* line, std::int32_t L);

namespace quav {
// The line's text (characters 2..n+1).
std::string_view line_text(const char* line);
// The line's length n.
inline std::int32_t line_length(const char* line) { return static_cast<unsigned char>(line[0]); }
}  // namespace quav
