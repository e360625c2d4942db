// Varimax rotation of the standardized coefficients or of the structure
// matrix, with row weights, and the row order of the printed tables.
#include <algorithm>
#include <cmath>
#include <vector>

#include "discriminant/dsc.h"
#include "host/runtime.h"

// Rotates the columns of m pair by pair until the varimax criterion settles. The same rotations
// are gathered in t, so the incoming m times t gives the result for rows of positive weight.
// weights comes back holding square roots, and work1 and work2 are scratch.
void DSCVARMX(quav::View<double> t, quav::View<double> m, quav::View<double> eig, quav::View<double> work1,
              quav::View<double> work2, quav::View<double> weights, std::int32_t ld, std::int32_t rows, std::int32_t k,
              Workspace& ws) {
    auto M = [&](std::int64_t i, std::int64_t j) -> double& { return m(i, j, ld); };
    auto T = [&](std::int64_t r, std::int64_t j) -> double& { return t(r, j, k); };
    for (std::int32_t r = 1; r <= k; ++r)
        for (std::int32_t j = 1; j <= k; ++j) T(r, j) = r == j ? 1.0 : 0.0;
    std::vector<double> e(eig.data(), eig.data() + eig.sub(1, k).size());
    for (std::int32_t i = 1; i <= rows; ++i) {
        // A negative or non-numeric weight counts as zero. Its row is cleared here and stays zero
        // to the end; other rows are divided by s now and multiplied back after the rotation.
        const double s = weights[i - 1] >= 0.0 ? std::sqrt(weights[i - 1]) : 0.0;
        weights[i - 1] = s;
        for (std::int32_t j = 1; j <= k; ++j) M(i, j) = s == 0.0 ? 0.0 : M(i, j) / s;
    }
    const double n = rows;
    double vprev = 0.0;
    // The criterion is measured before each sweep over the pairs, and count limits the sweeps to
    // 16 even if V never settles.
    for (int count = 0;;) {
        double V = 0.0;
        for (std::int32_t j = 1; j <= k; ++j) {
            ATNJMP(ws);
            double s2 = 0.0, s4 = 0.0;
            for (std::int32_t i = 1; i <= rows; ++i) {
                const double x2 = M(i, j) * M(i, j);
                s2 += x2;
                s4 += x2 * x2;
            }
            work1[j - 1] = s2;
            work2[j - 1] = s4;
            V += n * s4 - s2 * s2;
        }
        if (count > 15) break;
        // Stops when a hundredth of the change in V is lost in rounding against V itself.
        if ((V - vprev) / 100.0 + V == V) break;
        ++count;
        vprev = V;
        for (std::int32_t j = 1; j < k; ++j)
            for (std::int32_t l = j + 1; l <= k; ++l) {
                ATNJMP(ws);
                double A = 0, B = 0, E = 0, D = 0;
                for (std::int32_t i = 1; i <= rows; ++i) {
                    const double x = M(i, j), y = M(i, l);
                    const double u = x * x - y * y, v = 2 * x * y;
                    A += u;
                    B += v;
                    E += u * u - v * v;
                    D += u * v;
                }
                // num and den are proportional to the sine and cosine of four times the rotation
                // angle for this pair.
                const double num = 2 * D - 2 * A * B / n, den = E - (A * A - B * B) / n;
                const double r = std::sqrt(num * num + den * den);
                if (r == 0.0) continue;  // no direction to rotate to: the pair stays
                const double c4 = den / r;
                if (c4 + 1.0 == 1.0) continue;
                // Two half-angle steps lead from the fourfold angle to the angle itself, whose
                // sign comes from num. Columns (1, 1) and (1, -1) give num = 0 and den = -8, so c4
                // = -1, c2 = 0 and sn = cs = 0.707; they become (1.414, 0) and (0, -1.414).
                const double c2 = std::sqrt((c4 + 1.0) / 2.0);
                double sn = std::sqrt((1.0 - c2) / 2.0);
                if (num < 0.0) sn = -sn;
                const double cs = std::sqrt((c2 + 1.0) / 2.0);
                for (std::int32_t i = 1; i <= rows; ++i) {
                    const double x = M(i, j), y = M(i, l);
                    M(i, j) = cs * x + sn * y;
                    M(i, l) = cs * y - sn * x;
                }
                for (std::int32_t q = 1; q <= k; ++q) {
                    const double x = T(q, j), y = T(q, l);
                    T(q, j) = cs * x + sn * y;
                    T(q, l) = cs * y - sn * x;
                }
            }
    }
    for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t j = 1; j <= k; ++j) M(i, j) *= weights[i - 1];
    for (std::int32_t j = 1; j <= k; ++j) {
        double s = 0.0;
        for (std::int32_t i = 1; i <= rows; ++i) s += M(i, j);
        // Flipping the column in both matrices keeps t consistent with m.
        if (s < 0.0) {
            for (std::int32_t i = 1; i <= rows; ++i) M(i, j) = -M(i, j);
            for (std::int32_t q = 1; q <= k; ++q) T(q, j) = -T(q, j);
        }
    }
    for (std::int32_t j = 1; j <= k; ++j) {
        ATNJMP(ws);
        double v = 0.0;
        // Each new value is a mean of the old ones weighted by the squared entries of a column of
        // t, which keeps their sum. Values 4 and 2 under a 45 degree rotation both become 3.
        for (std::int32_t r = 1; r <= k; ++r) v += e[static_cast<std::size_t>(r - 1)] * T(r, j) * T(r, j);
        work1[j - 1] = v;
    }
    for (std::int32_t j = 1; j <= k; ++j) eig[j - 1] = work1[j - 1];
    for (std::int32_t j = 1; j < k; ++j) {
        ATNJMP(ws);
        for (std::int32_t l = j + 1; l <= k; ++l) {
            // Sorts into descending order, moving the columns of m and t along with their value.
            if (!(eig[j - 1] < eig[l - 1])) continue;
            std::swap(eig[j - 1], eig[l - 1]);
            for (std::int32_t i = 1; i <= rows; ++i) std::swap(M(i, j), M(i, l));
            for (std::int32_t q = 1; q <= k; ++q) std::swap(T(q, j), T(q, l));
        }
    }
}

