/*
 * Prints wide tables as a run of column blocks, each under its own header, with a pager deciding
 * where titles go. Lines are shown first and reported to reserve afterwards; a true answer makes
 * the header come out again before the next row. need is asked before a block or a title, while
 * nothing of it has been printed yet.
 */
#include "support/table.h"

#include "host/blocks.h"
#include "host/listing.h"

namespace quav {

Pager titled_pager(void (*title)()) {
    Pager p;
    p.reserve = [title](std::int32_t n) {
        LINECT(n);
        if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) {
            title();
            return true;
        }
        return false;
    };
    p.need = [title](std::int32_t n) {
        if (CMNGLB.GLBLNLFT < n) title();
    };
    return p;
}

void print_column_blocks(const ColumnBlocks& t, const Pager& pager) {
    const std::int32_t per_block = t.per_block < 1 ? 1 : t.per_block;
    for (std::int32_t first = 1; first <= t.columns; first += per_block) {
        // Ten columns at four per block give 1-4, 5-8 and 9-10.
        const std::int32_t last = first + per_block - 1 < t.columns ? first + per_block - 1 : t.columns;
        PrintLine header;
        if (t.header) t.header(header, first, last);
        auto show_header = [&]() {
            header.show(2, t.width);
            empty_line();
            return pager.reserve(3);
        };
        pager.need(4);
        bool repeat_header = show_header();
        for (std::int32_t i = t.lower_triangle ? first : 1; i <= t.rows; ++i) {
            // The repeat waits until another row follows, so a page turn after the last row leaves
            // no header without rows.
            if (repeat_header) repeat_header = show_header();
            PrintLine row;
            t.row(row, i, first, last);
            row.show(1, t.width);
            repeat_header = pager.reserve(1);
            if (t.break_after && t.break_after(i)) {
                empty_line();
                if (pager.reserve(1)) repeat_header = true;
            }
        }
        empty_line();
        pager.reserve(1);
    }
}

void print_table_title(std::string_view title, std::int32_t width, const Pager& pager) {
    pager.need(8);
    PrintLine t;
    t.put(1, title);
    t.show(3, width);
    empty_line();
    pager.reserve(4);
}

}  // namespace quav
