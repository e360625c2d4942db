// Helpers of the QUICK CLUSTER end-to-end tests: the data files of this
// folder, CSV files read back, the messages of a run and the rows of the
// printed tables.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace qc {

using quavtest::find_line;
using quavtest::words;

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/quickcluster_e2e/";

inline std::string data_file(const std::string& name) { return quavtest::read_text(kDir + name); }

// A CSV file of numbers: its header and its rows (an empty field is NaN).
struct Csv {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    int column(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(line);
    while (std::getline(in, f, ',')) out.push_back(f);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

inline Csv read_csv(const std::string& text) {
    Csv c;
    auto lines = quavtest::split_lines(text);
    if (lines.empty()) return c;
    c.names = fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::vector<double> row;
        for (const auto& f : fields(lines[i])) row.push_back(f.empty() ? NAN : std::strtod(f.c_str(), nullptr));
        c.rows.push_back(row);
    }
    return c;
}

// The message numbers a run reported, in order, from the listing's message
// lines (">Error n: ...", ">Warning n: ...").
inline std::vector<int> message_numbers(const quavtest::Result& r) {
    std::vector<int> out;
    for (const auto& l : r.lines) {
        const auto at = l.find(' ');
        if (l.rfind(">", 0) != 0 || at == std::string::npos) continue;
        const int n = std::atoi(l.c_str() + at + 1);
        if (n > 0 && l.find(':', at) != std::string::npos) out.push_back(n);
    }
    return out;
}

// The numbers of the rows of a table: the rows that follow the title line
// (at or after from) whose first word is a whole number, up to the rule.
inline std::vector<std::vector<double>> table_rows(const quavtest::Result& r, const std::string& title, int from = 0) {
    std::vector<std::vector<double>> rows;
    const int t = find_line(r, title, from);
    if (t < 0) return rows;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i) {
        if (r.lines[i].rfind("- - -", 0) == 0) break;
        auto w = words(r.lines[i]);
        if (w.empty()) continue;
        std::vector<double> row;
        bool ok = true;
        for (const auto& x : w) {
            double v;
            if (x == ".") {
                row.push_back(NAN);
            } else if (quavtest::is_number(x, v)) {
                row.push_back(v);
            } else {
                ok = false;
                break;
            }
        }
        if (ok) rows.push_back(row);
    }
    return rows;
}

// The values of rows r0..r0+n-1 (0-based) of a CSV file, columns given by name.
inline std::vector<double> rows_of(const std::string& csv_text, const std::vector<int>& rows) {
    Csv c = read_csv(csv_text);
    std::vector<double> v;
    for (int r : rows)
        for (double x : c.rows[static_cast<std::size_t>(r)]) v.push_back(x);
    return v;
}

inline std::string join(const std::vector<double>& v) {
    std::ostringstream os;
    os.precision(17);
    for (std::size_t i = 0; i < v.size(); ++i) os << (i ? " " : "") << v[i];
    return os.str();
}

}  // namespace qc
