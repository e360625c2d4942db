// Reading and writing data files: CSV plus the optional dictionary file.
#include "host/datafile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/atomicfile.h"
#include "host/csvparse.h"
#include "host/csvwrite.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "host/runtime.h"
#include "host/threads.h"
#include "host/writecheck.h"

namespace quav {
namespace {

// Turns a CSV file, with an optional dictionary file beside it, into a DataTable and writes a
// DataTable back out as that pair. On reading, the dictionary comes first and fixes the type and
// width of the columns; then the CSV header is checked against it, or checked as variable names
// when there is no dictionary, and the rows go to csv::read_csv_rows. On writing, rows are batched
// from the table's columns and formatted by CsvRowWriter, while dictionary_text makes the lines
// that read_dictionary_file understands. Both outputs stay in AtomicFile temporaries until
// commit_pair. Failures are reported where they are found and handed up as false.
constexpr double kBig = 1.7976931348623157e308;

// Changes ASCII letters only, whatever the locale, so keywords and variable names compare the same
// on every host.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

using csv::ColumnInfo;
using csv::CsvCursor;
using csv::is_blank;
using csv::kComma;
using csv::kUnclosedQuote;
using csv::MappedFile;
using csv::parse_number_fast;
using csv::trim_blanks;

// True for a regular file only: a directory named like the dictionary does not count as one.
bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// --- dictionary-file lines ---------------------------------------------------

struct Word {
    // The text has its outer quotes taken off and its doubled quotes made single, so quoted is the
    // one trace left that tells the text "5" from the number 5.
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts; false when a quote is not
// closed or a quoted text runs into a word.
bool split_words(std::string_view line, std::vector<Word>& out) {
    // The caller hands in the same vector for line after line, so the words of the line before
    // must go first. The line FOO "a ""b""" gives two words: FOO, and a "b" marked as quoted.
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    // Two quotes in a row inside a quoted text stand for one quote; a quote
                    // followed by something else closes the text.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        w.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                w.text += line[i++];
            }
            // A closing quote must be followed by a blank or the end of the line, so "ab"cd is
            // refused rather than read as two words.
            if (i < line.size() && !is_blank(line[i])) return false;
        } else {
            while (i < line.size() && !is_blank(line[i])) {
                if (line[i] == '"') return false;
                w.text += line[i++];
            }
        }
        out.push_back(std::move(w));
    }
    return true;
}

