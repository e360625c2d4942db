// CLUSTER end to end: the listing, the schedule and memberships of every
// method against hclust and cutree, PROXIMITIES' matrix file clustered as
// the cases are, split groups and the numbered messages.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

#include "tests/cluster_e2e/reference_values.inc"

using quavtest::find_line;
using quavtest::Result;
using quavtest::words;

const std::string kData = std::string(QUAV_SOURCE_DIR) + "/tests/proximities_e2e/usarrests12.csv";

// Collects the message numbers in listing order, repeats included. A line such as ">Error 14201:
// ..." gives 14201; the anchor keeps a number quoted further inside a line from counting.
std::vector<int> messages(const Result& r) {
    std::vector<int> out;
    static const std::regex re(R"(^>(Note|Warning|Error|Severe error) (\d+):)");
    for (const auto& l : r.lines) {
        std::smatch m;
        if (std::regex_search(l, m, re)) out.push_back(std::stoi(m[2]));
    }
    return out;
}
bool has_message(const Result& r, int n) {
    for (int m : messages(r))
        if (m == n) return true;
    return false;
}

// One printed row, its fields in the order of the columns: stage, the two clusters joined,
// coefficient, the stages where they first appeared, and the next stage.
struct Stage {
    int k, c1, c2;
    double coef;
    int f1, f2, next;
};

// The stages of the schedule whose title line holds `title`.
std::vector<Stage> schedule(const Result& r, const std::string& title, int from = 0) {
    // An absent title gives an empty result, so callers assert the size before they index. The
    // search starts at line `from`, which picks one of several schedules with the same title.
    std::vector<Stage> out;
    const int t = find_line(r, title, from);
    if (t < 0) return out;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i) {
        auto w = words(r.lines[i]);
        // A stage row is known by its seven words, a leading digit and a length of exactly 80, so
        // this works just for listings printed at width 80.
        if (w.size() == 7 && r.lines[i].size() == 80 && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
            out.push_back({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stod(w[3]), std::stoi(w[4]),
                           std::stoi(w[5]), std::stoi(w[6])});
        } else if (!out.empty() && (r.lines[i].empty() || r.lines[i].find("Schedule") != std::string::npos ||
                                    r.lines[i].find("Membership") != std::string::npos)) {
            // A blank line or a repeated heading can also come from a page break. The table counts
            // as finished when the last row read has no next stage.
            if (out.back().next == 0) break;
        }
    }
    return out;
}

class ClusterE2E : public quavtest::FolderTest {
protected:
    void SetUp() override {
        setenv("QUAV_CHECK", "1", 1);
        write("us.csv", quavtest::read_text(kData));
    }
    // Sets the width of 80 that schedule() relies on. The check for "internal" also applies to
    // runs that are meant to fail, which must end in a numbered message instead.
    Result go(const std::string& commands, const std::vector<std::string>& args = {}) {
        Result r = quavtest::run_commands(dir.path(), "GET CSV='us.csv'.\nSET WIDTH=80.\n" + commands, {.args = args});
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
        return r;
    }
};

