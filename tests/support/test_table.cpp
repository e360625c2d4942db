// The column-block table printer: blocks of columns, the lower triangle, row
// groups, and the header repeated after a page break inside a block; then
// each layout hook on its own, with the exact lines it must print, and the
// running headings of a page title.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "support/table.h"

namespace {

// Counts the calls of page_title, that is the new pages a table began with its title.
// title_and_heading does not count here.
int g_titles = 0;
void page_title() {
    ++g_titles;
    // The page heading comes first, then the title as the first line of text on the new page.
    DPHEAD();
    DSPLST(1, 1, "TITLE", 5);
    LINECT(1);
}
// A page title that repeats a table's heading itself (two lines, no LINECT).
void title_and_heading() {
    DPHEAD();
    DSPLST(1, 1, "TITLE", 5);
    DSPLST(1, 1, "CONT", 4);
}

// Page length, lines left and output are shared state of the listing, so each test starts from
// reset blocks and its own stream.
struct TableFixture : ::testing::Test {
    std::ostringstream out;
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&out);
        quav::listing_reset();
        quav::listing_begin_command();
        g_titles = 0;
    }
    void TearDown() override {
        quav::listing_set_output(nullptr);
        quav::reset_blocks_for_session();
        quav::listing_reset();
    }
    // Form feeds are dropped here, so a page break shows up as an empty line at most. Use
    // page_lines where the place of the break matters.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\f' || l.back() == '\r')) l.pop_back();
            // A form feed in front of text is removed as well, so that a line compares equal
            // wherever it stands on the page.
            if (!l.empty() && l.front() == '\f') l.erase(0, 1);
            v.push_back(l);
        }
        return v;
    }
    // A rows x cols table whose cell (i, j) prints as "i.j", 3 columns a block.
    static quav::ColumnBlocks table(int rows, int cols) {
        quav::ColumnBlocks t;
        t.rows = rows;
        t.columns = cols;
        t.per_block = 3;
        t.width = 40;
        // j is the table's column and k its place in the block, from 1. Cells go by k: column 4,
        // the first of block 2, prints at column 7 just as column 1 does in block 1.
        t.header = [](quav::PrintLine& h, int first, int last) {
            for (int j = first, k = 1; j <= last; ++j, ++k) h.put(6 * k + 1, "C" + std::to_string(j));
        };
        // This callback prints the whole range it is given, so a test of a triangle must replace
        // it or use the label and cell callbacks.
        t.row = [](quav::PrintLine& r, int i, int first, int last) {
            r.put(1, "R" + std::to_string(i));
            for (int j = first, k = 1; j <= last; ++j, ++k) r.put(6 * k + 1, std::to_string(i) + "." + std::to_string(j));
        };
        return t;
    }
    // The lines with their trailing blanks dropped and each page break shown
    // as "<FF>".
    std::vector<std::string> page_lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
            // Only a line that holds nothing but the form feed becomes "<FF>"; one in front of
            // text would stay and make the comparison fail.
            v.push_back(l == "\f" ? "<FF>" : l);
        }
        return v;
    }
    static int count(const std::vector<std::string>& v, const std::string& s) {
        int n = 0;
        for (const auto& l : v) n += l == s;
        return n;
    }
};

TEST_F(TableFixture, BlocksOfColumnsEachWithItsHeader) {
    // The page is long enough that no break occurs, so the pager has no reason to print a title
    // and g_titles stays 0.
    CMNGLB.GLBPGLEN = 1000;
    quav::print_column_blocks(table(2, 4), quav::titled_pager(&page_title));
    // Four columns at 3 a block give blocks 1 to 3 and 4 alone. Of the two empty lines between
    // them, one ends the first block and one stands above the next header.
    const std::vector<std::string> expect = {"",      "      C1    C2    C3", "", "R1    1.1   1.2   1.3",
                                             "R2    2.1   2.2   2.3", "", "", "      C4", "", "R1    1.4",
                                             "R2    2.4", ""};
    EXPECT_EQ(lines(), expect);
    EXPECT_EQ(g_titles, 0);
}

