// A working file and helpers to run one RELIABILITY command in process the
// way the command loop does: begin the command, make its tokens current,
// run, end the command (which reports any leaked block as a failure).
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "reliability/reliability.h"

class RelFixture : public quavtest::SessionFixture {
protected:
    Workspace ws{4 * 1024 * 1024};

    void prepare_test() override {
        ws.set_checked(true);
        install_data(300, 12);
    }

    // V1..Vn numeric with correlated values; BIG has a mean of 1e155.
    static void install_data(int nvars, std::int64_t ncases) {
        quav::DataTable t;
        for (int i = 1; i <= nvars + 1; ++i) {
            quav::Variable v;
            v.name = i <= nvars ? "V" + std::to_string(i) : "BIG";
            t.dict.append(v);
        }
        t.ncases = ncases;
        t.columns.assign(static_cast<std::size_t>(nvars + 1), std::vector<double>(static_cast<std::size_t>(ncases)));
        for (std::int64_t c = 0; c < ncases; ++c) {
            const double f = std::sin(0.7 * static_cast<double>(c) + 0.3);
            for (int i = 0; i < nvars; ++i)
                t.columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] =
                    f * (1.0 + 0.1 * (i % 7)) + 0.3 * std::sin(2.1 * static_cast<double>(c * (i + 3)) + i);
            t.columns[static_cast<std::size_t>(nvars)][static_cast<std::size_t>(c)] = 1e155 * (1.0 + 0.1 * (c % 3));
        }
        quav::install_active_file(std::move(t));
    }

    // The whole command through the entry; the numbers it reported.
    // free_cells >= 0 leaves only that many workspace cells free.
    std::vector<int> run(std::string_view text, std::int64_t free_cells = -1, bool fail_tokenizer = false) {
        EXPECT_TRUE(quavtest::begin_command_text(ws, text, "RELIABILITY", free_cells));
        if (fail_tokenizer) quav::tokenizer_fail_next_stack();
        RELIAB(ws);
        std::vector<int> out = quavtest::logged_messages();
        last_severities.clear();
        for (const auto& m : quav::message_log()) last_severities.push_back(m.severity);
        quav::end_command(ws);
        return out;
    }
    std::vector<int> last_severities;
};
