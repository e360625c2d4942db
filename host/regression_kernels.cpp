// Kernels of the regression engine: moments, correlation extraction, the
// sweeps of the instrument matrix and of the second-stage matrix, and the
// statistics of a fitted equation.
//
// The sweeps use the symmetric form of the sweep operator: sweeping pivot k
// of A (d = A(k,k)) gives A(k,k) := -1/d, A(i,k) = A(k,i) := A(i,k)/d and
// A(i,j) := A(i,j) - A(i,k) A(k,j)/d elsewhere.  After sweeping a set S the
// matrix holds -inv(A_SS) in the swept block, inv(A_SS) A_ST beside it (the
// regression coefficients of the others on S) and the residual matrix
// A_TT - A_TS inv(A_SS) A_ST in the rest.  The routines negate the swept
// block on return so that callers see the positive inverse.
#include "host/regression_kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/stats.h"

using quav::packed_nodiag;

namespace {

inline double& at(double* A, std::int32_t ld, std::int32_t i, std::int32_t j) {
    // The column offset is formed in 64 bits, since the product of two 32-bit values could
    // overflow for a large matrix.
    return A[static_cast<std::int64_t>(j - 1) * ld + (i - 1)];
}
inline double at(const double* A, std::int32_t ld, std::int32_t i, std::int32_t j) {
    return A[static_cast<std::int64_t>(j - 1) * ld + (i - 1)];
}

// Sweeps the n x n symmetric matrix A (leading dimension n) on pivot k.
void sweep(double* A, std::int32_t n, std::int32_t k) {
    // The pivot must not be 0; the callers test it first. For the rows (4, 2) and (2, 3), pivot 1
    // gives A(2,2) = 3 - 2 * 2 / 4 = 2, A(1,2) = A(2,1) = 0.5 and A(1,1) = -0.25.
    const double d = at(A, n, k, k);
    // The rest of the matrix comes first because it needs row and column k with their old values;
    // both are skipped here and divided only afterwards.
    for (std::int32_t j = 1; j <= n; ++j) {
        if (j == k) continue;
        const double akj = at(A, n, k, j) / d;
        for (std::int32_t i = 1; i <= n; ++i) {
            if (i == k) continue;
            at(A, n, i, j) -= at(A, n, i, k) * akj;
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        if (i == k) continue;
        at(A, n, i, k) /= d;
        at(A, n, k, i) = at(A, n, i, k);
    }
    at(A, n, k, k) = -1.0 / d;
}

}  // namespace

// Updates weighted means and sums of squares and products by one case, without a second pass over
// the data. W is the weight sum before this case and is passed by value, so the caller adds cw
// itself afterwards.
void YNRACC(double* means, double* disp, double* cross, double W, double* work, const double* x,
            std::int32_t n, double cw) {
    // This also avoids 0 / 0 when a zero weight comes before any weight has been summed.
    if (cw == 0.0) return;
    const double W1 = W + cw;
    // The first case has W = 0, so f = 0: it sets the means and adds no variation. For values 2
    // then 4 with weight 1, the second step has d = 2 and f = 0.5, giving mean 3 and disp 2.
    const double f = cw * W / W1;
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = x[i] - means[i];
        work[i] = d;
        means[i] += cw * d / W1;
        disp[i] += f * d * d;
    }
    // Row i of the packed triangle holds (i, 1..i-1), consecutive.
    double* c = cross;
    for (std::int32_t i = 1; i < n; ++i) {
        // The products need deviations from the old means. The means have already moved, so the
        // copies in work are used.
        const double fi = f * work[i];
        for (std::int32_t j = 0; j < i; ++j) *c++ += fi * work[j];
    }
}

