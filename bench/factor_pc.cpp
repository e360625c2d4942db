// FACTOR benchmark: principal components with VARIMAX on a generated file of
// 1,000,000 cases by 30 variables, end to end, and the case pass against a
// bare loop over the same numbers.
//
//   bench_factor_pc [FILE.csv]   generates FILE.csv (default: in the temp
//                                folder) when it does not exist, then times
//                                GET, the FACTOR command and a bare loop.
//
// Figures are printed; nothing is asserted.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/loop.h"
#include "host/activefile.h"
#include "host/listing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCases = 1000000;
constexpr int kVars = 30;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Three factors, ten variables each, plus noise; values with two decimals.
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
        double fac[3] = {z(rng), z(rng), z(rng)};
        line.clear();
        for (int v = 0; v < kVars; ++v) {
            double x = 50.0 + 10.0 * (0.7 * fac[v % 3] + 0.5 * z(rng));
            x = static_cast<double>(static_cast<long long>(x * 100.0 + (x >= 0 ? 0.5 : -0.5))) / 100.0;
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            if (v > 0) line += ',';
            line.append(buf, r.ptr);
        }
        line += '\n';
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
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
    std::string path = argc > 1 ? argv[1]
                                : (std::filesystem::temp_directory_path() / "quav_factor_bench.csv").string();
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s (%d cases, %d variables)...\n", path.c_str(), kCases, kVars);
        auto t0 = Clock::now();
        generate(path);
        std::printf("  %.2f s\n", since(t0));
    }
    double mb = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);

    std::ostringstream sink;
    quav::listing_set_output(&sink);
    quav::CommandLoop loop;

    auto t0 = Clock::now();
    loop.run_text("GET CSV='" + path + "'.\n");
    double t_get = since(t0);

    t0 = Clock::now();
    loop.run_text("FACTOR VARIABLES=x1 TO x30 /ROTATION=VARIMAX.\n");
    double t_factor = since(t0);

    const auto& cols = quav::active_columns();
    t0 = Clock::now();
    double check = bare_loop(cols);
    double t_bare = since(t0);

    quav::listing_set_output(nullptr);
    bool ok = sink.str().find("Rotated Factor Matrix:") != std::string::npos;
    std::printf("file: %.1f MB, %d cases x %d variables\n", mb, kCases, kVars);
    std::printf("GET (CSV read):          %7.3f s  (%.0f MB/s)\n", t_get, mb / t_get);
    std::printf("FACTOR PC + VARIMAX:     %7.3f s  (case pass, correlations, eigen, rotation, listing)\n", t_factor);
    std::printf("whole run (GET+FACTOR):  %7.3f s\n", t_get + t_factor);
    std::printf("bare updating loop:      %7.3f s  (same formulas over the in-memory columns; check %.3g)\n", t_bare,
                check);
    std::printf("FACTOR / bare loop:      %7.2f\n", t_factor / t_bare);
    std::printf("listing complete: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
