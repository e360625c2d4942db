// Drawing a recorded chart as SVG: scatters (types 4 and 19, and any other
// type) and line charts (type 3).  The drawing is read from the chart's
// calls only; nothing a procedure computes depends on it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/charts.h"

namespace quav {
namespace {

// One mark of a scatter, in data units. read_model admits a point only when both coordinates are
// finite, so the range search and the pixel mapping never meet NaN or infinity here.
struct Point {
    std::int32_t series = 1;
    double x = 0.0, y = 0.0;
    std::string label;
};

// read_model fills min, max, refs and title; settle then derives lo and hi from them and from the
// data. The pixel mapping divides by hi - lo, so settle has to run before anything is placed.
struct Axis {
    std::optional<double> min, max;  // from the axis constants
    // These do not widen the range: settle ignores them, and a value outside lo..hi is not drawn.
    std::vector<double> refs;        // reference lines
    std::string title;
    double lo = 0.0, hi = 1.0;       // the range drawn
};

// Everything the drawing needs, gathered from the calls by read_model. Only the axis ranges are
// still open after that, because they depend on the data extent found in render_chart_svg.
struct Model {
    std::int32_t type = 4;
    std::string title;
    std::vector<std::string> lines;  // subtitles and extra texts under the title
    Axis x, y;
    std::vector<Point> points;                  // scatter points and vectors
    // By point number: first is the horizontal position (XY1LIN), second the value (XYY). Each
    // half is optional because the two come from separate calls and either may be absent.
    std::map<std::int32_t, std::pair<std::optional<double>, std::optional<double>>> line_points;
    std::map<std::int32_t, std::string> legends;  // by series
    // Argument a of XYSRTY by series. The value 5 draws squares; any other value, or no entry,
    // draws circles.
    std::map<std::int32_t, std::int32_t> series_style;
};

// Trailing blanks and NULs go, in any mixture, but at the front only blanks do. A text of nothing
// but blanks becomes empty, which later counts as no text.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Text fit for XML: valid UTF-8 kept, other bytes and control characters
// replaced, markup characters escaped.
std::string xml(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative, so the
        // tests below need the unsigned value.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&apos;"; break;
                default: out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        // The length is checked before the continuation bytes are read, so a sequence cut off at
        // the end of the text cannot cause a read past it.
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // Only one byte is consumed, so reading resumes at the very next one: the bytes C3 41
            // give "?A", and the A is not lost with the broken lead byte.
            out += '?';
            ++i;
        }
    }
    return out;
}

// Six significant digits in %g form, used for coordinates and tick labels alike: 680.0 gives "680"
// and 1234567 gives "1.23457e+06".
std::string fmt(double v, int precision = 6) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    return buf;
}

bool finite(double v) { return std::isfinite(v); }

// Skips empty texts, repeats of the title and lines already present; the first occurrence keeps
// its place. The comparison needs the final title, so read_model calls this only after its loop
// over the calls.
void add_line(Model& m, std::string s) {
    s = trim(std::move(s));
    if (s.empty() || s == m.title) return;
    if (std::find(m.lines.begin(), m.lines.end(), s) != m.lines.end()) return;
    m.lines.push_back(std::move(s));
}

