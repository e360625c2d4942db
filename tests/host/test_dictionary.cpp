// The dictionary routines: records, the registry and DICNVARS, new variables
// bound to the extra slots of the case vector and their commit.
#include <gtest/gtest.h>

#include <cstring>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/workspace.h"

using namespace quav;

namespace {

constexpr double kSysmis = -1.7976931348623157e308;

Variable numeric(const char* name) {
    Variable v;
    v.name = name;
    v.print_format = v.write_format = pack_format(5, 8, 2);
    return v;
}

class DictionaryTest : public ::testing::Test {
protected:
    DictionaryTest() : ws(1 << 20) {}
    void SetUp() override {
        set_diag_mode(DiagMode::Throw);
        ws.set_checked(true);
        reset_blocks_for_session();
        clear_message_log();
        reset_command_failure();
        // The working file: A, a 20-character string S, B; three cases.
        DataTable t;
        Variable a = numeric("A");
        a.label_ref = store_variable_label("The first variable, with a long label");
        a.miss_code = 2;
        a.miss[0] = 8;
        a.miss[1] = 9;
        t.dict.append(a);
        Variable s;
        s.name = "S";
        s.vtype = 20;
        s.print_format = s.write_format = pack_format(1, 20, 0);
        t.dict.append(s);
        t.dict.append(numeric("B"));
        t.ncases = 3;
        t.columns.assign(5, std::vector<double>(3, 0.0));
        t.columns[0] = {1, 2, 3};
        t.columns[4] = {10, 20, 30};
        install_active_file(std::move(t));
        begin();
    }
    void begin() {
        reset_blocks_for_command();
        ws.reset();
        reset_command_failure();
        dictionary_begin_command();
        cases_begin_command();
    }
    void end(bool failed = false) { dictionary_end_command(failed || command_failed(), false); }
    std::vector<int> numbers() const {
        std::vector<int> n;
        for (const auto& m : message_log()) n.push_back(m.number);
        return n;
    }
    void record(const char* name) {
        set_text(CMADIC.ADICNAME, name);
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, 11, 5);
        CMNDIC.DICMSCOD = 0;
        CMNDIC.DICLABPT = 0;
        CMNDIC.DICNVLAB = 0;
    }
    Workspace ws;
};

