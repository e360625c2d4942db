// Every message of the command parser, the ANALYSIS block parser and the
// memory estimate that a command can reach, one command per case, run
// through the entry (so that each also runs or stops cleanly without a
// leaked block); then the messages that only a short workspace, a failing
// tokenizer or a failing scratch file reach.
#include <algorithm>

#include "fixture.h"

namespace {

// One command and the numbers its run must log, in the order logged. The whole vector is compared,
// so a missing, additional or reordered number fails the case, and an empty list means that the
// command must log nothing.
struct Case {
    const char* text;
    std::vector<int> expected;
};

// A macro and not a constant, because the cases append their subcommands by joining adjacent
// string literals at compile time. The blank at its end keeps X3 apart from the text that follows.
#define DSC_CMD "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 X3 "

// One mistake can log several numbers, and not in ascending order: /SELECT=X4(1 2) gives 10415,
// 10417, 10803, 10421. Cases with an empty list mark the accepted side of a limit. /TOLERANCE=1
// passes where 1.5 is refused, and /PRIORS=.2 2*.4 stands for .2 .4 .4, three values for the three
// groups with sum 1, where 3*.2 .4 gives four values.
const Case kCases[] = {
    // Phase 1: GROUPS, VARIABLES, SELECT, WIDTH.
    {"DISCRIMINANT GROUPS=G(1,3) /GROUPS=G(1,3) /VARIABLES=X1 X2", {10418}},
    {"DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 /VARIABLES=X1 X2", {10498}},
    {DSC_CMD "/SELECT=X4(1) /SELECT=X4(1)", {10420}},
    {DSC_CMD "/SELECT=NOPE(1)", {10411, 10421}},
    {DSC_CMD "/WIDTH=200", {10409}},
    {DSC_CMD "/WIDTH=40", {10409}},
    {DSC_CMD "/WIDTH=1E20", {10409}},
    {DSC_CMD "/WIDTH=WIDE", {10409}},
    {DSC_CMD "/WIDTH=79", {}},
    {"DISCRIMINANT VARIABLES=X1 X2", {10422}},
    {"DISCRIMINANT GROUPS=G(1,3)", {10423}},
    {"DISCRIMINANT VARIABLES=X1 X2 /GROUPS", {10413}},
    {"DISCRIMINANT GROUPS=(1,3) /VARIABLES=X1 X2", {10414}},
    {"DISCRIMINANT GROUPS=G 1 3 /VARIABLES=X1 X2", {10414}},
    {"DISCRIMINANT GROUPS=NOPE(1,3) /VARIABLES=X1 X2", {10411}},
    {"DISCRIMINANT GROUPS=S1(1,3) /VARIABLES=X1 X2", {10446}},
    {"DISCRIMINANT GROUPS=G(1.5,3) /VARIABLES=X1 X2", {10468}},
    {"DISCRIMINANT GROUPS=G(1,3E9) /VARIABLES=X1 X2", {10468}},
    {"DISCRIMINANT GROUPS=G(-2E9,3) /VARIABLES=X1 X2", {10468}},
    {"DISCRIMINANT GROUPS=G(1 FOO) /VARIABLES=X1 X2", {10468}},
    {"DISCRIMINANT GROUPS=G(3,3) /VARIABLES=X1 X2", {10412}},
    {"DISCRIMINANT GROUPS=G(3,1) /VARIABLES=X1 X2", {10408}},
    {DSC_CMD "/SELECT=G(1)", {10801}},
    {"DISCRIMINANT SELECT=G(1) /GROUPS=G(1,3) /VARIABLES=X1 X2", {10801}},
    {DSC_CMD "/SELECT=S1(1)", {10448}},
    {DSC_CMD "/SELECT=X4(1 2)", {10415, 10417, 10803, 10421}},
    {DSC_CMD "/SELECT=X4", {10416, 10421}},
    {DSC_CMD "/SELECT=X4(ABC)", {10417, 10421}},
    {DSC_CMD "/SELECT=X4(1) FOO", {10803}},
    {"DISCRIMINANT GROUPS=G(1,3) /VARIABLES=G X1 X2", {10482}},
    {"DISCRIMINANT GROUPS=G(1,3) /VARIABLES=G", {10482, 10808}},
    // Phase 3.
    {DSC_CMD "/STATISTICS=MEAN /FOO", {10404}},
    {DSC_CMD "/MISSING=EXCLUDE /MISSING=INCLUDE", {10470}},
    {DSC_CMD "/HISTORY=STEP /HISTORY=NOSTEP", {10471}},
    {DSC_CMD "/ROTATE=NONE /ROTATE=NONE", {10472}},
    {DSC_CMD "/CLASSIFY=POOLED /CLASSIFY=POOLED", {10473}},
    {DSC_CMD "/MISSING=EXCLUDE INCLUDE", {10401}},
    {DSC_CMD "/CLASSIFY=POOLED SEPARATE", {10401}},
    {DSC_CMD "/CLASSIFY=UNSELECTED", {10817}},
    {DSC_CMD "/STATISTICS=MEAN MEAN", {10403}},
    {DSC_CMD "/STATISTICS=ALL MEAN", {10403}},
    {DSC_CMD "/PLOT=COMBINED COMBINED", {10403}},
    {DSC_CMD "/HISTORY=FOO", {10402}},
    {DSC_CMD "/ROTATE=COEFF STRUCTURE", {10405}},
    {DSC_CMD "/MATRIX", {10495}},
    {DSC_CMD "/MATRIX=FOO", {10402}},
    {DSC_CMD "/MATRIX=IN(*) IN(*)", {10477, 10475}},
    {DSC_CMD "/MATRIX=OUT(*) OUT(*)", {10483}},
    {DSC_CMD "/MATRIX=IN(", {10478}},
    {DSC_CMD "/MATRIX=OUT(*", {10484}},
    {DSC_CMD "/MISSING=INCLUDE /MATRIX=IN(*)", {10406, 10475}},
    {DSC_CMD "/STATISTICS=TABLE /MATRIX=OUT(*)", {10496}},
    // ANALYSIS blocks.
    {DSC_CMD "/ANALYSIS=NOPE", {701, 10426}},
    {DSC_CMD "/ANALYSIS=", {10426}},
    {DSC_CMD "/ANALYSIS=X1(100)", {10424, 10426}},
    {DSC_CMD "/ANALYSIS=X1(1.5)", {10424, 10426}},
    {DSC_CMD "/ANALYSIS=X1(", {10425, 10426}},
    {DSC_CMD "/ANALYSIS=X1(1 X2", {10425, 10426}},
    {DSC_CMD "/METHOD=FOO", {10427}},
    {DSC_CMD "/TOLERANCE=1.5", {10428}},
    {DSC_CMD "/TOLERANCE=0", {10438, 10499}},
    {DSC_CMD "/TOLERANCE=1", {}},
    {DSC_CMD "/MAXSTEPS=1.5", {10429}},
    {DSC_CMD "/MAXSTEPS=100", {10479}},
    {DSC_CMD "/FIN=-1", {10430}},
    {DSC_CMD "/FOUT=-1", {10431}},
    {DSC_CMD "/PIN=2", {10432}},
    {DSC_CMD "/POUT=2", {10433}},
    {DSC_CMD "/VIN=X", {10434}},
    {DSC_CMD "/FUNCTIONS=(0)", {10435}},
    {DSC_CMD "/FUNCTIONS=(2, 150)", {10435}},
    {DSC_CMD "/FUNCTIONS=(2, 50, 2)", {10435}},
    {DSC_CMD "/PRIORS=.5 .5", {10436}},
    {DSC_CMD "/PRIORS=.5 .5 1.2", {10436}},
    {DSC_CMD "/PRIORS=FOO", {10436}},
    {DSC_CMD "/PRIORS=2 .5", {10436}},
    {DSC_CMD "/PRIORS=3*.2 .4", {10436}},
    {DSC_CMD "/PRIORS=.2 2*.4", {}},
    {DSC_CMD "/PRIORS=.2 FOO 2*.4", {}},
    {DSC_CMD "/FOO=1", {10439}},
    {DSC_CMD "/METHOD=DIRECT WILKS", {10440, 10441}},
    {DSC_CMD "/METHOD=WILKS /PIN=.5 /POUT=.1", {10442}},
    {DSC_CMD "/METHOD=WILKS /FIN=2 /FOUT=3", {10443}},
    {DSC_CMD "/METHOD=DIRECT /FIN=2 /FOUT=3", {}},
    {DSC_CMD "/VIN=1", {10444}},
    {DSC_CMD "/METHOD=RAO /VIN=1", {}},
    // SAVE.
    {DSC_CMD "/SAVE=CLASS=ALL", {10449}},
    {DSC_CMD "/SAVE", {10450}},
    {DSC_CMD "/SAVE=5", {10451}},
    {DSC_CMD "/SAVE=FOO", {10452}},
    {DSC_CMD "/SAVE=CLASS=X1", {10453}},
    {DSC_CMD "/SAVE=CLASS=", {10454}},
    {DSC_CMD "/SAVE=SCORES=ABCDEFGH", {10455}},
    {DSC_CMD "/SAVE=SCORES=", {10456}},
    {DSC_CMD "/SAVE=PROBS=ABCDEFGH", {10457}},
    {DSC_CMD "/SAVE=PROBS=", {10458}},
    {DSC_CMD "/SAVE=CLASS CLASS", {10465}},
    {DSC_CMD "/SAVE=SCORES SCORES", {10466}},
    {DSC_CMD "/SAVE=PROBS PROBS", {10467}},
    {DSC_CMD "/SAVE=CLASS SCORES=SC PROBS=PR", {}},
    {DSC_CMD "/SAVE=SCORES=S", {10461}},   // S1 is a variable of the file
    {DSC_CMD "/SAVE=PROBS=X", {10463}},    // so are X1 .. X3
    {DSC_CMD "/ANALYSIS=X1 X2 /SAVE=CLASS=NEWG /ANALYSIS=X2 X3 /SAVE=CLASS=NEWG", {10460}},
    {DSC_CMD "/ANALYSIS=X1 X2 /SAVE=SCORES=SC /ANALYSIS=X2 X3 /SAVE=SCORES=SC", {10462}},
    {DSC_CMD "/ANALYSIS=X1 X2 /SAVE=PROBS=PR /ANALYSIS=X2 X3 /SAVE=PROBS=PR", {10464}},
};

// GoogleTest builds a new fixture object for each parameter, so each case starts with its own
// Workspace.
class Messages : public DscFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Messages, ExactlyTheseAreReported) {
    const Case& c = GetParam();
    // run() empties the listing first and collects the numbers before it ends the command, so both
    // the numbers and the text printed on failure belong to this command alone.
    EXPECT_EQ(run(c.text), c.expected) << c.text << "\n" << listing.str();
    // A command with an error reads no data.
    const auto& m = quav::message_log();
    // Severity 3 and up counts as an error here. A case that logs only milder messages may go on
    // to read the data, so the check below doesn't apply to it.
    const bool failed = std::any_of(m.begin(), m.end(), [](const auto& x) { return x.severity >= 3; });
    if (failed) {
        EXPECT_EQ(listing.str().find("cases were processed"), std::string::npos) << c.text;
    }
}