// Takes the calls in the order made, so a later axis title, limit, legend or series type replaces
// an earlier one. Whatever may arrive in either order (vector points and their labels, axis names
// and axis titles, subtitles and the title) is held in locals and joined after the loop.
Model read_model(const RecordedChart& chart) {
    Model m;
    m.type = chart.type;
    std::map<std::int32_t, Point> vectors;  // XYVECT points by number
    std::map<std::int32_t, std::string> point_labels;
    std::string axis_text[3];
    std::vector<std::string> subtitles, extra;
    for (const ChartCall* c : chart.calls()) {
        const std::string r = c->routine;
        if (r == "XYTITL") {
            const int code = static_cast<int>(c->num("code"));
            std::string t = trim(c->text);
            // The first non-empty title wins. A further text with code 110 falls through to the
            // extra lines under the title.
            if (code == 110 && m.title.empty())
                m.title = t;
            else if (code == 90)
                m.x.title = t;
            else if (code == 100)
                m.y.title = t;
            else
                extra.push_back(t);
        } else if (r == "XYFLOM" || r == "XYSPHD") {
            subtitles.push_back(trim(c->text));
        } else if (r == "XYCONS") {
            const int axis = static_cast<int>(c->num("axis"));
            const int attr = static_cast<int>(c->num("attr"));
            const double v = c->num("value");
            // num gives NaN for a missing argument; such a constant, or an infinite one, must not
            // become a limit or a reference line.
            if (!finite(v)) continue;
            // Constants for any other axis, such as 241, are passed over, since the drawing is
            // flat.
            Axis* a = axis == 230 ? &m.x : axis == 240 ? &m.y : nullptr;
            if (a == nullptr) continue;
            if (attr == 6 || attr == 1)
                a->min = v;
            else if (attr == 7 || attr == 2)
                a->max = v;
            else if (attr == 3)
                a->refs.push_back(v);
        } else if (r == "XYSCAT" || r == "XYSCLB") {
            Point p;
            p.series = static_cast<std::int32_t>(c->num("series"));
            p.x = c->num("x");
            p.y = c->num("y");
            if (r == "XYSCLB") p.label = trim(c->text);
            if (finite(p.x) && finite(p.y)) m.points.push_back(std::move(p));
        } else if (r == "XYVECT") {
            // A vector with one coordinate is placed at height 0, and coordinates after the second
            // are not plotted. A second XYVECT with the same point number replaces the first.
            if (c->vector.empty()) continue;
            Point p;
            p.series = static_cast<std::int32_t>(c->num("series"));
            p.x = c->vector[0];
            p.y = c->vector.size() >= 2 ? c->vector[1] : 0.0;
            vectors[static_cast<std::int32_t>(c->num("point"))] = p;
        } else if (r == "XY2STR") {
            // Kept by point number because the label may be recorded before its XYVECT. These
            // labels reach vector points only; XYSCLB points carry their own.
            if (static_cast<int>(c->num("code")) == 370)
                point_labels[static_cast<std::int32_t>(c->num("point"))] = trim(c->text);
            else
                extra.push_back(trim(c->text));
        } else if (r == "XY222S") {
            const int k = static_cast<int>(c->num("k"));
            if (static_cast<int>(c->num("kind")) == 1 && k >= 1 && k <= 3) axis_text[k - 1] = trim(c->text);
        } else if (r == "XYLGND") {
            m.legends[static_cast<std::int32_t>(c->num("series"))] = trim(c->text);
        } else if (r == "XYSRTY") {
            m.series_style[static_cast<std::int32_t>(c->num("series"))] = static_cast<std::int32_t>(c->num("a"));
        } else if (r == "XY1LIN") {
            m.line_points[static_cast<std::int32_t>(c->num("point"))].first = c->num("x");
        } else if (r == "XYY") {
            m.line_points[static_cast<std::int32_t>(c->num("point"))].second = c->num("y");
        }
    }
    // Vector points are added in order of number, after the scatter points, so they are drawn over
    // them. A label whose number has no vector is dropped.
    for (auto& [i, p] : vectors) {
        auto it = point_labels.find(i);
        if (it != point_labels.end()) p.label = it->second;
        if (finite(p.x) && finite(p.y)) m.points.push_back(p);
    }
    // An XY222S name serves only where XYTITL gave no axis title. A line chart does not take the
    // name of axis 2 for its vertical title.
    if (m.x.title.empty()) m.x.title = axis_text[0];
    if (m.y.title.empty() && m.type != 3) m.y.title = axis_text[1];
    // Subtitles come before the extra texts whatever the order of the calls.
    for (auto& t : subtitles) add_line(m, t);
    for (auto& t : extra) add_line(m, t);
    if (m.type == 19) add_line(m, "first two dimensions shown");
    return m;
}

