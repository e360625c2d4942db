// CLUSTER benchmark: average linkage between groups on Euclidean distances
// of 10,000 generated cases of 10 variables, end to end from the CSV file
// (the schedule printed), then, in the same run, R's data.table::fread +
// stats::hclust(dist(x), "average") and, when installed,
// fastcluster::hclust (bench/cluster.R).
//
//   bench_cluster [FOLDER]   generates FOLDER/clu_bench.csv (default: the
//                            temp folder) when it does not exist.
//
// Figures are printed; nothing is asserted.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"

namespace {

constexpr int kVars = 10;

// Five blobs along the diagonal; values truncated to three decimals.
void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, bench::names(kVars), ncases, kVars, [&](int c, std::vector<double>& row) {
        const double centre = 10.0 * static_cast<double>(c % 5);
        for (double& x : row) {
            x = centre + 3.0 * z(rng);
            x = static_cast<double>(static_cast<long long>(x * 1000.0)) / 1000.0;
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int ncases = bench::cases(10000);
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string path = (dir / "clu_bench.csv").string();
    if (!fs::exists(path)) generate(path, ncases);
    bool ok = false;
    {
        bench::Session quav;
        const double t_get = quav.run("GET CSV='" + path + "'.\n");
        const double t_clu = quav.run("CLUSTER x1 TO x10 /MEASURE=EUCLID /METHOD=BAVERAGE /PLOT=NONE.\n");
        ok = quav.listed("Agglomeration Schedule") && !quav.listed(">Error");
        std::printf("%d cases x %d variables\n", ncases, kVars);
        std::printf("quav GET + CLUSTER (BAVERAGE, schedule): %7.3f s (GET %.3f, CLUSTER %.3f)\n", t_get + t_clu,
                    t_get, t_clu);
        bench::run_r_peer("cluster.R", {path});
        if (!ok) std::printf("CLUSTER did not complete:\n%s\n", quav.listing().substr(0, 2000).c_str());
    }
    return ok ? 0 : 1;
}