// Turns the sums left by YNRACC into correlations and standard deviations, overwriting disp. It
// must run once per set of sums, since a second call would take standard deviations for sums of
// squares.
void YNRTRN(double* means, double* disp, double* cross, std::int32_t n, std::int32_t c, double W, double N,
            double* corr, double sysmis, std::int32_t& status) {
    status = (N - c <= 0.0) ? 1 : 0;
    // Without a constant the moments are taken about zero, so W times the mean products is added
    // back. For the values 2 and 4, disp 2 becomes 2 + 2 * 9 = 20, which is 4 + 16.
    if (c == 0) {
        for (std::int32_t i = 0; i < n; ++i) disp[i] += W * means[i] * means[i];
        for (std::int32_t i = 2; i <= n; ++i)
            for (std::int32_t j = 1; j < i; ++j) cross[packed_nodiag(i, j)] += W * means[i - 1] * means[j - 1];
    }
    for (std::int32_t i = 2; i <= n; ++i)
        for (std::int32_t j = 1; j < i; ++j) {
            const double di = disp[i - 1], dj = disp[j - 1];
            const std::int64_t p = packed_nodiag(i, j);
            // A variable without variation has no correlation and gets sysmis, which YNRFIL later
            // turns into a status.
            corr[p] = (di > 0.0 && dj > 0.0) ? cross[p] / std::sqrt(di * dj) : sysmis;
        }
    const double div = N - c;
    // Comes after the correlations, which still need disp as sums of squares. Too few cases or no
    // variation gives 0.
    for (std::int32_t i = 0; i < n; ++i) disp[i] = (div > 0.0 && disp[i] > 0.0) ? std::sqrt(disp[i] / div) : 0.0;
}

// Builds the full m x m matrix for the variables in usable, whose entries are 1-based positions in
// the input arrays. A missing correlation sets status but is still stored, so the caller must test
// status before sweeping.
void YNRFIL(std::int32_t& status, std::int32_t m, const std::int32_t* usable, const double* means,
            const double* sds, const double* corr, double* omeans, double* osds, double* matrix, double sysmis) {
    status = 0;
    for (std::int32_t a = 1; a <= m; ++a) {
        omeans[a - 1] = means[usable[a - 1] - 1];
        osds[a - 1] = sds[usable[a - 1] - 1];
        for (std::int32_t b = 1; b <= m; ++b) {
            double v = 1.0;
            // The packed triangle holds no diagonal, so a variable paired with itself gets 1.0,
            // also when it is listed twice.
            if (usable[a - 1] != usable[b - 1]) {
                v = corr[packed_nodiag(usable[a - 1], usable[b - 1])];
                if (v == sysmis) status = 1;
            }
            at(matrix, m, a, b) = v;
        }
    }
}

void EXTCSM(std::int32_t, double*, const double* R, std::int32_t nr, const std::int32_t* rows, std::int32_t nc,
            const std::int32_t* cols, std::int32_t, std::int32_t, double* result) {
    for (std::int32_t b = 1; b <= nc; ++b)
        for (std::int32_t a = 1; a <= nr; ++a) {
            const std::int32_t i = rows[a - 1], j = cols[b - 1];
            at(result, nr, a, b) = (i == j) ? 1.0 : R[packed_nodiag(i, j)];
        }
}

// Unlike EXTCSM the source is a full matrix, so the diagonal is read like other elements. The two
// leading dimensions are separate, and result may be a block inside a larger matrix.
void EXTMAT(const double* src, std::int32_t lds, double* result, std::int32_t ldr, std::int32_t nr,
            const std::int32_t* rows, std::int32_t nc, const std::int32_t* cols) {
    for (std::int32_t b = 1; b <= nc; ++b)
        for (std::int32_t a = 1; a <= nr; ++a) at(result, ldr, a, b) = at(src, lds, rows[a - 1], cols[b - 1]);
}