// The range of one axis: the constants when given, widened to the data; the
// data (padded) otherwise.  A minimum above the maximum sets no range.
void settle(Axis& a, double dlo, double dhi, bool have_data) {
    std::optional<double> mn = a.min, mx = a.max;
    if (mn && mx && *mn > *mx) mn = mx = std::nullopt;
    double lo, hi;
    if (have_data) {
        // Data from 10 to 30 get a pad of 1, hence 9 to 31. When all values are equal there is no
        // spread to scale by: 20 alone gives 18 to 22, and 0 alone gives -0.5 to 0.5.
        const double pad = dhi > dlo ? 0.05 * (dhi - dlo) : (dlo != 0.0 ? 0.1 * std::fabs(dlo) : 0.5);
        // A constant can extend the range but not cut data off: with data from 10 to 30 a minimum
        // of 0 gives 0, while a minimum of 15 gives 10. A side set by a constant gets no pad.
        lo = mn ? std::min(*mn, dlo) : dlo - pad;
        hi = mx ? std::max(*mx, dhi) : dhi + pad;
    } else {
        // Without data a single constant fixes a range of length 1, so a maximum of 5 gives 4 to
        // 5; with no constants the range is 0 to 1.
        lo = mn ? *mn : (mx ? *mx - 1.0 : 0.0);
        hi = mx ? *mx : lo + 1.0;
    }
    // Equal ends, for example minimum and maximum both 5 with no data, would make the pixel
    // mapping divide by zero; here they become 4.5 to 5.5.
    if (!(hi > lo)) {
        const double w = lo != 0.0 ? 0.1 * std::fabs(lo) : 1.0;
        lo -= w;
        hi += w;
    }
    a.lo = lo;
    a.hi = hi;
}

// Rounds span / target to 1, 2, 5 or 10 times a power of ten. A span of 22 with target 6 gives
// 3.67, hence a step of 5. The span must be positive because its logarithm is taken.
double nice_step(double span, int target) {
    const double raw = span / target;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / p;
    return (f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0) * p;
}

std::vector<double> ticks(double lo, double hi) {
    std::vector<double> out;
    // The difference of two finite ends can still overflow; such a range gets no ticks.
    if (!(hi > lo) || !finite(hi - lo)) return out;
    const double step = nice_step(hi - lo, 6);
    if (!(step > 0.0) || !finite(step)) return out;
    // The tolerance of 1e-9 steps keeps a tick that rounding pushed just past an end, and turns a
    // near-zero result into a plain 0 for its label. The range 9 to 31 gives 10, 15, 20, 25, 30.
    // The cap of 50 also ends the loop when the step is too small to change t.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9 && out.size() < 50; t += step)
        out.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return out;
}

const char* colour(std::int32_t series) {
    static const char* const palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                          "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    // Series 11 gets the colour of series 1 again, and numbers below 1 share the first colour. The
    // modulus must match the length of the palette.
    const std::int32_t k = series < 1 ? 0 : (series - 1) % 10;
    return palette[k];
}

}  // namespace

