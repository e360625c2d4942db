// Small fixtures worked by hand: the choice of the initial centres from the
// cases (replacement rule and its tie rules, NOINITIAL, cases of weight 0),
// the running update (each centre starts as one case of weight 1 and moves
// as each case joins), weights in the update, and MISSING=PAIRWISE (a case
// joins the centre nearest over its valid values and moves only those
// coordinates).  One variable keeps the squared distances easy to follow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

using Rows = std::vector<std::vector<double>>;

class Hand : public quavtest::FolderTest {
protected:
    quavtest::Result qc(const std::string& data, const std::string& command) {
        write("d.csv", data);
        auto r = run("GET CSV='d.csv'.\n" + command + "\nSAVE CSV='out.csv'.\n");
        EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
        return r;
    }
    // Column "name" of the saved working file.
    std::vector<double> saved(const std::string& name) {
        qc::Csv c = qc::read_csv(read("out.csv"));
        std::vector<double> v;
        const int col = c.column(name);
        EXPECT_GE(col, 0) << name;
        if (col >= 0)
            for (const auto& row : c.rows) v.push_back(row[static_cast<std::size_t>(col)]);
        return v;
    }
};

void expect_rows(const Rows& got, const Rows& want) {
    ASSERT_GE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "row " << i;
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            if (std::isnan(want[i][j]))
                EXPECT_TRUE(std::isnan(got[i][j])) << "row " << i << " col " << j;
            else
                EXPECT_DOUBLE_EQ(got[i][j], want[i][j]) << "row " << i << " col " << j;
        }
    }
}

// x = 0, 10, 20 are the first three centres; pairs (2,1) and (3,2) are
// equally close (100): the last pair met, (3,2), is the closest.  5 is
// tied between centres 1 and 2 and changes nothing (e2 = 25 < f2 = 100).
// 40 is farther from its nearest centre (400) than the closest pair, so it
// replaces centre 3 of that pair (e(3) = 400 is not above e(2) = 900); with
// the first pair it would have replaced centre 2.
TEST_F(Hand, InitialCentresByTheReplacementRule) {
    auto r = qc("x\n0\n10\n20\n5\n40\n", "QUICK CLUSTER x /CRITERIA=CLUSTER(3) /METHOD=CLASSIFY.");
    expect_rows(qc::table_rows(r, "Initial Cluster Centers."), {{1, 0}, {2, 10}, {3, 40}});
    // 4 replaces nothing (16 to centre 1, e2 = 36 < 100); 11 replaces
    // centre 2 (e2 = 121 >= f2 = 100); then 20 replaces it again.
    r = qc("x\n0\n10\n4\n11\n20\n", "QUICK CLUSTER x /CRITERIA=CLUSTER(2) /METHOD=CLASSIFY.");
    expect_rows(qc::table_rows(r, "Initial Cluster Centers."), {{1, 0}, {2, 20}});
}

TEST_F(Hand, NoInitialAndWeightZeroAndMissingCases) {
    // NOINITIAL: the first k valid cases, later ones not even tested.
    auto r = qc("x\n0\n10\n20\n5\n40\n", "QUICK CLUSTER x /CRITERIA=CLUSTER(3) NOINITIAL /METHOD=CLASSIFY.");
    expect_rows(qc::table_rows(r, "Initial Cluster Centers."), {{1, 0}, {2, 10}, {3, 20}});
    // A case of weight 0 and a missing value are never centres.
    r = qc("x,w\n0,1\n100,0\n,1\n10,1\n20,1\n5,1\n40,1\n",
           "WEIGHT BY w.\nQUICK CLUSTER x /CRITERIA=CLUSTER(3) /METHOD=CLASSIFY.");
    expect_rows(qc::table_rows(r, "Initial Cluster Centers."), {{1, 0}, {2, 10}, {3, 40}});
    // Both are listed and counted: the missing value under "Missing", the
    // weight-0 case nowhere.
    EXPECT_EQ(quavtest::number_after(r, "  Missing"), 1);
    EXPECT_GE(find_line(r, "  Valid cases               5.0               5.0"), 0) << r.listing;
}

