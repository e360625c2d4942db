// The correlation-matrix reader on files written by hand: what each kind of
// row fills, how the N rows decide the treatment of missing values, split
// groups read one at a time, and the table of bad files with the message
// each must give (and no crash, no block left behind).
#include "fixture.h"

namespace fmx_test {
namespace {

// Fixture for tests of a correlation matrix read as input. Each test writes its file first, then
// calls open_and_read or the separate steps, looks at the shared FAC and CMNGLB fields and the
// procedure arrays, and closes with release() followed by end(). The arrays can be examined only
// before release() gives them back.
class CorReader : public FactorMatrixTest {
protected:
    // Parses FACTOR MATRIX=IN(COR=file) with the extra subcommands and, when
    // the parse succeeded, reserves the arrays and reads the first group.
    std::vector<int> open_and_read(const std::string& file, const std::string& extra = "") {
        // The steps depend on each other: the parse opens the file, the arrays must be reserved
        // before arr() can give views on them, and only then can a group be read. The error flag
        // is tested after each of the first two steps, so a failed command goes no further and its
        // messages are still returned. Releasing and ending stay with the caller.
        parse("FACTOR MATRIX=IN(COR='" + path(file) + "')" + extra);
        if (!CMNGLB.GLBERRFL) {
            FACGETWS(ws());
            if (!CMNGLB.GLBERRFL) read_cor_group();
        }
        return messages();
    }
};

// A row with a blank VARNAME_ holds one value per variable and fills one array: means in arr(1),
// standard deviations in arr(2), numbers of cases in arr(3). The correlations go to arr(4) by
// columns, so r(1, 3) reads element (3 - 1) * 3 + 1 - 1 = 6 and finds 0.25.
TEST_F(CorReader, VectorRowsFillTheArraysAndTheMatrixItsColumns) {
    write("m.csv", cor3("N,,10,10,10\nMEAN,,1,2,3\nSTDDEV,,0.5,1.5,2\n" + std::string(kGoodCorr)));
    const std::vector<int> m = open_and_read("m.csv");
    EXPECT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(m);
    ASSERT_EQ(FAC.FANVARS, 3);
    EXPECT_TRUE(FAC.FACORIN && FAC.FAMXVARS);
    // The variable list is reached in two steps: the cell after FAVARHDR holds the position of the
    // list, and the list holds working-file dictionary indexes in the order of the matrix columns.
    const std::int32_t* list = ws().cells_at(ws().cell(FAC.FAVARHDR + 1), 3);
    EXPECT_EQ(list[0], index_of("V1"));
    EXPECT_EQ(list[2], index_of("V3"));

    EXPECT_EQ(r(2, 1), 0.5);
    EXPECT_EQ(r(1, 3), 0.25);
    EXPECT_EQ(r(3, 2), 0.125);
    EXPECT_EQ(r(2, 2), 1.0);
    EXPECT_EQ(arr(1)[2], 3.0);
    EXPECT_EQ(arr(2)[1], 1.5);
    EXPECT_EQ(arr(3)[1], 10.0);
    EXPECT_EQ(FAC.FANCASES, 10.0);
    EXPECT_EQ(FAC.FACORSIG, 0);
    EXPECT_EQ(FAC.FAMISSNG, 1);  // a vector of numbers of cases: listwise
    // The file holds a single group, so the end of the materials is already seen after the first
    // read.
    EXPECT_EQ(CMNGLB.GLBEOMAT, 1);
    release();
    EXPECT_FALSE(end());
}

// The defaults when a file has CORR rows alone: means 0, standard deviations 1, and each
// variable's number of cases system-missing. FANCASES becomes the largest machine number instead
// of a count, and FACORSIG is 1 where a file with N rows gives 0.
TEST_F(CorReader, WithoutRowsOfNThereAreNoNumbersOfCases) {
    write("m.csv", cor3(kGoodCorr));
    open_and_read("m.csv");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_EQ(FAC.FACORSIG, 1);
    EXPECT_EQ(FAC.FANCASES, CMNMCH.MCHBIG);
    EXPECT_EQ(FAC.FAMISSNG, 0);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(arr(1)[j], 0.0);
        EXPECT_EQ(arr(2)[j], 1.0);
        EXPECT_EQ(arr(3)[j], kSysmis);
    }
    release();
    end();
}

// One N row per variable: the pair counts, packed by rows; each variable's
// own count (the diagonal) as its number of cases; FANCASES the smallest.
TEST_F(CorReader, FullMatrixOfNGivesPairCountsAndPairwiseTreatment) {
    // The counts are chosen so that a mix-up shows. Packed by rows, the lower triangle is 10, 8,
    // 9, 7, 6, 11, so pair(3, 2) reads element 3 * 2 / 2 + 2 - 1 = 4, which is 6. That is below
    // every diagonal count, so FANCASES = 6 shows that the minimum is taken over the pairs and not
    // over the variables' own counts.
    write("m.csv", cor3("N,V1,10,8,7\nN,V2,8,9,6\nN,V3,7,6,11\n" + std::string(kGoodCorr)));
    std::vector<int> m = open_and_read("m.csv", " /MISSING=PAIRWISE");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_FALSE(has(m, 11368) || has(m, 11370));
    EXPECT_EQ(FAC.FAMISSNG, 2);
    EXPECT_EQ(pair(2, 1), 8.0);
    EXPECT_EQ(pair(3, 1), 7.0);
    EXPECT_EQ(pair(3, 2), 6.0);
    EXPECT_EQ(arr(3)[0], 10.0);
    EXPECT_EQ(arr(3)[1], 9.0);
    EXPECT_EQ(arr(3)[2], 11.0);
    EXPECT_EQ(FAC.FANCASES, 6.0);
    release();
    end();

    // The same file under LISTWISE: the matrix of counts wins over the subcommand, with a message,
    // and the treatment stays pairwise (2). The previous command has to be released and ended
    // before this parse begins another.
    m = open_and_read("m.csv", " /MISSING=LISTWISE");
    EXPECT_TRUE(has(m, 11368));
    EXPECT_EQ(FAC.FAMISSNG, 2);
    release();
    end();

    // With no MISSING subcommand the matrix of counts brings a different message, and the command
    // still succeeds.
    m = open_and_read("m.csv");
    EXPECT_TRUE(has(m, 11370));
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    release();
    end();
}

// One row of N cannot supply pair counts, so PAIRWISE gives 11367 and the treatment becomes
// listwise (1). The counts 10, 9, 8 differ, so 10 is used for all three variables; 11377 comes
// once although two of them disagree with the first.
TEST_F(CorReader, UnequalNumbersOfCasesTakeTheFirstAndPairwiseFallsBackToListwise) {
    write("m.csv", cor3("N,,10,9,8\n" + std::string(kGoodCorr)));
    const std::vector<int> m = open_and_read("m.csv", " /MISSING=PAIRWISE");
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_TRUE(has(m, 11367));
    EXPECT_EQ(std::count(m.begin(), m.end(), 11377), 1);
    EXPECT_EQ(FAC.FAMISSNG, 1);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(arr(3)[j], 10.0);
    release();
    end();
}

// Each group is read by its own call; the input is left on the next group's
// first record and the end of the materials is seen after the last.
TEST_F(CorReader, SplitGroupsAreReadOneByOneAndTheSplitVariableIsTakenOver) {
    // The groups differ in both the number of cases and the sign of the first correlation, so
    // values left over from group 1 would be noticed after the second read.
    write("m.csv",
          "G,ROWTYPE_,VARNAME_,V1,V2,V3\n"
          "1,N,,10,10,10\n1,CORR,V1,1,0.5,0.25\n1,CORR,V2,0.5,1,0.125\n1,CORR,V3,0.25,0.125,1\n"
          "2,N,,20,20,20\n2,CORR,V1,1,-0.5,0\n2,CORR,V2,-0.5,1,0\n2,CORR,V3,0,0,1\n");
    parse("FACTOR MATRIX=IN(COR='" + path("m.csv") + "')");
    ASSERT_EQ(CMNGLB.GLBERRFL, 0);
    // No split is in effect here, so the parse makes the file's G the split variable and says so
    // with 11314. Both split fields therefore have to be cleared again by the release.
    EXPECT_TRUE(has(messages(), 11314));
    EXPECT_EQ(CMNGLB.GLBNSPLT, 1);
    EXPECT_EQ(CMNGLB.GLBSPLVR[1], index_of("G"));
    // The arrays are reserved once for all groups; the second read_cor_group() below overwrites
    // what the first one stored.
    FACGETWS(ws());
    read_cor_group();
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_EQ(CMNGLB.GLBEOMAT, 0);
    EXPECT_EQ(FAC.FANCASES, 10.0);
    EXPECT_EQ(r(2, 1), 0.5);
    EXPECT_NE(quav::armed_split_heading().find("G = 1"), std::string::npos) << quav::armed_split_heading();
    read_cor_group();
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    EXPECT_EQ(CMNGLB.GLBEOMAT, 1);
    EXPECT_EQ(FAC.FANCASES, 20.0);
    EXPECT_EQ(r(2, 1), -0.5);
    release();
    EXPECT_EQ(CMNGLB.GLBNSPLT, 0);  // put back in the release step
    EXPECT_EQ(CMNGLB.GLBSPLVR[1], 0);
    end();
}

// The checks stand before release() on purpose: the failing parse itself must close the matrix
// file, drop its dictionary and make dictionary 1 current again. The message detail names the
// variable that the working file lacks.
TEST_F(CorReader, AFailedInLeavesNothingBehind) {
    write("m.csv", "ROWTYPE_,VARNAME_,V1,V2,X9\n" + std::string(kGoodCorr));
    parse("FACTOR MATRIX=IN(COR='" + path("m.csv") + "')");
    EXPECT_TRUE(has(messages(), 11339));
    EXPECT_EQ(detail_of(11339), "X9");
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    EXPECT_EQ(FAC.FACORIN, 0);
    EXPECT_EQ(FAC.FAVARHDR, 0);
    EXPECT_EQ(CMNMTI.MTIUNIT, 0);
    EXPECT_EQ(CMNMTI.MTIDICID, 0);
    EXPECT_EQ(CMNDIC.DICCURID, 1);
    EXPECT_EQ(quav::find_dictionary(2), nullptr);
    release();
    end();  // a block left reserved would throw here
}

// --- bad files ------------------------------------------------------------------

struct BadFile {
    const char* what;
    std::string csv;            // "" : no file at all
    const char* kind;           // COR or FAC
    const char* extra;          // further subcommands
    // This number must be among the logged messages; others may be logged beside it.
    int message;
    bool error;                 // the command fails (else a warning only)
    const char* dict = nullptr; // a dictionary file beside the CSV
};

// A dictionary file for cor3(): the types a column without values cannot show.
constexpr const char* kCor3Dict =
    "QUAV DICTIONARY 1\nVARIABLE ROWTYPE_ A8\nVARIABLE VARNAME_ A8\n"
    "VARIABLE V1 F8.2\nVARIABLE V2 F8.2\nVARIABLE V3 F8.2\n";

// Some rows differ only in a detail that decides the outcome. The asymmetric matrix is off by one
// unit in the last place (0.5 against 0.5000000000000001), so symmetry is required exactly. An
// unknown row type is passed over with a warning before the CORR rows but is an error after them.
// Four N rows are one too many for three variables. The table is a local static, built at the
// first call, so references to its rows stay valid for the whole run.
const std::vector<BadFile>& bad_files() {
    static const std::vector<BadFile> table = {
        {"asymmetric matrix",
         cor3("CORR,V1,1,0.5,0.25\nCORR,V2,0.5000000000000001,1,0.125\nCORR,V3,0.25,0.125,1\n"), "COR", "",
         11323, true},
        {"diagonal not 1", cor3("CORR,V1,1.001,0.5,0.25\nCORR,V2,0.5,1,0.125\nCORR,V3,0.25,0.125,1\n"), "COR",
         "", 11323, true},
        {"correlation beyond 1", cor3("CORR,V1,1,1.5,0.25\nCORR,V2,1.5,1,0.125\nCORR,V3,0.25,0.125,1\n"), "COR",
         "", 11323, true},
        {"missing correlation", cor3("CORR,V1,1,,0.25\nCORR,V2,,1,0.125\nCORR,V3,0.25,0.125,1\n"), "COR", "",
         11323, true},
        {"repeated N row", cor3("N,,10,10,10\nN,,10,10,10\n" + std::string(kGoodCorr)), "COR", "", 11369, true},
        {"second block of N rows", cor3("N,,10,10,10\nMEAN,,1,2,3\nN,,10,10,10\n" + std::string(kGoodCorr)),
         "COR", "", 11369, true},
        {"more N rows than variables",
         cor3("N,,1,1,1\nN,,1,1,1\nN,,1,1,1\nN,,1,1,1\n" + std::string(kGoodCorr)), "COR", "", 11369, true},
        {"N vector under PAIRWISE", cor3("N,,10,10,10\n" + std::string(kGoodCorr)), "COR", " /MISSING=PAIRWISE",
         11367, false},
        {"unknown row type after the CORR rows", cor3(std::string(kGoodCorr) + "XYZ,,1,2,3\n"), "COR", "", 11354,
         true},
        {"unknown row type before the CORR rows", cor3("XYZ,,1,2,3\n" + std::string(kGoodCorr)), "COR", "", 11351,
         false},
        {"too many CORR rows", cor3(std::string(kGoodCorr) + "CORR,V1,1,0.5,0.25\n"), "COR", "", 11345, true},
        {"too few CORR rows", cor3("CORR,V1,1,0.5,0.25\nCORR,V2,0.5,1,0.125\n"), "COR", "", 11346, true},
        {"VARNAME_ not matching its column",
         cor3("CORR,V2,1,0.5,0.25\nCORR,V1,0.5,1,0.125\nCORR,V3,0.25,0.125,1\n"), "COR", "", 11347, true},
        {"no CORR rows", cor3("N,,10,10,10\n"), "COR", "", 11349, true, kCor3Dict},
        {"no rows at all", cor3(""), "COR", "", 11349, true, kCor3Dict},
        {"a group of only N rows before the next group",
         "G,ROWTYPE_,VARNAME_,V1,V2,V3\n1,N,,10,10,10\n"
         "2,CORR,V1,1,0.5,0.25\n2,CORR,V2,0.5,1,0.125\n2,CORR,V3,0.25,0.125,1\n",
         "COR", "", 11349, true},
        {"matrix variable missing from the working file", "ROWTYPE_,VARNAME_,V1,V2,X9\n" + std::string(kGoodCorr),
         "COR", "", 11339, true},
        {"string matrix variable", cor3("CORR,V1,1,0.5,a\nCORR,V2,0.5,1,b\nCORR,V3,0.25,0.125,c\n"), "COR", "",
         11333, true},
        {"no matrix variables", "ROWTYPE_,VARNAME_\nCORR,V1\n", "COR", "", 11332, true},
        {"missing file", "", "COR", "", 101, true},
        {"no ROWTYPE_", "RT,VARNAME_,V1,V2,V3\n" + std::string(kGoodCorr), "COR", "", 11335, true},
        {"numeric ROWTYPE_", "ROWTYPE_,VARNAME_,V1,V2,V3\n1,V1,1,0.5,0.25\n", "COR", "", 11359, true},
        {"no VARNAME_", "ROWTYPE_,NAME,V1,V2,V3\n" + std::string(kGoodCorr), "COR", "", 11361, true},
        {"numeric VARNAME_", "ROWTYPE_,VARNAME_,V1,V2,V3\nCORR,1,1,0.5,0.25\n", "COR", "", 11360, true},
        {"VARNAME_ not after ROWTYPE_", "ROWTYPE_,V1,VARNAME_,V2,V3\nCORR,1,V2,1,0.5\n", "COR", "", 11364, true},
        {"more than eight split variables",
         "A1,A2,A3,A4,A5,A6,A7,A8,A9,ROWTYPE_,VARNAME_,V1,V2\n1,1,1,1,1,1,1,1,1,CORR,V1,1,0\n", "COR", "", 11328,
         true},
        {"split variable missing from the working file",
         "H,ROWTYPE_,VARNAME_,V1,V2,V3\n1,CORR,V1,1,0.5,0.25\n", "COR", "", 11327, true},
        {"no FACTOR_", "ROWTYPE_,VARNAME_,V1,V2,V3\nFACTOR,V1,0.5,0.5,0.5\n", "FAC", "", 11362, true},
        {"string FACTOR_", "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,one,0.5,0.5,0.5\n", "FAC", "", 11363, true},
        {"loading beyond 1", "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,1,0.5,1.2,0.5\n", "FAC", "", 11322, true},
        {"another row among the factor rows",
         "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,1,0.5,0.5,0.5\nMEAN,2,1,2,3\n", "FAC", "", 11355, true},
        {"factor rows not numbered from 1", "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,2,0.5,0.5,0.5\n", "FAC", "", 11334,
         true},
        {"no FACTOR rows", "ROWTYPE_,FACTOR_,V1,V2,V3\nMEAN,,1,2,3\n", "FAC", "", 11352, true},
        {"a row before the factor rows",
         "ROWTYPE_,FACTOR_,V1,V2,V3\nMEAN,,1,2,3\nFACTOR,1,0.5,0.5,0.5\nFACTOR,2,0.5,-0.5,0\n", "FAC", "", 11351,
         false},
        {"rows after the factor matrix",
         "ROWTYPE_,FACTOR_,V1,V2,V3\nFACTOR,1,0.5,0.5,0.5\nFACTOR,2,0.5,-0.5,0\nFACTOR,1,0.1,0.1,0.1\n", "FAC",
         "", 11351, false},
    };
    return table;
}

// The parameter is a row index of bad_files(), and it is also what ends the test's name. A row
// inserted in the middle renumbers the tests after it; the trace text identifies the case.
class BadMatrixFile : public CorReader, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BadMatrixFile, GivesItsMessage) {
    const BadFile& b = bad_files()[GetParam()];
    SCOPED_TRACE(b.what);
    // An empty csv means that no file is written, which is the missing-file case. A file with a
    // header and no rows is something else: cor3("") is not empty and is written.
    if (!b.csv.empty()) write("m.csv", b.csv);
    if (b.dict != nullptr) write("m.csv.dict", b.dict);
    parse(std::string("FACTOR MATRIX=IN(") + b.kind + "='" + path("m.csv") + "')" + b.extra);
    // Some files are refused by the parse already, others only when their rows are read, so the
    // reader runs just for those that got through. A factor matrix needs no separate reservation
    // here, as FACANFAC is called directly after the parse.
    if (!CMNGLB.GLBERRFL) {
        if (std::string_view(b.kind) == "COR") {
            FACGETWS(ws());
            read_cor_group();
        } else {
            FACANFAC(ws(), pointer_vector());
        }
    }
    const std::vector<int> m = messages();
    EXPECT_TRUE(has(m, b.message)) << ::testing::PrintToString(m);
    // The flag is compared in both directions: a warning that failed the command would be caught
    // just like an error that let it pass.
    EXPECT_EQ(CMNGLB.GLBERRFL != 0, b.error) << ::testing::PrintToString(m);
    release();
    EXPECT_EQ(end(), b.error);
}

