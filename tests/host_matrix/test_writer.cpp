// The matrix writer: the file a user opens, the round trip to the last bit,
// the keys of a split matrix input, and the replacement of the working file.
#include "tests/host_matrix/fixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace mtx_test;

// The data file gives S, X, Y and Z the dictionary positions 1 to 4 and three cases with S 1, 1,
// 2. A test names the output unit, declares the layout and its variables, starts a row with a call
// that sets its row type and keys, and hands the values to row(); MTXCLS ends the output.
class WriterTest : public MatrixTest {
protected:
    void SetUp() override {
        MatrixTest::SetUp();
        write("data.csv", "S,X,Y,Z\n1,1,2,3\n1,2,3,5\n2,4,1,2\n");
        ASSERT_TRUE(quav::load_active_file(path("data.csv")));
    }
    // MATRIX OUT to a named file: FILREF during the parse.
    std::int32_t out_to(const std::string& name) {
        std::int32_t status = 0;
        CMNMTX.MTXUNIT = filref(quoted(path(name)), 2, status);
        EXPECT_EQ(status, 0);
        return CMNMTX.MTXUNIT;
    }
    // A correlation-type output of the working variables X, Y, Z.
    void begin_xyz(std::int32_t nfact = 0, const std::int32_t* factors = nullptr) {
        // The variables go in by working-file position: 2 to 4 are X, Y and Z, as S holds position
        // 1. Starting err at 1 makes the first check fail if MTXVAR leaves it untouched.
        MTXMRD(3, ws(), nfact, factors, -4);
        std::int32_t err = 1;
        for (std::int32_t v = 2; v <= 4; ++v) {
            MTXVAR(v, err, ws());
            EXPECT_EQ(err, 0);
        }
    }
    // Fills and ends a row that the caller has already started with MTXREC, MTXSTD, MTXCRR, MTXNOC
    // or MTXFTR. MTXVOB takes the values in the order of the output variables, and MTXWRT closes
    // the record.
    void row(std::initializer_list<double> values) {
        for (double x : values) MTXVOB(x, ws());
        MTXWRT(ws());
    }
};

