// The scree plot: the initial eigenvalues as a line chart and as a character
// plot in the listing, one panel of factors after another.
//
// Layout of a panel (columns 1-based): the eigenvalue of each point in
// columns 4-11, the vertical axis in column 13, factor k of the panel at
// column 13 + s * k; one row per level, the levels falling from the panel's
// first eigenvalue in steps of eigenvalue 1 / H; the axis line at 0; the
// factor numbers under their columns.
#include <algorithm>
#include <cstring>
#include <vector>

#include "factor/data.h"
#include "factor/plots.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/encode.h"
#include "host/hosttexts.h"
#include "host/listing.h"

using fac_print::Line;

namespace {

enum : std::int32_t {
    kTitle = 60601,
    kAxisFactor = 60602,
    kAxisEigenvalue = 60603,
    kAnalysis = 60610,
};

// More eigenvalues than this give the chart no points.
constexpr std::int32_t kMaxChartPoints = 3000;

constexpr std::string_view kVerticalTitle = "EIGENVALUES";

char* print_line(int k) { return CMNPRL.PRLLINE[k - 1]; }
std::int32_t& print_length(int k) { return CMNPRC.PRCLEN[k]; }

char box(int k) { return CMNBOX.BOXCHARS[k - 1]; }

struct Geometry {
    std::int32_t width;  // FAWIDTH
    std::int32_t W;      // plot width
    std::int32_t H;      // rows of the first panel
    std::int32_t s;      // column step
    double d;            // level step
};

// One panel: factors first..last.
void draw_panel(quav::View<const double> ev, std::int32_t first, std::int32_t last, std::int32_t r0, const Geometry& g,
                bool printed) {
    auto show = [&](const Line& line, std::int32_t reserve) {
        if (!printed) return;
        line.show(1, g.width);
        FACLINES(reserve);
    };

    Line title;
    title.put(g.W / 2 - 1, "Eigenvalue (Scree) Plot");
    if (printed) {
        title.show(1, g.width);
        fac_print::empty_line();
        FACLINES(2);
    }

    std::vector<bool> plotted(static_cast<std::size_t>(last - first + 1), false);
    std::int32_t next = first;
    double level = ev[first - 1];
    // The level falls to 0 in about H steps; the bound only guards against a
    // step that rounding made useless.
    const std::int32_t max_rows = g.H + 2;
    for (std::int32_t r = 1; level > 0.0 && r <= max_rows; ++r) {
        Line row;
        bool point = false;
        while (next <= last && ev[next - 1] >= level) {
            row.real(4, ev[next - 1], 8, 3);
            row.text[12] = box(3);
            row.text[12 + g.s * (next - first + 1)] = '*';
            plotted[static_cast<std::size_t>(next - first)] = true;
            ++next;
            point = true;
        }
        if (!point) row.text[12] = box(2);
        if (r >= r0 && r < r0 + static_cast<std::int32_t>(kVerticalTitle.size()))
            row.text[1] = kVerticalTitle[static_cast<std::size_t>(r - r0)];
        show(row, 1);
        level -= g.d;
    }

    Line axis;
    axis.real(4, 0.0, 8, 3);
    axis.text[12] = box(3);
    std::int32_t col = 13;
    for (std::int32_t k = first; k <= last; ++k) {
        for (std::int32_t c = 1; c < g.s; ++c) axis.text[col++] = box(1);
        axis.text[col++] = plotted[static_cast<std::size_t>(k - first)] ? box(3) : '*';
    }
    show(axis, 1);

    if (g.s > 1) {
        Line upper, lower;
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t q = 14 + g.s * (k - first);
            char digits[24];
            std::int32_t n = 0;
            ENCODL(k, digits, 1, n);
            if (n < g.s) {
                upper.integer(q, k, g.s);
            } else {
                upper.text[q] = digits[0];
                lower.text[q] = digits[1];
            }
        }
        if (printed) {
            upper.show(1, g.width);
            lower.show(1, g.width);
            FACLINES(2);
        }
        Line label;
        label.put(g.W / 2 + 10, "FACTORS");
        show(label, 2);
    }
}

}  // namespace

