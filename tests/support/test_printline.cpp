// The print lines: the fields of PrintLine, the same fields over a line held
// elsewhere (PrintLineView), the ways a line is shown, and the line-builder
// line that holds its buffer (BuiltLine).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "support/linebuilder.h"
#include "support/printline.h"

namespace {

// Two name slots of 8 characters each, padded with blanks: slot 1 is "ALPHA   ", slot 2 "BETA
// ". The name cases below count slots from 1.
const char kNames[] = "ALPHA   BETA    ";

// Each case starts from a new line. The size of expect sets how many columns are compared, so
// blanks in it are checked too.
struct FieldCase {
    const char* what;
    std::function<void(quav::PrintLine&)> fill;
    int from;           // first column compared
    std::string expect; // columns from.. from + size - 1
};

// The cases at the right edge show two different rules. Text is cut, so "xyz" at column 254 leaves
// "xy" in 254 and 255, but a number that does not fit is left out whole: the integer of width 3 at
// 254 would need column 256, writes nothing and returns false.
const FieldCase kFieldCases[] = {
    {"text from a column", [](quav::PrintLine& l) { l.put(3, "ab"); }, 1, "  ab "},
    {"text cut at column 255", [](quav::PrintLine& l) { l.put(254, "xyz"); }, 253, " xy"},
    {"text before column 1 dropped", [](quav::PrintLine& l) { l.put(-1, "pqr"); }, 1, "r "},
    {"text ending in a column", [](quav::PrintLine& l) { l.put_end(10, "Sig"); }, 7, " Sig "},
    {"a real", [](quav::PrintLine& l) { l.real(1, 0.5, 6, 2); }, 1, "   .50"},
    {"a real below its threshold", [](quav::PrintLine& l) { l.real(1, 0.001, 9, 4, 0.01); }, 1, "1.000E-03"},
    {"a real that would pass column 255", [](quav::PrintLine& l) { l.real(250, 1.0, 8, 2); }, 248, "        "},
    {"a 32-bit real", [](quav::PrintLine& l) { l.real4(1, 2.5f, 6, 2); }, 1, "  2.50"},
    {"the 32-bit system-missing value", [](quav::PrintLine& l) { l.real4(1, -FLT_MAX, 6, 2); }, 1, "   .  "},
    {"an integer", [](quav::PrintLine& l) { EXPECT_TRUE(l.integer(1, 42, 4)); }, 1, "  42"},
    {"an integer too wide", [](quav::PrintLine& l) { EXPECT_FALSE(l.integer(1, 12345, 3)); }, 1, "***"},
    {"an integer that would pass column 255", [](quav::PrintLine& l) { EXPECT_FALSE(l.integer(254, 1, 3)); }, 253,
     "   "},
    {"a name slot as is", [](quav::PrintLine& l) { l.name(2, kNames, 2); }, 1, " BETA     "},
    {"a name slot right-justified", [](quav::PrintLine& l) { l.name_right(10, kNames, 1); }, 1, "     ALPHA "},
};

TEST(PrintLine, EachField) {
    for (const FieldCase& c : kFieldCases) {
        quav::PrintLine l;
        c.fill(l);
        // Columns count from 1 and the array from 0, hence the - 1.
        EXPECT_EQ(std::string(l.text + c.from - 1, c.expect.size()), c.expect) << c.what;
        // The character after the last column must stay blank, also in the cases that run into the
        // right edge.
        EXPECT_EQ(l.text[quav::PrintLine::kMaxWidth], ' ') << c.what;
    }
}

// The argument limits the search: with 100 the "y" in column 255 is not seen and the "x" in 5 is
// the answer. When no column up to the limit is used the result is 0.
TEST(PrintLine, LastUsedColumn) {
    quav::PrintLine l;
    EXPECT_EQ(l.last_used(), 0);
    l.put(5, "x");
    l.put(255, "y");
    EXPECT_EQ(l.last_used(), 255);
    EXPECT_EQ(l.last_used(100), 5);
    EXPECT_EQ(l.last_used(4), 0);
    l.clear();
    EXPECT_EQ(l.last_used(), 0);
}

// A view made without keep blanks all 255 characters first, which is why no '#' is left. The
// fields then go straight into the caller's array.
TEST(PrintLineView, FieldsInALineHeldElsewhere) {
    char held[255];
    std::memset(held, '#', sizeof held);
    quav::PrintLineView v(held);
    EXPECT_EQ(std::string(held, 255), std::string(255, ' '));
    v.put(1, "Split file:");
    v.integer(12, 7, 4);
    v.put(254, "xyz");
    EXPECT_EQ(std::string(held, 16), "Split file:   7 ");
    EXPECT_EQ(std::string(held + 252, 3), " xy");
    // keep: the characters stay as they are.
    quav::PrintLineView again(held, true);
    EXPECT_EQ(std::string(again.text, 11), "Split file:");
}

struct ListingFixture : ::testing::Test {
    std::ostringstream out;
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&out);
        quav::listing_reset();
        quav::listing_begin_command();
        CMNGLB.GLBPGLEN = 1000;
        // This second reset takes up the page length just set; the count of 998 lines left in
        // EmptyAndBlankLines (1000 less 2) depends on it.
        quav::listing_reset();
    }
    void TearDown() override {
        // The listing holds a pointer to out, so it is detached before the fixture and its stream
        // are destroyed.
        quav::listing_set_output(nullptr);
        quav::reset_blocks_for_session();
        quav::listing_reset();
    }
};

