// ALSCAL printed results of one solution: dimension order, the stimulus
// coordinates, and the restoring of the data arrays for the next
// dimensionality.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/gemscal.h"
#include "host/chars.h"
#include "host/charts.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/printline.h"
#include "host/workfile.h"

// Starts a new page if the current one is in use, otherwise just marks it used. Either way the
// room left is handed back through lines, which callers pass as ALS.LINESLFT for the plots to size
// themselves.
void ALSPGHD2(std::int32_t, std::int32_t& lines) {
    if (ALS.PAGEUSED) {
        LINECT(CMNGLB.GLBPGLEN);
        DPHEAD();
    } else {
        ALS.PAGEUSED = 1;
    }
    lines = CMNGLB.GLBLNLFT;
}

namespace {

const char kSymbols[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Columns are numbered from 1 and stored one after another, so rows must be the full column length
// of A.
void swap_columns(als::Real4 A, std::int32_t rows, std::int32_t c1, std::int32_t c2) {
    for (std::int32_t i = 0; i < rows; ++i)
        std::swap(A[i + static_cast<std::int64_t>(rows) * (c1 - 1)], A[i + static_cast<std::int64_t>(rows) * (c2 - 1)]);
}

// Orders the dimensions by decreasing importance.
void ALSORDIM(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, p = ALS.NDIM;
    const quav::View<float> X = a.view(A_STIMCRD);
    const quav::View<float> W = a.view(A_SUBWGTS);
    const quav::View<float> V = a.view(A_STIWGTS);
    // Fixed room for six dimensions; NDIM must not exceed that.
    float key[6];
    std::int32_t dim[6];
    for (std::int32_t d = 1; d <= p; ++d) {
        double s = 0.0;
        if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
            for (std::int32_t k = 0; k < m; ++k) s += W[k + static_cast<std::int64_t>(m) * (d - 1)];
        else if (ALS.MODELCD == als::kAscal)
            for (std::int32_t j = 0; j < n; ++j) s += V[j + static_cast<std::int64_t>(n) * (d - 1)];
        else
            for (std::int32_t j = 0; j < n; ++j) {
                const double x = X[j + static_cast<std::int64_t>(n) * (d - 1)];
                s += x * x;
            }
        // Negated so that an ascending sort puts the largest sum first.
        key[d - 1] = static_cast<float>(-s);
        dim[d - 1] = d;
    }
    // Insertion sort that carries the dimension numbers along. The strict comparison leaves equal
    // sums in their existing order.
    for (std::int32_t d = 2; d <= p; ++d) {
        const float k = key[d - 1];
        const std::int32_t id = dim[d - 1];
        std::int32_t j = d - 1;
        while (j >= 1 && key[j - 1] > k) {
            key[j] = key[j - 1];
            dim[j] = dim[j - 1];
            --j;
        }
        key[j] = k;
        dim[j] = id;
    }
    // Applies the order by swapping in place. After a swap the old column d sits at k, so later
    // entries that ask for d are redirected to k. Sums 1, 3, 2 give dim = 2, 3, 1: swapping 1 and
    // 2 changes the last entry to 2, swapping 2 and 3 changes it to 3, and the sums then stand as
    // 3, 2, 1.
    for (std::int32_t d = 1; d <= p; ++d) {
        const std::int32_t k = dim[d - 1];
        if (k == d) continue;
        swap_columns(X, n, d, k);
        if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) swap_columns(W, m, d, k);
        if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds) swap_columns(V, n, d, k);
        for (std::int32_t e = d + 1; e <= p; ++e)
            if (dim[e - 1] == d) dim[e - 1] = k;
    }
}

