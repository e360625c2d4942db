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
// Layout of one block, line by line:
//   need(4) (a new page when fewer than 4 lines are left);
//   the header (spacing 2: a blank line before it), an empty line, reserve(3);
//   each row (spacing 1), reserve(1); after a row for which break_after says
//   so, an empty line and reserve(1);
//   an empty line and reserve(1) to close the block.
// Whenever reserve() reports a new page, the header is shown again before the
// next row.  With lower_triangle the rows of a block start at its first
// column (a symmetric matrix printed as its lower triangle); the row callback
// then prints only the columns up to its own row.
//
// The pager is the procedure's: reserve(n) counts n lines (LINECT) and says
// whether that began a new page, on which it has printed its page title;
// need(n) begins a new page when fewer than n lines are left.
// titled_pager(title) builds that pair around the procedure's title routine.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/printline.h"

namespace quav {

struct Pager {
    std::function<bool(std::int32_t)> reserve;
    std::function<void(std::int32_t)> need;
};

// reserve(n): LINECT(n); when that began a page, title() and true.
// need(n): title() when fewer than n lines are left on the page.
Pager titled_pager(void (*title)());

struct ColumnBlocks {
    std::int32_t rows = 0;       // rows 1..rows
    std::int32_t columns = 0;    // columns 1..columns
    std::int32_t per_block = 1;  // columns per block (at least 1)
    std::int32_t width = 72;     // characters shown of every line
    bool lower_triangle = false;
    // The header line of columns first..last.
    std::function<void(PrintLine&, std::int32_t first, std::int32_t last)> header;
    // Row i (1..rows) with columns first..last.
    std::function<void(PrintLine&, std::int32_t i, std::int32_t first, std::int32_t last)> row;
    // An empty line after row i (groups of rows); none when not set.
    std::function<bool(std::int32_t i)> break_after;
};

void print_column_blocks(const ColumnBlocks& table, const Pager& pager);

// A table title: need(8), the title (spacing 3: two blank lines before it),
// an empty line, reserve(4).
void print_table_title(std::string_view title, std::int32_t width, const Pager& pager);

}  // namespace quav
