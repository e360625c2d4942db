// CLUSTER's optional output blocks: a workspace that holds the proximities
// but not a plot's blocks leaves that plot out with its warning and frees
// every block; and SAVE with no membership names left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

using quavtest::find_line;
using quavtest::Result;

int count_message(const Result& r, int number) {
    static const std::regex re(R"(^>(Note|Warning|Error|Severe error) (\d+):)");
    int count = 0;
    for (const auto& l : r.lines) {
        std::smatch m;
        if (std::regex_search(l, m, re) && std::stoi(m[2]) == number) ++count;
    }
    return count;
}

class ClusterWorkspace : public quavtest::FolderTest {
protected:
    void SetUp() override {
        setenv("QUAV_CHECK", "1", 1);
        // 400 cases of 2 variables: the packed proximities take 319,200
        // bytes, the icicle table about as much again, the dendrogram's
        // blocks 46,500 bytes.
        std::string big = "x,y\n";
        for (int i = 0; i < 400; ++i) big += std::to_string(i * 7 % 401) + "," + std::to_string(i * i % 397) + "\n";
        write("big.csv", big);
    }
    Result go(const std::string& commands, const std::string& workspace) {
        return quavtest::run_commands(dir.path(), "GET CSV='big.csv'.\n" + commands,
                                      {.args = {"--workspace", workspace}});
    }
};

// The leak check of every run (a block left reserved is a host diagnostic)
// covers the paths that leave a plot out.
TEST_F(ClusterWorkspace, APlotThatDoesNotFitIsLeftOutAndTheRunGoesOn) {
    struct Case {
        const char* what;
        const char* command;
        const char* workspace;
        int message, count;
        const char* absent;   // the title of what is left out
        const char* present;  // what is still printed
    } cases[] = {
        {"dendrogram", "CLUSTER x y /PRINT=SCHEDULE /PLOT=DENDROGRAM.\n", "350K", 14218, 1, " Dendrogram using",
         " Agglomeration Schedule using"},
        {"dendrogram, each of two methods", "CLUSTER x y /METHOD=SINGLE COMPLETE /PRINT=NONE /PLOT=DENDROGRAM.\n",
         "670K", 14218, 2, " Dendrogram using", nullptr},
        {"vertical icicle", "CLUSTER x y /PRINT=SCHEDULE /PLOT=VICICLE DENDROGRAM.\n", "600K", 14221, 1,
         "Vertical Icicle Plot using", " Dendrogram using"},
        {"horizontal icicle", "CLUSTER x y /PRINT=NONE /PLOT=HICICLE.\n", "600K", 14221, 1,
         " Horizontal Icicle Plot Using", nullptr},
    };
    for (const Case& c : cases) {
        Result r = go(c.command, c.workspace);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.listing;
        EXPECT_EQ(count_message(r, c.message), c.count) << c.what << "\n" << r.listing;
        EXPECT_EQ(count_message(r, 14201), 0) << c.what;
        EXPECT_LT(find_line(r, c.absent), 0) << c.what;
        if (c.present) {
            EXPECT_GE(find_line(r, c.present), 0) << c.what;
        }
    }
    // With room to spare the same commands give no warning.
    for (const Case& c : cases) {
        Result r = go(c.command, "2M");
        EXPECT_EQ(count_message(r, c.message), 0) << c.what;
        EXPECT_GE(find_line(r, c.absent), 0) << c.what;
    }
}

// Every name CLU1 .. CLU99999 is taken: SAVE with the default root cannot
// name its variables (14259) and the working file gains none.
TEST_F(ClusterWorkspace, SaveWithNoNamesLeftAddsNoVariable) {
    std::string header = "x,y", row;
    for (int i = 1; i <= 99999; ++i) header += ",CLU" + std::to_string(i), row += ",0";
    std::string csv = header + "\n";
    for (int r = 0; r < 4; ++r) csv += std::to_string(r * r) + "," + std::to_string(r % 3) + row + "\n";
    write("wide.csv", csv);
    Result r = quavtest::run_commands(dir.path(), "GET CSV='wide.csv'.\nCLUSTER x y /PLOT=NONE /SAVE=CLUSTER(2).\n"
                                                  "SAVE CSV='out.csv'.\n");
    EXPECT_EQ(count_message(r, 14259), 1) << r.listing;
    EXPECT_EQ(r.status, 1);
    const std::string out = quavtest::read_text(dir.path() / "out.csv");
    const std::string first = out.substr(0, out.find('\n'));
    EXPECT_EQ(first.size(), header.size()) << "the saved file has new variables";
}

}  // namespace

