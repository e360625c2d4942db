// The preparation of separate-groups classification: per group the
// covariance matrix of the canonical function scores, its rank, the half log
// of its determinant and its packed inverse over the kept functions, and the
// test of equality of these matrices.  The kernels compute; DSCCLPRE prints
// through print_classprep.cpp.
#include "discriminant/classprep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/eispack.h"
#include "host/runtime.h"

namespace dsc {

// Works in two steps: Q gets the corrected cross products of the entered variables, then F gets
// Z'QZ / (n - 1). The caller must ensure n > 1, since n and n - 1 are both divisors.
void function_covariance(quav::View<const double> blk, quav::View<const std::int32_t> anavars,
                         quav::View<const double> zv, std::int32_t a, std::int32_t p, std::int64_t ntri, double n,
                         std::vector<double>& Q, FunctionMatrix& F) {
    const std::int32_t k = F.k;
    // Columns of zv are a cells apart although only the first p rows are read, so the stride must
    // stay a, not p.
    auto Z = [&](std::int64_t i, std::int64_t f) { return zv[(f - 1) * a + (i - 1)]; };
    for (std::int32_t i = 1; i <= p; ++i)
        for (std::int32_t l = 1; l <= i; ++l) {
            const std::int64_t x = anavars[i - 1], y = anavars[l - 1];
            // The block keeps only the lower triangle, packed by rows, and anavars need not
            // ascend, so the larger position has to be the row. Variables 2 and 5 give r = 5, c =
            // 2 and offset 5*4/2 + 2 - 1 = 11.
            const std::int64_t r = std::max(x, y), c = std::min(x, y);
            // The cells after the triangle hold the variables' sums; subtracting their product
            // over n turns the raw cross product into one about the group means.
            const double q = blk[r * (r - 1) / 2 + c - 1] - blk[ntri + y - 1] * blk[ntri + x - 1] / n;
            Q[static_cast<std::size_t>((l - 1) * p + i - 1)] = q;
            Q[static_cast<std::size_t>((i - 1) * p + l - 1)] = q;
        }
    for (std::int32_t t = 1; t <= k; ++t)
        for (std::int32_t b = 1; b <= t; ++b) {
            double s = 0.0;
            // u is element i of Q times column t of Z; weighting it by column b and summing over i
            // gives the quadratic form for the pair (b, t).
            for (std::int32_t i = 1; i <= p; ++i) {
                double u = 0.0;
                for (std::int32_t l = 1; l <= p; ++l) u += Q[static_cast<std::size_t>((l - 1) * p + i - 1)] * Z(l, t);
                s += Z(i, b) * u;
            }
            F(b, t) = s / (n - 1.0);
        }
}

// The rank is judged from the pivots in d alone: a function counts as kept when its d is positive,
// and err is not consulted.
std::int32_t invert_function_covariance(const FunctionMatrix& F, double& hl, quav::View<double> inv,
                                        std::vector<double>& d, Workspace& ws) {
    const std::int32_t k = F.k;
    const std::int64_t K = std::int64_t{k} * (k + 1) / 2;
    // The factor of the kept functions goes to a copy of F.
    std::vector<double> fc = F.cells;
    std::int32_t err = 0;
    REDUCC(k, k, fc.data(), d.data(), err, ws);
    std::int32_t r = 0;
    hl = 0.0;
    // This sum must be taken before DSLINV, because afterwards d holds the diagonal of the inverse
    // factor and no longer the pivots.
    for (std::int32_t i = 0; i < k; ++i)
        if (d[static_cast<std::size_t>(i)] > 0.0) {
            ++r;
            hl += std::log(d[static_cast<std::size_t>(i)]);
        }
    for (std::int64_t e = 1; e <= K; ++e) inv(e) = 0.0;
    if (r > 0) {
        DSLINV(k, k, fc.data(), d.data(), ws);
        // M: the inverse factor, lower triangular, dropped rows and columns
        // zero; the inverse is M' M at the functions' own places.
        auto M = [&](std::int64_t i, std::int64_t l) {
            if (i == l) return d[static_cast<std::size_t>(i - 1)] > 0.0 ? d[static_cast<std::size_t>(i - 1)] : 0.0;
            return i > l ? fc[static_cast<std::size_t>((l - 1) * k + i - 1)] : 0.0;
        };
        std::int64_t e = 0;
        for (std::int32_t i = 1; i <= k; ++i)
            for (std::int32_t l = 1; l <= i; ++l) {
                double s = 0.0;
                // M is lower triangular, so M(m, i) is zero for m < i and the sum can start at i,
                // the larger of the two indices.
                for (std::int32_t m = i; m <= k; ++m) s += M(m, i) * M(m, l);
                inv[e++] = s;
            }
    }
    return r;
}

void add_to_equality_sums(EqualitySums& e, const FunctionMatrix& F, std::int32_t r, double hl, double n) {
    const std::int32_t k = F.k;
    // Only full-rank groups have a finite log determinant, so only they enter S1, S2, SL and Sn. A
    // group with n = 11 adds 0.1, 0.01, 10 * hl and 10.
    if (r == k) {
        e.S1 += 1.0 / (n - 1.0);
        e.S2 += 1.0 / ((n - 1.0) * (n - 1.0));
        e.SL += (n - 1.0) * hl;
        e.Sn += n - 1.0;
        e.ns += 1;
    } else if (r == 0) {
        e.nc += 1;
    } else {
        // F times n - 1 is again a cross-product matrix, which can be summed over groups. The
        // packed order, t outer and b inner, must match the one full_rank_pooled_log_det reads.
        std::int64_t c = 0;
        for (std::int32_t t = 1; t <= k; ++t)
            for (std::int32_t b = 1; b <= t; ++b) e.A[static_cast<std::size_t>(c++)] += (n - 1.0) * F(b, t);
    }
}

// The canonical functions have the identity as their pooled within-groups covariance, so the cross
// products of all groups add up to (N - g) I. Taking away A, the share of the singular groups,
// leaves that of the full-rank ones.
bool full_rank_pooled_log_det(const EqualitySums& e, double N, std::int32_t g, std::int32_t k, double& lp,
                              Workspace& ws) {
    std::vector<double> P(static_cast<std::size_t>(k) * k, 0.0), d(static_cast<std::size_t>(k));
    std::int64_t c = 0;
    for (std::int32_t t = 1; t <= k; ++t)
        for (std::int32_t b = 1; b <= t; ++b, ++c)
            P[static_cast<std::size_t>((t - 1) * k + b - 1)] =
                b < t ? -e.A[static_cast<std::size_t>(c)] : (N - g) - e.A[static_cast<std::size_t>(c)];
    std::int32_t err = 0;
    REDUCC(k, k, P.data(), d.data(), err, ws);
    lp = 0.0;
    // Leaves before the logs are taken, as a failed factorization need not have positive pivots;
    // lp is then 0.
    if (err != 0) return false;
    for (std::int32_t i = 0; i < k; ++i) lp += std::log(d[static_cast<std::size_t>(i)]);
    // Twice the sum of logs is log det P; dividing P by Sn scales the determinant by Sn to the
    // power -k, hence the term k log Sn.
    lp = 2.0 * lp - k * std::log(e.Sn);
    return true;
}

}  // namespace dsc