TEST_F(WriterTest, WrittenFileReadsBackToTheLastBit) {
    // Values that a short or careless decimal form would change: subnormals (5e-324 is the
    // smallest double above zero), the largest finite double, the neighbour of 1.0, and fractions
    // with no exact binary form.
    const double awkward[] = {0.1,     1.0 / 3.0,  5e-324,  -2.5e-310, 1.7976931348623157e308,
                              M_PI,    1e-05,      std::nextafter(1.0, 2.0), -123456789.12345679,
                              0.30000000000000004, 1e22, -7.0};
    begin();
    out_to("out.csv");
    begin_xyz();
    std::int32_t error = 0;
    // begin_xyz() has already put in X, and 99 lies beyond the four working variables. Neither
    // refused call may leave a trace: the header checked below still names X, Y and Z once.
    MTXVAR(2, error, ws());
    EXPECT_EQ(error, 1) << "a name already in the output";
    MTXVAR(99, error, ws());
    EXPECT_EQ(error, 1);
    MTXDIC(ws());
    std::int32_t status = 1;
    FCLCHN(ws(), CMNMTX.MTXUNIT, status);
    EXPECT_EQ(status, 0);
    MTXREC("", "N", ws(), 0, nullptr);
    row({3, 3, 3});
    MTXREC("        ", "MEAN    ", ws(), 0, nullptr);
    row({awkward[0], awkward[1], awkward[2]});
    MTXSTD(ws(), 0, nullptr);
    row({awkward[3], awkward[4], awkward[5]});
    for (std::int32_t i = 1; i <= 3; ++i) {
        MTXCRR(i, "CORR    ", ws(), 0, nullptr);
        // Row i takes elements 3i to 3i+2, so i = 1 writes elements 3 to 5 a second time after the
        // STDDEV row. The index list for the values read back repeats 3, 4, 5 for this reason.
        row({awkward[3 * i], awkward[3 * i + 1], awkward[3 * i + 2]});
    }
    MTXREC("", "MEAN", ws(), 0, nullptr);
    MTXVOB(1.5, ws());  // the values not given are system-missing
    MTXWRT(ws());
    MTXCLS(ws());
    EXPECT_FALSE(end());

    // What a user sees.
    const std::string csv = read("out.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "ROWTYPE_,VARNAME_,X,Y,Z");
    EXPECT_NE(csv.find("\nN,,3,3,3\n"), std::string::npos);
    // The sixteen digits of 1/3 are enough to give the same double again, which the bit comparison
    // below confirms.
    EXPECT_NE(csv.find("\nMEAN,,0.1,0.3333333333333333,5e-324\n"), std::string::npos);
    EXPECT_NE(csv.find("\nCORR,Y,"), std::string::npos);
    EXPECT_NE(csv.find("\nMEAN,,1.5,,\n"), std::string::npos);
    EXPECT_NE(read("out.csv.dict").find("VARIABLE ROWTYPE_ A8"), std::string::npos);

    // Read back through the matrix reader in the next command.
    begin();
    ASSERT_EQ(open_named_input(path("out.csv")), 0);
    EXPECT_TRUE(QMXSVM(ws()));
    std::int32_t flag = 0;
    MTXOPN(ws(), flag);
    ASSERT_EQ(flag, 0);
    std::vector<double> got;
    // The file has neither split nor factor variables, so its seven rows form one group and QMXSSF
    // stays true until GLBEOMAT is set. The 1 passed to MTXOBV advances the reader; without it the
    // loop would stay on the first record.
    while (!CMNGLB.GLBEOMAT && QMXSSF(ws())) {
        double rec[5];
        std::int32_t err = 0;
        MTXOBV(ws(), 1, 5, rec, 1, err);
        // ROWTYPE_ and VARNAME_ hold eight characters each and fill one double apiece, so the
        // three numbers start at the third element. Seven rows give 21 values.
        got.insert(got.end(), rec + 2, rec + 5);
    }
    std::vector<double> want = {3, 3, 3};
    for (int i : {0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 9, 10, 11}) want.push_back(awkward[i]);
    for (double x : {1.5, kSysmis, kSysmis}) want.push_back(x);
    ASSERT_EQ(got.size(), want.size());
    // Bit patterns are compared because == takes 0.0 and -0.0 as equal and would hide a lost sign.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(bits(got[i]), bits(want[i])) << "value " << i;
    MTXCLI(ws());
    EXPECT_FALSE(end());
}

TEST_F(WriterTest, NamedSplitInputGivesTheOutputItsKeys) {
    // The working file is not split; the matrix input is, by G, with the
    // factor variable F.  Each group's rows carry that group's key.
    begin();
    ASSERT_EQ(open_named_input(path("two_groups.csv")), 0);
    out_to("keys.csv");
    // The working file has no F, so the factor is passed as 0 instead of a position. The header
    // checked at the end shows that the writer took the name F from the matrix input.
    const std::int32_t from_input = 0;
    begin_xyz(1, &from_input);
    MTXDIC(ws());
    std::int32_t flag = 0;
    int groups = 0;
    // The first QMXSSF accepts the group, and the inner loop then asks once before each record.
    // The limit of 5 ends the test if GLBEOMAT is never set; the fixture needs two rounds.
    while (!CMNGLB.GLBEOMAT && groups < 5) {
        MTXOPN(ws(), flag);
        QMXSSF(ws());
        double factor_value = 0;
        bool first = true;
        while (!CMNGLB.GLBEOMAT && QMXSSF(ws())) {
            // MTISPKEY follows the current record, so the factor value is taken from the group's
            // first one. Group 1 has F = 1 in records 0 to 4 and F = 2 in records 5 to 7; keeping
            // the last value would write 2.
            if (first) factor_value = CMNMTI.MTISPKEY[1];
            first = false;
            std::int32_t err = 0;
            MTXOBV(ws(), 0, 0, nullptr, 1, err);
        }
        ++groups;
        // After group 1 the reader already stands on record 8, which belongs to group 2. The row
        // still gets G = 1, since GLBSPKEY keeps the ended group's key until QMXSSF accepts the
        // next group.
        MTXNOC(0, 0, 0, ws(), 1, &factor_value);
        row({10.0 * groups, 10.0 * groups, 10.0 * groups});
    }
    MTXCLS(ws());
    MTXCLI(ws());
    EXPECT_FALSE(end());
    EXPECT_EQ(groups, 2);
    const std::string csv = read("keys.csv");
    // The column order is split variable, ROWTYPE_, factor, VARNAME_, then the matrix variables.
    EXPECT_EQ(csv, "G,ROWTYPE_,F,VARNAME_,X,Y,Z\n1,N,1,,10,10,10\n2,N,1,,20,20,20\n");
    EXPECT_NE(read("keys.csv.dict").find("VARIABLE G F1.0"), std::string::npos);
}

TEST_F(WriterTest, WorkingFileSplitVariablesComeFirstAndRowsCarryTheGroupKey) {
    ASSERT_EQ(quav::set_split_variables({1}), 0);
    begin();
    out_to("split.csv");
    // MTXDIC is not called here, unlike in the tests above; the first MTXREC follows the variables
    // directly and the header still comes out complete.
    begin_xyz();
    for (double g : {1.0, 2.0}) {
        // Set by hand in place of a procedure's case pass. The writer takes the S column from
        // here, so a procedure must have the group's key in GLBSPKEY before it starts the row.
        CMNGLB.GLBSPKEY[0] = g;
        MTXREC("", "MEAN", ws(), 0, nullptr);
        row({g, g, g});
    }
    MTXCLS(ws());
    EXPECT_FALSE(end());
    EXPECT_EQ(read("split.csv"), "S,ROWTYPE_,VARNAME_,X,Y,Z\n1,MEAN,,1,1,1\n2,MEAN,,2,2,2\n");
}

TEST_F(WriterTest, FactorAndProximityLayouts) {
    begin();
    out_to("fac.csv");
    MTXFAC(3, ws());
    std::int32_t err = 0;
    for (std::int32_t v = 2; v <= 4; ++v) MTXVAR(v, err, ws());
    MTXDIC(ws());
    for (std::int32_t k = 1; k <= 2; ++k) {
        // In this layout FACTOR_ stands where VARNAME_ would, and k becomes its value. For k = 2
        // the first loading is 0.5 * 2, written as 1.
        MTXFTR(k, "FACTOR  ", ws());
        row({0.5 * k, -0.25, 0.125});
    }
    MTXCLS(ws());
    EXPECT_FALSE(end());
    EXPECT_EQ(read("fac.csv"), "ROWTYPE_,FACTOR_,X,Y,Z\nFACTOR,1,0.5,-0.25,0.125\nFACTOR,2,1,-0.25,0.125\n");

    // Proximities of cases: CASELAB_ between ROWTYPE_ and VARNAME_, the item
    // variables put into the output dictionary by the caller.
    begin();
    out_to("prox.csv");
    MTXMPD(2, ws(), 0, 0, -4, 1);
    const std::int32_t saved = CMNDIC.DICCURID;
    // DICPUT has no dictionary argument and adds to the one in DICCURID. The old number is put
    // back after the loop, or later dictionary calls would still address the output.
    CMNDIC.DICCURID = CMNMTX.MTXDICID;
    for (const char* name : {"CASE1", "CASE2"}) {
        quav::set_text(CMADIC.ADICNAME, name);
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, 8, 2);
        CMNDIC.DICMSCOD = CMNDIC.DICLABPT = CMNDIC.DICNVLAB = 0;
        DICPUT(0, 0, ws());
    }
    CMNDIC.DICCURID = saved;
    MTXDIC(ws());
    double lab = text_cell("1");
    // The case label travels as the single factor value, packed as characters into a double.
    // MTXCRR finds the row's name from item number 1, while MTXREC below is given the name itself;
    // both produce the same layout.
    MTXCRR(1, "PROX", ws(), 1, &lab);
    row({0, 1.5});
    lab = text_cell("2");
    MTXREC("CASE2", "PROX", ws(), 1, &lab);
    row({1.5, 0});
    MTXCLS(ws());
    EXPECT_FALSE(end());
    EXPECT_EQ(read("prox.csv"), "ROWTYPE_,CASELAB_,VARNAME_,CASE1,CASE2\nPROX,1,CASE1,0,1.5\nPROX,2,CASE2,1.5,0\n");
}

