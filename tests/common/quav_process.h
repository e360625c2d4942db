// Runs the built quav (QUAV_BINARY) in a temporary folder and reads back
// what it printed: the runner of the end-to-end test programs, and the few
// listing readers they share.  Header only, so that this folder makes no test
// program of its own.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quavtest {

namespace fs = std::filesystem;

// The whole of a file as text; "" when it cannot be read.
inline std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A fresh, empty folder under the temporary folder, its name unique per
// process and call; removed with all it holds when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "quav") {
        std::string name = (fs::temp_directory_path() / (tag + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make the folder " + name);
        path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return read_text(path_ / name); }
    bool exists(const std::string& name) const { return fs::exists(path_ / name); }

private:
    fs::path path_;
};

// With QUAV_TEST_SNAPSHOT set to a folder, every run's folder (the listing,
// standard error and every file the run wrote) is copied to
// SNAPSHOT/<suite>.<test>/<n>/, the run folder's own path replaced by "@DIR@"
// in the texts, so that two builds can be compared run by run
// (tests/snapshot-compare.sh).
inline void snapshot_run(const fs::path& dir) {
    const char* root = std::getenv("QUAV_TEST_SNAPSHOT");
    if (root == nullptr || *root == '\0') return;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = t != nullptr ? std::string(t->test_suite_name()) + "." + t->name() : "none";
    static std::map<std::string, int> runs;
    std::string safe = test;
    for (char& c : safe)
        if (c == '/') c = '_';
    const fs::path to = fs::path(root) / safe / std::to_string(++runs[test]);
    std::error_code ec;
    fs::create_directories(to, ec);
    const std::string from = dir.string();
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::string text = read_text(e.path());
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;) text.replace(at, from.size(), "@DIR@");
        const fs::path rel = fs::relative(e.path(), dir, ec);
        fs::create_directories((to / rel).parent_path(), ec);
        std::ofstream(to / rel, std::ios::binary) << text;
    }
}

// What one run of quav left.
struct Result {
    int status = -1;                 // exit status, 128 + the signal when one ended it, -1 when it never started
    bool exited = false;             // it ended by exiting, not by a signal
    std::string listing;             // the listing: the --output file, or else standard output
    std::vector<std::string> lines;  // the listing line by line
    std::string err;                 // standard error
};

// Resource limits of the started quav (-1: those of the test).
struct Limits {
    long long file_size = -1;      // bytes any file may grow to; a write past it fails (no signal)
    long long address_space = -1;  // bytes of address space
};

// Runs quav with these arguments in the folder dir, standard input from
// stdin_file ("": /dev/null); the listing is what it wrote to standard output.
inline Result run_program(const fs::path& dir, const std::vector<std::string>& args,
                          const std::string& stdin_file = "", const Limits& limits = {}) {
    std::string bin = QUAV_BINARY;
    const std::string in_name = stdin_file.empty() ? "/dev/null" : stdin_file;
    const std::string out_name = (dir / ".quav-stdout").string(), err_name = (dir / ".quav-stderr").string();
    std::vector<std::string> owned = args;
    std::vector<char*> argv{bin.data()};
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    Result r;
    const pid_t pid = ::fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int in = ::open(in_name.c_str(), O_RDONLY);
        const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (limits.file_size >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored in the program
            const rlimit r{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(127);
        }
        if (limits.address_space >= 0) {
            const rlimit r{static_cast<rlim_t>(limits.address_space), static_cast<rlim_t>(limits.address_space)};
            if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(127);
        }
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.listing = read_text(out_name);
    r.lines = split_lines(r.listing);
    r.err = read_text(err_name);
    snapshot_run(dir);
    // The runs are checked (QUAV_CHECK=1): a host diagnostic is a fault.
    if (r.err.find("quav: internal:") != std::string::npos) ADD_FAILURE() << "host diagnostic in the run:\n" << r.err;
    std::error_code ec;
    fs::remove(out_name, ec);
    fs::remove(err_name, ec);
    return r;
}

struct Options {
    std::vector<std::string> args = {};  // options put before the command file
    bool output = false;                 // the listing through --output (listing.txt in the folder)
    std::string charts = {};             // not empty: --charts with this folder of the working folder
};

// Writes the commands as run.sps in the folder dir and runs quav on them there.
inline Result run_commands(const fs::path& dir, const std::string& commands, const Options& options = {}) {
    std::ofstream(dir / "run.sps", std::ios::binary) << commands;
    std::vector<std::string> args = options.args;
    if (!options.charts.empty()) args.insert(args.end(), {"--charts", (dir / options.charts).string()});
    if (options.output) args.insert(args.end(), {"--output", (dir / "listing.txt").string()});
    args.push_back("run.sps");
    Result r = run_program(dir, args);
    if (options.output) {
        r.listing = read_text(dir / "listing.txt");
        r.lines = split_lines(r.listing);
    }
    return r;
}

struct File {
    std::string name, text;
};

// Runs the commands in a fresh folder that holds these files; the folder
// goes when the run is over.
inline Result run_quav(const std::string& commands, const std::vector<File>& files = {}, const Options& options = {}) {
    const TempFolder dir;
    for (const File& f : files) dir.write(f.name, f.text);
    return run_commands(dir.path(), commands, options);
}

// A test whose runs share one fresh folder: the data files are written
// there and the files a run writes are read back from it.
class FolderTest : public ::testing::Test {
protected:
    const TempFolder dir{"quav-test"};

    void write(const std::string& name, const std::string& text) const { dir.write(name, text); }
    std::string read(const std::string& name) const { return dir.read(name); }
    bool exists(const std::string& name) const { return dir.exists(name); }
    // The commands as run.sps in the folder.
    Result run(const std::string& commands, const Options& options = {}) const {
        return run_commands(dir.path(), commands, options);
    }
    // quav with these arguments in the folder.
    Result quav(const std::vector<std::string>& args, const std::string& stdin_file = "") const {
        return run_program(dir.path(), args, stdin_file);
    }
};

// The blank-separated words of a line.
inline std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> w;
    for (std::string x; is >> x;) w.push_back(x);
    return w;
}

// True when the whole word is a number, then in v.
inline bool is_number(const std::string& word, double& v) {
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

// Index of the first line at or after from that holds text; -1 when none.
inline int find_line(const Result& r, const std::string& text, int from = 0) {
    for (int i = std::max(from, 0); i < static_cast<int>(r.lines.size()); ++i)
        if (r.lines[i].find(text) != std::string::npos) return i;
    return -1;
}

// The number right after text on the first line (at or after from) that
// holds it; NaN when no line does.
inline double number_after(const Result& r, const std::string& text, int from = 0) {
    const int i = find_line(r, text, from);
    if (i < 0) return NAN;
    const std::string rest = r.lines[i].substr(r.lines[i].find(text) + text.size());
    return std::strtod(rest.c_str(), nullptr);
}

// How often what stands in text (overlapping places counted).
inline int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace quavtest
