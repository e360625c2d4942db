// The pooled within-groups, between-groups and total sums of squares and
// cross products over the analysis variables, from the group sums of either
// storage path.  Two arrays of p rows and p + 1 columns: T (lower) with B
// (upper, one column to the right), and W (lower) with an unswept copy of W
// (upper, one column to the right).
#include "discriminant/dsc.h"
#include "host/kernels.h"

namespace {

struct Pair {
    quav::View<double> base;
    std::int64_t p;
    // Element (i, j) of the p x (p + 1) array.
    double& operator()(std::int64_t i, std::int64_t j) const { return base(i, j, p); }
};

std::int64_t packed(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a > b ? a : b, t = a > b ? b : a;
    return r * (r - 1) / 2 + t;
}

}  // namespace

void dsc_pool(quav::View<double> p3, quav::View<double> p1, quav::View<const std::int32_t> anavars,
              const DscGroupData& g, std::int32_t pi) {
    const std::int64_t p = pi;
    const Pair TB{p1, p}, WA{p3, p};
    auto T = [&](std::int64_t i, std::int64_t j) -> double& { return TB(i, j); };
    auto B = [&](std::int64_t i, std::int64_t j) -> double& { return TB(i, j + 1); };
    auto W = [&](std::int64_t i, std::int64_t j) -> double& { return WA(i, j); };
    auto Wc = [&](std::int64_t i, std::int64_t j) -> double& { return WA(i, j + 1); };
    const double N = DSC.DASUMWT;
    const std::int64_t nv = DSC.DANVARS, ntri = nv * (nv + 1) / 2;
    for (std::int64_t v = 1; v <= p; ++v)
        for (std::int64_t u = 1; u <= v; ++u) B(u, v) = 0.0;
    if (g.pathA) {
        for (std::int64_t v = 1; v <= p; ++v) {
            TB(p, v) = 0.0;  // the total sums, in T's last row
            for (std::int64_t u = v; u <= p; ++u) W(u, v) = 0.0;
        }
        for (std::int32_t j = 1; j <= DSC.DANGROUP; ++j) {
            const double nj = g.weight(j);
            if (!(nj > 0.0)) continue;
            const quav::View<const double> blk = g.block(j);
            for (std::int64_t v = 1; v <= p; ++v) {
                const std::int64_t a = anavars[v - 1];
                const double sv = blk[ntri + a - 1];
                TB(p, v) += sv;
                for (std::int64_t u = 1; u <= v; ++u) {
                    const std::int64_t b = anavars[u - 1];
                    const double x = blk[ntri + b - 1] * sv / nj;
                    B(u, v) += x;
                    const double e = blk[packed(a, b) - 1];
                    if (!QZRDIF(e, x, nj)) W(v, u) += e - x;
                }
            }
        }
        for (std::int64_t v = 1; v <= p; ++v) {
            const double Sv = TB(p, v);
            for (std::int64_t u = 1; u <= v; ++u) {
                const double Su = u == v ? Sv : TB(p, u);
                const double y = Su * Sv / N;
                const double z = QZRDIF(B(u, v), y, N) ? 0.0 : B(u, v) - y;
                B(u, v) = z;
                Wc(u, v) = W(v, u);
                T(v, u) = W(v, u) + z;
            }
        }
        return;
    }
    for (std::int32_t j = 1; j <= DSC.DANGROUP; ++j) {
        const double nj = g.weight(j);
        if (!(nj > 0.0)) continue;
        for (std::int64_t v = 1; v <= p; ++v) {
            const double sv = g.sum(j, anavars[v - 1]);
            for (std::int64_t u = 1; u <= v; ++u) B(u, v) += g.sum(j, anavars[u - 1]) * sv / nj;
        }
    }
    const quav::View<const double> tot = g.total;
    for (std::int64_t v = 1; v <= p; ++v) {
        const std::int64_t a = anavars[v - 1];
        const double Sv = tot[ntri + a - 1];
        for (std::int64_t u = 1; u <= v; ++u) {
            const std::int64_t b = anavars[u - 1];
            const double y = tot[ntri + b - 1] * Sv / N;
            const double e = tot[packed(a, b) - 1];
            const double q = B(u, v);
            const double w = QZRDIF(e, q, N) ? 0.0 : e - q;
            W(v, u) = w;
            Wc(u, v) = w;
            T(v, u) = QZRDIF(e, y, N) ? 0.0 : e - y;
            B(u, v) = QZRDIF(q, y, N) ? 0.0 : q - y;
        }
    }
}
