/*
 * Compares the fixed-width text calls with the catalogue functions that return the same texts as C
 * strings, so the expected results follow the catalogue. The calls fill the caller's buffer to its
 * full width with blanks and no terminating null, and report the text's length separately. That is
 * why the tests build each std::string from the buffer with an explicit size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/catalogue.h"
#include "host/hosttexts.h"

namespace {

// Besides padding, resize would cut a longer string, so a comparison with 85 columns also relies
// on the text fitting in them.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(HostTexts, GettxtFetchesBlankPadsAndReportsAMissingNumber) {
    char dest[85];
    std::int32_t length = -1, status = -1;
    GETTXT(60601, dest, 85, length, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(dest, 85), padded(quav::host_text(60601), 85));
    EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(quav::host_text(60601))));

    // The x's prove that a missing number still overwrites the whole buffer instead of leaving the
    // previous contents.
    std::memset(dest, 'x', sizeof dest);
    GETTXT(60599, dest, 85, length, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::string(dest, 85), std::string(85, ' '));

    // Cut to the room given.
    char small[4];
    GETTXT(60611, small, 4, length, status);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(small, 4), std::string(quav::host_text(60611), 4));
}

TEST(HostTexts, EveryFactorChartTextExists) {
    for (int n = 60601; n <= 60616; ++n) {
        ASSERT_NE(quav::host_text(n), nullptr) << n;
        EXPECT_LE(std::strlen(quav::host_text(n)), 85u) << n;
    }
    // The texts that take inserts carry their markers.
    for (int n : {60607, 60610, 60613, 60614, 60615})
        EXPECT_NE(std::string(quav::host_text(n)).find("%1"), std::string::npos) << n;
    EXPECT_NE(std::string(quav::host_text(60608)).find("%2"), std::string::npos);
}

TEST(HostTexts, GettxsReplacesEachInsertWithoutItsTrailingBlanks) {
    // Two 72-character inserts, as the factor plot passes the pair (3, 12).
    char inserts[144];
    // Inserts are laid end to end in fields of equal width, so the second starts at offset 72 and
    // the blanks fill the rest of each field.
    std::memset(inserts, ' ', sizeof inserts);
    inserts[0] = '3';
    std::memcpy(inserts + 72, "12", 2);
    char dest[85];
    std::int32_t length = 0;
    GETTXS(60608, inserts, 72, 2, dest, 85, length);
    const std::string want = quav::host_text_with(60608, {"3", "12"});
    // The length counts the text after substitution and before padding.
    EXPECT_EQ(std::string(dest, static_cast<std::size_t>(length)), want);
    EXPECT_EQ(std::string(dest, 85), padded(want, 85));
    EXPECT_EQ(want.find('%'), std::string::npos);
    EXPECT_NE(want.find("3"), std::string::npos);
    EXPECT_NE(want.find("12"), std::string::npos);
    EXPECT_LT(want.find("3"), want.find("12"));

    // One insert of its own length.
    GETTXS(60607, "2", 1, 1, dest, 85, length);
    EXPECT_EQ(std::string(dest, static_cast<std::size_t>(length)), quav::host_text_with(60607, {"2"}));
    EXPECT_EQ(std::string(dest, static_cast<std::size_t>(length)).find('%'), std::string::npos);

    // Fewer inserts than markers: the others stay as they are; no text: empty.
    EXPECT_NE(quav::host_text_with(60608, {"1"}).find("%2"), std::string::npos);
    GETTXS(60599, "1", 1, 1, dest, 85, length);
    EXPECT_EQ(length, 0);
}

}  // namespace
