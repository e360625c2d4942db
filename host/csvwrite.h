// The CSV text of rows, as a data file holds them (host/datafile.h): a number
// in the shortest form that reads back to the same 64-bit real (-0 as 0, the
// system-missing value as an empty field); a string without its trailing
// blanks, quoted when it holds a comma, a quote or a line break or begins
// with a blank (a quote inside doubled).  A position marked as holding 32-bit
// reals has its values written in the shortest form that reads back to the
// same 32-bit real: "821.7145" for the 32-bit real nearest to 821.7145,
// where its 64-bit widening would be "821.7144775390625".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dictionary.h"

namespace quav {

// The text of a block of rows: the characters are bytes[0 .. size).  The
// buffer is kept when the text is emptied (size = 0) for the next block.
struct RowText {
    std::vector<char> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
};

// The writer of many rows of one dictionary.
class CsvRowWriter {
public:
    explicit CsvRowWriter(const Dictionary& dict);
    CsvRowWriter() = default;

    // Positions first .. first + count - 1 (1-based) hold 32-bit reals.  A
    // value there that is not a 32-bit real is written as any other.
    void set_single(std::int32_t first, std::int32_t count);
    // Appends the text of one row (values: one per position of the
    // dictionary; a string's cells hold 8 characters each) and a line end.
    void append(const double* values, std::string& out) { append_row(values, out, scratch_); }
    // Appends the text of nrows rows (their values one row after the other),
    // blocks of rows formatted on up to threads threads (host/threads.h):
    // the text of append() row by row.
    void append_rows(const double* values, std::size_t nrows, std::string& out, int threads);
    // The same text in blocks made on up to threads threads, each block's
    // text given to deliver (on the calling thread, in order) as soon as it
    // is made, while the blocks after it are being made.  blocks holds the
    // buffers (kept for the next call).  False when deliver returned false
    // (nothing is delivered after that).
    bool make_rows(const double* values, std::size_t nrows, std::vector<RowText>& blocks, int threads,
                   const std::function<bool(std::string_view)>& deliver) const;

private:
    // The row's text is made in scratch (room for the longest row) and
    // appended to out at once.
    void append_row(const double* values, std::string& out, std::vector<char>& scratch) const;
    // Writes the row's text at p (room for longest_ characters); returns its end.
    char* write_row(const double* values, char* p) const;
    // Appends the text of rows [first, last) to block.
    void block_rows(const double* values, std::size_t first, std::size_t last, RowText& block) const;

    struct Column {
        std::int32_t position = 0;  // 0-based first position
        std::int32_t width = 0;     // 0 numeric, else the string's width
        bool single = false;
    };
    std::vector<Column> columns_;
    std::size_t positions_ = 0;
    std::size_t longest_ = 1;  // the most characters of a row's text
    std::vector<char> scratch_;
};

// Shortest text of a 32-bit real that reads back to it ("0.1", "1e-05"); -0
// as "0".  A reader reads it as a 64-bit real (parse_number) and narrows
// that to 32 bits; the two rounding steps give back the same 32-bit real for
// every finite value (checked for all of them) but +-7.038531e-26, which are
// written in the shortest form of their 64-bit widening instead.  Returns
// the number of characters written into buf (at least 32 bytes).
int format_single(float x, char* buf);

}  // namespace quav
