// Reading the rows of a CSV file on several threads (see csvparse.h).
//
// The steps of a read:
//   1. split: chunk starts at line starts, about evenly apart (each first
//      line tried by parsing a few rows, so that a start inside a quoted
//      field is rarely taken);
//   2. count the line ends of each chunk (in parallel): a chunk holds at most
//      that many rows, so chunk k may write the cases from the line ends
//      before it on, and no two chunks write the same cells;
//   3. parse every chunk (in parallel) into its cells, with its own counts;
//   4. in file order: a chunk is good when the chunk before it ended exactly
//      where it began; one that did not is parsed again from where the chunk
//      before it ended; the first error in row order is reported; the counts
//      are combined;
//   5. (no dictionary file) the dictionary from the counts, then the strings
//      of the string columns (in parallel, the chunks now known good);
//   6. the cases of each chunk moved down to follow the chunk before it
//      (only when some row spanned lines or an empty line was skipped).
#include "host/csvparse.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "host/messages.h"
#include "host/primitives.h"
#include "host/runtime.h"
#include "host/threads.h"

namespace quav::csv {

// --- the file in memory --------------------------------------------------------

bool MappedFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    mtime_ = st.st_mtime;
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
        void* m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            map_ = m;
            ::madvise(m, size_, MADV_SEQUENTIAL);
            data_ = static_cast<const char*>(m);
        } else {
            copy_.resize(size_);
            std::size_t got = 0;
            while (got < size_) {
                ssize_t r = ::read(fd, copy_.data() + got, size_ - got);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            size_ = got;
            data_ = copy_.data();
        }
    }
    ::close(fd);
    return true;
}

MappedFile::~MappedFile() {
    if (map_) ::munmap(map_, size_);
}

void MappedFile::release(const char* from, const char* to) const {
    if (map_ == nullptr || to <= from) return;
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t a = (static_cast<std::size_t>(from - data_) + page - 1) / page * page;
    const std::size_t b = std::min(static_cast<std::size_t>(to - data_), size_) / page * page;
    if (b <= a) return;
    ::madvise(static_cast<char*>(map_) + a, b - a, MADV_DONTNEED);
}

// --- numbers -------------------------------------------------------------------

bool underflows(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    long lead = 0;       // decimal exponent of the first significant digit, before the exponent part
    bool seen = false, point = false;
    long int_digits = 0, zeros_after_point = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!seen && c == '0') {
                if (point) ++zeros_after_point;
                continue;
            }
            if (!seen) seen = true;
            if (!point) ++int_digits;
        } else {
            break;
        }
    }
    if (!seen) return true;
    lead = int_digits > 0 ? int_digits - 1 : -(zeros_after_point + 1);
    long exp = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            if (exp < 100000000) exp = exp * 10 + (t[i] - '0');
        if (neg) exp = -exp;
    }
    return lead + exp < 0;
}