// MATRIX OUT(*): the rows replace the working file at the end of a command
// that succeeded; with no rows, in a check-only run, and after an error the
// working file stays as it was.
TEST_F(WriterTest, OutputReplacesTheWorkingFileOnlyWhenRowsWereWrittenAndNothingFailed) {
    ASSERT_EQ(quav::set_split_variables({1}), 0);
    struct Case {
        const char* what;
        bool check_only;
        bool rows;
        bool error;
        bool replaced;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"no rows", false, false, false, false, {114}},
        {"check-only run", true, true, false, false, {}},
        {"an error after the rows", false, true, true, false, {116}},  // said not replaced
        {"rows and success", false, true, false, true, {}},
    };
    // The case that succeeds must stay last: it replaces the working file, after which positions 2
    // to 4 are ROWTYPE_, VARNAME_ and X and begin_xyz() would pick the wrong variables.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, not a reference, so that it still holds the old values if the command changes
        // the working file.
        const std::vector<std::vector<double>> columns_before = quav::active_columns();
        const std::int32_t npos_before = quav::working_dictionary().npositions();
        begin(c.check_only);
        // These two settings send the output to the working file; the other tests get their unit
        // from filref() instead.
        CMNMTX.MTXACTIV = 1;
        CMNMTX.MTXUNIT = CMNSYS.SYSWFILE;
        FIOPEN(CMNSYS.SYSWFILE, 2);
        begin_xyz();
        // Two groups of one N row and three CORR rows make the 8 cases counted after the
        // replacement.
        if (c.rows) {
            for (double g : {1.0, 2.0}) {
                CMNGLB.GLBSPKEY[0] = g;
                MTXREC("", "N", ws(), 0, nullptr);
                row({g, g, g});
                for (std::int32_t i = 1; i <= 3; ++i) {
                    MTXCRR(i, "CORR", ws(), 0, nullptr);
                    row({i == 1 ? 1.0 : 0.5, i == 2 ? 1.0 : 0.5, i == 3 ? 1.0 : 0.5});
                }
            }
        }
        // Raised after the rows are written, so that the error alone can be what keeps the working
        // file.
        if (c.error) ERROR(11325, 1, 3);
        MTXNDI(ws());
        MTXCLS(ws());
        // Taken after ERROR and MTXCLS, so only what end() itself logs is compared: 114 without
        // rows, 116 after the error, nothing otherwise.
        const std::size_t mark = quav::message_log().size();
        end();
        EXPECT_EQ(messages_since(mark), c.messages);
        if (!c.replaced) {
            EXPECT_EQ(quav::working_dictionary().npositions(), npos_before);
            EXPECT_EQ(quav::active_columns(), columns_before);
            EXPECT_EQ(quav::working_dictionary().positions[0].name, "S");
            continue;
        }
        const quav::Dictionary& w = quav::working_dictionary();
        std::vector<std::string> names;
        for (const auto& v : w.positions) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"S", "ROWTYPE_", "VARNAME_", "X", "Y", "Z"}));
        EXPECT_EQ(quav::active_case_count(), 8);
        EXPECT_EQ(quav::trimmed(CMAFIL.AFILLABL), "MATRIX FILE");
        EXPECT_EQ(CMNGLB.GLBWTVAR, 0);
        EXPECT_EQ(CMNGLB.GLBNSPLT, 1);
        EXPECT_EQ(CMNGLB.GLBSPLVR[1], 1) << "the split variable found again by name";
        // Columns count from 1 and cases from 0. Case 2 is the second CORR row of group 1, hence
        // Y; case 4 is the N row of group 2, whose X is 2.
        EXPECT_EQ(cell_text(quav::active_column(3)[2]), "Y       ");
        EXPECT_EQ(quav::active_column(4)[4], 2.0);
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"data.csv", "two_groups.csv", "two_groups.csv.dict"}))
        << "the working file's replacement writes no file";
}

}  // namespace
