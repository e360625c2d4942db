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

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCases = 1000000;
constexpr int kVars = 10;
constexpr int kGroups = 4;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Group g shifts the means of the variables; values with two decimals.
void generate(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string line = "g";
    for (int v = 1; v <= kVars; ++v) line += ",x" + std::to_string(v);
    line += '\n';
    std::fputs(line.c_str(), f);
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    char buf[32];
    for (int c = 0; c < kCases; ++c) {
        const int g = 1 + c % kGroups;
        const double common = z(rng);
        line = std::to_string(g);
        for (int v = 0; v < kVars; ++v) {
            double x = 50.0 + 3.0 * g * ((v % 3) - 1) + 10.0 * (0.5 * common + 0.8 * z(rng));
            x = static_cast<double>(static_cast<long long>(x * 100.0 + (x >= 0 ? 0.5 : -0.5))) / 100.0;
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            line += ',';
            line.append(buf, r.ptr);
        }
        line += '\n';
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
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
    std::string path = argc > 1 ? argv[1] : (fs::temp_directory_path() / "quav_discriminant_bench.csv").string();
    if (!fs::exists(path)) {
        std::printf("generating %s (%d cases, %d variables, %d groups)...\n", path.c_str(), kCases, kVars, kGroups);
        auto t0 = Clock::now();
        generate(path);
        std::printf("  %.2f s\n", since(t0));
    }
    const double mb = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);

    std::ostringstream sink;
    quav::listing_set_output(&sink);
    quav::CommandLoop loop;
    auto t0 = Clock::now();
    loop.run_text("GET CSV='" + path + "'.\n");
    const double t_get = since(t0);
    t0 = Clock::now();
    loop.run_text("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /METHOD=DIRECT /STATISTICS=MEAN STDDEV UNIVF.\n");
    const double t_dsc = since(t0);
    t0 = Clock::now();
    loop.run_text("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /METHOD=WILKS /STATISTICS=BOXM COEFF.\n");
    const double t_step = since(t0);
    t0 = Clock::now();
    loop.run_text("DISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 TO x10 /SAVE=CLASS PROBS /STATISTICS=TABLE.\n");
    const double t_class = since(t0);
    const auto& cols = quav::active_columns();
    t0 = Clock::now();
    const double check = bare_loop(cols);
    const double t_bare = since(t0);
    quav::listing_set_output(nullptr);
    const bool ok = sink.str().find("Canonical discriminant functions evaluated at group means") != std::string::npos &&
                    sink.str().find("Summary Table") != std::string::npos && sink.str().find("Box's M  ") != std::string::npos;

    std::printf("file: %.1f MB, %d cases x %d variables, %d groups\n", mb, kCases, kVars, kGroups);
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
    const std::string script = (fs::path(__FILE__).parent_path() / "discriminant.R").string();
    if (std::system("command -v Rscript > /dev/null 2>&1") == 0) {
        std::fflush(stdout);
        if (std::system(("Rscript '" + script + "' '" + path + "'").c_str()) != 0) std::printf("(the R peer failed)\n");
    }
    return ok ? 0 : 1;
}
