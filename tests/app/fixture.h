// A fresh session with the listing captured and a small data file, for the
// tests of the command loop and the host commands.
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/loop.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/workfile.h"

namespace quav_test {

class Session : public quavtest::SessionFixture {
protected:
    Session() : SessionFixture({.workspace_bytes = 16u << 20, .folder = "quav-app"}) {}

    void prepare_test() override {
        write("people.csv",
              "id,age,income,sex,dept\n"
              "1,34,52000,1,sales\n"
              "2,45,61000,2,it\n"
              "3,29,,1,sales\n"
              "4,52,75000,2,hr\n"
              "5,38,58000,1,it\n"
              "6,41,99,2,hr\n");
        loop_ = std::make_unique<quav::CommandLoop>();
    }
    void finish_test() override { loop_.reset(); }

    // Runs command text; the messages it reported.
    std::vector<quav::LoggedMessage> run(const std::string& text) {
        std::size_t before = quav::message_log().size();
        loop_->run_text(text);
        return {quav::message_log().begin() + static_cast<std::ptrdiff_t>(before), quav::message_log().end()};
    }
    void get_people() {
        auto msgs = run("GET CSV='" + path("people.csv") + "'.");
        ASSERT_TRUE(msgs.empty()) << msgs.front().number << " " << msgs.front().detail;
    }
    static std::vector<std::int32_t> numbers(const std::vector<quav::LoggedMessage>& msgs) {
        std::vector<std::int32_t> n;
        for (const auto& m : msgs) n.push_back(m.number);
        return n;
    }

    std::ostringstream& out_ = listing;  // the listing under the name the tests use
    std::unique_ptr<quav::CommandLoop> loop_;
};

}  // namespace quav_test
