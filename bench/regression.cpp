// 2SLS and WLS benchmarks on generated files of 1,000,000 cases, end to end
// from CSV, and the WLS 21-power pass against a bare loop over the same
// numbers.  The R peers are in regression.R.
//
//   bench_regression [DIR]   generates DIR/quav_2sls_bench.csv and
//                            DIR/quav_wls_bench.csv (default: the temp
//                            folder) when they do not exist, then times
//                            GET and each command.
//
// Figures are printed; nothing is asserted.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"
#include "host/activefile.h"

namespace {

double r4(double x) { return std::round(x * 10000.0) / 10000.0; }

// y, x1..x10 (x1..x5 endogenous: driven by z1..z5 and the error), z1..z10.
void generate_2sls(const std::string& path, int ncases) {
    std::mt19937_64 rng(2026);
    std::normal_distribution<double> n01(0.0, 1.0);
    const std::string header = "y," + bench::names(10) + "," + bench::names(10, "z");
    bench::write_csv(path, header, ncases, 21, [&](int, std::vector<double>& row) {
        double z[10], x[10];
        for (double& v : z) v = n01(rng);
        const double u = n01(rng);
        for (int i = 0; i < 10; ++i) x[i] = i < 5 ? z[i] + 0.5 * z[i + 5] + 0.5 * u + n01(rng) : n01(rng);
        double y = 1.0 + u;
        for (int i = 0; i < 10; ++i) y += (i + 1) * 0.1 * x[i];
        row[0] = r4(y);
        for (int i = 0; i < 10; ++i) row[1 + i] = r4(x[i]), row[11 + i] = r4(z[i]);
    });
}

// y and x1..x5, x1 positive; the error's spread grows with x1.
void generate_wls(const std::string& path, int ncases) {
    std::mt19937_64 rng(2027);
    std::normal_distribution<double> n01(0.0, 1.0);
    std::uniform_real_distribution<double> u(1.0, 10.0);
    bench::write_csv(path, "y," + bench::names(5), ncases, 6, [&](int, std::vector<double>& row) {
        double x[5] = {u(rng), n01(rng), n01(rng), n01(rng), n01(rng)};
        const double y = 2.0 + x[0] + 0.5 * x[1] - 0.3 * x[2] + 0.2 * x[3] + 0.1 * x[4] + n01(rng) * std::pow(x[0], 0.75);
        row[0] = r4(y);
        for (int i = 0; i < 5; ++i) row[1 + i] = r4(x[i]);
    });
}

// The WLS pass written as a plain loop: 21 powers, the weighted updating
// formulas of 6 variables each.
double bare_wls(const std::vector<std::vector<double>>& cols) {
    const int v = 6, np = 21;
    std::vector<double> mean(v * np, 0.0), disp(v * np, 0.0), cross(15 * np, 0.0), W(np, 0.0), S(np, 0.0), d(v);
    const std::size_t n = cols[0].size();
    for (std::size_t c = 0; c < n; ++c) {
        const double ls = std::log(cols[1][c]);
        for (int h = 0; h < np; ++h) {
            const double p = -2.0 + 0.25 * h;
            const double lw = -p * ls, w = std::exp(lw);
            const double W1 = W[h] + w, f = w * W[h] / W1;
            double* m = &mean[h * v];
            for (int i = 0; i < v; ++i) {
                d[i] = cols[i][c] - m[i];
                m[i] += w * d[i] / W1;
                disp[h * v + i] += f * d[i] * d[i];
            }
            double* cp = &cross[h * 15];
            for (int i = 1; i < v; ++i)
                for (int j = 0; j < i; ++j) *cp++ += f * d[i] * d[j];
            W[h] = W1;
            S[h] += lw;
        }
    }
    double check = 0.0;
    for (double x : cross) check += x;
    return check;
}

}  // namespace

int main(int argc, char** argv) {
    const int ncases = bench::cases(1000000);
    const std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const std::string p2 = (dir / "quav_2sls_bench.csv").string(), pw = (dir / "quav_wls_bench.csv").string();
    if (!std::filesystem::exists(p2)) generate_2sls(p2, ncases);
    if (!std::filesystem::exists(pw)) generate_wls(pw, ncases);
    bench::Session quav;

    const double get2 = quav.run("GET CSV='" + p2 + "'.\n");
    const double tsls = quav.run("2SLS /EQUATION=y WITH x1 TO x10 /INSTRUMENTS=x6 TO x10 z1 TO z10.\n");
    const double getw = quav.run("GET CSV='" + pw + "'.\n");
    const double twls = quav.run("WLS y WITH x1 TO x5 /SOURCE=x1 /POWER=-2 TO 3 BY 0.25.\n");
    double check = 0.0;
    const double bare = bench::seconds([&] { check = bare_wls(quav::active_columns()); });

    std::printf("2SLS: GET %.3f s, 2SLS %.3f s, end to end %.3f s\n", get2, tsls, get2 + tsls);
    std::printf("WLS:  GET %.3f s, WLS %.3f s, end to end %.3f s\n", getw, twls, getw + twls);
    std::printf("WLS 21-power pass against a bare loop: %.3f s / %.3f s = %.2f (check %.6g)\n", twls, bare,
                twls / bare, check);
    return quav.listed(">Error") ? 1 : 0;
}
