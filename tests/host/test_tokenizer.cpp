// The tokenizer and its cursors.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/tokenizer.h"

namespace {

using quav::Token;

// Turns command text into tokens and reads them back the way procedures do. The first tests look
// at the token vector itself: type, code, text, value and position. The cursor tests make such a
// vector the current command, open a cursor with SSTACK, and read through it; each read publishes
// one token in CMNSYM and CMASYM, which all cursors share. The last test lets STATOP take numbered
// subcommands out of the current command.
std::vector<Token> lex(const std::string& text) {
    std::vector<Token> out;
    std::int32_t msg = -1;
    EXPECT_TRUE(quav::tokenize_command(text, out, msg)) << text;
    EXPECT_EQ(msg, 0);
    return out;
}

// One token as "type:code:text" (numbers also "=value").
std::string show(const Token& t) {
    // Types seen here are 2 for names, 3 for numbers, 4 for strings and 5 for delimiters.
    // std::to_string writes six decimals, so 1.5E3 shows as 3:0:1.5E3=1500.000000.
    std::string s = std::to_string(t.type) + ":" + std::to_string(t.code) + ":" + t.text;
    if (t.type == 3) s += "=" + std::to_string(t.value);
    return s;
}

std::vector<std::string> shown(const std::string& text) {
    std::vector<std::string> v;
    for (const Token& t : lex(text)) v.push_back(show(t));
    return v;
}

struct LexCase {
    const char* text;
    std::vector<std::string> tokens;
};

// Most rows start with X because the first word is read as the command name under rules of its
// own: 2sls stays one name there, but later in a command 2SLS splits into the number 2 and the
// name SLS. Delimiters without a code of their own get 99.
TEST(Tokenizer, TokenTable) {
    const LexCase cases[] = {
        // signed numbers, a lone sign, exponents, a leading point
        {"X CUTOFF(-1) POWER=-2 TO +2",
         {"2:0:X", "2:0:CUTOFF", "5:13:(", "3:0:-1=-1.000000", "5:14:)", "2:0:POWER", "5:3:=",
          "3:0:-2=-2.000000", "2:30:TO", "3:0:+2=2.000000"}},
        {"X 1.5E3 2e-2 .5 -.5 5. 3E+1", {"2:0:X", "3:0:1.5E3=1500.000000", "3:0:2e-2=0.020000", "3:0:.5=0.500000",
                                         "3:0:-.5=-0.500000", "3:0:5.=5.000000", "3:0:3E+1=30.000000"}},
        {"X A - B + . Y", {"2:0:X", "2:0:A", "5:99:-", "2:0:B", "5:99:+", "5:99:.", "2:0:Y"}},
        // commas separate like blanks
        {"ALSCAL DIMENS(2,3) G(1,3)",
         {"2:0:ALSCAL", "2:0:DIMENS", "5:13:(", "3:0:2=2.000000", "3:0:3=3.000000", "5:14:)", "2:0:G", "5:13:(",
          "3:0:1=1.000000", "3:0:3=3.000000", "5:14:)"}},
        // strings: both quotes, the quote doubled inside, the other quote kept
        {"X 'it''s' \"say \"\"a\"\"\" 'a\"b' ''", {"2:0:X", "4:0:it's", "4:0:say \"a\"", "4:0:a\"b", "4:0:"}},
        // reserved words with their codes, names upper-cased with their characters
        {"x a to b with c by d all @x #y.z_1 $q TOO", {"2:0:X", "2:0:A", "2:30:TO", "2:0:B", "2:31:WITH", "2:0:C",
                                                     "2:34:BY", "2:0:D", "2:35:ALL", "2:0:@X", "2:0:#Y.Z_1",
                                                     "2:0:$Q", "2:0:TOO"}},
        // delimiter codes
        {"X = * / ( ) % ; &", {"2:0:X", "5:3:=", "5:10:*", "5:11:/", "5:13:(", "5:14:)", "5:21:%", "5:99:;",
                               "5:99:&"}},
        // a repeat mark between numbers, a name right after a number
        {"X 3*0.5 2SLS", {"2:0:X", "3:0:3=3.000000", "5:10:*", "3:0:0.5=0.500000", "3:0:2=2.000000", "2:0:SLS"}},
        // the command name: two words joined, a leading digit, the terminator dropped
        {"quick   cluster A B.", {"2:0:QUICK CLUSTER", "2:0:A", "2:0:B"}},
        {"2sls Y WITH X .", {"2:0:2SLS", "2:0:Y", "2:31:WITH", "2:0:X"}},
        {"MISSING VALUES A (9)", {"2:0:MISSING VALUES", "2:0:A", "5:13:(", "3:0:9=9.000000", "5:14:)"}},
        {"VALUE LABELS A 1 'x'.", {"2:0:VALUE LABELS", "2:0:A", "3:0:1=1.000000", "4:0:x"}},
        {"FACTOR CLUSTER", {"2:0:FACTOR", "2:0:CLUSTER"}},
        {"X 'a.'", {"2:0:X", "4:0:a."}},
    };
    // Whole vectors are compared, so a missing or extra token fails as well as a wrong one.
    for (const LexCase& c : cases) EXPECT_EQ(shown(c.text), c.tokens) << c.text;
}

// The named predicates agree with the codes the tokenizer gives, on a token
// and on the published token.
TEST(Tokenizer, NamedPredicates) {
    // The indexes below follow this text: CMD is 0, A 1, = 2, ( 3, B 4, ) 5, / 6, C 7, TO 8, D 9,
    // * 10, 'S' 11 and 1.5 is 12.
    const auto t = lex("CMD A = (B) / C TO D * 'S' 1.5");
    ASSERT_EQ(t.size(), 13u);
    EXPECT_TRUE(quav::is_name(t[1]));
    EXPECT_TRUE(quav::is_equals(t[2]));
    EXPECT_TRUE(quav::is_open(t[3]));
    EXPECT_TRUE(quav::is_close(t[5]));
    EXPECT_TRUE(quav::is_slash(t[6]) && quav::is_end_or_slash(t[6]));
    EXPECT_TRUE(quav::is_keyword_code(t[8], quav::tok::kTo));
    EXPECT_TRUE(quav::is_star(t[10]));
    EXPECT_TRUE(quav::is_string(t[11]));
    EXPECT_TRUE(quav::is_number(t[12]));
    EXPECT_FALSE(quav::is_slash(t[2]));
    EXPECT_TRUE(quav::is_end(quav::end_token()));

    // The at_ predicates take no token and look at the published one, so each group needs its
    // publish_token first.
    quav::publish_token(t[6]);
    EXPECT_TRUE(quav::at_slash() && quav::at_end_or_slash() && !quav::at_end());
    quav::publish_token(t[8]);
    // A reserved word is still of the name type: TO satisfies both tests, so code that must tell
    // them apart has to check the keyword first.
    EXPECT_TRUE(quav::at_name() && quav::at_keyword_code(quav::tok::kTo));
    quav::publish_token(t[3]);
    EXPECT_TRUE(quav::at_open() && quav::at_delimiter(quav::tok::kOpen));
    quav::publish_token(quav::end_token());
    EXPECT_TRUE(quav::at_end() && quav::at_end_or_slash());
}

TEST(Tokenizer, PositionsCountFromTheCommandName) {
    auto t = lex("QUICK CLUSTER A B");
    ASSERT_EQ(t.size(), 3u);
    // A joined name counts as one token: QUICK CLUSTER is at position 1, A at 2 and B at 3.
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].pos, static_cast<std::int32_t>(i + 1));
}

