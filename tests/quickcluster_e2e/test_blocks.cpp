// The classification a block of cases at a time (complete cases and
// centres, no case needing its cluster at once) against the same data
// classified case by case (PRINT ANOVA takes that path in every pass, SAVE
// CLUSTER in the final pass): the same centre file to the last character and
// the same case counts.  Integer values over a small range put many cases at
// equal distances from two centres; the groups end inside a block, and
// weights of 0 and 2 leave cases out or count them twice.  A second file of
// 3,000 cases with missing values spans runs of the case reader and has
// groups ending inside a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

class Blocks : public quavtest::FolderTest {
protected:
    // n cases of g, x, y, z, w; group 1 the first `split` of them; one in
    // `gap` (0: none) without a value of x, y or z in turn.
    void write_cases(const char* name, int n, int split, int gap) {
        std::string csv = "g,x,y,z,w\n";
        std::uint32_t s = 12345;
        auto next = [&s](std::uint32_t m) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % m;
        };
        for (int i = 0; i < n; ++i) {
            const int g = i < split ? 1 : 2;
            const std::uint32_t w = next(10) == 0 ? 0 : next(4) == 0 ? 2 : 1;
            // z, y, x drawn in that order (the file the test has always used).
            std::string v[3];
            v[2] = std::to_string(next(3));
            v[1] = std::to_string(next(4));
            v[0] = std::to_string(next(4));
            if (gap != 0 && i % gap == 0) v[(i / gap) % 3].clear();
            csv += std::to_string(g) + "," + v[0] + "," + v[1] + "," + v[2] + "," + std::to_string(w) + "\n";
        }
        write(name, csv);
    }
    void SetUp() override { write_cases("d.csv", 1500, 700, 0); }
};

struct Way {
    const char* name;
    const char* extra;  // subcommands that choose the case-by-case path
};

TEST_F(Blocks, SameCentresAsCaseByCase) {
    const Way ways[] = {{"blocked", ""}, {"anova", " /PRINT ANOVA"}, {"save", " /SAVE CLUSTER"}};
    for (const char* data : {"d.csv", "m.csv"}) {
        // The second file is written when its turn comes.
        if (data[0] == 'm') write_cases("m.csv", 3000, 1300, 7);
        for (const char* split : {"", "SPLIT FILE BY g.\n"}) {
            std::string first_file, first_counts;
            for (const Way& way : ways) {
                const std::string out = std::string(way.name) + ".csv";
                auto r = run(std::string("GET CSV='") + data + "'.\nWEIGHT BY w.\n" + split +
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
                EXPECT_EQ(read(out), first_file) << way.name << " " << data << " " << split;
                EXPECT_EQ(counts, first_counts) << way.name << " " << data << " " << split;
            }
        }
    }
}

}  // namespace