int decimals_written(std::string_view t) {
    std::size_t dot = t.find('.');
    if (dot == std::string_view::npos) return 0;
    int d = 0;
    for (std::size_t i = dot + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++d;
    return d;
}

// --- settings ------------------------------------------------------------------

namespace {

Chunking g_chunking;
std::mutex g_stats_mutex;
ReadStats g_stats;

}  // namespace

void set_chunking(const Chunking& c) { g_chunking = c; }
const Chunking& chunking() { return g_chunking; }

ReadStats last_read_stats() {
    std::lock_guard<std::mutex> lock(g_stats_mutex);
    return g_stats;
}

// --- the rows ------------------------------------------------------------------

namespace {

// A parse gives back the pages of its chunk when it ends, and within a long
// chunk every so many bytes, so that little of the file stays resident.
// Chunks are at most about kLongestChunk long.
constexpr std::size_t kReleaseBytes = std::size_t{16} << 20;
constexpr std::size_t kLongestChunk = std::size_t{8} << 20;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// What one chunk learnt of one column.
struct ColumnCounts {
    std::size_t max_len = 0;
    int max_dec = 0;
    bool numeric = true;
    bool any_number = false;
    std::string first_text;          // the first field that is not a number
    std::int64_t first_text_case = 0;  // its case in the chunk (0-based)
    std::int64_t bad = 0;
};

enum ChunkError { kNoError, kNotClosed, kFieldCount };

struct Chunk {
    const char* begin = nullptr;  // a line start, the start of a row once checked
    const char* limit = nullptr;  // rows that begin here or later belong to the next chunk
    std::size_t lines = 0;        // line ends in [begin, limit) as split
    std::size_t slot = 0;         // the case index of the chunk's first row while reading
    std::size_t room = 0;         // the most rows it can hold: its line ends (+1 for the last chunk)
    // The parse:
    const char* end = nullptr;    // where the next row begins (or where an error stopped it)
    std::int64_t records = 0;     // rows read, empty lines and a bad row included
    std::int64_t cases = 0;
    ChunkError error = kNoError;
    std::size_t error_fields = 0;
    std::int64_t too_wide_case = -1;  // the first string wider than the dictionary's (chunk case)
    std::size_t too_wide_col = 0;
    std::vector<ColumnCounts> counts;
    std::int64_t first_case = 0;  // its first case in the file, once combined

    // Forgets an earlier parse (the counts are the caller's).
    void reset_parse() {
        end = begin;
        records = cases = 0;
        error = kNoError;
        error_fields = 0;
        too_wide_case = -1;
        too_wide_col = 0;
    }
};

// An unquoted NA, as R writes a missing value: system-missing in a numeric
// column, as an empty field is.
bool is_na(std::string_view s, bool quoted) { return !quoted && s == "NA"; }

// Rows and bytes read so far by every thread, for the progress shown on a
// terminal (the share of the file read).
struct Progress {
    std::atomic<std::int64_t> records{0};
    std::atomic<std::int64_t> bytes{0};
    std::int64_t total = 0;  // bytes of the file
    void add(std::int64_t n, std::int64_t nbytes, bool on_caller) {
        records.fetch_add(n, std::memory_order_relaxed);
        const std::int64_t done = bytes.fetch_add(nbytes, std::memory_order_relaxed) + nbytes;
        // The progress line is the main thread's.
        if (on_caller) show_read_progress(done, total);
    }
    bool shown() const { return records.load(std::memory_order_relaxed) + 1 > 0xFFFF; }
};

// Parses the rows of a chunk that begin before its limit: make(chunk) gives
// the handler, whose number(c, i, field, x, decimals) takes a plain decimal
// field and field(c, i, field, na) any other (columns 0 .. ncols - 1; i the
// case in the chunk; na: the field is an unquoted NA).  Stops at the first
// malformed row.
template <class Make>
void parse_chunk(Chunk& ch, const char* file_end, std::size_t ncols, const MappedFile& f, Progress& progress,
                 bool on_caller, Make&& make) {
    ch.reset_parse();
    auto handle = make(ch);
    CsvCursor cur(ch.begin, file_end);
    std::int64_t record = 0, cases = 0;
    const char* released = ch.begin;
    const char* counted = ch.begin;  // bytes up to here were added to the progress
    std::string_view field;
    while (cur.pos() < ch.limit) {
        ++record;
        if ((record & 0xFFFF) == 0) {
            progress.add(0x10000, cur.pos() - counted, on_caller);
            counted = cur.pos();
        }
        if (ncols > 1 && cur.at_empty_line()) {
            cur.skip_line();
            continue;
        }
        std::size_t c = 0;
        for (;;) {
            int r;
            double x;
            int decimals;
            if (cur.next_plain_number(field, x, decimals, r)) {
                if (c < ncols) handle.number(c, cases, field, x, decimals);
            } else {
                r = cur.next(field);
                if (r == kUnclosedQuote) {
                    ch.error = kNotClosed;
                    break;
                }
                if (c < ncols) handle.field(c, cases, field, is_na(field, cur.quoted()));
            }
            ++c;
            if (r != kComma) break;
        }
        if (ch.error == kNoError && c != ncols) {
            ch.error = kFieldCount;
            ch.error_fields = c;
        }
        if (ch.error != kNoError) break;
        ++cases;
        if (static_cast<std::size_t>(cur.pos() - released) >= kReleaseBytes) {
            f.release(released, cur.pos());
            released = cur.pos();
        }
    }
    f.release(released, std::min(cur.pos(), ch.limit));
    ch.end = cur.pos();
    ch.records = record;
    ch.cases = cases;
}

// Whether a few rows from q parse with ncols fields each: a start that is
// not inside a quoted field, most likely.  Reads at most 64 KiB.
bool looks_like_row_start(const char* q, const char* end, std::size_t ncols) {
    const char* window = q + std::min<std::size_t>(static_cast<std::size_t>(end - q), 64u << 10);
    CsvCursor cur(q, window);
    std::string_view field;
    for (int rows = 0; rows < 8 && !cur.at_end(); ++rows) {
        if (ncols > 1 && cur.at_empty_line()) {
            cur.skip_line();
            continue;
        }
        std::size_t c = 0;
        for (;;) {
            const int r = cur.next(field);
            if (r == kUnclosedQuote) return false;
            ++c;
            if (r != kComma) break;
        }
        if (cur.at_end() && window < end) return true;  // a row cut by the window
        if (c != ncols) return false;
    }
    return true;
}

// The first line start at or after q (end when there is none).
const char* line_start_from(const char* begin, const char* q, const char* end) {
    if (q <= begin) return begin;
    const void* nl = std::memchr(q - 1, '\n', static_cast<std::size_t>(end - (q - 1)));
    return nl ? static_cast<const char*>(nl) + 1 : end;
}

std::vector<Chunk> split(const char* p, const char* end, std::size_t ncols, int threads) {
    const Chunking& how = chunking();
    const std::size_t bytes = static_cast<std::size_t>(end - p);
    std::size_t n = 1;
    if (threads > 1) {
        const std::size_t most = std::max(static_cast<std::size_t>(threads) * static_cast<std::size_t>(std::max(how.per_thread, 1)),
                                          bytes / kLongestChunk + 1);
        n = std::clamp<std::size_t>(bytes / std::max<std::size_t>(how.min_bytes, 1), 1, most);
    }
    std::vector<const char*> starts{p};
    for (std::size_t k = 1; k < n; ++k) {
        const char* q = line_start_from(p, p + bytes / n * k + (bytes % n) * k / n, end);
        if (how.try_starts) {
            // The first of a few line starts whose rows parse.
            const char* t = q;
            for (int tries = 0; tries < 16 && t < end; ++tries, t = line_start_from(p, t + 1, end)) {
                if (looks_like_row_start(t, end, ncols)) {
                    q = t;
                    break;
                }
            }
        }
        if (q > starts.back() && q < end) starts.push_back(q);
    }
    std::vector<Chunk> chunks(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        chunks[k].begin = starts[k];
        chunks[k].limit = k + 1 < starts.size() ? starts[k + 1] : end;
    }
    return chunks;
}

std::size_t count_lines(const char* p, const char* end, const MappedFile& f) {
    std::size_t n = 0;
    const char* released = p;
    for (const char* q = p; q < end;) {
        const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(end - q));
        if (!nl) break;
        ++n;
        q = static_cast<const char*>(nl) + 1;
        if (static_cast<std::size_t>(q - released) >= kReleaseBytes) {
            f.release(released, q);
            released = q;
        }
    }
    f.release(released, end);
    return n;
}

// Writes a string field into the cells of a string variable (cut to width).
inline void put_string(std::vector<std::vector<double>>& cols, std::int32_t first, std::int32_t width,
                       std::size_t i, std::string_view s) {
    std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(width));
    for (std::size_t off = 0; off < n; off += 8) {
        char* cell = reinterpret_cast<char*>(&cols[first - 1 + off / 8][i]);
        std::memcpy(cell, s.data() + off, std::min<std::size_t>(8, n - off));
    }
}

