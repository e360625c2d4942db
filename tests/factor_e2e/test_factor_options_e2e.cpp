// FACTOR's PRINT, FORMAT, CRITERIA and ROTATION keywords through quav: every
// requested table appears, and the options change what they should.
#include "quav_run.h"

namespace {

using namespace fe2e;

#include "reference_values.inc"

const std::string kVars = "FACTOR VARIABLES=v1 TO v7";

}  // namespace

TEST(FactorOptions, EveryRequestedTableIsPrinted) {
    QuavRun r = run_quav(cmd_get("data30.csv") + kVars +
                         " /PRINT=UNIVARIATE CORRELATION SIG DET INV AIC KMO INITIAL EXTRACTION ROTATION REPR.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    for (const char* title :
         {"Std Dev", "Correlation Matrix:", "1-tailed Significance of Correlation Matrix:",
          "Determinant of Correlation Matrix = ", "Inverse of Correlation Matrix:", "Anti-image Covariance Matrix:",
          "Anti-image Correlation Matrix:", "Measures of Sampling Adequacy (MSA) are printed on the diagonal.",
          "Kaiser-Meyer-Olkin Measure of Sampling Adequacy = ", "Bartlett Test of Sphericity = ",
          "Initial Statistics:", "Factor Matrix:", "Final Statistics:", "Reproduced Correlation Matrix:",
          "Rotated Factor Matrix:", "Factor Transformation Matrix:"}) {
        EXPECT_GE(find_line(r, title), 0) << title;
    }
    // The diagonal of the anti-image correlation matrix holds each variable's
    // measure of sampling adequacy: row i of the lower triangle ends with it.
    int aic = find_line(r, "Anti-image Correlation Matrix:");
    ASSERT_GE(aic, 0);
    int found = 0;
    for (int i = aic + 1; i < static_cast<int>(r.lines.size()) && found < 7; ++i) {
        auto w = words(r.lines[i]);
        double v;
        if (w.size() >= 2 && w[0] == "V" + std::to_string(found + 1) && is_number(w[1], v)) {
            ASSERT_EQ(w.size(), static_cast<std::size_t>(found + 2));
            EXPECT_NEAR(std::stod(w.back()), ref_u_msa[found], 6e-6) << w[0];
            ++found;
        }
    }
    EXPECT_EQ(found, 7);
}

TEST(FactorOptions, AllFactorsKeptReproduceTheCorrelations) {
    // With every component kept the loadings reproduce the correlations
    // exactly: no residual above .05 and communalities of 1.
    QuavRun r = run_quav(cmd_get("data30.csv") + kVars + " /PRINT=EXTRACTION REPR /CRITERIA=FACTORS(7) /ROTATION=NOROTATE.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "PC    extracted   7 factors."), 0) << r.listing;
    EXPECT_GE(find_line(r, "There are    0 (  .0%) residuals (above diagonal) with absolute values > 0.05."), 0)
        << r.listing;
    int fin = find_line(r, "Final Statistics:");
    ASSERT_GE(fin, 0);
    for (int v = 1; v <= 7; ++v) {
        int row = find_line(r, "V" + std::to_string(v) + " ", fin);
        ASSERT_GE(row, 0);
        EXPECT_EQ(words(r.lines[row])[1], "1.00000");
    }
}

TEST(FactorOptions, CriteriaDecideTheNumberOfFactors) {
    struct Case {
        std::string criteria;
        std::string outcome;
    } cases[] = {
        {"", "PC    extracted   2 factors."},                       // eigenvalues 2.96, 2.48 above 1
        {" /CRITERIA=MINEIGEN(2.5)", "PC    extracted   1 factors."},  // only 2.96 above 2.5
        {" /CRITERIA=FACTORS(3)", "PC    extracted   3 factors."},
        {" /CRITERIA=MINEIGEN(0)", "PC    extracted   6 factors."},    // never more than m - 1 by the threshold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        QuavRun r = run_quav(cmd_get("data30.csv") + kVars + c.criteria + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_GE(find_line(r, c.outcome), 0) << r.listing;
    }
}

TEST(FactorOptions, RotationKeywordsAndKaiserNormalization) {
    struct Case {
        std::string spec;
        std::string header;
    } cases[] = {
        {" /ROTATION=VARIMAX", "VARIMAX   rotation   1 for extraction   1 in analysis  1 - Kaiser Normalization."},
        {" /ROTATION=EQUAMAX", "EQUAMAX   rotation   1 for extraction   1 in analysis  1 - Kaiser Normalization."},
        {" /ROTATION=QUARTIMAX", "QUARTIMAX rotation   1 for extraction   1 in analysis  1 - Kaiser Normalization."},
        {" /CRITERIA=NOKAISER /ROTATION=VARIMAX",
         "VARIMAX   rotation   1 for extraction   1 in analysis  1 - no Kaiser Normalization."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        QuavRun r = run_quav(cmd_get("data30.csv") + kVars + c.spec + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_GE(find_line(r, c.header), 0) << r.listing;
        EXPECT_GE(find_line(r, "Rotated Factor Matrix:"), 0);
        // An orthogonal rotation keeps every communality: the rows of the
        // rotated loadings have the squared lengths of the unrotated ones.
        auto before = loadings(r, "Factor Matrix:", 7, 2);
        auto after = loadings(r, "Rotated Factor Matrix:", 7, 2);
        for (int i = 0; i < 7; ++i) {
            double h0 = before[0][i] * before[0][i] + before[1][i] * before[1][i];
            double h1 = after[0][i] * after[0][i] + after[1][i] * after[1][i];
            EXPECT_NEAR(h0, h1, 3e-5) << "variable " << i + 1;
        }
    }
    QuavRun r = run_quav(cmd_get("data30.csv") + kVars + " /ROTATION=NOROTATE.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_LT(find_line(r, "Rotated Factor Matrix:"), 0);
}

TEST(FactorOptions, SortAndBlankFormatTheLoadings) {
    QuavRun r = run_quav(cmd_get("data30.csv") + kVars + " /FORMAT=SORT BLANK(.5).\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    int t = find_line(r, "Rotated Factor Matrix:");
    ASSERT_GE(t, 0);
    // Sorted: the variables of factor 1 (V1, V2, V3 load highest on it) come
    // first, those of factor 2 after them; loadings below .5 are blank.
    std::vector<std::string> order;
    std::vector<std::size_t> counts;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()) && order.size() < 7; ++i) {
        auto w = words(r.lines[i]);
        if (!w.empty() && w[0].size() == 2 && w[0][0] == 'V') {
            order.push_back(w[0]);
            counts.push_back(w.size() - 1);
        }
    }
    ASSERT_EQ(order.size(), 7u) << r.listing;
    EXPECT_EQ(order[0], "V1");
    EXPECT_EQ(order[1], "V2");
    EXPECT_EQ(order[2], "V3");
    for (std::size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(counts[k], 1u) << order[k];
}
