/*
 * Turns discriminant scores into character plots on a line printer. A round scale is chosen first
 * from the largest centroid coordinate, and it fixes both the mapping from score to cell and the
 * axis labels, so setup must run before cases are placed. Each case then marks a grid cell when
 * there are two or more functions, or adds its weight to a bin when there is one. The drawing
 * functions afterwards read those grids and counts without changing them. Plot size, margins and
 * tick spacing come from the shared DSC block and must stay the same from setup to drawing.
 */
#include "discriminant/scoreplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"

namespace {

constexpr char kSymbols[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ$=./";
char box(int k) { return CMNBOX.BOXCHARS[k - 1]; }
// pos is a print column counted from 1. Text falling outside the line is dropped at either end:
// "out" at position 0 leaves "ut" in the first two columns.
void put(std::string& s, std::int32_t pos, std::string_view t) {
    for (std::size_t i = 0; i < t.size() && pos - 1 + static_cast<std::int32_t>(i) < static_cast<std::int32_t>(s.size()); ++i)
        if (pos - 1 + static_cast<std::int32_t>(i) >= 0) s[static_cast<std::size_t>(pos - 1) + i] = t[i];
}
// The length is capped at the string's size so that DSPLST is not pointed past its end.
void show(std::int32_t spacing, const std::string& s, std::int32_t length) {
    DSPLST(1, spacing, s.data(), std::min<std::int32_t>(length, static_cast<std::int32_t>(s.size())));
}

// The line of horizontal ticks (frame) and the line of their values.
std::string frame_line(const DscScorePlots&) {
    const std::int32_t W = DSC.DAMAPW, m = DSC.DAMAPCOL;
    std::string s(255, ' ');
    // Plot column c lies at index m + c - 2, because m is the print column of plot column 1 and
    // both count from 1.
    for (std::int32_t c = 2; c <= W; ++c) s[static_cast<std::size_t>(m + c - 2)] = box(1);
    for (std::int32_t c = DSC.DAXGRID1; c <= W; c += DSC.DAXTICK) s[static_cast<std::size_t>(m + c - 2)] = box(3);
    // The corners are set last so that they replace a tick falling on the same column.
    s[static_cast<std::size_t>(m - 1)] = 'X';
    s[static_cast<std::size_t>(m + W - 2)] = 'X';
    return s;
}
std::string scale_line(const DscScorePlots& p) {
    const std::int32_t W = DSC.DAMAPW, m = DSC.DAMAPCOL;
    std::string s(255, ' ');
    put(s, m - 2, "out");
    put(s, m + W - 1, "out");
    char buf[32];
    // The first and last labels are left out because "out" marks the edge cells, which also
    // collect the scores beyond the scale.
    for (std::int32_t k = 2; k <= DSC.DANXLAB - 1; ++k) {
        ENCDCC(p.xmn + (k - 1) * p.xst, buf, 1, DSC.DAXTICK, 1, 0.0);
        // Each field is DAXTICK wide and ends in the print column of its tick: label 2 ends at m +
        // DAXGRID1 - 1, where the first tick stands.
        put(s, m + DSC.DAXGRID1 + (k - 3) * DSC.DAXTICK, std::string_view(buf, static_cast<std::size_t>(DSC.DAXTICK)));
    }
    return s;
}

}  // namespace

std::int32_t DscScorePlots::width() { return DSC.DAMAPW; }
std::int32_t DscScorePlots::height() { return DSC.DAMAPH; }

// Numbers wrap around the 40 symbols, and the second remainder keeps the index from going
// negative: 41 gives '1' again and 0 gives '/'.
char dsc_symbol(std::int32_t n) { return kSymbols[((n - 1) % 40 + 40) % 40]; }

void DscScorePlots::setup(bool combined_plot, bool separate_plots, std::int32_t k, std::int32_t G, double M,
                         quav::View<const std::int32_t> totals) {
    com = combined_plot;
    sep = separate_plots;
    // One function is drawn as a histogram, two or more as a scatterplot of the first two, so
    // scatter and histo are never both set.
    scatter = (com || sep) && k > 1;
    histo = (com || sep) && k == 1;
    groups = G + 1;
    const std::size_t cells = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
    if (scatter && com) std::ranges::fill(combined.sub(1, static_cast<std::int64_t>(cells)).span(), ' ');
    if (scatter && sep)
        for (std::int32_t g = 1; g <= groups; ++g)
            if (totals[g - 1] >= 1) std::ranges::fill(grid(g).sub(1, static_cast<std::int64_t>(cells)).span(), ' ');
    if (histo) std::ranges::fill(hist.sub(1, std::int64_t{width()} * groups).span(), 0.0);
    present.clear();
    for (std::int32_t g = 1; g <= groups; ++g)
        if (totals[g - 1] >= 1) present.push_back(g);
    if (!(com || sep)) return;
    const double L0 = std::trunc((DSC.DAMAPMRG + M) * DSC.DAMAPSCL);
    // A non-finite or small extent falls back to 1, which gives the search below a usable lower
    // bound.
    const double L = std::isfinite(L0) ? std::max(L0, 1.0) : 1.0;
    double u = 1;
    int m = 1;
    // Until S = u m reaches L (bounded: L is finite here or the loop stops
    // at the largest power of ten).
    for (int i = 0; i < 320; ++i) {
        // Picks the smallest of 1, 2, 4, 5 or 8 times a power of ten that is not below L. For L =
        // 37 the first pass gives 10 and raises u to 10; then 20 is too small and 40 is enough, so
        // S = 40.
        m = 8 * u < L ? 10 : 5 * u < L ? 8 : 4 * u < L ? 5 : 2 * u < L ? 4 : u < L ? 2 : 1;
        if (m != 10) break;
        u *= 10;
    }
    const double S = u * m;
    xst = S * DSC.DAXUNIT;
    // Labels are centred on zero: with 9 of them the first is -4 steps and the fifth is 0.
    xmn = -((DSC.DANXLAB - 1) / 2) * xst;
    yst = S * DSC.DAYUNIT;
    ymx = -((DSC.DANYLAB - 1) / 2) * yst;
    xcu = DSC.DAXTICK / xst;
    // The offset puts score 0 in the middle and makes truncation round to the nearest column. With
    // a width of 101, column(0) truncates 51.5 to 51.
    x0 = -(width() + 2) / (2 * xcu);
    yru = DSC.DAYTICK / yst;
    y0 = -(height() + 2) / (2 * yru);
}

// Scores beyond the scale go to the edge columns and rows (so does a value
// that is not a number).
std::int32_t DscScorePlots::column(double x) const {
    const double c = std::trunc((x - x0) * xcu);
    // The negated test also catches a non-number, and both limits are checked before the cast
    // because converting an out-of-range double to an integer is undefined.
    if (!(c >= 1.0)) return 1;
    return c > width() ? width() : static_cast<std::int32_t>(c);
}
std::int32_t DscScorePlots::row(double y) const {
    const double r = std::trunc((y - y0) * yru);
    if (!(r >= 1.0)) return 1;
    return r > height() ? height() : static_cast<std::int32_t>(r);
}

// In a histogram the symbol and s2 are ignored. In a scatterplot the weight is ignored, and a
// later case overwrites an earlier one in the same cell.
void DscScorePlots::place(std::int32_t g, char symbol, double s1, double s2, double weight) {
    if (histo) {
        H(column(s1), g) += weight;
    } else if (scatter) {
        const std::size_t at = static_cast<std::size_t>((row(s2) - 1) * width() + column(s1) - 1);
        if (com) combined[at] = symbol;
        if (sep) grid(g)[at] = symbol;
    }
}

void dsc_scatter(const DscScorePlots& p, quav::View<const char> grid) {
    const std::int32_t W = DSC.DAMAPW, Hh = DSC.DAMAPH, m = DSC.DAMAPCOL;
    std::string vt(static_cast<std::size_t>(Hh), ' ');
    std::string_view title = "Canonical Discriminant Function 2";
    // The full title has 33 characters and is written one per row, so a plot of 32 rows or fewer
    // gets only the first word.
    if (Hh <= 32) title = title.substr(0, 10);
    put(vt, static_cast<std::int32_t>((Hh - static_cast<std::int32_t>(title.size())) / 2) + 1, title);
    const std::int32_t tc = (W - 33) / 2 + m;
    std::string t(255, ' ');
    put(t, tc, "Canonical Discriminant Function 1");
    DSPLCK(1, 2);
    show(2, t, tc + 32);
    DSPLCK(1, 1);
    show(1, scale_line(p), m + W + 1);
    DSPLCK(1, 1);
    show(1, frame_line(p), m + W - 1);
    // Starts one step in from the end label. It advances only when a label is printed, which keeps
    // values and tick rows in step.
    double yv = p.ymx + p.yst;
    char buf[32];
    for (std::int32_t r = 1; r <= Hh; ++r) {
        std::string s(255, ' ');
        if (DSC.DAYTITLE) s[0] = vt[static_cast<std::size_t>(r - 1)];
        // Exactly W characters replace W, so the line keeps its length and the side marks still
        // land just outside the cells.
        s.replace(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(W), grid.sub(std::int64_t{r - 1} * W + 1, W).data(),
                  static_cast<std::size_t>(W));
        char side = box(2);
        const bool tick = r >= DSC.DAYGRID1 && (r - DSC.DAYGRID1) % DSC.DAYTICK == 0 && r <= DSC.DAYGRIDN;
        if (r == 1 || r == Hh) {
            side = 'X';
            put(s, m - 5, "out");
        } else if (tick) {
            side = box(3);
            ENCDCC(yv, buf, 1, 7, 1, 0.0);
            put(s, 2, std::string_view(buf, 7));
            yv += p.yst;
        }
        s[static_cast<std::size_t>(m - 2)] = side;
        s[static_cast<std::size_t>(m + W - 1)] = side;
        DSPLCK(1, 1);
        show(1, s, m + W);
    }
    show(1, frame_line(p), m + W - 1);
    show(1, scale_line(p), m + W + 1);
}

void dsc_histogram(const DscScorePlots& p, std::int32_t first, std::int32_t last, quav::View<const std::int32_t> symbols,
                   quav::View<const std::int32_t> cen_cols, bool centroids) {
    const std::int32_t W = DSC.DAMAPW, m = DSC.DAMAPCOL;
    // The ungrouped position is tested first because symbols has no entry for it.
    auto symbol = [&](std::int32_t g) { return g >= p.groups ? '#' : dsc_symbol(symbols[g - 1]); };
    // The positions of first .. last that can hold counts.
    std::vector<std::int32_t> drawn;
    for (const std::int32_t g : p.present)
        if (g >= first && g <= last) drawn.push_back(g);
    double M = 0.0;
    for (std::int32_t b = 1; b <= W; ++b)
        for (const std::int32_t g : drawn) M = std::max(M, p.H(b, g));
    // For whole counts this is a quarter of the largest one, rounded up. M = 17 gives L = 5 and S
    // = 5, so the axis runs to 4 S = 20.
    const double L = std::max(std::trunc((M + 3.5) * 0.25), 1.0);
    double u = 1;
    int mm = 1;
    for (int i = 0; i < 320; ++i) {
        mm = 8 * u < L ? 10 : 5 * u < L ? 8 : 4 * u < L ? 5 : 2 * u < L ? 4 : u < L ? 2 : 1;
        if (mm != 10) break;
        u *= 10;
    }
    const double S = u * mm;
    const std::int32_t tc = (W - 33) / 2 + m;
    std::string t(255, ' ');
    put(t, tc, "Canonical Discriminant Function 1");
    show(2, t, tc + 32);
    const std::string_view word = "   Frequency    ";
    char buf[32];
    for (std::int32_t r = 1; r <= 16; ++r) {
        // The height at the middle of the row, so a bar fills the row once it reaches halfway.
        // With S = 5 the rows run from 19.375 down to 0.625.
        const double f = (16.5 - r) * S / 4.0;
        std::string s(255, ' ');
        for (std::int32_t b = 1; b <= W; ++b) {
            std::int32_t pick = 0;
            double best = 0.0;
            for (const std::int32_t g : drawn) {
                const double h = p.H(b, g);
                // The lowest bar reaching this row is shown, as if shorter bars stood in front; on
                // a tie the later group wins. With S = 5 and counts 12 and 5, row 13 (4.375) shows
                // the second group and row 12 (5.625) the first.
                if (f <= h && h <= 4 * S && (pick == 0 || h <= best)) {
                    pick = g;
                    best = h;
                }
            }
            if (pick != 0) s[static_cast<std::size_t>(m + b - 2)] = symbol(pick);
        }
        // word must hold 16 characters, one for each row.
        if (DSC.DAYTITLE) s[0] = word[static_cast<std::size_t>(r - 1)];
        const bool tick = r == 1 || r == 5 || r == 9 || r == 13;
        s[static_cast<std::size_t>(m - 2)] = tick ? box(3) : box(2);
        if (tick) {
            // A label too large for its field shows as asterisks.
            const double label = (4 - (r - 1) / 4) * S;
            // The limit keeps the conversion to a 64-bit integer within range.
            ENCDIC(label < 1e15 ? static_cast<std::int64_t>(label) : std::int64_t{999999999999999}, buf, 1, 7);
            put(s, 2, std::string_view(buf, 7));
        }
        show(1, s, m + W);
    }
    show(1, frame_line(p), m + W - 1);
    show(1, scale_line(p), m + W + 1);
    std::string c(255, ' ');
    put(c, 3, "Class");
    put(c, m, p.territory);
    show(1, c, m + W);
    if (centroids) {
        std::string s(255, ' ');
        put(s, 1, "Centroids");
        // Centroids sharing a column overwrite each other, leaving the symbol of the last group.
        for (const std::int32_t g : drawn)
            if (g < p.groups && cen_cols[g - 1] >= 1 && cen_cols[g - 1] <= W) s[static_cast<std::size_t>(m + cen_cols[g - 1] - 2)] = symbol(g);
        show(1, s, m + W);
    }
}
