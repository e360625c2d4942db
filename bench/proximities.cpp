// PROXIMITIES benchmark: Euclidean distances between 5,000 generated cases
// of 20 variables, end to end from the CSV file to the proximity matrix file
// (the full square), the same without the file (so the writing alone: its
// rate), and the proximities alone; then, in the same run, R's
// data.table::fread + stats::dist + as.matrix + data.table::fwrite with one
// thread, and dist() alone (bench/proximities.R), when Rscript is there, and
// the ratio quav / R (best of three quav runs).
//
//   bench_proximities [FOLDER]   generates FOLDER/prox_bench.csv (default:
//                                the temp folder) when it does not exist.
//
// Figures are printed; nothing is asserted.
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

constexpr int kVars = 20;

// Independent normal variables; values with two decimals.
void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, bench::names(kVars), ncases, kVars, [&](int, std::vector<double>& row) {
        for (double& x : row) {
            x = 50.0 + 10.0 * z(rng);
            x = static_cast<double>(static_cast<long long>(x * 100.0 + 0.5)) / 100.0;
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int ncases = bench::cases(5000);
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string path = (dir / "prox_bench.csv").string();
    const std::string out = (dir / "prox_bench_p.csv").string();
    if (!fs::exists(path)) generate(path, ncases);

    bench::Session quav;
    const double t_get = quav.best_of("GET CSV='" + path + "'.\n");
    const double t_prox = quav.best_of("PROXIMITIES x1 TO x20 /PRINT=NONE /MATRIX=OUT('" + out + "').\n");
    const double t_nofile = quav.best_of("PROXIMITIES x1 TO x20 /PRINT=NONE.\n");
    const bool ok = fs::exists(out) && !quav.listed(">Error");

    // The proximities alone, on the in-memory columns laid out as the data
    // matrix of VIEW=CASE (as many cases as the file holds).
    const auto& cols = quav::active_columns();
    const int n = static_cast<int>(cols[0].size());
    std::vector<double> x(static_cast<std::size_t>(n) * kVars);
    for (int v = 0; v < kVars; ++v)
        for (int c = 0; c < n; ++c) x[static_cast<std::size_t>(v) * n + c] = cols[v][c];
    std::vector<float> packed(static_cast<std::size_t>(n) * (n - 1) / 2), diag(n);
    Workspace ws(1 << 20);
    const double t_kernel = bench::seconds(
        [&] { prx::compute_measure(1, 2, 2, 0, view(x), n, n, kVars, view(packed), view(diag), ws); });

    const double mb = ok ? static_cast<double>(fs::file_size(out)) / 1e6 : 0.0;
    const double t_write = t_prox - t_nofile;
    std::printf("%d cases x %d variables; output %.0f MB\n", n, kVars, mb);
    std::printf("quav GET + PROXIMITIES + matrix file: %7.3f s (GET %.3f, PROXIMITIES %.3f)\n", t_get + t_prox, t_get,
                t_prox);
    std::printf("quav PROXIMITIES without the file:    %7.3f s\n", t_nofile);
    std::printf("quav writing the matrix file:         %7.3f s (%.0f MB/s)\n", t_write, mb / t_write);
    std::printf("quav Euclidean proximities alone:     %7.3f s\n", t_kernel);
    const std::string r = bench::capture_r_peer("proximities.R", {path, (dir / "prox_bench_r.csv").string()});
    const double t_r = bench::r_figure(r, "R fread + dist + as.matrix + fwrite:");
    if (t_r > 0.0)
        std::printf("ratio quav / R, end to end:           %7.2f (at most 0.3)\n", (t_get + t_prox) / t_r);
    return ok ? 0 : 1;
}
