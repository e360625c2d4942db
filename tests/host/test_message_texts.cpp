// Every message number the program can raise has a text in the catalogue.
// The sources are scanned, so that a number added without a text fails here
// even when no test reaches the code that raises it: a number is taken as
// raised when it is a literal first argument of ERROR, TERROR or report
// (or a branch of a conditional there), or when it lies anywhere in the code
// within the message ranges of the procedures (message tables, variables
// handed to the raising calls, numbers returned as a pending message).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/catalogue.h"

namespace fs = std::filesystem;

namespace {

// The folders of the program's code: every top-level folder but the tests,
// the benchmarks, the examples, the documents, the build scripts and build
// folders (so that a new procedure's folder is scanned without an edit here).
bool code_folder(const fs::path& dir) {
    const std::string name = dir.filename().string();
    for (const char* other : {"tests", "bench", "examples", "docs", "cmake"})
        if (name == other) return false;
    return !name.empty() && name[0] != '.' && name.rfind("build", 0) != 0;
}

// The message ranges of the procedures and the dialog callbacks, with the
// numbers the regression procedures share.
struct Range {
    int lo, hi;
};
const Range kProcedureRanges[] = {
    {10401, 10499}, {10801, 10807}, {11201, 11389}, {11901, 11999}, {14001, 14099}, {14201, 14299},
    {14600, 14699}, {17204, 17299}, {14701, 14799}, {15801, 15899}, {10572, 10572}, {15009, 15010},
    {15030, 15030}, {15034, 15034}, {3337, 3337},   {4768, 4771},   {4869, 4869},   {4907, 4908},
};

bool in_procedure_range(long n) {
    for (const Range& r : kProcedureRanges)
        if (n >= r.lo && n <= r.hi) return true;
    return false;
}

// The code without its comments and without the contents of string and
// character literals (a number in a text is no message).
std::string code_only(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? s.size() : e + 2;
            out += ' ';
        } else if (s[i] == '"' || s[i] == '\'') {
            const char q = s[i++];
            while (i < s.size() && s[i] != q) i += s[i] == '\\' ? 2 : 1;
            ++i;
            out += q;
            out += q;
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The integer literals of a piece of code: runs of digits that touch no
// letter, digit, underscore or point (so no part of a name or of a real).
std::vector<long> integer_literals(const std::string& code) {
    std::vector<long> v;
    for (std::size_t i = 0; i < code.size();) {
        if (!std::isdigit(static_cast<unsigned char>(code[i])) || (i > 0 && word_char(code[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < code.size() && std::isdigit(static_cast<unsigned char>(code[e]))) ++e;
        if ((e == code.size() || !word_char(code[e])) && e - i <= 9) v.push_back(std::stol(code.substr(i, e - i)));
        i = e;
    }
    return v;
}

// The literal numbers of the first argument of every call of ERROR, TERROR
// and report: the argument itself, or the branches of a conditional.
std::vector<long> raised_literals(const std::string& code) {
    std::vector<long> v;
    for (const std::string name : {"ERROR", "TERROR", "report"}) {
        for (std::size_t p = code.find(name + "("); p != std::string::npos; p = code.find(name + "(", p + 1)) {
            if (p > 0 && (std::isalnum(static_cast<unsigned char>(code[p - 1])) || code[p - 1] == '_')) continue;
            std::size_t i = p + name.size() + 1;
            int depth = 0;
            std::string arg;
            for (; i < code.size(); ++i) {
                const char c = code[i];
                if (depth == 0 && (c == ',' || c == ')')) break;
                if (c == '(') ++depth;
                if (c == ')') --depth;
                arg += c;
            }
            // A literal standing alone or after "?" or ":" (not "::").
            std::string pieces;
            for (std::size_t k = 0; k < arg.size(); ++k) {
                const bool scope =
                    arg[k] == ':' && ((k + 1 < arg.size() && arg[k + 1] == ':') || (k > 0 && arg[k - 1] == ':'));
                pieces += (arg[k] == '?' || (arg[k] == ':' && !scope)) ? '\n' : arg[k];
            }
            std::istringstream in(pieces);
            for (std::string piece; std::getline(in, piece);) {
                const std::size_t a = piece.find_first_not_of(" \t\r\n");
                const std::size_t b = piece.find_last_not_of(" \t\r\n");
                if (a == std::string::npos) continue;
                const std::string t = piece.substr(a, b - a + 1);
                if (!t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos)
                    v.push_back(std::stol(t));
            }
        }
    }
    return v;
}

TEST(MessageTexts, EveryNumberTheCodeRaisesHasAText) {
    std::map<long, std::set<std::string>> numbers;  // number -> files
    std::size_t files = 0;
    std::set<std::string> folders;
    for (const auto& top : fs::directory_iterator(QUAV_SOURCE_DIR)) {
        if (!top.is_directory() || !code_folder(top.path())) continue;
        folders.insert(top.path().filename().string());
        for (const auto& e : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string code = code_only(ss.str());
            const std::string where = fs::relative(e.path(), QUAV_SOURCE_DIR).string();
            ++files;
            for (long n : raised_literals(code)) numbers[n].insert(where);
            for (long n : integer_literals(code))
                if (in_procedure_range(n)) numbers[n].insert(where);
        }
    }
    // The scan itself works: it sees the code and numbers of every kind.
    for (const char* f : {"host", "app", "factor", "alscal", "tsls", "wls", "dialogs"})
        EXPECT_EQ(folders.count(f), 1u) << f;
    EXPECT_EQ(folders.count("tests"), 0u);
    EXPECT_GT(files, 100u);
    EXPECT_GT(numbers.size(), 600u);
    for (long known : {1L, 104L, 701L, 10429L, 11991L, 14051L, 14686L, 15822L, 17231L})
        EXPECT_EQ(numbers.count(known), 1u) << known;
    for (const auto& [n, where] : numbers) {
        const char* text = quav::message_text(static_cast<int>(n));
        EXPECT_TRUE(text != nullptr && *text != '\0')
            << "message " << n << " has no text; raised in " << *where.begin();
    }
}

// The scanner's own rules, on a small piece of code.
TEST(MessageTexts, ScannerRules) {
    const std::string code = code_only(
        "ERROR(14686, 1, 3); // ERROR(99991, 1, 3)\n"
        "/* report(99992, 1, 2); */ TERROR(k == 6 ? 10432 : 10433, 3, 3);\n"
        "quav::report(msg != 0 ? msg : 4, 1, 3, \"ERROR(99993, 1, 3)\");\n"
        "ERROR(status, 1, 3); x = 1.0e15 + 2.5 + int32_t(7) + 0x1F; y = 11991;\n"
        "void report(std::int32_t number, std::int32_t cls);\n");
    EXPECT_EQ(raised_literals(code), (std::vector<long>{14686, 10432, 10433, 4}));
    std::vector<long> in_ranges;
    for (long n : integer_literals(code))
        if (in_procedure_range(n)) in_ranges.push_back(n);
    EXPECT_EQ(in_ranges, (std::vector<long>{14686, 10432, 10433, 11991}));
}

}  // namespace
