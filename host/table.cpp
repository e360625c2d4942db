/*
 * Prints a table too wide for the page as successive blocks of columns, repeating headings when a
 * page break falls inside a block. print_column_blocks() cuts the columns into ranges, and
 * print_block() prints the header and the rows that the shape leaves in each range, taking its
 * text from the callbacks in ColumnBlocks. Page control goes through a Pager: need asks for room
 * before printing, reserve accounts for lines and tells whether a new page began. That answer
 * decides whether the header is printed again. The title and running-heading printers use the same
 * listing line counter.
 */
#include "host/table.h"

#include <cstring>

#include "host/blocks.h"
#include "host/listing.h"

namespace quav {

Pager titled_pager(void (*title)()) {
    Pager p;
    p.reserve = [title](std::int32_t n) {
        LINECT(n);
        // As many lines left as the page holds means that LINECT has just begun a page; the title
        // goes on it, and true tells the caller that its own header may need repeating.
        if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) {
            if (title) title();
            return true;
        }
        return false;
    };
    p.need = [title](std::int32_t n) {
        if (CMNGLB.GLBLNLFT >= n) return;
        if (title) title();
        else LINECT(0);
    };
    return p;
}

Pager plain_pager() { return titled_pager(nullptr); }

ColumnRange row_columns(Shape shape, std::int32_t i, std::int32_t first, std::int32_t last) {
    switch (shape) {
        case Shape::kLower: return {first, i < last ? i : last};
        // In row 1 of a block starting at column 1 this gives 1..0, an empty range, so the cell
        // loop does not run and just the label is printed.
        case Shape::kLowerStrict: return {first, i - 1 < last ? i - 1 : last};
        case Shape::kUpper: return {i > first ? i : first, last};
        case Shape::kUpperStrict: return {i + 1 > first ? i + 1 : first, last};
        case Shape::kFull: break;
    }
    return {first, last};
}

namespace {

// The rows of the block first..last that the shape holds.
ColumnRange block_rows(Shape shape, std::int32_t rows, std::int32_t first, std::int32_t last) {
    switch (shape) {
        case Shape::kLower: return {first, rows};
        // With 10 rows and the block 4..6, a strict lower triangle has its first cell in row 5, so
        // rows 5..10 remain; the strict upper one keeps rows 1..5.
        case Shape::kLowerStrict: return {first + 1, rows};
        case Shape::kUpper: return {1, last < rows ? last : rows};
        case Shape::kUpperStrict: return {1, last - 1 < rows ? last - 1 : rows};
        case Shape::kFull: break;
    }
    return {1, rows};
}

// The pager's calls, a number 0 or an empty function being no call.
struct Paging {
    const Pager& pager;
    bool reserve(std::int32_t n) const { return n > 0 && pager.reserve && pager.reserve(n); }
    void need(std::int32_t n) const {
        if (n > 0 && pager.need) pager.need(n);
    }
    void new_page() const {
        // Goes around the n > 0 test in reserve(), because here the 0 is itself the request for a
        // new page.
        if (pager.reserve) pager.reserve(0);
    }
};

void print_block(const ColumnBlocks& t, const Paging& page, Shape shape, std::int32_t first, std::int32_t last,
                 bool last_block) {
    const BlockLayout& lay = t.layout;
    const ColumnRange rows = block_rows(shape, t.rows, first, last);
    if (t.has_row) {
        // A block whose rows are all left out is not printed at all.
        bool any = false;
        for (std::int32_t i = rows.from; i <= rows.to && !any; ++i) any = t.has_row(i);
        if (!any) return;
    }
    PrintLine header;
    if (t.header) t.header(header, first, last);
    PrintLine second;
    if (t.second_header) t.second_header(second, first, last);
    auto show_header = [&]() {
        page.need(lay.header_need + lay.header_need_per_column * (last - first + 1));
        header.show(lay.header_spacing, t.width);
        if (t.second_header) second.show(lay.second_header_spacing, t.width);
        for (std::int32_t k = 0; k < lay.blanks_after_header; ++k) empty_line();
        return page.reserve(lay.header_reserve);
    };
    auto show_line = [&](const PrintLine& line) {
        page.need(lay.row_need);
        line.show(1, t.width);
    };
    auto empty = [&]() {
        page.need(lay.row_need);
        empty_line();
    };

    page.need(lay.block_need);
    bool repeat = show_header() && lay.repeat_after_header_reserve && !lay.header_by_pager;
    bool first_row = true;
    for (std::int32_t i = rows.from; i <= rows.to; ++i) {
        if (t.has_row && !t.has_row(i)) continue;
        // Polled once per printed row, either here or after the page checks below, as the layout
        // chooses; rows dropped by has_row are not polled.
        if (t.poll && !lay.poll_after_checks) t.poll(i);
        // The repeat waits until another row is about to be printed, so a page that breaks after
        // the last row gets no header without rows.
        if (repeat) {
            show_header();
            repeat = false;
        } else if (lay.row_room > 0 && (lay.row_room_first || !first_row) && !(t.continues && t.continues(i)) &&
                   DSPLRM(1) < lay.row_room) {
            // before_break runs while the old page is still current, so what it prints closes that
            // page. A row that continues the previous one never gets here and stays with it.
            if (t.before_break) t.before_break();
            page.new_page();
            if (!lay.header_by_pager) show_header();
        }
        if (t.poll && lay.poll_after_checks) t.poll(i);
        if (!first_row && t.break_before && t.break_before(i)) empty();
        PrintLine row;
        if (t.row) {
            t.row(row, i, first, last);
        } else {
            if (t.label) t.label(row, i);
            const ColumnRange cols = row_columns(shape, i, first, last);
            // j is the table column and k its position in the block. In block 4..6 of an upper
            // triangle, row 5 starts at j = 5, k = 2, which keeps cells under their headings.
            if (t.cell)
                for (std::int32_t j = cols.from, k = cols.from - first + 1; j <= cols.to; ++j, ++k) t.cell(row, i, j, k);
        }
        show_line(row);
        // reserve stands first in the condition because its lines must be counted even when the
        // layout never repeats headers.
        repeat = page.reserve(lay.row_reserve) && lay.repeat_on_break && !lay.header_by_pager;
        if (t.break_after && t.break_after(i)) {
            empty();
            if (page.reserve(1) && lay.repeat_on_break && !lay.header_by_pager) repeat = true;
        }
        first_row = false;
    }
    if (t.trailer) {
        PrintLine row;
        t.trailer(row, first, last);
        show_line(row);
        page.reserve(lay.row_reserve);
    }
    if (lay.end == BlockEnd::kEmptyLine || (lay.end == BlockEnd::kBetween && !last_block)) {
        empty_line();
        page.reserve(1);
    }
}

}  // namespace