// Inverts the instrument matrix in place, leaving out redundant instruments. They are tried once
// in their given order, so of two dependent ones the earlier enters. Rows and columns with status
// 0 do not belong to the inverse.
void YNRREI(double* Wm, std::int32_t* status, std::int32_t NI, std::int32_t& count, double tol, std::int32_t& ierr) {
    ierr = 0;
    count = 0;
    std::vector<double> first(static_cast<std::size_t>(std::max(NI, 1)));
    // The starting diagonals must be saved before any sweep, since tolerance is the share of this
    // value still left when the variable's turn comes.
    for (std::int32_t k = 1; k <= NI; ++k) first[k - 1] = at(Wm, NI, k, k);
    for (std::int32_t k = 1; k <= NI; ++k) {
        const double d = at(Wm, NI, k, k);
        const double f = first[k - 1];
        status[k - 1] = 0;
        // Written as negated comparisons so that a NaN is refused as well. With correlation 0.8 to
        // an entered variable, 1 - 0.64 = 0.36 of the diagonal is left and is compared with tol.
        if (!(f > 0.0) || !(d / f >= tol)) continue;
        sweep(Wm, NI, k);
        status[k - 1] = 1;
        ++count;
    }
    // Only elements with both row and column swept change sign; the coefficients beside the block
    // already have the right one.
    for (std::int32_t i = 1; i <= NI; ++i)
        for (std::int32_t j = 1; j <= NI; ++j)
            if (status[i - 1] && status[j - 1]) at(Wm, NI, i, j) = -at(Wm, NI, i, j);
}

// D := A B, where ca is both the columns of A and the rows of B. D must not overlap A or B,
// because elements are written while the inputs are still being read.
void YMMUL(const double* A, std::int32_t lda, std::int32_t ra, std::int32_t ca, const double* B, std::int32_t ldb,
           std::int32_t cb, double* D, std::int32_t ldd) {
    for (std::int32_t j = 1; j <= cb; ++j)
        for (std::int32_t i = 1; i <= ra; ++i) {
            double s = 0.0;
            for (std::int32_t l = 1; l <= ca; ++l) s += at(A, lda, i, l) * at(B, ldb, l, j);
            at(D, ldd, i, j) = s;
        }
}

// D := A B', with B stored untransposed as rb rows and ca columns; the index order (j, l) does the
// transposing.
void YMULT2(const double* A, std::int32_t lda, std::int32_t ra, std::int32_t ca, const double* B, std::int32_t ldb,
            std::int32_t rb, double* D, std::int32_t ldd) {
    for (std::int32_t j = 1; j <= rb; ++j)
        for (std::int32_t i = 1; i <= ra; ++i) {
            double s = 0.0;
            for (std::int32_t l = 1; l <= ca; ++l) s += at(A, lda, i, l) * at(B, ldb, j, l);
            at(D, ldd, i, j) = s;
        }
}

void YMULT1(const double* x, std::int32_t n, const double* y, std::int32_t, double& result, std::int32_t) {
    double s = 0.0;
    for (std::int32_t i = 0; i < n; ++i) s += x[i] * y[i];
    result = s;
}

// Variable 1 is the dependent one and is never swept; predictors 2..m are tried once in order.
// Afterwards M(1,1) holds the residual part and column 1 the coefficients of the entered
// predictors. flags[0] is not touched.
void YNRREG(double* M, std::int32_t* flags, std::int32_t m, std::int32_t& count, std::int32_t, double tol, double,
            std::int32_t& status) {
    count = 0;
    status = (m < 2) ? 1 : 0;
    if (m < 2) return;
    std::vector<double> first(static_cast<std::size_t>(m));
    for (std::int32_t j = 1; j <= m; ++j) first[j - 1] = at(M, m, j, j);
    for (std::int32_t j = 2; j <= m; ++j) flags[j - 1] = 0;
    for (std::int32_t j = 2; j <= m; ++j) {
        const double d = at(M, m, j, j);
        const double f = first[j - 1];
        if (!(f > 0.0) || !(d > 0.0) || !(d / f >= tol)) continue;
        // Entering j keeps every entered predictor's tolerance?
        bool ok = true;
        // Entering j can lower the tolerance of predictors already in, so each is checked before
        // the sweep, which is not undone. With correlation 0.8, c = 0.8 and d = 0.36 give inv = 1
        // + 0.64 / 0.36 = 2.778, a tolerance of 0.36.
        for (std::int32_t i = 2; i <= m && ok; ++i) {
            if (!flags[i - 1]) continue;
            const double c = at(M, m, i, j);
            const double inv = -at(M, m, i, i) + c * c / d;  // the inverse's diagonal after entering j
            if (!(inv > 0.0) || !(1.0 / (first[i - 1] * inv) >= tol)) ok = false;
        }
        if (!ok) continue;
        sweep(M, m, j);
        flags[j - 1] = 1;
        ++count;
    }
    for (std::int32_t i = 2; i <= m; ++i)
        for (std::int32_t j = 2; j <= m; ++j)
            if (flags[i - 1] && flags[j - 1]) at(M, m, i, j) = -at(M, m, i, j);
}

