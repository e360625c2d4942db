// The canonical discriminant functions of one analysis: output order and
// compaction of the matrices, the generalized eigenproblem B z = lambda W z
// with its table, the standardized coefficients and the structure matrix,
// the unstandardized coefficients with the group centroids, and the results
// kept for the classification pass.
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

struct Mat {
    double* base;
    std::int64_t ld;
    double& operator()(std::int64_t i, std::int64_t j) const { return base[(j - 1) * ld + (i - 1)]; }
};

// The rows x functions table: rows in the given order, named by the
// variable of their output position, with marks of the largest function.
// A table of coefficients passes rounds_to_zero_below(5) as the threshold,
// so that a nonzero coefficient never reads as a bare zero.
void DSCSTRUC(Workspace& ws, const Mat& m, std::int32_t rows, const std::int32_t* order, const std::int32_t* anavars,
              const std::int32_t* varlist, bool marks, const std::int32_t* largest, double threshold = 0.0) {
    const std::int32_t k = DSC.DANFUNC;
    const std::int32_t cols = std::max((DSC.DAWIDTH - 10) / 11, 1);
    char line[L], name[8];
    for (std::int32_t f0 = 1; f0 <= k; f0 += cols) {
        const std::int32_t f1 = std::min(f0 + cols - 1, k);
        std::int32_t prev = marks ? largest[order[0] - 1] : 0;
        for (std::int32_t r = 1; r <= rows; ++r) {
            if (r == 1 || DSPLRM(1) < 1) {
                DSPLCK(1, 3);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 9, " ");
                for (std::int32_t f = f0; f <= f1; ++f) {
                    LNTEXT(line, L, "    Func");
                    LNINT(line, L, f, 3);
                }
                LNSHOW(1, 2, line, L);
                DSPLST(1, 1, " ", 1);
            }
            ATNJMP(ws);
            const std::int32_t i = order[r - 1];
            std::int32_t markcol = 0;
            if (marks) {
                const std::int32_t gl = largest[i - 1];
                if (gl != prev) {
                    DSPLCK(1, 1);
                    DSPLST(1, 1, " ", 1);
                    prev = gl;
                }
                if (gl >= f0 && gl <= f1) markcol = gl;
            }
            name_of(varlist[anavars[i - 1] - 1], ws, name);
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, "  ");
            for (std::int32_t f = f0; f <= f1; ++f) {
                LNREAL(line, L, m(i, f), 10, 5, threshold);
                LNTEXT(line, L, f == markcol ? "*" : " ");
            }
            LNSHOW(1, 1, line, L);
        }
    }
    if (marks) {
        show_line(2, {"* denotes largest absolute correlation ", "between each variable and any"});
        show_line(1, {"discriminant function."});
    }
}

// The transformation matrix of a rotation, with each rotated function's
// share of the discriminating variance.
void transformation_block(double* v, const Mat& T, std::int32_t k) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < k; ++j) sum += v[j];
    for (std::int32_t j = 0; j < k; ++j) v[j] = sum == 0.0 ? 0.0 : v[j] * 100.0 / sum;
    page_check(k + 9);
    DSPLCK(1, 4);
    show_line(4, {"Varimax rotation transformation matrix"});
    const std::int32_t cols = std::max((DSC.DAWIDTH - 10) / 11, 1);
    char line[L];
    for (std::int32_t f0 = 1; f0 <= k; f0 += cols) {
        const std::int32_t f1 = std::min(f0 + cols - 1, k);
        for (std::int32_t l = 1; l <= k; ++l) {
            if (l == 1 || DSPLRM(1) < 1) {
                DSPLCK(1, 5);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 9, " ");
                for (std::int32_t f = f0; f <= f1; ++f) {
                    LNTEXT(line, L, "    Func");
                    LNINT(line, L, f, 3);
                }
                LNSHOW(1, 2, line, L);
                LNBEGIN(line, L);
                LNTEXT(line, L, "% Variance");
                for (std::int32_t f = f0; f <= f1; ++f) LNREAL(line, L, v[f - 1], f == f0 ? 10 : 11, 2, 0.0);
                LNSHOW(1, 2, line, L);
                DSPLST(1, 1, " ", 1);
            }
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNTEXT(line, L, "Func ");
            LNINT(line, L, l, 3);
            for (std::int32_t f = f0; f <= f1; ++f) LNREAL(line, L, T(l, f), f == f0 ? 12 : 11, 5, 0.0);
            LNSHOW(1, 1, line, L);
        }
    }
}

}  // namespace