// Rectangular data are listed as one run of points, the columns first and then the rows.
void coordinates_table(Workspace& ws, const AlsArrays& a, bool symbols) {
    const std::int32_t n = ALS.NSTIM, p = ALS.NDIM;
    const quav::View<const float> X = a.view(A_STIMCRD);
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    ALSPGHD2(24, ALS.LINESLFT);
    LINECK(9);
    als::Line().blanks(11).text("Configuration derived in").integer(p, 2).text(" dimensions").show(1);
    als::Line().blanks(19).text("Stimulus Coordinates").show(4);
    // Half the width of p columns of nine positions, which centres the word over the numbers.
    als::Line().blanks((9 * p) / 2 + 15).text("Dimension").show(2);
    quav::blank_line();
    als::Line h;
    h.text("Stimulus").blanks(3).text("Stimulus");
    if (symbols) h.blanks(2).text("Plot");
    for (std::int32_t d = 1; d <= p; ++d) h.integer(d, d == 1 ? 6 : 9);
    h.show(1);
    als::Line().text(" ").text("Number").blanks(5).text(symbols ? " Name   Symbol" : " Name").show(1);
    quav::blank_line();
    if (rect) als::Line().text(" ").text("Column").show(1);
    for (std::int32_t i = 1; i <= n; ++i) {
        if (rect && i == ALS.NCOLS + 1) als::Line().text("  ").text("Row").show(1);
        // Row numbers start again at 1, but the name and plot symbol still go by i. With NCOLS =
        // 3, point 5 is printed as row 2 with symbol 5.
        const std::int32_t number = rect && i > ALS.NCOLS ? i - ALS.NCOLS : i;
        const std::string name = als_stimulus_name(ws, i);
        LINECK(1);
        als::Line l;
        l.integer(number, 5).blanks(6).text(name);
        if (symbols) {
            char c = ' ';
            CHFTC(kSymbols, ((i - 1) % 35) + 1, c);
            l.blanks(4).text(std::string_view(&c, 1));
        }
        for (std::int32_t d = 1; d <= p; ++d) l.real(als::finite(X[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)]), 9, 4);
        l.show(1);
    }
}

// Counts from 1 and repeats after 35, so subject 36 shares the symbol of subject 1, just as in the
// plots.
char symbol(std::int32_t k) {
    char c = ' ';
    CHFTC(kSymbols, ((k - 1) % 35) + 1, c);
    return c;
}

// Must run before flattened_weights, which overwrites the same weights.
void subject_weights_table(const AlsArrays& a, bool symbols) {
    const std::int32_t m = ALS.NMAT, p = ALS.NDIM;
    const quav::View<const float> W = a.view(A_SUBWGTS);
    auto w = [&](std::int32_t s, std::int32_t d) { return W[(s - 1) + static_cast<std::int64_t>(m) * (d - 1)]; };
    ALSPGHD2(24, ALS.LINESLFT);
    LINECK(15);
    // The statement that squared weights sum to RSQ is printed for matrix and row conditional
    // data.
    if (ALS.CONDCD == als::kMatrixConditional || ALS.CONDCD == als::kRowConditional) {
        als::Line().text("Subject weights measure the importance").text(" of each dimension").text(" to each subject.").show(3);
        als::Line().text("Squared weights sum to RSQ.").show(1);
    }
    als::Line().text("A subject with weights proportional").text(" to the average ").text("weights has a weirdness of ").show(2);
    als::Line().text("zero, the minimum value.").show(1);
    als::Line().text("A subject with one large weight and ").text("many low weights has ").text("a weirdness near one.").show(1);
    als::Line().text("A subject with exactly one positive weight").text(" has a weirdness of one,").show(1);
    als::Line().text("the maximum value for nonnegative weights.").show(1);
    als::Line().blanks(22).text("Subject Weights").show(3);
    als::Line().blanks(32).text("Dimension").show(2);
    als::Line h;
    h.blanks(3).text(symbols ? "Subject   Plot  Weird-  " : "Subject  Weird-  ");
    for (std::int32_t d = 1; d <= p; ++d) h.integer(d, d == 1 ? 5 : 9);
    h.show(1);
    als::Line().blanks(3).text(symbols ? "Number   Symbol  ness" : "Number    ness").show(1);
    quav::blank_line();
    for (std::int32_t s = 1; s <= m; ++s) {
        LINECK(1);
        als::Line l;
        l.integer(s, 7);
        if (symbols) l.blanks(7).text(std::string_view(std::string(1, symbol(s))));
        // Without a defined weirdness a lone point is printed, placed where the decimal point of a
        // ten-position number with four decimals would fall.
        bool defined = false;
        const float weird = als_weirdness(W, m, p, s, defined);
        if (!defined)
            l.text("     .    ");
        else
            l.real(als::finite(weird), 10, 4);
        for (std::int32_t d = 1; d <= p; ++d) l.real(als::finite(w(s, d)), 9, 4);
        l.show(1);
    }
    LINECK(2);
    als::Line().text("Overall importance of").show(1);
    als::Line imp;
    imp.text("each dimension:").blanks(2 + (symbols ? 8 : 0));
    // Importance is the mean over subjects of the squared weight. Weights 0.6 and 0.8 give (0.36 +
    // 0.64) / 2 = 0.5.
    for (std::int32_t d = 1; d <= p; ++d) {
        double s2 = 0.0;
        for (std::int32_t s = 1; s <= m; ++s) s2 += static_cast<double>(w(s, d)) * w(s, d);
        imp.real(als::finite(s2 / m), 9, 4);
    }
    imp.show(1);
}