// The range excludes its upper end, so it runs from row 0 to the last one, and a row added to the
// table is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Table, BadMatrixFile, ::testing::Range<std::size_t>(0, bad_files().size()));

// The split variables of the file against the split variables in effect.
TEST_F(CorReader, SplitVariablesMustAgreeWithThoseInEffect) {
    // The file is split by G alone while G and S are in effect, so the numbers of split variables
    // differ. One CORR row is enough, since only the parse runs and the matrix is never read.
    write("m.csv", "G,ROWTYPE_,VARNAME_,V1,V2,V3\n1," + std::string("CORR,V1,1,0.5,0.25\n"));
    ASSERT_EQ(quav::set_split_variables({index_of("G"), index_of("S")}), 0);
    parse("FACTOR MATRIX=IN(COR='" + path("m.csv") + "')");
    EXPECT_TRUE(has(messages(), 11324));
    release();
    end();

    // Now the numbers agree, one against one, but the variables do not: the file is split by V1
    // and the session by G. V1 exists in the working file, so this is not the case of an unknown
    // split variable (11327).
    write("m.csv", "V1,ROWTYPE_,VARNAME_,V2,V3,V4\n1,CORR,V2,1,0.5,0.25\n");
    ASSERT_EQ(quav::set_split_variables({index_of("G")}), 0);
    parse("FACTOR MATRIX=IN(COR='" + path("m.csv") + "')");
    EXPECT_TRUE(has(messages(), 11326));
    release();
    end();
    // Leaves no split variables set once the test is over.
    quav::set_split_variables({});
}

}  // namespace
}  // namespace fmx_test
