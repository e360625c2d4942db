// The coefficient table rows 2SLS and WLS share (host/regression_shared.h),
// line by line: the columns of Variables in the Equation and not in it, the
// constant's row, the headings with their " (Cont.)", and the threshold
// each procedure passes for B, SE B and Beta.  Sig T values from R's pt,
// computed once: 2 pt(-2, 10) = .073388, 2 pt(-5, 10) = .000537,
// 2 pt(-0.6 sqrt(8 / 0.64), 8) = .066688.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/encode.h"
#include "host/regression_shared.h"
#include "tests/common/session_fixture.h"

namespace {

class CoefficientRows : public quavtest::SessionFixture {
protected:
    void prepare_test() override { CMNGLB.GLBPGLEN = 1000; }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(listing.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
    static char* line() { return CMNPRL.PRLLINE[2]; }
};

TEST_F(CoefficientRows, InTheEquationWithEachProceduresThreshold) {
    const double tsls = 0.0001, wls = rounds_to_zero_below(6);
    struct Case {
        double b, threshold;
        std::string b_field;  // columns 9..23
    } cases[] = {
        {0.5, tsls, sp(8) + ".500000"},
        {0.5, wls, sp(8) + ".500000"},
        {5e-5, tsls, "5.000000000E-05"},  // below 0.0001: the exponent form
        {5e-5, wls, sp(8) + ".000050"},
        {4e-7, wls, "4.000000000E-07"},  // would round to zero: the exponent form
    };
    for (const Case& c : cases) {
        listing.str("");
        quav::print_coefficient_row(line(), "X1      ", c.b, 0.25, 0.3, 10.0, c.threshold);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_EQ(lines()[0].substr(0, 23), "X1      " + c.b_field) << c.b;
    }
    // The whole line: T = 2 on 10 degrees of freedom.
    listing.str("");
    quav::print_coefficient_row(line(), "X1      ", 0.5, 0.25, 0.3, 10.0, tsls);
    EXPECT_EQ(lines(), (std::vector<std::string>{"X1      " + sp(8) + ".500000 " + sp(4) + ".250000 " + sp(3) +
                                                 ".300000 " + sp(4) + "2.000  .0734"}));
}

TEST_F(CoefficientRows, NoStandardErrorLeavesTAndSigTMissing) {
    // SE B below the threshold shows in the exponent form; T and Sig T are the
    // missing value's dot in the decimal point's column.
    quav::print_coefficient_row(line(), "X1      ", 0.5, 1e-9, 0.3, 10.0, 0.0001);
    EXPECT_EQ(lines(), (std::vector<std::string>{"X1      " + sp(8) + ".500000 1.00000E-09 " + sp(3) + ".300000" +
                                                 sp(6) + "." + sp(5) + "."}));
}

TEST_F(CoefficientRows, ConstantRowWidensForALargeConstant) {
    quav::print_constant_row(line(), 2.5, 0.5, 10.0);
    quav::print_constant_row(line(), 2e6, 0.5, 10.0);
    // T = 4000000 does not fit three decimals: one is left.
    const std::string se = " " + sp(4) + ".500000" + sp(12);
    EXPECT_EQ(lines(), (std::vector<std::string>{"(Constant)" + sp(5) + "2.500000" + se + sp(4) + "5.000  .0005",
                                                 "(Const)" + sp(2) + "2000000.000000" + se + "4000000.0  .0000"}));
}

TEST_F(CoefficientRows, NotInTheEquation) {
    // M = [1 .6; .6 1], nothing entered, 10 cases with a constant: Beta In
    // and Partial .6, Min Toler 1, T = .6 sqrt(8 / .64) = 2.121.
    const double M[4] = {1.0, 0.6, 0.6, 1.0};
    const std::int32_t flags[2] = {0, 0};
    quav::print_not_in_equation_row(line(), "X2      ", 2, quav::View<const double>(M, 4, true), 0,
                                    quav::View<const std::int32_t>(flags, 2, true), 10.0, 1, 2);
    EXPECT_EQ(lines(), (std::vector<std::string>{"X2      " + sp(5) + ".600000  .600000   1.000000" + sp(5) +
                                                 "2.121  .0667"}));
    // A matrix or flags shorter than m x m and m: a host diagnostic, no row.
    const quav::DiagMode mode = quav::diag_mode();
    quav::set_diag_mode(quav::DiagMode::Record);
    quav::clear_recorded_diags();
    quav::print_not_in_equation_row(line(), "X2      ", 2, quav::View<const double>(M, 3, true), 0,
                                    quav::View<const std::int32_t>(flags, 2, true), 10.0, 1, 2);
    quav::print_not_in_equation_row(line(), "X2      ", 2, quav::View<const double>(M, 4, true), 0,
                                    quav::View<const std::int32_t>(flags, 1, true), 10.0, 1, 2);
    EXPECT_EQ(quav::recorded_diags().size(), 2u);
    quav::clear_recorded_diags();
    quav::set_diag_mode(mode);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(CoefficientRows, HeadingsAndTheirContinuation) {
    quav::print_in_equation_heads(CMNPRL.PRLLINE[3], CMNPRL.PRLLINE[4], false);
    quav::print_in_equation_heads(line(), line(), true);
    quav::print_not_in_equation_heads(CMNPRL.PRLLINE[3], CMNPRL.PRLLINE[4], true);
    const std::string in = std::string(18, '-') + " Variables in the Equation " + std::string(18, '-');
    const std::string in_head = "Variable" + sp(14) + "B" + sp(8) + "SE B" + sp(7) + "Beta" + sp(9) + "T" + sp(2) + "Sig T";
    const std::string out = std::string(13, '-') + " Variables not in the Equation " + std::string(5, '-') + " (Cont.)";
    const std::string out_head =
        "Variable" + sp(5) + "Beta In" + sp(2) + "Partial" + sp(2) + "Min Toler" + sp(9) + "T" + sp(2) + "Sig T";
    EXPECT_EQ(lines(), (std::vector<std::string>{"", in, in_head, "", in.substr(0, 55) + " (Cont.)", in_head, "", out,
                                                 out_head}));
}

}  // namespace
