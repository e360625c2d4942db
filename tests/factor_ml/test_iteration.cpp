// The iteration driver and the evaluators: start values, the iteration
// limit (also when the last permitted step converges), step halving and its
// limit, the status of an unsolvable step, the odometer; and the final
// solution's special cases.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "ml_harness.h"
#include "ml_reference.h"

namespace {

using namespace mltest;

class Iteration : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::clear_message_log();
    }
    void TearDown() override { quav::set_progress_stream(nullptr); }
};

const Vec kH8(std::begin(mlref::H8_R), std::end(mlref::H8_R));

// With ITERATE 1 the only evaluation is at the start, which is accepted: the
// accepted point is the start.  psi_i = (1 - m/2p) / a_ii, a_ii the
// diagonal of the matrix the fit uses; 0.6 for x when a_ii is 0.
TEST_F(Iteration, StartValues) {
    const int p = 8, m = 2;
    const double s = 1.0 - 2.0 / 16.0;
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        const Result r = extract(method, kH8, p, m, 0.001, 1, mlref::H8_N);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.iter, 1);
        EXPECT_GE(r.crit, 0.0);
        const Vec A = fit_matrix(method, kH8, p);
        for (int i = 1; i <= p; ++i) {
            const double psi = s / A[pk(i, i)];
            EXPECT_DOUBLE_EQ(r.start[i - 1], method == ULS ? std::sqrt(psi) : std::log(psi));
        }
    }
    // A zero diagonal element (here of a made-up matrix) starts at 0.6.
    const Vec A{0.0, 0.1, 1.5, 0.0, 0.2, 1.4};
    for (const i32 method : {ULS, GLS, ML}) {
        Arrays a(3);
        double F = 0.0, crit = 0.0;
        i32 iter = 0, status = -1;
        FACMLITR(workspace(), method, 3, 1, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), F,
                 view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8), view(a.a9), view(a.a12), view(a.a10),
                 view(a.a11), view(a.a14), view(a.a17), view(a.a18), 1, iter, 0.001, crit, status);
        EXPECT_EQ(a.xacc[0], 0.6) << method;
        const double psi2 = (1.0 - 1.0 / 6.0) / 1.5;
        EXPECT_DOUBLE_EQ(a.xacc[1], method == ULS ? std::sqrt(psi2) : std::log(psi2));
    }
}

// A step that converges is followed by one more evaluation, so a run that
// converges in K passes took K - 1 steps.  With ITERATE = K - 1 the
// converging step is the last permitted one and the status is 1, the
// solution that of the last evaluation (before that step).
TEST_F(Iteration, ConvergingInTheLastPermittedPassGivesStatus1) {
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        const Result full = extract(method, kH8, 8, 2, 0.001, 25, mlref::H8_N);
        ASSERT_EQ(full.status, 0);
        const int K = full.iter;
        ASSERT_GE(K, 3);

        const Result exact = extract(method, kH8, 8, 2, 0.001, K, mlref::H8_N);
        EXPECT_EQ(exact.status, 0);
        EXPECT_EQ(exact.iter, K);
        EXPECT_EQ(exact.comm, full.comm);

        const Result last = extract(method, kH8, 8, 2, 0.001, K - 1, mlref::H8_N);
        EXPECT_EQ(last.status, 1);
        EXPECT_EQ(last.iter, K - 1);
        EXPECT_LE(last.crit, 0.001);  // the converging step's size
        // Status 1 keeps its results: those of pass K - 1, near the solution.
        ASSERT_EQ(last.comm.size(), 8u);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(last.comm[i], full.comm[i], 0.01);
        EXPECT_GE(last.F, full.F);
    }
}

