// Helpers of the PROXIMITIES end-to-end tests: the runs, the messages a
// listing shows and the matrix a listing prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace pxe2e {

using quavtest::find_line;
using quavtest::Result;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/proximities_e2e/";

inline std::string usarrests12() { return quavtest::read_text(kDir + "usarrests12.csv"); }

// The numbers of the messages a listing shows, in order.
inline std::vector<int> messages(const Result& r) {
    std::vector<int> out;
    static const std::regex re(R"(^>(Note|Warning|Error|Severe error) (\d+):)");
    for (const auto& l : r.lines) {
        std::smatch m;
        if (std::regex_search(l, m, re)) out.push_back(std::stoi(m[2]));
    }
    return out;
}
inline bool has_message(const Result& r, int number) {
    for (int m : messages(r))
        if (m == number) return true;
    return false;
}

// A printed proximity matrix: cell (row label, column label) -> text of
// the 13-character field, read from the title line on to the rule line.
struct Printed {
    std::map<std::pair<std::string, std::string>, std::string> cells;
    std::vector<std::string> header_lines;
};

inline std::string squeeze(std::string s) {
    std::string o;
    for (char c : s)
        if (c != ' ') o += c;
    return o;
}

inline Printed printed_matrix(const Result& r, const std::string& title, int from = 0) {
    Printed p;
    int t = find_line(r, title, from);
    if (t < 0) return p;
    std::vector<std::string> cols;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i) {
        const std::string& l = r.lines[i];
        if (l.rfind("- - - -", 0) == 0) break;
        if (l.size() < 12 || l.find("P R O X I M I T I E S") != std::string::npos ||
            l.find("Coefficient Matrix") != std::string::npos || l.find("PROXIMITIES prints") != std::string::npos)
            continue;
        const std::string stub = l.substr(0, 10);
        if (stub == " Variable " || stub == "     Case " || (l.substr(0, 10) == std::string(10, ' ') && l[11] == ' ')) {
            p.header_lines.push_back(l);
            cols.clear();
            for (std::size_t at = 10; at + 14 <= l.size() + 0; at += 14) cols.push_back(squeeze(l.substr(at, 14)));
            if (l.size() > 10 && (l.size() - 10) % 14 != 0) cols.push_back(squeeze(l.substr(10 + 14 * cols.size())));
            continue;
        }
        const std::string row = squeeze(l.substr(0, 9));
        for (std::size_t c = 0; c < cols.size() && 11 + 14 * c < l.size(); ++c)
            p.cells[{row, cols[c]}] = l.substr(11 + 14 * c, 13);
    }
    return p;
}

}  // namespace pxe2e