// The symbol column is printed here whatever QXYLOW returned, unlike in the other two tables.
void stimulus_weights_table(Workspace& ws, const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, p = ALS.NDIM;
    const quav::View<const float> V = a.view(A_STIWGTS);
    ALSPGHD2(24, ALS.LINESLFT);
    LINECK(7);
    als::Line().blanks(19).text("Stimulus weights").show(3);
    als::Line().blanks(32).text("Dimension").show(2);
    als::Line h;
    h.text("Stimulus   Stimulus  Plot");
    for (std::int32_t d = 1; d <= p; ++d) h.integer(d, d == 1 ? 6 : 9);
    h.show(1);
    als::Line().text(" ").text("Number").blanks(5).text(" Name   Symbol").show(1);
    quav::blank_line();
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::string name = als_stimulus_name(ws, i);
        LINECK(1);
        als::Line l;
        l.integer(i, 5).blanks(6).text(name).blanks(4).text(std::string_view(std::string(1, symbol(i))));
        for (std::int32_t d = 1; d <= p; ++d) l.real(als::finite(V[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)]), 9, 4);
        l.show(1);
    }
}

// Turns the subject weights into p - 1 flattened variables, in place, then saves, prints and plots
// them. The original weights are gone afterwards, so everything that needs them has to come first.
void flattened_weights(Workspace& ws, const AlsArrays& a) {
    const std::int32_t m = ALS.NMAT, p = ALS.NDIM, q = p - 1;
    if (q < 1) return;  // one dimension has no flattened variable
    const quav::View<float> W = a.view(A_SUBWGTS);
    auto w = [&](std::int32_t s, std::int32_t d) -> float& { return W[(s - 1) + static_cast<std::int64_t>(m) * (d - 1)]; };
    als_flatten(W, m, p);
    if (ALS.SAVEOUT)
        for (std::int32_t s = 1; s <= m; ++s) {
            // A failed write ends the routine before the table and plots.
            ALSOUTWR(W, m, s, q, "FLATWGHT", s, ws);
            if (CMNGLB.GLBERRFL) return;
        }
    ALSPGHD2(24, ALS.LINESLFT);
    LINECK(6);
    als::Line().blanks(16).text("Flattened Subject Weights").show(2);
    als::Line().blanks(21).text("Variable ").show(2);
    als::Line h;
    h.text("Subject").blanks(3).text("Plot");
    for (std::int32_t v = 1; v <= q; ++v) h.integer(v, v == 1 ? 6 : 9);
    h.show(1);
    als::Line().text(" ").text("Number  Symbol").show(1);
    for (std::int32_t s = 1; s <= m; ++s) {
        LINECK(1);
        als::Line l;
        l.integer(s, 4).blanks(7).text(std::string_view(std::string(1, symbol(s))));
        for (std::int32_t v = 1; v <= q; ++v) l.real(als::finite(w(s, v)), v == 1 ? 10 : 9, 4);
        l.show(1);
    }
    if (ALS.PLOTS) als_flattened_plots(ws, a);
}

}  // namespace

// Measures the angle between a subject's relative weights and the direction in which all
// dimensions count equally, divided by the angle of a single axis from that direction. Average
// proportions give 0 and a single positive weight gives 1. When defined comes back false, the
// returned 0 is not a result.
float als_weirdness(als::Real4In W, std::int32_t m, std::int32_t p, std::int32_t s, bool& defined) {
    auto w = [&](std::int32_t k, std::int32_t d) { return W[(k - 1) + static_cast<std::int64_t>(m) * (d - 1)]; };
    defined = false;
    if (p < 2) return 0.0f;  // one dimension: no angle to measure
    float A = 0.0f, B = 0.0f;
    for (std::int32_t d = 1; d <= p; ++d) {
        float S = 0.0f;
        // Each weight is taken relative to its dimension's total over all subjects, so a dimension
        // that is large for everybody does not make a subject look unusual.
        for (std::int32_t k = 1; k <= m; ++k) S += w(k, d);
        // A dimension whose weights sum to 0 adds nothing to the relative weights.
        const float t = S != 0.0f ? w(s, d) / S : 0.0f;
        A += t;
        B += t * t;
    }
    // All relative weights are zero, so there is no direction to compare.
    if (B == 0.0f) return 0.0f;
    const float f = 1.0f / std::sqrt(static_cast<float>(p));
    // The cosine of the angle. Relative weights 0.3 and 0.1 give A = 0.4 and B = 0.1, so u is
    // about 0.894 and the result about 0.464 / 0.785 = 0.59. The clamp keeps rounding from pushing
    // u past 1, where acos has no value.
    const float u = std::clamp(f * A / std::sqrt(B), -1.0f, 1.0f);
    defined = true;
    return std::acos(u) / std::acos(f);
}

