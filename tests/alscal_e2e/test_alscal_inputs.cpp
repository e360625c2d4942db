// ALSCAL data sources end to end: proximity matrix materials (a named file
// and a matrix-format active file), split files, weights, missing cells and
// the data errors of the case input.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::find_line;
using quavtest::run_quav;

const std::string kCities = data_file("cities.csv");

std::vector<std::string> csv_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) rows.push_back(l);
    return rows;
}

// The cities table as PROX rows; rows in reverse order, optional prefix
// columns (split values) and one value blanked (row, column; 0 none).
std::string prox_file(bool reverse, const std::string& prefix_head = "", const std::string& prefix = "",
                      int blank_row = 0, int blank_col = 0) {
    const auto rows = csv_rows(kCities);
    std::string out = prefix_head + "ROWTYPE_,VARNAME_," + rows[0] + "\n";
    for (int k = 0; k < 10; ++k) {
        const int i = reverse ? 10 - k : k + 1;
        std::string values = rows[static_cast<std::size_t>(i)];
        if (i == blank_row) {
            std::vector<std::string> f;
            std::istringstream in(values);
            for (std::string x; std::getline(in, x, ',');) f.push_back(x);
            f[static_cast<std::size_t>(blank_col - 1)] = "";
            values.clear();
            for (std::size_t c = 0; c < f.size(); ++c) values += (c ? "," : "") + f[c];
        }
        out += prefix + "PROX,V" + std::to_string(i) + "," + values + "\n";
    }
    return out;
}

const char* kCmd = "ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO";

TEST(AlscalMatrixInput, ProximityFileGivesTheCaseDataSolution) {
    const Result cases = run_quav(std::string("GET CSV='c.csv'.\n") + kCmd + ".\n", {{"c.csv", kCities}});
    ASSERT_EQ(cases.status, 0) << cases.listing;
    const Config expected = coordinates(cases);
    const Result named = run_quav(std::string("GET CSV='c.csv'.\n") + kCmd + " /MATRIX=IN('prox.csv').\n",
                                  {{"c.csv", kCities}, {"prox.csv", prox_file(true)}});
    ASSERT_EQ(named.status, 0) << named.listing;
    EXPECT_EQ(coordinates(named), expected);
    const Result active = run_quav("GET CSV='prox.csv'.\nALSCAL /LEVEL=RATIO.\n", {{"prox.csv", prox_file(false)}});
    ASSERT_EQ(active.status, 0) << active.listing;
    EXPECT_EQ(coordinates(active), expected);
    EXPECT_TRUE(messages(active).empty()) << active.listing;
    // The kind label of the file is read, but only LEVEL=ORDINAL(SIMILAR)
    // declares similarities: a file labelled SIMILARITY gives the same run.
    std::string dict = "QUAV DICTIONARY 1\nVARIABLE ROWTYPE_ A8\nVARIABLE VARNAME_ A8\n";
    for (int i = 1; i <= 10; ++i) dict += "VARIABLE V" + std::to_string(i) + " F8.2\n";
    dict += "VALUE ROWTYPE_ \"PROX\" \"SIMILARITY         CORRELATION\"\n";
    const Result labelled = run_quav(std::string("GET CSV='c.csv'.\n") + kCmd + " /MATRIX=IN('prox.csv').\n",
                                     {{"c.csv", kCities}, {"prox.csv", prox_file(true)}, {"prox.csv.dict", dict}});
    ASSERT_EQ(labelled.status, 0) << labelled.listing;
    EXPECT_EQ(coordinates(labelled), expected);
}

