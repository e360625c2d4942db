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
#include "host/workspace.h"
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

double rel(double x, double ref) { return std::fabs(x - ref) / std::max(1.0, std::fabs(ref)); }

TEST(DscCanonicalEigen, IrisEigenvaluesEqualLda) {
    Workspace ws(1 << 16);
    std::vector<double> w = full(ref_iris_wcov, kN - kG), t = full(ref_iris_tcov, kN - 1.0), b(kP * kP);
    for (int k = 0; k < kP * kP; ++k) b[k] = t[k] - w[k];
    std::vector<double> eig(kP), diag(kP), work(kP);
    // As the driver calls it: the vectors overwrite the between-groups matrix.
    const std::int32_t status = dsc::canonical_eigen(w.data(), b.data(), b.data(), eig.data(), diag.data(),
                                                     work.data(), kP, kP, ws);
    ASSERT_EQ(status, dsc::kEigenOk);
    EXPECT_LT(rel(eig[0], ref_iris_eigen[0]), 1e-9);
    EXPECT_LT(rel(eig[1], ref_iris_eigen[1]), 1e-9);
    EXPECT_LT(std::fabs(eig[2]), 1e-9);
    EXPECT_LT(std::fabs(eig[3]), 1e-9);
}

TEST(DscCanonicalEigen, SingularWithinGroupsMatrixIsAStatus) {
    Workspace ws(1 << 16);
    std::vector<double> w(kP * kP, 0.0), b(kP * kP, 1.0), eig(kP), diag(kP), work(kP);
    EXPECT_EQ(dsc::canonical_eigen(w.data(), b.data(), b.data(), eig.data(), diag.data(), work.data(), kP, kP, ws),
              dsc::kEigenNotPositiveDefinite);
}

TEST(DscFunctionTable, IrisRowsEqualLdaAndBartlett) {
    std::vector<double> eig = {ref_iris_eigen[0], ref_iris_eigen[1], 0.0, 0.0};
    const dsc::FunctionTable t = dsc::function_table(eig.data(), kP, kG, kN, 99, 1.0, 100.0);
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
    const dsc::FunctionTable t = dsc::function_table(eig.data(), 2, 3, 20.0, 99, 1.0, 100.0);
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
        const dsc::FunctionTable t = dsc::function_table(eig.data(), kP, kG, kN, c.maxfn, c.fnsig, c.cumpct);
        EXPECT_EQ(t.nfunc, c.kept) << c.maxfn << " " << c.fnsig << " " << c.cumpct;
        EXPECT_TRUE(t.rows[0].kept);
        EXPECT_EQ(t.rows[1].kept, c.kept == 2);
    }
}

// The unstandardized coefficients, constants and centroids from lda's
// standardized coefficients, the within-groups sums of squares and the
// group sums (150 cases, 50 a group).
TEST(DscRawCoefficients, IrisEqualLda) {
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
    g.weights = weights.data();
    g.sums = sums.data();
    const std::int32_t anavars[kP] = {1, 2, 3, 4};
    std::vector<double> z = ref_iris_std, constants(2), centroids(2 * kG);
    dsc::raw_coefficients(anavars, g, w.data(), z.data(), constants.data(), centroids.data(), kP, 2);
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_LT(rel(z[k], ref_iris_raw[k]), 1e-9) << k;
    for (int f = 0; f < 2; ++f) EXPECT_LT(rel(constants[f], ref_iris_const[f]), 1e-9) << f;
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < kG; ++j)
            EXPECT_LT(rel(centroids[j * 2 + f], ref_iris_centroids[f * kG + j]), 1e-9) << f << " " << j;
    dsc_defaults();
}

}  // namespace
