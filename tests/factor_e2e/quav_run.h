// Runs quav on a command text and reads numbers back from the listing: the
// helpers of the FACTOR end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fe2e {


namespace fs = std::filesystem;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/factor_e2e/";

struct QuavRun {
    int status = -1;
    std::string listing;
    std::vector<std::string> lines;
};

inline QuavRun run_quav(const std::string& commands, const std::string& extra_options = "") {
    fs::path tmp = fs::temp_directory_path() / ("quav_fe2e_" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    fs::path cmd = tmp / "commands.sps";
    fs::path out = tmp / "listing.txt";
    {
        std::ofstream f(cmd);
        f << commands;
    }
    std::string line = std::string(QUAV_BINARY) + " " + extra_options + " --output " + out.string() + " " +
                       cmd.string() + " 2>/dev/null";
    QuavRun r;
    int rc = std::system(line.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    r.listing = ss.str();
    std::string l;
    std::istringstream is(r.listing);
    while (std::getline(is, l)) r.lines.push_back(l);
    fs::remove_all(tmp);
    return r;
}

inline std::vector<std::string> words(const std::string& s) {
    std::istringstream is(s);
    std::vector<std::string> w;
    std::string x;
    while (is >> x) w.push_back(x);
    return w;
}

inline bool is_number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// Index of the first line at or after `from` that contains `text`; -1 when none.
inline int find_line(const QuavRun& r, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(r.lines.size()); ++i)
        if (r.lines[i].find(text) != std::string::npos) return i;
    return -1;
}

// The rows of a variables-by-factors table that follows the title line: each
// row a variable name followed by numbers.
inline std::map<std::string, std::vector<double>> table_rows(const QuavRun& r, int title, int max_rows) {
    std::map<std::string, std::vector<double>> rows;
    for (int i = title + 1; i < static_cast<int>(r.lines.size()) && static_cast<int>(rows.size()) < max_rows; ++i) {
        auto w = words(r.lines[i]);
        if (w.size() < 2) continue;
        if (w[0] == "Factor" || w[0] == "Variable" || w[0] == "*") continue;
        std::vector<double> vals;
        bool ok = true;
        for (std::size_t k = 1; k < w.size(); ++k) {
            double v;
            if (w[k] == "*") continue;
            if (!is_number(w[k], v)) { ok = false; break; }
            vals.push_back(v);
        }
        if (!ok) break;
        rows[w[0]] = vals;
    }
    return rows;
}

// Loadings of `nvar` variables v1..v7 by `nf` factors from a table, as columns.
inline std::vector<std::vector<double>> loadings(const QuavRun& r, const std::string& title, int nvar, int nf, int from = 0) {
    int t = find_line(r, title, from);
    EXPECT_GE(t, 0) << "no " << title;
    std::vector<std::vector<double>> cols(nf, std::vector<double>(nvar, NAN));
    if (t < 0) return cols;
    auto rows = table_rows(r, t, nvar);
    for (int i = 0; i < nvar; ++i) {
        auto it = rows.find("V" + std::to_string(i + 1));
        EXPECT_TRUE(it != rows.end()) << "no row V" << i + 1 << " under " << title;
        if (it == rows.end()) continue;
        EXPECT_EQ(static_cast<int>(it->second.size()), nf);
        for (int k = 0; k < nf && k < static_cast<int>(it->second.size()); ++k) cols[k][i] = it->second[k];
    }
    return cols;
}

// Compares loading columns with reference columns (stored variable by
// variable within a column), up to the order and sign of the columns.
inline void expect_same_columns(const std::vector<std::vector<double>>& got, const std::vector<double>& ref, int nvar,
                         double tol, const std::string& what) {
    int nf = static_cast<int>(got.size());
    ASSERT_EQ(static_cast<int>(ref.size()), nvar * nf) << what;
    std::vector<bool> used(nf, false);
    for (int k = 0; k < nf; ++k) {
        int best = -1;
        double best_dot = 0.0;
        for (int c = 0; c < nf; ++c) {
            if (used[c]) continue;
            double dot = 0.0;
            for (int i = 0; i < nvar; ++i) dot += got[k][i] * ref[c * nvar + i];
            if (best < 0 || std::fabs(dot) > std::fabs(best_dot)) { best = c; best_dot = dot; }
        }
        used[best] = true;
        double sign = best_dot < 0 ? -1.0 : 1.0;
        for (int i = 0; i < nvar; ++i)
            EXPECT_NEAR(got[k][i], sign * ref[best * nvar + i], tol) << what << " factor " << k + 1 << " variable " << i + 1;
    }
}

// Eigenvalues from the Initial Statistics table (column 5 of each row).
inline std::vector<double> initial_eigenvalues(const QuavRun& r, int nvar, int from = 0) {
    std::vector<double> ev;
    int t = find_line(r, "Initial Statistics:", from);
    EXPECT_GE(t, 0);
    if (t < 0) return ev;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()) && static_cast<int>(ev.size()) < nvar; ++i) {
        auto w = words(r.lines[i]);
        double v;
        if (w.size() == 7 && w[2] == "*" && is_number(w[4], v)) ev.push_back(v);
    }
    return ev;
}

inline double number_after(const QuavRun& r, const std::string& text, int from = 0) {
    int i = find_line(r, text, from);
    if (i < 0) return NAN;
    std::string rest = r.lines[i].substr(r.lines[i].find(text) + text.size());
    return std::strtod(rest.c_str(), nullptr);
}

inline std::string cmd_get(const std::string& file) { return "GET CSV='" + kDir + file + "'.\n"; }

}  // namespace fe2e
