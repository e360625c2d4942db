// One command, start to end: resets, failure, session values, leaked blocks;
// and the run-time hooks.
#include "tests/app/fixture.h"

#include <cmath>

#include "host/runtime.h"
#include "host/workfile.h"

namespace {

using quav_test::Session;

// Drives single commands by hand with begin_command and end_command, puts between the two what a
// procedure might do, and checks what is reset, restored or reported. end_command returns true
// when the command failed. The state under test lies in the shared blocks, the message log and the
// loop's workspace, and carries over from one command to the next unless one of the two calls
// clears it. The Runtime tests need no session and call the hooks directly.
TEST_F(Session, BeginResetsAndEndPutsSessionValuesBack) {
    get_people();
    run("WEIGHT BY income.");
    Workspace& ws = loop_->workspace();
    // WEIGHT made this a session value, so it must survive whatever the procedure below does to
    // GLBWTVAR.
    const std::int32_t weight = CMNGLB.GLBWTVAR;
    ASSERT_NE(weight, 0);

    quav::begin_command(ws);
    // What a procedure may leave behind.
    CMNGLB.GLBWTVAR = 0;
    CMNGLB.GLBNSPLT = 3;
    CMNGLB.GLBSPLVR[1] = 2;
    quav::set_text(CMAFIL.AFILLABL, "MATRIX FILE");
    CMNFIL.FIL0000 = 7;
    CMNFIL.FIL010C = 9;
    CMNDIC.DICCURID = 4;
    CMNGLB.GLBEOCAS = 1;
    std::int32_t v = 5, pos = 0;
    // Gives the work file and the scratch file some content, so that the next begin_command has
    // something to clear.
    FVLODN(CMNGLB.GLBWKFIL, &v, 1, 4, pos);
    FBWRIT(CMNGLB.GLBSCRFL, &v, 1, 4, 0);
    EXPECT_FALSE(quav::end_command(ws));

    EXPECT_EQ(CMNGLB.GLBWTVAR, weight);
    EXPECT_EQ(CMNGLB.GLBNSPLT, 0);
    EXPECT_EQ(CMNGLB.GLBSPLVR[1], 0);
    EXPECT_EQ(quav::trimmed(CMAFIL.AFILLABL), "");
    EXPECT_EQ(CMNFIL.FIL0000, 0);
    EXPECT_EQ(CMNFIL.FIL010C, 0);
    EXPECT_EQ(CMNDIC.DICCURID, 1);

    // The next command starts clean.
    CMNGLB.GLBERRFL = 1;
    quav::mutable_session_options().check_only = true;
    quav::begin_command(ws);
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_EQ(CMNGLB.GLBEOCAS, 0);
    // begin_command turns the check_only option into this flag, so the option has to be set before
    // the call.
    EXPECT_EQ(CMNGLB.GLBSTOP, 1);
    EXPECT_TRUE(quav::work_file_cells().empty());
    std::int32_t st = 0;
    FBREAD(CMNGLB.GLBSCRFL, &v, 1, 4, 0, st);
    // Status 1 says there is nothing to read at offset 0, where the command before wrote a 5.
    EXPECT_EQ(st, 1);
    EXPECT_TRUE(ws.procedure_blocks().empty());
    EXPECT_FALSE(quav::end_command(ws));
    quav::mutable_session_options().check_only = false;
}

TEST_F(Session, FailureIsSeverityThreeOrTheErrorFlag) {
    Workspace& ws = loop_->workspace();
    struct Case {
        std::int32_t severity;  // 0: no message, set GLBERRFL directly
        bool failed;
    };
    // Failure starts at severity 3 and the sign does not count: -4 fails just as 4 does.
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {-4, true}, {7, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.severity);
        quav::begin_command(ws);
        if (c.severity == 0) CMNGLB.GLBERRFL = 1;
        else ERROR(11201, 3, c.severity);
        EXPECT_EQ(quav::end_command(ws), c.failed);
    }
    // A procedure that clears the flag after an error still failed.
    quav::begin_command(ws);
    ERROR(11201, 3, 3);
    CMNGLB.GLBERRFL = 0;
    EXPECT_TRUE(quav::end_command(ws));
}

TEST_F(Session, LeakedBlocksAreDiagnosedAfterTheRollback) {
    get_people();
    Workspace& ws = loop_->workspace();
    quav::begin_command(ws);
    std::int32_t ix = 0;
    // False means that the block was reserved. It is still held when end_command runs, which is
    // what sets off the diagnostic.
    ASSERT_FALSE(QNOMEM(ix, 4, 10, 4, ws));
    CMNGLB.GLBWTVAR = 3;
    EXPECT_THROW(quav::end_command(ws), quav::HostDiagnostic);
    EXPECT_EQ(CMNGLB.GLBWTVAR, 0);  // put back before the diagnostic
    EXPECT_FALSE(quav::in_command());
    // The next command frees everything.
    quav::begin_command(ws);
    EXPECT_TRUE(ws.procedure_blocks().empty());
    EXPECT_NO_THROW(quav::end_command(ws));
}

