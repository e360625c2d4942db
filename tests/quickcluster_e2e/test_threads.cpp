// The classification on one thread, three and eight: the same listing and the
// same centre file, character for character, on a file large enough for
// several runs of the case reader and many parts per run (300,000 cases),
// with integer values over a small range (many cases equally near two
// centres), weights of 0 and 2, missing values and split groups ending
// inside a run; with a user-missing value (the cases delivered one at a
// time); a value too large near the end of the file, reported the same
// way; and 12 and 20 clusters (the sums of up to 16 clusters and of more
// are formed in different ways).  The case counts are checked against the
// file: the missing cases and the weighted total of the valid ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

class Threads : public quavtest::FolderTest {
protected:
    static constexpr int kCases = 300000;
    long missing_ = 0;
    long weighted_ = 0;  // the weights of the cases without a missing value
    long unweighted_ = 0;

    // kCases cases of g, x, y, z, f, w (f one of 0.1, 0.2, 0.3 and 0.7, whose
    // sums are rounded, so that another order of the cases would show);
    // group 1 the first 170,001; one in 97 without a value of x, y or z in
    // turn; x of case `large` (0: none) is 1E200.
    void write_cases(const char* name, int large) {
        std::string csv = "g,x,y,z,f,w\n";
        const char* tenths[4] = {"0.1", "0.2", "0.3", "0.7"};
        std::uint32_t s = 2468;
        auto next = [&s](std::uint32_t m) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % m;
        };
        missing_ = weighted_ = unweighted_ = 0;
        for (int i = 0; i < kCases; ++i) {
            const std::uint32_t w = next(10) == 0 ? 0 : next(4) == 0 ? 2 : 1;
            std::string v[3] = {std::to_string(next(5)), std::to_string(next(4)), std::to_string(next(3))};
            const bool gap = i % 97 == 0;
            if (gap) v[(i / 97) % 3].clear();
            if (i + 1 == large) v[0] = "1E200";
            missing_ += gap ? 1 : 0;
            if (!gap && w > 0) {
                weighted_ += w;
                ++unweighted_;
            }
            csv += std::string(i < 170001 ? "1" : "2") + "," + v[0] + "," + v[1] + "," + v[2] + "," +
                   tenths[next(4)] + "," + std::to_string(w) + "\n";
        }
        write(name, csv);
    }
};

TEST_F(Threads, OneAndEightThreadsGiveTheSameListingAndFile) {
    struct Way {
        const char* name;
        int large;
        const char* before;  // commands before QUICK CLUSTER
        int k;               // clusters
    };
    const Way ways[] = {{"whole", 0, "", 4},
                        {"split", 0, "SPLIT FILE BY g.\n", 4},
                        {"user missing", 0, "MISSING VALUES x (4).\n", 4},
                        {"too large", 280000, "", 4},
                        {"twelve clusters", 0, "", 12},
                        {"twenty clusters", 0, "", 20}};
    int runs = 0;
    for (const Way& way : ways) {
        write_cases("t.csv", way.large);
        const std::string out = "c" + std::to_string(++runs) + ".csv";
        // One thread, and three and eight (the sums in one share and in three).
        const char* threads[3] = {"1", "3", "8"};
        std::string listing[3], centres[3];
        for (int t = 0; t < 3; ++t) {
            quavtest::Options options;
            options.args = {"--threads", threads[t]};
            auto r = run(std::string("GET CSV='t.csv'.\nWEIGHT BY w.\n") + way.before +
                             "QUICK CLUSTER x y z f /CRITERIA=CLUSTER(" + std::to_string(way.k) +
                             ") MXITER(10) /OUTFILE='" + out + "'.\n",
                         options);
            listing[t] = r.listing;
            if (way.large != 0) {
                EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14051})) << r.listing;
                EXPECT_FALSE(exists(out));
                continue;
            }
            centres[t] = read(out);
            ASSERT_EQ(r.status, 0) << r.listing;
            if (way.before[0] != '\0') continue;
            // The counts against the file.
            const int at = quavtest::find_line(r, "Number of Cases in each Cluster.");
            ASSERT_GE(at, 0) << r.listing;
            const int m = quavtest::find_line(r, "Missing", at);
            const int v = quavtest::find_line(r, "Valid cases", at);
            ASSERT_GE(m, 0);
            ASSERT_GE(v, 0);
            EXPECT_EQ(quavtest::words(r.lines[m]).back(), std::to_string(missing_));
            const auto valid = quavtest::words(r.lines[v]);
            EXPECT_EQ(std::stod(valid[valid.size() - 2]), static_cast<double>(unweighted_));
            EXPECT_EQ(std::stod(valid.back()), static_cast<double>(weighted_));
        }
        for (int t = 1; t < 3; ++t) {
            EXPECT_EQ(listing[t], listing[0]) << way.name << ", " << threads[t] << " threads";
            EXPECT_EQ(centres[t], centres[0]) << way.name << ", " << threads[t] << " threads";
        }
        if (way.large == 0) {
            EXPECT_FALSE(centres[0].empty()) << way.name;
        }
    }
}

}  // namespace
