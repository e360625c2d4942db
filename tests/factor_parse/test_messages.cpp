// Every message of the command parser and the keyword parsers that a command
// can reach, one command per message; plus the messages that only a short
// workspace reaches.
#include <algorithm>
#include <cctype>
#include <string>

#include "fixture.h"

namespace {

// Feeds tables of commands through the parser and compares the messages logged with the numbers
// listed for each. One table is used twice: once for the exact numbers in order, and once with the
// command split over lines to check the position each message gives. A second table names messages
// that depend on how few workspace cells are free, and searches for a size that brings each one
// out. Two single tests at the end cover a tokenizer refusal and a wrong analysis count. Every
// command is ended after its messages are read, so a leaked block fails the test as well.
struct Case {
    const char* text;
    // Compared as a whole vector, so order and repeats count: /FOO=BAR must give 11289 twice. An
    // empty list means the command is accepted without a message.
    std::vector<int> expected;
};

// V1..V3 make a three-variable analysis unless a case says otherwise.
const Case kCases[] = {
    // The command level.
    {"FACTOR", {11295}},
    {"FACTOR /", {11295}},
    {"FACTOR 5 VARIABLES=V1 V2", {11299}},
    {"FACTOR VARIABLES=V1 V2 /VARIABLES=V1 V2 V3", {11297}},
    {"FACTOR VARIABLES=V1 V2 /VARIABLES=V1 NOPE", {11297, 701, 11270}},
    {"FACTOR PRINT ALL", {11270}},
    {"FACTOR MISSING=PAIRWISE", {11270}},
    {"FACTOR VARIABLES=NOPE V2", {701, 11270}},
    {"FACTOR READ CORR /VARIABLES=V1 V2", {11350}},
    {"FACTOR VARIABLES=V1 V2 /WRITE FACTOR", {11353}},
    {"FACTOR VARIABLES=V1 V2 V3 /ANALYSIS /PRINT ALL", {11288}},
    {"FACTOR VARIABLES=V1 V2 V3 /ANALYSIS", {11288}},
    {"FACTOR VARIABLES=V1 V2 V3 /ANALYSIS=V1 V9", {701}},
    {"FACTOR VARIABLES=V1 V2 V3 /FOO=BAR", {11289, 11289}},
    {"FACTOR VARIABLES=V1 V2 V3 /EXTRACTION 5", {11299}},
    {"FACTOR VARIABLES=V1 V2 V3 /EXTRACTION PAF /CRITERIA ITERATE(30)", {11381}},
    {"FACTOR VARIABLES=V1 V2 V3 /PRINT ROTATION /EXTRACTION PAF", {11383}},
    {"FACTOR VARIABLES=V1 V2 V3 /MATRIX OUT(COR='x.csv')", {}},
    // WIDTH.
    {"FACTOR VARIABLES=V1 V2 /WIDTH=60", {11257}},
    {"FACTOR VARIABLES=V1 V2 /WIDTH=80.5", {11257}},
    {"FACTOR WIDTH ( /VARIABLES=V1 V2", {11262}},
    {"FACTOR VARIABLES=V1 V2 /WIDTH 80 90", {11263}},
    {"FACTOR VARIABLES=V1 V2 /WIDTH=DEFAULT 80", {11263}},
    {"FACTOR VARIABLES=V1 V2 /WIDTH NARROW", {11264}},
    // MISSING.
    {"FACTOR VARIABLES=V1 V2 /MISSING FOO", {11268}},
    {"FACTOR VARIABLES=V1 V2 /MISSING 5", {11269}},
    // CRITERIA.
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FOO", {11233}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FACTORS(0)", {11234}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FACTORS(4)", {11234}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA MINEIGEN(-1)", {11235}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA ITERATE(2.5)", {11236}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA ITERATE(3000000000)", {11236}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA ECONVERGE(1)", {11237}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA RCONVERGE(0)", {11238}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA DELTA(0.9)", {11239}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA ITERATE(5) 6", {11240}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FACTORS(2) 3", {11240}},
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FACTORS *", {11241}},
    // DIAGONAL.
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL FOO", {11228}},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL (", {11229}},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL .5 .5 FOO", {11230}},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL .5 .5", {11231}},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL=DEFAULT .5", {11232}},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL .5 1.5 .5", {11261}},
    {"FACTOR PRINT ALL /DIAGONAL .5 /PLOT ROTATION(1 2)", {11270, 11231}},
    // EXTRACTION and ROTATION.
    {"FACTOR VARIABLES=V1 V2 V3 /EXTRACTION FOO", {11271}},
    {"FACTOR VARIABLES=V1 V2 V3 /EXTRACTION PC (", {11272}},
    {"FACTOR VARIABLES=V1 V2 V3 /EXTRACTION PC PAF", {11273}},
    {"FACTOR VARIABLES=V1 V2 V3 /ROTATION FOO", {11274}},
    {"FACTOR VARIABLES=V1 V2 V3 /ROTATION=(", {11299}},
    {"FACTOR VARIABLES=V1 V2 V3 /ROTATION VARIMAX (", {11275}},
    {"FACTOR VARIABLES=V1 V2 V3 /ROTATION VARIMAX OBLIMIN", {11276}},
    // PRINT.
    {"FACTOR VARIABLES=V1 V2 V3 /PRINT FOO", {11277}},
    {"FACTOR VARIABLES=V1 V2 V3 /PRINT=INITIAL (", {11278}},
    {"FACTOR VARIABLES=V1 V2 V3 /PRINT=ALL KMO", {11279}},
    // FORMAT.
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT FOO", {11260}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT DEFAULT SORT", {11265}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT BLANK", {11266}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT BLANK SORT", {11266}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT BLANK(1E400)", {11267}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT BLANK *", {11380, 11266}},
    {"FACTOR VARIABLES=V1 V2 V3 /FORMAT BLANK(.3 *", {11380}},
    // PLOT.
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT FOO", {11217}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT", {11218}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT EIGEN *", {11219}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION *", {11219, 11386}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(1 2) = (1 3)", {11219}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(1", {11220}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(1 2 3)", {11221}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(0 2)", {11223}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(1 4)", {11224}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT EIGEN EIGEN", {11225}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION(1 2) ROTATION(1 3)", {11226}},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT ROTATION", {11386}},
    // SAVE.
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE *", {11201, 11205}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE", {11202}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE FOO(3)", {11203}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(FOO 2)", {11204}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=BART", {11205}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(0)", {11206}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(2 ABCDEFG.)", {11207}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(2 5)", {11212}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(2 FSC FOO)", {11213}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(2 FSC", {11214}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE REG(2 FSC) FOO", {11215}},
    // Two SAVEs whose rootnames make the same names are refused by the parse.
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(ALL SC) /SAVE=REG(ALL SC)", {11210}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(1 SC) /ANALYSIS=V1 V2 /SAVE=BART(ALL sc)", {11210}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(ALL ABCDEFGH) /SAVE=AR(2 ABCDEFGX)", {11210}},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(ALL SC) /SAVE=REG(ALL SC1) /SAVE=REG(ALL)\n/SAVE=BART(ALL)", {}},
    // Analysis records.
    {"FACTOR VARIABLES=V1 V2 V3 /CRITERIA FACTORS(3) /EXTRACTION PAF", {11311}},
    // Accepted commands report nothing.
    {"FACTOR VARIABLES=V1 V2 V3", {}},
    {"FACTOR VARIABLES=V1 TO V5 /MISSING=MEANSUB INCLUDE /WIDTH=100 /PRINT=ALL /FORMAT=SORT BLANK(.3) "
     "/CRITERIA=FACTORS(2) ITERATE(50) /EXTRACTION=PAF /ROTATION=EQUAMAX /SAVE=AR(2 SC) "
     "/ANALYSIS=V1 V2 V3 /DIAGONAL=.5 .6 .7 /PLOT=EIGEN ROTATION(1 2) /ROTATION=NOROTATE",
     {}},
};

