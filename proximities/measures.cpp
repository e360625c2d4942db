// The interval and count measures of pairs of items, and the dispatch by
// measure code.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/blocks.h"
#include "host/runtime.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

namespace {

// The value of a proximity whose sums overflowed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The items' values copied item by item (value t of item a at
// v (a - 1) + t - 1), so that the pair loops run over contiguous values.
struct Items {
    std::vector<double> y;
    std::int32_t v;
    // The source holds one row per value, L apart, and is turned round here. With L = 10 and nv =
    // 4, value t = 2 of the third item is read from x[22] and stored in y[10].
    Items(const double* x, std::int64_t L, std::int32_t n, std::int32_t nv) : v(nv) {
        y.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(nv, 0)));
        for (std::int32_t t = 0; t < nv; ++t) {
            const double* row = x + static_cast<std::int64_t>(t) * L;
            for (std::int32_t a = 0; a < n; ++a) y[static_cast<std::size_t>(a) * nv + t] = row[a];
        }
    }
    // Items count from 1, as in the pair loops; a must lie in 1..n, and nothing here checks it.
    const double* item(std::int32_t a) const { return y.data() + static_cast<std::size_t>(a - 1) * v; }
};

// Runs f(xi, xj) -> cell value over the pairs in packed order, one ATNJMP
// per row of items.
template <class F>
void pairs(const Items& it, float* packed, std::int32_t n, Workspace& ws, F f) {
    // The cells run (2,1), (3,1), (3,2), (4,1) and so on, so n = 4 fills 6 and n = 1 none. The
    // counter is 64 bits wide because n = 70000 already needs 2,449,965,000 cells.
    std::int64_t k = 0;
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        const double* xi = it.item(i);
        for (std::int32_t j = 1; j < i; ++j) packed[k++] = prx::to_r4(f(xi, it.item(j)));
    }
}

}  // namespace

// Each cell is the sum of |difference| to the power p, then the r-th root. Differences 3 and 4
// with p = 2 give 25, which is 5 for r = 2 and stays 25 for r = 1. Powers 1 and 2 have their own
// loops to avoid std::pow.
void PRXPOWER(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
              double p, double r, Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    const Items it(x, L, n, v);
    auto root = [r](double s) {
        // A zero sum, as from two equal items, returns before the logarithm below is taken.
        if (s <= 0.0) return 0.0;
        if (r == 1.0) return s;
        if (r == 2.0) return std::sqrt(s);
        return std::exp(std::log(s) / r);
    };
    if (p == 2.0) {
        pairs(it, packed, n, ws, [&](const double* a, const double* b) {
            double s = 0.0;
            for (std::int32_t t = 0; t < v; ++t) {
                const double d = a[t] - b[t];
                s += d * d;
            }
            return root(s);
        });
    } else if (p == 1.0) {
        pairs(it, packed, n, ws, [&](const double* a, const double* b) {
            double s = 0.0;
            for (std::int32_t t = 0; t < v; ++t) s += std::fabs(a[t] - b[t]);
            return root(s);
        });
    } else {
        pairs(it, packed, n, ws, [&](const double* a, const double* b) {
            double s = 0.0;
            for (std::int32_t t = 0; t < v; ++t) s += std::pow(std::fabs(a[t] - b[t]), p);
            return root(s);
        });
    }
}

// Each cell is the cross product sum over the product of the two lengths. The diagonal is not
// touched here; compute_measure fills it through PRXDIAG1.
void PRXCOS(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
            Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    const Items it(x, L, n, v);
    pairs(it, packed, n, ws, [v](const double* a, const double* b) {
        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        for (std::int32_t t = 0; t < v; ++t) {
            sxy += a[t] * b[t];
            sxx += a[t] * a[t];
            syy += b[t] * b[t];
        }
        // Sums that overflowed leave no cosine (not the 0 of a zero length).
        if (!std::isfinite(sxx) || !std::isfinite(syy) || !std::isfinite(sxy)) return kNaN;
        double d = std::sqrt(sxx * syy);
        // With sxx = syy = 1e200 the product is infinite although both sums are finite; the
        // separate roots give 1e100 * 1e100 = 1e200, which a double holds.
        if (!std::isfinite(d)) d = std::sqrt(sxx) * std::sqrt(syy);  // only the product overflowed
        // An item of zeros has no length, and its cell becomes 0 instead of a division by zero.
        return d > 0.0 ? sxy / d : 0.0;
    });
}

