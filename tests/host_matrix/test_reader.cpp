// The matrix reader against each procedure's call sequence: the two-group
// fixture (split variable G, factor variable F, N/MEAN/STDDEV/CORR and PROX
// rows) read from a named file and from the working file.  Every reader must
// see each record exactly once, inside the right group, with GLBSPKEY the
// group's key and MTISPKEY the record's key, and end without an empty group.
#include "tests/host_matrix/fixture.h"

#include <functional>

#include "host/cases.h"

namespace {

using namespace mtx_test;

// G and F of the fixture's 14 records.
const double kG[14] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
const double kF[14] = {1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};

struct Step {
    char what;           // 'S' QMXSSF, 'R' QMXSGR
    std::int64_t record; // the reader's record then (14: past the last)
    bool result;
    double glbkey;       // GLBSPKEY(1) after the call
};

// Drives the reader and records what the caller sees.
struct Probe {
    Workspace& ws;
    const quav::DataTable& table;  // the fixture, read independently
    std::vector<std::vector<int>> groups;
    std::vector<int> scanned;       // ALSCAL's scan pass
    std::vector<Step> steps;
    std::vector<double> saved_keys; // DISCRIMINANT's key of the next group
    int last_seen = -1;

    bool ssf() {
        bool r = QMXSSF(ws);
        steps.push_back({'S', quav::matrix_reader_record(), r, CMNGLB.GLBSPKEY[0]});
        return r;
    }
    bool sgr(std::int32_t n) {
        bool r = QMXSGR(ws, n);
        steps.push_back({'R', quav::matrix_reader_record(), r, CMNGLB.GLBSPKEY[0]});
        return r;
    }
    void advance(std::int32_t first, std::int32_t count) {
        double cell = 0;
        std::int32_t err = 0;
        MTXOBV(ws, first, count, count > 0 ? &cell : nullptr, 1, err);
        EXPECT_EQ(err, 0);
        // The advance that passes the last record sets GLBEOMAT at once, so
        // that no reader starts a group after it.
        EXPECT_EQ(CMNGLB.GLBEOMAT, last_seen == 13 ? 1 : 0) << "after the advance from record " << last_seen;
    }
    // Reads the whole current record and finds which row of the file it is;
    // checks the keys against it.
    int see(std::vector<int>& into) {
        std::vector<double> rec(static_cast<std::size_t>(CMNMTI.MTINVARS));
        std::int32_t err = 0;
        MTXOBV(ws, 1, CMNMTI.MTINVARS, rec.data(), 0, err);
        EXPECT_EQ(err, 0);
        int found = -1;
        for (std::int64_t i = 0; i < table.ncases && found < 0; ++i) {
            bool eq = true;
            for (std::size_t p = 0; p < rec.size(); ++p)
                eq = eq && bits(rec[p]) == bits(table.columns[p][static_cast<std::size_t>(i)]);
            if (eq) found = static_cast<int>(i);
        }
        EXPECT_GE(found, 0) << "the record block holds no row of the file";
        if (found >= 0) {
            EXPECT_EQ(CMNMTI.MTISPKEY[0], kG[found]) << "MTISPKEY split value at record " << found;
            EXPECT_EQ(CMNMTI.MTISPKEY[1], kF[found]) << "MTISPKEY factor value at record " << found;
            if (&into != &scanned) {
                EXPECT_EQ(CMNGLB.GLBSPKEY[0], kG[found]) << "GLBSPKEY at record " << found;
            }
        }
        into.push_back(found);
        last_seen = found;
        return found;
    }
    int see() { return see(groups.back()); }
    void start_group() { groups.emplace_back(); }
    void rewind(bool working) {
        if (working) {
            OBPEND(ws);
            OBPINI(ws);
        } else {
            FRWIND(CMNMTI.MTIUNIT);
            std::int32_t ok = 0, values[5], status = 0;
            char header[81];
            const std::int32_t saved = CMNDIC.DICCURID;
            CMNDIC.DICCURID = CMNMTI.MTIDICID;
            SFDICR(CMNMTI.MTIUNIT, 0, 1, 0, ok, values, header, status, ws);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(CMNDIC.DICCURID, CMNMTI.MTIDICID) << "the rescan reads into the same dictionary";
            CMNDIC.DICCURID = saved;
        }
    }
};

void open(Probe& p) {
    std::int32_t flag = 1;
    MTXOPN(p.ws, flag);
    ASSERT_EQ(flag, 0);
}

// FACTOR: MTXOPN per group, QMXSSF once, then per record; MTXOBV(ws, 0, 0)
// advances.  The entry's group loop ends on GLBEOMAT.
void factor_reader(Probe& p, bool) {
    for (int guard = 0; !CMNGLB.GLBEOMAT && guard < 10; ++guard) {
        open(p);
        p.start_group();
        p.ssf();
        while (!CMNGLB.GLBEOMAT && p.ssf()) {
            p.see();
            p.advance(0, 0);
        }
    }
}

// DISCRIMINANT: MTXOPN once, the first key read from the record block;
// "while GLBEOMAT clear and QMXSSF"; MTXOBV with advance ends each record;
// MTISPKEY saved after a group is the next group's key.
void discriminant_reader(Probe& p, bool) {
    open(p);
    p.saved_keys.push_back(p.ws.r8(CMNMTI.MTIRECIX));
    for (int guard = 0; !CMNGLB.GLBEOMAT && guard < 10; ++guard) {
        p.start_group();
        while (!CMNGLB.GLBEOMAT && p.ssf()) {
            p.see();
            p.advance(CMNMTI.MTIROWTY, 1);
        }
        p.saved_keys.push_back(CMNMTI.MTISPKEY[0]);
    }
}

// PROXIMITIES and CLUSTER: QMXSSF once after open, once at the start of each
// matrix (answer unused), then before each record; each record ends with an
// advance.
void proximities_reader(Probe& p, bool) {
    open(p);
    p.ssf();
    for (int guard = 0; !CMNGLB.GLBEOMAT && guard < 10; ++guard) {
        p.start_group();
        p.ssf();
        while (true) {
            if (CMNGLB.GLBEOMAT || !p.ssf()) break;
            p.see();
            p.advance(1, 1);
        }
    }
}

// RELIABILITY: QMXSSF and QMXSGR per record, both evaluated (as its
// "end := end or not QMXSGR" reads) or QMXSGR left out after a false QMXSSF.
void reliability_reader(Probe& p, bool both_evaluated) {
    open(p);
    std::memcpy(CMNGLB.GLBSPKEY, &p.ws.r8(CMNMTI.MTIRECIX), 8);
    for (int guard = 0; !CMNGLB.GLBEOMAT && guard < 10; ++guard) {
        p.start_group();
        while (true) {
            bool end = !p.ssf();
            if (both_evaluated) end = !p.sgr(1) || end;
            else end = end || !p.sgr(1);
            if (end || CMNGLB.GLBEOMAT) break;
            p.see();
            p.advance(1, 1);
        }
    }
}

// ALSCAL: the scan (QMXSSF once, then a matrix ends at each false answer),
// the rescan (rewind, dictionary again, GLBEOMAT cleared, one read with
// advance, QMXSSF twice), then each matrix with a priming call and one call
// before each record.
void alscal_reader(Probe& p, bool working) {
    open(p);
    int matrices = 0;
    p.ssf();
    for (int guard = 0; guard < 40; ++guard) {
        if (CMNGLB.GLBEOMAT || !p.ssf()) {
            ++matrices;
            if (CMNGLB.GLBEOMAT) break;
            continue;
        }
        p.see(p.scanned);
        p.advance(1, 1);
    }
    EXPECT_EQ(matrices, 2);
    p.rewind(working);
    CMNGLB.GLBEOMAT = 0;
    double cell = 0;
    std::int32_t err = 1;
    MTXOBV(p.ws, 1, 1, &cell, 1, err);
    EXPECT_EQ(err, 0) << "the read before the first record sets no error";
    p.ssf();
    p.ssf();
    for (int guard = 0; !CMNGLB.GLBEOMAT && guard < 10; ++guard) {
        p.start_group();
        p.ssf();
        while (!CMNGLB.GLBEOMAT) {
            if (!p.ssf()) break;
            p.see();
            p.advance(1, 1);
        }
    }
}

struct ReaderCase {
    const char* name;
    std::function<void(Probe&, bool)> run;
    bool flag;  // passed on (RELIABILITY: both tests evaluated)
    std::vector<std::vector<int>> groups;
};

const std::vector<std::vector<int>> kSplitGroups = {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13}};
const std::vector<std::vector<int>> kFactorGroups = {{0, 1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10, 11, 12, 13}};

