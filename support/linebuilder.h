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

#include "host/chars.h"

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

// A line of the line builder that holds its buffer of L characters (at most
// 256), built from the left by the routines above; what does not fit is
// dropped.  The lines of ALSCAL are BuiltLine<131>, those of RELIABILITY
// BuiltLine<133>:
//
//   quav::BuiltLine<131>().blanks(4).text("Stress  =  ").real(s, 5, 3).show(1);
template <std::int32_t L>
class BuiltLine {
    static_assert(L >= 2 && L <= 256, "a line-builder line holds 2..256 characters");

public:
    BuiltLine() { LNBEGIN(b_, L); }
    // Empty again (LNBEGIN).
    BuiltLine& begin() {
        LNBEGIN(b_, L);
        return *this;
    }
    BuiltLine& text(std::string_view s) {
        LNTEXT(b_, L, s);
        return *this;
    }
    // n blanks (none when n <= 0).
    BuiltLine& blanks(std::int32_t n) {
        if (n > 0) LNREPEAT(b_, L, n, " ");
        return *this;
    }
    // count characters of the text repeated (LNREPEAT).
    BuiltLine& repeat(std::int32_t count, std::string_view s) {
        LNREPEAT(b_, L, count, s);
        return *this;
    }
    // The repeated text up to length column (LNTAB).
    BuiltLine& tab(std::int32_t column, std::string_view s = " ") {
        LNTAB(b_, L, column, s);
        return *this;
    }
    // LNINT: right-justified in width characters, shortest form when width <= 0.
    BuiltLine& integer(std::int64_t v, std::int32_t width) {
        LNINT(b_, L, v, width);
        return *this;
    }
    // LNREAL: ENCDCC in width characters, free form when width <= 0.
    BuiltLine& real(double x, std::int32_t width, std::int32_t decimals, double threshold = 0.0) {
        LNREAL(b_, L, x, width, decimals, threshold);
        return *this;
    }
    // Another line's text appended (LNJOIN).
    template <std::int32_t M>
    BuiltLine& join(const BuiltLine<M>& other) {
        LNJOIN(b_, L, other.data(), M);
        return *this;
    }
    // Trailing blanks dropped (LNTRIM).
    BuiltLine& trim() {
        LNTRIM(b_, L);
        return *this;
    }
    // The text in upper case (CHUPRC).
    BuiltLine& upper() {
        if (length() > 0) CHUPRC(b_ + 1, 1, length());
        return *this;
    }
    // LNSHOW (1, spacing) / LNSHOW (kind, spacing).
    void show(std::int32_t spacing) const { LNSHOW(1, spacing, b_, L); }
    void show(std::int32_t kind, std::int32_t spacing) const { LNSHOW(kind, spacing, b_, L); }

    std::int32_t length() const { return line_length(b_); }
    std::string_view view() const { return line_text(b_); }
    // The buffer itself, for the LN routines that take it.
    char* data() { return b_; }
    const char* data() const { return b_; }

private:
    char b_[L];
};

}  // namespace quav
