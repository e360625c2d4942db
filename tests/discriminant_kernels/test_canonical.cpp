// The canonical kernels of DISCRIMINANT apart from their printer: the
// generalized eigenproblem on the iris within-groups and between-groups
// matrices, and the table of functions from its eigenvalues, against the
// values MASS::lda and base R gave once (tests/discriminant_e2e/reference.R,
// frozen in reference_values.inc).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "discriminant/dsc.h"
#include "host/diag.h"
#include "host/eispack.h"
#include "host/workspace.h"
#include "tests/common/checked_view.h"
#include "tests/discriminant_e2e/reference_values.inc"

namespace {

constexpr std::int32_t kP = 4, kG = 3;
constexpr double kN = 150.0;

// Full p x p matrix (column-major) from a packed lower triangle, times c.
std::vector<double> full(const std::vector<double>& packed, double c) {
    std::vector<double> m(kP * kP);
    std::size_t k = 0;
    for (int j = 0; j < kP; ++j)
        for (int i = j; i < kP; ++i, ++k) m[j * kP + i] = m[i * kP + j] = packed[k] * c;
    return m;
}

using quavtest::checked_view;

double rel(double x, double ref) { return std::fabs(x - ref) / std::max(1.0, std::fabs(ref)); }

TEST(DscCanonicalEigen, IrisEigenvaluesEqualLda) {
    Workspace ws(1 << 16);
    std::vector<double> w = full(ref_iris_wcov, kN - kG), t = full(ref_iris_tcov, kN - 1.0), b(kP * kP);
    for (int k = 0; k < kP * kP; ++k) b[k] = t[k] - w[k];
    std::vector<double> eig(kP), diag(kP), work(kP);
    // As the driver calls it: the vectors overwrite the between-groups matrix.
    const std::int32_t status =
        dsc::canonical_eigen(checked_view(w), checked_view(b), checked_view(b), checked_view(eig), checked_view(diag),
                             checked_view(work), kP, kP, ws);
    ASSERT_EQ(status, dsc::kEigenOk);
    EXPECT_LT(rel(eig[0], ref_iris_eigen[0]), 1e-9);
    EXPECT_LT(rel(eig[1], ref_iris_eigen[1]), 1e-9);
    EXPECT_LT(std::fabs(eig[2]), 1e-9);
    EXPECT_LT(std::fabs(eig[3]), 1e-9);
}

TEST(DscCanonicalEigen, SingularWithinGroupsMatrixIsAStatus) {
    Workspace ws(1 << 16);
    std::vector<double> w(kP * kP, 0.0), b(kP * kP, 1.0), eig(kP), diag(kP), work(kP);
    EXPECT_EQ(dsc::canonical_eigen(checked_view(w), checked_view(b), checked_view(b), checked_view(eig),
                                   checked_view(diag), checked_view(work), kP, kP, ws),
              dsc::kEigenNotPositiveDefinite);
}

// Views outside their elements fail the tests below.
struct DiagnosticsFail {
    quav::DiagMode saved = quav::diag_mode();
    DiagnosticsFail() { quav::set_diag_mode(quav::DiagMode::Throw); }
    ~DiagnosticsFail() { quav::set_diag_mode(saved); }
};

// The iris problem solved and back-transformed as the driver does: z holds
// the two functions' vectors, w the within-groups matrix in its upper
// triangle.
struct IrisFunctions {
    std::vector<double> w = full(ref_iris_wcov, kN - kG), z = std::vector<double>(kP * kP);
    IrisFunctions() {
        Workspace ws(1 << 16);
        const std::vector<double> t = full(ref_iris_tcov, kN - 1.0);
        for (int k = 0; k < kP * kP; ++k) z[k] = t[k] - w[k];
        std::vector<double> eig(kP), diag(kP), work(kP);
        EXPECT_EQ(dsc::canonical_eigen(checked_view(w), checked_view(z), checked_view(z), checked_view(eig),
                                       checked_view(diag), checked_view(work), kP, kP, ws),
                  dsc::kEigenOk);
        REBAK(kP, kP, w.data(), diag.data(), 2, z.data(), ws);
    }
};

// The standardized coefficients and the structure matrix (within-groups
// correlations of the variables with the functions) of lda's functions,
// signs included: each function's coefficients sum to a positive number.
TEST(DscStandardizedCoefficients, IrisEqualLda) {
    DiagnosticsFail fail;
    IrisFunctions f;
    std::vector<double> s(kP * 2);
    dsc::CoefficientArrays c;
    c.z = checked_view(f.z);
    c.s = checked_view(s);
    c.w = checked_view(f.w);
    c.a = c.p = c.q = kP;
    c.k = 2;
    EXPECT_EQ(dsc::standardized_coefficients(c), dsc::kCoefficientsOk);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < kP; ++i) {
            EXPECT_LT(rel(f.z[j * kP + i], ref_iris_std[j * kP + i]), 1e-9) << i << " " << j;
            EXPECT_LT(rel(s[j * kP + i], ref_iris_struct[j * kP + i]), 1e-9) << i << " " << j;
        }
}

