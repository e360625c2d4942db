// The factor plot: for each pair (horizontal factor, vertical factor) given
// on PLOT ROTATION, a chart and a character plot of the variables in the
// plane of the two factors, each variable drawn as its number, followed by a
// legend of numbers, names and coordinates.
//
// The grid is 35 cells wide and 35 lines high around a centre column L
// (FAWIDTH / 2 + 1): cell u (0..34) takes loadings on the horizontal factor
// in (-1.01 + u/17, -1.01 + (u+1)/17), drawn in the two columns from
// L - 35 + 2u; the 34 lines other than the axis (line 18) take loadings on
// the vertical factor in (1.01 - t/17, 1.01 - (t-1)/17), t counted from the
// top.  Both ends of every interval are open.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "factor/data.h"
#include "factor/plots.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/encode.h"
#include "host/hosttexts.h"
#include "host/listing.h"
#include "support/linebuilder.h"

using fac_print::Line;

namespace {

enum : std::int32_t {
    kTitleRotated = 60611,
    kTitleUnrotated = 60612,
    kAxisFactor = 60613,
    kAnalysis = 60614,
    kSubtitle = 60608,
};

constexpr double kCell = 0.058823529411764705;  // 1/17
constexpr std::int32_t kGridLines = 35;
constexpr std::int32_t kAxisLine = 18;
constexpr std::int32_t kCells = 35;
constexpr std::int32_t kLegendEntryWidth = 36;

char* print_line(int k) { return CMNPRL.PRLLINE[k - 1]; }
std::int32_t& print_length(int k) { return CMNPRC.PRCLEN[k]; }

// "Only m factors have been extracted.  Factors (h, v) cannot be plotted."
void pair_message(std::int32_t m, std::int32_t h, std::int32_t v) {
    char line[131];
    constexpr std::int32_t L = sizeof line;
    LNBEGIN(line, L);
    LNTEXT(line, L, "Only ");
    LNINT(line, L, m, 4);
    LNTEXT(line, L, " factors have been extracted. ");
    LNTEXT(line, L, " Factors (");
    LNINT(line, L, h, 4);
    LNTEXT(line, L, ",");
    LNINT(line, L, v, 4);
    LNTEXT(line, L, ") cannot");
    LNTEXT(line, L, " be plotted.");
    LNSHOW(1, 2, line, L);
    FACLINES(2);
}

// A page that has just begun holds only the title (and the split heading).
bool page_just_begun() {
    const std::int32_t used = CMNGLB.GLBNSPLT != 0 ? 5 : 3;
    return CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN - used;
}

}  // namespace

