// Variables saved by one procedure, written out with SAVE CSV, read back with
// GET and analysed by the next procedure.  The saved values are checked by
// the identities they obey and against reference.R.
#include "pipeline_common.h"

namespace {

using namespace pipeline;

#include "reference_values.inc"

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

double cov(const std::vector<double>& a, const std::vector<double>& b) {
    const double ma = mean(a), mb = mean(b);
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - ma) * (b[i] - mb);
    return s / static_cast<double>(a.size() - 1);
}

// The dictionary without its CREATED line (the time of writing).
std::string without_created(const std::string& dict) {
    std::string out;
    for (const std::string& l : split_lines(dict))
        if (l.rfind("CREATED", 0) != 0) out += l + "\n";
    return out;
}

class SavedVariables : public FolderTest {
protected:
    void SetUp() override { write("d.csv", kData); }
};

const char* kSaving =
    "GET CSV='d.csv'.\n"
    "FACTOR VARIABLES=x1 x2 x3 x4 /CRITERIA=FACTORS(2) /SAVE=REG(ALL).\n"
    "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 x3 x4 /SAVE=CLASS SCORES PROBS.\n"
    "CLUSTER x1 x2 x3 x4 /PRINT=NONE /PLOT=NONE /SAVE=CLUSTER(2,3).\n"
    "QUICK CLUSTER x1 x2 x3 x4 /CRITERIA=CLUSTER(2) /SAVE=CLUSTER DISTANCE.\n"
    "2SLS x1 WITH x2 /INSTRUMENTS=x3 /SAVE=PRED RESID.\n"
    "WLS x1 WITH x2 /SOURCE=x3 /POWER=0 TO 2 BY 1 /SAVE=WEIGHT.\n"
    "SAVE CSV='all.csv'.\n";

TEST_F(SavedVariables, EachProcedureSavesItsStatistics) {
    Result r = run(kSaving);
    ASSERT_EQ(r.status, 0) << r.listing;
    Table t = read_csv(read("all.csv"));
    ASSERT_EQ(t.rows, 12u);
    const std::vector<std::string> want = {"S",    "G",    "X1",   "X2",   "X3",   "X4",    "FAC1",
                                           "FAC2", "DIS1", "DIS2", "DIS3", "DIS4", "CLU1",  "CLU2",
                                           "QCL1", "QCL2", "PRE_1", "RES_1", "WGT_2"};
    ASSERT_EQ(t.names, want);

    // Principal-component regression scores after an orthogonal rotation:
    // standardized and uncorrelated.
    const auto &f1 = t.col["FAC1"], &f2 = t.col["FAC2"];
    EXPECT_NEAR(mean(f1), 0, 1e-6);
    EXPECT_NEAR(mean(f2), 0, 1e-6);
    EXPECT_NEAR(cov(f1, f1), 1, 1e-5);
    EXPECT_NEAR(cov(f2, f2), 1, 1e-5);
    EXPECT_NEAR(cov(f1, f2), 0, 1e-5);

    // Discriminant: the probabilities add up to 1, the predicted group is the
    // more probable one, and the scores have pooled within-group variance 1
    // and mean 0 (equal group sizes).
    double within = 0;
    std::vector<double> gm(3, 0.0);
    for (std::size_t i = 0; i < t.rows; ++i) gm[static_cast<int>(t.col["G"][i])] += t.col["DIS2"][i] / 6.0;
    for (std::size_t i = 0; i < t.rows; ++i) {
        const double p1 = t.col["DIS3"][i], p2 = t.col["DIS4"][i];
        EXPECT_NEAR(p1 + p2, 1, 1e-9) << i;
        EXPECT_EQ(t.col["DIS1"][i], p1 > p2 ? 1 : 2) << i;
        const double dev = t.col["DIS2"][i] - gm[static_cast<int>(t.col["G"][i])];
        within += dev * dev;
    }
    EXPECT_NEAR(within / (12 - 2), 1, 1e-6);
    EXPECT_NEAR(mean(t.col["DIS2"]), 0, 1e-6);

    // Hierarchical memberships: the 3- then the 2-cluster solution, as cutree.
    for (std::size_t i = 0; i < t.rows; ++i) {
        EXPECT_EQ(t.col["CLU1"][i], kCut3[i]) << i;
        EXPECT_EQ(t.col["CLU2"][i], kCut2[i]) << i;
    }

    // k-means: the distance saved is the Euclidean distance from the case to
    // its final centre, the mean of the cluster's cases.
    const char* xs[4] = {"X1", "X2", "X3", "X4"};
    for (int k = 1; k <= 2; ++k) {
        double centre[4] = {0, 0, 0, 0};
        int n = 0;
        for (std::size_t i = 0; i < t.rows; ++i)
            if (t.col["QCL1"][i] == k) {
                ++n;
                for (int j = 0; j < 4; ++j) centre[j] += t.col[xs[j]][i];
            }
        ASSERT_GT(n, 0);
        for (double& c : centre) c /= n;
        for (std::size_t i = 0; i < t.rows; ++i) {
            if (t.col["QCL1"][i] != k) continue;
            double d2 = 0;
            for (int j = 0; j < 4; ++j) d2 += std::pow(t.col[xs[j]][i] - centre[j], 2);
            EXPECT_NEAR(t.col["QCL2"][i], std::sqrt(d2), 1e-6) << i;
        }
    }

    // 2SLS with one instrument for one predictor: B = cov(z, y) / cov(z, x).
    const auto &x1 = t.col["X1"], &x2 = t.col["X2"], &x3 = t.col["X3"];
    const double b1 = cov(x3, x1) / cov(x3, x2), b0 = mean(x1) - b1 * mean(x2);
    for (std::size_t i = 0; i < t.rows; ++i) {
        EXPECT_NEAR(t.col["PRE_1"][i], b0 + b1 * x2[i], 1e-9) << i;
        EXPECT_NEAR(t.col["RES_1"][i], x1[i] - (b0 + b1 * x2[i]), 1e-9) << i;
        // WLS: the weight of the POWER that maximises the likelihood.
        EXPECT_NEAR(t.col["WGT_2"][i], std::pow(x3[i], -kWlsBestPower), 1e-9) << i;
    }
}