// Gives the same sums as PRXPOWER with p = r = 1, without the root step. Items (1, 5) and (4, 3)
// give 3 + 2 = 5.
void PRXCITY(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
             Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    const Items it(x, L, n, v);
    pairs(it, packed, n, ws, [v](const double* a, const double* b) {
        double s = 0.0;
        for (std::int32_t t = 0; t < v; ++t) s += std::fabs(a[t] - b[t]);
        return s;
    });
}

void PRXCHEB(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
             Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    const Items it(x, L, n, v);
    pairs(it, packed, n, ws, [v](const double* a, const double* b) {
        // Starts below any absolute difference, so the first one replaces it even when it is 0;
        // with no values at all the cell stays -1.
        double m = -1.0;
        for (std::int32_t t = 0; t < v; ++t) m = std::max(m, std::fabs(a[t] - b[t]));
        return m;
    });
}

void PRXCORR(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
             Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    // One value has no spread to correlate. The cells get the preset value, and compute_measure
    // returns false for this case.
    if (v <= 1) {
        std::fill(packed, packed + prx::packed_cells(n), prx::kPreset);
        return;
    }
    const Items it(x, L, n, v);
    const double vv = v;
    pairs(it, packed, n, ws, [v, vv](const double* a, const double* b) {
        double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
        for (std::int32_t t = 0; t < v; ++t) {
            sx += a[t];
            sy += b[t];
            sxx += a[t] * a[t];
            syy += b[t] * b[t];
            sxy += a[t] * b[t];
        }
        // Spreads and cross spread are scaled by v squared, which cancels in the quotient. Items
        // (1, 2, 3) and (2, 4, 6) give vx = 42 - 36 = 6, vy = 168 - 144 = 24 and cxy = 84 - 72 =
        // 12, so the cell is 12 / 12 = 1.
        const double vx = vv * sxx - sx * sx, vy = vv * syy - sy * sy, cxy = vv * sxy - sx * sy;
        // Sums that overflowed leave no correlation (not the 0 of a zero spread).
        if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(cxy)) return kNaN;
        // Rounding can leave the spread of a constant item slightly below zero; without the clamp
        // its root would be NaN rather than the 0 that leads to a zero cell.
        const double dx = std::sqrt(std::max(0.0, vx));
        const double dy = std::sqrt(std::max(0.0, vy));
        return (dx > 0.0 && dy > 0.0) ? cxy / (dx * dy) : 0.0;
    });
}

// Treats each pair as a table of two rows and v columns, and takes the root of its chi-square.
// Items (10, 0) and (0, 10) have totals 10 and 10 and expected counts of 5, so the sum is 20 and
// the cell 4.47. The phi-square code also divides by the root of the joint total, here giving 1.
void PRXCHISQ(quav::View<const double> xv, quav::View<float> pv, std::int64_t L, std::int32_t n, std::int32_t v,
              std::int32_t code, Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    const Items it(x, L, n, v);
    // One slot more than n, so that totals can be indexed by item number from 1; slot 0 is not
    // used.
    std::vector<double> total(static_cast<std::size_t>(n) + 1);
    for (std::int32_t a = 1; a <= n; ++a) {
        const double* xa = it.item(a);
        double t = 0.0, abs_sum = 0.0;
        for (std::int32_t k = 0; k < v; ++k) {
            t += xa[k];
            abs_sum += std::fabs(xa[k]);
        }
        // A total within rounding of zero counts as zero.
        if (std::fabs(t) <= v * CMNMCH.MCHTOL * abs_sum) t = 0.0;
        total[static_cast<std::size_t>(a)] = t;
    }
    std::int64_t k = 0;
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        const double* xi = it.item(i);
        const double ti = total[static_cast<std::size_t>(i)];
        for (std::int32_t j = 1; j < i; ++j) {
            const double* xj = it.item(j);
            const double tj = total[static_cast<std::size_t>(j)];
            const double nn = ti + tj;
            double cell = 0.0;
            // Totals or expected counts that overflowed leave no value (not
            // the 0 of a zero total).
            if (!std::isfinite(nn)) cell = kNaN;
            // A joint total of zero or less skips the sum, and the cell stays 0.
            if (nn > 0.0 && std::isfinite(nn)) {
                for (std::int32_t t = 0; t < v; ++t) {
                    const double s = xi[t] + xj[t];
                    const double ei = s * ti / nn, ej = s * tj / nn;
                    if (!std::isfinite(ei) || !std::isfinite(ej)) {
                        cell = kNaN;
                        break;
                    }
                    // A column that is zero in both items has expected counts of 0; it adds
                    // nothing and must not be divided by.
                    if (ei > 0.0 && ej > 0.0) {
                        const double di = xi[t] - ei, dj = xj[t] - ej;
                        cell += di * di / ei + dj * dj / ej;
                    }
                }
            }
            cell = std::sqrt(cell);
            if (code == prx::code(prx::Measure::kPhiSquare) && nn > 0.0) cell /= std::sqrt(nn);
            packed[k++] = prx::to_r4(cell);
        }
    }
}

