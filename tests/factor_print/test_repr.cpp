// The reproduced correlation matrix: L L' and the residuals checked by hand,
// the square table, the count line and the column limits at the widths.
#include <cmath>
#include <string>
#include <vector>

#include "factor/print.h"
#include "print_fixture.h"

using fptest::cols;
using fptest::in;
using fptest::names;
using fptest::inout;

namespace {

class Repr : public fptest::PrintTest {};

const std::string kFoot1 = "The lower left triangle contains the reproduced correlation matrix;  the";
const std::string kFoot2 = "diagonal, reproduced communalities; and the upper right triangle residuals";
const std::string kFoot3 = "between the observed correlations and the reproduced correlations.";

TEST_F(Repr, ReproducedResidualsAndTable) {
    // Loadings: V1 (.8, .3), V2 (.7, -.2), V3 (.1, .9).  By hand:
    // L L' = [.73 .50 .35; .50 .53 -.11; .35 -.11 .82].
    const double L[] = {.8, .7, .1, .3, -.2, .9};
    const double R[] = {1, .60, 1, .35, -.20, 1};
    std::vector<double> W(9, -7.0);
    const std::string nm = names({"V1", "V2", "V3"});
    FACREPR(nm.data(), inout(W), in(L), in(R), 3, 2);
    auto w = [&](int r, int c) { return W[(r - 1) + (c - 1) * 3]; };
    // On and above the diagonal: reproduced; below: observed - reproduced.
    EXPECT_NEAR(w(1, 1), .73, 1e-15);
    EXPECT_NEAR(w(2, 2), .53, 1e-15);
    EXPECT_NEAR(w(3, 3), .82, 1e-15);
    EXPECT_NEAR(w(1, 2), .50, 1e-15);
    EXPECT_NEAR(w(1, 3), .35, 1e-15);
    EXPECT_NEAR(w(2, 3), -.11, 1e-15);
    EXPECT_NEAR(w(2, 1), .10, 1e-15);
    EXPECT_NEAR(w(3, 1), .00, 1e-15);
    EXPECT_NEAR(w(3, 2), -.09, 1e-15);

    const std::vector<std::string> want = {
        "", "", "Reproduced Correlation Matrix:", "",
        "", cols({{20, "V1"}, {33, "V2"}, {46, "V3"}}), "",
        cols({{1, "V1"}, {16, ".73000*"}, {29, ".10000"}, {42, ".00000"}}),
        cols({{1, "V2"}, {16, ".50000"}, {29, ".53000*"}, {41, "-.09000"}}),
        cols({{1, "V3"}, {16, ".35000"}, {28, "-.11000"}, {42, ".82000*"}}),
        "",
        "", kFoot1, kFoot2, kFoot3,
        "", "There are    2 (66.0%) residuals (above diagonal) with absolute values > 0.05."};
    EXPECT_EQ(lines(), want);
}

TEST_F(Repr, CountLineBoundariesAndPercentages) {
    struct Case { std::vector<double> R; int p; std::string count_line; };
    // Zero loadings: the residuals are the observed correlations.
    const std::vector<Case> cases = {
        // 0.05 exactly is not counted, 0.0500001 is: 1 of 3, 33 percent.
        {{1, 0.05, 1, 0.0500001, -0.05, 1}, 3, "There are    1 (33.0%)"},
        // 1 of 6: 100 / 6 truncated to 16.
        {{1, .3, 1, 0, 0, 1, 0, 0, 0, 1}, 4, "There are    1 (16.0%)"},
        // Every residual: 100 percent.
        {{1, .3, 1, -.3, .3, 1}, 3, "There are    3 ( 100%)"},
        // One variable: no pairs.
        {{1}, 1, "There are    0 (  .0%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        clear();
        std::vector<double> L(static_cast<size_t>(c.p), 0.0);
        std::vector<double> W(static_cast<size_t>(c.p * c.p));
        std::string nm;
        for (int i = 1; i <= c.p; ++i) nm += names({("X" + std::to_string(i)).c_str()});
        FACREPR(nm.data(), inout(W), in(L), in(c.R), c.p, 1);
        EXPECT_EQ(lines().back(), c.count_line + " residuals (above diagonal) with absolute values > 0.05.");
    }
}

TEST_F(Repr, HeywoodCommunalityShowsAsOne) {
    const double L[] = {1.0954451150103321, 0.5};  // 1.0954^2 = 1.2
    const double R[] = {1, .6, 1};
    std::vector<double> W(4);
    const std::string nm = names({"H", "K"});
    FACREPR(nm.data(), inout(W), in(L), in(R), 2, 1);
    EXPECT_EQ(W[0], 1.0);
    EXPECT_NEAR(W[3], .25, 1e-15);
    EXPECT_EQ(lines()[7], cols({{1, "H"}, {15, "1.00000*"}, {29, ".05228"}}));
}

TEST_F(Repr, DiagonalMarkFitsAtEveryWidth) {
    // (width - 8) is a multiple of 13 at 73 and 255: a block of
    // (width - 8) / 13 columns would put the last diagonal's "*" past the line.
    for (int width : {72, 73, 132, 255}) {
        SCOPED_TRACE(width);
        clear();
        FAC.FAWIDTH = width;
        const int p = 20;
        std::vector<double> L(p, 0.5), W(p * p), R(p * (p + 1) / 2, 0.25);
        std::string nm;
        for (int i = 1; i <= p; ++i) nm += names({("Z" + std::to_string(i)).c_str()});
        FACREPR(nm.data(), inout(W), in(L), in(R), p, 1);
        // The table keeps to the width (the fixed footnote is 75 characters).
        for (const auto& l : lines()) {
            if (l == kFoot2) continue;
            EXPECT_LE(static_cast<int>(l.size()), width);
        }
        int marks = 0;
        for (const auto& l : lines())
            for (char ch : l) marks += ch == '*';
        EXPECT_EQ(marks, p);  // every diagonal value carries its mark
    }
}

}  // namespace

namespace {

TEST_F(Repr, PageBreaksRepeatTitleAndHeader) {
    CMNGLB.GLBPGLEN = 24;
    quav::listing_reset();
    FAC.FAWIDTH = 72;
    const int p = 30;
    std::vector<double> L(p, 0.5), W(p * p), R(p * (p + 1) / 2, 0.25);
    std::string nm;
    for (int i = 1; i <= p; ++i) nm += names({("Q" + std::to_string(i)).c_str()});
    FACTITLE();
    FACREPR(nm.data(), inout(W), in(L), in(R), p, 1);
    // Per page: at most 24 lines, the title first, and no row before a header.
    std::vector<std::vector<std::string>> pages(1);
    for (const auto& l : lines()) {
        if (l == "\f")
            pages.emplace_back();
        else
            pages.back().push_back(l);
    }
    ASSERT_GE(pages.size(), 3u);
    int rows = 0;
    for (const auto& pg : pages) {
        EXPECT_LE(pg.size(), 24u);
        ASSERT_GE(pg.size(), 2u);
        EXPECT_NE(pg[1].find("F A C T O R"), std::string::npos);
        bool header_seen = false;
        for (const auto& l : pg) {
            if (!l.empty() && l[0] == ' ' && l.find('Q') != std::string::npos) header_seen = true;
            if (!l.empty() && l[0] == 'Q') {
                EXPECT_TRUE(header_seen) << l;
                ++rows;
            }
        }
    }
    EXPECT_EQ(rows, p * 8);  // 8 blocks of 4 columns, every block all rows
}

}  // namespace
