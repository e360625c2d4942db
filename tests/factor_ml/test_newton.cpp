// The Newton step: the solve, the held variables, the bounds and boundary,
// the switch between the exact and the approximate Hessian, the exact
// Hessian against finite differences of the gradient, and the fall-back
// from an exact Hessian that is not positive definite.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "host/blocks.h"
#include "host/diag.h"
#include "ml_harness.h"
#include "ml_reference.h"

namespace {

using namespace mltest;

using D = quav::View<double>;
using C = quav::View<const double>;
using StepFn = void (*)(i32, i32, D, D, C, C, C, double, double, D, D, D, D, D, D, D, quav::View<i32>, double,
                        double, bool&, i32&, i32&, bool&);

StepFn step_of(i32 method) { return method == ULS ? FACMLF3 : method == GLS ? FACMLF1 : FACMLF2; }

// What a step reads and changes.
struct State {
    int p, m;
    Vec A;
    Arrays a;
    bool cont = true, warn = false;
    i32 newton = 0, status = 0;
    State(int p_, int m_) : p(p_), m(m_), A(std::size_t(p_) * (p_ + 1) / 2, 0.0), a(p_) {}
};

// checked false: views as an unchecked run makes them.
void step(i32 method, State& s, double b, double econv = 0.001, double hess_threshold = 0.05,
          bool checked = true) {
    auto v = [checked](auto& x) {
        auto w = view(x);
        return decltype(w)(w.data(), w.size(), checked);
    };
    step_of(method)(s.p, s.m, v(s.a.omega), v(s.a.W), v(s.A), v(s.a.d), v(s.a.gamma), 0.1, econv, v(s.a.g),
                    v(s.a.x), v(s.a.xacc), v(s.a.a7), v(s.a.a8), v(s.a.a9), v(s.a.a10), v(s.a.a12),
                    hess_threshold, b, s.cont, s.newton, s.status, s.warn);
}

// Evaluates at x (always accepted) so that the state holds the eigenvalues,
// eigenvectors and gradient there; newton asks for all eigenvectors.
void evaluate(i32 method, State& s, const Vec& x, i32 newton) {
    s.a.x = x;
    double F = CMNMCH.MCHBIG;
    i32 st = 0;
    if (method == ULS)
        FACMLEV2(s.p, s.m, view(s.A), view(s.a.omega), view(s.a.W), view(s.a.d),
                 view(s.a.gamma), F, view(s.a.g), view(s.a.x), view(s.a.xacc), view(s.a.a7),
                 view(s.a.a8), view(s.a.a9), view(s.a.a10), view(s.a.a11), view(s.a.a14),
                 view(s.a.a17), view(s.a.a18), newton, 25, st);
    else
        FACMLEV1(s.p, s.m, view(s.A), view(s.a.omega), view(s.a.W), view(s.a.d),
                 view(s.a.gamma), F, method, view(s.a.g), view(s.a.x), view(s.a.xacc),
                 view(s.a.a7), view(s.a.a8), view(s.a.a9), view(s.a.a10), view(s.a.a11),
                 view(s.a.a14), view(s.a.a17), view(s.a.a18), newton, 25, st);
    ASSERT_EQ(st, 0);
    s.newton = newton;
}

Vec gradient(i32 method, const Vec& A, int p, int m, const Vec& x) {
    State s(p, m);
    s.A = A;
    evaluate(method, s, x, 0);
    return s.a.g;
}

class Newton : public ::testing::Test {
protected:
    void SetUp() override { quav::set_diag_mode(quav::DiagMode::Throw); }
};

TEST_F(Newton, SolveTable) {
    i32 st = -1;
    FACMLINV(0, D(), D(), 5e-13, st);
    EXPECT_EQ(st, 1);

    Vec h{4.0}, g{2.0};
    FACMLINV(1, view(h), view(g), 5e-13, st);
    EXPECT_EQ(st, 0);
    EXPECT_DOUBLE_EQ(g[0], 0.5);
    h = {0.0};
    g = {2.0};
    FACMLINV(1, view(h), view(g), 5e-13, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(g[0], 0.0);

    // H s = g with s = (1, -1, 2).
    h = {4.0, 2.0, 5.0, 0.0, 1.0, 3.0};
    g = {2.0, -1.0, 5.0};
    FACMLINV(3, view(h), view(g), 5e-13, st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(g[0], 1.0, 1e-14);
    EXPECT_NEAR(g[1], -1.0, 1e-14);
    EXPECT_NEAR(g[2], 2.0, 1e-14);

    // v v' with v = (1, 2, 3): two pivots dropped, g left alone.
    h = {1.0, 2.0, 4.0, 3.0, 6.0, 9.0};
    g = {1.0, 1.0, 1.0};
    FACMLINV(3, view(h), view(g), 5e-13, st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(g, (Vec{1.0, 1.0, 1.0}));
}

// Eigenvectors the unit vectors (p = 3, m = 1): the approximate Hessian is
// diag(1, 1, 0) for ML and diag(4 x1^2, 4 x2^2, 0) for ULS, the exact ML
// one diag(1 - g1, 1 - g2, -g3); variable 3 is always held with a zero
// diagonal, so it does not move.
struct StepCase {
    const char* name;
    i32 method;
    i32 newton_in;
    Vec x, g;
    Vec x_out, s_out;
    i32 newton_out;
    bool cont_out;
};

const double kB_ML = std::log(0.001);
const double kB_ULS = std::sqrt(0.001);

const StepCase kSteps[] = {
    {"small steps ask for the exact Hessian", ML, 0, {-1, -1, -1}, {0.05, 0.002, 0.3},
     {-1.05, -1.002, -1}, {0.05, 0.002, 0}, 1, true},
    {"a large step keeps the approximate Hessian", ML, 0, {-1, -1, -1}, {0.5, 0.002, 0},
     {-1.5, -1.002, -1}, {0.5, 0.002, 0}, 0, true},
    {"steps within ECONVERGE converge", ML, 0, {-1, -1, -1}, {0.0005, -0.0009, 0},
     {-1.0005, -0.9991, -1}, {0.0005, -0.0009, 0}, 0, false},
    {"a boundary variable's step is not looked at", ML, 0, {-7, -1, -1}, {0.5, 0.0005, 0},
     {-7.5, -1.0005, -1}, {0.5, 0.0005, 0}, 0, false},
    {"ln psi is kept at or below -2e-6", ML, 0, {-1, -1e-6, -1}, {0.0005, -0.01, 0},
     {-1.0005, -2e-6, -1}, {0.0005, -0.01, 0}, 1, true},
    {"ln psi is kept at or above -27.631", ML, 0, {-27, -1, -1}, {5, 0.0005, 0},
     {-27.631, -1.0005, -1}, {5, 0.0005, 0}, 0, false},
    {"exact Hessian, a large step switches back", ML, 1, {-1, -1, -1}, {0.5, 0.002, 0},
     {-2, -1 - 0.002 / 0.998, -1}, {1, 0.002 / 0.998, 0}, 0, true},
    {"exact Hessian, small steps keep it", ML, 1, {-1, -1, -1}, {0.05, 0.002, 0},
     {-1 - 0.05 / 0.95, -1 - 0.002 / 0.998, -1}, {0.05 / 0.95, 0.002 / 0.998, 0}, 1, true},
    {"ULS step past 0 goes to the boundary", ULS, 0, {0.5, 0.5, 0.5}, {0.6, 0.05, 0},
     {kB_ULS, 0.45, 0.5}, {0.6, 0.05, 0}, 1, true},
    {"ULS earlier large step: a later small x stays", ULS, 0, {0.5, 0.5, 0.5}, {0.3, 0.49, 0},
     {0.2, 0.01, 0.5}, {0.3, 0.49, 0}, 0, true},
    {"ULS earlier large step: a later x past 0 still goes to b", ULS, 0, {0.5, 0.5, 0.5},
     {0.3, 0.6, 0}, {0.2, kB_ULS, 0.5}, {0.3, 0.6, 0}, 0, true},
    {"ULS held variable: own gradient over own diagonal", ULS, 0, {0.1, 0.5, 0.5},
     {0.002, 0.0005, 0}, {0.05, 0.4995, 0.5}, {0.05, 0.0005, 0}, 1, true},
};

TEST_F(Newton, StepRules) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        State s(3, 1);
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) s.a.omega[(j - 1) * 3 + i - 1] = i == j ? 1.0 : 0.0;
        s.a.gamma = {2.0, 1.5, 0.5};
        s.a.x = c.x;
        s.a.g = c.g;
        for (int i = 0; i < 3; ++i)
            s.a.d[i] = c.method == ULS ? c.x[i] * c.x[i] : std::exp(c.x[i] / 2);
        s.newton = c.newton_in;
        step(c.method, s, c.method == ULS ? kB_ULS : kB_ML);
        EXPECT_EQ(s.status, 0);
        EXPECT_TRUE(s.warn);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.a.g[i], c.s_out[i], 1e-15) << "step " << i + 1;
            EXPECT_NEAR(s.a.x[i], c.x_out[i], 1e-15) << "x " << i + 1;
        }
        EXPECT_EQ(s.newton, c.newton_out);
        EXPECT_EQ(s.cont, c.cont_out);
    }
}

