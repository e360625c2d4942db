// ALSCAL fit measures: Kruskal's stress and RSQ per partition and their
// averages, the RSQ of each matrix and stimulus, and the normalisation of the
// configuration and weights into their published form.
#include <algorithm>
#include <cmath>
#include <vector>

#include "alscal/alscal.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/printline.h"

namespace {

// Keeps the sign so that a negative value gives a number rather than NaN: -9 becomes -3.
float signed_root(float v) { return v >= 0.0f ? std::sqrt(v) : -std::sqrt(-v); }

// Page width changes only the indents. The formula number follows the data's shape, 2 for
// rectangular data and 1 for the rest.
void explanation(bool wide) {
    LINECK(8);
    als::Line().blanks(wide ? 41 : 12).text("Stress and squared correlation (RSQ)").text(" in distances").show(1);
    als::Line()
        .blanks(wide ? 29 : 0)
        .text("RSQ values are the proportion of ")
        .text("variance of the ")
        .text("scaled data (disparities)")
        .show(2);
    als::Line().blanks(wide ? 40 : 11).text("in the partition (row, matrix, or ").text("entire data) which").show(1);
    als::Line().blanks(wide ? 41 : 12).text("is accounted for by their ").text("corresponding distances.").show(1);
    als::Line()
        .blanks(wide ? 43 : 13)
        .text("Stress values are Kruskal's stress formula ")
        .integer(ALS.SHAPECD >= als::kRectangular ? 2 : 1, 1)
        .text(".")
        .show(1);
    quav::blank_line();
}

// Expects the stress itself, with the root already taken, unlike the squared sums kept in
// FitMeasures.
void summary(std::string_view label, std::int32_t indent, std::int32_t spacing, double stress, double rsq,
             std::int32_t width, std::int32_t decimals) {
    LINECK(4);
    als::Line().blanks(indent).text(label).show(spacing);
    als::Line().blanks(4).text("Stress  =  ").real(als::finite(stress), width, decimals).text("      RSQ = ").real(als::finite(rsq), width, decimals).show(1);
}

}  // namespace

// Centres each column of X, then scales it. Mode 0 applies one factor to the whole configuration,
// so the relative lengths of the dimensions survive. Any other mode scales each column by itself
// and makes up for it in W, which has m rows to a column.
void ALSCNORM(als::Real4 X, std::int32_t n, als::Real4 W, std::int32_t m, std::int32_t r, std::int32_t mode) {
    double S = 0.0;
    for (std::int32_t k = 1; k <= r; ++k) {
        const als::Real4 col = X.column(k, n);
        double mean = 0.0;
        for (std::int32_t i = 0; i < n; ++i) mean += col[i];
        mean /= n;
        for (std::int32_t i = 0; i < n; ++i) {
            col[i] = static_cast<float>(col[i] - mean);
            // In mode 0, S keeps growing over all columns; otherwise it is cleared after each one.
            S += static_cast<double>(col[i]) * col[i];
        }
        if (mode != 0) {
            // A column whose coordinates are all equal is zero after centring. It and its weights
            // are left alone, which avoids a division by zero.
            if (S > 0.0) {
                const double f = std::sqrt(n / S);
                for (std::int32_t i = 0; i < n; ++i) col[i] = static_cast<float>(col[i] * f);
                for (std::int32_t s = 0; s < m; ++s) {
                    float& w = W[s + static_cast<std::int64_t>(m) * (k - 1)];
                    // Distances use the weight times a squared coordinate, so dividing by f
                    // squared cancels the scaling. With n = 4 and S = 16, f is 0.5: coordinates
                    // halve, weights grow fourfold and the product stays the same.
                    w = static_cast<float>(w / (f * f));
                }
            }
            S = 0.0;
        }
    }
    if (mode == 0 && S > 0.0) {
        // Brings the total sum of squares to n times r. With n = 10, r = 2 and S = 5 the factor is
        // 2, and the new sum is 20.
        const double f = std::sqrt(static_cast<double>(n) * r / S);
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * r; ++e) X[e] = static_cast<float>(X[e] * f);
    }
}

