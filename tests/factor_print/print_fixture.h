// Shared fixture of the FACTOR printer tests: the listing is captured in a
// string stream, the FACTOR data block starts from its defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "factor/data.h"
#include "host/view.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "tests/common/checked_view.h"

namespace fptest {

// Checked views of a test's arrays, as the printers take them: read-only
// (in) or writable (inout).
template <class A>
auto in(const A& a) {
    return quavtest::checked_view(a);
}
template <class A>
auto inout(A& a) {
    return quavtest::checked_view(a);
}

// A line built from texts at 1-based columns, trailing blanks dropped (as the
// listing writes it).
inline std::string cols(std::initializer_list<std::pair<int, std::string>> parts) {
    std::string s;
    for (const auto& [col, text] : parts) {
        const std::size_t at = static_cast<std::size_t>(col - 1);
        if (s.size() < at + text.size()) s.resize(at + text.size(), ' ');
        s.replace(at, text.size(), text);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// 8-character name slots.
inline std::string names(std::initializer_list<const char*> list) {
    std::string s;
    for (const char* n : list) {
        std::string one(n);
        one.resize(8, ' ');
        s += one;
    }
    return s;
}

class PrintTest : public ::testing::Test {
protected:
    std::ostringstream out;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        CMNGLB.GLBPGWID = 132;
        CMNGLB.GLBPGLEN = 999999;
        FACINIT();
        FAC.FAWIDTH = 132;
        quav::listing_set_output(&out);
        quav::listing_reset();
        quav::clear_message_log();
    }
    void TearDown() override { quav::listing_set_output(nullptr); }

    // Page length for the page-break tests; the page starts empty.
    void page_length(int n) {
        CMNGLB.GLBPGLEN = n;
        quav::listing_reset();
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::string s = out.str();
        std::size_t start = 0;
        while (start < s.size()) {
            std::size_t nl = s.find('\n', start);
            if (nl == std::string::npos) nl = s.size();
            v.push_back(s.substr(start, nl - start));
            start = nl + 1;
        }
        return v;
    }
    void clear() { out.str(""); }

    // Index of the first line equal to text at or after from, -1 when none.
    int find(const std::string& text, int from = 0) const {
        auto v = lines();
        for (int i = from; i < static_cast<int>(v.size()); ++i)
            if (v[i] == text) return i;
        return -1;
    }
};

}  // namespace fptest
