// End-to-end: quav run on the command files beside this file, in a fresh
// folder holding copies of them and of the data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace fs = std::filesystem;

namespace {

using quavtest::split_lines;
using quavtest::Result;

// Each test works on its own copies of the inputs, so output files it finds there come from its
// own quav runs and the source folder stays untouched.
class E2E : public quavtest::FolderTest {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(fs::path(QUAV_SOURCE_DIR) / "tests" / "e2e")) {
            auto ext = e.path().extension();
            // extension() yields only the last suffix, so a dictionary named like saved.csv.dict
            // counts as ".dict" and needs its own entry beside ".csv".
            if (ext == ".csv" || ext == ".dict" || ext == ".sps") fs::copy_file(e.path(), dir / e.path().filename());
        }
    }

    // Files whose names start with a dot (temporary files left behind).
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> h;
        // The iterator leaves out "." and "..", so every name collected is a real entry of the
        // folder.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string()[0] == '.') h.push_back(e.path().filename().string());
        return h;
    }
    // rfind with position 0 can match only at the start of a line, so this is a prefix test; text
    // further along the line does not count.
    static bool has_line(const std::string& listing, const std::string& start) {
        for (const auto& l : split_lines(listing))
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

TEST_F(E2E, SameCommandsTwiceInOneRunGiveTheSameListing) {
    Result once = quav({"repeat.sps"});
    Result twice = quav({"repeat.sps", "repeat.sps"});
    // An empty listing would equal itself doubled, and the comparisons below would then pass
    // without proving anything.
    ASSERT_FALSE(once.listing.empty());
    EXPECT_EQ(once.status, 1);  // the file ends with an unknown command
    // Equality needs the second pass to start afresh: state left by the first, or echo line
    // numbers that ran on across files, would change its half.
    EXPECT_EQ(twice.listing, once.listing + once.listing);
    // The same through standard input and --output.
    Result piped = quav({"--output", "listing.txt", "-", "repeat.sps"}, (dir / "repeat.sps").string());
    // With --output the listing goes to the named file alone, so nothing may appear on standard
    // output.
    EXPECT_TRUE(piped.listing.empty());
    EXPECT_EQ(read("listing.txt"), once.listing + once.listing);
    EXPECT_TRUE(hidden_files().empty());
}

TEST_F(E2E, AnErrorGivesStatusOneAndTheRunGoesOn) {
    Result r = quav({"errors.sps"});
    EXPECT_EQ(r.status, 1);
    // The colon and blank belong to the prefix: ">Error 1: " does not match a line that starts
    // ">Error 12: ".
    EXPECT_TRUE(has_line(r.listing, ">Error 1: ")) << r.listing;
    EXPECT_NE(r.listing.find("FROBNICATE"), std::string::npos);
    EXPECT_TRUE(has_line(r.listing, ">Error 701: ")) << r.listing;
    // The commands after the errors ran.
    ASSERT_TRUE(exists("after-errors.csv"));
    EXPECT_NE(read("after-errors.csv.dict").find("LABEL \"Still here\""), std::string::npos)
        << read("after-errors.csv.dict");
    // The echo shows each command with its line number, messages right after it.
    auto lines = split_lines(r.listing);
    // Stops the test here if the listing is too short, since the indexing below would read past
    // the end of the vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "    1  GET CSV='scores.csv'.");
    EXPECT_EQ(lines[1], "    2  FROBNICATE the data.");
    EXPECT_EQ(lines[2].rfind(">Error 1: ", 0), 0u);
}

TEST_F(E2E, OnlyWarningsGiveStatusZero) {
    Result r = quav({"warnings.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(has_line(r.listing, ">Warning 5: ")) << r.listing;
    EXPECT_TRUE(exists("after-warnings.csv"));
}

TEST_F(E2E, UsageErrorsGiveStatusTwo) {
    Result r = quav({"--no-such-option", "warnings.sps"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.listing.empty());
    EXPECT_NE(r.err.find("--no-such-option"), std::string::npos);
    // The missing file comes second on purpose: status 2 with no output shows that a bad name
    // stops the run before the first file's commands start.
    r = quav({"warnings.sps", "missing.sps"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.listing.empty());  // nothing ran
    // warnings.sps writes this file whenever it runs, as OnlyWarningsGiveStatusZero checks, so its
    // absence shows the commands were not executed.
    EXPECT_FALSE(exists("after-warnings.csv"));
    EXPECT_EQ(quav({"--workspace", "lots", "warnings.sps"}).status, 2);
    r = quav({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.listing.find("Usage: quav"), std::string::npos);
    r = quav({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.listing.find("FAC_VERSION"), std::string::npos);
}

TEST_F(E2E, HostCommandsRoundTripThroughSave) {
    Result r = quav({"host.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    std::string dict = read("saved.csv.dict");
    for (const char* want : {"WEIGHT W", "VARIABLE V1 F6.1 LABEL \"First score\"", "MISSING V1 -1 -2",
                             "MISSING V3 RANGE LO 0", "MISSING LABEL \"none\"", "VALUE GRP 2 \"second group\"",
                             "VALUE LABEL \"alpha\" \"The first letter\""})
        EXPECT_NE(dict.find(want), std::string::npos) << want << "\n" << dict;
    auto rows = split_lines(read("saved.csv"));
    // One header line and 24 cases, so rows[n] is the n-th case.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "ID,GRP,W,V1,V2,V3,V4,LABEL");
    EXPECT_EQ(rows[1], "1,1,1,9.39,9.22,10.37,10.86,alpha");
    // The label contains a comma, so it must be quoted to stay one field.
    EXPECT_EQ(rows[3], "3,1,0.5,6.52,6.76,10.12,9.31,\"gamma, delta\"");

    // Read back, the saved pair gives the same dictionary.
    std::ofstream(dir / "again.sps") << "GET CSV='saved.csv'.\nSAVE CSV='again.csv'.\n";
    EXPECT_EQ(quav({"again.sps"}).status, 0);
    EXPECT_EQ(read("again.csv"), read("saved.csv"));
    // The CREATED line holds the time of writing and may differ between two saves; it is dropped
    // from both dictionaries before they are compared.
    auto strip_created = [](const std::string& d) {
        std::string out;
        for (const auto& l : split_lines(d))
            if (l.rfind("CREATED", 0) != 0) out += l + "\n";
        return out;
    };
    EXPECT_EQ(strip_created(read("again.csv.dict")), strip_created(dict));
}

TEST_F(E2E, CheckOnlyWritesNothing) {
    // host.sps is the file that writes saved.csv in the round-trip test, so the missing outputs
    // are due to --check.
    Result r = quav({"--check", "host.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_FALSE(exists("saved.csv"));
    EXPECT_FALSE(exists("saved.csv.dict"));
    EXPECT_TRUE(hidden_files().empty());
}

TEST_F(E2E, UnclosedQuoteSkipsOnlyThatCommand) {
    Result r = quav({"quotes.sps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.listing, ">Error 4: ")) << r.listing;
    std::string dict = read("quotes.csv.dict");
    EXPECT_NE(dict.find("LABEL \"Closed\""), std::string::npos) << dict;
    // The text of the unclosed label must not reach the dictionary, while the label from a
    // properly closed command does.
    EXPECT_EQ(dict.find("never closed"), std::string::npos) << dict;
}

TEST_F(E2E, DataOptionReadsTheActiveFileFirst) {
    Result r = quav({"--data", "scores.csv", "data-option.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(read("from-data-option.csv.dict").find("VARIABLE V1 F4.1"), std::string::npos);
    // Without it the commands have no active file.
    r = quav({"data-option.sps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.listing, ">Error 3: ")) << r.listing;
}

TEST_F(E2E, ProceduresNeedAnActiveFile) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before quav opens it.
    std::ofstream(dir / "noget.sps") << "FACTOR VARIABLES=v1 v2 v3.\nCLUSTER v1 v2.\n";
    Result r = quav({"noget.sps"});
    EXPECT_EQ(r.status, 1);
    int threes = 0;
    // The comparison yields 0 or 1, so the sum counts matching lines; two show that CLUSTER was
    // still tried after FACTOR failed.
    for (const auto& l : split_lines(r.listing)) threes += l.rfind(">Error 3: ", 0) == 0;
    EXPECT_EQ(threes, 2) << r.listing;
}

}  // namespace