// A column's number field: its value into col[i], its counts into k.  Without
// a dictionary (infer) the first field that is not a number makes the column
// a string; with one it is counted as bad and read as missing.
inline void number_field(ColumnCounts& k, double* col, std::int64_t i, std::string_view s, bool na, bool infer) {
    double x;
    if (s.empty() || na) {
        col[i] = kSysmis;
        return;
    }
    if (!infer) {
        if (parse_number_fast(s.data(), s.data() + s.size(), x)) {
            col[i] = x;
            return;
        }
        std::string_view t = trim_blanks(s);
        if (!parse_number_fast(t.data(), t.data() + t.size(), x)) {
            x = kSysmis;
            if (!t.empty() && t != ".") ++k.bad;
        }
        col[i] = x;
        return;
    }
    int d;
    if (parse_plain_decimal(s.data(), s.data() + s.size(), x, d)) {
        k.any_number = true;
        col[i] = x;
        if (d > k.max_dec) k.max_dec = d;
        return;
    }
    std::string_view t = s;
    if (!parse_number_fast(s.data(), s.data() + s.size(), x)) {
        t = trim_blanks(s);
        if (t.empty() || t == ".") {
            col[i] = kSysmis;
            return;
        }
        if (!parse_number_fast(t.data(), t.data() + t.size(), x)) {
            k.numeric = false;
            k.first_text = std::string(s.substr(0, 40));
            k.first_text_case = i;
            return;
        }
    }
    k.any_number = true;
    col[i] = x;
    d = decimals_written(t);
    if (d > k.max_dec) k.max_dec = d;
}

