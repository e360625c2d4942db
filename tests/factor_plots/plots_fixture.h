// Fixture of the FACTOR plot tests: the listing is captured, charts are
// available (recorded, produced without files), the FACTOR data block starts
// from its defaults and the working dictionary holds the test's variables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "factor/data.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/workspace.h"

namespace fplt {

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
inline std::string name_slots(const std::vector<std::string>& list) {
    std::string s;
    for (std::string one : list) {
        one.resize(8, ' ');
        s += one;
    }
    return s;
}

class PlotTest : public ::testing::Test {
protected:
    std::ostringstream out;
    Workspace ws{1 << 20};
    std::int32_t rotation_record = 0;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::set_session_options({});
        quav::set_charts_dir("");
        quav::charts_reset_session();
        quav::reset_blocks_for_command();
        quav::charts_begin_command();
        CMNHIR.HIRCHART = 1;
        CMNGLB.GLBPGWID = 132;
        CMNGLB.GLBPGLEN = 999999;
        FACINIT();
        FAC.FAWIDTH = 72;
        FAC.FANANAL = 1;
        quav::listing_set_output(&out);
        quav::listing_reset();
        quav::clear_message_log();
        ws.set_checked(true);
        ASSERT_FALSE(QNOMEM(rotation_record, 4, 8, 4, ws));
        set_rotation(1);  // VARIMAX
    }
    void TearDown() override {
        quav::listing_set_output(nullptr);
        CMNHIR.HIRCHART = 0;
    }

    // The current rotation record, cell 1 its rotation code.
    void set_rotation(std::int32_t code) {
        ws.cell(rotation_record) = code;
        FAC.FACURROT = rotation_record;
    }

    // The working dictionary: numeric variables of these names; labels[k]
    // (when not empty) the label of variable k.
    void dictionary(const std::vector<std::string>& names, const std::vector<std::string>& labels = {}) {
        quav::Dictionary d;
        for (const std::string& n : names) {
            quav::Variable v;
            v.name = n;
            d.append(v);
        }
        for (std::size_t k = 0; k < labels.size() && k < names.size(); ++k)
            if (!labels[k].empty()) d.positions[k].label_ref = quav::store_variable_label(labels[k]);
        quav::replace_working_dictionary(d);
        CMNDIC.DICCURID = 1;
    }

    void page_length(int n) {
        CMNGLB.GLBPGLEN = n;
        quav::listing_reset();
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }

    // Index of the first line equal to text at or after from, -1 when none.
    int find(const std::string& text, int from = 0) const {
        auto v = lines();
        for (int i = from; i < static_cast<int>(v.size()); ++i)
            if (v[i] == text) return i;
        return -1;
    }

    bool logged(std::int32_t number) const {
        for (const auto& m : quav::message_log())
            if (m.number == number) return true;
        return false;
    }
};

// The calls of one routine in a recorded chart.
inline std::vector<const quav::ChartCall*> calls(const quav::RecordedChart* chart, std::string_view routine) {
    return chart != nullptr ? chart->calls(routine) : std::vector<const quav::ChartCall*>{};
}

// The text of the title call of that code ("" when none).
inline std::string title(const quav::RecordedChart* chart, int code) {
    for (const quav::ChartCall* c : calls(chart, "XYTITL"))
        if (c->num("code") == code) return c->text;
    return "";
}

// The XYCONS calls as (id, attribute, value, axis).
struct Constant {
    int id, attr;
    double value;
    int axis;
    bool operator==(const Constant&) const = default;
};
inline std::vector<Constant> constants(const quav::RecordedChart* chart) {
    std::vector<Constant> v;
    for (const quav::ChartCall* c : calls(chart, "XYCONS"))
        v.push_back({static_cast<int>(c->num("id")), static_cast<int>(c->num("attr")), c->num("value"),
                     static_cast<int>(c->num("axis"))});
    return v;
}

}  // namespace fplt
