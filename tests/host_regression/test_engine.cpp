// The engine's case pass (the opening case of a group delivered with the
// group flag and given back), its lists, and the model store's records and
// registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/tokenizer.h"
#include "host/workfile.h"
#include "host/workspace.h"

using namespace quav;

namespace {

// The blocks, message log, work file and model store are global, so SetUp clears them before each
// test. A test then calls install() to get a working file and a freshly begun command.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : ws(1 << 20) {}
    void SetUp() override {
        // A diagnostic that a test does not expect throws. A test that wants to read diagnostics
        // switches to Record, and TearDown puts Throw back.
        set_diag_mode(DiagMode::Throw);
        ws.set_checked(true);
        reset_blocks_for_session();
        clear_message_log();
        listing_reset();
        workfile_reset_session();
        modelstore_reset_session();
        regression_reset_session();
    }
    void TearDown() override {
        listing_reset();
        set_diag_mode(DiagMode::Throw);
    }
    // Makes cols the working file and begins a command on it. There must be at least one column,
    // since cols[0] gives the number of cases, and a name for each column; {{}} means one variable
    // without cases.
    void install(const std::vector<std::vector<double>>& cols, const std::vector<std::string>& names) {
        DataTable t;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            Variable v;
            v.name = names[c];
            t.dict.append(v);
        }
        t.ncases = static_cast<std::int64_t>(cols[0].size());
        t.columns = cols;
        // The file goes in before the per-command resets, so that these start from the new
        // dictionary and data.
        install_active_file(std::move(t));
        reset_blocks_for_command();
        ws.reset();
        dictionary_begin_command();
        cases_begin_command();
        regression_begin_command();
        modelstore_begin_command();
    }
    Workspace ws;
};

std::vector<std::int32_t> numbers() {
    std::vector<std::int32_t> n;
    for (const auto& m : message_log()) n.push_back(m.number);
    return n;
}

// What a 2SLS-style reader sees: per call 'c' a case (its X value), 'o' the
// opening case of the next group (given back), 'g' the caseless end of the
// last group, 'e' the end of the cases; with the key in hand.
TEST_F(EngineTest, OpeningCaseIsGivenBackAndTheKeyStaysWithTheEndedGroup) {
    // Groups by G: 1 1 | 2 | 3 3; case 4 has weight 0 (W).
    install({{1, 1, 2, 3, 3}, {10, 11, 12, 13, 14}, {1, 1, 1, 0, 2}}, {"G", "X", "W"});
    // Set after install(), which resets the blocks. Positions count from 1, and the first split
    // variable sits in element 1 of GLBSPLVR, not element 0.
    CMNGLB.GLBNSPLT = 1;
    CMNGLB.GLBSPLVR[1] = 1;
    CMNGLB.GLBWTVAR = 3;
    TGINIT(ws);
    TGOBIN(ws);
    TGOBPI(ws);
    struct Seen {
        char kind;
        double x;
        double key;
        int used;
    };
    std::vector<Seen> seen;
    for (int guard = 0; guard < 30; ++guard) {
        TGOBSD(ws);
        // GLBCASIX is the cell of the case's first variable, G, so the next cell is X.
        const double x = ws.r8(CMNGLB.GLBCASIX + 1);
        if (CMNGLB.GLBEOCAS) {
            seen.push_back({'e', 0, CMNGLB.GLBSPKEY[0], 0});
            break;
        }
        if (CMNGLB.GLBEOGRP) {
            // The group flag alone does not say whether a case came with it. X is distinct in each
            // case, so a value that is neither the missing value nor the one seen last means an
            // opening case: 12 after 11 gives 'o', while the end after 14 gives 'g'.
            const bool with_case = x != -1.7976931348623157e308 && !seen.empty() && x != seen.back().x;
            seen.push_back({with_case ? 'o' : 'g', with_case ? x : 0, CMNGLB.GLBSPKEY[0], CMNTGT.TGT01D8});
            // Gives the opening case back, so that the next TGOBSD delivers it again as an
            // ordinary case under its own key. Without this, case 12 would be missing from its
            // group.
            TGUNDO();
            continue;
        }
        seen.push_back({'c', x, CMNGLB.GLBSPKEY[0], CMNTGT.TGT01D8});
    }
    TGOBPX(ws);
    // Five cases take nine calls: each case once, two opening cases, the last group's end and the
    // end of the cases. Case 12 first appears with key 1 although its G is 2. The last field is 0
    // for the case of weight 0 and for the caseless ends.
    const std::vector<Seen> expect = {{'c', 10, 1, 1}, {'c', 11, 1, 1}, {'o', 12, 1, 1}, {'c', 12, 2, 1},
                                      {'o', 13, 2, 0}, {'c', 13, 3, 0}, {'c', 14, 3, 1}, {'g', 0, 3, 0},
                                      {'e', 0, 3, 0}};
    ASSERT_EQ(seen.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(seen[i].kind, expect[i].kind) << i;
        EXPECT_EQ(seen[i].x, expect[i].x) << i;
        EXPECT_EQ(seen[i].key, expect[i].key) << i;
        EXPECT_EQ(seen[i].used, expect[i].used) << i;
    }
}