void YNRBTB(const double* beta, double* b, const double* sdx, const std::int32_t* flags, std::int32_t k,
            const double* sdy, std::int32_t, double*) {
    // Rescales coefficients to raw units: beta 0.5 with sdy 4 and sdx 2 gives b = 1. Entries not
    // entered are left as they were, so b has to be set beforehand; YNRCON sums over them without
    // looking at flags.
    for (std::int32_t j = 0; j < k; ++j)
        if (flags[j] && sdx[j] != 0.0) b[j] = beta[j] * sdy[0] / sdx[j];
}

double YNRCON(const double* b, const double* meansx, std::int32_t k, const double* meany) {
    double s = meany[0];
    for (std::int32_t j = 0; j < k; ++j) s -= b[j] * meansx[j];
    return s;
}

// M[0] is the unexplained share of the dependent variable's variation. With M[0] = 0.36, N = 12, k
// = c = 1 and sds[0] = 2: total 44, R square 0.64, adjusted 0.64 - 0.36 / 10 = 0.604, regression
// 28.16, residual 15.84.
void YNRSSQ(const double* M, const double* sds, double N, std::int32_t k, std::int32_t c, double* r) {
    const double sst = (N - c) * sds[0] * sds[0];
    const double r2 = 1.0 - M[0];
    const double df = N - k - c;
    // R square can fall below 0 when M[0] exceeds 1; the root is then taken as 0, while r[2] keeps
    // the negative value.
    r[0] = std::sqrt(std::max(r2, 0.0));
    r[1] = df > 0.0 ? r2 - (1.0 - r2) * k / df : r2;
    r[2] = r2;
    r[3] = r2 * sst;
    r[4] = M[0] * sst;
    r[5] = df > 0.0 ? std::sqrt(std::max(r[4], 0.0) / df) : 0.0;
    r[6] = 0.0;
}

void YNRSEB(const double* M, std::int32_t m, const std::int32_t*, const std::int32_t* positions, std::int32_t count,
            const double* sds, double N, std::int32_t k, std::int32_t c, double* se, std::int32_t& status) {
    status = 0;
    const double df = N - k - c;
    for (std::int32_t a = 0; a < count; ++a) {
        const std::int32_t i = positions[a];
        const double sdi = sds[i - 1];
        // The factor N - c cancels between residual variance and predictor variation, leaving df
        // alone. M[0] = 0.36, sds[0] = 2, inverse diagonal 1, df 10 and sdi 1 give 0.144, a
        // standard error of 0.379. The -1 marks a case that cannot be computed.
        const double v = (df > 0.0 && sdi > 0.0) ? M[0] * sds[0] * sds[0] * at(M, m, i, i) / (df * sdi * sdi) : -1.0;
        se[a] = v >= 0.0 ? std::sqrt(v) : 0.0;
        // One bad coefficient sets status, but the others are still computed.
        if (v < 0.0) status = 1;
    }
}

