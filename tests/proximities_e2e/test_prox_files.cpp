// PROXIMITIES end to end: split files, weights and missing values; matrix
// materials written, read back bit for bit, and replacing the working file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/proximities_e2e/prox_run.h"

namespace {

using namespace pxe2e;

// Four split groups: the second with a missing value and a weight of 0,
// the third a single case.
const char* kSplit =
    "g,name,x,y,w\n1,a1,1,2,1\n1,a2,2,4,1\n1,a3,4,1,1\n2,b1,5,5,1\n2,b2,,1,1\n2,b3,7,3,0\n2,b4,9,9,1\n2,b5,1,8,1\n"
    "3,c1,1,1,1\n4,d1,9,1,1\n4,d2,9,2,1\n";

class ProxFiles : public quavtest::FolderTest {
protected:
    void SetUp() override {
        setenv("QUAV_CHECK", "1", 1);
        write("s.csv", kSplit);
        write("us.csv", usarrests12());
    }
    Result go(const std::string& commands) {
        Result r = run("SET WIDTH=80.\n" + commands);
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
        return r;
    }
    static std::vector<std::string> csv_lines(const std::string& text) { return quavtest::split_lines(text); }
};

TEST_F(ProxFiles, SplitGroupsNumberAndLabelCasesByTheirPlaceInTheFile) {
    Result r = go("GET CSV='s.csv'.\nSPLIT FILE BY g.\nWEIGHT BY w.\nPROXIMITIES x y.\nPROXIMITIES x y /ID=name.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_message(r, 14787));
    // Group 2: b2 missing and b3 of weight 0 count as rejected.
    const int g2 = find_line(r, "Split group 2");
    ASSERT_GE(g2, 0) << r.listing;
    EXPECT_GE(find_line(r, ">Warning 14783", g2), g2);
    EXPECT_GE(find_line(r, "          2 cases rejected because of missing value.", g2), g2);
    Printed p = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix", g2);
    EXPECT_EQ(p.cells.size(), 3u);
    EXPECT_EQ(squeeze(p.cells.at({"Case7", "Case4"})), "5.6569");  // sqrt(16 + 16)
    EXPECT_EQ(squeeze(p.cells.at({"Case8", "Case4"})), "5.0000");
    // Group 3 has one case: 14730 and no matrix; group 4 goes on, numbered on.
    const int g3 = find_line(r, "Split group 3");
    const int g4 = find_line(r, "Split group 4");
    EXPECT_GE(find_line(r, ">Warning 14730", g3), g3);
    EXPECT_GT(find_line(r, "Coefficient Matrix", g3), g4);
    Printed q = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix", g4);
    EXPECT_EQ(squeeze(q.cells.at({"Case11", "Case10"})), "1.0000");
    // The same groups with labels: the label of each accepted case.
    const int second = find_line(r, "PROXIMITIES x y /ID=name.");
    Printed l = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix", find_line(r, "Split group 2", second));
    EXPECT_EQ(squeeze(l.cells.at({"b5", "b4"})), "8.0623");
    EXPECT_EQ(l.cells.count({"b2", "b1"}), 0u);
    Printed d = printed_matrix(r, "Euclidean Dissimilarity Coefficient Matrix", find_line(r, "Split group 4", second));
    EXPECT_EQ(squeeze(d.cells.at({"d2", "d1"})), "1.0000");
}

TEST_F(ProxFiles, MissingIncludeKeepsUserMissingValues) {
    Result r = go("GET CSV='us.csv'.\nMISSING VALUES Murder (13.2).\nPROXIMITIES Murder Assault.\n"
                  "PROXIMITIES Murder Assault /MISSING=INCLUDE.\n");
    EXPECT_GE(find_line(r, "         11 unweighted cases accepted."), 0) << r.listing;
    EXPECT_GE(find_line(r, "          1 cases rejected because of missing value."), 0);
    EXPECT_GE(find_line(r, "         12 unweighted cases accepted.", find_line(r, "MISSING=INCLUDE")), 0);
}

TEST_F(ProxFiles, OutputWritesTheSquareAndTheKindLabelAndReadsBackBitForBit) {
    Result r = go("GET CSV='us.csv'.\n"
                  "PROXIMITIES Murder Assault UrbanPop Rape /PRINT=NONE /MATRIX=OUT('p.csv').\n"
                  "PROXIMITIES /MATRIX=IN('p.csv') OUT('q.csv') /MEASURE=NONE /PRINT=NONE.\n"
                  "PROXIMITIES Murder Assault UrbanPop Rape /VIEW=VARIABLE /MEASURE=CORRELATION /MATRIX=OUT('c.csv').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const auto p = csv_lines(read("p.csv"));
    ASSERT_EQ(p.size(), 13u);
    EXPECT_EQ(p[0], "ROWTYPE_,CASELAB_,VARNAME_,VAR1,VAR2,VAR3,VAR4,VAR5,VAR6,VAR7,VAR8,VAR9,VAR10,VAR11,VAR12");
    EXPECT_EQ(p[1].substr(0, 20), "PROX,Case 1,VAR1,0,3");  // diagonal 0, then 37.177...
    EXPECT_EQ(read("p.csv"), read("q.csv"));
    EXPECT_NE(read("p.csv.dict").find("VALUE ROWTYPE_ \"PROX\" \"DISSIMILARITY      EUCLID (by default)\""),
              std::string::npos)
        << read("p.csv.dict");
    EXPECT_NE(read("q.csv.dict").find("\"DISSIMILARITY      EUCLID (by default)\""), std::string::npos);
    EXPECT_NE(read("p.csv.dict").find("VARIABLE VAR3 F10.4 LABEL \"Case 3\""), std::string::npos);
    const auto c = csv_lines(read("c.csv"));
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[1].substr(0, 22), "PROX,MURDER,1,0.613691");
    EXPECT_NE(read("c.csv.dict").find("\"SIMILARITY         CORRELAT\""), std::string::npos);
    // The file's kind is kept with MEASURE NONE, and with no MEASURE at all.
    Result k = go("GET CSV='us.csv'.\nPROXIMITIES /MATRIX=IN('c.csv').\n");
    EXPECT_GE(find_line(k, " Similarity Coefficient Matrix"), 0) << k.listing;
}

TEST_F(ProxFiles, SplitGroupsWriteTheLargestGroupsSquareEach) {
    Result r = go("GET CSV='s.csv'.\nSPLIT FILE BY g.\nPROXIMITIES x y /ID=name /PRINT=NONE /MATRIX=OUT('o.csv').\n"
                  "PROXIMITIES /MATRIX=IN('o.csv') OUT('o2.csv') /MEASURE=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const auto o = csv_lines(read("o.csv"));
    // Groups 1, 2 and 4 (group 3 was skipped) write 5 rows of 5 values.
    ASSERT_EQ(o.size(), 16u);
    EXPECT_EQ(o[0], "G,ROWTYPE_,NAME,VARNAME_,VAR1,VAR2,VAR3,VAR4,VAR5");
    EXPECT_EQ(o[4], "1,PROX,,VAR4,,,,,");
    EXPECT_EQ(o[7], "2,PROX,b2,VAR2,,,,,");  // a rejected case: missing row
    EXPECT_EQ(o[6].substr(0, 22), "2,PROX,b1,VAR1,0,,2.82");
    EXPECT_EQ(read("o.csv"), read("o2.csv"));
    // Items without a diagonal are dropped on input, with the warning.
    EXPECT_TRUE(has_message(r, 14785));
    EXPECT_EQ(read("o.csv.dict").find("LABEL \"Case"), std::string::npos);
}

TEST_F(ProxFiles, KulczynskiCapsSurviveTheRoundTrip) {
    // Identical items never absent: Kulczynski 1 is 9999.999, a value.
    write("k.csv", "a,b,c\n1,1,0\n1,1,1\n1,1,0\n");
    Result r = go("GET CSV='k.csv'.\nPROXIMITIES a b c /VIEW=VARIABLE /MEASURE=K1 /MATRIX=OUT('k1.csv').\n"
                  "PROXIMITIES /VIEW=VARIABLE /MATRIX=IN('k1.csv') OUT('k2.csv') /MEASURE=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const auto k = csv_lines(read("k1.csv"));
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[1], "PROX,A,9999.999,9999.999,0.5");  // the 32-bit 9999.999
    EXPECT_EQ(read("k1.csv"), read("k2.csv"));
    EXPECT_FALSE(has_message(r, 14784));
}

TEST_F(ProxFiles, OutputReplacesTheWorkingFileOnlyAfterARunWithoutError) {
    Result r = go("GET CSV='us.csv'.\nPROXIMITIES Murder Assault /VIEW=VARIABLE /MATRIX=OUT(*).\n"
                  "SAVE CSV='w.csv'.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(csv_lines(read("w.csv"))[0], "ROWTYPE_,VARNAME_,MURDER,ASSAULT");
    Result f = go("GET CSV='us.csv'.\nPROXIMITIES Murder Assault /VIEW=VARIABLE /MATRIX=OUT(*) /FOO.\n"
                  "SAVE CSV='w2.csv'.\n");
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(csv_lines(read("w2.csv"))[0], "STATE,MURDER,ASSAULT,URBANPOP,RAPE");
    // A failed command writes no named file.
    Result n = go("GET CSV='us.csv'.\nPROXIMITIES Murder Assault /MATRIX=OUT('none.csv') /MEASURE=POWER(0).\n");
    EXPECT_FALSE(exists("none.csv"));
}

TEST_F(ProxFiles, TheWorkingFilesDictionaryComesBackAfterMatrixInput) {
    write("m.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,0,1\nPROX,B,1,0\n");
    Result r = go("GET CSV='s.csv'.\nSPLIT FILE BY g.\nPROXIMITIES /VIEW=VARIABLE /MATRIX=IN('m.csv').\n"
                  "PROXIMITIES /MATRIX=IN('m.csv') /NOSUCH.\nPROXIMITIES x y /PRINT=NONE.\n");
    // The last command sees the working file with its split variable.
    EXPECT_GE(find_line(r, "Split group 4", find_line(r, "PROXIMITIES x y /PRINT=NONE.")), 0) << r.listing;
}

}  // namespace
