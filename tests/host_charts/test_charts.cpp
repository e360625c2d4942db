/*
 * Drives the chart-building calls as a command would and checks what is recorded, drawn and
 * logged. A fixture resets the process-wide chart, message and option state, then two helpers play
 * whole charts: open, send texts, constants and points, end, ask XYOKHI, then XYPROM. Tests read
 * the result back through the recorded call list, the rendered SVG, or the numbered SVG files and
 * charts.log in a temporary folder. The order matters: a chart that has not been ended is refused
 * by XYOKHI, and one it refuses is not produced. The last test exercises the XML checker that the
 * SVG tests lean on.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/charts.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/session.h"
#include "tests/host_charts/xmlcheck.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, not an error, so a caller that needs the
// file to exist has to check for emptiness.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A newline at the end of the text adds no empty last entry, so back() on the result is the last
// real line of a log.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tags searched for here cannot overlap themselves.
std::size_t count_of(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
    return n;
}

// Shared state lives in globals such as CMNXY and CMNHIR as well as in the members, so SetUp has
// to bring both to a known start. Tests that need files point the charts folder at dir_
// themselves.
class Charts : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the resets, so a host diagnostic raised by the calls below surfaces as an
        // exception and fails the test.
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::clear_message_log();
        quav::charts_reset_session();
        quav::set_session_options({});
        // With this at 0 XYOKHI answers -1 even for a finished chart, and the helpers would then
        // skip XYPROM.
        CMNHIR.HIRCHART = 1;
        quav::reset_blocks_for_command();
        quav::charts_begin_command();
        ws_.set_checked(true);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quav-charts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        quav::set_charts_dir("");
    }
    void TearDown() override {
        quav::set_charts_dir("");
        quav::charts_reset_session();
        CMNHIR.HIRCHART = 0;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A chart of variables in the plane of two factors, sent the way the
    // factor plot builds it: texts, estimates, the axis constants that fix
    // both axes to -1..1, then one labelled point per variable.
    std::int32_t factor_space_chart(const std::vector<std::string>& labels, const std::vector<double>& h,
                                    const std::vector<double>& v) {
        std::int32_t chart = 0;
        // Cleared first because the later calls address the chart through this global instead of
        // the local number; they reach the right chart only if opening it has set the handle.
        CMNXY.XYHANDLE = 0;
        XYICIB(ws_);
        XYIDNW(chart, 11, 1, 4, ws_);
        XYSINS(chart, 2, 280);
        XYSPHD(chart);
        put("Factor Plot in Rotated Factor Space", 110, chart);
        XYFLOM(chart, "Horizontal Factor 1, Vertical Factor 2", 38, ws_);
        put("Factor 1", 90, chart);
        put("Factor 2", 100, chart);
        const auto p = static_cast<std::int32_t>(labels.size());
        XYNCAS(chart, p, ws_);
        XYNSER(chart, 1, ws_);
        XYSRTY(chart, 1, 0, 0, 0);
        // Attribute 1 carries the lower end, -1, and attribute 2 the upper end, 1, once for axis
        // code 230 and once for 240; attribute 3 adds a constant at 0 on both. The ids run down
        // from -3, and the first test expects them in exactly this order.
        XYCONS(chart, 0, -3, 1, -1.0, 230);
        XYCONS(chart, 0, -4, 2, 1.0, 230);
        XYCONS(chart, 0, -5, 1, -1.0, 240);
        XYCONS(chart, 0, -6, 2, 1.0, 240);
        XYCONS(chart, 0, -7, 3, 0.0, 240);
        XYCONS(chart, 0, -8, 3, 0.0, 230);
        EXPECT_TRUE(QXYLOR(CMNXY.XYHANDLE, 0, ws_));
        // h and v are indexed by the label count without a check, so both need at least as many
        // entries as labels.
        for (std::size_t i = 0; i < labels.size(); ++i)
            XYSCLB(CMNXY.XYHANDLE, 1, h[i], v[i], static_cast<std::int32_t>(labels[i].size()), labels[i].c_str());
        XYENDC(CMNXY.XYHANDLE, ws_);
        // XYPROM comes after XYENDC and after XYOKHI has accepted the chart, which makes it the
        // last call recorded for the chart.
        if (XYOKHI(CMNXY.XYHANDLE, ws_) >= 0) XYPROM(CMNXY.XYHANDLE, 1, 0, ws_);
        return chart;
    }

    // A scree chart: n eigenvalues as a line chart.
    std::int32_t scree_chart(const std::vector<double>& eigen, double f) {
        std::int32_t chart = 0;
        XYICIB(ws_);
        XYIDN2(chart, 11, 0, 3, ws_);
        XYSINS(chart, 5, 280);
        put("Scree Plot", 110, chart);
        put("Factor Number", 90, chart);
        put("Eigenvalue", 100, chart);
        XYNCAS(chart, static_cast<std::int32_t>(eigen.size()), ws_);
        // Attributes 6 and 7 give the ends of the ranges: 0 to f on 230, and 0 to the first
        // eigenvalue on 240. The vector must therefore not be empty, and its largest value should
        // come first for all points to fit.
        XYCONS(chart, 0, -3, 6, 0.0, 230);
        XYCONS(chart, 0, -4, 7, f, 230);
        XYCONS(chart, 0, -5, 6, 0.0, 240);
        XYCONS(chart, 0, -6, 7, eigen[0], 240);
        for (std::size_t i = 0; i < eigen.size(); ++i) {
            // Points count from 1, and the number serves as both the point and its x value; XYY
            // then supplies y for that same point. For {2.5, 1.2} this sends (1, 2.5) and (2,
            // 1.2).
            const auto k = static_cast<std::int32_t>(i + 1);
            XY1LIN(chart, k, k, 330);
            XYY(chart, k, 1, eigen[i]);
        }
        XYENDC(chart, ws_);
        if (XYOKHI(chart, ws_) >= 0) XYPROM(chart, 1, 0, ws_);
        return chart;
    }

    // The length is passed explicitly and counts bytes, without the terminating zero.
    void put(const std::string& text, std::int32_t code, std::int32_t chart) {
        XYTITL(chart, text.c_str(), static_cast<std::int32_t>(text.size()), code);
    }

    // The size is in bytes: 1 MiB, or 262144 cells of 4 bytes.
    Workspace ws_{1u << 20};
    fs::path dir_;
};

TEST_F(Charts, FactorSpaceChartRecordsTextsConstantsAndLabelledPoints) {
    const std::vector<std::string> labels = {"rating", "price", "age"};
    const std::vector<double> h = {0.81, -0.2, 0.05}, v = {0.1, 0.92, -0.6};
    const std::int32_t n = factor_space_chart(labels, h, v);

    // The first chart after the command reset gets number 1; the counter XY0004 and the handle
    // must agree with it.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(CMNXY.XY0004, 1);
    EXPECT_EQ(CMNXY.XYHANDLE, 1);
    const quav::RecordedChart* c = quav::recorded_chart(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, 4);
    EXPECT_TRUE(c->ended);
    EXPECT_FALSE(c->dropped);
    EXPECT_TRUE(c->produced);
    EXPECT_EQ(c->run_number, 1);

    // The chart's calls run from XYIDNW to XYPROM; XYICIB names no chart.
    const auto calls = c->calls();
    // An assertion, not an expectation, because front() and back() on an empty list would be
    // undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_STREQ(calls.front()->routine, "XYIDNW");
    EXPECT_STREQ(calls.back()->routine, "XYPROM");
    EXPECT_STREQ(quav::chart_log().front().routine, "XYICIB");

    const auto titles = c->calls("XYTITL");
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0]->num("code"), 110);
    EXPECT_EQ(titles[0]->text, "Factor Plot in Rotated Factor Space");
    EXPECT_EQ(titles[1]->num("code"), 90);
    EXPECT_EQ(titles[2]->num("code"), 100);

    const auto cons = c->calls("XYCONS");
    ASSERT_EQ(cons.size(), 6u);
    struct Expect { double id, attr, value, axis; };
    const Expect want[] = {{-3, 1, -1, 230}, {-4, 2, 1, 230}, {-5, 1, -1, 240},
                           {-6, 2, 1, 240},  {-7, 3, 0, 240}, {-8, 3, 0, 230}};
    // The index is streamed into each message so that a failure tells which of the six constants
    // differs.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cons[i]->num("id"), want[i].id) << i;
        EXPECT_EQ(cons[i]->num("attr"), want[i].attr) << i;
        EXPECT_EQ(cons[i]->num("value"), want[i].value) << i;
        EXPECT_EQ(cons[i]->num("axis"), want[i].axis) << i;
    }

    const auto pts = c->calls("XYSCLB");
    ASSERT_EQ(pts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pts[i]->num("series"), 1);
        EXPECT_EQ(pts[i]->num("x"), h[i]);
        EXPECT_EQ(pts[i]->num("y"), v[i]);
        EXPECT_EQ(pts[i]->text, labels[i]);
    }
    EXPECT_EQ(c->calls("XYNCAS").at(0)->num("n"), 3);
}

TEST_F(Charts, ProducedChartWritesSvgAndLogLines) {
    quav::set_charts_dir(dir_.string());
    // The labels are chosen to be awkward: markup characters and quotes that need escaping, and a
    // byte 0xFF, which cannot occur in UTF-8. The well-formedness check below fails if that byte
    // reaches the SVG unchanged.
    factor_space_chart({"rating", "a<b & \"c\"", "x\xff"}, {0.81, 0.3, -0.4}, {0.1, -0.5, 0.2});
    scree_chart({2.5, 1.2, 0.2, 0.1}, 4.0);

    const std::string svg = read_file(dir_ / "001.svg");
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(quav_test::xml_problem(svg), "");
    EXPECT_NE(svg.find(">rating<"), std::string::npos);
    EXPECT_NE(svg.find("a&lt;b &amp; &quot;c&quot;"), std::string::npos);
    EXPECT_NE(svg.find("Factor Plot in Rotated Factor Space"), std::string::npos);
    EXPECT_NE(svg.find("Horizontal Factor 1, Vertical Factor 2"), std::string::npos);
    EXPECT_EQ(count_of(svg, "<circle"), 3u);
    // No temporary file may stay behind once the finished SVG has its final name.
    EXPECT_FALSE(fs::exists(dir_ / "001.svg.tmp"));

    const std::string scree = read_file(dir_ / "002.svg");
    EXPECT_EQ(quav_test::xml_problem(scree), "");
    EXPECT_EQ(count_of(scree, "<polyline"), 1u);
    EXPECT_EQ(count_of(scree, "<circle"), 4u);
    EXPECT_NE(scree.find("Eigenvalue"), std::string::npos);

    const auto log = lines_of(read_file(dir_ / "charts.log"));
    ASSERT_GE(log.size(), 2u);
    // The helper calls XYICIB before XYIDNW, yet the file starts with XYIDNW: a call that belongs
    // to no chart is absent from charts.log, though it is in the in-memory log.
    EXPECT_EQ(log.front(), "chart 1 XYIDNW chart=1 a=11 b=1 type=4");
    auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("chart 1 XYTITL code=110 text=\"Factor Plot in Rotated Factor Space\""));
    EXPECT_TRUE(has("chart 1 XYCONS id=-5 attr=1 value=-1 axis=240"));
    EXPECT_TRUE(has("chart 1 XYSCLB series=1 x=0.81 y=0.1 label=\"rating\""));
    // The log escapes quotes with a backslash and leaves < and & as they are, whereas the SVG uses
    // XML entities for all three.
    EXPECT_TRUE(has("chart 1 XYSCLB series=1 x=0.3 y=-0.5 label=\"a<b & \\\"c\\\"\""));
    EXPECT_TRUE(has("chart 1 XYPROM p=1 q=0"));
    EXPECT_TRUE(has("chart 2 XYIDN2 chart=2 a=11 b=0 type=3"));
    EXPECT_TRUE(has("chart 2 XYY point=1 series=1 y=2.5"));
    EXPECT_EQ(log.back(), "chart 2 XYPROM p=1 q=0");
    for (const auto& line : log) EXPECT_EQ(line.rfind("chart ", 0), 0u) << line;

    // The next command's charts continue the run's numbering and the log.
    quav::reset_blocks_for_command();
    quav::charts_begin_command();
    const std::int32_t n = scree_chart({1.0, 0.5}, 2.0);
    // Two numberings part here: the chart number restarts at 1 with the command, while the run
    // number goes on to 3 and names the file 003.svg.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(quav::recorded_chart(1)->run_number, 3);
    EXPECT_TRUE(fs::exists(dir_ / "003.svg"));
    const auto log2 = lines_of(read_file(dir_ / "charts.log"));
    // The log is appended to, with one line per recorded call of the new chart; a rewritten file
    // would be shorter than this sum.
    EXPECT_EQ(log2.size(), log.size() + quav::recorded_chart(1)->calls().size());
    EXPECT_EQ(log2.back(), "chart 3 XYPROM p=1 q=0");
}

TEST_F(Charts, LineChartRecordsItsPointsInOrder) {
    const std::vector<double> eigen = {3.2, 1.1, 0.4};
    const std::int32_t n = scree_chart(eigen, 3.0);
    const quav::RecordedChart* c = quav::recorded_chart(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, 3);
    const auto xs = c->calls("XY1LIN");
    const auto ys = c->calls("XYY");
    ASSERT_EQ(xs.size(), 3u);
    ASSERT_EQ(ys.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(xs[i]->num("point"), static_cast<double>(i + 1));
        EXPECT_EQ(xs[i]->num("x"), static_cast<double>(i + 1));
        EXPECT_EQ(ys[i]->num("y"), eigen[i]);
    }
    const auto cons = c->calls("XYCONS");
    ASSERT_EQ(cons.size(), 4u);
    // Index 1 is the helper's second constant, the upper end f, here 3.0; index 3 is the upper end
    // on 240, taken from the first eigenvalue, 3.2.
    EXPECT_EQ(cons[1]->num("attr"), 7);
    EXPECT_EQ(cons[1]->num("value"), 3.0);
    EXPECT_EQ(cons[3]->num("value"), 3.2);
    const std::string svg = quav::render_chart_svg(*c);
    EXPECT_EQ(quav_test::xml_problem(svg), "");
    EXPECT_EQ(count_of(svg, "<circle"), 3u);
}

TEST_F(Charts, ThreeDimensionalChartShowsTheFirstTwoCoordinates) {
    std::int32_t chart = 0;
    XYICIB(ws_);
    XYIDN2(chart, 11, 1, 19, ws_);
    const std::int32_t roles[3] = {1, 2, 3};
    XYSINA(chart, 3, roles, 490);
    for (std::int32_t k = 1; k <= 3; ++k) {
        const std::string t = "Factor " + std::to_string(k);
        XY222S(chart, 1, k, t.c_str(), static_cast<std::int32_t>(t.size()), 560);
    }
    // Four coordinates per point, one more than the three roles: the recorder has to keep them
    // all, while the drawing uses two.
    const double v1[4] = {0.7, 0.2, 0.1, 0.05}, v2[4] = {-0.3, 0.8, 0.4, 0.0};
    XYVECT(chart, 1, 1, 4, v1, 570);
    XY2STR(chart, 1, "income", 6, 370);
    XYVECT(chart, 2, 1, 4, v2, 570);
    XY2STR(chart, 2, "debt", 4, 370);
    XYENDC(chart, ws_);
    // XYPROM is not called; the SVG is rendered straight from the record, so no folder is needed.
    ASSERT_EQ(XYOKHI(chart, ws_), 0);

    const quav::RecordedChart* c = quav::recorded_chart(chart);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, 19);
    const auto vecs = c->calls("XYVECT");
    ASSERT_EQ(vecs.size(), 2u);
    EXPECT_EQ(vecs[0]->vector, std::vector<double>(v1, v1 + 4));  // every coordinate is kept
    EXPECT_EQ(c->calls("XYSINA").at(0)->vector, (std::vector<double>{1, 2, 3}));

    const std::string svg = quav::render_chart_svg(*c);
    EXPECT_EQ(quav_test::xml_problem(svg), "");
    EXPECT_NE(svg.find("first two dimensions shown"), std::string::npos);
    EXPECT_NE(svg.find(">income<"), std::string::npos);
    EXPECT_NE(svg.find(">debt<"), std::string::npos);
    EXPECT_NE(svg.find(">Factor 1<"), std::string::npos);
    EXPECT_NE(svg.find(">Factor 2<"), std::string::npos);
    // One marker per vector, not one per coordinate.
    EXPECT_EQ(count_of(svg, "<circle"), 2u);
}

// The session reset reaches the chart recorder: a new session numbers its
// charts from 1 again.
TEST_F(Charts, ANewSessionNumbersChartsAfresh) {
    quav::set_charts_dir(dir_.string());
    std::int32_t a = 0;
    XYIDNW(a, 9, 1, 4, ws_);
    XYENDC(a, ws_);
    XYPROM(a, 1, 0, ws_);
    // Without this precondition the 0 after the reset would prove nothing.
    ASSERT_EQ(quav::charts_produced(), 1);
    quav::reset_session();
    EXPECT_EQ(quav::charts_produced(), 0);
}

TEST_F(Charts, XyokhiRefusesDroppedUnknownOpenAndUnavailableCharts) {
    quav::set_charts_dir(dir_.string());
    std::int32_t a = 0, b = 0, c = 0;
    XYIDNW(a, 9, 1, 4, ws_);
    XYIDNW(b, 9, 1, 4, ws_);
    XYIDNW(c, 9, 1, 4, ws_);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    // b is dropped here and still ended below, so its refusal can come only from the drop; c stays
    // intact but is left open.
    XYKILC(b, -36, true, ws_);
    XYENDC(a, ws_);
    XYENDC(b, ws_);

    EXPECT_EQ(XYOKHI(a, ws_), 0);
    EXPECT_EQ(XYOKHI(b, ws_), -1);   // dropped
    EXPECT_EQ(XYOKHI(c, ws_), -1);   // not ended
    EXPECT_EQ(XYOKHI(42, ws_), -1);  // never opened
    CMNHIR.HIRCHART = 0;
    EXPECT_EQ(XYOKHI(a, ws_), -1);   // charts not available
    // The chart is good but charts are switched off, so this call must produce nothing; the count
    // of 0 further down covers it along with the three refused numbers.
    XYPROM(a, 1, 0, ws_);
    CMNHIR.HIRCHART = 1;

    // Only a chart that XYOKHI accepts is produced.
    XYPROM(b, 1, 0, ws_);
    XYPROM(c, 1, 0, ws_);
    XYPROM(42, 1, 0, ws_);
    EXPECT_EQ(quav::charts_produced(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "001.svg"));
    XYPROM(a, 1, 0, ws_);
    // Repeating the call leaves the count at 1 and writes no 002.svg.
    XYPROM(a, 1, 0, ws_);  // once only
    EXPECT_EQ(quav::charts_produced(), 1);
    EXPECT_TRUE(fs::exists(dir_ / "001.svg"));
    EXPECT_FALSE(fs::exists(dir_ / "002.svg"));
    // Unlike XYOKHI, this answers true even for a number that was not opened.
    EXPECT_TRUE(QXYLOR(42, 0, ws_));
    EXPECT_TRUE(QXYLOW(0));
}

TEST_F(Charts, XyendfDiscardsOpenAndDroppedChartsAndIsHarmlessAlone) {
    XYENDF(ws_);  // without XYBEG
    std::int32_t cell = 0;
    XYBEG(ws_, 3, cell);
    std::int32_t open = 0, ended = 0, dropped = 0;
    XYIDNW(ended, 9, 1, 4, ws_);
    XYSCAT(ended, 1, 1.0, 2.0);
    XYENDC(ended, ws_);
    XYIDNW(open, 9, 1, 4, ws_);
    XYSCAT(open, 1, 0.5, 0.5);
    XYIDNW(dropped, 9, 1, 4, ws_);
    XYKILC(dropped, -36, true, ws_);
    XYENDC(dropped, ws_);
    // Called twice in a row to show that the second call does no harm; with the one at the top of
    // the test that makes the three logged below.
    XYENDF(ws_);
    XYENDF(ws_);

    EXPECT_EQ(quav::recorded_chart(open), nullptr);
    EXPECT_EQ(quav::recorded_chart(dropped), nullptr);
    ASSERT_NE(quav::recorded_chart(ended), nullptr);
    // The ended chart survives XYENDF and can still be produced, even though it has not been
    // through XYPROM.
    EXPECT_EQ(XYOKHI(ended, ws_), 0);
    EXPECT_EQ(XYOKHI(open, ws_), -1);
    // The log still holds what was called.
    std::size_t ends = 0;
    // is() yields a bool, which adds 1 for a match and 0 otherwise.
    for (const auto& call : quav::chart_log()) ends += call.is("XYENDF");
    EXPECT_EQ(ends, 3u);
}

TEST_F(Charts, CallsOnUnknownNumbersAreRecordedAndIgnored) {
    // Starting at 7 shows that the query really writes its result: an unknown chart has to give 0,
    // not leave the variable alone.
    std::int32_t count = 7, ident = 7;
    const double v = 1.5;
    XYQCIB(12, 20, count, ident, ws_);
    // count is 0 after the query, so the point argument is 1, as the logged arguments confirm.
    XYVECT(12, count + 1, 2, 1, &v, 570);
    XYSCIB(12, 20, count + 1, ws_);
    XYENDC(12, ws_);
    XYQCIB(12, 20, count, ident, ws_);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(quav::recorded_chart(12), nullptr);
    EXPECT_EQ(XYOKHI(12, ws_), -1);
    const auto& log = quav::chart_log();
    // Three queries or settings of the counter, XYVECT, XYENDC and XYOKHI make six, so even the
    // question to XYOKHI is logged. The list is a reference and is read before further calls add
    // to it.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_STREQ(log[1].routine, "XYVECT");
    EXPECT_EQ(log[1].chart, 12);
    EXPECT_EQ(log[1].arguments(), "point=1 series=2 d=1 code=570 vector=1.5");

    // The point counter of a real chart is kept.
    std::int32_t chart = 0;
    XYIDNW(chart, 9, 1, 4, ws_);
    XYQCIB(chart, 20, count, ident, ws_);
    EXPECT_EQ(count, 0);
    XYSCIB(chart, 20, 5, ws_);
    XYQCIB(chart, 20, count, ident, ws_);
    EXPECT_EQ(count, 5);
}

TEST_F(Charts, EmptyRangeAndNoPointsStillDrawAValidChart) {
    std::int32_t chart = 0;
    XYIDN2(chart, 2, 1, 4, ws_);
    // Attribute 6, the lower end, gets the huge positive value and attribute 7 the huge negative
    // one, so both ranges are inverted, as a minimum and maximum search over no data leaves them.
    XYCONS(chart, 0, -5, 6, CMNMCH.MCHBIG, 230);
    XYCONS(chart, 0, -6, 7, CMNMCH.MCHNEGBG, 230);
    XYCONS(chart, 0, -7, 6, CMNMCH.MCHBIG, 240);
    XYCONS(chart, 0, -8, 7, CMNMCH.MCHNEGBG, 240);
    XYENDC(chart, ws_);
    const std::string svg = quav::render_chart_svg(*quav::recorded_chart(chart));
    EXPECT_EQ(quav_test::xml_problem(svg), "");
    // These are plain substring tests over the whole SVG, so any text in it containing "nan" or
    // "inf" would also fail them.
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    EXPECT_EQ(svg.find("e+308"), std::string::npos);
}

TEST_F(Charts, NumberReusedWithoutTheCommandResetReplacesTheChart) {
    std::int32_t chart = 0;
    XYIDNW(chart, 9, 1, 4, ws_);
    XYSCAT(chart, 1, 1.0, 1.0);
    XYENDC(chart, ws_);
    // Winding the counter back makes the next XYIDNW hand out number 1 again while the old chart 1
    // is still recorded.
    CMNXY.XY0004 = 0;
    XYIDNW(chart, 9, 1, 3, ws_);
    EXPECT_EQ(chart, 1);
    const quav::RecordedChart* c = quav::recorded_chart(1);
    // Type, ended flag and points must all come from the new chart; nothing of the old one may be
    // merged in.
    EXPECT_EQ(c->type, 3);
    EXPECT_FALSE(c->ended);
    EXPECT_TRUE(c->calls("XYSCAT").empty());
}

TEST_F(Charts, XywgtvWritesTheWeightTextOnlyWhenWeighted) {
    quav::Dictionary d;
    quav::Variable x, w;
    x.name = "X";
    w.name = "WT";
    w.label_ref = quav::store_variable_label("Case weight");
    // The order fixes the numbers used below: X is variable 1 and WT is variable 2.
    d.append(x);
    d.append(w);
    quav::replace_working_dictionary(d);

    char text[255];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, "Analysis 2", 10);
    std::int32_t length = 10;
    CMNGLB.GLBWTVAR = 0;
    XYWGTV(ws_, 255, text, 12, length, false);
    EXPECT_EQ(length, 10);
    // Twelve characters are compared to show that the blanks after the text were not touched
    // either.
    EXPECT_EQ(std::string(text, 12), "Analysis 2  ");

    CMNGLB.GLBWTVAR = 2;
    XYWGTV(ws_, 255, text, 12, length, false);
    // Writing starts at position 12, counted from 1, which leaves one blank after the 10
    // characters already there. "Weighted by WT" has 14 characters, so the text ends at 12 + 14 -
    // 1 = 25.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "Analysis 2 Weighted by WT");
    EXPECT_EQ(length, 25);

    // Cut at maxlen.
    char small[20];
    std::memset(small, ' ', sizeof small);
    length = 0;
    // From position 10 the 11 characters of "Weighted by" fill positions 10 to 20 exactly, so the
    // variable name is cut off and the length stops at 20. Nine blanks remain in front.
    XYWGTV(ws_, 20, small, 10, length, true);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(std::string(small, 20), "         Weighted by");

    // The variable text: label (mode 1) or name.
    std::int32_t n = 0;
    XYVTTL(2, 1, text, n, ws_);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "Case weight");
    XYVTTL(2, 0, text, n, ws_);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "WT");
    // X has no label, so asking for one falls back to the name.
    XYVTTL(1, 1, text, n, ws_);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "X");
    // Variable 3 does not exist in a dictionary of two. The length, 1 from the call before, must
    // have been set to 0 by the time the exception leaves.
    EXPECT_THROW(XYVTTL(3, 1, text, n, ws_), quav::HostDiagnostic);
    EXPECT_EQ(n, 0);
    // The weight and the dictionary are process-wide, so they are cleared here instead of being
    // left for the tests that follow.
    CMNGLB.GLBWTVAR = 0;
    quav::replace_working_dictionary(quav::Dictionary{});
}

TEST_F(Charts, UnwritableFolderIsAWarningNotAFailure) {
    // A regular file stands where a folder is needed, so creating "sub" beneath it fails whatever
    // rights the user has; removing write permission would not stop root.
    const fs::path blocker = dir_ / "file";
    std::ofstream(blocker) << "x";
    quav::set_charts_dir((blocker / "sub").string());
    scree_chart({1.0}, 1.0);
    ASSERT_FALSE(quav::message_log().empty());
    // SetUp emptied the message log, so this message stems from the chart above. Severity 2 must
    // not mark the command as failed.
    EXPECT_EQ(quav::message_log().back().severity, 2);
    EXPECT_FALSE(quav::command_failed());
}

}  // namespace

namespace {

// Guards the other tests: a checker that accepted everything would make their comparisons with an
// empty problem text meaningless. One valid document must pass, then each bad one breaks a single
// rule, such as nesting, attribute quoting, entities, a single root, unique attributes, or
// permitted characters.
TEST(XmlCheck, CatchesTheFaultsItLooksFor) {
    EXPECT_EQ(quav_test::xml_problem("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n"), "");
    for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a>&nope;</a>", "<a x=\"<\"/>", "<a>", "<a/><b/>",
                            "<a x=\"1\" x=\"2\"/>", "<a>\x01</a>", "<a>\xff</a>", "<a>a & b</a>"})
        EXPECT_NE(quav_test::xml_problem(bad), "") << bad;
}

}  // namespace