class ReaderSequence : public MatrixTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReaderSequence, EveryReaderSeesEachRecordOnceInItsGroup) {
    const bool working = GetParam();
    quav::DataTable table;
    ASSERT_TRUE(quav::read_data_file(path("two_groups.csv"), "", table));
    ASSERT_EQ(table.ncases, 14);

    const ReaderCase cases[] = {
        {"FACTOR", factor_reader, false, kSplitGroups},
        {"DISCRIMINANT", discriminant_reader, false, kSplitGroups},
        {"PROXIMITIES/CLUSTER", proximities_reader, false, kSplitGroups},
        {"RELIABILITY (both tests)", reliability_reader, true, kFactorGroups},
        {"RELIABILITY (short cut)", reliability_reader, false, kFactorGroups},
        {"ALSCAL", alscal_reader, working, kSplitGroups},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (working ? " from the working file" : " from a named file"));
        if (working) {
            ASSERT_TRUE(quav::load_active_file(path("two_groups.csv")));
        }
        begin();
        if (working) use_working_input();
        else ASSERT_EQ(open_named_input(path("two_groups.csv")), 0);
        ASSERT_EQ(CMNMTI.MTIROWTY, 2);

        Probe p{ws(), table, {}, {}, {}, {}};
        c.run(p, c.flag);