TEST(Tokenizer, ExtraTwoWordNames) {
    std::vector<Token> out;
    std::int32_t msg = 0;
    ASSERT_TRUE(quav::tokenize_command("split file by A", out, msg));
    EXPECT_EQ(out[0].text, "SPLIT FILE");
    // The extra name matches whatever its case and comes out upper-cased. The vector is used again
    // without clearing; the size of 2 below shows that the three tokens of the first command are
    // gone.
    ASSERT_TRUE(quav::tokenize_command("set file A", out, msg, {"Set File"}));
    EXPECT_EQ(out[0].text, "SET FILE");
    EXPECT_EQ(out.size(), 2u);
}

TEST(Tokenizer, ValuesBeyondTheRangeOfAReal) {
    // Too large a value is held at DBL_MAX with its sign, too small a one becomes 0. A zero
    // mantissa gives 0 however large the exponent, so the exponent alone must not decide.
    auto t = lex("X 1E999 -2.5e400 1e-999 0.0000E99999999999999999");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1].value, DBL_MAX);
    EXPECT_EQ(t[2].value, -DBL_MAX);
    EXPECT_EQ(t[3].value, 0.0);
    EXPECT_EQ(t[4].value, 0.0);
    EXPECT_EQ(t[1].text, "1E999");
}

TEST(Tokenizer, UnclosedQuoteIsMessage4) {
    // The other kind of quote does not close a string, and a doubled quote stands for one quote
    // inside it, so 'it'' and 'a'' b are still open at the end of the text.
    for (const char* text : {"X 'abc", "X \"abc'", "X 'it''", "X 'a'' b"}) {
        std::vector<Token> out;
        std::int32_t msg = 0;
        EXPECT_FALSE(quav::tokenize_command(text, out, msg)) << text;
        EXPECT_EQ(msg, 4) << text;
        // Nothing is handed over on failure, not even the X read before the bad string.
        EXPECT_TRUE(out.empty());
    }
    // A final period inside an unclosed string is not a terminator either.
    std::vector<Token> out;
    std::int32_t msg = 0;
    EXPECT_FALSE(quav::tokenize_command("X 'abc.", out, msg));
}

