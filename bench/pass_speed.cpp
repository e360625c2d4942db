// The data passes of FACTOR (listwise, pairwise, mean substitution) and
// RELIABILITY against the memory's speed: on generated files of 1,000,000
// and 4,000,000 cases x 30 variables, each command's time (best of three, the file already read by GET) divided by
// the time of one read of the same number of doubles held in memory (best
// of five passes over an array of cases x 30).  The growth from 1 to 4 million
// shows whether a pass is linear in the cases.
//
//   bench_pass_speed [FOLDER]   generates FOLDER/pass_speed_<cases>.csv
//                               (default: the temp folder) when missing.
//
// With QUAV_BENCH_CASES set, only that number of cases is run.  Figures are
// printed; nothing is asserted.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common.h"

namespace {

constexpr int kVars = 30;

void generate(const std::string& path, int ncases) {
    std::mt19937_64 rng(20261227);
    std::normal_distribution<double> z(0.0, 1.0);
    bench::write_csv(path, bench::names(kVars), ncases, kVars, [&](int, std::vector<double>& row) {
        const double t = z(rng);
        for (int v = 0; v < kVars; ++v) row[v] = bench::round_to(3.0 + 0.7 * t + z(rng), 100.0);
    });
}

// Seconds of one read of ncases x kVars doubles (best of five).
double one_read(int ncases) {
    std::vector<double> a(static_cast<std::size_t>(ncases) * kVars, 1.0);
    double best = 1e300, total = 0.0;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = bench::Clock::now();
        // The bits folded together with exclusive or: a reduction the
        // compiler vectorises, so that the read and not the arithmetic sets
        // the pace.
        std::uint64_t fold = 0;
        const double* p = a.data();
        for (std::size_t i = 0; i < a.size(); ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, p + i, 8);
            fold ^= bits;
        }
        total += static_cast<double>(fold & 1);
        best = std::min(best, bench::since(t0));
    }
    if (total < 0) std::printf("%g\n", total);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::vector<int> sizes = {1000000, 4000000};
    if (std::getenv("QUAV_BENCH_CASES") != nullptr) sizes = {bench::cases(1000)};
    const std::string vars = "/VARIABLES=x1 TO x30";
    struct Row {
        const char* label;
        std::string command;
        std::vector<double> ratio;
    };
    std::vector<Row> rows = {
        {"FACTOR (listwise)", "FACTOR " + vars + ".\n", {}},
        {"FACTOR PAIRWISE", "FACTOR " + vars + " /MISSING=PAIRWISE.\n", {}},
        {"FACTOR MEANSUB", "FACTOR " + vars + " /MISSING=MEANSUB.\n", {}},
        {"RELIABILITY (space saver)", "RELIABILITY " + vars + ".\n", {}},
        {"RELIABILITY METHOD=COV", "RELIABILITY " + vars + " /METHOD=COV.\n", {}},
    };
    for (int ncases : sizes) {
        const std::string path = (dir / ("pass_speed_" + std::to_string(ncases) + ".csv")).string();
        if (!fs::exists(path)) generate(path, ncases);
        const double read = one_read(ncases);
        bench::Session quav;
        const double t_get = quav.run("GET CSV='" + path + "'.\n");
        std::printf("%d cases x %d: GET %.3f s, one read of the data %.4f s\n", ncases, kVars, t_get, read);
        for (Row& r : rows) {
            const double t = quav.best_of(r.command);
            r.ratio.push_back(t / read);
            std::printf("  %-28s %8.4f s   %6.1f x one read\n", r.label, t, t / read);
        }
        if (quav.listed(">Error")) std::printf("(a quav run reported an error)\n");
    }
    if (sizes.size() == 2) {
        std::printf("growth of the ratio from 1 to 4 million (1.0: linear in the cases)\n");
        for (const Row& r : rows) std::printf("  %-28s %6.2f\n", r.label, r.ratio[1] / r.ratio[0]);
    }
    return 0;
}
