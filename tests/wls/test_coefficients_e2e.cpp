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

}  // namespace
