// End-to-end checks of the iterative and least-squares extractions and of
// OBLIMIN: quav runs FACTOR commands on CSV fixtures and the printed numbers
// are compared with reference values computed independently (reference.R
// beside this file: the methods from their definitions, ML with factanal;
// its output is frozen in reference_values.inc).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

#include "reference_values.inc"

const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/factor_iterative_e2e/";

using quavtest::find_line;
using quavtest::is_number;
using quavtest::words;
using Listing = quavtest::Result;

bool has(const Listing& r, const std::string& s) { return r.listing.find(s) != std::string::npos; }
bool has_message(const Listing& r, int n) {
    const std::string tag = " " + std::to_string(n) + ":";
    for (const auto& l : r.lines)
        if (!l.empty() && l[0] == '>' && l.find(tag) != std::string::npos) return true;
    return false;
}
// A non-finite number anywhere in the listing ("nan", "inf" as words).
bool has_nonfinite(const Listing& r) {
    static const std::regex bad("(^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$)", std::regex::icase);
    return std::regex_search(r.listing, bad);
}

// FACTOR commands on a data file of this folder, the listing through --output.
Listing run_quav(const std::string& data, const std::string& factor_commands) {
    const Listing r = quavtest::run_quav("GET CSV='" + kDir + data + "'.\n" + factor_commands, {}, {.output = true});
    EXPECT_TRUE(r.exited);
    return r;
}

// The numbers of the rows named V1..Vp that follow the title line, skipping
// the '*' separators: row i -> its numbers.
std::vector<std::vector<double>> rows_after(const Listing& r, const std::string& title, int p) {
    std::vector<std::vector<double>> rows(p);
    const int t = find_line(r, title);
    EXPECT_GE(t, 0) << "missing: " << title;
    if (t < 0) return rows;
    int found = 0;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()) && found < p; ++i) {
        // Rows begin with the name in column 1 (headers are indented).
        const auto w = words(r.lines[i]);
        if (r.lines[i].empty() || r.lines[i][0] == ' ' || w.size() < 2 || w[0] != "V" + std::to_string(found + 1))
            continue;
        for (std::size_t k = 1; k < w.size(); ++k) {
            double v;
            if (w[k] != "*" && is_number(w[k], v)) rows[found].push_back(v);
        }
        ++found;
    }
    EXPECT_EQ(found, p) << "rows under " << title;
    return rows;
}

// Communalities of the Final (or Initial) Statistics table.
std::vector<double> communalities(const Listing& r, const std::string& title, int p) {
    std::vector<double> h;
    for (const auto& row : rows_after(r, title, p)) h.push_back(row.empty() ? NAN : row[0]);
    return h;
}

// Column j of a variables-by-factors table.
std::vector<double> column(const std::vector<std::vector<double>>& rows, int j) {
    std::vector<double> c;
    for (const auto& row : rows) c.push_back(j < static_cast<int>(row.size()) ? row[j] : NAN);
    return c;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want, double tol,
                 const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Sign (+1 or -1) that makes column got agree with the reference column.
double sign_against(const std::vector<double>& got, const std::vector<double>& want) {
    double dot = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) dot += got[i] * want[i];
    return dot < 0.0 ? -1.0 : 1.0;
}

std::vector<double> scaled(std::vector<double> v, double s) {
    for (double& x : v) x *= s;
    return v;
}

std::vector<double> ref_column(const std::vector<double>& by_column, int p, int j) {
    return std::vector<double>(by_column.begin() + p * j, by_column.begin() + p * (j + 1));
}

std::string iterations_line(const std::string& name, int iter) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%-5s extracted   2 factors. %4d iterations required.", name.c_str(), iter);
    return buf;
}

constexpr int P = 6;
const std::string kTight = "/CRITERIA=FACTORS(2) ECONVERGE(.000001)";

