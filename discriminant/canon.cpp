// The canonical discriminant functions of one analysis: output order and
// compaction of the matrices, the generalized eigenproblem B z = lambda W z
// with its table, the standardized coefficients and the structure matrix,
// the unstandardized coefficients with the group centroids, and the results
// kept for the classification pass.  The kernels here print nothing; the
// tables are printed by print_canon.cpp and print_coefficients.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/eispack.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// Ties a leading dimension to a view so that elements can be written with two subscripts counted
// from 1. It refers to the caller's storage, so assignments change the caller's matrix.
struct Mat {
    quav::View<double> base;
    std::int64_t ld;
    double& operator()(std::int64_t i, std::int64_t j) const { return base(i, j, ld); }
};

}  // namespace

// Puts the entered variables (positive in list) first, then the others that have a positive
// diagonal in W, and drops the rest. With p = 2, a list of 5, -7, 9, -2 gives order 1, 3, 2, 4 and
// ends as 5, 9, 7, 2. Exactly p entries must be positive, or the two runs in order would overlap
// or leave a gap.
void DSCFSORT(quav::View<std::int32_t> list, quav::View<double> wv, quav::View<double> sv, quav::View<double> bv,
              quav::View<double> weights, quav::View<std::int32_t> order, std::int32_t ai) {
    const std::int64_t a = ai, p = DSC.DANENTER;
    const Mat W{wv, a}, S{sv, a}, B{bv, a};
    std::int64_t e = 0, n = p;
    for (std::int64_t i = 1; i <= a; ++i) {
        if (list[i - 1] > 0) {
            order[e++] = static_cast<std::int32_t>(i);
        } else if (W(i, i) > 0.0) {
            order[n++] = static_cast<std::int32_t>(i);
            list[i - 1] = -list[i - 1];
        }
    }
    const std::int64_t q = n;
    DSC.DANORDER = static_cast<std::int32_t>(q);
    if (opt(kRotateCoeff))
        for (std::int64_t k = 1; k <= p; ++k) {
            const std::int64_t j = order[k - 1];
            // Where S(j, j) is the negated diagonal of the inverse of W, this is the squared
            // multiple correlation with the other entered variables: 10 and -0.125 give 0.2, while
            // 10 and -0.1 give 0. It must precede the moves below, as j is still an old position.
            weights[k - 1] = 1.0 / (W(j, j) * S(j, j)) + 1.0;
        }
    if (a == p) return;
    auto o = [&](std::int64_t k) -> std::int64_t { return order[k - 1]; };
    for (std::int64_t i = 1; i <= p; ++i)
        for (std::int64_t k = 1; k <= i; ++k) {
            // Entered positions ascend and o(k) >= k, so going upward never overwrites an element
            // that is still to be read. B is kept in its upper triangle and S in its lower.
            B(k, i) = B(o(k), o(i));
            S(i, k) = S(o(i), o(k));
        }
    // Columns p + 1 to q of B serve as scratch, free once the entered block of B has moved. They
    // save these columns of W before the next loop overwrites their sources. An entered variable
    // may stand after one not entered, hence min and max to stay in the upper triangle.
    for (std::int64_t i = p + 1; i <= q; ++i)
        for (std::int64_t k = 1; k <= i; ++k) B(k, i) = W(std::min(o(k), o(i)), std::max(o(k), o(i)));
    for (std::int64_t i = 1; i <= p; ++i)
        for (std::int64_t k = 1; k <= i; ++k) W(k, i) = W(o(k), o(i));
    for (std::int64_t i = p + 1; i <= q; ++i)
        for (std::int64_t k = 1; k <= i; ++k) W(k, i) = B(k, i);
    // The list in output order: formed whole before it is copied back, since
    // a later order entry may name a position already rewritten.
    for (std::int64_t k = 1; k <= q; ++k) order[k - 1] = list[o(k) - 1];
    for (std::int64_t k = 1; k <= q; ++k) list[k - 1] = order[k - 1];
}

