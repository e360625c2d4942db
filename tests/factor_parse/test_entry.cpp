// The entry's run sequence and the memory report.
#include "fixture.h"

namespace {

// Runs whole FACTOR commands, or a parse followed by single steps, and checks the memory figure,
// the refusals and the return of storage. A test opens a command with begin() or parse() and
// closes it with end() or release(), where a block still reserved throws; run() does both by
// itself. parse() leaves the records and the FAC block in place for fac_memory_bytes and FACGETWS
// to read, so those calls must stand between parse() and release().
std::string memory_line(std::int64_t bytes, const char* kbytes) {
    return "This FACTOR analysis requires maximum " + std::to_string(bytes) + " (" + kbytes + "K) bytes of memory.";
}

class Entry : public FactorFixture {};

TEST_F(Entry, MemoryReportOfTenVariables) {
    // L = 20, R = 51, E = 1939, V = 10, P = 1: 4*71 + 8*1939 + 8*10 + 4.
    parse("FACTOR VARIABLES=V1 TO V10");
    EXPECT_EQ(fac_memory_bytes(ws, pointer_vector()), 15880);
    // 15880 / 1024 = 15.508, shown with one decimal and right-aligned in ten columns, hence the
    // six leading blanks.
    EXPECT_NE(listing.str().find(memory_line(15880, "      15.5")), std::string::npos) << listing.str();
    release();
}

TEST_F(Entry, MemoryReportGrowsWithSaveAndDiagonal) {
    parse("FACTOR VARIABLES=V1 TO V10 /SAVE=REG(ALL)");
    EXPECT_EQ(fac_memory_bytes(ws, pointer_vector()), 15880 + 32 + 8 * 100 + 8);  // record, scores, 2 SAVE cells
    release();
    parse("FACTOR VARIABLES=V1 TO V10 /DIAGONAL=10*.5");
    EXPECT_EQ(fac_memory_bytes(ws, pointer_vector()), 15880 + 8 * 10);
    release();
    // Two pairs are four numbers of 4 bytes, so the figure rises by 16 to 15896.
    parse("FACTOR VARIABLES=V1 TO V10 /PLOT=ROTATION(1 2)(1 3)");
    EXPECT_EQ(fac_memory_bytes(ws, pointer_vector()), 15880 + 4 * 4);
    release();
}

TEST_F(Entry, CheckOnlyParsesReportsAndReadsNothing) {
    quav::SessionOptions options;
    options.check_only = true;
    quav::set_session_options(options);
    begin("FACTOR VARIABLES=V1 TO V10");
    ASSERT_EQ(CMNGLB.GLBSTOP, 1);
    FACTOR(ws);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(CMNGLB.GLBCASIX, 0);  // no case vector was ever made
    EXPECT_FALSE(quav::case_pass_active());
    EXPECT_NE(listing.str().find(memory_line(15880, "      15.5")), std::string::npos) << listing.str();
    end();
}

TEST_F(Entry, SyntaxErrorNeverRunsTheAnalysis) {
    // The errors come at different depths. In the fourth command V9 is not among V1 TO V5, which
    // shows only after the first analysis has taken its diagonal values and plot pairs.
    const char* commands[] = {
        "FACTOR VARIABLES=V1 TO V5 /PRINT FOO",
        "FACTOR VARIABLES=V1 TO V5 /VARIABLES=V1 V2",
        "FACTOR VARIABLES=V1 TO V5 /SAVE REG(0 FSC) /DIAGONAL=5*.5 /PLOT ROTATION(1 2)",
        "FACTOR VARIABLES=V1 TO V5 /ANALYSIS=V1 V2 /DIAGONAL=.5 .5 /PLOT EIGEN ROTATION(1 2) /ANALYSIS=V9",
        "FACTOR VARIABLES=V1 TO V5 /MATRIX IN(COR=*)",
    };
    for (const char* text : commands) {
        begin(text);
        FACTOR(ws);
        EXPECT_TRUE(quav::command_failed()) << text;
        EXPECT_EQ(CMNGLB.GLBCASIX, 0) << text;
        EXPECT_EQ(listing.str().find("This FACTOR analysis requires"), std::string::npos) << text;
        end();  // every record, DIAGONAL and PLOT block freed
    }
}

TEST_F(Entry, FewerThanTwoVariables) {
    EXPECT_EQ(run("FACTOR VARIABLES=V1"), (std::vector<int>{11325}));
    // 11325 is added by the entry: parsing PRINT ALL alone reports just 11270.
    EXPECT_EQ(run("FACTOR PRINT=ALL"), (std::vector<int>{11270, 11325}));
    EXPECT_EQ(run("FACTOR VARIABLES=S1 V1"), (std::vector<int>{704, 11270, 11325}));
}

TEST_F(Entry, PointerVectorRefusedFreesEverything) {
    // Every record fits, the pointer vector does not.
    bool reached = false;
    // Smaller sizes are refused earlier with other messages, and end() checks each of those exits
    // for leaks too.
    for (std::int64_t free = 0; free <= 80 && !reached; free += 2) {
        begin("FACTOR VARIABLES=V1 V2 V3 /DIAGONAL=.5 .5 .5 /PLOT=ROTATION(1 2)", free);
        FACTOR(ws);
        const std::vector<int> m = messages();
        reached = !m.empty() && m.front() == 11211;
        end();
    }
    EXPECT_TRUE(reached);
}

TEST_F(Entry, ProcedureArraysRefused) {
    // The parse fits; the 13 arrays of 10 variables do not.
    bool reached = false;
    for (std::int64_t free = 60; free <= 800 && !reached; free += 2) {
        begin("FACTOR VARIABLES=V1 TO V10", free);
        FACTOR(ws);
        const std::vector<int> m = messages();
        // Testing the first message means the parse before it reported nothing.
        reached = !m.empty() && m.front() == 11280;
        end();
    }
    EXPECT_TRUE(reached);
}

TEST_F(Entry, ArraysOfTheRun) {
    parse("FACTOR VARIABLES=V1 TO V4 /PRINT=KMO /SAVE=REG(2) /SAVE=AR(ALL)");
    FACGETWS(ws);
    // Entry 0 is a filler, as the arrays count from 1. With 4 variables, 16 is 4*4 and 10 is
    // 4*5/2, a triangle with its diagonal; arrays 10 and 11 have one cell for each of the two
    // SAVEs.
    const int counts[] = {0, 4, 4, 4, 16, 16, 16, 8, 10, 10, 2, 2, 4, 10};
    const int sizes[] = {0, 8, 8, 8, 8, 8, 8, 4, 8, 8, 4, 4, 8, 8};
    for (int k = 1; k <= 13; ++k) {
        EXPECT_EQ(FAC.FAWSCNT[k], counts[k]) << k;
        EXPECT_EQ(FAC.FAWSSIZ[k], sizes[k]) << k;
        EXPECT_NE(FAC.FAWSIDX[k], 0) << k;
    }
    FACFREWS(ws);
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(FAC.FAWSIDX[k], 0);
    release();

    parse("FACTOR VARIABLES=V1 TO V4");
    FACGETWS(ws);
    EXPECT_EQ(FAC.FAWSIDX[9], 0);  // no inverse needed
    FACFREWS(ws);
    release();
}

TEST_F(Entry, SameCommandTwiceGivesTheSameListing) {
    std::string first, second;
    for (std::string* out : {&first, &second}) {
        listing.str("");
        quav::listing_reset();
        run("FACTOR VARIABLES=V1 TO V6 /PRINT=UNIVARIATE INITIAL EXTRACTION ROTATION");
        *out = listing.str();
    }
    // Two empty listings would also compare equal, so this check has to come with the next one.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// SAVE runs through the entry: the new score variables are announced and
// every block is given back (end() throws on a leak).
TEST_F(Entry, SaveAddsScoreVariablesAndReleasesEverything) {
    const std::vector<int> m = run("FACTOR VARIABLES=V1 TO V10 /SAVE=REG(ALL)");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(m.empty()) << m.front();
    EXPECT_NE(listing.str().find("Following factor scores will be added to the working file:"), std::string::npos)
        << listing.str();
}

}  // namespace
