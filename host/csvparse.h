// CSV text: the file in memory, the field cursor, the number parsers, and
// the reading of a data file's rows on several threads.
//
// read_csv_rows splits the rows into chunks that begin at line starts, parses
// the chunks at once, each into its own rows of the columns, and combines
// them in file order.  A chunk that began inside a row (a quoted field that
// spans lines) is found when the chunk before it ends elsewhere, and is read
// again from where that chunk ended.  The values, the inferred types and
// formats, and every message with its row or case number are those of one
// pass from the first row to the last, for any number of threads.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/dictionary.h"

namespace quav::csv {

// --- the file in memory --------------------------------------------------------

// A whole file mapped read-only (or read into memory when it cannot be mapped).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    bool open(const std::string& path);
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::time_t mtime() const { return mtime_; }

    // Gives back the mapped pages wholly inside [from, to), so that a parse
    // does not keep the whole file resident beside what it has read.  A page
    // read again later is mapped again from the file.  Safe to call from
    // several threads at once.
    void release(const char* from, const char* to) const;

private:
    void* map_ = nullptr;
    const char* data_ = "";
    std::size_t size_ = 0;
    std::string copy_;
    std::time_t mtime_ = 0;
};

// --- CSV fields --------------------------------------------------------------

// The powers of ten that a 64-bit real holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

enum FieldEnd { kComma = 0, kEndOfRecord = 1, kEndOfFile = 2, kUnclosedQuote = -1 };

// A cursor over the CSV text that hands out one field at a time.  Unquoted
// fields are views of the text; quoted fields with doubled quotes (or text
// after the closing quote) are materialised in a reused buffer.  A quoted
// field may run on to the end of the text, whatever part of it the caller
// reads.
class CsvCursor {
public:
    CsvCursor(const char* p, const char* end) : p_(p), end_(end) {}

    bool at_end() const { return p_ >= end_; }
    const char* pos() const { return p_; }
    bool at_empty_line() const {
        return p_ < end_ && (*p_ == '\n' || (*p_ == '\r' && (p_ + 1 == end_ || p_[1] == '\n')));
    }
    void skip_line() {
        while (p_ < end_ && *p_ != '\n') ++p_;
        if (p_ < end_) ++p_;
    }

    // Whether the field next() handed out last was quoted.
    bool quoted() const { return quoted_; }

    // The next field when it is a plain decimal (see parse_plain_decimal),
    // read in one scan: true with its text, value and digits after the point,
    // and in r what next() would return.  False, the cursor not moved, for
    // any other field: next() reads it then.
    inline bool next_plain_number(std::string_view& field, double& x, int& decimals, int& r);

    int next(std::string_view& field) {
        quoted_ = false;
        if (p_ >= end_) {
            field = {};
            return kEndOfRecord;
        }
        if (*p_ != '"') {
            const char* s = p_;
            while (p_ < end_ && *p_ != ',' && *p_ != '\n') ++p_;
            const char* e = p_;
            return finish(s, e, field);
        }
        // Quoted field.
        quoted_ = true;
        ++p_;
        const char* s = p_;
        bool materialised = false;
        for (;;) {
            const void* q = std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_));
            if (!q) return kUnclosedQuote;
            const char* qp = static_cast<const char*>(q);
            if (qp + 1 < end_ && qp[1] == '"') {
                if (!materialised) {
                    buf_.clear();
                    materialised = true;
                }
                buf_.append(s, static_cast<std::size_t>(qp + 1 - s));
                p_ = qp + 2;
                s = p_;
                continue;
            }
            if (materialised) buf_.append(s, static_cast<std::size_t>(qp - s));
            p_ = qp + 1;
            if (p_ < end_ && *p_ != ',' && *p_ != '\n' && !(*p_ == '\r' && (p_ + 1 == end_ || p_[1] == '\n'))) {
                // Text after the closing quote belongs to the field.
                if (!materialised) {
                    buf_.assign(s, static_cast<std::size_t>(qp - s));
                    materialised = true;
                }
                const char* t = p_;
                while (p_ < end_ && *p_ != ',' && *p_ != '\n') ++p_;
                const char* te = p_;
                if (te > t && te[-1] == '\r' && p_ < end_ && *p_ == '\n') --te;
                buf_.append(t, static_cast<std::size_t>(te - t));
                field = buf_;
                return delimiter();
            }
            field = materialised ? std::string_view(buf_) : std::string_view(s, static_cast<std::size_t>(qp - s));
            if (p_ < end_ && *p_ == '\r') ++p_;
            return delimiter();
        }
    }

private:
    int finish(const char* s, const char* e, std::string_view& field) {
        if (e > s && e[-1] == '\r' && (p_ == end_ || *p_ == '\n')) --e;
        field = std::string_view(s, static_cast<std::size_t>(e - s));
        return delimiter();
    }
    int delimiter() {
        if (p_ >= end_) return kEndOfRecord;
        char c = *p_++;
        return c == ',' ? kComma : kEndOfRecord;
    }

    const char* p_;
    const char* end_;
    std::string buf_;
    bool quoted_ = false;
};

// --- numbers -------------------------------------------------------------------

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim_blanks(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return t;
}

// Whether a number that from_chars found out of range is too small (it then
// reads as 0) rather than too large.
bool underflows(std::string_view t);

