// Principal-axis, alpha and image factoring against independent
// implementations with the same start and stop rule (reference.R), the
// identities their results must satisfy, and every way the iterations end.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "extraction.h"
#include "host/runtime.h"
#include "reference_values.h"

namespace {

using fiter::Extraction;
using fiter::Vec;

// Binding the array by reference keeps its length N in the type, so the whole table is copied. A
// plain pointer would not match.
template <std::size_t N>
Vec vec(const double (&a)[N]) {
    return Vec(std::begin(a), std::end(a));
}

// Correlation matrices are packed lower triangles stored by rows: element (i, j), j <= i, sits at
// i(i-1)/2 + j - 1. Eight variables take 36 elements, and index 3 is r31.
const Vec kR8 = vec(ref::R8);
const Vec kSMC8 = vec(ref::SMC8);

// The Heywood fixture: one factor fits exactly with l1^2 = 1.28.
const Vec kHeywood = {1, 0.8, 1, 0.8, 0.5, 1};
// det R = 0.11; the cofactors of the diagonal are 0.75, 0.36, 0.36.
const Vec kHeywoodSMC = {1 - 0.11 / 0.75, 1 - 0.11 / 0.36, 1 - 0.11 / 0.36};

// A singular matrix: x3 = (x1 + x2)/sqrt(2), r12 = 0; the start is each
// row's largest absolute correlation.
const double kC3 = 1 / std::sqrt(2.0);
// Packed as r11, r21, r22, r31, r32, r33. kC3 has to be defined above, because objects at
// namespace scope in one file are initialised in order of definition.
const Vec kSingular = {1, 0, 1, kC3, kC3, 1};
// A singular matrix has no inverse, so the start 1 - 1/r^ii of the other fixtures does not exist
// here.
const Vec kSingularStart = {kC3, kC3, kC3};

// Row sums of squared loadings of the first F factors.
Vec row_ss(const Extraction& x) {
    Vec h(x.m, 0.0);
    // v() counts from 1 and h from 0. V holds m columns, but only the first F are loadings, so the
    // sum stops at F.
    for (int i = 1; i <= x.m; ++i)
        for (int j = 1; j <= x.F; ++j) h[i - 1] += x.v(i, j) * x.v(i, j);
    return h;
}

// Progress display: what the routine showed, and whether it was cleared.
struct Progress {
    std::ostringstream out;
    // shown: put something on display first, so that a clear must write.
    explicit Progress(bool shown) {
        // The stream goes in before the ODOMTR calls, so that what they write lands in out.
        quav::set_progress_stream(&out);
        ODOMTR(" ", 1, -1);
        if (shown) ODOMTR("before", 6, 99);
    }
    // out dies with this object, so the global stream pointer must be reset or later progress
    // output would write to a dead stream.
    ~Progress() { quav::set_progress_stream(nullptr); }
    bool cleared() const {
        const std::string s = out.str();
        // Finds the carriage return before the final one. In "abc\r   \r" (8 characters) the
        // search starts at index 6 and finds index 3; the first non-blank after it is index 7, the
        // last character, so the line counts as cleared. For fewer than two characters the
        // subtraction wraps round and the whole string is searched, which does no harm because the
        // size check then gives false.
        const auto cr = s.find_last_of('\r', s.size() - 2);
        return s.size() >= 2 && s.back() == '\r' && cr != std::string::npos &&
               s.find_first_not_of(' ', cr + 1) == s.size() - 1;
    }
};

// ---------------------------------------------------------------------------
// Principal-axis factoring

TEST(Paf, MatchesIndependentIterationOnHarman8) {
    Extraction x(kR8, kSMC8, 2);
    x.paf(0.001, 25);
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(x.iter, 9);
    EXPECT_NEAR(x.conv, ref::PAF_CONV, 1e-12);
    EXPECT_LT(fiter::max_abs_diff(x.H, ref::PAF_H, 8), 1e-12);
    // An eigenvector's sign is arbitrary, so the comparison uses loadings(), which fixes each
    // column's sign by its sum, and not V itself.
    EXPECT_LT(fiter::max_abs_diff(x.loadings(), ref::PAF_L, 16), 1e-10);
    EXPECT_LT(fiter::max_abs_diff(x.EV, ref::PAF_EV, 8), 1e-12) << "eigenvalues of the last reduced matrix";
    EXPECT_LT(fiter::max_abs_diff(row_ss(x), x.H.data(), 8), 1e-14);
}

TEST(Paf, TightCriterionReachesTheFixedPoint) {
    Extraction x(kR8, kSMC8, 2);
    x.paf(1e-13, 5000);
    EXPECT_EQ(x.status, 0);
    // With a criterion near rounding level, the step at which the change first falls below it can
    // shift slightly, hence the margin of 2. The limit of 5000 is far enough away not to end the
    // run.
    EXPECT_NEAR(x.iter, 58, 2);
    EXPECT_LT(fiter::max_abs_diff(x.H, ref::PAF_TIGHT_H, 8), 1e-11);
    EXPECT_LT(fiter::max_abs_diff(x.loadings(), ref::PAF_TIGHT_L, 16), 1e-10);
}

TEST(Paf, IterationLimitKeepsTheLastStep) {
    Extraction x(kR8, kSMC8, 2);
    x.paf(0.001, 1);
    // Status 1 means that the limit was reached before the criterion was met; H and V must still
    // belong to the same step.
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(x.iter, 1);
    EXPECT_NEAR(x.conv, ref::PAF_ITER1_CONV, 1e-12) << "largest change of the one step";
    EXPECT_LT(fiter::max_abs_diff(row_ss(x), x.H.data(), 8), 1e-14);
}

TEST(Paf, StartAtTheSolutionConvergesInOneStep) {
    Extraction x(kR8, vec(ref::PAF_TIGHT_H), 2);
    x.paf(0.001, 25);
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(x.iter, 1);
    EXPECT_LT(x.conv, 1e-12);
}

TEST(Paf, HeywoodCaseEndsWithStatus3AfterTheStep) {
    Extraction x(kHeywood, kHeywoodSMC, 1);
    x.paf(0.001, 25);
    EXPECT_EQ(x.status, 3);
    EXPECT_EQ(x.iter, 3);
    // The exact one-factor solution has l1^2 = r21 r31 / r32 = 0.8 * 0.8 / 0.5 = 1.28, so the
    // iteration has to push the first communality past 1 on its way there.
    EXPECT_GT(x.H[0], 1.0);
    EXPECT_LT(fiter::max_abs_diff(x.H, ref::HEYWOOD_PAF_H, 3), 1e-12);
    EXPECT_LT(fiter::max_abs_diff(row_ss(x), x.H.data(), 3), 1e-14) << "the loadings of that step stay";
    EXPECT_TRUE(fiter::all_finite(x.V));
    EXPECT_TRUE(fiter::all_finite(x.EV));
}

TEST(Paf, SingularMatrixIsAHeywoodCase) {
    struct Case {
        int F;
        int iter;
        const double* h;
    };
    for (const Case c : {Case{2, 4, ref::SINGULAR_PAF2_H}, Case{1, 2, ref::SINGULAR_PAF1_H}}) {
        Extraction x(kSingular, kSingularStart, c.F);
        x.paf(0.001, 25);
        EXPECT_EQ(x.status, 3) << "F = " << c.F;
        EXPECT_EQ(x.iter, c.iter) << "F = " << c.F;
        EXPECT_LT(fiter::max_abs_diff(x.H, c.h, 3), 1e-12) << "F = " << c.F;
        EXPECT_TRUE(fiter::all_finite(x.V));
        EXPECT_TRUE(fiter::all_finite(x.EV));
    }
}

TEST(Paf, EigenFailureIsStatus5AndKeepsTheCommunalities) {
    Vec r = kR8;
    // Index 3 is r31. One NaN there makes the eigenvalue step fail, and H must not pick it up.
    r[3] = std::numeric_limits<double>::quiet_NaN();
    Extraction x(r, kSMC8, 2);
    x.paf(0.001, 25);
    EXPECT_EQ(x.status, 5);
    EXPECT_TRUE(fiter::all_finite(x.H));
}

TEST(Paf, ProgressIsShownAndCleared) {
    Progress pr(false);
    Extraction x(kR8, kSMC8, 2);
    x.paf(0.001, 25);
    EXPECT_NE(pr.out.str().find("PAF Iter 1"), std::string::npos);
    EXPECT_TRUE(pr.cleared());
}

TEST(Paf, ProgressIsClearedOnEveryExit) {
    Vec nan_r = kR8;
    nan_r[3] = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Vec r, h;
        int F, iterate, status;
    };
    // One case for each early end: a limit of one step (status 1), a communality above 1 (status
    // 3) and a failed eigenvalue step (status 5).
    for (const Case& c : {Case{kR8, kSMC8, 2, 1, 1}, Case{kHeywood, kHeywoodSMC, 1, 25, 3},
                          Case{nan_r, kSMC8, 2, 25, 5}}) {
        // Built anew for each case, so cleared() sees only this run's output. It must exist before
        // paf() is called.
        Progress pr(true);
        Extraction x(c.r, c.h, c.F);
        x.paf(0.001, c.iterate);
        EXPECT_EQ(x.status, c.status);
        EXPECT_TRUE(pr.cleared()) << "status " << c.status;
    }
}

