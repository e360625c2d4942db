// The paged, column-blocked table printer: a matrix too wide for one line is
// printed as blocks of columns, one after the other, each block with a header
// line naming its columns; when a page break falls inside a block, the block's
// header is printed again at the top of the new page.
//
// How to use it (the FACTOR printers in factor/print.cpp and factor/repr.cpp
// are the examples):
//
//   quav::ColumnBlocks t;
//   t.rows = p;  t.columns = m;
//   t.per_block = (width - 8) / 14;              // columns that fit a line
//   t.width = width;                             // the length shown
//   t.header = [&](quav::PrintLine& h, int first, int last) {
//       for (int j = first, k = 1; j <= last; ++j, ++k) h.name_right(14 * k + 8, names, j);
//   };
//   t.row = [&](quav::PrintLine& r, int i, int first, int last) {
//       r.name(1, names, i);
//       for (int j = first, k = 1; j <= last; ++j, ++k) r.real(14 * k - 3, x(i, j), 12, 5);
//   };
//   quav::print_table_title("Factor Matrix:", width, pager);
//   quav::print_column_blocks(t, pager);
//
// Instead of `row`, a row may be given as its label and its cells: `label`
// fills the row's label, `cell` one cell (k: the cell's place in the block,
// 1-based), called for the columns of the block that the shape puts in row i.
//
// The layout numbers (ColumnBlocks::layout) default to the FACTOR layout;
// one block, step by step:
//   1. need(block_need), once, before the block's first header;
//   2. the header: need(header_need + header_need_per_column * columns of
//      the block), the header line (spacing header_spacing), the second
//      header line when there is one (second_header_spacing),
//      blanks_after_header empty lines, reserve(header_reserve);
//   3. each row of the shape, leaving out those has_row refuses (a block
//      left with none is not printed at all):
//      poll(i) (an interrupt poll; after 3a and 3b with poll_after_checks);
//      a. the header again when step 3d began a page (repeat_on_break), or
//         when step 2's own reserve did (repeat_after_header_reserve);
//      b. a row check: when fewer than row_room lines are left (not before
//         the block's first row unless row_room_first, nor before a row
//         that continues the one before it), before_break() (a footnote at
//         the foot of the page), reserve(0) (a new page) and the header
//         again;
//      c. when break_before says so (not before the block's first row): an
//         empty line;
//      d. the row (spacing 1), reserve(row_reserve);
//      e. when break_after says so: an empty line and reserve(1), which
//         counts for 3a as well;
//      every line of 3c, 3d and 3e is preceded by need(row_need);
//   4. the trailer row, when there is one (need(row_need), the row,
//      reserve(row_reserve));
//   5. the block's end: an empty line and reserve(1) after every block
//      (BlockEnd::kEmptyLine), only between blocks (kBetween), or none.
// With header_by_pager the printer never shows a header again (3a, 3b):
// the pager's page title does it (see RunningHeadings).  A number 0 (need,
// reserve) means: no call.
//
// The pager is the procedure's: reserve(n) counts n lines (LINECT) and says
// whether that began a new page, on which it has printed its page title;
// need(n) begins a new page when fewer than n lines are left.
// titled_pager(title) builds that pair around the procedure's title routine,
// plain_pager() without a title; a Pager left empty does no page control.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/printline.h"

