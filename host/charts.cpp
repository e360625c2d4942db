// The chart layer: recording the calls, the state of each chart, producing
// the files.  The drawing itself is in charts_svg.cpp.
#include "host/charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

#include "host/atomicfile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/session.h"

namespace quav {
namespace {

// The longest text a chart call takes (the procedures' print lines).
constexpr std::int32_t kMaxText = 255;

// Pairs the public record with a counter that stays inside this layer, since recorded_chart hands
// out the chart part alone.
struct ChartState {
    RecordedChart chart;
    std::int32_t point_counter = 0;  // XYQCIB / XYSCIB
};

// Holds what a new command throws away. Charts refer to their calls by index into log, so the log
// and the charts must be cleared together. The map keeps the address of a ChartState stable while
// other charts are added.
struct Charts {
    std::vector<ChartCall> log;
    std::map<std::int32_t, ChartState> charts;
    bool output_begun = false;
};

Charts g_charts;
// Overrides the session's charts directory while it is not empty.
std::string g_dir;
// Kept apart from g_charts because it numbers the output files across commands;
// charts_reset_session sets it back to 0.
std::int32_t g_run_number = 0;

// The length decides what is copied, so the text needs no terminator. A length of 300 is cut to
// 255; null text or a length of 0 or less gives an empty string.
std::string take_text(const char* text, std::int32_t length) {
    if (text == nullptr || length <= 0) return {};
    return std::string(text, static_cast<std::size_t>(std::min(length, kMaxText)));
}

// Starts a call record.  The call joins its chart's record when the chart
// exists; calls on unknown numbers stay in the log only.
class Call {
public:
    // Chart 0 marks a call that belongs to no single chart; record then returns nullptr.
    Call(const char* routine, std::int32_t chart) {
        c_.routine = routine;
        c_.chart = chart;
    }
    // Returning the object lets a call be built in one expression ending in record. Numbers keep
    // the order in which they are added, and the log line shows them in that order.
    Call& num(const char* name, double v) {
        c_.numbers.emplace_back(name, v);
        return *this;
    }
    // A call holds one vector and one text, so a second one replaces the first. The name is kept
    // as a pointer and must outlive the log, which the literals passed here do.
    Call& vec(const char* name, std::vector<double> v) {
        c_.vector_name = name;
        c_.vector = std::move(v);
        return *this;
    }
    Call& text(const char* name, std::string t) {
        c_.text_name = name;
        c_.text = std::move(t);
        return *this;
    }
    // Records the call; returns the chart it names, nullptr when none.
    ChartState* record() {
        // The record is moved out of c_, so record must come last and be called once; a Call
        // without it leaves no trace.
        g_charts.log.push_back(std::move(c_));
        // An index is stored instead of a pointer because the log may move its entries when it
        // grows.
        const std::size_t index = g_charts.log.size() - 1;
        const std::int32_t n = g_charts.log.back().chart;
        if (n == 0) return nullptr;
        auto it = g_charts.charts.find(n);
        if (it == g_charts.charts.end()) return nullptr;
        // Ended and dropped charts still collect calls here; callers that must tell them apart use
        // live or ready.
        it->second.chart.call_indices.push_back(index);
        return &it->second;
    }

private:
    ChartCall c_;
};

// A chart that still takes content: it exists and was not dropped.
ChartState* live(ChartState* s) { return s != nullptr && !s->chart.dropped ? s : nullptr; }

void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "inf" : "-inf";
        return;
    }
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, whatever the locale: 0.1 gives 0.1 and 1000000 gives 1e+06. That takes at most 24
    // characters, so 32 bytes suffice.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void append_quoted(std::string& out, std::string_view t) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
    // signed; they pass through unchanged. A newline becomes \x0A, which keeps each call on one
    // log line.
    for (unsigned char ch : t) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

bool charts_available() { return CMNHIR.HIRCHART != 0; }

// XYOKHI and XYPROM share this test, so a chart reported as ready is one that XYPROM will accept
// unless it was already produced.
bool ready(const ChartState& s) { return s.chart.ended && !s.chart.dropped && charts_available(); }

// find is used because operator[] would create an empty chart for an unknown number.
ChartState* find_state(std::int32_t n) {
    auto it = g_charts.charts.find(n);
    return it == g_charts.charts.end() ? nullptr : &it->second;
}

// The SVG and the log lines of a produced chart.
void write_chart_files(const RecordedChart& chart) {
    const std::string dir = charts_dir();
    // With no directory configured the chart counts as produced but leaves no files.
    if (dir.empty()) return;
    namespace fs = std::filesystem;
    // With an error_code the calls report failure without throwing. The is_directory test below
    // decides the outcome, covering both a directory that already existed and a plain file in its
    // place.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        report(102, 1, 2, dir);
        return;
    }
    char name[32];
    // Numbers are padded to at least three digits: 7 gives 007.svg and 1234 gives 1234.svg.
    std::snprintf(name, sizeof name, "%03d.svg", static_cast<int>(chart.run_number));
    const fs::path svg_path = fs::path(dir) / name;
    // The SVG is written first; when that fails the function returns, so the log gains no lines
    // for a chart without a picture.
    if (!write_whole_file(svg_path.string(), render_chart_svg(chart))) {
        report(110, 1, 2, svg_path.string());
        return;
    }