TEST_F(EngineTest, NoCasesGiveTheEndAtOnce) {
    // One variable and no cases: the very first TGOBSD must set GLBEOCAS.
    install({{}}, {"X"});
    TGINIT(ws);
    TGOBIN(ws);
    TGOBPI(ws);
    TGOBSD(ws);
    EXPECT_TRUE(CMNGLB.GLBEOCAS);
    TGOBPX(ws);
}

TEST_F(EngineTest, ListsDropRepeatsAndStrings) {
    DataTable t;
    for (const char* n : {"A", "B", "C"}) {
        Variable v;
        v.name = n;
        t.dict.append(v);
    }
    Variable s;
    s.name = "S";
    s.vtype = 4;
    t.dict.append(s);
    t.ncases = 1;
    t.columns = {{1}, {2}, {3}, {0}};
    install_active_file(std::move(t));
    // The kept entries move to the front in the order they first appear. The second 2, the second
    // 1 and the string variable 4 go, which leaves 2, 1, 3 and a single message 704.
    std::int32_t list[6] = {2, 2, 1, 4, 3, 1};
    std::int32_t kept = 0;
    CHKSIL(list, 6, kept);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 3);
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{704});

    // ADDINR changes both lists. u already holds 3 and gains 1 and 2; v is rearranged so that the
    // newly added 2 and 1 stand before the 3 that was there already.
    std::int32_t u[4] = {3, 0, 0, 0};
    std::int32_t ucount = 1;
    std::int32_t v[3] = {1, 3, 2};
    ADDINR(u, ucount, 4, v, 3);
    EXPECT_EQ(ucount, 3);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 3);
    // Room for two entries, one taken. The 1 is a repeat, 2 fills the last place and 3 no longer
    // fits, so the count stops at 2 and message 705 is logged.
    std::int32_t small[2] = {1, 0};
    std::int32_t c = 1;
    const std::int32_t add[3] = {1, 2, 3};
    ADDSIL(small, c, 2, add, 3);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(numbers().back(), 705);

    char names[16];
    // Names are packed in fields of eight characters, padded with blanks. Copying exactly 16 bytes
    // leaves out the literal's terminator, for which the array has no room.
    std::memcpy(names, "C       NOPE    ", 16);
    std::int32_t idx[2];
    TGFVAR(2, idx, names, ws);
    EXPECT_EQ(idx[0], 3);
    // An unknown name gives index 0 and message 904, and does not disturb the index found for C.
    EXPECT_EQ(idx[1], 0);
    EXPECT_EQ(numbers().back(), 904);
}

// Writes a two-record model of procedure proc and its directory.
void write_model(std::int32_t proc) {
    // The procedure number, title and title length must agree: 17 goes with the four characters of
    // 2SLS, and any other number is treated as WLS with three.
    CMNTGT.TGTPRCID = proc;
    CMNTGT.TGTTTLEN = proc == 17 ? 4 : 3;
    set_text(CMATGT.ATGTTEXT, proc == 17 ? "2SLS" : "WLS");
    std::int32_t pos = 0, at = 0;
    // The model record is written first because the directory has to contain its position, which
    // TGWBEG leaves in MDFMODPS. The size announced here must match the three 4-byte values
    // written after it.
    TGWBEG(2, TGSPUN(3, 4), CMNMDF.MDFMODPS);
    TGPMDI();
    const std::int32_t content[3] = {1, 2, 3};
    FVLODN(CMNTIM.TIMWKFIL, content, 3, 4, at);
    TGWBEG(1, TGSPUN(1, 4) + TGSPUN(1, 4) + 1, pos);
    // A count of 1, then one entry: record kind 2 and its position. That makes the three cells
    // announced in the line above.
    const std::int32_t dir[3] = {1, 2, CMNMDF.MDFMODPS};
    FVLODN(CMNTIM.TIMWKFIL, dir, 3, 4, at);
}