void PRXDIAG1(quav::View<float> diag, std::int32_t n) {
    // The clamp keeps the end of the range from falling before its start when n is negative.
    if (prx::holds(diag, n)) std::fill(diag.data(), diag.data() + std::max(n, 0), 1.0f);
}

bool prx::measure_views_hold(const quav::View<const double>& x, std::int64_t L, std::int32_t n, std::int32_t v,
                             const quav::View<float>& packed) {
    // The last row needs only its n values, not the full stride: v = 3, L = 10 and n = 4 need 24
    // values, not 30. Without items or values nothing is needed.
    const std::int64_t values = n > 0 && v > 0 ? (v - 1) * L + n : 0;
    return holds(x, values) && holds(packed, packed_cells(n));
}

std::int32_t prx::measure_sign(std::int32_t code) {
    const Measure m = static_cast<Measure>(code);
    if (m == Measure::kCorrelation || m == Measure::kCosine) return kSimilarities;
    // The range test relies on the enumerators from kRussellRao to kYuleQ being contiguous and all
    // similarities, so a dissimilarity must not be placed between them. kDispersion is tested by
    // itself, and codes not matched here count as dissimilarities.
    if ((m >= Measure::kRussellRao && m <= Measure::kYuleQ) || m == Measure::kDispersion) return kSimilarities;
    return kDissimilarities;
}

// Fills the packed triangle, and the diagonal for the measures that write one. False means that a
// view was too small, with nothing written, or that a correlation had fewer than two values.
bool prx::compute_measure(std::int32_t code, std::int32_t p, std::int32_t r, std::int32_t absent_not_given,
                          quav::View<const double> x, std::int64_t L, std::int32_t n, std::int32_t v,
                          quav::View<float> packed, quav::View<float> diag, Workspace& ws) {
    const Measure m = static_cast<Measure>(code);
    // The diagonal view is checked only for measures that write it, so the others can be called
    // with an empty one.
    const bool writes_diag = m == Measure::kCosine || m == Measure::kCorrelation || is_binary(code);
    if (!measure_views_hold(x, L, n, v, packed) || (writes_diag && !holds(diag, n))) return false;
    switch (m) {
        case Measure::kCosine:
            PRXCOS(x, packed, L, n, v, ws);
            PRXDIAG1(diag, n);
            return true;
        case Measure::kPower:
            PRXPOWER(x, packed, L, n, v, p, r, ws);
            return true;
        case Measure::kSEuclid:
            // The powers are fixed here, p = 2 without a root; the p and r passed in are not used.
            PRXPOWER(x, packed, L, n, v, 2.0, 1.0, ws);
            return true;
        case Measure::kBlock:
            PRXCITY(x, packed, L, n, v, ws);
            return true;
        case Measure::kChebychev:
            PRXCHEB(x, packed, L, n, v, ws);
            return true;
        case Measure::kCorrelation:
            PRXCORR(x, packed, L, n, v, ws);
            PRXDIAG1(diag, n);
            // With v of 1 or less the cells hold the preset and the diagonal its ones, yet the
            // caller is told that there is no result.
            return v > 1;
        case Measure::kChiSquare:
        case Measure::kPhiSquare:
            PRXCHISQ(x, packed, L, n, v, code, ws);
            return true;
        default:
            if (is_binary(code)) {
                PRXBINTB(x, packed, diag, L, n, v, code, p, r, absent_not_given, ws);
                return true;
            }
            // Plain Euclidean distance has no case of its own and arrives here, as does any other
            // code that is neither listed above nor binary.
            PRXPOWER(x, packed, L, n, v, 2.0, 2.0, ws);
            return true;
    }
}