    const fs::path log_path = fs::path(dir) / "charts.log";
    // The old log is read whole and written back with the new lines after it, because
    // write_whole_file receives the complete content. Lines of earlier charts are kept this way.
    std::string content;
    if (fs::exists(log_path, ec)) {
        std::ifstream in(log_path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        content = ss.str();
        // Without this the first new line would join an unfinished last line.
        if (!content.empty() && content.back() != '\n') content += '\n';
    }
    // Each call gives one line such as "chart 7 XYSCAT series=1 x=2.5 y=3". The number is the run
    // number that also names the SVG, not the chart number within the command.
    for (const ChartCall* c : chart.calls()) {
        content += "chart ";
        content += std::to_string(chart.run_number);
        content += ' ';
        content += c->routine;
        const std::string args = c->arguments();
        if (!args.empty()) {
            content += ' ';
            content += args;
        }
        content += '\n';
    }
    if (!write_whole_file(log_path.string(), content)) report(110, 1, 2, log_path.string());
}

// Takes the next number after CMNXY.XY0004, stores it there and in XYHANDLE, and returns it
// through chart. The state must be in the map before the call is recorded; otherwise record would
// not find the chart, and its opening call would be absent from its list.
void open_chart(const char* routine, std::int32_t& chart, std::int32_t a, std::int32_t b, const std::int32_t* c,
                std::int32_t type) {
    const std::int32_t n = CMNXY.XY0004 + 1;
    CMNXY.XY0004 = n;
    CMNXY.XYHANDLE = n;
    chart = n;
    // A number used again (the command's numbering restarted without the
    // per-command reset) replaces the old chart.
    ChartState& s = g_charts.charts[n];
    s = ChartState{};
    s.chart.number = n;
    s.chart.type = type;
    Call call(routine, n);
    call.num("chart", n).num("a", a).num("b", b);
    // c is recorded only when given, so has("c") tells the longer form of XYIDN2 from the shorter
    // one.
    if (c != nullptr) call.num("c", *c);
    call.num("type", type).record();
}

}  // namespace

// --- the record ----------------------------------------------------------------

bool ChartCall::has(std::string_view name) const {
    for (const auto& [n, v] : numbers)
        if (name == n) return true;
    return false;
}

// NaN stands for an absent name, but a recorded value may be NaN too; has tells the two apart.
double ChartCall::num(std::string_view name) const {
    for (const auto& [n, v] : numbers)
        if (name == n) return v;
    return std::numeric_limits<double>::quiet_NaN();
}

// The order is fixed as numbers, vector, text, however the call was built, for example "point=1
// series=2 d=2 code=0 vector=0.5,1". A named but empty vector still shows its name and the equals
// sign.
std::string ChartCall::arguments() const {
    std::string out;
    for (const auto& [n, v] : numbers) {
        if (!out.empty()) out += ' ';
        out += n;
        out += '=';
        append_number(out, v);
    }
    if (vector_name != nullptr) {
        if (!out.empty()) out += ' ';
        out += vector_name;
        out += '=';
        for (std::size_t i = 0; i < vector.size(); ++i) {
            if (i > 0) out += ',';
            append_number(out, vector[i]);
        }
    }
    if (text_name != nullptr) {
        if (!out.empty()) out += ' ';
        out += text_name;
        out += '=';
        append_quoted(out, text);
    }
    return out;
}

