// Shared pieces of the cross-procedure tests: the data set of every test
// (two split groups of six cases, two groups each) and readers for the
// listing and for the CSV files that procedures and SAVE write.
#pragma once

#include "../common/quav_process.h"

#include <cstring>
#include <map>

namespace pipeline {

using namespace quavtest;

inline const char* kData =
    "s,g,x1,x2,x3,x4\n"
    "1,1,2,3,4,5\n1,1,3,3,5,6\n1,1,4,5,4,7\n1,2,6,6,7,8\n1,2,7,8,6,9\n1,2,8,7,9,11\n"
    "2,1,1,2,2,3\n2,1,2,4,3,3\n2,1,3,3,5,4\n2,2,7,6,6,8\n2,2,8,9,8,8\n2,2,9,8,9,10\n";

// A numeric CSV file: the header and its columns by name.
struct Table {
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> col;
    std::size_t rows = 0;
};

inline Table read_csv(const std::string& text) {
    Table t;
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty()) return t;
    auto cells = [](const std::string& l) {
        std::vector<std::string> c;
        std::stringstream ss(l);
        for (std::string x; std::getline(ss, x, ',');) c.push_back(x);
        if (!l.empty() && l.back() == ',') c.emplace_back();
        return c;
    };
    t.names = cells(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> c = cells(lines[i]);
        for (std::size_t j = 0; j < t.names.size(); ++j) {
            double v = NAN;
            if (j < c.size()) is_number(c[j], v);
            t.col[t.names[j]].push_back(v);
        }
        ++t.rows;
    }
    return t;
}

// The lines of the listing (from the line index `from` on) that begin, after
// blanks, with a number and hold at least `min_words` words: the body rows of
// a numeric table such as the agglomeration schedule.
inline std::vector<std::string> numeric_rows(const Result& r, int from, int to, std::size_t min_words) {
    std::vector<std::string> out;
    if (to < 0) to = static_cast<int>(r.lines.size());
    for (int i = std::max(from, 0); i < to; ++i) {
        std::vector<std::string> w = words(r.lines[i]);
        double v;
        if (w.size() >= min_words && is_number(w[0], v)) out.push_back(r.lines[i]);
    }
    return out;
}

// Every line of the listing that holds text.
inline std::vector<std::string> lines_with(const Result& r, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : r.lines)
        if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
}

// The listing from the echo of the command that begins with `echo` (its n-th
// occurrence, counted from 0) up to the next echo of the same text or the end.
inline std::vector<std::string> section(const Result& r, const std::string& echo, int n = 0) {
    int at = -1;
    for (int k = 0; k <= n; ++k) {
        at = find_line(r, echo, at + 1);
        if (at < 0) return {};
    }
    int end = find_line(r, echo, at + 1);
    if (end < 0) end = static_cast<int>(r.lines.size());
    return {r.lines.begin() + at, r.lines.begin() + end};
}

// The message numbers of the listing (">Error 701: ..." gives 701), in order.
inline std::vector<int> message_numbers(const Result& r) {
    std::vector<int> out;
    for (const std::string& l : r.lines) {
        for (const char* kind : {">Error ", ">Warning ", ">Note ", ">Severe error "}) {
            if (l.rfind(kind, 0) == 0) out.push_back(std::atoi(l.c_str() + std::strlen(kind)));
        }
    }
    return out;
}

inline bool has_message(const Result& r, int number) {
    std::vector<int> m = message_numbers(r);
    return std::find(m.begin(), m.end(), number) != m.end();
}

// The first eigenvalue of each "Initial Statistics" table of FACTOR.
inline std::vector<double> first_eigenvalues(const Result& r) {
    std::vector<double> out;
    for (int i = find_line(r, "Initial Statistics:"); i >= 0; i = find_line(r, "Initial Statistics:", i + 1)) {
        const int row = find_line(r, "*     1 ", i);
        if (row < 0) break;
        std::vector<std::string> w = words(r.lines[row]);
        double v = NAN;
        if (w.size() >= 5) is_number(w[4], v);
        out.push_back(v);
    }
    return out;
}

}  // namespace pipeline
