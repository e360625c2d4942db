// The general Euclidean model of one subject: orthogonal principal
// directions, the GEMWGHT records, the oblique decomposition and the
// direction plots, and the driver of the whole analysis.
#include <algorithm>
#include <cmath>
#include <string>

#include "alscal/alscal.h"
#include "alscal/gemscal.h"
#include "alscal/kernels.h"
#include "host/charts.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"

namespace {

using i64 = std::int64_t;

// C has n rows, so its columns are n apart, unlike the 6-by-6 work matrices printed by
// als_gem_small_rows. Room is asked for row by row, since n has no small limit.
void stimulus_rows(Workspace& ws, als::Real4In C, std::int32_t n, std::int32_t cols) {
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::string name = als_stimulus_name(ws, i);
        LINECK(1);
        als::Line l;
        l.integer(i, 5).blanks(5).text(name);
        for (std::int32_t d = 1; d <= cols; ++d) l.real(als::finite(C[(i - 1) + static_cast<i64>(n) * (d - 1)]), 10, 4);
        l.show(1);
    }
}

// Forms W = T T' from the first r columns of T, summing in double. With p = 2, r = 1 and T = (3,
// 4), W becomes 9, 12, 12, 16. W must not share storage with T, which is still being read.
void outer(als::Real4In T, als::Real4 W, std::int32_t p, std::int32_t r) {
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t b = 1; b <= p; ++b) {
            double s = 0.0;
            for (std::int32_t d = 1; d <= r; ++d) s += static_cast<double>(T[(a - 1) + 6 * (d - 1)]) * T[(b - 1) + 6 * (d - 1)];
            W[(a - 1) + 6 * (b - 1)] = static_cast<float>(s);
        }
}

// Prints what ALSYOUNC computed. It has to run before ALSTUCKC, which overwrites W.
void ALSYOUNG(Workspace& ws, als::Real4In T, als::Real4In W, als::Real4In Y, std::int32_t n, std::int32_t p,
              std::int32_t r, std::int32_t k) {
    // The block is two lines for the title, two for the headings and p rows, hence p + 4. The
    // other counts here are made the same way and must follow any change to the text.
    LINECK(p + 4);
    als::Line().text("Generalized weight matrix for subject ").integer(k, 0).show(2);
    als::Line().text("Dimension").blanks(8).text("Dimension").show(1);
    als_gem_number_heading(2, p);
    als_gem_small_rows(W, p, p);
    ALSPGHDR(24, ALS.LINESLFT);
    LINECK(p + 7);
    als::Line().blanks(26).text("General Euclidean Model:  Subject ").integer(k, 0).show(1);
    als::Line().text(" Young's orthogonal principal directions ").text("decomposition").show(1);
    als::Line().blanks(5).text("of the generalized weight matrix.").show(1);
    als::Line().text("Orthogonal principal direction coefficients").show(2);
    als::Line().text("Dimension        Direction").show(1);
    als_gem_number_heading(2, r);
    als_gem_small_rows(T, p, r);
    LINECK(4);
    als::Line().text("Personal subspace for subject ").integer(k, 0).show(2);
    als::Line().text("Stimulus  Name").blanks(16).text("Direction").show(1);
    als_gem_number_heading(15, r);
    stimulus_rows(ws, Y, n, r);
}

// Expects W as ALSTUCKC leaves it: correlations off the diagonal and axis weights on it.
void ALSTUCKR(Workspace& ws, als::Real4In W, als::Real4In Z, std::int32_t n, std::int32_t p, std::int32_t k) {
    ALSPGHDR(24, ALS.LINESLFT);
    LINECK(p + 6);
    als::Line().blanks(13).text("General Euclidean Model:  Subject").integer(k, 4).show(1);
    als::Line().text("Tucker's oblique decomposition of the").text(" generalized weight matrix.").show(1);
    als::Line().text("Correlations between oblique axes").show(2);
    als::Line().text("  Axis").blanks(14).text("Axis").show(1);
    als_gem_number_heading(2, p);
    for (std::int32_t a = 1; a <= p; ++a) {
        als::Line l;
        l.integer(a, 5);
        // Just the part below the diagonal is taken from W. The 1.0 that ends the row is a
        // constant, because the diagonal of W holds the weight and not a correlation.
        for (std::int32_t b = 1; b < a; ++b) l.real(als::finite(W[(a - 1) + 6 * (b - 1)]), 10, 4);
        l.real(1.0, 10, 4).show(1);
    }
    LINECK(5);
    als::Line().text("Weights on Oblique Axes for Subject").integer(k, 3).show(2);
    als::Line().text("Subject").blanks(13).text("Axis").show(1);
    als_gem_number_heading(2, p);
    als::Line l;
    l.integer(k, 5);
    // The diagonal of a matrix with columns 6 apart: (a - 1) + 6 * (a - 1), so axis 3 is at index
    // 14.
    for (std::int32_t a = 1; a <= p; ++a) l.real(als::finite(W[(a - 1) * 7]), 10, 4);
    l.show(1);
    LINECK(4);
    als::Line().text("Oblique Space for Subject").integer(k, 3).show(2);
    als::Line().text("Stimulus  Name").blanks(19).text("Axis").show(1);
    als_gem_number_heading(15, p);
    stimulus_rows(ws, Z, n, p);
}

