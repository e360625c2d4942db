// The classification a block of cases at a time (complete cases and
// centres, no case needing its cluster at once) against the same data
// classified case by case (PRINT ANOVA takes that path in every pass, SAVE
// CLUSTER in the final pass): the same centre file to the last character and
// the same case counts.  Integer values over a small range put many cases at
// equal distances from two centres; the groups end inside a block, and
// weights of 0 and 2 leave cases out or count them twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

class Blocks : public quavtest::FolderTest {
protected:
    void SetUp() override {
        std::string csv = "g,x,y,z,w\n";
        std::uint32_t s = 12345;
        auto next = [&s](std::uint32_t m) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % m;
        };
        for (int i = 0; i < 1500; ++i) {
            const int g = i < 700 ? 1 : 2;
            const std::uint32_t w = next(10) == 0 ? 0 : next(4) == 0 ? 2 : 1;
            csv += std::to_string(g) + "," + std::to_string(next(4)) + "," + std::to_string(next(4)) + "," +
                   std::to_string(next(3)) + "," + std::to_string(w) + "\n";
        }
        write("d.csv", csv);
    }
};

struct Way {
    const char* name;
    const char* extra;  // subcommands that choose the case-by-case path
};

TEST_F(Blocks, SameCentresAsCaseByCase) {
    const Way ways[] = {{"blocked", ""}, {"anova", " /PRINT ANOVA"}, {"save", " /SAVE CLUSTER"}};
    for (const char* split : {"", "SPLIT FILE BY g.\n"}) {
        std::string first_file, first_counts;
        for (const Way& way : ways) {
            const std::string out = std::string(way.name) + ".csv";
            auto r = run(std::string("GET CSV='d.csv'.\nWEIGHT BY w.\n") + split +
                         "QUICK CLUSTER x y z /CRITERIA=CLUSTER(4) MXITER(20)" + way.extra + " /OUTFILE='" + out +
                         "'.\n");
            ASSERT_EQ(r.status, 0) << r.listing;
            const int at = find_line(r, "Number of Cases in each Cluster.");
            ASSERT_GE(at, 0) << r.listing;
            std::string counts;
            for (int i = at; i < static_cast<int>(r.lines.size()) && i < at + 12; ++i) counts += r.lines[i] + "\n";
            if (first_file.empty()) {
                first_file = read(out);
                first_counts = counts;
                ASSERT_FALSE(first_file.empty());
                continue;
            }
            EXPECT_EQ(read(out), first_file) << way.name << " " << split;
            EXPECT_EQ(counts, first_counts) << way.name << " " << split;
        }
    }
}

}  // namespace
