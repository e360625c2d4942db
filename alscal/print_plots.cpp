// ALSCAL character plots: the printer plot and the result plots of a
// solution (configurations, weights, fit and transformation).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alscal/alscal.h"
#include "host/charts.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/workfile.h"

namespace {

// Same sequence as kSymbols in the result tables, so a plotted character can be looked up in the
// Symbol column there.
const char kIdent[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Ladder of point counts: a cell moves one character to the right for each further point, from
// blank to X, 2 and so on up to 9, and then M for ten or more.
const char kCount[] = " X23456789M";

// Gives columns + 2 characters when columns is one more than a multiple of 5, as 51 and 101 are,
// so the rule also covers the two side borders. For 51 that is 1 + 50 + 2 = 53.
std::string ruler(std::int32_t columns) {
    std::string r = "-";
    for (std::int32_t c = 0; c < columns / 5; ++c) r += "+----";
    return r + "+-";
}

}  // namespace

// The sign and size of mode steer separate things. Positive modes draw axes through the centre,
// negative ones do not and lose their top rows when space is short. Size 2 marks points by
// identity, other sizes count them per cell, and size 1 also keeps the axis minima above zero. An
// axis passed with equal limits is scaled from the data.
void ALSPRPLT(als::Real4In x, als::Real4In y, float xmax, float ymax, float xmin, float ymin, std::int32_t n,
              std::int32_t mode) {
    const bool wide = CMNGLB.GLBPGWID >= 132;
    const std::int32_t rows = wide ? 55 : 27, columns = wide ? 101 : 51;
    // Chooses which rows carry a value label, namely those where r + offset divides by 6. For mode
    // >= 0 this includes the centre row (28 + 2 = 30 wide, 14 + 4 = 18 narrow); for negative modes
    // it includes the top row (1 + 5 = 6).
    const std::int32_t offset = mode < 0 ? 5 : wide ? 2 : 4;
    const std::int32_t crow = (rows + 1) / 2, ccol = (columns + 1) / 2;
    // Three lines are held back, as many as the two rules and the label line take. The shared
    // counter is changed here, so callers refresh it through ALSPGHD2 before each plot.
    ALS.LINESLFT = std::min(std::max(ALS.LINESLFT - 3, 0), rows);
    const std::int32_t avail = ALS.LINESLFT;
    std::int32_t first = 1, last = rows;
    if (avail < rows) {
        if (mode >= 0) {
            // Cuts evenly at top and bottom to keep the centre in view. With 27 rows and room for
            // 20, first = 7 / 2 + 1 = 4 and last = 27 - 8 / 2 = 23, which is 20 rows.
            first = (rows - avail) / 2 + 1;
            last = rows - (rows - avail + 1) / 2;
        } else {
            // Keeps the bottom rows, where the low end of the vertical axis lies.
            first = rows - avail + 1;
        }
    }
    std::vector<std::string> grid(static_cast<std::size_t>(rows) + 1, std::string(static_cast<std::size_t>(columns), ' '));
    // True when x and y hold equal values throughout, which is how callers ask for a one
    // dimensional plot: they pass the same column twice. All points then go on the centre row and
    // no axes are drawn. No points at all counts as identity too.
    bool identity = n < 1;
    if (!identity) {
        identity = true;
        for (std::int32_t i = 0; i < n && identity; ++i) identity = x[i] == y[i];
    }
    if (!identity && mode > 0) {
        for (std::int32_t r = 1; r <= rows; ++r) grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(ccol - 1)] = ':';
        for (std::int32_t c = 1; c <= columns; ++c) grid[static_cast<std::size_t>(crow)][static_cast<std::size_t>(c - 1)] = '-';
    }
    // Acts when both limits are equal, which the fit plots use to request automatic scaling. The
    // data range is moved outward by a tenth of each limit, with the factor chosen by sign: data
    // from 2 to 5 give 1.8 to 5.5, and data from -5 to -2 give -5.5 to -1.8. A limit of 0 stays 0.
    auto widen = [&](const als::Real4In& v, float& hi, float& lo) {
        if (hi != lo || n < 1) return;
        hi = lo = v[0];
        for (std::int32_t i = 0; i < n; ++i) {
            hi = std::max(hi, v[i]);
            lo = std::min(lo, v[i]);
        }
        hi *= hi > 0 ? 1.1f : 0.9f;
        lo *= lo > 0 ? 0.9f : 1.1f;
    };
    widen(x, xmax, xmin);
    widen(y, ymax, ymin);
    // Must follow the scaling above, which can produce a minimum of zero or less. Points more than
    // half a cell below the raised minimum fall outside the grid.
    if (mode == 1 || mode == -1) {
        if (xmin <= 0.0f) xmin = 0.00001f;
        if (ymin <= 0.0f) ymin = 0.00001f;
    }
    // The outer cells stand for the limits themselves, so there is one step fewer than there are
    // cells. From -2.5 to 2.5 over 51 columns a step is 0.1.
    const float dx = (xmax - xmin) / static_cast<float>(columns - 1);
    const float dy = (ymax - ymin) / static_cast<float>(rows - 1);
    for (std::int32_t i = 0; i < n; ++i) {
        // An axis without extent puts its points on the centre row or column.
        const std::int32_t row =
            identity ? crow : dy > 0.0f ? static_cast<std::int32_t>(std::floor((ymax - y[i]) / dy + 1.5f)) : crow;
        // Adding 1.5 rounds to the nearest cell and makes the result count from 1. With xmin =
        // -2.5 and dx = 0.1, x = 0 gives 25 + 1.5 = 26.5, so column 26, the centre. Rows work
        // alike but measure down from ymax.
        const std::int32_t col = dx > 0.0f ? static_cast<std::int32_t>(std::floor((x[i] - xmin) / dx + 1.5f)) : ccol;
        // Points beyond the fixed limits of the configuration and weight plots are left out of the
        // grid without a message.
        if (row < 1 || row > rows || col < 1 || col > columns || !std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col - 1)];
        if (mode == 2 || mode == -2) {
            // A later point replaces an earlier one in the same cell, and the characters repeat
            // after 35 points.
            cell = kIdent[i % 35];
        } else {
            // The search covers the first ten characters, so M is not found and stays M. A cell
            // still showing an axis character becomes X, as for a first point.
            const char* at = std::char_traits<char>::find(kCount, 10, cell);
            if (at != nullptr)
                cell = kCount[at - kCount + 1];
            else if (cell == ':' || cell == '-')
                cell = 'X';
        }
    }
    const std::string rule = ruler(columns);
    als::Line().blanks(13).text(rule).show(1);
    // Starts one step above the top because the loop subtracts before it prints. Rows that are cut
    // off still take their step, so the labels stay true on a shortened plot.
    float v = ymax + dy;
    for (std::int32_t r = 1; r <= last; ++r) {
        v -= dy;
        if (r < first) continue;
        als::Line l;
        if ((r + offset) % 6 == 0)
            l.real(als::finite(v), 11, 1).text(" -+").text(grid[static_cast<std::size_t>(r)]).text("+");
        else
            l.blanks(13).text(":").text(grid[static_cast<std::size_t>(r)]).text(":");
        l.show(1);
    }
    als::Line().blanks(13).text(rule).show(1);
    als::Line labels;
    labels.blanks(6);
    // One tick per five columns; every second one gets a label ten positions wide, so labels and
    // ticks advance together.
    const std::int32_t ticks = columns / 5 + 1;
    float t = xmin;
    for (std::int32_t k = 1; k <= ticks; ++k) {
        if (k % 2 == 1) labels.real(als::finite(t), 10, 1);
        t += 5 * dx;
    }
    labels.show(1);
}

