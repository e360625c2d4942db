// Factor scores through the built program: the printed coefficient and
// covariance matrices, the announcement lines and the list of new variables,
// and the saved columns of the working file written back as CSV.  The scores
// are compared with an independent computation (reference.R beside this
// file) and with identities that must hold: exact component scores have mean
// 0, standard deviation 1 and no correlation within their own split group.
// The tests skip themselves while the program reports that factor scores are
// not available.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

#include "reference_values.inc"

namespace fs = std::filesystem;

const std::string kData = std::string(QUAV_SOURCE_DIR) + "/tests/factor_scores/scores_split.csv";
constexpr double kMiss = -1.7976931348623157e308;
constexpr int kGroup1 = 40, kGroup2 = 35;

struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    int column(const std::string& name) const {
        for (std::size_t j = 0; j < header.size(); ++j)
            if (header[j] == name) return static_cast<int>(j);
        return -1;
    }
    // Column name of the rows of group g; missing (empty) as kMiss.
    std::vector<double> values(const std::string& name, int g) const {
        std::vector<double> out;
        const int j = column(name);
        for (const auto& r : rows) {
            if (std::stoi(r[0]) != g) continue;
            out.push_back(j < 0 || r[j].empty() ? kMiss : std::stod(r[j]));
        }
        return out;
    }
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream is(line);
    while (std::getline(is, cell, ',')) out.push_back(cell);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

class ScoresProgram : public quavtest::FolderTest {
protected:
    std::string listing;
    int status = -1;

    void SetUp() override { fs::copy_file(kData, dir / "s.csv", fs::copy_options::overwrite_existing); }

    // Runs the commands after GET and SPLIT FILE, then writes the working
    // file back; true unless the program says scores are not available.
    void run(const std::string& commands) {
        const quavtest::Result r =
            FolderTest::run("GET CSV='s.csv'.\nSPLIT FILE BY g.\n" + commands + "SAVE CSV='out.csv'.\n");
        listing = r.listing;
        status = r.status;
    }
    Csv saved() const {
        Csv c;
        std::ifstream in(dir / "out.csv");
        std::string line;
        if (std::getline(in, line)) c.header = split(line);
        while (std::getline(in, line))
            if (!line.empty()) c.rows.push_back(split(line));
        return c;
    }
    int count(const std::string& what) const { return quavtest::count_of(listing, what); }
};

double mean(const std::vector<double>& x) {
    double s = 0;
    int n = 0;
    for (double v : x)
        if (v != kMiss) s += v, ++n;
    return s / n;
}
double cov(const std::vector<double>& x, const std::vector<double>& y) {
    const double mx = mean(x), my = mean(y);
    double s = 0;
    int n = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != kMiss && y[i] != kMiss) s += (x[i] - mx) * (y[i] - my), ++n;
    return s / (n - 1);
}

// Component scores within a group: mean 0, variance 1, uncorrelated.
void expect_standard_uncorrelated(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    EXPECT_NEAR(mean(a), 0.0, 1e-10) << what;
    EXPECT_NEAR(mean(b), 0.0, 1e-10) << what;
    EXPECT_NEAR(cov(a, a), 1.0, 1e-10) << what;
    EXPECT_NEAR(cov(b, b), 1.0, 1e-10) << what;
    EXPECT_NEAR(cov(a, b), 0.0, 1e-10) << what;
}

// The saved columns against the reference scores (n cases by column, kMiss
// for a case left out), each saved column matched to the reference column
// it follows up to its sign.
void expect_scores(const std::vector<std::vector<double>>& got, const std::vector<double>& ref, int n, double tol,
                   const char* what) {
    const int f = static_cast<int>(ref.size()) / n;
    ASSERT_EQ(static_cast<int>(got.size()), f);
    for (int k = 0; k < f; ++k) {
        ASSERT_EQ(static_cast<int>(got[k].size()), n) << what;
        int best = 0;
        double best_r = 0.0, sign = 1.0;
        for (int j = 0; j < f; ++j) {
            double s = 0;
            for (int i = 0; i < n; ++i)
                if (got[k][i] != kMiss && ref[j * n + i] != kMiss) s += got[k][i] * ref[j * n + i];
            if (std::fabs(s) > best_r) best_r = std::fabs(s), best = j, sign = s < 0 ? -1.0 : 1.0;
        }
        for (int i = 0; i < n; ++i) {
            const double want = ref[best * n + i];
            if (want == kMiss)
                EXPECT_EQ(got[k][i], kMiss) << what << " score " << k + 1 << " case " << i + 1;
            else
                EXPECT_NEAR(got[k][i], sign * want, tol) << what << " score " << k + 1 << " case " << i + 1;
        }
    }
}

