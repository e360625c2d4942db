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
#include <algorithm>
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
constexpr int kCases = 1000000;
constexpr int kItems = 50;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One common factor plus noise; values with two decimals.
void generate(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string line;
    for (int v = 1; v <= kItems; ++v) line += (v > 1 ? ",x" : "x") + std::to_string(v);
    line += '\n';
    std::fputs(line.c_str(), f);
    std::mt19937_64 rng(20261226);
    std::normal_distribution<double> z(0.0, 1.0);
    char buf[32];
    for (int c = 0; c < kCases; ++c) {
        const double t = z(rng);
        line.clear();
        for (int v = 0; v < kItems; ++v) {
            double x = 3.0 + 0.8 * t + z(rng) + 0.02 * v;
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

// Reads R's figure "label: x s" from its output; -1 when absent.
double r_figure(const std::string& out, const std::string& label) {
    const auto at = out.find(label);
    if (at == std::string::npos) return -1.0;
    return std::strtod(out.c_str() + at + label.size(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string path = (dir / "rel_bench.csv").string();
    const std::string mat = (dir / "rel_bench_m.csv").string();
    if (!fs::exists(path)) generate(path);

    std::ostringstream sink;
    quav::listing_set_output(&sink);
    quav::CommandLoop loop;
    // The best of three runs of each command (the machine is shared).
    auto timed = [&](const std::string& text) {
        double best = 1e300;
        for (int rep = 0; rep < 3; ++rep) {
            const auto t0 = Clock::now();
            loop.run_text(text);
            best = std::min(best, since(t0));
        }
        return best;
    };
    auto t0 = Clock::now();
    loop.run_text("GET CSV='" + path + "'.\n");
    const double t_get = since(t0);
    const std::string items = "RELIABILITY /VARIABLES=x1 TO x50";
    const double t_m1 = timed(items + " /SUMMARY=TOTAL.\n");
    const double t_m2 = timed(items + " /SUMMARY=TOTAL /METHOD=COV.\n");
    const double t_models = timed(items + " /METHOD=COV /SUMMARY=TOTAL /MODEL=GUTTMAN /STATISTICS=ANOVA HOTELLING.\n");
    const double t_out = timed(items + " /MATRIX=OUT('" + mat + "').\n");
    const double t_in = timed(items + " /MATRIX=IN('" + mat + "').\n");
    // The statistics alone: the same models from the matrix file.
    const double t_in_models =
        timed(items + " /MATRIX=IN('" + mat + "') /SUMMARY=TOTAL /MODEL=GUTTMAN /STATISTICS=ANOVA HOTELLING.\n");
    quav::listing_set_output(nullptr);
    const std::string listing = sink.str();
    const bool ok = listing.find(">Error") == std::string::npos && listing.find("Alpha =") != std::string::npos;

    std::printf("%d cases x %d items\n", kCases, kItems);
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

    const std::string script = (fs::path(__FILE__).parent_path() / "reliability.R").string();
    if (std::system("command -v Rscript > /dev/null 2>&1") == 0) {
        std::fflush(stdout);
        const std::string cmd = "Rscript '" + script + "' '" + path + "'";
        std::string out;
        if (std::FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        std::fputs(out.c_str(), stdout);
        const double fread = r_figure(out, "R fread:"), psy = r_figure(out, "R psych::alpha:"),
                     plain = r_figure(out, "R cov()-based alpha:");
        if (fread > 0 && psy > 0 && plain > 0) {
            const double peer = fread + (psy < plain ? psy : plain);
            std::printf("peer (fread + the faster alpha):          %8.3f s\n", peer);
            std::printf("ratio method 1 end to end / peer:         %8.3f\n", (t_get + t_m1) / peer);
            std::printf("ratio method 2 end to end / peer:         %8.3f\n", (t_get + t_m2) / peer);
        }
    }
    return ok ? 0 : 1;
}
