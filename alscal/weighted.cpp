// ALSCAL weighted models: the start of the configuration and subject weights
// (INDSCAL, AINDS) and the weights estimation of every iteration.
#include <algorithm>
#include <cmath>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/kernels.h"
#include "host/runtime.h"

namespace {

// Addresses element (i, j), both counted from 1, of a column-major matrix whose columns start L
// elements apart. L must be the leading dimension the matrix was filled with, which may exceed its
// order: with L = 5, element (2, 3) lies at offset 1 + 5 * 2 = 11.
inline float& el(const quav::View<float>& A, std::int64_t L, std::int64_t i, std::int64_t j) { return A[(i - 1) + L * (j - 1)]; }

}  // namespace

// The group configuration X (STIMCRD) and the subject weights W (SUBWGTS)
// from the normalised scalar products of every subject (MATFULL) and their
// average P (WORKB).  False when X'X is singular (14656, for the caller).
bool ALSINDIN(const AlsArrays& a) {
    // The average P gives a common space Y, in which each subject's products become a small r x r
    // matrix. One direction f through the subjects combines these matrices, the eigenvectors of
    // the combination rotate Y into X, and least squares on the rotated axes gives W. WORKB,
    // WORKD, X and W also serve as work areas on the way, so the steps cannot be reordered freely.
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM, D = ALS.MAXDIM, L = ALS.MAXDIMP1;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    const quav::View<float> P = a.view(A_WORKB);
    const quav::View<float> Y = a.view(A_CONFWORK);
    const quav::View<float> lam = a.view(A_WORKD);
    const quav::View<const float> B = a.view(A_MATFULL);
    const quav::View<float> K = a.view(A_WORKA);
    const quav::View<float> X = a.view(A_STIMCRD);
    const quav::View<float> W = a.view(A_SUBWGTS);
    // The vectors come back in Y and the eigenvalues in lam. One vector more than the r used below
    // is asked for. X and STIWGTS are lent to the call, so nothing kept there earlier may be
    // counted on afterwards.
    ALSEIGIT(P, Y, X, n, r + 1, a.view(A_DIMSQ1), a.view(A_STIWGTS), lam, 1, L);
    // Element (k, l) of subject s's matrix in WORKA. The matrices lie D x D apart, with D the
    // largest number of dimensions, even when r is smaller.
    auto kel = [&](std::int32_t s, std::int32_t k, std::int32_t l) -> float& {
        return K[(k - 1) + static_cast<std::int64_t>(D) * (l - 1) + static_cast<std::int64_t>(D) * D * (s - 1)];
    };
    // Projections of each subject's scalar products on the group space.
    std::vector<double> by(static_cast<std::size_t>(n));
    // For subject s this forms y_k' B_s y_l / sqrt(lam_k lam_l), with Y still unscaled. The result
    // is the matrix K_s for which Y K_s Y' approximates B_s once the columns of Y have been
    // multiplied by the roots of their eigenvalues. Half of K_s is computed and mirrored, which
    // relies on B_s being symmetric.
    for (std::int32_t s = 1; s <= m; ++s) {
        const quav::View<const float> Bs = B.sub(nn * (s - 1) + 1, nn);
        for (std::int32_t k = 1; k <= r; ++k) {
            for (std::int32_t i = 1; i <= n; ++i) {
                double t = 0.0;
                for (std::int32_t j = 1; j <= n; ++j) t += static_cast<double>(Bs[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)]) * Y[(j - 1) + static_cast<std::int64_t>(n) * (k - 1)];
                by[static_cast<std::size_t>(i - 1)] = t;
            }
            for (std::int32_t l = 1; l <= k; ++l) {
                double t = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) t += Y[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)] * by[static_cast<std::size_t>(i - 1)];
                // Eigenvalues of opposite sign give a NaN root and a zero eigenvalue gives 0; both
                // fail the test d > 0.0, so the element becomes 0 instead of spreading a NaN
                // through the later sums.
                const double d = std::sqrt(static_cast<double>(lam[k - 1]) * lam[l - 1]);
                kel(s, k, l) = kel(s, l, k) = static_cast<float>(d > 0.0 ? t / d : 0.0);
            }
        }
    }
    // This must follow the projections, which divide by the same roots and need the unscaled
    // vectors, and must precede the next ALSEIGIT, which overwrites lam. A dimension with a
    // non-positive eigenvalue becomes a zero column, which leaves X'X below without full rank.
    for (std::int32_t k = 1; k <= r; ++k) {
        const float f = lam[k - 1] > 0.0f ? std::sqrt(lam[k - 1]) : 0.0f;
        for (std::int32_t i = 1; i <= n; ++i) Y[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)] *= f;
    }
    // The subject matrix and its principal direction f.
    std::vector<double> mu(static_cast<std::size_t>(m) + 1, 0.0);
    // The sum over a subject's matrix, divided by n; the products of S below use the same divisor.
    // With n = 4 and K_s the 2 x 2 identity, mu is 2 / 4 = 0.5 and the diagonal element of S is 2
    // / 4 - 0.5 * 0.5 = 0.25.
    for (std::int32_t s = 1; s <= m; ++s) {
        double t = 0.0;
        for (std::int32_t k = 1; k <= r; ++k)
            for (std::int32_t l = 1; l <= r; ++l) t += kel(s, k, l);
        mu[static_cast<std::size_t>(s)] = t / n;
    }
    // WORKB holds S (m x m), then G_f and the M_s with leading dimension
    // max(m, r), so that fewer subjects than dimensions do not overlap.
    const std::int32_t ld = std::max(m, r);
    // S, G and M below are all names for WORKB. The average products may be overwritten here
    // because Y and lam already hold what is needed of them, and each later use starts when the
    // one before it has been read out.
    const quav::View<float>& S = P;
    for (std::int32_t s = 1; s <= m; ++s)
        for (std::int32_t t = 1; t <= s; ++t) {
            double v = 0.0;
            for (std::int32_t k = 1; k <= r; ++k)
                for (std::int32_t l = 1; l <= r; ++l) v += static_cast<double>(kel(s, k, l)) * kel(t, k, l);
            el(S, m, s, t) = el(S, m, t, s) = static_cast<float>(v / n - mu[static_cast<std::size_t>(s)] * mu[static_cast<std::size_t>(t)]);
        }
    // X is borrowed here: its first 2 * m elements take two vectors of length m, and the rest,
    // from the 1-based position 2 * m + 1, is passed as a separate work area. W and lam are
    // overwritten as well, so neither holds results yet.
    ALSEIGIT(S, X, X.sub(2 * static_cast<std::int64_t>(m) + 1, X.size() - 2 * static_cast<std::int64_t>(m)), m, 2,
             a.view(A_DIMSQ1), W, lam, 1, L);
    std::vector<double> f(static_cast<std::size_t>(m) + 1);
    // The first vector is copied out because X is about to receive the configuration.
    for (std::int32_t s = 1; s <= m; ++s) f[static_cast<std::size_t>(s)] = X[s - 1];
    const quav::View<float>& G = P;
    // Adds up the subjects' matrices, each multiplied by its element of f. This overwrites S,
    // which is finished with once f has been taken.
    for (std::int32_t k = 1; k <= r; ++k)
        for (std::int32_t l = 1; l <= k; ++l) {
            double v = 0.0;
            for (std::int32_t s = 1; s <= m; ++s) v += f[static_cast<std::size_t>(s)] * kel(s, k, l);
            el(G, ld, k, l) = el(G, ld, l, k) = static_cast<float>(v);
        }
    // Replaces G by its eigenvectors, which serve as the rotation R. They diagonalise the combined
    // matrix, so the subjects' own matrices come nearer to diagonal on the new axes, as a model
    // with one weight per dimension requires.
    ALSEIGEN(G, lam, r, ld);
    // X = Y R.
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t l = 1; l <= r; ++l) {
            double v = 0.0;
            for (std::int32_t p = 1; p <= r; ++p) v += static_cast<double>(Y[(i - 1) + static_cast<std::int64_t>(n) * (p - 1)]) * el(G, ld, p, l);
            X[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)] = static_cast<float>(v);
        }
    // X'X with leading dimension L, inverted in place below and then used on both sides of every
    // M_s.
    const quav::View<float> Gi = a.view(A_DIMSQ1);
    for (std::int32_t k = 1; k <= r; ++k)
        for (std::int32_t l = 1; l <= k; ++l) {
            double v = 0.0;
            for (std::int32_t i = 1; i <= n; ++i) v += static_cast<double>(X[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)]) * X[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)];
            el(Gi, L, k, l) = el(Gi, L, l, k) = static_cast<float>(v);
        }
    // On this return X already holds the rotated configuration, but W has not been given any
    // weights, so the caller must not use it.
    if (!ALSINVRT(Gi, r, L)) return false;
    const quav::View<float>& M = P;
    // M_s = X' B_s X for one subject, written over the rotation, which is no longer needed now
    // that X is formed. The same storage is refilled for the next subject, so the weights have to
    // be taken from it within this pass.
    for (std::int32_t s = 1; s <= m; ++s) {
        const quav::View<const float> Bs = B.sub(nn * (s - 1) + 1, nn);
        for (std::int32_t k = 1; k <= r; ++k) {
            for (std::int32_t j = 1; j <= n; ++j) {
                double t = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) t += static_cast<double>(Bs[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]) * X[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)];
                by[static_cast<std::size_t>(j - 1)] = t;
            }
            for (std::int32_t l = 1; l <= k; ++l) {
                double t = 0.0;
                for (std::int32_t j = 1; j <= n; ++j) t += X[(j - 1) + static_cast<std::int64_t>(n) * (l - 1)] * by[static_cast<std::size_t>(j - 1)];
                el(M, ld, k, l) = el(M, ld, l, k) = static_cast<float>(t);
            }
        }
        // The least-squares matrix A in B_s = X A X' is inv(X'X) M_s inv(X'X). Its diagonal
        // becomes the subject's weights and the off-diagonal elements are dropped. In one
        // dimension with X'X = 4 and M_s = 32, the weight is 0.25 * 32 * 0.25 = 2. A weight can
        // come out negative here and is stored so.
        for (std::int32_t k = 1; k <= r; ++k) {
            double v = 0.0;
            for (std::int32_t p = 1; p <= r; ++p)
                for (std::int32_t q = 1; q <= r; ++q)
                    v += static_cast<double>(el(Gi, L, k, p)) * el(M, ld, p, q) * el(Gi, L, q, k);
            W[(s - 1) + static_cast<std::int64_t>(m) * (k - 1)] = static_cast<float>(v);
        }
    }
    // Brings each dimension to mean 0 and variance 1 (divisor n) and moves the scale into the
    // weights, so that weight times squared difference stays the same. With variance 4, a weight
    // of 0.5 becomes 2 and a coordinate difference of 2 becomes 1: 0.5 * 4 = 2 * 1.
    for (std::int32_t k = 1; k <= r; ++k) {
        const quav::View<float> col = X.column(k, n);
        double sa = 0.0, sq = 0.0;
        for (std::int32_t i = 0; i < n; ++i) {
            sa += col[i];
            sq += static_cast<double>(col[i]) * col[i];
        }
        const double mean = sa / n, var = sq / n - mean * mean;
        // Written as a negation so that a NaN variance is skipped too, as is one that rounding
        // made slightly negative; either would spoil the square root below.
        if (!(var > 0.0)) continue;  // a dimension without variance is left as it stands
        for (std::int32_t s = 0; s < m; ++s) W[s + static_cast<std::int64_t>(m) * (k - 1)] = static_cast<float>(W[s + static_cast<std::int64_t>(m) * (k - 1)] * var);
        for (std::int32_t i = 0; i < n; ++i) col[i] = static_cast<float>((col[i] - mean) / std::sqrt(var));
    }
    return true;
}