        EXPECT_EQ(p.groups, c.groups);
        EXPECT_EQ(CMNGLB.GLBEOMAT, 1);
        if (std::string(c.name) == "ALSCAL") {
            std::vector<int> all;
            for (int i = 0; i < 14; ++i) all.push_back(i);
            EXPECT_EQ(p.scanned, all);
        }
        if (std::string(c.name) == "DISCRIMINANT") {
            ASSERT_GE(p.saved_keys.size(), 2u);
            EXPECT_EQ(p.saved_keys[0], 1.0);
            EXPECT_EQ(p.saved_keys[1], 2.0) << "MTISPKEY after group 1 is group 2's key";
        }
        // QMXSSF is false only at the split boundary (record 8, GLBSPKEY
        // still the ended group's) and past the last record; QMXSGR only at
        // the factor changes.
        bool boundary_seen = false;
        for (const Step& s : p.steps) {
            if (s.result) continue;
            if (s.what == 'S') {
                EXPECT_TRUE(s.record == 8 || s.record == 14) << "QMXSSF false at record " << s.record;
                if (s.record == 8) {
                    boundary_seen = true;
                    EXPECT_EQ(s.glbkey, 1.0) << "GLBSPKEY changed before the group was accepted";
                }
            } else {
                EXPECT_TRUE(s.record == 5 || s.record == 8 || s.record == 14) << "QMXSGR false at " << s.record;
            }
        }
        EXPECT_TRUE(boundary_seen);
        MTXCLI(ws());
        EXPECT_FALSE(quav::matrix_reader_open());
        EXPECT_EQ(CMNDIC.DICCURID, 1);
        EXPECT_FALSE(end());
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ReaderSequence, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WorkingFile" : "NamedFile"; });

TEST_F(MatrixTest, ObvErrorsAndTheStatesAtTheEdges) {
    begin();
    ASSERT_EQ(open_named_input(path("two_groups.csv")), 0);
    std::int32_t flag = 1;
    MTXOPN(ws(), flag);
    ASSERT_EQ(flag, 0);
    EXPECT_EQ(CMNGLB.GLBSPKEY[0], 1.0);
    EXPECT_EQ(CMNMTI.MTINVARS, 6);

    double buf[8];
    std::int32_t err = 0;
    MTXOBV(ws(), CMNMTI.MTIROWTY, 1, buf, 0, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(cell_text(buf[0]), "N       ");
    MTXOBV(ws(), 6, 2, buf, 0, err);
    EXPECT_EQ(err, 1) << "a range beyond MTINVARS";
    MTXOBV(ws(), 0, 1, buf, 0, err);
    EXPECT_EQ(err, 1);
    MTXOBV(ws(), 99, 0, nullptr, 0, err);
    EXPECT_EQ(err, 0) << "count 0 copies nothing and sets no error";
    // A second MTXOPN does not rewind.
    MTXOBV(ws(), 0, 0, nullptr, 1, err);
    MTXOPN(ws(), flag);
    EXPECT_EQ(quav::matrix_reader_record(), 1);

    for (int i = 1; i < 14; ++i) {
        EXPECT_EQ(CMNGLB.GLBEOMAT, 0) << "GLBEOMAT before the advance past the last record";
        MTXOBV(ws(), 0, 0, nullptr, 1, err);
    }
    EXPECT_EQ(CMNGLB.GLBEOMAT, 1);
    MTXOBV(ws(), 1, 1, buf, 0, err);
    EXPECT_EQ(err, 1) << "past the last record";
    EXPECT_FALSE(QMXSSF(ws()));
    EXPECT_FALSE(QMXSSF(ws()));

    // A rewind puts the reader before the first record with no group
    // accepted; QMXSSF loads and accepts it.
    CMNGLB.GLBEOMAT = 0;
    CMNGLB.GLBSPKEY[0] = 7.0;
    FRWIND(CMNMTI.MTIUNIT);
    EXPECT_EQ(quav::matrix_reader_record(), -1);
    EXPECT_TRUE(QMXSSF(ws()));
    EXPECT_EQ(quav::matrix_reader_record(), 0);
    EXPECT_EQ(CMNGLB.GLBSPKEY[0], 1.0);
    EXPECT_FALSE(end());
}

TEST_F(MatrixTest, AnEmptyFileEndsAtOnce) {
    write("empty.csv", "ROWTYPE_,VARNAME_,X\n");
    begin();
    ASSERT_EQ(open_named_input(path("empty.csv")), 0);
    std::int32_t flag = 1;
    MTXOPN(ws(), flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(CMNGLB.GLBEOMAT, 1);
    EXPECT_FALSE(QMXSSF(ws()));
    MTXCLI(ws());
    EXPECT_FALSE(end());
}

// Bad matrix files get clear messages and stop there.
TEST_F(MatrixTest, BadFilesAreRefusedWithClearMessages) {
    // A file that does not exist: FOPEN2 and SFDICR return 101, MTXOPN fails.
    begin();
    std::int32_t status = 0;
    std::int32_t unit = filref(quoted(path("nothere.csv")), 1, status);
    EXPECT_EQ(status, 0);
    FOPEN2(unit, 1, status);
    EXPECT_EQ(status, 101);
    std::int32_t ok = 1, values[5];
    char header[81];
    CMNDIC.DICCURID = 0;
    SFDICR(unit, 1, 1, 0, ok, values, header, status, ws());
    EXPECT_EQ(status, 101);
    EXPECT_EQ(ok, 0);
    CMNDIC.DICCURID = 1;
    CMNMTI.MTIUNIT = unit;
    std::int32_t flag = 0;
    MTXOPN(ws(), flag);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(quav::message_log().empty()) << "the caller reports the status";
    end();

    // A row with too many fields: the reader's own message with the row,
    // then SFDICR's status 113 for the caller.
    write("ragged.csv", "ROWTYPE_,VARNAME_,X\nCORR,X,1\nCORR,X,1,2\n");
    begin();
    std::size_t mark = quav::message_log().size();
    unit = filref(quoted(path("ragged.csv")), 1, status);
    CMNDIC.DICCURID = 0;
    SFDICR(unit, 1, 1, 0, ok, values, header, status, ws());
    EXPECT_EQ(status, 113);
    EXPECT_EQ(messages_since(mark), std::vector<int>{105});
    CMNDIC.DICCURID = 1;
    end();

    // String matrix variables, a missing VARNAME_, or split variables that
    // are not the working file's: not the matrix layout.
    write("strings.csv", "ROWTYPE_,VARNAME_,X,NOTE\nCORR,X,1,abc\n");
    write("novarname.csv", "ROWTYPE_,X\nCORR,1\n");
    ASSERT_TRUE(quav::load_active_file(path("two_groups.csv")));
    for (const char* f : {"strings.csv", "novarname.csv", "two_groups.csv"}) {
        SCOPED_TRACE(f);
        begin();
        ASSERT_EQ(open_named_input(path(f)), 0);
        if (std::string(f) == "two_groups.csv") {
            EXPECT_TRUE(QMXSVM(ws())) << "without split files";
            CMNGLB.GLBNSPLT = 1;
            CMNGLB.GLBSPLVR[1] = 3;  // F, not G
            EXPECT_FALSE(QMXSVM(ws()));
            CMNGLB.GLBSPLVR[1] = 1;
            EXPECT_TRUE(QMXSVM(ws()));
        } else {
            EXPECT_FALSE(QMXSVM(ws()));
        }
        end();
    }

    // A variable missing from the matrix file: MTXMAP reports it by name,
    // MTXDIJ gives 0; an unknown row type is handed over as it is.
    write("data.csv", "X,Y,Z\n1,2,3\n");
    write("odd.csv", "ROWTYPE_,VARNAME_,X,Y\nWEIRD,X,1,2\nCORR,X,1,0.5\n");
    ASSERT_TRUE(quav::load_active_file(path("data.csv")));
    begin();
    ASSERT_EQ(open_named_input(path("odd.csv")), 0);
    mark = quav::message_log().size();
    std::int32_t list[3] = {1, 2, 3};
    std::int32_t map = 0, mapn = 0;
    MTXMAP(ws(), list, 3, map, mapn, 14742, 14743);
    ASSERT_NE(map, 0);
    EXPECT_EQ(mapn, 3);
    EXPECT_EQ(ws().cell(map), 3);
    EXPECT_EQ(ws().cell(map + 1), 4);
    EXPECT_EQ(ws().cell(map + 2), 0);
    ASSERT_EQ(messages_since(mark), std::vector<int>{14743});
    EXPECT_EQ(quav::message_log().back().detail, "Z");
    EXPECT_EQ(MTXDIJ(3, CMNMTI.MTIDICID, ws()), 0);
    EXPECT_EQ(MTXDIJ(2, CMNMTI.MTIDICID, ws()), 4);
    FREMEM(map, 4, 4, 3, ws());
    MTXOPN(ws(), flag);
    double kind = 0;
    std::int32_t err = 0;
    MTXOBV(ws(), 1, 1, &kind, 0, err);
    EXPECT_EQ(cell_text(kind), "WEIRD   ");
    EXPECT_TRUE(end());
}

TEST_F(MatrixTest, NameMatchAndTheLabelVariableIsNoFactor) {
    // A lone string between ROWTYPE_ and VARNAME_ is a label: the key holds
    // only the split value.
    write("prox.csv",
          "G,ROWTYPE_,CASENAME,VARNAME_,V1,V2\n"
          "1,PROX,first case,V1,0,2\n"
          "1,PROX,second case,V2,2,0\n");
    write("prox.csv.dict",
          "QUAV DICTIONARY 1\nVARIABLE G F1.0\nVARIABLE ROWTYPE_ A8\nVARIABLE CASENAME A20\n"
          "VARIABLE VARNAME_ A8\nVARIABLE V1 F8.2\nVARIABLE V2 F8.2\n");
    begin();
    ASSERT_EQ(open_named_input(path("prox.csv")), 0);
    EXPECT_EQ(CMNMTI.MTINVARS, 8);  // the label takes three positions
    std::int32_t flag = 0;
    MTXOPN(ws(), flag);
    CMNMTI.MTISPKEY[1] = 99.0;
    std::int32_t err = 0;
    MTXOBV(ws(), 0, 0, nullptr, 1, err);
    EXPECT_EQ(CMNMTI.MTISPKEY[1], 99.0) << "no factor values are kept for a label";
    char label[24];
    MTXOBV(ws(), 3, 3, label, 0, err);
    EXPECT_EQ(std::string(label, 20), "second case         ");
    CMNDIC.DICCURID = CMNMTI.MTIDICID;
    std::int32_t items[2] = {7, 8};
    EXPECT_EQ(MTXMCH("V2      ", 2, items, ws()), 2);
    EXPECT_EQ(MTXMCH(std::string_view("v1"), 2, items, ws()), 1);
    EXPECT_EQ(MTXMCH("G       ", 2, items, ws()), 0);
    CMNDIC.DICCURID = 1;
    EXPECT_FALSE(end());
}

}  // namespace