TEST_F(TableFixture, LowerTriangleAndGroupBreaks) {
    CMNGLB.GLBPGLEN = 1000;
    quav::ColumnBlocks t = table(4, 4);
    // The flag leaves out the rows of a block that have no cell in it: rows 1 to 3 do not reach
    // column 4. Cutting a row at the diagonal is left to the row callback.
    t.lower_triangle = true;
    t.row = [](quav::PrintLine& r, int i, int first, int last) {
        r.put(1, "R" + std::to_string(i));
        // The row ends at the block's last column or at the diagonal, whichever comes first: row 2
        // of the block 1 to 3 prints two cells.
        for (int j = first, k = 1; j <= (last < i ? last : i); ++j, ++k) r.put(6 * k + 1, "x");
    };
    t.break_after = [](int i) { return i == 2; };
    quav::print_column_blocks(t, quav::titled_pager(&page_title));
    const auto v = lines();
    // Block 2 (column 4) starts at row 4.
    const std::vector<std::string> tail = {"      C4", "", "R4    x", ""};
    // The next check steps back 4 lines from the end, which needs at least that many.
    ASSERT_GE(v.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(v.end() - 4, v.end()), tail);
    EXPECT_EQ(count(v, "R2    x     x"), 1);
    // The break after row 2 stands in the first block only (the second has no row 2).
    EXPECT_EQ(v[4], "R2    x     x");
    EXPECT_EQ(v[5], "");
}

TEST_F(TableFixture, HeaderRepeatedAfterAPageBreakInsideABlock) {
    CMNGLB.GLBPGLEN = 12;
    // The reset must follow the change of page length, or the first page would still count with
    // the old one.
    quav::listing_reset();
    quav::print_column_blocks(table(20, 2), quav::titled_pager(&page_title));
    const auto v = lines();
    EXPECT_GE(g_titles, 2);
    // Every page carries the title and then the header before any row.
    EXPECT_EQ(count(v, "TITLE"), g_titles);
    // The first page has a header but no title, hence one header more than titles.
    EXPECT_EQ(count(v, "      C1    C2"), g_titles + 1);
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
        if (v[k] == "TITLE") {
            // Empty lines between title and header are allowed; the first line with text must be
            // the header.
            std::size_t h = k + 1;
            while (h < v.size() && v[h].empty()) ++h;
            ASSERT_LT(h, v.size());
            EXPECT_EQ(v[h], "      C1    C2") << "page after line " << k;
        }
    // The last row is there exactly once, so the breaks neither dropped nor doubled it.
    EXPECT_EQ(count(v, "R20   20.1  20.2"), 1);
}

// ---------------------------------------------------------------------------
// The layout hooks, one case each: the table of table(rows, cols) (3 columns
// a block unless the case says otherwise), the page length, the lines already
// on the page, the pager and the exact lines printed.

enum class PagerKind { kTitled, kTitleAndHeading, kPlain, kNone };

// set changes the standard table before printing and may be null for the defaults. lines_before is
// the number of "x" lines that use up the page first, so with a page of 8 and 5 of them, 3 lines
// are left.
struct HookCase {
    const char* what;
    int rows, cols;
    std::function<void(quav::ColumnBlocks&)> set;
    int page_length;
    int lines_before;
    PagerKind pager;
    std::vector<std::string> expect;
};

const std::string H12 = "      C1    C2";

// The label and cell callbacks in place of the row callback.
void label_and_cells(quav::ColumnBlocks& t) {
    // The row callback is cleared so that the printer builds each row from the label and the cells
    // and applies the shape itself.
    t.row = nullptr;
    t.label = [](quav::PrintLine& r, int i) { r.put(1, "R" + std::to_string(i)); };
    // k stays the place in the block even when earlier cells are missing: 2.2 in an upper triangle
    // prints at column 13, under C2, and not at 7.
    t.cell = [](quav::PrintLine& r, int i, int j, int k) { r.put(6 * k + 1, std::to_string(i) + "." + std::to_string(j)); };
}

