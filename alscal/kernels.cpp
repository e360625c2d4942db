// ALSCAL numerical kernels.
#include "alscal/kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

using als::Int4;
using als::Int4In;
using als::Real4;
using als::Real4In;

namespace {
// Indices count from 1 and storage is column-major with leading dimension L. The offset is formed
// in 64 bits so that large matrices do not overflow it.
inline float& el(const Real4& A, std::int32_t L, std::int32_t i, std::int32_t j) {
    return A[(i - 1) + static_cast<std::int64_t>(L) * (j - 1)];
}
inline float elc(const Real4In& A, std::int32_t L, std::int32_t i, std::int32_t j) {
    return A[(i - 1) + static_cast<std::int64_t>(L) * (j - 1)];
}
}  // namespace

// Replaces A by its eigenvectors in columns and fills values, largest first. Orders 1 and 2 are
// solved directly and keep the sign of a value. From order 3 on, columns are rotated until
// mutually orthogonal and the values are their lengths, hence not negative.
void ALSEIGEN(Real4 A, Real4 values, std::int32_t n, std::int32_t L) {
    if (n < 1) return;
    if (n == 1) {
        values[0] = el(A, L, 1, 1);
        el(A, L, 1, 1) = 1.0f;
        return;
    }
    if (n == 2) {
        const double a = el(A, L, 1, 1), b = el(A, L, 1, 2), c = el(A, L, 2, 1), d = el(A, L, 2, 2);
        const double s = a + d;
        // sqrt((a - d)^2 + 4bc): the same as sqrt(s^2 - 4(ad - cb)) without
        // the cancellation, and never negative for a symmetric matrix.
        const double r = std::sqrt(std::max(0.0, (a - d) * (a - d) + 4.0 * b * c));
        // For a = d = 2 and b = c = 1, s is 4 and r is 2, giving 3 and 1. The vectors (b, l - a)
        // become (1, 1) and (1, -1), each divided by the square root of 2.
        const double l1 = (s + r) * 0.5, l2 = s - l1;
        const double w1 = (a - l1) * (a - l1) + b * b, w2 = (a - l2) * (a - l2) + b * b;
        // With b equal to 0 the formula can yield a zero vector, so a diagonal matrix takes the
        // branches below: unit axes, with the larger diagonal element first.
        if (w1 > 0 && w2 > 0 && b != 0.0) {
            const double q1 = std::sqrt(w1), q2 = std::sqrt(w2);
            el(A, L, 1, 1) = static_cast<float>(b / q1);
            el(A, L, 2, 1) = static_cast<float>((l1 - a) / q1);
            el(A, L, 1, 2) = static_cast<float>(b / q2);
            el(A, L, 2, 2) = static_cast<float>((l2 - a) / q2);
            values[0] = static_cast<float>(l1);
            values[1] = static_cast<float>(l2);
        } else if (a >= d) {
            values[0] = static_cast<float>(a);
            values[1] = static_cast<float>(d);
            el(A, L, 1, 1) = 1.0f; el(A, L, 2, 1) = 0.0f; el(A, L, 1, 2) = 0.0f; el(A, L, 2, 2) = 1.0f;
        } else {
            values[0] = static_cast<float>(d);
            values[1] = static_cast<float>(a);
            el(A, L, 1, 1) = 0.0f; el(A, L, 2, 1) = 1.0f; el(A, L, 1, 2) = 1.0f; el(A, L, 2, 2) = 0.0f;
        }
        return;
    }
    double T = 0.0;
    for (std::int32_t j = 1; j <= n; ++j)
        for (std::int32_t i = 1; i <= n; ++i) T += static_cast<double>(el(A, L, i, j)) * el(A, L, i, j);
    if (!(T > 0.0) || !std::isfinite(T)) {
        // A zero matrix (or one holding no number): zero columns and values.
        for (std::int32_t j = 1; j <= n; ++j) {
            values[j - 1] = 0.0f;
            for (std::int32_t i = 1; i <= n; ++i) el(A, L, i, j) = 0.0f;
        }
        return;
    }
    // Both limits scale with the matrix: tol1 bounds a product of two columns, tol2 a column
    // length. For n = 3 and T = 9 they are 3e-6 and 1e-6.
    const double tol1 = 1e-6 * T / n, tol2 = 1e-6 * std::sqrt(T / (static_cast<double>(n) * n));
    const std::int64_t pairs = static_cast<std::int64_t>(n) * (n - 1) / 2;
    // Counts down the pairs that needed no rotation and is reset by each rotation, so the loop
    // ends once a full round of pairs has passed untouched.
    std::int64_t counter = pairs;
    // The rotations converge in a few dozen sweeps; the cap only guards
    // against a loop that floating point keeps from settling.
    const std::int64_t max_visits = pairs * 200;
    std::int64_t visits = 0;
    bool done = false;
    while (!done && visits < max_visits) {
        for (std::int32_t i = 1; i < n && !done; ++i) {
            for (std::int32_t j = i + 1; j <= n && !done; ++j) {
                ++visits;
                // P is the inner product of columns i and j, and Q the difference of their squared
                // lengths, written as a product to limit cancellation.
                double P = 0.0, Q = 0.0;
                for (std::int32_t k = 1; k <= n; ++k) {
                    const double x = el(A, L, k, i), y = el(A, L, k, j);
                    P += x * y;
                    Q += (x + y) * (x - y);
                }
                // Orthogonality alone is not enough: a pair with the shorter column first is still
                // rotated, which is what sorts the values. Passing this point also means that X
                // and Y below are not both zero, so neither quotient becomes 0/0.
                if (std::fabs(2.0 * P) < tol1 && Q >= 0.0) {
                    if (--counter == 0) done = true;
                    continue;
                }
                // Sine and cosine of the doubled angle come from the ratio of 2P to Q. Dividing
                // the smaller magnitude by the larger keeps t at 1 or less, so its square cannot
                // overflow.
                const double X = std::fabs(2.0 * P), Y = std::fabs(Q);
                double sin2, cos2;
                if (X > Y) {
                    const double t = Y / X;
                    sin2 = 1.0 / std::sqrt(1.0 + t * t);
                    cos2 = sin2 * t;
                } else {
                    const double t = X / Y;
                    cos2 = 1.0 / std::sqrt(1.0 + t * t);
                    sin2 = cos2 * t;
                }
                float c = static_cast<float>(std::sqrt((1.0 + cos2) / 2.0));
                float s = static_cast<float>(sin2 / (2.0 * c));
                // Exchanging c and s moves the longer column to position i. With P = 0 and Q = -3,
                // c = 1 and s = 0 become 0 and 1, so column i receives the old j and column j the
                // negated old i.
                if (Q < 0.0) std::swap(c, s);
                if (P < 0.0) s = -s;
                for (std::int32_t k = 1; k <= n; ++k) {
                    const float x = el(A, L, k, i), y = el(A, L, k, j);
                    el(A, L, k, i) = c * x + s * y;
                    el(A, L, k, j) = c * y - s * x;
                }
                counter = pairs;
            }
        }
    }
    for (std::int32_t j = 1; j <= n; ++j) {
        double s = 0.0;
        for (std::int32_t k = 1; k <= n; ++k) s += static_cast<double>(el(A, L, k, j)) * el(A, L, k, j);
        // A column no longer than tol2 is taken as rank deficiency and cleared, vector included.
        // The normalisation below skips it, which avoids dividing by zero.
        values[j - 1] = static_cast<float>(std::sqrt(s));
        if (values[j - 1] <= tol2) {
            values[j - 1] = 0.0f;
            for (std::int32_t k = 1; k <= n; ++k) el(A, L, k, j) = 0.0f;
        }
    }
    for (std::int32_t j = 1; j <= n; ++j)
        if (values[j - 1] != 0.0f)
            for (std::int32_t k = 1; k <= n; ++k) el(A, L, k, j) /= values[j - 1];
}