void FACSCREE(quav::View<const double> eigenvalues, std::int32_t n, std::int32_t analysis, Workspace& ws) {
    if (n < 1) return;
    Geometry g{};
    g.width = fac_print::out_width();
    g.W = g.width - 13;
    const std::int32_t f = std::min(n, g.W / 2);
    g.W = std::min(g.W, 4 * f);
    g.H = std::max(std::min(CMNGLB.GLBPGLEN - 10, 2 * f + 3), 11);
    g.s = g.W / f;
    std::int32_t r0 = std::max(1, (g.H - 11) / 2 + 1);
    g.d = eigenvalues[0] / g.H;

    if (g.H + 8 > CMNGLB.GLBLNLFT) {
        FACTITLE();
    } else {
        DSPLST(1, 2, " ", 0);
        FACLINES(2);
    }

    const double ranges[4] = {0.0, static_cast<double>(f), 0.0, eigenvalues[0]};
    FACSCRCH(ws, n, ranges, analysis);
    const std::int32_t chart = CMNXY.XYHANDLE;
    if (n <= kMaxChartPoints) {
        for (std::int32_t i = 1; i <= n; ++i) {
            XY1LIN(chart, i, i, 330);
            XYY(chart, i, 1, eigenvalues[i - 1]);
        }
    } else {
        XYKILC(chart, -18, true, ws);
    }
    XYENDC(chart, ws);
    std::int32_t info = 0;
    const bool printed = QXYLOR(chart, info, ws);

    std::int32_t first = 1;
    std::int32_t last = f;
    for (;;) {
        draw_panel(eigenvalues, first, last, r0, g, printed);
        if (last >= n) break;
        first = last + 1;
        last = last + std::min(n - last, (g.width - 13) / 2);
        // Truncated toward zero; a level step of 0 (all eigenvalues 0) or a
        // panel below the axis starts the title on row 1.
        const double row = (eigenvalues[first - 1] / g.d - 11.0) / 2.0 + 1.0;
        r0 = row >= 1.0 ? static_cast<std::int32_t>(std::min(row, 1e9)) : 1;
        if (g.H + 8 > CMNGLB.GLBLNLFT) FACTITLE();
    }

    if (XYOKHI(chart, ws) >= 0) XYPROM(chart, 1, 0, ws);
}

void FACSCRCH(Workspace& ws, std::int32_t n, const double* ranges, std::int32_t analysis) {
    CMNXY.XYHANDLE = 0;
    std::int32_t& chart = CMNXY.XYHANDLE;
    std::int32_t status = 0;

    XYICIB(ws);
    XYIDN2(chart, 11, 0, 3, ws);
    XYSINS(chart, 5, 280);
    XYSPHD(chart);

    GETTXT(kTitle, print_line(1), 85, print_length(1), status);
    XYTITL(chart, print_line(1), print_length(1), 110);
    XYFLOM(chart, print_line(1), print_length(1), ws);

    fac_plots::analysis_title(ws, chart, kAnalysis, analysis);

    GETTXT(kAxisFactor, print_line(1), 85, print_length(1), status);
    XYTITL(chart, print_line(1), print_length(1), 90);
    GETTXT(kAxisEigenvalue, print_line(1), 85, print_length(1), status);
    XYTITL(chart, print_line(1), print_length(1), 100);

    XY222S(chart, 1, 1, print_line(1), print_length(1), 560);
    XYNCAS(chart, n, ws);
    XYNSER(chart, 1, ws);
    XYSINS(chart, 1, 550);
    XYSRTY(chart, 1, 3, 0, 0);

    XYCONS(chart, 0, -3, 6, ranges[0], 230);
    XYCONS(chart, 0, -4, 7, ranges[1], 230);
    XYCONS(chart, 0, -5, 6, ranges[2], 240);
    XYCONS(chart, 0, -6, 7, ranges[3], 240);
}
