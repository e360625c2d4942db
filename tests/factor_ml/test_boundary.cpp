// Solutions with a uniqueness on the boundary (Heywood cases): the
// uniquenesses, the loadings that belong to them, and the warning that a
// variable was held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "host/diag.h"
#include "host/messages.h"
#include "ml_harness.h"
#include "ml_reference.h"

namespace {

using namespace mltest;

class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::clear_message_log();
    }
    static int count_11382() {
        int n = 0;
        for (const auto& msg : quav::message_log())
            if (msg.number == 11382) {
                EXPECT_EQ(msg.cls, 1);
                EXPECT_EQ(msg.severity, 2);
                ++n;
            }
        return n;
    }
    // Row sums of squared loadings against 1 - psi (= the communalities):
    // at an ML solution diag(LL' + Psi) = diag(R), the boundary variable
    // included.
    static void expect_rows_reproduce_diagonal(const Result& r, int p, int m, double tol) {
        for (int i = 0; i < p; ++i) {
            double h = 0.0;
            for (int j = 0; j < m; ++j) h += r.loadings[j * p + i] * r.loadings[j * p + i];
            EXPECT_NEAR(h, r.comm[i], tol) << "variable " << i + 1;
        }
    }
};

// r12 r13 / r23 = 1.12: one factor cannot fit without psi_1 < 0.  At the
// boundary psi_1 = 0 the ML factor is variable 1 itself: loadings
// (1, r12, r13), uniquenesses (0, 1 - r12^2, 1 - r13^2).
TEST_F(Boundary, MlThreeVariablesByHand) {
    const Vec R{1.0, 0.8, 1.0, 0.7, 0.5, 1.0};
    for (const double econv : {1e-3, 1e-6}) {
        quav::clear_message_log();
        const Result r = extract(ML, R, 3, 1, econv, 25, 100.0);
        ASSERT_EQ(r.status, 0);
        EXPECT_LE(1.0 - r.comm[0], econv);
        EXPECT_NEAR(1.0 - r.comm[1], 0.36, 1e-6);
        EXPECT_NEAR(1.0 - r.comm[2], 0.51, 1e-6);
        const double L[] = {1.0, 0.8, 0.7};
        expect_loadings(r.loadings, L, 3, 1, 1e-6);
        expect_rows_reproduce_diagonal(r, 3, 1, 1e-9);
        EXPECT_EQ(count_11382(), 1);
    }
}

// Harman's eight variables with three factors: the second uniqueness goes
// to 0.  The others agree with optim on the ML function (which stops at
// psi_2 = 1.5e-7), the loadings with factanal's (psi_2 held at 1e-4 there)
// and, for the boundary variable's factor, with its correlations.
TEST_F(Boundary, MlHarmanThreeFactors) {
    const Vec R(std::begin(mlref::H8_R), std::end(mlref::H8_R));
    const Result r = extract(ML, R, 8, 3, 1e-6, 25, mlref::H8_N);
    ASSERT_EQ(r.status, 0);
    EXPECT_LE(1.0 - r.comm[1], 1e-6);
    for (int i = 0; i < 8; ++i) {
        if (i == 1) continue;
        EXPECT_NEAR(1.0 - r.comm[i], mlref::H8_ML3_OPTIM[i], 1e-6) << i + 1;
    }
    const double Foptim = mlref::H8_ML3_OPTIM[8];
    EXPECT_LE(r.F, Foptim + 1e-12);
    EXPECT_NEAR(r.F, Foptim, 1e-7);
    // factanal keeps psi_2 at 1e-4, which moves its loadings by up to 1e-3.
    expect_loadings(r.loadings, mlref::H8_ML3_L, 8, 3, 1e-3);
    expect_rows_reproduce_diagonal(r, 8, 3, 1e-6);
    // With psi_2 = 0 the boundary variable is a factor: its loadings are
    // the correlations with variable 2.
    Vec r2(8);
    for (int i = 1; i <= 8; ++i) r2[i - 1] = R[pk(i, 2)];
    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(r.loadings[j * 8 + 1]) > std::fabs(r.loadings[best * 8 + 1])) best = j;
    const Vec column(r.loadings.begin() + best * 8, r.loadings.begin() + best * 8 + 8);
    expect_loadings(column, r2.data(), 8, 1, 1e-6);
    EXPECT_EQ(count_11382(), 1);
}

// ULS on the same data: psi_2 stops at the boundary psi = ECONVERGE and the
// others minimise the function there (optim with that lower bound).
TEST_F(Boundary, UlsHarmanThreeFactorsStopsAtTheBoundary) {
    const Vec R(std::begin(mlref::H8_R), std::end(mlref::H8_R));
    const double econv = 0.001;
    const Result r = extract(ULS, R, 8, 3, econv, 25, mlref::H8_N);
    ASSERT_EQ(r.status, 0);
    EXPECT_LE(r.crit, econv);
    EXPECT_NEAR(1.0 - r.comm[1], econv, 1e-15);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(1.0 - r.comm[i], mlref::H8_ULS3_BOUNDED[i], 2e-5) << i + 1;
    EXPECT_NEAR(r.F, mlref::H8_ULS3_BOUNDED[8], 1e-9);
    EXPECT_EQ(count_11382(), 1);
}

// GLS: the boundary variable's loading is 1 as well.
TEST_F(Boundary, GlsThreeVariablesKeepsTheBoundaryFactor) {
    const Vec R{1.0, 0.8, 1.0, 0.7, 0.5, 1.0};
    const Result r = extract(GLS, R, 3, 1, 1e-6, 25, 100.0);
    ASSERT_EQ(r.status, 0);
    EXPECT_LE(1.0 - r.comm[0], 1e-6);
    EXPECT_NEAR(std::fabs(r.loadings[0]), 1.0, 1e-6);
    EXPECT_NEAR(r.gamma[0], r.loadings[0] * r.loadings[0] + r.loadings[1] * r.loadings[1] +
                                r.loadings[2] * r.loadings[2], 1e-12);
}

}  // namespace