// The pointers lead into the log and hold only until another call is recorded or the log is
// cleared. An index beyond the log's end is skipped.
std::vector<const ChartCall*> RecordedChart::calls() const {
    std::vector<const ChartCall*> out;
    out.reserve(call_indices.size());
    const auto& log = chart_log();
    for (std::size_t i : call_indices)
        if (i < log.size()) out.push_back(&log[i]);
    return out;
}

std::vector<const ChartCall*> RecordedChart::calls(std::string_view routine) const {
    std::vector<const ChartCall*> out;
    for (const ChartCall* c : calls())
        if (c->is(routine)) out.push_back(c);
    return out;
}

const std::vector<ChartCall>& chart_log() { return g_charts.log; }

// The pointer goes stale when XYENDF erases the chart or the next command clears them all.
const RecordedChart* recorded_chart(std::int32_t n) {
    ChartState* s = find_state(n);
    return s != nullptr ? &s->chart : nullptr;
}

void set_charts_dir(std::string path) { g_dir = std::move(path); }

// Setting an empty path brings the session option back into force.
std::string charts_dir() { return g_dir.empty() ? session_options().charts_dir : g_dir; }

// g_run_number stays as it is, so a later command does not reuse the file numbers of an earlier
// one.
void charts_begin_command() { g_charts = Charts{}; }

// Numbering starts over, so the next chart produced is 001.svg; a directory set by set_charts_dir
// stays in force.
void charts_reset_session() {
    g_charts = Charts{};
    g_run_number = 0;
}

std::int32_t charts_produced() { return g_run_number; }

}  // namespace quav

// --- chart output of a command -------------------------------------------------

void XYBEG(Workspace&, std::int32_t n, std::int32_t& cell) {
    quav::Call("XYBEG", 0).num("n", n).record();
    quav::g_charts.output_begun = true;
    cell = 1;
}

void XYENDF(Workspace&) {
    // Charts that were never ended, or were dropped, are discarded here; finished ones remain
    // available to recorded_chart until the next command. The log keeps the calls of both.
    quav::Call("XYENDF", 0).record();
    auto& charts = quav::g_charts.charts;
    for (auto it = charts.begin(); it != charts.end();) {
        const quav::RecordedChart& c = it->second.chart;
        // erase returns the next iterator, so the loop advances by hand only for charts it keeps.
        if (!c.ended || c.dropped)
            it = charts.erase(it);
        else
            ++it;
    }
    quav::g_charts.output_begun = false;
}

void XYICIB(Workspace&) { quav::Call("XYICIB", 0).record(); }

// --- one chart -------------------------------------------------------------------

void XYIDNW(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t type, Workspace&) {
    quav::open_chart("XYIDNW", chart, a, b, nullptr, type);
}

void XYIDN2(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t type, Workspace&) {
    quav::open_chart("XYIDN2", chart, a, b, nullptr, type);
}

void XYIDN2(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t type,
            Workspace&) {
    quav::open_chart("XYIDN2", chart, a, b, &c, type);
}

void XYSPHD(std::int32_t chart) {
    // The heading is taken at the moment of the call, so a chart must get it while its own split
    // group is in hand.
    quav::Call("XYSPHD", chart).text("text", quav::split_heading_text()).record();
}

void XYSINS(std::int32_t chart, std::int32_t value, std::int32_t code) {
    quav::Call("XYSINS", chart).num("value", value).num("code", code).record();
}

void XYSINA(std::int32_t chart, std::int32_t n, const std::int32_t* values, std::int32_t code) {
    // At most 64 values are kept while n is recorded as given, so n = 100 comes with 64 values.
    std::vector<double> v;
    if (values != nullptr)
        for (std::int32_t i = 0; i < n && i < 64; ++i) v.push_back(values[i]);
    quav::Call("XYSINA", chart).num("n", n).num("code", code).vec("values", std::move(v)).record();
}

void XYSRTY(std::int32_t chart, std::int32_t series, std::int32_t a, std::int32_t b, std::int32_t c) {
    quav::Call("XYSRTY", chart).num("series", series).num("a", a).num("b", b).num("c", c).record();
}

void XYTITL(std::int32_t chart, const char* text, std::int32_t length, std::int32_t code) {
    quav::Call("XYTITL", chart).num("code", code).text("text", quav::take_text(text, length)).record();
}