// Inverts A in place and returns false when a pivot is 1e-20 or smaller in magnitude. L must be at
// least n. Orders 1 and 2 leave A untouched on failure; from order 3 on it is by then packed and
// partly reduced, so the caller cannot use it.
bool ALSINVRT(Real4 A, std::int32_t n, std::int32_t L) {
    if (n < 1) return true;
    if (n == 1) {
        if (std::fabs(A[0]) <= 1e-20f) return false;
        A[0] = 1.0f / A[0];
        return true;
    }
    if (n == 2) {
        const float a = el(A, L, 1, 1), d = el(A, L, 2, 2);
        const float det = a * d - el(A, L, 2, 1) * el(A, L, 1, 2);
        // The negated test also rejects a determinant that is NaN.
        if (!(std::fabs(det) > 1e-20f)) return false;
        const float r = 1.0f / det;
        el(A, L, 1, 1) = r * d;
        el(A, L, 2, 2) = r * a;
        el(A, L, 1, 2) = -r * el(A, L, 1, 2);
        el(A, L, 2, 1) = -r * el(A, L, 2, 1);
        return true;
    }
    if (n > 30) return false;
    // Pack to leading dimension n.
    for (std::int32_t j = 2; j <= n; ++j)
        for (std::int32_t i = 1; i <= n; ++i) el(A, n, i, j) = el(A, L, i, j);
    // Entry 0 is unused, so 31 places serve orders up to 30, the limit checked above.
    std::int32_t prow[31], pcol[31];
    for (std::int32_t k = 1; k <= n; ++k) {
        // Full pivoting: the largest magnitude in the remaining block, rows and columns k to n,
        // becomes the pivot, and its position is recorded for the back pass.
        float big = el(A, n, k, k);
        prow[k] = pcol[k] = k;
        for (std::int32_t j = k; j <= n; ++j)
            for (std::int32_t i = k; i <= n; ++i)
                if (std::fabs(el(A, n, i, j)) > std::fabs(big)) {
                    big = el(A, n, i, j);
                    prow[k] = i;
                    pcol[k] = j;
                }
        // An interchange negates one of the two rows or columns. The back pass puts the matching
        // sign in again, so both places must be changed together.
        if (prow[k] > k) {
            const std::int32_t r = prow[k];
            for (std::int32_t c = 1; c <= n; ++c) {
                const float h = -el(A, n, k, c);
                el(A, n, k, c) = el(A, n, r, c);
                el(A, n, r, c) = h;
            }
        }
        if (pcol[k] > k) {
            const std::int32_t q = pcol[k];
            for (std::int32_t i = 1; i <= n; ++i) {
                const float h = -el(A, n, i, k);
                el(A, n, i, k) = el(A, n, i, q);
                el(A, n, i, q) = h;
            }
        }
        if (!(std::fabs(big) > 1e-20f)) return false;
        // The order matters: column k is divided by the negated pivot first, the update then
        // combines it with the still undivided row k, and only afterwards are row k and the pivot
        // cell replaced.
        for (std::int32_t i = 1; i <= n; ++i)
            if (i != k) el(A, n, i, k) /= -big;
        for (std::int32_t i = 1; i <= n; ++i) {
            if (i == k) continue;
            for (std::int32_t j = 1; j <= n; ++j)
                if (j != k) el(A, n, i, j) = el(A, n, i, k) * el(A, n, k, j) + el(A, n, i, j);
        }
        for (std::int32_t j = 1; j <= n; ++j)
            if (j != k) el(A, n, k, j) /= big;
        el(A, n, k, k) = 1.0f / big;
    }
    // The interchanges are undone last to first. A row exchange of the matrix is a column exchange
    // of its inverse and the reverse, so prow drives columns here and pcol rows. Step n had
    // nothing left to exchange.
    for (std::int32_t k = n - 1; k >= 1; --k) {
        if (prow[k] > k) {
            const std::int32_t r = prow[k];
            for (std::int32_t j = 1; j <= n; ++j) {
                const float h = el(A, n, j, k);
                el(A, n, j, k) = -el(A, n, j, r);
                el(A, n, j, r) = h;
            }
        }
        if (pcol[k] > k) {
            const std::int32_t q = pcol[k];
            for (std::int32_t j = 1; j <= n; ++j) {
                const float h = el(A, n, k, j);
                el(A, n, k, j) = -el(A, n, q, j);
                el(A, n, q, j) = h;
            }
        }
    }
    // Unpack to leading dimension L.
    for (std::int32_t j = n; j >= 2; --j)
        for (std::int32_t i = n; i >= 1; --i) el(A, L, i, j) = el(A, n, i, j);
    return true;
}