// The generated test names end in the index within kCases, so a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Commands, Messages, ::testing::ValuesIn(kCases));

// A short workspace: each refusal is reached for some free size, with its
// class, and no size leaks a block (end() throws on a leak).
struct Short {
    const char* text;
    int number;
    // Compared together with the number, since 10445 is expected with class 1, 2 and 3 from
    // different places; the number alone would not tell which refusal was reached.
    int cls;
    int extra;  // dictionary variables beyond those the command names
};

const Short kShort[] = {
    {DSC_CMD "/ANALYSIS=X1 X2 X3", 10445, 3, 0},  // a block of the ANALYSIS parse
    {DSC_CMD, 10445, 1, 0},                          // the pointer vector or the memory check
    {DSC_CMD, 10806, 1, 0},                          // room for the group area only
    {DSC_CMD, 10445, 2, 600},                        // the scratch arrays of the variable list
};

class ShortWorkspace : public DscFixture, public ::testing::WithParamInterface<Short> {};

TEST_P(ShortWorkspace, RefusalReachedAndNothingLeaks) {
    const Short& c = GetParam();
    // Replaces the file that the fixture's preparation installed, so it must come before the first
    // run. With extra = 600 the dictionary has 606 variables, with 0 the usual 6.
    install_data(c.extra);
    bool reached = false;
    // Tries 0, 2, 4 and so on up to 6000 free cells and stops at the first size that gives the
    // wanted refusal. Each size tried is a complete command with its own end(), so the leak check
    // covers each of them.
    for (std::int64_t free = 0; free <= 6000 && !reached; free += 2) {
        run(c.text, free);
        // The numbers run() returns carry no class, so the log itself is searched. Other refusals
        // at other sizes are expected and passed over.
        reached = reported(c.number, c.cls);
    }
    EXPECT_TRUE(reached) << c.text << " never reported " << c.number << " class " << c.cls;
}

