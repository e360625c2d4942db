// Every message of the ALSCAL parse, setup and data phases that a command,
// a data file or a matrix file can raise: one table of command, files and
// the message numbers the listing shows, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::File;
using quavtest::run_quav;

// n stimuli on a curve, their distances as reps square matrices; values
// rounded to whole numbers when rounded is set (ties).
std::string square(int n, int reps = 1, bool rounded = false, const std::string& extra_head = "",
                   const std::string& extra_value = "") {
    std::string s;
    for (int j = 1; j <= n; ++j) s += (j > 1 ? "," : "") + std::string("V") + std::to_string(j);
    s += extra_head + "\n";
    char buf[32];
    for (int r = 0; r < reps; ++r)
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double d = std::hypot(std::cos(1.3 * i) - std::cos(1.3 * j),
                                            std::sin(0.7 * i) + 0.1 * i - std::sin(0.7 * j) - 0.1 * j) *
                                 (1.0 + 0.05 * r);
                std::snprintf(buf, sizeof buf, "%.6g%s", rounded ? std::round(2 * d) : d, j == n - 1 ? "" : ",");
                s += buf;
            }
            s += extra_value + "\n";
        }
    return s;
}

std::string constant(int n, const char* value) {
    std::string s;
    for (int j = 1; j <= n; ++j) s += (j > 1 ? "," : "") + std::string("V") + std::to_string(j);
    s += "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s += std::string(i == j ? "0" : value) + (j == n - 1 ? "\n" : ",");
    return s;
}

