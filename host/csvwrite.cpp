// The CSV text of rows (see csvwrite.h).
#include "host/csvwrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/datafile.h"
#include "host/primitives.h"
#include "host/threads.h"

namespace quav {

int format_single(float x, char* buf) {
    if (x == 0.0f) x = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // "7.038531e-26" reads as the 64-bit real nearest to it, which lies on
    // the midpoint between two 32-bit reals, and narrowing goes to the other.
    if ((bits & 0x7fffffffu) == 0x15ae43fdu) return format_number(x, buf);
    auto r = std::to_chars(buf, buf + 32, x);
    return static_cast<int>(r.ptr - buf);
}

CsvRowWriter::CsvRowWriter(const Dictionary& dict) : positions_(static_cast<std::size_t>(dict.npositions())) {
    for (std::int32_t p = 0; p < dict.npositions(); ++p) {
        const Variable& v = dict.positions[static_cast<std::size_t>(p)];
        if (v.is_continuation()) continue;
        columns_.push_back({p, v.vtype, false});
        // A number takes at most 32 characters; a string, every character
        // doubled and two quotes; then a comma or the line end.
        longest_ += (v.vtype == 0 ? 32 : 2 * static_cast<std::size_t>(v.vtype) + 2) + 1;
    }
}

void CsvRowWriter::set_single(std::int32_t first, std::int32_t count) {
    for (Column& c : columns_)
        if (c.width == 0 && c.position + 1 >= first && c.position + 1 < first + count) c.single = true;
}

void CsvRowWriter::append_rows(const double* values, std::size_t nrows, std::string& out, int threads) {
    // Threads only for enough text to be worth them.
    constexpr std::size_t kValuesPerThread = std::size_t{1} << 16;
    const std::size_t blocks =
        std::min<std::size_t>({nrows, static_cast<std::size_t>(std::max(threads, 1)) * 2,
                               nrows * std::max<std::size_t>(positions_, 1) / kValuesPerThread});
    if (threads <= 1 || blocks <= 1) {
        for (std::size_t r = 0; r < nrows; ++r) append_row(values + r * positions_, out, scratch_);
        return;
    }
    std::vector<std::string> texts(blocks);
    parallel_for(blocks, threads, [&](std::size_t b, bool) {
        std::vector<char> scratch;
        for (std::size_t r = nrows * b / blocks; r < nrows * (b + 1) / blocks; ++r)
            append_row(values + r * positions_, texts[b], scratch);
    });
    std::size_t size = out.size();
    for (const std::string& t : texts) size += t.size();
    out.reserve(size);
    for (const std::string& t : texts) out.append(t);
}

void CsvRowWriter::append_row(const double* values, std::string& out, std::vector<char>& scratch) const {
    if (scratch.size() < longest_) scratch.resize(longest_);
    char* const start = scratch.data();
    char* p = start;
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) *p++ = ',';
        first = false;
        if (c.width == 0) {
            const double x = values[c.position];
            if (x == kSysmis) continue;
            const bool single = c.single && std::fabs(x) <= std::numeric_limits<float>::max() &&
                                static_cast<double>(static_cast<float>(x)) == x;
            p += single ? format_single(static_cast<float>(x), p) : format_number(x, p);
            continue;
        }
        // The string's cells, cut to its width, without trailing blanks.
        const char* text = reinterpret_cast<const char*>(values + c.position);
        std::size_t len = static_cast<std::size_t>(c.width);
        while (len > 0 && text[len - 1] == ' ') --len;
        bool quote = len > 0 && text[0] == ' ';
        for (std::size_t k = 0; k < len && !quote; ++k) {
            const char ch = text[k];
            quote = ch == ',' || ch == '"' || ch == '\n' || ch == '\r';
        }
        if (!quote) {
            std::memcpy(p, text, len);
            p += len;
            continue;
        }
        *p++ = '"';
        for (std::size_t k = 0; k < len; ++k) {
            if (text[k] == '"') *p++ = '"';
            *p++ = text[k];
        }
        *p++ = '"';
    }
    *p++ = '\n';
    out.append(start, static_cast<std::size_t>(p - start));
}

}  // namespace quav