void FACPLOT(quav::View<const std::int32_t> pairs, std::int32_t npairs, std::int32_t p, std::int32_t m,
             const char* names, quav::View<const double> loadings, std::int32_t analysis, Workspace& ws) {
    if (p < 1) return;
    const std::int32_t width = fac_print::out_width();
    const std::int32_t L = width / 2 + 1;
    const std::int32_t K = std::min(width / kLegendEntryWidth, p);
    auto load = [&](std::int32_t i, std::int32_t j) { return loadings(i, j, p); };

    Line header;
    for (std::int32_t e = 1; e <= K; ++e)
        header.put(1 + kLegendEntryWidth * (e - 1), "Symbol Variable     Coordinates");

    for (std::int32_t k = 1; k <= npairs; ++k) {
        const std::int32_t h = pairs(2 * k - 1);
        const std::int32_t v = pairs(2 * k);
        // A factor that was not extracted (or no factor at all) cannot be drawn.
        if (h > m || v > m || h < 1 || v < 1) {
            pair_message(m, h, v);
            continue;
        }

        double largest = 0.0;
        for (std::int32_t i = 1; i <= p; ++i)
            largest = std::max({largest, std::fabs(load(i, h)), std::fabs(load(i, v))});
        FACPLCHT(ws, h, v, analysis, p, largest);
        std::int32_t info = 0;
        const bool printed = QXYLOR(CMNXY.XYHANDLE, info, ws);

        if (CMNGLB.GLBLNLFT < 48) FACTITLE();

        Line title;
        if (fac_plots::current_rotation_is_norotate(ws))
            title.put(L - 5, "Factor Plot");
        else
            title.put(L - 19, "Factor Plot in Rotated Factor Space");
        if (printed) {
            title.show(2, width);
            FACLINES(2);
        }

        Line axes;
        axes.put(L - 21, "Horizontal Factor");
        axes.integer(L - 4, h, 3);
        axes.put(L + 2, "Vertical Factor");
        axes.integer(L + 17, v, 3);
        if (printed) {
            axes.show(2, width);
            fac_print::empty_line();
            FACLINES(3);
        }

        // The bounds move by repeated addition of one cell; each cell's upper
        // bound is the next one's lower bound, so no loading falls in two.
        double top = 1.01;
        for (std::int32_t line = 1; line <= kGridLines; ++line) {
            Line grid;
            if (line == kAxisLine) {
                for (std::int32_t c = L - 34; c <= L + 34; c += 2) grid.put(c, "-");
                grid.put(L, "+");
            } else {
                grid.put(L, "I");
                const double bottom = top - kCell;
                double left = -1.01;
                for (std::int32_t u = 0; u < kCells; ++u) {
                    const double right = left + kCell;
                    for (std::int32_t i = 1; i <= p; ++i) {
                        const double x = load(i, h);
                        const double y = load(i, v);
                        if (x > left && x < right && y > bottom && y < top) grid.integer(L - 35 + 2 * u, i, 2);
                    }
                    left = right;
                }
                top = bottom;
            }
            if (printed) {
                grid.show(1, width);
                FACLINES(1);
            }
        }

        if (printed) {
            header.show(3, width);
            fac_print::empty_line();
            FACLINES(4);
        }

        for (std::int32_t i = 1; i <= p;) {
            Line legend;
            for (std::int32_t e = 1; e <= K && i <= p; ++e, ++i) {
                const std::int32_t off = kLegendEntryWidth * (e - 1);
                legend.put(17 + off, "(        ,        )");
                legend.real_in_brackets(18 + off, load(i, h), 8, 5);
                legend.real_in_brackets(27 + off, load(i, v), 8, 5);
                char text[20];
                const std::int32_t length = fac_plots::variable_label(ws, names, i, text);
                XYSCLB(CMNXY.XYHANDLE, 1, load(i, h), load(i, v), length, text);
                legend.name(8 + off, names, i);
                legend.integer(2 + off, i, 3);
            }
            if (printed) {
                if (page_just_begun()) {
                    header.show(2, width);
                    fac_print::empty_line();
                    FACLINES(3);
                }
                legend.show(1, width);
                FACLINES(1);
            }
        }

        XYENDC(CMNXY.XYHANDLE, ws);
        if (XYOKHI(CMNXY.XYHANDLE, ws) >= 0) XYPROM(CMNXY.XYHANDLE, 1, 0, ws);
    }
}

void FACPLCHT(Workspace& ws, std::int32_t h, std::int32_t v, std::int32_t analysis, std::int32_t p,
              double largest) {
    CMNXY.XYHANDLE = 0;
    std::int32_t& chart = CMNXY.XYHANDLE;
    std::int32_t status = 0;

    XYICIB(ws);
    XYIDNW(chart, 11, 1, 4, ws);
    XYSINS(chart, 2, 280);
    XYSPHD(chart);

    GETTXT(fac_plots::current_rotation_is_norotate(ws) ? kTitleUnrotated : kTitleRotated, print_line(1), 85,
           print_length(1), status);
    XYTITL(chart, print_line(1), print_length(1), 110);

    // Both factor numbers as inserts of 72 characters each.
    char inserts[144];
    std::memset(inserts, ' ', sizeof inserts);
    std::int32_t length = 0;
    ENCODL(h, inserts, 1, length);
    ENCODL(v, inserts, 73, length);
    GETTXS(kSubtitle, inserts, 72, 2, print_line(1), 85, print_length(1));
    XYFLOM(chart, print_line(1), print_length(1), ws);

    fac_plots::analysis_title(ws, chart, kAnalysis, analysis);

    const std::int32_t factor[2] = {h, v};
    const std::int32_t code[2] = {90, 100};
    for (int a = 0; a < 2; ++a) {
        char text[72];
        std::memset(text, ' ', sizeof text);
        ENCODL(factor[a], text, 1, length);
        GETTXS(kAxisFactor, text, 72, 1, print_line(1), 85, print_length(1));
        XYTITL(chart, print_line(1), print_length(1), code[a]);
    }

    XYNCAS(chart, p, ws);
    XYNSER(chart, 1, ws);
    XYSRTY(chart, 1, 0, 0, 0);

    if (largest <= 1.0) {
        XYCONS(chart, 0, -3, 1, -1.0, 230);
        XYCONS(chart, 0, -4, 2, 1.0, 230);
        XYCONS(chart, 0, -5, 1, -1.0, 240);
        XYCONS(chart, 0, -6, 2, 1.0, 240);
    }
    XYCONS(chart, 0, -7, 3, 0.0, 240);
    XYCONS(chart, 0, -8, 3, 0.0, 230);
}