// A diagonal equal to the threshold holds the variable; the list keeps its
// position, diagonal and gradient.  (m = 0: all eigenvectors residual, the
// approximate Hessian the identity.)
TEST_F(Newton, HoldThresholdIsInclusive) {
    for (const double threshold : {1.0, 0.999999}) {
        State s(2, 0);
        s.a.omega = {1.0, 0.0, 0.0, 1.0};
        s.a.gamma = {1.5, 0.5};
        s.a.x = {-1.0, -1.0};
        s.a.g = {0.02, -0.03};
        s.a.d = {std::exp(-0.5), std::exp(-0.5)};
        step(ML, s, kB_ML, 0.001, threshold);
        EXPECT_EQ(s.warn, threshold == 1.0);
        if (threshold == 1.0) {
            EXPECT_EQ(s.a.a12[0], 1);
            EXPECT_EQ(s.a.a12[1], 2);
            EXPECT_EQ(s.a.a8[0], 1.0);
            EXPECT_EQ(s.a.a9[1], -0.03);
        }
        EXPECT_NEAR(s.a.g[0], 0.02, 1e-15);
        EXPECT_NEAR(s.a.g[1], -0.03, 1e-15);
    }
}

// A checked run builds the Hessians through views, an unchecked one through
// plain pointers: the same step to the bit, exact and approximate, with and
// without held variables.
TEST_F(Newton, CheckedAndUncheckedViewsGiveTheSameStep) {
    const Vec R(std::begin(mlref::H8_R), std::end(mlref::H8_R));
    const int p = 8, m = 2;
    const double* psi[] = {nullptr, mlref::H8_ULS2_PSI, mlref::H8_GLS2_PSI, mlref::H8_ML2_PSI};
    for (const i32 method : {ULS, GLS, ML})
        for (const i32 newton : {0, m})
            for (const double hess_threshold : {0.05, 0.5}) {
                SCOPED_TRACE(testing::Message() << method << " " << newton << " " << hess_threshold);
                Vec x(p);
                for (int i = 0; i < p; ++i) {
                    const double wiggle = 0.04 * ((i % 3) - 1);
                    x[i] = method == ULS ? std::sqrt(psi[method][i]) + wiggle : std::log(psi[method][i]) + wiggle;
                }
                State c(p, m);
                c.A = fit_matrix(method, R, p);
                evaluate(method, c, x, newton);
                State u = c;
                const double b = method == ULS ? kB_ULS : kB_ML;
                step(method, c, b, 0.001, hess_threshold, true);
                step(method, u, b, 0.001, hess_threshold, false);
                EXPECT_EQ(c.a.x, u.a.x);
                EXPECT_EQ(c.a.g, u.a.g);
                EXPECT_EQ(c.a.W, u.a.W);
                EXPECT_EQ(c.a.a8, u.a.a8);
                EXPECT_EQ(c.a.a12, u.a.a12);
                EXPECT_EQ(c.newton, u.newton);
                EXPECT_EQ(c.cont, u.cont);
                EXPECT_EQ(c.status, u.status);
                EXPECT_EQ(c.warn, u.warn);
                if (hess_threshold > 0.1) {
                    EXPECT_TRUE(c.warn) << "no variable held";
                }
            }
}