// Running update from INITIAL (0 10 100), cases 6, 4, 5:
//   6 joins 2 (16 < 36): centre 2 = (10 + 6) / 2 = 8
//   4 is tied (16, 16): the first centre, centre 1 = (0 + 4) / 2 = 2
//   5 is tied (9, 9): centre 1 = (2 * 2 + 5) / 3 = 3
// so centre 1 moved 3, centre 2 moved 2 and centre 3 (no case) kept 100.
// The final pass classifies with (3, 8, 100) and takes means: 4.5, 6 and no
// value for the empty cluster.
TEST_F(Hand, RunningUpdate) {
    auto r = qc("x\n6\n4\n5\n",
                "QUICK CLUSTER x /CRITERIA=CLUSTER(3) MXITER(1) /INITIAL=(0 10 100) /METHOD=KMEANS(UPDATE) /SAVE CLUSTER.");
    EXPECT_GE(find_line(r, "Iterations stopped because maximum number of iterations was performed."), 0) << r.listing;
    EXPECT_GE(find_line(r, "Iterations failed to converge."), 0);
    EXPECT_GE(find_line(r, "The maximum distance by which any center has changed is 3.0000"), 0) << r.listing;
    EXPECT_GE(find_line(r, "Current iteration is  1"), 0);
    EXPECT_GE(find_line(r, "Minimum distance between initial centers is 10.0000"), 0);
    const int h = find_line(r, "Iteration        Change in Cluster Centers");
    ASSERT_GE(h, 0);
    EXPECT_EQ(quavtest::words(r.lines[h + 2]), (std::vector<std::string>{"1", "3.0000", "2.0000", ".0000"}));
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 4.5}, {2, 6}, {3, NAN}});
    EXPECT_EQ(saved("QCL1"), (std::vector<double>{2, 1, 1}));

    // The same without the update (means after the pass): the ties go to
    // centre 1 and centre 3 has no cases, so its change is undefined.
    r = qc("x\n6\n4\n5\n", "QUICK CLUSTER x /CRITERIA=CLUSTER(3) MXITER(1) /INITIAL=(0 10 100).");
    EXPECT_GE(find_line(r, "The maximum distance by which any center has changed is 4.5000"), 0) << r.listing;
    const int h2 = find_line(r, "Iteration        Change in Cluster Centers");
    ASSERT_GE(h2, 0);
    EXPECT_EQ(quavtest::words(r.lines[h2 + 2]), (std::vector<std::string>{"1", "4.5000", "4.0000", "."}));
}

// Weights in the running update: from (0 10), 6 of weight 2 moves centre 2
// to (10 * 1 + 6 * 2) / 3 = 22/3; 4 is then nearer centre 2 (11.1 < 16) and
// moves it to (22/3 * 3 + 4) / 4 = 6.5.  The final means: cluster 1 empty,
// cluster 2 (6 * 2 + 4) / 3, two cases of weight 3.
TEST_F(Hand, WeightsInTheRunningUpdate) {
    auto r = qc("x,w\n6,2\n4,1\n",
                "WEIGHT BY w.\nQUICK CLUSTER x /CRITERIA=CLUSTER(2) MXITER(1) /INITIAL=(0 10) /METHOD=KMEANS(UPDATE).");
    EXPECT_GE(find_line(r, "The maximum distance by which any center has changed is 3.5000"), 0) << r.listing;
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, NAN}, {2, 5.3333}});
    auto n = qc::table_rows(r, "Number of Cases in each Cluster.");
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[0], (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(n[1], (std::vector<double>{2, 2, 3}));
}

// PAIRWISE from (0 0) and (10 10): (9, .) joins centre 2 over x alone and
// (., 2) centre 1 over y alone; each moves only its valid coordinates:
// centre 1 = (1, (1 + 2) / 2), centre 2 = ((9 + 11) / 2, 9).  A case with no
// valid value is left out and counted as missing.
TEST_F(Hand, PairwiseMovesOnlyTheValidCoordinates) {
    const std::string data = "x,y\n1,1\n9,\n,2\n11,9\n,\n";
    auto r = qc(data, "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) MXITER(1) /INITIAL=(0 0 10 10) /MISSING=PAIRWISE "
                      "/SAVE CLUSTER DISTANCE.");
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 1, 1.5}, {2, 10, 9}});
    auto cl = saved("QCL1"), ds = saved("QCL2");
    EXPECT_EQ(cl[0], 1);
    EXPECT_EQ(cl[1], 2);
    EXPECT_EQ(cl[2], 1);
    EXPECT_EQ(cl[3], 2);
    EXPECT_TRUE(std::isnan(cl[4]));
    EXPECT_DOUBLE_EQ(ds[0], 0.5);
    EXPECT_DOUBLE_EQ(ds[1], 1.0);
    EXPECT_DOUBLE_EQ(ds[2], 0.5);
    EXPECT_DOUBLE_EQ(ds[3], 1.0);
    EXPECT_EQ(quavtest::number_after(r, "  Missing"), 1);

    // LISTWISE leaves out every case with a missing value: three of them.
    r = qc(data, "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) MXITER(1) /INITIAL=(0 0 10 10).");
    EXPECT_EQ(quavtest::number_after(r, "  Missing"), 3);
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 1, 1}, {2, 11, 9}});

    // A cluster whose cases have no valid value of a variable has no centre
    // value there (not 0), in the table and in the centre file.
    r = qc("x,y\n1,1\n9,\n", "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) MXITER(1) /INITIAL=(0 0 10 10) "
                             "/MISSING=PAIRWISE /OUTFILE='c.csv'.");
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 1, 1}, {2, 9, NAN}});
    EXPECT_EQ(read("c.csv"), "CLUSTER_,X,Y\n1,1,1\n2,9,\n");
}

// User-missing values: left out under LISTWISE, valid under INCLUDE.
TEST_F(Hand, IncludeCountsUserMissingValuesAsValid) {
    const std::string data = "x\n0\n1\n9\n10\n99\n";
    auto r = qc(data, "MISSING VALUES x (99).\nQUICK CLUSTER x /CRITERIA=CLUSTER(2) MXITER(5) /INITIAL=(0 10).");
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 0.5}, {2, 9.5}});
    r = qc(data, "MISSING VALUES x (99).\nQUICK CLUSTER x /CRITERIA=CLUSTER(2) MXITER(5) /INITIAL=(0 10) "
                 "/MISSING=INCLUDE.");
    expect_rows(qc::table_rows(r, "Final Cluster Centers."), {{1, 5}, {2, 99}});
}

}  // namespace
