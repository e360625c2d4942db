// ULS, GLS and ML solutions against independent fits (stats::factanal for
// ML; optim on the fit functions for ULS and GLS), frozen in
// ml_reference.h by reference.R.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "host/diag.h"
#include "host/messages.h"
#include "ml_harness.h"
#include "ml_reference.h"

namespace {

using namespace mltest;

struct Case {
    const char* name;
    i32 method;
    const double* R;
    std::size_t nR;
    int p, m;
    double ncases;
    const double* psi;
    const double* loadings;
    double F;         // the minimum of the fit function
    double statistic;  // factanal's chi-square (ML), else 0
};

const Case kCases[] = {
    {"H8 ML", ML, mlref::H8_R, std::size(mlref::H8_R), 8, 2, mlref::H8_N, mlref::H8_ML2_PSI,
     mlref::H8_ML2_L, mlref::H8_ML2_FIT[0], mlref::H8_ML2_FIT[1]},
    {"G6 ML", ML, mlref::G6_R, std::size(mlref::G6_R), 6, 2, mlref::G6_N, mlref::G6_ML2_PSI,
     mlref::G6_ML2_L, mlref::G6_ML2_FIT[0], mlref::G6_ML2_FIT[1]},
    {"H8 GLS", GLS, mlref::H8_R, std::size(mlref::H8_R), 8, 2, mlref::H8_N, mlref::H8_GLS2_PSI,
     mlref::H8_GLS2_L, mlref::H8_GLS2_F[0], 0.0},
    {"G6 GLS", GLS, mlref::G6_R, std::size(mlref::G6_R), 6, 2, mlref::G6_N, mlref::G6_GLS2_PSI,
     mlref::G6_GLS2_L, mlref::G6_GLS2_F[0], 0.0},
    {"H8 ULS", ULS, mlref::H8_R, std::size(mlref::H8_R), 8, 2, mlref::H8_N, mlref::H8_ULS2_PSI,
     mlref::H8_ULS2_L, mlref::H8_ULS2_F[0], 0.0},
    {"G6 ULS", ULS, mlref::G6_R, std::size(mlref::G6_R), 6, 2, mlref::G6_N, mlref::G6_ULS2_PSI,
     mlref::G6_ULS2_L, mlref::G6_ULS2_F[0], 0.0},
};

class Reference : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::clear_message_log();
    }
};

// Bartlett's multiplier of the minimum, with real divisions throughout.
double bartlett(const Case& c) {
    return c.ncases - 1.0 - (2.0 * c.p + 5.0) / 6.0 - 2.0 * c.m / 3.0;
}

TEST_P(Reference, TightCriterionMatchesTheIndependentFit) {
    const Case& c = GetParam();
    const Vec R(c.R, c.R + c.nR);
    const Result r = extract(c.method, R, c.p, c.m, 1e-8, 200, c.ncases);
    ASSERT_EQ(r.status, 0) << c.name;
    EXPECT_LE(r.crit, 1e-8);
    EXPECT_GT(r.iter, 2);
    for (int i = 0; i < c.p; ++i)
        EXPECT_NEAR(1.0 - r.comm[i], c.psi[i], 1e-7) << c.name << " uniqueness " << i + 1;
    expect_loadings(r.loadings, c.loadings, c.p, c.m, 1e-7);
    EXPECT_NEAR(r.F, c.F, 1e-11 + 1e-9 * c.F);

    if (c.method == ULS) {
        // The eigenvalues of R - Psi: the first m are the loadings' sums of
        // squares.
        for (int j = 0; j < c.m; ++j) {
            double ss = 0.0;
            for (int i = 0; i < c.p; ++i) ss += r.loadings[j * c.p + i] * r.loadings[j * c.p + i];
            EXPECT_NEAR(r.gamma[j], ss, 1e-12);
        }
        EXPECT_EQ(r.chisq, 0.0);
    } else {
        for (int j = 0; j < c.m; ++j) {
            double ss = 0.0;
            for (int i = 0; i < c.p; ++i) ss += c.loadings[j * c.p + i] * c.loadings[j * c.p + i];
            EXPECT_NEAR(r.gamma[j], ss, 1e-6) << "sum of squared loadings " << j + 1;
        }
        EXPECT_NEAR(r.chisq, bartlett(c) * r.F, 1e-12 * r.chisq);
        if (c.method == ML) {
            EXPECT_NEAR(r.chisq, c.statistic, 1e-8 * c.statistic);
        }
    }
    for (const auto& msg : quav::message_log()) EXPECT_NE(msg.number, 11382);
}

TEST_P(Reference, DefaultCriterionIsWithinItsTolerance) {
    const Case& c = GetParam();
    const Vec R(c.R, c.R + c.nR);
    const double econv = 0.001;
    const Result r = extract(c.method, R, c.p, c.m, econv, 25, c.ncases);
    ASSERT_EQ(r.status, 0) << c.name;
    EXPECT_LE(r.crit, econv);
    // A step of at most ECONVERGE in ln psi (or sqrt psi for ULS) moves psi
    // by at most about ECONVERGE (2 ECONVERGE for ULS).
    for (int i = 0; i < c.p; ++i)
        EXPECT_NEAR(1.0 - r.comm[i], c.psi[i], 2.0 * econv) << c.name << " uniqueness " << i + 1;
    expect_loadings(r.loadings, c.loadings, c.p, c.m, 2.0 * econv);
}

INSTANTIATE_TEST_SUITE_P(Fits, Reference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

}  // namespace
