// Coefficients of variables measured in large units: a nonzero coefficient
// is never a bare zero, and numbers that fill their columns never run into
// the number before them.  Two groups of three cases and one variable, so
// that every coefficient follows by hand: the pooled within-groups variance
// s2 = SSW / (N - g); the raw function coefficient 1 / s (the standardized
// one is 1) with constant -mean / s; the classification coefficient of group
// j mean_j / s2 with constant -mean_j^2 / (2 s2) + ln(1/2).
#include "dsc_run.h"

namespace {

using namespace de2e;

const char* kCommand = "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x /STATISTICS=RAW COEFF.\n";

// The first line that starts with key after the line that holds title.
std::string row_of(const Listing& r, const std::string& title, const std::string& key) {
    const int t = find_line(r, title);
    EXPECT_GE(t, 0) << r.listing;
    if (t < 0) return "";
    for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i)
        if (r.lines[i].rfind(key, 0) == 0) return r.lines[i];
    ADD_FAILURE() << "no row " << key << " under " << title;
    return "";
}

}  // namespace

// x in units of 1e9: groups 1e9, 2e9, 3e9 and 4e9, 5e9, 6e9.  SSW = 4e18,
// s2 = 1e18, s = 1e9: the raw coefficient 1e-9 with constant -3.5e9 / 1e9;
// the classification coefficients 2e-9 and 5e-9 with constants
// -2 + ln(1/2) = -2.6931472 and -12.5 + ln(1/2) = -13.1931472.  At seven
// decimals the coefficients used to read .0000000; now they take the
// exponent form, in one character less after the number before them.
TEST(DiscriminantNumbers, CoefficientsOfALargeUnitTakeTheExponentForm) {
    const Listing r = run("GET CSV='big.csv'.\n" + std::string(kCommand),
                          {{"big.csv", "g,x\n1,1e9\n1,2e9\n1,3e9\n2,4e9\n2,5e9\n2,6e9\n"}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(row_of(r, "Classification function coefficients", "X "), "X         2.000000000E-09 5.00000000E-09");
    EXPECT_EQ(row_of(r, "Classification function coefficients", "(Constant)"), "(Constant)     -2.6931472    -13.1931472");
    EXPECT_EQ(row_of(r, "Standardized canonical discriminant function coefficients", "X "), "X            1.00000");
    EXPECT_EQ(row_of(r, "Unstandardized canonical discriminant", "X "), "X         1.000000000E-09");
    EXPECT_EQ(row_of(r, "Unstandardized canonical discriminant", "(Constant)"), "(Constant)     -3.5000000");
}

// x = 1000, 1001, 1002 and 1003, 1004, 1005: s2 = 1, the classification
// constants -1001^2 / 2 + ln(1/2) = -501001.1931472 and -1004^2 / 2 + ln(1/2)
// = -504008.6931472 fill their 15 columns; each keeps a blank before it (after
// "(Constant)" and after the first constant) and so shows six decimals.
TEST(DiscriminantNumbers, ConstantsThatFillTheirColumnsStayApart) {
    const Listing r = run("GET CSV='near.csv'.\n" + std::string(kCommand),
                          {{"near.csv", "g,x\n1,1000\n1,1001\n1,1002\n2,1003\n2,1004\n2,1005\n"}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(row_of(r, "Classification function coefficients", "X "), "X            1001.0000000   1004.0000000");
    EXPECT_EQ(row_of(r, "Classification function coefficients", "(Constant)"), "(Constant) -501001.193147 -504008.693147");
    EXPECT_EQ(row_of(r, "Unstandardized canonical discriminant", "X "), "X               1.0000000");
    EXPECT_EQ(row_of(r, "Unstandardized canonical discriminant", "(Constant)"), "(Constant)  -1002.5000000");
}
