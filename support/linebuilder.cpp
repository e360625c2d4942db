/*
 * Text is appended to a caller's buffer at character n + 2, and n then moves on. That length is
 * the only state carried from one routine to the next, so LNBEGIN must come before the other
 * calls. Numbers are encoded into a local buffer and appended through LNTEXT, and LNTAB turns a
 * column into a count for LNREPEAT. LNSHOW hands the finished text to the listing without changing
 * the line.
 */
#include "support/linebuilder.h"

#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"

namespace {

// Read through unsigned char because plain char may be signed: a length of 200 would otherwise
// come back as -56.
std::int32_t len(const char* line) { return static_cast<unsigned char>(line[0]); }
void set_len(char* line, std::int32_t n) { line[0] = static_cast<char>(static_cast<unsigned char>(n)); }

// True when characters 1..t of text are all blanks.
bool all_blank(const char* text, std::int32_t t) {
    for (std::int32_t k = 0; k < t; ++k)
        if (text[k] != ' ') return false;
    return true;
}

// An exponent in the last four characters of buf (1..w): "E+03", "e-05", or
// a sign and three digits ("+100").  A sign followed by a point ("-.20") is
// the sign of a fixed-form number, not an exponent.
bool ends_in_exponent(const char* buf, std::int32_t w) {
    if (w < 4) return false;
    char c = buf[w - 4];
    if (c == 'E' || c == 'e') return true;
    if (c != '+' && c != '-') return false;
    for (std::int32_t k = w - 3; k <= w; ++k)
        if (buf[k - 1] < '0' || buf[k - 1] > '9') return false;
    return true;
}

}  // namespace

namespace quav {
std::string_view line_text(const char* line) {
    return std::string_view(line + 1, static_cast<std::size_t>(len(line)));
}
}  // namespace quav

void LNBEGIN(char* line, std::int32_t) { set_len(line, 0); }

void LNTEXT(char* line, std::int32_t L, const char* text, std::int32_t T) {
    std::int32_t n = len(line);
    // n = L - 1 means the buffer is full, so nothing can be added.
    if (n + 2 > L) return;
    if (T < 0) T = 0;
    std::int32_t span = L - (n + 1);  // characters n + 2 .. L
    // With L = 133, n = 130 and T = 5 the span is 2: two characters are copied and n becomes 132.
    std::int32_t copy = T < span ? T : span;
    std::memcpy(line + n + 1, text, static_cast<std::size_t>(copy));
    std::memset(line + n + 1 + copy, ' ', static_cast<std::size_t>(span - copy));
    set_len(line, n + T < L - 1 ? n + T : L - 1);
}

void LNTEXT(char* line, std::int32_t L, std::string_view text) {
    LNTEXT(line, L, text.data(), static_cast<std::int32_t>(text.size()));
}

void LNJOIN(char* line, std::int32_t L, const char* second, std::int32_t M) {
    std::int32_t n = len(line);
    if (n + 2 > L) return;
    std::int32_t m = len(second);
    std::int32_t span = L - (n + 1);
    std::int32_t avail = M - 1 > 0 ? M - 1 : 0;  // characters 2..M of the second buffer
    // The copy may run past the second line's own m characters, but n grows by m alone, so the
    // surplus stays outside the text.
    std::int32_t copy = avail < span ? avail : span;
    std::memmove(line + n + 1, second + 1, static_cast<std::size_t>(copy));
    std::memset(line + n + 1 + copy, ' ', static_cast<std::size_t>(span - copy));
    set_len(line, n + m < L - 1 ? n + m : L - 1);
}

void LNWORDS(char* line, std::int32_t L, const void* array, std::int32_t first, std::int32_t count) {
    std::int32_t n = len(line);
    std::int32_t room = L - 1 - n;
    std::int32_t m = count < room ? count : room;
    // Covers a full line as well as a zero or negative count. Unlike LNTEXT, this routine does not
    // blank the rest of the buffer.
    if (m <= 0) return;
    CHMVNC(array, first, line, n + 2, m);
    set_len(line, n + m);
}

void LNREPEAT(char* line, std::int32_t L, std::int32_t count, const char* text, std::int32_t T) {
    std::int32_t n = len(line);
    // lim is the last character to fill. The sum is taken in 64 bits so that a huge count is cut
    // to L instead of overflowing. With n = 10 and count = 5, lim is 16: characters 12 to 16 are
    // filled and n becomes 15.
    std::int64_t lim = static_cast<std::int64_t>(n) + count + 1;
    if (lim > L) lim = L;
    if (lim <= n + 1) return;
    std::int32_t m = static_cast<std::int32_t>(lim) - (n + 1);
    char* out = line + n + 1;
    if (T <= 0 || all_blank(text, T)) {
        std::memset(out, ' ', static_cast<std::size_t>(m));
    } else {
        // The pattern starts with its first character at the end of the line, whatever the column.
        for (std::int32_t k = 0; k < m; ++k) out[k] = text[k % T];
    }
    set_len(line, static_cast<std::int32_t>(lim) - 1);
}

