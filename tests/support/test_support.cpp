// The support library: version records, run-time output forwarding and the
// output line builder.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "support/linebuilder.h"
#include "support/rtwrite.h"
#include "support/version.h"

namespace {

// "Mmm dd yyyy hh:mm:ss": A an upper-case letter, a a lower-case one, 9 a
// digit, _ a digit or a blank; other characters stand for themselves.
bool matches(const std::string& text, const std::string& pattern) {
    // Equal sizes are needed before the loop, which uses one index for both strings.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i], p = pattern[i];
        // A pattern cannot ask for a literal 'A', 'a', '9' or '_', since these four stand for
        // classes. "_9" takes both " 5" and "15", so a day below 10 may be padded with a blank.
        bool ok = p == 'A'   ? (c >= 'A' && c <= 'Z')
                  : p == 'a' ? (c >= 'a' && c <= 'z')
                  : p == '9' ? (c >= '0' && c <= '9')
                  : p == '_' ? (c == ' ' || (c >= '0' && c <= '9'))
                             : c == p;
        if (!ok) return false;
    }
    return true;
}

// The record is compared byte by byte: 12 bytes of numbers, 20 characters of date and time, and a
// closing zero byte, 33 in all.
TEST(VersionRecord, ThirtyThreeBytes) {
    const quav::VersionRecord* records[] = {&FAC_VERSION, &DSC_VERSION, &ALS_VERSION, &CLU_VERSION, &REL_VERSION,
                                            &TSL_VERSION, &PRX_VERSION, &KME_VERSION, &WLS_VERSION};
    // The numbers stand low byte first: 0x61, 0xEA is 0xEA61, or 60001. The comparison therefore
    // holds on a little-endian machine.
    const unsigned char head[12] = {0x61, 0xEA, 0, 0, 0x61, 0xEA, 0, 0, 105, 0, 0, 0};  // 60001, 60001, 105
    for (const auto* r : records) {
        // An odd size means no padding at the end; with the usual alignment of 32-bit integers it
        // would be rounded up to 36.
        EXPECT_EQ(sizeof *r, 33u);
        const auto* bytes = reinterpret_cast<const unsigned char*>(r);
        EXPECT_EQ(std::memcmp(bytes, head, 12), 0);
        EXPECT_TRUE(matches(std::string(reinterpret_cast<const char*>(bytes + 12), 20), "Aaa _9 9999 99:99:99"));
        EXPECT_EQ(bytes[32], 0);
    }
    std::ostringstream os;
    quav::print_version_records(os);
    EXPECT_NE(os.str().find("FAC_VERSION  06.00.01"), std::string::npos);
    EXPECT_NE(os.str().find("WLS_VERSION"), std::string::npos);
}

// The host's write routine is replaced by one that records each call as its own string, so the
// tests can see how the output was split into writes and not just its text.
struct RtwriteFixture : ::testing::Test {
    std::vector<std::string> writes;
    void SetUp() override {
        quav::set_xcpwrt([this](int, const char* b, int n) {
            writes.emplace_back(b, static_cast<std::size_t>(n));
            return n;
        });
        // Whether the line break was sent is remembered between calls. Without this reset a test
        // would depend on the ones run before it.
        quav::reset_rtwrite_for_tests();
    }
    void TearDown() override {
        // The recorder captures this fixture, so it must be taken out before the fixture is gone.
        quav::set_xcpwrt(nullptr);
        quav::reset_rtwrite_for_tests();
    }
};

TEST_F(RtwriteFixture, LineBreakOnceBeforeTheFirstWrite) {
    // The break goes out as a write of its own and is not counted in the result, which stays 3 for
    // "abc".
    EXPECT_EQ(RTWRITE(2, "abc", 3), 3);
    EXPECT_EQ(RTWRITE(2, "de", 2), 2);
    EXPECT_EQ(writes, (std::vector<std::string>{"\r\n", "abc", "de"}));
}

// A write of length 0 is still passed on, and it uses up the one line break: "x" comes without
// another.
TEST_F(RtwriteFixture, EmptyWriteStillSendsTheLineBreak) {
    EXPECT_EQ(RTWRITE(2, "", 0), 0);
    EXPECT_EQ(RTWRITE(2, "x", 1), 1);
    EXPECT_EQ(writes, (std::vector<std::string>{"\r\n", "", "x"}));
}

TEST_F(RtwriteFixture, ReturnsWhatTheHostWrote) {
    // This replaces the recorder of the fixture, so writes stays empty here. Of the 4 characters
    // asked for, the caller is told 2.
    quav::set_xcpwrt([](int, const char*, int n) { return n > 2 ? 2 : n; });  // a short write
    EXPECT_EQ(RTWRITE(2, "abcd", 4), 2);
}

// Line buffers of the tests: character 1 the length.
std::string text(const char* line) { return std::string(quav::line_text(line)); }

// Character 1 holds the length, so a buffer of 12 has room for 11 characters of text. Text is cut
// to the room left: after "abcde" that is 6.
TEST(LineBuilder, TextClippingAndFullLine) {
    char line[12];
    std::memset(line, '#', sizeof line);
    LNBEGIN(line, 12);
    LNTEXT(line, 12, "abcde");
    LNTEXT(line, 12, "0123456789", 10);  // 6 of the 10 characters fit
    EXPECT_EQ(quav::line_length(line), 11);
    EXPECT_EQ(text(line), "abcde012345");
    LNTEXT(line, 12, "zz");  // full: unchanged
    EXPECT_EQ(text(line), "abcde012345");
    // On a full line the integer and the repeat also add nothing, not even the stars of a number
    // that does not fit.
    LNINT(line, 12, 7, 3);
    LNREPEAT(line, 12, 4, "-");
    EXPECT_EQ(text(line), "abcde012345");

    // A text shorter than the room blanks the rest of the buffer.
    char b[8];
    std::memset(b, '#', sizeof b);
    LNBEGIN(b, 8);
    LNTEXT(b, 8, "ab");
    EXPECT_EQ(std::string(b + 1, 7), "ab     ");
}

