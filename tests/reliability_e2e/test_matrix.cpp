// Matrix materials: MATRIX=OUT rows against R's N, colMeans, sd and cor;
// MATRIX=IN of quav's own file, of files R wrote and of FACTOR's output;
// the working file as input and as output; split groups and factor
// variables; the bad files and their messages.
#include <cmath>
#include <sstream>

#include "tests/reliability_e2e/rel_run.h"
#include "tests/reliability_e2e/reference_values.inc"

namespace {

using namespace rele2e;
constexpr double kTol = 5e-5;
const std::string kAll = "RELIABILITY /VARIABLES=rating TO advance";

// The fields of a CSV line.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string f;
    std::istringstream is(line);
    while (std::getline(is, f, ',')) out.push_back(f);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

class ReliabilityMatrix : public quavtest::FolderTest {
protected:
    void SetUp() override {
        for (const char* f : {"attitude.csv", "attitude_matrix.csv", "harman.csv", "split.csv"})
            write(f, quavtest::read_text(kDir + f));
    }
    Listing go(const std::string& commands) {
        Listing r = run(commands, {.output = true});
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
        return r;
    }
    void expect_attitude_alpha(const Listing& r, const std::string& what) {
        EXPECT_NEAR(number_after(r, "Alpha ="), relref::kAlpha[0], kTol) << what << r.listing;
        EXPECT_NEAR(number_after(r, "Standardized item alpha ="), relref::kStdAlpha[0], kTol) << what;
        const int t = find_line(r, "Item-total Statistics");
        if (t < 0) return;
        const auto v = row(r, "RAISES", t);
        ASSERT_EQ(v.size(), 5u) << what;
        EXPECT_NEAR(v[2], relref::kRDrop[4], kTol) << what;
        EXPECT_NEAR(v[3], relref::kSmc[4], kTol) << what;
        EXPECT_NEAR(v[4], relref::kAlphaDrop[4], kTol) << what;
    }
};

TEST_F(ReliabilityMatrix, OutputRowsAreNMeansSdsAndCorrelations) {
    const Listing r = go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=OUT('rel.csv').\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const auto lines = quavtest::split_lines(read("rel.csv"));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "ROWTYPE_,VARNAME_,RATING,COMPLAIN,PRIVILEG,LEARNING,RAISES,CRITICAL,ADVANCE");
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(std::stod(fields(lines[1])[2 + j]), 30.0);
        EXPECT_NEAR(std::stod(fields(lines[2])[2 + j]), relref::kItemMean[j], 1e-10);
        EXPECT_NEAR(std::stod(fields(lines[3])[2 + j]), relref::kItemSd[j], 1e-10);
    }
    EXPECT_EQ(fields(lines[1])[0], "N");
    EXPECT_EQ(fields(lines[2])[0], "MEAN");
    EXPECT_EQ(fields(lines[3])[0], "STDDEV");
    // R's lower triangle, column by column.
    int pos = 0;
    for (int j = 0; j < 7; ++j)
        for (int i = j; i < 7; ++i, ++pos) {
            EXPECT_NEAR(std::stod(fields(lines[4 + i])[2 + j]), relref::kCorr[pos], 1e-10) << i << j;
            EXPECT_NEAR(std::stod(fields(lines[4 + j])[2 + i]), relref::kCorr[pos], 1e-10) << i << j;
        }
    EXPECT_EQ(fields(lines[4])[1], "RATING");
}