// The reading of one file's rows.
class RowReader {
public:
    RowReader(const MappedFile& f, const char* p, const std::string& path, std::size_t ncols)
        : f_(f), p_(p), end_(f.data() + f.size()), path_(path), ncols_(ncols), threads_(host_threads()) {
        progress_.total = end_ - p_;
    }

    // Steps 1 and 2: the chunks, their line ends, and the cases the columns
    // must hold while reading.
    std::size_t split_and_count() {
        chunks_ = split(p_, end_, ncols_, threads_);
        parallel_for(chunks_.size(), threads_, [&](std::size_t k, bool) {
            chunks_[k].lines = count_lines(chunks_[k].begin, chunks_[k].limit, f_);
        });
        std::size_t rows = 0;
        for (Chunk& ch : chunks_) {
            ch.slot = rows;
            ch.room = ch.lines;
            rows += ch.lines;
        }
        chunks_.back().room += 1;  // a last line without a line end
        return rows + 1;
    }

    // Steps 3 and 4 with the handlers make(chunk) gives (see parse_chunk;
    // a chunk's case i is case chunk.slot + i of the columns); reset(chunk)
    // clears what an earlier parse of a chunk wrote before it is parsed again.
    // Reports the first malformed row and returns false.
    template <class Make, class Reset>
    bool first_pass(Make make, Reset reset) {
        parallel_for(chunks_.size(), threads_, [&](std::size_t k, bool on_caller) {
            chunks_[k].counts.assign(ncols_, ColumnCounts{});
            parse_chunk(chunks_[k], end_, ncols_, f_, progress_, on_caller, make);
        });
        f_.release(p_, end_);
        int again = 0;
        const char* pos = p_;
        std::int64_t record = 1;  // the header is row 1
        std::int64_t cases = 0;
        for (Chunk& ch : chunks_) {
            if (ch.begin != pos) {
                // The chunk began inside a row of the chunk before: read it
                // again from where that row ended.
                reset(ch);
                ch.begin = pos;
                ch.counts.assign(ncols_, ColumnCounts{});
                parse_chunk(ch, end_, ncols_, f_, progress_, true, make);
                ++again;
            }
            if (ch.error != kNoError) {
                if (progress_.shown()) ODOMTR(" ", 1, -1);
                const std::string row = std::to_string(record + ch.records);
                if (ch.error == kNotClosed)
                    report(105, 1, 3, path_ + ": row " + row + " (a quoted field is not closed)");
                else
                    report(105, 1, 3, path_ + ": row " + row + " has " + std::to_string(ch.error_fields) +
                                          " fields, not " + std::to_string(ncols_));
                note_stats(again);
                return false;
            }
            ch.first_case = cases;
            record += ch.records;
            cases += ch.cases;
            pos = ch.end;
        }
        f_.release(p_, end_);
        if (record > 0xFFFF) ODOMTR(" ", 1, -1);
        ncases_ = cases;
        note_stats(again);
        return true;
    }