TEST_F(ScoresProgram, SavedScoresOfASplitFile) {
    run("FACTOR VARIABLES=v1 TO v6 /PRINT=FSC /SAVE=REG(ALL FSC) /SAVE=BART(2) /SAVE=AR(2).\n");
    ASSERT_EQ(status, 0) << listing;

    // Per group: three coefficient matrices, one covariance matrix (REG).
    EXPECT_EQ(count("Factor Score Coefficient Matrix:"), 6) << listing;
    EXPECT_EQ(count("Covariance Matrix for Estimated Regression Factor Scores:"), 2);
    EXPECT_EQ(count("\n  2 PC  EXACT  factor scores will be saved with rootname: FSC\n"), 2);
    EXPECT_EQ(count("\n  2 PC  EXACT  factor scores will be saved.\n"), 4);
    // Exact component scores are uncorrelated with unit variance.
    EXPECT_EQ(count("\nFactor  1      1.00000\nFactor  2       .00000      1.00000\n"), 2);
    for (const char* line : {"FSC1         REGR factor score   1 for analysis    1",
                             "FSC2         REGR factor score   2 for analysis    1",
                             "FAC1         BART factor score   1 for analysis    1",
                             "FAC2         BART factor score   2 for analysis    1",
                             "FAC3         A-R  factor score   1 for analysis    1",
                             "FAC4         A-R  factor score   2 for analysis    1"})
        EXPECT_EQ(count(std::string("\n") + line + "\n"), 1) << line;
    EXPECT_LT(listing.rfind("Split group 2"), listing.find("Following factor scores will be added"));

    const Csv c = saved();
    ASSERT_EQ(c.header, (std::vector<std::string>{"G", "V1", "V2", "V3", "V4", "V5", "V6", "FSC1", "FSC2", "FAC1",
                                                  "FAC2", "FAC3", "FAC4"}));
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(kGroup1 + kGroup2));
    for (int g : {1, 2}) {
        SCOPED_TRACE("group " + std::to_string(g));
        const auto fsc1 = c.values("FSC1", g), fsc2 = c.values("FSC2", g);
        // With principal components the three methods give the same scores.
        EXPECT_EQ(c.values("FAC1", g), fsc1);
        EXPECT_EQ(c.values("FAC3", g), fsc1);
        EXPECT_EQ(c.values("FAC2", g), fsc2);
        EXPECT_EQ(c.values("FAC4", g), fsc2);
        expect_standard_uncorrelated(fsc1, fsc2, "VARIMAX scores");
        // The rotation stops at its convergence criterion, the reference
        // searches the angle of the maximum to the end.
        expect_scores({fsc1, fsc2}, g == 1 ? ref_g1_varimax : ref_g2_varimax, g == 1 ? kGroup1 : kGroup2, 1e-6,
                      "VARIMAX");
    }
}

TEST_F(ScoresProgram, UnrotatedScoresMatchTheReference) {
    run("FACTOR VARIABLES=v1 TO v6 /ROTATION=NOROTATE /SAVE=REG(2 U).\n");
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(count("Factor Score Coefficient Matrix:"), 0);  // no PRINT FSC
    const Csv c = saved();
    ASSERT_EQ(c.column("U1"), 7);
    ASSERT_EQ(c.column("U2"), 8);
    expect_scores({c.values("U1", 1), c.values("U2", 1)}, ref_g1_unrotated, kGroup1, 1e-9, "group 1");
    expect_scores({c.values("U1", 2), c.values("U2", 2)}, ref_g2_unrotated, kGroup2, 1e-9, "group 2");
}