// Fw.d (or Fw) and Aw; false when it does not read or is out of range.
bool parse_format(std::string_view t, std::int32_t& packed) {
    // Guards t[0] below, and the shortest format that can be read has two characters, such as A8.
    if (t.size() < 2) return false;
    char k = upper(t[0]);
    // The whole text must be used up, so "8x" fails although from_chars reads the 8. A minus sign
    // does get through here; the range checks on w and d refuse it.
    auto num = [](std::string_view s, int& v) {
        if (s.empty() || s.size() > 3) return false;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    std::string_view rest = t.substr(1);
    if (k == 'A') {
        int w = 0;
        if (!num(rest, w) || w < 1 || w > 255) return false;
        packed = pack_format(kFormatString, w, 0);
        return true;
    }
    if (k != 'F') return false;
    int w = 0, d = 0;
    std::size_t dot = rest.find('.');
    // Without a dot, substr(0, npos) is the whole rest and d stays 0: F8 is taken as F8.0. F8.2
    // gives w = 8 and d = 2, while "F8." fails because the text after the dot is empty.
    if (!num(rest.substr(0, dot), w)) return false;
    if (dot != std::string_view::npos && !num(rest.substr(dot + 1), d)) return false;
    if (w < 1 || w > 40 || d < 0 || d > 16) return false;
    packed = pack_format(kFormatNumeric, w, d);
    return true;
}

// The reverse of parse_format: a numeric format is written with its decimals even when they are 0,
// so F8 comes back as F8.0, which packs to the same value.
std::string format_text(std::int32_t f) {
    if (format_type(f) == kFormatString) return "A" + std::to_string(format_width(f));
    return "F" + std::to_string(format_width(f)) + "." + std::to_string(format_decimals(f));
}

// A value of a MISSING or VALUE line: a number for a numeric variable, a
// quoted text of at most 8 characters for a string.  LO and HI are allowed
// where allow_bounds is set.
bool parse_value(const Word& w, bool string_var, bool allow_bounds, blk::cell8& out) {
    if (string_var) {
        // One value is held in one 8-byte cell, which is where the limit of 8 characters comes
        // from.
        if (!w.quoted || w.text.size() > 8) return false;
        set_cell8_text(out, w.text);
        return true;
    }
    if (w.quoted) return false;
    if (allow_bounds) {
        std::string u = upper(w.text);
        if (u == "LO" || u == "LOWEST") {
            // An open end of a range is kept as the largest finite 64-bit real with its sign.
            // value_text tests for exactly this value to write LO or HI again, so both must use
            // kBig.
            out = -kBig;
            return true;
        }
        if (u == "HI" || u == "HIGHEST") {
            out = kBig;
            return true;
        }
    }
    return parse_number(w.text, out);
}

// Makes a text that split_words reads back: 5" pipe becomes "5"" pipe". Line breaks turn into
// blanks because the dictionary is cut into lines before quotes are looked at, so a break inside a
// quoted text would end the line there.
std::string quote_text(std::string_view t) {
    std::string out = "\"";
    for (char c : t) {
        if (c == '"') out += "\"\"";
        else if (c == '\n' || c == '\r') out += ' ';
        else out += c;
    }
    out += '"';
    return out;
}

// The reverse of parse_value. With bounds false, a value equal to kBig is written as a number,
// since LO and HI are not accepted outside the ends of a RANGE.
std::string value_text(blk::cell8 v, bool string_var, bool bounds) {
    if (string_var) {
        std::string_view t = cell8_text(v);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return quote_text(t);
    }
    if (bounds && v == -kBig) return "LO";
    if (bounds && v == kBig) return "HI";
    char buf[40];
    int n = format_number(v, buf);
    return std::string(buf, static_cast<std::size_t>(n));
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Gives a date of 9 characters such as "05 Mar 24" and a time of 8 such as "14:03:09", the lengths
// to which the CREATED line is cut on reading. The month names come from a table and not from
// strftime, so the locale has no influence.
void stamp(std::time_t t, bool utc, std::string& date, std::string& time) {
    std::tm tm{};
    if (utc) gmtime_r(&t, &tm);
    else localtime_r(&t, &tm);
    char d[16], h[16];
    std::snprintf(d, sizeof d, "%02d %s %02d", tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year % 100);
    std::snprintf(h, sizeof h, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    date = d;
    time = h;
}

// For errors in the lines of a dictionary file; line counts from 1 and takes in blank and comment
// lines, so it agrees with what an editor shows.
void report_line(const std::string& path, std::size_t line, std::string_view what) {
    report(107, 1, 3, path + ": line " + std::to_string(line) + ": " + std::string(what));
}

// --- writing -----------------------------------------------------------------

// Output to a file through a buffer, or into a string (no file).
class Sink {
public:
    // The buffer is flushed after it passes 1 MiB, so the extra 4096 characters leave room for the
    // last piece without growing it. With no file nothing is reserved, and the text simply grows.
    explicit Sink(AtomicFile* file) : file_(file) { buf_.reserve(file ? (1u << 20) + 4096 : 0); }
    void put(std::string_view s) {
        buf_.append(s);
        if (file_ && buf_.size() >= (1u << 20)) flush();
    }
    // Does not look at the buffer's size; single characters that go past the limit are flushed by
    // the next put of a string.
    void put(char c) { buf_.push_back(c); }
    // Must be called once at the end, as nothing else writes out the last part of the buffer.
    // Without a file it does nothing and keeps the text for text(). The buffer is emptied even
    // when the write fails, so the same text is not tried twice.
    bool flush() {
        if (!file_) return true;
        const bool ok = file_->write(buf_);
        buf_.clear();
        return ok;
    }
    std::string& text() { return buf_; }

private:
    AtomicFile* file_;
    std::string buf_;
};

// The line of variable names.
void write_header(const Dictionary& d, Sink& out) {
    bool first = true;
    for (const Variable& v : d.positions) {
        // A string wider than 8 characters takes several positions but is one CSV column, named at
        // its first position.
        if (v.is_continuation()) continue;
        if (!first) out.put(',');
        out.put(v.name);
        first = false;
    }
    out.put('\n');
}

// The one-thread form, working straight from the columns. Its quoting and blank-trimming rules are
// those of CsvRowWriter::write_row, so a change to one has to be made in the other or csv_text and
// the written file will differ.
void write_csv(const DataTable& t, Sink& out) {
    const Dictionary& d = t.dict;
    write_header(d, out);
    bool first = true;
    std::string field;
    char buf[40];
    for (std::int64_t i = 0; i < t.ncases; ++i) {
        first = true;
        for (std::int32_t p = 1; p <= d.npositions(); ++p) {
            const Variable& v = d.positions[p - 1];
            if (v.is_continuation()) continue;
            if (!first) out.put(',');
            first = false;
            if (v.vtype == 0) {
                double x = t.columns[p - 1][i];
                // The field stays empty, its comma already written. The system-missing value is
                // tested first, so writable_number is not asked about it.
                if (x == kSysmis || !writable_number(x)) continue;
                int n = format_number(x, buf);
                out.put(std::string_view(buf, static_cast<std::size_t>(n)));
                continue;
            }
            field.clear();
            // Each position holds 8 characters, rounded up: a width of 20 takes (20 + 7) / 8 = 3
            // positions, giving 24 characters that are cut back to 20 below.
            std::int32_t npos = (v.vtype + 7) / 8;
            for (std::int32_t k = 0; k < npos; ++k) {
                const double& c = t.columns[p - 1 + k][i];
                // The cell's bytes are the characters themselves, so they are copied as bytes and
                // not converted as a number.
                field.append(reinterpret_cast<const char*>(&c), 8);
            }
            field.resize(std::min<std::size_t>(field.size(), static_cast<std::size_t>(v.vtype)));
            while (!field.empty() && field.back() == ' ') field.pop_back();
            // Leading blanks belong to the value and are kept by quoting. A field of blanks alone
            // is already empty here and is written without quotes.
            bool quote = !field.empty() && field.front() == ' ';
            for (char c : field)
                if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
            if (!quote) {
                out.put(field);
                continue;
            }
            out.put('"');
            for (char c : field) {
                if (c == '"') out.put('"');
                out.put(c);
            }
            out.put('"');
        }
        out.put('\n');
    }
}

// The text of write_csv written to file: the rows are made text a batch at
// a time, each batch's blocks of rows on the host's threads and written in
// order as they are made.  False when writing failed.
bool write_csv_file(const DataTable& t, AtomicFile& file) {
    const Dictionary& d = t.dict;
    {
        // The header goes through a Sink but the rows are written to the file directly, so the
        // Sink must be flushed before the first row or the header would land after it.
        Sink head(&file);
        write_header(d, head);
        if (!head.flush()) return false;
    }
    const std::size_t npos = static_cast<std::size_t>(d.npositions());
    // A negative count is taken as no rows, which also keeps the conversion to an unsigned type
    // from giving a huge number.
    const std::size_t ncases = static_cast<std::size_t>(std::max<std::int64_t>(t.ncases, 0));
    if (ncases == 0) return true;
    const CsvRowWriter rows(d);
    // Limits a batch to about 2^20 cells, or 8 MiB of doubles, however wide the rows are: with 100
    // positions it is 1048576 / 100 = 10485 rows. A row wider than the limit still goes out, one
    // to a batch.
    const std::size_t per_batch = std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(npos, 1));
    const int threads = host_threads();
    // Declared outside the loop so that both the cells and the text buffers of the blocks are used
    // again from batch to batch.
    std::vector<double> batch;
    std::vector<RowText> blocks;
    for (std::size_t first = 0; first < ncases; first += per_batch) {
        const std::size_t n = std::min(per_batch, ncases - first);
        // The last batch may be shorter. The old cells need no clearing, as the loops below fill
        // all n * npos of them.
        batch.resize(n * npos);
        // The batch row after row; a number that is not finite is written
        // missing (warning 111).
        for (std::size_t p = 0; p < npos; ++p) {
            // Turns columns into rows: the value of row r at position p goes to batch[r * npos +
            // p], the layout make_rows expects. With npos = 3, row 2 of position 1 lands in cell
            // 7.
            const double* column = t.columns[p].data() + first;
            double* cell = batch.data() + p;
            // String cells are copied untested, because eight characters can happen to have the
            // bit pattern of a number that is not finite. Continuation positions also come this
            // way if their vtype is not 0.
            if (d.positions[p].vtype != 0) {
                for (std::size_t r = 0; r < n; ++r) cell[r * npos] = column[r];
                continue;
            }
            for (std::size_t r = 0; r < n; ++r) {
                double x = column[r];
                // isfinite comes first so that ordinary numbers do not pay for the call to
                // writable_number.
                if (!std::isfinite(x) && !writable_number(x)) x = kSysmis;
                cell[r * npos] = x;
            }
        }
        // The lambda runs on this thread and in row order, so the writes need no lock. When it
        // returns false, make_rows delivers nothing more and returns false as well.
        if (!rows.make_rows(batch.data(), n, blocks, threads, [&file](std::string_view text) { return file.write(text); }))
            return false;
    }
    return true;
}

}  // namespace

// --- numbers -------------------------------------------------------------------

int format_number(double x, char* buf) {
    // Negative zero compares equal to 0.0, so this assignment drops its sign and the text is "0"
    // instead of "-0".
    if (x == 0.0) x = 0.0;
    auto r = std::to_chars(buf, buf + 32, x);
    return static_cast<int>(r.ptr - buf);
}

// Blanks around the number are allowed. x is meant to be used only when the result is true.
bool parse_number(std::string_view text, double& x) {
    text = trim_blanks(text);
    return parse_number_fast(text.data(), text.data() + text.size(), x);
}

// --- the dictionary file -------------------------------------------------------

bool read_dictionary_file(const std::string& path, Dictionary& dict) {
    MappedFile f;
    if (!f.open(path)) {
        report(101, 1, 3, path);
        return false;
    }
    dict = Dictionary{};
    std::unordered_set<std::string> names;  // of the VARIABLE lines so far
    std::string_view all(f.data(), f.size());
    // Some editors put a UTF-8 byte order mark in front; left in place it would become part of the
    // first word and the header test would fail.
    if (all.size() >= 3 && std::memcmp(all.data(), "\xEF\xBB\xBF", 3) == 0) all.remove_prefix(3);

    struct Later {
        std::size_t line;
        std::vector<Word> words;
    };
    std::vector<Later> later;  // WEIGHT, MISSING and VALUE lines, read once the variables are known
    std::vector<Word> w;
    std::size_t lineno = 0;
    bool header = false;
    std::vector<std::int32_t> label_refs;
    while (!all.empty()) {
        std::size_t nl = all.find('\n');
        // When the last line has no line end, nl is npos and substr takes all that is left; the
        // next statement then empties the rest, which ends the loop.
        std::string_view line = all.substr(0, nl);
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view t = trim_blanks(line);
        if (t.empty() || t.front() == '#') continue;
        if (!split_words(t, w)) {
            report_line(path, lineno, "a quoted text is not closed");
            return false;
        }
        // A quoted first word gives an empty key, which matches no keyword, so "LABEL" in quotes
        // is not taken for the keyword. w[0] exists because t is not empty.
        std::string key = upper(w[0].quoted ? std::string() : w[0].text);
        // The first line that is neither blank nor a comment must be the header; no other line is
        // looked at before it has been seen.
        if (!header) {
            if (w.size() != 3 || key != "QUAV" || upper(w[1].text) != "DICTIONARY" || w[2].text != "1") {
                report_line(path, lineno, "QUAV DICTIONARY 1 expected");
                return false;
            }
            header = true;
            continue;
        }
        if (key == "LABEL") {
            if (w.size() != 2 || !w[1].quoted || w[1].text.size() > 64) {
                report_line(path, lineno, "LABEL \"text\" of at most 64 characters expected");
                return false;
            }
            dict.file_label = w[1].text;
        } else if (key == "CREATED") {
            if (w.size() != 3 || !w[1].quoted || !w[2].quoted) {
                report_line(path, lineno, "CREATED \"date\" \"time\" expected");
                return false;
            }
            dict.created_date = w[1].text.substr(0, 9);
            dict.created_time = w[2].text.substr(0, 8);
        } else if (key == "VARIABLE") {
            if (w.size() < 3 || w[1].quoted || w[2].quoted) {
                report_line(path, lineno, "VARIABLE name format expected");
                return false;
            }
            Variable v;
            v.name = upper(w[1].text);
            if (!valid_variable_name(v.name)) {
                report(108, 1, 3, path + ": line " + std::to_string(lineno) + ": " + w[1].text);
                return false;
            }
            // Names were made upper case above, so age and AGE count as duplicates.
            if (!names.insert(v.name).second) {
                report(108, 1, 3, path + ": line " + std::to_string(lineno) + ": " + v.name + " (duplicate)");
                return false;
            }
            if (!parse_format(w[2].text, v.print_format)) {
                report_line(path, lineno, "format " + w[2].text + " cannot be read");
                return false;
            }
            // The default when there is no WRITE option; dictionary_text leaves WRITE out when the
            // two formats are equal and relies on this.
            v.write_format = v.print_format;
            v.vtype = format_type(v.print_format) == kFormatString ? format_width(v.print_format) : 0;
            bool have_write = false, have_label = false;
            // Options come in pairs of keyword and value, in either order and at most once each. A
            // keyword without its value makes ok false, which leads to the error in the last
            // branch.
            for (std::size_t k = 3; k < w.size(); k += 2) {
                std::string opt = w[k].quoted ? std::string() : upper(w[k].text);
                bool ok = k + 1 < w.size();
                if (ok && opt == "WRITE" && !have_write && !w[k + 1].quoted) {
                    // The write format must be of the same kind as the print format, and for a
                    // string of the same width, since vtype was set from the print format.
                    ok = parse_format(w[k + 1].text, v.write_format) &&
                         format_type(v.write_format) == format_type(v.print_format) &&
                         (v.vtype == 0 || format_width(v.write_format) == v.vtype);
                    have_write = true;
                } else if (ok && opt == "LABEL" && !have_label && w[k + 1].quoted && w[k + 1].text.size() <= 255) {
                    v.label_ref = store_variable_label(w[k + 1].text);
                    have_label = true;
                } else {
                    ok = false;
                }
                if (!ok) {
                    report_line(path, lineno, "WRITE format or LABEL \"text\" expected");
                    return false;
                }
            }
            dict.append(v);
        } else if (key == "WEIGHT" || key == "MISSING" || key == "VALUE") {
            // Stored with its line number, so that an error found in the second pass still names
            // the right line.
            later.push_back({lineno, w});
        } else {
            report_line(path, lineno, "unknown line");
            return false;
        }
    }
    if (!header) {
        // Reached when the file is empty or holds nothing but blank lines and comments, so the
        // line named is the one after the last.
        report_line(path, lineno + 1, "QUAV DICTIONARY 1 expected");
        return false;
    }

    // Value labels are gathered per variable and stored at the end.
    std::vector<ValueLabelSet> sets(dict.positions.size());
    for (const Later& l : later) {
        const std::vector<Word>& x = l.words;
        std::string key = upper(x[0].text);
        // Positions count from 1, and 0 stands for a name that is missing, quoted or not found.
        std::int32_t p = x.size() >= 2 && !x[1].quoted ? dict.find(x[1].text) : 0;
        if (x.size() < 2 || p == 0 || x[1].text.size() > 8) {
            report_line(path, l.line, "a variable of the dictionary expected");
            return false;
        }
        // The reference stays valid through the loop body because dict.positions does not grow in
        // this pass.
        Variable& v = dict.positions[p - 1];
        const bool s = v.is_string();
        if (key == "WEIGHT") {
            if (x.size() != 2 || s) {
                report_line(path, l.line, "WEIGHT needs one numeric variable");
                return false;
            }
            dict.weight_name = v.name;
        } else if (key == "MISSING") {
            blk::cell8 vals[3] = {0.0, 0.0, 0.0};
            std::int32_t code = 0;
            bool ok = true;
            // RANGE must stand unquoted, so a string variable can still have the quoted value
            // "RANGE" as a missing value.
            if (x.size() >= 3 && !x[2].quoted && upper(x[2].text) == "RANGE") {
                ok = !s && (x.size() == 5 || x.size() == 6) && parse_value(x[3], false, true, vals[0]) &&
                     parse_value(x[4], false, true, vals[1]) && vals[0] <= vals[1];
                if (ok && x.size() == 6) ok = parse_value(x[5], false, false, vals[2]);
                // A negative code marks a range: -2 for lo and hi, -3 with one more value. MISSING
                // X RANGE 90 HI 0 has six words and gives the code -3 with 90, kBig and 0. Without
                // a range the code is the number of values, 1 to 3.
                code = x.size() == 6 ? -3 : -2;
            } else {
                // At most five words means k - 2 is at most 2, which keeps the loop below inside
                // vals.
                ok = x.size() >= 3 && x.size() <= 5;
                for (std::size_t k = 2; ok && k < x.size(); ++k) ok = parse_value(x[k], s, false, vals[k - 2]);
                code = static_cast<std::int32_t>(x.size()) - 2;
            }
            if (!ok) {
                report_line(path, l.line, s ? "up to three quoted values of at most 8 characters expected"
                                           : "up to three values, or RANGE lo hi [value], expected");
                return false;
            }
            v.miss_code = code;
            for (int k = 0; k < 3; ++k) v.miss[k] = vals[k];
        } else {  // VALUE
            blk::cell8 val = 0.0;
            if (x.size() != 4 || !parse_value(x[2], s, false, val) || !x[3].quoted || x[3].text.size() > 60) {
                report_line(path, l.line, "VALUE name value \"label\" (at most 60 characters) expected");
                return false;
            }
            // A variable's VALUE lines may be spread over the file; they collect in the set at its
            // first position, in the order they appear.
            sets[p - 1].string_values = s;
            sets[p - 1].labels.push_back({val, x[3].text});
        }
    }
    // Stored after every line has been accepted, so a file with a bad line leaves no value labels
    // behind, and each variable with labels gets one set holding all of them.
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (!sets[i].labels.empty()) dict.positions[i].vlabel_ref = store_value_labels(std::move(sets[i]));
    return true;
}

// The weight comes from the parameter, not from d.weight_name. WEIGHT may be written ahead of the
// VARIABLE lines because the reader puts it off until the variables are known.
std::string dictionary_text(const Dictionary& d, const std::string& weight_name) {
    std::string out = "QUAV DICTIONARY 1\n";
    std::string_view label = d.file_label;
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    if (!label.empty()) out += "LABEL " + quote_text(label.substr(0, 64)) + "\n";
    std::string date, time;
    // SOURCE_DATE_EPOCH is the usual variable for repeatable output: when it is set, the stamp is
    // made from it in UTC, so that neither the clock nor the time zone changes the text. A value
    // that cannot be read counts as 0, giving "01 Jan 70" and "00:00:00".
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) {
        long long secs = 0;
        auto r = std::from_chars(e, e + std::strlen(e), secs);
        stamp(r.ec == std::errc() ? static_cast<std::time_t>(secs) : 0, true, date, time);
    } else {
        stamp(std::time(nullptr), false, date, time);
    }
    out += "CREATED " + quote_text(date) + " " + quote_text(time) + "\n";
    if (!weight_name.empty()) out += "WEIGHT " + weight_name + "\n";
    for (const Variable& v : d.positions) {
        if (v.is_continuation()) continue;
        out += "VARIABLE " + v.name + " " + format_text(v.print_format);
        if (v.write_format != v.print_format) out += " WRITE " + format_text(v.write_format);
        if (v.label_ref != 0 && !variable_label(v.label_ref).empty())
            out += " LABEL " + quote_text(variable_label(v.label_ref));
        out += "\n";
    }
    for (const Variable& v : d.positions) {
        if (v.is_continuation() || v.miss_code == 0) continue;
        const bool s = v.is_string();
        out += "MISSING " + v.name;
        if (v.miss_code < 0) {
            // The ends of a range may be LO or HI, but the single value after them may not, just
            // as the reader has it.
            out += " RANGE " + value_text(v.miss[0], false, true) + " " + value_text(v.miss[1], false, true);
            if (v.miss_code == -3) out += " " + value_text(v.miss[2], false, false);
        } else {
            // miss holds three values, so k < 3 keeps the loop inside it whatever the code says.
            for (int k = 0; k < v.miss_code && k < 3; ++k) out += " " + value_text(v.miss[k], s, false);
        }
        out += "\n";
    }
    for (const Variable& v : d.positions) {
        const ValueLabelSet* set = v.is_continuation() ? nullptr : value_labels(v.vlabel_ref);
        if (!set) continue;
        for (const ValueLabel& l : set->labels)
            out += "VALUE " + v.name + " " + value_text(l.value, v.is_string(), false) + " " + quote_text(l.label) + "\n";
    }
    return out;
}