void ALSPDPLT(Workspace& ws, als::Real4In Y, std::int32_t n, std::int32_t r, std::int32_t k) {
    ALS.PAGEUSED = 1;
    const bool charts = CMNXY.XY003C != 0;
    if (r == 1) {
        if (charts) ALSXY1DM(ws, 13, n, Y, k);
        ALSPGHD2(24, ALS.LINESLFT);
        als::Line().text("Plot of First Principal Direction").show(1);
        // With a single direction the coordinates are plotted against themselves, which puts the
        // points on a diagonal line.
        ALSPRPLT(Y, Y, 2.5f, 2.25f, -2.5f, -2.25f, n, 2);
        return;
    }
    if (charts) ALSXYCFG(ws, 12, r, n, Y, k);
    const std::int32_t w = INTWID(r);
    // Takes each pair of directions once, the lower number horizontal: r = 3 gives 1-2, 1-3 and
    // 2-3.
    for (std::int32_t d2 = 2; d2 <= r; ++d2)
        for (std::int32_t d1 = 1; d1 < d2; ++d1) {
            ALSPGHD2(24, ALS.LINESLFT);
            als::Line()
                .text("Plot of Principal Direction")
                .integer(d1, w)
                .text(" (Horizontal) vs.")
                .integer(d2, w)
                .text(" (Vertical).")
                .show(1);
            ALSPRPLT(Y.column(d1, n), Y.column(d2, n), 2.5f, 2.25f, -2.5f, -2.25f, n, 2);
        }
}

}  // namespace

// Prints the starting directions, one line per iteration and the outcome. The limit is used just
// for the message about failed convergence, so it must be the one given to ALSGEMIT.
void als_gem_history(const als::GemHistory& h, std::int32_t p, std::int32_t r, std::int32_t limit) {
    LINECK(p + 5);
    als::Line().blanks(22).text("Derivation of the Generalized Weight Matrix").show(1);
    als::Line().text("Initial Direction Coefficients").show(2);
    als::Line().text("Dimension        Direction").show(1);
    als_gem_number_heading(2, r);
    als_gem_small_rows(als::Real4In(h.start, 36, true), p, r);
    LINECK(3);
    als::Line().text("History of Iterations (in squared distances)").show(2);
    als::Line().text("  Iter    Change    S-stress").text("    Improve").show(2);
    LINECK(1);
    // Iteration 0 has no change to show; the word and its blanks fill the same 11 columns as the
    // change in the lines below.
    als::Line().blanks(4).text("0").blanks(4).text("initial").blanks(1).real(als::finite(h.initial), 10, 5).show(1);
    // After the loop this is the number of iterations made, as reported on convergence.
    std::int32_t it = 0;
    for (const als::GemHistory::Step& step : h.steps) {
        ++it;
        LINECK(1);
        als::Line().integer(it, 5).blanks(1).real(als::finite(step.largest), 10, 5).blanks(1).real(als::finite(step.sstress), 10, 5).blanks(1).real(als::finite(step.improve), 10, 5).show(1);
    }
    if (h.converged) {
        als::Line().blanks(4).text("ALS converged in ").integer(it, 2).text(" iterations.").show(2);
        LINECK(4);
        als::Line().text("Fit Measures (in distances)").show(2);
        als::Line().text("Kruskal's stress  = ").real(als::finite(h.stress), 6, 3).show(1);
        als::Line().text("             RSQ  = ").real(als::finite(h.rsq), 6, 3).show(1);
        return;
    }
    als::Line()
        .blanks(4)
        .text("ALS failed to converge in ")
        .integer(limit, 2)
        .text(" iterations. Convergence = ")
        .real(als::finite(h.largest), 6, 3)
        .text(".")
        .show(2);
}

// Each number is 10 wide, matching the 10-wide values in the rows printed below it.
void als_gem_number_heading(std::int32_t lead, std::int32_t count) {
    als::Line l;
    l.blanks(lead);
    for (std::int32_t d = 1; d <= count; ++d) l.integer(d, 10);
    l.show(1);
}

// Columns are 6 apart whatever rows is, so M must have the 6-by-6 layout even when p is smaller.
void als_gem_small_rows(als::Real4In M, std::int32_t rows, std::int32_t cols) {
    for (std::int32_t a = 1; a <= rows; ++a) {
        als::Line l;
        l.integer(a, 5);
        for (std::int32_t d = 1; d <= cols; ++d) l.real(als::finite(M[(a - 1) + 6 * (d - 1)]), 10, 4);
        l.show(1);
    }
}

