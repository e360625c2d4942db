// The page model: lines are counted when written, LINECT/DSPLCK only make
// room, a new page only when the page holds something, and split headings
// printed before the next line.  The call sequences are the procedures' own.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "support/linebuilder.h"

namespace {

struct ListingFixture : ::testing::Test {
    std::ostringstream out;
    std::string heading;  // what the split-heading provider returns

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        CMNGLB.GLBPGLEN = 20;
        quav::listing_set_output(&out);
        quav::listing_reset();
        quav::listing_begin_command();
        quav::set_split_heading_provider([this] { return heading; });
    }
    void TearDown() override {
        quav::set_split_heading_provider(nullptr);
        quav::listing_set_output(nullptr);
        quav::reset_blocks_for_session();
        quav::listing_reset();
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static void line(const char* t) { DSPLST(1, 1, t, static_cast<std::int32_t>(std::char_traits<char>::length(t))); }

    // FACTOR's page title: DPHEAD, the title line at spacing 2, a one-blank
    // line, LINECT(3).
    static void factor_title() {
        DPHEAD();
        char buf[80];
        LNBEGIN(buf, 80);
        LNTEXT(buf, 80, " - - -   F A C T O R");
        LNSHOW(1, 2, buf, 80);
        DSPLST(1, 1, " ", 1);
        LINECT(3);
    }
    // FACTOR's line reservation: LINECT(n), and the title on a fresh page.
    static void factor_lines(int n) {
        LINECT(n);
        if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) factor_title();
    }
};

TEST_F(ListingFixture, PageModelTable) {
    // FACTOR's title sequence after some output: one break, three lines.
    line("before");
    factor_lines(0);
    EXPECT_EQ(quav::listing_page_breaks(), 1);
    EXPECT_EQ(CMNGLB.GLBLNLFT, CMNGLB.GLBPGLEN - 3);

    // LINECT after lines already written does not count them again.
    line("a");
    line("b");
    EXPECT_EQ(CMNGLB.GLBLNLFT, 15);
    LINECT(2);
    LINECK(2);
    DSPLCK(1, 15);
    EXPECT_EQ(CMNGLB.GLBLNLFT, 15);
    EXPECT_EQ(quav::listing_page_breaks(), 1);
    EXPECT_EQ(DSPLRM(1), 15);

    // More than is left: a new page, full again.
    DSPLCK(3, 16);
    EXPECT_EQ(quav::listing_page_breaks(), 2);
    EXPECT_EQ(DSPLRM(1), 20);

    // On the empty page LINECT(0), DPHEAD and DSPLCK(-1) do nothing more:
    // FACTOR's LINECT + FACTITLE and ALSCAL's LINECT(GLBPGLEN) + DPHEAD each
    // give one break.
    LINECT(0);
    DPHEAD();
    DSPLCK(1, -1);
    LINECT(CMNGLB.GLBPGLEN + 5);
    EXPECT_EQ(quav::listing_page_breaks(), 2);
    EXPECT_EQ(DSPLRM(1), 20);
    line("x");
    LINECT(CMNGLB.GLBPGLEN);
    DPHEAD();
    EXPECT_EQ(quav::listing_page_breaks(), 3);

    // The page length 20 gives form-feed lines for its breaks.
    int ff = 0;
    for (const auto& l : lines()) ff += l == "\f";
    EXPECT_EQ(ff, 3);
}

TEST_F(ListingFixture, SpacingBlanksAndTrailingBlanks) {
    DSPLST(1, 3, "abc   ", 6);  // two blank lines, then the line
    DSPLST(2, 0, "d", 1);        // spacing 0 is 1
    DSPLST(1, 1, " ", 1);        // a one-blank text is an empty line
    PRTLCC(CMNGLB.GLBLSTUN, 2, "e", 1);
    PRTBLK(2);
    PUTSKP(1);
    PUTSTR("fg  ", 4);
    PRTSTR("h", 1);
    PUT2SI(">Number is ", 11, 25, ".  Data ", 8, 7);
    PUT2SI(">Max ", 5, 3, ".", 1);
    std::vector<std::string> expect = {"", "", "abc", "d", "", "", "e", "", "", "", "fg", "h",
                                       ">Number is 25.  Data 7", ">Max 3."};
    EXPECT_EQ(lines(), expect);
    EXPECT_EQ(CMNGLB.GLBLNLFT, 20 - static_cast<int>(expect.size()));
    EXPECT_EQ(quav::listing_lines_written(), static_cast<std::int64_t>(expect.size()));
}

TEST_F(ListingFixture, FullPageGoesOnOnANewPage) {
    for (int i = 0; i < 21; ++i) line("z");
    EXPECT_EQ(quav::listing_page_breaks(), 1);
    EXPECT_EQ(CMNGLB.GLBLNLFT, 19);
}