namespace quav {

struct Pager {
    std::function<bool(std::int32_t)> reserve;
    std::function<void(std::int32_t)> need;
};

// reserve(n): LINECT(n); when that began a page, title() and true.
// need(n): title() when fewer than n lines are left on the page.
// Without a title (nullptr), need(n) is LINECT(0) when fewer than n are left.
Pager titled_pager(void (*title)());
// titled_pager(nullptr).
Pager plain_pager();

// Which rows a block holds and which of its columns row i shows:
//   kFull         rows 1..rows, every column of the block;
//   kLower        rows first..rows, columns first..min(i, last) (a symmetric
//                 matrix as its lower triangle, the diagonal included);
//   kLowerStrict  rows first+1..rows, columns first..min(i - 1, last) (the
//                 diagonal left out: columns is rows - 1);
//   kUpper        rows 1..last, columns max(i, first)..last;
//   kUpperStrict  rows 1..last - 1, columns max(i + 1, first)..last; the
//                 first block begins at column 2 (column 1 has no cell).
enum class Shape { kFull, kLower, kLowerStrict, kUpper, kUpperStrict };

enum class BlockEnd { kEmptyLine, kBetween, kNone };

struct BlockLayout {
    std::int32_t block_need = 4;
    std::int32_t header_need = 0;
    std::int32_t header_need_per_column = 0;
    std::int32_t header_spacing = 2;
    std::int32_t second_header_spacing = 2;
    std::int32_t blanks_after_header = 1;
    std::int32_t header_reserve = 3;
    bool header_by_pager = false;
    bool repeat_on_break = true;
    bool repeat_after_header_reserve = true;
    std::int32_t row_room = 0;
    bool row_room_first = true;
    std::int32_t row_need = 0;
    std::int32_t row_reserve = 1;
    BlockEnd end = BlockEnd::kEmptyLine;
    bool poll_after_checks = false;
};

struct ColumnBlocks {
    std::int32_t rows = 0;       // rows 1..rows
    std::int32_t columns = 0;    // columns 1..columns
    std::int32_t per_block = 1;  // columns per block (at least 1)
    std::int32_t width = 72;     // characters shown of every line
    bool lower_triangle = false; // the same as shape kLower
    Shape shape = Shape::kFull;
    BlockLayout layout;
    // The last column of the block that begins at column first, for blocks
    // of different widths (at least first; at most columns); when not set,
    // first + per_block - 1.
    std::function<std::int32_t(std::int32_t first)> block_last;
    // The header line of columns first..last, and an optional second one.
    std::function<void(PrintLine&, std::int32_t first, std::int32_t last)> header;
    std::function<void(PrintLine&, std::int32_t first, std::int32_t last)> second_header;
    // Row i (1..rows) with columns first..last ...
    std::function<void(PrintLine&, std::int32_t i, std::int32_t first, std::int32_t last)> row;
    // ... or, when row is not set, its label and its cells.
    std::function<void(PrintLine&, std::int32_t i)> label;
    std::function<void(PrintLine&, std::int32_t i, std::int32_t j, std::int32_t k)> cell;
    // Called for each row before it is printed (an interrupt poll).
    std::function<void(std::int32_t i)> poll;
    // Rows that have no line (all rows when not set); a block none of whose
    // rows has a line is left out whole.
    std::function<bool(std::int32_t i)> has_row;
    // An empty line before / after row i (groups of rows); none when not set.
    std::function<bool(std::int32_t i)> break_before;
    std::function<bool(std::int32_t i)> break_after;
    // Rows that continue the row before them (a further line of one entry):
    // no row check (row_room) before them, so a page full there brings no
    // header; none when not set.
    std::function<bool(std::int32_t i)> continues;
    // A last row of each block (a "(Constant)" row below the variables).
    std::function<void(PrintLine&, std::int32_t first, std::int32_t last)> trailer;
    // Printed when the row check (row_room) is about to begin a new page.
    std::function<void()> before_break;
};

void print_column_blocks(const ColumnBlocks& table, const Pager& pager);

// The columns of the block first..last that row i of the shape shows
// (from > to when none).
struct ColumnRange {
    std::int32_t from;
    std::int32_t to;
};
ColumnRange row_columns(Shape shape, std::int32_t i, std::int32_t first, std::int32_t last);

// A table title: need(8), the title (spacing 3: two blank lines before it),
// an empty line, reserve(4).
void print_table_title(std::string_view title, std::int32_t width, const Pager& pager);

// Headings that a table carries onto every page it runs onto, kept in the
// procedure's data block: heading h (0..count-1) is the text at
// text + h * stride of length[h] characters (none when 0 or less); the last
// heading is the table's column header.  The page title shows them again
// with show_running_headings; the first `marked` headings get the mark
// (" (Cont.)") the first time they are shown again, written at
// min(length, mark_at_most).
struct RunningHeadings {
    enum class Room {
        kCheckBefore,  // DSPLCK(1, 2) before each heading, DSPLCK(1, 1) before the blank line
        kCountAfter,   // LINECT(2) after each heading, LINECT(1) after the blank line
    };
    char* text = nullptr;
    std::int32_t stride = 256;
    std::int32_t* length = nullptr;
    bool* continued = nullptr;  // `marked` flags: heading h already carries the mark
    std::int32_t count = 4;
    std::int32_t marked = 2;
    std::string_view mark = " (Cont.)";
    std::int32_t mark_at_most = 247;
    Room room = Room::kCheckBefore;
};

// Headings from..count-1 that have a text, each after a blank line (and
// marked, as above), then a blank line when the column header has a text.
void show_running_headings(const RunningHeadings& headings, std::int32_t from = 0);

}  // namespace quav