void LNREPEAT(char* line, std::int32_t L, std::int32_t count, std::string_view text) {
    LNREPEAT(line, L, count, text.data(), static_cast<std::int32_t>(text.size()));
}

void LNTAB(char* line, std::int32_t L, std::int32_t column, const char* text, std::int32_t T) {
    // A line already at or past the column gives a count of zero or less, which LNREPEAT ignores.
    LNREPEAT(line, L, column - len(line), text, T);
}

void LNTAB(char* line, std::int32_t L, std::int32_t column, std::string_view text) {
    LNTAB(line, L, column, text.data(), static_cast<std::int32_t>(text.size()));
}

void LNINT(char* line, std::int32_t L, std::int64_t value, std::int32_t width) {
    char buf[50];
    if (width > 0) {
        std::int32_t w = width < 50 ? width : 50;
        std::int32_t next = 0;
        ENCDIC(value, buf, 1, w, next);
        LNTEXT(line, L, buf, w);
    } else {
        std::int32_t length = 0;
        ENCODL(value, buf, 1, length);
        LNTEXT(line, L, buf, length);
    }
}

void LNREAL(char* line, std::int32_t L, double x, std::int32_t width, std::int32_t decimals, double threshold) {
    char buf[25];
    if (width > 0) {
        std::int32_t w = width < 25 ? width : 25;
        // The field stands after the line's last character.
        const std::int32_t n = len(line);
        // line[n] is the last character of the text, since the length takes offset 0. An empty
        // line has none, so a blank stands in for it.
        encode_real_after(n > 0 ? line[n] : ' ', x, buf, 1, w, decimals, threshold);
        LNTEXT(line, L, buf, w);
        return;
    }
    // Free form: the shortest text that shows the value to the given decimals.
    const std::int32_t D = decimals;
    const double ax = std::fabs(x);
    std::int32_t k = 1, d = D;
    // k counts the characters needed besides D. With D = 3 the limit is 999.5, from where a value
    // would round to 1000 and no longer fit three digits and a point; it gets a width of 8 and no
    // decimals instead of a width of 4. Values under the threshold take the same path.
    if (threshold > ax || ax >= std::pow(10.0, D) - 0.5) {
        k = 5;
        d = 0;
    }
    if (x < 0.0) ++k;
    std::int32_t w = D + k < 21 ? D + k : 21;
    if (w < 1) w = 1;
    ENCDCC(x, buf, 1, w, d, threshold);
    std::int32_t i = 1;
    while (i < w && buf[i - 1] == ' ') ++i;
    const char point = CMNLOC.LOCDECPT[0];
    // Without a decimal point the zeros at the end belong to the integer, so 100 must not be
    // trimmed.
    if (std::memchr(buf, point, static_cast<std::size_t>(w)) == nullptr) {
        LNTEXT(line, L, buf + i - 1, w - i + 1);
    } else if (!ends_in_exponent(buf, w)) {
        // Trailing zeros go first, then a point left bare: 2.50 becomes 2.5 and 2.00 becomes 2. A
        // field such as .000 has nothing left, j falls below i, and a single 0 is written.
        std::int32_t j = ICHWDC(buf, 1, w, '0');
        if (j >= 1 && buf[j - 1] == point) --j;
        if (j >= i)
            LNTEXT(line, L, buf + i - 1, j - i + 1);
        else
            LNTEXT(line, L, "0", 1);
    } else {
        // The last four characters are held back so that zeros in the exponent survive: 1.20E+05
        // becomes 1.2 followed by E+05.
        std::int32_t j = ICHWDC(buf, 1, w - 4, '0');
        if (j >= 1 && buf[j - 1] == point) --j;
        if (j >= i) LNTEXT(line, L, buf + i - 1, j - i + 1);
        LNTEXT(line, L, buf + w - 4, 4);
    }
}

void LNSHOW(std::int32_t kind, std::int32_t spacing, const char* line, std::int32_t) {
    DSPLST(kind, spacing, line + 1, len(line));
}

void LNTRIM(char* line, std::int32_t) {
    std::int32_t n = len(line);
    // The result is stored as n itself, so it has to count from character 2, where the text
    // starts.
    set_len(line, ICHWDC(line, 2, n + 1, ' '));
}