void DSCFSORT(std::int32_t* list, double* wv, double* sv, double* bv, double* weights, std::int32_t* order,
              std::int32_t ai) {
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
            weights[k - 1] = 1.0 / (W(j, j) * S(j, j)) + 1.0;
        }
    if (a == p) return;
    auto o = [&](std::int64_t k) -> std::int64_t { return order[k - 1]; };
    for (std::int64_t i = 1; i <= p; ++i)
        for (std::int64_t k = 1; k <= i; ++k) {
            B(k, i) = B(o(k), o(i));
            S(i, k) = S(o(i), o(k));
        }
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

std::int32_t canonical_eigen(double* w, double* b, double* z, double* eig, double* diag, double* work, std::int32_t a,
                             std::int32_t p, Workspace& ws) {
    std::int32_t err = 0;
    REDUC(a, p, b, w, diag, err, ws);
    if (err != 0) return kEigenNotPositiveDefinite;
    TRED2D(a, p, b, eig, work, z, ws);
    TQLREX(a, p, eig, work, z, err, ws);
    if (err != 0) return kEigenNoConvergence;
    return kEigenOk;
}

FunctionTable function_table(double* eig, std::int32_t p, std::int32_t g, double N, std::int32_t maxfn, double fnsig,
                             double cumpct) {
    FunctionTable t;
    const std::int32_t m = std::min(g - 1, p);
    double sum = 0.0, lambda = 1.0;
    for (std::int32_t i = 1; i <= m; ++i) {
        eig[i - 1] = std::max(0.0, eig[i - 1]);
        sum += eig[i - 1];
        lambda /= 1.0 + eig[i - 1];
    }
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
        lambda *= 1.0 + e;
        row.lambda = lambda;
        row.chi = factor * std::log(lambda);
        row.df = (p - i) * (g - i - 1);
        row.sig = SIGCHI(row.chi, row.df);
        if (!done) {
            row.kept = true;
            done = i == mfun || fnsig <= row.sig || cumpct <= cum || e == 0.0;
            if (done) t.nfunc = i;
        }
        t.rows.push_back(row);
    }
    return t;
}

}  // namespace dsc

void DSCEIGEN(double* w, double* b, double* z, double* eig, double* diag, double* work, std::int32_t a,
              Workspace& ws) {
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
    if (DSC.DANFUNC > 0) REBAK(a, p, w, diag, DSC.DANFUNC, z, ws);
}