    // Step 5: the handlers make(chunk) gives on every chunk, all good now.
    template <class Make>
    void second_pass(Make make) {
        Progress quiet;
        parallel_for(chunks_.size(), threads_,
                     [&](std::size_t k, bool) { parse_chunk(chunks_[k], end_, ncols_, f_, quiet, false, make); });
        f_.release(p_, end_);
    }

    // Step 6: each chunk's cases follow the chunk before; the columns are cut
    // to the cases read.
    void compact(std::vector<std::vector<double>>& cols) {
        bool moved = false;
        for (const Chunk& ch : chunks_) moved = moved || (ch.cases > 0 && static_cast<std::size_t>(ch.first_case) != ch.slot);
        if (moved) {
            parallel_for(cols.size(), threads_, [&](std::size_t p, bool) {
                double* col = cols[p].data();
                for (const Chunk& ch : chunks_)
                    if (ch.cases > 0 && static_cast<std::size_t>(ch.first_case) != ch.slot)
                        std::memmove(col + ch.first_case, col + ch.slot, static_cast<std::size_t>(ch.cases) * sizeof(double));
            });
        }
        for (auto& col : cols) col.resize(static_cast<std::size_t>(ncases_));
    }

    std::vector<Chunk>& chunks() { return chunks_; }
    std::int64_t ncases() const { return ncases_; }
    int threads() const { return threads_; }

private:
    void note_stats(int again) {
        std::lock_guard<std::mutex> lock(g_stats_mutex);
        g_stats.chunks = static_cast<int>(chunks_.size());
        g_stats.threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads_), chunks_.size()));
        g_stats.read_again = again;
    }

    const MappedFile& f_;
    const char* p_;
    const char* end_;
    const std::string& path_;
    std::size_t ncols_;
    int threads_;
    std::vector<Chunk> chunks_;
    Progress progress_;
    std::int64_t ncases_ = 0;
};

// The handlers of parse_chunk.  With a dictionary file: numbers into their
// columns (bad ones counted), strings into their cells.
struct DictionaryRows {
    Chunk& ch;
    double* const* num;  // the numeric columns (nullptr for a string)
    const ColumnInfo* info;
    std::vector<std::vector<double>>& cols;

    void number(std::size_t c, std::int64_t i, std::string_view s, double x, int) {
        if (double* col = num[c]) col[ch.slot + static_cast<std::size_t>(i)] = x;
        else field(c, i, s, false);
    }
    void field(std::size_t c, std::int64_t i, std::string_view s, bool na) {
        if (double* col = num[c]) {
            number_field(ch.counts[c], col + ch.slot, i, s, na, false);
            return;
        }
        if (s.size() > static_cast<std::size_t>(info[c].width) && ch.too_wide_case < 0) {
            ch.too_wide_case = i;
            ch.too_wide_col = c;
        }
        put_string(cols, info[c].position, info[c].width, ch.slot + static_cast<std::size_t>(i), s);
    }
};

// Without one, first the numbers and what the types and formats are decided by.
struct InferredRows {
    ColumnCounts* counts;
    double* const* num;
    std::size_t slot;

