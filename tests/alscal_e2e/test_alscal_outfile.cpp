// The ALSCAL results file (OUTFILE): dictionary, records in order, split
// values, and the runs that leave no file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::find_line;

const std::string kCities = data_file("cities.csv");

// A plain split at commas that knows no quoting. An empty line still gives a row, without fields,
// and so counts in the sizes checked below.
std::vector<std::vector<std::string>> csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::vector<std::string> f;
        std::stringstream ls(l);
        for (std::string x; std::getline(ls, x, ',');) f.push_back(x);
        // getline yields no last field when a line ends in a comma, so the empty one is added
        // here. Without it a two-dimensional record such as CONFIG,2,0,1.5,2.5, would have five
        // fields, and reading its DIM3 at index 5 would run past the end.
        if (!l.empty() && l.back() == ',') f.push_back("");
        rows.push_back(f);
    }
    return rows;
}

class AlscalOutfile : public quavtest::FolderTest {};

TEST_F(AlscalOutfile, RecordsOfEveryDimensionalityInOrder) {
    write("c.csv", kCities);
    const Result r = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(2,3) /OUTFILE='res.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(find_line(r, "ALSCAL is writing OUTFILE results to file:"), -1);
    EXPECT_NE(find_line(r, "   res.csv"), -1);
    const auto rows = csv(read("res.csv"));
    // One header, ten points in three dimensions and ten in two.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"TYPE_", "DIMENS_", "MATNUM_", "DIM1", "DIM2", "DIM3"}));
    // Solutions come from the highest dimensionality down, in the listing as in the file, so index
    // 0 is the three-dimensional one.
    const Config three = coordinates(r, 0), two = coordinates(r, 1);
    for (int i = 0; i < 10; ++i) {
        const auto& a = rows[static_cast<std::size_t>(1 + i)];
        const auto& b = rows[static_cast<std::size_t>(11 + i)];
        EXPECT_EQ(a[0], "CONFIG");
        EXPECT_EQ(a[1], "3");
        EXPECT_EQ(a[2], "0");
        EXPECT_EQ(b[1], "2");
        EXPECT_EQ(b[5], "");  // DIM3 of a two-dimensional record is missing
        // The file holds the 32-bit coordinates; the listing rounds them to 4 decimals.
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(std::stof(a[static_cast<std::size_t>(3 + d)]), three[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)], 5e-5);
        // 5e-5 is half a unit of the fourth decimal, the most that rounding in the listing can
        // take away.
        for (int d = 0; d < 2; ++d) EXPECT_NEAR(std::stof(b[static_cast<std::size_t>(3 + d)]), two[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)], 5e-5);
    }
    // F8.2 in the dictionary is a format only: the values in the file carry more than two
    // decimals, or the comparison above would fail.
    const std::string dict = read("res.csv.dict");
    EXPECT_NE(dict.find("LABEL \"ALSCAL results file\""), std::string::npos) << dict;
    EXPECT_NE(dict.find("VARIABLE TYPE_ A8"), std::string::npos);
    EXPECT_NE(dict.find("VARIABLE DIM1 F8.2"), std::string::npos);
}