TEST_F(Session, InterruptIsReportedOncePerCommand) {
    Workspace& ws = loop_->workspace();
    quav::reset_atnjmp_calls();
    quav::begin_command(ws);
    ATNJMP(ws);
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    quav::simulate_interrupt();
    ATNJMP(ws);
    ATNJMP(ws);
    ATNJMP(ws);
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    EXPECT_TRUE(quav::end_command(ws));
    // Every call is counted, the one before the interrupt and the three after it, although message
    // 6 is logged once.
    EXPECT_EQ(quav::atnjmp_calls(), 4);
    std::int32_t sixes = 0;
    for (const auto& m : quav::message_log()) sixes += m.number == 6;
    EXPECT_EQ(sixes, 1);

    // The next command is not interrupted.
    quav::begin_command(ws);
    ATNJMP(ws);
    EXPECT_FALSE(quav::end_command(ws));

    // An interrupt that no ATNJMP saw still fails its command.
    quav::begin_command(ws);
    quav::simulate_interrupt();
    EXPECT_TRUE(quav::end_command(ws));
}

TEST_F(Session, CheckedMathReportsAndGoesOn) {
    Workspace& ws = loop_->workspace();
    quav::begin_command(ws);
    EXPECT_EQ(quav::checked_sqrt(16.0), 4.0);
    EXPECT_EQ(quav::checked_log(1.0), 0.0);
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    // A bad argument gives a finite result, message 7 and the error flag, so the caller can go on
    // computing. The detail carries the name passed in, or LOG and EXP when none is given.
    EXPECT_EQ(quav::checked_sqrt(-1.0, "DSQRT"), 0.0);
    ASSERT_FALSE(quav::message_log().empty());
    EXPECT_EQ(quav::message_log().back().number, 7);
    EXPECT_EQ(quav::message_log().back().detail, "DSQRT (domain error)");
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    double l = quav::checked_log(0.0);
    EXPECT_TRUE(std::isfinite(l));
    EXPECT_EQ(quav::message_log().back().detail, "LOG (singularity)");
    EXPECT_TRUE(std::isfinite(quav::checked_log(-2.0)));
    EXPECT_EQ(quav::message_log().back().detail, "LOG (domain error)");
    // e^1000 is too large for a double, so the largest finite one is returned in place of
    // infinity.
    EXPECT_EQ(quav::checked_exp(1000.0), 1.7976931348623157e308);
    EXPECT_EQ(quav::message_log().back().detail, "EXP (overflow)");
    std::int32_t code = 0;
    // The length of 4 cuts the name to ACOS, and the handler sets code to 1.
    FMATHERRQQ("ACOSXYZ", 4, 201, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(quav::message_log().back().detail, "ACOS (domain error)");
    EXPECT_TRUE(quav::end_command(ws));
}

TEST(Runtime, OdometerShowsRateLimitedAndClears) {
    std::ostringstream os;
    quav::set_progress_stream(&os);
    quav::set_message_command("FACTOR");  // named before the caption
    ODOMTR("PAF Iter", 8, 1);
    ODOMTR("PAF Iter", 8, 2);  // within a tenth of a second: not shown
    EXPECT_EQ(os.str(), "\rFACTOR: PAF Iter 1");
    ODOMTR(" ", 1, -1);
    // The clearing call returns to the start of the line, covers the 18 characters of "FACTOR: PAF
    // Iter 1" with blanks and returns again.
    EXPECT_EQ(os.str(), "\rFACTOR: PAF Iter 1\r" + std::string(18, ' ') + "\r");
    ODOMTR("Rot Iter", 3, 12);  // the caption is cut to its length
    // The return and "FACTOR: Rot 12" make 15 characters. This call comes right after a clear and
    // is shown, so clearing also lifts the rate limit.
    EXPECT_EQ(os.str().substr(os.str().size() - 15), "\rFACTOR: Rot 12");
    ODOMTR(" ", 1, -1);
    // The stream is local to this test, so the hook must let go of it before the test ends.
    quav::set_progress_stream(nullptr);
    quav::set_message_command("");
}

TEST(Runtime, XcpwrtReturnsTheCount) {
    EXPECT_EQ(XCPWRT(1, "", 0), 0);
    // A negative count writes nothing and gives 0, not the count itself.
    EXPECT_EQ(XCPWRT(1, "x", -3), 0);
}

}  // namespace
