// Cutting command files into commands, and the program's options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cmdfile.h"
#include "app/program.h"

namespace {

// Table-driven checks of how quav::split_commands cuts command text into commands, and of how
// quav::parse_program_options turns arguments into a ProgramOptions. Each SplitCase pairs a text
// with the line numbers and the comment flag expected per command, and the Split test compares the
// two in step. The option test reuses one ProgramOptions over its calls, so it also shows that a
// parse does not keep what an earlier one set.
struct SplitCase {
    const char* name;
    const char* text;
    // Per command: its line numbers, and whether it is a comment.
    std::vector<std::vector<int>> lines;
    // Needs as many entries as lines: Split indexes both with the same k, but checks only the size
    // of lines beforehand.
    std::vector<bool> comments;
};

const SplitCase kSplit[] = {
    {"period ends a command", "GET CSV='a.csv'.\nSET WIDTH=100.\n", {{1}, {2}}, {false, false}},
    {"continuation lines belong to the command", "FACTOR VARIABLES=a b\n  /PRINT=ALL\n  /PLOT=EIGEN.\nSET WIDTH=90.",
     {{1, 2, 3}, {4}}, {false, false}},
    {"a blank line ends a command", "SET WIDTH=100\n\n\nSET LENGTH=40\n", {{1}, {4}}, {false, false}},
    {"the end of the file ends a command", "SET WIDTH=100", {{1}}, {false}},
    {"a period inside quotes does not end it",
     "VARIABLE LABELS a 'first line.\nsecond line'.\nSET WIDTH=80.", {{1, 2}, {3}}, {false, false}},
    {"a period not last on the line does not end it", "SET WIDTH=100. LENGTH=50\nWIDTH=90.\n", {{1, 2}}, {false}},
    {"trailing blanks after the period", "SET WIDTH=100.   \t\nSET LENGTH=30.", {{1}, {2}}, {false, false}},
    {"comments ignore quotes", "* don't stop here.\nSET WIDTH=100.\nCOMMENT it's a comment.\nSET LENGTH=30.",
     {{1}, {2}, {3}, {4}}, {true, false, true, false}},
    {"a comment runs to its period", "*  one\n  two.\nSET WIDTH=100.", {{1, 2}, {3}}, {true, false}},
    {"COMMENTS is not COMMENT", "COMMENTS x.\n", {{1}}, {false}},
    {"CRLF line ends and a byte-order mark", "\xEF\xBB\xBFSET WIDTH=100.\r\nSET LENGTH=30.\r\n", {{1}, {2}},
     {false, false}},
    {"an unclosed quote runs to the blank line", "VARIABLE LABELS a 'x.\nb.\n\nSET WIDTH=100.", {{1, 2}, {4}},
     {false, false}},
    {"an empty file", "", {}, {}},
};

TEST(CommandFile, Split) {
    for (const auto& c : kSplit) {
        SCOPED_TRACE(c.name);
        auto cmds = quav::split_commands(c.text);
        // Must stop the test on a mismatch, since the loop indexes the expected values by the
        // number of commands found.
        ASSERT_EQ(cmds.size(), c.lines.size());
        for (std::size_t k = 0; k < cmds.size(); ++k) {
            std::vector<int> nums;
            for (const auto& [n, text] : cmds[k].lines) nums.push_back(n);
            EXPECT_EQ(nums, c.lines[k]) << "command " << k + 1;
            EXPECT_EQ(cmds[k].comment, c.comments[k]) << "command " << k + 1;
        }
    }
}

TEST(CommandFile, TextKeepsTheLinesWithoutLineEndCharacters) {
    auto cmds = quav::split_commands("SET WIDTH=100\r\n  LENGTH=30.\r\n");
    ASSERT_EQ(cmds.size(), 1u);
    // The lines are joined by a bare newline with none after the last, and the leading blanks of a
    // continuation line stay.
    EXPECT_EQ(cmds[0].text(), "SET WIDTH=100\n  LENGTH=30.");
    EXPECT_EQ(cmds[0].lines[1].second, "  LENGTH=30.");
}

TEST(ProgramOptions, Parse) {
    quav::ProgramOptions o;
    std::string err;
    ASSERT_TRUE(quav::parse_program_options({"--output", "out.lst", "--check", "--charts=ch", "--workspace", "64M",
                                             "--models", "m.txt", "--data", "d.csv", "--threads", "3", "a.sps", "b.sps"},
                                            o, err))
        << err;
    EXPECT_EQ(o.output, "out.lst");
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.charts, "ch");
    // The M suffix multiplies by 2^20, so 64M is 67108864 bytes.
    EXPECT_EQ(o.workspace, 64u << 20);
    EXPECT_EQ(o.models, "m.txt");
    EXPECT_EQ(o.data, "d.csv");
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.sps", "b.sps"}));

    // After "--" even --check is a file name; check goes back to false although the call before
    // set it.
    ASSERT_TRUE(quav::parse_program_options({"--", "--check", "-"}, o, err));
    EXPECT_FALSE(o.check);
    EXPECT_EQ(o.files, (std::vector<std::string>{"--check", "-"}));

    // A workspace of 100K is refused here, whereas SET WORKSPACE=100 in a command file is raised
    // to 256K with message 5.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"-x"},          {"--output"},        {"--workspace", "12Q"},
        {"--workspace", "100K"}, {"--workspace", "9G"}, {"--check=yes"}, {"--output="},
        {"--threads", "0"}, {"--threads", "2x"}, {"--threads=-1"}, {"--threads", "100000"},
    };
    for (const auto& args : bad) {
        EXPECT_FALSE(quav::parse_program_options(args, o, err)) << args[0];
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace
