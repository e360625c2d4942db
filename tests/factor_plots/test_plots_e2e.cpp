// End to end: quav runs FACTOR with PLOT on a small CSV file of two clear
// factors, with charts written to a folder; the listing must hold the
// character plots and the folder one SVG per chart and the chart log.
// Skipped while FACTOR reports that its plots are not available.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/quav_process.h"

namespace {

namespace fs = std::filesystem;

using quavtest::count_of;
using quavtest::read_text;

// Each test runs one FACTOR command through run, which keeps the exit status and listing for the
// checks, and then looks into the charts folder. The base class is constructed before these
// members, so dir is ready when charts is initialised from it.
class PlotsEndToEnd : public quavtest::FolderTest {
protected:
    const fs::path charts = dir / "charts";
    std::string listing;
    int status = -1;

    // The stream is local, so the file is flushed and closed before a test starts quav on it.
    void SetUp() override {
        // Six variables: a1..a3 measure one factor, a4..a6 another.
        std::ofstream csv(dir / "plots.csv");
        csv << "a1,a2,a3,a4,a5,a6\n";
        for (int i = 1; i <= 60; ++i) {
            // Sine and cosine of different frequencies keep the two factors nearly uncorrelated,
            // and the formulas give the same data on every run. In case 1, f1 is about 0.964 and
            // noise(1) about 0.019, so a1 is about 0.982.
            const double f1 = std::sin(1.3 * i), f2 = std::cos(0.7 * i + 0.4);
            auto noise = [i](int k) { return 0.45 * std::sin(2.1 * i * k + k); };
            csv << f1 + noise(1) << ',' << f1 + noise(2) << ',' << f1 + noise(3) << ',' << f2 + noise(4) << ','
                << f2 + noise(5) << ',' << f2 + noise(6) << '\n';
        }
    }

    void run(const std::string& factor_command, bool with_charts = true) {
        const std::string commands = "GET CSV='" + (dir / "plots.csv").string() + "'.\n" + factor_command + "\n";
        // The qualified name is needed because this run hides the one of the base class. An empty
        // charts name asks for no charts.
        const quavtest::Result r = FolderTest::run(commands, {.output = true, .charts = with_charts ? "charts" : ""});
        status = r.status;
        listing = r.listing;
    }

};

TEST_F(PlotsEndToEnd, ScreePlotAndFactorPlotWithCharts) {
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=EIGEN ROTATION(1 2).");
    ASSERT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("Eigenvalue (Scree) Plot"), std::string::npos) << listing;
    EXPECT_NE(listing.find("FACTORS"), std::string::npos);
    EXPECT_NE(listing.find("Factor Plot in Rotated Factor Space"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Symbol Variable     Coordinates"), std::string::npos);
    // The factor number is printed three columns wide, hence two blanks before the 1.
    EXPECT_NE(listing.find("Horizontal Factor  1"), std::string::npos);

    ASSERT_TRUE(fs::exists(charts / "charts.log")) << listing;
    const std::string log = read_text(charts / "charts.log");
    EXPECT_NE(log.find("chart 1 XYTITL code=110 text=\"Scree Plot\""), std::string::npos) << log;
    // The blank after the routine name keeps longer names with the same beginning out of the
    // count. Six variables give six eigenvalues, one point each.
    EXPECT_EQ(count_of(log, "chart 1 XYY "), 6u);
    EXPECT_NE(log.find("chart 2 XYTITL code=110 text=\"Factor Plot in Rotated Factor Space\""), std::string::npos);
    EXPECT_NE(log.find("chart 2 XYFLOM text=\"Horizontal Factor 1, Vertical Factor 2\""), std::string::npos);
    EXPECT_EQ(count_of(log, "chart 2 XYSCLB "), 6u);
    EXPECT_NE(log.find("label=\"a6\""), std::string::npos);
    // Chart files are numbered in the order of the charts: the scree plot first, then the factor
    // plot.
    for (const char* svg : {"001.svg", "002.svg"}) {
        ASSERT_TRUE(fs::exists(charts / svg)) << svg;
        EXPECT_NE(read_text(charts / svg).find("<svg"), std::string::npos) << svg;
    }
}

TEST_F(PlotsEndToEnd, ChartOfTheVariablesInFactorSpace) {
    // ROTATION without a pair of factors asks for the chart of the variables in factor space
    // instead of a character plot.
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=ROTATION.");
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(listing.find("Factor Plot"), std::string::npos);  // a chart only
    ASSERT_TRUE(fs::exists(charts / "charts.log")) << listing;
    const std::string log = read_text(charts / "charts.log");
    EXPECT_NE(log.find("chart 1 XYTITL code=110 text=\"Variables in Rotated Factor Space\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("chart 1 XYFLOM text=\"Factors 1 and 2\""), std::string::npos);
    EXPECT_EQ(count_of(log, "chart 1 XYVECT "), 6u);
    EXPECT_EQ(count_of(log, "chart 1 XY2STR "), 6u);
    EXPECT_TRUE(fs::exists(charts / "001.svg"));
}

TEST_F(PlotsEndToEnd, CharacterPlotsWithoutCharts) {
    // The data yield two factors, so (1 2) is plotted and (2 3) gets the message, while the
    // command still ends with status 0.
    run("FACTOR VARIABLES=a1 TO a6 /PLOT=EIGEN ROTATION(1 2) (2 3).", false);
    ASSERT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("Eigenvalue (Scree) Plot"), std::string::npos) << listing;
    EXPECT_EQ(count_of(listing, "Factor Plot in Rotated Factor Space"), 1u);
    EXPECT_NE(listing.find("Only    2 factors have been extracted.  Factors (   2,   3) cannot be plotted."),
              std::string::npos)
        << listing;
    // Without charts even the folder must not be created.
    EXPECT_FALSE(fs::exists(charts));
}

}  // namespace
