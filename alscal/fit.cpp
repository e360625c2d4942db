// ALSCAL fit measures: Kruskal's stress and RSQ per partition and their
// averages, the RSQ of each matrix and stimulus, and the normalisation of the
// configuration and weights into their published form.
#include <algorithm>
#include <cmath>

#include "alscal/alscal.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/printline.h"

namespace {

float signed_root(float v) { return v >= 0.0f ? std::sqrt(v) : -std::sqrt(-v); }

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

void summary(std::string_view label, std::int32_t indent, std::int32_t spacing, double stress, double rsq,
             std::int32_t width, std::int32_t decimals) {
    LINECK(4);
    als::Line().blanks(indent).text(label).show(spacing);
    als::Line().blanks(4).text("Stress  =  ").real(als::finite(stress), width, decimals).text("      RSQ = ").real(als::finite(rsq), width, decimals).show(1);
}

}  // namespace

void ALSCNORM(float* X, std::int32_t n, float* W, std::int32_t m, std::int32_t r, std::int32_t mode) {
    double S = 0.0;
    for (std::int32_t k = 1; k <= r; ++k) {
        float* col = X + static_cast<std::int64_t>(n) * (k - 1);
        double mean = 0.0;
        for (std::int32_t i = 0; i < n; ++i) mean += col[i];
        mean /= n;
        for (std::int32_t i = 0; i < n; ++i) {
            col[i] = static_cast<float>(col[i] - mean);
            S += static_cast<double>(col[i]) * col[i];
        }
        if (mode != 0) {
            if (S > 0.0) {
                const double f = std::sqrt(n / S);
                for (std::int32_t i = 0; i < n; ++i) col[i] = static_cast<float>(col[i] * f);
                for (std::int32_t s = 0; s < m; ++s) {
                    float& w = W[s + static_cast<std::int64_t>(m) * (k - 1)];
                    w = static_cast<float>(w / (f * f));
                }
            }
            S = 0.0;
        }
    }
    if (mode == 0 && S > 0.0) {
        const double f = std::sqrt(static_cast<double>(n) * r / S);
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * r; ++e) X[e] = static_cast<float>(X[e] * f);
    }
}

void ALSWNORM(float* A, std::int32_t rows, std::int32_t r, double s, const float* w, std::int32_t mode) {
    auto el = [&](std::int32_t i, std::int32_t k) -> float& { return A[(i - 1) + static_cast<std::int64_t>(rows) * (k - 1)]; };
    if (mode == 0) {
        for (std::int32_t i = 1; i <= rows; ++i) {
            double T = 0.0;
            for (std::int32_t k = 1; k <= r; ++k) T += static_cast<double>(el(i, k)) * el(i, k);
            if (!(T > 0.0)) continue;
            const double g = std::max(0.0, w[i - 1] / T);
            for (std::int32_t k = 1; k <= r; ++k) el(i, k) = static_cast<float>(el(i, k) * std::sqrt(g));
        }
        return;
    }
    double T = 0.0;
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= r; ++k) T += static_cast<double>(el(i, k)) * el(i, k);
    if (!(T > 0.0)) return;
    const double F = std::max(0.0, rows * s / T);
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= r; ++k) el(i, k) = static_cast<float>(el(i, k) * std::sqrt(F));
}

