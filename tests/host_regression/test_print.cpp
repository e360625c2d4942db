// The printers of a fitted equation, line by line: the summary, the analysis
// of variance (with its dots when there is nothing to divide by), F with its
// significance, and the lower triangle of a matrix in blocks of columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/regression.h"

namespace {

// Fixture that captures the listing in a string stream, so that a test compares whole printed
// lines, blank ones included. The listing holds a pointer to a member of the fixture, which is why
// TearDown has to take it back.
class RegressionPrint : public ::testing::Test {
protected:
    std::ostringstream out;
    std::int32_t width = 0;
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&out);
        CMNGLB.GLBPGLEN = 1000;
        quav::listing_reset();
        // Read after the session reset, so TearDown restores the starting width even when a test
        // has narrowed the page.
        width = CMNGLB.GLBPGWID;
    }
    void TearDown() override {
        CMNGLB.GLBPGWID = width;
        // Detached while out still exists; a write after the fixture is gone would otherwise reach
        // a dead stream.
        quav::listing_set_output(nullptr);
        quav::reset_blocks_for_session();
        quav::listing_reset();
    }
    // Splits at newlines: an empty line inside the output comes back as "", but a final newline
    // adds no extra element.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
};

// The gaps differ with the label so that each value ends in column 30, for instance 10 + 14 + 6
// for Multiple R. A value below 1 prints without its leading zero.
TEST_F(RegressionPrint, Summary) {
    PUTMLR(0.5, 0.25, 0.2, 1.5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Multiple R" + sp(14) + ".50000", "R Square" + sp(16) + ".25000",
                                                 "Adjusted R Square" + sp(7) + ".20000",
                                                 "Standard Error" + sp(9) + "1.50000"}));
}

// Mean squares are sum over degrees of freedom: 3 / 2 = 1.5 and 4 / 10 = .4.
TEST_F(RegressionPrint, AnalysisOfVariance) {
    const std::string head = sp(26) + "DF" + sp(6) + "Sum of Squares" + sp(5) + "Mean Square";
    PUTSSQ(2, 10.0, 3.0, 4.0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Analysis of Variance:", head,
                                                 "Regression" + sp(17) + "2" + sp(13) + "3.00000" + sp(9) + "1.50000",
                                                 "Residuals" + sp(17) + "10" + sp(13) + "4.00000" + sp(10) + ".40000"}));
    // Empties the capture, so that lines() returns the second table alone.
    out.str("");
    PUTSSQ(0, 0.0, 0.0, 0.0);  // no mean squares: a dot in their place
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Analysis of Variance:", head,
                                                 "Regression" + sp(17) + "0" + sp(14) + ".00000" + sp(10) + ".",
                                                 "Residuals" + sp(18) + "0" + sp(14) + ".00000" + sp(10) + "."}));
}

TEST_F(RegressionPrint, FAndItsSignificance) {
    // F(2, 10) = (3 / 2) / (4 / 10) = 3.75; its upper tail (1 + 2F/10)^-5 = 1.75^-5 = .0609.
    PUTFTS(3.0, 4.0, 2, 10.0, false);
    // The same sums with the last argument true: both figures give way to dots, each in the column
    // of the decimal point it replaces.
    PUTFTS(3.0, 4.0, 2, 10.0, true);
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "F =" + sp(5) + "3.75000" + sp(6) + "Signif F =" + sp(2) + ".0609",
                                                 "", "F =" + sp(6) + "." + sp(11) + "Signif F =" + sp(2) + "."}));
}

TEST_F(RegressionPrint, LowerTriangleInBlocksOfThePageWidth) {
    // The third column therefore moves to a second block, which starts at row CCC because the rows
    // above its diagonal have nothing to print.
    CMNGLB.GLBPGWID = 40;  // (40 - 10) / 12: two columns a block
    // Names are packed eight characters each, blank padded, with no separator.
    const char names[] = "A       BB      CCC     ";
    // By column: A(i, j) at [(j - 1) * 3 + i - 1]; the upper triangle is never read.
    const double a[9] = {1.0, 0.5, -0.25, 99.0, 2.0, 0.125, 99.0, 99.0, 3.0};
    PUTTAB("Title", 5, a, 3, 3, names);
    EXPECT_EQ(lines(), (std::vector<std::string>{"",
                                                 "Title",
                                                 "",
                                                 sp(21) + "A" + sp(10) + "BB",
                                                 "",
                                                 "A" + sp(15) + "1.0000",
                                                 "BB" + sp(15) + ".5000" + sp(6) + "2.0000",
                                                 "CCC" + sp(13) + "-.2500" + sp(7) + ".1250",
                                                 "",
                                                 sp(19) + "CCC",
                                                 "",
                                                 "CCC" + sp(13) + "3.0000"}));
}

}  // namespace