// Works in a fixed order: read the calls, find the data extent, settle both axes, fix the layout,
// then append the SVG text. Later elements cover earlier ones, so the grid comes before the data.
std::string render_chart_svg(const RecordedChart& chart) {
    Model m = read_model(chart);
    const bool line_chart = m.type == 3;

    // Data ranges.
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    bool have = false;
    // The first point sets both ends of each range; starting from the initial zeros would pull 0
    // into every range.
    auto take = [&](double x, double y) {
        if (!have) {
            xlo = xhi = x;
            ylo = yhi = y;
            have = true;
        } else {
            xlo = std::min(xlo, x), xhi = std::max(xhi, x);
            ylo = std::min(ylo, y), yhi = std::max(yhi, y);
        }
    };
    std::vector<std::pair<double, double>> line;
    if (line_chart) {
        for (const auto& [i, xy] : m.line_points) {
            // A point without a value is left out, and its neighbours are joined directly. One
            // without a horizontal position stands at its own number, so a lone XYY for point 3 is
            // drawn at x = 3.
            if (!xy.second || !finite(*xy.second)) continue;
            const double x = xy.first && finite(*xy.first) ? *xy.first : static_cast<double>(i);
            line.emplace_back(x, *xy.second);
            take(x, *xy.second);
        }
        // The map is ordered by point number, not position; sorting by x makes the polyline run
        // from left to right.
        std::sort(line.begin(), line.end());
    }
    // Applies to line charts too, as scatter calls recorded there are also drawn.
    for (const Point& p : m.points) take(p.x, p.y);
    settle(m.x, xlo, xhi, have);
    settle(m.y, ylo, yhi, have);

    // Layout.
    const double width = m.legends.empty() ? 680.0 : 860.0;
    // Each line under the title moves the plot down by 18: two lines give top 76 and height 536.
    // The 60 units left below the plot hold the tick labels and the axis title.
    const double top = 40.0 + 18.0 * static_cast<double>(m.lines.size());
    const double height = top + 460.0;
    const double left = 80.0, plot_w = 560.0, plot_h = 400.0;
    const double bottom = top + plot_h;
    auto px = [&](double x) { return left + (x - m.x.lo) / (m.x.hi - m.x.lo) * plot_w; };
    // SVG y grows downwards, so the value is subtracted from bottom: lo falls on the lower edge
    // and hi on the upper one.
    auto py = [&](double y) { return bottom - (y - m.y.lo) / (m.y.hi - m.y.lo) * plot_h; };

    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt(width) + "\" height=\"" + fmt(height) +
         "\" viewBox=\"0 0 " + fmt(width) + " " + fmt(height) + "\" font-family=\"sans-serif\">\n";
    s += "<rect x=\"0\" y=\"0\" width=\"" + fmt(width) + "\" height=\"" + fmt(height) + "\" fill=\"white\"/>\n";

    // Titles.
    s += "<text x=\"" + fmt(width / 2) + "\" y=\"26\" text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\">" +
         xml(m.title) + "</text>\n";
    for (std::size_t i = 0; i < m.lines.size(); ++i)
        s += "<text x=\"" + fmt(width / 2) + "\" y=\"" + fmt(46.0 + 18.0 * static_cast<double>(i)) +
             "\" text-anchor=\"middle\" font-size=\"13\">" + xml(m.lines[i]) + "</text>\n";

    // Frame, grid and tick labels.
    s += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(plot_w) + "\" height=\"" +
         fmt(plot_h) + "\" fill=\"none\" stroke=\"black\"/>\n";
    s += "<g font-size=\"11\" stroke-width=\"0.5\">\n";
    for (double t : ticks(m.x.lo, m.x.hi)) {
        const std::string X = fmt(px(t));
        s += "<line x1=\"" + X + "\" y1=\"" + fmt(top) + "\" x2=\"" + X + "\" y2=\"" + fmt(bottom) +
             "\" stroke=\"#dddddd\"/>\n";
        s += "<text x=\"" + X + "\" y=\"" + fmt(bottom + 16) + "\" text-anchor=\"middle\">" + xml(fmt(t)) +
             "</text>\n";
    }
    for (double t : ticks(m.y.lo, m.y.hi)) {
        const std::string Y = fmt(py(t));
        s += "<line x1=\"" + fmt(left) + "\" y1=\"" + Y + "\" x2=\"" + fmt(left + plot_w) + "\" y2=\"" + Y +
             "\" stroke=\"#dddddd\"/>\n";
        s += "<text x=\"" + fmt(left - 6) + "\" y=\"" + fmt(py(t) + 4) + "\" text-anchor=\"end\">" + xml(fmt(t)) +
             "</text>\n";
    }
    s += "</g>\n";

    // Reference lines inside the range.
    for (double r : m.x.refs)
        if (r >= m.x.lo && r <= m.x.hi)
            s += "<line x1=\"" + fmt(px(r)) + "\" y1=\"" + fmt(top) + "\" x2=\"" + fmt(px(r)) + "\" y2=\"" +
                 fmt(bottom) + "\" stroke=\"#555555\" stroke-dasharray=\"4 3\"/>\n";
    for (double r : m.y.refs)
        if (r >= m.y.lo && r <= m.y.hi)
            s += "<line x1=\"" + fmt(left) + "\" y1=\"" + fmt(py(r)) + "\" x2=\"" + fmt(left + plot_w) + "\" y2=\"" +
                 fmt(py(r)) + "\" stroke=\"#555555\" stroke-dasharray=\"4 3\"/>\n";

    // Axis titles.
    s += "<text x=\"" + fmt(left + plot_w / 2) + "\" y=\"" + fmt(bottom + 40) +
         "\" text-anchor=\"middle\" font-size=\"13\">" + xml(m.x.title) + "</text>\n";
    // The rotation centre is the text's own anchor point, so the title turns in place and stays
    // centred on the plot height.
    s += "<text x=\"22\" y=\"" + fmt(top + plot_h / 2) + "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 22 " +
         fmt(top + plot_h / 2) + ")\">" + xml(m.y.title) + "</text>\n";

    // The data.
    if (line_chart && !line.empty()) {
        std::string pts;
        for (const auto& [x, y] : line) pts += fmt(px(x)) + "," + fmt(py(y)) + " ";
        s += "<polyline fill=\"none\" stroke=\"" + std::string(colour(1)) + "\" stroke-width=\"1.5\" points=\"" + pts +
             "\"/>\n";
        for (const auto& [x, y] : line)
            s += "<circle cx=\"" + fmt(px(x)) + "\" cy=\"" + fmt(py(y)) + "\" r=\"3\" fill=\"" + colour(1) + "\"/>\n";
    }
    s += "<g font-size=\"11\">\n";
    for (const Point& p : m.points) {
        const std::string X = fmt(px(p.x)), Y = fmt(py(p.y));
        auto st = m.series_style.find(p.series);
        if (st != m.series_style.end() && st->second == 5)
            s += "<rect x=\"" + fmt(px(p.x) - 4) + "\" y=\"" + fmt(py(p.y) - 4) + "\" width=\"8\" height=\"8\" fill=\"" +
                 colour(p.series) + "\"/>\n";
        else
            s += "<circle cx=\"" + X + "\" cy=\"" + Y + "\" r=\"3\" fill=\"" + colour(p.series) + "\"/>\n";
        // Labels near the right edge go to the left of their point.
        if (!p.label.empty()) {
            // The plot's right edge is 640, so a label flips once its point lies beyond 550, which
            // keeps it from running into the legends or off the page.
            const bool flip = px(p.x) > left + plot_w - 90.0;
            s += "<text x=\"" + fmt(px(p.x) + (flip ? -5 : 5)) + "\" y=\"" + fmt(py(p.y) - 5) + "\"" +
                 (flip ? " text-anchor=\"end\"" : "") + ">" + xml(p.label) + "</text>\n";
        }
    }
    s += "</g>\n";

    // Legends.
    if (!m.legends.empty()) {
        double ly = top + 10;
        const double lx = left + plot_w + 24;
        s += "<g font-size=\"12\">\n";
        for (const auto& [series, text] : m.legends) {
            s += "<circle cx=\"" + fmt(lx) + "\" cy=\"" + fmt(ly - 4) + "\" r=\"4\" fill=\"" + colour(series) + "\"/>\n";
            s += "<text x=\"" + fmt(lx + 10) + "\" y=\"" + fmt(ly) + "\">" + xml(text) + "</text>\n";
            ly += 18;
            // Legends run in order of series number and stop once the next would start below the
            // plot, so at most 22 are shown.
            if (ly > bottom) break;
        }
        s += "</g>\n";
    }
    s += "</svg>\n";
    return s;
}

}  // namespace quav