void XYFLOM(std::int32_t chart, const char* text, std::int32_t length, Workspace&) {
    quav::Call("XYFLOM", chart).text("text", quav::take_text(text, length)).record();
}

// Writes the weight note into text from position pos and sets length to the last position filled,
// not to a count. When there is no weight variable, no buffer or no room, text and length stay
// untouched, so the caller must set length beforehand.
void XYWGTV(Workspace&, std::int32_t maxlen, char* text, std::int32_t pos, std::int32_t& length, bool flag) {
    quav::Call("XYWGTV", 0).num("maxlen", maxlen).num("pos", pos).num("flag", flag ? 1 : 0).record();
    const std::int32_t w = CMNGLB.GLBWTVAR;
    if (w < 1 || text == nullptr) return;
    const quav::Dictionary& d = quav::working_dictionary();
    if (w > d.npositions()) return;
    const std::string s = "Weighted by " + d.positions[static_cast<std::size_t>(w - 1)].name;
    if (pos < 1) pos = 1;
    if (pos > maxlen) return;
    // With maxlen 20 and pos 11 there is room for 10 characters: "Weighted by AGE" is cut to
    // "Weighted b" and length becomes 20.
    const std::int32_t room = maxlen - pos + 1;
    const std::int32_t n = std::min(static_cast<std::int32_t>(s.size()), room);
    std::copy(s.data(), s.data() + n, text + (pos - 1));
    length = pos + n - 1;
}

void XYNCAS(std::int32_t chart, std::int32_t n, Workspace&) { quav::Call("XYNCAS", chart).num("n", n).record(); }

void XYNSER(std::int32_t chart, std::int32_t n, Workspace&) { quav::Call("XYNSER", chart).num("n", n).record(); }

void XYCONS(std::int32_t chart, std::int32_t zero, std::int32_t id, std::int32_t attribute, double value,
            std::int32_t axis) {
    (void)zero;
    quav::Call("XYCONS", chart).num("id", id).num("attr", attribute).num("value", value).num("axis", axis).record();
}

void XYSCAT(std::int32_t chart, std::int32_t series, double x, double y) {
    quav::Call("XYSCAT", chart).num("series", series).num("x", x).num("y", y).record();
}

void XYSCLB(std::int32_t chart, std::int32_t series, double x, double y, std::int32_t length, const char* label) {
    quav::Call("XYSCLB", chart)
        .num("series", series)
        .num("x", x)
        .num("y", y)
        .text("label", quav::take_text(label, length))
        .record();
}

void XY28(std::int32_t chart, std::int32_t point, double value, std::int32_t code) {
    quav::Call("XY28", chart).num("point", point).num("value", value).num("code", code).record();
}

// Returns the count XYSCIB last stored for the chart, or 0 when none was stored or the chart is
// unknown or dropped. The argument what is recorded but does not affect the answer, and ident is
// always 0.
void XYQCIB(std::int32_t chart, std::int32_t what, std::int32_t& count, std::int32_t& ident, Workspace&) {
    quav::ChartState* s = quav::live(quav::Call("XYQCIB", chart).num("what", what).record());
    count = s != nullptr ? s->point_counter : 0;
    ident = 0;
}

void XYSCIB(std::int32_t chart, std::int32_t what, std::int32_t count, Workspace&) {
    quav::ChartState* s = quav::live(quav::Call("XYSCIB", chart).num("what", what).num("count", count).record());
    // For a dropped chart the call is still logged, but the counter keeps its value.
    if (s != nullptr) s->point_counter = count;
}

void XY1LIN(std::int32_t chart, std::int32_t point, std::int32_t x, std::int32_t code) {
    quav::Call("XY1LIN", chart).num("point", point).num("x", x).num("code", code).record();
}

void XYY(std::int32_t chart, std::int32_t point, std::int32_t series, double y) {
    quav::Call("XYY", chart).num("point", point).num("series", series).num("y", y).record();
}

void XYVECT(std::int32_t chart, std::int32_t point, std::int32_t series, std::int32_t d, const double* vector,
            std::int32_t code) {
    // The values are copied, so the caller may reuse its array at once. A null vector or a d of 0
    // or less records an empty list.
    std::vector<double> v;
    if (vector != nullptr && d > 0) v.assign(vector, vector + d);
    quav::Call("XYVECT", chart)
        .num("point", point)
        .num("series", series)
        .num("d", d)
        .num("code", code)
        .vec("vector", std::move(v))
        .record();
}