// Near the minimum the exact Hessian is positive definite, so its step
// equals the Newton step of a Hessian by central differences of the
// gradient.
TEST_F(Newton, ExactHessianStepMatchesFiniteDifferences) {
    const Vec R(std::begin(mlref::H8_R), std::end(mlref::H8_R));
    const int p = 8, m = 2;
    const double* psi[] = {nullptr, mlref::H8_ULS2_PSI, mlref::H8_GLS2_PSI, mlref::H8_ML2_PSI};
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        const Vec A = fit_matrix(method, R, p);
        Vec x(p);
        for (int i = 0; i < p; ++i) {
            const double wiggle = 0.04 * ((i % 3) - 1);
            x[i] = method == ULS ? std::sqrt(psi[method][i]) + wiggle : std::log(psi[method][i]) + wiggle;
        }
        State s(p, m);
        s.A = A;
        evaluate(method, s, x, m);
        const Vec g = s.a.g;
        const double b = method == ULS ? kB_ULS : kB_ML;
        step(method, s, b);
        ASSERT_EQ(s.status, 0);
        EXPECT_FALSE(s.warn);

        const double h = 1e-5;
        Vec H(std::size_t(p) * (p + 1) / 2);
        std::vector<Vec> col(p);
        for (int i = 0; i < p; ++i) {
            Vec xp = x, xm = x;
            xp[i] += h;
            xm[i] -= h;
            const Vec gp = gradient(method, A, p, m, xp), gm = gradient(method, A, p, m, xm);
            col[i].resize(p);
            for (int l = 0; l < p; ++l) col[i][l] = (gp[l] - gm[l]) / (2 * h);
        }
        for (int i = 1; i <= p; ++i)
            for (int l = 1; l <= i; ++l) H[pk(i, l)] = 0.5 * (col[i - 1][l - 1] + col[l - 1][i - 1]);
        Vec sfd = g;
        i32 st = -1;
        FACMLINV(p, view(H), view(sfd), 5e-13, st);
        ASSERT_EQ(st, 0);
        for (int i = 0; i < p; ++i) EXPECT_NEAR(s.a.g[i], sfd[i], 1e-6) << "variable " << i + 1;
    }
}

