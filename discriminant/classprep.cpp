// The preparation of separate-groups classification: per group the
// covariance matrix of the canonical function scores, its rank, the half log
// of its determinant and its packed inverse over the kept functions, and the
// test of equality of these matrices.
#include <algorithm>
#include <cmath>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/eispack.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

void page_rule(std::int32_t need) {
    if (DSPLRM(1) < need && (CMNGLB.GLBPGLEN >= need || DSPLRM(1) < 25)) DSPLCK(1, -1);
}

void group_title(std::int32_t code, const char* label) {
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Group ");
    LNINT(line, L, code, 8);
    LNTEXT(line, L, ", ");
    LNTEXT(line, L, label, 20);
    LNSHOW(1, 2, line, L);
}

// One group's k x k covariance matrix of the functions (lower triangle of F,
// column-major), in blocks of columns.
void print_function_covariance(const std::vector<double>& F, std::int32_t k) {
    auto f = [&](std::int64_t b, std::int64_t t) { return F[static_cast<std::size_t>((t - 1) * k + b - 1)]; };
    char line[L];
    const std::int32_t cols = std::max((DSC.DAWIDTH - 8) / 15, 1);
    for (std::int32_t f0 = 1; f0 <= k; f0 += cols) {
        const std::int32_t f1 = std::min(f0 + cols - 1, k);
        for (std::int32_t t = 1; t <= k; ++t) {
            if (t == 1 || DSPLRM(1) < 1) {
                DSPLCK(1, 3);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 8, " ");
                for (std::int32_t b = f0; b <= f1; ++b) {
                    LNREPEAT(line, L, 8, " ");
                    LNTEXT(line, L, "Func");
                    LNINT(line, L, b, 3);
                }
                LNSHOW(1, 2, line, L);
                DSPLST(1, 1, " ", 1);
            }
            DSPLCK(1, 1);
            LNBEGIN(line, L);
            LNTEXT(line, L, " Func");
            LNINT(line, L, t, 3);
            for (std::int32_t b = f0; b <= std::min(f1, t); ++b) LNREAL(line, L, f(b, t), 15, 5, 0.0);
            LNSHOW(1, 1, line, L);
        }
    }
}

// The notes after the test of equality when some groups are singular:
// ns full-rank groups and nc constant ones of g.
void print_equality_notes(std::int32_t ns, std::int32_t nc, std::int32_t g) {
    if (DSPLRM(1) < 9) DSPLCK(1, -1);
    DSPLCK(1, 3);
    show_line(2, {"Notes:"});
    if (nc > 0) {
        DSPLCK(1, 4);
        show_line(2, {"    ** Indicates groups in which the ", "canonical discriminant functions"});
        show_line(1, {"        are constants.  These groups will be ", "dropped from consideration"});
        show_line(1, {"        in classification."});
    }
    if (ns + nc < g) {
        DSPLCK(1, 6);
        show_line(2, {"     * Indicates groups in which the ", "covariance of the canonical"});
        show_line(1, {"        discriminant functions is singular.  The", " listed functions are"});
        show_line(1, {"        linearly dependent on preceding ", "functions and will be ignored"});
        show_line(1, {"        during classification.  The", " determinant whose log is printed"});
        show_line(1, {"        is that of the covariance matrix of ", "the remaining functions."});
    }
    if (nc + 1 >= g) {
        DSPLCK(1, 4);
        show_line(2, {"       Since only one group has variance", " in the discriminant functions"});
        show_line(1, {"        Classification processing will use ", "the pooled within-groups"});
        show_line(1, {"        covariance matrix for all groups."});
    }
}

// The rank and log determinant of each group's covariance matrix of the k
// functions, with the functions dropped from a singular one (the zero
// diagonal cells of its inverse in blocks).
void print_rank_table(Workspace& ws, const std::int32_t* counts, const char* labels, const std::int32_t* ranks,
                      const double* halflog, const double* blocks, std::int32_t k) {
    const std::int32_t G = DSC.DANGROUP;
    const std::int64_t K = std::int64_t{k} * (k + 1) / 2;
    const std::int32_t cols = std::max((DSC.DAWIDTH - 28) / 4, 1);
    char line[L];
    bool first = true;
    for (std::int32_t j = 1; j <= G; ++j) {
        ATNJMP(ws);
        if (counts[j - 1] <= 0) continue;
        if (first || DSPLRM(1) < 1) {
            DSPLCK(1, 3);
            show_line(2, {"   Group Label", "                     ", "Rank    Log determinant"});
            first = false;
        }
        const std::int32_t r = ranks[j - 1];
        const double ld = -2.0 * halflog[j - 1];
        const char* label = labels + 24 * (j - 1);
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        if (r < k) LNTEXT(line, L, " ");
        LNINT(line, L, DSC.DAGRPLO + j - 1, 8);
        LNTEXT(line, L, " ");
        LNTEXT(line, L, label, 20);
        LNREPEAT(line, L, 6, " ");
        if (r <= 0) {
            LNTEXT(line, L, "   0**");
            LNSHOW(1, 1, line, L);
        } else if (r < k) {
            LNINT(line, L, r, 4);
            LNTEXT(line, L, "*");
            LNREAL(line, L, ld, 17, 6, 0.0);
            LNTEXT(line, L, "*");
            LNSHOW(1, 1, line, L);
            const double* inv = blocks + std::int64_t{j - 1} * K;
            std::vector<std::int32_t> dropped;
            for (std::int32_t i = 1; i <= k; ++i)
                if (inv[std::int64_t{i} * (i + 1) / 2 - 1] == 0.0) dropped.push_back(i);
            for (std::size_t s = 0; s < dropped.size(); s += static_cast<std::size_t>(cols)) {
                DSPLCK(1, 1);
                LNBEGIN(line, L);
                if (s == 0) {
                    LNREPEAT(line, L, 10, " ");
                    LNTEXT(line, L, "Functions dropped: ");
                } else {
                    LNREPEAT(line, L, 29, " ");
                }
                for (std::size_t u = s; u < std::min(dropped.size(), s + static_cast<std::size_t>(cols)); ++u)
                    LNINT(line, L, dropped[u], 4);
                LNSHOW(1, 1, line, L);
            }
        } else {
            LNINT(line, L, r, 4);
            LNREAL(line, L, ld, 18, 6, 0.0);
            LNSHOW(1, 1, line, L);
        }
    }
}

}  // namespace