void print_column_blocks(const ColumnBlocks& t, const Pager& pager) {
    const Paging page{pager};
    // lower_triangle takes precedence over whatever shape says.
    const Shape shape = t.lower_triangle ? Shape::kLower : t.shape;
    const std::int32_t per_block = t.per_block < 1 ? 1 : t.per_block;
    // A strict upper triangle has no cell in column 1.
    for (std::int32_t first = shape == Shape::kUpperStrict ? 2 : 1; first <= t.columns;) {
        std::int32_t last = t.block_last ? t.block_last(first) : first + per_block - 1;
        // Keeps at least one column in a block even if block_last returns less than first;
        // otherwise first would not advance and the loop might not end. Ten columns, four per
        // block, give 1..4, 5..8 and 9..10.
        if (last < first) last = first;
        if (last > t.columns) last = t.columns;
        print_block(t, page, shape, first, last, last == t.columns);
        first = last + 1;
    }
}

void print_table_title(std::string_view title, std::int32_t width, const Pager& pager) {
    const Paging page{pager};
    page.need(8);
    PrintLine t;
    t.put(1, title);
    t.show(3, width);
    empty_line();
    page.reserve(4);
}

void show_running_headings(const RunningHeadings& h, std::int32_t from) {
    const bool before = h.room == RunningHeadings::Room::kCheckBefore;
    auto text = [&](std::int32_t k) { return h.text + static_cast<std::ptrdiff_t>(k) * h.stride; };
    for (std::int32_t k = from < 0 ? 0 : from; k < h.count; ++k) {
        if (h.length[k] <= 0) continue;
        // The two modes account for the same lines at different times: DSPLCK before printing, or
        // LINECT after it.
        if (before) DSPLCK(1, 2);
        PRTBLK(1);
        PRTSTR(text(k), h.length[k]);
        if (!before) LINECT(2);
        // The mark is added after the heading has been printed, so the first showing is without it
        // and later ones carry it; the flag stops it being added twice.
        if (k < h.marked && h.continued && !h.continued[k]) {
            h.continued[k] = true;
            // A heading of 30 characters with mark_at_most 20 is overwritten from offset 20; one
            // of 12 gets the mark at its end. The stride must leave room for the mark after that
            // offset.
            const std::int32_t at = h.length[k] < h.mark_at_most ? h.length[k] : h.mark_at_most;
            std::memcpy(text(k) + at, h.mark.data(), h.mark.size());
            h.length[k] = at + static_cast<std::int32_t>(h.mark.size());
        }
    }
    // The closing blank line depends on the last heading alone: if that one is empty, none is
    // printed even when earlier headings were.
    if (h.count > 0 && h.length[h.count - 1] > 0) {
        if (before) DSPLCK(1, 1);
        PRTBLK(1);
        if (!before) LINECT(1);
    }
}

}  // namespace quav