class Cursors : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        std::vector<Token> t;
        std::int32_t msg = 0;
        // Positions used by the tests: FACTOR 1, VARIABLES 2, = 3, A 4, B 5, / 6, PRINT 7, ALL 8,
        // and the end at 9. A change to this text shifts the expected strings in nearly every
        // cursor test.
        ASSERT_TRUE(quav::tokenize_command("FACTOR VARIABLES=A B/PRINT ALL", t, msg));
        quav::set_current_command(t);
    }
    void TearDown() override { quav::set_diag_mode(quav::DiagMode::Throw); }
    Workspace ws{1 << 20};
};

// Gives position, type and text of the published token, for example 4:2:A. The second field is the
// type, and the code is checked separately through SYMCODE.
std::string current() {
    return std::to_string(CMNSYM.SYMPOS) + ":" + std::to_string(CMNSYM.SYMTYPE) + ":" +
           std::string(quav::trimmed(CMASYM.ASYMTEXT));
}

TEST_F(Cursors, ReadsRepositionsAndEnds) {
    std::int32_t cur = 0, status = -1;
    SSTACK(ws, cur, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(cur, 0);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "1:2:FACTOR");
    // The position set is that of the token before the next read: after 1 comes token 2.
    SSETPT(ws, cur, 1);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "2:2:VARIABLES");
    SSNXT1(ws, cur);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "4:2:A");
    EXPECT_EQ(CMNSYM.SYMLEN, 1);
    // SSETPT(SYMPOS - 1) reads the current token again, after the caller has
    // written one character past its text.
    CMASYM.ASYMTEXT[CMNSYM.SYMLEN] = '1';
    SSETPT(ws, cur, CMNSYM.SYMPOS - 1);
    SSNXT1(ws, cur);
    // The added character must be gone; a read that copied only SYMLEN characters would leave A1
    // here.
    EXPECT_EQ(current(), "4:2:A");
    // Unlike SSETPT, SSDIRS publishes the token at the given position at once, and the next SSNXT1
    // goes on with 7.
    SSDIRS(ws, cur, 6);
    EXPECT_EQ(current(), "6:5:/");
    EXPECT_EQ(CMNSYM.SYMCODE, 11);
    SSNXT1(ws, cur);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "8:2:ALL");
    EXPECT_EQ(CMNSYM.SYMCODE, 35);
    // Past the end: the end token, again and again.
    for (int i = 0; i < 3; ++i) {
        SSNXT1(ws, cur);
        EXPECT_EQ(current(), "9:1:");
        EXPECT_EQ(CMNSYM.SYMCODE, 0);
        EXPECT_EQ(CMNSYM.SYMLEN, 0);
        EXPECT_EQ(CMNSYM.SYMVALUE, 0.0);
    }
    // Positioning beyond the end leads to the end; 0 to the command name.
    SSETPT(ws, cur, 40);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "9:1:");
    SSETPT(ws, cur, 0);
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "1:2:FACTOR");
    // SSKIPC is given no cursor, yet it publishes the end and the next read through cur finds the
    // end too.
    SSKIPC(ws);
    EXPECT_EQ(current(), "9:1:");
    SSNXT1(ws, cur);
    EXPECT_EQ(current(), "9:1:");
    SSDELS(ws, cur);
    // The count is asked for without a workspace, so every cursor opened in these tests is also
    // released; one left over could upset a later check for 0.
    EXPECT_EQ(quav::live_cursor_count(), 0);
}

TEST_F(Cursors, ReleasedCursorIsADiagnostic) {
    std::int32_t cur = 0, status = 0;
    SSTACK(ws, cur, 1, status);
    SSDELS(ws, cur);
    // The exception depends on DiagMode::Throw, set in SetUp.
    EXPECT_THROW(SSNXT1(ws, cur), quav::HostDiagnostic);
    EXPECT_THROW(SSDELS(ws, cur), quav::HostDiagnostic);
    // 77 was never given out by SSTACK and is refused like a released cursor.
    EXPECT_THROW(SSNXT1(ws, 77), quav::HostDiagnostic);
}

