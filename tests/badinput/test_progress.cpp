// Progress of long work on standard error when it is a terminal: a GET of a
// large CSV file shows the share of the file read, a pass over many cases its
// case count and total, each after the command's name, and both clear it.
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
        quav::set_message_command("");
        quav::listing_reset();
    }
    std::ostringstream progress;
};

TEST_F(Progress, ALongReadShowsItsRowsAndClearsTheLine) {
    const quavtest::TempFolder dir("quav-progress");
    std::string text = "A,B\n";
    for (int i = 0; i < kRows; ++i) text += std::to_string(i) + ",1\n";
    dir.write("big.csv", text);
    quav::set_message_command("GET");
    quav::DataTable t;
    ASSERT_TRUE(quav::read_data_file((dir / "big.csv").string(), "", t));
    EXPECT_EQ(t.ncases, kRows);
    const std::string shown = progress.str();
    // Shown after 65,535 rows: rows "i,1\n" of i = 0..65534 take
    // 10*4 + 90*5 + 900*6 + 9000*7 + 55535*8 = 513,170 of the 548,890 bytes
    // after the heading (i up to 69999): 93%.
    EXPECT_NE(shown.find("\rGET: reading, 93% of the file"), std::string::npos) << shown;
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
    quav::set_message_command("QUICK CLUSTER");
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
    EXPECT_NE(shown.find("\rQUICK CLUSTER: case 65,536 of 70,000"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\r');
    quav::reset_active_file();
}

TEST(ProgressCounts, ThousandsAreSeparatedByCommas) {
    const struct {
        std::int64_t n;
        const char* shown;
    } cases[] = {{0, "0"},         {7, "7"},           {999, "999"},         {1000, "1,000"},
                 {12345, "12,345"}, {458752, "458,752"}, {1234567, "1,234,567"}, {-4096, "-4,096"}};
    for (const auto& c : cases) EXPECT_EQ(quav::grouped_count(c.n), c.shown) << c.n;
}

TEST(ProgressCounts, AnUnknownTotalIsLeftOutAndNoCommandShowsTheTextAlone) {
    std::ostringstream out;
    quav::set_progress_stream(&out);
    quav::set_message_command("");
    quav::show_case_progress(1200, 0);
    EXPECT_EQ(out.str(), "\rcase 1,200");
    quav::clear_progress();
    quav::set_message_command("FACTOR");
    quav::show_read_progress(1, 3);
    EXPECT_EQ(out.str().substr(out.str().rfind('\r')), "\rFACTOR: reading, 33% of the file");
    quav::clear_progress();
    quav::set_progress_stream(nullptr);
    quav::set_message_command("");
}

}  // namespace