// Turns T into principal directions without changing T T', then computes the personal space Y = X
// T. For T = (3, 4) with r = 1, the eigenvalue is 25 and the vector (0.6, 0.8), so T comes back as
// (3, 4) up to its sign.
void ALSYOUNC(als::Real4 T, als::Real4 W, als::Real4 Y, als::Real4In X, std::int32_t n, std::int32_t p, std::int32_t r,
              als::Real4 values) {
    outer(T, W, p, r);
    ALSEIGEN(W, values, p, 6);
    // W now holds the eigenvectors by column. Taking the first r relies on ALSEIGEN putting the
    // largest values first. Rounding can make a zero eigenvalue slightly negative, and the max
    // keeps the square root defined.
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t d = 1; d <= r; ++d)
            T[(a - 1) + 6 * (d - 1)] = W[(a - 1) + 6 * (d - 1)] * std::sqrt(std::max(0.0f, values[d - 1]));
    // The eigenvectors replaced the weight matrix in W, so it is formed again for printing and for
    // the steps that follow.
    outer(T, W, p, r);
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t d = 1; d <= r; ++d) {
            double s = 0.0;
            for (std::int32_t a = 1; a <= p; ++a)
                s += static_cast<double>(X[(i - 1) + static_cast<i64>(n) * (a - 1)]) * T[(a - 1) + 6 * (d - 1)];
            Y[(i - 1) + static_cast<i64>(n) * (d - 1)] = static_cast<float>(s);
        }
}

// Splits W in place into correlations and axis weights, and stretches X into the oblique space Z.
// If W has 4 and 9 on the diagonal and 3 off it, the scales are 1/2 and 1/3, the correlation is
// 0.5, and the columns of X are multiplied by 2 and 3.
void ALSTUCKC(als::Real4 W, als::Real4In X, als::Real4 Z, std::int32_t n, std::int32_t p) {
    // An axis without weight (W(a, a) = 0) keeps scale 0: correlations 0,
    // weight 0 and a collapsed oblique coordinate instead of a division by 0.
    float s[6] = {};
    for (std::int32_t a = 1; a <= p; ++a) {
        const float waa = W[(a - 1) * 7];
        s[a - 1] = waa > 0.0f ? 1.0f / std::sqrt(waa) : 0.0f;
    }
    for (std::int32_t a = 1; a <= p; ++a)
        for (std::int32_t b = 1; b <= p; ++b)
            if (a != b) W[(a - 1) + 6 * (b - 1)] *= s[a - 1] * s[b - 1];
    for (std::int32_t a = 1; a <= p; ++a) {
        // Inverting the scale gives back the square root of the weight, so w * w restores the
        // diagonal apart from rounding, and an axis with scale 0 gets weight 0.
        const float w = s[a - 1] > 0.0f ? 1.0f / s[a - 1] : 0.0f;
        W[(a - 1) * 7] = w * w;
        for (std::int32_t i = 1; i <= n; ++i)
            Z[(i - 1) + static_cast<i64>(n) * (a - 1)] = X[(i - 1) + static_cast<i64>(n) * (a - 1)] * w;
    }
}

// Runs the whole analysis of subject k: fit T, print the history, derive and print the orthogonal
// form, then the oblique one. T and W are local and pass from step to step, so the order of the
// calls is fixed. The result tells whether the iteration converged.
bool ALSGEMSC(Workspace& ws, als::Real4In X, als::Real4 B, std::int32_t n, std::int32_t p, std::int32_t r, std::int32_t k,
              std::int32_t shape, bool plot_all, als::Real4 G, als::Real4 Z, als::Real4 U, als::Real4 Y, als::Real4 values,
              bool saveout) {
    // The matrix holds disparities, already dissimilarities: the similarity
    // turn of the preparation is not applied again.
    const bool asymmetric = shape > 1;
    float Ts[36] = {}, Ws[36] = {};
    const als::Real4 T = als::local_view(Ts, X.checked()), W = als::local_view(Ws, X.checked());
    float ss = 0.0f;
    ALSGEMPR(B, n, false, asymmetric, ss);
    ALSGEMIN(X, B, Y, T, G, n, p, r, values, asymmetric);
    const als::GemHistory history = ALSGEMIT(T, X, B, G, n, p, r, asymmetric, 50, 0.0005f, U, ss);
    als_gem_history(history, p, r, 50);
    ALSYOUNC(T, W, Y, X, n, p, r, values);
    ALSYOUNG(ws, T, W, Y, n, p, r, k);
    // The records need the full weight matrix, so they are written before ALSTUCKC turns W into
    // correlations. An error flagged by one row stops the rest.
    if (saveout)
        for (std::int32_t row = 1; row <= p && !CMNGLB.GLBERRFL; ++row) ALSOUTWR(W, 6, row, p, "GEMWGHT ", k, ws);
    ALSTUCKC(W, X, Z, n, p);
    ALSTUCKR(ws, W, Z, n, p, k);
    // The oblique steps write to W and Z, so Y still holds the orthogonal coordinates from
    // ALSYOUNC.
    if (plot_all) ALSPDPLT(ws, Y, n, r, k);
    return history.converged;
}