TEST(LineBuilder, RepeatTabAndWords) {
    char line[40];
    LNBEGIN(line, 40);
    // The count is in characters, so the two-character pattern is cut in the middle: 5 characters
    // give "- - -".
    LNREPEAT(line, 40, 5, "- ", 2);
    EXPECT_EQ(text(line), "- - -");
    LNREPEAT(line, 40, 0, "x");
    LNREPEAT(line, 40, -3, "x");
    LNTAB(line, 40, 5, "*");  // at or below n: nothing
    LNTAB(line, 40, 3, "*");
    EXPECT_EQ(text(line), "- - -");
    LNTAB(line, 40, 8, " ");
    LNTEXT(line, 40, "|");
    EXPECT_EQ(text(line), "- - -   |");
    // Nine characters are in use, so 30 of the 100 fit and the length ends at 39.
    LNREPEAT(line, 40, 100, "ab");  // cut at the end of the buffer
    EXPECT_EQ(quav::line_length(line), 39);
    EXPECT_EQ(text(line).substr(9, 4), "abab");

    char w[20];
    double cells[2];
    // Two doubles serve as 16 characters of storage. LNWORDS takes a start counted from 1 and a
    // number of characters, and may cross from one cell to the next: 6 from character 5 are
    // "1234AB".
    std::memcpy(cells, "NAME1234ABCDEFGH", 16);
    LNBEGIN(w, 20);
    LNWORDS(w, 20, cells, 5, 6);
    EXPECT_EQ(text(w), "1234AB");
    LNWORDS(w, 20, cells, 1, -2);
    LNWORDS(w, 20, cells, 1, 0);
    EXPECT_EQ(text(w), "1234AB");
    LNWORDS(w, 20, cells, 1, 16);  // only the room, 13 characters
    EXPECT_EQ(text(w), "1234ABNAME1234ABCDE");

    char j[30], k[10];
    LNBEGIN(j, 30);
    LNTEXT(j, 30, "x=");
    LNBEGIN(k, 10);
    LNTEXT(k, 10, "42");
    // Only the text of k is added, without its length character.
    LNJOIN(j, 30, k, 10);
    LNTEXT(j, 30, ";");
    EXPECT_EQ(text(j), "x=42;");
}

TEST(LineBuilder, IntegersRealsAndTrim) {
    char line[120];
    LNBEGIN(line, 120);
    // A width of 60 is cut to 50: 48 blanks, then "42". The later checks start at the length
    // reached so far: 50, 54, 57, 63.
    LNINT(line, 120, 42, 60);  // 50 characters at most
    EXPECT_EQ(quav::line_length(line), 50);
    EXPECT_EQ(text(line).substr(48), "42");
    // Width 0 or less means as wide as the number needs, so "42" and "-7" follow without blanks.
    LNINT(line, 120, 42, 0);
    LNINT(line, 120, -7, -1);
    EXPECT_EQ(text(line).substr(50), "42-7");
    LNINT(line, 120, 12345, 3);
    EXPECT_EQ(text(line).substr(54), "***");
    LNREAL(line, 120, 2.5, 6, 2, 0.0);
    EXPECT_EQ(text(line).substr(57), "  2.50");
    LNREAL(line, 120, 1.0, 40, 2, 0.0);  // 25 characters at most
    EXPECT_EQ(quav::line_length(line), 63 + 25);

    char b[20];
    LNBEGIN(b, 20);
    LNTEXT(b, 20, "      ");
    LNTRIM(b, 20);
    EXPECT_EQ(quav::line_length(b), 0);
    // After the trim to length 0 the next text starts at the first character again. The second
    // trim drops trailing blanks but keeps the leading one.
    LNTEXT(b, 20, " ab  ");
    LNTRIM(b, 20);
    EXPECT_EQ(text(b), " ab");
}

TEST(LineBuilder, LengthsUpTo255AndShow) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    quav::reset_blocks_for_session();
    std::ostringstream out;
    quav::listing_set_output(&out);
    quav::listing_reset();
    char line[256];
    LNBEGIN(line, 256);
    LNREPEAT(line, 256, 300, "=");
    // 255 is the largest length one character can hold, and it must be read back as unsigned to
    // come out right.
    EXPECT_EQ(quav::line_length(line), 255);
    LNBEGIN(line, 256);
    LNTEXT(line, 256, "shown");
    LNTEXT(line, 256, "ignored?", 0);
    // Offset 0 is the length and "shown" takes 1 to 5, so this writes just behind the text. LNSHOW
    // must go by the length and leave it out.
    std::memcpy(line + 6, "HIDDEN", 6);  // beyond n: not part of the line
    LNSHOW(1, 2, line, 256);
    EXPECT_EQ(out.str(), "\nshown\n");
    EXPECT_EQ(CMNGLB.GLBLNLFT, CMNGLB.GLBPGLEN - 2);
    // This test has no fixture, so it detaches its local stream itself before the stream goes out
    // of scope.
    quav::listing_set_output(nullptr);
    quav::reset_blocks_for_session();
    quav::listing_reset();
}

}  // namespace