TEST_F(ListingFixture, ShowDisplayAndPrint) {
    const std::int32_t width = CMNGLB.GLBPGWID;
    // A narrow page makes the default width of print visible: the text reaches column 16, and 12
    // columns end at "KL". The old width is put back before the comparison.
    CMNGLB.GLBPGWID = 12;
    quav::PrintLine l;
    l.put(1, "abcdef");
    l.put(11, "KLMNOP");
    l.show(1, 3);          // DSPLST: 3 characters
    l.display(2, 2, 300);  // a blank line first; at most 255 characters
    l.print(1, 4);         // PRTLCC on the listing unit
    l.print(1);            // the page width: 12 characters
    CMNGLB.GLBPGWID = width;
    EXPECT_EQ(out.str(), "abc\n\nabcdef    KLMNOP\nabcd\nabcdef    KL\n");
}

TEST_F(ListingFixture, EmptyAndBlankLines) {
    quav::empty_line();
    quav::blank_line();
    EXPECT_EQ(out.str(), "\n\n");
    EXPECT_EQ(CMNGLB.GLBLNLFT, 998);
}

TEST_F(ListingFixture, BuiltLineIsTheLineBuilderOnItsOwnBuffer) {
    quav::BuiltLine<12> l;
    EXPECT_EQ(l.length(), 0);
    // The fields add up to 2 + 2 + 3 + 4 = 11 characters.
    l.text("ab").blanks(2).integer(7, 3).real(0.5, 4, 2);
    EXPECT_EQ(l.view(), "ab    7 .50");
    EXPECT_EQ(l.length(), 11);  // a buffer of 12 holds 11 characters: full
    l.text("xyz");
    EXPECT_EQ(l.view(), "ab    7 .50");

    quav::BuiltLine<40> m;
    // Blank counts of 0 and -1 add nothing, tab(9) fills from length 6 to 9 with three dots, and
    // width 0 prints a number without leading blanks.
    m.text("Stress").blanks(0).blanks(-1).tab(9, ".").integer(42, 0).text(" ").real(2.5, 0, 3).text("  ");
    EXPECT_EQ(m.view(), "Stress...42 2.5  ");
    m.trim().upper();
    EXPECT_EQ(m.view(), "STRESS...42 2.5");
    // begin empties the line for reuse, and repeat counts characters, not copies: 5 characters of
    // "- " give "- - -".
    m.begin().repeat(5, "- ").join(l);
    EXPECT_EQ(m.view(), "- - -ab    7 .50");
    // show(2) leaves an empty line above the text, show(2, 1) does not.
    m.show(2);
    l.show(2, 1);
    EXPECT_EQ(out.str(), "\n- - -ab    7 .50\nab    7 .50\n");
}

}  // namespace
