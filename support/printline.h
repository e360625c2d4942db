// A print line: 255 blank characters with 1-based columns, filled field by
// field and shown through the listing.  Nothing is ever written outside
// columns 1..255: a field that would not fit is left out.
//
//   quav::PrintLine row;
//   row.name(1, names, i);            // 8-character name slot i from column 1
//   row.real(11, x, 8, 5);            // ENCDCC in columns 11..18
//   row.show(1, width);               // DSPLST(1, 1, text, width)
#pragma once

#include <cstdint>
#include <string_view>

namespace quav {

struct PrintLine {
    static constexpr std::int32_t kMaxWidth = 255;

    char text[kMaxWidth + 1];
    PrintLine() {
        for (char& c : text) c = ' ';
    }
    // The text from column col (what falls outside 1..255 is dropped).
    void put(std::int32_t col, std::string_view s);
    // ENCDCC (threshold 0.0, or the given one) / ENCDIC in columns
    // col..col + width - 1; left out when the field does not fit.
    void real(std::int32_t col, double x, std::int32_t width, std::int32_t decimals, double threshold = 0.0);
    // ENCDCC in a field whose left neighbour belongs to the number's own
    // token, an opening bracket or the separator of a pair ("(66.0%)",
    // "(-1.00000, .50000)"): the number may fill the field.
    void real_in_brackets(std::int32_t col, double x, std::int32_t width, std::int32_t decimals);
    void integer(std::int32_t col, std::int64_t v, std::int32_t width);
    // Slot i (1-based) of an array of 8-character names, as is, from col.
    void name(std::int32_t col, const char* names, std::int32_t i);
    // Slot i without its trailing blanks, right-justified to end in end_col.
    void name_right(std::int32_t end_col, const char* names, std::int32_t i);
    // DSPLST (1, spacing, text, length), length at most 255.
    void show(std::int32_t spacing, std::int32_t length) const;
};

// DSPLST (1, 1, " ", 0): an empty line; DSPLST (1, 1, " ", 1): a line of one blank.
void empty_line();
void blank_line();

}  // namespace quav
