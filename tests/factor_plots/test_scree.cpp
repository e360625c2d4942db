// The scree plot: its character layout in the listing and the line chart it
// hands to the host.  Eigenvalues are chosen so that the level step
// (eigenvalue 1 / H) and every level are exact in binary, which makes the
// row of each point a matter of hand arithmetic.
#include <string>
#include <vector>

#include "factor/plots.h"
#include "tests/factor_plots/plots_fixture.h"

namespace {

using fplt::cols;

// Checked views of the test's eigenvalues, as the plot takes them.
template <std::size_t N>
quav::View<const double> in(const double (&a)[N]) {
    return quav::View<const double>(a, static_cast<std::int64_t>(N), true);
}
quav::View<const double> in(const std::vector<double>& v) {
    return quav::View<const double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

class Scree : public fplt::PlotTest {};

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Width 72, four factors: W = 16, s = 4, H = 11, level step 0.25.
TEST_F(Scree, FourFactorsAtWidth72) {
    const double ev[] = {2.75, 0.75, 0.3, 0.2};
    FACSCREE(in(ev), 4, 1, ws);
    const std::vector<std::string> expected = {
        "",
        "",
        cols({{7, "Eigenvalue (Scree) Plot"}}),
        "",
        cols({{2, "E"}, {4, "   2.750"}, {13, "+"}, {17, "*"}}),
        cols({{2, "I"}, {13, "|"}}),
        cols({{2, "G"}, {13, "|"}}),
        cols({{2, "E"}, {13, "|"}}),
        cols({{2, "N"}, {13, "|"}}),
        cols({{2, "V"}, {13, "|"}}),
        cols({{2, "A"}, {13, "|"}}),
        cols({{2, "L"}, {13, "|"}}),
        cols({{2, "U"}, {4, "    .750"}, {13, "+"}, {21, "*"}}),  // 0.75 reaches the level 0.75
        cols({{2, "E"}, {13, "|"}}),
        cols({{2, "S"}, {4, "    .300"}, {13, "+"}, {25, "*"}}),
        // 0.2 is below the last level (0.25): drawn on the axis line.
        cols({{4, "    .000"}, {13, "+---+---+---+---*"}}),
        cols({{17, "1"}, {21, "2"}, {25, "3"}, {29, "4"}}),
        "",
        cols({{18, "FACTORS"}}),
    };
    EXPECT_EQ(lines(), expected);

    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->type, 3);
    EXPECT_TRUE(chart->ended);
    EXPECT_TRUE(chart->produced);
    auto open = fplt::calls(chart, "XYIDN2");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->num("a"), 11);
    EXPECT_EQ(open[0]->num("b"), 0);
    EXPECT_EQ(fplt::title(chart, 110), "Scree Plot");
    EXPECT_EQ(fplt::title(chart, 90), "Factor Number");
    EXPECT_EQ(fplt::title(chart, 100), "Eigenvalue");
    EXPECT_EQ(fplt::title(chart, 350), "");  // one ANALYSIS block: no analysis line
    auto axis = fplt::calls(chart, "XY222S");
    ASSERT_EQ(axis.size(), 1u);
    EXPECT_EQ(axis[0]->text, "Eigenvalue");
    EXPECT_EQ(axis[0]->num("code"), 560);
    // x from 0 to the first panel's factor count, y from 0 to eigenvalue 1.
    const std::vector<fplt::Constant> want = {
        {-3, 6, 0.0, 230}, {-4, 7, 4.0, 230}, {-5, 6, 0.0, 240}, {-6, 7, 2.75, 240}};
    EXPECT_EQ(fplt::constants(chart), want);
    auto xs = fplt::calls(chart, "XY1LIN");
    auto ys = fplt::calls(chart, "XYY");
    ASSERT_EQ(xs.size(), 4u);
    ASSERT_EQ(ys.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(xs[i]->num("point"), i + 1);
        EXPECT_EQ(xs[i]->num("x"), i + 1);
        EXPECT_EQ(xs[i]->num("code"), 330);
        EXPECT_EQ(ys[i]->num("point"), i + 1);
        EXPECT_EQ(ys[i]->num("y"), ev[i]);
    }
    EXPECT_EQ(fplt::calls(chart, "XYNCAS")[0]->num("n"), 4);
}

TEST_F(Scree, NonPositiveEigenvaluesLieOnTheAxis) {
    const double ev[] = {2.75, 1.0, 0.0, -0.25};
    FACSCREE(in(ev), 4, 1, ws);
    auto v = lines();
    ASSERT_EQ(v.size(), 19u);
    EXPECT_EQ(v[11], cols({{2, "L"}, {4, "   1.000"}, {13, "+"}, {21, "*"}}));
    EXPECT_EQ(v[15], cols({{4, "    .000"}, {13, "+---+---+---*---*"}}));
}

