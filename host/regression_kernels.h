// Numerical kernels of the regression engine (2SLS and WLS).
//
// Conventions: arrays are passed by their first element and read as the
// routines' 1-based vectors (element i at [i - 1]).  Full matrices are
// column-major with a leading dimension: element (i, j) of a matrix with
// leading dimension ld is at [(j - 1) * ld + i - 1].  A packed lower
// triangle without diagonal holds (i, j), i > j, at (i - 1)(i - 2)/2 + j.
// Kernels print nothing; the ones that can fail return a status.
#pragma once

#include <cstdint>

namespace quav {
// 0-based offset of (i, j), i != j (1-based), in a packed triangle without diagonal.
inline std::int64_t packed_nodiag(std::int64_t i, std::int64_t j) {
    if (i < j) { std::int64_t t = i; i = j; j = t; }
    return (i - 1) * (i - 2) / 2 + j - 1;
}
}  // namespace quav

// One case with weight cw added to the running means, dispersions and
// cross-products (packed without diagonal) of n variables, W being the
// weight total before the case (the caller keeps it).  Nothing for cw = 0.
// work receives the deviations (n elements).
void YNRACC(double* means, double* disp, double* cross, double W, double* work, const double* x,
            std::int32_t n, double cw);
// Turns the accumulators into correlations (packed without diagonal, sysmis
// where a dispersion is not positive) and standard deviations sqrt(disp/(N - c))
// written over disp.  Without a constant term (c = 0) the accumulators are
// first made moments about the origin.  status 1 when N - c <= 0.
void YNRTRN(double* means, double* disp, double* cross, std::int32_t n, std::int32_t c, double W, double N,
            double* corr, double sysmis, std::int32_t& status);
// The m usable variables (usable[] 1-based positions, dependent first):
// their means and sds, and their m x m correlation matrix (unit diagonal).
// status 1 when a needed correlation is sysmis.
void YNRFIL(std::int32_t& status, std::int32_t m, const std::int32_t* usable, const double* means,
            const double* sds, const double* corr, double* omeans, double* osds, double* matrix, double sysmis);
// result(a, b) := R(rows(a), cols(b)) from the packed R, 1.0 where the two
// positions are equal; nr x nc with leading dimension nr.  work, zero, one unused.
void EXTCSM(std::int32_t n, double* work, const double* R, std::int32_t nr, const std::int32_t* rows,
            std::int32_t nc, const std::int32_t* cols, std::int32_t zero, std::int32_t one, double* result);
// result(a, b) := src(rows(a), cols(b)).
void EXTMAT(const double* src, std::int32_t lds, double* result, std::int32_t ldr, std::int32_t nr,
            const std::int32_t* rows, std::int32_t nc, const std::int32_t* cols);
// Gauss-Jordan sweep of the NI x NI matrix Wm, pivots in order; a pivot is
// taken when its current diagonal is at least tol (status(i) 1), else
// skipped (0); count := the pivots taken.  With all taken, Wm holds the
// inverse.  ierr 0.
void YNRREI(double* Wm, std::int32_t* status, std::int32_t NI, std::int32_t& count, double tol, std::int32_t& ierr);
// D := A B (ra x cb).
void YMMUL(const double* A, std::int32_t lda, std::int32_t ra, std::int32_t ca, const double* B, std::int32_t ldb,
           std::int32_t cb, double* D, std::int32_t ldd);
// D := A B' (ra x rb; B is rb x ca).
void YMULT2(const double* A, std::int32_t lda, std::int32_t ra, std::int32_t ca, const double* B, std::int32_t ldb,
            std::int32_t rb, double* D, std::int32_t ldd);
// result := sum x_i y_i.
void YMULT1(const double* x, std::int32_t n, const double* y, std::int32_t n2, double& result, std::int32_t one);
// Forward entry of predictors 2..m of the symmetric m x m matrix M (row and
// column 1 the dependent), each in order when its tolerance (its current
// diagonal over its first) is at least tol and entering it keeps every
// entered predictor's tolerance at least tol.  flags(j) := 1 for an entered
// j (0 otherwise; flags(1) is left alone), count their number.  On return
// M(1,1) = 1 - R^2 (for a correlation matrix), M(j,1) the standardized
// coefficients of the entered j, the entered block the inverse of their
// matrix, and for j not entered M(j,j) its residual diagonal and M(j,1) its
// partial covariance with the dependent.  status 1 when m < 2.
void YNRREG(double* M, std::int32_t* flags, std::int32_t m, std::int32_t& count, std::int32_t c, double tol,
            double N, std::int32_t& status);
// b_j := beta_j sdy(1) / sdx_j for flagged j (arrays over the k predictors).
void YNRBTB(const double* beta, double* b, const double* sdx, const std::int32_t* flags, std::int32_t k,
            const double* sdy, std::int32_t one, double* scratch);
// meany(1) - sum b_j meansx_j.
double YNRCON(const double* b, const double* meansx, std::int32_t k, const double* meany);
// The summary of a weighted regression (WLS): r[0..6] = R, adjusted R^2,
// R^2, regression SS, residual SS, standard error, 0 (see the contract).
void YNRSSQ(const double* M, const double* sds, double N, std::int32_t k, std::int32_t c, double* r);
// Standard errors of the entered predictors (WLS): positions[0..count-1]
// are 1-based rows of M (2..m), sds over the m variables (y first).
void YNRSEB(const double* M, std::int32_t m, const std::int32_t* flags, const std::int32_t* positions,
            std::int32_t count, const double* sds, double N, std::int32_t k, std::int32_t c, double* se,
            std::int32_t& status);
// Standard error of the constant, 2SLS form: M(1,1) holds RSS/(N - 1) (put
// there by the caller), sds and means over the m variables (y first), flags
// the entry flags over 1..m (flags(1) ignored), p the entered count.
double YNRSEC(const double* M, std::int32_t m, const double* sds, const double* means, const std::int32_t* flags,
              double N, std::int32_t p, const double* b, double& se);
// The WLS form: sigma^2 = M(1,1) (N - c) sd_y^2 / (N - k - c) and W the
// weight total; counts = {m, c}.
void YNRSEC(const double* M, const std::int32_t* counts, const double* means, const std::int32_t* flags,
            const double* sds, double N, double W, const double* b, std::int32_t k, double* work, double& se,
            std::int32_t& status);
// A predictor j (1-based row of M) that did not enter: Beta In, partial
// correlation, minimum tolerance and t (2SLS form), and Sig T (WLS form;
// sysmis when the degrees of freedom or M(j,j) do not allow it).
void YNRVNE(std::int32_t m, const double* M, std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
            std::int32_t j, double& bin, double& partial, double& mintol, double& t);
void YNRVNE(std::int32_t m, const double* M, std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
            std::int32_t j, double& bin, double& partial, double& mintol, double& t, double& sigt);
