// The screening of a scale under method 2 and the gathering of its matrix
// from the list's triangle.
#include "reliability/screen.h"

#include <cmath>
#include <utility>

namespace {

// The largest item mean or variance worked with (its square must not overflow).
constexpr double kHuge = 1.34e+154;

// Checks a scale's items for overflow, moves those without variance to the end of the item list,
// and copies the scale's matrix out of the list's packed triangle. The item list is reordered in
// place and the gathering follows its order, so after the screening the usable items fill the
// leading rows and columns. Callers find the constant items through the returned positions.
inline std::int64_t tri_pos(std::int32_t a, std::int32_t b) {
    // Only the lower triangle is stored, so the larger index must be the row: (2, 3) and (3, 2)
    // both give 3 + 2 = 5.
    if (a < b) std::swap(a, b);
    // Widened before multiplying, since a * (a - 1) passes the 32-bit range near a = 46342.
    return static_cast<std::int64_t>(a) * (a - 1) / 2 + b;
}

}  // namespace

// Moves item i to the end and closes the gap: {5, 7, 9} with i = 1 becomes {7, 9, 5}. p, the size
// of part 1, shrinks when the item came from that part.
void RELITMOV(std::int32_t* items, std::int32_t n, std::int32_t i, std::int32_t& p, bool whole) {
    if (i < n) {
        const std::int32_t moved = items[i - 1];
        for (std::int32_t j = i; j < n; ++j) items[j - 1] = items[j];
        items[n - 1] = moved;
    }
    if (!whole && i <= p) --p;
}

rel::Status rel_screen_overflow(const RelScreen& sc, double ncase) {
    // System-missing passes, whereas NaN fails the negated comparison and counts as too large.
    auto too_large = [](double x) { return x != CMNGLB.GLBSYSMS && !(std::fabs(x) <= kHuge); };
    if (!std::isfinite(ncase)) return rel::Status::kOverflow;
    const std::int32_t* items = sc.items();
    for (std::int32_t i = 0; i < sc.m; ++i) {
        const std::int32_t q = items[i];
        if (too_large(sc.meansv[sc.f + q - 2]) || too_large(sc.variance_of(q))) return rel::Status::kOverflow;
    }
    return rel::Status::kOk;
}

std::int32_t rel_screen_items(const RelScreen& sc, bool whole) {
    std::int32_t* items = sc.items();
    const std::int32_t m = sc.m;
    std::int32_t p = m - REL.RELSCSPL[sc.s];
    std::int32_t mp = m, i = 0;
    // Counts m turns apart from i, because a move slides the next item into place i and i must
    // stay there. Each item is thus tested once, and those already moved are not met again.
    for (std::int32_t turn = 0; turn < m; ++turn) {
        ++i;
        if (sc.variance_of(items[i - 1]) <= 1e-20) {
            RELITMOV(items, m, i, p, whole);
            --mp;
            --i;
        }
    }
    // Part 2 is what remains: 6 items split 3 and 3, losing one from part 1, give mp = 5, p = 2
    // and again 3.
    if (!whole) REL.RELSCSPL[sc.s] = mp - p;
    return p;
}

std::vector<std::int32_t> rel_gather_matrix(const RelScreen& sc, quav::View<double> cov, quav::View<double> w1,
                                            bool share) {
    const std::int32_t m = sc.m;
    const std::int32_t* items = sc.items();
    auto C = [&](std::int32_t i, std::int32_t j) -> double& { return cov[static_cast<std::int64_t>(j - 1) * m + (i - 1)]; };
    std::int64_t t = 0;
    if (share) {
        const std::int64_t L = REL.RELLSEND[1];
        // The free space begins after the list's triangle: 4 variables fill 10 places, so the copy
        // starts at 11.
        t = L * (L + 1) / 2;
    }
    std::vector<std::int32_t> zero_list;
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t qi = items[i - 1];
        // The same test as the screening's, so that a variance that is not a
        // number (an overflow) is not taken for zero: the statistics report
        // the overflow.
        const double v = sc.variance_of(qi);
        // The value is kept without a square root, as rounding may have made it negative.
        if (v <= 1e-20) {
            zero_list.push_back(i);
            w1[i - 1] = v;
        } else {
            w1[i - 1] = std::sqrt(v);
        }
        for (std::int32_t j = 1; j <= i; ++j) {
            const double e = sc.T(tri_pos(qi, items[j - 1]));
            if (!share) {
                C(i, j) = e;
                C(j, i) = e;
            } else {
                // C is not written until the last triangle element has been read, so in this
                // layout it may lie over the triangle.
                sc.T(++t) = e;
            }
        }
    }
    if (share) {
        const std::int64_t L = REL.RELLSEND[1];
        std::int64_t g = L * (L + 1) / 2;
        for (std::int32_t i = 1; i <= m; ++i)
            for (std::int32_t j = 1; j <= i; ++j) C(i, j) = sc.T(++g);
        // Mirrored in a separate sweep, after the packed copy has been read to its end.
        for (std::int32_t i = 1; i <= m; ++i)
            for (std::int32_t j = 1; j <= i; ++j) C(j, i) = C(i, j);
    }
    return zero_list;
}
