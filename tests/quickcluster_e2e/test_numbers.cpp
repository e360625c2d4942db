// QUICK CLUSTER's numbers against independent computations: Lloyd's
// algorithm (stats::kmeans, algorithm = "Lloyd", the same initial centres),
// the one-way analysis of variance of each variable on the memberships
// (anova(lm())), dist() of the final centres, and weights as repeated cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/quickcluster_e2e/qc_run.h"
#include "tests/quickcluster_e2e/reference_values.inc"

namespace {

using qc::Csv;
using qc::read_csv;

// Each test builds a command string, runs it in the test's own folder and takes the results from
// two places: the printed listing, compared at its printed precision, and the CSV files the run
// writes, compared to 1e-10 or exactly. SetUp puts the data files there under the names the
// commands use. The start centres come from rows of those files and are given explicitly, which
// fixes the cluster numbering. The reference arrays can therefore be compared index by index,
// without matching clusters first.
class Numbers : public quavtest::FolderTest {
protected:
    void SetUp() override {
        for (const char* f : {"iris.csv", "irisw.csv", "usarrests.csv"}) write(f, qc::data_file(f));
    }
    // INITIAL values: the given 0-based rows of the first n columns of a data file.
    std::string initial(const std::string& file, const std::vector<int>& rows, int n) {
        // Values go out centre after centre, so rows {0, 50, 100} with n = 4 give 12 numbers. The
        // first n columns of the file must be in the order of the variables on the command.
        Csv c = read_csv(read(file));
        std::string s;
        for (int r : rows)
            for (int j = 0; j < n; ++j) s += " " + qc::join({c.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]});
        return "(" + s + ")";
    }
};

// The pointers carry no lengths, so rows.size() (the k of the run), n and ncases must fit the
// arrays. Centres lie row by row, k * n values; ms and df hold two values per variable, between
// clusters first and error second.
struct Case {
    const char* name;
    const char* file;
    const char* vars;
    std::vector<int> rows;
    int n;
    const double* centres;
    const double* sizes;
    const double* cluster;
    const double* distance;
    const double* cdist;
    const double* ms;
    const double* df;
    const double* f;
    const double* p;
    int ncases;
};

const Case kCases[] = {
    {"iris", "iris.csv", "sl sw pl pw", {0, 50, 100}, 4, iris_centres, iris_sizes, iris_cluster, iris_distance,
     iris_cdist, iris_anova_ms, iris_anova_df, iris_anova_f, iris_anova_p, 150},
    {"arrests", "usarrests.csv", "murder assault urbanpop rape", {0, 9, 19, 29}, 4, arrests_centres, arrests_sizes,
     arrests_cluster, arrests_distance, arrests_cdist, arrests_anova_ms, arrests_anova_df, arrests_anova_f,
     arrests_anova_p, 50},
};