// Replaces the first p - 1 columns by standardized proportions. The last proportion follows from
// the others, since they sum to 1, so column p is left as it was and is no longer comparable.
void als_flatten(als::Real4 W, std::int32_t m, std::int32_t p) {
    const std::int32_t q = p - 1;
    auto w = [&](std::int32_t s, std::int32_t d) -> float& { return W[(s - 1) + static_cast<std::int64_t>(m) * (d - 1)]; };
    for (std::int32_t s = 1; s <= m; ++s) {
        // The total covers all p weights and is taken before any is changed. Subjects with a total
        // of 0 keep their weights undivided.
        double T = 0.0;
        for (std::int32_t d = 1; d <= p; ++d) T += w(s, d);
        if (T != 0.0)
            for (std::int32_t d = 1; d <= q; ++d) w(s, d) = static_cast<float>(w(s, d) / T);
    }
    // Centres each variable and divides by its standard deviation over m, not m - 1. Subjects (3,
    // 1) and (1, 3) have proportions 0.75 and 0.25, mean 0.5 and deviation 0.25, which gives 1 and
    // -1.
    for (std::int32_t d = 1; d <= q; ++d) {
        double mean = 0.0;
        for (std::int32_t s = 1; s <= m; ++s) mean += w(s, d);
        mean /= m;
        double ss = 0.0;
        for (std::int32_t s = 1; s <= m; ++s) {
            w(s, d) = static_cast<float>(w(s, d) - mean);
            ss += static_cast<double>(w(s, d)) * w(s, d);
        }
        const double sd = std::sqrt(ss / m);
        if (sd > 0.0)  // no spread: the centred values (all 0) stand
            for (std::int32_t s = 1; s <= m; ++s) w(s, d) = static_cast<float>(w(s, d) / sd);
    }
}

