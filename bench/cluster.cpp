// CLUSTER benchmark: average linkage between groups on Euclidean distances
// and Ward's method on squared Euclidean distances, 10,000 and 20,000
// generated cases of 10 variables, each CLUSTER command end to end (the
// distances, the schedule and its listing; the cases are in memory after
// GET), and the distances alone; then, in the same run, R's
// dist + fastcluster::hclust ("average", "ward.D2") on the same file, the
// distances alone, and at 10,000 cases stats::hclust (bench/cluster.R).
// Prints each side's figures and the ratios quav / fastcluster.  Then the
// proximity matrix file of average linkage at 5,000 cases (the full
// square): the writing alone (with the file less without it) and its rate.
//
//   bench_cluster [FOLDER]   generates FOLDER/clu_bench_N.csv (default: the
//                            temp folder) when it does not exist.
//
// With QUAV_BENCH_CASES only that many cases are run.  Figures are printed;
// nothing is asserted.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"
#include "host/activefile.h"
#include "host/workspace.h"
#include "proximities/prxshared.h"

namespace {

// An unchecked view of a vector, as the program's kernels get.
template <class T>
quav::View<T> view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), false);
}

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

// Seconds of the distances alone (measure code 1 Euclidean, 4 squared) on
// the active file's columns, laid out as CLUSTER's data matrix.
double distances_alone(int code) {
    const auto& cols = quav::active_columns();
    const int n = static_cast<int>(cols[0].size());
    std::vector<double> x(static_cast<std::size_t>(n) * kVars);
    for (int v = 0; v < kVars; ++v)
        for (int c = 0; c < n; ++c) x[static_cast<std::size_t>(v) * n + c] = cols[v][c];
    std::vector<float> packed(static_cast<std::size_t>(n) * (n - 1) / 2), diag(n);
    Workspace ws(1 << 20);
    return bench::seconds([&] {
        prx::compute_measure(code, 2, 2, 0, view(x), n, n, kVars, view(packed), view(diag), ws);
    });
}

struct Figures {
    int n = 0;
    double quav[2] = {0, 0}, quav_dist[2] = {0, 0};
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::vector<int> sizes = {10000, 20000};
    if (bench::cases(0) > 0) sizes = {bench::cases(0)};
    const char* methods[2] = {"BAVERAGE on EUCLID", "WARD on SEUCLID"};
    const char* commands[2] = {"CLUSTER x1 TO x10 /MEASURE=EUCLID /METHOD=BAVERAGE /PLOT=NONE.\n",
                               "CLUSTER x1 TO x10 /MEASURE=SEUCLID /METHOD=WARD /PLOT=NONE.\n"};
    bool ok = true;
    std::vector<Figures> figs;
    std::vector<std::string> paths;
    {
        bench::Session quav;
        // The packed distances of the largest size and some room besides.
        const long long nmax = sizes.back();
        const long long kb = nmax * (nmax - 1) / 2 * 4 / 1024 * 11 / 10 + 65536;
        quav.run("SET WORKSPACE=" + std::to_string(kb) + ".\n");
        for (const int n : sizes) {
            const std::string path = (dir / ("clu_bench_" + std::to_string(n) + ".csv")).string();
            if (!fs::exists(path)) generate(path, n);
            paths.push_back(path);
            quav.run("GET CSV='" + path + "'.\n");
            Figures f;
            f.n = n;
            for (int m = 0; m < 2; ++m) {
                const std::size_t before = quav.listing().size();
                f.quav[m] = quav.run(commands[m]);
                const std::string out = quav.listing().substr(before);
                if (out.find("Agglomeration Schedule") == std::string::npos || out.find(">Error") != std::string::npos) {
                    std::printf("CLUSTER (%s, %d cases) did not complete:\n%s\n", methods[m], n,
                                out.substr(0, 2000).c_str());
                    ok = false;
                }
                f.quav_dist[m] = distances_alone(m == 0 ? 1 : 4);
            }
            figs.push_back(f);
            std::printf("%d cases x %d variables\n", n, kVars);
            for (int m = 0; m < 2; ++m)
                std::printf("quav CLUSTER %-18s (distances + schedule + listing): %7.3f s (distances alone %.3f)\n",
                            methods[m], f.quav[m], f.quav_dist[m]);
        }
    }
    if (bench::cases(0) == 0) {
        // The matrix file: 5,000 cases, 25 million values.
        bench::Session quav;
        const std::string path = (dir / "clu_bench_5000.csv").string();
        const std::string out = (dir / "clu_bench_5000_p.csv").string();
        if (!fs::exists(path)) generate(path, 5000);
        quav.run("SET WORKSPACE=" + std::to_string(5000LL * 4999 / 2 * 4 / 1024 * 11 / 10 + 65536) + ".\n");
        quav.run("GET CSV='" + path + "'.\n");
        const std::string command = "CLUSTER x1 TO x10 /MEASURE=EUCLID /METHOD=BAVERAGE /PLOT=NONE /PRINT=NONE";
        const double t_file = quav.best_of(command + " /MATRIX=OUT('" + out + "').\n");
        const double t_none = quav.best_of(command + ".\n");
        if (!fs::exists(out) || quav.listed(">Error")) {
            std::printf("CLUSTER with the matrix file did not complete\n");
            ok = false;
        } else {
            const double mb = static_cast<double>(fs::file_size(out)) / 1e6;
            std::printf("5000 cases: quav CLUSTER BAVERAGE with the matrix file (%.0f MB): %7.3f s, without: %.3f s;\n"
                        "  writing the matrix file: %.3f s (%.0f MB/s)\n",
                        mb, t_file, t_none, t_file - t_none, mb / (t_file - t_none));
        }
    }
    std::fflush(stdout);
    const std::string r = bench::capture_r_peer("cluster.R", paths);
    if (r.find("fastcluster is not installed") == std::string::npos && !r.empty()) {
        const char* rnames[2] = {"average", "ward.D2"};
        std::printf("\nquav CLUSTER / (dist + fastcluster::hclust), the same distances and schedule:\n");
        for (const Figures& f : figs)
            for (int m = 0; m < 2; ++m) {
                const std::string label = "fastcluster " + std::string(rnames[m]) + " " + std::to_string(f.n) + ": ";
                const double fc = bench::r_figure(r, label);
                const double fd = bench::r_figure(r, "dist " + std::to_string(f.n) + ": ");
                if (fc > 0)
                    std::printf("  %6d cases %-8s %7.3f / %7.3f = %.2f   (without the distances: %.3f / %.3f = %.2f)\n",
                                f.n, rnames[m], f.quav[m], fc, f.quav[m] / fc, f.quav[m] - f.quav_dist[m], fc - fd,
                                (f.quav[m] - f.quav_dist[m]) / (fc - fd));
            }
    }
    return ok ? 0 : 1;
}
