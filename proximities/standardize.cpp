// Standardization of the data matrix of one split group, within each
// variable or within each case, by one of six methods.
#include <algorithm>
#include <cmath>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/runtime.h"
#include "proximities/codes.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

// Runs f(values of one vector through an accessor) over the vectors: vector
// s (from 0) has its value t at xv[s vstride + t tstride].  Nothing is done
// when the view does not hold them all (a checked run reports it).
template <class F>
void each_vector(quav::View<double> xv, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
                 std::int32_t m, Workspace& ws, F f) {
    // One past the offset of the last value touched, or 0 when there is nothing to do. For 3
    // vectors of 4 values with vstride 1 and tstride 3 it is 2 * 1 + 3 * 3 + 1 = 12.
    const std::int64_t last = vectors > 0 && m > 0 ? (vectors - 1) * vstride + (m - 1) * tstride + 1 : 0;
    if (!prx::holds(xv, last)) return;
    double* x = xv.data();
    for (std::int32_t s = 0; s < vectors; ++s) {
        ATNJMP(ws);
        double* base = x + s * vstride;
        // The accessor returns a reference, so f rescales the matrix in place.
        auto at = [base, tstride](std::int32_t t) -> double& { return base[t * tstride]; };
        f(at, m);
    }
}

template <class At>
void min_max(At& at, std::int32_t m, double& lo, double& hi) {
    // Each bound starts at the opposite extreme so that the first value replaces both.
    hi = CMNMCH.MCHNEGBG;
    lo = CMNMCH.MCHBIG;
    for (std::int32_t t = 0; t < m; ++t) {
        hi = std::max(hi, at(t));
        lo = std::min(lo, at(t));
    }
}

}  // namespace

// Subtracts the mean and divides by the standard deviation with divisor m - 1: 2, 4, 6 has mean 4
// and deviation 2 and becomes -1, 0, 1.
void PRXZSCOR(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
              std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double sum = 0.0;
        for (std::int32_t t = 0; t < mm; ++t) sum += at(t);
        const double mean = mm > 0 ? sum / mm : 0.0;
        double s = mm - 1 > 0 ? YNRMXC(mm, &at(0), static_cast<std::int32_t>(tstride), mean) / std::sqrt(mm - 1.0) : 0.0;
        // A constant vector or a single value has no spread; dividing by 1 leaves its deviations
        // near 0 instead of dividing by zero.
        if (s <= CMNMCH.MCHTOL) s = 1.0;
        for (std::int32_t t = 0; t < mm; ++t) at(t) = (at(t) - mean) / s;
    });
}

// Divides by the standard deviation without centring. For 2, 4, 6 the sums are 12 and 56, so s =
// sqrt((3 * 56 - 144) / 6) = 2 and the values become 1, 2, 3.
void PRXSD(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
           std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double sum = 0.0, sq = 0.0;
        for (std::int32_t t = 0; t < mm; ++t) {
            sum += at(t);
            sq += at(t) * at(t);
        }
        const double den = static_cast<double>(mm) * (mm - 1.0);
        double s = 0.0;
        // Rounding can push the difference slightly below zero for nearly equal values; the max
        // keeps the square root defined.
        if (den > 0.0) s = std::sqrt(std::max(0.0, (mm * sq - sum * sum) / den));
        // A vector without spread stays unchanged here, unlike in PRXZSCOR, which still centres
        // it.
        if (s <= CMNMCH.MCHTOL) return;
        for (std::int32_t t = 0; t < mm; ++t) at(t) /= s;
    });
}

// Divides by the range without shifting: 2, 4, 6 has range 4 and becomes 0.5, 1, 1.5. A vector
// whose range is within the tolerance is left alone.
void PRXRANGE(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
              std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double lo, hi;
        min_max(at, mm, lo, hi);
        const double range = hi - lo;
        if (!(range > CMNMCH.MCHTOL)) return;
        for (std::int32_t t = 0; t < mm; ++t) at(t) /= range;
    });
}