// Finds m eigenvectors of the n by n matrix P by repeated multiplication of a block X, with the
// values in e. H is m by m with leading dimension L and serves in turn as projected matrix,
// eigenvectors, Gram matrix and inverse factor. Y and Z are work blocks of n by m.
void ALSEIGIT(Real4In P, Real4 X, Real4 Y, std::int32_t n, std::int32_t m, Real4 H, Real4 Z, Real4 e,
              std::int32_t start, std::int32_t L) {
    // Unless start is 1 the contents of X are the starting block, so a caller can continue from
    // earlier vectors.
    if (start == 1) {
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) el(X, n, i, j) = i == j ? 1.0f : 0.0f;
    }
    for (int cycle = 1; cycle <= 30; ++cycle) {
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) {
                double s = 0.0;
                for (std::int32_t k = 1; k <= n; ++k) s += static_cast<double>(elc(P, n, i, k)) * el(X, n, k, j);
                el(Y, n, i, j) = static_cast<float>(s);
            }
        // Projects P onto the current block, H = X'PX. ALSEIGEN then turns H into the rotation
        // that separates the directions, and its values go to e.
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t k = 1; k <= m; ++k) {
                double s = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) s += static_cast<double>(el(X, n, i, j)) * el(Y, n, i, k);
                el(H, L, j, k) = static_cast<float>(s);
            }
        ALSEIGEN(H, e, m, L);
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) {
                double s = 0.0;
                for (std::int32_t k = 1; k <= m; ++k) s += static_cast<double>(el(Y, n, i, k)) * el(H, L, k, j);
                el(Z, n, i, j) = static_cast<float>(s);
            }
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t k = 1; k <= m; ++k) {
                double s = 0.0;
                for (std::int32_t i = 1; i <= n; ++i) s += static_cast<double>(el(Z, n, i, j)) * el(Z, n, i, k);
                el(H, L, j, k) = static_cast<float>(s);
            }
        // Cholesky factor H = U'U in the upper triangle.
        // A pivot that is not positive (a block of rank below m) ends the
        // factorisation; the columns from there on are set to zero, so that
        // the matching vectors of the new block are zero rather than made of
        // the unreduced Gram entries.
        for (std::int32_t k = 1; k <= m; ++k) {
            if (!(el(H, L, k, k) > 0.0f)) {
                for (std::int32_t c = k; c <= m; ++c)
                    for (std::int32_t r = 1; r <= c; ++r) el(H, L, r, c) = 0.0f;
                break;
            }
            // The Gram matrix with rows (4, 2) and (2, 5) gives U with rows (2, 1) and (0, 2).
            // Only the upper triangle is reduced; the lower one keeps old entries and must not be
            // read afterwards.
            el(H, L, k, k) = std::sqrt(el(H, L, k, k));
            for (std::int32_t i = k + 1; i <= m; ++i) {
                el(H, L, k, i) /= el(H, L, k, k);
                for (std::int32_t j = k + 1; j <= i; ++j) el(H, L, j, i) -= el(H, L, k, i) * el(H, L, k, j);
            }
        }
        // Inverse of U, column by column.
        for (std::int32_t k = 1; k <= m; ++k) {
            // A zero pivot stays zero, and the factor in front of -s then clears its column. For
            // the example above the inverse has rows (0.5, -0.25) and (0, 0.5).
            if (el(H, L, k, k) != 0.0f) el(H, L, k, k) = 1.0f / el(H, L, k, k);
            // i has to ascend: the sum for row i needs the entries of column k from row i down,
            // still holding U, and those above are no longer needed.
            for (std::int32_t i = 1; i < k; ++i) {
                double s = 0.0;
                for (std::int32_t j = i; j < k; ++j) s += static_cast<double>(el(H, L, i, j)) * el(H, L, j, k);
                el(H, L, i, k) = static_cast<float>(el(H, L, k, k) * -s);
            }
        }
        // The product with the inverse factor is written into Z, so its input is first saved in Y.
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) el(Y, n, i, j) = el(Z, n, i, j);
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) {
                double s = 0.0;
                for (std::int32_t k = 1; k <= j; ++k) s += static_cast<double>(el(Y, n, i, k)) * el(H, L, k, j);
                el(Z, n, i, j) = static_cast<float>(s);
            }
        bool converged = true;
        for (std::int32_t j = 1; j < m && converged; ++j)
            for (std::int32_t i = 1; i <= n; ++i)
                if (!(std::fabs(el(Z, n, i, j) - el(X, n, i, j)) <= 1.0e-5f)) {
                    converged = false;
                    break;
                }
        for (std::int32_t j = 1; j <= m; ++j)
            for (std::int32_t i = 1; i <= n; ++i) el(X, n, i, j) = el(Z, n, i, j);
        if (converged) return;
    }
}

