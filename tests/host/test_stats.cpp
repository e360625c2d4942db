// Significance routines against reference values (R's pchisq, pt, pf; the
// script is stats_reference.R beside this file), closed forms and the edge
// values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/stats.h"

namespace {

// Compares the significance routines with known probabilities in three ways. Rows of a statistic,
// its degrees of freedom and the expected p go through both the double-precision function and the
// SIG routine, whose result is compared as a float. Closed forms then check the double functions
// without a table, and the last test fixes what the SIG routines return for arguments outside the
// normal range.
struct ChiCase { double x; int df; double p; };
// Here p covers both tails, so the row with t = -1.7 expects the same value as +1.7 would. The
// degrees of freedom may be fractional, as in 7.3 or 0.5.
struct TCase { double t; double df; double p; };
struct FCase { double F; int df1; double df2; double p; };

const ChiCase kChi[] = {
    {3.841458820694124, 1, 0.049999999999999975},
    {10, 5, 0.075235246146512197},
    {0.5, 3, 0.91889141165467592},
    {100, 50, 3.4549313829848641e-05},
    {0.001, 1, 0.97477287936996038},
    {200, 10, 1.6139305336977309e-37},
    {25.5, 30, 0.70038753672946352},
    {1, 100, 1},
};

const TCase kT[] = {
    {2.2281388519862739, 10, 0.050000000000000037},
    {2.5, 7.2999999999999998, 0.039650234665600456},
    {0.10000000000000001, 3, 0.92665234880080583},
    {-1.7, 25, 0.10154117048522103},
    {40, 2.5, 0.00014195634290493385},
    {0.0001, 1000, 0.99992023148867037},
    {6, 0.5, 0.26130937746999888},
};

// The first row is the square of the first t row: 2.22814 squared is 4.96460, and t squared with
// 10 degrees of freedom is F(1, 10), so both expect 0.05.
const FCase kF[] = {
    {4.9646027437307128, 1, 10, 0.049999999999999975},
    {3, 3, 17.5, 0.058672494792258334},
    {0.5, 5, 2, 0.76995185416668832},
    {100, 2, 3, 0.0017965438636103374},
    {1.2, 10, 1000, 0.28665316447096523},
    {0.01, 4, 9.25, 0.99976134560619778},
    {25, 6, 40, 4.3195393495087662e-12},
};

TEST(Stats, ReferenceValues) {
    for (const auto& c : kChi) {
        EXPECT_NEAR(quav::chi_square_upper(c.x, c.df), c.p, 1e-12) << "chi " << c.x << " " << c.df;
        EXPECT_FLOAT_EQ(SIGCHI(c.x, c.df), static_cast<float>(c.p)) << "chi " << c.x << " " << c.df;
    }
    for (const auto& c : kT) {
        EXPECT_NEAR(quav::t_two_tailed(c.t, c.df), c.p, 1e-12) << "t " << c.t << " " << c.df;
        EXPECT_FLOAT_EQ(SIGT(c.t, c.df), static_cast<float>(c.p)) << "t " << c.t << " " << c.df;
    }
    for (const auto& c : kF) {
        EXPECT_NEAR(quav::f_upper(c.F, c.df1, c.df2), c.p, 1e-12) << "F " << c.F << " " << c.df1 << " " << c.df2;
        EXPECT_FLOAT_EQ(SIGF(c.F, c.df1, c.df2), static_cast<float>(c.p)) << "F " << c.F;
    }
    // Relative accuracy in the far tail as well.
    EXPECT_NEAR(quav::chi_square_upper(200, 10) / 1.6139305336977309e-37, 1.0, 1e-10);
}

TEST(Stats, ClosedForms) {
    for (double x : {0.01, 0.7, 3.0, 12.5, 60.0}) {
        // With 2 degrees of freedom the upper tail is exp(-x/2); x = 3 gives about 0.2231.
        EXPECT_NEAR(quav::chi_square_upper(x, 2), std::exp(-x / 2), 1e-14) << x;
        // P(F(2, 2) >= F) = 1 / (1 + F).
        EXPECT_NEAR(quav::f_upper(x, 2, 2), 1.0 / (1.0 + x), 1e-14) << x;
        // t(1) is Cauchy; t^2 with (1, df) degrees of freedom is F(1, df).
        EXPECT_NEAR(quav::t_two_tailed(x, 1), 1.0 - 2.0 * std::atan(x) / M_PI, 1e-14) << x;
        // Both sides are computed here, so the tolerance is wider than for the closed forms above.
        EXPECT_NEAR(quav::t_two_tailed(x, 7.5), quav::f_upper(x * x, 1, 7.5), 1e-13) << x;
    }
}

TEST(Stats, EdgeValuesGiveOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SIGCHI(0.0, 3), 1.0f);
    EXPECT_EQ(SIGCHI(-2.0, 3), 1.0f);
    EXPECT_EQ(SIGCHI(4.0, 0), 1.0f);
    EXPECT_EQ(SIGCHI(4.0, -1), 1.0f);
    // A NaN statistic must also come out as exactly 1; a NaN result would fail, since it equals
    // nothing.
    EXPECT_EQ(SIGCHI(nan, 3), 1.0f);
    EXPECT_EQ(SIGT(0.0, 10), 1.0f);
    EXPECT_EQ(SIGT(2.0, 0.0), 1.0f);
    EXPECT_EQ(SIGT(2.0, -3.0), 1.0f);
    EXPECT_EQ(SIGF(0.0, 2, 10), 1.0f);
    EXPECT_EQ(SIGF(-1.0, 2, 10), 1.0f);
    EXPECT_EQ(SIGF(3.0, 0, 10), 1.0f);
    EXPECT_EQ(SIGF(3.0, 2, 0.0), 1.0f);
    EXPECT_EQ(SIGF(3.0, 2, -4.5), 1.0f);
    // Two-tailed: the sign of t does not matter.
    EXPECT_EQ(SIGT(-2.5, 7.3), SIGT(2.5, 7.3));
    // Infinite statistics give 0, huge ones a tiny probability, never a NaN.
    EXPECT_EQ(SIGCHI(std::numeric_limits<double>::infinity(), 4), 0.0f);
    // 3 * 1e308 and the square of 1e308 both exceed the range of a double, so a direct formula
    // could end in infinity over infinity. The true probabilities lie far below the smallest
    // float, hence exactly 0.
    EXPECT_EQ(SIGF(1e308, 3, 5), 0.0f);
    EXPECT_EQ(SIGT(1e308, 5), 0.0f);
}

}  // namespace
