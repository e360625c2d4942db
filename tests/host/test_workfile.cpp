// The work file, the model store and the scratch file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/workfile.h"

namespace {

// Every test starts from a reset session with an empty message log and no recorded diagnostics. WK
// and SCR are the unit numbers of the work file and the scratch file, read from CMNGLB when gtest
// builds the fixture, which happens before SetUp runs.
class WorkFile : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::workfile_reset_session();
        quav::clear_message_log();
        quav::reset_command_failure();
        quav::clear_recorded_diags();
    }
    // One test switches to Record mode, and this puts Throw back even if that test stops early on
    // a failed ASSERT.
    void TearDown() override { quav::set_diag_mode(quav::DiagMode::Throw); }
    const std::int32_t WK = CMNGLB.GLBWKFIL;
    const std::int32_t SCR = CMNGLB.GLBSCRFL;
};

// The work file keeps separate read and write positions, both counted from 1 in four-byte cells.
// Three integers fill cells 1 to 3 and two doubles fill 4 to 7, so the next write position is 8
// and the file holds seven cells.
TEST_F(WorkFile, WritesAppendWhateverTheReadPositionIs) {
    std::int32_t a[3] = {11, 12, 13};
    double b[2] = {1.5, -2.25};
    std::int32_t p1 = 0, p2 = 0, p3 = 0;
    FVLODN(WK, a, 3, 4, p1);
    EXPECT_EQ(p1, 1);
    // Read something back, then write again: the write goes to the end.
    FVPNT(WK, 2);
    std::int32_t one = 0;
    FVRDXN(WK, &one, 1, 4);
    EXPECT_EQ(one, 12);
    FVLODN(WK, b, 2, 8, p2);
    EXPECT_EQ(p2, 4);
    FVLODN(WK, a, 0, 4, p3);  // n = 0 writes nothing and gives the write position
    EXPECT_EQ(p3, 8);
    EXPECT_EQ(quav::work_file_cells().size(), 7u);
    // The read position was not moved by the writes.
    FVRDXN(WK, &one, 1, 4);
    EXPECT_EQ(one, 13);
}

// The file stores no types, so the reader must ask for the same widths in the same order as they
// were written. The integer is cell 1, the doubles are cells 2 to 5, and the eight characters
// start at 6.
TEST_F(WorkFile, MixedWidthsReadInOrder) {
    std::int32_t n = 7;
    double v[2] = {3.25, 1e300};
    char text[8];
    std::memcpy(text, "ROWTYPE_", 8);
    std::int32_t p = 0, q = 0, r = 0;
    FVLODN(WK, &n, 1, 4, p);
    FVLODN(WK, v, 2, 8, q);
    FVLODN(WK, text, 8, 1, r);
    EXPECT_EQ(q, 2);
    EXPECT_EQ(r, 6);
    FVPNT(WK, p);
    std::int32_t n2 = 0;
    double v2[2] = {};
    char t2[8] = {};
    FVRDXN(WK, &n2, 1, 4);
    FVRDXN(WK, v2, 2, 8);
    FVRDXN(WK, t2, 8, 1);
    EXPECT_EQ(n2, 7);
    EXPECT_EQ(v2[0], 3.25);
    EXPECT_EQ(v2[1], 1e300);
    EXPECT_EQ(std::memcmp(t2, "ROWTYPE_", 8), 0);
}

TEST_F(WorkFile, FvlsetOverwritesWithoutCutting) {
    std::int32_t a[4] = {1, 2, 3, 4};
    std::int32_t b[2] = {20, 30};
    std::int32_t c[3] = {50, 60, 70};
    std::int32_t p = 0;
    FVLODN(WK, a, 4, 4, p);
    // Moves the write position back to cell 2. The two values then replace cells 2 and 3 while
    // cell 4 keeps its 4.
    FVLSET(WK, 2);
    FVLODN(WK, b, 2, 4, p);
    EXPECT_EQ(p, 2);
    // A reference, so the second comparison sees the later write without fetching the cells again.
    const auto& cells = quav::work_file_cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ((std::vector<std::int32_t>(cells.begin(), cells.end())), (std::vector<std::int32_t>{1, 20, 30, 4}));
    // The next write follows the overwritten part and extends the file.
    FVLODN(WK, c, 3, 4, p);
    EXPECT_EQ(p, 4);
    EXPECT_EQ((std::vector<std::int32_t>(cells.begin(), cells.end())),
              (std::vector<std::int32_t>{1, 20, 30, 50, 60, 70}));
}

