// The CSV text of rows (see csvwrite.h).
#include "host/csvwrite.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/datafile.h"
#include "host/primitives.h"
#include "host/threads.h"

namespace quav {

namespace {

constexpr std::uint64_t kPow10[] = {1ull,         10ull,         100ull,         1000ull,
                                    10000ull,     100000ull,     1000000ull,     10000000ull,
                                    100000000ull, 1000000000ull, 10000000000ull, 100000000000ull};

// The 8 digits of v < 10^8 as characters, the first in the lowest byte:
// the two halves of four digits, their pairs and their digits worked out
// side by side in the lanes of one word.
std::uint64_t digits8(std::uint32_t v) {
    const std::uint64_t x = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // each half / 100
    const std::uint64_t pairs = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // each pair / 10
    return (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030ull;
}

// The 4 digits of v < 10^4, the first in the lowest byte.
std::uint32_t digits4(std::uint32_t v) {
    const std::uint32_t pairs = (v / 100) | ((v % 100) << 16);
    const std::uint32_t tens = ((pairs * 103) >> 10) & 0x000F000Fu;
    return (tens | ((pairs - tens * 10) << 8)) + 0x30303030u;
}

// Whether d / 10^k, d the nearest to m / 2^s (a tie to the even one), reads
// back as m / 2^s when m is not a power of two: within half a unit in the
// last place, on the midpoint only for an even m.
bool reads_back(std::uint64_t m, int s, int k, std::uint64_t& d) {
    const std::uint64_t n = m * kPow10[k];
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    d = (n + half - 1 + ((n >> s) & 1)) >> s;
    const std::int64_t diff = static_cast<std::int64_t>((d << s) - n);
    const std::uint64_t dist = static_cast<std::uint64_t>(diff < 0 ? -diff : diff) * 2;
    return dist + (m & 1) <= kPow10[k];
}

// The shortest text of x when 2^-9 <= |x| < 2^13 and x is not a power of
// two (so that it is written in fixed notation, the fewest decimals that
// read back, the nearest such decimal); the text of std::to_chars.
[[gnu::always_inline]] inline int format_fixed_single(std::uint32_t bits, char* buf) {
    char* p = buf;
    if (bits >> 31) *p++ = '-';
    const std::uint64_t m = (bits & 0x7fffffu) | (1u << 23);
    const int s = 150 - static_cast<int>((bits >> 23) & 0xffu);  // x = m / 2^s, 11 <= s <= 32
    // With g decimals the values that read back as x lie in (lower, upper)
    // (units of 10^-g), wider than 1 and narrower than 10, its ends never
    // whole.  The nearest whole number to x is in it; for j >= 1 it holds
    // at most one multiple of 10^j, the largest not above upper, and when it
    // holds one it holds one of 10^(j - 1).  Beyond three fewer decimals the
    // fewer are tried one by one.
    const int g = static_cast<int>((static_cast<std::uint32_t>(s) * 78913u) >> 18) + 1;
    const std::uint64_t unit = kPow10[g], n = m * unit;
    const std::uint64_t upper = (2 * n + unit) >> (s + 1), lower = ((2 * n - unit) >> (s + 1)) + 1;
    const std::uint64_t t1 = upper / 10, t2 = upper / 100, t3 = upper / 1000;
    int k;
    std::uint64_t d;
    if (t3 * 1000 >= lower) {
        std::uint64_t fewer;
        k = g - 3;
        d = t3;
        while (k > 0 && reads_back(m, s, k - 1, fewer)) {
            --k;
            d = fewer;
        }
    } else if (t2 * 100 >= lower) {
        k = g - 2;
        d = t2;
    } else if (t1 * 10 >= lower) {
        k = g - 1;
        d = t1;
    } else {
        k = g;
        d = (n + (std::uint64_t{1} << (s - 1)) - 1 + ((n >> s) & 1)) >> s;  // the nearest, a tie to the even
    }
    // The whole part, one more when the decimals carried into it.
    std::uint32_t whole = static_cast<std::uint32_t>(m >> s);
    std::uint64_t frac = d - whole * kPow10[k];
    if (frac == kPow10[k]) {
        ++whole;
        frac = 0;
    }
    const std::uint32_t w4 = digits4(whole);
    const int wlen = whole >= 1000 ? 4 : whole >= 100 ? 3 : whole >= 10 ? 2 : 1;
    const std::uint32_t wtext = w4 >> (8 * (4 - wlen));
    std::memcpy(p, &wtext, 4);
    p += wlen;
    if (k == 0) return static_cast<int>(p - buf);
    *p++ = '.';
    // The k decimals, zeros in front: the last k of 12 digits.
    const std::uint64_t lo = digits8(static_cast<std::uint32_t>(frac % 100000000u));
    if (k <= 8) {
        const std::uint64_t last = lo >> (8 * (8 - k));
        std::memcpy(p, &last, 8);
    } else {
        const std::uint32_t hi = digits4(static_cast<std::uint32_t>(frac / 100000000u)) >> (8 * (12 - k));
        std::memcpy(p, &hi, 4);
        std::memcpy(p + (k - 8), &lo, 8);
    }
    return static_cast<int>(p + k - buf);
}

// The other 32-bit reals.
int format_other_single(float x, char* buf) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // "7.038531e-26" reads as the 64-bit real nearest to it, which lies on
    // the midpoint between two 32-bit reals, and narrowing goes to the other.
    if ((bits & 0x7fffffffu) == 0x15ae43fdu) return format_number(x, buf);
    auto r = std::to_chars(buf, buf + 32, x);
    return static_cast<int>(r.ptr - buf);
}

// format_single, the common values without a call.
[[gnu::always_inline]] inline int single_text(float x, char* buf) {
    if (x == 0.0f) x = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t biased = (bits >> 23) & 0xffu;
    if (biased >= 118 && biased <= 139 && (bits & 0x7fffffu) != 0) return format_fixed_single(bits, buf);
    return format_other_single(x, buf);
}

}  // namespace

int format_single(float x, char* buf) { return single_text(x, buf); }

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
    std::vector<RowText> blocks;
    make_rows(values, nrows, blocks, threads, [&out](std::string_view text) {
        out.append(text);
        return true;
    });
}