namespace {

// One subject's or one stimulus's weights (weight(d), d = 1..r) held
// non-negative: when the least-squares solution has a negative weight, the
// first one becomes 0 and the weights are fitted again one at a time, from
// the one after it, for at most 20 sweeps or until none moves by more than
// 0.0005.  The fitted value of a cell p is the sum over q of
// d2(p, q) f(s, q) x(q); cells(visit) calls visit(p, s, target) for every
// cell of the subject or stimulus, in order.
template <class Weight, class Factor, class D2, class Cells>
void hold_nonnegative(std::vector<double>& trial, std::int32_t r, Weight weight, Factor& f, D2& d2, Cells cells) {
    // trial holds the values being worked on, in double and counted from 1, so it needs r + 1
    // elements. weight(d) keeps the values of the sweep before, for the test of movement.
    for (std::int32_t d = 1; d <= r; ++d) trial[static_cast<std::size_t>(d)] = weight(d);
    std::int32_t neg = 0;
    // Later negative weights may remain in trial for the moment. The first sweep starts right
    // after neg and clips them in turn, while the weights before neg are known to be non-negative.
    // From (0.4, -0.1, -0.2), neg is 2, trial becomes (0.4, 0, -0.2) and the first sweep refits
    // dimension 3 alone.
    for (std::int32_t d = 1; d <= r && neg == 0; ++d)
        if (trial[static_cast<std::size_t>(d)] < 0) neg = d;
    if (neg == 0) return;
    trial[static_cast<std::size_t>(neg)] = 0.0;
    // With one dimension there is nothing to refit: the weight is 0 and is stored at the end.
    if (r > 1) {
        // When the last weight is the negative one, no dimension follows it, so the first sweep
        // covers them all.
        std::int32_t first = neg == r ? 1 : neg + 1;
        for (int sweep = 0; sweep < 20; ++sweep) {
            // Fits one weight with the others held fixed. Each new value enters trial at once and
            // is used for the next dimension of the same sweep.
            for (std::int32_t bd = first; bd <= r; ++bd) {
                double num = 0.0, den = 0.0;
                cells([&](std::int64_t p, std::int32_t s, float target) {
                    // What is left of the cell after the other dimensions' share is the value that
                    // dimension bd alone has to explain.
                    double rest = target;
                    for (std::int32_t q = 1; q <= r; ++q)
                        if (q != bd) rest -= static_cast<double>(d2(p, q)) * f(s, q) * trial[static_cast<std::size_t>(q)];
                    num += static_cast<double>(d2(p, bd)) * f(s, bd) * rest;
                    den += static_cast<double>(f(s, bd)) * f(s, bd) * d2(p, bd) * d2(p, bd);
                });
                // A zero den means the dimension contributes to none of the cells, so its weight
                // is set to 0 rather than divided. With num = -3 and den = 2 the fit is -1.5,
                // which is clipped to 0.
                const double x = den > 0.0 ? num / den : 0.0;
                trial[static_cast<std::size_t>(bd)] = x < 0.0 ? 0.0 : x;
            }
            bool settled = true;
            // The first sweep is compared with the unconstrained solution, negative weight
            // included. The negated test makes a NaN count as movement, so it runs into the limit
            // of 20 sweeps instead of passing as settled.
            for (std::int32_t d = 1; d <= r; ++d)
                if (!(std::fabs(trial[static_cast<std::size_t>(d)] - weight(d)) <= 0.0005)) settled = false;
            if (settled) break;
            for (std::int32_t d = 1; d <= r; ++d) weight(d) = static_cast<float>(trial[static_cast<std::size_t>(d)]);
            // From the second sweep on all dimensions are refitted, including the one first set to
            // 0, which may become positive again.
            first = 1;
        }
    }
    // Needed after the break as well, since a settled sweep leaves its last values in trial alone.
    for (std::int32_t d = 1; d <= r; ++d) weight(d) = static_cast<float>(trial[static_cast<std::size_t>(d)]);
}

}  // namespace