void DSCCLPRE(Workspace& ws, const std::int32_t* anavars, const std::int32_t* counts, const char* labels,
              std::int32_t* ranks, double* halflog, const double* zv, double* blocks, std::int32_t a) {
    const std::int32_t p = DSC.DANENTER, k = DSC.DANFUNC, G = DSC.DANGROUP, g = DSC.DANEGRP;
    const std::int64_t K = std::int64_t{k} * (k + 1) / 2, len = DSC.DAGCPLEN, nv = DSC.DANVARS;
    const std::int64_t ntri = nv * (nv + 1) / 2;
    const double N = DSC.DASUMWT;
    const bool gcov = stat(kGCov);
    auto Z = [&](std::int64_t i, std::int64_t f) { return zv[(f - 1) * a + (i - 1)]; };
    char line[L];
    if (gcov) {
        page_rule(k + 12);
        DSPLCK(1, 7);
        show_line(4, {"Group covariance matrices of the canonical ", "discriminant functions"});
        show_line(2, {"     Note for comparison that the pooled within-", "groups covariance matrix of the"});
        show_line(1, {"     canonical discriminant functions is an", " identity matrix."});
    }
    double S1 = 0, S2 = 0, SL = 0, Sn = 0;
    std::int32_t ns = 0, nc = 0;
    std::vector<double> A(static_cast<std::size_t>(K), 0.0);
    std::vector<double> Q(static_cast<std::size_t>(p) * p), F(static_cast<std::size_t>(k) * k), d(static_cast<std::size_t>(k));
    auto f = [&](std::int64_t b, std::int64_t t) -> double& { return F[static_cast<std::size_t>((t - 1) * k + b - 1)]; };
    for (std::int32_t j = 1; j <= G; ++j) {
        ATNJMP(ws);
        ranks[j - 1] = 0;
        halflog[j - 1] = 0.0;
        double* blk = blocks + std::int64_t{j - 1} * len;
        double* inv = blocks + std::int64_t{j - 1} * K;
        // A group without cases keeps rank 0 and a zero inverse too.
        if (counts[j - 1] <= 0) {
            std::fill(inv, inv + K, 0.0);
            continue;
        }
        const char* label = labels + 24 * (j - 1);
        const std::int32_t code = DSC.DAGRPLO + j - 1;
        const double n = blk[len - 1];
        if (counts[j - 1] <= 1 || n - 1.0 <= 0.0) {
            nc += 1;
            if (gcov) {
                DSPLCK(1, 4);
                group_title(code, label);
                show_line(2, {"Not enough cases to form the ", "covariance matrix."});
            }
            std::fill(inv, inv + K, 0.0);
            continue;
        }
        for (std::int32_t i = 1; i <= p; ++i)
            for (std::int32_t l = 1; l <= i; ++l) {
                const std::int64_t x = anavars[i - 1], y = anavars[l - 1];
                const std::int64_t r = std::max(x, y), c = std::min(x, y);
                const double q = blk[r * (r - 1) / 2 + c - 1] - blk[ntri + y - 1] * blk[ntri + x - 1] / n;
                Q[static_cast<std::size_t>((l - 1) * p + i - 1)] = q;
                Q[static_cast<std::size_t>((i - 1) * p + l - 1)] = q;
            }
        for (std::int32_t t = 1; t <= k; ++t)
            for (std::int32_t b = 1; b <= t; ++b) {
                double s = 0.0;
                for (std::int32_t i = 1; i <= p; ++i) {
                    double u = 0.0;
                    for (std::int32_t l = 1; l <= p; ++l) u += Q[static_cast<std::size_t>((l - 1) * p + i - 1)] * Z(l, t);
                    s += Z(i, b) * u;
                }
                f(b, t) = s / (n - 1.0);
            }
        if (gcov) {
            page_rule(k + 5);
            DSPLCK(1, 2);
            group_title(code, label);
            print_function_covariance(F, k);
        }
        // The factor of the kept functions: F's upper triangle is kept in f,
        // the factor goes to a copy.
        std::vector<double> fc = F;
        std::int32_t err = 0;
        REDUCC(k, k, fc.data(), d.data(), err, ws);
        std::int32_t r = 0;
        double hl = 0.0;
        for (std::int32_t i = 0; i < k; ++i)
            if (d[static_cast<std::size_t>(i)] > 0.0) {
                ++r;
                hl += std::log(d[static_cast<std::size_t>(i)]);
            }
        ranks[j - 1] = r;
        halflog[j - 1] = -hl;
        if (r == k) {
            S1 += 1.0 / (n - 1.0);
            S2 += 1.0 / ((n - 1.0) * (n - 1.0));
            SL += (n - 1.0) * hl;
            Sn += n - 1.0;
            ns += 1;
        } else if (r == 0) {
            nc += 1;
        } else {
            std::int64_t e = 0;
            for (std::int32_t t = 1; t <= k; ++t)
                for (std::int32_t b = 1; b <= t; ++b) A[static_cast<std::size_t>(e++)] += (n - 1.0) * f(b, t);
        }
        std::fill(inv, inv + K, 0.0);
        if (r > 0) {
            DSLINV(k, k, fc.data(), d.data(), ws);
            // M: the inverse factor, lower triangular, dropped rows and
            // columns zero; the inverse is M' M at the functions' own places.
            auto M = [&](std::int64_t i, std::int64_t l) {
                if (i == l) return d[static_cast<std::size_t>(i - 1)] > 0.0 ? d[static_cast<std::size_t>(i - 1)] : 0.0;
                return i > l ? fc[static_cast<std::size_t>((l - 1) * k + i - 1)] : 0.0;
            };
            std::int64_t e = 0;
            for (std::int32_t i = 1; i <= k; ++i)
                for (std::int32_t l = 1; l <= i; ++l) {
                    double s = 0.0;
                    for (std::int32_t m = i; m <= k; ++m) s += M(m, i) * M(m, l);
                    inv[e++] = s;
                }
        }
    }

    // The test of equality.
    page_rule(ns == g ? k + 15 : k + g - ns + 23);
    DSPLCK(1, 7);
    show_line(4, {"Test of equality of covariance of the ", "canonical discriminant functions"});
    show_line(2, {"  The ranks and natural logs of determinants", " printed are those of the group"});
    show_line(1, {"  covariance matrices of the canonical ", "discriminant functions."});
    print_rank_table(ws, counts, labels, ranks, halflog, blocks, k);
    DSPLCK(1, 2);
    show_line(1, {"   Pooled within-groups covariance "});
    LNBEGIN(line, L);
    LNTEXT(line, L, "   matrix (an identity matrix)     ");
    LNINT(line, L, k, 4);
    LNREAL(line, L, 0.0, 18, 6, 0.0);
    LNSHOW(1, 1, line, L);
    if (ns <= 1) {
        DSPLCK(1, 2);
        show_line(2, {"   No test can be performed with fewer ", "than two non-singular groups."});
    } else {
        double lp = 0.0;
        bool testable = true;
        if (ns != g) {
            std::vector<double> P(static_cast<std::size_t>(k) * k, 0.0);
            std::int64_t e = 0;
            for (std::int32_t t = 1; t <= k; ++t)
                for (std::int32_t b = 1; b <= t; ++b, ++e)
                    P[static_cast<std::size_t>((t - 1) * k + b - 1)] =
                        b < t ? -A[static_cast<std::size_t>(e)] : (N - g) - A[static_cast<std::size_t>(e)];
            std::int32_t err = 0;
            REDUCC(k, k, P.data(), d.data(), err, ws);
            if (err != 0) {
                // The pooled matrix of the full-rank groups is not positive definite.
                testable = false;
                DSPLCK(1, 2);
                show_line(2, {"   No test can be performed with fewer ", "than two non-singular groups."});
            } else {
                for (std::int32_t i = 0; i < k; ++i) lp += std::log(d[static_cast<std::size_t>(i)]);
                lp = 2.0 * lp - k * std::log(Sn);
                if (DSPLRM(1) < 7) DSPLCK(1, -1);
                DSPLCK(1, 5);
                show_line(2, {"   Since some covariance matrices are ", "singular, the usual procedure will"});
                show_line(1, {"    not work.  The non-singular groups will", " be tested against their own"});
                show_line(1, {"    pooled within-groups covariance matrix.", "  The log of its determinant"});
                LNBEGIN(line, L);
                LNTEXT(line, L, "    is");
                LNREAL(line, L, lp, 16, 6, 0.0);
                LNSHOW(1, 1, line, L);
            }
        }
        if (testable) DSCBOXF(Sn, lp, 2.0 * SL, S1, S2, ns, k);
    }
    if (ns < g) print_equality_notes(ns, nc, g);
}
