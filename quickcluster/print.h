// The listing conventions of QUICK CLUSTER shared by its printers: lines
// built from the left and printed with the page check, the table starts and
// ends, the rule, the column heading (heading 2) and the pager.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/linebuilder.h"
#include "support/table.h"

namespace kme {

// The length of a listing line built from the left (255 characters).
constexpr std::int32_t kLineLength = 256;
// Prints a line (PRTSTR, its built length) and makes the page check with
// lines.
void print_line(const quav::BuiltLine<kLineLength>& line, std::int32_t lines = 1);

// The start of a table: the title becomes heading 1 and is printed (or a new
// page begins when fewer than need lines are left).
void start_table(std::string_view title, std::int32_t need = 7);
// The start and end of a table printed by the column-block printer (which
// shows the column headers itself): heading 1 without its blank line after,
// and the rule without its blank line before.
void start_block_table(std::string_view title);
void end_block_table();
// The rule line itself.
void rule_line();

// Heading 2 begun, appended to, and printed with a blank line after it.
void head2_begin();
void head2_text(std::string_view text);
void head2_blanks(std::int32_t n);
void head2_int(std::int64_t i, std::int32_t width);
void head2_print();

// The pager of the shared column-block printer: a line reservation that
// begins a page prints the title (with the pending table title).
const quav::Pager& kme_pager();

}  // namespace kme