namespace {

// sqrt(s2 / W + sum over entered i, j of mean_i mean_j s2 P_ij / ((N - c) sd_i sd_j)).
double constant_se(const double* M, std::int32_t m, const double* sds, const double* means, const std::int32_t* flags,
                   double s2, double W, double div) {
    // The caller's M must hold the positive inverse, as YNRREG returns it. Predictors that did not
    // enter or have no spread are skipped in both loops, which also avoids a division by 0.
    double q = 0.0;
    for (std::int32_t i = 2; i <= m; ++i) {
        if (!flags[i - 1] || sds[i - 1] == 0.0) continue;
        for (std::int32_t j = 2; j <= m; ++j) {
            if (!flags[j - 1] || sds[j - 1] == 0.0) continue;
            q += means[i - 1] * means[j - 1] * at(M, m, i, j) / (sds[i - 1] * sds[j - 1]);
        }
    }
    const double v = s2 / W + s2 * q / div;
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

}  // namespace

double YNRSEC(const double* M, std::int32_t m, const double* sds, const double* means, const std::int32_t* flags,
              double N, std::int32_t p, const double*, double& se) {
    se = 0.0;
    if (N - p - 1 <= 0.0 || N <= 0.0) return se;
    // sds[0] is not used here, so the result is in the units in which M[0] is given. The fixed 1
    // stands for the constant.
    const double s2 = M[0] * (N - 1.0) / (N - p - 1.0);
    se = constant_se(M, m, sds, means, flags, s2, N, N - 1.0);
    return se;
}

void YNRSEC(const double* M, const std::int32_t* counts, const double* means, const std::int32_t* flags,
            const double* sds, double N, double W, const double*, std::int32_t k, double*, double& se,
            std::int32_t& status) {
    const std::int32_t m = counts[0], c = counts[1];
    se = 0.0;
    status = 0;
    const double df = N - k - c;
    // Each condition guards a divisor used below; on failure se stays 0 and status tells it from a
    // real zero.
    if (df <= 0.0 || W <= 0.0 || N - c <= 0.0) {
        status = 1;
        return;
    }
    const double s2 = M[0] * (N - c) * sds[0] * sds[0] / df;
    se = constant_se(M, m, sds, means, flags, s2, W, N - c);
}

// Statistics of predictor j as if it entered next, read from the matrix without sweeping it. j
// must not be entered yet, and M must be as YNRREG leaves it, with the positive inverse in the
// entered block.
void YNRVNE(std::int32_t m, const double* M, std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
            std::int32_t j, double& bin, double& partial, double& mintol, double& t) {
    const double mjj = at(M, m, j, j);
    const double mj1 = at(M, m, j, 1);
    const double m11 = at(M, m, 1, 1);
    bin = mjj != 0.0 ? mj1 / mjj : 0.0;
    partial = (mjj > 0.0 && m11 > 0.0) ? mj1 / std::sqrt(mjj * m11) : 0.0;
    // Starts from j's own tolerance and takes the lowest that an entered predictor would drop to.
    // Using 1 / v directly relies on starting diagonals of 1, that is, a correlation matrix.
    mintol = mjj;
    for (std::int32_t i = 2; i <= m; ++i) {
        if (!flags[i - 1] || mjj == 0.0) continue;
        const double mij = at(M, m, i, j);
        const double v = at(M, m, i, i) + mij * mij / mjj;
        if (v > 0.0) mintol = std::min(mintol, 1.0 / v);
    }
    // The extra 1 counts j itself as entered. A partial correlation of 0.6 with df 16 gives t =
    // 0.6 * sqrt(16 / 0.64) = 3.
    const double df = N - p - c - 1.0;
    const double q = 1.0 - partial * partial;
    t = (df > 0.0 && q > 0.0) ? partial * std::sqrt(df / q) : 0.0;
}

void YNRVNE(std::int32_t m, const double* M, std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
            std::int32_t j, double& bin, double& partial, double& mintol, double& t, double& sigt) {
    YNRVNE(m, M, p, flags, N, c, j, bin, partial, mintol, t);
    const double df = N - p - c - 1.0;
    // A variable with practically nothing left on its diagonal has no usable t, so its
    // significance is system-missing, as it is without degrees of freedom.
    sigt = (df > 0.0 && at(M, m, j, j) > 1e-28) ? static_cast<double>(SIGT(t, df)) : -1.7976931348623157e308;
}