INSTANTIATE_TEST_SUITE_P(Refusals, ShortWorkspace, ::testing::ValuesIn(kShort));

TEST_F(DscFixture, TokenizerRefusalIsClassTwoAndReadsNothing) {
    listing.str("");
    begin(DSC_CMD);
    // Armed between begin() and the entry, so that the refusal meets DSCRMN and not the setup of
    // the command; run() leaves no place for this, hence the steps written out.
    quav::tokenizer_fail_next_stack();
    DSCRMN(ws);
    // Read before end(), in the same order as run() does it.
    EXPECT_EQ(messages(), (std::vector<int>{10445}));
    EXPECT_TRUE(reported(10445, 2));
    EXPECT_EQ(listing.str().find("cases were processed"), std::string::npos);
    end();
}

TEST_F(DscFixture, MemoryReportOfTheWorkedExample) {
    // 3 groups, 4 variables, one DIRECT analysis of all four: 222 cells.
    run("DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 X3 X4");
    // 888 bytes are the 222 cells at 4 bytes each.
    EXPECT_NE(listing.str().find("This DISCRIMINANT analysis requires 888 bytes of memory."), std::string::npos)
        << listing.str();
    // Several analyses: the largest counts, not their sum.
    run("DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 X3 X4 /ANALYSIS=X1 X2 /ANALYSIS=X1 X2 X3 X4");
    // The second analysis names the same four variables as the command above and so needs 222
    // cells again; adding the first analysis would give more than 888. run() emptied the listing,
    // so the earlier line can't match here.
    EXPECT_NE(listing.str().find("This DISCRIMINANT analysis requires 888 bytes of memory."), std::string::npos)
        << listing.str();
}

