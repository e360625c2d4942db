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
    // extra_head and extra_value are appended as they stand to the header and to each data row, so
    // a caller must bring the leading comma. The header is written once: square(6, 2) gives twelve
    // rows under it, which is how two matrices reach ALSCAL.
    std::string s;
    for (int j = 1; j <= n; ++j) s += (j > 1 ? "," : "") + std::string("V") + std::to_string(j);
    s += extra_head + "\n";
    char buf[32];
    for (int r = 0; r < reps; ++r)
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // Point i lies at x = cos(1.3 i), y = sin(0.7 i) + 0.1 i. Points 0 and 1 are (1,
                // 0) and about (0.267, 0.744), so their distance is about 1.044; the last factor
                // makes it about 1.096 in the second matrix. Replications thus differ in scale and
                // not in shape.
                const double d = std::hypot(std::cos(1.3 * i) - std::cos(1.3 * j),
                                            std::sin(0.7 * i) + 0.1 * i - std::sin(0.7 * j) - 0.1 * j) *
                                 (1.0 + 0.05 * r);
                // Doubling before rounding leaves steps of half a unit, so 1.044 becomes 2 and
                // many pairs share a value. The last column gets no comma, because extra_value and
                // the line end follow it.
                std::snprintf(buf, sizeof buf, "%.6g%s", rounded ? std::round(2 * d) : d, j == n - 1 ? "" : ",");
                s += buf;
            }
            s += extra_value + "\n";
        }
    return s;
}

// Zeros on the diagonal and value, copied in as text, everywhere else: constant(3, "2") has the
// rows 0,2,2 then 2,0,2 then 2,2,0. The cases that expect 14699 and 17227 are built on such data
// without variation.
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
    // Reuses the text of square(n), so the numbers are the same as in d.csv; only the key fields
    // are put in front of the header and of each row. With n = 10 and rows = 9 the header still
    // names ten variables while nine rows follow, the case that expects 14658.
    const std::string sq = square(n);
    std::string out = std::string("ROWTYPE_,") + (with_varname ? "VARNAME_," : "") + sq.substr(0, sq.find('\n') + 1);
    std::size_t at = sq.find('\n') + 1;
    for (int i = 1; i <= n; ++i) {
        const std::size_t end = sq.find('\n', at);
        if (i <= rows)
            out += std::string(rowtype) + "," + (with_varname ? "V" + std::to_string(i) + "," : "") +
                   sq.substr(at, end - at) + "\n";
        // Moves on for a row that was left out as well, so that at and i stay in step. This relies
        // on each row ending in a newline, as square writes them.
        at = end + 1;
    }
    return out;
}

// The text with the field that follows the n-th occurrence of at replaced
// by 1e31 (a value beyond what ALSCAL takes).
std::string huge_after(std::string text, const std::string& at, int n = 1) {
    std::size_t b = 0;
    // Each turn moves b just past the next occurrence, so after the loop it stands on the first
    // character of the field to replace. Precondition: at occurs at least n times in the text.
    for (int i = 0; i < n; ++i) b = text.find(at, b) + at.size();
    // The field runs up to the next comma or newline, which is kept, so the row keeps its number
    // of fields. In square(10) the second newline ends the row of V1, so 1e31 lands in row V2,
    // column V1; "PROX,V2," leads to the same cell of the matrix file.
    return text.replace(b, text.find_first_of(",\n", b) - b, "1e31");
}

// The default member values let a table row stop after expected; it then runs on the ten-stimulus
// square with no other file. Members are filled in order, so a row that supplies files must also
// spell out its data.
struct Case {
    // Written without the final period, which the test adds together with the line end.
    const char* command;  // after GET CSV='d.csv'.
    // Compared as a whole, so an extra, missing or reordered message fails the case. An empty list
    // means that the run must raise nothing.
    std::vector<int> expected;
    // Becomes d.csv, which is read by GET even where the ALSCAL command takes its proximities from
    // p.csv.
    std::string data = square(10);
    std::vector<File> files = {};
};

const std::string V10 = "ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO ";