// --- reading a data file ---------------------------------------------------------

bool read_data_file(const std::string& csv_path, const std::string& dict_path_in, DataTable& out) {
    std::string dict_path = dict_path_in;
    // A dictionary path given by the caller wins; otherwise the file beside the CSV is used if it
    // exists. A given path that cannot be opened is an error, while a missing default just means
    // no dictionary.
    if (dict_path.empty() && file_exists(csv_path + ".dict")) dict_path = csv_path + ".dict";
    Dictionary dict;
    const bool have_dict = !dict_path.empty();
    if (have_dict && !read_dictionary_file(dict_path, dict)) return false;

    MappedFile f;
    if (!f.open(csv_path)) {
        report(101, 1, 3, csv_path);
        return false;
    }
    const char* p = f.data();
    const char* end = p + f.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;

    // The header.
    std::vector<std::string> heads;
    {
        CsvCursor cur(p, end);
        if (cur.at_end() || cur.at_empty_line()) {
            report(108, 1, 3, csv_path + ": no header row");
            return false;
        }
        std::string_view field;
        for (;;) {
            int r = cur.next(field);
            if (r == kUnclosedQuote) {
                report(105, 1, 3, csv_path + ": row 1 (a quoted field is not closed)");
                return false;
            }
            heads.emplace_back(trim_blanks(field));
            if (r != kComma) break;
        }
        // The rows start where the cursor stopped after the header. Row reading takes over from p,
        // so it must not be moved back.
        p = cur.pos();
    }
    const std::size_t ncols = heads.size();

    std::vector<ColumnInfo> info(ncols);
    std::vector<std::int32_t> var_positions;  // first positions of the dictionary's variables
    if (have_dict) {
        for (std::int32_t i = 1; i <= dict.npositions(); ++i)
            if (!dict.positions[i - 1].is_continuation()) var_positions.push_back(i);
        // Columns are matched to variables by order and not by name, so the counts must agree. A
        // string over several positions counts as one variable here.
        if (var_positions.size() != ncols) {
            report(113, 1, 3, dict_path + ": " + std::to_string(var_positions.size()) + " variables for " +
                                  std::to_string(ncols) + " columns of " + csv_path);
            return false;
        }
        bool warned = false;
        for (std::size_t c = 0; c < ncols; ++c) {
            const Variable& v = dict.positions[var_positions[c] - 1];
            // A heading that differs from the dictionary's name is a warning, not an error, and
            // the dictionary's name is used. Only the first difference is reported, as one shifted
            // column would otherwise bring a message for each column after it.
            if (!warned && upper(heads[c]) != v.name) {
                report(106, 1, 2, csv_path + ": " + heads[c] + " -> " + v.name);
                warned = true;
            }
            info[c].known = true;
            info[c].numeric = v.vtype == 0;
            info[c].position = var_positions[c];
            info[c].width = v.vtype;
        }
    } else {
        // One message names every bad heading, so that one try shows them all.
        std::unordered_set<std::string> seen;
        seen.reserve(ncols);
        std::string bad;
        for (std::size_t c = 0; c < ncols; ++c) {
            // Compared in upper case, so the headings Age and AGE are duplicates.
            std::string name = upper(heads[c]);
            const std::string column = " (column " + std::to_string(c + 1);
            std::string item;
            if (name.size() > 8)
                item = heads[c] + column + ", longer than the 8 characters a variable name may have)";
            else if (!valid_variable_name(name))
                item = (heads[c].empty() ? std::string("(empty name)") : heads[c]) + column + ")";
            else if (!seen.insert(name).second)
                item = heads[c] + column + ", a duplicate)";
            if (!item.empty()) bad += (bad.empty() ? "" : ", ") + item;
        }
        if (!bad.empty()) {
            report(108, 1, 3, csv_path + ": " + bad);
            return false;
        }
    }

    // The rows, read on the threads the session allows.
    std::int64_t ncases = 0;
    std::vector<std::vector<double>> cols;
    if (!csv::read_csv_rows(f, p, csv_path, heads, info, have_dict, dict, ncases, cols)) return false;

    // Without a creation date from the dictionary, the CSV file's modification time stands in, in
    // local time.
    if (dict.created_date.empty()) stamp(f.mtime(), false, dict.created_date, dict.created_time);
    // out is touched only after everything has succeeded, so a failed read leaves the caller's
    // table as it was.
    out.dict = std::move(dict);
    out.ncases = ncases;
    out.columns = std::move(cols);
    return true;
}