// Rescales weights so that their sums of squares express RSQ. Mode 0 gives each row i the sum
// w[i]; any other mode uses one factor for the whole table so that the rows average s, and does
// not read w.
void ALSWNORM(als::Real4 A, std::int32_t rows, std::int32_t r, double s, als::Real4In w, std::int32_t mode) {
    auto el = [&](std::int32_t i, std::int32_t k) -> float& { return A[(i - 1) + static_cast<std::int64_t>(rows) * (k - 1)]; };
    if (mode == 0) {
        for (std::int32_t i = 1; i <= rows; ++i) {
            double T = 0.0;
            for (std::int32_t k = 1; k <= r; ++k) T += static_cast<double>(el(i, k)) * el(i, k);
            // A row of zero weights cannot be scaled to any target and stays as it is.
            if (!(T > 0.0)) continue;
            // Weights 3 and 4 have T = 25; with a target of 0.25, g is 0.01 and they become 0.3
            // and 0.4. A negative target is raised to 0, which zeroes the row instead of taking
            // the root of a negative number.
            const double g = std::max(0.0, w[i - 1] / T);
            for (std::int32_t k = 1; k <= r; ++k) el(i, k) = static_cast<float>(el(i, k) * std::sqrt(g));
        }
        return;
    }
    double T = 0.0;
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= r; ++k) T += static_cast<double>(el(i, k)) * el(i, k);
    if (!(T > 0.0)) return;
    // Four rows with s = 0.5 and T = 8 give F = 0.25, so weights are halved and the total becomes
    // 2, or 0.5 per row.
    const double F = std::max(0.0, rows * s / T);
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= r; ++k) el(i, k) = static_cast<float>(el(i, k) * std::sqrt(F));
}

