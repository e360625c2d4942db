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
    return p;
}

}  // namespace quav
