// The chart of the variables in factor space: what it sends to the host's
// chart layer for two and for three or more factors, and its two refusals.
#include <cstring>
#include <string>
#include <vector>

#include "factor/plots.h"
#include "tests/factor_plots/plots_fixture.h"

namespace {

// Each test places loadings and names in a workspace, passes their indices to FACPLOT2 and reads
// back the recorded chart, the message log or the flag. SetUp of the base has already made VARIMAX
// the current rotation, so "Rotated" is expected in the title until a test changes the code.
class FactorSpaceChart : public fplt::PlotTest {
protected:
    std::int32_t loadings_index = 0;  // 64-bit elements
    std::int32_t names_index = 0;     // cells
    int p = 0, f = 0;

    // p variables V1..Vp and their p x f loadings (by column) in the workspace.
    void put(int vars, int factors, const std::vector<double>& by_column, const std::vector<std::string>& labels = {}) {
        // by_column must hold at least vars * factors values, because the copy below reads that
        // many without looking at its size. labels may be shorter than the variable list.
        p = vars;
        f = factors;
        FAC.FANFACT = f;
        std::vector<std::string> list;
        for (int i = 1; i <= p; ++i) list.push_back("V" + std::to_string(i));
        dictionary(list, labels);
        ASSERT_FALSE(QNOMEM(loadings_index, 8, p * f, 8, ws));
        // Two 4-byte cells make one 8-character name slot: 4 variables take 8 cells, the 32 bytes
        // copied below.
        ASSERT_FALSE(QNOMEM(names_index, 4, 2 * p, 4, ws));
        std::memcpy(ws.r8_at(loadings_index, p * f), by_column.data(), sizeof(double) * p * f);
        const std::string slots = fplt::name_slots(list);
        std::memcpy(ws.bytes(names_index, 8 * p), slots.data(), slots.size());
    }
};

TEST_F(FactorSpaceChart, ThreeDimensionsCarryEveryLoading) {
    // Factor 4 holds a loading of 1.5, which does not count for the scale.
    const std::vector<double> L = {0.8, 0.7, 0.1, -0.2,   // factor 1
                                   0.1, 0.2, 0.9, 0.6,    // factor 2
                                   -0.3, 0.1, 0.2, 1.0,   // factor 3
                                   1.5, 0.0, -0.1, 0.2};  // factor 4
    put(4, 4, L, {"", "", "Third one"});
    // Counted after put, so the blocks of the loadings and names are already in the baseline.
    const std::size_t blocks = ws.procedure_blocks().size();
    blk::flag failed = 0;
    FACPLOT2(ws, p, failed, 1, loadings_index, names_index);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ws.procedure_blocks().size(), blocks);  // the work vector is given back
    EXPECT_TRUE(out.str().empty());                   // nothing in the listing

    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->type, 19);
    EXPECT_TRUE(chart->produced);
    EXPECT_EQ(fplt::calls(chart, "XYIDN2")[0]->num("b"), 1);
    EXPECT_EQ(fplt::title(chart, 110), "Variables in Rotated Factor Space");
    EXPECT_EQ(fplt::calls(chart, "XYFLOM")[0]->text, "Factors 1, 2 and 3");
    EXPECT_EQ(fplt::title(chart, 531), "Variables");
    auto axes = fplt::calls(chart, "XY222S");
    ASSERT_EQ(axes.size(), 4u);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(axes[k - 1]->num("k"), k);
        EXPECT_EQ(axes[k - 1]->num("code"), 560);
        EXPECT_EQ(axes[k - 1]->text, "Factor " + std::to_string(k));
    }
    // Factors 1 to 3 get the axes; the fourth is still titled above and carried in the vector of
    // each point below.
    auto roles = fplt::calls(chart, "XYSINA");
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0]->vector, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(roles[0]->num("code"), 490);
    // The comparison depends on order: the zero lines of the three axes, then a -1 and 1 pair for
    // each axis, with ids running down from -3. The ranges are fixed because the largest absolute
    // loading on factors 1 to 3 is 1.0, which is not beyond 1.
    const std::vector<fplt::Constant> want = {
        {-3, 3, 0.0, 230},  {-4, 3, 0.0, 240},  {-5, 3, 0.0, 241},  {-6, 1, -1.0, 230},  {-7, 2, 1.0, 230},
        {-8, 1, -1.0, 240}, {-9, 2, 1.0, 240}, {-10, 1, -1.0, 241}, {-11, 2, 1.0, 241}};
    EXPECT_EQ(fplt::constants(chart), want);
    auto points = fplt::calls(chart, "XYVECT");
    auto labels = fplt::calls(chart, "XY2STR");
    ASSERT_EQ(points.size(), 4u);
    ASSERT_EQ(labels.size(), 4u);
    // Labels reach the chart in lower case, taken from the variable label where there is one and
    // otherwise from the name.
    const std::vector<std::string> text = {"v1", "v2", "third one", "v4"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(points[i - 1]->num("point"), i);
        EXPECT_EQ(points[i - 1]->num("d"), 4);
        EXPECT_EQ(points[i - 1]->num("code"), 570);
        // Loadings lie by column, so those of one variable are 4 elements apart: variable 1 gives
        // 0.8, 0.1, -0.3, 1.5.
        EXPECT_EQ(points[i - 1]->vector, (std::vector<double>{L[i - 1], L[4 + i - 1], L[8 + i - 1], L[12 + i - 1]}));
        EXPECT_EQ(labels[i - 1]->num("point"), i);
        EXPECT_EQ(labels[i - 1]->num("code"), 370);
        EXPECT_EQ(labels[i - 1]->text, text[i - 1]);
    }
}