void PRXMAX(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
            std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double lo, hi;
        min_max(at, mm, lo, hi);
        // The divisor is the signed maximum, not the largest magnitude. When the maximum is about
        // 0, the minimum's size is used and 1 is added, so the maximum still ends near 1: -4, -2,
        // 0 becomes 0, 0.5, 1. If both are about 0 nothing changes.
        if (std::fabs(hi) > CMNMCH.MCHTOL) {
            for (std::int32_t t = 0; t < mm; ++t) at(t) /= hi;
        } else if (std::fabs(lo) > CMNMCH.MCHTOL) {
            for (std::int32_t t = 0; t < mm; ++t) at(t) = at(t) / std::fabs(lo) + 1.0;
        }
    });
}

void PRXMEAN(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
             std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double sum = 0.0;
        for (std::int32_t t = 0; t < mm; ++t) sum += at(t);
        const double mean = mm > 0 ? sum / mm : 0.0;
        // Both branches give a mean of 1: 2, 4, 6 becomes 0.5, 1, 1.5, while -1, 0, 1, whose mean
        // cannot be a divisor, is shifted to 0, 1, 2.
        if (std::fabs(mean) > CMNMCH.MCHTOL) {
            for (std::int32_t t = 0; t < mm; ++t) at(t) /= mean;
        } else {
            for (std::int32_t t = 0; t < mm; ++t) at(t) += 1.0;
        }
    });
}

void PRXRESCL(quav::View<double> x, std::int64_t vstride, std::int64_t tstride, std::int32_t vectors,
              std::int32_t m, Workspace& ws) {
    each_vector(x, vstride, tstride, vectors, m, ws, [&](auto& at, std::int32_t mm) {
        double lo, hi;
        min_max(at, mm, lo, hi);
        const double range = hi - lo;
        // Maps the minimum to 0 and the maximum to 1, so 2, 4, 6 becomes 0, 0.5, 1. A constant
        // vector gets the midpoint 0.5 throughout.
        for (std::int32_t t = 0; t < mm; ++t) at(t) = range >= CMNMCH.MCHTOL ? (at(t) - lo) / range : 0.5;
    });
}

void PRXSTDZ(Workspace& ws) {
    if (!prx::standardizes(PRX.PRXSTDM) || PRX.PRXDATB == 0) return;
    const std::int64_t k = PRX.PRXNVARS, c = PRX.PRXNCASE, m = PRX.PRXMAXN;
    // datcells is halved because the view counts doubles, each of which fills two cells.
    const quav::View<double> x = ws.view_r8c(PRX.PRXDATB, PRX.datcells / 2);
    // Vector stride, value stride, number of vectors, values per vector.
    std::int64_t vs, ts;
    std::int32_t nv, nm;
    // Without PRXVCASE the matrix is stored case by case: variable v of case i is at i * k + v, so
    // with k = 3 variable 1 lies at 1, 4, 7. With PRXVCASE it is stored by variable at v * m + i,
    // where m is the reserved row length PRXMAXN and not the number of cases. PRXSTBYC swaps the
    // roles of the two strides and counts, making each case a vector.
    if (!PRX.PRXVCASE) {
        if (!PRX.PRXSTBYC) vs = 1, ts = k, nv = static_cast<std::int32_t>(k), nm = static_cast<std::int32_t>(c);
        else vs = k, ts = 1, nv = static_cast<std::int32_t>(c), nm = static_cast<std::int32_t>(k);
    } else {
        if (!PRX.PRXSTBYC) vs = m, ts = 1, nv = static_cast<std::int32_t>(k), nm = static_cast<std::int32_t>(c);
        else vs = 1, ts = m, nv = static_cast<std::int32_t>(c), nm = static_cast<std::int32_t>(k);
    }
    switch (static_cast<prx::Standardize>(PRX.PRXSTDM)) {
        case prx::Standardize::kZ: PRXZSCOR(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kSD: PRXSD(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kRange: PRXRANGE(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kMax: PRXMAX(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kMean: PRXMEAN(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kRescale: PRXRESCL(x, vs, ts, nv, nm, ws); break;
        case prx::Standardize::kNone:
        case prx::Standardize::kNoneGiven: break;
    }
}