// Returns the real root of x^3 + a*x^2 + b*x + e at which the quartic having this cubic as
// derivative is smallest. Substituting x = y - a/3 removes the square term and leaves y^3 + p*y +
// q. A discriminant that is not finite yields 0.
float ALSCUBIC(float a, float b, float e) {
    const float third = 1.0f / 3.0f, ninth27 = 1.0f / 27.0f;
    const float p = (3.0f * b - a * a) * third;
    const float q = a * (2.0f * a * a - 9.0f * b) * ninth27 + e;
    const float D = q * q / 4.0f + static_cast<float>(std::pow(static_cast<double>(p), 3.0)) * ninth27;
    if (!std::isfinite(D)) return 0.0f;
    if (D >= 0.0f) {
        // One distinct minimum, found from two cube roots. For a = b = 0 and e = -8, q is -8 and D
        // is 16, so u3 = 8, v3 = 0 and the root is 2.
        const double u3 = -q / 2.0 + std::sqrt(static_cast<double>(D));
        const double u = std::cbrt(u3);
        const double v3 = -(u3 + q);
        const double v = std::cbrt(v3);
        return static_cast<float>(u - a / 3.0 + v);
    }
    // D below zero forces p below zero, so the square roots are real. The clamp catches a quotient
    // that rounding has pushed just past 1 in magnitude, where acos would give NaN.
    const double arg = -q / (2.0 * std::sqrt(-static_cast<double>(p) * p * p / 27.0));
    const double phi = std::acos(std::clamp(arg, -1.0, 1.0)) / 3.0;
    const double mm = 2.0 * std::sqrt(-p / 3.0);
    const double c1 = std::cos(phi), c2 = std::cos(phi + 4.1887903), c3 = std::cos(phi + 2.0943952);
    const double xs = mm * std::min({c1, c2, c3}) - a / 3.0;
    const double xl = mm * std::max({c1, c2, c3}) - a / 3.0;
    // The middle of three roots is a local maximum, so only the outer two compete. x^3 - 7x + 6
    // has roots -3, 1 and 2; Q is -29.25 at -3 and 2 at 2, so -3 is returned. A tie goes to the
    // smaller root.
    auto Q = [&](double x) { return (((x / 4.0 + a / 3.0) * x + b / 2.0) * x + e) * x; };
    return static_cast<float>(Q(xs) > Q(xl) ? xl : xs);
}