TEST_F(AlscalOutfile, RectangularIndscalAndSplitRecords) {
    std::string rect = "A,B,C,D\n";
    // The formula gives whole numbers from 1 to 7, never 0; the first row is 1,4,7,3 and the
    // second 6,2,5,1.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) rect += std::to_string(1 + (i * 5 + j * 3) % 7) + (j == 3 ? "\n" : ",");
    write("r.csv", rect);
    Result r = run("GET CSV='r.csv'.\nALSCAL VARIABLES=A TO D /SHAPE=RECTANGULAR /LEVEL=RATIO /OUTFILE='res.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    auto rows = csv(read("res.csv"));
    ASSERT_EQ(rows.size(), 10u);
    // The file puts the row points before the column points, the reverse of the order in which the
    // listing gives the coordinates.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)][0], "ROWCONF");
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)][0], "COLCONF");

    // INDSCAL on three matrices: CONFIG, SUBJWGHT 1..3, FLATWGHT with one value fewer.
    write("c3.csv", kCities + kCities.substr(kCities.find('\n') + 1) + kCities.substr(kCities.find('\n') + 1));
    r = run("GET CSV='c3.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=INDSCAL /OUTFILE='ind.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    rows = csv(read("ind.csv"));
    // Header, ten CONFIG, three SUBJWGHT and three FLATWGHT records, so these kinds start at
    // indexes 1, 11 and 14.
    ASSERT_EQ(rows.size(), 1u + 10 + 3 + 3);
    EXPECT_EQ(rows[11][0], "SUBJWGHT");
    EXPECT_EQ(rows[13][2], "3");
    EXPECT_EQ(rows[14][0], "FLATWGHT");
    EXPECT_NE(rows[14][3], "");
    // In two dimensions a flattened weight has one value, so DIM1 is filled and DIM2 stays
    // missing.
    EXPECT_EQ(rows[14][4], "");

    // Split groups: every record carries its group's value; the weight is not kept.
    const auto lines = csv(kCities);
    std::string split = "G," + kCities.substr(0, kCities.find('\n')) + ",W\n";
    // Index 0 of lines is the header, so the data start at 1. All rows of group 1 come before
    // those of group 2, as SPLIT FILE needs a group's cases next to each other.
    for (int g = 1; g <= 2; ++g)
        for (std::size_t i = 1; i < lines.size(); ++i) {
            split += std::to_string(g);
            for (const auto& f : lines[i]) split += "," + f;
            split += ",2\n";
        }
    write("s.csv", split);
    r = run("GET CSV='s.csv'.\nSPLIT FILE BY G.\nWEIGHT BY W.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='sp.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    rows = csv(read("sp.csv"));
    ASSERT_EQ(rows.size(), 21u);
    // The split variable follows the DIM columns, which is why the last field is read.
    EXPECT_EQ(rows[0].back(), "G");
    EXPECT_EQ(rows[1].back(), "1");
    EXPECT_EQ(rows[20].back(), "2");
    EXPECT_EQ(read("sp.csv.dict").find("WEIGHT"), std::string::npos);
    // The split variables' value labels go with them, also when two share one set.
    std::string two = "G,H," + kCities.substr(0, kCities.find('\n')) + "\n";
    for (int g = 1; g <= 2; ++g)
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // G and H are always equal, so splitting by both still gives two groups of ten cases
            // and not four.
            two += std::to_string(g) + "," + std::to_string(g);
            for (const auto& f : lines[i]) two += "," + f;
            two += "\n";
        }
    write("t.csv", two);
    r = run("GET CSV='t.csv'.\nVALUE LABELS G H 1 'first' 2 'second'.\nSPLIT FILE BY G H.\n"
            "ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='tw.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const std::string dict = read("tw.csv.dict");
    EXPECT_NE(dict.find("VALUE G 1 \"first\""), std::string::npos) << dict;
    EXPECT_NE(dict.find("VALUE H 2 \"second\""), std::string::npos) << dict;
}

TEST_F(AlscalOutfile, GemscalWritesTheGeneralizedWeightsFirst) {
    // Three subjects: GEMWGHT rows 1..2 of each W = TT' (before the oblique
    // scaling, so symmetric), then CONFIG, SUBJWGHT and FLATWGHT.
    write("c3.csv", kCities + kCities.substr(kCities.find('\n') + 1) + kCities.substr(kCities.find('\n') + 1));
    const Result r = run("GET CSV='c3.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=GEMSCAL /OUTFILE='g.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const auto rows = csv(read("g.csv"));
    ASSERT_EQ(rows.size(), 1u + 6 + 10 + 3 + 3);
    // Each subject takes two rows behind the header: subject 2 has rows 3 and 4.
    for (int s = 1; s <= 3; ++s) {
        const auto& a = rows[static_cast<std::size_t>(2 * s - 1)];
        const auto& b = rows[static_cast<std::size_t>(2 * s)];
        EXPECT_EQ(a[0], "GEMWGHT");
        EXPECT_EQ(a[2], std::to_string(s));
        EXPECT_EQ(b[2], std::to_string(s));
        // Index 3 is DIM1 and 4 is DIM2, so this compares element (1,2) of the matrix with element
        // (2,1).
        EXPECT_NEAR(std::stod(a[4]), std::stod(b[3]), 1e-4);
        // The printed matrix of the subject is the one saved.
        const int at = find_line(r, "Generalized weight matrix for subject " + std::to_string(s));
        ASSERT_NE(at, -1);
        // The first matrix row stands three lines below the title and consists of its row number
        // and two weights, hence three words.
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(at + 3)]);
        ASSERT_EQ(w.size(), 3u);
        EXPECT_NEAR(std::stod(w[1]), std::stod(a[3]), 5e-5);
        EXPECT_NEAR(std::stod(w[2]), std::stod(a[4]), 5e-5);
    }
    EXPECT_EQ(rows[7][0], "CONFIG");
    EXPECT_EQ(rows[17][0], "SUBJWGHT");
    EXPECT_EQ(rows[20][0], "FLATWGHT");
}

TEST_F(AlscalOutfile, RunsThatLeaveNoFile) {
    // The split variable is named DIM1 on purpose: it would have to be added to a results file
    // that already has a column of that name.
    std::string clash = "DIM1," + kCities.substr(0, kCities.find('\n')) + "\n";
    const auto lines = csv(kCities);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        clash += "1";
        for (const auto& f : lines[i]) clash += "," + f;
        clash += "\n";
    }
    write("d.csv", clash);
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY DIM1.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='res.csv'.\n");
    EXPECT_EQ(messages(r), std::vector<int>{14682}) << r.listing;
    EXPECT_NE(find_line(r, "The variable name in question is DIM1"), -1) << r.listing;
    EXPECT_FALSE(exists("res.csv"));
    // Every dimensionality refused: no record, no file.
    std::string five = "V1,V2,V3,V4,V5\n";
    // Takes the upper left 5 by 5 block of the city distances. i starts at 1 to pass the header
    // while j counts from 0, so the block keeps its diagonal.
    for (std::size_t i = 1; i <= 5; ++i)
        for (int j = 0; j < 5; ++j) five += lines[i][static_cast<std::size_t>(j)] + (j == 4 ? "\n" : ",");
    write("five.csv", five);
    r = run("GET CSV='five.csv'.\nALSCAL VARIABLES=V1 TO V5 /LEVEL=RATIO /CRITERIA=DIMENS(2,3) /OUTFILE='res.csv'.\n");
    EXPECT_EQ(messages(r), std::vector<int>{14655}) << r.listing;
    // The name res.csv is used by all three runs, so each absence check also depends on the runs
    // before it having left nothing.
    EXPECT_FALSE(exists("res.csv"));
    write("c.csv", kCities);
    // A check-only run opens nothing.
    quavtest::Options o;
    o.args = {"--check"};
    // The command is sound, as the status 0 confirms, so the absence of the file is due to --check
    // and not to an error.
    r = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='res.csv'.\n", o);
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_FALSE(exists("res.csv"));
}

}  // namespace