// The layout of a table whose page title shows its column header again, with
// a row check before every row.
void header_by_pager(quav::ColumnBlocks& t) {
    quav::BlockLayout& l = t.layout;
    l.block_need = 0;
    // Spacing 1 puts the header on the very next line, without the empty line above it that the
    // other cases show.
    l.header_spacing = 1;
    l.header_reserve = 2;
    l.header_by_pager = true;
    // With a page of 8, header and empty line leave 6. Row 4 finds 3 lines left and prints; row 5
    // finds 2 and begins a new page. The 2 lines kept free give the footnote its place.
    l.row_room = 3;
    l.end = quav::BlockEnd::kBetween;
}

// The layout of a table that checks the room before every line and counts
// none afterwards.
void room_before_lines(quav::ColumnBlocks& t) {
    quav::BlockLayout& l = t.layout;
    l.block_need = 0;
    // Three lines are the empty line, the header and the empty line below it.
    l.header_need = 3;
    l.header_reserve = 0;
    l.row_room = 1;
    // The row check brings the header again on a new page. Right below a header it is skipped, and
    // row_need alone decides on the page.
    l.row_room_first = false;
    l.row_need = 1;
    l.row_reserve = 0;
    l.end = quav::BlockEnd::kNone;
}

// Cases that share a page of 8 lines are easiest to read by counting: an empty line, the header
// and another empty line take 3, so 5 rows fit. In the case of different widths the second block
// asks for column 9 and ends at 5, the table's last.
const std::vector<HookCase> kHookCases = {
    {"lower triangle without the diagonal, label and cells, an empty line between blocks only", 4, 3,
     [](quav::ColumnBlocks& t) {
         // Row 1 has no cell below the diagonal and gets no line. The second block holds column 3
         // alone, which only row 4 reaches. With kBetween no empty line follows the last block.
         label_and_cells(t);
         t.per_block = 2;
         t.shape = quav::Shape::kLowerStrict;
         t.layout.end = quav::BlockEnd::kBetween;
     },
     1000, 0, PagerKind::kTitled,
     {"", H12, "", "R2    2.1", "R3    3.1   3.2", "R4    4.1   4.2", "", "", "      C3", "", "R4    4.3"}},
    {"upper triangle with the diagonal, no end line", 3, 3,
     [](quav::ColumnBlocks& t) {
         // A row belongs to a block when its number is not above the block's last column: rows 1
         // and 2 for columns 1 to 2, then rows 1 to 3 for column 3.
         label_and_cells(t);
         t.per_block = 2;
         t.shape = quav::Shape::kUpper;
         t.layout.end = quav::BlockEnd::kNone;
     },
     1000, 0, PagerKind::kTitled,
     {"", H12, "", "R1    1.1   1.2", "R2          2.2", "", "      C3", "", "R1    1.3", "R2    2.3", "R3    3.3"}},
    {"upper triangle without the diagonal: the blocks begin at column 2", 3, 3,
     [](quav::ColumnBlocks& t) {
         // Column 1 has no cell above the diagonal, so columns 2 and 3 make one block instead of
         // two blocks split after column 2. Row 3 has no cell and no line.
         label_and_cells(t);
         t.per_block = 2;
         t.shape = quav::Shape::kUpperStrict;
         t.layout.end = quav::BlockEnd::kNone;
     },
     1000, 0, PagerKind::kTitled, {"", "      C2    C3", "", "R1    1.2   1.3", "R2          2.3"}},
    {"a second header line, two empty lines after the header", 2, 2,
     [](quav::ColumnBlocks& t) {
         // Spacing 1 puts "SUB" directly below the column header; both empty lines come after it.
         t.second_header = [](quav::PrintLine& h, int, int) { h.put(1, "SUB"); };
         t.layout.second_header_spacing = 1;
         t.layout.blanks_after_header = 2;
         t.layout.end = quav::BlockEnd::kNone;
     },
     1000, 0, PagerKind::kTitled, {"", H12, "SUB", "", "", "R1    1.1   1.2", "R2    2.1   2.2"}},
    {"a trailer row below each block", 2, 4,
     [](quav::ColumnBlocks& t) {
         // The trailer gets the column range of its block and prints before the block's end line.
         t.trailer = [](quav::PrintLine& r, int first, int last) {
             r.put(1, "TOT");
             for (int j = first, k = 1; j <= last; ++j, ++k) r.put(6 * k + 1, "+" + std::to_string(j));
         };
     },
     1000, 0, PagerKind::kTitled,
     {"", "      C1    C2    C3", "", "R1    1.1   1.2   1.3", "R2    2.1   2.2   2.3", "TOT   +1    +2    +3", "",
      "", "      C4", "", "R1    1.4", "R2    2.4", "TOT   +4", ""}},
    {"rows left out", 4, 2,
     [](quav::ColumnBlocks& t) {
         // The other rows keep their numbers: R3 follows R1.
         t.has_row = [](int i) { return i != 2; };
         t.layout.end = quav::BlockEnd::kNone;
     },
     1000, 0, PagerKind::kTitled, {"", H12, "", "R1    1.1   1.2", "R3    3.1   3.2", "R4    4.1   4.2"}},
    {"a block none of whose rows has a line is left out", 3, 4,
     [](quav::ColumnBlocks& t) {
         // The second block would start at row 3, the one row of the table that reaches column 3,
         // and has_row refuses it. Its header is therefore left out too, not just its rows.
         label_and_cells(t);
         t.per_block = 2;
         t.shape = quav::Shape::kLower;
         t.has_row = [](int i) { return i <= 2; };
     },
     1000, 0, PagerKind::kTitled, {"", H12, "", "R1    1.1", "R2    2.1   2.2", ""}},
    {"an empty line before a row (never before the block's first)", 4, 2,
     [](quav::ColumnBlocks& t) { t.break_before = [](int i) { return i == 1 || i == 3; }; },
     1000, 0, PagerKind::kTitled,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "", "R3    3.1   3.2", "R4    4.1   4.2", ""}},
    {"blocks of different widths", 2, 5,
     [](quav::ColumnBlocks& t) { t.block_last = [](int first) { return first == 1 ? 2 : 9; }; },
     1000, 0, PagerKind::kTitled,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "", "", "      C3    C4    C5", "", "R1    1.3   1.4   1.5",
      "R2    2.3   2.4   2.5", ""}},
    {"the default: the header again after a row's reserve began a page", 6, 2, nullptr, 8, 0, PagerKind::kTitled,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2", "R4    4.1   4.2", "R5    5.1   5.2",
      "<FF>", "TITLE", "", H12, "", "R6    6.1   6.2", ""}},
    {"a row check instead: a new page and the header when fewer than 2 lines are left", 6, 2,
     [](quav::ColumnBlocks& t) {
         t.layout.block_need = 0;
         t.layout.header_need = 4;
         // Both other ways to repeat the header are off, so the one on the second page comes from
         // the row check.
         t.layout.repeat_on_break = false;
         t.layout.repeat_after_header_reserve = false;
         t.layout.row_room = 2;
     },
     8, 0, PagerKind::kTitled,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2", "R4    4.1   4.2", "<FF>", "TITLE", "",
      H12, "", "R5    5.1   5.2", "R6    6.1   6.2", ""}},
    {"the header shown again by the page title, a footnote before the break", 5, 2,
     [](quav::ColumnBlocks& t) {
         // The footnote is printed while the old page is still open, so "NOTE" stands before the
         // form feed. "CONT" comes from the page title; the printer adds no header of its own.
         header_by_pager(t);
         t.before_break = [] { DSPLST(1, 1, "NOTE", 4); };
     },
     8, 0, PagerKind::kTitleAndHeading,
     {H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2", "R4    4.1   4.2", "NOTE", "<FF>", "TITLE",
      "CONT", "R5    5.1   5.2"}},
    {"room checked before every line, none counted after", 6, 2, room_before_lines, 8, 0, PagerKind::kPlain,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2", "R4    4.1   4.2", "R5    5.1   5.2",
      "<FF>", "", H12, "", "R6    6.1   6.2"}},
    {"a row that continues the one before: no row check, so no header on the new page", 6, 2,
     [](quav::ColumnBlocks& t) {
         // Row 6 still finds the page full through row_need and moves to a new one, but that check
         // brings no header.
         room_before_lines(t);
         t.continues = [](int i) { return i == 6; };
     },
     8, 0, PagerKind::kPlain,
     {"", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2", "R4    4.1   4.2", "R5    5.1   5.2",
      "<FF>", "R6    6.1   6.2"}},
    {"no row check before the block's first row", 2, 2, room_before_lines, 8, 5, PagerKind::kPlain,
     {"x", "x", "x", "x", "x", "", H12, "", "<FF>", "R1    1.1   1.2", "R2    2.1   2.2"}},
    {"the room for a header grows with the block's columns", 3, 2,
     [](quav::ColumnBlocks& t) {
         // The need is 2 plus 1 for each of the 2 columns, 4 in all. Three lines are left after
         // the "x" lines, so the page changes before the header is printed.
         t.layout.block_need = 0;
         t.layout.header_need = 2;
         t.layout.header_need_per_column = 1;
         t.layout.end = quav::BlockEnd::kNone;
     },
     8, 5, PagerKind::kPlain,
     {"x", "x", "x", "x", "x", "<FF>", "", H12, "", "R1    1.1   1.2", "R2    2.1   2.2", "R3    3.1   3.2"}},
    {"the same without it: the header's reserve begins the page and the header comes again", 3, 2,
     [](quav::ColumnBlocks& t) {
         // A need of 2 is met by the 3 lines left, so the header is printed at the foot of the
         // page and then once more at the top of the next.
         t.layout.block_need = 0;
         t.layout.header_need = 2;
         t.layout.end = quav::BlockEnd::kNone;
     },
     8, 5, PagerKind::kPlain,
     {"x", "x", "x", "x", "x", "", H12, "", "<FF>", "", H12, "", "R1    1.1   1.2", "R2    2.1   2.2",
      "R3    3.1   3.2"}},
    {"a page begun by the header's reserve without the header again", 2, 2,
     [](quav::ColumnBlocks& t) {
         // The new page starts straight with R1; compare the case above, where the header comes
         // again.
         t.layout.repeat_after_header_reserve = false;
         t.layout.end = quav::BlockEnd::kNone;
     },
     8, 3, PagerKind::kPlain, {"x", "x", "x", "", H12, "", "<FF>", "R1    1.1   1.2", "R2    2.1   2.2"}},
    {"no page control at all", 2, 2,
     [](quav::ColumnBlocks& t) {
         // With an empty pager the form feed still comes once 5 "x" lines and 3 header lines have
         // filled the page, but with neither title nor header.
         label_and_cells(t);
         t.lower_triangle = true;
         t.layout.block_need = 0;
         t.layout.header_reserve = 0;
         t.layout.row_reserve = 0;
         t.layout.end = quav::BlockEnd::kNone;
     },
     8, 5, PagerKind::kNone, {"x", "x", "x", "x", "x", "", H12, "", "<FF>", "R1    1.1", "R2    2.1   2.2"}},
};

