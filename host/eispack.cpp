/*
 * Dense kernels that work in place on the caller's column-major arrays and keep no state between
 * calls. For the problem a x = lambda b x the order is REDUC, TRED2D, TQLREX, REBAK: REDUC leaves
 * the reduced matrix in a's lower triangle, which is the part TRED2D reads, TQLREX turns the
 * resulting d, e and z into eigenpairs, and REBAK needs b and dl just as REDUC left them. REDUCC
 * and DSLINV form a second pair, sharing the factor in a and d, where a zero in d marks a dropped
 * index. DSSWP stands alone.
 */
#include "host/eispack.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Element (i, j), 1-based, of a column-major matrix of leading dimension ld.
inline double& at(double* a, std::int32_t ld, std::int32_t i, std::int32_t j) {
    // Widening before the multiplication keeps the offset in 64 bits: with ld = 50000, column
    // 50001 starts at 2500000000, beyond the 32-bit range.
    return a[static_cast<std::int64_t>(j - 1) * ld + (i - 1)];
}
inline double at(const double* a, std::int32_t ld, std::int32_t i, std::int32_t j) {
    return a[static_cast<std::int64_t>(j - 1) * ld + (i - 1)];
}

}  // namespace

void DSSWP(double* a, std::int32_t p, std::int32_t v, float sign, Workspace&) {
    // A pivot index outside 1..p is ignored without any signal to the caller, as is a pivot of
    // exactly zero.
    if (v < 1 || v > p) return;
    const double d = at(a, p, v, v);
    if (d == 0.0) return;
    // Column v of the symmetric matrix, read from the lower triangle.
    std::vector<double> c(static_cast<std::size_t>(p) + 1);
    // The copy is needed because every update below uses the old column, while the last loop
    // overwrites it. c[0] is a spare so that the indices stay 1-based.
    for (std::int32_t i = 1; i <= p; ++i) c[i] = i >= v ? at(a, p, i, v) : at(a, p, v, i);
    // For the matrix (4 2; 2 3), v = 1 and sign = 1: d = 4, so a(2, 2) = 3 - 2 * 2 / 4 = 2, a(2,
    // 1) = 0.5 and a(1, 1) = -0.25. A second sweep with sign -1 gives 2 + 1 = 3, 2 and 4 again.
    for (std::int32_t j = 1; j <= p; ++j) {
        if (j == v) continue;
        for (std::int32_t i = j; i <= p; ++i) {
            if (i == v) continue;
            at(a, p, i, j) -= c[i] * c[j] / d;
        }
    }
    const double s = static_cast<double>(sign);
    for (std::int32_t i = 1; i <= p; ++i) {
        if (i == v) continue;
        double& e = i > v ? at(a, p, i, v) : at(a, p, v, i);
        e = s * c[i] / d;
    }
    at(a, p, v, v) = -1.0 / d;
}

void REDUC(std::int32_t nm, std::int32_t n, double* a, double* b, double* dl, std::int32_t& ierr, Workspace&) {
    ierr = 0;
    // Cholesky factor of b: L's strict lower part into b's strict lower
    // triangle, its diagonal into dl.
    double y = 0.0;
    // Row i of b's upper triangle yields column i of L. The diagonal j = i comes first, so y holds
    // the pivot that divides the rest of the row. For b = (4 2; 2 5): dl(1) = 2, L(2, 1) = 2 / 2 =
    // 1, dl(2) = sqrt(5 - 1) = 2.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            double x = at(b, nm, i, j);
            for (std::int32_t k = 1; k < i; ++k) x -= at(b, nm, i, k) * at(b, nm, j, k);
            if (j == i) {
                // Written as a negation so that a NaN fails too. At this point a is still
                // untouched, but b's strict lower triangle and dl may be partly overwritten.
                if (!(x > 0.0)) {
                    ierr = 7 * n + 1;
                    return;
                }
                y = std::sqrt(x);
                dl[i - 1] = y;
            } else {
                at(b, nm, j, i) = x / y;
            }
        }
    }
    // The transpose of the upper triangle of inv(L) a into a's lower triangle.
    for (std::int32_t i = 1; i <= n; ++i) {
        y = dl[i - 1];
        for (std::int32_t j = i; j <= n; ++j) {
            double x = at(a, nm, i, j);
            // The a(j, k) with k < i are results of earlier passes, already stored in the lower
            // triangle; the original values are read from the upper one, so the two do not
            // collide.
            for (std::int32_t k = 1; k < i; ++k) x -= at(b, nm, i, k) * at(a, nm, j, k);
            at(a, nm, j, i) = x / y;
        }
    }
    // Pre-multiplied by inv(L), in place.
    for (std::int32_t j = 1; j <= n; ++j) {
        for (std::int32_t i = j; i <= n; ++i) {
            double x = at(a, nm, i, j);
            // Both sums need finished elements, hence increasing j and i. Rows j to i - 1 come
            // from this column; rows above j are taken by symmetry from row j of the earlier
            // columns.
            for (std::int32_t k = j; k < i; ++k) x -= at(a, nm, k, j) * at(b, nm, i, k);
            for (std::int32_t k = 1; k < j; ++k) x -= at(a, nm, j, k) * at(b, nm, i, k);
            at(a, nm, i, j) = x / dl[i - 1];
        }
    }
}

