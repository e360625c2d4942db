// RELIABILITY benchmark: 50 items on a generated file of 1,000,000 cases,
// end to end from the CSV file: the space saver with item-total statistics,
// the covariance method with squared multiple correlations, the covariance
// method with Guttman's lambdas, the analysis of variance and Hotelling's
// T-squared, and MATRIX=OUT then MATRIX=IN of the written file; then, in the
// same run, R's data.table::fread + psych::alpha and a cov()-based alpha
// (bench/reliability.R), when Rscript is there, and the ratios.
//
//   bench_reliability [FOLDER]   generates FOLDER/rel_bench.csv (default:
//                                the temp folder) when it does not exist.
//
// Each RELIABILITY command is timed as the best of three runs.  Figures are
// printed; nothing is asserted.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"

namespace {

constexpr int kItems = 50;

// One common factor plus noise; values with two decimals.
void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, bench::names(kItems), ncases, kItems, [&](int, std::vector<double>& row) {
        const double t = z(rng);
        for (int v = 0; v < kItems; ++v) row[v] = bench::round_to(3.0 + 0.8 * t + z(rng) + 0.02 * v, 100.0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int ncases = bench::cases(1000000);
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string path = (dir / "rel_bench.csv").string();
    const std::string mat = (dir / "rel_bench_m.csv").string();
    if (!fs::exists(path)) generate(path, ncases);

    bench::Session quav;
    const double t_get = quav.run("GET CSV='" + path + "'.\n");
    const std::string items = "RELIABILITY /VARIABLES=x1 TO x50";
    const double t_m1 = quav.best_of(items + " /SUMMARY=TOTAL.\n");
    const double t_m2 = quav.best_of(items + " /SUMMARY=TOTAL /METHOD=COV.\n");
    const double t_models =
        quav.best_of(items + " /METHOD=COV /SUMMARY=TOTAL /MODEL=GUTTMAN /STATISTICS=ANOVA HOTELLING.\n");
    const double t_out = quav.best_of(items + " /MATRIX=OUT('" + mat + "').\n");
    const double t_in = quav.best_of(items + " /MATRIX=IN('" + mat + "').\n");
    // The statistics alone: the same models from the matrix file.
    const double t_in_models =
        quav.best_of(items + " /MATRIX=IN('" + mat + "') /SUMMARY=TOTAL /MODEL=GUTTMAN /STATISTICS=ANOVA HOTELLING.\n");
    const bool ok = !quav.listed(">Error") && quav.listed("Alpha =");

    std::printf("%d cases x %d items\n", ncases, kItems);
    std::printf("quav GET:                                 %8.3f s\n", t_get);
    std::printf("quav method 1 (SUMMARY=TOTAL):            %8.3f s   with GET %8.3f s\n", t_m1, t_get + t_m1);
    std::printf("quav method 2 (SUMMARY=TOTAL, METHOD=COV):%8.3f s   with GET %8.3f s\n", t_m2, t_get + t_m2);
    std::printf("quav method 2 + GUTTMAN, ANOVA, HOTELLING:%8.3f s   (%+.1f%% on method 2)\n", t_models,
                100.0 * (t_models - t_m2) / t_m2);
    std::printf("quav MATRIX=OUT:                          %8.3f s\n", t_out);
    std::printf("quav MATRIX=IN:                           %8.3f s   (%.3f%% of the case run)\n", t_in,
                100.0 * t_in / t_m2);
    std::printf("quav MATRIX=IN + GUTTMAN, ANOVA, HOTELLING:%7.4f s  (the models' own cost: %.3f%% of method 2)\n",
                t_in_models, 100.0 * t_in_models / t_m2);
    if (!ok) std::printf("(a quav run reported an error)\n");

    const std::string out = bench::capture_r_peer("reliability.R", {path});
    const double fread = bench::r_figure(out, "R fread:"), psy = bench::r_figure(out, "R psych::alpha:"),
                 plain = bench::r_figure(out, "R cov()-based alpha:");
    if (fread > 0 && psy > 0 && plain > 0) {
        const double peer = fread + (psy < plain ? psy : plain);
        std::printf("peer (fread + the faster alpha):          %8.3f s\n", peer);
        std::printf("ratio method 1 end to end / peer:         %8.3f\n", (t_get + t_m1) / peer);
        std::printf("ratio method 2 end to end / peer:         %8.3f\n", (t_get + t_m2) / peer);
    }
    return ok ? 0 : 1;
}
