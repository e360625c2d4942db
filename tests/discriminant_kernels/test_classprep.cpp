// The kernels of the separate-groups preparation apart from their printer:
// a group's covariance matrix of the functions from its cross products, the
// rank, log determinant and inverse over the kept functions, and the pooled
// matrix of the full-rank groups, against hand computation and the identity
// F F^-1 = I.  Every array is a checked view: an element outside it fails
// the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "discriminant/classprep.h"
#include "host/diag.h"
#include "host/workspace.h"
#include "tests/common/checked_view.h"

namespace {

using dsc::FunctionMatrix;
using quavtest::checked_view;

// Views outside their elements fail the tests below.
struct DiagnosticsFail {
    quav::DiagMode saved = quav::diag_mode();
    DiagnosticsFail() { quav::set_diag_mode(quav::DiagMode::Throw); }
    ~DiagnosticsFail() { quav::set_diag_mode(saved); }
};

FunctionMatrix upper(std::int32_t k, const std::vector<double>& full) {
    FunctionMatrix F(k);
    for (int t = 1; t <= k; ++t)
        for (int b = 1; b <= t; ++b) F(b, t) = full[static_cast<std::size_t>((t - 1) * k + b - 1)];
    return F;
}

double packed(const std::vector<double>& inv, int i, int l) {
    if (l > i) std::swap(i, l);
    return inv[static_cast<std::size_t>(i * (i - 1) / 2 + l - 1)];
}

TEST(DscClassPrep, CovarianceOfOneFunctionFromTheCrossProducts) {
    DiagnosticsFail fail;
    // One variable with values 1, 2, 3, 6: sums of squares 50, sum 12, weight
    // 4; its deviations' sum of squares 14, the function 0.5 x.
    const double blk[] = {50.0, 12.0, 4.0};
    const std::int32_t anavars[] = {1};
    const double zv[] = {0.5};
    std::vector<double> Q(1);
    FunctionMatrix F(1);
    dsc::function_covariance(checked_view(blk), checked_view(anavars), checked_view(zv), 1, 1, 1, 4.0, Q, F);
    EXPECT_DOUBLE_EQ(F(1, 1), 0.25 * 14.0 / 3.0);
}

TEST(DscClassPrep, CovarianceOfTwoFunctionsOfOneEnteredVariableOfTwo) {
    DiagnosticsFail fail;
    // Variables x = 1, 2, 3, 6 and y = 2, 0, 1, 1; only y is entered.  The
    // packed block: x'x 50, x'y 11, y'y 6, the sums 12 and 4, the weight 4.
    // y's deviations' sum of squares is 6 - 16/4 = 2; the functions are 3 y
    // and -y, so F = [9 -3; -3 1] * 2/3.
    const double blk[] = {50.0, 11.0, 6.0, 12.0, 4.0, 4.0};
    const std::int32_t anavars[] = {2};
    const double zv[] = {3.0, -1.0};
    std::vector<double> Q(1);
    FunctionMatrix F(2);
    dsc::function_covariance(checked_view(blk), checked_view(anavars), checked_view(zv), 1, 1, 3, 4.0, Q, F);
    EXPECT_DOUBLE_EQ(F(1, 1), 6.0);
    EXPECT_DOUBLE_EQ(F(1, 2), -2.0);
    EXPECT_DOUBLE_EQ(F(2, 2), 2.0 / 3.0);
}

TEST(DscClassPrep, AnInverseShorterThanThePackedMatrixIsCaught) {
    DiagnosticsFail fail;
    Workspace ws(1 << 16);
    const FunctionMatrix F = upper(2, {4, 2, 2, 5});
    std::vector<double> inv(2), d(2);
    double hl = 0.0;
    EXPECT_THROW(dsc::invert_function_covariance(F, hl, checked_view(inv), d, ws), quav::HostDiagnostic);
}

TEST(DscClassPrep, RankLogDeterminantAndInverse) {
    DiagnosticsFail fail;
    Workspace ws(1 << 16);
    struct Case {
        std::vector<double> full;
        std::int32_t rank;
        double hl;                  // half the log determinant over the kept functions
        std::vector<int> dropped;   // functions with a zero row of the inverse
    } cases[] = {
        {{4, 2, 0, 2, 5, 1, 0, 1, 3}, 3, 0.5 * std::log(44.0), {}},
        // Function 2 is twice function 1: dropped, the rest as if alone.
        {{1, 2, 0, 2, 4, 0, 0, 0, 9}, 2, std::log(3.0), {2}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0.0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const FunctionMatrix F = upper(3, c.full);
        std::vector<double> inv(6, -1.0), d(3);
        double hl = -1.0;
        EXPECT_EQ(dsc::invert_function_covariance(F, hl, checked_view(inv), d, ws), c.rank);
        EXPECT_NEAR(hl, c.hl, 1e-14);
        std::vector<bool> kept(3, true);
        for (int i : c.dropped) kept[static_cast<std::size_t>(i - 1)] = false;
        // Over the kept functions the inverse times F is the identity; the
        // dropped rows and columns are zero.
        for (int i = 1; i <= 3; ++i)
            for (int l = 1; l <= 3; ++l) {
                if (!kept[i - 1] || !kept[l - 1]) {
                    EXPECT_EQ(packed(inv, i, l), 0.0);
                    continue;
                }
                double s = 0.0;
                for (int m = 1; m <= 3; ++m)
                    if (kept[m - 1]) s += packed(inv, i, m) * c.full[static_cast<std::size_t>((l - 1) * 3 + m - 1)];
                EXPECT_NEAR(s, i == l ? 1.0 : 0.0, 1e-13);
            }
    }
}

TEST(DscClassPrep, PooledMatrixOfTheFullRankGroups) {
    Workspace ws(1 << 16);
    dsc::EqualitySums e;
    e.Sn = 10.0;
    e.A.assign(3, 0.0);
    // No singular group of rank above 0: the pooled matrix is (N - g) I.
    double lp = 0.0;
    ASSERT_TRUE(dsc::full_rank_pooled_log_det(e, 20.0, 3, 2, lp, ws));
    EXPECT_NEAR(lp, 2.0 * std::log(17.0 / 10.0), 1e-14);
    // The singular groups take all of it: not positive definite.
    e.A = {17.0, 0.0, 17.0};
    EXPECT_FALSE(dsc::full_rank_pooled_log_det(e, 20.0, 3, 2, lp, ws));
}

}  // namespace