// Some data are cut from generated text. square(4).substr(0, 30) keeps the 12 characters of the
// header line and 18 more, so the file ends inside the first matrix row. square(10) up to its
// first newline is a header without cases. constant(12, "2") followed by its own text from after
// the header puts 24 rows under one header, that is, two matrices. The data can decide the
// message: GEMSCAL raises nothing on two matrices and 14690 on one.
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
    // Whole numbers beyond a limit are out of range, not "no whole number".
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=INTERVAL(5000000000)", {14624}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(3000000000)", {14636}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIMENS(2,-3000000000)", {14636}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=DIRECTIONS(3000000000)", {14637}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(2000000001)", {14640}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(1E15)", {14640}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(-1E15)", {14640}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=TIESTORE(2000000001)", {14643}},
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /INPUT=ROWS(2000000001)", {14616}},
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
    // A value beyond 1E+30 is taken as missing, from cases or a matrix file.
    {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO", {14687}, huge_after(square(10), "\n", 2)},
    {"ALSCAL /LEVEL=RATIO /MATRIX=IN('p.csv')", {14687, 17226}, square(10),
     {{"p.csv", huge_after(prox(10, 10), "PROX,V2,")}}},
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
    // Both checks are EXPECT, so a failing case does not keep the later ones from running, and the
    // trace names the command it belongs to. The exit status is not compared here; the tests
    // further down look at it.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        std::vector<File> files = c.files;
        files.push_back({"d.csv", c.data});
        const Result r = run_quav(std::string("GET CSV='d.csv'.\n") + c.command + ".\n", files);
        EXPECT_EQ(messages(r), c.expected) << r.listing;
        EXPECT_EQ(r.err.find("left reserved"), std::string::npos) << r.err;
    }
}

// At the largest iteration count the run goes on (and stops when the
// S-stress improvement is small); one more is refused and the default used.
TEST(AlscalMessages, TheLargestIterationCount) {
    // Both values fit a 32-bit int, whose largest value is 2147483647, so the second one tests the
    // limit itself and not an overflow.
    for (const char* iter : {"2000000000", "2000000001"}) {
        SCOPED_TRACE(iter);
        const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /CRITERIA=ITER(" +
                                      std::string(iter) + ") /PRINT=HEADER.\n",
                                  {{"d.csv", square(10)}});
        EXPECT_EQ(r.status, 0);
        // Both strings have ten characters, so index 9 is the last digit: 0 at the limit, 1 beyond
        // it. Other values put into the loop must keep this pattern.
        const bool refused = iter[9] == '1';
        EXPECT_EQ(messages(r), refused ? std::vector<int>{14640} : std::vector<int>{}) << r.listing;
        const int at = quavtest::find_line(r, "Maximum Iterations");
        // The position is asserted first because it is used below as an index into r.lines, where
        // -1 would be out of range.
        ASSERT_GE(at, 0) << r.listing;
        if (refused) {
            // The default that replaces the refused count is 30. The label has to match the dots
            // and spaces of the listing, since the number is looked up behind it.
            EXPECT_EQ(quavtest::number_after(r, "Maximum Iterations   .  .  .  .  .  .", at), 30.0) << r.lines[at];
        }
        // Checked for both values: a refused count raises its message, yet the run still derives a
        // configuration and ends with status 0.
        EXPECT_GE(quavtest::find_line(r, "Configuration derived in 2 dimensions"), 0);
    }
}