bool CsvRowWriter::make_rows(const double* values, std::size_t nrows, std::vector<RowText>& blocks, int threads,
                             const std::function<bool(std::string_view)>& deliver) const {
    // Threads only for enough text to be worth them.
    constexpr std::size_t kValuesPerThread = std::size_t{1} << 16;
    const std::size_t nblocks =
        std::max<std::size_t>(1, std::min<std::size_t>({nrows, static_cast<std::size_t>(std::max(threads, 1)) * 2,
                                                        nrows * std::max<std::size_t>(positions_, 1) / kValuesPerThread}));
    if (blocks.size() < nblocks) blocks.resize(nblocks);
    for (RowText& b : blocks) b.size = 0;
    if (threads <= 1 || nblocks <= 1) {
        block_rows(values, 0, nrows, blocks[0]);
        return deliver(blocks[0].view());
    }
    // The blocks are taken in order by the helper threads and, while the
    // block it is to deliver next is not made, by this thread; it delivers
    // each block as soon as it is made.  After a failure (an exception, or
    // delivery refused) the blocks left are passed over.
    std::unique_ptr<std::atomic<bool>[]> made(new std::atomic<bool>[nblocks]);
    for (std::size_t b = 0; b < nblocks; ++b) made[b].store(false, std::memory_order_relaxed);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto make = [&](std::size_t b) {
        if (!stop.load(std::memory_order_relaxed)) {
            try {
                block_rows(values, nrows * b / nblocks, nrows * (b + 1) / nblocks, blocks[b]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                stop.store(true, std::memory_order_relaxed);
            }
        }
        made[b].store(true, std::memory_order_release);
        made[b].notify_all();
    };
    auto help = [&] {
        for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < nblocks;) make(b);
    };
    std::vector<std::thread> pool;
    const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(threads), nblocks) - 1;
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(help);
        } catch (const std::system_error&) {
            break;
        }
    }
    bool delivered = true;
    for (std::size_t b = 0; b < nblocks; ++b) {
        while (!made[b].load(std::memory_order_acquire)) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k < nblocks) make(k);
            else made[b].wait(false, std::memory_order_acquire);
        }
        if (delivered && !stop.load(std::memory_order_relaxed) && !deliver(blocks[b].view())) {
            delivered = false;
            stop.store(true, std::memory_order_relaxed);
        }
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return delivered;
}

void CsvRowWriter::block_rows(const double* values, std::size_t first, std::size_t last, RowText& block) const {
    for (std::size_t r = first; r < last; ++r) {
        if (block.bytes.size() < block.size + longest_)
            block.bytes.resize(std::max(2 * block.bytes.size(), block.size + longest_ + (std::size_t{1} << 16)));
        char* const start = block.bytes.data() + block.size;
        block.size += static_cast<std::size_t>(write_row(values + r * positions_, start) - start);
    }
}

void CsvRowWriter::append_row(const double* values, std::string& out, std::vector<char>& scratch) const {
    if (scratch.size() < longest_) scratch.resize(longest_);
    char* const start = scratch.data();
    out.append(start, static_cast<std::size_t>(write_row(values, start) - start));
}

char* CsvRowWriter::write_row(const double* values, char* p) const {
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) *p++ = ',';
        first = false;
        if (c.width == 0) {
            const double x = values[c.position];
            if (x == kSysmis) continue;
            const bool single = c.single && std::fabs(x) <= std::numeric_limits<float>::max() &&
                                static_cast<double>(static_cast<float>(x)) == x;
            p += single ? single_text(static_cast<float>(x), p) : format_number(x, p);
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
    return p;
}

}  // namespace quav