void XY2STR(std::int32_t chart, std::int32_t point, const char* text, std::int32_t length, std::int32_t code) {
    quav::Call("XY2STR", chart)
        .num("point", point)
        .num("code", code)
        .text("text", quav::take_text(text, length))
        .record();
}

void XY222S(std::int32_t chart, std::int32_t kind, std::int32_t k, const char* text, std::int32_t length,
            std::int32_t code) {
    quav::Call("XY222S", chart)
        .num("kind", kind)
        .num("k", k)
        .num("code", code)
        .text("text", quav::take_text(text, length))
        .record();
}

void XYLGND(std::int32_t chart, std::int32_t series, const char* text, std::int32_t length) {
    quav::Call("XYLGND", chart).num("series", series).text("text", quav::take_text(text, length)).record();
}

// Once dropped, a chart cannot be produced, and XYENDF erases it. Both code and flag are recorded
// without changing that effect.
void XYKILC(std::int32_t chart, std::int32_t code, bool flag, Workspace&) {
    quav::ChartState* s = quav::Call("XYKILC", chart).num("code", code).num("flag", flag ? 1 : 0).record();
    if (s != nullptr) s->chart.dropped = true;
}

void XYKILP(std::int32_t code, bool flag) {
    quav::Call("XYKILP", 0).num("code", code).num("flag", flag ? 1 : 0).record();
}

// Sets the mark that XYOKHI and XYPROM require; a chart without it is also discarded by XYENDF.
void XYENDC(std::int32_t chart, Workspace&) {
    quav::ChartState* s = quav::Call("XYENDC", chart).record();
    if (s != nullptr) s->chart.ended = true;
}

// 0 means ready, so the result must not be read as a truth value. -1 covers an unknown, unfinished
// or dropped chart and a session where HIRCHART is 0.
std::int32_t XYOKHI(std::int32_t chart, Workspace&) {
    quav::ChartState* s = quav::Call("XYOKHI", chart).record();
    return s != nullptr && quav::ready(*s) ? 0 : -1;
}

void XYPROM(std::int32_t chart, std::int32_t p, std::int32_t q, Workspace&) {
    quav::ChartState* s = quav::Call("XYPROM", chart).num("p", p).num("q", q).record();
    // The produced flag gives a chart one number and one set of files however often this is
    // called; repeated calls are only recorded.
    if (s == nullptr || !quav::ready(*s) || s->chart.produced) return;
    s->chart.produced = true;
    // The number must be set before the files are written, since it forms the file name and the
    // log lines. It is used up even when writing fails.
    s->chart.run_number = ++quav::g_run_number;
    quav::write_chart_files(s->chart);
}

bool QXYLOR(std::int32_t chart, std::int32_t, Workspace&) {
    quav::Call("QXYLOR", chart).record();
    return true;
}

bool QXYLOW(std::int32_t) { return true; }

// Gives the label in mode 1 when there is one, otherwise the name, without trailing blanks. The
// current dictionary is used, or the working one when there is none; a position outside it gives a
// diagnostic and length 0.
void XYVTTL(std::int32_t variable, std::int32_t mode, char* text, std::int32_t& length, Workspace&) {
    length = 0;
    const quav::Dictionary* d = quav::current_dictionary();
    if (d == nullptr) d = &quav::working_dictionary();
    if (variable < 1 || variable > d->npositions()) {
        quav::host_diag("XYVTTL: variable position " + std::to_string(variable) + " is not in the dictionary");
        return;
    }
    const quav::Variable& v = d->positions[static_cast<std::size_t>(variable - 1)];
    std::string_view s = v.name;
    if (mode == 1) {
        const std::string& label = quav::variable_label(v.label_ref);
        if (!label.empty()) s = label;
    }
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The buffer's size is not passed in, so it must hold up to 255 characters. No terminator is
    // added; length marks the end, and null text returns the length alone.
    const std::size_t n = std::min<std::size_t>(s.size(), quav::kMaxText);
    if (text != nullptr) std::copy(s.data(), s.data() + n, text);
    length = static_cast<std::int32_t>(n);
}
