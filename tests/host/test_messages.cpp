// Numbered messages: severities against GLBERRFL and the command's failure,
// the printed form with its wrapping, and a number without a text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"

namespace {

// Captures what the message calls print and checks it together with the state they leave behind.
// ERROR, TERROR and report put a message into the listing, the echo stream and the log, and a
// severe enough one also sets GLBERRFL and the command's failure. SetUp points both outputs at the
// fixture's own streams, and TearDown detaches them before those streams are destroyed. The tests
// then read the listing back as text or lines, and the log entry by entry.
struct MessageFixture : ::testing::Test {
    std::ostringstream listing, echo;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&listing);
        quav::listing_reset();
        quav::set_message_echo(&echo);
        quav::clear_message_log();
        quav::reset_command_failure();
        quav::set_message_command("FACTOR");
    }
    void TearDown() override {
        quav::set_message_echo(nullptr);
        quav::listing_set_output(nullptr);
        quav::clear_message_log();
        quav::reset_command_failure();
        quav::reset_blocks_for_session();
        quav::listing_reset();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(listing.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

TEST_F(MessageFixture, SeveritiesAgainstTheErrorFlag) {
    // Severities 1 and 2 leave the command running. Of the values outside 1 to 4, -4 prints as
    // severe like 4, while 0 and -2 print as plain errors.
    struct Case {
        std::int32_t severity;
        const char* label;
        bool error;
    } cases[] = {
        {1, ">Note 1: ", false},         {2, ">Warning 1: ", false},     {3, ">Error 1: ", true},
        {4, ">Severe error 1: ", true}, {-4, ">Severe error 1: ", true}, {0, ">Error 1: ", true},
        {-2, ">Error 1: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        // Cleared for each case, so that a flag found set comes from this call and not from an
        // earlier error.
        CMNGLB.GLBERRFL = 0;
        quav::reset_command_failure();
        listing.str("");
        ERROR(1, 2, c.severity);
        EXPECT_EQ(CMNGLB.GLBERRFL != 0, c.error);
        EXPECT_EQ(quav::command_failed(), c.error);
        EXPECT_EQ(listing.str(), std::string(c.label) + "Unknown command name; the command is skipped.\n");
    }
    ASSERT_EQ(quav::message_log().size(), std::size(cases));
    const auto& last = quav::message_log().back();
    EXPECT_EQ(last.number, 1);
    EXPECT_EQ(last.cls, 2);
    // The log keeps the severity as it was passed, -2, although the printed label is that of
    // severity 3.
    EXPECT_EQ(last.severity, -2);
    EXPECT_EQ(last.command, "FACTOR");
}

TEST_F(MessageFixture, DetailAndNumberWithoutText) {
    quav::report(701, 1, 3, "HEIGHT");
    TERROR(999999, 1, 2);
    auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].rfind(">Error 701: ", 0), 0u);
    // The detail follows the catalogue text after one blank, hence seven characters for HEIGHT.
    EXPECT_EQ(l[0].substr(l[0].size() - 7), " HEIGHT");
    EXPECT_EQ(l[1], ">Warning 999999: (no text for this message)");
    EXPECT_EQ(quav::message_log()[0].detail, "HEIGHT");
    // Copied to the echo stream, counted in the listing.
    EXPECT_EQ(echo.str(), listing.str());
    EXPECT_EQ(CMNGLB.GLBLNLFT, CMNGLB.GLBPGLEN - 2);
}

TEST_F(MessageFixture, WrapsAtThePageWidth) {
    CMNGLB.GLBPGWID = 80;
    std::string detail;
    for (int i = 0; i < 40; ++i) detail += "word" + std::to_string(i) + " ";
    detail += std::string(100, 'x');  // one word longer than a line
    quav::report(999998, 1, 3, detail);
    auto l = lines();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0].rfind(">Error 999998: (no text for this message) word0 word1", 0), 0u);
    std::string joined;
    for (std::size_t i = 0; i < l.size(); ++i) {
        EXPECT_LE(l[i].size(), 80u) << i;
        EXPECT_NE(l[i].back(), ' ') << i;
        if (i > 0) {
            EXPECT_EQ(l[i].rfind(">  ", 0), 0u) << i;
        }
        // Continuation lines start with ">" and two blanks; these three characters are dropped and
        // a blank stands for each line break, so a word at a line's end is still found between
        // blanks below.
        joined += i > 0 ? l[i].substr(3) : l[i];
        joined += ' ';
    }
    // Nothing lost, and the words are broken only where one is longer than a line.
    auto squeeze = [](std::string t) {
        // All blanks go, because breaking the 100-character word puts a blank into the joined text
        // that the unwrapped message does not have.
        std::erase(t, ' ');
        return t;
    };
    EXPECT_EQ(squeeze(joined), squeeze(quav::message_line(999998, 3, detail)));
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(joined.find(" word" + std::to_string(i) + " "), std::string::npos) << i;
    EXPECT_EQ(CMNGLB.GLBLNLFT, CMNGLB.GLBPGLEN - static_cast<int>(l.size()));
}

TEST_F(MessageFixture, ShortMessageIsOneLine) {
    auto w = quav::wrap_message(">Note 5: short", 80);
    EXPECT_EQ(w, (std::vector<std::string>{">Note 5: short"}));
}

}  // namespace
