/*
 * Moves, fills, tests and scans characters in raw buffers whose positions count from 1, and copies
 * or fills numeric arrays. The at helpers turn a position into a pointer, and move and
 * last_differing do the shared work for the text and cell variants. Buffer sizes are not passed
 * in, so positions and counts must fit the caller's storage.
 */
#include "host/chars.h"

#include <cstring>

namespace {

inline char* at(void* p, std::int32_t pos) { return static_cast<char*>(p) + (pos - 1); }
inline const char* at(const void* p, std::int32_t pos) { return static_cast<const char*>(p) + (pos - 1); }

// Testing the letter ranges directly keeps the result independent of the locale.
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Last position of first..last holding a character other than c, counted
// from first (0 when none).
std::int32_t last_differing(const char* text, std::int32_t first, std::int32_t last, char c) {
    // Clamping first to 1 keeps the scan from reading before the buffer.
    if (first < 1) first = 1;
    // The scan runs back from the end: "AB" plus two blanks with first 1 and last 4 stops at k = 2
    // and gives 2; with first 2 it gives 1.
    for (std::int32_t k = last; k >= first; --k)
        if (text[k - 1] != c) return k - first + 1;
    return 0;
}

void move(const void* src, std::int32_t i, void* dst, std::int32_t j, std::int32_t n) {
    // A negative n must stop here, since the cast to size_t would turn it into a huge count.
    if (n <= 0) return;
    std::memmove(at(dst, j), at(src, i), static_cast<std::size_t>(n));
}

}  // namespace

void CHMVCC(const char* src, std::int32_t i, char* dst, std::int32_t j, std::int32_t n) { move(src, i, dst, j, n); }
void CHMVCN(const char* src, std::int32_t i, void* dst, std::int32_t j, std::int32_t n) { move(src, i, dst, j, n); }
void CHMVNC(const void* src, std::int32_t i, char* dst, std::int32_t j, std::int32_t n) { move(src, i, dst, j, n); }
void CHMVNN(const void* src, std::int32_t i, void* dst, std::int32_t j, std::int32_t n) { move(src, i, dst, j, n); }
void CHMRCC(const char* src, char* dst) { std::memmove(dst, src, 8); }

void CHBLKC(char* text, std::int32_t i, std::int32_t n) {
    if (n > 0) std::memset(at(text, i), ' ', static_cast<std::size_t>(n));
}
void CHBLKN(void* cells, std::int32_t i, std::int32_t n) {
    if (n > 0) std::memset(at(cells, i), ' ', static_cast<std::size_t>(n));
}

void CHSTRC(char* text, std::int32_t pos, char c) { text[pos - 1] = c; }
// Only c[0] is read, so c must not be null.
void CHSTRC(char* text, std::int32_t pos, const char* c) { text[pos - 1] = c[0]; }
void CHNSTC(char* text, std::int32_t pos, std::int32_t code) { text[pos - 1] = static_cast<char>(code); }
void CHNSTN(void* cells, std::int32_t pos, std::int32_t code) { *at(cells, pos) = static_cast<char>(code); }
void CHFTC(const char* text, std::int32_t pos, char& c) { c = text[pos - 1]; }
void CHFTN(const void* cells, std::int32_t pos, char& c) { c = *at(cells, pos); }

void CHNFLC(char* text, std::int32_t pos, std::int32_t n, std::int32_t code) {
    if (n > 0) std::memset(at(text, pos), static_cast<unsigned char>(code), static_cast<std::size_t>(n));
}

void CHUPRC(char* text, std::int32_t pos, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) text[pos - 1 + k] = upper(text[pos - 1 + k]);
}
void CHLWRC(char* text, std::int32_t pos, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) text[pos - 1 + k] = lower(text[pos - 1 + k]);
}

// The cast keeps codes above 127 positive where char is signed: byte 0xE9 gives 233, not -23.
std::int32_t ICNUMC(const char* text, std::int32_t k) { return static_cast<unsigned char>(text[k - 1]); }
std::int32_t ICNUMN(const void* cells, std::int32_t k) { return static_cast<unsigned char>(*at(cells, k)); }

// The first match wins when set holds a character twice.
std::int32_t ICNDXC(char c, const char* set, std::int32_t n) {
    for (std::int32_t k = 1; k <= n; ++k)
        if (set[k - 1] == c) return k;
    return 0;
}
std::int32_t ICNDXC(const char* c, const char* set, std::int32_t n) { return ICNDXC(c[0], set, n); }

std::int32_t ICHWDC(const char* text, std::int32_t first, std::int32_t last, std::int32_t code) {
    return last_differing(text, first, last, static_cast<char>(code));
}
std::int32_t ICHWDN(const void* cells, std::int32_t first, std::int32_t last, std::int32_t code) {
    return last_differing(static_cast<const char*>(cells), first, last, static_cast<char>(code));
}

std::int32_t LTRMC(const char* text, std::int32_t first, std::int32_t last, std::int32_t code) {
    char c = static_cast<char>(code);
    std::int32_t k = first < 1 ? 1 : first;
    while (k <= last && text[k - 1] == c) ++k;
    // For two blanks plus "AB", first 1 and last 4, k stops at 3 and the count is 4 - 3 + 1 = 2. A
    // range of nothing but that character ends at last + 1 and gives 0.
    return last - k + 1 > 0 ? last - k + 1 : 0;
}

// n counts 16-bit words, so n = 4 tests 8 characters; n = 0 gives true.
bool QBLNKN(const void* cells, std::int32_t first, std::int32_t n) {
    const char* p = at(cells, first);
    for (std::int32_t k = 0; k < 2 * n; ++k)
        if (p[k] != ' ') return false;
    return true;
}

void RMOVE(const float* src, float* dst, std::int32_t n) {
    if (n > 0) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(n));
}
void SIMOVE(const std::int32_t* src, std::int32_t* dst, std::int32_t n) {
    if (n > 0) std::memmove(dst, src, sizeof(std::int32_t) * static_cast<std::size_t>(n));
}
void LRMOVE(const double* src, double* dst, std::int32_t n) {
    if (n > 0) std::memmove(dst, src, sizeof(double) * static_cast<std::size_t>(n));
}
void LRINIV(double* v, std::int32_t n, double value) {
    for (std::int32_t k = 0; k < n; ++k) v[k] = value;
}
void IZERO(std::int32_t* v, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) v[k] = 0;
}
void SIZERO(std::int32_t* v, std::int32_t n) { IZERO(v, n); }
void RZERO(float* v, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) v[k] = 0.0f;
}
void LRZERO(double* v, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) v[k] = 0.0;
}

// Any dir other than 0 copies a into b.
void MVSINT(std::int32_t* a, std::int32_t* b, std::int32_t n, std::int32_t dir) {
    if (dir == 0)
        SIMOVE(b, a, n);
    else
        SIMOVE(a, b, n);
}

void YCOPY(std::int32_t n, const double* x, std::int32_t incx, double* y, std::int32_t incy) {
    if (n <= 0) return;
    // A negative increment starts at the far end so that the index finishes at 0: n = 3 and incx =
    // -2 start at 4 and read x[4], x[2], x[0]. The product is formed in 64 bits to avoid overflow.
    std::int64_t ix = incx < 0 ? static_cast<std::int64_t>(1 - n) * incx : 0;
    std::int64_t iy = incy < 0 ? static_cast<std::int64_t>(1 - n) * incy : 0;
    for (std::int32_t k = 0; k < n; ++k, ix += incx, iy += incy) y[iy] = x[ix];
}