// --- writing a data file ---------------------------------------------------------

std::string csv_text(const DataTable& table) {
    // With no file the Sink never flushes, so the whole text is still in its buffer and can be
    // moved out.
    Sink s(nullptr);
    write_csv(table, s);
    return std::move(s.text());
}

// Message 102 means the file could not be created, 110 that writing or committing it failed. The
// text is not expected under path until commit succeeds.
bool write_file_atomically(const std::string& path, std::string_view text) {
    AtomicFile f;
    if (!f.create(path)) {
        report(102, 1, 3, path);
        return false;
    }
    if (!f.write(text) || !f.commit()) {
        report(110, 1, 3, path);
        return false;
    }
    return true;
}

bool write_data_file(const std::string& csv_path, const DataTable& table, const std::string& weight_name,
                     const std::string& dict_path_in) {
    const std::string dict_path = dict_path_in.empty() ? csv_path + ".dict" : dict_path_in;
    // Each file goes to a temporary file first; both are renamed into place
    // only when both were written.  An early return (or an exception) leaves
    // the temporaries to the destructors, which remove them.
    AtomicFile csv, dic;
    if (!csv.create(csv_path)) {
        report(102, 1, 3, csv_path);
        return false;
    }
    // finish comes before the dictionary is even created, so a failure of the larger file ends the
    // work early with neither target replaced.
    if (!write_csv_file(table, csv) || !csv.finish()) {
        report(110, 1, 3, csv_path);
        return false;
    }
    if (!dic.create(dict_path)) {
        report(102, 1, 3, dict_path);
        return false;
    }
    {
        Sink s(&dic);
        s.put(dictionary_text(table.dict, weight_name));
        // The Sink must be flushed before finish, or the part of the dictionary still in its
        // buffer would be lost.
        if (!s.flush() || !dic.finish()) {
            report(110, 1, 3, dict_path);
            return false;
        }
    }
    if (!commit_pair(csv, dic)) {
        report(110, 1, 3, csv.ok() ? dict_path : csv_path);
        return false;
    }
    return true;
}

}  // namespace quav