void ALSFITMS(Workspace& ws, const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    float* DV = a(A_DATAVAL);
    float* MF = a(A_MATFULL);
    float* FM = a(A_FITMAT);
    float* FS = a(A_FITSTIM);
    for (std::int32_t e = 0; e < ALS.NDATA; ++e) {
        DV[e] = signed_root(DV[e]);
        MF[e] = signed_root(MF[e]);
    }
    const bool wide = CMNGLB.GLBPGWID >= 132;
    const std::int32_t q = wide ? 4 : 2;
    explanation(wide);
    double overall_rsq = 0.0;
    float s2 = 0.0f, u = 0.0f;
    if (ALS.CONDCD == als::kUnconditional) {
        ALSSTRES(ALS.NDATA, DV, MF, s2, u);
        ALS.SSTRRSQ = u;
        overall_rsq = 1.0 - u;
        LINECK(4);
        als::Line().blanks(6).text("Unconditional  over  matrices").show(3);
        als::Line().blanks(4).text("Stress  =  ").real(als::finite(std::sqrt(s2)), 5, 3).text("      RSQ = ").real(als::finite(1.0 - u), 5, 3).show(1);
    } else if (ALS.CONDCD == als::kMatrixConditional) {
        LINECK(m / q + 1 + (m != 1 ? 2 : 0));
        const std::int32_t k0 = std::min(4, m);
        const std::int32_t indent = wide ? 5 + 15 * (4 - k0) : 5;
        if (m != 1) {
            als::Line h;
            h.blanks(indent);
            for (std::int32_t c = 0; c < (wide ? k0 : 2); ++c) h.text("   Matrix     Stress      RSQ ");
            h.show(1);
        }
        double ss = 0.0, su = 0.0;
        als::Line line;
        bool pending = false;
        for (std::int32_t j = 1; j <= m; ++j) {
            const std::int64_t o = static_cast<std::int64_t>(j - 1) * ALS.NVALMAT;
            ALSSTRES(ALS.NVALMAT, DV + o, MF + o, s2, u);
            ALS.SSTRRSQ = u;
            FM[j - 1] = 1.0f - u;
            ss += s2;
            su += u;
            if (m != 1) {
                const std::int32_t grp = ((j - 1) % q) + 1;
                if (grp == 1) {
                    if (pending) line.show(1);
                    line = als::Line();
                    line.blanks(indent + 4);
                } else {
                    line.blanks(5);
                }
                line.integer(j, 3).real(als::finite(std::sqrt(s2)), 13, 3).real(als::finite(FM[j - 1]), 9, 3);
                pending = true;
            }
        }
        if (pending) line.show(1);
        overall_rsq = 1.0 - su / m;
        if (m == 1)
            summary("For  matrix", 16, 3, std::sqrt(ss / m), overall_rsq, 7, 5);
        else
            summary("Averaged (rms) over  matrices", 8, 3, std::sqrt(ss / m), overall_rsq, 7, 5);
    } else {
        std::fill(FS, FS + n, 0.0f);
        const bool rect = ALS.SHAPECD >= als::kRectangular;
        const std::int32_t first = rect ? ALS.NCOLS + 1 : 1;
        const std::int32_t R = n - first + 1;
        double all_s = 0.0, all_u = 0.0;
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
            double ss = 0.0, su = 0.0;
            als::Line line;
            bool pending = false;
            for (std::int32_t i = first; i <= n; ++i) {
                const std::int64_t o = static_cast<std::int64_t>(j - 1) * ALS.NVALMAT + static_cast<std::int64_t>(i - 1) * n;
                ALSSTRES(n, DV + o, MF + o, s2, u);
                ALS.SSTRRSQ = u;
                FS[i - 1] += 1.0f - u;
                ss += s2;
                su += u;
                const std::int32_t grp = ((i - first) % q) + 1;
                if (grp == 1) {
                    if (pending) line.show(1);
                    LINECK(1);
                    line = als::Line();
                    line.blanks(9);
                } else {
                    line.blanks(5);
                }
                line.integer(rect ? i - ALS.NCOLS : i, 3).real(als::finite(std::sqrt(s2)), 13, 3).real(als::finite(1.0 - u), 9, 3);
                pending = true;
            }
            if (pending) line.show(1);
            FM[j - 1] = static_cast<float>(1.0 - su / R);
            all_s += ss;
            all_u += su;
            LINECK(3);
            als::Line().blanks(7).text("Averaged (rms) over stimuli").show(2);
            als::Line()
                .blanks(4)
                .text("Stress  =  ")
                .real(als::finite(std::sqrt(ss / R)), 5, 3)
                .text("      RSQ = ")
                .real(als::finite(FM[j - 1]), 5, 3)
                .show(1);
        }
        for (std::int32_t i = 0; i < n; ++i) FS[i] /= static_cast<float>(m);
        overall_rsq = 1.0 - all_u / (static_cast<double>(m) * R);
        if (m > 1) {
            LINECK(5);
            als::Line().blanks(6).text("Averaged (rms) over  matrices").show(3);
            als::Line().blanks(5).text("Stimulus Stimulus           RSQ").show(2);
            als::Line().blanks(5).text(" Number    Name").show(1);
            PUTSKP(1);
            for (std::int32_t i = first; i <= n; ++i) {
                LINECK(1);
                als::Line()
                    .integer(rect ? i - ALS.NCOLS : i, 10)
                    .blanks(6)
                    .text(als_stimulus_name(ws, i))
                    .real(als::finite(FS[i - 1]), 12, 3)
                    .show(1);
            }
            summary("Averaged (rms) over stimuli and  matrices", 0, 3, std::sqrt(all_s / (static_cast<double>(m) * R)),
                    overall_rsq, 5, 3);
        }
    }
    ALSCNORM(a(A_STIMCRD), n, a(A_SUBWGTS), m, r, ALS.MODELCD);
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
        ALSWNORM(a(A_SUBWGTS), m, r, overall_rsq, FM, ALS.CONDCD == als::kUnconditional ? 1 : 0);
    if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds)
        ALSWNORM(a(A_STIWGTS), n, r, overall_rsq, FS, ALS.CONDCD == als::kRowConditional ? 0 : 1);
    ALSOPTSC(ws, a, true);
}