// A rotation keeps what the rotated functions share: T is orthogonal, every
// row of the rotated matrices is its unrotated row times T, and the
// percentages of the rotated functions add up to 100.
TEST(DscRotateFunctions, RotationIsOrthogonalAndKeepsTheRows) {
    DiagnosticsFail fail;
    for (const dsc::Rotation r : {dsc::Rotation::kCoefficients, dsc::Rotation::kStructure}) {
        IrisFunctions f;
        std::vector<double> s(kP * 2), eig = {ref_iris_eigen[0], ref_iris_eigen[1]}, t(4), weights(kP), work1(kP),
                                       work2(kP);
        dsc::CoefficientArrays c;
        c.z = checked_view(f.z);
        c.s = checked_view(s);
        c.w = checked_view(f.w);
        c.eig = checked_view(eig);
        c.t = checked_view(t);
        c.weights = checked_view(weights);
        c.work1 = checked_view(work1);
        c.work2 = checked_view(work2);
        c.a = c.p = c.q = kP;
        c.k = 2;
        dsc::standardized_coefficients(c);
        const std::vector<double> z0 = f.z, s0 = s;
        // The coefficients' row weights are those the sort gives them.
        for (int i = 0; i < kP; ++i) weights[i] = 1.0;
        Workspace ws(1 << 16);
        ASSERT_EQ(dsc::rotate_functions(c, r, ws), dsc::kRotated);
        EXPECT_NEAR(t[0] * t[0] + t[1] * t[1], 1.0, 1e-12);
        EXPECT_NEAR(t[0] * t[2] + t[1] * t[3], 0.0, 1e-12);
        EXPECT_NEAR(eig[0] + eig[1], 100.0, 1e-9);
        EXPECT_GE(eig[0], eig[1]);
        for (int i = 0; i < kP; ++i)
            for (int j = 0; j < 2; ++j) {
                EXPECT_NEAR(f.z[j * kP + i], z0[i] * t[2 * j] + z0[kP + i] * t[2 * j + 1], 1e-9) << i << " " << j;
                EXPECT_NEAR(s[j * kP + i], s0[i] * t[2 * j] + s0[kP + i] * t[2 * j + 1], 1e-9) << i << " " << j;
            }
    }
}

TEST(DscRotateFunctions, OneFunctionIsNotRotated) {
    dsc::CoefficientArrays c;
    c.k = 1;
    Workspace ws(1 << 16);
    EXPECT_EQ(dsc::rotate_functions(c, dsc::Rotation::kStructure, ws), dsc::kNotRotated);
    c.k = 2;
    EXPECT_EQ(dsc::rotate_functions(c, dsc::Rotation::kNone, ws), dsc::kNotRotated);
}

TEST(DscFunctionTable, IrisRowsEqualLdaAndBartlett) {
    std::vector<double> eig = {ref_iris_eigen[0], ref_iris_eigen[1], 0.0, 0.0};
    const dsc::FunctionTable t = dsc::function_table(checked_view(eig), kP, kG, kN, 99, 1.0, 100.0);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.nfunc, 2);
    EXPECT_LT(rel(t.lambda0, ref_iris_wilks[0]), 1e-12);
    EXPECT_LT(rel(t.chi0, ref_iris_chisq[0]), 1e-10);
    EXPECT_EQ(t.df0, kP * (kG - 1));
    EXPECT_LT(rel(t.rows[0].lambda, ref_iris_wilks[1]), 1e-12);
    EXPECT_LT(rel(t.rows[0].chi, ref_iris_chisq[1]), 1e-10);
    EXPECT_EQ(t.rows[0].df, (kP - 1) * (kG - 2));
    EXPECT_NEAR(t.rows[1].lambda, 1.0, 1e-12);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(rel(t.rows[i].corr, ref_iris_cancor[i]), 1e-12);
        EXPECT_TRUE(t.rows[i].kept);
    }
    EXPECT_NEAR(t.rows[0].pct + t.rows[1].pct, 100.0, 1e-12);
    EXPECT_NEAR(t.rows[1].cum, 100.0, 1e-12);
}