namespace {

// A wide page gets the whole title on one line, a narrower one gets it split over two indented
// lines.
void title2(const std::string& wide_indent_text, const std::string& line1, const std::string& line2) {
    if (CMNGLB.GLBPGWID >= 132) {
        als::Line().text(wide_indent_text).show(1);
    } else {
        als::Line().blanks(15).text(line1).show(1);
        als::Line().blanks(15).text(line2).show(1);
    }
}

// Right-justifies v in width characters; a longer number is kept whole, not cut.
std::string num(std::int64_t v, std::int32_t width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(std::max<std::int32_t>(0, width - static_cast<std::int32_t>(s.size()))), ' ') + s;
}

// Pair plots of the columns of A (rows points, p columns).
void pair_plots(als::Real4In A, std::int32_t rows, std::int32_t p, const std::string& wide_head, const std::string& head,
                const char* word, const char* horiz, const char* vert, float xmax, float ymax, float xmin, float ymin,
                std::int32_t mode) {
    // Plots each pair once, with the lower dimension horizontal. For p = 3 the order is 1-2, 1-3,
    // 2-3, and for p = 1 nothing is drawn.
    for (std::int32_t i = 2; i <= p; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            ALSPGHD2(24, ALS.LINESLFT);
            const std::string pair = std::string(word) + num(j, 3) + horiz + word + num(i, 3) + vert;
            title2(wide_head + pair, head, pair);
            ALSPRPLT(A.column(j, rows), A.column(i, rows), xmax, ymax, xmin, ymin, rows, mode);
        }
}

}  // namespace

