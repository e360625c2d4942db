// Box's M test of the equality of the group covariance matrices of the
// entered variables, with its approximate F or chi-square (DSCBOXF, also
// used for the test on the canonical functions).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/eispack.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// Shared exit message for the two ways DSCBOXM gives up: fewer than two usable groups, or a pooled
// matrix of the usable groups that cannot be factored.
void no_test() {
    DSPLCK(1, 3);
    show_line(2, {"   No test can be performed without at", " least two non-singular group"});
    show_line(1, {"   covariance matrices."});
}

}  // namespace

// df and logdet belong to the pooled matrix. sl sums (weight - 1) times log determinant over the m
// groups, s1 and s2 sum 1/(weight - 1) and its square, and r is the order of the matrices. m must
// be at least 2, since both corrections divide by m - 1.
void DSCBOXF(double df, double logdet, double sl, double s1, double s2, std::int32_t m, std::int32_t r) {
    const double M = df * logdet - sl;
    const std::int32_t df1 = (m - 1) * r * (r + 1) / 2;
    const double rr = r;
    const double A1 = (2 * rr * rr + 3 * rr - 1) / (6 * (rr + 1) * (m - 1)) * (s1 - 1 / df);
    const double A2 = (rr - 1) * (rr + 2) / (6.0 * (m - 1)) * (s2 - 1 / (df * df));
    const double d = A2 - A1 * A1;
    char line[L];
    // Chi-square is used when a ten-thousandth of d is too small to change A2 in double
    // arithmetic. A d of exactly zero also lands here, so the other branch never divides by it.
    if (A2 + static_cast<double>(0.0001f) * d == A2) {
        const double chi = (1 - A1) * M;
        const double sig = SIGCHI(chi, df1);
        show_line(2, {"       Box's M  ", "Approx.chi-square  d.f.  Significance"});
        LNBEGIN(line, L);
        LNTEXT(line, L, "  ");
        LNREAL(line, L, std::max(M, 0.0), 13, 5, 0.0);
        LNREAL(line, L, chi, 28, 5, 0.0);
        LNINT(line, L, df1, 8);
        LNREAL(line, L, sig, 11, 4, 0.0);
        LNSHOW(1, 1, line, L);
    } else {
        // Three groups of weight 11 with r = 2 give df1 = 6, A1 = 0.0963, A2 = 0.00963 and d =
        // 0.000357, so df2 is about 22,400. With r = 1, A2 is zero and d is -A1 * A1, which
        // selects the second form of F.
        const double df2 = (df1 + 2) / std::fabs(d);
        const double F = d > 0 ? M * (1 - A1 - df1 / df2) / df1 : df2 * M / (df1 * (df2 / (1 - A1 + 2 / df2) - M));
        const double sig = SIGF(F, df1, df2);
        show_line(2, {"       Box's M  ", "Approximate F  Degrees of freedom ", " Significance"});
        LNBEGIN(line, L);
        LNREAL(line, L, std::max(M, 0.0), 14, 5, 0.0);
        LNTEXT(line, L, " ");
        LNREAL(line, L, std::max(F, 0.0), 12, 5, 0.0);
        LNINT(line, L, df1, 7);
        LNTEXT(line, L, ", ");
        LNREAL(line, L, df2, 11, 1, 0.0);
        LNREAL(line, L, sig, 13, 4, 0.0);
        LNSHOW(1, 1, line, L);
    }
    LINECT(3);
}

