// A fresh session in a temporary folder holding the two-group matrix file,
// with helpers to run one command's worth of host calls.
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace mtx_test {

namespace fs = std::filesystem;
constexpr double kSysmis = -1.7976931348623157e308;

inline std::string cell_text(double c) { return std::string(quav::cell8_text(c)); }
inline double text_cell(std::string_view t) {
    double c;
    quav::set_cell8_text(c, t);
    return c;
}
inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}

class MatrixTest : public quavtest::SessionFixture {
protected:
    MatrixTest() : SessionFixture({.workspace_bytes = 16u << 20, .folder = "quav-mtx"}) {}

    void prepare_test() override {
        ws_ = std::make_unique<Workspace>(16u << 20);
        ws_->set_checked(true);
        for (const char* f : {"two_groups.csv", "two_groups.csv.dict"})
            fs::copy_file(std::string(QUAV_SOURCE_DIR) + "/tests/host_matrix/" + f, path(f));
    }
    void finish_test() override {
        if (quav::in_command()) end();
    }

    Workspace& ws() { return *ws_; }
    std::set<std::string> entries() const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
        return s;
    }
    // The numbers of the messages logged since the mark.
    std::vector<int> messages_since(std::size_t mark) const {
        std::vector<int> n;
        for (std::size_t i = mark; i < quav::message_log().size(); ++i) n.push_back(quav::message_log()[i].number);
        return n;
    }

    // One command: the host's begin and end around the calls a procedure
    // makes.  end() returns whether the command failed.
    void begin(bool check_only = false) {
        quav::mutable_session_options().check_only = check_only;
        quav::begin_command(ws());
        quav::files_begin_command();
        quav::matrix_begin_command();
    }
    bool end() {
        const bool failed = quav::command_failed() || CMNGLB.GLBERRFL != 0;
        const bool check_only = quav::session_options().check_only;
        quav::matrix_end_command(failed, check_only);
        const bool commit_failed = quav::files_end_command(failed, check_only);
        const bool r = quav::end_command(ws());
        quav::mutable_session_options().check_only = false;
        return r || commit_failed;
    }

    // FILREF on the reference written as `text` (a quoted string or a name).
    std::int32_t filref(const std::string& text, std::int32_t direction, std::int32_t& status) {
        std::vector<quav::Token> tokens;
        std::int32_t msg = 0;
        EXPECT_TRUE(quav::tokenize_command("MATRIX " + text, tokens, msg));
        quav::set_current_command(tokens);
        quav::publish_token(quav::token_at(2));
        std::int32_t unit = -1;
        FILREF(unit, direction, 0, 9, status);
        return unit;
    }
    static std::string quoted(const std::string& p) { return "'" + p + "'"; }

    // The matrix input from a named file, as the procedures set it up during
    // their parse: FILREF, FOPEN2, SFDICR into a new dictionary, ROWTYPE_.
    std::int32_t open_named_input(const std::string& p) {
        std::int32_t status = 0;
        CMNMTI.MTIUNIT = filref(quoted(p), 1, status);
        EXPECT_EQ(status, 0);
        FOPEN2(CMNMTI.MTIUNIT, 1, status);
        EXPECT_EQ(status, 0);
        const std::int32_t saved = CMNDIC.DICCURID;
        CMNDIC.DICCURID = 0;
        std::int32_t ok = 0, values[5] = {};
        char header[81];
        SFDICR(CMNMTI.MTIUNIT, 1, 1, 0, ok, values, header, status, ws());
        EXPECT_EQ(status, 0);
        DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws());
        CMNMTI.MTIDICID = CMNDIC.DICCURID;
        CMNMTI.MTINVARS = values[4];
        CMNMTI.MTI0064 = values[3] == 1;
        CMNDIC.DICCURID = saved;
        DICGNV(ws());
        return status;
    }
    // The working file as the matrix input.
    void use_working_input() {
        CMNMTI.MTIACTIV = 1;
        CMNMTI.MTIDICID = 1;
        DICGNV(ws());
        CMNMTI.MTINVARS = CMNDIC.DICNVARS;
        DICSCH(CMNMTI.MTIROWTY, "ROWTYPE_", ws());
    }

    std::string listing_text() const { return listing.str(); }

    std::unique_ptr<Workspace> ws_;
    const std::string& dir_ = dir;  // the folder under the name the tests use
};

}  // namespace mtx_test
