// Runs quav on RELIABILITY commands over the data files of this folder and
// reads numbers back from the listing.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace rele2e {

using quavtest::find_line;
using quavtest::number_after;
using quavtest::words;
using Listing = quavtest::Result;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/reliability_e2e/";

inline quavtest::File data_file(const std::string& name) { return {name, quavtest::read_text(kDir + name)}; }

// The commands in a fresh folder that holds the data files named, plus
// extra files; the listing through --output.
inline Listing run(const std::string& commands, const std::vector<std::string>& data = {"attitude.csv"},
               const std::vector<quavtest::File>& extra = {}, std::vector<std::string> args = {}) {
    std::vector<quavtest::File> files;
    for (const std::string& d : data) files.push_back(data_file(d));
    files.insert(files.end(), extra.begin(), extra.end());
    Listing r = quavtest::run_quav(commands, files, {.args = std::move(args), .output = true});
    // The host reports blocks left reserved (and any other internal fault)
    // on standard error.
    EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
    return r;
}

// The numbers of the line that starts (after blanks) with the word w, at or
// after line from; empty when there is none.
inline std::vector<double> row(const Listing& r, const std::string& w, int from = 0) {
    for (int i = std::max(from, 0); i < static_cast<int>(r.lines.size()); ++i) {
        auto ws = words(r.lines[i]);
        if (ws.empty() || ws[0] != w) continue;
        std::vector<double> v;
        for (std::size_t k = 1; k < ws.size(); ++k) {
            double x;
            if (quavtest::is_number(ws[k], x)) v.push_back(x);
        }
        return v;
    }
    return {};
}

// The numbers that follow text on the first line holding it.
inline std::vector<double> numbers_after(const Listing& r, const std::string& text, int from = 0) {
    const int i = find_line(r, text, from);
    if (i < 0) return {};
    std::vector<double> v;
    for (const std::string& w : words(r.lines[i].substr(r.lines[i].find(text) + text.size()))) {
        double x;
        if (quavtest::is_number(w, x)) v.push_back(x);
    }
    return v;
}

// Message numbers reported in the listing (">Error 11924: ...").
inline std::vector<int> messages(const Listing& r) {
    std::vector<int> out;
    for (const std::string& l : r.lines) {
        if (l.rfind(">Note ", 0) != 0 && l.rfind(">Warning ", 0) != 0 && l.rfind(">Error ", 0) != 0 &&
            l.rfind(">Severe error ", 0) != 0)
            continue;
        const auto colon = l.find(':');
        const auto blank = l.rfind(' ', colon);
        if (colon == std::string::npos || blank == std::string::npos) continue;
        out.push_back(std::atoi(l.substr(blank + 1, colon - blank - 1).c_str()));
    }
    return out;
}

inline void expect_near_all(const std::vector<double>& got, const double* ref, std::size_t n, double tol,
                            const std::string& what) {
    ASSERT_EQ(got.size(), n) << what;
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], ref[i], tol) << what << " [" << i << "]";
}

}  // namespace rele2e