TEST_F(ReliabilityMatrix, InputReproducesTheCaseRun) {
    go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=OUT('rel.csv').\n");
    expect_attitude_alpha(go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=IN('rel.csv') /SUMMARY=TOTAL.\n"), "own");
    expect_attitude_alpha(
        go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=IN('attitude_matrix.csv') /SUMMARY=TOTAL.\n"), "R's");
    // FACTOR's correlation output (MEAN rows) is read too.
    go("GET CSV='attitude.csv'.\nFACTOR VARIABLES=rating TO advance /MATRIX=OUT(COR='fac.csv').\n");
    expect_attitude_alpha(go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=IN('fac.csv') /SUMMARY=TOTAL.\n"), "FACTOR's");
    // A text column among the variables takes several positions of the
    // record; the values after it are still read from their own columns.
    std::string withnote;
    for (const std::string& l : quavtest::split_lines(quavtest::read_text(kDir + "attitude_matrix.csv"))) {
        if (l.empty()) continue;
        std::vector<std::string> f = fields(l);
        f.insert(f.begin() + 4, withnote.empty() ? "NOTE" : "a note longer than eight characters");
        std::string line;
        for (const std::string& x : f) line += (line.empty() ? "" : ",") + x;
        withnote += line + "\n";
    }
    write("note.csv", withnote);
    expect_attitude_alpha(go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=IN('note.csv') /SUMMARY=TOTAL.\n"),
                          "with a text column");
    // A published correlation matrix with unit standard deviations.
    const Listing h = go("GET CSV='harman.csv'.\nRELIABILITY /VARIABLES=V1 TO V24 /MATRIX=IN(*).\n");
    EXPECT_NEAR(number_after(h, "Alpha ="), relref::kHarmanAlpha[0], kTol) << h.listing;
    EXPECT_EQ(number_after(h, "N of Cases ="), 145.0);
}

TEST_F(ReliabilityMatrix, TheWorkingFileAsOutputAndInput) {
    // OUT(*) replaces the working file after a run without error ...
    Listing r = go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=OUT(*).\n" + kAll + " /MATRIX=IN(*).\n");
    EXPECT_EQ(quavtest::count_of(r.listing, "Alpha ="), 2);
    EXPECT_NEAR(number_after(r, "Alpha =", find_line(r, "MATRIX=IN(*)")), relref::kAlpha[0], kTol);
    // ... and not after a run with an error: the cases are still there.
    r = go("GET CSV='attitude.csv'.\n" + kAll + " /MATRIX=OUT(*) /STATISTICS=NOSUCH.\n" + kAll + ".\n");
    EXPECT_GE(find_line(r, "Method 1 (space saver)"), 0) << r.listing;
    EXPECT_NEAR(number_after(r, "Alpha ="), relref::kAlpha[0], kTol);
}

TEST_F(ReliabilityMatrix, TwoListsSharingAVariableWriteItOnce) {
    go("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating complain /VARIABLES=complain raises"
       " /MATRIX=OUT('two.csv').\n");
    const auto lines = quavtest::split_lines(read("two.csv"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "ROWTYPE_,VARNAME_,RATING,COMPLAIN,RAISES");
    // RATING and RAISES share no list: their correlation is missing.
    EXPECT_EQ(fields(lines[4])[4], "");
    EXPECT_EQ(fields(lines[6])[2], "");
    EXPECT_NEAR(std::stod(fields(lines[4])[3]), relref::kCorr[1], 1e-10);
}

// Lists that keep different cases (C is missing in the last two): every row
// of a variable, and the correlation of a pair, come from the first list
// that holds it, so the first list's statistics are in the file whole and
// MATRIX=IN with that list reproduces its run on the cases.
TEST_F(ReliabilityMatrix, SharedVariablesOfListsWithDifferentCasesComeFromTheFirstList) {
    const std::vector<double> a = {1, 2, 3, 4, 5, 6, 7}, b = {2, 1, 4, 3, 6, 5, 9}, c = {1, 3, 2, 5, 4},
                              d = {3, 1, 2, 5, 4, 7, 6};
    std::string csv = "A,B,C,D\n";
    for (std::size_t i = 0; i < 7; ++i) {
        auto num = [](double x) { return std::to_string(static_cast<int>(x)); };
        csv += num(a[i]) + "," + num(b[i]) + "," + (i < 5 ? num(c[i]) : "") + "," + num(d[i]) + "\n";
    }
    write("abcd.csv", csv);
    // Pearson's r of the first n values.
    auto r = [](const std::vector<double>& x, const std::vector<double>& y, std::size_t n) {
        double mx = 0, my = 0, sxy = 0, sxx = 0, syy = 0;
        for (std::size_t i = 0; i < n; ++i) mx += x[i] / n, my += y[i] / n;
        for (std::size_t i = 0; i < n; ++i)
            sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
        return sxy / std::sqrt(sxx * syy);
    };
    go("GET CSV='abcd.csv'.\nRELIABILITY /VARIABLES=a b c /VARIABLES=a b d /MATRIX=OUT('m.csv').\n");
    const auto lines = quavtest::split_lines(read("m.csv"));
    ASSERT_EQ(lines.size(), 8u) << read("m.csv");
    EXPECT_EQ(lines[0], "ROWTYPE_,VARNAME_,A,B,C,D");
    // N: five cases in the first list, seven in the second (D's only list).
    EXPECT_EQ(lines[1], "N,,5,5,5,7");
    // MEAN: A and B over the first five cases, D over all seven.
    EXPECT_EQ(lines[2], "MEAN,,3,3.2,3,4");
    const auto ab = fields(lines[4]), ad = fields(lines[4]), cd = fields(lines[6]);
    EXPECT_NEAR(std::stod(ab[3]), r(a, b, 5), 1e-12);  // not r(a, b, 7) of the second list
    EXPECT_NEAR(std::stod(ad[5]), r(a, d, 7), 1e-12);
    EXPECT_EQ(cd[5], "");  // C and D share no list
    const double case_alpha = number_after(go("GET CSV='abcd.csv'.\nRELIABILITY /VARIABLES=a b c.\n"), "Alpha =");
    EXPECT_NEAR(
        number_after(go("GET CSV='abcd.csv'.\nRELIABILITY /VARIABLES=a b c /MATRIX=IN('m.csv').\n"), "Alpha ="),
        case_alpha, kTol);
}

TEST_F(ReliabilityMatrix, SplitGroupsRoundTrip) {
    Listing r = go("GET CSV='split.csv'.\nSPLIT FILE BY g.\n" + kAll + " /MATRIX=OUT('s.csv').\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // Read back with an unsplit working file: the input's groups are kept.
    r = go("GET CSV='split.csv'.\n" + kAll + " /MATRIX=IN('s.csv').\n");
    const int g1 = find_line(r, "G = 1"), g2 = find_line(r, "G = 2");
    ASSERT_GE(g1, 0) << r.listing;
    ASSERT_GT(g2, g1);
    EXPECT_EQ(quavtest::count_of(r.listing, "G = 1"), 1);
    EXPECT_NEAR(number_after(r, "Alpha =", g1), relref::kSplitAlpha[0], kTol);
    EXPECT_NEAR(number_after(r, "Alpha =", g2), relref::kSplitAlpha[1], kTol);
    EXPECT_EQ(number_after(r, "N of Cases =", g2), 15.0);
    // And written again, split key and all (correlations to rounding).
    go("GET CSV='split.csv'.\n" + kAll + " /MATRIX=IN('s.csv') OUT('t.csv').\n");
    const auto a = quavtest::split_lines(read("s.csv")), b = quavtest::split_lines(read("t.csv"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fa = fields(a[i]), fb = fields(b[i]);
        ASSERT_EQ(fa.size(), fb.size()) << i;
        for (std::size_t j = 0; j < fa.size(); ++j) {
            double x, y;
            if (quavtest::is_number(fa[j], x) && quavtest::is_number(fb[j], y)) EXPECT_NEAR(x, y, 1e-12) << i << " " << j;
            else EXPECT_EQ(fa[j], fb[j]) << i << " " << j;
        }
    }
}

TEST_F(ReliabilityMatrix, GroupsAndFactorVariablesOfAHandWrittenFile) {
    write("abc.csv", "a,b,c\n1,2,3\n2,1,2\n");
    write("m.csv",
          "g,ROWTYPE_,f,VARNAME_,a,b,c\n"
          "1,N,1,,30,30,29\n1,MEAN,1,,1,2,3\n1,STDDEV,1,,1,1,1\n"
          "1,CORR,1,a,1,.5,.3\n1,CORR,1,b,.5,1,.4\n1,CORR,1,c,.3,.4,1.0000005\n"
          "1,N,2,,20,20,20\n1,MEAN,2,,1,2,3\n1,CORR,2,a,1,.5,.3\n1,CORR,2,b,.5,1,.4\n1,CORR,2,c,.3,.4,1\n"
          "2,N,1,,10,10,10\n2,MEAN,1,,1,2,3\n2,STDDEV,1,,2,2,2\n"
          "2,CORR,1,a,1,1.00001,.3\n2,CORR,1,b,.5,1,.4\n2,CORR,1,c,.3,.4,1\n"
          "2,N,2,,12,12,12\n2,MEAN,2,,1,2,3\n2,STDDEV,2,,2,2,2\n"
          "2,CORR,2,a,1,.2,.2\n2,CORR,2,b,.2,1,.2\n2,CORR,2,c,.2,.2,1\n");
    const Listing r = go("GET CSV='abc.csv'.\nRELIABILITY /VARIABLES=a b c /MATRIX=IN('m.csv').\n");
    // Note of the factor variable; 30, 30, 29 warns once; the group without
    // STDDEV and the one with a correlation of 1.00001 are skipped.
    EXPECT_EQ(messages(r), (std::vector<int>{11943, 11990, 11957, 11974, 11979})) << r.listing;
    EXPECT_EQ(quavtest::count_of(r.listing, "Alpha ="), 2);
    // The first group: mean correlation .4 -> 3 * .4 / 1.8; the last: .2.
    const int first = find_line(r, "Alpha =");
    EXPECT_NEAR(number_after(r, "Alpha ="), 1.2 / 1.8, kTol);
    EXPECT_NEAR(number_after(r, "Alpha =", first + 1), 0.6 / 1.4, kTol);
    EXPECT_EQ(number_after(r, "N of Cases ="), 30.0);
    EXPECT_EQ(number_after(r, "N of Cases =", first + 1), 12.0);
    // Written again: the groups read carry their split and factor values.
    go("GET CSV='abc.csv'.\nRELIABILITY /VARIABLES=a b c /MATRIX=IN('m.csv') OUT('o.csv').\n");
    const auto lines = quavtest::split_lines(read("o.csv"));
    ASSERT_EQ(lines.size(), 13u) << read("o.csv");
    EXPECT_EQ(lines[0], "G,ROWTYPE_,F,VARNAME_,A,B,C");
    EXPECT_EQ(lines[1].substr(0, 7), "1,N,1,,");
    EXPECT_EQ(lines[7].substr(0, 7), "2,N,2,,");
    EXPECT_EQ(lines[12].substr(0, 11), "2,CORR,2,C,");
}

TEST_F(ReliabilityMatrix, BadFilesAndTheirMessages) {
    write("abc.csv", "a,b,c\n1,2,3\n2,1,2\n");
    const std::string ok = "ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\n"
                           "CORR,a,1,.5,.5\nCORR,b,.5,1,.5\nCORR,c,.5,.5,1\n";
    struct Case {
        std::string file, matrix;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {ok, "IN('x.csv')", {11943}},
        {ok, "IN('x.csv') IN('x.csv')", {11952, 11943}},
        {ok, "OUT('o.csv') OUT('p.csv')", {11960, 11943}},
        {ok, "IN('nofile.csv')", {11962}},
        {ok, "IN('x.csv' /SCALE(S)=a b", {11959}},
        {ok, "IN('x.csv') OUT('x.csv')", {104}},
        {ok, "IN(*)", {11954}},
        {"a,ROWTYPE_,b\n1,N,2\n", "IN('x.csv')", {11955}},
        {"a,b,c\n1,2,3\n", "IN('x.csv')", {11958}},
        {"ROWTYPE_,a,b,c\nN,5,5,5\n", "IN('x.csv')", {11943, 11970}},
        {"ROWTYPE_,VARNAME_,a,b\nN,,5,5\n", "IN('x.csv')", {11943, 11966}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\nCORR,b,.5,1,.5\n"
         "CORR,c,.5,.5,1\n",
         "IN('x.csv')", {11943, 11956}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,z,1,.5,.5\n", "IN('x.csv')",
         {11943, 11972}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\n", "IN('x.csv')", {11943, 11973}},
        {"ROWTYPE_,VARNAME_,a,b,c\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\n", "IN('x.csv')", {11943, 11975}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\n", "IN('x.csv')", {11943, 11976}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5.5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\n", "IN('x.csv')",
         {11943, 11977}},
        // A negative standard deviation skips the group; an analysed column
        // that is text (the host notes it with 117) stops the run.
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,-1,1\nCORR,a,1,.5,.5\nCORR,b,.5,1,.5\n"
         "CORR,c,.5,.5,1\n",
         "IN('x.csv')", {11943, 11994}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\nCORR,b,nan,1,.5\n"
         "CORR,c,.5,.5,1\n",
         "IN('x.csv')", {117, 11943, 11995}},
        // A missing correlation or standard deviation skips the group rather
        // than reaching the statistics; a variable without variance is
        // written without correlations and is screened later, not refused.
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\nCORR,a,1,.5,.5\nCORR,b,,1,.5\n"
         "CORR,c,.5,.5,1\n",
         "IN('x.csv')", {11943, 11996}},
        {"ROWTYPE_,VARNAME_,a,b,c\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,,1\nCORR,a,1,.5,.5\nCORR,b,.5,1,.5\n"
         "CORR,c,.5,.5,1\n",
         "IN('x.csv')", {11943, 11996}},
        {"ROWTYPE_,VARNAME_,a,b,c,d\nN,,5,5,5,5\nMEAN,,1,2,3,4\nSTDDEV,,1,0,1,1\nCORR,a,1,,.5,.5\nCORR,b,,,,\n"
         "CORR,c,.5,,1,.5\nCORR,d,.5,,.5,1\n",
         "IN('x.csv')", {11943}},
        {"s1,s2,s3,s4,s5,ROWTYPE_,f1,f2,f3,f4,VARNAME_,a,b,c\n1,1,1,1,1,N,1,1,1,1,,5,5,5\n"
         "1,1,1,1,1,CORR,1,1,1,1,a,1,.5,.5\n",
         "IN('x.csv')",
         {11943, 11990, 11978}},
    };
    for (const Case& c : cases) {
        write("x.csv", c.file);
        const Listing r = go("GET CSV='abc.csv'.\nRELIABILITY /VARIABLES=a b c /MATRIX=" + c.matrix + ".\n");
        EXPECT_EQ(messages(r), c.expected) << c.file << c.matrix << "\n" << r.listing;
    }
}

// Sums that overflow (values or weights near the range of the reals): the
// scale stops with 11991 and the matrix file gets the system-missing value
// (an empty field) with warning 11997 where a mean, deviation or count has
// no value, never "inf" or "nan".  The other values are as by hand: X2 of
// 2, 1, 5 has mean 8/3 and deviation sqrt(39/9).
TEST_F(ReliabilityMatrix, OverflowedSumsAreWrittenAsMissing) {
    write("big.csv", "X1,X2\n1e308,2\n1e308,1\n1e308,5\n");   // the sum of X1 overflows
    write("one.csv", "X1,X2\n1e308,2\n1,1\n3,5\n");           // the sum of squares of X1 overflows
    write("wt.csv", "X1,X2,W\n1,2,1e308\n2,1,1e308\n3,5,1e308\n");  // the sum of the weights overflows
    const double m2 = 8.0 / 3.0, s2 = std::sqrt(39.0 / 9.0), m1 = (1e308 + 4.0) / 3.0;
    struct Case {
        const char* what;
        const char* commands;
        // N, MEAN and STDDEV of X1 and X2; NAN for an empty field.
        double n1, n2, mean1, mean2, sd1, sd2;
    } cases[] = {
        {"mean", "GET CSV='big.csv'.\n", 3, 3, NAN, m2, NAN, s2},
        {"variance", "GET CSV='one.csv'.\n", 3, 3, m1, m2, NAN, s2},
        {"weights", "GET CSV='wt.csv'.\nWEIGHT BY W.\n", NAN, NAN, NAN, NAN, NAN, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing r = go(std::string(c.commands) + "RELIABILITY VARIABLES=X1 X2 /MATRIX=OUT('o.csv').\n");
        EXPECT_EQ(messages(r), (std::vector<int>{11943, 11991, 11997})) << r.listing;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(find_line(r, "N of Cases"), -1) << r.listing;
        const std::string text = read("o.csv");
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        const auto lines = quavtest::split_lines(text);
        ASSERT_EQ(lines.size(), 6u) << text;
        auto expect = [&](const std::string& line, double a, double b) {
            const auto f = fields(line);
            ASSERT_EQ(f.size(), 4u) << line;
            for (int j = 0; j < 2; ++j) {
                const double want = j == 0 ? a : b;
                if (std::isnan(want)) {
                    EXPECT_EQ(f[2 + j], "") << line;
                } else {
                    ASSERT_NE(f[2 + j], "") << line;
                    EXPECT_NEAR(std::stod(f[2 + j]) / want, 1.0, 1e-12) << line;
                }
            }
        };
        expect(lines[1], c.n1, c.n2);
        expect(lines[2], c.mean1, c.mean2);
        expect(lines[3], c.sd1, c.sd2);
        expect(lines[4], NAN, NAN);  // no correlation with X1
        expect(lines[5], NAN, std::isnan(c.sd2) ? NAN : 1.0);
    }
}

// The printed path: the scale's descriptives under both methods stop at the
// overflow with 11991 before any line of the scale (no row of asterisks).
TEST_F(ReliabilityMatrix, OverflowedSumsPrintNoStatistic) {
    write("big.csv", "X1,X2\n1e308,2\n1e308,1\n1e308,5\n");
    for (const std::string m : {"", " /METHOD=COV"}) {
        SCOPED_TRACE(m);
        const Listing r = go("GET CSV='big.csv'.\nRELIABILITY VARIABLES=X1 X2 /STATISTICS=DESCRIPTIVES" + m + ".\n");
        EXPECT_EQ(messages(r), (std::vector<int>{11943, 11991})) << r.listing;
        EXPECT_EQ(find_line(r, "Std Dev"), -1) << r.listing;
        EXPECT_EQ(r.listing.find("**", r.listing.find("bytes of memory")), std::string::npos) << r.listing;
    }
}

}  // namespace