// The weights estimation of one iteration.  Not ok when a dimension lost
// all its weight (14686, the last message).
als::WeightsStatus als_weights(Workspace& ws, const AlsArrays& a) {
    // Both kinds of weights are least-squares fits of the cells T(p, k) by the sum over d of d2(p,
    // d) v(i, d) w(k, d). The subject weights are fitted with V fixed, then the stimulus weights
    // with the W just found. Whichever of the two is not estimated still enters the sums, so it
    // must be filled before the call.
    als::WeightsStatus status;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM, L = ALS.MAXDIMP1;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    const quav::View<const float> X = a.view(A_STIMCRD);
    const quav::View<float> W = a.view(A_SUBWGTS);
    const quav::View<float> V = a.view(A_STIWGTS);
    const quav::View<float> D2 = a.view(A_WORKA);
    const quav::View<const float> T = a.view(A_MATFULL);
    const quav::View<float> M = a.view(A_DIMSQ1);
    // Cell p = (i - 1) * n + j counts along the rows, and T is read with the same p. With n = 4,
    // row 2 and column 3 give p = 7.
    auto d2 = [&](std::int64_t p, std::int32_t d) -> float& { return D2[(p - 1) + nn * (d - 1)]; };
    auto w = [&](std::int32_t k, std::int32_t d) -> float& { return W[(k - 1) + static_cast<std::int64_t>(m) * (d - 1)]; };
    auto v = [&](std::int32_t i, std::int32_t d) -> float& { return V[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)]; };
    auto t = [&](std::int64_t p, std::int32_t k) { return T[(p - 1) + nn * (k - 1)]; };
    for (std::int32_t d = 1; d <= r; ++d)
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= n; ++j) {
                const float diff = X[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)] - X[(j - 1) + static_cast<std::int64_t>(n) * (d - 1)];
                d2((static_cast<std::int64_t>(i) - 1) * n + j, d) = diff * diff;
            }
    std::vector<double> trial(static_cast<std::size_t>(r) + 1);
    if (ALS.MODELCD != als::kAscal && ALS.SUBWSRC != als::kReadFixed) {
        // The normal matrix does not depend on the subject, so it is formed and inverted once and
        // then serves all m right-hand sides.
        for (std::int32_t ad = 1; ad <= r; ++ad)
            for (std::int32_t bd = 1; bd <= ad; ++bd) {
                double s = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) {
                    double si = 0.0;
                    for (std::int32_t j = 1; j <= n; ++j) {
                        const std::int64_t p = (static_cast<std::int64_t>(i) - 1) * n + j;
                        si += static_cast<double>(d2(p, ad)) * d2(p, bd);
                    }
                    s += static_cast<double>(v(i, ad)) * v(i, bd) * si;
                }
                el(M, L, ad, bd) = el(M, L, bd, ad) = static_cast<float>(s);
            }
        // A singular matrix is recorded but does not stop the estimation; status.ok stays true.
        if (!ALSINVRT(M, r, L)) status.warnings.add(als::kMsgSingular, 1, 3);
        std::vector<double> rhs(static_cast<std::size_t>(r) + 1);
        for (std::int32_t k = 1; k <= m; ++k) {
            for (std::int32_t bd = 1; bd <= r; ++bd) {
                double s = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) {
                    double si = 0.0;
                    for (std::int32_t j = 1; j <= n; ++j) {
                        const std::int64_t p = (static_cast<std::int64_t>(i) - 1) * n + j;
                        si += static_cast<double>(t(p, k)) * d2(p, bd);
                    }
                    s += v(i, bd) * si;
                }
                rhs[static_cast<std::size_t>(bd)] = s;
            }
            for (std::int32_t ad = 1; ad <= r; ++ad) {
                double s = 0.0;
                for (std::int32_t bd = 1; bd <= r; ++bd) s += el(M, L, ad, bd) * rhs[static_cast<std::size_t>(bd)];
                w(k, ad) = static_cast<float>(s);
            }
        }
        // With NEGWGTS equal to 1, negative weights are kept as fitted and the test for a lost
        // dimension is left out as well.
        if (ALS.NEGWGTS != 1) {
            for (std::int32_t k = 1; k <= m; ++k) {
                ATNJMP(ws);
                // The stimulus weights are the fixed factor here, so the second argument of visit
                // is the stimulus i.
                hold_nonnegative(trial, r, [&](std::int32_t d) -> float& { return w(k, d); }, v, d2,
                                 [&](auto visit) {
                                     for (std::int32_t i = 1; i <= n; ++i)
                                         for (std::int32_t j = 1; j <= n; ++j) {
                                             const std::int64_t p = (static_cast<std::int64_t>(i) - 1) * n + j;
                                             visit(p, i, t(p, k));
                                         }
                                 });
            }
            // The exact comparison with 0 works because hold_nonnegative stores clipped weights as
            // exactly 0. Returning at once matters for AINDS: a dimension without any subject
            // weight would put a zero row into the normal matrix of every stimulus below.
            for (std::int32_t d = 1; d <= r; ++d) {
                bool all_zero = true;
                for (std::int32_t k = 1; k <= m && all_zero; ++k) all_zero = w(k, d) == 0.0f;
                if (all_zero) {
                    status.warnings.add(als::kMsgDimensionLost, 1, 3);
                    status.ok = false;
                    return status;
                }
            }
        }
    }
    if ((ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds) && ALS.STIWSRC != als::kReadFixed) {
        std::vector<double> rhs(static_cast<std::size_t>(r) + 1);
        // The cells of row i alone determine the weights of stimulus i, so matrix, inverse and
        // right-hand side are made anew for each stimulus.
        for (std::int32_t i = 1; i <= n; ++i) {
            ATNJMP(ws);
            const std::int64_t p0 = (static_cast<std::int64_t>(i) - 1) * n;
            for (std::int32_t ad = 1; ad <= r; ++ad)
                for (std::int32_t bd = 1; bd <= ad; ++bd) {
                    // The sum over all pairs (j, k) splits into a sum over subjects times a sum
                    // over columns, which saves a double loop. Sums of 3 and 10 give the element
                    // 30.
                    double sw = 0.0;
                    for (std::int32_t k = 1; k <= m; ++k) sw += static_cast<double>(w(k, ad)) * w(k, bd);
                    double s = 0.0;
                    for (std::int32_t j = 1; j <= n; ++j) s += static_cast<double>(d2(p0 + j, ad)) * d2(p0 + j, bd);
                    el(M, L, ad, bd) = el(M, L, bd, ad) = static_cast<float>(s * sw);
                }
            // Tested per stimulus, so one call can add this message up to n times.
            if (!ALSINVRT(M, r, L)) status.warnings.add(als::kMsgSingular, 1, 3);
            for (std::int32_t bd = 1; bd <= r; ++bd) {
                double s = 0.0;
                for (std::int32_t j = 1; j <= n; ++j) {
                    double tw = 0.0;
                    for (std::int32_t k = 1; k <= m; ++k) tw += static_cast<double>(t(p0 + j, k)) * w(k, bd);
                    s += d2(p0 + j, bd) * tw;
                }
                rhs[static_cast<std::size_t>(bd)] = s;
            }
            for (std::int32_t ad = 1; ad <= r; ++ad) {
                double s = 0.0;
                for (std::int32_t bd = 1; bd <= r; ++bd) s += el(M, L, bd, ad) * rhs[static_cast<std::size_t>(bd)];
                v(i, ad) = static_cast<float>(s);
            }
            if (ALS.NEGWGTS == 1) continue;
            // The roles are exchanged against the subject weights: W is the fixed factor, so visit
            // receives the subject k, and the cells are row i in all m matrices.
            hold_nonnegative(trial, r, [&](std::int32_t d) -> float& { return v(i, d); }, w, d2, [&](auto visit) {
                for (std::int32_t j = 1; j <= n; ++j)
                    for (std::int32_t k = 1; k <= m; ++k) visit(p0 + j, k, t(p0 + j, k));
            });
        }
        // By this point W has already been updated, so on failure the caller finds new weights in
        // both arrays.
        if (ALS.NEGWGTS != 1)
            for (std::int32_t d = 1; d <= r; ++d) {
                bool all_zero = true;
                for (std::int32_t i = 1; i <= n && all_zero; ++i) all_zero = v(i, d) == 0.0f;
                if (all_zero) {
                    status.warnings.add(als::kMsgDimensionLost, 1, 3);
                    status.ok = false;
                    return status;
                }
            }
    }
    return status;
}