// Each set of printer plots is preceded by a chart call when XY003C is nonzero. Stimulus
// coordinates come first, then subject or stimulus weights as the model has them. A single
// dimension gives no pairs, so its coordinates are passed as both x and y, and its weights get no
// printer plot.
void als_configuration_plots(Workspace& ws, const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, p = ALS.NDIM;
    const bool charts = CMNXY.XY003C != 0;
    if (p >= 2) {
        if (charts) ALSXYCFG(ws, 1, p, n, a.view(A_STIMCRD), 0);
        pair_plots(a.view(A_STIMCRD), n, p, std::string(18, ' ') + "Derived Stimulus Configuration:      ",
                   "Derived Stimulus Configuration:", "Dimension", "  (Horizontal)  vs  ", "  (Vertical)", 2.5f, 2.25f,
                   -2.5f, -2.25f, 2);
    } else {
        if (charts) ALSXY1DM(ws, 11, n, a.view(A_STIMCRD), 0);
        ALSPGHD2(24, ALS.LINESLFT);
        if (CMNGLB.GLBPGWID >= 132)
            als::Line().blanks(42).text("Derived Stimulus Configuration:").blanks(6).text("One dimensional plot").show(1);
        else
            als::Line().text("Derived Stimulus Configuration:").blanks(6).text("One dimensional plot").show(1);
        ALSPRPLT(a.view(A_STIMCRD), a.view(A_STIMCRD), 2.5f, 2.25f, -2.5f, -2.25f, n, 2);
    }
    // Negative weights need limits on both sides of zero and mode 2, whose axes then cross at the
    // origin. Nonnegative weights start at the lower left corner, and mode -2 leaves out the axes.
    const bool neg = ALS.NEGWGTS == 1;
    const float wxmin = neg ? -1.0f : 0.0f, wymin = neg ? -0.9f : 0.0f;
    const std::int32_t wmode = neg ? 2 : -2;
    if ((ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) && charts) ALSXYCFG(ws, 2, p, m, a.view(A_SUBWGTS), 0);
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
        pair_plots(a.view(A_SUBWGTS), m, p, std::string(22, ' ') + "Derived Subject Weights:     ", "Derived Subject Weights:",
                   "Dimension", "  (Horizontal)  vs  ", "  (Vertical)", 1.0f, 0.9f, wxmin, wymin, wmode);
    if ((ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds) && charts) ALSXYCFG(ws, 3, p, n, a.view(A_STIWGTS), 0);
    if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds)
        pair_plots(a.view(A_STIWGTS), n, p, std::string(21, ' ') + "Derived Stimulus Weights:      ", "Derived Stimulus Weights:",
                   "Dimension", "  (Horizontal)  vs  ", "  (Vertical)", 1.0f, 0.9f, wxmin, wymin, wmode);
}

