// CSV read benchmark: reads a numeric CSV file into memory with one thread
// and with all (the best of three reads each) and reports the rates, then
// times a case pass over it against a bare loop over the same numbers.
//
//   bench_csv_read                      generates a ~100 MB file in the temp folder and reads it
//   bench_csv_read FILE.csv [THREADS]   reads FILE.csv (THREADS: instead of all the processors)
//   bench_csv_read --generate FILE [MB] only writes a numeric file of about MB megabytes (default 100)
//
// The line "READ threads seconds" per read is for scripts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/common.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/session.h"
#include "host/threads.h"
#include "host/workspace.h"

namespace {

using bench::Clock;
using bench::since;

// Ten numeric columns of mixed magnitudes, with an empty field now and then.
bool generate(const std::string& path, double megabytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int ncols = 10;
    std::string line;
    for (int c = 0; c < ncols; ++c) line += (c ? ",V" : "V") + std::to_string(c + 1);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    std::mt19937_64 rng(12345);
    std::normal_distribution<double> normal(50.0, 15.0);
    std::uniform_int_distribution<int> small(0, 9);
    const std::uint64_t target = static_cast<std::uint64_t>(megabytes * 1e6);
    std::uint64_t written = line.size();
    char buf[64];
    while (written < target) {
        line.clear();
        for (int c = 0; c < ncols; ++c) {
            if (c) line += ',';
            if (small(rng) == 0 && c == 3) continue;  // a missing value
            double x = c % 3 == 0 ? static_cast<double>(small(rng)) : normal(rng);
            if (c % 3 == 1) x = std::round(x * 1000.0) / 1000.0;
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            line.append(buf, r.ptr);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
        written += line.size();
    }
    return std::fclose(f) == 0;
}

// The best of three reads of path with the given threads; the last table
// read into table.
double best_read(const std::string& path, int threads, quav::DataTable& table) {
    quav::mutable_session_options().threads = threads;
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
        quav::DataTable t;
        auto t0 = Clock::now();
        if (!quav::read_data_file(path, "", t)) {
            std::fprintf(stderr, "reading failed\n");
            std::exit(1);
        }
        best = std::min(best, since(t0));
        table = std::move(t);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    quav::set_diag_mode(quav::DiagMode::Report);
    quav::reset_blocks_for_session();
    std::string path;
    bool remove_after = false;
    if (argc >= 3 && std::string(argv[1]) == "--generate") {
        double mb = argc >= 4 ? std::atof(argv[3]) : 100.0;
        if (!generate(argv[2], mb > 0 ? mb : 100.0)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 2;
        }
        return 0;
    }
    if (argc >= 2) {
        path = argv[1];
    } else {
        path = (std::filesystem::temp_directory_path() / ("quav_bench_" + std::to_string(::getpid()) + ".csv")).string();
        std::printf("generating %s ...\n", path.c_str());
        if (!generate(path, 100.0)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        remove_after = true;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    const double mb = static_cast<double>(st.st_size) / 1e6;

    const int all = argc >= 3 ? std::max(std::atoi(argv[2]), 1) : quav::host_threads();
    quav::DataTable table;
    double one = 0.0;
    for (int threads : {1, all}) {
        if (threads == 1 && one > 0.0) continue;
        const double best = best_read(path, threads, table);
        if (threads == 1) one = best;
        std::printf("read %.1f MB (%lld cases, %d positions) with %d thread%s in %.3f s: %.0f MB/s\n", mb,
                    static_cast<long long>(table.ncases), table.dict.npositions(), threads, threads == 1 ? "" : "s",
                    best, mb / best);
        std::printf("READ %d %.6f\n", threads, best);
        if (threads > 1) std::printf("%d threads against one: %.2f times as fast\n", threads, one / best);
    }

    // A case pass against a bare loop over the same numbers.
    const std::int32_t nvar = table.dict.npositions();
    const std::int64_t ncases = table.ncases;
    double bare_sum = 0.0;
    auto t1 = Clock::now();
    for (std::int64_t i = 0; i < ncases; ++i)
        for (std::int32_t p = 0; p < nvar; ++p) bare_sum += table.columns[p][i];
    double bare = since(t1);

    quav::install_active_file(std::move(table));
    quav::Workspace ws(64ull << 20);
    quav::reset_blocks_for_command();
    quav::dictionary_begin_command();
    quav::cases_begin_command();
    OBINIT(ws);
    OBPINI(ws);
    double pass_sum = 0.0;
    auto t2 = Clock::now();
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOGRP) break;
        const double* v = ws.r8_at(CMNGLB.GLBCASIX, nvar);
        for (std::int32_t p = 0; p < nvar; ++p) pass_sum += v[p];
    }
    double pass = since(t2);
    OBPEND(ws);
    std::printf("case pass %.3f s, bare loop %.3f s (ratio %.1f; sums %s)\n", pass, bare, pass / bare,
                pass_sum == bare_sum ? "equal" : "DIFFER");
    if (remove_after) std::remove(path.c_str());
    return 0;
}
