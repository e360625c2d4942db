// The MATRIX subcommand: the forms it accepts, the message for each form it
// refuses, and the state an accepted IN or OUT leaves for the run.
#include "fixture.h"

namespace fmx_test {
namespace {

class Subcommand : public FactorMatrixTest {
protected:
    void SetUp() override {
        FactorMatrixTest::SetUp();
        write("m.csv", cor3(kGoodCorr));
        write("f.csv", "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,1,0.6,0.5,0.7\n");
    }
    // The command with 'm.csv', 'f.csv', 'o.csv' standing for files of the
    // test folder; the messages of its parse.
    std::vector<int> parse_messages(std::string text) {
        for (const char* f : {"m.csv", "f.csv", "o.csv"}) {
            const std::string quoted = std::string("'") + f + "'";
            for (auto at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1))
                text.replace(at, quoted.size(), "'" + path(f) + "'");
        }
        parse(text);
        std::vector<int> m = messages();
        release();
        end();
        return m;
    }
};

struct Refusal {
    const char* command;
    int message;
};

TEST_F(Subcommand, RefusedForms) {
    const Refusal table[] = {
        {"FACTOR MATRIX=IN(COR='m.csv') /MATRIX=OUT(COR='o.csv') /MATRIX=OUT(FAC='o.csv')", 11341},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=SIDEWAYS(COR='o.csv')", 11342},
        {"FACTOR MATRIX=IN(COR='m.csv') IN(COR='m.csv')", 11343},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR='o.csv') OUT(FAC='o.csv')", 11344},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR='o.csv') /MATRIX=OUT(FAC='f.csv')", 11344},
        {"FACTOR VARIABLES=V1 V2 /MATRIX", 11365},
        {"FACTOR VARIABLES=V1 V2 /MATRIX= /PRINT=ALL", 11365},
        {"FACTOR MATRIX=IN COR='m.csv'", 11357},
        {"FACTOR MATRIX=IN(XYZ='m.csv')", 11357},
        {"FACTOR MATRIX=IN(COR='m.csv' 'f.csv')", 11357},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT(XYZ='o.csv')", 11348},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT COR='o.csv'", 11348},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR='o.csv' 'f.csv')", 11348},
        {"FACTOR VARIABLES=V1 V2 /MATRIX=OUT(COR=)", 103},
        {"FACTOR VARIABLES=V1 TO V3 /MATRIX=IN(COR='m.csv')", 11337},
        // No correlation matrix exists to be written when a factor matrix is read.
        {"FACTOR MATRIX=IN(FAC='f.csv') OUT(COR='o.csv')", 11373},
        // An output may not name the input, nor the input an output.
        {"FACTOR MATRIX=IN(COR='m.csv') OUT(COR='m.csv')", 104},
        {"FACTOR MATRIX=OUT(FAC='m.csv') IN(COR='m.csv')", 104},
    };
    for (const Refusal& r : table) {
        SCOPED_TRACE(r.command);
        const std::vector<int> m = parse_messages(r.command);
        EXPECT_TRUE(has(m, r.message)) << ::testing::PrintToString(m);
        EXPECT_EQ(std::count(m.begin(), m.end(), r.message), 1) << ::testing::PrintToString(m);
    }
}

// Keywords are taken on their first characters: INPUT and CORRELATION are
// IN and COR, OUTFILE and FACTORS are OUT and FAC.
TEST_F(Subcommand, KeywordsOnTheirFirstCharacters) {
    parse("FACTOR MATRIX=INPUT(CORRELATION='" + path("m.csv") + "') OUTFILE(FACTORS='" + path("o.csv") + "')");
    EXPECT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    EXPECT_TRUE(FAC.FACORIN && FAC.FAMXVARS && FAC.FAWRFAC && FAC.FAMXOUT && FAC.FAMXPEND);
    EXPECT_FALSE(FAC.FAFACIN || FAC.FAWRCOR);
    EXPECT_EQ(FAC.FANVARS, 3);
    EXPECT_NE(CMNMTI.MTIUNIT, 0);
    EXPECT_NE(CMNMTX.MTXUNIT, 0);
    EXPECT_EQ(CMNMTI.MTIROWTY, 1);
    release();
    EXPECT_FALSE(end());
    EXPECT_FALSE(exists("o.csv"));  // nothing written, no file made
}

// VARIABLES after MATRIX IN is a note only; the variables are the file's.
TEST_F(Subcommand, VariablesAfterInAreIgnored) {
    const std::vector<int> m = parse_messages("FACTOR MATRIX=IN(COR='m.csv') /VARIABLES=V1 V2 /PRINT=ALL");
    EXPECT_TRUE(has(m, 11331));
    EXPECT_FALSE(quav::command_failed());
}

// IN(COR=*) reads the working file: its matrix variables are positions of
// the working dictionary itself.
TEST_F(Subcommand, InFromTheWorkingFile) {
    quav::DataTable t;
    ASSERT_TRUE(quav::read_data_file(path("m.csv"), "", t));
    quav::install_active_file(std::move(t));
    parse("FACTOR MATRIX=IN(COR=*)");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    EXPECT_TRUE(CMNMTI.MTIACTIV);
    EXPECT_EQ(CMNMTI.MTIUNIT, 0);
    const std::int32_t* list = ws().cells_at(ws().cell(FAC.FAVARHDR + 1), 3);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[2], 5);
    FACGETWS(ws());
    read_cor_group();
    EXPECT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(r(3, 1), 0.25);
    release();
    EXPECT_FALSE(end());

    // A factor matrix as the working file cannot give a correlation output.
    ASSERT_TRUE(quav::read_data_file(path("f.csv"), "", t));
    quav::install_active_file(std::move(t));
    const std::vector<int> m = parse_messages("FACTOR MATRIX=IN(FAC=*) OUT(COR=*)");
    EXPECT_TRUE(has(m, 11373)) << ::testing::PrintToString(m);
}

}  // namespace
}  // namespace fmx_test
