// Matrix files handed from one procedure to the next in one session, with
// split files kept across the hand-over: each route through a file must give
// what the route through the cases gives, and the values must be the
// statistics (reference values from reference.R).
#include "pipeline_common.h"

namespace {

using namespace pipeline;

#include "reference_values.inc"

class MatrixHandOver : public FolderTest {
protected:
    void SetUp() override { write("d.csv", kData); }
};

// The agglomeration schedules of a listing section, split group by split group.
std::vector<std::string> schedule_rows(const Result& r, const std::string& echo) {
    std::vector<std::string> out;
    int at = find_line(r, echo);
    const int end = find_line(r, "  CLUSTER", at + 1);
    for (int i = find_line(r, "Agglomeration Schedule", at); i >= 0 && (end < 0 || i < end);
         i = find_line(r, "Agglomeration Schedule", i + 1)) {
        int stop = find_line(r, "* * *", i);
        if (end >= 0 && (stop < 0 || stop > end)) stop = end;
        for (const std::string& l : numeric_rows(r, i, stop, 7)) out.push_back(l);
    }
    return out;
}

TEST_F(MatrixHandOver, ProximitiesFileClustersAsTheCasesPerSplitGroup) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "PROXIMITIES x1 x2 x3 x4 /MEASURE=SEUCLID /PRINT=NONE /MATRIX=OUT('p.mat').\n"
                   "CLUSTER /MATRIX=IN('p.mat') /METHOD=BAVERAGE COMPLETE WARD /PRINT=SCHEDULE /PLOT=NONE.\n"
                   "CLUSTER x1 x2 x3 x4 /METHOD=BAVERAGE COMPLETE WARD /PRINT=SCHEDULE /PLOT=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    // The file keeps the split variable, one 6 x 6 square per group, and
    // holds the squared distances: cases 1 and 2 differ by (1, 0, 1, 1).
    Table p = read_csv(read("p.mat"));
    ASSERT_EQ(p.rows, 12u);
    EXPECT_EQ(p.names[0], "S");
    EXPECT_EQ(p.col["S"][0], 1);
    EXPECT_EQ(p.col["S"][6], 2);
    EXPECT_DOUBLE_EQ(p.col["VAR1"][1], 3.0);
    EXPECT_DOUBLE_EQ(p.col["VAR2"][0], 3.0);
    // Split group 2, its cases 1 and 2: (1,2,2,3) and (2,4,3,3).
    EXPECT_DOUBLE_EQ(p.col["VAR1"][7], 1 + 4 + 1 + 0);

    const std::vector<std::string> from_file = schedule_rows(r, "CLUSTER /MATRIX=IN");
    const std::vector<std::string> from_cases = schedule_rows(r, "CLUSTER x1 x2 x3 x4");
    // Three methods, two split groups, five stages each.
    EXPECT_EQ(from_file.size(), 3u * 2u * 5u) << r.listing;
    EXPECT_EQ(from_file, from_cases);
}

TEST_F(MatrixHandOver, AlscalReadsTheProximitiesFileAsTheWorkingFileDoes) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "PROXIMITIES x1 x2 x3 x4 /PRINT=NONE /MATRIX=OUT('p.mat').\n"
                   "ALSCAL VARIABLES=VAR1 TO VAR6 /MATRIX=IN('p.mat').\n"
                   "GET CSV='p.mat'.\nSPLIT FILE BY S.\n"
                   "ALSCAL VARIABLES=VAR1 TO VAR6 /MATRIX=IN(*).\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    std::vector<std::string> stress = lines_with(r, "Stress  =");
    ASSERT_EQ(stress.size(), 4u) << r.listing;  // two groups by two routes
    EXPECT_EQ(stress[0], stress[2]);
    EXPECT_EQ(stress[1], stress[3]);
    // The four-variable points lie close to a plane: two dimensions fit the
    // Euclidean distances almost exactly.
    for (const std::string& l : stress) {
        std::vector<std::string> w = words(l);
        double rsq = 0;
        ASSERT_TRUE(is_number(w.back(), rsq)) << l;
        EXPECT_GT(rsq, 0.99) << l;
    }
}