TEST(AlscalMatrixInput, MissingValueBelowTheDiagonal) {
    const Result r = run_quav("GET CSV='prox.csv'.\nALSCAL /LEVEL=RATIO.\n", {{"prox.csv", prox_file(false, "", "", 5, 2)}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(find_line(r, "Matrix 1 has 1 missing data elements below diagonal."), -1) << r.listing;
    EXPECT_EQ(messages(r), std::vector<int>{17226});
    EXPECT_EQ(coordinates(r).size(), 10u);
}

TEST(AlscalMatrixInput, SplitMatricesAreAnalysedApart) {
    const std::string two = prox_file(false, "G,", "1,") + csv_rows(prox_file(true, "G,", "2,"))[1] + "\n";
    std::string file = prox_file(false, "G,", "1,");
    const auto second = csv_rows(prox_file(true, "G,", "2,"));
    for (std::size_t i = 1; i < second.size(); ++i) file += second[i] + "\n";
    const Result r = run_quav("GET CSV='p.csv'.\nSPLIT FILE BY G.\nALSCAL /LEVEL=RATIO.\n", {{"p.csv", file}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(coordinates(r, 0), coordinates(r, 1));
    EXPECT_EQ(coordinates(r, 2).size(), 0u);
    EXPECT_NE(find_line(r, "G = 1"), -1);
    EXPECT_NE(find_line(r, "G = 2"), -1);
    // The heading repeated on a new page keeps the group's number.
    EXPECT_EQ(find_line(r, "Split group 1: G = 2"), -1) << r.listing;
}

// The same split file with split-file processing off: the groups' matrices
// are replications of one analysis, which a note says; with split files on,
// or as the subjects of INDSCAL, nothing is said.
TEST(AlscalMatrixInput, SplitMatricesWithSplitFilesOffAreReplicationsWithANote) {
    std::string file = prox_file(false, "G,", "1,");
    const auto second = csv_rows(prox_file(true, "G,", "2,"));
    for (std::size_t i = 1; i < second.size(); ++i) file += second[i] + "\n";
    const struct {
        const char* setup;
        const char* options;
        std::vector<int> notes;
    } cases[] = {
        {"", "", {14696}},
        {"", " /MODEL=INDSCAL", {}},
        {"SPLIT FILE BY G.\n", "", {}},
    };
    for (const auto& c : cases) {
        const Result r = run_quav(std::string("GET CSV='p.csv'.\n") + c.setup + "ALSCAL /LEVEL=RATIO /PRINT=HEADER" +
                                      c.options + ".\n",
                                  {{"p.csv", file}});
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_EQ(messages(r), c.notes) << r.listing;
        if (c.notes.empty()) continue;
        EXPECT_NE(find_line(r, "analysed together, as replications: 2"), -1) << r.listing;
        EXPECT_NE(find_line(r, "Number of Matrices   .  .  .  .  .  .    2"), -1) << r.listing;
        // One analysis of both matrices.
        EXPECT_EQ(quavtest::count_of(r.listing, "Iteration history for the 2 dimensional solution"), 1);
    }
}

TEST(AlscalMatrixInput, SplitListOfTheWorkingFileIsBackAfterTheCommand) {
    // The working file: the cities twice, split by G; the matrix file has G too.
    const auto rows = csv_rows(kCities);
    std::string cases = "G," + rows[0] + "\n";
    for (int g = 1; g <= 2; ++g)
        for (std::size_t i = 1; i < rows.size(); ++i) cases += std::to_string(g) + "," + rows[i] + "\n";
    const Result r = run_quav(std::string("GET CSV='c.csv'.\nSPLIT FILE BY G.\n") + kCmd +
                                  " /MATRIX=IN('prox.csv').\n" + kCmd + ".\n",
                              {{"c.csv", cases}, {"prox.csv", prox_file(false, "G,", "1,")}});
    ASSERT_EQ(r.status, 0) << r.listing;
    // One matrix from the file, then two split groups of cases.
    EXPECT_EQ(coordinates(r, 0), coordinates(r, 1));
    EXPECT_EQ(coordinates(r, 0), coordinates(r, 2));
    EXPECT_EQ(coordinates(r, 3).size(), 0u);
}

TEST(AlscalMatrixInput, MatrixOutWritesNothing) {
    const quavtest::TempFolder dir;
    dir.write("c.csv", kCities);
    const Result r = quavtest::run_commands(dir.path(), std::string("GET CSV='c.csv'.\n") + kCmd +
                                                            " /MATRIX=OUT('out.csv').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_FALSE(dir.exists("out.csv"));
}

TEST(AlscalCaseInput, SplitGroupsWeightsAndMissingCells) {
    const auto rows = csv_rows(kCities);
    std::string split = "G," + rows[0] + "\n", weighted = rows[0] + ",W\n";
    for (int g = 1; g <= 2; ++g)
        for (std::size_t i = 1; i < rows.size(); ++i) split += std::to_string(g) + "," + rows[i] + "\n";
    for (std::size_t i = 1; i < rows.size(); ++i) weighted += rows[i] + "," + std::to_string(i) + "\n";
    const Result plain = run_quav(std::string("GET CSV='c.csv'.\n") + kCmd + ".\n", {{"c.csv", kCities}});
    const Config expected = coordinates(plain);

    const Result s = run_quav(std::string("GET CSV='s.csv'.\nSPLIT FILE BY G.\n") + kCmd + ".\n", {{"s.csv", split}});
    ASSERT_EQ(s.status, 0) << s.listing;
    EXPECT_EQ(coordinates(s, 0), expected);
    EXPECT_EQ(coordinates(s, 1), expected);
    EXPECT_NE(find_line(s, "G = 2"), -1);

    const Result w = run_quav(std::string("GET CSV='w.csv'.\nWEIGHT BY W.\n") + kCmd + ".\n", {{"w.csv", weighted}});
    ASSERT_EQ(w.status, 0) << w.listing;
    EXPECT_EQ(coordinates(w), expected);

    std::string missing = kCities;
    const std::size_t row5 = [&] {
        std::size_t at = 0;
        for (int k = 0; k < 5; ++k) at = missing.find('\n', at) + 1;
        return at;
    }();
    missing.replace(row5, missing.find(',', row5) - row5, "");  // row 5, column 1 empty
    const Result m = run_quav(std::string("GET CSV='m.csv'.\n") + kCmd + ".\n", {{"m.csv", missing}});
    ASSERT_EQ(m.status, 0) << m.listing;
    EXPECT_NE(find_line(m, "Matrix 1 has 1 missing observations."), -1) << m.listing;
    EXPECT_EQ(coordinates(m).size(), 10u);
}

TEST(AlscalCaseInput, DataErrors) {
    const auto rows = csv_rows(kCities);
    // Group 1 decides the number of matrices; a later group with a case
    // more or a row less fails in the data phase.
    auto two_groups = [&](int extra_rows, int fewer_rows) {
        std::string out = "G," + rows[0] + "\n";
        for (std::size_t i = 1; i < rows.size(); ++i) out += "1," + rows[i] + "\n";
        for (std::size_t i = 1; i + static_cast<std::size_t>(fewer_rows) < rows.size(); ++i) out += "2," + rows[i] + "\n";
        for (int k = 0; k < extra_rows; ++k) out += "2," + rows[1] + "\n";
        return out;
    };
    std::string extra = kCities + rows[1] + "\n";
    std::string zeros = rows[0] + "\n";
    for (int i = 0; i < 10; ++i) zeros += "0,0,0,0,0,0,0,0,0,0\n";
    struct Case {
        const char* name;
        std::string data;
        std::string split;
        std::string spec;
        std::vector<int> msgs;
    } cases[] = {
        {"the first group's last matrix incomplete", extra, "", "", {14651}},
        {"a later group with a case more", two_groups(1, 0), "SPLIT FILE BY G.\n", "", {14652}},
        {"a later group a row short", two_groups(0, 1), "SPLIT FILE BY G.\n", "", {14664}},
        {"an all-zero matrix", zeros, "", "", {14688}},
        {"no present value", zeros, "", "/CRITERIA=CUTOFF(1)", {14663}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run_quav("GET CSV='c.csv'.\n" + c.split + kCmd + " " + c.spec + ".\n", {{"c.csv", c.data}});
        EXPECT_EQ(messages(r), c.msgs) << r.listing;
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace

namespace {

TEST(AlscalCaseInput, ConstrainedRectangularDataKeepTheirShapeForTheNextGroup) {
    // Two split groups of the same 6 x 4 table.
    std::string csv = "G,A,B,C,D\n";
    for (int g = 1; g <= 2; ++g)
        for (int i = 0; i < 6; ++i) {
            csv += std::to_string(g);
            for (int j = 0; j < 4; ++j) csv += "," + std::to_string(1 + (i * 5 + j * 3) % 7);
            csv += "\n";
        }
    const Result r = run_quav(
        "GET CSV='r.csv'.\nSPLIT FILE BY G.\nALSCAL VARIABLES=A TO D /SHAPE=RECTANGULAR /CRITERIA=CONSTRAIN.\n",
        {{"r.csv", csv}});
    ASSERT_EQ(r.status, 0) << r.listing;
    // Constrained data are scaled as one square set of 10 stimuli (formula 1),
    // and the second group is read with the rectangular shape again.
    EXPECT_EQ(quavtest::count_of(r.listing, "Young's S-stress formula 1 is used."), 2);
    EXPECT_EQ(coordinates(r, 0).size(), 10u);
    EXPECT_EQ(coordinates(r, 0), coordinates(r, 1));
}

}  // namespace
