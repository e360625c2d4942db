// The table runner of the bad-input tests: each case runs quav in a fresh
// folder holding a few files, then checks the exit status, the message
// numbers in the listing, and that the files named as protected are byte for
// byte what they were.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace badinput {

namespace fs = std::filesystem;
using quavtest::File;
using quavtest::Result;

// Seven variables, ten cases.
inline const std::string kData =
    "V1,V2,V3,V4,V5,V6,V7\n"
    "47.6,42.1,44.3,39.9,50,47.2,40.8\n"
    "50.8,57.1,56.2,54.5,53.3,47.8,55.7\n"
    "61.2,58.3,55.2,41.3,39.5,51.7,52.1\n"
    "38.4,40.2,42.7,60.1,58.2,49.3,51.2\n"
    "55.5,53.9,57.8,48.8,47.1,56.4,50.3\n"
    "42.9,45.5,41.1,52.6,55.9,44.7,46.6\n"
    "58.7,61.4,59.9,45.2,44.3,53.8,57.4\n"
    "45.1,47.8,49.3,58.4,60.7,52.1,55.8\n"
    "52.3,49.6,50.8,43.7,41.9,48.5,47.9\n"
    "49.9,52.2,46.6,50.3,52.4,50.9,49.1\n";
inline const std::string kDict =
    "QUAV DICTIONARY 1\n"
    "VARIABLE V1 F8.2 LABEL \"first\"\nVARIABLE V2 F8.2\nVARIABLE V3 F8.2\nVARIABLE V4 F8.2\n"
    "VARIABLE V5 F8.2\nVARIABLE V6 F8.2\nVARIABLE V7 F8.2\nMISSING V1 99\n";

struct Case {
    std::string name;
    std::string commands;                    // run.sps
    std::vector<std::string> args = {};      // before run.sps ("" drops run.sps)
    int status = 0;
    std::vector<int> messages = {};          // numbers that must be in the listing
    std::vector<std::string> unchanged = {}; // files that must be as they were
    std::vector<std::string> absent = {};    // files that must not exist afterwards
    std::vector<File> files = {};            // besides d.csv and d.csv.dict
    std::vector<std::string> listing_has = {};  // texts the listing (or stderr) must hold
    std::vector<std::string> listing_lacks = {};  // texts it must not hold
    bool no_command_file = false;            // the args alone
};

inline bool has_message(const std::string& listing, int number) {
    for (const char* sev : {">Error ", ">Warning ", ">Note ", ">Severe error "})
        if (listing.find(std::string(sev) + std::to_string(number) + ":") != std::string::npos) return true;
    return false;
}

inline void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    const quavtest::TempFolder dir("quav-bad");
    dir.write("d.csv", kData);
    dir.write("d.csv.dict", kDict);
    dir.write("run.sps", c.commands);
    for (const File& f : c.files) dir.write(f.name, f.text);
    std::vector<std::string> before;
    for (const std::string& n : c.unchanged) before.push_back(dir.read(n));
    std::vector<std::string> args = c.args;
    if (!c.no_command_file) args.push_back("run.sps");
    Result r = quavtest::run_program(dir.path(), args);
    std::string listing = r.listing;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--output" && dir.exists(args[i + 1]) && !fs::is_directory(dir / args[i + 1]))
            listing += dir.read(args[i + 1]);
    EXPECT_EQ(r.status, c.status) << listing << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;  // a sanitizer's report
    for (int m : c.messages) EXPECT_TRUE(has_message(listing, m)) << "no message " << m << "\n" << listing;
    for (std::size_t i = 0; i < c.unchanged.size(); ++i)
        EXPECT_EQ(dir.read(c.unchanged[i]), before[i]) << c.unchanged[i] << " changed";
    for (const std::string& n : c.absent) EXPECT_FALSE(dir.exists(n)) << n << " was written";
    // Wrapped messages joined again.
    std::string joined = listing + r.err;
    for (std::size_t at; (at = joined.find("\n>  ")) != std::string::npos;) joined.replace(at, 4, " ");
    for (const std::string& t : c.listing_has)
        EXPECT_NE(joined.find(t), std::string::npos) << "no \"" << t << "\"\n" << listing << r.err;
    for (const std::string& t : c.listing_lacks)
        EXPECT_EQ(joined.find(t), std::string::npos) << "\"" << t << "\" shown\n" << listing << r.err;
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << e.path().filename();
}

}  // namespace badinput
