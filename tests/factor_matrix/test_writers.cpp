// The writers: the rows of a correlation output (listwise and pairwise) and
// of a factor output, exactly as they land in the file; the destination line;
// numbers that read back to the same bits; the output replacing the working
// file; and the refusals of the output set-up.
#include "fixture.h"

namespace fmx_test {
namespace {

// Checked views of the test's vectors, as the writers take them.
template <class T>
quav::View<const T> in(const std::vector<T>& v) {
    return quav::View<const T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

class Writers : public FactorMatrixTest {
protected:
    quav::View<const std::int32_t> varlist() { return ws().view_i4(ws().cell(FAC.FAVARHDR + 1), FAC.FANVARS); }
    // Parses, then the output is opened for the analysis list given.
    void open_output(const std::string& command, const std::vector<std::int32_t>& list) {
        parse(command);
        ASSERT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
        ASSERT_TRUE(FAC.FAMXOUT && FAC.FAMXPEND);
        FACMXOPN(ws(), in(list), varlist(), static_cast<std::int32_t>(list.size()));
        ASSERT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    }
    void finish() {
        release();
        EXPECT_FALSE(end());
    }
};

// Packed lower triangle by rows.
std::vector<double> packed3(double r21, double r31, double r32) { return {1.0, r21, 1.0, r31, r32, 1.0}; }

TEST_F(Writers, CorrelationRowsListwise) {
    open_output("FACTOR VARIABLES=V1 TO V3 /MATRIX=OUT(COR='" + path("out.csv") + "')", {1, 2, 3});
    ASSERT_TRUE(FAC.FAWRCOR);
    const std::vector<double> means{1.5, 2.25, 3}, sds{0.1, 1e-05, 3}, cases{10, 10, 10};
    // (3, 1) could not be computed: stored as 99.0, written as missing.
    const std::vector<double> R = packed3(0.5, 99.0, -0.3);
    const std::vector<double> pairs(6, 0.0);
    const std::vector<std::int32_t> list{1, 2, 3};
    FACWRCOR(3, in(means), in(sds), in(cases), in(list), in(pairs), in(R), ws());
    EXPECT_NE(listing.str().find("Correlation matrix written to the " + path("out.csv") + " file."),
              std::string::npos)
        << listing.str();
    finish();
    EXPECT_EQ(read("out.csv"),
              "ROWTYPE_,VARNAME_,V1,V2,V3\n"
              "MEAN,,1.5,2.25,3\n"
              "STDDEV,,0.1,1e-05,3\n"
              "N,,10,10,10\n"
              "CORR,V1,1,0.5,\n"
              "CORR,V2,0.5,1,-0.3\n"
              "CORR,V3,,-0.3,1\n");
    EXPECT_TRUE(exists("out.csv.dict"));
}

// Under pairwise deletion the N rows are a matrix: pair counts off the
// diagonal, each variable's own count on it.  The analysis list picks V4 and
// V2 of the VARIABLES list, in that order.
TEST_F(Writers, PairwiseWritesOneNRowPerVariable) {
    open_output("FACTOR VARIABLES=V1 TO V4 /MISSING=PAIRWISE /MATRIX=OUT(COR='" + path("out.csv") + "')", {4, 2});
    ASSERT_EQ(FAC.FAMISSNG, 2);
    const std::vector<double> means{1, 2, 3, 4}, sds{1, 1, 1, 1}, cases{9, 8, 7, 6};
    std::vector<double> pairs(10, 0.0);
    pairs[4 * 3 / 2 + 2 - 1] = 5.0;  // the pair (4, 2)
    const std::vector<double> R{1.0, 0.25, 1.0};
    const std::vector<std::int32_t> list{4, 2};
    FACWRCOR(2, in(means), in(sds), in(cases), in(list), in(pairs), in(R), ws());
    finish();
    EXPECT_EQ(read("out.csv"),
              "ROWTYPE_,VARNAME_,V4,V2\n"
              "MEAN,,4,2\n"
              "STDDEV,,1,1\n"
              "N,V4,6,5\n"
              "N,V2,5,8\n"
              "CORR,V4,1,0.25\n"
              "CORR,V2,0.25,1\n");
}

TEST_F(Writers, FactorRowsAtMostOnePerVariable) {
    open_output("FACTOR VARIABLES=V1 V2 /MATRIX=OUT(FAC='" + path("fac.csv") + "')", {1, 2});
    ASSERT_TRUE(FAC.FAWRFAC);
    // Three factors of two variables: only two rows.
    const std::vector<double> L{0.75, -0.5, 0.125, 0.25, 0.9, 0.1};
    FACWRFAC(2, 3, in(L), ws());
    EXPECT_NE(listing.str().find("Factor matrix written to the " + path("fac.csv") + " file."), std::string::npos);
    finish();
    EXPECT_EQ(read("fac.csv"),
              "ROWTYPE_,FACTOR_,V1,V2\n"
              "FACTOR,1,0.75,-0.5\n"
              "FACTOR,2,0.125,0.25\n");
}

// Numbers a decimal form cannot hold exactly come back to the same bits.
TEST_F(Writers, WrittenCorrelationsReadBackExactly) {
    const double a = 0.1 + 0.2, b = 1.0 / 3.0, c = -std::acos(-1.0) / 10.0;
    open_output("FACTOR VARIABLES=V1 TO V3 /MATRIX=OUT(COR='" + path("rt.csv") + "')", {1, 2, 3});
    const std::vector<double> means{b, c, 1e-300}, sds{a, 2.0 / 3.0, 1e300}, cases{7, 7, 7};
    const std::vector<double> R = packed3(a, b, c);
    const std::vector<double> pairs(6, 0.0);
    const std::vector<std::int32_t> list{1, 2, 3};
    FACWRCOR(3, in(means), in(sds), in(cases), in(list), in(pairs), in(R), ws());
    finish();

    parse("FACTOR MATRIX=IN(COR='" + path("rt.csv") + "')");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    FACGETWS(ws());
    read_cor_group();
    ASSERT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(r(2, 1), a);
    EXPECT_EQ(r(3, 1), b);
    EXPECT_EQ(r(2, 3), c);
    EXPECT_EQ(arr(1)[0], b);
    EXPECT_EQ(arr(1)[2], 1e-300);
    EXPECT_EQ(arr(2)[1], 2.0 / 3.0);
    EXPECT_EQ(arr(2)[2], 1e300);
    EXPECT_EQ(FAC.FANCASES, 7.0);
    release();
    end();
}

TEST_F(Writers, OutputToTheWorkingFileReplacesItOnlyWhenTheCommandSucceeds) {
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "failed" : "succeeded");
        open_output("FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR=*)", {1, 2});
        ASSERT_TRUE(CMNMTX.MTXACTIV);
        EXPECT_EQ(CMNMTX.MTXUNIT, CMNSYS.SYSWFILE);
        const std::vector<double> means{1, 2}, sds{1, 1}, cases{3, 3}, R{1, 0.5, 1}, pairs(3, 0.0);
        const std::vector<std::int32_t> list{1, 2};
        FACWRCOR(2, in(means), in(sds), in(cases), in(list), in(pairs), in(R), ws());
        EXPECT_NE(listing.str().find("Correlation matrix written to the WORKING file."), std::string::npos);
        if (fail) ERROR(11281, 1, 3);
        release();
        end();
        const quav::Dictionary& d = quav::working_dictionary();
        if (fail) {
            EXPECT_EQ(d.find("ROWTYPE_"), 0);
            EXPECT_EQ(d.find("S"), 6);
        } else {
            EXPECT_EQ(d.find("ROWTYPE_"), 1);
            EXPECT_EQ(d.find("V2"), 4);
            EXPECT_EQ(quav::active_case_count(), 5);  // MEAN, STDDEV, N and two CORR rows
        }
    }
}

TEST_F(Writers, OutputSetUpRefusals) {
    parse("FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR='" + path("out.csv") + "')");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0);
    // A string variable cannot be a matrix variable.
    const std::vector<std::int32_t> vars{index_of("V1"), index_of("S")};
    const std::vector<std::int32_t> list{1, 2};
    FACMXOPN(ws(), in(list), in(vars), 2);
    EXPECT_TRUE(has(messages(), 11330));
    EXPECT_EQ(detail_of(11330), "S");
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    release();
    EXPECT_TRUE(end());
    EXPECT_FALSE(exists("out.csv"));

    parse("FACTOR VARIABLES=V1 V2 /MATRIX=OUT(FAC='" + path("out.csv") + "')");
    CMNDIC.DICCURID = 0;
    FACMXOPN(ws(), in(list), in(vars), 2);
    CMNDIC.DICCURID = 1;
    EXPECT_TRUE(has(messages(), 11356));
    release();
    end();
}

// A page narrower than 40 columns leaves no room for the path; the line is
// still made.
TEST_F(Writers, NarrowPageLeavesThePathOut) {
    open_output("FACTOR VARIABLES=V1 V2 /MATRIX=OUT(FAC='" + path("fac.csv") + "')", {1, 2});
    CMNGLB.GLBPGWID = 30;
    const std::vector<double> L{0.5, 0.5};
    FACWRFAC(2, 1, in(L), ws());
    EXPECT_NE(listing.str().find("Factor matrix written to the  file."), std::string::npos) << listing.str();
    finish();
}

}  // namespace
}  // namespace fmx_test
