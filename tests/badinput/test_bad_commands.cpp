// Bad command text: the message says where it was raised, a flood of one
// message is cut short, and nothing is written by a command that failed.
#include "tests/badinput/bad_input.h"

namespace {

using badinput::Case;

const std::string kGet = "GET CSV='d.csv'.\n";

// Each word has a blank before it, so the result can follow CRITERIA= directly: many_words(3)
// gives " W0 W1 W2".
std::string many_words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " W" + std::to_string(i);
    return s;
}

const Case kCases[] = {
    {.name = "a procedure before any GET says that none has been run",
     .commands = "FACTOR VARIABLES=V1 V2.\n", .status = 1, .messages = {3},
     .listing_has = {">Error 3: No active file is open: FACTOR needs data, but no GET command has been run (line 1)"}},
    {.name = "a procedure after a GET that failed says so",
     .commands = "GET CSV='none.csv'.\nQUICK CLUSTER V1 V2.\n", .status = 1, .messages = {101, 3},
     .listing_has = {"QUICK CLUSTER needs data, but the last GET failed (line 2)"}},
    {.name = "a host command after a GET with bad headings says the GET failed",
     .commands = "GET CSV='h.csv'.\nWEIGHT BY V1.\n", .status = 1, .messages = {108, 3},
     .files = {{"h.csv", "V1,Life Exp\n1,2\n"}}, .listing_has = {"WEIGHT needs data, but the last GET failed"}},
    {.name = "a GET that failed after one that worked keeps the active file",
     .commands = kGet + "GET CSV='none.csv'.\nFACTOR VARIABLES=V1 TO V7.\n", .status = 1, .messages = {101},
     .listing_has = {"Analysis number 1"}, .listing_lacks = {">Error 3:"}},
    {.name = "a GET that works after one that failed clears the reason",
     .commands = "GET CSV='none.csv'.\n" + kGet + "FACTOR VARIABLES=V1 TO V7.\n", .status = 1, .messages = {101},
     .listing_lacks = {">Error 3:"}},
    {.name = "a parse message names its token and line",
     .commands = kGet + "FACTOR VARIABLES=V1 TO V7\n  /FOO\n  /CRITERIA=FACTORS(9).\n", .status = 1,
     .messages = {11289, 11234}, .listing_has = {"FOO (line 3)", "9 (line 4)"}},
    {.name = "a host message raised in a procedure's parse gets the line",
     .commands = kGet + "\nFACTOR VARIABLES=V1 NOPE.\n", .status = 1, .messages = {701},
     .listing_has = {"NOPE (line 3)", "(end of the command, line 3)"}},
    {.name = "a host command's syntax error names its line",
     .commands = kGet + "SET WIDTH=100\n   COLOUR=RED.\n", .status = 1, .messages = {2},
     .listing_has = {"unknown keyword COLOUR", "(line 3)"}},
    {.name = "an unknown command names its line",
     .commands = kGet + "FROBNICATE.\n", .status = 1, .messages = {1}, .listing_has = {"FROBNICATE (line 2)"}},
    {.name = "an unclosed string names the line where it opened",
     .commands = kGet + "VARIABLE LABELS V1 'abc\n  def.\n", .status = 1, .messages = {4},
     .listing_has = {"(opened on line 2)"}},
    {.name = "a TO range that leaves out a string variable says so",
     .commands = "GET CSV='m.csv'.\nFACTOR VARIABLES=A TO D.\n", .status = 0, .messages = {117, 709},
     .files = {{"m.csv", "A,B,C,D\n1,2,3,1\n2,1,n/a,3\n3,3,3,2\n1,1,2,2\n"}},
     .listing_has = {"left out of the list: C"}},
    {.name = "PLOT ROTATION without pairs and without charts is not run, and says so",
     .commands = kGet + "FACTOR VARIABLES=V1 TO V7 /PLOT ROTATION.\n", .status = 1, .messages = {11386},
     .listing_has = {"the command is not run"}},
    {.name = "a flood of one message is cut short",
     .commands = kGet + "FACTOR VARIABLES=V1 TO V7 /CRITERIA=" + many_words(2000) + ".\n", .status = 1,
     .messages = {11233, 11}, .listing_has = {"not shown for this command: 11233"}},
};

class BadCommands : public ::testing::TestWithParam<Case> {};

TEST_P(BadCommands, GiveTheirMessage) { badinput::run_case(GetParam()); }

// Test names may hold only letters, digits and underscores, so the index is used; run_case puts
// the readable name into the trace of a failure.
INSTANTIATE_TEST_SUITE_P(Cases, BadCommands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BadCommandsFlood, TheListingStaysShort) {
    const quavtest::TempFolder dir("quav-bad");
    dir.write("d.csv", badinput::kData);
    quavtest::Result r =
        quavtest::run_commands(dir.path(), kGet + "FACTOR VARIABLES=V1 TO V7 /CRITERIA=" + many_words(5000) + ".\n");
    int shown = 0;
    // Matching at position 0 counts only lines that begin with the message, and not the closing
    // one that mentions 11233 as no longer shown.
    for (const auto& l : r.lines) shown += l.rfind(">Error 11233:", 0) == 0 ? 1 : 0;
    // Ten messages of one number are shown for a command, however many words are wrong; message 11
    // then stands for the rest.
    EXPECT_EQ(shown, 10);
}

}  // namespace