// Width 132 and 80 factors: the first panel holds 59 factors at s = 2, the
// second the other 21; numbers from 10 on are stacked digits.
TEST_F(Scree, TwoPanelsWithStackedFactorNumbers) {
    FAC.FAWIDTH = 132;
    std::vector<double> ev(80);
    for (int k = 1; k <= 80; ++k) ev[k - 1] = 15.125 - 0.1875 * (k - 1);  // H = 121, step 0.125
    FACSCREE(in(ev), 80, 1, ws);
    auto v = lines();

    const std::string title = cols({{58, "Eigenvalue (Scree) Plot"}});
    const int t1 = find(title);
    ASSERT_GE(t1, 0);
    const int t2 = find(title, t1 + 1);
    ASSERT_GT(t2, t1);

    // Panel 1: 121 rows; factor k first reaches a level on row 1 + 1.5 (k - 1)
    // rounded up; "EIGENVALUES" from row (121 - 11) / 2 + 1 = 56.
    const int row1 = t1 + 2;
    EXPECT_EQ(v[row1], cols({{4, "  15.125"}, {13, "+"}, {15, "*"}}));
    EXPECT_EQ(v[row1 + 1], cols({{13, "|"}}));
    EXPECT_EQ(v[row1 + 2], cols({{4, "  14.938"}, {13, "+"}, {17, "*"}}));
    EXPECT_EQ(v[row1 + 55].substr(0, 2), " E");
    EXPECT_EQ(v[row1 + 65].substr(0, 2), " S");
    const int axis1 = row1 + 121;
    EXPECT_EQ(v[axis1], cols({{4, "    .000"}, {13, "+" + repeat("-+", 59)}}));
    std::string upper(13 + 2 * 59, ' '), lower(13 + 2 * 59, ' ');
    for (int k = 1; k <= 59; ++k) {
        const std::string d = std::to_string(k);
        upper[14 + 2 * (k - 1)] = d[0];
        if (k >= 10) lower[14 + 2 * (k - 1)] = d[1];
    }
    EXPECT_EQ(v[axis1 + 1], cols({{1, upper}}));
    EXPECT_EQ(v[axis1 + 2], cols({{1, lower}}));
    EXPECT_EQ(v[axis1 + 3], cols({{69, "FACTORS"}}));
    EXPECT_EQ(t2, axis1 + 4);

    // Panel 2 (factors 60 to 80) starts at eigenvalue 4.0625: 33 rows, its
    // "EIGENVALUES" from row (4.0625 / 0.125 - 11) / 2 + 1 = 11 (truncated).
    const int row2 = t2 + 2;
    EXPECT_EQ(v[row2], cols({{4, "   4.063"}, {13, "+"}, {15, "*"}}));
    EXPECT_EQ(v[row2 + 9][1], ' ');
    EXPECT_EQ(v[row2 + 10].substr(0, 2), " E");
    const int axis2 = row2 + 33;
    EXPECT_EQ(v[axis2], cols({{4, "    .000"}, {13, "+" + repeat("-+", 21)}}));
    EXPECT_EQ(v[axis2 + 1].substr(14), "6 6 6 6 6 6 6 6 6 6 7 7 7 7 7 7 7 7 7 7 8");
    EXPECT_EQ(v[axis2 + 2].substr(14), "0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0");
    EXPECT_EQ(v[axis2 + 3], cols({{69, "FACTORS"}}));
    EXPECT_EQ(static_cast<int>(v.size()), axis2 + 4);

    // The chart's x range is the first panel's: 59 factors; all 80 points.
    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(fplt::constants(chart)[1], (fplt::Constant{-4, 7, 59.0, 230}));
    EXPECT_EQ(fplt::calls(chart, "XYY").size(), 80u);
}

TEST_F(Scree, ManyEigenvaluesDropTheChartButKeepThePlot) {
    std::vector<double> ev(3001);
    for (int k = 1; k <= 3001; ++k) ev[k - 1] = 3002.0 - k;
    FACSCREE(in(ev), 3001, 1, ws);
    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->dropped);
    EXPECT_FALSE(chart->produced);
    EXPECT_TRUE(fplt::calls(chart, "XYY").empty());
    // 29 factors a panel at width 72: 104 panels.
    int panels = 0;
    for (const std::string& l : lines())
        if (l == cols({{28, "Eigenvalue (Scree) Plot"}})) ++panels;
    EXPECT_EQ(panels, 104);
}

TEST_F(Scree, AnalysisAndWeightLineOfTheChart) {
    dictionary({"A", "W"});
    CMNGLB.GLBWTVAR = 2;
    const double ev[] = {2.75, 0.75, 0.3, 0.2};
    FAC.FANANAL = 2;
    FACSCREE(in(ev), 4, 2, ws);
    EXPECT_EQ(fplt::title(quav::recorded_chart(1), 350), "Analysis 2 Weighted by W");
    FAC.FANANAL = 1;
    FACSCREE(in(ev), 4, 1, ws);
    EXPECT_EQ(fplt::title(quav::recorded_chart(2), 350), "Weighted by W");
    CMNGLB.GLBWTVAR = 0;
}

TEST_F(Scree, TooFewLinesLeftStartsANewPage) {
    page_length(24);
    for (int i = 0; i < 10; ++i) DSPLST(1, 1, "x", 1);
    const double ev[] = {2.75, 0.75, 0.3, 0.2};
    FACSCREE(in(ev), 4, 1, ws);  // needs H + 8 = 19 lines, 14 are left
    auto v = lines();
    const int title = find(cols({{7, "Eigenvalue (Scree) Plot"}}));
    ASSERT_GE(title, 0);
    EXPECT_EQ(v[10], "\f");
    EXPECT_NE(v[12].find("F A C T O R"), std::string::npos);
    EXPECT_EQ(title, 14);
}

}  // namespace