TEST_F(ListingFixture, PagingOffWritesAnEmptyLine) {
    CMNGLB.GLBPGLEN = 999999;
    quav::listing_reset();
    line("a");
    LINECT(0);
    line("b");
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(CMNGLB.GLBLNLFT, 999998);
}

TEST_F(ListingFixture, ChangedPageLengthKeepsTheLinesOnThePage) {
    line("a");
    line("b");
    CMNGLB.GLBPGLEN = 30;  // SET LENGTH between commands
    EXPECT_EQ(DSPLRM(1), 28);
}

TEST_F(ListingFixture, SplitHeadingOnANewPage) {
    // FACTOR with a split group in hand: its fresh-page test still holds.
    heading = "Split group 1: SEX = 1";
    line("before");
    factor_lines(0);
    EXPECT_EQ(CMNGLB.GLBLNLFT, CMNGLB.GLBPGLEN - 5);
    auto l = lines();
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[1], "\f");
    EXPECT_EQ(l[2], "Split group 1: SEX = 1");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "");  // the title's spacing 2
    EXPECT_EQ(l[5], " - - -   F A C T O R");
    EXPECT_EQ(quav::trimmed(CMNSPH.SPHTEXT), "Split group 1: SEX = 1");
}

TEST_F(ListingFixture, DpheadLeavesThePageFullUntilTheNextLine) {
    // CLUSTER: DPHEAD, then DSPLRM equals the page length; the heading comes
    // with the first line.
    heading = "Split group 2: G = 2";
    DPHEAD();
    EXPECT_EQ(DSPLRM(1), CMNGLB.GLBPGLEN);
    EXPECT_EQ(quav::armed_split_heading(), "Split group 2: G = 2");
    line("first");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Split group 2: G = 2", "", "first"}));
    EXPECT_EQ(DSPLRM(1), 17);
}

TEST_F(ListingFixture, ArmedHeadingBeforeDpheadPrintsOnTheNewPageOnce) {
    // PROXIMITIES: OBSPHD before DPHEAD.
    line("earlier");
    quav::arm_split_heading("Split group 1: A = 1");
    DPHEAD();
    line("table");
    // A second OBSPHD with the same key prints nothing.
    quav::arm_split_heading("Split group 1: A = 1");
    line("more");
    // A new key prints its heading before the next line.
    quav::arm_split_heading("Split group 2: A = 2");
    EXPECT_EQ(DSPLRM(1), 16);  // counted only when printed
    line("next");
    EXPECT_EQ(lines(), (std::vector<std::string>{"earlier", "\f", "Split group 1: A = 1", "", "table", "more",
                                                 "Split group 2: A = 2", "", "next"}));
    EXPECT_EQ(DSPLRM(1), 13);
}

TEST_F(ListingFixture, HeadingIsCutToThePageWidth) {
    CMNGLB.GLBPGWID = 80;
    quav::arm_split_heading(std::string(100, 'h'));
    line("x");
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], std::string(80, 'h'));
    // A new command forgets the last heading.
    quav::listing_begin_command();
    EXPECT_EQ(quav::trimmed(CMNSPH.SPHTEXT), "");
}

TEST_F(ListingFixture, CommandEcho) {
    quav::listing_echo_command({{3, "FACTOR VARIABLES=A B C"}, {12, "  /PRINT ALL"}});
    EXPECT_EQ(lines(), (std::vector<std::string>{"    3  FACTOR VARIABLES=A B C", "   12    /PRINT ALL"}));
    EXPECT_EQ(DSPLRM(1), 18);
}

TEST_F(ListingFixture, PrintStringBuilderAndMemoryReports) {
    char line255[255];
    std::int32_t pos = -1;
    PSBSET(line255, pos);
    EXPECT_EQ(pos, 0);
    PSBH(line255, pos, "This FACTOR analysis requires maximum ", 38);
    PSBI(line255, pos, 15880);
    PSBH(line255, pos, " (", 2);
    PSBRR(line255, pos, 15880 / 1024.0, 10, 1, 0.0);
    PSBH(line255, pos, "K)", 2);
    PSBH(line255, pos, " bytes", 6);
    PSBX(line255, pos, -3);
    PSBH(line255, pos, " of memory.", 11);
    PSBEND(line255, pos);
    EXPECT_EQ(std::string(line255, pos), "This FACTOR analysis requires maximum 15880 (      15.5K) bytes of memory.");
    // Beyond 255 characters nothing more is kept.
    PSBX(line255, pos, 300);
    PSBH(line255, pos, "tail");
    PSBEND(line255, pos);
    EXPECT_EQ(pos, 255);

    MEMPSB(line255, "CLUSTER ", 8, 12400);
    MEMPSB(line255, "CLUSTER", 7, 0);  // nothing for no bytes
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "This CLUSTER analysis requires 12400 (      12.1K) bytes of memory."}));

    char als[53];
    std::memset(als, ' ', sizeof als);
    std::int32_t u = MEMUNC(als, 26, 17, true);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(std::string(als + 25, 5), "bytes");
}

}  // namespace