namespace {

// The fit measures of every partition, in the order of the tables: the one
// partition of unconditional data, the matrices of matrix-conditional data,
// the stimuli of each matrix (row stimuli only for rectangular data) of
// row-conditional data.  Missing disparities take their distance
// (ALSSTRES); RSQ of each matrix into FITMAT, of each stimulus averaged over
// the matrices into FITSTIM.  The undefined stress of partition k is the
// message 17227 of place k.
struct PartitionFit {
    // s2 is the square of the stress, so that it can be summed for rms averages; u is the part not
    // accounted for, and RSQ is 1 - u.
    float s2 = 0.0f, u = 0.0f;
};
// Filled by fit_measures and only read by the printing functions. These find a partition by its
// place in parts, so they must walk matrices and stimuli in the order in which they were added.
struct FitMeasures {
    std::vector<PartitionFit> parts;
    std::vector<double> matrix_ss;  // row-conditional: the sum of the terms of each matrix
    double ss = 0.0;                // the sum of the terms of all partitions
    double overall_rsq = 0.0;
    als::Warnings warnings;
};

// Works through the partitions that the conditionality defines and gathers their terms. It also
// changes DATAVAL and MATFULL in place, so a second call on the same solution would take roots of
// roots.
FitMeasures fit_measures(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT;
    const quav::View<float> DV = a.view(A_DATAVAL);
    const quav::View<float> MF = a.view(A_MATFULL);
    const quav::View<float> FM = a.view(A_FITMAT);
    const quav::View<float> FS = a.view(A_FITSTIM);
    for (std::int32_t e = 0; e < ALS.NDATA; ++e) {
        // Both arrays go from squared to plain distance scale here, before any stress is computed.
        DV[e] = signed_root(DV[e]);
        MF[e] = signed_root(MF[e]);
    }
    FitMeasures fit;
    // The offset o counts from 0 while sub counts from 1, hence o + 1. The reference returned
    // points into parts and holds only until the next call adds an element.
    auto stress = [&](std::int32_t count, std::int64_t o) -> const PartitionFit& {
        PartitionFit p;
        // p is not yet in parts, so its place, counted from 1, is the present size plus 1.
        if (!ALSSTRES(count, DV.sub(o + 1, count), MF.sub(o + 1, count), p.s2, p.u))
            fit.warnings.add(als::kMsgUndefinedStress, 2, 3, static_cast<std::int32_t>(fit.parts.size()) + 1);
        ALS.SSTRRSQ = p.u;
        fit.parts.push_back(p);
        return fit.parts.back();
    };
    if (ALS.CONDCD == als::kUnconditional) {
        const PartitionFit& p = stress(ALS.NDATA, 0);
        fit.ss = p.s2;
        fit.overall_rsq = 1.0 - p.u;
    } else if (ALS.CONDCD == als::kMatrixConditional) {
        double su = 0.0;
        for (std::int32_t j = 1; j <= m; ++j) {
            // Matrices lie one after the other: with 45 values each, the third starts at offset
            // 90.
            const PartitionFit& p = stress(ALS.NVALMAT, static_cast<std::int64_t>(j - 1) * ALS.NVALMAT);
            FM[j - 1] = 1.0f - p.u;
            fit.ss += p.s2;
            su += p.u;
        }
        // Overall RSQ is the plain mean of the matrices' values: u of 0.1 and 0.3 give 0.8.
        fit.overall_rsq = 1.0 - su / m;
    } else {
        // FITSTIM is built up by addition below, and ALSALLOC clears it only once, so without this
        // a second dimensionality would add to the first.
        for (std::int32_t i = 0; i < n; ++i) FS[i] = 0.0f;
        // In rectangular data the row stimuli are numbered after the columns. With 6 columns and
        // 10 stimuli, first is 7 and R is 4; the column stimuli keep a FITSTIM of 0.
        const std::int32_t first = ALS.SHAPECD >= als::kRectangular ? ALS.NCOLS + 1 : 1;
        const std::int32_t R = n - first + 1;
        double all_u = 0.0;
        for (std::int32_t j = 1; j <= m; ++j) {
            double ss = 0.0, su = 0.0;
            for (std::int32_t i = first; i <= n; ++i) {
                // Each row of n cells is a partition. With n = 10 and 100 values to a matrix,
                // stimulus 3 of matrix 2 starts at offset 120.
                const PartitionFit& p =
                    stress(n, static_cast<std::int64_t>(j - 1) * ALS.NVALMAT + static_cast<std::int64_t>(i - 1) * n);
                FS[i - 1] += 1.0f - p.u;
                ss += p.s2;
                su += p.u;
            }
            FM[j - 1] = static_cast<float>(1.0 - su / R);
            fit.matrix_ss.push_back(ss);
            fit.ss += ss;
            all_u += su;
        }
        for (std::int32_t i = 0; i < n; ++i) FS[i] /= static_cast<float>(m);
        fit.overall_rsq = 1.0 - all_u / (static_cast<double>(m) * R);
    }
    return fit;
}

// Unconditional data: the one stress and RSQ.
void print_unconditional(const FitMeasures& fit) {
    // The only partition has place 1 in the warnings.
    fit.warnings.report(1);
    const PartitionFit& p = fit.parts[0];
    LINECK(4);
    als::Line().blanks(6).text("Unconditional  over  matrices").show(3);
    als::Line().blanks(4).text("Stress  =  ").real(als::finite(std::sqrt(p.s2)), 5, 3).text("      RSQ = ").real(als::finite(1.0 - p.u), 5, 3).show(1);
}

// Matrix-conditional data: the matrices q to a line, then their average.
void print_matrix_conditional(const AlsArrays& a, const FitMeasures& fit, bool wide) {
    const std::int32_t m = ALS.NMAT, q = wide ? 4 : 2;
    const quav::View<const float> FM = a.view(A_FITMAT);
    LINECK(m / q + 1 + (m != 1 ? 2 : 0));
    const std::int32_t k0 = std::min(4, m);
    // A matrix takes 30 columns, so each one short of four moves the table in by half of that: two
    // matrices start after 35 blanks.
    const std::int32_t indent = wide ? 5 + 15 * (4 - k0) : 5;
    if (m != 1) {
        als::Line h;
        h.blanks(indent);
        for (std::int32_t c = 0; c < (wide ? k0 : 2); ++c) h.text("   Matrix     Stress      RSQ ");
        h.show(1);
    }
    als::Line line;
    bool pending = false;
    for (std::int32_t j = 1; j <= m; ++j) {
        // Warnings come before the test on m, so a single matrix still reports its own although it
        // gets no table.
        fit.warnings.report(j);
        if (m == 1) continue;
        const std::int32_t grp = ((j - 1) % q) + 1;
        if (grp == 1) {
            // A line is shown only when the next group starts; the one still open at the end is
            // shown after the loop.
            if (pending) line.show(1);
            line = als::Line();
            line.blanks(indent + 4);
        } else {
            line.blanks(5);
        }
        line.integer(j, 3).real(als::finite(std::sqrt(fit.parts[static_cast<std::size_t>(j - 1)].s2)), 13, 3).real(als::finite(FM[j - 1]), 9, 3);
        pending = true;
    }
    if (pending) line.show(1);
    // Stress is averaged as a root mean square but RSQ as a plain mean: stresses of 0.1 and 0.3
    // give about 0.224, not 0.2.
    if (m == 1)
        summary("For  matrix", 16, 3, std::sqrt(fit.ss / m), fit.overall_rsq, 7, 5);
    else
        summary("Averaged (rms) over  matrices", 8, 3, std::sqrt(fit.ss / m), fit.overall_rsq, 7, 5);
}

// Row-conditional data: the stimuli of each matrix q to a line and their
// average, then each stimulus averaged over the matrices.
void print_row_conditional(Workspace& ws, const AlsArrays& a, const FitMeasures& fit, bool wide) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, q = wide ? 4 : 2;
    const quav::View<const float> FM = a.view(A_FITMAT);
    const quav::View<const float> FS = a.view(A_FITSTIM);
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    const std::int32_t first = rect ? ALS.NCOLS + 1 : 1;
    const std::int32_t R = n - first + 1;
    // Runs on across matrices without being reset, matching the order in which fit_measures added
    // the partitions.
    std::int32_t k = 0;  // the partition in hand
    for (std::int32_t j = 1; j <= m; ++j) {
        LINECK(4);
        if (rect) LINECK(1);
        als::Line().blanks(wide ? 60 : 30).text("Matrix").integer(j, 5).show(3);
        if (wide) PUTSKP(1);
        if (rect) als::Line().blanks(wide ? 57 : 28).text("(Row Stimuli Only)").show(1);
        als::Line h;
        h.blanks(5);
        for (std::int32_t c = 0; c < (wide ? 4 : 2); ++c) h.text("  Stimulus    Stress      RSQ ");
        h.show(1);
        PUTSKP(1);
        als::Line line;
        bool pending = false;
        for (std::int32_t i = first; i <= n; ++i) {
            fit.warnings.report(++k);
            const PartitionFit& p = fit.parts[static_cast<std::size_t>(k - 1)];
            // Counted from first and not from 1, so that rectangular data also begin with a full
            // line.
            const std::int32_t grp = ((i - first) % q) + 1;
            if (grp == 1) {
                if (pending) line.show(1);
                LINECK(1);
                line = als::Line();
                line.blanks(9);
            } else {
                line.blanks(5);
            }
            // Row stimuli are shown numbered from 1: with 6 columns, stimulus 7 prints as 1.
            line.integer(rect ? i - ALS.NCOLS : i, 3).real(als::finite(std::sqrt(p.s2)), 13, 3).real(als::finite(1.0 - p.u), 9, 3);
            pending = true;
        }
        if (pending) line.show(1);
        // The matrix's stress is the root of its own sum over the R stimuli, and its RSQ was
        // already averaged into FITMAT.
        LINECK(3);
        als::Line().blanks(7).text("Averaged (rms) over stimuli").show(2);
        als::Line()
            .blanks(4)
            .text("Stress  =  ")
            .real(als::finite(std::sqrt(fit.matrix_ss[static_cast<std::size_t>(j - 1)] / R)), 5, 3)
            .text("      RSQ = ")
            .real(als::finite(FM[j - 1]), 5, 3)
            .show(1);
    }
    // With one matrix, averages over matrices would only repeat the table above.
    if (m <= 1) return;
    LINECK(5);
    als::Line().blanks(6).text("Averaged (rms) over  matrices").show(3);
    als::Line().blanks(5).text("Stimulus Stimulus           RSQ").show(2);
    als::Line().blanks(5).text(" Number    Name").show(1);
    PUTSKP(1);
    for (std::int32_t i = first; i <= n; ++i) {
        LINECK(1);
        // The printed number is shifted for rectangular data, but the name is looked up by the
        // unshifted i.
        als::Line()
            .integer(rect ? i - ALS.NCOLS : i, 10)
            .blanks(6)
            .text(als_stimulus_name(ws, i))
            .real(als::finite(FS[i - 1]), 12, 3)
            .show(1);
    }
    // The sum covers m times R partitions, so that is the divisor.
    summary("Averaged (rms) over stimuli and  matrices", 0, 3, std::sqrt(fit.ss / (static_cast<double>(m) * R)),
            fit.overall_rsq, 5, 3);
}

}  // namespace