void DSCSTDCO(Workspace& ws, const std::int32_t* varlist, const std::int32_t* anavars, double* zv, double* sv,
              const double* wv, double* eig, double* tv, double* weights, std::int32_t* order, std::int32_t* largest,
              double* work1, double* work2, std::int32_t a, std::int32_t q, std::int32_t k) {
    const std::int32_t p = DSC.DANENTER;
    const Mat Z{zv, a}, S{sv, q};
    auto W = [&](std::int64_t i, std::int64_t j) { return i <= j ? wv[(j - 1) * a + (i - 1)] : wv[(i - 1) * a + (j - 1)]; };
    for (std::int32_t i = 1; i <= q; ++i) {
        const double d = std::sqrt(W(i, i));
        for (std::int32_t j = 1; j <= k; ++j) {
            double s = 0.0;
            for (std::int32_t l = 1; l <= p; ++l) s += W(i, l) * Z(l, j);
            S(i, j) = s / d;
        }
    }
    for (std::int32_t i = 1; i <= p; ++i) {
        const double d = std::sqrt(W(i, i));
        for (std::int32_t j = 1; j <= k; ++j) Z(i, j) *= d;
    }
    for (std::int32_t j = 1; j <= k; ++j) {
        double s = 0.0;
        for (std::int32_t i = 1; i <= p; ++i) s += Z(i, j);
        if (s < 0.0) {
            for (std::int32_t i = 1; i <= p; ++i) Z(i, j) = -Z(i, j);
            for (std::int32_t i = 1; i <= q; ++i) S(i, j) = -S(i, j);
        }
    }
    page_check(p + 7);
    DSPLCK(1, 4);
    show_line(4, {"Standardized canonical discriminant function ", "coefficients"});
    for (std::int32_t i = 1; i <= p; ++i) order[i - 1] = i;
    DSCSTRUC(ws, Z, p, order, anavars, varlist, false, largest, rounds_to_zero_below(5));
    page_check(q + k + 11);
    DSPLCK(1, 8);
    show_line(4, {"Structure matrix:"});
    show_line(2, {"Pooled within-groups correlations between", " discriminating variables"});
    show_line(1, {"                                  and canonical discriminant functions"});
    show_line(1, {"(Variables ordered by size of correlation ", "within function)"});
    DSCORDER(q, k, q, sv, largest, order);
    DSCSTRUC(ws, S, q, order, anavars, varlist, k > 1, largest);
    if (k < 2 || !(opt(kRotateCoeff) || opt(kRotateStructure))) return;
    const Mat T{tv, k};
    // Row i of m := row i of m times T (through a copy of the row).
    auto times_t = [&](const Mat& m, std::int32_t rows) {
        std::vector<double> row(static_cast<std::size_t>(k));
        for (std::int32_t i = 1; i <= rows; ++i) {
            for (std::int32_t j = 1; j <= k; ++j) {
                double x = 0.0;
                for (std::int32_t l = 1; l <= k; ++l) x += m(i, l) * T(l, j);
                row[static_cast<std::size_t>(j - 1)] = x;
            }
            for (std::int32_t j = 1; j <= k; ++j) m(i, j) = row[static_cast<std::size_t>(j - 1)];
        }
    };
    if (opt(kRotateCoeff)) {
        // The rotation is found from the weighted rows; every row is then
        // its unrotated row times T, so that a row of weight 0 (a variable
        // uncorrelated with the others) keeps its coefficients.
        std::vector<double> unrotated(static_cast<std::size_t>(a) * k);
        for (std::int32_t j = 1; j <= k; ++j)
            for (std::int32_t i = 1; i <= p; ++i) unrotated[static_cast<std::size_t>((j - 1) * a + i - 1)] = Z(i, j);
        DSCVARMX(tv, zv, eig, work1, work2, weights, a, p, k, ws);
        for (std::int32_t j = 1; j <= k; ++j)
            for (std::int32_t i = 1; i <= p; ++i) Z(i, j) = unrotated[static_cast<std::size_t>((j - 1) * a + i - 1)];
        times_t(Z, p);
        transformation_block(eig, T, k);
        page_check(p + k + 10);
        DSPLCK(1, 6);
        show_line(4, {"Rotated standardized discriminant", " function coefficients"});
        show_line(1, {" (Variables ordered by size of coefficient ", "within function)"});
        DSCORDER(p, k, a, zv, largest, order);
        DSCSTRUC(ws, Z, p, order, anavars, varlist, true, largest, rounds_to_zero_below(5));
        times_t(S, q);
        page_check(q + 7);
        DSPLCK(1, 5);
        show_line(4, {"Correlations between rotated ", "canonical discriminant functions"});
        show_line(1, {"                              and discriminating variables"});
        for (std::int32_t i = 1; i <= q; ++i) order[i - 1] = i;
        DSCSTRUC(ws, S, q, order, anavars, varlist, false, largest);
        return;
    }
    for (std::int32_t i = 1; i <= q; ++i) {
        double w = 0.0;
        for (std::int32_t j = 1; j <= k; ++j) w += S(i, j) * S(i, j);
        weights[i - 1] = w;
    }
    DSCVARMX(tv, sv, eig, work1, work2, weights, q, q, k, ws);
    transformation_block(eig, T, k);
    page_check(q + k + 10);
    DSPLCK(1, 6);
    show_line(4, {"Rotated correlations between discriminating", " variables"});
    show_line(1, {"                     and canonical discriminant functions"});
    show_line(1, {"(Variables ordered by size of correlation ", "within function)"});
    DSCORDER(q, k, q, sv, largest, order);
    DSCSTRUC(ws, S, q, order, anavars, varlist, true, largest);
    times_t(Z, p);
    page_check(p + 7);
    DSPLCK(1, 5);
    show_line(4, {"Rotated standardized discriminant", " function coefficients"});
    show_line(1, {"                  Based on rotation of structure matrix"});
    for (std::int32_t i = 1; i <= p; ++i) order[i - 1] = i;
    DSCSTRUC(ws, Z, p, order, anavars, varlist, false, largest, rounds_to_zero_below(5));
}