TEST_F(Numbers, MeansAfterEachPassIsLloydsAlgorithm) {
    for (const Case& c : kCases) {
        // A failed ASSERT ends the whole test, so a failure in the first case leaves the second
        // unrun; the trace tells which one it was.
        SCOPED_TRACE(c.name);
        const int k = static_cast<int>(c.rows.size()), n = c.n;
        // The tight convergence criterion matters because the centres are compared to 1e-10 below.
        const std::string cmd = std::string("GET CSV='") + c.file + "'.\nQUICK CLUSTER " + c.vars +
                                " /CRITERIA=CLUSTER(" + std::to_string(k) + ") CONVERGE(1E-10) MXITER(100)" +
                                " /INITIAL=" + initial(c.file, c.rows, n) +
                                " /PRINT INITIAL DISTANCE ANOVA /SAVE CLUSTER DISTANCE /OUTFILE='centres.csv'.\n"
                                "SAVE CSV='out.csv'.\n";
        auto r = run(cmd);
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
        EXPECT_GE(find_line(r, "Convergence achieved due to no or small distance change."), 0) << r.listing;

        // Final centres from the centre file, to the last digits.
        Csv centres = read_csv(read("centres.csv"));
        ASSERT_EQ(centres.rows.size(), static_cast<std::size_t>(k));
        ASSERT_EQ(centres.names[0], "CLUSTER_");
        for (int u = 0; u < k; ++u) {
            EXPECT_EQ(centres.rows[u][0], u + 1);
            // Column 0 is CLUSTER_, hence j + 1. For arrests, u = 2 and j = 1 compare column 2
            // with centres[9].
            for (int j = 0; j < n; ++j) EXPECT_NEAR(centres.rows[u][j + 1], c.centres[u * n + j], 1e-10) << u << "," << j;
        }
        // Memberships exactly, distances to 1e-10.
        Csv out = read_csv(read("out.csv"));
        // The saved names follow the order on /SAVE: membership first, then distance.
        const int cl = out.column("QCL1"), ds = out.column("QCL2");
        ASSERT_GE(cl, 0);
        ASSERT_GE(ds, 0);
        ASSERT_EQ(out.rows.size(), static_cast<std::size_t>(c.ncases));
        for (int i = 0; i < c.ncases; ++i) {
            EXPECT_EQ(out.rows[i][cl], c.cluster[i]) << "case " << i + 1;
            EXPECT_NEAR(out.rows[i][ds], c.distance[i], 1e-10) << "case " << i + 1;
        }
        // Sizes: the unweighted and weighted counts of the table.
        auto counts = qc::table_rows(r, "Number of Cases in each Cluster.");
        ASSERT_GE(counts.size(), static_cast<std::size_t>(k));
        for (int u = 0; u < k; ++u) {
            // No weight is in force here, so both columns must show the same count.
            EXPECT_EQ(counts[u][1], c.sizes[u]);
            EXPECT_EQ(counts[u][2], c.sizes[u]);
        }
        // Distances between the final centres: dist() at the printed digits.
        auto dist = qc::table_rows(r, "Distances between Final Cluster Centers.");
        ASSERT_GE(dist.size(), static_cast<std::size_t>(k));
        // Walks the lower triangle column by column, the order in which dist() stores it: for k =
        // 4 the pairs (1,0), (2,0), (3,0), (2,1), (3,1), (3,2).
        int at = 0;
        for (int j = 0; j < k; ++j)
            for (int i = j + 1; i < k; ++i) EXPECT_NEAR(dist[i][j + 1], c.cdist[at++], 0.5e-4) << i << "," << j;
        for (int i = 0; i < k; ++i) EXPECT_EQ(dist[i][i + 1], 0.0);
        // The analysis of variance: mean squares, degrees of freedom, F, p.
        int t = find_line(r, "Analysis of Variance.");
        ASSERT_GE(t, 0);
        for (int j = 0; j < n; ++j) {
            // The first variable's row stands four lines below the title, with one line per
            // variable after it.
            const int line = t + 4 + j;
            auto w = quavtest::words(r.lines[line]);
            ASSERT_EQ(w.size(), 7u) << r.lines[line];
            const double ms1 = std::stod(w[1]), df1 = std::stod(w[2]), ms2 = std::stod(w[3]), df2 = std::stod(w[4]);
            const double f = std::stod(w[5]), p = std::stod(w[6]);
            // The tolerance is absolute up to 1000 and relative above: a mean square of 50000 may
            // differ by 0.0025.
            EXPECT_NEAR(ms1, c.ms[2 * j], 0.5e-4 * std::max(1.0, std::fabs(c.ms[2 * j]) * 1e-3));
            EXPECT_NEAR(ms2, c.ms[2 * j + 1], 0.5e-4);
            // Degrees of freedom are whole numbers and compared exactly: k - 1 = 2 and N - k = 147
            // for iris.
            EXPECT_EQ(df1, c.df[2 * j]);
            EXPECT_EQ(df2, c.df[2 * j + 1]);
            EXPECT_NEAR(f, c.f[j], 0.5e-4 * std::max(1.0, c.f[j] * 1e-3));
            EXPECT_NEAR(p, c.p[j], 0.5e-3);
        }
    }
}

TEST_F(Numbers, IntegerWeightsRepeatTheCases) {
    const std::string cmd = "GET CSV='irisw.csv'.\nWEIGHT BY w.\nQUICK CLUSTER sl sw pl pw /CRITERIA=CLUSTER(3) "
                            "CONVERGE(1E-10) MXITER(100) /INITIAL=" +
                            initial("iris.csv", {0, 50, 100}, 4) + " /OUTFILE='centres.csv'.\n";
    auto r = run(cmd);
    ASSERT_EQ(r.status, 0) << r.listing;
    Csv centres = read_csv(read("centres.csv"));
    ASSERT_EQ(centres.rows.size(), 3u);
    for (int u = 0; u < 3; ++u)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(centres.rows[u][j + 1], irisw_centres[u * 4 + j], 1e-10);
    auto counts = qc::table_rows(r, "Number of Cases in each Cluster.");
    ASSERT_GE(counts.size(), 3u);
    double total = 0.0;
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(counts[u][1], irisw_counts[u]) << "unweighted cases are counts";
        EXPECT_EQ(counts[u][2], irisw_weights[u]) << "weighted cases are weight sums";
        total += irisw_weights[u];
    }
    // The spacing is part of the text looked for, so a change of the listing's layout fails here
    // too.
    EXPECT_GE(find_line(r, "  Valid cases             150.0"), 0) << r.listing;
    // The centre file has no weight variable and the working file keeps its own.
    EXPECT_EQ(read("centres.csv.dict").find("WEIGHT"), std::string::npos);
    // Sums the reference weights, not the listing. With 300 against 150 cases the two count
    // columns cannot agree throughout, so mixing them up would show.
    EXPECT_EQ(total, 300.0);
}

}  // namespace