// ---------------------------------------------------------------------------
// Alpha factoring

TEST(Alpha, MatchesIndependentIterationOnHarman8) {
    Extraction x(kR8, kSMC8, 2);
    x.alpha(0.001, 25);
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(x.iter, 7);
    EXPECT_NEAR(x.conv, ref::ALPHA_CONV, 1e-12);
    EXPECT_LT(fiter::max_abs_diff(x.H, ref::ALPHA_H, 8), 1e-12);
    EXPECT_LT(fiter::max_abs_diff(x.loadings(), ref::ALPHA_L, 16), 1e-10);
    // The communalities are the row sums of the final squared loadings and
    // EV holds the column sums, not eigenvalues.
    EXPECT_LT(fiter::max_abs_diff(row_ss(x), x.H.data(), 8), 1e-14);
    // Both sums run over the same squared loadings, by row for H and by column for EV, so the
    // entries of H and the first two of EV have the same total.
    EXPECT_NEAR(x.EV[0], ref::ALPHA_SS[0], 1e-10);
    EXPECT_NEAR(x.EV[1], ref::ALPHA_SS[1], 1e-10);
}

TEST(Alpha, IterationLimitRescalesTheLastStep) {
    Extraction x(kR8, kSMC8, 2);
    x.alpha(0.001, 2);
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(x.iter, 2);
    EXPECT_GT(x.conv, 0.001);
    EXPECT_LT(fiter::max_abs_diff(row_ss(x), x.H.data(), 8), 1e-14);
}