// A subject-weight start that leaves the fixed configuration's second
// dimension without weight: message 14686 with its text.
TEST(AlscalMessages, ADimensionThatLosesItsWeightIsExplained) {
    // Each starting weight is near 0.7071, the square root of one half, so the squares of a
    // subject's two weights sum to about 1. Neither dimension starts out empty; the loss has to
    // come from the estimation.
    const char* config =
        "TYPE_,DIMENS_,MATNUM_,DIM1,DIM2\n"
        "CONFIG,2,0,2.093972682952881,1.286277413368225\n"
        "CONFIG,2,0,0.5504797697067261,0.13953740894794464\n"
        "CONFIG,2,0,-0.1466352641582489,0.043268781155347824\n"
        "CONFIG,2,0,-1.2823779582977295,0.34255462884902954\n"
        "CONFIG,2,0,-1.2823779582977295,0.34255462884902954\n"
        "CONFIG,2,0,-1.0953032970428467,-2.45182204246521\n"
        "CONFIG,2,0,0.37133094668388367,0.018480518832802773\n"
        "CONFIG,2,0,0.06078718230128288,0.3406256437301636\n"
        "CONFIG,2,0,-0.5522540807723999,0.28107768297195435\n"
        "SUBJWGHT,2,1,0.7071093916893005,0.7071042060852051\n"
        "SUBJWGHT,2,2,0.7071042656898499,0.7071093320846558\n";
    // Two 8 by 8 matrices under one header. The second is the first times about 1.1595 (2.3447
    // becomes 2.7187, 5.9917 becomes 6.9474), so the two subjects differ in scale and not in
    // pattern.
    const char* data =
        "V1,V2,V3,V4,V5,V6,V7,V8\n"
        "0.0000,2.3447,3.1244,4.2749,5.9917,2.6081,2.7343,3.4518\n"
        "2.3447,0.0000,0.8582,2.2487,3.7433,0.2637,0.6456,1.3558\n"
        "3.1244,0.8582,0.0000,1.4321,3.2550,0.6324,0.4421,0.5733\n"
        "4.2749,2.2487,1.4321,0.0000,3.4151,2.0549,1.6378,0.8934\n"
        "5.9917,3.7433,3.2550,3.4151,0.0000,3.5032,3.6854,3.3977\n"
        "2.6081,0.2637,0.6324,2.0549,3.5032,0.0000,0.5456,1.1709\n"
        "2.7343,0.6456,0.4421,1.6378,3.6854,0.5456,0.0000,0.7511\n"
        "3.4518,1.3558,0.5733,0.8934,3.3977,1.1709,0.7511,0.0000\n"
        "0.0000,2.7187,3.6228,4.9568,6.9474,3.0241,3.1704,4.0023\n"
        "2.7187,0.0000,0.9951,2.6073,4.3404,0.3057,0.7485,1.5720\n"
        "3.6228,0.9951,0.0000,1.6606,3.7742,0.7333,0.5126,0.6647\n"
        "4.9568,2.6073,1.6606,0.0000,3.9599,2.3826,1.8991,1.0359\n"
        "6.9474,4.3404,3.7742,3.9599,0.0000,4.0619,4.2732,3.9396\n"
        "3.0241,0.3057,0.7333,2.3826,4.0619,0.0000,0.6327,1.3577\n"
        "3.1704,0.7485,0.5126,1.8991,4.2732,0.6327,0.0000,0.8709\n"
        "4.0023,1.5720,0.6647,1.0359,3.9396,1.3577,0.8709,0.0000\n";
    // INDSCAL gets two matrices here because a single one raises 14690, as in the table. FIXED
    // holds the coordinates as read, while INITIAL only gives the weights a start, so the weights
    // are what can move.
    const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V8 /MODEL=INDSCAL /FILE='m.csv' CONFIG(FIXED)"
                              " SUBJWGHT(INITIAL).\n",
                              {{"d.csv", data}, {"m.csv", config}});
    EXPECT_EQ(messages(r), (std::vector<int>{14686})) << r.listing;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.listing.find(">Error 14686: A dimension has lost all its weight"), std::string::npos) << r.listing;
}

TEST(AlscalMessages, ASeverityThreeParseErrorRunsNothingElse) {
    // The table already checks the number this command raises; here the point is what must not
    // follow it. PRINT=HEADER stands after the wrong subcommand and asks for the options listing,
    // so the absence of that listing shows that the procedure did not go on.
    const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /MATRIX=SIDEWAYS /PRINT=HEADER.\n",
                              {{"d.csv", square(10)}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(quavtest::find_line(r, "ALSCAL requires"), -1);
    EXPECT_EQ(quavtest::find_line(r, "Alscal Procedure Options"), -1);
}

}  // namespace
