// DISCRIMINANT benchmark: 1,000,000 generated cases by 10 variables in 4
// groups, /METHOD=DIRECT /STATISTICS=MEAN STDDEV UNIVF, end to end from the
// CSV file; the first case pass against a bare loop over the same numbers;
// then, in the same run, R's data.table::fread + MASS::lda on the same file
// (bench/discriminant.R) when Rscript is there.  A second command times
// /METHOD=WILKS /STATISTICS=BOXM COEFF (per-group blocks) against fread +
// lda + Box's M by its formula; a third /STATISTICS=TABLE /SAVE=CLASS PROBS
// (the classification pass) against fread + lda + predict.
//
//   bench_discriminant [FILE.csv]   generates FILE.csv (default: in the temp
//                                   folder) when it does not exist.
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

constexpr int kVars = 10;
constexpr int kGroups = 4;

// Group g shifts the means of the variables; values with two decimals.
void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, "g," + bench::names(kVars), ncases, 1 + kVars, [&](int c, std::vector<double>& row) {
        const int g = 1 + c % kGroups;
        const double common = z(rng);
        row[0] = g;
        for (int v = 0; v < kVars; ++v)
            row[1 + v] = bench::round_to(50.0 + 3.0 * g * ((v % 3) - 1) + 10.0 * (0.5 * common + 0.8 * z(rng)), 100.0);
    });
}

// The path-B accumulation of the case pass (group weights, sums, sums of
// squares and the total cross products) as a plain loop over the columns.
double bare_loop(const std::vector<std::vector<double>>& cols) {
    const int n = kVars;
    std::vector<double> w(kGroups, 0.0), s(kGroups * n, 0.0), q(kGroups * n, 0.0), cp(n * n, 0.0);
    const std::size_t cases = cols[0].size();
    double x[kVars];
    for (std::size_t c = 0; c < cases; ++c) {
        const int g = static_cast<int>(cols[0][c]) - 1;
        w[g] += 1.0;
        for (int i = 0; i < n; ++i) {
            x[i] = cols[i + 1][c];
            s[g * n + i] += x[i];
            q[g * n + i] += x[i] * x[i];
            for (int j = 0; j < i; ++j) cp[i * n + j] += x[i] * x[j];
        }
    }
    double check = 0.0;
    for (double v : cp) check += v;
    return check;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int ncases = bench::cases(1000000);
    std::string path = argc > 1 ? argv[1] : (fs::temp_directory_path() / "quav_discriminant_bench.csv").string();
    if (!fs::exists(path)) {
        std::printf("generating %s (%d cases, %d variables, %d groups)...\n", path.c_str(), ncases, kVars, kGroups);
        std::printf("  %.2f s\n", bench::seconds([&] { generate(path, ncases); }));
    }
    const double mb = bench::megabytes(path);

    bench::Session quav;
    const double t_get = quav.run("GET CSV='" + path + "'.\n");
    const double t_dsc =
        quav.run("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /METHOD=DIRECT /STATISTICS=MEAN STDDEV UNIVF.\n");
    const double t_step =
        quav.run("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /METHOD=WILKS /STATISTICS=BOXM COEFF.\n");
    const double t_class =
        quav.run("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /SAVE=CLASS PROBS /STATISTICS=TABLE.\n");
    const auto& cols = quav::active_columns();
    double check = 0.0;
    const double t_bare = bench::seconds([&] { check = bare_loop(cols); });
    const bool ok = quav.listed("Canonical discriminant functions evaluated at group means") &&
                    quav.listed("Summary Table") && quav.listed("Box's M  ");

    std::printf("file: %.1f MB, %d cases x %d variables, %d groups\n", mb, static_cast<int>(cols[0].size()), kVars,
                kGroups);
    std::printf("quav GET (CSV read):                  %7.3f s\n", t_get);
    std::printf("quav DISCRIMINANT:                    %7.3f s  (case pass, statistics, functions, listing)\n", t_dsc);
    std::printf("quav GET + DISCRIMINANT:              %7.3f s\n", t_get + t_dsc);
    std::printf("quav DISCRIMINANT WILKS BOXM COEFF:   %7.3f s  (path A; %.2f times the DIRECT run)\n", t_step,
                t_step / t_dsc);
    std::printf("quav GET + WILKS BOXM COEFF:          %7.3f s\n", t_get + t_step);
    std::printf("quav DISCRIMINANT TABLE SAVE=CLASS PROBS: %5.3f s  (with the classification pass)\n", t_class);
    std::printf("quav GET + classification:            %7.3f s\n", t_get + t_class);
    std::printf("bare accumulation loop:               %7.3f s  (check %.3g)\n", t_bare, check);
    std::printf("DISCRIMINANT / bare loop:             %7.2f\n", t_dsc / t_bare);
    std::printf("listing complete: %s\n", ok ? "yes" : "NO");
    bench::run_r_peer("discriminant.R", {path});
    return ok ? 0 : 1;
}