TEST_F(TableFixture, EachLayoutHookPrintsItsLines) {
    for (const HookCase& c : kHookCases) {
        SCOPED_TRACE(c.what);
        // All cases share one stream, so the text of the case before is removed first.
        out.str("");
        CMNGLB.GLBPGLEN = c.page_length;
        // Order matters: the page length, then the reset that takes it up, then the "x" lines that
        // count against it.
        quav::listing_reset();
        for (int k = 0; k < c.lines_before; ++k) DSPLST(1, 1, "x", 1);
        quav::ColumnBlocks t = table(c.rows, c.cols);
        if (c.set) c.set(t);
        // For kNone the pager stays empty, which the printer must accept.
        quav::Pager pager;
        switch (c.pager) {
            case PagerKind::kTitled: pager = quav::titled_pager(&page_title); break;
            case PagerKind::kTitleAndHeading: pager = quav::titled_pager(&title_and_heading); break;
            case PagerKind::kPlain: pager = quav::plain_pager(); break;
            case PagerKind::kNone: break;
        }
        quav::print_column_blocks(t, pager);
        EXPECT_EQ(page_lines(), c.expect);
    }
}

// With header_by_pager on a page of 8 the break falls before row 5, so the order of "poll 5" and
// "footnote" tells whether the poll ran before or after the room check.
TEST_F(TableFixture, PollComesFirstOrAfterTheChecks) {
    for (bool after : {false, true}) {
        out.str("");
        CMNGLB.GLBPGLEN = 8;
        quav::listing_reset();
        std::vector<std::string> events;
        quav::ColumnBlocks t = table(5, 2);
        header_by_pager(t);
        t.layout.poll_after_checks = after;
        // The callbacks hold events by reference; both it and t live until the end of this pass of
        // the loop.
        t.poll = [&](int i) { events.push_back("poll " + std::to_string(i)); };
        t.before_break = [&] { events.push_back("footnote"); };
        quav::print_column_blocks(t, quav::titled_pager(&title_and_heading));
        const std::vector<std::string> first = {"poll 1", "poll 2", "poll 3", "poll 4", "poll 5", "footnote"};
        const std::vector<std::string> second = {"poll 1", "poll 2", "poll 3", "poll 4", "footnote", "poll 5"};
        EXPECT_EQ(events, after ? second : first);
    }
}

