// Every message of the RELIABILITY parse and run that a command can reach,
// a table of commands and the numbers each reports.  Every command ends with
// no block left reserved (end_command fails the test otherwise).
#include <string>

#include "fixture.h"

namespace {

// The numbers are compared as a whole vector, so their order counts and an extra message fails the
// case. An empty list means that the command reports nothing.
struct Case {
    std::string text;
    std::vector<int> expected;
};

// Each list brings its own scale, so no list falls back on the default scale and its note 11943
// stays out of the expected numbers.
std::string lists(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " /VARIABLES=V1 V2 /SCALE(A)=V1 V2";
    return s;
}
// The names differ, S0 to S50 for n = 51, and all the scales belong to the one list named before
// them.
std::string scales(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " /SCALE(S" + std::to_string(i) + ")=V1 V2";
    return s;
}

// 11943 is the note for a list that gets the default scale. It precedes 11903 and 11905 because
// the first list there has no scale of its own and is closed when the second begins. A split count
// that is not a usable whole number (0, 1.5, 1e300, X) gives 11930; one that leaves part 1 without
// items, such as 4 of 4, gives 11924, while 3 of 4 is accepted. BIG has finite values near 1e155,
// but their squares exceed the range of a double, hence 11991 under both methods.
const std::vector<Case>& cases() {
    static const std::vector<Case> k = {
        // Parse statuses end the parse.
        {"RELIABILITY", {11901}},
        {"RELIABILITY /", {11901}},
        {"RELIABILITY" + lists(11), {11902}},
        {"RELIABILITY /VARIABLES=V1 TO V300 /VARIABLES=V1 TO V300", {11943, 11903}},
        {"RELIABILITY /VARIABLES=NOPE V2", {701, 11909}},
        {"RELIABILITY /VARIABLES=/SCALE(A)=V1 V2", {11909}},
        {"RELIABILITY /SCALE(A)=V1 V2 /VARIABLES=V1 V2", {11911}},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /FOO /VARIABLES=V1 V2 /BAR", {11948, 11948}},
        // Scales.
        {"RELIABILITY /VARIABLES=V1 V2" + scales(51), {11904}},
        {"RELIABILITY /VARIABLES=V1 TO V300 /VARIABLES=V1 TO V200 /SCALE(A)=V1 TO V200 /SCALE(B)=V1 TO V200"
         " /SCALE(C)=V1 TO V200 /SCALE(D)=V1 TO V200",
         {11943, 11905}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A=V1 V2", {11913}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE A=V1 V2", {11914}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)=", {11929}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)= /MODEL=ALPHA", {11929}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)=V1 V3", {701, 11929}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)=V1 V2 V1", {11929}},
        // Models and split counts.
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)=V1 V2 /MODEL=", {11917}},
        {"RELIABILITY /VARIABLES=V1 V2 /MODEL=FOO", {11919}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /SCALE(A)=V1 TO V4 /MODEL=SPLIT(4)", {11924}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(3) /SCALE(A)=V1 TO V3", {11924}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(4)", {11924}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(3) /SCALE(A)=V1 TO V4", {}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(1e300)", {11930}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(0)", {11930}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(1.5)", {11930}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(X)", {11930}},
        {"RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(2 /SCALE(A)=V1 TO V4", {11913}},
        // Subcommands given twice (warnings), unknown keywords, extra words.
        {"RELIABILITY /VARIABLES=V1 V2 /MISSING=INCLUDE /MISSING=EXCLUDE", {11940, 11943}},
        {"RELIABILITY /VARIABLES=V1 V2 /MODEL=ALPHA /MODEL=SPLIT", {11940, 11943}},
        {"RELIABILITY /VARIABLES=V1 V2 /MISSING=FOO", {11941}},
        {"RELIABILITY /VARIABLES=V1 V2 /FORMAT=FOO", {11941}},
        {"RELIABILITY /VARIABLES=V1 V2 /METHOD=FOO", {11941}},
        {"RELIABILITY /VARIABLES=V1 V2 /STATISTICS=DESCRIPTIVES FOO", {11942}},
        {"RELIABILITY /VARIABLES=V1 V2 /SUMMARY=FOO", {11945}},
        {"RELIABILITY /VARIABLES=V1 V2 /METHOD=COV EXTRA", {11949, 11943}},
        {"RELIABILITY /VARIABLES=V1 V2 /SCALE(A)=V1 V2 /MODEL=ALPHA (1 / 2) /METHOD=COV", {11949}},
        // MATRIX syntax.
        {"RELIABILITY /VARIABLES=V1 V2 /MATRIX=", {11950}},
        {"RELIABILITY /VARIABLES=V1 V2 /MATRIX=/METHOD=COV", {11950}},
        {"RELIABILITY /VARIABLES=V1 V2 /MATRIX=FOO", {11951}},
        {"RELIABILITY /VARIABLES=V1 V2 /MATRIX=IN x", {11953}},
        // The old numbered matrix options.
        {"RELIABILITY /VARIABLES=V1 V2 /OPTIONS 4", {11943, 11961}},
        {"RELIABILITY /VARIABLES=V1 V2 /OPTIONS 8", {11943, 11963}},
        // Run-time notes and warnings.
        {"RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=TUKEY COCHRAN", {11943, 11937}},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=TUKEY COCHRAN /METHOD=COV", {11943, 11937}},
        {"RELIABILITY /VARIABLES=V1 V2 BIG /STATISTICS=SCALE /METHOD=COV", {11943, 11991}},
        {"RELIABILITY /VARIABLES=V1 V2 BIG /STATISTICS=SCALE", {11943, 11991}},
    };
    return k;
}

