// The factor plot of two factors: the character plot with its legend and the
// labelled scatter chart.  Expected cells are worked out by hand from the
// intervals of the grid: cell u takes loadings in (-1.01 + u/17,
// -1.01 + (u+1)/17), line t (counted from the top without the axis line) in
// (1.01 - t/17, 1.01 - (t-1)/17).
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "factor/plots.h"
#include "tests/common/checked_view.h"
#include "tests/factor_plots/plots_fixture.h"

namespace {

using fplt::cols;

constexpr int L = 37;  // centre column at width 72

// The empty grid at width 72 with the given texts laid over it: (line,
// column, text), lines 1..35.
std::vector<std::string> grid(std::initializer_list<std::tuple<int, int, std::string>> marks) {
    std::vector<std::string> g(35);
    for (int line = 1; line <= 35; ++line) {
        std::string s(72, ' ');
        if (line == 18) {
            for (int c = L - 34; c <= L + 34; c += 2) s[c - 1] = '-';
            s[L - 1] = '+';
        } else {
            s[L - 1] = 'I';
        }
        g[line - 1] = s;
    }
    for (const auto& [line, col, text] : marks) g[line - 1].replace(col - 1, text.size(), text);
    for (std::string& s : g)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    return g;
}

const std::string kHeader = "Symbol Variable     Coordinates";

class FactorPlot : public fplt::PlotTest {
protected:
    std::vector<std::string> names_list;
    std::string names;
    std::vector<double> loadings;  // p x m by column
    int p = 0, m = 0;

    // Variables V1..Vp with loadings (x on factor 1, y on factor 2).
    void variables(const std::vector<std::pair<double, double>>& xy, const std::vector<std::string>& labels = {}) {
        p = static_cast<int>(xy.size());
        m = 2;
        names_list.clear();
        for (int i = 1; i <= p; ++i) names_list.push_back("V" + std::to_string(i));
        names = fplt::name_slots(names_list);
        loadings.assign(2 * p, 0.0);
        for (int i = 0; i < p; ++i) {
            loadings[i] = xy[i].first;
            loadings[p + i] = xy[i].second;
        }
        dictionary(names_list, labels);
    }

    void plot(std::vector<std::int32_t> pairs) {
        FACPLOT(quavtest::checked_view(std::as_const(pairs)), static_cast<std::int32_t>(pairs.size() / 2), p, m,
                names.data(), quavtest::checked_view(std::as_const(loadings)), 1, ws);
    }
};

TEST_F(FactorPlot, LayoutLegendAndChartAtWidth72) {
    variables({{1.0, 0.5}, {-1.0, -0.5}, {0.0, 0.8}, {0.3, 0.29}, {0.32, 0.3}},
              {"", "Second variable of a long text"});
    plot({1, 2});

    std::vector<std::string> expected = {
        "",
        cols({{18, "Factor Plot in Rotated Factor Space"}}),
        "",
        cols({{16, "Horizontal Factor"}, {33, "  1"}, {39, "Vertical Factor"}, {54, "  2"}}),
        "",
    };
    // 1.0 in the last cell, -1.0 in the first, 0.0 in the centre cell over
    // the axis; variables 4 and 5 share a cell, which shows the higher number.
    for (const std::string& g : grid({{4, L, "3"}, {9, 71, "1"}, {13, 47, "5"}, {27, 3, "2"}})) expected.push_back(g);
    for (const std::string& l : {std::string(), std::string(), cols({{1, kHeader}, {37, kHeader}}), std::string()})
        expected.push_back(l);
    // Five variables at width 72: legend lines of 2, 2 and 1 entries.
    expected.push_back(cols({{4, "1"}, {8, "V1"}, {17, "( 1.00000,  .50000)"},
                             {40, "2"}, {44, "V2"}, {53, "(-1.00000, -.50000)"}}));
    expected.push_back(cols({{4, "3"}, {8, "V3"}, {17, "(  .00000,  .80000)"},
                             {40, "4"}, {44, "V4"}, {53, "(  .30000,  .29000)"}}));
    expected.push_back(cols({{4, "5"}, {8, "V5"}, {17, "(  .32000,  .30000)"}}));
    EXPECT_EQ(lines(), expected);

    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->type, 4);
    EXPECT_TRUE(chart->produced);
    auto open = fplt::calls(chart, "XYIDNW");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->num("a"), 11);
    EXPECT_EQ(open[0]->num("b"), 1);
    EXPECT_EQ(fplt::title(chart, 110), "Factor Plot in Rotated Factor Space");
    ASSERT_EQ(fplt::calls(chart, "XYFLOM").size(), 1u);
    EXPECT_EQ(fplt::calls(chart, "XYFLOM")[0]->text, "Horizontal Factor 1, Vertical Factor 2");
    EXPECT_EQ(fplt::title(chart, 90), "Factor 1");
    EXPECT_EQ(fplt::title(chart, 100), "Factor 2");
    EXPECT_EQ(fplt::title(chart, 350), "");
    EXPECT_EQ(fplt::calls(chart, "XYNCAS")[0]->num("n"), 5);
    // Largest absolute loading 1.0: both axes fixed to -1 .. 1.
    const std::vector<fplt::Constant> want = {{-3, 1, -1.0, 230}, {-4, 2, 1.0, 230}, {-5, 1, -1.0, 240},
                                              {-6, 2, 1.0, 240},  {-7, 3, 0.0, 240}, {-8, 3, 0.0, 230}};
    EXPECT_EQ(fplt::constants(chart), want);
    auto points = fplt::calls(chart, "XYSCLB");
    ASSERT_EQ(points.size(), 5u);
    const std::vector<std::string> labels = {"v1", "second variable of a", "v3", "v4", "v5"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i]->num("series"), 1);
        EXPECT_EQ(points[i]->num("x"), loadings[i]);
        EXPECT_EQ(points[i]->num("y"), loadings[5 + i]);
        EXPECT_EQ(points[i]->text, labels[i]);
    }
}