TEST(Alpha, ZeroCommunalityFailsAtOnce) {
    Vec h = kSMC8;
    h[4] = 0.0;
    Progress pr(true);
    Extraction x(kR8, h, 2);
    // Has to follow the construction, which sets V to zero. NaN compares unequal to everything, so
    // the zero checks below pass only if alpha() itself wrote those elements.
    std::fill(x.V.begin(), x.V.end(), std::numeric_limits<double>::quiet_NaN());  // stale contents
    x.alpha(0.001, 25);
    EXPECT_EQ(x.status, 3);
    // The harness starts iter at -99, so 0 shows that the routine set it and stopped before its
    // first step.
    EXPECT_EQ(x.iter, 0);
    EXPECT_TRUE(pr.cleared());
    // 16 elements are the 8 rows of the F = 2 factor columns.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(x.V[k], 0.0);
    EXPECT_EQ(x.EV[0], 0.0);
    EXPECT_EQ(x.EV[1], 0.0);
}

TEST(Alpha, CommunalityAboveOneEndsTheExtraction) {
    struct Case {
        Vec r, h;
        int iter;
        const double* expected;
    };
    for (const Case& c : {Case{kHeywood, kHeywoodSMC, 2, ref::HEYWOOD_ALPHA_H},
                          Case{kSingular, kSingularStart, 2, ref::SINGULAR_ALPHA1_H}}) {
        Extraction x(c.r, c.h, 1);
        x.alpha(0.001, 25);
        EXPECT_EQ(x.status, 3);
        EXPECT_EQ(x.iter, c.iter);
        EXPECT_LT(fiter::max_abs_diff(x.H, c.expected, 3), 1e-12);
        EXPECT_TRUE(fiter::all_finite(x.V));
        EXPECT_TRUE(fiter::all_finite(x.EV));
    }
}