namespace dsc {

// REDUC factors W and turns the problem into an ordinary symmetric one, TRED2D makes it
// tridiagonal, and TQLREX finds its values and vectors. The vectors in z still belong to the
// reduced problem; DSCEIGEN converts them with REBAK, which needs the factor left in w and diag.
std::int32_t canonical_eigen(quav::View<double> w, quav::View<double> b, quav::View<double> z, quav::View<double> eig,
                             quav::View<double> diag, quav::View<double> work, std::int32_t a, std::int32_t p,
                             Workspace& ws) {
    std::int32_t err = 0;
    REDUC(a, p, b.data(), w.data(), diag.data(), err, ws);
    if (err != 0) return kEigenNotPositiveDefinite;
    TRED2D(a, p, b.data(), eig.data(), work.data(), z.data(), ws);
    TQLREX(a, p, eig.data(), work.data(), z.data(), err, ws);
    if (err != 0) return kEigenNoConvergence;
    return kEigenOk;
}

FunctionTable function_table(quav::View<double> eig, std::int32_t p, std::int32_t g, double N, std::int32_t maxfn,
                             double fnsig, double cumpct) {
    FunctionTable t;
    const std::int32_t m = std::min(g - 1, p);
    double sum = 0.0, lambda = 1.0;
    for (std::int32_t i = 1; i <= m; ++i) {
        // Rounding can leave a zero eigenvalue slightly negative, which would upset the square
        // root and the logarithms. The clamped value is written back for the caller.
        eig[i - 1] = std::max(0.0, eig[i - 1]);
        sum += eig[i - 1];
        lambda /= 1.0 + eig[i - 1];
    }
    // This is Bartlett's multiplier with its sign reversed, to suit the negative logarithm of
    // lambda. For g = 3, p = 2 and N = 33 it is -29.5; eigenvalues 3 and 1 make lambda 0.125 and
    // chi-square 61.3.
    const double factor = (g + p + 2) * 0.5 - N;
    t.lambda0 = lambda;
    t.chi0 = factor * std::log(lambda);
    t.df0 = p * (g - 1);
    t.sig0 = SIGCHI(t.chi0, t.df0);
    const std::int32_t mfun = std::min(maxfn, m);
    double cum = 0.0;
    bool done = m < 1 || eig[0] == 0.0;
    for (std::int32_t i = 1; i <= m; ++i) {
        FunctionRow row;
        const double e = eig[i - 1];
        row.eigenvalue = e;
        row.pct = sum == 0.0 ? 0.0 : e * 100.0 / sum;
        cum += row.pct;
        row.cum = cum;
        row.corr = std::sqrt(e / (e + 1.0));
        // Multiplying the function's own factor back out leaves the lambda of the functions after
        // it: 0.125 becomes 0.5 once an eigenvalue of 3 is removed. The last row therefore has
        // zero degrees of freedom.
        lambda *= 1.0 + e;
        row.lambda = lambda;
        row.chi = factor * std::log(lambda);
        row.df = (p - i) * (g - i - 1);
        row.sig = SIGCHI(row.chi, row.df);
        if (!done) {
            row.kept = true;
            // The row that meets a stopping rule is itself kept. A residual significance of 0.30
            // after function 1 against a limit of 0.25 gives one function, not none. Later rows
            // are still filled in for the table.
            done = i == mfun || fnsig <= row.sig || cumpct <= cum || e == 0.0;
            if (done) t.nfunc = i;
        }
        t.rows.push_back(row);
    }
    return t;
}

}  // namespace dsc

void DSCEIGEN(quav::View<double> w, quav::View<double> b, quav::View<double> z, quav::View<double> eig,
              quav::View<double> diag, quav::View<double> work, std::int32_t a, Workspace& ws) {
    // Cleared first so that a failed eigenproblem leaves no functions for later steps.
    DSC.DANFUNC = 0;
    const std::int32_t p = DSC.DANENTER;
    const std::int32_t status = canonical_eigen(w, b, z, eig, diag, work, a, p, ws);
    if (status != kEigenOk) {
        print_eigen_failure(status);
        return;
    }
    const FunctionTable t = function_table(eig, p, DSC.DANEGRP, DSC.DASUMWT, DSC.DAMAXFN, DSC.DAFNSIG, DSC.DACUMPCT);
    DSC.DANFUNC = t.nfunc;
    print_function_table(t);
    // Only the kept vectors are transformed back. The upper triangle and diagonal of w must
    // survive, because standardized_coefficients reads them as W.
    if (DSC.DANFUNC > 0) REBAK(a, p, w.data(), diag.data(), DSC.DANFUNC, z.data(), ws);
}

