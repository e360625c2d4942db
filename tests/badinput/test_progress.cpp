// Progress of long work on standard error when it is a terminal: a GET of a
// large CSV file and a pass over many cases show a count, and clear it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workspace.h"
#include "tests/common/quav_process.h"

namespace {

constexpr int kRows = 70000;  // more than one step of the count

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::clear_message_log();
        quav::listing_reset();
        quav::set_progress_stream(&progress);
    }
    void TearDown() override {
        quav::set_progress_stream(nullptr);
        quav::listing_reset();
    }
    std::ostringstream progress;
};

TEST_F(Progress, ALongReadShowsItsRowsAndClearsTheLine) {
    const quavtest::TempFolder dir("quav-progress");
    std::string text = "A,B\n";
    for (int i = 0; i < kRows; ++i) text += std::to_string(i) + ",1\n";
    dir.write("big.csv", text);
    quav::DataTable t;
    ASSERT_TRUE(quav::read_data_file((dir / "big.csv").string(), "", t));
    EXPECT_EQ(t.ncases, kRows);
    const std::string shown = progress.str();
    EXPECT_NE(shown.find("Reading row 65536"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\r');  // the line is cleared at the end
}

TEST_F(Progress, ALongPassShowsItsCasesAndClearsTheLine) {
    quav::DataTable t;
    quav::Variable v;
    v.name = "A";
    t.dict.append(v);
    t.ncases = kRows;
    t.columns.assign(1, std::vector<double>(kRows, 1.0));
    quav::install_active_file(std::move(t));
    Workspace ws(1 << 20);
    quav::reset_blocks_for_command();
    quav::dictionary_begin_command();
    quav::cases_begin_command();
    OBINIT(ws);
    OBPINI(ws);
    int cases = 0;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        ++cases;
    }
    OBPEND(ws);
    EXPECT_EQ(cases, kRows);
    const std::string shown = progress.str();
    EXPECT_NE(shown.find("Case 65536"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\r');
    quav::reset_active_file();
}

}  // namespace