// Shell sort into ascending order with the gap halved each round, 2 and then 1 for n = 5.
// companion undergoes the same exchanges and so stays paired with its key. Equal keys may change
// their relative order.
void ALSSORT(Real4 keys, Int4 companion, std::int32_t n) {
    std::int32_t gap = n;
    for (;;) {
        gap /= 2;
        if (gap == 0) return;
        for (std::int32_t s = 1; s <= n - gap; ++s) {
            for (std::int32_t j = s; j >= 1 && keys[j + gap - 1] - keys[j - 1] < 0.0f; j -= gap) {
                std::swap(keys[j - 1], keys[j + gap - 1]);
                std::swap(companion[j - 1], companion[j + gap - 1]);
            }
        }
    }
}

// Records runs of equal neighbours as pairs of start and length, so the values must already be
// sorted. The values 1, 3, 3, 3, 5 add the pair (2, 3). next is the 1-based free place and moves
// on by 2 per pair; after a false return the pairs stored earlier remain.
bool ALSTIES(Real4In values, Int4 table, std::int32_t capacity, std::int32_t& next, std::int32_t n) {
    std::int32_t t = 1;
    while (t <= n) {
        const std::int32_t s = t;
        while (t <= n && values[t - 1] == values[s - 1]) ++t;
        const std::int32_t len = t - s;
        if (len > 1) {
            if (next >= capacity - 1) return false;
            table[next - 1] = s;
            table[next] = len;
            next += 2;
        }
    }
    return true;
}