void TRED2D(std::int32_t nm, std::int32_t n, double* a, double* dv, double* ev, double* z, Workspace&) {
    auto d = [&](std::int32_t i) -> double& { return dv[i - 1]; };
    auto e = [&](std::int32_t i) -> double& { return ev[i - 1]; };
    auto Z = [&](std::int32_t i, std::int32_t j) -> double& { return at(z, nm, i, j); };
    for (std::int32_t i = 1; i <= n; ++i) {
        // Each element is copied to its own position, which is what lets z share a's storage.
        for (std::int32_t j = i; j <= n; ++j) Z(j, i) = at(a, nm, j, i);
        d(i) = at(a, nm, n, i);
    }
    if (n > 1) {
        // Rows are reduced from the last upwards. On entry to each pass d(1..l) holds the current
        // row i, left of the diagonal.
        for (std::int32_t i = n; i >= 2; --i) {
            const std::int32_t l = i - 1;
            double h = 0.0, scale = 0.0;
            if (l >= 2)
                for (std::int32_t k = 1; k <= l; ++k) scale += std::fabs(d(k));
            // Nothing to eliminate: either the row has a single element (i = 2) or it is all
            // zeros. The h = 0 stored in d(i) tells the accumulation loop to skip this reflection.
            if (scale == 0.0) {
                e(i) = d(l);
                for (std::int32_t j = 1; j <= l; ++j) {
                    d(j) = Z(l, j);
                    Z(i, j) = 0.0;
                    Z(j, i) = 0.0;
                }
                d(i) = h;
                continue;
            }
            for (std::int32_t k = 1; k <= l; ++k) {
                // Scaling keeps the squares from overflowing or underflowing; e(i) is multiplied
                // back by scale.
                d(k) /= scale;
                h += d(k) * d(k);
            }
            double f = d(l);
            // g takes the sign opposite to f, so f - g adds magnitudes and does not cancel. For
            // the row (3, 4), scale = 7 and g = -5/7, hence e(i) = -5; h becomes 45/49, half the
            // squared length of the vector (3/7, 9/7).
            double g = -std::copysign(std::sqrt(h), f);
            e(i) = scale * g;
            h -= f * g;
            d(l) = f - g;
            for (std::int32_t j = 1; j <= l; ++j) e(j) = 0.0;
            // Forms the matrix times the Householder vector in e from the lower triangle alone, so
            // each off-diagonal element is used twice. The vector is also saved in column i of z
            // for the accumulation.
            for (std::int32_t j = 1; j <= l; ++j) {
                f = d(j);
                Z(j, i) = f;
                g = e(j) + Z(j, j) * f;
                for (std::int32_t k = j + 1; k <= l; ++k) {
                    g += Z(k, j) * d(k);
                    e(k) += Z(k, j) * f;
                }
                e(j) = g;
            }
            f = 0.0;
            for (std::int32_t j = 1; j <= l; ++j) {
                e(j) /= h;
                f += e(j) * d(j);
            }
            const double hh = f / (h + h);
            // This correction lets the two-sided reflection be applied below as one symmetric
            // rank-two update.
            for (std::int32_t j = 1; j <= l; ++j) e(j) -= hh * d(j);
            for (std::int32_t j = 1; j <= l; ++j) {
                f = d(j);
                g = e(j);
                for (std::int32_t k = j; k <= l; ++k) Z(k, j) -= f * e(k) + g * d(k);
                // Loads the next row to reduce. It must follow the update of column j, and may
                // overwrite d(j) because later columns use only d(k) with k > j.
                d(j) = Z(l, j);
                Z(i, j) = 0.0;
            }
            d(i) = h;
        }
        // The accumulated transformations.
        for (std::int32_t i = 2; i <= n; ++i) {
            const std::int32_t l = i - 1;
            // The diagonal of the tridiagonal matrix is parked in row n, which the loops over k <=
            // l do not reach, because d still holds the h values and serves as scratch. The final
            // loop moves it into d.
            Z(n, l) = Z(l, l);
            Z(l, l) = 1.0;
            const double h = d(i);
            if (h != 0.0) {
                for (std::int32_t k = 1; k <= l; ++k) d(k) = Z(k, i) / h;
                for (std::int32_t j = 1; j <= l; ++j) {
                    double g = 0.0;
                    for (std::int32_t k = 1; k <= l; ++k) g += Z(k, i) * Z(k, j);
                    for (std::int32_t k = 1; k <= l; ++k) Z(k, j) -= g * d(k);
                }
            }
            for (std::int32_t k = 1; k <= l; ++k) Z(k, i) = 0.0;
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = Z(n, i);
        Z(n, i) = 0.0;
    }
    Z(n, n) = 1.0;
    e(1) = 0.0;
}

void TQLREX(std::int32_t nm, std::int32_t n, double* dv, double* ev, double* z, std::int32_t& ierr, Workspace&) {
    auto d = [&](std::int32_t i) -> double& { return dv[i - 1]; };
    auto e = [&](std::int32_t i) -> double& { return ev[i - 1]; };
    auto Z = [&](std::int32_t i, std::int32_t j) -> double& { return at(z, nm, i, j); };
    ierr = 0;
    if (n <= 0) return;
    if (n > 1) {
        // Moves the subdiagonal down so that e(i) links d(i) and d(i + 1); the zero put in e(n)
        // ends the search for a split.
        for (std::int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
        double f = 0.0, tst1 = 0.0;
        e(n) = 0.0;
        for (std::int32_t l = 1; l <= n; ++l) {
            int j = 0;
            const double h0 = std::fabs(d(l)) + std::fabs(e(l));
            if (tst1 < h0) tst1 = h0;
            std::int32_t m = l;
            // An e(m) counts as zero when adding it to tst1, the largest |d| + |e| met so far,
            // changes nothing in double precision.
            for (; m <= n; ++m)
                if (tst1 + std::fabs(e(m)) == tst1) break;
            if (m > n) m = n;
            if (m != l) {
                do {
                    if (j == 30) {
                        // On this exit eigenvalues 1..l-1 are final but not sorted, and the
                        // remaining d values still lack the shift f.
                        ierr = l;
                        return;
                    }
                    ++j;
                    const std::int32_t l1 = l + 1, l2 = l1 + 1;
                    double g = d(l);
                    double p = (d(l1) - g) / (2.0 * e(l));
                    double r = std::hypot(p, 1.0);
                    d(l) = e(l) / (p + std::copysign(r, p));
                    d(l1) = e(l) * (p + std::copysign(r, p));
                    const double dl1 = d(l1);
                    double h = g - d(l);
                    // The shift is taken off the whole remaining diagonal and summed in f, then
                    // added back as each eigenvalue is finished. For d = (2, 2) and a link of 1, h
                    // = 1; the sweep leaves 0 and 2, giving 1 and 3, which the sort turns into 3,
                    // 1.
                    for (std::int32_t i = l2; i <= n; ++i) d(i) -= h;
                    f += h;
                    p = d(m);
                    double c = 1.0, c2 = c, c3 = c;
                    const double el1 = e(l1);
                    double s = 0.0, s2 = 0.0;
                    // Plane rotations run from the split up to l, each also applied to columns i
                    // and i + 1 of z. The sweep overwrites d(l1) and e(l1), hence the copies dl1
                    // and el1 used after it.
                    for (std::int32_t i = m - 1; i >= l; --i) {
                        c3 = c2;
                        c2 = c;
                        s2 = s;
                        g = c * e(i);
                        h = c * p;
                        r = std::hypot(p, e(i));
                        e(i + 1) = s * r;
                        s = e(i) / r;
                        c = p / r;
                        p = c * d(i) - s * g;
                        d(i + 1) = h + s * (c * g + s * d(i));
                        for (std::int32_t k = 1; k <= n; ++k) {
                            h = Z(k, i + 1);
                            Z(k, i + 1) = s * Z(k, i) + c * h;
                            Z(k, i) = c * Z(k, i) - s * h;
                        }
                    }
                    p = -s * s2 * c3 * el1 * e(l) / dl1;
                    e(l) = s * p;
                    d(l) = c * p;
                } while (tst1 + std::fabs(e(l)) > tst1);
            }
            d(l) += f;
            e(l) = 0.0;
        }
    }
    // Decreasing order, vectors along.
    for (std::int32_t i = 1; i < n; ++i) {
        std::int32_t k = i;
        double p = d(i);
        for (std::int32_t j = i + 1; j <= n; ++j)
            if (d(j) > p) {
                k = j;
                p = d(j);
            }
        if (k == i) continue;
        d(k) = d(i);
        d(i) = p;
        for (std::int32_t j = 1; j <= n; ++j) std::swap(Z(j, i), Z(j, k));
    }
}

void REBAK(std::int32_t nm, std::int32_t n, const double* b, const double* dl, std::int32_t m, double* z,
           Workspace&) {
    for (std::int32_t j = 1; j <= m; ++j) {
        // Back substitution with L': row i needs the finished rows below it, so i must decrease.
        // L'(i, k) is read as b(k, i).
        for (std::int32_t i = n; i >= 1; --i) {
            double x = at(z, nm, i, j);
            for (std::int32_t k = i + 1; k <= n; ++k) x -= at(b, nm, k, i) * at(z, nm, k, j);
            at(z, nm, i, j) = x / dl[i - 1];
        }
    }
}

void REDUCC(std::int32_t ld, std::int32_t n, double* a, double* d, std::int32_t& ierr, Workspace&) {
    ierr = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
        const double orig = at(a, ld, j, j);
        double x = orig;
        for (std::int32_t k = 1; k < j; ++k) x -= at(a, ld, j, k) * at(a, ld, j, k);
        // For (4 4; 4 4), d(1) = 2 and L(2, 1) = 2, so the second pivot is 4 - 4 = 0: it is
        // dropped and ierr becomes 1.
        if (x <= 0.0 || x <= 1e-10 * orig) {
            d[j - 1] = 0.0;
            // The explicit zeros make this column drop out of the sums for later pivots.
            for (std::int32_t i = j + 1; i <= n; ++i) at(a, ld, i, j) = 0.0;
            ++ierr;
            continue;
        }
        const double y = std::sqrt(x);
        d[j - 1] = y;
        for (std::int32_t i = j + 1; i <= n; ++i) {
            double s = at(a, ld, j, i);
            for (std::int32_t k = 1; k < j; ++k) s -= at(a, ld, i, k) * at(a, ld, j, k);
            at(a, ld, i, j) = s / y;
        }
    }
}

void DSLINV(std::int32_t ld, std::int32_t r, double* a, double* d, Workspace&) {
    // Column by column: the divisors d(i), i > j, are still those of L when
    // column j is formed, and the rows of column j above i already hold the
    // inverse.
    for (std::int32_t j = 1; j <= r; ++j) {
        if (!(d[j - 1] > 0.0)) {
            for (std::int32_t i = j + 1; i <= r; ++i) at(a, ld, i, j) = 0.0;
            continue;
        }
        // Inverted first, since the rows below use it. For L = (2 0; 1 2): d(1) = 0.5, then a(2,
        // 1) = -(1 * 0.5) / 2 = -0.25, and d(2) = 0.5 on the next pass.
        d[j - 1] = 1.0 / d[j - 1];
        for (std::int32_t i = j + 1; i <= r; ++i) {
            if (!(d[i - 1] > 0.0)) {
                // Row i of L may be nonzero even when i is dependent, so it has to be cleared
                // here.
                at(a, ld, i, j) = 0.0;
                continue;
            }
            double s = at(a, ld, i, j) * d[j - 1];
            for (std::int32_t k = j + 1; k < i; ++k) s += at(a, ld, i, k) * at(a, ld, k, j);
            at(a, ld, i, j) = -s / d[i - 1];
        }
    }
}