// The common case of a plain decimal ("-12.345", "7"): at most 15 or so
// digits and no exponent.  An integer mantissa below 2^53 divided by an exact
// power of ten up to 10^22 is correctly rounded, so the result is the same
// as from_chars gives.  decimals := the digits after the point.  False sends
// the field to the general parser.
inline bool parse_plain_decimal(const char* s, const char* e, double& x, int& decimals) {
    bool neg = false;
    if (s < e && *s == '-') {
        neg = true;
        ++s;
    }
    std::uint64_t m = 0;
    int digits = 0, frac = 0;
    bool dot = false;
    for (; s < e; ++s) {
        unsigned d = static_cast<unsigned char>(*s) - '0';
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
            frac += dot;
        } else if (*s == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 19 || m >= (1ull << 53) || frac > 22) return false;
    x = static_cast<double>(m) / kExactPowersOfTen[frac];
    if (neg && m != 0) x = -x;
    decimals = frac;
    return true;
}

inline bool CsvCursor::next_plain_number(std::string_view& field, double& x, int& decimals, int& r) {
    const char* s = p_;
    const char* q = p_;
    // The scan of parse_plain_decimal, which stops at the first other character.
    bool neg = false;
    if (q < end_ && *q == '-') {
        neg = true;
        ++q;
    }
    std::uint64_t m = 0;
    int digits = 0, frac = 0;
    bool dot = false;
    for (; q < end_; ++q) {
        const unsigned d = static_cast<unsigned char>(*q) - '0';
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
            frac += dot;
        } else if (*q == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 19 || m >= (1ull << 53) || frac > 22) return false;
    // The field must end there, as next() would end it.
    const char* e = q;
    if (q == end_) {
        r = kEndOfRecord;
    } else if (*q == ',') {
        r = kComma;
        ++q;
    } else if (*q == '\n') {
        r = kEndOfRecord;
        ++q;
    } else if (*q == '\r' && (q + 1 == end_ || q[1] == '\n')) {
        r = kEndOfRecord;
        q += q + 1 == end_ ? 1 : 2;
    } else {
        return false;
    }
    x = static_cast<double>(m) / kExactPowersOfTen[frac];
    if (neg && m != 0) x = -x;
    decimals = frac;
    field = std::string_view(s, static_cast<std::size_t>(e - s));
    quoted_ = false;
    p_ = q;
    return true;
}

// A whole field as a number (no blanks around it); false when it is not a
// finite number.  Values too small for a 64-bit real read as 0; -0 as 0.
inline bool parse_number_fast(const char* s, const char* e, double& x) {
    int d;
    if (parse_plain_decimal(s, e, x, d)) return true;
    if (s < e && *s == '+') {
        ++s;
        if (s < e && *s == '-') return false;
    }
    if (s == e) return false;
    auto r = std::from_chars(s, e, x, std::chars_format::general);
    if (r.ptr != e) return false;
    if (r.ec == std::errc::result_out_of_range) {
        if (!underflows(std::string_view(s, static_cast<std::size_t>(e - s)))) return false;
        x = 0.0;
        return true;
    }
    if (r.ec != std::errc()) return false;
    // from_chars also reads "inf" and "nan": those are not numbers here.
    if (!std::isfinite(x)) return false;
    if (x == 0.0) x = 0.0;  // -0 becomes 0
    return true;
}

// Digits after the decimal point of a number as written (before any exponent).
int decimals_written(std::string_view t);

// --- the data rows -------------------------------------------------------------

// What is known or learnt of one CSV column.
struct ColumnInfo {
    bool numeric = true;      // known or still possible
    bool known = false;       // type given by the dictionary file
    std::int32_t position = 0;  // first position (1-based), once known
    std::int32_t width = 0;     // string width
    std::size_t max_len = 0;
    int max_dec = 0;
    std::int64_t bad = 0;     // fields that are not numbers (dictionary says numeric)
    std::string first_text;   // the first field that made the column a string
    std::int64_t first_text_case = 0;
    bool any_number = false;  // a string column that holds numbers too
    std::vector<double> values;
};

// Reads the rows from p (the first line after the header) to the end of the
// file, on host_threads() threads (host/threads.h), into cols (one per position of dict) and ncases.  With have_dict, info
// gives each column's type and positions from dict; without, the types and
// formats are inferred and dict gets one variable per heading.  Reports
// (105, 108, 109, 117) as the file's reader does and returns false on an
// error; cols and dict are then unspecified.
bool read_csv_rows(const MappedFile& f, const char* p, const std::string& path,
                   const std::vector<std::string>& heads, std::vector<ColumnInfo>& info, bool have_dict,
                   Dictionary& dict, std::int64_t& ncases, std::vector<std::vector<double>>& cols);

// How a read splits the rows: chunks of at least min_bytes, at most
// per_thread chunks per thread, and whether a chunk's first line is tried
// (a few rows parsed) before it is taken as the start of a row.  Tests make
// the chunks small and turn the trial off to reach every boundary.
struct Chunking {
    std::size_t min_bytes = std::size_t{1} << 20;
    int per_thread = 4;
    bool try_starts = true;
};
void set_chunking(const Chunking& c);
const Chunking& chunking();

// What the last read did: the chunks and threads it used, and the chunks it
// read a second time because they began inside a row.
struct ReadStats {
    int chunks = 0;
    int threads = 0;
    int read_again = 0;
};
ReadStats last_read_stats();

}  // namespace quav::csv
