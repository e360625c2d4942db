// The 27 binary measures: each pair of items compared through the 2 x 2
// table of their present and absent values.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/runtime.h"
#include "proximities/codes.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::Measure;

namespace {

// A value's class: 1 present, 2 absent, 0 neither.  Values are compared
// truncated toward zero, as reals, so that values beyond the 32-bit range
// compare without overflow.
std::uint8_t value_class(double x, std::int32_t p, std::int32_t q, bool any_absent) {
    // Truncation drops the fraction, so with p = 1 a value of 1.9 is present, and with q = 0 a
    // value of -0.5 is absent.
    const double t = std::trunc(x);
    if (t == static_cast<double>(p)) return 1;
    // The present test comes first, so p wins when p equals q. With any_absent set, whatever is
    // not present counts as absent, a NaN included; otherwise a NaN matches neither and gets 0.
    if (any_absent || t == static_cast<double>(q)) return 2;
    return 0;
}

}  // namespace

// Adds one pair of values to running counts, which the caller must have zeroed: a both present, b
// only x, c only y, d both absent. A value of class 0 on either side leaves the counts as they
// are.
void PRXBINCT(double x, double y, std::int32_t p, std::int32_t q, bool any_absent, std::int32_t& a, std::int32_t& b,
              std::int32_t& c, std::int32_t& d) {
    const std::uint8_t cx = value_class(x, p, q, any_absent), cy = value_class(y, p, q, any_absent);
    if (cx == 1) {
        if (cy == 1) ++a;
        else if (cy == 2) ++b;
    } else if (cx == 2) {
        if (cy == 1) ++c;
        else if (cy == 2) ++d;
    }
}

// Turns the four counts into one coefficient. They become doubles first, so that products such as
// a * d cannot overflow 32 bits. A table without usable pairs gives the undefined marker, which
// PRXPAIR skips in its transformations.
float PRXBINMS(std::int32_t code, std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id) {
    const double a = ia, b = ib, c = ic, d = id;
    const double n = a + b + c + d;
    const float undefined = CMNMCH.MCHR4NEG;
    if (n == 0.0) return undefined;
    auto q = [undefined](double num, double den) -> float {
        return den == 0.0 ? undefined : static_cast<float>(num / den);
    };
    // t1 sums the largest cell of each row and column, t2 the larger total of each margin. For a =
    // 4, b = 1, c = 2, d = 3 they are 14 and 11, so lambda is 3 / 9 and Anderson's D is 3 / 20.
    const double t1 = std::max(a, b) + std::max(c, d) + std::max(a, c) + std::max(b, d);
    const double t2 = std::max(a + c, b + d) + std::max(a + b, c + d);
    const Measure m = static_cast<Measure>(code);
    switch (m) {
        case Measure::kRussellRao: return static_cast<float>(a / n);
        case Measure::kSimpleMatching: return static_cast<float>((a + d) / n);
        case Measure::kJaccard: return q(a, a + b + c);
        case Measure::kSokalSneath1: return q(2 * (a + d), 2 * (a + d) + b + c);
        case Measure::kDice: return q(2 * a, 2 * a + b + c);
        case Measure::kRogersTanimoto: return q(a + d, a + d + 2 * (b + c));
        case Measure::kSokalSneath2: return q(a, a + 2 * (b + c));
        case Measure::kKulczynski1:
        case Measure::kSokalSneath3: {
            // Without mismatches the ratio has no finite value, so the preset stands in; the cap
            // below keeps a pair with few mismatches from scoring above it.
            if (b + c == 0.0) return prx::kPreset;
            const float cell = static_cast<float>((m == Measure::kKulczynski1 ? a : a + d) / (b + c));
            return cell > prx::kPreset ? prx::kPreset : cell;
        }
        case Measure::kKulczynski2:
            if (a + b == 0.0 || a + c == 0.0) return undefined;
            return static_cast<float>((a / (a + b) + a / (a + c)) / 2.0);
        case Measure::kSokalSneath4:
            if (a + b == 0.0 || a + c == 0.0 || b + d == 0.0 || c + d == 0.0) return undefined;
            return static_cast<float>((a / (a + b) + a / (a + c) + d / (b + d) + d / (c + d)) / 4.0);
        case Measure::kHamann: return static_cast<float>(((a + d) - (b + c)) / n);
        case Measure::kOchiai:
            if (a + b == 0.0 || a + c == 0.0) return undefined;
            return static_cast<float>(std::sqrt(a / (a + b) * (a / (a + c))));
        case Measure::kSokalSneath5:
        case Measure::kPhi: {
            const double den = (a + b) * (a + c) * (b + d) * (c + d);
            // A zero row or column total makes den zero, so this test has to precede the division.
            if (a + b == 0.0 || a + c == 0.0 || b + d == 0.0 || c + d == 0.0) return undefined;
            return static_cast<float>((m == Measure::kSokalSneath5 ? a * d : a * d - b * c) / std::sqrt(den));
        }
        case Measure::kLambda: return q(t1 - t2, 2 * n - t2);
        case Measure::kAndersonD: return static_cast<float>((t1 - t2) / (2 * n));
        case Measure::kYuleY: {
            const double sad = std::sqrt(a * d), sbc = std::sqrt(b * c);
            return q(sad - sbc, sad + sbc);
        }
        case Measure::kYuleQ: return q(a * d - b * c, a * d + b * c);
        case Measure::kBinaryEuclid: return static_cast<float>(std::sqrt(b + c));
        case Measure::kSize: return static_cast<float>((b - c) * (b - c) / (n * n));
        case Measure::kPattern: return static_cast<float>(b * c / (n * n));
        case Measure::kBinarySEuclid: return static_cast<float>(b + c);
        case Measure::kShape: return static_cast<float>(((b + c) * n - (b - c) * (b - c)) / (n * n));
        case Measure::kDispersion: return static_cast<float>((a * d - b * c) / (n * n));
        case Measure::kVariance: return static_cast<float>((b + c) / (4 * n));
        case Measure::kLanceWilliams: return q(b + c, 2 * a + b + c);
        default: return 0.0f;
    }
}