namespace dsc {

void raw_coefficients(const std::int32_t* anavars, const DscGroupData& g, const double* wv, double* zv,
                      double* constants, double* centroids, std::int32_t a, std::int32_t k) {
    const std::int32_t p = DSC.DANENTER, G = DSC.DANGROUP;
    const double N = DSC.DASUMWT;
    const Mat Z{zv, a}, C{centroids, k};
    for (std::int32_t f = 1; f <= k; ++f) constants[f - 1] = 0.0;
    for (std::int32_t i = 1; i <= p; ++i) {
        const std::int32_t v = anavars[i - 1];
        double total = 0.0;
        for (std::int32_t j = 1; j <= G; ++j)
            if (g.weight(j) > 0.0) total += g.sum(j, v);
        const double mean = total / N;
        const double s = std::sqrt((N - DSC.DANEGRP) / wv[static_cast<std::int64_t>(i - 1) * a + (i - 1)]);
        for (std::int32_t f = 1; f <= k; ++f) {
            Z(i, f) *= s;
            constants[f - 1] -= Z(i, f) * mean;
        }
    }
    for (std::int32_t j = 1; j <= G; ++j) {
        const double n = g.weight(j);
        if (!(n > 0.0)) continue;
        for (std::int32_t f = 1; f <= k; ++f) {
            double c = constants[f - 1];
            for (std::int32_t i = 1; i <= p; ++i) c += g.sum(j, anavars[i - 1]) * Z(i, f) / n;
            C(f, j) = c;
        }
    }
}

}  // namespace dsc

namespace {

// The unstandardized coefficients Z (p x k) and the constants, in blocks of
// functions with a "(Constant)" row.
void print_raw_coefficients(Workspace& ws, const std::int32_t* anavars, const std::int32_t* varlist, const Mat& Z,
                            const double* constants, std::int32_t a, std::int32_t k) {
    const std::int32_t p = DSC.DANENTER;
    char line[L], name[8];
    page_check(a + 8);
    DSPLCK(1, 4);
    show_line(4, {"Unstandardized canonical discriminant ", "function coefficients"});
    const std::int32_t cols = std::max((DSC.DAWIDTH - 10) / 16, 1);
    for (std::int32_t f0 = 1; f0 <= k; f0 += cols) {
        const std::int32_t f1 = std::min(f0 + cols - 1, k);
        for (std::int32_t i = 1; i <= p; ++i) {
            if (i == 1 || DSPLRM(1) < 1) {
                DSPLCK(1, 3);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 10, " ");
                for (std::int32_t f = f0; f <= f1; ++f) {
                    LNREPEAT(line, L, 8, " ");
                    LNTEXT(line, L, "Func");
                    LNINT(line, L, f, 3);
                    LNTEXT(line, L, " ");
                }
                LNSHOW(1, 2, line, L);
                DSPLST(1, 2, " ", 1);
            }
            name_of(varlist[anavars[i - 1] - 1], ws, name);
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, "  ");
            for (std::int32_t f = f0; f <= f1; ++f) {
                LNREAL(line, L, Z(i, f), 15, 7, rounds_to_zero_below(7));
                LNTEXT(line, L, " ");
            }
            LNSHOW(1, 1, line, L);
        }
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        LNTEXT(line, L, "(Constant)");
        for (std::int32_t f = f0; f <= f1; ++f) {
            LNREAL(line, L, constants[f - 1], 15, 7, rounds_to_zero_below(7));
            LNTEXT(line, L, " ");
        }
        LNSHOW(1, 1, line, L);
    }
}