// The fixture supplies the session and workspace, WithParamInterface the table entry; each entry
// becomes a test with its own fixture object, so no workspace is carried from one command to the
// next.
class ParseMessages : public FactorFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ParseMessages, ReportsExactlyTheExpectedNumbers) {
    const Case& c = GetParam();
    // parse_messages copies the log before it releases the records, so the numbers are those of
    // the parse alone.
    EXPECT_EQ(parse_messages(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Commands, ParseMessages, ::testing::ValuesIn(kCases));

// The same commands with each subcommand on a line of its own: every message
// of the parse says where it was raised, and the token it names is on the
// line it gives.
class ParsePositions : public FactorFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ParsePositions, EveryMessageNamesItsLineAndToken) {
    const Case& c = GetParam();
    std::string text = c.text;
    std::vector<std::string> lines(1);
    // Builds the split command and its list of lines together. "FACTOR VARIABLES=V1 V2 /WIDTH=60"
    // becomes two lines, the second being "/WIDTH=60". A new entry is started only at a slash, so
    // a case with a newline of its own must expect no messages, as the one such case does.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/') {
            text.insert(i, "\n");
            // After the insert, i is at the newline; stepping past it puts i back on the slash,
            // which would otherwise be found again without end.
            ++i;
            lines.emplace_back();
        }
        lines.back() += text[i];
    }
    parse(text);
    // Taken by value before release(), so the loop below does not depend on what ending the
    // command does to the log.
    const auto log = quav::message_log();
    release();
    // With a different number of messages the positions below would prove little, so the test
    // stops here; a case that expects none passes at this point.
    ASSERT_EQ(log.size(), c.expected.size()) << text;
    for (const auto& m : log) {
        SCOPED_TRACE(std::to_string(m.number) + " in " + text);
        // The position is the last parenthesis in the text. Searching from the end matters because
        // the token can itself be "(", as in /WIDTH (, and the first match would then be the
        // token.
        const std::size_t open = m.where.rfind("(");
        ASSERT_NE(open, std::string::npos) << "no position: " << m.where;
        // The search starts at the parenthesis so that a token containing the same letters is not
        // taken for the position.
        const std::size_t at = m.where.find("line ", open);
        ASSERT_NE(at, std::string::npos) << m.where;
        // Adding 5 skips "line " with its blank; stoi then reads digits and stops at the first
        // other character.
        const int line = std::stoi(m.where.substr(at + 5));
        ASSERT_GE(line, 1);
        ASSERT_LE(line, static_cast<int>(lines.size()));
        const std::string token = m.where.substr(0, open == 0 ? 0 : open - 1);
        // rfind with start 0 can match only at the beginning, so this asks whether the text starts
        // that way. Such a message names no token and must give the last line.
        if (m.where.rfind("(end of the command", 0) == 0) {
            EXPECT_EQ(line, static_cast<int>(lines.size())) << m.where;
        } else if (!token.empty()) {
            // Both sides are put in upper case, so the check holds whichever case the message uses
            // for a token such as sc. It is a substring search: the token has to occur on the
            // line, not stand there as a separate word.
            std::string upper_line;
            for (char ch : lines[static_cast<std::size_t>(line - 1)]) upper_line += static_cast<char>(std::toupper(ch));
            std::string upper_token;
            for (char ch : token) upper_token += static_cast<char>(std::toupper(ch));
            EXPECT_NE(upper_line.find(upper_token), std::string::npos) << token << " is not on line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, ParsePositions, ::testing::ValuesIn(kCases));

// Messages that only a short workspace reaches.  The free room is raised
// cell by cell until the message shows; every size on the way must parse,
// report and release cleanly (end() throws on a leaked block).
struct ShortCase {
    const char* text;
    // Only this number is looked for; other messages reported at the same size are allowed.
    int message;
};

// The plain three-variable command appears six times because it can be refused at six points,
// depending on how much room is left. The later entries add a subcommand whose own storage is
// refused.
const ShortCase kShort[] = {
    {"FACTOR VARIABLES=V1 V2 V3", 11298},
    {"FACTOR VARIABLES=V1 V2 V3", 11285},
    {"FACTOR VARIABLES=V1 V2 V3", 11286},
    {"FACTOR VARIABLES=V1 V2 V3", 11296},
    {"FACTOR VARIABLES=V1 V2 V3", 11227},
    {"FACTOR VARIABLES=V1 V2 V3", 11211},
    {"FACTOR VARIABLES=V1 V2 V3 /ANALYSIS=V1 V2", 11285},
    {"FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(ALL)", 11290},
    {"FACTOR VARIABLES=V1 V2 V3 /DIAGONAL=.5 .5 .5", 11291},
    {"FACTOR VARIABLES=V1 V2 V3 /PLOT=ROTATION(1 2)", 11292},
};

class ShortWorkspace : public FactorFixture, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortWorkspace, MessageReachedAndNothingLeaks) {
    const ShortCase& c = GetParam();
    bool reached = false;
    // Stops at the first size that gives the message. If none up to 200 cells does, reached stays
    // false and the check after the loop fails.
    for (std::int64_t free = 0; free <= 200 && !reached; free += 2) {
        std::vector<int> m = parse_messages(c.text, free);
        reached = std::find(m.begin(), m.end(), c.message) != m.end();
    }
    EXPECT_TRUE(reached) << c.text << " never reported " << c.message;
}

INSTANTIATE_TEST_SUITE_P(Refusals, ShortWorkspace, ::testing::ValuesIn(kShort));

TEST_F(FactorFixture, TokenizerRefusalResetsTheBlockFirst) {
    // A command that leaves counts behind.
    parse("FACTOR VARIABLES=V1 V2 V3 /SAVE=REG(ALL)");
    // Makes sure there is an old count to clear; without it the zero checks at the end would prove
    // nothing.
    ASSERT_EQ(FAC.FANVARS, 3);
    release();

    begin("FACTOR VARIABLES=V1 V2");
    // Set after begin() and just before FACTOR, so that the refusal falls within the entry's own
    // work.
    quav::tokenizer_fail_next_stack();
    FACTOR(ws);
    // 11325 is the message for fewer than two variables. It follows here because the count is
    // already back to 0; a 3 left from the earlier command would not bring it out.
    EXPECT_EQ(messages(), (std::vector<int>{11293, 11325}));
    EXPECT_EQ(FAC.FANVARS, 0);
    EXPECT_EQ(FAC.FANSAVES, 0);
    EXPECT_EQ(FAC.FASAVE, 0);
    EXPECT_EQ(FAC.FANANAL, 0);
    end();
}

TEST_F(FactorFixture, DamagedPointerVectorIsReported) {
    parse("FACTOR VARIABLES=V1 V2 V3 /ANALYSIS=V1 V2 /ANALYSIS=V2 V3 /ANALYSIS=V1 V3");
    // The first ANALYSIS directly follows VARIABLES, so no default analysis is put before it and
    // the count is three, not four.
    ASSERT_EQ(FAC.FANANAL, 3);
    // A separate vector receives the positions, so the pointer vector made by the parse stays as
    // it was for release().
    std::vector<std::int32_t> positions(4, 0);
    FAC.FANANAL = 4;  // one more block than the scratch file holds
    std::int32_t status = 0, error = 0;
    FACPVCHK(quav::View<std::int32_t>(positions.data(), 4, true), status, error);
    EXPECT_EQ(error, 11222);
    EXPECT_NE(listing.str().find(" Cur. anal. =    4 Number of anal. =    4 IOPWF ="), std::string::npos)
        << listing.str();
    // Must be put back before release(): pointer_vector() takes its length from FANANAL, and with
    // 4 the view would go one cell past the three analyses parsed.
    FAC.FANANAL = 3;
    release();
}

}  // namespace
