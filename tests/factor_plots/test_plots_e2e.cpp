// End to end: quav runs FACTOR with PLOT on a small CSV file of two clear
// factors, with charts written to a folder; the listing must hold the
// character plots and the folder one SVG per chart and the chart log.
// Skipped while FACTOR reports that its plots are not available.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t count_of(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
    return n;
}

class PlotsEndToEnd : public ::testing::Test {
protected:
    fs::path dir;
    fs::path charts;
    std::string listing;
    int status = -1;

    void SetUp() override {
        char tmpl[] = "/tmp/quav-fplots-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        charts = dir / "charts";
        // Six variables: a1..a3 measure one factor, a4..a6 another.
        std::ofstream csv(dir / "plots.csv");
        csv << "a1,a2,a3,a4,a5,a6\n";
        for (int i = 1; i <= 60; ++i) {
            const double f1 = std::sin(1.3 * i), f2 = std::cos(0.7 * i + 0.4);
            auto noise = [i](int k) { return 0.45 * std::sin(2.1 * i * k + k); };
            csv << f1 + noise(1) << ',' << f1 + noise(2) << ',' << f1 + noise(3) << ',' << f2 + noise(4) << ','
                << f2 + noise(5) << ',' << f2 + noise(6) << '\n';
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void run(const std::string& factor_command, bool with_charts = true) {
        const fs::path cmd = dir / "commands.sps";
        const fs::path out = dir / "listing.txt";
        {
            std::ofstream f(cmd);
            f << "GET CSV='" << (dir / "plots.csv").string() << "'.\n" << factor_command << "\n";
        }
        std::string line = std::string(QUAV_BINARY) + (with_charts ? " --charts " + charts.string() : "") +
                           " --output " + out.string() + " " + cmd.string() + " 2>/dev/null";
        const int rc = std::system(line.c_str());
        status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        listing = read_file(out);
    }

    bool plots_not_built() const { return listing.find("not available in this version") != std::string::npos; }
};

TEST_F(PlotsEndToEnd, ScreePlotAndFactorPlotWithCharts) {
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=EIGEN ROTATION(1 2).");
    if (plots_not_built()) GTEST_SKIP() << "FACTOR's plots are not wired in yet";
    ASSERT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("Eigenvalue (Scree) Plot"), std::string::npos) << listing;
    EXPECT_NE(listing.find("FACTORS"), std::string::npos);
    EXPECT_NE(listing.find("Factor Plot in Rotated Factor Space"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Symbol Variable     Coordinates"), std::string::npos);
    EXPECT_NE(listing.find("Horizontal Factor  1"), std::string::npos);

    ASSERT_TRUE(fs::exists(charts / "charts.log")) << listing;
    const std::string log = read_file(charts / "charts.log");
    EXPECT_NE(log.find("chart 1 XYTITL code=110 text=\"Scree Plot\""), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "chart 1 XYY "), 6u);
    EXPECT_NE(log.find("chart 2 XYTITL code=110 text=\"Factor Plot in Rotated Factor Space\""), std::string::npos);
    EXPECT_NE(log.find("chart 2 XYFLOM text=\"Horizontal Factor 1, Vertical Factor 2\""), std::string::npos);
    EXPECT_EQ(count_of(log, "chart 2 XYSCLB "), 6u);
    EXPECT_NE(log.find("label=\"a6\""), std::string::npos);
    for (const char* svg : {"001.svg", "002.svg"}) {
        ASSERT_TRUE(fs::exists(charts / svg)) << svg;
        EXPECT_NE(read_file(charts / svg).find("<svg"), std::string::npos) << svg;
    }
}

TEST_F(PlotsEndToEnd, ChartOfTheVariablesInFactorSpace) {
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=ROTATION.");
    if (plots_not_built()) GTEST_SKIP() << "FACTOR's plots are not wired in yet";
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(listing.find("Factor Plot"), std::string::npos);  // a chart only
    ASSERT_TRUE(fs::exists(charts / "charts.log")) << listing;
    const std::string log = read_file(charts / "charts.log");
    EXPECT_NE(log.find("chart 1 XYTITL code=110 text=\"Variables in Rotated Factor Space\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("chart 1 XYFLOM text=\"Factors 1 and 2\""), std::string::npos);
    EXPECT_EQ(count_of(log, "chart 1 XYVECT "), 6u);
    EXPECT_EQ(count_of(log, "chart 1 XY2STR "), 6u);
    EXPECT_TRUE(fs::exists(charts / "001.svg"));
}

TEST_F(PlotsEndToEnd, CharacterPlotsWithoutCharts) {
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=EIGEN ROTATION(1 2) (2 3).", false);
    if (plots_not_built()) GTEST_SKIP() << "FACTOR's plots are not wired in yet";
    ASSERT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("Eigenvalue (Scree) Plot"), std::string::npos) << listing;
    EXPECT_EQ(count_of(listing, "Factor Plot in Rotated Factor Space"), 1u);
    EXPECT_NE(listing.find("Only    2 factors have been extracted.  Factors (   2,   3) cannot be plotted."),
              std::string::npos)
        << listing;
    EXPECT_FALSE(fs::exists(charts));
}

}  // namespace