TEST_F(WorkFile, ReadPastTheEndIsDiagnosedAndReadsZeros) {
    std::int32_t a[2] = {5, 6};
    std::int32_t p = 0;
    FVLODN(WK, a, 2, 4, p);
    FVPNT(WK, 2);
    quav::set_diag_mode(quav::DiagMode::Record);
    std::int32_t out[3] = {-1, -1, -1};
    // Only cell 2 is left, so one value is read and the other two are set to zero, replacing the
    // -1 they started with.
    FVRDXN(WK, out, 3, 4);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(quav::recorded_diags().size(), 1u);
    ASSERT_FALSE(quav::message_log().empty());
    EXPECT_EQ(quav::message_log().back().number, 905);
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    // In a test build the same read is a failure.
    quav::set_diag_mode(quav::DiagMode::Throw);
    FVPNT(WK, 1);
    EXPECT_THROW(FVRDXN(WK, out, 3, 4), quav::HostDiagnostic);
}

// Three stores with different lifetimes: a new command empties the work file and the scratch file,
// but the model store on TIMWKFIL keeps its cell.
TEST_F(WorkFile, CommandStartEmptiesWorkFileButKeepsModelStore) {
    std::int32_t a = 42, p = 0;
    FVLODN(WK, &a, 1, 4, p);
    FVLODN(CMNTIM.TIMWKFIL, &a, 1, 4, p);
    FBWRIT(SCR, &a, 1, 4, 0);
    WOPEN2();
    WOPEN2();  // a second open is harmless
    EXPECT_TRUE(quav::work_file_open());
    WCLOS2();
    EXPECT_EQ(quav::work_file_cells().size(), 1u);  // opening and closing empty nothing
    quav::workfile_begin_command();
    EXPECT_TRUE(quav::work_file_cells().empty());
    EXPECT_EQ(quav::model_store_cells().size(), 1u);
    std::int32_t st = -1;
    FBREAD(SCR, &a, 1, 4, 0, st);
    // Status 1 is the end of the file, so the scratch record is gone.
    EXPECT_EQ(st, 1);
    FVLODN(WK, &a, 1, 4, p);
    // The write position has gone back to the first cell along with the contents.
    EXPECT_EQ(p, 1);
}

