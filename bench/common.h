// Shared pieces of the benchmark programs: generating and writing numeric CSV
// files, timing, running quav in-process with the listing kept in memory,
// running an R peer script that sits beside the benchmark, and reading the
// figures the peer prints.
#pragma once

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/loop.h"
#include "host/listing.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Seconds taken by f().
template <class F>
double seconds(F&& f) {
    const auto t0 = Clock::now();
    f();
    return since(t0);
}

// The number of cases to generate: `fallback`, or QUAV_BENCH_CASES when set
// (a reduced size for a quick check; give such a run its own folder or file,
// since an existing data file is reused).
inline int cases(int fallback) {
    const char* s = std::getenv("QUAV_BENCH_CASES");
    const int n = s != nullptr ? std::atoi(s) : 0;
    return n > 0 ? n : fallback;
}

// "x1,x2,...,xN" (with `prefix` for x).
inline std::string names(int n, const std::string& prefix = "x") {
    std::string s;
    for (int v = 1; v <= n; ++v) s += (v > 1 ? "," : "") + prefix + std::to_string(v);
    return s;
}

// Rounds half away from zero to `scale` (100: two decimals).
inline double round_to(double x, double scale) {
    return static_cast<double>(static_cast<long long>(x * scale + (x >= 0 ? 0.5 : -0.5))) / scale;
}

// Writes `header` then `ncases` rows; row(c, values) fills the values of case
// c (values has the size `width`), written in their shortest exact form.
// Stops the program when the file cannot be written.
inline void write_csv(const std::string& path, const std::string& header, int ncases, int width,
                      const std::function<void(int, std::vector<double>&)>& row) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string line = header + '\n';
    std::fputs(line.c_str(), f);
    std::vector<double> values(static_cast<std::size_t>(width));
    char buf[32];
    for (int c = 0; c < ncases; ++c) {
        row(c, values);
        line.clear();
        for (int v = 0; v < width; ++v) {
            if (v > 0) line += ',';
            const auto r = std::to_chars(buf, buf + sizeof buf, values[static_cast<std::size_t>(v)]);
            line.append(buf, r.ptr);
        }
        line += '\n';
        std::fputs(line.c_str(), f);
    }
    if (std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

inline double megabytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}

// quav run in this process; the listing is kept in memory.
class Session {
public:
    Session() { quav::listing_set_output(&sink_); }
    ~Session() { quav::listing_set_output(nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs command text; returns its seconds.
    double run(const std::string& text) {
        return seconds([&] { loop_.run_text(text); });
    }
    // The best of `reps` runs (the machine is shared).
    double best_of(const std::string& text, int reps = 3) {
        double best = 1e300;
        for (int rep = 0; rep < reps; ++rep) best = std::min(best, run(text));
        return best;
    }
    std::string listing() const { return sink_.str(); }
    bool listed(const std::string& text) const { return sink_.str().find(text) != std::string::npos; }

private:
    std::ostringstream sink_;
    quav::CommandLoop loop_;
};

// The path of a file beside the benchmark sources (an R peer script).
inline std::string beside(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / name).string();
}

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

inline bool have_rscript() { return std::system("command -v Rscript > /dev/null 2>&1") == 0; }

// Runs bench/SCRIPT with the arguments, its output going straight to ours;
// says so when the peer fails.  Nothing when Rscript is not there.
inline void run_r_peer(const std::string& script, const std::vector<std::string>& args) {
    if (!have_rscript()) return;
    std::string cmd = "Rscript " + quoted(beside(script));
    for (const auto& a : args) cmd += " " + quoted(a);
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) std::printf("(the R peer failed)\n");
}

// As run_r_peer, and returns the peer's output (also printed) for r_figure;
// empty when Rscript is not there.
inline std::string capture_r_peer(const std::string& script, const std::vector<std::string>& args) {
    if (!have_rscript()) return {};
    std::string cmd = "Rscript " + quoted(beside(script));
    for (const auto& a : args) cmd += " " + quoted(a);
    std::fflush(stdout);
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    std::fputs(out.c_str(), stdout);
    return out;
}

// The figure after "label" in a peer's output ("label: x s"); -1 when absent.
inline double r_figure(const std::string& out, const std::string& label) {
    const auto at = out.find(label);
    if (at == std::string::npos) return -1.0;
    return std::strtod(out.c_str() + at + label.size(), nullptr);
}

}  // namespace bench
