// Bad and unusual data files: a CSV file as R's write.csv writes it, a column
// of numbers spoilt by a few words, headings that cannot be names, and files
// so wide that a scan over pairs of names would never end.
#include <chrono>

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
     .listing_has = {"V0 (duplicate) (column 50000)"}},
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
    quavtest::Result r = quavtest::run_commands(dir.path(), "GET CSV='w.csv'.\nFACTOR VARIABLES=" + names + ".\n",
                                                {.args = {"--check"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(r.listing.find(">Error 108"), std::string::npos);
}

}  // namespace