// For a row and a block of columns first to last, row_columns gives the part of the block the row
// fills. An empty part comes back with to one below from, so a loop from from to to does nothing.
TEST(RowColumns, EachShape) {
    struct Case {
        quav::Shape shape;
        int i, first, last, from, to;
    };
    // In the block 4 to 6, row 5 of a lower triangle fills 4 to 5, and without the diagonal just
    // 4. Row 4 without the diagonal gives the empty range 4 to 3; row 6 of the strict upper
    // triangle gives 7 to 6.
    const Case cases[] = {
        {quav::Shape::kFull, 2, 4, 6, 4, 6},        {quav::Shape::kLower, 5, 4, 6, 4, 5},
        {quav::Shape::kLower, 9, 4, 6, 4, 6},       {quav::Shape::kLowerStrict, 5, 4, 6, 4, 4},
        {quav::Shape::kLowerStrict, 4, 4, 6, 4, 3}, {quav::Shape::kUpper, 5, 4, 6, 5, 6},
        {quav::Shape::kUpper, 1, 4, 6, 4, 6},       {quav::Shape::kUpperStrict, 5, 4, 6, 6, 6},
        {quav::Shape::kUpperStrict, 6, 4, 6, 7, 6},
    };
    for (const Case& c : cases) {
        const quav::ColumnRange r = quav::row_columns(c.shape, c.i, c.first, c.last);
        EXPECT_EQ(r.from, c.from) << static_cast<int>(c.shape) << " row " << c.i;
        EXPECT_EQ(r.to, c.to) << static_cast<int>(c.shape) << " row " << c.i;
    }
}