TEST_F(DictionaryTest, SearchLoadsTheRecordAndLongStringsTakePositions) {
    std::int32_t i = -1;
    // Not found: 0, and the record stays as it was.
    DICGET(5, ws);
    EXPECT_EQ(DICSCH(i, "NOPE", ws), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(trimmed(CMADIC.ADICNAME), "B");
    // Found: blank-padded, any letter case, first 8 characters.
    EXPECT_EQ(DICSCH(i, "a       ", ws), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(trimmed(CMADIC.ADICNAME), "A");
    EXPECT_EQ(CMNDIC.DICVTYPE, 0);
    EXPECT_EQ(CMNDIC.DICMSCOD, 2);
    EXPECT_EQ(CMNDIC.DICMISSV[1], 9.0);
    EXPECT_EQ(CMNDIC.DICNVARS, 5);
    char label[40];
    VARLAB(40, label);
    EXPECT_EQ(std::string(label, 40), "The first variable, with a long label   ");
    std::int32_t len = -1;
    VRLABG(20, label, len);
    EXPECT_EQ(len, 20);
    EXPECT_EQ(std::string(label, 20), "The first variable, ");

    // The 20-character string: 3 positions, two continuations never found.
    EXPECT_EQ(DICSCH(i, "S", ws), 2);
    EXPECT_EQ(CMNDIC.DICVTYPE, 20);
    EXPECT_EQ(CMNDIC.DICPRFMT, DIFENC(1, 20, 0));
    VRLABG(20, label, len);
    EXPECT_EQ(len, 0);
    for (int p : {3, 4}) {
        DICGET(p, ws);
        EXPECT_EQ(CMNDIC.DICVTYPE, -1);
        EXPECT_EQ(std::string(CMADIC.ADICNAME, 8), "        ");
    }
    EXPECT_EQ(DICSCH(i, "", ws), 0);
    EXPECT_EQ(DICSCH(i, "B", ws), 5);
    blk::cell8 cell;
    set_cell8_text(cell, "B");
    EXPECT_EQ(DICSCN(i, cell, ws), 5);
    EXPECT_EQ(DIFDEC(DIFENC(5, 11, 5)), 11);
    EXPECT_EQ(DIFENC(5, 11, 5), 5 * 65536 + 11 * 256 + 5);

    // Out of range is a host diagnostic and blanks the record.
    set_diag_mode(DiagMode::Record);
    clear_recorded_diags();
    DICGET(6, ws);
    EXPECT_EQ(recorded_diags().size(), 1u);
    EXPECT_EQ(std::string(CMADIC.ADICNAME, 8), "        ");
}

TEST_F(DictionaryTest, NvarsFollowsTheCurrentDictionary) {
    std::int32_t id = 0;
    DICRDI(id, ws);
    ASSERT_GE(id, 2);
    EXPECT_EQ(CMNDIC.DICCURID, 1);  // not made current
    EXPECT_EQ(CMNDIC.DICNVARS, 5);
    CMNDIC.DICCURID = id;
    DICGNV(ws);
    EXPECT_EQ(CMNDIC.DICNVARS, 0);
    record("X");
    DICPUT(0, 0, ws);
    EXPECT_EQ(CMNDIC.DICNVARS, 1);
    std::int32_t i;
    EXPECT_EQ(DICSCH(i, "A", ws), 0);  // addresses the scratch dictionary
    CMNDIC.DICCURID = 1;
    EXPECT_EQ(DICSCH(i, "X", ws), 0);
    EXPECT_EQ(CMNDIC.DICNVARS, 5);
    // DICPUT with DICCURID 0 makes a new dictionary current.
    CMNDIC.DICCURID = 0;
    record("Y");
    DICPUT(0, 0, ws);
    EXPECT_GT(CMNDIC.DICCURID, id);
    EXPECT_EQ(CMNDIC.DICNVARS, 1);
    // Other dictionaries are dropped at the end of the command.
    end();
    EXPECT_EQ(find_dictionary(id), nullptr);
    EXPECT_EQ(CMNDIC.DICCURID, 1);
    EXPECT_EQ(CMNDIC.DICNVARS, 5);
}

TEST_F(DictionaryTest, PutRefusesBadNamesAndDuplicates) {
    struct Case {
        const char* name;
        std::int32_t index;
        std::int32_t status;
    };
    CMNGLB.GLBCVSIZ = 1;
    const Case cases[] = {{"A", 0, 202}, {"b", 0, 202}, {"1X", 0, 201}, {"WITH", 0, 201}, {"X.", 0, 201},
                          {"B", 1, 202}, {"A", 1, 0},   {"NEW", 6, 0},  {"NEW2", 0, 203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(c.name);
        std::int32_t status = -1;
        DICPT2(c.index, 0, status, ws);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(working_dictionary().npositions(), 6);
    EXPECT_TRUE(message_log().empty());  // DICPT2 reports nothing
    record("A");
    DICPUT(0, 0, ws);
    EXPECT_EQ(numbers(), std::vector<int>{202});
    EXPECT_EQ(working_dictionary().npositions(), 6);
}

// FACTOR's way: new variables in a scratch dictionary, merged at the end;
// their values come from a pass that stores the extra slots.
TEST_F(DictionaryTest, ScratchVariablesCommitWithTheirValues) {
    std::int32_t scratch = 0;
    DICRDI(scratch, ws);
    CMNDIC.DICCURID = scratch;
    DICGNV(ws);
    for (const char* n : {"FAC1", "FAC2"}) {
        record(n);
        std::int32_t lab = 0;
        VRLBLD("REGR factor score   1   ", 24, lab);
        CMNDIC.DICLABPT = lab;
        DICPUT(CMNDIC.DICNVARS + 1, 0, ws);
    }
    CMNDIC.DICCURID = 1;
    CMNGLB.GLBCVSIZ = 2;
    OBINIT(ws);
    CMNGLB.GLBNEWVL = 2;
    OBPINI(ws);
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        double* v = ws.r8_at(CMNGLB.GLBCASIX, 7);
        EXPECT_EQ(v[5], kSysmis);  // nothing stored yet
        v[5] = 100.0 * CMNGLB.GLBCASNO;
        if (CMNGLB.GLBCASNO != 2) v[6] = -1.0 * CMNGLB.GLBCASNO;
    }
    OBPEND(ws);
    DICRDC(ws, scratch);
    EXPECT_EQ(scratch, 0);
    EXPECT_EQ(CMNDIC.DICNVARS, 7);
    std::int32_t i;
    EXPECT_EQ(DICSCH(i, "FAC2", ws), 7);
    char label[24];
    VARLAB(24, label);
    EXPECT_EQ(std::string(label, 24), "REGR factor score   1   ");
    end();
    ASSERT_EQ(active_columns().size(), 7u);
    EXPECT_EQ(active_columns()[5], (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(active_columns()[6], (std::vector<double>{-1, kSysmis, -3}));
    EXPECT_EQ(working_dictionary().npositions(), 7);

    // The next command sees them as ordinary variables.
    begin();
    OBINIT(ws);
    OBPINI(ws);
    OBSERV(ws);
    EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 6), -1.0);
    OBPEND(ws);
    end();
}

// CLUSTER's way: DICPUT into the working dictionary; a failed command keeps nothing.
TEST_F(DictionaryTest, DirectPutsRollBackOnFailure) {
    CMNGLB.GLBCVSIZ = 1;
    OBINIT(ws);
    record("CLU2_1");
    DICPUT(0, 0, ws);
    EXPECT_EQ(CMNDIC.DICNVARS, 6);
    EXPECT_EQ(working_dictionary().positions[5].extra_slot, 1);
    // A second one does not fit into one extra slot.
    record("CLU3_1");
    DICPUT(0, 0, ws);
    EXPECT_EQ(numbers(), std::vector<int>{203});
    end();
    EXPECT_EQ(working_dictionary().npositions(), 5);
    EXPECT_EQ(active_columns().size(), 5u);

    // DICTRU(0) on the working dictionary drops only this command's variables.
    begin();
    CMNGLB.GLBCVSIZ = 2;
    record("N1");
    DICPUT(0, 0, ws);
    DICTRU(0, ws);
    EXPECT_EQ(CMNDIC.DICNVARS, 5);
    record("N2");
    DICPUT(0, 0, ws);
    end();
    ASSERT_EQ(working_dictionary().npositions(), 6);
    EXPECT_EQ(working_dictionary().positions[5].name, "N2");
    EXPECT_EQ(active_columns()[5], (std::vector<double>{kSysmis, kSysmis, kSysmis}));

    // A check-only run commits nothing either.
    begin();
    CMNGLB.GLBCVSIZ = 1;
    record("N3");
    DICPUT(0, 0, ws);
    dictionary_end_command(false, true);
    EXPECT_EQ(working_dictionary().npositions(), 6);
}

TEST_F(DictionaryTest, GeneratedNamesAreNeverHandedOutTwice) {
    std::int32_t scratch = 0;
    DICRDI(scratch, ws);
    CMNDIC.DICCURID = scratch;
    record("FAC2");
    DICPUT(0, 0, ws);
    CMNDIC.DICCURID = 1;
    char names[8 * 3];
    for (int k = 0; k < 3; ++k) std::memcpy(names + 8 * k, "FAC     ", 8);
    const std::int32_t dicts[2] = {1, scratch};
    std::int32_t status = -1;
    SVAUNM(3, names, 2, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(names, 24), "FAC1    FAC3    FAC4    ");
    // A second request in the same command continues after them.
    std::memcpy(names, "FAC     ", 8);
    SVAUNM(1, names, 2, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(std::string(names, 8), "FAC5    ");
    // A root that leaves no room.
    std::memcpy(names, "ABCDEFGH", 8);
    SVAUNM(1, names, 2, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(status, 202);
    // The next command starts afresh.
    end();
    begin();
    std::memcpy(names, "FAC     ", 8);
    SVAUNM(1, names, 1, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(std::string(names, 8), "FAC1    ");

    char name[8];
    JOIN(name, "SCORESXX", 12, 7, 1);
    EXPECT_EQ(std::string(name, 8), "SCORES12");
    JOIN(name, "SC      ", 3, 3, 1);
    EXPECT_EQ(std::string(name, 8), "SC3     ");
    std::int32_t d = 0;
    EXPECT_EQ(DTRNWD(12.0, 1, d), 2);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(DTRNWD(0.0, 1), 1);
    EXPECT_EQ(DTRNWD(1000.0, 1), 4);
    EXPECT_EQ(DTRNWD(999.0, 1), 3);
}

// Many names from one root in one request: the numbers taken in either
// dictionary are passed over, the request stops where the names would pass
// 8 characters, and roots asked for in turn each go on from their own last
// number.
TEST_F(DictionaryTest, ManyGeneratedNamesInOneRequest) {
    std::int32_t scratch = 0;
    DICRDI(scratch, ws);
    CMNDIC.DICCURID = scratch;
    record("ABCDEFG3");
    DICPUT(0, 0, ws);
    CMNDIC.DICCURID = 1;
    const std::int32_t dicts[2] = {1, scratch};
    std::int32_t status = -1;
    char names[8 * 10];
    for (int k = 0; k < 10; ++k) std::memcpy(names + 8 * k, "ABCDEFG ", 8);
    SVAUNM(10, names, 2, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(status, 202);
    EXPECT_EQ(std::string(names, 64), "ABCDEFG1ABCDEFG2ABCDEFG4ABCDEFG5ABCDEFG6ABCDEFG7ABCDEFG8ABCDEFG9");
    char mixed[8 * 4];
    std::memcpy(mixed, "FAC     DIS     FAC     DIS     ", 32);
    SVAUNM(4, mixed, 2, dicts, 0, nullptr, ws, true, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(mixed, 32), "FAC1    DIS1    FAC2    DIS2    ");
}

// The name index: appended names are found at once, absent ones are not, and
// a name changed in place is found after names_changed().
TEST_F(DictionaryTest, NameIndexFollowsAppendsAndEdits) {
    Dictionary d;
    for (const char* n : {"A", "B", "C"}) d.append(numeric(n));
    EXPECT_EQ(d.find("b"), 2);
    EXPECT_EQ(d.find("D"), 0);
    d.append(numeric("D"));
    EXPECT_EQ(d.find("D"), 4);
    d.positions[1].name = "E";
    d.names_changed();
    EXPECT_EQ(d.find("E"), 2);
    EXPECT_EQ(d.find("B"), 0);
    d.positions.pop_back();
    EXPECT_EQ(d.find("D"), 0);
    d.append(numeric("F"));
    EXPECT_EQ(d.find("F"), 4);
}

TEST_F(DictionaryTest, NameRules) {
    for (const char* good : {"A", "x1", "@AT", "#H", "$D", "A_B.C", "ABCDEFGH", "ROWTYPE_", "NOTE"})
        EXPECT_TRUE(valid_variable_name(good)) << good;
    for (const char* bad : {"", "1A", "_A", "A.", "ABCDEFGHI", "A-B", "A B", "to", "NOT", "AND", "ALL"})
        EXPECT_FALSE(valid_variable_name(bad)) << bad;
}

}  // namespace

namespace {

TEST_F(DictionaryTest, GroupLabelsAndPrintedValues) {
    const std::vector<std::pair<blk::cell8, std::string>> labels = {{2.0, "two"}, {3.0, "a label of over twenty chars"}};
    ASSERT_EQ(set_value_labels(1, labels), 0);
    DICGET(1, ws);
    char out[3 * 24];
    VLBINT(3, 1.0, out, 20, ws);
    EXPECT_EQ(std::string(out, 72), std::string(24, ' ') + "two" + std::string(21, ' ') +
                                         "a label of over twen" + std::string(4, ' '));
    char text[80];
    std::int32_t w = 0;
    OBOCV(12.5, 1, text, w);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(std::string(text, 10), "   12.50  ");
    OBOCV(1e12, 1, text, w);
    EXPECT_EQ(std::string(text + 8, 72), std::string(72, ' '));  // never wider than the format
    blk::cell8 s;
    set_cell8_text(s, "abc");
    OBOCV(s, 2, text, w);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(std::string(text, 5), "abc  ");
}

// Building a dictionary of many names, each looked up before it is added
// (as DICPUT and the matrix reader do), then every name found by the name
// rules: upper-cased, its first 8 characters, trailing blanks ignored.
TEST_F(DictionaryTest, ManyNamesAreFoundByTheNameRules) {
    constexpr int kNames = 12000;
    Dictionary d;
    std::vector<std::int32_t> first(kNames + 1);
    for (int k = 1; k <= kNames; ++k) {
        Variable v = numeric(("V" + std::to_string(k)).c_str());
        if (k % 7 == 0) {  // a long string every so often: continuation positions between the names
            v.vtype = 20;
            v.print_format = v.write_format = pack_format(1, 20, 0);
        }
        ASSERT_EQ(d.find(v.name), 0);
        first[k] = d.append(v);
    }
    ASSERT_EQ(d.npositions(), kNames + 2 * (kNames / 7));
    for (int k = 1; k <= kNames; ++k) {
        const std::string n = "V" + std::to_string(k);
        std::string lower = n;
        lower[0] = 'v';
        ASSERT_EQ(d.find(n), first[k]);
        ASSERT_EQ(d.find(lower + "   "), first[k]);
        ASSERT_EQ(d.find(n + std::string(8 - n.size(), ' ') + "TAIL"), first[k]);  // the 9th character on is ignored
    }
    struct Absent {
        const char* what;
        std::string name;
    } absent[] = {{"never added", "W1"}, {"one past the last", "V" + std::to_string(kNames + 1)},
                  {"empty", ""}, {"blanks", "   "}, {"a leading blank", " V1"}};
    for (const Absent& a : absent) EXPECT_EQ(d.find(a.name), 0) << a.what;

    // A name changed in place is found once the dictionary is told.
    d.positions[static_cast<std::size_t>(first[5] - 1)].name = "RENAMED";
    d.names_changed();
    EXPECT_EQ(d.find("renamed"), first[5]);
    EXPECT_EQ(d.find("V5"), 0);
    // Cut back and grown again to the same size, with no look-up between:
    // the dropped name is gone, the new one found.
    const std::int32_t n = d.npositions();
    d.positions.resize(static_cast<std::size_t>(first[kNames] - 1));
    while (d.npositions() < n) d.append(numeric(("N" + std::to_string(d.npositions())).c_str()));
    EXPECT_EQ(d.find("V" + std::to_string(kNames)), 0);
    EXPECT_EQ(d.find("N" + std::to_string(n - 1)), n);
    EXPECT_EQ(d.find("V" + std::to_string(kNames - 1)), first[kNames - 1]);
}

}  // namespace
