// Charts.  A procedure describes a chart call by call, from XYIDNW/XYIDN2 to
// XYENDC; each call is recorded (routine name and arguments) in the chart
// object that its first argument names, and XYPROM produces the chart:
// with a charts folder, DIR/NNN.svg (NNN the run's chart number, at least
// three digits) and the chart's calls appended to DIR/charts.log, one line
// per call:
//
//     chart 3 XYTITL code=110 text="Factor Plot"
//
// Charts are available only when CMNHIR.HIRCHART is set.  Calls on numbers
// that were never opened (or were discarded) are recorded in the command's
// log and otherwise ignored.  Nothing a procedure computes depends on a
// chart: QXYLOR is always true, so the character plots are always printed.
//
// The chart numbers of a command follow CMNXY.XY0004 (reset per command);
// the run's chart number counts the charts produced since the program began.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/workspace.h"

namespace quav {

// One recorded call.  Numeric arguments keep their names and order; a vector
// argument (XYVECT's coordinates, XYSINA's values) and a text argument (of
// the length passed) come last.
struct ChartCall {
    const char* routine = "";
    std::int32_t chart = 0;  // the chart number the call names; 0 for calls that name none
    std::vector<std::pair<const char*, double>> numbers;
    const char* vector_name = nullptr;
    std::vector<double> vector;
    const char* text_name = nullptr;
    std::string text;

    bool is(std::string_view name) const { return name == routine; }
    bool has(std::string_view name) const;
    // The numeric argument of that name; NaN when the call has none.
    double num(std::string_view name) const;
    // The arguments as written in charts.log: name=value ..., the vector as
    // name=v1,v2,..., the text quoted with \" and \\ escaped.
    std::string arguments() const;
};

// A chart of the current command.
struct RecordedChart {
    std::int32_t number = 0;      // the command's chart number
    std::int32_t type = 0;        // 3 line, 4 scatter, 19 three-dimensional scatter
    bool ended = false;           // XYENDC was called
    bool dropped = false;         // XYKILC was called
    bool produced = false;        // XYPROM produced it
    std::int32_t run_number = 0;  // the run's chart number once produced, else 0
    std::vector<std::size_t> call_indices;  // into chart_log(), in order

    // The chart's calls (pointers into chart_log(), valid until the next call).
    std::vector<const ChartCall*> calls() const;
    std::vector<const ChartCall*> calls(std::string_view routine) const;
};

// Every chart call of the current command, in the order made.
const std::vector<ChartCall>& chart_log();
// The chart of that number, nullptr when it was never opened in this command
// or was discarded (XYENDF drops charts left open and dropped charts).
const RecordedChart* recorded_chart(std::int32_t n);

// The SVG drawing of a recorded chart (what XYPROM writes).
std::string render_chart_svg(const RecordedChart& chart);

// The folder where XYPROM writes.  An empty setting (the default) means the
// folder of the session options (--charts), which may be empty too: then
// charts are recorded and produced but no file is written.
void set_charts_dir(std::string path);
std::string charts_dir();

// Per-command state: forgets the charts and the log of the previous command.
void charts_begin_command();
// Session start: also sets the run's chart number back to 0.
void charts_reset_session();
// Charts produced since the session began.
std::int32_t charts_produced();

}  // namespace quav

// --- chart output of a command ---------------------------------------------

// Begins the command's chart output; n (the charts expected) is recorded;
// cell := 1.
void XYBEG(Workspace& ws, std::int32_t n, std::int32_t& cell);
// Ends it: charts still open and dropped charts are discarded.  Harmless
// without XYBEG and when called twice.
void XYENDF(Workspace& ws);
// Starts a chart definition (recorded only).
void XYICIB(Workspace& ws);

// --- one chart ---------------------------------------------------------------

// Opens a chart: chart := XY0004 + 1 = XY0004 = XYHANDLE.  type 3 line chart,
// 4 scatter, 19 three-dimensional scatter (others are drawn as scatters).
void XYIDNW(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t type, Workspace& ws);
void XYIDN2(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t type, Workspace& ws);
void XYIDN2(std::int32_t& chart, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t type,
            Workspace& ws);