TEST_F(MatrixHandOver, FactorCorrelationFileFeedsReliabilityAndFactor) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(COR='f.mat').\n"
                   "RELIABILITY VARIABLES=x1 x2 x3 x4 /MATRIX=IN('f.mat').\n"
                   "RELIABILITY VARIABLES=x1 x2 x3 x4.\n"
                   "FACTOR MATRIX=IN(COR='f.mat').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    Table f = read_csv(read("f.mat"));
    ASSERT_EQ(f.rows, 14u);  // MEAN, STDDEV, N and four CORR rows per group
    EXPECT_EQ(f.names[0], "S");

    // Alpha: from the file (covariance route) and from the cases, per group.
    std::vector<double> alpha;
    for (int i = find_line(r, "Alpha ="); i >= 0; i = find_line(r, "Alpha =", i + 1)) {
        std::vector<std::string> w = words(r.lines[i]);
        double v = NAN;
        ASSERT_GE(w.size(), 3u);
        is_number(w[2], v);
        alpha.push_back(v);
    }
    ASSERT_EQ(alpha.size(), 4u) << r.listing;
    const double want[4] = {kAlphaSplit1, kAlphaSplit2, kAlphaSplit1, kAlphaSplit2};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(alpha[k], want[k], 5e-5) << k;

    // First eigenvalue of the correlations: cases, then the file, per group.
    std::vector<double> eig = first_eigenvalues(r);
    ASSERT_EQ(eig.size(), 4u) << r.listing;
    const double ew[4] = {kEigen1Split1, kEigen1Split2, kEigen1Split1, kEigen1Split2};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(eig[k], ew[k], 5e-6) << k;
}

TEST_F(MatrixHandOver, DiscriminantReadsItsOwnFilePerSplitGroup) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /MATRIX=OUT('dm.mat').\n"
                   "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /MATRIX=IN('dm.mat').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    Table m = read_csv(read("dm.mat"));
    EXPECT_EQ(m.names[0], "S");
    std::vector<double> eig;
    for (const std::string& l : lines_with(r, "    1*")) {
        std::vector<std::string> w = words(l);
        double v = NAN;
        ASSERT_GE(w.size(), 2u);
        is_number(w[1], v);
        eig.push_back(v);
    }
    ASSERT_EQ(eig.size(), 4u) << r.listing;
    const double want[4] = {kDiscEigenSplit1, kDiscEigenSplit2, kDiscEigenSplit1, kDiscEigenSplit2};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(eig[k], want[k], 5e-5) << k;
}

TEST_F(MatrixHandOver, ReliabilityFileFeedsFactor) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "RELIABILITY VARIABLES=x1 x2 x3 x4 /MATRIX=OUT('r.mat').\n"
                   "FACTOR MATRIX=IN(COR='r.mat').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(read_csv(read("r.mat")).names[0], "S");
    // The eigenvalues of the initial statistics and of the extraction, per group.
    std::vector<double> eig = first_eigenvalues(r);
    ASSERT_EQ(eig.size(), 2u) << r.listing;
    EXPECT_NEAR(eig[0], kEigen1Split1, 5e-6);
    EXPECT_NEAR(eig[1], kEigen1Split2, 5e-6);
}

TEST_F(MatrixHandOver, ClusterReadsItsOwnFileAsTheCases) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "CLUSTER x1 x2 x3 x4 /METHOD=SINGLE CENTROID /MATRIX=OUT('c.mat') /PRINT=SCHEDULE /PLOT=NONE.\n"
                   "CLUSTER /MATRIX=IN('c.mat') /METHOD=SINGLE CENTROID /PRINT=SCHEDULE /PLOT=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const std::vector<std::string> from_cases = schedule_rows(r, "CLUSTER x1 x2 x3 x4");
    const std::vector<std::string> from_file = schedule_rows(r, "CLUSTER /MATRIX=IN");
    EXPECT_EQ(from_cases.size(), 2u * 2u * 5u) << r.listing;
    EXPECT_EQ(from_file, from_cases);
}

