// B of a predictor measured in large units, in WLS (unit weights) and 2SLS
// (the predictor its own instrument), both ordinary least squares here:
// x = 1e9 .. 5e9, y = 1, 3, 2, 5, 4.  Sxx = 1e19, Sxy = 8e9, Syy = 10, so
// B = 8e-10, Beta = Sxy / sqrt(Sxx Syy) = .8, the constant 3 - B 3e9 = .6;
// the residual mean square (10 - 6.4) / 3 = 1.2 gives SE B =
// sqrt(1.2 / 1e19) = 3.46410e-10 and the constant's standard error
// sqrt(1.2 (1/5 + 9e18 / 1e19)) = sqrt(1.32) = 1.148913.  At six decimals B
// used to read .000000; it takes the exponent form in its 15 columns.  T and
// Sig T are missing: the standard error is below 1e-8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/common/quav_process.h"

namespace {

using quavtest::find_line;

class LargeUnits : public quavtest::FolderTest {};

TEST_F(LargeUnits, BTakesTheExponentFormInWlsAnd2sls) {
    write("big.csv", "Y,X,W\n1,1e9,1\n3,2e9,1\n2,3e9,1\n5,4e9,1\n4,5e9,1\n");
    const auto r = run("GET CSV='big.csv'.\nWLS Y WITH X /WEIGHT=W.\n2SLS Y WITH X /INSTRUMENTS=X.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    int from = 0;
    for (const char* command : {"WLS", "2SLS"}) {
        SCOPED_TRACE(command);
        const int t = find_line(r, "Variable              B        SE B       Beta         T  Sig T", from);
        ASSERT_GT(t, from) << r.listing;
        // WLS leaves a blank line under the column heads, 2SLS does not.
        const int x = find_line(r, "X ", t);
        ASSERT_GT(x, t);
        ASSERT_LE(x, t + 2);
        EXPECT_EQ(r.lines[x], "X       8.000000000E-10 3.46410E-10    .800000      .     .");
        const auto constant = quavtest::words(r.lines[x + 1]);
        ASSERT_GE(constant.size(), 3u) << r.lines[x + 1];
        EXPECT_EQ(constant[0], "(Constant)");
        EXPECT_EQ(constant[1], ".600000");
        EXPECT_EQ(constant[2], "1.148913");
        from = t + 1;
    }
}

// An equation of 160 predictors (more than the 150 powers a model can hold):
// X_j = sin((i + 1)(j + 1) 0.7 + 0.3 j), Y = X_0 + X_1 + X_2 + 0.1 cos(3i),
// W = 1 + i mod 4, i = 0 .. 255.  The standard errors are worked out for
// every predictor; B and SE B agree with a weighted least-squares fit in R
// (tests/wls/wide_reference.R).
TEST_F(LargeUnits, AnEquationOfManyPredictorsHasEveryStandardError) {
    std::string csv = "Y,W";
    for (int j = 0; j < 160; ++j) csv += ",X" + std::to_string(j);
    csv += "\n";
    char cell[40];
    for (int i = 0; i < 256; ++i) {
        double x[160];
        for (int j = 0; j < 160; ++j) x[j] = std::sin((i + 1) * (j + 1) * 0.7 + j * 0.3);
        std::snprintf(cell, sizeof cell, "%.17g,%d", x[0] + x[1] + x[2] + 0.1 * std::cos(3.0 * i), 1 + i % 4);
        csv += cell;
        for (int j = 0; j < 160; ++j) {
            std::snprintf(cell, sizeof cell, ",%.17g", x[j]);
            csv += cell;
        }
        csv += "\n";
    }
    write("wide.csv", csv);
    const auto r = run("GET CSV='wide.csv'.\nWLS Y WITH X0 TO X159 /WEIGHT=W.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const struct {
        const char* name;
        double b, se;
    } expected[] = {{"X0 ", 1.0001159660612, 0.003544046172},
                    {"X159 ", 0.0005243740718, 0.003531007769},
                    {"(Constant)", 0.0002896556705, 0.003068118788}};
    const int heads = find_line(r, "Variable              B        SE B       Beta         T  Sig T");
    ASSERT_GE(heads, 0) << r.listing;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const int at = find_line(r, e.name, heads);
        ASSERT_GT(at, heads) << r.listing;
        const auto w = quavtest::words(r.lines[at]);
        ASSERT_GE(w.size(), 3u) << r.lines[at];
        EXPECT_NEAR(std::stod(w[1]), e.b, 1e-6);
        EXPECT_NEAR(std::stod(w[2]), e.se, 1e-6);
    }
}

}  // namespace
