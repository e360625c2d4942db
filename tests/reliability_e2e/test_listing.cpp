// One listing of each computing method compared whole (after the command
// echo): the method line, the scale title, the item list, the descriptives,
// the matrix, the tables and the coefficients at their columns.  The numbers
// in these files are checked against R by test_numbers.cpp.
#include <algorithm>

#include "tests/reliability_e2e/rel_run.h"

namespace {

using namespace rele2e;

void expect_listing(const std::string& command, const std::string& golden) {
    const Listing r = run("GET CSV='attitude.csv'.\n" + command);
    // Messages are compared by number elsewhere: their detail text is the
    // host's.
    auto not_messages = [](const std::vector<std::string>& lines, std::size_t from) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].empty() || lines[i][0] != '>') out.push_back(lines[i]);
        return out;
    };
    const auto want = not_messages(quavtest::split_lines(quavtest::read_text(kDir + golden)), 0);
    ASSERT_GE(r.lines.size(), 2u);
    const std::vector<std::string> got = not_messages(r.lines, 2);
    ASSERT_EQ(got.size(), want.size()) << r.listing;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << golden << " line " << i + 3;
}

TEST(ReliabilityListing, SpaceSaverWithSplitHalfAndAnalysisOfVariance) {
    expect_listing("RELIABILITY /VARIABLES=rating TO advance /MODEL=SPLIT /STATISTICS=DESCRIPTIVES SCALE ANOVA TUKEY"
                   " /SUMMARY=TOTAL /FORMAT=LABELS.\n",
                   "golden_method1.txt");
}

TEST(ReliabilityListing, CovarianceMatrixWithEverySummary) {
    expect_listing("RELIABILITY /VARIABLES=rating TO advance /SCALE(ALL)=rating TO advance"
                   " /STATISTICS=DESCRIPTIVES SCALE CORR /SUMMARY=TOTAL MEANS VARIANCE COV CORR.\n",
                   "golden_method2.txt");
}

TEST(ReliabilityListing, MatrixPrintInColumnBlocks) {
    // Twelve items at width 132: a block of ten columns, then columns 11 and
    // 12 for rows 11 and 12 only; at width 80, five columns per block.
    std::string csv;
    for (int j = 1; j <= 12; ++j) csv += (j > 1 ? "," : "") + std::string("v") + std::to_string(j);
    csv += "\n";
    for (int c = 1; c <= 6; ++c) {
        for (int j = 1; j <= 12; ++j) csv += (j > 1 ? "," : "") + std::to_string((c * j) % 5 + c);
        csv += "\n";
    }
    const std::string cmd = "GET CSV='m.csv'.\nRELIABILITY /VARIABLES=v1 TO v12 /STATISTICS=COV.\n";
    for (int width : {132, 80}) {
        const Listing r = run((width == 80 ? "SET WIDTH=80.\n" : "") + cmd, {}, {{"m.csv", csv}});
        const int per = width == 132 ? 10 : 5;
        int at = find_line(r, "Covariance Matrix");
        ASSERT_GE(at, 0) << r.listing;
        for (int j0 = 1; j0 <= 12; j0 += per) {
            const int j1 = std::min(j0 + per - 1, 12);
            at = find_line(r, "                V" + std::to_string(j0), at);
            ASSERT_GE(at, 0) << j0 << r.listing;
            const auto names = words(r.lines[at]);
            EXPECT_EQ(names.size(), static_cast<std::size_t>(j1 - j0 + 1)) << r.lines[at];
            EXPECT_EQ(names.back(), "V" + std::to_string(j1));
            // Rows j0 .. 12, row r holding min(r, j1) - j0 + 1 values.
            for (int rr = j0; rr <= 12; ++rr) {
                const auto v = row(r, "V" + std::to_string(rr), at + 1);
                EXPECT_EQ(v.size(), static_cast<std::size_t>(std::min(rr, j1) - j0 + 1)) << rr;
            }
        }
    }
}

}  // namespace