// Replaces values by the closest non-decreasing sequence in the sequence given by order, whose
// entries are 1-based positions. out is work space of count elements and must not overlap values.
void ALSMONOT(Real4 values, Real4 out, Int4In order, std::int32_t count) {
    for (std::int32_t t = 1; t <= count; ++t) out[t - 1] = values[order[t - 1] - 1];
    for (std::int32_t t = 2; t <= count; ++t) {
        if (!(out[t - 1] < out[t - 2])) continue;
        // Each drop is averaged backwards until the element before is no larger than the mean. For
        // 1, 3, 2 the 2 joins the 3 at 2.5 and stops at 1, giving 1, 2.5, 2.5. Earlier blocks hold
        // equal elements, so a block is absorbed whole.
        double sum = out[t - 1], cnt = 1.0;
        std::int32_t first = t;
        while (first > 1) {
            const double mean = sum / cnt;
            if (!(out[first - 2] > mean)) break;
            sum += out[first - 2];
            cnt += 1.0;
            --first;
        }
        const float mean = static_cast<float>(sum / cnt);
        for (std::int32_t r = first; r <= t; ++r) out[r - 1] = mean;
    }
    for (std::int32_t t = 1; t <= count; ++t) values[order[t - 1] - 1] = out[t - 1];
}

// Fits a polynomial of degree p by least squares, leaving out rows whose x equals marker. g needs
// five places, indexed by power. p must not exceed 4, since M has five rows and pw stops at power
// 8.
bool ALSPOLYF(Real4In x, Real4In y, std::int32_t count, std::int32_t p, bool intercept, float marker,
              double* g) {
    // lo is the lowest power fitted and k the number of unknowns. For p = 2 without intercept they
    // are 1 and 2, and the matrix holds the sums of powers 2, 3, 3 and 4. Column k of M is the
    // right-hand side.
    const std::int32_t lo = intercept ? 0 : 1;
    const std::int32_t k = p - lo + 1;
    double M[5][6] = {};
    for (std::int32_t c = 0; c < count; ++c) {
        if (x[c] == marker) continue;
        double pw[9];
        pw[0] = 1.0;
        for (int q = 1; q <= 8; ++q) pw[q] = pw[q - 1] * x[c];
        for (std::int32_t s = 0; s < k; ++s) {
            M[s][k] += y[c] * pw[s + lo];
            for (std::int32_t t = 0; t < k; ++t) M[s][t] += pw[s + t + 2 * lo];
        }
    }
    // Clearing g before the tests means that a false return leaves zero coefficients.
    for (int q = 0; q <= 4; ++q) g[q] = 0.0;
    // The normal equations are solved in 64 bits after scaling them to a unit
    // diagonal: the powers of the data span many orders of magnitude, which a
    // 32-bit inverse cannot resolve.  A pivot of the scaled system at or
    // below 1e-12 means the design is singular (too few distinct values).
    double scale[5];
    for (std::int32_t s = 0; s < k; ++s) {
        // A diagonal element is a sum of even powers, so it is zero when no row was used or,
        // without an intercept, when the x values used are all zero.
        if (!(M[s][s] > 0.0)) return false;
        scale[s] = 1.0 / std::sqrt(M[s][s]);
    }
    for (std::int32_t s = 0; s < k; ++s) {
        for (std::int32_t t = 0; t < k; ++t) M[s][t] *= scale[s] * scale[t];
        M[s][k] *= scale[s];
    }
    // Eliminates above and below the pivot, leaving a diagonal system. Row exchanges carry the
    // right-hand side along and do not reorder the unknowns, so row s still belongs to power s +
    // lo.
    for (std::int32_t c = 0; c < k; ++c) {
        std::int32_t piv = c;
        for (std::int32_t r = c + 1; r < k; ++r)
            if (std::fabs(M[r][c]) > std::fabs(M[piv][c])) piv = r;
        if (!(std::fabs(M[piv][c]) > 1e-12)) return false;
        for (std::int32_t t = 0; t <= k; ++t) std::swap(M[c][t], M[piv][t]);
        for (std::int32_t r = 0; r < k; ++r) {
            if (r == c) continue;
            const double f = M[r][c] / M[c][c];
            for (std::int32_t t = c; t <= k; ++t) M[r][t] -= f * M[c][t];
        }
    }
    // The unknowns were solved in scaled form; multiplying by scale[s] returns them to the units
    // of the data.
    for (std::int32_t s = 0; s < k; ++s) g[s + lo] = M[s][k] / M[s][s] * scale[s];
    return true;
}
