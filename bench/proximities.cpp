// PROXIMITIES benchmark: Euclidean distances between 5,000 generated cases
// of 20 variables, end to end from the CSV file to the proximity matrix file
// (the full square), and the proximities alone; then, in the same run, R's
// data.table::fread + stats::dist + as.matrix + data.table::fwrite with one
// thread, and dist() alone (bench/proximities.R), when Rscript is there.
//
//   bench_proximities [FOLDER]   generates FOLDER/prox_bench.csv (default:
//                                the temp folder) when it does not exist.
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
#include <vector>

#include "app/loop.h"
#include "host/activefile.h"
#include "host/listing.h"
#include "host/workspace.h"
#include "proximities/prxshared.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCases = 5000;
constexpr int kVars = 20;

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
        for (int v = 0; v < kVars; ++v) {
            double x = 50.0 + 10.0 * z(rng);
            x = static_cast<double>(static_cast<long long>(x * 100.0 + 0.5)) / 100.0;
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
    const std::string path = (dir / "prox_bench.csv").string();
    const std::string out = (dir / "prox_bench_p.csv").string();
    if (!fs::exists(path)) generate(path);

    std::ostringstream sink;
    quav::listing_set_output(&sink);
    quav::CommandLoop loop;
    auto t0 = Clock::now();
    loop.run_text("GET CSV='" + path + "'.\n");
    const double t_get = since(t0);
    t0 = Clock::now();
    loop.run_text("PROXIMITIES x1 TO x20 /PRINT=NONE /MATRIX=OUT('" + out + "').\n");
    const double t_prox = since(t0);
    quav::listing_set_output(nullptr);
    const bool ok = fs::exists(out) && sink.str().find("Error") == std::string::npos;

    // The proximities alone, on the in-memory columns laid out as the data
    // matrix of VIEW=CASE.
    const auto& cols = quav::active_columns();
    std::vector<double> x(static_cast<std::size_t>(kCases) * kVars);
    for (int v = 0; v < kVars; ++v)
        for (int c = 0; c < kCases; ++c) x[static_cast<std::size_t>(v) * kCases + c] = cols[v][c];
    std::vector<float> packed(static_cast<std::size_t>(kCases) * (kCases - 1) / 2), diag(kCases);
    Workspace ws(1 << 20);
    t0 = Clock::now();
    prx::compute_measure(1, 2, 2, 0, x.data(), kCases, kCases, kVars, packed.data(), diag.data(), ws);
    const double t_kernel = since(t0);

    std::printf("%d cases x %d variables; output %.0f MB\n", kCases, kVars,
                ok ? static_cast<double>(fs::file_size(out)) / 1048576.0 : 0.0);
    std::printf("quav GET + PROXIMITIES + matrix file: %7.3f s (GET %.3f, PROXIMITIES %.3f)\n", t_get + t_prox, t_get,
                t_prox);
    std::printf("quav Euclidean proximities alone:     %7.3f s\n", t_kernel);
    const std::string script = (fs::path(__FILE__).parent_path() / "proximities.R").string();
    if (std::system("command -v Rscript > /dev/null 2>&1") == 0) {
        const std::string cmd = "Rscript '" + script + "' '" + path + "' '" + (dir / "prox_bench_r.csv").string() + "'";
        std::fflush(stdout);
        if (std::system(cmd.c_str()) != 0) std::printf("(the R peer failed)\n");
    }
    return ok ? 0 : 1;
}