// The start of the asymmetric models: a metric per stimulus fitted to its
// row of the summed data, the principal direction among the stimuli, the
// rotation of X and the stimulus weights V.  g: the dimension weights.
// False when a normal matrix is singular (14656, for the caller).
bool ALSASCIN(const AlsArrays& a, const std::vector<double>& g) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM, D = ALS.MAXDIM, L = ALS.MAXDIMP1;
    // The number of distinct elements of a symmetric r x r matrix, which are the unknowns fitted
    // per stimulus: 3 for r = 2, 6 for r = 3.
    const std::int32_t q = r * (r + 1) / 2;
    const quav::View<float> T = a.view(A_SQUARE);
    const quav::View<float> X = a.view(A_STIMCRD);
    const quav::View<float> V = a.view(A_STIWGTS);
    const quav::View<float> E = a.view(A_WORKB);
    const quav::View<float> N = a.view(A_WORKC);
    const quav::View<float> Mi = a.view(A_WORKA);
    const quav::View<float> C = a.view(A_CONFWORK);
    auto t = [&](std::int32_t i, std::int32_t j) -> float& { return T[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
    auto x = [&](std::int32_t i, std::int32_t k) { return X[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)]; };
    auto mel = [&](std::int32_t i, std::int32_t k, std::int32_t l) -> float& {
        return Mi[(k - 1) + static_cast<std::int64_t>(D) * (l - 1) + static_cast<std::int64_t>(D) * D * (i - 1)];
    };
    // Divides the summed data by their sum of squares over (m * n) squared. The flag keeps a later
    // call from dividing the same array again. With m = 1, n = 2 and all four cells 2, sc is 16 /
    // 4 = 4 and the cells become 0.5.
    if (ALS.SQSCALED != 1) {
        double ss = 0.0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * n; ++e) ss += static_cast<double>(T[e]) * T[e];
        const double mn = static_cast<double>(m) * n;
        const double sc = ss / (mn * mn);
        if (sc > 0.0)  // all summed data zero: left as they are
            for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * n; ++e) T[e] = static_cast<float>(T[e] / sc);
        ALS.SQSCALED = 1;
    }
    std::vector<double> h(static_cast<std::size_t>(q)), sol(static_cast<std::size_t>(q));
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) {
            std::int32_t p = 0;
            // The row of E for stimulus j: first r weighted squares, then the cross products in
            // the order (2,1), (3,1), (3,2). The factor 2 stands for the two equal off-diagonal
            // elements. With g = (1, 4) and differences (1, 2) the columns are 1, 16 and 8.
            for (std::int32_t k = 1; k <= r; ++k) {
                const double dk = x(i, k) - x(j, k);
                E[(j - 1) + static_cast<std::int64_t>(n) * p++] = j == i ? 0.0f : static_cast<float>(g[static_cast<std::size_t>(k)] * dk * dk);
            }
            for (std::int32_t k = 2; k <= r; ++k)
                for (std::int32_t l = 1; l < k; ++l) {
                    const double v = 2.0 * (x(i, l) - x(j, l)) * (x(i, k) - x(j, k)) *
                                     std::sqrt(std::max(0.0, g[static_cast<std::size_t>(l)] * g[static_cast<std::size_t>(k)]));
                    E[(j - 1) + static_cast<std::int64_t>(n) * p++] = j == i ? 0.0f : static_cast<float>(v);
                }
        }
        // Normal equations N = E'E and h = E't for row i of the data. Since E is 0 at j = i, the
        // diagonal of the data has no influence.
        for (std::int32_t pa = 0; pa < q; ++pa) {
            double hv = 0.0;
            for (std::int32_t j = 1; j <= n; ++j) hv += static_cast<double>(E[(j - 1) + static_cast<std::int64_t>(n) * pa]) * t(i, j);
            h[static_cast<std::size_t>(pa)] = hv;
            for (std::int32_t pb = 0; pb < q; ++pb) {
                double s = 0.0;
                for (std::int32_t j = 1; j <= n; ++j)
                    s += static_cast<double>(E[(j - 1) + static_cast<std::int64_t>(n) * pa]) * E[(j - 1) + static_cast<std::int64_t>(n) * pb];
                N[pa + static_cast<std::int64_t>(q) * pb] = static_cast<float>(s);
            }
        }
        // At most n - 1 rows of E are non-zero, so the matrix is singular whenever n - 1 < q;
        // three dimensions need at least 7 stimuli. On this return X and V are untouched, but the
        // data may already have been rescaled.
        if (!ALSINVRT(N, q, q)) return false;
        for (std::int32_t pa = 0; pa < q; ++pa) {
            double s = 0.0;
            for (std::int32_t pb = 0; pb < q; ++pb) s += N[pa + static_cast<std::int64_t>(q) * pb] * h[static_cast<std::size_t>(pb)];
            sol[static_cast<std::size_t>(pa)] = s;
        }
        // The solution is unpacked in the order in which the columns of E were laid out; changing
        // one order requires changing the other.
        std::int32_t p = 0;
        for (std::int32_t k = 1; k <= r; ++k) mel(i, k, k) = static_cast<float>(sol[static_cast<std::size_t>(p++)]);
        for (std::int32_t k = 2; k <= r; ++k)
            for (std::int32_t l = 1; l < k; ++l) mel(i, k, l) = mel(i, l, k) = static_cast<float>(sol[static_cast<std::size_t>(p++)]);
    }
    // From here the method is that of ALSINDIN, with the stimuli and their metrics in the place of
    // the subjects and their matrices.
    std::vector<double> mu(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t i = 1; i <= n; ++i) {
        double s = 0.0;
        for (std::int32_t k = 1; k <= r; ++k)
            for (std::int32_t l = 1; l <= r; ++l) s += mel(i, k, l);
        mu[static_cast<std::size_t>(i)] = s / n;
    }
    const quav::View<float>& S = E;
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = 1; j <= n; ++j) {
            double s = 0.0;
            for (std::int32_t k = 1; k <= r; ++k)
                for (std::int32_t l = 1; l <= r; ++l) s += static_cast<double>(mel(i, k, l)) * mel(j, k, l);
            S[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)] =
                static_cast<float>(s / n - mu[static_cast<std::size_t>(i)] * mu[static_cast<std::size_t>(j)]);
        }
    const quav::View<float> e = a.view(A_WORKD);
    // The vectors arrive in V, which is only borrowed: the first one is copied to f below before V
    // receives the stimulus weights. C and N are lent as work areas.
    ALSEIGIT(S, V, C, n, 2, a.view(A_DIMSQ1), N, e, 1, L);
    std::vector<double> f(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i) f[static_cast<std::size_t>(i)] = V[i - 1];
    const quav::View<float>& R = E;
    // The metrics combined with the elements of f, written over S with leading dimension n;
    // ALSEIGEN then turns this into the rotation.
    for (std::int32_t k = 1; k <= r; ++k)
        for (std::int32_t l = 1; l <= r; ++l) {
            double s = 0.0;
            for (std::int32_t i = 1; i <= n; ++i) s += f[static_cast<std::size_t>(i)] * mel(i, k, l);
            R[(k - 1) + static_cast<std::int64_t>(n) * (l - 1)] = static_cast<float>(s);
        }
    ALSEIGEN(R, e, r, n);
    auto rr = [&](std::int32_t k, std::int32_t l) { return R[(k - 1) + static_cast<std::int64_t>(n) * (l - 1)]; };
    // The rotated coordinates go to C first, because each new coordinate of a stimulus needs all
    // its old ones, which writing into X would destroy.
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t l = 1; l <= r; ++l) {
            double s = 0.0;
            for (std::int32_t p = 1; p <= r; ++p) s += static_cast<double>(x(i, p)) * rr(p, l);
            C[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)] = static_cast<float>(s);
        }
    // The weight of stimulus i on the new axis l is the diagonal element (l, l) of R' M_i R; the
    // off-diagonal elements are dropped. X can be replaced in the same loop since the old
    // coordinates are no longer read.
    for (std::int32_t l = 1; l <= r; ++l)
        for (std::int32_t i = 1; i <= n; ++i) {
            double s = 0.0;
            for (std::int32_t p = 1; p <= r; ++p)
                for (std::int32_t qq = 1; qq <= r; ++qq) s += static_cast<double>(rr(p, l)) * mel(i, p, qq) * rr(qq, l);
            V[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)] = static_cast<float>(s);
            X[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)] = C[(i - 1) + static_cast<std::int64_t>(n) * (l - 1)];
        }
    return true;
}
