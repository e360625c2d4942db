// End-to-end: quav run on the command files beside this file, in a fresh
// folder holding copies of them and of the data files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class E2E : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quav-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const auto& e : fs::directory_iterator(fs::path(QUAV_SOURCE_DIR) / "tests" / "e2e")) {
            auto ext = e.path().extension();
            if (ext == ".csv" || ext == ".dict" || ext == ".sps") fs::copy_file(e.path(), dir_ / e.path().filename());
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs quav in the test folder; stdin from stdin_file ("" : /dev/null).
    Result quav(const std::vector<std::string>& args, const std::string& stdin_file = "") {
        Result r;
        fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            int in = open(stdin_file.empty() ? "/dev/null" : stdin_file.c_str(), O_RDONLY);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0) _exit(127);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv;
            std::string bin = QUAV_BINARY;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        r.out = slurp(out);
        r.err = slurp(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
    std::string file(const std::string& name) const { return slurp(dir_ / name); }
    // Files whose names start with a dot (temporary files left behind).
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> h;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string()[0] == '.') h.push_back(e.path().filename().string());
        return h;
    }
    static bool has_line(const std::string& listing, const std::string& start) {
        for (const auto& l : lines_of(listing))
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    fs::path dir_;
};

TEST_F(E2E, SameCommandsTwiceInOneRunGiveTheSameListing) {
    Result once = quav({"repeat.sps"});
    Result twice = quav({"repeat.sps", "repeat.sps"});
    ASSERT_FALSE(once.out.empty());
    EXPECT_EQ(once.status, 1);  // the file ends with an unknown command
    EXPECT_EQ(twice.out, once.out + once.out);
    // The same through standard input and --output.
    Result piped = quav({"--output", "listing.txt", "-", "repeat.sps"}, (dir_ / "repeat.sps").string());
    EXPECT_TRUE(piped.out.empty());
    EXPECT_EQ(file("listing.txt"), once.out + once.out);
    EXPECT_TRUE(hidden_files().empty());
}

TEST_F(E2E, AnErrorGivesStatusOneAndTheRunGoesOn) {
    Result r = quav({"errors.sps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.out, ">Error 1: ")) << r.out;
    EXPECT_NE(r.out.find("FROBNICATE"), std::string::npos);
    EXPECT_TRUE(has_line(r.out, ">Error 701: ")) << r.out;
    // The commands after the errors ran.
    ASSERT_TRUE(exists("after-errors.csv"));
    EXPECT_NE(file("after-errors.csv.dict").find("LABEL \"Still here\""), std::string::npos)
        << file("after-errors.csv.dict");
    // The echo shows each command with its line number, messages right after it.
    auto lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "    1  GET CSV='scores.csv'.");
    EXPECT_EQ(lines[1], "    2  FROBNICATE the data.");
    EXPECT_EQ(lines[2].rfind(">Error 1: ", 0), 0u);
}

TEST_F(E2E, OnlyWarningsGiveStatusZero) {
    Result r = quav({"warnings.sps"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has_line(r.out, ">Warning 5: ")) << r.out;
    EXPECT_TRUE(exists("after-warnings.csv"));
}

TEST_F(E2E, UsageErrorsGiveStatusTwo) {
    Result r = quav({"--no-such-option", "warnings.sps"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("--no-such-option"), std::string::npos);
    r = quav({"warnings.sps", "missing.sps"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());  // nothing ran
    EXPECT_FALSE(exists("after-warnings.csv"));
    EXPECT_EQ(quav({"--workspace", "lots", "warnings.sps"}).status, 2);
    r = quav({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: quav"), std::string::npos);
    r = quav({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("FAC_VERSION"), std::string::npos);
}

TEST_F(E2E, HostCommandsRoundTripThroughSave) {
    Result r = quav({"host.sps"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string dict = file("saved.csv.dict");
    for (const char* want : {"WEIGHT W", "VARIABLE V1 F6.1 LABEL \"First score\"", "MISSING V1 -1 -2",
                             "MISSING V3 RANGE LO 0", "MISSING LABEL \"none\"", "VALUE GRP 2 \"second group\"",
                             "VALUE LABEL \"alpha\" \"The first letter\""})
        EXPECT_NE(dict.find(want), std::string::npos) << want << "\n" << dict;
    auto rows = lines_of(file("saved.csv"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "ID,GRP,W,V1,V2,V3,V4,LABEL");
    EXPECT_EQ(rows[1], "1,1,1,9.39,9.22,10.37,10.86,alpha");
    EXPECT_EQ(rows[3], "3,1,0.5,6.52,6.76,10.12,9.31,\"gamma, delta\"");

    // Read back, the saved pair gives the same dictionary.
    std::ofstream(dir_ / "again.sps") << "GET CSV='saved.csv'.\nSAVE CSV='again.csv'.\n";
    EXPECT_EQ(quav({"again.sps"}).status, 0);
    EXPECT_EQ(file("again.csv"), file("saved.csv"));
    auto strip_created = [](const std::string& d) {
        std::string out;
        for (const auto& l : lines_of(d))
            if (l.rfind("CREATED", 0) != 0) out += l + "\n";
        return out;
    };
    EXPECT_EQ(strip_created(file("again.csv.dict")), strip_created(dict));
}

TEST_F(E2E, CheckOnlyWritesNothing) {
    Result r = quav({"--check", "host.sps"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(exists("saved.csv"));
    EXPECT_FALSE(exists("saved.csv.dict"));
    EXPECT_TRUE(hidden_files().empty());
}

TEST_F(E2E, UnclosedQuoteSkipsOnlyThatCommand) {
    Result r = quav({"quotes.sps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.out, ">Error 4: ")) << r.out;
    std::string dict = file("quotes.csv.dict");
    EXPECT_NE(dict.find("LABEL \"Closed\""), std::string::npos) << dict;
    EXPECT_EQ(dict.find("never closed"), std::string::npos) << dict;
}

TEST_F(E2E, DataOptionReadsTheActiveFileFirst) {
    Result r = quav({"--data", "scores.csv", "data-option.sps"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(file("from-data-option.csv.dict").find("VARIABLE V1 F4.1"), std::string::npos);
    // Without it the commands have no active file.
    r = quav({"data-option.sps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.out, ">Error 3: ")) << r.out;
}

TEST_F(E2E, ProceduresNeedAnActiveFile) {
    std::ofstream(dir_ / "noget.sps") << "FACTOR VARIABLES=v1 v2 v3.\nCLUSTER v1 v2.\n";
    Result r = quav({"noget.sps"});
    EXPECT_EQ(r.status, 1);
    int threes = 0;
    for (const auto& l : lines_of(r.out)) threes += l.rfind(">Error 3: ", 0) == 0;
    EXPECT_EQ(threes, 2) << r.out;
}

}  // namespace