class RelMessages : public RelFixture {};

// The commands run one after another on the same workspace and working file, so a command that
// left something behind could disturb the next. EXPECT_EQ lets the table go on after a mismatch,
// and the text names the failing command.
TEST_F(RelMessages, EveryCommandReportsItsNumbers) {
    for (const Case& c : cases()) EXPECT_EQ(run(c.text), c.expected) << c.text;
}

// run() also fills last_severities, in the order of the messages, so its returned numbers are not
// needed here. The repeated subcommand is a warning (2) and the default scale a note (1).
TEST_F(RelMessages, SeveritiesOfTheWarningsAndNotes) {
    run("RELIABILITY /VARIABLES=V1 V2 /MISSING=INCLUDE /MISSING=EXCLUDE");
    EXPECT_EQ(last_severities, (std::vector<int>{2, 1}));
    // Both matrix options are reported, at severity 3 each, after the note: the first does not
    // hide the second.
    run("RELIABILITY /VARIABLES=V1 V2 /OPTIONS 4 /OPTIONS 8");
    EXPECT_EQ(last_severities, (std::vector<int>{1, 3, 3}));
}

TEST_F(RelMessages, TokenizerFailureAndShortWorkspace) {
    // The failure is armed after the command text is begun and before RELIAB runs, so it strikes
    // inside the command. No list is parsed, and 11928 comes without the default scale's note.
    EXPECT_EQ(run("RELIABILITY /VARIABLES=V1 V2", -1, true), (std::vector<int>{11928}));
    // 200 variables in one list need more than 256K elements' worth of
    // cells left; the space saver needs far less.
    EXPECT_EQ(run("RELIABILITY /VARIABLES=V1 TO V200 /METHOD=COV", 40000), (std::vector<int>{11943, 11907}));
    // The same 40,000 free cells are enough here. A full matrix of 200 variables has 200 * 200 =
    // 40,000 elements before any other vector, whereas the sums of method 1 grow with the number
    // of variables and not with its square. In the failing run 11943 still comes first, because
    // the parse is finished before the space runs out.
    EXPECT_EQ(run("RELIABILITY /VARIABLES=V1 TO V200", 40000), (std::vector<int>{11943}));
}

}  // namespace
