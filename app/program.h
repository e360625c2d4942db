// The quav program: options, command files, exit status.
//
//   quav [options] file...     (standard input when no file is given)
//
// Exit status: 0 when no command failed, 1 when some command failed, 2 for a
// usage error (unknown option, unreadable command file).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace quav {

struct ProgramOptions {
    std::string output;            // --output FILE ("" standard output)
    bool check = false;            // --check
    std::string charts;            // --charts DIR
    std::uint64_t workspace = 0;   // --workspace SIZE in bytes (0: the default)
    std::string models;            // --models FILE
    std::string data;              // --data FILE.csv (a GET before the first command file)
    std::int32_t threads = 0;      // --threads N for reading and writing CSV files (0: the processors)
    bool version = false;          // --version
    bool help = false;             // --help
    std::vector<std::string> files;
};

// Parses the arguments (without the program name).  False with a message in
// error for a usage error.
bool parse_program_options(const std::vector<std::string>& args, ProgramOptions& out, std::string& error);

// The usage text (--help).
void print_usage(std::ostream& os);

// Runs the program; returns the exit status.
int run_program(int argc, char** argv);
int run_program(const std::vector<std::string>& args);

}  // namespace quav