// The group centroids C (k x G), the groups of no weight left out.
void print_centroids(Workspace& ws, const DscGroupData& g, const Mat& C, std::int32_t k) {
    const std::int32_t G = DSC.DANGROUP;
    char line[L];
    page_check(DSC.DANEGRP + 8);
    DSPLCK(1, 4);
    show_line(4, {"Canonical discriminant functions", " evaluated at group means (group centroids)"});
    const std::int32_t cols = std::max((DSC.DAWIDTH - 10) / 12, 1);
    for (std::int32_t f0 = 1; f0 <= k; f0 += cols) {
        const std::int32_t f1 = std::min(f0 + cols - 1, k);
        bool first = true;
        for (std::int32_t j = 1; j <= G; ++j) {
            // A group of weight 0 or less has no centroid and no row.
            if (!(g.weight(j) > 0.0)) continue;
            if (first || DSPLRM(1) < 1) {
                DSPLCK(1, 2);
                LNBEGIN(line, L);
                LNTEXT(line, L, "   Group  ");
                for (std::int32_t f = f0; f <= f1; ++f) {
                    LNTEXT(line, L, "    Func");
                    LNINT(line, L, f, 4);
                }
                LNSHOW(1, 2, line, L);
                DSPLST(1, 1, " ", 1);
                first = false;
            }
            ATNJMP(ws);
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNINT(line, L, DSC.DAGRPLO + j - 1, 8);
            LNTEXT(line, L, "  ");
            for (std::int32_t f = f0; f <= f1; ++f) LNREAL(line, L, C(f, j), 12, 5, 0.0);
            LNSHOW(1, 1, line, L);
        }
    }
}

}  // namespace

void DSCRAWCO(Workspace& ws, const std::int32_t* anavars, const std::int32_t* varlist, const DscGroupData& g,
              const double* wv, double* zv, double* constants, double* centroids, std::int32_t a, std::int32_t k) {
    raw_coefficients(anavars, g, wv, zv, constants, centroids, a, k);
    if (stat(kRaw)) print_raw_coefficients(ws, anavars, varlist, Mat{zv, a}, constants, a, k);
    print_centroids(ws, g, Mat{centroids, k}, k);
}

void DSCSAVAN(std::int32_t& pos, const std::int32_t* anavars, const std::int32_t* varlist, std::int32_t* entries,
              const DscGroupData& g, const double* coef, const double* constants, const double* centroids,
              float* means, Workspace& ws) {
    const std::int32_t e = DSC.DANENTER, a = DSC.DANANVAR, k = DSC.DANFUNC, G = DSC.DANGROUP;
    std::int32_t p2 = 0;
    DSCFVLD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4, pos);
    for (std::int32_t i = 0; i < e; ++i) entries[i] = varlist[anavars[i] - 1];
    if (e > 0) DSCFVLD(ws, entries, e, 4, p2);
    DSCFVLD(ws, coef, a * k, 8, p2);
    DSCFVLD(ws, constants, k, 8, p2);
    DSCFVLD(ws, centroids, k * G, 8, p2);
    if (opt(kMeanSub) && e > 0) {
        for (std::int32_t i = 0; i < e; ++i) {
            double s = 0.0;
            for (std::int32_t j = 1; j <= G; ++j) s += g.sum(j, anavars[i]);
            means[i] = static_cast<float>(s / DSC.DASUMWT);
        }
        DSCFVLD(ws, means, e, 4, p2);
    }
}