TEST_F(DscFixture, DamagedPointerVectorOfTheParse) {
    listing.str("");
    begin(DSC_CMD "/ANALYSIS=X1 X2 /ANALYSIS=X2 X3");
    // The argument is the number of reads that still succeed before one fails: with 1 the first
    // position is read and the second fails, which is why the command has two analyses.
    quav::scratch_fail_read(1);  // the second analysis position
    DSCRMN(ws);
    EXPECT_TRUE(CMNGLB.GLBERRFL);
    EXPECT_NE(listing.str().find(" Pointer vector damaged, call QUAV INC."), std::string::npos) << listing.str();
    // The text stops before the value of IOPWF, which is left unchecked; the 2 shows that the
    // failure came at the second analysis.
    EXPECT_NE(listing.str().find(" Cur. anal. = 2 Number of anal. = 2 IOPWF = "), std::string::npos);
    EXPECT_EQ(listing.str().find("cases were processed"), std::string::npos);
    end();
}

TEST_F(DscFixture, DamagedClassificationPointersAre10481) {
    listing.str("");
    begin(DSC_CMD "/STATISTICS=TABLE");
    // Two reads succeed and the third fails.
    quav::scratch_fail_read(2);  // the parse's one read, then the group position, then the analysis
    DSCRMN(ws);
    const std::string out = listing.str();
    const auto at = out.find(" Pointer vector damaged.");
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find(" Cur split group =    1 Cur anal =    1 Cur wrkspc pos =      1 IOPWF = "), std::string::npos)
        << out;
    EXPECT_EQ(messages(), (std::vector<int>{10481})) << out;
    // The position found above serves here to check the order: the error line comes after the
    // pointer diagnostics.
    EXPECT_GT(out.find(">Error 10481"), at);
    end();
}

// The second run starts from whatever global state the first left behind, so a switch or total
// carried over that alters the output shows up as a difference.
TEST_F(DscFixture, SameCommandTwiceGivesTheSameListing) {
    run(DSC_CMD "/STATISTICS=ALL");
    const std::string first = listing.str();
    run(DSC_CMD "/STATISTICS=ALL");
    EXPECT_EQ(listing.str(), first);
    // Keeps the comparison from passing on two equal listings of a command that stopped early.
    EXPECT_NE(first.find("Canonical Discriminant Functions"), std::string::npos);
}

}  // namespace
