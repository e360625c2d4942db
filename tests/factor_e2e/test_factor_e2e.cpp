// End-to-end checks of FACTOR: quav runs a command file on a small CSV file
// and the numbers of the listing are compared with reference values that an
// independent statistics package computed once (reference.R beside this file;
// its output is frozen in reference_values.inc).
#include "quav_run.h"

namespace {

using namespace fe2e;

#include "reference_values.inc"

// The checks shared by every case: eigenvalues, the PC loadings and the
// varimax solution of one analysis, against one reference set.
struct Reference {
    const std::vector<double>& eigen;
    const std::vector<double>& pc;
    const std::vector<double>& varimax;
};

void expect_solution(const QuavRun& r, const Reference& ref, int from = 0) {
    auto ev = initial_eigenvalues(r, 7, from);
    ASSERT_EQ(ev.size(), 7u) << r.listing;
    double sum = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ev[i], ref.eigen[i], 6e-6) << "eigenvalue " << i + 1;
        sum += ev[i];
    }
    EXPECT_NEAR(sum, 7.0, 5e-5);  // the eigenvalues of a correlation matrix sum to its order
    EXPECT_GE(find_line(r, "PC    extracted   2 factors.", from), 0);
    expect_same_columns(loadings(r, "Factor Matrix:", 7, 2, from), ref.pc, 7, 6e-6, "PC loadings");
    expect_same_columns(loadings(r, "Rotated Factor Matrix:", 7, 2, from), ref.varimax, 7, 2e-5, "varimax");
}

}  // namespace

TEST(FactorEndToEnd, PrincipalComponentsAndVarimaxUnweighted) {
    QuavRun r = run_quav(cmd_get("data30.csv") +
                     "FACTOR VARIABLES=v1 TO v7\n"
                     "  /PRINT=UNIVARIATE INITIAL EXTRACTION ROTATION DET KMO.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // The spaced title at width 132: 24 pairs, the title, 24 pairs.
    std::string pairs;
    for (int i = 0; i < 24; ++i) pairs += " -";
    EXPECT_GE(find_line(r, pairs + "   F A C T O R   A N A L Y S I S  " + pairs), 0) << r.listing;
    EXPECT_GE(find_line(r, "Analysis number 1   Listwise deletion of cases with missing values"), 0);
    expect_solution(r, {ref_u_eigen, ref_u_pc_loadings, ref_u_varimax});
    int init = find_line(r, "Initial Statistics:");
    int last_row = find_line(r, "V7", init);
    ASSERT_GE(last_row, 0);
    EXPECT_EQ(words(r.lines[last_row]).back(), "100.0");
    EXPECT_GE(find_line(r, "Final Statistics:"), 0);
    EXPECT_GE(find_line(r, "VARIMAX"), 0);
    EXPECT_GE(find_line(r, "Kaiser Normalization"), 0);
    EXPECT_GE(find_line(r, "Factor Transformation Matrix:"), 0);
    EXPECT_NEAR(number_after(r, "Determinant of Correlation Matrix = "), ref_u_det[0], 1e-7);
    EXPECT_NEAR(number_after(r, "Kaiser-Meyer-Olkin Measure of Sampling Adequacy = "), ref_u_kmo[0], 6e-6);
    EXPECT_NEAR(number_after(r, "Bartlett Test of Sphericity = "), ref_u_bartlett[0], 6e-6);
    // Univariate statistics: means and standard deviations of the variables.
    int uni = find_line(r, "Std Dev");
    ASSERT_GE(uni, 0);
    auto rows = table_rows(r, uni, 7);
    for (int i = 0; i < 7; ++i) {
        auto& row = rows["V" + std::to_string(i + 1)];
        ASSERT_GE(row.size(), 2u);
        EXPECT_NEAR(row[0], ref_means[i], 6e-6);
        EXPECT_NEAR(row[1], ref_sds[i], 6e-6);
    }
    EXPECT_NEAR(number_after(r, "Number of Cases  ="), 30.0, 0.0);
}

TEST(FactorEndToEnd, WeightedCasesCountByTheirWeights) {
    QuavRun r = run_quav(cmd_get("data30.csv") + "WEIGHT BY w.\n" +
                     "FACTOR VARIABLES=v1 TO v7 /PRINT=INITIAL EXTRACTION ROTATION DET KMO.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    expect_solution(r, {ref_w_eigen, ref_w_pc_loadings, ref_w_varimax});
    EXPECT_NEAR(number_after(r, "Determinant of Correlation Matrix = "), ref_w_det[0], 1e-7);
    EXPECT_NEAR(number_after(r, "Bartlett Test of Sphericity = "), ref_w_bartlett[0], 6e-6);
}

TEST(FactorEndToEnd, MissingValueTreatments) {
    struct Case {
        const char* keyword;
        Reference ref;
    } cases[] = {
        {"LISTWISE", {ref_lw_eigen, ref_lw_pc_loadings, ref_lw_varimax}},
        {"PAIRWISE", {ref_pw_eigen, ref_pw_pc_loadings, ref_pw_varimax}},
        {"MEANSUB", {ref_ms_eigen, ref_ms_pc_loadings, ref_ms_varimax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        QuavRun r = run_quav(cmd_get("data30m.csv") + "FACTOR VARIABLES=v1 TO v7 /MISSING=" + c.keyword + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        expect_solution(r, c.ref);
    }
}

TEST(FactorEndToEnd, OneAnalysisPerSplitGroup) {
    QuavRun r = run_quav(cmd_get("data30s.csv") + "SPLIT FILE BY g.\n" + "FACTOR VARIABLES=v1 TO v7.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    int g1 = find_line(r, "Split group 1:");
    int g2 = find_line(r, "Split group 2:");
    ASSERT_GE(g1, 0) << r.listing;
    ASSERT_GT(g2, g1);
    auto ev1 = initial_eigenvalues(r, 7, g1);
    auto ev2 = initial_eigenvalues(r, 7, g2);
    ASSERT_EQ(ev1.size(), 7u);
    ASSERT_EQ(ev2.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ev1[i], ref_s1_eigen[i], 6e-6);
        EXPECT_NEAR(ev2[i], ref_s2_eigen[i], 6e-6);
    }
}