TEST_F(ScoresProgram, UnrotatedLoadingsServeWhereNoRotationWasMade) {
    // MAXPLANE computes nothing and a single factor is never rotated: both
    // score from the unrotated loadings.
    run("FACTOR VARIABLES=v1 TO v6 /ROTATION=NOROTATE /SAVE=REG(2 N).\n"
             "FACTOR VARIABLES=v1 TO v6 /ROTATION=MAXPLANE /SAVE=REG(2 M).\n"
             "FACTOR VARIABLES=v1 TO v6 /CRITERIA=FACTORS(1) /SAVE=REG(ALL O).\n");
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(count(">Note 11243"), 2) << listing;  // once per group
    const Csv c = saved();
    ASSERT_EQ(c.column("O1"), 11);
    EXPECT_EQ(c.column("O2"), -1);
    for (int g : {1, 2}) {
        EXPECT_EQ(c.values("M1", g), c.values("N1", g));
        EXPECT_EQ(c.values("M2", g), c.values("N2", g));
        const int n = g == 1 ? kGroup1 : kGroup2;
        const auto& ref = g == 1 ? ref_g1_unrotated : ref_g2_unrotated;
        expect_scores({c.values("O1", g)}, std::vector<double>(ref.begin(), ref.begin() + n), n, 1e-9, "one factor");
    }
}

TEST_F(ScoresProgram, AFailedCommandAddsNoVariable) {
    run("FACTOR VARIABLES=v1 TO v6 /SAVE=REG(2 V).\n"
             "FACTOR VARIABLES=v1 TO v6 /SAVE=REG(2 SC) /SAVE=BART(2 SC).\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count(">Error 11209"), 1) << listing;  // V1 is a variable of the file
    EXPECT_EQ(count(">Error 11210"), 1);              // SC1 made twice
    EXPECT_EQ(saved().header, (std::vector<std::string>{"G", "V1", "V2", "V3", "V4", "V5", "V6"}));
}

TEST_F(ScoresProgram, CommonFactorScoresOfAnIterativeExtraction) {
    run("FACTOR VARIABLES=v1 TO v6 /PRINT=FSC /EXTRACTION=PAF /SAVE=REG(ALL R) /SAVE=BART(ALL B)"
             " /SAVE=AR(ALL A).\n");
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(count("  2 REGRESSION factor scores will be saved with rootname: R\n"), 2) << listing;
    EXPECT_EQ(count("  2 BARTLETT   factor scores will be saved with rootname: B\n"), 2);
    EXPECT_EQ(count("  2 ANDR-RUBIN factor scores will be saved with rootname: A\n"), 2);

    // The printed covariance matrices of the regression scores, per group.
    std::vector<std::vector<double>> printed;
    for (size_t at = listing.find("Covariance Matrix for Estimated Regression Factor Scores:");
         at != std::string::npos;
         at = listing.find("Covariance Matrix for Estimated Regression Factor Scores:", at + 1)) {
        std::vector<double> q;
        std::istringstream is(listing.substr(at));
        std::string line;
        while (q.size() < 3 && std::getline(is, line)) {
            std::istringstream ls(line);
            std::string w1, w2, v;
            if (!(ls >> w1 >> w2) || w1 != "Factor" || line.rfind("Factor", 0) != 0) continue;
            while (ls >> v) q.push_back(std::stod(v));
        }
        printed.push_back(q);
    }
    ASSERT_EQ(printed.size(), 2u);

    const Csv c = saved();
    for (int g : {1, 2}) {
        SCOPED_TRACE("group " + std::to_string(g));
        // Anderson-Rubin scores are standardized and uncorrelated.
        expect_standard_uncorrelated(c.values("A1", g), c.values("A2", g), "Anderson-Rubin");
        // The covariance of the regression scores is L'R^-1 L, as printed.
        const auto r1 = c.values("R1", g), r2 = c.values("R2", g);
        ASSERT_EQ(printed[g - 1].size(), 3u);
        EXPECT_NEAR(cov(r1, r1), printed[g - 1][0], 6e-6);
        EXPECT_NEAR(cov(r2, r1), printed[g - 1][1], 6e-6);
        EXPECT_NEAR(cov(r2, r2), printed[g - 1][2], 6e-6);
        // Bartlett scores are centred but differ from the regression scores.
        EXPECT_NEAR(mean(c.values("B1", g)), 0.0, 1e-10);
        EXPECT_NE(c.values("B1", g), r1);
        // Cases left out have no score.
        for (const char* name : {"R1", "B2", "A1"}) {
            const auto v = c.values(name, g);
            const auto x = c.values(g == 1 ? "V2" : "V4", g);
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (x[i] != kMiss) continue;
                EXPECT_EQ(v[i], kMiss) << name << " case " << i + 1;
            }
        }
    }
}

}  // namespace