TEST_F(TableFixture, TableTitleWithoutAPager) {
    CMNGLB.GLBPGLEN = 1000;
    // An empty pager is allowed here too. The title has two empty lines above it and one below.
    quav::print_table_title("Matrix:", 40, quav::Pager{});
    EXPECT_EQ(page_lines(), (std::vector<std::string>{"", "", "Matrix:", ""}));
}

// ---------------------------------------------------------------------------
// Running headings: four headings of 256 characters in a procedure's block.

struct Headings {
    // The headings lie one after the other, 256 characters each and padded with blanks. There is
    // no closing zero, so the lengths alone tell where each text ends.
    char text[4][256];
    // Headings of length 0 are not shown: with just 0 and 3 set, no line stands for 1 and 2.
    std::int32_t length[4] = {};
    bool continued[2] = {};
    Headings() {
        std::memset(text, ' ', sizeof text);
        set(0, " TITLE A");
        set(3, "  COL");
    }
    void set(int h, const std::string& s) {
        // The characters behind a shorter new text are not blanked again; the length hides them.
        // The text may have at most 256 characters.
        std::memcpy(text[h], s.data(), s.size());
        length[h] = static_cast<std::int32_t>(s.size());
    }
    // The view holds pointers into this object and copies no text. Marks and new lengths are
    // written back here, and the object must outlive the view.
    quav::RunningHeadings view(quav::RunningHeadings::Room room) {
        quav::RunningHeadings r;
        r.text = &text[0][0];
        r.length = length;
        r.continued = continued;
        r.room = room;
        return r;
    }
};