TEST_F(Cursors, TwoCursorsAreIndependent) {
    std::int32_t a = 0, b = 0, status = 0;
    SSTACK(ws, a, 1, status);
    SSTACK(ws, b, 1, status);
    EXPECT_NE(a, b);
    // Cursor a moves to 4 while b still starts at the command name. Both publish into the same
    // block, so current() shows whichever was read last.
    SSDIRS(ws, a, 4);
    SSNXT1(ws, b);
    EXPECT_EQ(current(), "1:2:FACTOR");
    SSNXT1(ws, a);
    EXPECT_EQ(current(), "5:2:B");
    SSDELS(ws, a);
    SSDELS(ws, b);
}

TEST_F(Cursors, FailureHook) {
    std::int32_t cur = 5, status = 0;
    // The hook holds for one SSTACK only: the first call returns status 1 and leaves no live
    // cursor, the second succeeds.
    quav::tokenizer_fail_next_stack();
    SSTACK(ws, cur, 1, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(quav::live_cursor_count(), 0);
    SSTACK(ws, cur, 1, status);
    EXPECT_EQ(status, 0);
    SSDELS(ws, cur);
}

TEST_F(Cursors, EngineCursorStartsAfterTheCommandName) {
    // No SSTACK is needed: set_current_command in SetUp has already placed this cursor behind the
    // command name. SSNXT3 and SSNXT2 advance the same one, so the reads give 2, 3 and 4 in turn.
    SSNXT3(0, ws);
    EXPECT_EQ(current(), "2:2:VARIABLES");
    SSNXT3(ws, 0);
    EXPECT_EQ(current(), "3:5:=");
    SSNXT2(ws, 0);
    EXPECT_EQ(current(), "4:2:A");
    // Puts the engine cursor back behind the command name, so position 2 is read again.
    quav::place_engine_cursor();
    SSNXT2(ws, 0);
    EXPECT_EQ(current(), "2:2:VARIABLES");
}

TEST_F(Cursors, EmptyCommandGivesTheEndAtPosition1) {
    quav::set_current_command({});
    std::int32_t cur = 0, status = 0;
    SSTACK(ws, cur, 1, status);
    SSNXT1(ws, cur);
    // The end stands one past the last token, which is position 1 when there are none.
    EXPECT_EQ(current(), "1:1:");
    SSDELS(ws, cur);
}

TEST(Statop, RemovesNumberedSubcommands) {
    Workspace ws(1 << 20);
    std::vector<Token> t;
    std::int32_t msg = 0;
    ASSERT_TRUE(quav::tokenize_command(
        "RELIABILITY VARIABLES=A B/OPTIONS 2 40/STATISTICS=1 12/SCALE(X)=A B/STATISTICS ALL/STATISTICS DESCRIPTIVE",
        t, msg));
    quav::set_current_command(t);
    quav::clear_recorded_diags();
    // The numbers 17 and 12 are the highest option and statistic accepted: 40 is reported as
    // message 10 with the number as its detail, while statistic 12 is still taken.
    STATOP(nullptr, 17, nullptr, 12, ws);
    EXPECT_EQ(CMNGLB.GLBOPTNS[2], 1);
    EXPECT_EQ(CMNGLB.GLBOPTNS[1], 0);
    // Numbers are taken; the lone word ALL and other keywords stay for the
    // procedure.
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(CMNGLB.GLBSTATS[k], k == 1 || k == 12 ? 1 : 0) << k;
    std::string rest;
    for (const Token& k : quav::current_command_tokens()) rest += k.text + " ";
    // A removed subcommand takes the slash in front of it along, so no empty subcommand stays
    // behind.
    EXPECT_EQ(rest, "RELIABILITY VARIABLES = A B / SCALE ( X ) = A B / STATISTICS ALL / STATISTICS DESCRIPTIVE ");
    // The tokens left are numbered anew without gaps: 28 before, 19 after.
    EXPECT_EQ(quav::current_command_tokens().back().pos, 19);
    ASSERT_FALSE(quav::message_log().empty());
    EXPECT_EQ(quav::message_log().back().number, 10);
    EXPECT_EQ(quav::message_log().back().detail, "40");

    // The first subcommand takes the slash after it; n = 0 leaves everything.
    ASSERT_TRUE(quav::tokenize_command("DISCRIMINANT OPTIONS 1/GROUPS=G(1,2)", t, msg));
    quav::set_current_command(t);
    STATOP(nullptr, 0, nullptr, 0, ws);
    EXPECT_EQ(quav::current_command_tokens().size(), t.size());
    EXPECT_EQ(CMNGLB.GLBOPTNS[1], 0);
    STATOP(nullptr, 11, nullptr, 16, ws);
    EXPECT_EQ(CMNGLB.GLBOPTNS[1], 1);
    EXPECT_EQ(quav::current_command_tokens()[1].text, "GROUPS");
}

}  // namespace