TEST(Alpha, ProgressCaption) {
    Progress pr(false);
    Extraction x(kR8, kSMC8, 2);
    x.alpha(0.001, 25);
    EXPECT_NE(pr.out.str().find("Alpha iter 1"), std::string::npos);
    EXPECT_TRUE(pr.cleared());
}

// ---------------------------------------------------------------------------
// Image factoring

TEST(Image, TwoVariablesByHand) {
    // r = 0.5: r^ii = 4/3, s^2 = 0.75; S^-1 R S^-1 has eigenvalues 2 and 2/3.
    Extraction x({1, 0.5, 1}, {0.75, 0.75}, 1);
    // The packed inverse of {1, 0.5, 1}: the determinant is 0.75, so the diagonal is 1/0.75 = 4/3
    // and the other element -0.5/0.75 = -2/3.
    x.image({4.0 / 3, -2.0 / 3, 4.0 / 3});
    EXPECT_EQ(x.status, 0);
    // The eigenvector elements are 1/sqrt(2) and the eigenvalue is 2, giving sqrt(0.75) *
    // (1/sqrt(2)) * (2 - 1)/sqrt(2) = 0.4330. Its square is the communality 0.1875, and two such
    // rows give EV = 0.375.
    EXPECT_NEAR(std::fabs(x.v(1, 1)), std::sqrt(0.75) / 2, 1e-14);
    EXPECT_NEAR(std::fabs(x.v(2, 1)), std::sqrt(0.75) / 2, 1e-14);
    EXPECT_NEAR(x.H[0], 0.1875, 1e-14);
    EXPECT_NEAR(x.EV[0], 0.375, 1e-14);
    // Q = S^2 R^-1 S^2; image covariance R + Q - 2 S^2.
    const double q[] = {0.75, -0.375, 0.75}, g[] = {0.25, 0.125, 0.25};
    // With s^4 = 0.5625, Q is 0.5625 * 4/3 = 0.75 on the diagonal and 0.5625 * -2/3 = -0.375 off
    // it. G follows as 1 + 0.75 - 1.5 = 0.25 and 0.5 - 0.375 = 0.125.
    EXPECT_LT(fiter::max_abs_diff(x.Q, q, 3), 1e-14);
    EXPECT_LT(fiter::max_abs_diff(x.G, g, 3), 1e-14);
}

// Image factoring takes the anti-image variances in H at the start, where the other two methods
// take squared multiple correlations.
Vec harman_image_start() {
    Vec h(8);
    for (int i = 0; i < 8; ++i) h[i] = 1.0 - ref::SMC8[i];  // 1/r^ii
    return h;
}

