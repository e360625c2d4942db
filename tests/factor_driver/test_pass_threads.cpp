// The data pass of FACTOR on one thread and on eight: the same listing and
// the same correlation matrix file, character for character, under listwise
// deletion, pairwise deletion and mean substitution.  The file is large
// enough for many blocks and many batches of blocks (200,000 cases), with
// values of two decimals (sums that round), weights of 0, 0.5, 1 and 2 and
// missing weights, missing values, a variable that is constant over the
// first 150,000 cases and varies after them, and one constant throughout;
// whole, split into groups that end inside a run of cases, with a
// user-missing value (the full missing-value test), unweighted, and with
// variables that lack a value only late in the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/common/quav_process.h"

namespace {

using quavtest::count_of;

class FactorPassThreads : public quavtest::FolderTest {
protected:
    static constexpr int kCases = 200000;

    void write_cases() {
        std::string csv = "g,a,b,c,d,e,k1,k2,w,f,h\n";
        std::uint32_t s = 97531;
        auto next = [&s](std::uint32_t m) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % m;
        };
        auto value = [&](std::uint32_t common) {
            const std::uint32_t v = (common + next(700)) % 1000;
            return std::to_string(v / 100) + "." + std::to_string(v / 10 % 10) + std::to_string(v % 10);
        };
        const char* weights[5] = {"1", "2", "0.5", "0", ""};
        for (int i = 0; i < kCases; ++i) {
            const std::uint32_t common = next(300);
            std::string v[5];
            for (std::string& x : v) x = value(common);
            if (i % 53 == 7) v[(i / 53) % 5].clear();
            const std::string k1 = i < 150000 ? "0.3333333333333333" : value(common);
            const std::uint32_t w = next(16);
            csv += std::string(i < 110001 ? "1" : "2");
            for (const std::string& x : v) csv += "," + x;
            csv += "," + k1 + ",0.3333333333333333," + weights[w < 10 ? 0 : w < 13 ? 1 : w < 14 ? 2 : w < 15 ? 3 : 4];
            // f lacks a value only late in the file, h never.
            csv += "," + (i == 170000 || i == 199990 ? std::string() : value(common)) + "," + value(common) + "\n";
        }
        write("t.csv", csv);
    }
};

TEST_F(FactorPassThreads, OneAndEightThreadsGiveTheSameListingAndMatrices) {
    write_cases();
    struct Way {
        const char* name;
        const char* before;  // commands after GET
        const char* vars;    // the variables analysed
        int refused;         // analyses refused (message 11281)
    };
    // Split: the first group's k1 is constant, and its three analyses are
    // refused with the two of k2.
    const Way ways[] = {{"whole", "WEIGHT BY w.\n", "a b c d e k1", 1},
                        {"split", "WEIGHT BY w.\nSPLIT FILE BY g.\n", "a b c d e k1", 5},
                        {"user missing", "WEIGHT BY w.\nMISSING VALUES b (5.55).\n", "a b c d e k1", 1},
                        {"unweighted", "", "a b c d e k1", 1},
                        {"late missing", "WEIGHT BY w.\n", "f h k1", 1}};
    const char* missing[3] = {"LISTWISE", "PAIRWISE", "MEANSUB"};
    int runs = 0;
    for (const Way& way : ways) {
        ++runs;
        std::string commands = std::string("GET CSV='t.csv'.\n") + way.before;
        for (int m = 0; m < 3; ++m)
            commands += std::string("FACTOR VARIABLES=") + way.vars + " /MATRIX=OUT(COR='c" + std::to_string(runs) +
                        missing[m] + ".csv') /MISSING=" + missing[m] +
                        " /PRINT=UNIVARIATE CORRELATION INITIAL EXTRACTION.\n";
        commands += "FACTOR VARIABLES=a b c k2 /PRINT=UNIVARIATE CORRELATION.\n";
        std::string listing[2], matrices[2];
        for (int t = 0; t < 2; ++t) {
            quavtest::Options options;
            options.args = {"--threads", t == 0 ? "1" : "8"};
            const auto r = run(commands, options);
            ASSERT_EQ(r.status, 0) << way.name << "\n" << r.listing;
            listing[t] = r.listing;
            for (const char* m : missing) matrices[t] += read("c" + std::to_string(runs) + m + ".csv");
        }
        // Each analysis ran or was refused as it should, and the matrices
        // hold numbers.
        EXPECT_EQ(count_of(listing[0], "Correlation matrix written to the "), 3) << way.name << listing[0];
        EXPECT_EQ(count_of(listing[0], ">Warning 11281"), way.refused) << way.name << listing[0];
        const int nvars = static_cast<int>(quavtest::words(way.vars).size());
        EXPECT_EQ(count_of(matrices[0], "CORR,"), 3 * nvars) << way.name << matrices[0];
        EXPECT_EQ(listing[1], listing[0]) << way.name;
        EXPECT_EQ(matrices[1], matrices[0]) << way.name;
    }
}

}  // namespace
