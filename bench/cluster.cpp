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
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "app/loop.h"
#include "host/listing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCases = 10000;
constexpr int kVars = 10;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void generate(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string line;
    for (int v = 1; v <= kVars; ++v) line += (v > 1 ? ",x" : "x") + std::to_string(v);
    line += '\n';
    std::fputs(line.c_str(), f);
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    char buf[32];
    for (int c = 0; c < kCases; ++c) {
        line.clear();
        const double centre = 10.0 * static_cast<double>(c % 5);
        for (int v = 0; v < kVars; ++v) {
            double x = centre + 3.0 * z(rng);
            x = static_cast<double>(static_cast<long long>(x * 1000.0)) / 1000.0;
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            if (v > 0) line += ',';
            line.append(buf, r.ptr);
        }
        line += '\n';
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string path = (dir / "clu_bench.csv").string();
    if (!fs::exists(path)) generate(path);
    std::ostringstream sink;
    quav::listing_set_output(&sink);
    quav::CommandLoop loop;
    auto t0 = Clock::now();
    loop.run_text("GET CSV='" + path + "'.\n");
    const double t_get = since(t0);
    t0 = Clock::now();
    loop.run_text("CLUSTER x1 TO x10 /MEASURE=EUCLID /METHOD=BAVERAGE /PLOT=NONE.\n");
    const double t_clu = since(t0);
    quav::listing_set_output(nullptr);
    const bool ok = sink.str().find("Agglomeration Schedule") != std::string::npos &&
                    sink.str().find(">Error") == std::string::npos;
    std::printf("%d cases x %d variables\n", kCases, kVars);
    std::printf("quav GET + CLUSTER (BAVERAGE, schedule): %7.3f s (GET %.3f, CLUSTER %.3f)\n", t_get + t_clu, t_get,
                t_clu);
    const std::string script = (fs::path(__FILE__).parent_path() / "cluster.R").string();
    if (std::system("command -v Rscript > /dev/null 2>&1") == 0) {
        std::fflush(stdout);
        if (std::system(("Rscript '" + script + "' '" + path + "'").c_str()) != 0) std::printf("(the R peer failed)\n");
    }
    if (!ok) std::printf("CLUSTER did not complete:\n%s\n", sink.str().substr(0, 2000).c_str());
    return ok ? 0 : 1;
}
