// Runs quav on DISCRIMINANT commands and reads tables and messages back from
// the listing: the helpers of the DISCRIMINANT end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace de2e {

using quavtest::find_line;
using quavtest::is_number;
using quavtest::words;
using Listing = quavtest::Result;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/discriminant_e2e/";

inline std::string get(const std::string& file) { return "GET CSV='" + kDir + file + "'.\n"; }
inline const std::string kIris =
    get("iris.csv") + "VALUE LABELS species 1 'setosa' 2 'versicolor' 3 'virginica'.\n";

inline Listing run(const std::string& commands, const std::vector<quavtest::File>& files = {}) {
    return quavtest::run_quav(commands, files, {.output = true});
}

// The numbers of the messages in the listing, in order.
inline std::vector<int> messages(const Listing& r) {
    static const std::regex re(R"(^>(Error|Warning|Note|Severe error) (\d+):)");
    std::vector<int> out;
    for (const auto& l : r.lines) {
        std::smatch m;
        if (std::regex_search(l, m, re)) out.push_back(std::stoi(m[2]));
    }
    return out;
}

// The numbers of a line's words after its first skip words ("*" marks are
// dropped from the end of a number).
inline std::vector<double> numbers(const std::string& line, std::size_t skip = 1) {
    std::vector<double> v;
    auto w = words(line);
    for (std::size_t k = skip; k < w.size(); ++k) {
        std::string s = w[k];
        if (!s.empty() && s.back() == '*') s.pop_back();
        double x;
        if (is_number(s, x)) v.push_back(x);
    }
    return v;
}

// The rows under the first line holding title (at or after from): the first
// word of a row is its key, the numbers after it its values; lines without
// numbers are passed over until rows stops (a line of another table).
inline std::map<std::string, std::vector<double>> rows(const Listing& r, const std::string& title, int nrows,
                                                       int from = 0) {
    std::map<std::string, std::vector<double>> out;
    const int t = find_line(r, title, from);
    EXPECT_GE(t, 0) << "no table " << title;
    if (t < 0) return out;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()) && static_cast<int>(out.size()) < nrows; ++i) {
        auto w = words(r.lines[i]);
        if (w.size() < 2 || w[0] == "Func" || w[0] == "with" || w[0] == "Group") continue;
        auto v = numbers(r.lines[i]);
        if (v.empty()) continue;
        out[w[0]] = v;
    }
    return out;
}

// Compares printed values with reference values to the precision printed
// (half a unit of the last decimal, and at most 1e-6 relative otherwise).
inline void expect_printed(double got, double ref, int decimals, const std::string& what) {
    const double tol = 0.5 * std::pow(10.0, -decimals) + 1e-6 * std::fabs(ref) + 1e-12;
    EXPECT_NEAR(got, ref, tol) << what;
}

}  // namespace de2e