TEST_F(EngineTest, StoreRecordsRegistryAndApplyNames) {
    install({{1}}, {"X"});
    write_model(17);
    // Ending the command is what registers the model just written, so each write_model() needs its
    // own call to get its own number.
    modelstore_end_command();
    write_model(23);
    modelstore_end_command();
    ASSERT_EQ(stored_models().size(), 2u);
    EXPECT_EQ(stored_models()[0].number, 1);
    EXPECT_EQ(stored_models()[1].title, "WLS");

    // The directory of MODEL1 leads to its model record.
    FVPNT(CMNTIM.TIMWKFIL, stored_models()[0].directory);
    std::int32_t h[7];
    TGRBEG(h);
    EXPECT_EQ(h[1], 1);
    EXPECT_EQ(h[3], 17);
    EXPECT_EQ(h[4], 1);
    std::int32_t count = 0;
    FVRDXN(CMNTIM.TIMWKFIL, &count, 1, 4);
    std::int32_t modpos = 0;
    // Looks for the entry of kind 2. It comes straight after the count is read, when the file
    // stands at the first entry.
    TGFPTR(modpos, 2, 0, count);
    FVPNT(CMNTIM.TIMWKFIL, modpos);
    TGRBEG(h);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[4], 1);

    // APPLY names: a table of the command text after APPLY and the outcome.
    struct Case {
        const char* text;
        std::int32_t proc;
        // 901 is for a name that is not stored, such as MODEL9. 902 is for a stored model of
        // another procedure: MODEL2 belongs to WLS, so 2SLS cannot apply it.
        std::int32_t message;  // 0: applied
        // Counted from 1, with 0 where nothing is applied. A bare APPLY goes by procedure: 2SLS
        // gets model 1 although the WLS model was stored later.
        std::int32_t model;
    } cases[] = {
        {"2SLS /APPLY.", 17, 0, 1},          {"2SLS /APPLY=MODEL1.", 17, 0, 1}, {"2SLS /APPLY 'model1'.", 17, 0, 1},
        {"2SLS /APPLY=MODEL2.", 17, 902, 0}, {"WLS /APPLY.", 23, 0, 2},         {"WLS /APPLY=MODEL9.", 23, 901, 0},
    };
    for (const Case& c : cases) {
        std::vector<Token> toks;
        std::int32_t msg = 0;
        ASSERT_TRUE(tokenize_command(c.text, toks, msg));
        set_current_command(toks);
        // The log and TGTAPPLY are cleared for each text, or an earlier row's message or applied
        // model would count for this one.
        clear_message_log();
        CMNTGT.TGTPRCID = c.proc;
        CMNTGT.TGTAPPLY = 0;
        SSNXT3(ws, 0);  // the slash
        SSNXT3(ws, 0);  // APPLY
        SSNXT3(ws, 0);  // what follows it
        TGPARS(ws);
        if (c.message == 0) {
            EXPECT_TRUE(message_log().empty()) << c.text;
            EXPECT_EQ(CMNTGT.TGTAPPLY, 1) << c.text;
            EXPECT_EQ(CMNTGT.TGTAPPOS, stored_models()[c.model - 1].directory) << c.text;
            // In each applied text the period follows directly after APPLY or the model name, so
            // the same token type shows that TGPARS has consumed the name.
            EXPECT_EQ(CMNSYM.SYMTYPE, 1) << c.text;
        } else {
            EXPECT_EQ(numbers(), std::vector<std::int32_t>{c.message}) << c.text;
            EXPECT_EQ(CMNTGT.TGTAPPLY, 0) << c.text;
        }
    }
}

TEST_F(EngineTest, NoModelStoredIs903AndARecordOneCellShortIsReported) {
    install({{1}}, {"X"});
    std::vector<Token> toks;
    std::int32_t msg = 0;
    tokenize_command("2SLS /APPLY.", toks, msg);
    set_current_command(toks);
    CMNTGT.TGTPRCID = 17;
    SSNXT3(ws, 0);
    SSNXT3(ws, 0);
    SSNXT3(ws, 0);
    TGPARS(ws);
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{903});

    // Under Throw the mismatch would end the test by an exception before its text could be read.
    set_diag_mode(DiagMode::Record);
    clear_recorded_diags();
    std::int32_t pos = 0, at = 0;
    // Sizes are in cells of 4 bytes: two doubles take 4 cells and one integer takes 1, so the
    // header says 5. Only the doubles follow, and modelstore_end_command() compares the two
    // counts.
    TGWBEG(4, TGSPUN(2, 8) + TGSPUN(1, 4), pos);
    const double two[2] = {1.5, 2.5};
    FVLODN(CMNTIM.TIMWKFIL, two, 2, 8, at);  // the one cell that should follow is missing
    modelstore_end_command();
    ASSERT_EQ(recorded_diags().size(), 1u);
    EXPECT_NE(recorded_diags()[0].find("says 5 cells and holds 4"), std::string::npos) << recorded_diags()[0];
}

TEST_F(EngineTest, ReservationHookFailsTheNthReservation) {
    install({{1}}, {"X"});
    // Both kinds of reservation share one count, so the QTGMEM call is the second and fails, and
    // the third succeeds again.
    fail_nth_reservation(2);
    std::int32_t a = 0, b = 0, c = 0, g = 0;
    EXPECT_FALSE(QNOMEM(a, 4, 10, 4, ws));
    // The two functions answer in opposite senses: false from QNOMEM means the memory was
    // reserved, false from QTGMEM means it was not. b stays 0 and so is not freed below.
    EXPECT_FALSE(QTGMEM(b, 4, 10, 4, g, ws, 10));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(QNOMEM(c, 4, 10, 4, ws));
    FREMEM(a, 4, 4, 10, ws);
    FREMEM(c, 4, 4, 10, ws);
}

}  // namespace