// Every evaluation refused: 25 halvings toward the accepted point, the
// 26th refusal gives status 2 with x at its last halved value.  F cannot be
// negative for any method, so F_prev = -1 refuses every point.
TEST_F(Iteration, HalvingLimit) {
    const int p = 3;
    const Vec R{1.0, 0.4, 1.0, 0.3, 0.2, 1.0};
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        const Vec A = fit_matrix(method, R, p);
        Arrays a(p);
        a.x = {-1.0, -1.0, -1.0};
        a.xacc = {0.0, 0.0, 0.0};
        double F = -1.0;
        i32 status = 0;
        if (method == ULS) {
            a.x = {1.0, 1.0, 1.0};
            a.xacc = {0.5, 0.5, 0.5};
            FACMLEV2(p, 1, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), F,
                     view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8),
                     view(a.a9), view(a.a10), view(a.a11), view(a.a14), view(a.a17),
                     view(a.a18), 0, 25, status);
        } else {
            FACMLEV1(p, 1, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), F,
                     method, view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8),
                     view(a.a9), view(a.a10), view(a.a11), view(a.a14), view(a.a17),
                     view(a.a18), 0, 25, status);
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(F, -1.0);
        const double expect = method == ULS ? 0.5 + std::ldexp(0.5, -25) : -std::ldexp(1.0, -25);
        for (int i = 0; i < p; ++i) EXPECT_DOUBLE_EQ(a.x[i], expect);
    }
}

// A point whose function is higher is halved back until it is not.  From
// A near the minimum M, the point A + 12 (M - A) is halved to A + 6 (M - A)
// and A + 3 (M - A) (both higher than A, the function being nearly
// quadratic there) and accepted at A + 1.5 (M - A).
TEST_F(Iteration, HalvingAcceptsTheFirstPointThatDoesNotRise) {
    const Vec A = fit_matrix(ML, kH8, 8);
    Arrays a(8);
    Vec M(8), P(8), x0(8);
    for (int i = 0; i < 8; ++i) {
        M[i] = std::log(mlref::H8_ML2_PSI[i]);
        P[i] = M[i] + 0.01 * ((i % 3) - 1);
        x0[i] = P[i] + 12.0 * (M[i] - P[i]);
    }
    double F = CMNMCH.MCHBIG;
    i32 status = 0;
    auto eval = [&] {
        FACMLEV1(8, 2, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), F, ML,
                 view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8), view(a.a9),
                 view(a.a10), view(a.a11), view(a.a14), view(a.a17), view(a.a18), 0, 25,
                 status);
    };
    a.x = P;
    eval();
    ASSERT_EQ(status, 0);
    const double FP = F;
    a.x = x0;
    eval();
    EXPECT_EQ(status, 0);
    EXPECT_LT(F, FP);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(a.x[i], P[i] + 1.5 * (M[i] - P[i]), 1e-15);
    EXPECT_EQ(a.xacc, a.x);
}

// A residual eigenvalue that is not positive leaves the ML function
// undefined: the point is refused (here every point, as -A is negative
// definite).
TEST_F(Iteration, MlRefusesANonPositiveResidualEigenvalue) {
    const Vec A{-1.0, 0.0, -1.0};
    Arrays a(2);
    a.x = {-1.0, -1.0};
    a.xacc = {-0.5, -0.5};
    double F = CMNMCH.MCHBIG;
    i32 status = 0;
    FACMLEV1(2, 1, view(A), view(a.omega), view(a.W), view(a.d), view(a.gamma), F, ML,
             view(a.g), view(a.x), view(a.xacc), view(a.a7), view(a.a8), view(a.a9),
             view(a.a10), view(a.a11), view(a.a14), view(a.a17), view(a.a18), 0, 25, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(F, CMNMCH.MCHBIG);
}

// More factors than the Hessian can carry: status 4 from the driver, x left
// at the last accepted point, the odometer shown and cleared.
TEST_F(Iteration, UnsolvableStepStopsWithStatus4AndClearsTheOdometer) {
    const Vec R{1.0, 0.5, 1.0, 0.5, 0.5, 1.0};
    const char* caption[] = {"", "ULS Iter 1", "GLS Iter 1", "ML Iter 1"};
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        std::ostringstream progress;
        quav::set_progress_stream(&progress);
        Arrays a(3);
        const Result r = extract(method, R, 3, 2, 0.001, 25, 100.0, &a);
        quav::set_progress_stream(nullptr);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(a.x, a.xacc);
        const std::string out = progress.str();
        EXPECT_EQ(out.rfind(std::string("\r") + caption[method], 0), 0u) << out;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\r');
        EXPECT_EQ(out.find_first_not_of(" \r", out.rfind("Iter") + 6), std::string::npos);
    }
}