// A proximity matrix file of the square, keeping the rows of the first
// rows variables.
std::string prox(int n, int rows, bool with_varname = true, const char* rowtype = "PROX") {
    const std::string sq = square(n);
    std::string out = std::string("ROWTYPE_,") + (with_varname ? "VARNAME_," : "") + sq.substr(0, sq.find('\n') + 1);
    std::size_t at = sq.find('\n') + 1;
    for (int i = 1; i <= n; ++i) {
        const std::size_t end = sq.find('\n', at);
        if (i <= rows)
            out += std::string(rowtype) + "," + (with_varname ? "V" + std::to_string(i) + "," : "") +
                   sq.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

struct Case {
    const char* command;  // after GET CSV='d.csv'.
    std::vector<int> expected;
    std::string data = square(10);
    std::vector<File> files = {};
};

const std::string V10 = "ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO ";

const Case kCases[] = {
    // The command and the variable list.
    {"ALSCAL", {17217}},
    {"ALSCAL VARIABLES= /LEVEL=RATIO", {17217}},
    {"ALSCAL VARIABLES=V1 TO V3", {14659}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FOO", {14605}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /COMPUTE X", {14618}},
    // Option subcommands.
    {"ALSCAL VARIABLES=V1 TO V10 /SHAPE=ROUND", {14619, 14654}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=SPLINE", {14620, 14654}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=INTERVAL(X)", {14621}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO 2", {14622}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=ORDINAL(TIED)", {14623, 14654}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=INTERVAL(5)", {14624}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=NOMINAL X", {14625, 14654}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CONDITION=COLUMN", {14626}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=CITYBLOCK", {14627}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(2 ITER(3)", {14628}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(3 DIMENS(2)", {14628}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=SPEED", {14629}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS X", {14630}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIRECTIONS(X)", {14631}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=CONVERGE X", {14632}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(1.5)", {14633}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=STRESSMIN(X)", {14634}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=CUTOFF X", {14635}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(0,3)", {14636}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIRECTIONS(9)", {14637}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(3,2)", {14638}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=CONVERGE(-1)", {14639}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(-1)", {14640}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=STRESSMIN(1.5)", {14641}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=TIESTORE", {14642}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=TIESTORE(0)", {14643}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /PRINT=EVERYTHING", {14644}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /PLOT=PIE", {14645}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='o.csv' X", {14646}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /PRINT=INTERMEDIATE", {14647}},
    // Data sources.
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' EVERYTHING", {14607}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' COLCONF X", {14609}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' ROWCONF COLCONF", {14610}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' SUBJWGHT(SOME)", {14611}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' STIMWGHT(FIXED", {14612}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /INPUT=LINES", {14613}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /INPUT=COLUMNS", {14614}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /INPUT=ROWS(5) ACROSS", {14615}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /INPUT=ROWS(0)", {14616}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=SIDEWAYS", {17204}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN('p.csv') NONE", {17205}, square(10), {{"p.csv", prox(10, 10)}}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN 'p.csv'", {17206}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN('none.csv')", {101}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN(*)", {17207}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN('p.csv'", {17210}, square(10), {{"p.csv", prox(10, 10)}}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=IN('p.csv')", {17211}, square(10), {{"p.csv", prox(10, 10, false)}}},
    {"ALSCAL /LEVEL=RATIO /MATRIX=IN('p.csv')", {17228}, square(10), {{"p.csv", prox(10, 10, true, "CORR")}}},
    {"ALSCAL /LEVEL=RATIO /MATRIX=IN('p.csv')", {14658}, square(10), {{"p.csv", prox(10, 9)}}},
    {"ALSCAL /LEVEL=RATIO /SHAPE=ASYMMETRIC /MATRIX=IN('p.csv')", {17231}, square(10), {{"p.csv", prox(10, 10)}}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=OUT(*) OUT(*)", {17299}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MATRIX=OUT *", {17299}},
    // Setup: notes of the amended options, counts.
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=INDSCAL", {14690}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=AINDS", {14691, 14693}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CONDITION=UNCONDITIONAL", {14692}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=ASCAL", {14693}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CONDITION=ROW", {14694}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /SHAPE=ASYMMETRIC /MODEL=ASCAL /CONDITION=ROW", {14695}},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=RATIO /MODEL=GEMSCAL", {}, square(6, 2)},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=RATIO /MODEL=GEMSCAL /CRITERIA=DIRECTIONS(3)", {14648}, square(6, 2)},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=RATIO /MODEL=GEMSCAL", {14690}, square(6)},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=RATIO /CRITERIA=DIMENS(5)", {14666, 14655}, square(6)},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(2,9)", {14636}},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=RATIO /MODEL=INDSCAL /CRITERIA=DIMENS(1,3)", {14697, 14656}, square(6, 2)},
    {"ALSCAL VARIABLES=V1 TO V4 /SHAPE=RECTANGULAR /LEVEL=RATIO", {14661}, square(4).substr(0, 30)},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO", {118, 14660}, square(10).substr(0, square(10).find('\n') + 1)},
    // The data against the model.
    {"ALSCAL VARIABLES=V1 TO V5 /LEVEL=RATIO /CRITERIA=DIMENS(2,3)", {14655}, square(5)},
    {"ALSCAL VARIABLES=V1 TO V5 /CRITERIA=DIMENS(2)", {14654}, square(5)},
    {"ALSCAL VARIABLES=V1 TO V6 /LEVEL=ORDINAL", {14654, 14699}, constant(6, "3")},
    {"ALSCAL VARIABLES=V1 TO V12 /LEVEL=ORDINAL /CRITERIA=TIESTORE(3)", {14662}, square(12, 1, true)},
    // Whole numbers 1 to 4 at random, quadratic: the S-stress rises at the end.
    {"ALSCAL VARIABLES=V1 TO V8 /SHAPE=ASYMMETRIC /LEVEL=INTERVAL(2) /CRITERIA=CONVERGE(0) ITER(100)", {14685},
     "V1,V2,V3,V4,V5,V6,V7,V8\n0,2,2,3,4,1,1,4\n3,0,2,2,4,4,4,2\n2,2,0,4,1,1,2,1\n3,1,3,0,4,4,4,4\n"
     "4,2,3,1,0,1,2,4\n2,3,4,3,4,0,4,3\n4,2,3,1,3,2,0,3\n1,2,3,3,1,1,4,0\n"},
    {"ALSCAL VARIABLES=V1 TO V12 /LEVEL=INTERVAL(2) /CONDITION=UNCONDITIONAL", {14656, 17227}, constant(12, "2") + constant(12, "2").substr(constant(12, "2").find('\n') + 1)},
};

TEST(AlscalMessages, EveryNumberACommandOrFileCanRaise) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        std::vector<File> files = c.files;
        files.push_back({"d.csv", c.data});
        const Result r = run_quav(std::string("GET CSV='d.csv'.\n") + c.command + ".\n", files);
        EXPECT_EQ(messages(r), c.expected) << r.listing;
        EXPECT_EQ(r.err.find("left reserved"), std::string::npos) << r.err;
    }
}

TEST(AlscalMessages, ASeverityThreeParseErrorRunsNothingElse) {
    const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /MATRIX=SIDEWAYS /PRINT=HEADER.\n",
                              {{"d.csv", square(10)}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(quavtest::find_line(r, "ALSCAL requires"), -1);
    EXPECT_EQ(quavtest::find_line(r, "Alscal Procedure Options"), -1);
}

}  // namespace
