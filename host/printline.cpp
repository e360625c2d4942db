/*
 * Fills 255-character print lines held by the caller and passes them to the listing. The line
 * types in the header forward their fields here with 1-based columns, and nothing is kept between
 * calls. Number fields reach the encoders only after their columns have been accepted, while text
 * is clipped character by character. On output the length is capped at 255, so the listing is not
 * asked for characters past the buffer.
 */
#include "host/printline.h"

#include <cstddef>
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"

namespace quav {
namespace printline {

namespace {
// A field ending exactly in column 255 is accepted: col 250 with width 6 passes, col 251 does not.
// The encoders are given no line length, so this test is what keeps them inside the buffer.
bool fits(std::int32_t col, std::int32_t width) { return col >= 1 && width >= 1 && col + width - 1 <= kMaxWidth; }
std::int32_t shown(std::int32_t length) { return length > kMaxWidth ? kMaxWidth : length; }
}  // namespace

void blank(char* text) { std::memset(text, ' ', kMaxWidth); }

void put(char* text, std::int32_t col, std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        std::int64_t c = col + static_cast<std::int64_t>(k);
        if (c >= 1 && c <= kMaxWidth) text[c - 1] = s[k];
    }
}

void real(char* text, std::int32_t col, double x, std::int32_t width, std::int32_t decimals, double threshold) {
    if (fits(col, width)) ENCDCC(x, text, col, width, decimals, threshold);
}

void real4(char* text, std::int32_t col, float x, std::int32_t width, std::int32_t decimals, float threshold) {
    if (fits(col, width)) ENCDRC(x, text, col, width, decimals, threshold);
}

void real_in_brackets(char* text, std::int32_t col, double x, std::int32_t width, std::int32_t decimals) {
    if (fits(col, width)) encode_real_after(' ', x, text, col, width, decimals, 0.0);
}

bool integer(char* text, std::int32_t col, std::int64_t v, std::int32_t width) {
    if (!fits(col, width)) return false;
    std::int32_t status = 0;
    ENCDIC(v, text, col, width, status);
    return status == 0;
}

// A slot holding 3 characters with end_col 20 starts in column 18. A blank slot leaves the line as
// it was.
void name_right(char* text, std::int32_t end_col, const char* names, std::int32_t i) {
    const char* nm = names + 8 * static_cast<std::ptrdiff_t>(i - 1);
    std::int32_t len = ICHWDC(nm, 1, 8, 32);
    if (len > 0) put(text, end_col - len + 1, std::string_view(nm, static_cast<std::size_t>(len)));
}

std::int32_t last_used(const char* text, std::int32_t limit) {
    if (limit > kMaxWidth) limit = kMaxWidth;
    if (limit < 1) return 0;
    return ICHWDC(text, 1, limit, 32);
}

void display(const char* text, std::int32_t kind, std::int32_t spacing, std::int32_t length) {
    DSPLST(kind, spacing, text, shown(length));
}

void print(const char* text, std::int32_t spacing, std::int32_t length) {
    PRTLCC(CMNGLB.GLBLSTUN, spacing, text, shown(length));
}

std::int32_t page_width() { return shown(CMNGLB.GLBPGWID); }

}  // namespace printline

void empty_line() { DSPLST(1, 1, " ", 0); }
void blank_line() { DSPLST(1, 1, " ", 1); }

}  // namespace quav