TEST_F(Iteration, OdometerIsClearedAfterConvergence) {
    std::ostringstream progress;
    quav::set_progress_stream(&progress);
    const Result r = extract(ML, kH8, 8, 2, 0.001, 25, mlref::H8_N);
    quav::set_progress_stream(nullptr);
    ASSERT_EQ(r.status, 0);
    const std::string out = progress.str();
    EXPECT_EQ(out.rfind("\rML Iter 1", 0), 0u);
    EXPECT_EQ(out.back(), '\r');
    EXPECT_TRUE(quav::message_log().empty());
}

// ULS: a negative eigenvalue among the first m of R - Psi gives a column of
// zero loadings; a uniqueness above 1 gives a negative communality.
TEST_F(Iteration, UlsFinalSolutionWithNegativeEigenvalues) {
    const Vec I3{1.0, 0.0, 1.0, 0.0, 0.0, 1.0};
    Arrays a(3);
    a.d = {0.5, 1.5, 1.25};  // psi: R - Psi = diag(0.5, -0.5, -0.25)
    double chisq = -1.0;
    i32 status = 1;
    FACMLFIN(ULS, 3, 2, view(I3), view(a.omega), view(a.W), view(a.d), view(a.gamma), 0.1, view(a.g),
             view(a.xacc), view(a.a8), view(a.a9), view(a.a10), view(a.a11), view(a.a14), view(a.a17),
             view(a.a18), 100.0, chisq, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(chisq, 0.0);
    EXPECT_DOUBLE_EQ(a.gamma[0], 0.5);
    EXPECT_DOUBLE_EQ(a.gamma[1], -0.25);
    EXPECT_NEAR(std::fabs(a.omega[0]), std::sqrt(0.5), 1e-15);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(a.omega[i], 0.0);
    EXPECT_DOUBLE_EQ(a.d[0], 0.5);
    EXPECT_DOUBLE_EQ(a.d[1], -0.5);
    EXPECT_DOUBLE_EQ(a.d[2], -0.25);
}

// GLS and ML: with A = I and psi = 1/2 every eigenvalue of Psi^1/2 A Psi^1/2
// is 1/2, so each loading column has sum of squares psi (1/gamma - 1) = 1/2;
// the chi-square is (N - 1 - (2p + 5)/6 - 2m/3) F_min in real arithmetic
// (p = 8, m = 2, N = 305: 299.1666..., where integer division would give 300).
TEST_F(Iteration, GlsMlFinalSolutionAndChiSquare) {
    Vec I8(36, 0.0);
    for (int i = 1; i <= 8; ++i) I8[pk(i, i)] = 1.0;
    for (const i32 method : {GLS, ML}) {
        Arrays a(8);
        for (double& v : a.d) v = std::sqrt(0.5);
        double chisq = -1.0;
        i32 status = 0;
        FACMLFIN(method, 8, 2, view(I8), view(a.omega), view(a.W), view(a.d), view(a.gamma), 0.25, view(a.g),
                 view(a.xacc), view(a.a8), view(a.a9), view(a.a10), view(a.a11), view(a.a14), view(a.a17),
                 view(a.a18), 305.0, chisq, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(chisq, (305.0 - 1.0 - 21.0 / 6.0 - 4.0 / 3.0) * 0.25, 1e-12);
        EXPECT_NEAR(chisq, 74.7916666666666, 1e-9);
        EXPECT_NEAR(a.gamma[0], 0.5, 1e-14);
        EXPECT_NEAR(a.gamma[1], 0.5, 1e-14);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(a.d[i], 0.5, 1e-15);
    }
}

}  // namespace