TEST(DscFunctionTable, ANegativeEigenvalueCountsAsZero) {
    std::vector<double> eig = {3.0, -1e-14};
    const dsc::FunctionTable t = dsc::function_table(checked_view(eig), 2, 3, 20.0, 99, 1.0, 100.0);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(eig[1], 0.0);
    EXPECT_EQ(t.rows[1].corr, 0.0);
    EXPECT_EQ(t.rows[0].pct, 100.0);
    EXPECT_EQ(t.rows[0].corr, std::sqrt(0.75));
    EXPECT_EQ(t.nfunc, 1);  // a zero eigenvalue ends the functions kept
    EXPECT_FALSE(t.rows[1].kept);
}

// The FUNCTIONS limits: how many functions each keeps.
struct Limits {
    std::int32_t maxfn;
    double fnsig, cumpct;
    std::int32_t kept;
};

TEST(DscFunctionTable, LimitsKeepTheLeadingFunctions) {
    const Limits cases[] = {
        {99, 1.0, 100.0, 2},  // no limit
        {1, 1.0, 100.0, 1},   // the number
        {99, 1.0, 99.0, 1},   // the first function's 99.1 percent reaches 99
        {99, 1e-10, 100.0, 1},  // the functions after the first are significant at 6E-8 only
        {99, 1e-3, 100.0, 2},
    };
    for (const Limits& c : cases) {
        std::vector<double> eig = {ref_iris_eigen[0], ref_iris_eigen[1], 0.0, 0.0};
        const dsc::FunctionTable t = dsc::function_table(checked_view(eig), kP, kG, kN, c.maxfn, c.fnsig, c.cumpct);
        EXPECT_EQ(t.nfunc, c.kept) << c.maxfn << " " << c.fnsig << " " << c.cumpct;
        EXPECT_TRUE(t.rows[0].kept);
        EXPECT_EQ(t.rows[1].kept, c.kept == 2);
    }
}

// The unstandardized coefficients, constants and centroids from lda's
// standardized coefficients, the within-groups sums of squares and the
// group sums (150 cases, 50 a group).
TEST(DscRawCoefficients, IrisEqualLda) {
    DiagnosticsFail fail;
    dsc_defaults();
    DSC.DANENTER = kP;
    DSC.DANVARS = kP;
    DSC.DANGROUP = kG;
    DSC.DANEGRP = kG;
    DSC.DASUMWT = kN;
    const std::vector<double> w = full(ref_iris_wcov, kN - kG);
    std::vector<double> weights(kG, 50.0), sums(kG * kP);
    for (int j = 0; j < kG; ++j)
        for (int v = 0; v < kP; ++v) sums[j * kP + v] = 50.0 * ref_iris_means[v * (kG + 1) + j];
    DscGroupData g;
    g.weights = checked_view(weights);
    g.sums = checked_view(sums);
    const std::vector<std::int32_t> anavars = {1, 2, 3, 4};
    std::vector<double> z = ref_iris_std, constants(2), centroids(2 * kG);
    dsc::raw_coefficients(checked_view(anavars), g, checked_view(w), checked_view(z), checked_view(constants),
                          checked_view(centroids), kP, 2);
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_LT(rel(z[k], ref_iris_raw[k]), 1e-9) << k;
    for (int f = 0; f < 2; ++f) EXPECT_LT(rel(constants[f], ref_iris_const[f]), 1e-9) << f;
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < kG; ++j)
            EXPECT_LT(rel(centroids[j * 2 + f], ref_iris_centroids[f * kG + j]), 1e-9) << f << " " << j;
    dsc_defaults();
}

}  // namespace
