// FACTOR benchmark: principal components with VARIMAX on a generated file of
// 1,000,000 cases by 30 variables, end to end, and the case pass against a
// bare loop over the same numbers.
//
//   bench_factor_pc [FILE.csv]   generates FILE.csv (default: in the temp
//                                folder) when it does not exist, then times
//                                GET, the FACTOR command and a bare loop.
//
// Figures are printed; nothing is asserted.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"
#include "host/activefile.h"

namespace {

constexpr int kVars = 30;

// Three factors, ten variables each, plus noise; values with two decimals.
void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, bench::names(kVars), ncases, kVars, [&](int, std::vector<double>& row) {
        const double fac[3] = {z(rng), z(rng), z(rng)};
        for (int v = 0; v < kVars; ++v) row[v] = bench::round_to(50.0 + 10.0 * (0.7 * fac[v % 3] + 0.5 * z(rng)), 100.0);
    });
}

// The listwise updating formulas of the FACTOR case pass, written as a plain
// loop over the in-memory columns: the reference for "a bare loop".
double bare_loop(const std::vector<std::vector<double>>& cols) {
    const int n = kVars;
    std::vector<double> sum(n, 0.0), ss(n, 0.0), d(n), cp(n * n, 0.0);
    double W = 0.0;
    const std::size_t cases = cols[0].size();
    for (std::size_t c = 0; c < cases; ++c) {
        const double w = 1.0;
        const double W1 = W + w;
        const double f = W > 0.0 ? w / (W * W1) : 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = cols[i][c];
            const double S = sum[i];
            sum[i] = S + w * x;
            if (W > 0.0) {
                d[i] = W * x - S;
                ss[i] += f * d[i] * d[i];
                for (int j = 0; j < i; ++j) cp[j * n + i] += f * d[i] * d[j];
            }
        }
        W = W1;
    }
    double check = 0.0;
    for (double v : cp) check += v;
    return check;
}

}  // namespace

int main(int argc, char** argv) {
    const int ncases = bench::cases(1000000);
    std::string path = argc > 1 ? argv[1]
                                : (std::filesystem::temp_directory_path() / "quav_factor_bench.csv").string();
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s (%d cases, %d variables)...\n", path.c_str(), ncases, kVars);
        std::printf("  %.2f s\n", bench::seconds([&] { generate(path, ncases); }));
    }
    const double mb = bench::megabytes(path);

    bench::Session quav;
    const double t_get = quav.run("GET CSV='" + path + "'.\n");
    const double t_factor = quav.run("FACTOR VARIABLES=x1 TO x30 /ROTATION=VARIMAX.\n");

    const auto& cols = quav::active_columns();
    double check = 0.0;
    const double t_bare = bench::seconds([&] { check = bare_loop(cols); });

    const bool ok = quav.listed("Rotated Factor Matrix:");
    std::printf("file: %.1f MB, %d cases x %d variables\n", mb, static_cast<int>(cols[0].size()), kVars);
    std::printf("GET (CSV read):          %7.3f s  (%.0f MB/s)\n", t_get, mb / t_get);
    std::printf("FACTOR PC + VARIMAX:     %7.3f s  (case pass, correlations, eigen, rotation, listing)\n", t_factor);
    std::printf("whole run (GET+FACTOR):  %7.3f s\n", t_get + t_factor);
    std::printf("bare updating loop:      %7.3f s  (same formulas over the in-memory columns; check %.3g)\n", t_bare,
                check);
    std::printf("FACTOR / bare loop:      %7.2f\n", t_factor / t_bare);
    std::printf("listing complete: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
