// The dendrogram of five points on a line, worked out by hand and compared
// whole: the corners of each join, the continued corner where a cluster's
// line goes on, the vertical line between the rows of a join and the cross
// where the joined cluster's line leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

using quavtest::find_line;

class Dendrogram : public quavtest::FolderTest {};

// x = 0, 1, 4.5, 10.5, 12.6 with Euclidean distances and single linkage:
// stage 1 joins 1 and 2 at 1, stage 2 joins 4 and 5 at 2.1, stage 3 joins
// {1,2} and 3 at 3.5 (the distance from 2 to 3), stage 4 joins {1,2,3} and
// {4,5} at 6 (from 3 to 4).  The axis runs from 1 to 6 in 25 steps of 0.2,
// so the stages stand at positions 1, 6 (2.0 < 2.1 <= 2.2), 13 (3.4 < 3.5
// <= 3.6) and 25.  Each position is a 2-character cell: a line is "--", the
// end of the upper row of a join "-.", of the lower row "-'", a row crossed
// by a join's vertical line " |"; a cell whose row goes on to the right
// turns its corner or vertical into "+".
//
// Rows in the order of the traversal: 1, 2 (stage 1), 3 (stage 3), 4, 5
// (stage 2).  Stage 3 joins rows 1 and 3 at cell 13 with row 2 between;
// the joined cluster goes on from row 2, which stage 4 joins to row 4 (the
// cluster {4,5}) at cell 25 with row 3 between.
TEST_F(Dendrogram, FivePointsOnALine) {
    write("five.csv", "x\n0\n1\n4.5\n10.5\n12.6\n");
    const auto r = run("GET CSV='five.csv'.\n"
                       "CLUSTER x /MEASURE=EUCLID /METHOD=SINGLE /PRINT=SCHEDULE /PLOT=DENDROGRAM.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const int s = find_line(r, " Agglomeration Schedule using Single Linkage");
    ASSERT_GE(s, 0) << r.listing;
    const std::vector<std::string> schedule = {
        "      1            1          2      1.000000            0           0         3",
        "      2            4          5      2.100000            0           0         4",
        "      3            1          3      3.500000            1           0         4",
        "      4            1          4      6.000000            3           2         0",
    };
    const int first = find_line(r, schedule[0], s);
    ASSERT_GT(first, s) << r.listing;
    for (std::size_t i = 1; i < schedule.size(); ++i) EXPECT_EQ(r.lines[first + i], schedule[i]);

    const int d = find_line(r, " Dendrogram using Single Linkage");
    ASSERT_GE(d, 0) << r.listing;
    const std::string dashes(23, '-');
    const std::vector<std::string> want = {
        " Dendrogram using Single Linkage",
        "",
        std::string(22, ' ') + "Rescaled Distance Cluster Combine",
        "",
        "   C A S E    0         5        10        15        20        25",
        "  Label  Num  +---------+---------+---------+---------+---------+",
        "",
        "           1   -+" + dashes + ".",
        "           2   -'" + std::string(23, ' ') + "+" + dashes + ".",
        "           3   " + std::string(25, '-') + "'" + std::string(23, ' ') + "|",
        "           4   " + std::string(11, '-') + "+" + std::string(37, '-') + "'",
        "           5   " + std::string(11, '-') + "'",
    };
    ASSERT_GE(r.lines.size(), d + want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.lines[d + i], want[i]) << "line " << i;
    // Nothing but the end of the table follows.
    if (r.lines.size() > d + want.size()) {
        EXPECT_EQ(quavtest::words(r.lines[d + want.size()]).size(), 0u);
    }
}

}  // namespace