// On entry wcopy must hold the pooled within-groups cross products in its upper triangle, with
// leading dimension a. Unusable groups are subtracted from it in place, so the caller cannot count
// on its contents afterwards.
void DSCBOXM(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> counts,
             quav::View<const char> labels, const DscGroupData& g, quav::View<double> wcopy, quav::View<double> work,
             quav::View<double> vec, std::int32_t a) {
    const std::int32_t q = DSC.DANENTER, G = DSC.DANGROUP, ng = DSC.DANEGRP;
    const double N = DSC.DASUMWT;
    // Dividing a matrix of order q by N - ng lowers its log determinant by q * log(N - ng); q = 2,
    // N = 33 and ng = 3 take off 6.802.
    const double logsp = DSC.DALOGDW - q * std::log(N - ng);
    char line[L];
    // With as many functions as variables, the functions are an invertible linear transform of the
    // variables, which leaves M unchanged. Their pooled covariance matrix is the identity, so each
    // group's log determinant differs between the two by logsp.
    if (DSC.DANFUNC == DSC.DANENTER && opt(kSeparate) && DSC.DACLASS) {
        DSPLCK(1, 8);
        show_line(4, {"Since the number of variables in the", " analysis equals the number of canonical"});
        show_line(1, {" discriminant functions, the test for ", "equality of covariance of variables is"});
        show_line(1, {" identical to that for functions and will", " not be attempted.  To find the"});
        show_line(1, {" log of the determinant of a covariance", " matrix on variables from that of the"});
        LNBEGIN(line, L);
        LNTEXT(line, L, " corresponding matrix on functions, add");
        LNREAL(line, L, logsp, 16, 7, 0.0);
        LNSHOW(1, 1, line, L);
        return;
    }
    // When a whole page is shorter than ng + 15 lines, only having fewer than 25 lines left
    // triggers this call.
    if (DSPLRM(1) < ng + 15 && (DSPLRM(1) < 25 || CMNGLB.GLBPGLEN >= ng + 15)) DSPLCK(1, -1);
    DSPLCK(1, 6);
    show_line(2, {"Test of Equality of Group Covariance ", "Matrices Using Box's M"});
    show_line(2, {"   The ranks and natural logarithms of", " determinants printed are those"});
    show_line(1, {"   of the group covariance matrices."});
    auto Wc = [&](std::int64_t i, std::int64_t j) -> double& { return wcopy(i, j, a); };
    auto Mw = [&](std::int64_t i, std::int64_t j) -> double& { return work(i, j, q); };
    // A group's block holds the packed lower triangle of cross products, then the variable sums,
    // with the weight in its last cell. For nv = 3 the sums start at index 6.
    const std::int64_t nv = DSC.DANVARS, ntri = nv * (nv + 1) / 2;
    double s1 = 0, s2 = 0, sl = 0, sdf = 0;
    std::int32_t k = 0;
    bool first = true, reduced = false;
    // The group's SSCP over the entered variables into the work matrix.
    auto sscp = [&](std::int32_t j) {
        const quav::View<const double> blk = g.block(j);
        const double nj = blk[DSC.DAGCPLEN - 1];
        for (std::int32_t i = 1; i <= q; ++i)
            for (std::int32_t kk = 1; kk <= i; ++kk) {
                const std::int64_t x = anavars[i - 1], y = anavars[kk - 1];
                // anavars need not be ascending, so the larger number is taken as the row:
                // variables 3 and 1 in either order read cell 3.
                const std::int64_t r = std::max(x, y), c = std::min(x, y);
                Mw(kk, i) = blk[r * (r - 1) / 2 + c - 1] - (blk[ntri + y - 1] / nj) * blk[ntri + x - 1];
            }
    };
    auto subtract = [&]() {
        for (std::int32_t i = 1; i <= q; ++i)
            for (std::int32_t kk = 1; kk <= i; ++kk) Wc(kk, i) -= Mw(kk, i);
        reduced = true;
    };
    for (std::int32_t j = 1; j <= G; ++j) {
        ATNJMP(ws);
        if (counts[j - 1] <= 0) continue;
        if (first || DSPLRM(1) == CMNGLB.GLBPGLEN) {
            DSPLCK(1, 3);
            show_line(2, {"     Group Label", "                 ", "Rank   Log", " Determinant"});
            first = false;
        }
        LNBEGIN(line, L);
        LNTEXT(line, L, "  ");
        LNINT(line, L, DSC.DAGRPLO + j - 1, 8);
        LNTEXT(line, L, "  ");
        LNTEXT(line, L, group_label(labels, j, 1, 20), 20);
        const double nj = g.weight(j);
        const std::int32_t cnt = counts[j - 1];
        // A group of cnt cases has a covariance matrix of rank at most cnt - 1, so cnt <= q is
        // singular without factoring. A weight of 1 or less would spoil log(nj - 1) and the
        // reciprocals below.
        if (cnt <= q || nj <= 1.0) {
            const std::string digits = std::to_string(cnt);
            // Each form fills five columns, the width of the rank printed for other groups.
            if (digits.size() <= 2) LNTEXT(line, L, std::string(3 - digits.size(), ' ') + "< " + digits);
            else if (digits.size() == 3) LNTEXT(line, L, " <" + digits);
            else LNTEXT(line, L, " <***");
            LNTEXT(line, L, "  (Too few cases to be non-singular)");
            // Its cross products leave the pooled matrix of the reduced test
            // as its degrees of freedom leave sdf.
            if (nj > 0.0) {
                // sscp divides by nj, so a group without weight only sets the flag.
                sscp(j);
                subtract();
            } else {
                reduced = true;
            }
        } else {
            sscp(j);
            std::int32_t err = 0;
            REDUCC(q, q, work.data(), vec.data(), err, ws);
            if (err != 0) {
                std::int32_t zeros = 0;
                for (std::int32_t i = 0; i < q; ++i) zeros += vec[i] == 0.0 ? 1 : 0;
                LNINT(line, L, q - zeros, 5);
                LNTEXT(line, L, "      (Singular)");
                // subtract reads the upper triangle of the work matrix after REDUCC has run, so it
                // depends on REDUCC leaving that triangle and the diagonal unchanged.
                subtract();
            } else {
                double ld = 0.0;
                for (std::int32_t i = 0; i < q; ++i) ld += std::log(vec[i]);
                // vec holds the diagonal of the Cholesky factor, so the determinant is the squared
                // product of its cells. Diagonals 3 and 4 with nj = 11 give 2 * log(12) - 2 *
                // log(10) = 0.365.
                ld = 2.0 * ld - q * std::log(nj - 1.0);
                LNINT(line, L, q, 5);
                LNREAL(line, L, ld, 16, 6, 0.0);
                s1 += 1.0 / (nj - 1.0);
                s2 += 1.0 / ((nj - 1.0) * (nj - 1.0));
                sl += (nj - 1.0) * ld;
                sdf += nj - 1.0;
                k += 1;
            }
        }
        LNSHOW(1, 1, line, L);
        LINECT(1);
    }
    DSPLCK(1, 2);
    show_line(1, {"      Pooled within-groups"});
    LNBEGIN(line, L);
    LNTEXT(line, L, "      covariance matrix        ");
    LNINT(line, L, q, 6);
    LNREAL(line, L, logsp, 16, 6, 0.0);
    LNSHOW(1, 1, line, L);
    if (k < 2) {
        no_test();
        return;
    }
    // The overall pooled matrix fits the test only if every group counted in ng was used;
    // otherwise it is refactored without the groups left out.
    if (k == ng && !reduced) {
        DSCBOXF(N - ng, logsp, sl, s1, s2, ng, q);
        return;
    }
    std::int32_t err = 0;
    REDUCC(a, q, wcopy.data(), vec.data(), err, ws);
    if (err != 0) {
        // The pooled matrix of the usable groups is not positive definite.
        no_test();
        return;
    }
    double ld = 0.0;
    for (std::int32_t i = 0; i < q; ++i) ld += std::log(vec[i]);
    // sdf replaces N - ng here because it sums nj - 1 over just the k groups still in wcopy.
    ld = 2.0 * ld - q * std::log(sdf);
    if (DSPLRM(1) < 7) DSPLCK(1, -1);
    DSPLCK(1, 5);
    show_line(2, {"   Since some covariance matrices are ", "singular, the usual procedure will"});
    show_line(1, {"   not work.  The non-singular groups", " will be tested against their own"});
    show_line(1, {"   pooled within-groups covariance ", "matrix.  The log of its determinant"});
    LNBEGIN(line, L);
    LNTEXT(line, L, "   is ");
    LNREAL(line, L, ld, 0, 6, 0.01);
    LNSHOW(1, 1, line, L);
    DSCBOXF(sdf, ld, sl, s1, s2, k, q);
}