// The split-group heading in hand, as a subtitle.
void XYSPHD(std::int32_t chart);
// Settings, recorded only: an integer setting, n series roles, a series type.
void XYSINS(std::int32_t chart, std::int32_t value, std::int32_t code);
void XYSINA(std::int32_t chart, std::int32_t n, const std::int32_t* values, std::int32_t code);
void XYSRTY(std::int32_t chart, std::int32_t series, std::int32_t a, std::int32_t b, std::int32_t c);
// A text by code: 110 the title, 90 the horizontal and 100 the vertical axis
// title, other codes extra lines under the title.  length characters of text
// (0..255) are taken.
void XYTITL(std::int32_t chart, const char* text, std::int32_t length, std::int32_t code);
// A subtitle (footnote).
void XYFLOM(std::int32_t chart, const char* text, std::int32_t length, Workspace& ws);
// When the file is weighted (GLBWTVAR at least 1) writes "Weighted by NAME"
// into text from position pos (1-based, cut at maxlen) and sets length to the
// position of its last character; otherwise changes nothing.  flag is
// recorded only.
void XYWGTV(Workspace& ws, std::int32_t maxlen, char* text, std::int32_t pos, std::int32_t& length,
            bool flag);
// Expected numbers of points and series: estimates, never capacities.
void XYNCAS(std::int32_t chart, std::int32_t n, Workspace& ws);
void XYNSER(std::int32_t chart, std::int32_t n, Workspace& ws);
// An axis constant: axis 230 horizontal, 240 vertical, 241 third; attribute
// 6 (or 1) the minimum, 7 (or 2) the maximum, 3 a reference line at value.
// A minimum above the maximum (MCHBIG, MCHNEGBG: no points) sets no range.
void XYCONS(std::int32_t chart, std::int32_t zero, std::int32_t id, std::int32_t attribute, double value,
            std::int32_t axis);
// A point of a series; with a label of length characters.
void XYSCAT(std::int32_t chart, std::int32_t series, double x, double y);
void XYSCLB(std::int32_t chart, std::int32_t series, double x, double y, std::int32_t length,
            const char* label);
// A 64-bit value attached to a point (a case weight), recorded only.
void XY28(std::int32_t chart, std::int32_t point, double value, std::int32_t code);
// Fetch / store the chart's point counter (0 until stored; 0 for unknown
// numbers).  ident := 0.
void XYQCIB(std::int32_t chart, std::int32_t what, std::int32_t& count, std::int32_t& ident, Workspace& ws);
void XYSCIB(std::int32_t chart, std::int32_t what, std::int32_t count, Workspace& ws);
// A point of a line chart: its horizontal position, then its value.
void XY1LIN(std::int32_t chart, std::int32_t point, std::int32_t x, std::int32_t code);
void XYY(std::int32_t chart, std::int32_t point, std::int32_t series, double y);
// Point i of a series with d coordinates.
void XYVECT(std::int32_t chart, std::int32_t point, std::int32_t series, std::int32_t d, const double* vector,
            std::int32_t code);
// A text for point i (code 370: the point's label; other codes extra lines).
void XY2STR(std::int32_t chart, std::int32_t point, const char* text, std::int32_t length, std::int32_t code);
// An axis or series text: XY222S(chart, 1, k, ...) names axis k.
void XY222S(std::int32_t chart, std::int32_t kind, std::int32_t k, const char* text, std::int32_t length,
            std::int32_t code);
// A series legend.
void XYLGND(std::int32_t chart, std::int32_t series, const char* text, std::int32_t length);
// Drops the chart: later calls on it are recorded and ignored; it is never
// produced and is discarded by XYENDF.
void XYKILC(std::int32_t chart, std::int32_t code, bool flag, Workspace& ws);
// Recorded only.
void XYKILP(std::int32_t code, bool flag);
// Ends the chart definition.
void XYENDC(std::int32_t chart, Workspace& ws);
// 0 for a chart that exists, is ended and was not dropped while charts are
// available (HIRCHART); -1 otherwise.
std::int32_t XYOKHI(std::int32_t chart, Workspace& ws);
// Produces the chart when XYOKHI would give 0 and it was not produced yet:
// the SVG and the log lines in the charts folder (message 110, a warning,
// when they cannot be written).  p and q are recorded.
void XYPROM(std::int32_t chart, std::int32_t p, std::int32_t q, Workspace& ws);
// True: the character plots are printed (always).  info is not used.
bool QXYLOR(std::int32_t chart, std::int32_t info, Workspace& ws);
bool QXYLOW(std::int32_t cell);

// The text shown for variable position v of the current dictionary: its
// label when mode is 1 and it has one, else its name; trailing blanks
// removed, at most 255 characters written into text; length its length (0
// for a position outside the dictionary).
void XYVTTL(std::int32_t variable, std::int32_t mode, char* text, std::int32_t& length, Workspace& ws);