    void number(std::size_t c, std::int64_t i, std::string_view s, double x, int decimals) {
        ColumnCounts& k = counts[c];
        if (s.size() > k.max_len) k.max_len = s.size();
        if (!k.numeric) return;
        k.any_number = true;
        num[c][slot + static_cast<std::size_t>(i)] = x;
        if (decimals > k.max_dec) k.max_dec = decimals;
    }
    void field(std::size_t c, std::int64_t i, std::string_view s, bool na) {
        ColumnCounts& k = counts[c];
        if (s.size() > k.max_len) k.max_len = s.size();
        if (k.numeric) number_field(k, num[c] + slot, i, s, na, true);
    }
};

// Then the strings of the string columns, and whether they hold numbers too.
struct StringRows {
    ColumnCounts* counts;
    const ColumnInfo* info;
    std::vector<std::vector<double>>& cols;
    std::size_t slot;

    void number(std::size_t c, std::int64_t i, std::string_view s, double, int) { field(c, i, s, false); }
    void field(std::size_t c, std::int64_t i, std::string_view s, bool) {
        const ColumnInfo& ci = info[c];
        if (ci.numeric) return;
        put_string(cols, ci.position, ci.width, slot + static_cast<std::size_t>(i), s);
        ColumnCounts& k = counts[c];
        if (!k.any_number && !s.empty()) {
            std::string_view t = trim_blanks(s);
            double x;
            k.any_number = parse_number_fast(t.data(), t.data() + t.size(), x);
        }
    }
};

// Fills each column with rows copies of its empty value, in parallel.
void allocate(std::vector<std::vector<double>>& cols, const std::vector<double>& empty, std::size_t rows,
              int threads) {
    parallel_for(cols.size(), threads, [&](std::size_t p, bool) { cols[p].assign(rows, empty[p]); });
}

}  // namespace