TEST_F(MatrixHandOver, QuickClusterCentreFileClassifiesAsTheRunThatWroteIt) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "QUICK CLUSTER x1 x2 x3 x4 /CRITERIA=CLUSTER(2) /OUTFILE='q.csv' /SAVE=CLUSTER(QA).\n"
                   "QUICK CLUSTER x1 x2 x3 x4 /FILE='q.csv' /METHOD=CLASSIFY /CRITERIA=CLUSTER(2)\n"
                   "  /SAVE=CLUSTER(QB).\n"
                   "SAVE CSV='out.csv'.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    Table q = read_csv(read("q.csv")), t = read_csv(read("out.csv"));
    ASSERT_EQ(q.rows, 4u);  // two centres per split group
    ASSERT_EQ(t.rows, 12u);
    EXPECT_EQ(t.col["QA"], t.col["QB"]);
    // Each centre of the file is the mean of its cluster's cases in its group.
    const char* xs[4] = {"X1", "X2", "X3", "X4"};
    for (std::size_t c = 0; c < q.rows; ++c) {
        for (const char* x : xs) {
            double sum = 0;
            int n = 0;
            for (std::size_t i = 0; i < t.rows; ++i)
                if (t.col["S"][i] == q.col["S"][c] && t.col["QA"][i] == q.col["CLUSTER_"][c]) {
                    sum += t.col[x][i];
                    ++n;
                }
            ASSERT_GT(n, 0);
            EXPECT_NEAR(q.col[x][c], sum / n, 1e-9) << c << " " << x;
        }
    }
}

TEST_F(MatrixHandOver, FactorReadsItsOwnFactorMatrixFile) {
    Result r = run("GET CSV='d.csv'.\nSPLIT FILE BY s.\n"
                   "FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(FAC='fac.mat') /CRITERIA=FACTORS(2).\n"
                   "FACTOR MATRIX=IN(FAC='fac.mat').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    // The file holds the unrotated principal-component loadings per group:
    // the squares of the first factor's loadings add up to its eigenvalue.
    Table f = read_csv(read("fac.mat"));
    ASSERT_EQ(f.rows, 4u);
    EXPECT_EQ(f.names[0], "S");
    const double want[2] = {kEigen1Split1, kEigen1Split2};
    for (int g = 0; g < 2; ++g) {
        double ss = 0;
        for (const char* x : {"X1", "X2", "X3", "X4"}) ss += std::pow(f.col[x][2 * g], 2);
        EXPECT_NEAR(ss, want[g], 1e-9) << g;
    }
    // The rotation of the file's loadings is the rotation of the cases'.
    auto rotated = [&](const std::string& echo) {
        std::vector<std::string> out;
        const int at = find_line(r, echo);
        const int end = find_line(r, "  FACTOR MATRIX=IN", at + 1);
        for (int i = find_line(r, "Rotated Factor Matrix:", at); i >= 0 && (end < 0 || i < end);
             i = find_line(r, "Rotated Factor Matrix:", i + 1))
            for (int k = 1; k <= 9 && i + k < static_cast<int>(r.lines.size()); ++k)
                if (r.lines[i + k].rfind("X", 0) == 0) out.push_back(r.lines[i + k]);
        return out;
    };
    const std::vector<std::string> from_cases = rotated("FACTOR VARIABLES=x1"), from_file = rotated("FACTOR MATRIX=IN");
    EXPECT_EQ(from_cases.size(), 8u) << r.listing;
    EXPECT_EQ(from_file, from_cases);
}

}  // namespace