TEST_F(FactorSpaceChart, TwoDimensionsAndALargeLoading) {
    put(3, 2, {0.8, 0.7, 0.1, 0.1, 1.02, 0.9});
    // Code 6 takes "Rotated" out of the title; it must be set before FACPLOT2 runs.
    set_rotation(6);
    blk::flag failed = 0;
    FACPLOT2(ws, p, failed, 1, loadings_index, names_index);
    const quav::RecordedChart* chart = quav::recorded_chart(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->type, 4);
    EXPECT_EQ(fplt::title(chart, 110), "Variables in Factor Space");
    EXPECT_EQ(fplt::calls(chart, "XYFLOM")[0]->text, "Factors 1 and 2");
    // With two factors the third role is passed as 0, not left out.
    EXPECT_EQ(fplt::calls(chart, "XYSINA")[0]->vector, (std::vector<double>{1, 2, 0}));
    // 1.02 leaves the ranges to the host: only the reference lines at 0.
    const std::vector<fplt::Constant> want = {{-3, 3, 0.0, 230}, {-4, 3, 0.0, 240}};
    EXPECT_EQ(fplt::constants(chart), want);
    // Variable 2 is at elements 1 and 3 + 1 of the list, hence 0.7 and 1.02.
    EXPECT_EQ(fplt::calls(chart, "XYVECT")[1]->vector, (std::vector<double>{0.7, 1.02}));
}

TEST_F(FactorSpaceChart, AnalysisLine) {
    put(2, 2, {0.5, 0.5, 0.5, -0.5});
    // SetUp leaves FANANAL at 1; the analysis line is expected once there is more than one
    // analysis.
    FAC.FANANAL = 2;
    blk::flag failed = 0;
    FACPLOT2(ws, p, failed, 2, loadings_index, names_index);
    EXPECT_EQ(fplt::title(quav::recorded_chart(1), 350), "Analysis 2");
}

TEST_F(FactorSpaceChart, OneFactorIsRefused) {
    put(3, 1, {0.8, 0.7, 0.1});
    // 7 differs from both 0 and 1, so a write of either value by the refusal would show.
    blk::flag failed = 7;  // left as it is
    FACPLOT2(ws, p, failed, 1, loadings_index, names_index);
    EXPECT_EQ(failed, 7);
    EXPECT_TRUE(logged(11385));
    EXPECT_EQ(quav::recorded_chart(1), nullptr);
    EXPECT_FALSE(CMNGLB.GLBERRFL);
}

TEST_F(FactorSpaceChart, NoRoomForTheWorkVector) {
    Workspace small(4096);
    small.set_checked(true);
    // rotation_record is an index into ws and has no meaning in small, so the current rotation is
    // cleared.
    FAC.FACURROT = 0;
    FAC.FANFACT = 2;
    dictionary({"V1", "V2"});
    std::int32_t li = 0, ni = 0, rest = 0, granted = 0;
    ASSERT_FALSE(QNOMEM(li, 8, 4, 8, small));
    ASSERT_FALSE(QNOMEM(ni, 4, 4, 4, small));
    // The 2 x 2 loadings and two names must be allocated first: the request for -1 then takes up
    // what is left, so FACPLOT2 finds no space.
    GETMEM(rest, 4, -1, 4, granted, small);
    ASSERT_GT(granted, 0);
    blk::flag failed = 0;
    FACPLOT2(small, 2, failed, 1, li, ni);
    // Unlike the refusal of one factor, this one sets the flag.
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(logged(11384));
    EXPECT_EQ(quav::recorded_chart(1), nullptr);
}

}  // namespace