bool read_csv_rows(const MappedFile& f, const char* p, const std::string& path,
                   const std::vector<std::string>& heads, std::vector<ColumnInfo>& info, bool have_dict,
                   Dictionary& dict, std::int64_t& ncases, std::vector<std::vector<double>>& cols) {
    const std::size_t ncols = heads.size();
    RowReader reader(f, p, path, ncols);
    const std::size_t rows = reader.split_and_count();
    const int threads = reader.threads();

    if (have_dict) {
        cols.assign(static_cast<std::size_t>(dict.npositions()), {});
        std::vector<double> empty(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i) empty[i] = dict.positions[i].vtype == 0 ? kSysmis : blank_cell();
        allocate(cols, empty, rows, threads);
        std::vector<double*> num(ncols, nullptr);
        for (std::size_t c = 0; c < ncols; ++c)
            if (info[c].numeric) num[c] = cols[static_cast<std::size_t>(info[c].position - 1)].data();
        auto make = [&](Chunk& ch) { return DictionaryRows{ch, num.data(), info.data(), cols}; };
        auto reset = [&](Chunk& ch) {
            // Strings are written over blanks: blank what the first parse wrote.
            for (std::size_t q = 0; q < cols.size(); ++q)
                if (dict.positions[q].vtype != 0)
                    std::fill(cols[q].begin() + static_cast<std::ptrdiff_t>(ch.slot),
                              cols[q].begin() + static_cast<std::ptrdiff_t>(ch.slot + ch.room), blank_cell());
        };
        if (!reader.first_pass(make, reset)) return false;
        for (const Chunk& ch : reader.chunks()) {
            for (std::size_t c = 0; c < ncols; ++c) info[c].bad += ch.counts[c].bad;
        }
        for (const Chunk& ch : reader.chunks()) {
            if (ch.too_wide_case < 0) continue;
            const Variable& v = dict.positions[static_cast<std::size_t>(info[ch.too_wide_col].position - 1)];
            report(108, 1, 3, path + ": " + v.name + " (a value wider than A" + std::to_string(v.vtype) + " in case " +
                                  std::to_string(ch.first_case + ch.too_wide_case + 1) + ")");
            return false;
        }
    } else {
        {
            std::vector<std::vector<double>> values(ncols);
            allocate(values, std::vector<double>(ncols, 0.0), rows, threads);
            for (std::size_t c = 0; c < ncols; ++c) info[c].values = std::move(values[c]);
        }
        std::vector<double*> num(ncols);
        for (std::size_t c = 0; c < ncols; ++c) num[c] = info[c].values.data();
        auto make = [&](Chunk& ch) { return InferredRows{ch.counts.data(), num.data(), ch.slot}; };
        if (!reader.first_pass(make, [](Chunk&) {})) return false;
        // The counts of the chunks in file order.
        for (const Chunk& ch : reader.chunks()) {
            for (std::size_t c = 0; c < ncols; ++c) {
                const ColumnCounts& k = ch.counts[c];
                ColumnInfo& ci = info[c];
                ci.max_len = std::max(ci.max_len, k.max_len);
                ci.max_dec = std::max(ci.max_dec, k.max_dec);
                ci.any_number = ci.any_number || k.any_number;
                if (!k.numeric && ci.numeric) {
                    ci.numeric = false;
                    ci.first_text = k.first_text;
                    ci.first_text_case = ch.first_case + k.first_text_case + 1;
                }
            }
        }

        // The dictionary from what was read.
        bool any_string = false;
        for (std::size_t c = 0; c < ncols; ++c) {
            ColumnInfo& ci = info[c];
            Variable v;
            v.name = upper(heads[c]);
            if (ci.numeric) {
                int d = std::min(ci.max_dec, 16);
                int w = static_cast<int>(std::clamp<std::size_t>(ci.max_len, 8, 40));
                w = std::max(w, std::min(d + 2, 40));
                v.vtype = 0;
                v.print_format = v.write_format = pack_format(kFormatNumeric, w, d);
            } else {
                if (ci.max_len > 255) {
                    report(108, 1, 3, path + ": " + heads[c] + " (a string wider than 255 characters)");
                    return false;
                }
                v.vtype = static_cast<std::int32_t>(std::max<std::size_t>(ci.max_len, 1));
                v.print_format = v.write_format = pack_format(kFormatString, v.vtype, 0);
                any_string = true;
            }
            ci.position = dict.append(v);
            ci.width = v.vtype;
        }
        cols.assign(static_cast<std::size_t>(dict.npositions()), {});
        std::vector<std::size_t> blank;  // the string positions
        for (std::size_t c = 0; c < ncols; ++c) {
            ColumnInfo& ci = info[c];
            if (ci.numeric) {
                cols[static_cast<std::size_t>(ci.position - 1)] = std::move(ci.values);
            } else {
                ci.values = {};
                for (std::int32_t k = 0; k < (ci.width + 7) / 8; ++k)
                    blank.push_back(static_cast<std::size_t>(ci.position - 1 + k));
            }
        }
        parallel_for(blank.size(), threads, [&](std::size_t k, bool) { cols[blank[k]].assign(rows, blank_cell()); });
        if (any_string) {
            reader.second_pass([&](Chunk& ch) { return StringRows{ch.counts.data(), info.data(), cols, ch.slot}; });
            for (const Chunk& ch : reader.chunks())
                for (std::size_t c = 0; c < ncols; ++c) info[c].any_number = info[c].any_number || ch.counts[c].any_number;
        }
    }

    reader.compact(cols);
    ncases = reader.ncases();
    // A column of numbers read as strings because of a few other values is
    // named, so that a variable list that skips it does not do so unseen.
    for (std::size_t c = 0; c < ncols && !have_dict; ++c)
        if (!info[c].numeric && info[c].any_number && !info[c].first_text.empty())
            report(117, 1, 1, path + ": " + dict.positions[static_cast<std::size_t>(info[c].position - 1)].name +
                                  " (\"" + info[c].first_text + "\" in case " + std::to_string(info[c].first_text_case) +
                                  ")");
    for (std::size_t c = 0; c < ncols; ++c)
        if (info[c].bad > 0)
            report(109, 1, 2, path + ": " + dict.positions[static_cast<std::size_t>(info[c].position - 1)].name + ": " +
                                  std::to_string(info[c].bad) + (info[c].bad == 1 ? " value" : " values"));
    return true;
}

}  // namespace quav::csv