// Where a single variable is drawn: (loading on h, on v) -> grid line and
// column of its number, or line 0 when it falls outside the grid.
TEST_F(FactorPlot, CellBoundaries) {
    struct Case {
        double x, y;
        int line, col;
    };
    const Case cases[] = {
        {1.0, 0.5, 9, 71},     // last cell
        {-1.0, 0.5, 9, 3},     // first cell
        {0.0, 0.5, 9, 37},     // centre cell
        {0.5, 1.0, 1, 53},     // top line
        {0.5, -0.95, 35, 53},  // bottom line
        {0.5, 0.05, 17, 53},   // just above the axis
        {0.5, -0.03, 19, 53},  // just below it
        {-1.01, 0.5, 0, 0},    // left of the first cell (open bound)
        {1.05, 0.5, 0, 0},     // right of the last
        {0.5, 1.01, 0, 0},     // above the top line (open bound)
        {0.5, -0.995, 0, 0},   // below the bottom line
    };
    for (const Case& c : cases) {
        out.str("");
        quav::charts_begin_command();
        CMNXY.XY0004 = 0;
        variables({{c.x, c.y}});
        plot({1, 2});
        auto v = lines();
        ASSERT_EQ(v.size(), 5u + 35u + 4u + 1u) << c.x << " " << c.y;
        int found_line = 0, found_col = 0;
        for (int line = 1; line <= 35; ++line) {
            const std::string& g = v[4 + line];
            for (std::size_t k = 0; k < g.size(); ++k)
                if (g[k] == '1') {
                    found_line = line;
                    found_col = static_cast<int>(k) + 1;
                }
        }
        EXPECT_EQ(found_line, c.line) << c.x << " " << c.y;
        EXPECT_EQ(found_col, c.col) << c.x << " " << c.y;
        // The legend entry and the chart point are there either way.
        EXPECT_EQ(v.back().substr(0, 10), "   1   V1 ");
        const quav::RecordedChart* chart = quav::recorded_chart(1);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(fplt::calls(chart, "XYSCLB").size(), 1u);
        // A loading beyond 1 leaves the axis ranges to the host.
        const bool beyond = std::fabs(c.x) > 1.0 || std::fabs(c.y) > 1.0;
        EXPECT_EQ(fplt::constants(chart).size(), beyond ? 2u : 6u) << c.x << " " << c.y;
    }
}

TEST_F(FactorPlot, UnrotatedLoadingsAreAFactorPlot) {
    set_rotation(6);
    variables({{0.5, 0.5}, {0.2, -0.4}});
    plot({1, 2});
    EXPECT_EQ(lines()[1], cols({{32, "Factor Plot"}}));
    EXPECT_EQ(fplt::title(quav::recorded_chart(1), 110), "Factor Plot");
}

TEST_F(FactorPlot, PairBeyondTheFactorsGetsAMessageAndTheOthersGoOn) {
    variables({{0.5, 0.5}, {0.2, -0.4}});
    plot({1, 3, 2, 1});
    auto v = lines();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], "");
    EXPECT_EQ(v[1], "Only    2 factors have been extracted.  Factors (   1,   3) cannot be plotted.");
    // One chart only: the second pair's.
    EXPECT_EQ(CMNXY.XY0004, 1);
    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(fplt::calls(chart, "XYFLOM")[0]->text, "Horizontal Factor 2, Vertical Factor 1");
    EXPECT_EQ(v[5], cols({{16, "Horizontal Factor"}, {33, "  2"}, {39, "Vertical Factor"}, {54, "  1"}}));
    // With the factors swapped, variable 1 (0.5, 0.5) and variable 2 drawn at
    // (-0.4, 0.2).
    EXPECT_EQ(fplt::calls(chart, "XYSCLB")[1]->num("x"), -0.4);
}

TEST_F(FactorPlot, LegendHeaderIsRepeatedOnANewPage) {
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < 40; ++i) xy.push_back({0.1 * (i % 9) - 0.4, 0.05 * (i % 13) - 0.3});
    variables(xy);
    page_length(60);
    plot({1, 2});
    auto v = lines();
    const std::string header = cols({{1, kHeader}, {37, kHeader}});
    int first = find(header);
    ASSERT_GE(first, 0);
    int second = find(header, first + 1);
    ASSERT_GT(second, first);
    // 44 lines of plot, 16 legend lines fill the page; the new page begins
    // with the title, then the header, an empty line and legend line 17.
    EXPECT_EQ(v[first + 18], "\f");
    EXPECT_NE(v[first + 20].find("F A C T O R"), std::string::npos);
    EXPECT_EQ(second, first + 23);
    EXPECT_EQ(v[second + 1], "");
    EXPECT_EQ(v[second + 2].substr(0, 10), "  33   V33");
    EXPECT_EQ(static_cast<int>(v.size()), second + 2 + 4);
}

TEST_F(FactorPlot, AnalysisLineOfTheChart) {
    FAC.FANANAL = 3;
    variables({{0.5, 0.5}, {0.2, -0.4}});
    const std::vector<std::int32_t> pairs{1, 2};
    FACPLOT(quavtest::checked_view(pairs), 1, p, m, names.data(), quavtest::checked_view(std::as_const(loadings)), 3,
            ws);
    EXPECT_EQ(fplt::title(quav::recorded_chart(1), 350), "Analysis 3");
}

}  // namespace
