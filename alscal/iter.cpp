// ALSCAL iterations: optimal scaling, the history line, the stop rules, the
// targets and the configuration estimation stimulus by stimulus.
#include <algorithm>
#include <cmath>

#include "alscal/alscal.h"
#include "alscal/kernels.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"

namespace {

// Minimises the quartic loss of stimulus i one coordinate at a time.
void ALSCUBMN(als::Real4In G, als::Real4In H, als::Real4In K, als::Real4In E, als::Real4In F, std::int32_t r,
              als::Real4 X, std::int32_t i, als::Real4 old, std::int32_t n, std::int32_t L) {
    // G, H and K are column-major with leading dimension L, X has n rows, and indices count from
    // 1. x returns a reference into X, so a coordinate assigned below enters the terms of the next
    // one at once.
    auto g = [&](std::int32_t a, std::int32_t b) { return G[(a - 1) + L * (b - 1)]; };
    auto h = [&](std::int32_t a, std::int32_t b) { return H[(a - 1) + L * (b - 1)]; };
    auto k = [&](std::int32_t a, std::int32_t b) { return K[(a - 1) + L * (b - 1)]; };
    auto x = [&](std::int32_t a) -> float& { return X[(i - 1) + static_cast<std::int64_t>(n) * (a - 1)]; };
    for (int sweep = 0; sweep < 30; ++sweep) {
        for (std::int32_t a = 1; a <= r; ++a) old[a - 1] = x(a);
        for (std::int32_t a = 1; a <= r; ++a) {
            // Setting the derivative of the loss in x(a) to zero gives, up to a common factor,
            // p*x^3 + 3h(a,a)*x^2 + (g(a,a) - 2F + sb)*x + (sg - E) = 0. sb and sg collect what
            // the other coordinates contribute at their current values. ALSCUBIC expects a leading
            // coefficient of 1, hence the divisions by p.
            const float p = 2.0f * k(a, a);
            if (!(p != 0.0f) || !std::isfinite(p)) continue;  // no information: the coordinate stays
            float sb = 0.0f, sg = 0.0f;
            for (std::int32_t b = 1; b <= r; ++b) {
                if (b == a) continue;
                sb += 2.0f * (k(a, b) * x(b) + h(b, a)) * x(b);
                sg += (h(a, b) * x(b) + g(a, b)) * x(b);
            }
            const float alpha = 3.0f * h(a, a) / p;
            const float beta = (g(a, a) - 2.0f * F[a - 1] + sb) / p;
            const float gamma = (-E[a - 1] + sg) / p;
            const float v = ALSCUBIC(alpha, beta, gamma);
            // A non-finite root is dropped and the old coordinate kept; otherwise it would spread
            // through sb and sg to the other dimensions.
            if (std::isfinite(v)) x(a) = v;
        }
        // The comparison is negated so that a NaN counts as not settled. The cap of 30 sweeps then
        // ends the loop.
        bool settled = true;
        for (std::int32_t a = 1; a <= r; ++a)
            if (!(std::fabs(x(a) - old[a - 1]) <= 0.0001f)) settled = false;
        if (settled) return;
    }
}

// Moves one stimulus at a time while the other stimuli and the weights stay fixed. For each it
// condenses weights, coordinates and targets into the coefficients G, H, K, E and F, then lets
// ALSCUBMN solve for the new position. The local arrays hold six dimensions, so ALS.NDIM must not
// exceed 6, and ALS.MAXDIM must be at least ALS.NDIM.
void ALSCOORD(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM, L = ALS.MAXDIM;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    const quav::View<float> X = a.view(A_STIMCRD);
    const quav::View<const float> W = a.view(A_SUBWGTS);
    const quav::View<const float> V = a.view(A_STIWGTS);
    const quav::View<const float> T = a.view(A_MATFULL);
    // This reuses the data area as scratch and destroys its contents, so ALSITER has to copy the
    // scaled values into A_MATFULL before calling here.
    const quav::View<float> R = a.view(A_DATAVAL);  // n x m residual targets of the stimulus in hand
    const quav::View<float> G = a.view(A_DIMSQA);
    const quav::View<float> H = a.view(A_DIMSQB);
    const quav::View<float> K = a.view(A_DIMSQC);
    const quav::View<float> E = a.view(A_DIMVECA);
    const quav::View<float> F = a.view(A_DIMVECB);
    const bool weights = ALS.MODELCD >= als::kIndscal, stim_weights = ALS.MODELCD >= als::kAscal;
    const bool nonsym = ALS.SHAPECD >= als::kAsymmetric;
    auto x = [&](std::int32_t j, std::int32_t d) { return X[(j - 1) + static_cast<std::int64_t>(n) * (d - 1)]; };
    // Models without subject or stimulus weights get 1.0 from w and v, which lets the formulas
    // below serve every model unchanged.
    auto w = [&](std::int32_t k, std::int32_t d) -> double {
        return weights ? W[(k - 1) + static_cast<std::int64_t>(m) * (d - 1)] : 1.0;
    };
    auto v = [&](std::int32_t j, std::int32_t d) -> double {
        return stim_weights ? V[(j - 1) + static_cast<std::int64_t>(n) * (d - 1)] : 1.0;
    };
    // The second index j runs fastest, so t(i, j, k) walks contiguous storage for a fixed i; the
    // nonsymmetric pass below swaps the two to read the other direction.
    auto t = [&](std::int32_t i, std::int32_t j, std::int32_t k) {
        return T[(static_cast<std::int64_t>(i) - 1) * n + (j - 1) + nn * (k - 1)];
    };
    // Sums over the matrices of products of subject weights. They depend on neither the stimulus
    // nor the coordinates, so one computation serves the whole loop over i.
    double S[6][6];
    for (std::int32_t ad = 1; ad <= r; ++ad)
        for (std::int32_t bd = 1; bd <= r; ++bd) {
            double s = 0.0;
            for (std::int32_t k = 1; k <= m; ++k) s += w(k, ad) * w(k, bd);
            S[ad - 1][bd - 1] = s;
        }
    for (std::int32_t i = 1; i <= n; ++i) {
        // Stimuli 1 to NCOLS are governed by COLCSRC and the later ones by CONFSRC. With NCOLS = 4
        // and only COLCSRC fixed, stimuli 1 to 4 stay put and estimation begins at 5, though the
        // fixed points still enter the sums of the others.
        if (ALS.CONFSRC == als::kReadFixed && i > ALS.NCOLS) continue;
        if (ALS.COLCSRC == als::kReadFixed && i <= ALS.NCOLS) continue;
        double K0[6][6] = {}, H0[6][6] = {}, G0[6][6] = {};
        // Adds the moments of the other stimuli: order 0 in K0, order 1 in H0, order 2 in G0. own
        // selects the stimulus weights of i, otherwise those of j are used.
        auto form = [&](bool own, double factor) {
            for (std::int32_t j = 1; j <= n; ++j) {
                if (j == i) continue;
                const std::int32_t vs = own ? i : j;
                for (std::int32_t ad = 1; ad <= r; ++ad)
                    for (std::int32_t bd = 1; bd <= r; ++bd) {
                        const double c = S[ad - 1][bd - 1] * v(vs, ad) * v(vs, bd) * factor;
                        K0[ad - 1][bd - 1] += c;
                        H0[ad - 1][bd - 1] += x(j, ad) * c;
                        G0[ad - 1][bd - 1] += x(j, ad) * x(j, bd) * c;
                    }
            }
        };
        // Nonsymmetric data see stimulus i once under its own weights and once under those of j.
        // The two halves add up to the same total factor as the single pass, and they match the
        // averaging of E0 and F0 below.
        if (nonsym && stim_weights) {
            form(true, 0.5);
            form(false, 0.5);
        } else {
            form(true, 1.0);
        }
        double E0[6] = {}, F0[6] = {};
        for (std::int32_t k = 1; k <= m; ++k) {
            for (std::int32_t j = 1; j <= n; ++j) {
                // s is the part of the modelled squared distance that does not involve the
                // position of i. Taking it from the target leaves what the new position must
                // explain; the cell j == i carries no information and is zeroed.
                double s = 0.0;
                for (std::int32_t d = 1; d <= r; ++d) s += w(k, d) * v(i, d) * x(j, d) * x(j, d);
                R[(j - 1) + static_cast<std::int64_t>(n) * (k - 1)] = j == i ? 0.0f : static_cast<float>(t(i, j, k) - s);
            }
            for (std::int32_t d = 1; d <= r; ++d) {
                double se = 0.0, sf = 0.0;
                for (std::int32_t j = 1; j <= n; ++j) {
                    if (j == i) continue;
                    const double rj = R[(j - 1) + static_cast<std::int64_t>(n) * (k - 1)];
                    se += rj * x(j, d);
                    sf += rj;
                }
                E0[d - 1] += v(i, d) * w(k, d) * se;
                F0[d - 1] += v(i, d) * w(k, d) * sf;
            }
        }
        if (nonsym) {
            // Second pass over the opposite direction, t(j, i, k). Here the weights belong to j
            // and vary inside the sum, so they move into se and sf instead of multiplying the
            // finished totals.
            double E1[6] = {}, F1[6] = {};
            for (std::int32_t k = 1; k <= m; ++k) {
                for (std::int32_t j = 1; j <= n; ++j) {
                    double s = 0.0;
                    for (std::int32_t d = 1; d <= r; ++d) s += w(k, d) * v(j, d) * x(j, d) * x(j, d);
                    R[(j - 1) + static_cast<std::int64_t>(n) * (k - 1)] = j == i ? 0.0f : static_cast<float>(t(j, i, k) - s);
                }
                for (std::int32_t d = 1; d <= r; ++d) {
                    double se = 0.0, sf = 0.0;
                    for (std::int32_t j = 1; j <= n; ++j) {
                        if (j == i) continue;
                        const double rj = R[(j - 1) + static_cast<std::int64_t>(n) * (k - 1)];
                        se += v(j, d) * rj * x(j, d);
                        sf += v(j, d) * rj;
                    }
                    E1[d - 1] += w(k, d) * se;
                    F1[d - 1] += w(k, d) * sf;
                }
            }
            for (std::int32_t d = 0; d < r; ++d) {
                E0[d] = (E0[d] + E1[d]) * 0.5;
                F0[d] = (F0[d] + F1[d]) * 0.5;
            }
        }
        // G0 and K0 are symmetric, so one triangle is computed and mirrored. H0 is not, because
        // only its first index picks the coordinate, and it is copied in full.
        for (std::int32_t ad = 1; ad <= r; ++ad) {
            for (std::int32_t bd = 1; bd <= ad; ++bd) {
                G[(ad - 1) + L * (bd - 1)] = G[(bd - 1) + L * (ad - 1)] = static_cast<float>(4.0 * G0[ad - 1][bd - 1]);
                K[(ad - 1) + L * (bd - 1)] = K[(bd - 1) + L * (ad - 1)] = static_cast<float>(K0[ad - 1][bd - 1]);
            }
            for (std::int32_t bd = 1; bd <= r; ++bd) H[(ad - 1) + L * (bd - 1)] = static_cast<float>(-2.0 * H0[ad - 1][bd - 1]);
            // E takes its factor of -2 here, while F goes in unscaled because ALSCUBMN doubles it
            // when forming beta.
            E[ad - 1] = static_cast<float>(-2.0 * E0[ad - 1]);
            F[ad - 1] = static_cast<float>(F0[ad - 1]);
        }
        // The new position is written straight into X, so the stimuli after i are fitted against
        // it in the same pass.
        ALSCUBMN(G, H, K, E, F, r, X, i, a.view(A_DIMVECC), n, L);
    }
}

// Reason 3, a rise in S-stress, is split by size. An improvement of -0.00002 is reported as
// ordinary convergence, while -0.001 fails the -0.00005 limit and raises the error instead.
void stop_lines(std::int32_t reason, float stressmin, float improvement) {
    auto head = [] { als::Line().blanks(25).text("Iterations stopped because").show(2); };
    if (reason == 0) {
        LINECK(4);
        head();
        als::Line().blanks(27).text("this is iteration ").integer(ALS.MAXITER, 5).show(1);
        DSPLST(1, 2, " ", 1);
    } else if (reason == 1) {
        head();
        als::Line().blanks(25).text("S-stress is less than ").real(als::finite(stressmin), 9, 6).show(1);
        DSPLST(1, 2, " ", 1);
    } else if (reason == 2 || improvement >= -0.00005f) {
        head();
        als::Line().blanks(17).text("S-stress improvement is less than ").real(als::finite(ALS.CONVCRIT), 9, 6).show(1);
        DSPLST(1, 2, " ", 1);
    } else {
        ERROR(14685, 1, 2);
    }
}

void negative_slope_warning() {
    als::Line().text("*  ALSCAL warning: a linear ").text("transformation of your data has").text(" negative slope.").show(2);
    static const char* const lines[5][2] = {
        {"The measurement level has been ", "changed to ratio on"},
        {"this iteration and will be ", "changed back to interval on"},
        {"the next.  This may result ", "in divergence.  If so,"},
        {"reanalyze your data with a ", "different measurement level."},
        {"In all cases you should ", "check the options of the"}};
    for (const auto& l : lines) als::Line().blanks(16).text(l[0]).text(l[1]).show(1);
    als::Line().blanks(16).text("analysis, particularly ").text("the similar option.").show(1);
}

}  // namespace

