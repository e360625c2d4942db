// End to end: the score charts that DISCRIMINANT records with --charts.  The
// chart log is read back: which charts are opened, their texts, series and
// points, and the axis extents that close each chart.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "dsc_run.h"

namespace {

namespace fs = std::filesystem;
using namespace de2e;

class DiscriminantCharts : public quavtest::FolderTest {
protected:
    std::string log;
    Listing r;

    void chart_run(const std::string& commands) {
        r = FolderTest::run(commands, {.output = true, .charts = "charts"});
        const fs::path p = dir.path() / "charts" / "charts.log";
        log = fs::exists(p) ? quavtest::read_text(p) : std::string();
    }
    // The log lines of one chart and routine.
    std::vector<std::string> calls(int chart, const std::string& routine) const {
        std::vector<std::string> out;
        std::istringstream in(log);
        const std::string head = "chart " + std::to_string(chart) + " " + routine + " ";
        for (std::string l; std::getline(in, l);)
            if (l.rfind(head, 0) == 0 || l == head.substr(0, head.size() - 1)) out.push_back(l);
        return out;
    }
    bool has(int chart, const std::string& routine, const std::string& args) const {
        for (const auto& l : calls(chart, routine))
            if (l.find(args) != std::string::npos) return true;
        return false;
    }
    static double arg(const std::string& line, const std::string& name) {
        const std::regex re(" " + name + "=([-0-9.eE+]+)");
        std::smatch m;
        return std::regex_search(line, m, re) ? std::stod(m[1]) : std::numeric_limits<double>::quiet_NaN();
    }
    // The extents a chart was closed with against the range of its case
    // points (the points of series `series`, all when 0).
    void expect_extents_cover_points(int chart, const std::string& routine, int series) const {
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const auto& l : calls(chart, routine)) {
            if (series != 0 && arg(l, "series") != series) continue;
            const double v[2] = {arg(l, "x"), arg(l, "y")};
            for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
        const auto cons = calls(chart, "XYCONS");
        ASSERT_EQ(cons.size(), 4u) << chart;
        EXPECT_DOUBLE_EQ(arg(cons[0], "value"), lo[0]) << chart;
        EXPECT_DOUBLE_EQ(arg(cons[1], "value"), hi[0]) << chart;
        EXPECT_DOUBLE_EQ(arg(cons[2], "value"), lo[1]) << chart;
        EXPECT_DOUBLE_EQ(arg(cons[3], "value"), hi[1]) << chart;
        EXPECT_NE(cons[0].find("axis=230"), std::string::npos);
        EXPECT_NE(cons[2].find("axis=240"), std::string::npos);
    }
};

const std::string kCmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw";

}  // namespace

TEST_F(DiscriminantCharts, SeparateAndCombinedIrisCharts) {
    chart_run(kIris + kCmd + " /PLOT=SEPARATE COMBINED.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_FALSE(log.empty()) << r.listing;
    // Three group charts then the all-groups chart; nothing else.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(calls(c, "XYIDNW").size(), 1u) << c;
        EXPECT_EQ(calls(c, "XYENDC").size(), 1u) << c;
        EXPECT_TRUE(fs::exists(dir.path() / "charts" / ("00" + std::to_string(c) + ".svg"))) << c;
        EXPECT_TRUE(has(c, "XYTITL", "code=110 text=\"Canonical Discriminant Functions\""));
        EXPECT_TRUE(has(c, "XYTITL", "code=90 text=\"Function 1\""));
        EXPECT_TRUE(has(c, "XYTITL", "code=100 text=\"Function 2\""));
        EXPECT_TRUE(has(c, "XY2STR", "point=3 code=581 text=\"\""));  // unweighted
        EXPECT_TRUE(calls(c, "XYTITL").size() > 0 && !has(c, "XYTITL", "code=350"));  // one analysis
    }
    EXPECT_TRUE(calls(5, "XYIDNW").empty());
    const char* labels[] = {"setosa", "versicolor", "virginica"};
    for (int c = 1; c <= 3; ++c) {
        // A group chart: its 50 cases in series 1 and its centroid in series 2.
        EXPECT_TRUE(has(c, "XYNCAS", "n=51"));
        EXPECT_TRUE(has(c, "XYNSER", "n=2"));
        EXPECT_EQ(calls(c, "XYSCAT").size(), 51u) << c;
        int centroid = 0;
        for (const auto& l : calls(c, "XYSCAT")) centroid += arg(l, "series") == 2;
        EXPECT_EQ(centroid, 1) << c;
        EXPECT_TRUE(has(c, "XYTITL", std::string("code=120 text=\"SPECIES = ") + labels[c - 1] + "\""))
            << log.substr(0, 3000);
        EXPECT_TRUE(has(c, "XYLGND", std::string("series=1 text=\"") + labels[c - 1] + "\""));
        expect_extents_cover_points(c, "XYSCAT", 1);
    }
    // The all-groups chart: 150 cases in three series plus 3 labelled centroids.
    EXPECT_TRUE(has(4, "XYNCAS", "n=153"));
    EXPECT_TRUE(has(4, "XYNSER", "n=4"));
    const auto points = calls(4, "XYSCLB");
    EXPECT_EQ(points.size(), 153u);
    int per_series[5] = {};
    for (const auto& l : points) per_series[static_cast<int>(arg(l, "series"))] += 1;
    EXPECT_EQ(per_series[1], 50);
    EXPECT_EQ(per_series[2], 50);
    EXPECT_EQ(per_series[3], 50);
    EXPECT_EQ(per_series[4], 3);
    for (const char* l : labels) {
        bool found = false;
        for (const auto& p : points) found |= arg(p, "series") == 4 && p.find(std::string("label=\"") + l + "\"") != std::string::npos;
        EXPECT_TRUE(found) << l;
    }
    EXPECT_TRUE(has(4, "XYLGND", "series=4 text=\"Group Centroids\""));
    // The all-groups extents are the range of every case score, so they hold
    // those of the group charts.
    double lo = 1e300, hi = -1e300;
    for (const auto& l : points)
        if (arg(l, "series") <= 3) lo = std::min(lo, arg(l, "x")), hi = std::max(hi, arg(l, "x"));
    const auto cons = calls(4, "XYCONS");
    ASSERT_EQ(cons.size(), 4u);
    EXPECT_DOUBLE_EQ(arg(cons[0], "value"), lo);
    EXPECT_DOUBLE_EQ(arg(cons[1], "value"), hi);
    EXPECT_DOUBLE_EQ(arg(calls(1, "XYCONS")[0], "value"), lo);  // setosa holds the smallest first score
    EXPECT_DOUBLE_EQ(arg(calls(3, "XYCONS")[1], "value"), hi);  // virginica the largest
}