// Measures the fit, prints the table for the conditionality in force and then normalises the
// solution. Measuring comes first because the weight scaling needs the overall RSQ, FITMAT and
// FITSTIM.
void ALSFITMS(Workspace& ws, const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    const FitMeasures fit = fit_measures(a);
    const bool wide = CMNGLB.GLBPGWID >= 132;
    explanation(wide);
    if (ALS.CONDCD == als::kUnconditional)
        print_unconditional(fit);
    else if (ALS.CONDCD == als::kMatrixConditional)
        print_matrix_conditional(a, fit, wide);
    else
        print_row_conditional(ws, a, fit, wide);
    // Has to precede ALSWNORM: it divides the subject weights by its scale factors and would undo
    // sums of squares already set to RSQ.
    ALSCNORM(a.view(A_STIMCRD), n, a.view(A_SUBWGTS), m, r, ALS.MODELCD);
    // Unconditional data have no RSQ per matrix, as fit_measures leaves FITMAT unset for them, so
    // the weights share one factor based on the overall value.
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
        ALSWNORM(a.view(A_SUBWGTS), m, r, fit.overall_rsq, a.view(A_FITMAT), ALS.CONDCD == als::kUnconditional ? 1 : 0);
    // Only row-conditional data fill FITSTIM; in the other cases stimulus weights are scaled
    // together to the overall RSQ.
    if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds)
        ALSWNORM(a.view(A_STIWGTS), n, r, fit.overall_rsq, a.view(A_FITSTIM), ALS.CONDCD == als::kRowConditional ? 0 : 1);
    ALSOPTSC(ws, a, true).report();
}
