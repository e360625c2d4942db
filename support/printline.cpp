/*
 * Fields are placed by column, counted from 1, in a line of fixed width; a later field overwrites
 * an earlier one, and show prints from column 1. Text is cut character by character at the edges,
 * whereas a number is left out unless its whole field fits.
 */
#include "support/printline.h"

#include <cstddef>

#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"

namespace quav {

void PrintLine::put(std::int32_t col, std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        // At col = -1 the text ABCD loses A and B, and C lands in column 1.
        std::int64_t c = col + static_cast<std::int64_t>(k);
        if (c >= 1 && c <= kMaxWidth) text[c - 1] = s[k];
    }
}

void PrintLine::real(std::int32_t col, double x, std::int32_t width, std::int32_t decimals, double threshold) {
    if (col < 1 || width < 1 || col + width - 1 > kMaxWidth) return;
    ENCDCC(x, text, col, width, decimals, threshold);
}

void PrintLine::real_in_brackets(std::int32_t col, double x, std::int32_t width, std::int32_t decimals) {
    if (col < 1 || width < 1 || col + width - 1 > kMaxWidth) return;
    // A blank is passed as the preceding character whatever really stands there, so a bracket left
    // of the field does not affect the encoding.
    encode_real_after(' ', x, text, col, width, decimals, 0.0);
}

void PrintLine::integer(std::int32_t col, std::int64_t v, std::int32_t width) {
    if (col < 1 || width < 1 || col + width - 1 > kMaxWidth) return;
    ENCDIC(v, text, col, width);
}

void PrintLine::name(std::int32_t col, const char* names, std::int32_t i) {
    // Names are packed eight characters each without separators, and i counts from 1, so name 2
    // starts at offset 8.
    put(col, std::string_view(names + 8 * static_cast<std::ptrdiff_t>(i - 1), 8));
}

void PrintLine::name_right(std::int32_t end_col, const char* names, std::int32_t i) {
    const char* nm = names + 8 * static_cast<std::ptrdiff_t>(i - 1);
    std::int32_t len = ICHWDC(nm, 1, 8, 32);
    // A three-character name with end_col = 20 fills columns 18 to 20. A blank name writes
    // nothing.
    if (len > 0) put(end_col - len + 1, std::string_view(nm, static_cast<std::size_t>(len)));
}

void PrintLine::show(std::int32_t spacing, std::int32_t length) const {
    if (length > kMaxWidth) length = kMaxWidth;
    DSPLST(1, spacing, text, length);
}

void empty_line() { DSPLST(1, 1, " ", 0); }
void blank_line() { DSPLST(1, 1, " ", 1); }

}  // namespace quav