TEST_F(DiscriminantCharts, OneChartPerAnalysisWithItsNoteAndWeight) {
    chart_run(kIris + "WEIGHT BY sw.\n" + kCmd + " /ANALYSIS=sl sw pl pw /ANALYSIS=sl pl pw /PLOT=COMBINED.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // COMBINED alone: one chart per analysis, the all-groups chart.
    EXPECT_EQ(calls(1, "XYIDNW").size(), 1u) << log.substr(0, 2000);
    EXPECT_EQ(calls(2, "XYIDNW").size(), 1u);
    EXPECT_TRUE(calls(3, "XYIDNW").empty());
    EXPECT_TRUE(has(1, "XYTITL", "code=350 text=\"Analysis 1"));
    EXPECT_TRUE(has(2, "XYTITL", "code=350 text=\"Analysis 2"));
    EXPECT_TRUE(has(1, "XY2STR", "point=2 code=581 text=\"SW\""));
    // A weighted file: every case point carries its weight.
    EXPECT_EQ(calls(1, "XY28").size(), 153u);
    for (int c = 1; c <= 2; ++c) expect_extents_cover_points(c, "XYSCLB", 0);
}

TEST_F(DiscriminantCharts, OneFunctionOrNoPlotOpensNoChart) {
    for (const std::string& cmd : std::vector<std::string>{"DISCRIMINANT GROUPS=species(1,2) /VARIABLES=sl sw pl pw /PLOT=COMBINED SEPARATE.\n",
                                   kCmd + " /STATISTICS=TABLE.\n"}) {
        chart_run(kIris + cmd);
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_EQ(log.find("XYIDNW"), std::string::npos) << cmd;
        EXPECT_EQ(log.find("XYSCAT"), std::string::npos) << cmd;
    }
}

TEST_F(DiscriminantCharts, EmptyGroupAndUngroupedCases) {
    // Groups 1, 2 and 4 hold cases, group 3 none; code 9 is ungrouped.
    std::ifstream in(kDir + "iris.csv");
    std::ostringstream csv;
    std::string line;
    std::getline(in, line);
    csv << line << '\n';
    for (int i = 1; std::getline(in, line); ++i) {
        if (i > 100) line[0] = i <= 140 ? '4' : '9';
        csv << line << '\n';
    }
    write("g.csv", csv.str());
    chart_run("GET CSV='g.csv'.\nDISCRIMINANT GROUPS=species(1,4) /VARIABLES=sl sw pl pw /PLOT=SEPARATE COMBINED.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // Charts: groups 1, 2, 4, the ungrouped cases, all groups.
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(calls(c, "XYENDC").size(), 1u) << c << log.substr(0, 2000);
    EXPECT_TRUE(calls(6, "XYIDNW").empty());
    EXPECT_TRUE(has(3, "XYNCAS", "n=41"));
    EXPECT_TRUE(has(3, "XYTITL", "code=120 text=\"SPECIES = Group 4\""));  // no label: "Group" and the code
    EXPECT_TRUE(has(4, "XYNCAS", "n=10"));
    EXPECT_TRUE(has(4, "XYNSER", "n=1"));
    EXPECT_TRUE(has(4, "XYTITL", "code=120 text=\"Ungrouped Cases\""));
    EXPECT_EQ(calls(4, "XYSCAT").size(), 10u);
    expect_extents_cover_points(4, "XYSCAT", 0);
    // All groups: series 1..3 the groups with cases, 4 the ungrouped cases, 5 the centroids.
    EXPECT_TRUE(has(5, "XYNCAS", "n=153"));
    EXPECT_TRUE(has(5, "XYNSER", "n=5"));
    EXPECT_TRUE(has(5, "XYLGND", "series=4 text=\"Ungrouped Cases\""));
    int per_series[6] = {};
    for (const auto& l : calls(5, "XYSCLB")) per_series[static_cast<int>(arg(l, "series"))] += 1;
    EXPECT_EQ(per_series[3], 40);
    EXPECT_EQ(per_series[4], 10);
    EXPECT_EQ(per_series[5], 3);
}

TEST_F(DiscriminantCharts, MatrixInputWithChartsIsNoted) {
    chart_run(kIris + kCmd + " /MATRIX=OUT('m.csv').\n" + kCmd + " /MATRIX=IN('m.csv') /PLOT=COMBINED.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const auto m = messages(r);
    EXPECT_NE(std::find(m.begin(), m.end(), 10807), m.end()) << r.listing;
    // The matrix materials carry no case totals: no chart is produced.
    EXPECT_EQ(log.find("XYPROM"), std::string::npos) << log;
}
