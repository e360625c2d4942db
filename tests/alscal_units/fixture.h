// Runs one ALSCAL command in this process the way the command loop does,
// on a small working file of ten stimuli (the rows of a distance table): the
// parsed option fields can be read back, the workspace can be made short,
// and a block left reserved fails the test (host diagnostics throw).
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "alscal/alscal.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

class AlscalFixture : public quavtest::SessionFixture {
protected:
    Workspace ws{1024 * 1024};

    void prepare_test() override {
        ws.set_checked(true);
        install_data(10);
    }

    // V1..Vn: the distances of n points on a curve, one case per row.
    static void install_data(int n) {
        quav::DataTable t;
        for (int i = 1; i <= n; ++i) {
            quav::Variable v;
            v.name = "V" + std::to_string(i);
            t.dict.append(v);
        }
        t.ncases = n;
        t.columns.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                t.columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
                    std::hypot(std::cos(1.3 * i) - std::cos(1.3 * j), std::sin(0.7 * i) - std::sin(0.7 * j) + 0.1 * (i - j));
        quav::install_active_file(std::move(t));
    }

    void begin(std::string_view text, std::int64_t free_cells = -1) {
        ASSERT_TRUE(quavtest::begin_command_text(ws, text, "ALSCAL", free_cells));
    }
    void end() { quavtest::end_command_text(ws); }
    static std::vector<int> messages() { return quavtest::logged_messages(); }
    // The whole command through the entry; the messages it reported.
    std::vector<int> run(std::string_view text, std::int64_t free_cells = -1) {
        begin(text, free_cells);
        ALSCAL(ws);
        std::vector<int> m = messages();
        end();
        return m;
    }
    // The parse alone (the matrix release after it, as the entry does).
    std::vector<int> parse(std::string_view text) {
        begin(text);
        ALSPARSE(ws);
        std::vector<int> m = messages();
        end();
        return m;
    }
};