TEST_F(ClusterE2E, DefaultListing) {
    Result r = go("CLUSTER Murder Assault UrbanPop Rape /ID=state.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(find_line(r, "* * * * * * H I E R A R C H I C A L  C L U S T E R   A N A L Y S I S * * * * * *"), 0)
        << r.listing;
    // Later searches start from this line, so they prove the order as well: a text that is missing
    // or comes earlier fails the comparison with di.
    const int di = find_line(r, " Data Information");
    ASSERT_GE(di, 0);
    EXPECT_GE(find_line(r, " Squared Euclidean measure used.", di), di);
    EXPECT_GE(find_line(r, " 1 Agglomeration method specified.", di), di);
    const auto s = schedule(r, " Agglomeration Schedule using Average Linkage (Between Groups)");
    // Twelve cases take eleven joins, and the last one leads to no further stage.
    ASSERT_EQ(s.size(), 11u) << r.listing;
    EXPECT_EQ(s.back().next, 0);
}

TEST_F(ClusterE2E, EveryMethodAgreesWithHclustAndCutree) {
    // Per method: the keyword, the name printed in titles, the expected pairs and coefficients,
    // and the cutree memberships from 5 clusters down to 2, the order in which the listing prints
    // its columns.
    struct Case {
        const char* method;
        const char* label;
        const int* pairs;
        const double* coef;
        const int* cut[4];
    } cases[] = {
        {"BAVERAGE", "Average Linkage (Between Groups)", kAveragePairs, kAverageCoef,
         {kAverageCut5, kAverageCut4, kAverageCut3, kAverageCut2}},
        {"SINGLE", "Single Linkage", kSinglePairs, kSingleCoef, {kSingleCut5, kSingleCut4, kSingleCut3, kSingleCut2}},
        {"COMPLETE", "Complete Linkage", kCompletePairs, kCompleteCoef,
         {kCompleteCut5, kCompleteCut4, kCompleteCut3, kCompleteCut2}},
        {"CENTROID", "Centroid Method", kCentroidPairs, kCentroidCoef,
         {kCentroidCut5, kCentroidCut4, kCentroidCut3, kCentroidCut2}},
        {"MEDIAN", "Median Method", kMedianPairs, kMedianCoef, {kMedianCut5, kMedianCut4, kMedianCut3, kMedianCut2}},
        {"WARD", "Ward Method", kWardPairs, kWardCoef, {kWardCut5, kWardCut4, kWardCut3, kWardCut2}},
    };
    for (const Case& c : cases) {
        Result r = go(std::string("CLUSTER Murder Assault UrbanPop Rape /METHOD=") + c.method +
                      " /PRINT=SCHEDULE CLUSTER(2,5) /PLOT=NONE.\n");
        const auto s = schedule(r, std::string(" Agglomeration Schedule using ") + c.label);
        // Asserted, as the loop below reads eleven stages without checking again.
        ASSERT_EQ(s.size(), 11u) << c.method << "\n" << r.listing;
        for (int k = 0; k < 11; ++k) {
            EXPECT_EQ(s[k].c1, c.pairs[2 * k]) << c.method << " stage " << k + 1;
            EXPECT_EQ(s[k].c2, c.pairs[2 * k + 1]) << c.method << " stage " << k + 1;
            // Six significant digits.
            EXPECT_NEAR(s[k].coef, c.coef[k], 5e-6 * std::fabs(c.coef[k])) << c.method << " stage " << k + 1;
        }
        const int t = find_line(r, std::string(" Cluster Membership of Cases using ") + c.label);
        ASSERT_GE(t, 0) << c.method;
        int row = 0;
        // A membership row is a case number and four labels. Waiting for the next expected number
        // skips headings and page breaks, and the final count shows whether a case was left out.
        for (int i = t + 1; i < static_cast<int>(r.lines.size()) && row < 12; ++i) {
            auto w = words(r.lines[i]);
            if (w.size() != 5 || w[0] != std::to_string(row + 1)) continue;
            for (int col = 0; col < 4; ++col) EXPECT_EQ(std::stoi(w[1 + col]), c.cut[col][row]) << c.method << " case " << row + 1;
            ++row;
        }
        EXPECT_EQ(row, 12) << c.method;
    }
}

TEST_F(ClusterE2E, ProximityMatrixFileClustersAsTheCases) {
    // The first CLUSTER reads the matrix that PROXIMITIES wrote, the second computes its own
    // proximities from the same variables.
    Result r = go("PROXIMITIES Murder Assault UrbanPop Rape /MEASURE=SEUCLID /PRINT=NONE /MATRIX=OUT('p.csv').\n"
                  "CLUSTER /MATRIX=IN('p.csv') /METHOD=COMPLETE WARD /PRINT=SCHEDULE CLUSTER(2,5) /PLOT=NONE.\n"
                  "CLUSTER Murder Assault UrbanPop Rape /METHOD=COMPLETE WARD /PRINT=SCHEDULE CLUSTER(2,5) /PLOT=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    // Both CLUSTER commands print the same titles. The echo of the second command divides the
    // listing, so a search from the top finds the matrix run and one from here the run on cases.
    const int second = find_line(r, "CLUSTER Murder Assault");
    ASSERT_GT(second, 0);
    for (const char* title : {" Agglomeration Schedule using Complete Linkage", " Agglomeration Schedule using Ward Method"}) {
        const auto a = schedule(r, title);
        const auto b = schedule(r, title, second);
        ASSERT_EQ(a.size(), 11u) << title;
        ASSERT_EQ(b.size(), 11u) << title;
        for (int k = 0; k < 11; ++k) {
            EXPECT_EQ(a[k].c1, b[k].c1);
            EXPECT_EQ(a[k].c2, b[k].c2);
            EXPECT_EQ(a[k].coef, b[k].coef);  // the same 32-bit cells
        }
    }
}

TEST_F(ClusterE2E, SplitGroupsShowTheFilesCaseNumbers) {
    // Cases 1 and 2 form group 1, cases 3 to 6 group 2 and cases 7 to 11 group 3, where case 10
    // has no x.
    write("s.csv", "g,x,y\n1,1,1\n1,2,2\n2,5,5\n2,6,7\n2,9,9\n2,1,8\n3,4,4\n3,8,1\n3,2,2\n3,,3\n3,5,5\n");
    Result r = quavtest::run_commands(dir.path(), "GET CSV='s.csv'.\nSET WIDTH=80.\nSPLIT FILE BY g.\n"
                                                  "CLUSTER x y /PLOT=NONE.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    // Group 1 has two cases: 14230, not clustered.
    EXPECT_TRUE(has_message(r, 14230));
    EXPECT_TRUE(has_message(r, 14269));  // the missing value of group 3
    const int g2 = find_line(r, "Split group 2");
    const auto s2 = schedule(r, "Agglomeration Schedule", g2);
    // Four cases give three stages. Their cluster numbers must be 3 to 6, the numbers in the file,
    // not 1 to 4 within the group.
    ASSERT_EQ(s2.size(), 3u) << r.listing;
    for (const Stage& s : s2) {
        EXPECT_GE(s.c1, 3);
        EXPECT_LE(s.c2, 6);
    }
    const int g3 = find_line(r, "Split group 3");
    const auto s3 = schedule(r, "Agglomeration Schedule", g3);
    // Five cases less the one with the missing value leave four, hence three stages, and case 10
    // must not turn up in them.
    ASSERT_EQ(s3.size(), 3u);
    for (const Stage& s : s3) {
        EXPECT_NE(s.c1, 10);
        EXPECT_NE(s.c2, 10);
        EXPECT_GE(s.c1, 7);
    }
}

TEST_F(ClusterE2E, MessagesFromATable) {
    // A matrix file with just two items, for the messages that need matrix input.
    write("m2.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,0,1\nPROX,B,1,0\n");
    // `expect` lists messages that must occur; others may occur too. An empty list checks the
    // status and, through go(), that no internal error was reported. In this table status 0 goes
    // with commands that carry on after the message.
    struct Case {
        const char* what;
        std::string commands;
        std::vector<int> expect;
        int status;
        std::vector<std::string> args = {};
    } cases[] = {
        {"unknown subcommand", "CLUSTER Murder Assault /FOO.\n", {14202}, 1},
        {"repeated subcommand", "CLUSTER Murder Assault /ID=state /ID=state.\n", {14203}, 1},
        {"MISSING unknown", "CLUSTER Murder Assault /MISSING=ALL.\n", {14204}, 1},
        {"MISSING two keywords", "CLUSTER Murder Assault /MISSING=LISTWISE INCLUDE.\n", {14205}, 1},
        {"MEASURE unknown", "CLUSTER Murder Assault /MEASURE=NOSUCH.\n", {14208}, 1},
        {"POWER(0)", "CLUSTER Murder Assault /MEASURE=POWER(0).\n", {14209}, 1},
        {"a power beyond 32 bits", "CLUSTER Murder Assault /MEASURE=POWER(2,3e9).\n", {14209}, 1},
        {"PRINT unknown", "CLUSTER Murder Assault /PRINT=ALL.\n", {14210}, 1},
        {"ID without name", "CLUSTER Murder Assault /ID=.\n", {14211}, 1},
        {"PRINT CLUSTER(1,1)", "CLUSTER Murder Assault /PRINT=CLUSTER(1,1).\n", {14212}, 1},
        {"PLOT unknown", "CLUSTER Murder Assault /PLOT=PIE.\n", {14216}, 1},
        {"METHOD unknown", "CLUSTER Murder Assault /METHOD=FASTEST.\n", {14217}, 1},
        {"WARD with Euclid", "CLUSTER Murder Assault /METHOD=WARD /MEASURE=EUCLID /PLOT=NONE.\n", {14220}, 0},
        {"same root names", "CLUSTER Murder Assault /METHOD=SINGLE(A) COMPLETE(A).\n", {14227}, 1},
        {"numeric ID", "CLUSTER Murder Assault /ID=Murder /PLOT=NONE.\n", {14228}, 0},
        {"READ WRITE", "CLUSTER Murder Assault /READ /WRITE.\n", {14231, 14232}, 1},
        {"MATRIX unknown", "CLUSTER Murder Assault /MATRIX=SIDEWAYS.\n", {14234}, 1},
        {"no variables", "CLUSTER /PLOT=NONE.\n", {14247}, 1},
        {"two items", "CLUSTER /MATRIX=IN('m2.csv') /PLOT=NONE.\n", {14257}, 0},
        {"MEASURE with matrix input", "CLUSTER /MATRIX=IN('m2.csv') /MEASURE=EUCLID /PLOT=NONE.\n", {14266}, 0},
        {"workspace", "CLUSTER Murder Assault /PLOT=NONE.\n", {}, 0, {"--workspace", "256K"}},
        {"ID not a variable", "CLUSTER Murder Assault /ID=nosuch.\n", {701}, 1},
        {"icicle plots whose step is the largest whole number",
         "CLUSTER Murder Assault /PRINT=NONE /PLOT=HICICLE(2,4,2147483647) VICICLE(2,4,2147483647).\n", {}, 0},
        {"three methods saving up to the largest whole number",
         "CLUSTER Murder Assault /METHOD=SINGLE COMPLETE WARD /PLOT=NONE /SAVE=CLUSTER(1,2147483647).\n", {301}, 1},
    };
    for (const Case& c : cases) {
        Result r = go(c.commands, c.args);
        for (int m : c.expect) EXPECT_TRUE(has_message(r, m)) << c.what << ": no message " << m << "\n" << r.listing;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.listing;
    }
    // A workspace too small for the proximities: the memory line, then 14201.
    std::string big = "x,y\n";
    // The 400 cases need 400 * 399 / 2 = 79,800 cells, which at 4 bytes are 319,200 bytes, more
    // than the 262,144 of a 256K workspace. The twelve cases in the table need 66 cells and run
    // with the same setting.
    for (int i = 0; i < 400; ++i) big += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    write("big.csv", big);
    Result r = quavtest::run_commands(dir.path(), "GET CSV='big.csv'.\nCLUSTER x y.\n", {.args = {"--workspace", "256K"}});
    EXPECT_EQ(r.status, 1);
    const int report = find_line(r, "This CLUSTER analysis requires");
    ASSERT_GE(report, 0) << r.listing;
    // The memory line must come first and the error after it, and no schedule may follow.
    EXPECT_GT(find_line(r, ">Error 14201:"), report);
    EXPECT_LT(find_line(r, "Agglomeration Schedule"), 0);
}

TEST_F(ClusterE2E, CheckOnlyRunMakesNoCasePass) {
    // A checking run accepts the command but prints neither the memory line nor the data section,
    // both of which depend on the cases.
    Result r = go("CLUSTER Murder Assault UrbanPop Rape.\n", {"--check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(find_line(r, "requires"), 0);
    EXPECT_LT(find_line(r, "Data Information"), 0);
}

}  // namespace

namespace {

TEST_F(ClusterE2E, AMembershipLabelLongerThanFortyCharactersIsKeptWhole) {
    // The label has 44 characters. No root name is given, so the variable gets the automatic name
    // CLU1.
    Result r = go("CLUSTER Murder Assault /SAVE=CLUSTER(3) /PLOT=NONE.\nSAVE CSV='avg.csv'.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(read("avg.csv.dict").find("VARIABLE CLU1 F8.0 LABEL \"Average Linkage (Between Groups), 3 clusters\""),
              std::string::npos)
        << read("avg.csv.dict");
}

TEST_F(ClusterE2E, SavedMembershipsEqualCutree) {
    // The value 44.5 is declared missing, which takes case 2 out of the first CLUSTER. The second
    // one asks for a membership variable before its unknown subcommand, so a partial result would
    // show up in after.csv.
    Result r = go("MISSING VALUES Rape (44.5).\n"
                  "CLUSTER Murder Assault UrbanPop Rape /METHOD=SINGLE COMPLETE(CPL) /SAVE=CLUSTER(3,5) /PLOT=NONE.\n"
                  "SAVE CSV='saved.csv'.\n"
                  "CLUSTER Murder Assault /METHOD=SINGLE /SAVE=CLUSTER(2) /PLOT=NONE /FOO.\n"
                  "SAVE CSV='after.csv'.\n");
    EXPECT_EQ(r.status, 1);  // the last CLUSTER fails
    EXPECT_GE(find_line(r, " Variables (Cluster Membership) Saved into Working File"), 0) << r.listing;
    EXPECT_GE(find_line(r, " CLU1 to CLU3 for Single Linkage"), 0);
    EXPECT_GE(find_line(r, " CPL5 to CPL3 for Complete Linkage"), 0);
    const auto lines = quavtest::split_lines(read("saved.csv"));
    ASSERT_EQ(lines.size(), 13u);
    // Automatic names count upwards, so CLU1 to CLU3 stand for 5, 4 and 3 clusters. With a root
    // name the number is that of the clusters: CPL5 to CPL3.
    EXPECT_EQ(lines[0], "STATE,MURDER,ASSAULT,URBANPOP,RAPE,CLU1,CLU2,CLU3,CPL5,CPL4,CPL3");
    // Each variable's label names its method and its number of clusters.
    const std::string dict = read("saved.csv.dict");
    for (const char* want : {"VARIABLE CLU1 F8.0 LABEL \"Single Linkage, 5 clusters\"",
                             "VARIABLE CLU2 F8.0 LABEL \"Single Linkage, 4 clusters\"",
                             "VARIABLE CLU3 F8.0 LABEL \"Single Linkage, 3 clusters\"",
                             "VARIABLE CPL5 F8.0 LABEL \"Complete Linkage, 5 clusters\"",
                             "VARIABLE CPL4 F8.0 LABEL \"Complete Linkage, 4 clusters\"",
                             "VARIABLE CPL3 F8.0 LABEL \"Complete Linkage, 3 clusters\""})
        EXPECT_NE(dict.find(want), std::string::npos) << want << "\n" << dict;
    // Case 2 (Alaska) has the missing value: no memberships.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 6), ",,,,,,");
    EXPECT_EQ(read("after.csv"), read("saved.csv"));  // the failed command added nothing
    // In the order of the saved columns: 5, 4 and 3 clusters for SINGLE, then the same for
    // COMPLETE.
    const int* want[6] = {kSave_single5, kSave_single4, kSave_single3, kSave_complete5, kSave_complete4, kSave_complete3};
    // The reference arrays leave out case 2, so this index runs apart from the case number: case 1
    // is item 0, case 3 is item 1.
    int item = 0;
    for (int c = 1; c <= 12; ++c) {
        if (c == 2) continue;
        std::vector<std::string> f;
        std::string cell;
        for (char ch : lines[static_cast<std::size_t>(c)] + ",") {
            if (ch == ',') { f.push_back(cell); cell.clear(); } else cell += ch;
        }
        // Five variables of the file and six memberships, which therefore start at f[5].
        ASSERT_EQ(f.size(), 11u);
        for (int v = 0; v < 6; ++v) EXPECT_EQ(std::stoi(f[5 + v]), want[v][item]) << "case " << c << " variable " << v;
        ++item;
    }
}

}  // namespace

namespace {

// Icicle plots: the row of k clusters breaks the bar into k runs, each run
// one cluster of cutree; the dendrogram starts with the first stage's items.
TEST_F(ClusterE2E, IciclePlotsAndDendrogram) {
    Result r = go("CLUSTER Murder Assault UrbanPop Rape /ID=state /PRINT=NONE /PLOT=VICICLE HICICLE DENDROGRAM.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const int v = find_line(r, " Vertical Icicle Plot using Average Linkage (Between Groups)");
    ASSERT_GE(v, 0) << r.listing;
    EXPECT_GE(find_line(r, "      (Down) Number of Clusters  (Across) Case Label and number", v), v);
    // The units line of the case numbers, then one row per number of clusters.
    const int units = find_line(r, "        1  2  7  9  5  3  2  0  6  4  8  1", v);
    ASSERT_GT(units, v) << r.listing;
    const int order[12] = {11, 12, 7, 9, 5, 3, 2, 10, 6, 4, 8, 1};
    const int* cuts[4] = {kAverageCut5, kAverageCut4, kAverageCut3, kAverageCut2};
    for (int k = 1; k <= 11; ++k) {
        const std::string& row = r.lines[units + k];
        // With one or two digits the row label takes eight characters, so the bars start at the
        // same column in all the rows.
        ASSERT_EQ(row.substr(0, 8), quavtest::words(row)[0].size() == 1 ? "     " + std::to_string(k) + " +" : "    " + std::to_string(k) + " +");
        const std::string bars = row.substr(8);
        // An X at the start or after a blank opens a new run. Row 1 is one solid bar, and in row
        // 11 just one pair of neighbours is joined.
        int runs = 0;
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (bars[i] == 'X' && (i == 0 || bars[i - 1] == ' ')) ++runs;
        EXPECT_EQ(runs, k) << "row " << k;
        if (k >= 2 && k <= 5) {
            // Neighbours share a gap bar exactly when cutree puts them together.
            for (int j = 0; j + 1 < 12; ++j) {
                // Each case has three columns: its own bar at 3j, then the gap to its neighbour.
                // An X at 3j + 1 means that the two are in one cluster; for k = 2 the last of the
                // cuts applies.
                const bool joined = bars[static_cast<std::size_t>(3 * j + 1)] == 'X';
                EXPECT_EQ(joined, cuts[5 - k][order[j] - 1] == cuts[5 - k][order[j + 1] - 1]) << k << " clusters, position " << j + 1;
            }
        }
    }
    EXPECT_GE(find_line(r, " Horizontal Icicle Plot Using Average Linkage (Between Groups)"), 0);
    const int d = find_line(r, " Dendrogram using Average Linkage (Between Groups)");
    ASSERT_GE(d, 0);
    const int axis = find_line(r, "Rescaled Distance Cluster Combine", d);
    ASSERT_GT(axis, d);
    const int rule = find_line(r, "  Label        Num  +---------+---------+---------+---------+---------+", axis);
    ASSERT_GT(rule, axis);
    // The first item stands two lines below the scale. Cases 1 and 8 are the first pair joined, so
    // they must be printed next to each other.
    EXPECT_EQ(r.lines[rule + 2].substr(0, 19), "  Alabama        1 ");
    EXPECT_EQ(r.lines[rule + 3].substr(0, 19), "  Delaware       8 ");
}

}  // namespace

namespace {

TEST_F(ClusterE2E, MoreMessagesFromATable) {
    write("one.csv", "x,y\n1,2\n");
    write("m3.csv", "ROWTYPE_,VARNAME_,A,B,C\nPROX,A,0,1,2\nPROX,B,1,0,3\nPROX,C,2,3,0\n");
    // The rows come as VAR2, VAR1, VAR3, out of the order of the columns.
    write("m3r.csv", "ROWTYPE_,VARNAME_,VAR1,VAR2,VAR3\nPROX,VAR2,1,0,3\nPROX,VAR1,0,1,2\nPROX,VAR3,2,3,0\n");
    // The label variable is numeric here, which is what message 14253 is expected for.
    write("m3num.csv", "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3\nPROX,1,VAR1,0,1,2\nPROX,2,VAR2,1,0,3\nPROX,3,VAR3,2,3,0\n");
    // The row for C is absent, so the three rows present are not those of the first three items.
    write("m3gap.csv", "ROWTYPE_,VARNAME_,A,B,C,D\nPROX,A,0,1,2,3\nPROX,B,1,0,3,4\nPROX,D,3,4,5,0\n");
    // Only the diagonal cell of VAR2 is blank. The run is expected to go on, with status 0.
    write("m4drop.csv",
          "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3,VAR4\nPROX,a,VAR1,0,1,2,4\nPROX,b,VAR2,1,,3,5\nPROX,c,VAR3,2,3,0,6\n"
          "PROX,d,VAR4,4,5,6,0\n");
    // The cell between VAR1 and VAR2 is blank in both triangles while their diagonals are present,
    // so no other copy of the value exists and the command has to fail.
    write("m4gap.csv",
          "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3,VAR4\nPROX,a,VAR1,0,,2,4\nPROX,b,VAR2,,0,3,5\nPROX,c,VAR3,2,3,0,6\n"
          "PROX,d,VAR4,4,5,6,0\n");
    // Three rows for four columns; the absent one is the last, so the rows are those of the first
    // three items and the run goes on, unlike with m3gap.csv.
    write("m4short.csv", "ROWTYPE_,VARNAME_,A,B,C,D\nPROX,A,0,1,2,3\nPROX,B,1,0,3,4\nPROX,C,2,3,0,5\n");
    // A variable already called VAR3 serves two entries: it clashes with the name that root VAR
    // gives to 3 clusters, and with the item names VAR1, VAR2 and so on of a written matrix.
    write("v.csv", "VAR3,x,y,s\n1,1,1,a\n1,2,2,b\n1,4,4,c\n1,7,7,d\n");
    // Three cases, as many as m3r.csv has items, so the order of the rows is what draws the
    // message. The same matrix with the twelve cases of us.csv gives the one about differing
    // counts.
    write("v3.csv", "x,y\n1,1\n2,2\n4,4\n");
    const std::string us = "GET CSV='us.csv'.\n";
    struct Case {
        const char* what;
        std::string commands;
        std::vector<int> expect;
        int status;
    } cases[] = {
        {"one case", "GET CSV='one.csv'.\nCLUSTER x y.\n", {14207}, 1},
        {"SAVE without CLUSTER", us + "CLUSTER Murder Assault /SAVE=ALL.\n", {14214}, 1},
        {"bad root name", us + "CLUSTER Murder Assault /METHOD=SINGLE(1ABC).\n", {14215}, 1},
        {"root names without SAVE", us + "CLUSTER Murder Assault /METHOD=SINGLE(SNG) /PLOT=NONE.\n", {14226}, 0},
        {"root name taken", "GET CSV='v.csv'.\nCLUSTER x y /METHOD=SINGLE(VAR) /SAVE=CLUSTER(3) /PLOT=NONE.\n",
         {14229}, 1},
        {"numeric label", us + "CLUSTER /MATRIX=IN('m3num.csv') /PLOT=NONE.\n", {14253}, 0},
        {"rows not of the first items", us + "CLUSTER /MATRIX=IN('m3gap.csv') /PLOT=NONE.\n", {14256}, 1},
        {"SAVE with IN(*)", "GET CSV='m3.csv'.\nCLUSTER /MATRIX=IN(*) /SAVE=CLUSTER(2).\n", {14258}, 1},
        {"SAVE with OUT(*)", us + "CLUSTER Murder Assault /MATRIX=OUT(*) /SAVE=CLUSTER(2).\n", {14268}, 1},
        {"missing between kept items", us + "CLUSTER /MATRIX=IN('m4gap.csv') /PLOT=NONE.\n", {14270}, 1},
        {"missing diagonal", us + "CLUSTER /MATRIX=IN('m4drop.csv') /PLOT=NONE.\n", {14271}, 0},
        {"split variable VAR3", "GET CSV='v.csv'.\nSPLIT FILE BY VAR3.\nCLUSTER x y /MATRIX=OUT('o.csv').\n", {14274}, 1},
        {"weighted file", us + "WEIGHT BY Murder.\nCLUSTER Assault UrbanPop /PLOT=NONE.\n", {14273}, 0},
        {"matrix file as working file", us + "PROXIMITIES Murder Assault /VIEW=VARIABLE /MATRIX=OUT(*).\n"
                                             "CLUSTER Murder Assault /SAVE=CLUSTER(2).\n", {14277}, 1},
        {"rows out of order with SAVE",
         "GET CSV='v3.csv'.\nCLUSTER /MATRIX=IN('m3r.csv') /SAVE=CLUSTER(2) /PLOT=NONE.\n", {14278}, 0},
        {"case counts differ with SAVE",
         us + "CLUSTER /MATRIX=IN('m3r.csv') /SAVE=CLUSTER(2) /PLOT=NONE.\n", {14279}, 0},
        {"fewer rows than items", us + "CLUSTER /MATRIX=IN('m4short.csv') /PLOT=NONE.\n", {14280}, 0},
    };
    for (const Case& c : cases) {
        // Entries bring their own GET, so go() is not used, and its check for an internal error is
        // repeated below.
        Result r = quavtest::run_commands(dir.path(), "SET WIDTH=80.\n" + c.commands);
        for (int m : c.expect) EXPECT_TRUE(has_message(r, m)) << c.what << ": no message " << m << "\n" << r.listing;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.listing;
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << c.what << ": " << r.err;
    }
}

}  // namespace

namespace {

TEST_F(ClusterE2E, ShortPageRepeatsTheHeadingsMarkedCont) {
    std::string data = "x,y\n";
    // x is 1.37 i reduced modulo 11 and y is i * i modulo 17 plus i / 100: case 9 has x = 1.33,
    // case 5 has y = 8.05. The hundredths keep the y values apart.
    for (int i = 1; i <= 25; ++i) data += std::to_string(i * 1.37 - 11.0 * static_cast<int>(i * 1.37 / 11.0)) + "," +
                                          std::to_string((i * i) % 17 + i * 0.01) + "\n";
    write("c25.csv", data);
    // The 24 stages and their headings cannot fit on a page of 24 lines, so the schedule has to
    // continue on another page.
    Result r = quavtest::run_commands(dir.path(), "GET CSV='c25.csv'.\nSET WIDTH=80 LENGTH=24.\nCLUSTER x y /PLOT=NONE.\n");
    EXPECT_EQ(r.status, 0);
    const int cont = find_line(r, " Agglomeration Schedule using Average Linkage (Between Groups) (CONT.)");
    ASSERT_GE(cont, 0) << r.listing;
    // A mark that was appended to the stored title would pile up from page to page.
    EXPECT_EQ(find_line(r, "(CONT.) (CONT.)"), -1);
    EXPECT_GE(find_line(r, "  Stage    Cluster 1  Cluster 2   Coefficient", cont), cont);
    // The title also matches its continued form, but the first match is the start of the table.
    // All 24 stages are then read across the page breaks, as schedule() does not stop at a
    // repeated heading.
    EXPECT_EQ(schedule(r, " Agglomeration Schedule using Average Linkage (Between Groups)").size(), 24u);
}

}  // namespace

namespace {

TEST_F(ClusterE2E, Width132) {
    // Does not use go(), which would set the width to 80.
    Result r = quavtest::run_commands(dir.path(), "GET CSV='us.csv'.\nSET WIDTH=132.\n"
                                                  "CLUSTER Murder Assault UrbanPop Rape /PRINT=DISTANCE /PLOT=NONE.\n"
                                                  "PROXIMITIES Murder Assault UrbanPop Rape.\n");
    EXPECT_EQ(r.status, 0);
    std::string stars;
    // Nineteen stars at width 132, where the default listing test expects six at width 80.
    for (int i = 0; i < 19; ++i) stars += "* ";
    EXPECT_GE(find_line(r, stars + "H I E R A R C H I C A L"), 0) << r.listing;
    // Eight columns of 14 per block at 132: 1-8, then 9-11.
    const int h = find_line(r, "                  Case 1        Case 2");
    // Asserted, because the line found here is indexed next.
    ASSERT_GE(h, 0);
    EXPECT_NE(r.lines[h].find("Case 8"), std::string::npos);
    EXPECT_EQ(r.lines[h].find("Case 9"), std::string::npos);
    EXPECT_GE(find_line(r, "                  Case 9       Case 10       Case 11"), h);
    std::string pstars;
    for (int i = 0; i < 27; ++i) pstars += "* ";
    EXPECT_GE(find_line(r, pstars + "P R O X I M I T I E S"), 0);
}

}  // namespace

namespace {

TEST_F(ClusterE2E, MatrixOutFromCasesWritesTheLargestGroupsSquare) {
    std::string data = "g,x,y\n";
    // Cases 1 to 5 form group 1 and cases 6 to 13 group 2, so the largest group has eight cases.
    for (int i = 1; i <= 13; ++i) data += std::string(i <= 5 ? "1" : "2") + "," + std::to_string(i * 3 % 7) + "," +
                                          std::to_string(i * i % 11) + "\n";
    write("g.csv", data);
    // The second CLUSTER reads the matrix back while the file is still split and saves
    // memberships, so the written file must fit the groups it came from. The last command writes a
    // matrix without a split, for comparison.
    Result r = quavtest::run_commands(dir.path(), "GET CSV='g.csv'.\nSPLIT FILE BY g.\n"
                                                  "CLUSTER x y /PLOT=NONE /PRINT=NONE /MATRIX=OUT('o.csv').\n"
                                                  "CLUSTER /MATRIX=IN('o.csv') /PLOT=NONE /PRINT=NONE /SAVE=CLUSTER(2).\n"
                                                  "GET CSV='us.csv'.\nCLUSTER Murder Assault /PLOT=NONE /PRINT=NONE /MATRIX=OUT('u.csv').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const auto o = quavtest::split_lines(read("o.csv"));
    // One line of names and eight rows for each of the two groups, although the first group has
    // five cases.
    ASSERT_EQ(o.size(), 17u);
    EXPECT_EQ(o[0], "G,ROWTYPE_,CASELAB_,VARNAME_,VAR1,VAR2,VAR3,VAR4,VAR5,VAR6,VAR7,VAR8");
    // The first distance is 18, from (3,1) and (6,4): 9 + 9. The text compared ends after its
    // first digit.
    EXPECT_EQ(o[1].substr(0, 22), "1,PROX,Case 1,VAR1,0,1");
    EXPECT_EQ(o[6], "1,PROX,,VAR6,,,,,,,,");  // past the first group's five cases
    EXPECT_EQ(o[9].substr(0, 18), "2,PROX,Case 6,VAR1");  // the file's case number
    EXPECT_EQ(read("o.csv.dict").find("LABEL \"Case"), std::string::npos);  // no labels with split files
    const auto u = quavtest::split_lines(read("u.csv.dict"));
    // Without a split an item stands for one case, so its label can name that case. Both lines are
    // looked for in one pass, and a flag stays set once its line has been seen.
    bool labelled = false, kind = false;
    for (const auto& l : u) {
        labelled = labelled || l == "VARIABLE VAR3 F10.4 LABEL \"Case 3\"";
        kind = kind || l == "VALUE ROWTYPE_ \"PROX\" \"DISSIMILARITY      SEUCLID (by default)\"";
    }
    EXPECT_TRUE(labelled) << read("u.csv.dict");
    EXPECT_TRUE(kind) << read("u.csv.dict");
}

}  // namespace