using namespace dsc;

void DSCCLPRE(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> counts,
              quav::View<const char> labels, quav::View<std::int32_t> ranks, quav::View<double> halflog,
              quav::View<const double> zv, quav::View<double> blocks, std::int32_t a) {
    const std::int32_t p = DSC.DANENTER, k = DSC.DANFUNC, G = DSC.DANGROUP, g = DSC.DANEGRP;
    const std::int64_t K = std::int64_t{k} * (k + 1) / 2, len = DSC.DAGCPLEN, nv = DSC.DANVARS;
    const std::int64_t ntri = nv * (nv + 1) / 2;
    const bool gcov = stat(kGCov);
    if (gcov) print_gcov_title(k);
    EqualitySums sums;
    // add_to_equality_sums writes A by index without growing it, so it needs its K cells before
    // the first group.
    sums.A.assign(static_cast<std::size_t>(K), 0.0);
    std::vector<double> Q(static_cast<std::size_t>(p) * p), d(static_cast<std::size_t>(k));
    FunctionMatrix F(k);
    for (std::int32_t j = 1; j <= G; ++j) {
        ATNJMP(ws);
        ranks(j) = 0;
        halflog(j) = 0.0;
        // The group's inverse overwrites the front of the blocks: group j's
        // lies over blocks 1..j only, after they are read.
        const quav::View<const double> blk = blocks.sub(std::int64_t{j - 1} * len + 1, len);
        // For small j this range can overlap the group's own block, so nothing may be written to
        // inv until function_covariance has finished with blk. With K = 3 and len = 10, group 1
        // writes cells 1..3 of its block 1..10, while group 2 writes 4..6 and reads 11..20.
        const quav::View<double> inv = blocks.sub(std::int64_t{j - 1} * K + 1, K);
        // A group without cases keeps rank 0 and a zero inverse too.
        if (counts(j) <= 0) {
            for (std::int64_t e = 1; e <= K; ++e) inv(e) = 0.0;
            continue;
        }
        const quav::View<const char> label = labels.sub(24 * std::int64_t{j - 1} + 1, 24);
        const std::int32_t code = DSC.DAGRPLO + j - 1;
        const double n = blk(len);
        // Both conditions are needed because n is a sum of weights: three cases weighing 0.3 each
        // give n = 0.9, and n - 1 would be a negative divisor.
        if (counts(j) <= 1 || n - 1.0 <= 0.0) {
            sums.nc += 1;
            if (gcov) print_gcov_too_few(code, label);
            for (std::int64_t e = 1; e <= K; ++e) inv(e) = 0.0;
            continue;
        }
        function_covariance(blk, anavars, zv, a, p, ntri, n, Q, F);
        if (gcov) print_gcov_matrix(code, label, F);
        double hl = 0.0;
        const std::int32_t r = invert_function_covariance(F, hl, inv, d, ws);
        ranks(j) = r;
        // The sign is turned because halflog belongs to the inverse matrix: it is half the log
        // determinant of the inverse, not of F.
        halflog(j) = -hl;
        add_to_equality_sums(sums, F, r, hl, n);
    }

    // The test of equality.
    print_equality_head(ws, counts, labels, ranks, halflog, blocks, k, sums.ns, g);
    // With fewer than two full-rank matrices there is nothing to compare.
    if (sums.ns <= 1) {
        print_no_equality_test();
    } else {
        // Zero is the right value when all g groups have full rank: their pooled matrix is then
        // the identity, whose log determinant is 0. Only when some group is singular does lp have
        // to be computed.
        double lp = 0.0;
        bool testable = true;
        if (sums.ns != g) {
            testable = full_rank_pooled_log_det(sums, DSC.DASUMWT, g, k, lp, ws);
            // Not positive definite: no test either.
            if (testable) print_singular_groups_note(lp);
            else print_no_equality_test();
        }
        // SL was summed from half log determinants, so it is doubled here to match lp, which is a
        // whole one.
        if (testable) DSCBOXF(sums.Sn, lp, 2.0 * sums.SL, sums.S1, sums.S2, sums.ns, k);
    }
    // Printed whether or not the test could be carried out.
    if (sums.ns < g) print_equality_notes(sums.ns, sums.nc, g);
}