// Expects the first NDIM - 1 columns of A_SUBWGTS to be flattened already, as flattened_weights
// does before the call. Two dimensions leave one variable, drawn as a one dimensional plot.
void als_flattened_plots(Workspace& ws, const AlsArrays& a) {
    const std::int32_t m = ALS.NMAT, q = ALS.NDIM - 1;
    if (q < 1) return;
    const bool charts = CMNXY.XY003C != 0;
    if (q == 1) {
        if (charts) ALSXY1DM(ws, 10, m, a.view(A_SUBWGTS), 0);
        ALSPGHD2(24, ALS.LINESLFT);
        if (CMNGLB.GLBPGWID >= 132)
            als::Line().blanks(44).text("Flattened Subject Weights:").blanks(6).text("One variable plot").show(1);
        else
            als::Line().text("Flattened Subject Weights:").blanks(6).text("One variable plot").show(1);
        ALSPRPLT(a.view(A_SUBWGTS), a.view(A_SUBWGTS), 2.5f, 2.25f, -2.5f, -2.25f, m, 2);
        return;
    }
    if (charts) ALSXYCFG(ws, 9, q, m, a.view(A_SUBWGTS), 0);
    pair_plots(a.view(A_SUBWGTS), m, q, std::string(22, ' ') + "Flattened Subject Weights:   ", "Flattened Subject Weights:",
               "variable", "  (horizontal)  vs  ", "  (vertical)", 2.5f, 2.25f, -2.5f, -2.25f, 2);
}

