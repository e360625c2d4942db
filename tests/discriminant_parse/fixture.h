// A small working file and helpers to run one DISCRIMINANT command in
// process the way the command loop does: begin the command, make its tokens
// current, run the entry, end the command (which reports any leaked block).
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "discriminant/discriminant.h"
#include "discriminant/dsc.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

class DscFixture : public quavtest::SessionFixture {
protected:
    Workspace ws{1024 * 1024};

    void prepare_test() override {
        ws.set_checked(true);
        install_data(0);
    }

    // G (group codes 1, 2, 3 in turn), X1..X4 numeric, S1 a string, then
    // extra numeric variables that no command names (they make the
    // dictionary larger than the analysis).
    static void install_data(int extra) {
        quav::DataTable t;
        auto add = [&](const std::string& name, int vtype) {
            quav::Variable v;
            v.name = name;
            v.vtype = vtype;
            t.dict.append(v);
        };
        add("G", 0);
        for (int i = 1; i <= 4; ++i) add("X" + std::to_string(i), 0);
        add("S1", 8);
        for (int i = 1; i <= extra; ++i) add("E" + std::to_string(i), 0);
        const std::int64_t n = 24;
        t.ncases = n;
        t.columns.assign(6 + static_cast<std::size_t>(extra), std::vector<double>(static_cast<std::size_t>(n), 0.0));
        for (std::int64_t c = 0; c < n; ++c) {
            const auto k = static_cast<std::size_t>(c);
            const double g = static_cast<double>(c % 3 + 1);
            t.columns[0][k] = g;
            for (int i = 1; i <= 4; ++i)
                t.columns[static_cast<std::size_t>(i)][k] = g * i + std::sin(1.3 * static_cast<double>(c) * i + i);
            quav::set_cell8_text(t.columns[5][k], "abc");
        }
        quav::install_active_file(std::move(t));
    }

    // Begins a command; free_cells >= 0 leaves only that many cells free.
    void begin(std::string_view text, std::int64_t free_cells = -1) {
        ASSERT_TRUE(quavtest::begin_command_text(ws, text, "DISCRIMINANT", free_cells));
    }
    void end() { quavtest::end_command_text(ws); }

    static std::vector<int> messages() { return quavtest::logged_messages(); }
    static bool reported(int number, int cls) {
        for (const auto& m : quav::message_log())
            if (m.number == number && m.cls == cls) return true;
        return false;
    }

    // The whole command through the entry; the messages it reported.
    std::vector<int> run(std::string_view text, std::int64_t free_cells = -1) {
        listing.str("");
        begin(text, free_cells);
        DSCRMN(ws);
        std::vector<int> m = messages();
        end();
        return m;
    }
};
