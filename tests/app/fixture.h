// A fresh session with the listing captured and a small data file, for the
// tests of the command loop and the host commands.
#pragma once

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

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::reset_active_file();
        quav::workfile_reset_session();
        quav::clear_message_log();
        quav::listing_set_output(&out_);
        quav::listing_reset();
        quav::SessionOptions so;
        so.workspace_bytes = 16u << 20;
        quav::set_session_options(so);
        char tmpl[] = "/tmp/quav-app-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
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
    void TearDown() override {
        loop_.reset();
        quav::listing_set_output(nullptr);
        quav::set_session_options({});
        quav::set_diag_mode(quav::DiagMode::Throw);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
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

    std::ostringstream out_;
    std::string dir_;
    std::unique_ptr<quav::CommandLoop> loop_;
};

}  // namespace quav_test
