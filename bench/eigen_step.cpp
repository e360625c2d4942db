// FACTOR's eigen step on its own: the packed correlation matrix of p
// variables (three common factors and noise) decomposed as FACTOR does it,
// with every eigenvector (FACEIGEN with NVEC = p) and with the vectors of the
// kept factors only (FACEIGVL, then FACEIGVC for the eigenvalues >= 1).
//
//   bench_eigen_step [p ...]     default p = 100 200 400 800 1600
//
// Prints seconds per decomposition; nothing is asserted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/common.h"
#include "factor/numerics.h"
#include "host/view.h"

namespace {

using bench::Clock;
using bench::since;

// An unchecked view of a whole vector, as the program's views are.
template <class T>
quav::View<T> view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), false);
}

// A correlation matrix of p variables loading on three factors, packed.
std::vector<double> correlations(int p) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    const int n = 2 * p + 50;
    std::vector<double> x(static_cast<std::size_t>(n) * p);
    for (int c = 0; c < n; ++c) {
        const double f[3] = {z(rng), z(rng), z(rng)};
        for (int v = 0; v < p; ++v) x[static_cast<std::size_t>(c) * p + v] = 0.7 * f[v % 3] + 0.6 * z(rng);
    }
    std::vector<double> mean(p, 0.0), sd(p, 0.0);
    for (int c = 0; c < n; ++c)
        for (int v = 0; v < p; ++v) mean[v] += x[static_cast<std::size_t>(c) * p + v] / n;
    for (int c = 0; c < n; ++c)
        for (int v = 0; v < p; ++v) x[static_cast<std::size_t>(c) * p + v] -= mean[v];
    for (int v = 0; v < p; ++v) {
        double s = 0.0;
        for (int c = 0; c < n; ++c) s += x[static_cast<std::size_t>(c) * p + v] * x[static_cast<std::size_t>(c) * p + v];
        sd[v] = std::sqrt(s);
    }
    std::vector<double> r(static_cast<std::size_t>(p) * (p + 1) / 2);
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= i; ++j) {
            double s = 0.0;
            for (int c = 0; c < n; ++c)
                s += x[static_cast<std::size_t>(c) * p + i - 1] * x[static_cast<std::size_t>(c) * p + j - 1];
            r[static_cast<std::size_t>(i) * (i - 1) / 2 + j - 1] = s / (sd[i - 1] * sd[j - 1]);
        }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {100, 200, 400, 800, 1600};
    std::printf("%6s %12s %12s %6s\n", "p", "all vectors", "kept only", "kept");
    for (int p : sizes) {
        const std::vector<double> r = correlations(p);
        const std::int32_t nv = static_cast<std::int32_t>(r.size());
        std::vector<double> a(r), w(p), z(static_cast<std::size_t>(p) * p), rv(6 * static_cast<std::size_t>(p));
        std::vector<double> d(p), e(p), e2(p);
        std::vector<std::int32_t> ind(p);
        std::int32_t ierr = 0, nsmall = 0;
        // Work arrays 1..5 of p elements each.
        auto v = [&](int k) { return view(rv).sub(static_cast<std::int64_t>(k - 1) * p + 1, p); };
        int kept = 0;
        // The smallest of several runs for the small sizes (about 0.3 s of each).
        double t_all = 1e300, t_kept = 1e300;
        for (int rep = 0, reps = 1; rep < reps; ++rep) {
            a = r;
            auto t0 = Clock::now();
            FACEIGEN(p, nv, 1, p, view(a), view(w), view(z), v(1), v(2), v(3), v(4), v(5), view(d), view(e),
                     view(e2), view(ind), ierr, nsmall);
            t_all = std::min(t_all, since(t0));

            a = r;
            t0 = Clock::now();
            FACEIGVL(p, nv, 1, view(a), view(w), v(1), view(d), view(e), view(e2), view(ind), ierr, nsmall);
            kept = 0;
            while (kept < p && w[kept] >= 1.0) ++kept;
            FACEIGVC(p, nv, kept, view(a), view(w), view(z), v(1), v(2), v(3), v(4), v(5), view(d), view(e),
                     view(e2), view(ind), ierr);
            t_kept = std::min(t_kept, since(t0));
            if (rep == 0) reps = std::max(1, std::min(50, static_cast<int>(0.3 / (t_all + t_kept))));
        }
        std::printf("%6d %12.4f %12.4f %6d%s\n", p, t_all, t_kept, kept, ierr != 0 ? "  (failed)" : "");
    }
    return 0;
}
