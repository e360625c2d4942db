// The run's own files: which outputs and inputs are refused, through other
// spellings of the same file (./, a symbolic link, a hard link) too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/activefile.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/runfiles.h"
#include "tests/common/quav_process.h"

namespace {

namespace fs = std::filesystem;

// The fixture writes a command file, a data file and its dictionary, and names a listing target
// without writing that file itself.
class RunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        // The run files, the active file and the message log sit behind free functions and would
        // outlive a test, so they are cleared at both ends; a leftover entry could refuse a path
        // that a later test expects to be allowed.
        quav::clear_run_files();
        quav::reset_active_file();
        dir.write("run.sps", "GET CSV='d.csv'.\n");
        dir.write("d.csv", "A,B\n1,2\n");
        dir.write("d.csv.dict", "QUAV DICTIONARY 1\nVARIABLE A F8.0\nVARIABLE B F8.0\n");
        quav::add_run_file(p("run.sps"), "a command file of this run");
        quav::set_listing_target(p("listing.txt"));
    }
    void TearDown() override {
        quav::clear_run_files();
        quav::reset_active_file();
        quav::clear_message_log();
    }
    std::string p(const std::string& name) const { return (dir / name).string(); }
    const quavtest::TempFolder dir{"quav-runfiles"};
};

TEST_F(RunFiles, OutputsOntoTheRunsFilesAreRefusedInAnySpelling) {
    fs::create_symlink(dir / "run.sps", dir / "link.sps");
    // Stops here if the link cannot be made, as hard.sps would then name no file at all.
    ASSERT_EQ(::link(p("run.sps").c_str(), p("hard.sps").c_str()), 0);
    // Joining with operator/ keeps the "." component, so the text differs from p("run.sps") while
    // the file is the same.
    const std::string dot = (dir.path() / "." / "run.sps").string();
    for (const std::string& target : {p("run.sps"), dot, p("link.sps"), p("hard.sps"), p("listing.txt")})
        EXPECT_FALSE(quav::output_refusal(target).empty()) << target;
    // The dictionary file beside the output is checked too.
    quav::add_run_file(p("x.dict"), "a command file of this run");
    // Only x.dict was registered, so a refusal of x has to come from the derived dictionary name
    // and must mention it.
    EXPECT_NE(quav::output_refusal(p("x")).find("x.dict"), std::string::npos);
    EXPECT_NE(quav::output_refusal(p("listing.txt")).find("listing file"), std::string::npos);
    EXPECT_TRUE(quav::output_refusal(p("other.csv")).empty());
}

TEST_F(RunFiles, TheActiveFileAndItsDictionaryFiles) {
    ASSERT_TRUE(quav::load_active_file(p("d.csv")));
    EXPECT_NE(quav::output_refusal(p("d.csv")).find("the active file"), std::string::npos);
    EXPECT_NE(quav::output_refusal(p("d.csv.dict")).find("dictionary file"), std::string::npos);
    // SAVE over the active file itself rewrites its pair: allowed.
    EXPECT_TRUE(quav::output_refusal(p("d.csv"), true).empty());
    // The exemption for SAVE covers the data file's own path; naming its dictionary as the output
    // stays refused.
    EXPECT_FALSE(quav::output_refusal(p("d.csv.dict"), true).empty());
}

TEST_F(RunFiles, TheFutureDictionaryFileOfTheActiveFile) {
    dir.write("e.csv", "A,B\n1,2\n");
    ASSERT_TRUE(quav::load_active_file(p("e.csv")));
    // Makes sure loading did not create the dictionary, so that the refusal below concerns a path
    // with no file yet.
    ASSERT_FALSE(dir.exists("e.csv.dict"));
    EXPECT_FALSE(quav::output_refusal(p("e.csv.dict")).empty());
}

TEST_F(RunFiles, ReadingTheListingFileIsRefusedAndRemembered) {
    EXPECT_TRUE(quav::input_refusal(p("d.csv")).empty());
    // An allowed input must leave the flag down; the refused query further on raises it without a
    // read taking place.
    EXPECT_FALSE(quav::listing_target_read());
    EXPECT_FALSE(quav::input_refusal(p("listing.txt")).empty());
    EXPECT_TRUE(quav::listing_target_read());
}

}  // namespace
