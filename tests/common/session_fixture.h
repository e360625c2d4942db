// The one fixture of the in-process unit tests: every test starts from a
// fresh host session and leaves none of its state behind.
//
// SetUp: host diagnostics thrown; the shared blocks, the active file, the
// work file, the model store, the regression engine and the message log
// reset; the listing captured in `listing` (page state reset); the session's
// workspace size set when the fixture asks for one; a temporary folder `dir`
// made when it asks for one; then the fixture's prepare_test().
// TearDown: the fixture's finish_test(); the listing given back to the program;
// the session options, the diagnostic mode and the injected reservation
// failure reset; the folder removed.
//
//   class DscFixture : public quavtest::SessionFixture {
//   protected:
//       Workspace ws{1024 * 1024};
//       void prepare_test() override { ws.set_checked(true); install_data(0); }
//   };
//
//   class MatrixTest : public quavtest::SessionFixture {
//   protected:
//       MatrixTest() : SessionFixture({.workspace_bytes = 16u << 20, .folder = "quav-mtx"}) {}
//       void finish_test() override { if (quav::in_command()) end(); }
//   };
//
// A test class that overrides SetUp or TearDown itself calls these first
// (SetUp) or last (TearDown).  The command helpers of command_fixture.h
// (begin_command_text, end_command_text, logged_messages) come with it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/session.h"
#include "host/workfile.h"
#include "host/workspace.h"
#include "tests/common/command_fixture.h"

namespace quavtest {

struct SessionSetup {
    // The session's workspace size in bytes (SessionOptions); 0 leaves the
    // default.
    std::size_t workspace_bytes = 0;
    // A temporary folder /tmp/<folder>-XXXXXX for the test; none when null.
    const char* folder = nullptr;
};

class SessionFixture : public ::testing::Test {
protected:
    explicit SessionFixture(SessionSetup setup = {}) : setup_(setup) {}

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::reset_active_file();
        quav::workfile_reset_session();
        quav::modelstore_reset_session();
        quav::regression_reset_session();
        quav::clear_message_log();
        quav::listing_set_output(&listing);
        quav::listing_reset();
        if (setup_.workspace_bytes != 0) {
            quav::SessionOptions so;
            so.workspace_bytes = setup_.workspace_bytes;
            quav::set_session_options(so);
        }
        if (setup_.folder != nullptr) {
            std::string name = std::string("/tmp/") + setup_.folder + "-XXXXXX";
            ASSERT_NE(::mkdtemp(name.data()), nullptr) << name;
            dir = name;
        }
        prepare_test();
    }

    void TearDown() override {
        finish_test();
        quav::listing_set_output(nullptr);
        quav::set_session_options({});
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::fail_nth_reservation(0);
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    // The fixture's own start (its data, its workspace) and end (a command
    // left open ended, a loop released).
    virtual void prepare_test() {}
    virtual void finish_test() {}

    // Files in the temporary folder.
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    std::ostringstream listing;  // what the test printed
    std::string dir;             // the temporary folder ("" without one)

private:
    SessionSetup setup_;
};

}  // namespace quavtest