TEST(Image, MatchesIndependentImageFactoringWhateverArray15Held) {
    Extraction x(kR8, harman_image_start(), 2);
    // Done after the construction, which zeroes Q; a result that added to the old contents would
    // be off by these sevens.
    std::fill(x.Q.begin(), x.Q.end(), 7.0);  // overwritten by an earlier score step
    x.image(vec(ref::RINV8));
    EXPECT_EQ(x.status, 0);
    EXPECT_LT(fiter::max_abs_diff(x.loadings(), ref::IMAGE_L, 16), 1e-12);
    EXPECT_LT(fiter::max_abs_diff(x.H, ref::IMAGE_H, 8), 1e-12);
    EXPECT_NEAR(x.EV[0], ref::IMAGE_SS[0], 1e-12);
    EXPECT_NEAR(x.EV[1], ref::IMAGE_SS[1], 1e-12);
    EXPECT_LT(fiter::max_abs_diff(x.G, ref::IMAGE_G, 36), 1e-12);
    // The anti-image covariance r^ij / (r^ii r^jj) is back in Q.
    for (int i = 1, k = 0; i <= 8; ++i)
        for (int j = 1; j <= i; ++j, ++k)
            EXPECT_NEAR(x.Q[k], ref::RINV8[k] * (1 - ref::SMC8[i - 1]) * (1 - ref::SMC8[j - 1]), 1e-14);
}

TEST(Image, AllFactorsReproduceTheImageCovariance) {
    Extraction x(kR8, harman_image_start(), 8);
    x.image(vec(ref::RINV8));
    ASSERT_EQ(x.status, 0);
    for (int i = 1, k = 0; i <= 8; ++i)
        for (int j = 1; j <= i; ++j, ++k) {
            double s = 0.0;
            // With F = m no factor is dropped, so the loadings times their transpose must give
            // back the whole image covariance, not an approximation.
            for (int f = 1; f <= 8; ++f) s += x.v(i, f) * x.v(j, f);
            EXPECT_NEAR(s, x.G[k], 1e-12) << i << "," << j;
        }
}

TEST(Image, ZeroAntiImageVarianceGivesZeroRows) {
    const Vec r = {1, 0.5, 1, 0.3, 0.2, 1};
    Vec rinv(6, 0.0);
    // Only the leading 2 x 2 block gets an inverse. Row 3 of rinv stays zero and so does its start
    // value, so scaling by 1/s for that variable would divide by zero.
    rinv[0] = rinv[2] = 4.0 / 3;
    rinv[1] = -2.0 / 3;
    Extraction x(r, {0.75, 0.75, 0.0}, 2);
    x.image(rinv);
    EXPECT_EQ(x.status, 0);
    EXPECT_TRUE(fiter::all_finite(x.V));
    EXPECT_TRUE(fiter::all_finite(x.G));
    EXPECT_EQ(x.v(3, 1), 0.0);
    EXPECT_EQ(x.v(3, 2), 0.0);
    EXPECT_EQ(x.H[2], 0.0);
    // Indices 3 to 5 are row 3 of the packed triangle: g31, g32 and g33.
    EXPECT_EQ(x.G[3], 0.0);
    EXPECT_EQ(x.G[4], 0.0);
    EXPECT_EQ(x.G[5], 0.0);
}

TEST(Image, EigenFailureIsStatus5WithZeroLoadings) {
    Vec r = kR8;
    r[3] = std::numeric_limits<double>::quiet_NaN();
    Extraction x(r, harman_image_start(), 2);
    x.image(vec(ref::RINV8));
    EXPECT_EQ(x.status, 5);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(x.V[k], 0.0);
    EXPECT_TRUE(fiter::all_finite(x.H));
    EXPECT_EQ(x.EV[0], 0.0);
}

TEST(Image, InitialStatisticsShowSquaredMultipleCorrelations) {
    const Vec h = harman_image_start();
    // Filled with -1, which no squared multiple correlation can be, so an element left unwritten
    // shows up.
    Vec smc(8, -1.0);
    // The view is built by hand because fiter::view takes a non-const vector and h is const.
    fac_image_smc(quav::View<const double>(h.data(), 8, true), fiter::view(smc), 8);
    // Taking 1 - (1 - x) can lose the last bits of x, so exact equality is not asked for.
    EXPECT_LT(fiter::max_abs_diff(smc, ref::SMC8, 8), 1e-15);
    EXPECT_EQ(h, harman_image_start());
}

}  // namespace