// The scratch file works in whole records, and the status tells how a read went: 0 for a match, 1
// for the end, 2 for a size that differs from the record's.
TEST_F(WorkFile, ScratchRecordsAndStatus) {
    std::int32_t r1[3] = {1, 2, 3};
    double r2[2] = {0.5, 0.25};
    FBWRIT(SCR, r1, 3, 4, 0);
    FBWRIT(SCR, r2, 2, 8, 1);
    FRWIND(SCR);
    std::int32_t got[3] = {};
    std::int32_t st = -1;
    FBREAD(SCR, got, 3, 4, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got[2], 3);
    // Size mismatch: status 2, only the record's own bytes copied.
    double big[3] = {9, 9, 9};
    // Asks for 24 bytes where the record has 16, so big[2] keeps its 9. The record still counts as
    // read, which is why the next read meets the end.
    FBREAD(SCR, big, 3, 8, 0, st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(big[0], 0.5);
    EXPECT_EQ(big[1], 0.25);
    EXPECT_EQ(big[2], 9.0);
    FBREAD(SCR, got, 3, 4, st);  // the five-argument form
    EXPECT_EQ(st, 1);
}

// A write makes its record the last one in the file, whatever stood after that point. Following a
// rewind, this drops all three old records.
TEST_F(WorkFile, ScratchWriteAfterRewindStartsTheFileOver) {
    std::int32_t a[2] = {1, 2}, b[1] = {7};
    FBWRIT(SCR, a, 2, 4, 0);
    FBWRIT(SCR, a, 2, 4, 0);
    FBWRIT(SCR, a, 2, 4, 0);
    FRWIND(SCR);
    FBWRIT(SCR, b, 1, 4, 0);
    FRWIND(SCR);
    std::int32_t got[2] = {}, st = -1;
    FBREAD(SCR, got, 1, 4, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got[0], 7);
    FBREAD(SCR, got, 2, 4, 0, st);
    EXPECT_EQ(st, 1);  // the old records are gone
    // A write after reading the first record cuts off what follows it.
    FRWIND(SCR);
    FBWRIT(SCR, a, 2, 4, 0);
    FBWRIT(SCR, a, 2, 4, 0);
    FRWIND(SCR);
    // Reading one record leaves the position before the second, so b replaces it. The file then
    // holds a, b and the end.
    FBREAD(SCR, got, 2, 4, 0, st);
    FBWRIT(SCR, b, 1, 4, 0);
    FRWIND(SCR);
    FBREAD(SCR, got, 2, 4, 0, st);
    FBREAD(SCR, got, 1, 4, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got[0], 7);
    FBREAD(SCR, got, 1, 4, 0, st);
    EXPECT_EQ(st, 1);
}

TEST_F(WorkFile, UnknownUnitsAreDiagnosed) {
    std::int32_t a = 1, p = 0, st = 0;
    EXPECT_THROW(FVLODN(99, &a, 1, 4, p), quav::HostDiagnostic);
    EXPECT_THROW(FBWRIT(99, &a, 1, 4, 0), quav::HostDiagnostic);
    EXPECT_THROW(FBREAD(99, &a, 1, 4, 0, st), quav::HostDiagnostic);
    EXPECT_THROW(FRWIND(99), quav::HostDiagnostic);
}

// A record-unit handler receives the units that are not the scratch file.
struct FakeSystemFile : quav::RecordUnitHandler {
    int writes = 0, reads = 0, rewinds = 0;
    bool write(std::int32_t unit, const void*, std::int32_t, std::int32_t) override {
        return unit == 20 && ++writes > 0;
    }
    bool read(std::int32_t unit, void*, std::int32_t, std::int32_t, std::int32_t& status) override {
        if (unit != 20) return false;
        ++reads;
        // The test looks for this 1 in st, to show that the handler's status reaches the caller of
        // FBREAD.
        status = 1;
        return true;
    }
    bool rewind(std::int32_t unit) override { return unit == 20 && ++rewinds > 0; }
};

TEST_F(WorkFile, OtherUnitsGoToTheHandler) {
    FakeSystemFile h;
    quav::set_record_unit_handler(&h);
    double v = 1.0;
    std::int32_t st = 0;
    FBWRIT(20, &v, 1, 8, 0);
    FBREAD(20, &v, 1, 8, 0, st);
    FRWIND(20);
    EXPECT_EQ(h.writes, 1);
    EXPECT_EQ(h.reads, 1);
    EXPECT_EQ(h.rewinds, 1);
    EXPECT_EQ(st, 1);
    // The handler refuses unit 21, and a unit nobody takes is diagnosed like an unknown one.
    EXPECT_THROW(FRWIND(21), quav::HostDiagnostic);
    // The handler is a local object, so its pointer has to be withdrawn before the test returns.
    quav::set_record_unit_handler(nullptr);
}

}  // namespace

// This test does not use the fixture, so it empties the scratch file itself by starting a command.
TEST(ScratchHook, FailsTheReadAfterTheOnesLetThroughAndOnlyOnce) {
    const std::int32_t SCR = CMNGLB.GLBSCRFL;
    quav::workfile_begin_command();
    std::int32_t a[3] = {1, 2, 3};
    for (std::int32_t& v : a) FBWRIT(SCR, &v, 1, 4, 0);
    FRWIND(SCR);
    // One read is let through and the one after it fails with status 1, leaving got untouched. The
    // third read then returns 2, the record the failed read did not take.
    quav::scratch_fail_read(1);
    std::int32_t got = 0, st = -1;
    FBREAD(SCR, &got, 1, 4, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, 1);
    got = 0;
    FBREAD(SCR, &got, 1, 4, 0, st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(got, 0);
    FBREAD(SCR, &got, 1, 4, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, 2);  // the failed read consumed nothing
    // With 0 the very next read would fail; the status 0 below shows that starting a command
    // disarmed it.
    quav::scratch_fail_read(0);
    quav::workfile_begin_command();  // a new command clears the hook
    FBWRIT(SCR, a, 1, 4, 0);
    FRWIND(SCR);
    FBREAD(SCR, &got, 1, 4, 0, st);
    EXPECT_EQ(st, 0);
}