TEST_F(TableFixture, RunningHeadingsMarkedOnceWhenShownAgain) {
    CMNGLB.GLBPGLEN = 1000;
    Headings h;
    const quav::RunningHeadings r = h.view(quav::RunningHeadings::Room::kCheckBefore);
    quav::show_running_headings(r);
    quav::show_running_headings(r);
    EXPECT_EQ(page_lines(), (std::vector<std::string>{"", " TITLE A", "", "  COL", "", "", " TITLE A (Cont.)", "",
                                                      "  COL", ""}));
    // The title's 8 characters plus the 8 of " (Cont.)". A second mark after the second showing
    // would have made it 24.
    EXPECT_EQ(h.length[0], 16);
    EXPECT_EQ(h.length[3], 5);  // the column header is never marked
}

TEST_F(TableFixture, RunningHeadingsFromTheSecondWithAnotherMark) {
    CMNGLB.GLBPGLEN = 1000;
    Headings h;
    quav::RunningHeadings r = h.view(quav::RunningHeadings::Room::kCountAfter);
    r.mark = " (CONT.)";
    // Setting a heading after the view was made works, because the view points at these same
    // arrays.
    h.set(1, " SUB");
    // Starting at heading 1 skips the title and does not mark it either. The next call therefore
    // shows " TITLE A" plain but " SUB" with its mark.
    quav::show_running_headings(r, 1);
    quav::show_running_headings(r, 0);
    EXPECT_EQ(page_lines(), (std::vector<std::string>{"", " SUB", "", "  COL", "", "", " TITLE A", "", " SUB (CONT.)",
                                                      "", "  COL", ""}));
}

TEST_F(TableFixture, RunningHeadingMarkWrittenAtMostAtItsLimit) {
    CMNGLB.GLBPGLEN = 1000;
    Headings h;
    // The text and its mark would need 258 characters. The mark is moved back to end at 255, so it
    // overwrites the last 3 of the 250 letters.
    h.set(0, std::string(250, 'a'));
    quav::show_running_headings(h.view(quav::RunningHeadings::Room::kCheckBefore));
    // One showing is enough to change the length: the mark is written right after the heading is
    // shown, ready for the next time.
    EXPECT_EQ(h.length[0], 255);
    EXPECT_EQ(std::string(h.text[0] + 240, 15), "aaaaaaa (Cont.)");
}

TEST_F(TableFixture, RunningHeadingsRoomBeforeOrAfter) {
    struct Case {
        quav::RunningHeadings::Room room;
        std::vector<std::string> expect;
    };
    // One line of the page is left. With kCheckBefore the page changes first and the whole group,
    // with its leading empty line, goes to the new page. With kCountAfter the empty line still
    // takes the last line and the title follows the break.
    const Case cases[] = {
        {quav::RunningHeadings::Room::kCheckBefore, {"x", "x", "x", "x", "x", "<FF>", "", " TITLE A", "", "  COL", ""}},
        {quav::RunningHeadings::Room::kCountAfter, {"x", "x", "x", "x", "x", "", "<FF>", " TITLE A", "", "  COL", ""}},
    };
    for (const Case& c : cases) {
        out.str("");
        CMNGLB.GLBPGLEN = 6;
        quav::listing_reset();
        for (int k = 0; k < 5; ++k) DSPLST(1, 1, "x", 1);
        // New headings for each case, since showing them marks the title and the second case would
        // otherwise print " (Cont.)".
        Headings h;
        quav::show_running_headings(h.view(c.room));
        EXPECT_EQ(page_lines(), c.expect) << static_cast<int>(c.room);
    }
}

}  // namespace
