// Cholesky factorisation and inverse in the manner of LINPACK dpofa/dpodi.
#include "host/linpack.h"

#include <cmath>
#include <cstddef>

namespace {

// Element (i, j), 1-based, of a column-major matrix.
inline double& at(double* a, std::int32_t lda, std::int32_t i, std::int32_t j) {
    // The column offset is formed in ptrdiff_t, so a large matrix does not overflow 32-bit
    // arithmetic.
    return a[static_cast<std::ptrdiff_t>(j - 1) * lda + (i - 1)];
}

}  // namespace

// Works column by column, each using only the finished columns to its left. For a11 = 4, a12 = 2,
// a22 = 5 it stores 2, 1 and 2.
void YPOFA(double* a, std::int32_t lda, std::int32_t n, std::int32_t& info) {
    for (std::int32_t j = 1; j <= n; ++j) {
        // Holds the order in work, so the early return below reports it without further steps.
        info = j;
        double s = 0.0;
        for (std::int32_t k = 1; k <= j - 1; ++k) {
            double t = at(a, lda, k, j);
            for (std::int32_t i = 1; i <= k - 1; ++i) t -= at(a, lda, i, k) * at(a, lda, i, j);
            t /= at(a, lda, k, k);
            at(a, lda, k, j) = t;
            s += t * t;
        }
        s = at(a, lda, j, j) - s;
        // Written as a negation so that a NaN stops the factorisation too.
        if (!(s > 0.0)) return;
        at(a, lda, j, j) = std::sqrt(s);
    }
    info = 0;
}

void YPODI(double* a, std::int32_t lda, std::int32_t n, double det[2], std::int32_t job) {
    if (job / 10 != 0) {
        det[0] = 1.0;
        det[1] = 0.0;
        constexpr double s = 10.0;
        for (std::int32_t i = 1; i <= n; ++i) {
            // The determinant of R'R is the product of the squared diagonal elements. Diagonals 2
            // and 2 give 16, kept as 1.6 and exponent 1.
            const double d = at(a, lda, i, i);
            det[0] *= d * d;
            // A zero could never be scaled up to 1, and the next loop would not end.
            if (det[0] == 0.0) break;
            while (det[0] < 1.0) {
                det[0] *= s;
                det[1] -= 1.0;
            }
            while (det[0] >= s) {
                det[0] /= s;
                det[1] += 1.0;
            }
        }
    }
    if (job % 10 == 0) return;

    // The inverse of R, in place.
    for (std::int32_t k = 1; k <= n; ++k) {
        // Overwrites the diagonal of R, so the determinant has to be taken before this point.
        at(a, lda, k, k) = 1.0 / at(a, lda, k, k);
        const double t = -at(a, lda, k, k);
        for (std::int32_t i = 1; i <= k - 1; ++i) at(a, lda, i, k) *= t;
        for (std::int32_t j = k + 1; j <= n; ++j) {
            // The element of R is saved and its cell cleared, because the same cell now gathers
            // the sum for the inverse.
            const double u = at(a, lda, k, j);
            at(a, lda, k, j) = 0.0;
            for (std::int32_t i = 1; i <= k; ++i) at(a, lda, i, j) += u * at(a, lda, i, k);
        }
    }
    // inverse(R) times its transpose.
    for (std::int32_t j = 1; j <= n; ++j) {
        // Column j is added to the columns on its left while it still holds inverse(R), and is
        // scaled by its own diagonal only afterwards.
        for (std::int32_t k = 1; k <= j - 1; ++k) {
            const double t = at(a, lda, k, j);
            for (std::int32_t i = 1; i <= k; ++i) at(a, lda, i, k) += t * at(a, lda, i, j);
        }
        const double t = at(a, lda, j, j);
        for (std::int32_t i = 1; i <= j; ++i) at(a, lda, i, j) *= t;
    }
}