// Far from the minimum (ML, Harman's data, the start moved by the offsets
// below) the exact Hessian is indefinite although every diagonal exceeds the
// threshold.  The step falls back to the approximate Hessian with the
// gradient intact, so it is the step that the approximate Hessian gives.
TEST_F(Newton, FallBackFromAnIndefiniteExactHessianUsesTheGradient) {
    const Vec R(std::begin(mlref::H8_R), std::end(mlref::H8_R));
    const int p = 8, m = 2;
    const Vec A = fit_matrix(ML, R, p);
    const double offset[] = {1.3, 0.2, 0.8, 0.6, -1.0, -0.3, -0.9, 0.7};
    Vec x(p);
    for (int i = 1; i <= p; ++i)
        x[i - 1] = std::log((1.0 - m / (2.0 * p)) / A[pk(i, i)]) + offset[i - 1];

    State exact(p, m);
    exact.A = A;
    evaluate(ML, exact, x, m);
    const Vec g = exact.a.g;
    State approx = exact;
    approx.newton = 0;

    step(ML, exact, kB_ML);
    step(ML, approx, kB_ML);
    ASSERT_EQ(exact.status, 0);
    ASSERT_EQ(approx.status, 0);
    // The exact Hessian was built (array 10 holds the ratios of the last
    // residual eigenvalue from q + 1 on)...
    const int q = p - m;
    const double* gam = exact.a.gamma.data();
    for (int k = q + 1; k <= p; ++k)
        EXPECT_DOUBLE_EQ(exact.a.a10[k - 1],
                         (gam[q - 1] + gam[k - 1] - 2.0) / (gam[q - 1] - gam[k - 1]));
    // ...and the step is the approximate one, from the saved gradient.
    EXPECT_EQ(exact.a.a7, g);
    EXPECT_EQ(exact.a.g, approx.a.g);
    EXPECT_EQ(exact.a.x, approx.a.x);
    EXPECT_EQ(exact.newton, approx.newton);
    EXPECT_EQ(exact.cont, approx.cont);
}

// An approximate Hessian that cannot be factored (p = 3, m = 2: one residual
// eigenvector, a Hessian of rank 1) gives status 4 and leaves x alone.
TEST_F(Newton, UnsolvableSystemGivesStatus4) {
    const Vec R{1.0, 0.5, 1.0, 0.5, 0.5, 1.0};
    for (const i32 method : {ULS, GLS, ML}) {
        SCOPED_TRACE(method);
        State s(3, 2);
        s.A = fit_matrix(method, R, 3);
        const Vec x = method == ULS ? Vec{0.8, 0.8, 0.8} : Vec{-0.5, -0.5, -0.5};
        evaluate(method, s, x, 0);
        step(method, s, method == ULS ? kB_ULS : kB_ML);
        EXPECT_EQ(s.status, 4);
        EXPECT_EQ(s.a.x, x);
    }
}

}  // namespace
