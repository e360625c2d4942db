// Bad and unusual data files: a CSV file as R's write.csv writes it, a column
// of numbers spoilt by a few words, headings that cannot be names, and files
// so wide that a scan over pairs of names would never end.
#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/badinput/bad_input.h"

namespace {

using badinput::Case;

// write.csv(data.frame(A = c(1, 2, NA, 4), B = c(2.5, NA, 1, 3),
//                      C = c("x", NA, "NA", "y")), row.names = FALSE)
const std::string kFromR =
    "\"A\",\"B\",\"C\"\n"
    "1,2.5,\"x\"\n"
    "2,NA,NA\n"
    "NA,1,\"NA\"\n"
    "4,3,\"y\"\n";

std::string wide_csv(int columns, bool duplicate_last) {
    std::string head, row;
    for (int i = 0; i < columns; ++i) {
        head += (i ? ",V" : "V") + std::to_string(duplicate_last && i == columns - 1 ? 0 : i);
        row += i ? ",1" : "1";
    }
    return head + "\n" + row + "\n";
}

const Case kCases[] = {
    {.name = "NA in a numeric column is missing, a string column keeps it",
     .commands = "GET CSV='r.csv'.\nSAVE CSV='o.csv'.\n", .status = 0, .files = {{"r.csv", kFromR}}},
    {.name = "NA with a dictionary is missing and not counted as a bad value",
     .commands = "GET CSV='r.csv'.\n", .status = 0,
     .files = {{"r.csv", kFromR},
               {"r.csv.dict", "QUAV DICTIONARY 1\nVARIABLE A F8.0\nVARIABLE B F8.1\nVARIABLE C A2\n"}}},
    {.name = "a column of numbers with a word is named at GET",
     .commands = "GET CSV='m.csv'.\n", .status = 0, .messages = {117},
     .files = {{"m.csv", "A,B,C\n1,2,3\n2,1,n/a\n3,3,3\n"}}, .listing_has = {"C (\"n/a\" in case 2)"}},
    {.name = "a heading longer than 8 characters names its column and the limit",
     .commands = "GET CSV='l.csv'.\n", .status = 1, .messages = {108},
     .files = {{"l.csv", "A,Sepal.Length\n1,2\n"}}, .listing_has = {"Sepal.Length", "8 characters", "column 2"}},
    {.name = "a heading that is not a name names its column",
     .commands = "GET CSV='l.csv'.\n", .status = 1, .messages = {108},
     .files = {{"l.csv", "A,,C\n1,2,3\n"}}, .listing_has = {"(empty name) (column 2)"}},
    {.name = "a duplicate heading among many is found",
     .commands = "GET CSV='w.csv'.\n", .status = 1, .messages = {108}, .files = {{"w.csv", wide_csv(50000, true)}},
     .listing_has = {"V0 (column 50000, a duplicate)"}},
    {.name = "every bad heading is named by the one message",
     .commands = "GET CSV='c.csv'.\n", .status = 1, .messages = {108},
     .files = {{"c.csv", "Country,Population,Life Exp,country\nA,1,2,3\n"}},
     .listing_has = {"c.csv: Population (column 2, longer than the 8 characters a variable name may have), "
                     "Life Exp (column 3), country (column 4, a duplicate)"}},
    {.name = "a file without cases says so",
     .commands = "GET CSV='h.csv'.\nFACTOR VARIABLES=A B C.\n", .status = 0, .messages = {118},
     .files = {{"h.csv", "A,B,C\n"}}},
    {.name = "Bartlett's test with too few cases for its multiplier shows as missing",
     .commands = "GET CSV='m.csv'.\nFACTOR MATRIX=IN(COR=*) /PRINT=KMO.\n", .status = 0,
     .files = {{"m.csv", "ROWTYPE_,VARNAME_,A,B,C\nN,,2,2,2\nCORR,A,1,0.5,0.3\nCORR,B,0.5,1,0.4\nCORR,C,0.3,0.4,1\n"}},
     .listing_has = {"Bartlett Test of Sphericity =    .     , Significance =     ."}},
    {.name = "weights whose sums overflow are refused",
     .commands = "GET CSV='w.csv'.\nWEIGHT BY W.\nFACTOR VARIABLES=A B C.\n", .status = 1, .messages = {119},
     .files = {{"w.csv", "A,B,C,W\n1,2,3,1e308\n2,1,2,1e308\n3,3,1,1e308\n4,1,5,1e308\n"}}},
    {.name = "values whose squares overflow are refused",
     .commands = "GET CSV='v.csv'.\nFACTOR VARIABLES=A B C.\n", .status = 1, .messages = {119},
     .files = {{"v.csv", "A,B,C\n1e300,2,3\n-1e300,1,2\n3e300,3,1\n4,1,5\n"}}},
};

class BadFiles : public ::testing::TestWithParam<Case> {};

TEST_P(BadFiles, AreReadOrRefusedClearly) { badinput::run_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BadFilesValues, WhatRWroteReadsBackWithItsMissingValues) {
    const quavtest::TempFolder dir("quav-bad");
    dir.write("r.csv", kFromR);
    quavtest::Result r = quavtest::run_commands(dir.path(), "GET CSV='r.csv'.\nSAVE CSV='o.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(r.listing.find(">Warning 109"), std::string::npos) << r.listing;
    EXPECT_EQ(dir.read("o.csv"), "A,B,C\n1,2.5,x\n2,,NA\n,1,NA\n4,3,y\n");
    EXPECT_NE(dir.read("o.csv.dict").find("VARIABLE A F8.0"), std::string::npos) << dir.read("o.csv.dict");
}

// 100,000 columns, and a command naming each of them: both proportional to
// the input (a scan over pairs took minutes).
TEST(BadFilesWide, WideFilesAndListsAreLinear) {
    const quavtest::TempFolder dir("quav-bad");
    constexpr int kColumns = 100000;
    dir.write("w.csv", wide_csv(kColumns, false));
    std::string names;
    for (int i = 0; i < kColumns; ++i) names += " V" + std::to_string(i);
    const auto start = std::chrono::steady_clock::now();
    quavtest::Result r = quavtest::run_commands(dir.path(), "GET CSV='w.csv'.\nFACTOR VARIABLES=" + names + " /ANALYSIS=" + names + ".\n",
                                                {.args = {"--check"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A scan over pairs takes minutes in an optimised build; a linear pass
    // well under a second.  The bound leaves room for a loaded machine, and
    // the sanitized build runs some ten times slower.
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kBound = 120.0;
#else
    constexpr double kBound = 20.0;
#endif
    EXPECT_LT(seconds, kBound);
    EXPECT_EQ(r.listing.find(">Error 108"), std::string::npos);
}

}  // namespace

namespace {

// Under mean substitution a correlation matrix written and read back gives
// the same test of fit: the N rows carry the number of cases the analysis
// used.
TEST(BadFilesRoundTrip, MeanSubstitutionMatrixReproducesTheTestOfFit) {
    const quavtest::TempFolder dir("quav-bad");
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/factor_e2e/data30m.csv", std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    dir.write("d.csv", data.str());
    quavtest::Result r = quavtest::run_commands(
        dir.path(),
        "GET CSV='d.csv'.\nFACTOR VARIABLES=V1 TO V7 /MISSING=MEANSUB /MATRIX=OUT(COR='m.csv') /EXTRACTION=ML.\n"
        "GET CSV='m.csv'.\nFACTOR MATRIX=IN(COR=*) /EXTRACTION=ML.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    std::vector<std::string> fits;
    for (const auto& l : r.lines)
        if (l.find("Chi-square statistic:") != std::string::npos) fits.push_back(l);
    ASSERT_EQ(fits.size(), 2u) << r.listing;
    EXPECT_EQ(fits[0], fits[1]);
}

}  // namespace