// Lists the row numbers grouped by the column of their largest absolute entry, descending within a
// group. Rows (0.2, -0.9), (0.8, 0.1) and (0.3, 0.5) give largest 2, 1, 2 and order 2, 1, 3.
void DSCORDER(std::int32_t rows, std::int32_t k, std::int32_t ld, quav::View<const double> m,
              quav::View<std::int32_t> largest, quav::View<std::int32_t> order) {
    auto M = [&](std::int64_t i, std::int64_t j) { return m(i, j, ld); };
    std::int32_t G = 1;
    for (std::int32_t i = 1; i <= rows; ++i) {
        std::int32_t best = 1;
        // The strict comparison leaves a tie with the lower column.
        if (k >= 2)
            for (std::int32_t h = 2; h <= k; ++h)
                if (std::fabs(M(i, h)) > std::fabs(M(i, best))) best = h;
        largest[i - 1] = best;
        G = std::max(G, best);
    }
    std::int32_t pos = 0;
    for (std::int32_t g = 1; g <= G; ++g) {
        const std::int32_t first = pos;
        for (std::int32_t i = 1; i <= rows; ++i)
            if (largest[i - 1] == g) order[pos++] = i;
        // Only the run just appended, from first to pos - 1, is sorted; a column that no row chose
        // leaves an empty run.
        for (std::int32_t r = first; r + 1 < pos; ++r)
            for (std::int32_t s = r + 1; s < pos; ++s)
                if (std::fabs(M(order[s], g)) > std::fabs(M(order[r], g))) std::swap(order[r], order[s]);
    }
}