namespace dsc {

std::int32_t standardized_coefficients(const CoefficientArrays& c) {
    const std::int32_t a = c.a, p = c.p, q = c.q, k = c.k;
    const quav::View<double> Z = c.z, S = c.s;
    // W is held in its upper triangle.
    auto W = [&](std::int64_t i, std::int64_t j) { return i <= j ? c.w(i, j, a) : c.w(j, i, a); };
    for (std::int32_t i = 1; i <= q; ++i) {
        const double d = std::sqrt(W(i, i));
        for (std::int32_t j = 1; j <= k; ++j) {
            double s = 0.0;
            for (std::int32_t l = 1; l <= p; ++l) s += W(i, l) * Z(l, j, a);
            // Since REBAK leaves each function with unit pooled sum of squares, this is a
            // correlation. With W rows (4, 2) and (2, 9) and a vector (0.5, 0), it gives 1 and
            // 0.333. It needs the unscaled Z, so it must come before the next loop.
            S(i, j, q) = s / d;
        }
    }
    for (std::int32_t i = 1; i <= p; ++i) {
        const double d = std::sqrt(W(i, i));
        for (std::int32_t j = 1; j <= k; ++j) Z(i, j, a) *= d;
    }
    // Each function's coefficients sum to a positive number.
    for (std::int32_t j = 1; j <= k; ++j) {
        double s = 0.0;
        for (std::int32_t i = 1; i <= p; ++i) s += Z(i, j, a);
        if (s < 0.0) {
            for (std::int32_t i = 1; i <= p; ++i) Z(i, j, a) = -Z(i, j, a);
            // The structure column turns with its coefficients, or its correlations would describe
            // the reversed function.
            for (std::int32_t i = 1; i <= q; ++i) S(i, j, q) = -S(i, j, q);
        }
    }
    return kCoefficientsOk;
}

// Rewrites Z and S in place with one rotation T found by DSCVARMX from either matrix, so
// coefficients and correlations keep describing the same functions. With fewer than two functions
// there is nothing to rotate, and the arrays stay as they were.
std::int32_t rotate_functions(const CoefficientArrays& c, Rotation rotation, Workspace& ws) {
    const std::int32_t a = c.a, p = c.p, q = c.q, k = c.k;
    if (k < 2 || rotation == Rotation::kNone) return kNotRotated;
    const quav::View<double> Z = c.z, S = c.s, T = c.t;
    // Rows 1..rows of m (leading dimension ld) := each row times T (through
    // a copy of the row).
    auto times_t = [&](const quav::View<double>& m, std::int32_t ld, std::int32_t rows) {
        std::vector<double> row(static_cast<std::size_t>(k));
        for (std::int32_t i = 1; i <= rows; ++i) {
            for (std::int32_t j = 1; j <= k; ++j) {
                double x = 0.0;
                for (std::int32_t l = 1; l <= k; ++l) x += m(i, l, ld) * T(l, j, k);
                row[static_cast<std::size_t>(j - 1)] = x;
            }
            for (std::int32_t j = 1; j <= k; ++j) m(i, j, ld) = row[static_cast<std::size_t>(j - 1)];
        }
    };
    if (rotation == Rotation::kCoefficients) {
        // The rotation is found from the weighted rows; every row is then
        // its unrotated row times T, so that a row of weight 0 (a variable
        // uncorrelated with the others) keeps its coefficients.
        std::vector<double> unrotated(static_cast<std::size_t>(a) * k);
        for (std::int32_t j = 1; j <= k; ++j)
            for (std::int32_t i = 1; i <= p; ++i) unrotated[static_cast<std::size_t>((j - 1) * a + i - 1)] = Z(i, j, a);
        DSCVARMX(T, Z, c.eig, c.work1, c.work2, c.weights, a, p, k, ws);
        for (std::int32_t j = 1; j <= k; ++j)
            for (std::int32_t i = 1; i <= p; ++i) Z(i, j, a) = unrotated[static_cast<std::size_t>((j - 1) * a + i - 1)];
        times_t(Z, a, p);
        times_t(S, q, q);
    } else {
        for (std::int32_t i = 1; i <= q; ++i) {
            double w = 0.0;
            for (std::int32_t j = 1; j <= k; ++j) w += S(i, j, q) * S(i, j, q);
            // The weight is the row's sum of squares over the kept functions; it replaces any
            // weights DSCFSORT stored.
            c.weights(i) = w;
        }
        DSCVARMX(T, S, c.eig, c.work1, c.work2, c.weights, q, q, k, ws);
        // S was handed to DSCVARMX itself, so only the coefficients still need T.
        times_t(Z, a, p);
    }
    // Each rotated function's share of the discriminating variance.
    double sum = 0.0;
    for (std::int32_t j = 1; j <= k; ++j) sum += c.eig(j);
    for (std::int32_t j = 1; j <= k; ++j) c.eig(j) = sum == 0.0 ? 0.0 : c.eig(j) * 100.0 / sum;
    return kRotated;
}

}  // namespace dsc

void DSCSTDCO(Workspace& ws, quav::View<const std::int32_t> varlist, quav::View<const std::int32_t> anavars,
              const CoefficientArrays& c, quav::View<std::int32_t> order, quav::View<std::int32_t> largest) {
    standardized_coefficients(c);
    // Printed before the rotation, which overwrites both matrices. If both rotation options are
    // on, the coefficient rotation wins.
    print_standardized(ws, c, anavars, varlist, order, largest);
    const Rotation rotation = opt(kRotateCoeff)       ? Rotation::kCoefficients
                              : opt(kRotateStructure) ? Rotation::kStructure
                                                      : Rotation::kNone;
    if (rotate_functions(c, rotation, ws) == kRotated) print_rotated(ws, c, rotation, anavars, varlist, order, largest);
}

