// Split files and the centre file: each group analysed under its own
// heading, a group with fewer valid cases than clusters skipped (14040) with
// system-missing saved values, OUTFILE under split files read back by FILE
// (the initial centres are the first run's final centres, CLASSIFY gives the
// first run's memberships), and the working file left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

const char* kData =
    "g,x,y,w\n"
    "1,1,1,1\n1,2,1,1\n1,1,2,1\n1,8,8,1\n1,9,8,1\n1,8,9,1\n"
    "2,5,5,1\n"
    "3,0,0,1\n3,0,1,1\n3,5,5,1\n3,6,5,1\n3,5,6,1\n";
const char* kDict =
    "QUAV DICTIONARY 1\nLABEL \"Split test file\"\nWEIGHT W\n"
    "VARIABLE G F1.0\nVARIABLE X F8.2 LABEL \"The x value\"\nVARIABLE Y F8.2\nVARIABLE W F1.0\n"
    "MISSING X 99\nVALUE X 1 \"one\"\n";

class Split : public quavtest::FolderTest {
protected:
    void SetUp() override {
        write("d.csv", kData);
        write("d.csv.dict", kDict);
    }
};

// The rows of every table with this title, group after group.
std::vector<std::vector<std::vector<double>>> tables(const quavtest::Result& r, const std::string& title) {
    std::vector<std::vector<std::vector<double>>> out;
    for (int at = find_line(r, title); at >= 0; at = find_line(r, title, at + 1)) {
        if (r.lines[at].find("(Cont.)") != std::string::npos) continue;
        out.push_back(qc::table_rows(r, title, at));
    }
    return out;
}

