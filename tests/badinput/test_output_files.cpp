// Every output of a run, written the one way: the mode a new file gets under
// the umask (a replaced file keeps its mode), and no temporary file left
// behind after a success, a folder that cannot be had, or failing writes.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/badinput/bad_input.h"

namespace {

namespace fs = std::filesystem;

// One writer: the commands after the GET that make it write, the options it
// needs, and the files it writes.  "@" stands for the folder of its files.
struct Writer {
    const char* name;
    std::string commands;
    std::vector<std::string> args;
    std::vector<std::string> files;
    int status_no_folder;      // the exit status when its folder cannot be had
    int status_failed_writes;  // and when its writes fail
};

const std::string kFactor = "FACTOR VARIABLES=V1 TO V7";

const Writer kWriters[] = {
    // An --output that cannot be made is a usage error; charts that cannot
    // be written are warnings.
    {"listing", "", {"--output", "@/listing.txt"}, {"@/listing.txt"}, 2, 1},
    {"SAVE", "SAVE CSV='@/s.csv'.\n", {}, {"@/s.csv", "@/s.csv.dict"}, 1, 1},
    {"matrix file", kFactor + " /MATRIX=OUT(COR='@/m.csv').\n", {}, {"@/m.csv", "@/m.csv.dict"}, 1, 1},
    {"centre file", "QUICK CLUSTER V1 V2 /CRITERIA=CLUSTER(2) /OUTFILE='@/c.csv'.\n", {},
     {"@/c.csv", "@/c.csv.dict"}, 1, 1},
    {"models file", "2SLS V1 WITH V2 /INSTRUMENTS=V3 V4.\n", {"--models", "@/m.db"}, {"@/m.db"}, 1, 1},
    {"charts", kFactor + " /PLOT=EIGEN.\n", {"--charts", "@/ch"}, {"@/ch/001.svg", "@/ch/charts.log"}, 0, 0},
};

std::string in_folder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

class OutputFiles : public ::testing::TestWithParam<Writer> {
protected:
    OutputFiles() {
        dir_.write("d.csv", badinput::kData);
        dir_.write("d.csv.dict", badinput::kDict);
        fs::create_directory(dir_ / "out");
        dir_.write("gone", "a file where the folder should be\n");
    }

    // Runs the writer with its files in folder, under a umask.
    quavtest::Result run(const std::string& folder, mode_t mask, const quavtest::Limits& limits = {}) {
        const Writer& w = GetParam();
        dir_.write("run.sps", "GET CSV='d.csv'.\n" + in_folder(w.commands, folder));
        std::vector<std::string> args;
        for (const std::string& a : w.args) args.push_back(in_folder(a, folder));
        args.push_back("run.sps");
        const mode_t old = ::umask(mask);
        quavtest::Result r = quavtest::run_program(dir_.path(), args, "", limits);
        ::umask(old);
        return r;
    }
    void expect_no_temporary() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << "left behind: " << e.path();
    }

    const quavtest::TempFolder dir_{"quav-out"};
};

TEST_P(OutputFiles, NewFilesGetTheUmaskModeAndReplacedFilesKeepTheirs) {
    const Writer& w = GetParam();
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        for (const std::string& f : w.files) fs::remove(dir_ / in_folder(f, "out"));
        const quavtest::Result r = run("out", mask);
        ASSERT_EQ(r.status, 0) << r.listing << r.err;
        for (const std::string& f : w.files)
            EXPECT_EQ(mode_of(dir_ / in_folder(f, "out")), mask == 022 ? 0644u : 0600u) << f;
        expect_no_temporary();
    }
    // Run again over the files, each made 0640 meanwhile.
    for (const std::string& f : w.files) fs::permissions(dir_ / in_folder(f, "out"), fs::perms(0640));
    const quavtest::Result r = run("out", 022);
    ASSERT_EQ(r.status, 0) << r.listing << r.err;
    for (const std::string& f : w.files) EXPECT_EQ(mode_of(dir_ / in_folder(f, "out")), 0640u) << f;
    expect_no_temporary();
}

TEST_P(OutputFiles, AFolderThatCannotBeHadLeavesNothing) {
    const Writer& w = GetParam();
    const quavtest::Result r = run("gone", 022);
    EXPECT_EQ(r.status, w.status_no_folder) << r.listing << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "gone"));
    expect_no_temporary();
}

TEST_P(OutputFiles, FailingWritesAreAFailureAndLeaveNothing) {
    const Writer& w = GetParam();
    // Any file stops growing at 16 bytes.
    const quavtest::Result r = run("out", 022, {.file_size = 16});
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status - 128;
    EXPECT_EQ(r.status, w.status_failed_writes) << r.listing << r.err;
    for (const std::string& f : w.files) EXPECT_FALSE(fs::exists(dir_ / in_folder(f, "out"))) << f;
    expect_no_temporary();
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputFiles, ::testing::ValuesIn(kWriters), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

}  // namespace