// Reuses DV and MF for one pair of quantities after another, so both are spoiled for later use:
// disparities against distances, then observations against distances, then observations against
// disparities. Returns false when the disparities cannot be read back.
bool als_fit_plots(Workspace& ws, const AlsArrays& a) {
    const bool charts = CMNXY.XY003C != 0;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, nc = ALS.NCOLS;
    const quav::View<float> DV = a.view(A_DATAVAL);
    const quav::View<float> MF = a.view(A_MATFULL);
    FRWIND(CMNGLB.GLBSCRFL);
    // Saved before DV is compacted or overwritten, because the transformation plots need the full
    // disparities again.
    FBWRIT(CMNGLB.GLBSCRFL, DV.sub(1, ALS.NDATA).data(), ALS.NDATA, 4, 0);
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    // Rectangular data: only the rows-by-columns block of each matrix.
    auto compact = [&](const quav::View<float>& v) {
        std::int64_t out = 0, e = 0;
        for (std::int32_t k = 1; k <= m; ++k)
            for (std::int32_t i = 1; i <= n; ++i)
                for (std::int32_t j = 1; j <= n; ++j, ++e)
                    if (i > nc && j <= nc) v[out++] = v[e];
        return static_cast<std::int32_t>(out);
    };
    std::int32_t npts = ALS.NDATA;
    if (rect) {
        npts = compact(DV);
        compact(MF);
    }
    if (charts) ALSXYSCT(ws, 4, npts, DV, MF, 0, 0);
    ALSPGHD2(24, ALS.LINESLFT);
    title2(std::string(21, ' ') + "Scatterplot (plot of linear fit):      Distances (vertical) vs Disparities (horizontal)",
           "Scatterplot (plot of linear fit):", "Distances (vertical) vs Disparities (horizontal)");
    ALSPRPLT(DV, MF, 1, 1, 1, 1, npts, -1);
    // Replaces the disparities in DV with the observations from the work file. Symmetric data are
    // read as rows 2 to n of the lower triangle, r - 1 values each; other shapes as n full rows of
    // n.
    FVPNT(CMNGLB.GLBWKFIL, ALS.WKFILPOS);
    std::int64_t e = 0;
    for (std::int32_t k = 1; k <= m; ++k)
        for (std::int32_t r = ALS.SHAPECD <= als::kSymmetricSimilarity ? 2 : 1; r <= n; ++r) {
            const std::int32_t L = ALS.SHAPECD <= als::kSymmetricSimilarity ? r - 1 : n;
            FVRDXN(CMNGLB.GLBWKFIL, DV.sub(e + 1, L).data(), L, 4);
            e += L;
        }
    // With degree 1 at interval level or below, the nonlinear fit and transformation plots are
    // skipped.
    if (ALS.DEGREE == 1 && ALS.LEVELCD <= als::kInterval) return true;
    // The observations have just been read in full, so they must be reduced again to line up with
    // MF, which is still compacted.
    if (rect) compact(DV);
    if (charts) ALSXYSCT(ws, 5, npts, DV, MF, 0, 0);
    ALSPGHD2(24, ALS.LINESLFT);
    title2(std::string(26, ' ') + "Plot of Nonlinear Fit:      Distances (vertical) vs Observations (horizontal)",
           "Plot of Nonlinear fit:", "Distances (vertical) vs Observations (horizontal)");
    ALSPRPLT(DV, MF, 1, 1, 1, 1, npts, -1);
    // MF has served its last plot as distances and now takes the saved disparities.
    FRWIND(CMNGLB.GLBSCRFL);
    std::int32_t status = 0;
    FBREAD(CMNGLB.GLBSCRFL, MF.sub(1, ALS.NDATA).data(), ALS.NDATA, 4, 0, status);
    if (status != 0) {
        ERROR(14653, 1, 3);
        return false;
    }
    if (rect) compact(MF);
    // One plot for all data is left out when the data are row conditional, or matrix conditional
    // with several matrices; those cases can get separate plots below.
    if (!(ALS.CONDCD == als::kRowConditional || (ALS.CONDCD == als::kMatrixConditional && m > 1))) {
        if (charts) ALSXYSCT(ws, 6, npts, DV, MF, 0, 0);
        ALSPGHD2(24, ALS.LINESLFT);
        title2(std::string(23, ' ') + "Plot of Transformation:       Disparities (vertical) vs Observations (horizontal)",
               "Plot of Transformation: ", "Disparities (vertical) vs Observations (horizontal)");
        ALSPRPLT(DV, MF, 1, 1, 1, 1, npts, -1);
    }
    if (ALS.OPTPLOT == als::kPlotAll && ALS.CONDCD >= als::kMatrixConditional && !(ALS.CONDCD == als::kMatrixConditional && m == 1)) {
        // Rectangular data step through the compacted arrays by rows times
        // columns per matrix (columns per row).
        const std::int32_t per_matrix = rect ? (n - nc) * nc : ALS.NVALMAT;
        // With n = 5 and nc = 2, rectangular data have 6 values per matrix and 2 per row. The
        // offset b runs on through all matrices, and b + 1 is passed because sub counts from 1.
        const std::int32_t per_row = rect ? nc : n;
        std::int64_t b = 0;
        for (std::int32_t k = 1; k <= m; ++k) {
            if (ALS.CONDCD == als::kMatrixConditional) {
                if (charts) ALSXYSCT(ws, 7, per_matrix, DV.sub(b + 1, per_matrix), MF.sub(b + 1, per_matrix), 0, k);
                ALSPGHD2(24, ALS.LINESLFT);
                const std::string head = " Plot of Transformation for Subject" + num(k, 4) + ":";
                title2(std::string(18, ' ') + head + " Disparities (vertical) vs Observations (horizontal)", head,
                       " Disparities (vertical) vs Observations (horizontal)");
                ALSPRPLT(DV.sub(b + 1, per_matrix), MF.sub(b + 1, per_matrix), 1, 1, 1, 1, per_matrix, -1);
                b += per_matrix;
            } else {
                for (std::int32_t r = 1; r <= (rect ? n - nc : n); ++r) {
                    if (charts) ALSXYSCT(ws, 8, per_row, DV.sub(b + 1, per_row), MF.sub(b + 1, per_row), r, k);
                    ALSPGHD2(24, ALS.LINESLFT);
                    const std::string head = " Plot of Transformation for Subject" + num(k, 4) + ", row" + num(r, 4) + ":";
                    title2(std::string(14, ' ') + head + " Disparities (vertical) vs Observations (horizontal)", head,
                           " Disparities (vertical) vs Observations (horizontal)");
                    ALSPRPLT(DV.sub(b + 1, per_row), MF.sub(b + 1, per_row), 1, 1, 1, 1, per_row, -1);
                    b += per_row;
                }
            }
        }
    }
    return true;
}