TEST_F(Split, GroupsAnalysedApartAndTheCentreFileReadBack) {
    auto r = run("GET CSV='d.csv'.\nSPLIT FILE BY g.\n"
                 "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /SAVE CLUSTER DISTANCE /OUTFILE='c.csv'.\n"
                 "SAVE CSV='out.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14040})) << r.listing;
    auto finals = tables(r, "Final Cluster Centers.");
    ASSERT_EQ(finals.size(), 2u) << r.listing;  // groups 1 and 3
    EXPECT_GE(find_line(r, "Convergence achieved due to no or small distance change for this split file."), 0)
        << r.listing;

    // The centre file: split variable, CLUSTER_ (F3.0), the clustering
    // variables; k rows per group, the skipped group without values.
    qc::Csv c = qc::read_csv(read("c.csv"));
    ASSERT_EQ(c.names, (std::vector<std::string>{"G", "CLUSTER_", "X", "Y"}));
    ASSERT_EQ(c.rows.size(), 6u);
    const std::string dict = read("c.csv.dict");
    EXPECT_NE(dict.find("LABEL \"CLUSTER CENTERS SAVED BY QUICK CLUSTER\""), std::string::npos) << dict;
    EXPECT_NE(dict.find("VARIABLE CLUSTER_ F3.0"), std::string::npos) << dict;
    EXPECT_NE(dict.find("VARIABLE X F8.2 LABEL \"The x value\""), std::string::npos) << dict;
    EXPECT_EQ(dict.find("MISSING"), std::string::npos) << dict;
    EXPECT_EQ(dict.find("VALUE"), std::string::npos) << dict;
    EXPECT_EQ(dict.find("WEIGHT"), std::string::npos) << dict;
    const int groups[3] = {1, 2, 3};
    for (int gi = 0; gi < 3; ++gi)
        for (int u = 0; u < 2; ++u) {
            const auto& row = c.rows[static_cast<std::size_t>(2 * gi + u)];
            EXPECT_EQ(row[0], groups[gi]);
            EXPECT_EQ(row[1], u + 1);
            EXPECT_EQ(std::isnan(row[2]), gi == 1);
        }
    // The printed final centres are the file's, group by group.
    for (int t = 0; t < 2; ++t)
        for (int u = 0; u < 2; ++u)
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(finals[t][u][j + 1], c.rows[static_cast<std::size_t>(4 * t + u)][j + 2], 0.5e-4);

    // Saved values: the distance to the own centre; none in the skipped group.
    qc::Csv out = qc::read_csv(read("out.csv"));
    const int gc = out.column("G"), xc = out.column("X"), yc = out.column("Y");
    const int cl = out.column("QCL1"), ds = out.column("QCL2");
    ASSERT_GE(cl, 0);
    std::vector<double> first_memberships;
    for (const auto& row : out.rows) {
        first_memberships.push_back(row[cl]);
        if (row[gc] == 2) {
            EXPECT_TRUE(std::isnan(row[cl]));
            EXPECT_TRUE(std::isnan(row[ds]));
            continue;
        }
        const auto& centre = c.rows[static_cast<std::size_t>((row[gc] == 1 ? 0 : 4) + row[cl] - 1)];
        EXPECT_NEAR(row[ds], std::hypot(row[xc] - centre[2], row[yc] - centre[3]), 1e-12);
    }
    // The working file keeps its label, weight and dictionary.
    const std::string wdict = read("out.csv.dict");
    EXPECT_NE(wdict.find("LABEL \"Split test file\""), std::string::npos) << wdict;
    EXPECT_NE(wdict.find("WEIGHT W"), std::string::npos) << wdict;
    EXPECT_NE(wdict.find("MISSING X 99"), std::string::npos) << wdict;

    // FILE in a second run: the initial centres are the first run's final
    // centres, per group; CLASSIFY with them gives the same memberships.
    r = run("GET CSV='d.csv'.\nSPLIT FILE BY g.\n"
            "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /FILE='c.csv' /METHOD=CLASSIFY /SAVE CLUSTER.\n"
            "SAVE CSV='out2.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14040})) << r.listing;
    auto initials = tables(r, "Initial Cluster Centers. (From subcommand FILE)");
    ASSERT_EQ(initials.size(), 2u) << r.listing;
    for (int t = 0; t < 2; ++t) EXPECT_EQ(initials[t], finals[t]);
    qc::Csv out2 = qc::read_csv(read("out2.csv"));
    const int cl2 = out2.column("QCL1");
    ASSERT_GE(cl2, 0);
    for (std::size_t i = 0; i < out2.rows.size(); ++i) {
        if (std::isnan(first_memberships[i]))
            EXPECT_TRUE(std::isnan(out2.rows[i][cl2]));
        else
            EXPECT_EQ(out2.rows[i][cl2], first_memberships[i]) << "case " << i + 1;
    }
    // And iterating from them changes nothing.
    r = run("GET CSV='d.csv'.\nSPLIT FILE BY g.\nQUICK CLUSTER x y /CRITERIA=CLUSTER(2) /FILE='c.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    auto again = tables(r, "Final Cluster Centers.");
    ASSERT_EQ(again.size(), 2u);
    for (int t = 0; t < 2; ++t) EXPECT_EQ(again[t], finals[t]);
}

TEST_F(Split, CentresFromTheCasesUnderClassifyAreEachGroupsOwn) {
    auto r = run("GET CSV='d.csv'.\nSPLIT FILE BY g.\n"
                 "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /METHOD=CLASSIFY /OUTFILE='c.csv' /SAVE DISTANCE.\n"
                 "SAVE CSV='out.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    auto initials = tables(r, "Initial Cluster Centers.");
    auto finals = tables(r, "Final Cluster Centers.");
    ASSERT_EQ(initials.size(), 2u) << r.listing;
    ASSERT_EQ(finals.size(), 2u);
    // Group 1's centres lie in its own two blobs (1..2 and 8..9), group 3's
    // in its blobs (0..1 and 5..6): each group is classified with its own.
    for (const auto& row : finals[0]) EXPECT_TRUE(row[1] < 3 || row[1] > 7) << row[1];
    for (const auto& row : finals[1]) EXPECT_TRUE(row[1] < 2 || (row[1] > 4 && row[1] < 7)) << row[1];
    qc::Csv c = qc::read_csv(read("c.csv"));
    ASSERT_EQ(c.rows.size(), 6u);
    // Group 1's initial centres are its cases (1, 2) and (9, 8): classified
    // with them, those cases lie at distance 0 (with the last group's centres
    // they would not).
    EXPECT_EQ(initials[0], (std::vector<std::vector<double>>{{1, 1, 2}, {2, 9, 8}}));
    qc::Csv out = qc::read_csv(read("out.csv"));
    const int ds = out.column("QCL1");
    ASSERT_GE(ds, 0);
    EXPECT_EQ(out.rows[2][ds], 0.0);
    EXPECT_EQ(out.rows[4][ds], 0.0);
}

TEST_F(Split, AllGroupsTooSmall) {
    auto r = run("GET CSV='d.csv'.\nSPLIT FILE BY g.\nQUICK CLUSTER x y /CRITERIA=CLUSTER(7) /SAVE CLUSTER.\n"
                 "SAVE CSV='out.csv'.\n");
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14040, 14040, 14040})) << r.listing;
    EXPECT_LT(find_line(r, "Final Cluster Centers."), 0);
    qc::Csv out = qc::read_csv(read("out.csv"));
    const int cl = out.column("QCL1");
    ASSERT_GE(cl, 0);
    for (const auto& row : out.rows) EXPECT_TRUE(std::isnan(row[cl]));
}

}  // namespace