TEST_F(SavedVariables, SaveAndGetGiveTheSameDictionaryAndValues) {
    Result r = run(std::string(kSaving) + "GET CSV='all.csv'.\nSAVE CSV='again.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(read("again.csv"), read("all.csv"));
    EXPECT_EQ(without_created(read("again.csv.dict")), without_created(read("all.csv.dict")));
    EXPECT_NE(read("all.csv.dict").find("VARIABLE FAC1 F11.5 LABEL"), std::string::npos);
}

TEST_F(SavedVariables, TheNextProcedureAnalysesTheSavedVariables) {
    Result r = run(std::string(kSaving) +
                   "GET CSV='all.csv'.\n"
                   "FACTOR VARIABLES=FAC1 FAC2 /PRINT=INITIAL.\n"
                   "DISCRIMINANT GROUPS=CLU2(1,2) /VARIABLES=FAC1 FAC2 DIS2.\n"
                   "RELIABILITY VARIABLES=PRE_1 RES_1 X1.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // Uncorrelated scores: both eigenvalues of their correlations are 1.
    const int at = find_line(r, "FACTOR VARIABLES=FAC1 FAC2");
    const int row = find_line(r, "*     2 ", find_line(r, "Initial Statistics:", at));
    ASSERT_GE(row, 0) << r.listing;
    std::vector<double> eig = first_eigenvalues(r);
    ASSERT_FALSE(eig.empty());
    EXPECT_NEAR(eig.back(), 1.0, 1e-4);
    double e2 = NAN;
    is_number(words(r.lines[row])[4], e2);
    EXPECT_NEAR(e2, 1.0, 1e-4);
    EXPECT_GE(find_line(r, "Canonical Discriminant Functions", at), 0);
    EXPECT_GE(find_line(r, "Alpha =", at), 0);
}

TEST_F(SavedVariables, RegressionVariablesUseEachSplitGroupsOwnFit) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "2SLS x1 WITH x2 /INSTRUMENTS=x3 /SAVE=PRED RESID.\n"
                   "WLS x1 WITH x2 /SOURCE=x3 /POWER=0 1 2 /SAVE=WEIGHT.\n"
                   "SAVE CSV='sp.csv'.\n"
                   "GET CSV='sp.csv'.\nSPLIT FILE BY s.\n"
                   "RELIABILITY VARIABLES=PRE_1 x1.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "S = 2", find_line(r, "RELIABILITY VARIABLES=PRE_1")), 0);
    Table t = read_csv(read("sp.csv"));
    ASSERT_EQ(t.rows, 12u);
    for (std::size_t g = 0; g < 2; ++g) {
        std::vector<double> x1, x2, x3;
        for (std::size_t i = 6 * g; i < 6 * g + 6; ++i) {
            x1.push_back(t.col["X1"][i]);
            x2.push_back(t.col["X2"][i]);
            x3.push_back(t.col["X3"][i]);
        }
        const double b1 = cov(x3, x1) / cov(x3, x2), b0 = mean(x1) - b1 * mean(x2);
        const double p = g == 0 ? kWlsBestPowerSplit1 : kWlsBestPowerSplit2;
        for (std::size_t k = 0; k < 6; ++k) {
            const std::size_t i = 6 * g + k;
            EXPECT_NEAR(t.col["PRE_1"][i], b0 + b1 * x2[k], 1e-9) << i;
            EXPECT_NEAR(t.col["RES_1"][i], x1[k] - (b0 + b1 * x2[k]), 1e-9) << i;
            EXPECT_NEAR(t.col["WGT_2"][i], std::pow(x3[k], -p), 1e-9) << i;
        }
    }
}

}  // namespace
