// A small working file and helpers to run one FACTOR command (or only its
// parse) the way the command loop does: begin the command, make its tokens
// current, run, release, end the command (which reports any leaked block).
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "factor/factor.h"
#include "host/activefile.h"
#include "host/cases.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

class FactorFixture : public quavtest::SessionFixture {
protected:
    // Small enough that "leave only k cells free" is cheap to set up.
    Workspace ws{256 * 1024};
    std::int32_t pv = 0;  // pointer-vector index of the last parse

    void prepare_test() override {
        ws.set_checked(true);
        install_data(12);
    }

    // V1..V10 numeric, S1 a string, then W; ncases cases of smooth,
    // correlated values (two underlying factors plus a little noise).
    static void install_data(std::int64_t ncases) {
        quav::DataTable t;
        for (int i = 1; i <= 10; ++i) {
            quav::Variable v;
            v.name = "V" + std::to_string(i);
            t.dict.append(v);
        }
        quav::Variable s;
        s.name = "S1";
        s.vtype = 8;
        t.dict.append(s);
        quav::Variable w;
        w.name = "W";
        t.dict.append(w);
        t.ncases = ncases;
        t.columns.assign(12, std::vector<double>(static_cast<std::size_t>(ncases), 0.0));
        for (std::int64_t c = 0; c < ncases; ++c) {
            const double f1 = std::sin(0.7 * static_cast<double>(c) + 0.3);
            const double f2 = std::cos(1.3 * static_cast<double>(c));
            for (int i = 0; i < 10; ++i) {
                const double noise = std::sin(2.1 * static_cast<double>(c * (i + 3)) + i);
                t.columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] =
                    (i < 5 ? f1 : f2) * (1.0 + 0.1 * i) + 0.3 * noise;
            }
            quav::set_cell8_text(t.columns[10][static_cast<std::size_t>(c)], "abc");
            t.columns[11][static_cast<std::size_t>(c)] = 1.0;
        }
        quav::install_active_file(std::move(t));
    }

    // Begins a command with the given text; free_cells >= 0 leaves only that
    // many workspace cells free.
    void begin(std::string_view text, std::int64_t free_cells = -1) {
        ASSERT_TRUE(quavtest::begin_command_text(ws, text, "FACTOR", free_cells));
    }

    // Ends the command; a block left reserved is a host diagnostic (thrown).
    void end() { quavtest::end_command_text(ws); }

    static std::vector<int> messages() { return quavtest::logged_messages(); }

    quav::View<const std::int32_t> pointer_vector() {
        return pv != 0 ? ws.view_i4(pv, FAC.FANANAL > 0 ? FAC.FANANAL : 1) : quav::View<const std::int32_t>();
    }

    // Parses only; the records stay for inspection until release().
    void parse(std::string_view text, std::int64_t free_cells = -1) {
        begin(text, free_cells);
        pv = 0;
        FACPARSE(ws, pv);
    }
    void release() {
        FACFREAL(ws, pointer_vector(), pv);
        end();
    }
    // Parse and release; the messages reported by the parse.
    std::vector<int> parse_messages(std::string_view text, std::int64_t free_cells = -1) {
        parse(text, free_cells);
        std::vector<int> m = messages();
        release();
        return m;
    }

    // The whole command through the entry.
    std::vector<int> run(std::string_view text) {
        begin(text);
        FACTOR(ws);
        std::vector<int> m = messages();
        end();
        return m;
    }

    std::int32_t cell(std::int32_t record, int c) { return ws.cell(record + c - 1); }
    double value(std::int32_t block, int i) { return ws.r8c(block + 2 * (i - 1)); }
};