// Gives an item's value against itself. Both sides then have the same classes, so b and c are 0
// and most measures reduce to a constant; Russell-Rao, Anderson's D and dispersion still depend on
// how many values are present. With a = 6 and d = 4, dispersion is 24 / 100.
float PRXBINHL(std::int32_t code, std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id) {
    const double a = ia, b = ib, c = ic, d = id;
    const double n = a + b + c + d;
    if (n == 0.0) return prx::kPreset;
    const Measure m = static_cast<Measure>(code);
    if (m == Measure::kRussellRao) return static_cast<float>(a / n);
    if (m == Measure::kKulczynski1 || m == Measure::kSokalSneath3) return prx::kPreset;
    if (m == Measure::kAndersonD || m == Measure::kDispersion) return PRXBINMS(code, ia, ib, ic, id);
    // The range test relies on the numeric order of the Measure codes: moving or inserting a code
    // can change its diagonal value.
    if ((m >= Measure::kSimpleMatching && m <= Measure::kLambda) || m == Measure::kYuleY || m == Measure::kYuleQ) return 1.0f;
    return 0.0f;
}

// Classifies each value once, then compares items by class alone. If the view checks fail it
// returns with pv and dv unwritten.
void PRXBINTB(quav::View<const double> xv, quav::View<float> pv, quav::View<float> dv, std::int64_t L,
              std::int32_t n, std::int32_t v, std::int32_t code, std::int32_t p, std::int32_t q,
              std::int32_t absent_mark, Workspace& ws) {
    if (!prx::measure_views_hold(xv, L, n, v, pv) || !prx::holds(dv, n)) return;
    const double* x = xv.data();
    float* packed = pv.data();
    float* diag = dv.data();
    const bool any_absent = q == absent_mark;
    // The class of every value, item by item.
    std::vector<std::uint8_t> cls(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(v, 0)));
    // The data holds one value of all items together, L apart, while cls holds one item's values
    // together, so that a pair reads two contiguous runs. With L = 5 and v = 3, t = 2 and a = 1
    // copy x[11] into cls[5].
    for (std::int32_t t = 0; t < v; ++t)
        for (std::int32_t a = 0; a < n; ++a)
            cls[static_cast<std::size_t>(a) * v + t] = value_class(x[static_cast<std::int64_t>(t) * L + a], p, q, any_absent);
    auto table = [&](std::int32_t i, std::int32_t j, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                     std::int32_t& d) {
        a = b = c = d = 0;
        const std::uint8_t* xi = cls.data() + static_cast<std::size_t>(i - 1) * v;
        const std::uint8_t* xj = cls.data() + static_cast<std::size_t>(j - 1) * v;
        for (std::int32_t t = 0; t < v; ++t) {
            const int ci = xi[t], cj = xj[t];
            // Each comparison is 0 or 1, so the sums need no branches, and a class 0 on either
            // side adds nothing. The rule must stay the same as in PRXBINCT.
            a += (ci == 1) & (cj == 1);
            b += (ci == 1) & (cj == 2);
            c += (ci == 2) & (cj == 1);
            d += (ci == 2) & (cj == 2);
        }
    };
    // k runs through the cells below the diagonal row by row: (2,1), (3,1), (3,2) land in 0, 1, 2.
    std::int64_t k = 0;
    std::int32_t a, b, c, d;
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        for (std::int32_t j = 1; j < i; ++j) {
            table(i, j, a, b, c, d);
            packed[k++] = PRXBINMS(code, a, b, c, d);
        }
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        table(i, i, a, b, c, d);
        diag[i - 1] = PRXBINHL(code, a, b, c, d);
    }
}
