// The column-block table printer: blocks of columns, the lower triangle, row
// groups, and the header repeated after a page break inside a block.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "support/table.h"

namespace {

int g_titles = 0;
void page_title() {
    ++g_titles;
    DPHEAD();
    DSPLST(1, 1, "TITLE", 5);
    LINECT(1);
}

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
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\f' || l.back() == '\r')) l.pop_back();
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
        t.header = [](quav::PrintLine& h, int first, int last) {
            for (int j = first, k = 1; j <= last; ++j, ++k) h.put(6 * k + 1, "C" + std::to_string(j));
        };
        t.row = [](quav::PrintLine& r, int i, int first, int last) {
            r.put(1, "R" + std::to_string(i));
            for (int j = first, k = 1; j <= last; ++j, ++k) r.put(6 * k + 1, std::to_string(i) + "." + std::to_string(j));
        };
        return t;
    }
    static int count(const std::vector<std::string>& v, const std::string& s) {
        int n = 0;
        for (const auto& l : v) n += l == s;
        return n;
    }
};

TEST_F(TableFixture, BlocksOfColumnsEachWithItsHeader) {
    CMNGLB.GLBPGLEN = 1000;
    quav::print_column_blocks(table(2, 4), quav::titled_pager(&page_title));
    const std::vector<std::string> expect = {"",      "      C1    C2    C3", "", "R1    1.1   1.2   1.3",
                                             "R2    2.1   2.2   2.3", "", "", "      C4", "", "R1    1.4",
                                             "R2    2.4", ""};
    EXPECT_EQ(lines(), expect);
    EXPECT_EQ(g_titles, 0);
}

TEST_F(TableFixture, LowerTriangleAndGroupBreaks) {
    CMNGLB.GLBPGLEN = 1000;
    quav::ColumnBlocks t = table(4, 4);
    t.lower_triangle = true;
    t.row = [](quav::PrintLine& r, int i, int first, int last) {
        r.put(1, "R" + std::to_string(i));
        for (int j = first, k = 1; j <= (last < i ? last : i); ++j, ++k) r.put(6 * k + 1, "x");
    };
    t.break_after = [](int i) { return i == 2; };
    quav::print_column_blocks(t, quav::titled_pager(&page_title));
    const auto v = lines();
    // Block 2 (column 4) starts at row 4.
    const std::vector<std::string> tail = {"      C4", "", "R4    x", ""};
    ASSERT_GE(v.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(v.end() - 4, v.end()), tail);
    EXPECT_EQ(count(v, "R2    x     x"), 1);
    // The break after row 2 stands in the first block only (the second has no row 2).
    EXPECT_EQ(v[4], "R2    x     x");
    EXPECT_EQ(v[5], "");
}

TEST_F(TableFixture, HeaderRepeatedAfterAPageBreakInsideABlock) {
    CMNGLB.GLBPGLEN = 12;
    quav::listing_reset();
    quav::print_column_blocks(table(20, 2), quav::titled_pager(&page_title));
    const auto v = lines();
    EXPECT_GE(g_titles, 2);
    // Every page carries the title and then the header before any row.
    EXPECT_EQ(count(v, "TITLE"), g_titles);
    EXPECT_EQ(count(v, "      C1    C2"), g_titles + 1);
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
        if (v[k] == "TITLE") {
            std::size_t h = k + 1;
            while (h < v.size() && v[h].empty()) ++h;
            ASSERT_LT(h, v.size());
            EXPECT_EQ(v[h], "      C1    C2") << "page after line " << k;
        }
    EXPECT_EQ(count(v, "R20   20.1  20.2"), 1);
}

}  // namespace