// Prints, plots and saves one solution, changing the shared arrays as it goes, so the order of
// steps matters. Dimensions are ordered before anything is shown, fit plots follow the data
// listing because they overwrite DV and MF, and flattening comes last.
void ALSRESLT(Workspace& ws, const AlsArrays& a, std::int32_t i) {
    const bool symbols = QXYLOW(0);
    // Makes the first ALSPGHD2 call begin a new page.
    ALS.PAGEUSED = 1;
    const std::int32_t p = ALS.NDIM;
    // Number of directions passed to ALSGEMSC: 0 means as many as there are dimensions, and a
    // larger request is cut to that number with a message.
    std::int32_t r = ALS.OPTDIREC == 0 ? p : ALS.OPTDIREC;
    if (r > p) {
        r = p;
        ERROR(14648, 1, 2);
    }
    if (ALS.OPTPLOT == als::kPlotAll) ALS.PLOTS = 1;
    const quav::View<float> DV = a.view(A_DATAVAL);
    const quav::View<float> MF = a.view(A_MATFULL);
    // Takes roots while keeping the sign, so -4 becomes -2 and does not turn into NaN. Tables and
    // plots below work on these roots.
    for (std::int32_t k = 0; k < ALS.NDATA; ++k) {
        DV[k] = DV[k] >= 0.0f ? std::sqrt(DV[k]) : -std::sqrt(-DV[k]);
        MF[k] = MF[k] >= 0.0f ? std::sqrt(MF[k]) : -std::sqrt(-MF[k]);
    }
    if (p > 1) ALSORDIM(a);
    coordinates_table(ws, a, symbols);
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) subject_weights_table(a, symbols);
    if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds) stimulus_weights_table(ws, a);
    if (ALS.PLOTS) als_configuration_plots(ws, a);
    // The scaled data and the general Euclidean model, matrix by matrix.
    if (ALS.PRDATA || ALS.GEMFLAG) {
        const std::int32_t n = ALS.NSTIM;
        const std::int64_t nn = static_cast<std::int64_t>(n) * n;
        // Start of the current matrix in DV.
        std::int64_t b = 0;
        for (std::int32_t k = 1; k <= ALS.NMAT; ++k) {
            if (ALS.PRDATA) {
                ALSPGHD2(24, ALS.LINESLFT);
                LINECK(3);
                als::Line()
                    .blanks(CMNGLB.GLBPGWID >= 132 ? 41 : 14)
                    .text("Optimally scaled data (disparities)")
                    .text(" for subject")
                    .integer(k, 4)
                    .show(2);
                // WORKB serves here as the square matrix that ALSPRMA2 fills from the packed
                // triangle.
                if (ALS.SHAPECD <= als::kSymmetricSimilarity)
                    ALSPRMA2(DV.sub(b + 1, (nn - n) / 2), n, 1, 1, a.view(A_WORKB));
                else
                    ALSPRMAT(DV.sub(b + 1, nn), n, -1);
            }
            if (ALS.GEMFLAG) {
                ALSPGHD2(24, ALS.LINESLFT);
                LINECK(2);
                als::Line().blanks(26).text("General Euclidean Model:  Subject").integer(k, 4).show(2);
                // The analysis rewrites its matrix: it works on a copy in
                // WORKB, so the disparities stay for the fit plots.
                const quav::View<float> B = a.view(A_WORKB);
                if (ALS.SHAPECD <= als::kSymmetricSimilarity) {
                    // A separate counter, so b still marks the start of this matrix for the step
                    // at the end of the loop.
                    std::int64_t c = b;
                    // The packed triangle holds no diagonal, so it is set here; the loops below
                    // fill both halves.
                    for (std::int32_t j = 0; j < n; ++j) B[j + static_cast<std::int64_t>(n) * j] = 0.0f;
                    for (std::int32_t i = 2; i <= n; ++i)
                        for (std::int32_t j = 1; j < i; ++j, ++c)
                            B[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)] = B[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)] = DV[c];
                } else {
                    for (std::int64_t e = 0; e < nn; ++e) B[e] = DV[b + e];
                }
                ALSGEMSC(ws, a.view(A_STIMCRD), B, n, p, r, k, ALS.SHAPECD, ALS.OPTPLOT == als::kPlotAll, a.view(A_GEMWRKA), a.view(A_SQUARE),
                         a.view(A_GEMWRKB), a.view(A_GEMWRKC), a.view(A_WORKD), ALS.SAVEOUT != 0);
            }
            // For n = 4 this is 6 values for a packed triangle and 16 for a full matrix.
            b += ALS.SHAPECD <= als::kSymmetricSimilarity ? (nn - n) / 2 : nn;
        }
    }
    // A failed read of the saved disparities ends the routine, so nothing is saved or reloaded
    // after it.
    if (ALS.PLOTS && !als_fit_plots(ws, a)) return;
    // Each loop stops at the first write that sets GLBERRFL, and the later loops then do nothing.
    // Weights are written here in their unflattened form.
    if (ALS.SAVEOUT) {
        const std::int32_t n = ALS.NSTIM;
        const quav::View<const float> X = a.view(A_STIMCRD);
        if (ALS.SHAPECD <= als::kAsymmetricSimilarity) {
            for (std::int32_t s = 1; s <= n && !CMNGLB.GLBERRFL; ++s) ALSOUTWR(X, n, s, p, "CONFIG  ", 0.0, ws);
        } else {
            // Rectangular configurations are written with the row points first, although the
            // column points come first in the array.
            for (std::int32_t s = ALS.NCOLS + 1; s <= n && !CMNGLB.GLBERRFL; ++s) ALSOUTWR(X, n, s, p, "ROWCONF ", 0.0, ws);
            for (std::int32_t s = 1; s <= ALS.NCOLS && !CMNGLB.GLBERRFL; ++s) ALSOUTWR(X, n, s, p, "COLCONF ", 0.0, ws);
        }
        if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
            for (std::int32_t s = 1; s <= ALS.NMAT && !CMNGLB.GLBERRFL; ++s)
                ALSOUTWR(a.view(A_SUBWGTS), ALS.NMAT, s, p, "SUBJWGHT", s, ws);
        if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds)
            for (std::int32_t s = 1; s <= n && !CMNGLB.GLBERRFL; ++s) ALSOUTWR(a.view(A_STIWGTS), n, s, p, "STIMWGHT", 0.0, ws);
        if (CMNGLB.GLBERRFL) return;
    }
    // After any run but the last, both arrays are read back from the work file, since the roots
    // and the fit plots have changed them. DV comes back in one read, MF in pieces of n values for
    // all NMAT matrices.
    if (i != ALS.NDIMRUNS) {
        FVPNT(CMNGLB.GLBWKFIL, ALS.DATAPOS);
        FVRDXN(CMNGLB.GLBWKFIL, DV.sub(1, ALS.NDATA).data(), ALS.NDATA, 4);
        FVPNT(CMNGLB.GLBWKFIL, ALS.INITPOS);
        const std::int32_t n = ALS.NSTIM;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * n * ALS.NMAT; e += n)
            FVRDXN(CMNGLB.GLBWKFIL, MF.sub(e + 1, n).data(), n, 4);
    }
    // Comes after the weights have been printed, plotted and saved, because it overwrites them.
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) flattened_weights(ws, a);
}