namespace {

// Golden listings of six items at widths 80 and 132: the Data Information,
// the proximity matrix, two methods' schedules, membership tables, both
// icicle plots and dendrograms, and the saved variables' notice.  Each line
// was checked by hand against the layout rules (column widths, blanks,
// centring, the plots' characters) before it was frozen.
TEST(ClusterGolden, SixItemsAtWidths80And132) {
    const std::string golden = std::string(QUAV_SOURCE_DIR) + "/tests/cluster_e2e/golden/";
    for (const char* width : {"80", "132"}) {
        quavtest::TempFolder dir;
        std::ofstream(dir.path() / "six.csv", std::ios::binary) << quavtest::read_text(golden + "six.csv");
        const std::string commands = std::string("GET CSV='six.csv'.\nSET WIDTH=") + width +
                                     ".\nCLUSTER Murder Assault UrbanPop Rape /ID=state /METHOD=BAVERAGE WARD(W) "
                                     "/PRINT=SCHEDULE CLUSTER(2,4) DISTANCE /PLOT=VICICLE HICICLE DENDROGRAM "
                                     "/SAVE=CLUSTER(2,3).\n";
        const Result r = quavtest::run_commands(dir.path(), commands);
        EXPECT_EQ(r.status, 0);
        const std::string expected = quavtest::read_text(golden + "six_width" + width + ".lst");
        EXPECT_EQ(r.listing, expected) << "width " << width;
    }
}

}  // namespace

namespace {

// Values near the 64-bit range overflow the squared distances: the group
// is not clustered (no schedule of ties at the start value), and the
// matrix file holds missing values in their place, never "inf", so that
// it reads back (as an incomplete matrix).
TEST(ClusterOverflow, OverflowedDistancesAreNotClusteredNorWrittenAsNumbers) {
    quavtest::TempFolder dir;
    std::ofstream(dir.path() / "huge.csv", std::ios::binary) << "a,b,id\n1e300,1,x\n-1e300,2,y\n1e308,3,z\n5,1e200,w\n";
    const Result r = quavtest::run_commands(
        dir.path(), "GET CSV='huge.csv'.\nCLUSTER a b /ID=id /PLOT=DENDROGRAM /MATRIX=OUT('o.csv').\n"
                    "CLUSTER /MATRIX=IN('o.csv').\n");
    EXPECT_EQ(count_message(r, 14262), 1) << r.listing;
    EXPECT_EQ(count_message(r, 14260), 1) << r.listing;
    EXPECT_EQ(count_message(r, 14270), 1) << r.listing;
    EXPECT_LT(find_line(r, "Agglomeration Schedule"), 0);
    EXPECT_LT(find_line(r, " Dendrogram using"), 0);
    const std::string out = quavtest::read_text(dir.path() / "o.csv");
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    EXPECT_NE(out.find("PROX,x,VAR1,0,,,"), std::string::npos) << out;
}

// The similarity measures whose sums overflow have no value either (they
// gave the 0 of a zero spread or total, and were clustered as such): the
// correlation, the cosine and the chi-square measures.
TEST(ClusterOverflow, OverflowedSimilaritiesAreNotClustered) {
    quavtest::TempFolder dir;
    std::ofstream(dir.path() / "big.csv", std::ios::binary) << "a,b,c\n1e300,1e300,1\n1,2,3\n4,2,5\n3,3,1\n";
    for (const char* m : {"CORRELATION", "COSINE", "CHISQ", "PH2"}) {
        SCOPED_TRACE(m);
        const Result r = quavtest::run_commands(
            dir.path(), std::string("GET CSV='big.csv'.\nCLUSTER a b c /MEASURE=") + m + " /PLOT=NONE.\n");
        EXPECT_EQ(count_message(r, 14260), 1) << r.listing;
        EXPECT_LT(find_line(r, "Agglomeration Schedule"), 0) << r.listing;
    }
}

}  // namespace

namespace {

// A binary measure without a value for a pair (two cases with no present
// value: Jaccard's 0/0) is told, and not as an overflow: the group is not
// clustered.
TEST(ClusterOverflow, AnUndefinedBinaryProximityIsToldAndNotClustered) {
    quavtest::TempFolder dir;
    std::ofstream(dir.path() / "bin.csv", std::ios::binary) << "a,b,c\n0,0,0\n1,0,1\n0,0,0\n1,1,0\n0,1,1\n";
    const Result r = quavtest::run_commands(dir.path(), "GET CSV='bin.csv'.\nCLUSTER a b c /MEASURE=JACCARD /PLOT=NONE.\n"
                                                        "CLUSTER a b c /MEASURE=RR /PLOT=NONE.\n");
    EXPECT_EQ(count_message(r, 14224), 1) << r.listing;
    EXPECT_EQ(count_message(r, 14260), 0) << r.listing;
    // The Russell and Rao measure has a value for every pair: clustered.
    EXPECT_GE(find_line(r, "Agglomeration Schedule"), 0) << r.listing;
}

}  // namespace