namespace dsc {

// Z must arrive standardized and leaves unstandardized, so a second call on the same array would
// scale it twice. The constants put the overall mean at zero on each function, and the centroids
// are the group means scored with these coefficients.
void raw_coefficients(quav::View<const std::int32_t> anavars, const DscGroupData& g, quav::View<const double> w,
                      quav::View<double> Z, quav::View<double> constants, quav::View<double> C, std::int32_t a,
                      std::int32_t k) {
    const std::int32_t p = DSC.DANENTER, G = DSC.DANGROUP;
    const double N = DSC.DASUMWT;
    for (std::int32_t f = 1; f <= k; ++f) constants(f) = 0.0;
    for (std::int32_t i = 1; i <= p; ++i) {
        const std::int32_t v = anavars[i - 1];
        double total = 0.0;
        for (std::int32_t j = 1; j <= G; ++j)
            if (g.weight(j) > 0.0) total += g.sum(j, v);
        const double mean = total / N;
        // This is the reciprocal of the pooled standard deviation. With N = 33, three groups and a
        // diagonal of 120 it is 0.5, so a coefficient of 0.8 becomes 0.4; an overall mean of 10
        // adds -4 to the constant, and a group mean of 12 scores 0.8.
        const double s = std::sqrt((N - DSC.DANEGRP) / w(i, i, a));
        for (std::int32_t f = 1; f <= k; ++f) {
            Z(i, f, a) *= s;
            constants(f) -= Z(i, f, a) * mean;
        }
    }
    for (std::int32_t j = 1; j <= G; ++j) {
        const double n = g.weight(j);
        // A group without weight has no mean, so its column of C is left untouched.
        if (!(n > 0.0)) continue;
        for (std::int32_t f = 1; f <= k; ++f) {
            double c = constants(f);
            for (std::int32_t i = 1; i <= p; ++i) c += g.sum(j, anavars[i - 1]) * Z(i, f, a) / n;
            C(f, j, k) = c;
        }
    }
}

}  // namespace dsc

void DSCRAWCO(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              const DscGroupData& g, quav::View<const double> w, quav::View<double> z, quav::View<double> constants,
              quav::View<double> centroids, std::int32_t a, std::int32_t k) {
    // Runs whether or not the coefficients are printed, as the centroids depend on them.
    raw_coefficients(anavars, g, w, z, constants, centroids, a, k);
    if (stat(kRaw)) print_raw_coefficients(ws, anavars, varlist, z, constants, a, k);
    print_centroids(ws, g, centroids, k);
}

// Writes the results in a fixed order: options, entered variables, coefficients, constants,
// centroids, means. A reader must follow the same order and conditions, since the variable record
// is skipped when e is 0 and the means also need kMeanSub. Only the first call gets pos; the
// others share p2, which is not used further here.
void DSCSAVAN(std::int32_t& pos, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              quav::View<std::int32_t> entries, const DscGroupData& g, quav::View<const double> coef,
              quav::View<const double> constants, quav::View<const double> centroids, quav::View<float> means,
              Workspace& ws) {
    const std::int32_t e = DSC.DANENTER, a = DSC.DANANVAR, k = DSC.DANFUNC, G = DSC.DANGROUP;
    std::int32_t p2 = 0;
    DSCFVLD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4, pos);
    for (std::int32_t i = 0; i < e; ++i) entries[i] = varlist[anavars[i] - 1];
    if (e > 0) DSCFVLD(ws, entries.sub(1, e).data(), e, 4, p2);
    // The full leading dimension a is written, so rows beyond the e entered variables go out too.
    DSCFVLD(ws, coef.sub(1, a * k).data(), a * k, 8, p2);
    DSCFVLD(ws, constants.sub(1, k).data(), k, 8, p2);
    DSCFVLD(ws, centroids.sub(1, k * G).data(), k * G, 8, p2);
    if (opt(kMeanSub) && e > 0) {
        for (std::int32_t i = 0; i < e; ++i) {
            double s = 0.0;
            for (std::int32_t j = 1; j <= G; ++j) s += g.sum(j, anavars[i]);
            // Narrowed to float to match the 4-byte cells of the record.
            means[i] = static_cast<float>(s / DSC.DASUMWT);
        }
        DSCFVLD(ws, means.sub(1, e).data(), e, 4, p2);
    }
}