// Alternates scaling, weights and coordinates until a stop rule sets reason to 0 or more. skip
// becomes 1 only when the weight step fails; a return on the global error flag leaves it 0 and
// prints no stop lines.
void ALSITER(Workspace& ws, const AlsArrays& a, std::int32_t dimensionality, std::int32_t& skip) {
    std::int32_t reason = -999;
    bool marker = true;
    skip = 0;
    // A negative OPTSTRMN selects the default minimum of 0.005.
    float stressmin = ALS.OPTSTRMN < 0.0f ? 0.005f : ALS.OPTSTRMN;
    float improvement = 0.0f;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    if (ALS.MAXITER == 0) {
        // No iteration: the disparities of the start are still computed, so
        // that the fit measures compare them (not the raw data) with the
        // distances.
        ALSOPTSC(ws, a, false).report();
        // Reason 0 copies SSTRPREV into SSTRESS at the end, so the BIGREAL placeholder has to be
        // replaced here or it would overwrite the stress just computed.
        if (ALS.SSTRPREV == ALS.BIGREAL) ALS.SSTRPREV = ALS.SSTRESS;
        reason = 0;
    }
    for (std::int32_t it = 1; reason < 0 && it <= ALS.MAXITER; ++it) {
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) return;
        ALS.ITERNO = it;
        ALSOPTSC(ws, a, false).report();
        improvement = ALS.SSTRPREV - ALS.SSTRESS;
        LINECK(1);
        als::Line l;
        l.blanks(16).integer(it, 5).blanks(2).real(als::finite(ALS.SSTRESS), 15, 5);
        if (it >= 2) l.blanks(6).real(als::finite(improvement), 9, 5);
        // The star marks the first printed iteration with a negative slope; marker keeps later
        // rows plain, and the warning after the loop explains it.
        if (ALS.NEGSLOPE == 1 && marker) {
            l.text("   *");
            marker = false;
        }
        l.show(1);
        // Later tests override earlier ones. If the last permitted iteration improves by 0.0004
        // with CONVCRIT at 0.001, reason ends as 2, not 0, and a negative improvement turns any of
        // them into 3.
        if (it >= ALS.MAXITER) reason = 0;
        if (ALS.SSTRESS < stressmin) reason = 1;
        if (ALS.CONVCRIT > improvement) reason = 2;
        if (improvement < 0.0f) reason = 3;
        // Leaving before the weight and coordinate steps keeps the configuration to which the
        // measured stress belongs.
        if (reason >= 0) break;
        ALS.SSTRPREV = ALS.SSTRESS;
        const double s2 = static_cast<double>(ALS.SSTRESS) * ALS.SSTRESS;
        // The targets are stretched by 1 / (1 - s^2): a stress of 0.5 gives 1 / 0.75 = 1.333. At a
        // stress of 1 or more the divisor would be zero or negative, so the factor falls back to
        // 1.
        const double f = 1.0 - s2 > 0.0 ? 1.0 / (1.0 - s2) : 1.0;
        const quav::View<float> MF = a.view(A_MATFULL);
        const quav::View<const float> DV = a.view(A_DATAVAL);
        if (ALS.SHAPECD > als::kSymmetricSimilarity) {
            for (std::int64_t k = 0; k < nn * m; ++k) MF[k] = static_cast<float>(f * DV[k]);
        } else {
            // Symmetric data are packed as lower triangles by rows without the diagonal: for n = 3
            // the order is (2,1), (3,1), (3,2). e runs on across matrices, so the second one
            // starts at element 3.
            std::int64_t e = 0;
            for (std::int32_t k = 1; k <= m; ++k) {
                const quav::View<float> A = MF.sub(nn * (k - 1) + 1, nn);
                for (std::int32_t i = 1; i <= n; ++i) A[(i - 1) + static_cast<std::int64_t>(n) * (i - 1)] = 0.0f;
                for (std::int32_t i = 2; i <= n; ++i)
                    for (std::int32_t j = 1; j < i; ++j) {
                        const float v = static_cast<float>(f * DV[e++]);
                        A[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)] = v;
                        A[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)] = v;
                    }
            }
        }
        // The weights must follow the filling of MATFULL and precede ALSCOORD, which reads them.
        // Their warnings are reported before the status is tested, so they also appear when the
        // dimensionality is skipped.
        const als::WeightsStatus weights = ALS.MODELCD != als::kEuclid ? als_weights(ws, a) : als::WeightsStatus{};
        weights.warnings.report();
        if (!weights.ok) {
            // A dimension lost all its weight: the data are reloaded for the
            // next dimensionality and this one is skipped.
            if (dimensionality != ALS.NDIMRUNS) {
                if (!(ALS.PLOTS == 1 && ALS.NPRESENT == ALS.NDATA)) {
                    FVPNT(CMNGLB.GLBWKFIL, ALS.DATAPOS);
                    FVRDXN(CMNGLB.GLBWKFIL, a.view(A_DATAVAL).sub(1, ALS.NDATA).data(), ALS.NDATA, 4);
                }
                FVPNT(CMNGLB.GLBWKFIL, ALS.INITPOS);
                // Each read fetches n values, so n = 10 and m = 3 take 30 reads.
                for (std::int64_t e = 0; e < nn * m; e += n) FVRDXN(CMNGLB.GLBWKFIL, a.view(A_MATFULL).sub(e + 1, n).data(), n, 4);
            }
            skip = 1;
            return;
        }
        // Below the rectangular shapes a fixed CONFSRC alone rules out estimation; rectangular
        // data need both sources fixed. With one of them free ALSCOORD still runs and passes over
        // the fixed stimuli itself.
        const bool fixed = (ALS.CONFSRC == als::kReadFixed && ALS.SHAPECD < als::kRectangular) ||
                           (ALS.CONFSRC == als::kReadFixed && ALS.COLCSRC == als::kReadFixed && ALS.SHAPECD >= als::kRectangular);
        if (!fixed) ALSCOORD(a);
    }
    if (ALS.NEGSLOPE == 1 && ALS.MAXITER > 0) negative_slope_warning();
    stop_lines(reason, stressmin, improvement);
    if (reason == 0) ALS.SSTRESS = ALS.SSTRPREV;
}