// Every extraction method on the six-variable fixture: its outcome lines,
// its communalities against the reference, and what each method prints of
// its own (the image covariance matrix, the test of fit, SS loadings).
TEST(IterativeExtractions, AgreeWithIndependentReferences) {
    struct Case {
        std::string method;
        std::string criteria;
        std::vector<std::string> lines;  // printed lines, exactly (right-trimmed)
        const std::vector<double>* h;    // final communalities
        double tol;
    };
    const std::vector<Case> cases = {
        {"PAF", "/CRITERIA=FACTORS(2)", {iterations_line("PAF", int(ref_paf_iter[0]))}, &ref_paf_h, 1.5e-5},
        {"ALPHA", "/CRITERIA=FACTORS(2)", {iterations_line("ALPHA", int(ref_alpha_iter[0]))}, &ref_alpha_h, 1.5e-5},
        {"IMAGE", "/CRITERIA=FACTORS(2)", {"IMAGE extracted   2 factors."}, nullptr, 0.0},
        {"ULS", kTight, {}, &ref_uls_h, 2e-5},
        {"GLS", kTight, {"Test of fit of the    2-factor model:"}, &ref_gls_h, 2e-5},
        {"ML", kTight, {"Test of fit of the    2-factor model:"}, nullptr, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Listing r = run_quav("f6.csv", "FACTOR VARIABLES=v1 TO v6 " + c.criteria + " /EXTRACTION=" + c.method +
                                                 " /ROTATION=NOROTATE.\n");
        EXPECT_FALSE(has_nonfinite(r));
        const std::string padded = (c.method + "     ").substr(0, 5);
        const int outcome = find_line(r, padded + " extracted   2 factors.");
        ASSERT_GE(outcome, 0) << r.listing;
        if (c.method != "IMAGE") {
            EXPECT_NE(r.lines[outcome].find("iterations required."), std::string::npos);
        }
        for (const auto& l : c.lines) EXPECT_GE(find_line(r, l), 0) << "missing line: " << l;
        if (c.h) expect_near(communalities(r, "Final Statistics:", P), *c.h, c.tol, "communalities");

        const bool ss = c.method == "ALPHA" || c.method == "IMAGE" || c.method == "GLS" || c.method == "ML";
        const int final_stats = find_line(r, "Final Statistics:");
        ASSERT_GE(final_stats, 0);
        EXPECT_EQ(find_line(r, "SS Loadings", final_stats) >= 0, ss);
        EXPECT_EQ(has(r, "Test of fit"), c.method == "GLS" || c.method == "ML");
        EXPECT_EQ(has(r, "Image Covariance Matrix:"), c.method == "IMAGE");
        // Every method but PC starts from the squared multiple correlations;
        // IMAGE shows them too, although it works from 1 - SMC internally.
        expect_near(communalities(r, "Initial Statistics:", P), ref_smc, 6e-6, "initial communalities");

        if (c.method == "ALPHA") {
            const auto rows = rows_after(r, "Final Statistics:", P);
            EXPECT_NEAR(rows[0][2], ref_alpha_ss[0], 1.5e-5);
            EXPECT_NEAR(rows[1][2], ref_alpha_ss[1], 1.5e-5);
        }
        if (c.method == "IMAGE") {
            const auto rows = rows_after(r, "Image Covariance Matrix:", P);
            std::vector<double> packed;
            for (const auto& row : rows) packed.insert(packed.end(), row.begin(), row.end());
            expect_near(packed, ref_image_cov, 6e-6, "image covariance");
        }
        if (c.method == "GLS" || c.method == "ML") {
            const double want = c.method == "GLS" ? ref_gls_chisq[0] : ref_ml_chisq[0];
            const int l = find_line(r, "Chi-square statistic:");
            ASSERT_GE(l, 0);
            double chisq = 0.0, df = 0.0, sig = 0.0;
            ASSERT_EQ(std::sscanf(r.lines[l].c_str(), " Chi-square statistic: %lf, D.F.: %lf, Significance: %lf",
                                  &chisq, &df, &sig),
                      3)
                << r.lines[l];
            EXPECT_NEAR(chisq, want, 1e-4);
            EXPECT_EQ(df, ref_ml_df[0]);
            if (c.method == "ML") {
            EXPECT_NEAR(sig, ref_ml_p[0], 1e-4);
        }
        }
        if (c.method == "ML") {
            std::vector<double> uniq;
            for (double h : communalities(r, "Final Statistics:", P)) uniq.push_back(1.0 - h);
            expect_near(uniq, ref_ml_uniq, 2e-5, "uniquenesses");
            const auto rows = rows_after(r, "Factor Matrix:", P);
            for (int j = 0; j < 2; ++j) {
                const auto want = ref_column(ref_ml_loadings, P, j);
                const auto got = column(rows, j);
                expect_near(scaled(got, sign_against(got, want)), want, 2e-5, "ML loadings");
            }
        }
    }
}

// OBLIMIN of the principal-components loadings for two values of DELTA: the
// three matrices are printed, the pattern and the factor correlation agree
// with a gradient-projection minimiser, and structure = pattern x Phi.
TEST(ObliminRotation, PrintsPatternStructureAndCorrelations) {
    struct Case {
        std::string delta;
        const std::vector<double>* pattern;
        double phi;
    };
    const std::vector<Case> cases = {{"0", &ref_oblimin_d0_pattern, ref_oblimin_d0_phi[0]},
                                     {"-.5", &ref_oblimin_dm5_pattern, ref_oblimin_dm5_phi[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE("DELTA " + c.delta);
        const Listing r = run_quav("f6.csv", "FACTOR VARIABLES=v1 TO v6 /CRITERIA=FACTORS(2) DELTA(" + c.delta +
                                                 ") RCONVERGE(.00000001) /ROTATION=OBLIMIN.\n");
        EXPECT_FALSE(has_nonfinite(r));
        EXPECT_GE(find_line(r, "OBLIMIN   rotation   1 for extraction   1 in analysis  1 - Kaiser Normalization."), 0);
        EXPECT_GE(find_line(r, "OBLIMIN converged in"), 0);
        const int pat = find_line(r, "Pattern Matrix:");
        const int str = find_line(r, "Structure Matrix:");
        const int cor = find_line(r, "Factor Correlation Matrix:");
        ASSERT_TRUE(pat >= 0 && str > pat && cor > str) << r.listing;
        EXPECT_LT(find_line(r, "Factor Transformation Matrix:"), 0);

        const auto P_rows = rows_after(r, "Pattern Matrix:", P);
        const auto S_rows = rows_after(r, "Structure Matrix:", P);
        // The factor correlations: the rows "Factor  i" after the title.
        std::vector<std::vector<double>> phi;
        for (int i = cor + 1; i < static_cast<int>(r.lines.size()) && phi.size() < 2; ++i) {
            if (r.lines[i].rfind("Factor", 0) != 0) continue;
            const auto w = words(r.lines[i]);
            std::vector<double> row;
            for (std::size_t k = 2; k < w.size(); ++k) row.push_back(std::strtod(w[k].c_str(), nullptr));
            phi.push_back(row);
        }
        ASSERT_EQ(phi.size(), 2u);
        ASSERT_EQ(phi[1].size(), 2u);
        EXPECT_EQ(phi[0][0], 1.0);
        EXPECT_EQ(phi[1][1], 1.0);
        const double phi21 = phi[1][0];

        double signs[2];
        for (int j = 0; j < 2; ++j) {
            const auto want = ref_column(*c.pattern, P, j);
            const auto got = column(P_rows, j);
            signs[j] = sign_against(got, want);
            expect_near(scaled(got, signs[j]), want, 2e-5, "pattern");
        }
        EXPECT_NEAR(phi21 * signs[0] * signs[1], c.phi, 2e-5);
        for (int i = 0; i < P; ++i) {
            EXPECT_NEAR(S_rows[i][0], P_rows[i][0] + phi21 * P_rows[i][1], 2e-5);
            EXPECT_NEAR(S_rows[i][1], phi21 * P_rows[i][0] + P_rows[i][1], 2e-5);
        }
    }
}

// What an extraction prints when it cannot give a regular solution; the
// listing never shows a non-finite number.
TEST(ExtractionOutcomes, LimitsAndFailuresAreReported) {
    struct Case {
        std::string name, data, command;
        std::vector<std::string> lines;
        std::vector<int> messages;
        bool factor_matrix;  // the solution is still printed
    };
    // Numbers are right-justified in ten columns, fractions without the 0.
    char value[32];
    std::snprintf(value, sizeof value, "%.5f", ref_paf_limit_conv[0]);
    std::string conv = value[0] == '0' ? value + 1 : value;
    conv.insert(0, 10 - conv.size(), ' ');
    const std::string limit_line = "More than    2 iterations required. Convergence = " + conv;
    char heywood[96];
    std::snprintf(heywood, sizeof heywood, "In iteration %4d communality of a variable exceeded 1.0.",
                  int(ref_heywood_iter[0]));
    const std::string dof = "*** WARNING ***   The number of degrees of freedom is not positive (     0).";

    const std::vector<Case> cases = {
        {"iteration limit", "f6.csv", "FACTOR VARIABLES=v1 TO v6 /CRITERIA=FACTORS(2) ITERATE(2) /EXTRACTION=PAF.",
         {"PAF   attempted to extract   2 factors.", limit_line}, {}, true},
        {"Heywood case", "heywood.csv", "FACTOR VARIABLES=h1 TO h3 /CRITERIA=FACTORS(1) /EXTRACTION=PAF.",
         {"PAF   attempted to extract   1 factors.", heywood, "Extraction was terminated."}, {}, false},
        {"singular, PAF", "singular.csv", "FACTOR VARIABLES=s1 TO s4 /PRINT=DEFAULT DET INV AIC /EXTRACTION=PAF.",
         {"Determinant of Correlation Matrix =     .0000000"}, {11301, 11303}, false},
        {"singular, ML", "singular.csv", "FACTOR VARIABLES=s1 TO s4 /EXTRACTION=ML.", {}, {11301, 11303}, false},
        {"singular, PC", "singular.csv", "FACTOR VARIABLES=s1 TO s4 /EXTRACTION=PC.", {"PC    extracted   2 factors."},
         {}, true},
        {"no degrees of freedom, ML", "f6.csv", "FACTOR VARIABLES=v1 TO v3 /CRITERIA=FACTORS(1) /EXTRACTION=ML.",
         {dof}, {11307}, true},
        {"no degrees of freedom, GLS", "f6.csv", "FACTOR VARIABLES=v1 TO v3 /CRITERIA=FACTORS(1) /EXTRACTION=GLS.",
         {dof}, {11307}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Listing r = run_quav(c.data, c.command + "\n");
        EXPECT_FALSE(has_nonfinite(r)) << r.listing;
        for (const auto& l : c.lines) EXPECT_GE(find_line(r, l), 0) << "missing line: " << l << "\n" << r.listing;
        for (int n : c.messages) EXPECT_TRUE(has_message(r, n)) << "message " << n << "\n" << r.listing;
        EXPECT_EQ(has(r, "Factor Matrix:"), c.factor_matrix) << r.listing;
        EXPECT_FALSE(has(r, "Test of fit")) << r.listing;
    }
}

}  // namespace
