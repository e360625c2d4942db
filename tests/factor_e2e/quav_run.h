// Runs quav on a command text and reads numbers back from the listing: the
// helpers of the FACTOR end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace fe2e {

using quavtest::find_line;
using quavtest::is_number;
using quavtest::number_after;
using quavtest::words;
using QuavRun = quavtest::Result;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/factor_e2e/";

// The commands in a fresh folder, the listing through --output.
inline QuavRun run_quav(const std::string& commands) { return quavtest::run_quav(commands, {}, {.output = true}); }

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

inline std::string cmd_get(const std::string& file) { return "GET CSV='" + kDir + file + "'.\n"; }

}  // namespace fe2e
