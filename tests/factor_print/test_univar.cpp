// The analysis correlation matrix, the correlation significances, KMO and
// Bartlett's test, and the univariate statistics table.  Reference values
// come from reference.R (R's solve, det, pt and pchisq); its output is
// frozen below.
#include <cmath>
#include <string>
#include <vector>

#include "factor/print.h"
#include "host/dictionary.h"
#include "host/workspace.h"
#include "print_fixture.h"

using fptest::cols;
using fptest::in;
using fptest::inout;
using fptest::names;

namespace {

class Univar : public fptest::PrintTest {};

double sysmis() { return CMNGLB.GLBSYSMS; }

// Full n x n matrix by column from a packed lower triangle.
std::vector<double> full_from_packed(const std::vector<double>& p, int n) {
    std::vector<double> f(static_cast<size_t>(n * n));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) f[(i - 1) + (j - 1) * n] = f[(j - 1) + (i - 1) * n] = p[i * (i - 1) / 2 + j - 1];
    return f;
}

// ---------------------------------------------------------------------------
// FACSUBMX

TEST_F(Univar, SubmatrixPicksPositionsAndCountsUndefinedVariables) {
    Workspace ws(1 << 20);
    // VARIABLES list of 4: r(i,j) = i + j / 10 off the diagonal.
    std::vector<double> full(16);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) full[(i - 1) + (j - 1) * 4] = i == j ? 1.0 : (i > j ? i + j / 10.0 : j + i / 10.0) / 10.0;
    const std::int32_t pos[] = {4, 2};
    double packed[3];
    std::int32_t count = -1;
    FACSUBMX(ws, in(full), inout(packed), 2, 4, in(pos), count);
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(packed[0], 1.0);
    EXPECT_DOUBLE_EQ(packed[1], 0.42);
    EXPECT_DOUBLE_EQ(packed[2], 1.0);

    struct Case { std::vector<double> packed; std::vector<std::int32_t> pos; int want; };
    const std::vector<Case> cases = {
        // Variable 2 constant: every correlation of it marked; counted once.
        {{1, 99, 1, .3, 99, 1}, {1, 2, 3}, 1},
        // The same in another order.
        {{1, 99, 1, .3, 99, 1}, {2, 1, 3}, 1},
        // Only the first variable's diagonal marked.
        {{99, .2, 1, .3, .4, 1}, {1, 2, 3}, 1},
        // One marked correlation of the third variable is not all of them.
        {{1, .2, 1, 99, .4, 1}, {1, 2, 3}, 0},
        // Both correlations of the third variable marked.
        {{1, .2, 1, 95, 90, 1}, {1, 2, 3}, 1},
        // 89.95 is below the mark the submatrix counts.
        {{1, 89.95, 1, .3, .4, 1}, {1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        auto f = full_from_packed(c.packed, 3);
        std::vector<double> out(6);
        FACSUBMX(ws, in(f), inout(out), 3, 3, in(c.pos), count);
        EXPECT_EQ(count, c.want);
    }
}

// ---------------------------------------------------------------------------
// FACSIG

TEST_F(Univar, SignificancesAgainstReference) {
    struct Case { double r, n; double want; };
    // One-tailed P(T(n - 2) >= |t|), t = r sqrt((n - 2) / (1 - r^2)), from R's pt.
    const std::vector<Case> cases = {
        {0.6, 50, 2.06010796548883e-06},
        {0.1, 50, 0.244796275880588},
        {-0.3, 12, 0.171719285527344},
        {0.5, 2.5, 0.397756778317356},  // fractional weights
        {1.0, 30, 0.0},                  // a perfect correlation
        {-1.0, 30, 0.0},
        {0.4, 1.5, 0.999},               // fewer than two cases
        {99.0, 30, 0.999},               // not computed
        {0.4, 2.0, 0.999},               // no degrees of freedom left
    };
    FAC.FAMISSNG = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r * 1000 + c.n);
        const double r[] = {1.0, c.r, 1.0};
        const double cases_[] = {c.n, c.n};
        const std::int32_t pos[] = {1, 2};
        double sig[3] = {-1, -1, -1};
        FACSIG(in(r), in(cases_), {}, inout(sig), in(pos), 2);
        EXPECT_EQ(sig[0], sysmis());
        EXPECT_EQ(sig[2], sysmis());
        EXPECT_NEAR(sig[1], c.want, 2e-7 + 1e-6 * c.want);
    }
}

TEST_F(Univar, SignificanceCasesByVariablesListPosition) {
    // Pairwise: the pair's count over the VARIABLES list, whatever the
    // analysis order.
    FAC.FAMISSNG = 2;
    const double pairs[] = {0, 50, 0, 10, 7, 0};  // (2,1) 50, (3,1) 10, (3,2) 7
    const double cases[] = {50, 50, 50};
    const double r[] = {1.0, 0.2, 1.0};
    const std::int32_t pos[] = {3, 1};
    double sig[3];
    FACSIG(in(r), in(cases), in(pairs), inout(sig), in(pos), 2);
    EXPECT_NEAR(sig[1], 0.289792, 1e-6);

    // Mean substitution: the numbers of cases are looked up by the analysis
    // variable's VARIABLES-list position, not by its analysis number.
    FAC.FAMISSNG = 3;
    const double cases2[] = {5, 50, 50};
    const double r2[] = {1.0, 0.6, 1.0};
    const std::int32_t pos2[] = {2, 3};
    FACSIG(in(r2), in(cases2), {}, inout(sig), in(pos2), 2);
    EXPECT_NEAR(sig[1], 2.06010796548883e-06, 1e-11);
}

// ---------------------------------------------------------------------------
// FACKMO

const std::vector<double> kR4 = {1.0, 0.6, 1.0, 0.5, 0.4, 1.0, 0.3, 0.2, 0.1, 1.0};
const std::vector<double> kInv4 = {1.8937969924812, -0.836466165413534, 1.59774436090226, -0.578007518796992,
                                   -0.216165413533835, 1.36748120300752, -0.343045112781955, -0.0469924812030076,
                                   0.0798872180451128, 1.10432330827068};

TEST_F(Univar, KmoAndBartlettAgainstReference) {
    FAC.FADETERM = 0.4256;
    FAC.FANCASES = 50;
    FAC.FAPRINT[FAPR_KMO - 1] = 1;
    FAC.FABARTLT = sysmis();
    std::vector<double> resid(4), aic(10);
    FACKMO(in(kR4), in(kInv4), inout(resid), inout(aic), 4);
    EXPECT_NEAR(FAC.FAKMO, 0.672392198361012, 1e-12);
    EXPECT_NEAR(FAC.FABARTLT, 40.0076251347119, 1e-9);
    const std::vector<double> want_resid = {0.528039702233251, 0.625882352941176, 0.73127147766323, 0.905531914893617};
    const std::vector<double> want_aic = {0.528039702233251, -0.276444314698584, 0.625882352941176, -0.223192039088281,
                                          -0.0989367293309076, 0.73127147766323, -0.164029354310754, -0.0266332916145182,
                                          0.0529004898735103, 0.905531914893617};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(resid[k], want_resid[k], 1e-12);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(aic[k], want_aic[k], 1e-12);
    // Significance 4.54e-07 shows as .00000 with 5 decimals.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "", "Kaiser-Meyer-Olkin Measure of Sampling Adequacy =  .67239",
                           "", "Bartlett Test of Sphericity =  40.00763, Significance =     .00000"}));
}

TEST_F(Univar, BartlettDegreesOfFreedom) {
    // Two variables (df 1) and ten equicorrelated ones (df 45); the inverse
    // of the equicorrelation matrix is (I - rho / (1 + (p - 1) rho) J) / (1 - rho).
    FAC.FAPRINT[FAPR_KMO - 1] = 1;
    {
        FAC.FADETERM = 0.75;
        FAC.FANCASES = 20;
        const double r[] = {1, .5, 1};
        const double inv[] = {4.0 / 3, -2.0 / 3, 4.0 / 3};
        double resid[2], aic[3];
        FACKMO(in(r), in(inv), inout(resid), inout(aic), 2);
        EXPECT_NEAR(FAC.FAKMO, 0.5, 1e-12);
        EXPECT_NEAR(FAC.FABARTLT, 5.03443626790617, 1e-9);
        EXPECT_EQ(lines().back(), "Bartlett Test of Sphericity =   5.03444, Significance =     .02485");
    }
    {
        clear();
        const int p = 10;
        const double rho = 0.3;
        std::vector<double> r, inv;
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j <= i; ++j) {
                r.push_back(i == j ? 1.0 : rho);
                inv.push_back(((i == j ? 1.0 : 0.0) - rho / (1 + (p - 1) * rho)) / (1 - rho));
            }
        FAC.FADETERM = 0.1493083459;
        FAC.FANCASES = 100;
        std::vector<double> resid(p), aic(r.size());
        FACKMO(in(r), in(inv), inout(resid), inout(aic), p);
        EXPECT_NEAR(FAC.FAKMO, 0.920382165605095, 1e-12);
        EXPECT_NEAR(FAC.FABARTLT, 180.348502254883, 1e-7);
        EXPECT_EQ(lines().back(), "Bartlett Test of Sphericity = 180.34850, Significance =     .00000");
    }
}

TEST_F(Univar, KmoEdgeCases) {
    std::vector<double> resid(4), aic(10);
    // PRINT KMO off: computed, nothing printed.
    FAC.FADETERM = 0.4256;
    FAC.FANCASES = 50;
    FACKMO(in(kR4), in(kInv4), inout(resid), inout(aic), 4);
    EXPECT_NEAR(FAC.FAKMO, 0.672392198361012, 1e-12);
    EXPECT_NEAR(FAC.FABARTLT, 40.0076251347119, 1e-9);
    EXPECT_TRUE(lines().empty());

    // One variable: nothing at all.
    FAC.FAKMO = 0.0;
    FAC.FAPRINT[FAPR_KMO - 1] = 1;
    FACKMO(in(kR4), in(kInv4), inout(resid), inout(aic), 1);
    EXPECT_EQ(FAC.FAKMO, 0.0);
    EXPECT_TRUE(lines().empty());

    // A determinant that is not positive: Bartlett not computed, both
    // numbers shown as missing.
    FAC.FADETERM = 0.0;
    FACKMO(in(kR4), in(kInv4), inout(resid), inout(aic), 4);
    EXPECT_EQ(FAC.FABARTLT, sysmis());
    EXPECT_EQ(lines().back(), cols({{1, "Bartlett Test of Sphericity = "}, {34, "."}, {40, ", Significance = "}, {61, "."}}));

    // Correlation matrix read without numbers of cases: message 11372 in
    // place of the Bartlett line.
    clear();
    quav::clear_message_log();
    FAC.FADETERM = 0.4256;
    FAC.FACORSIG = 1;
    FAC.FABARTLT = sysmis();
    FACKMO(in(kR4), in(kInv4), inout(resid), inout(aic), 4);
    EXPECT_EQ(FAC.FABARTLT, sysmis());
    ASSERT_EQ(quav::message_log().size(), 1u);
    EXPECT_EQ(quav::message_log()[0].number, 11372);
    EXPECT_EQ(quav::message_log()[0].severity, 1);
    for (const auto& l : lines()) EXPECT_NE(l.rfind("Bartlett Test", 0), 0u);
    FAC.FACORSIG = 0;

    // Uncorrelated variables: the measure is 0/0 and shows as missing.
    clear();
    const double id[] = {1, 0, 1, 0, 0, 1};
    double res3[3], aic3[6];
    FAC.FADETERM = 1.0;
    FACKMO(in(id), in(id), inout(res3), inout(aic3), 3);
    EXPECT_EQ(FAC.FAKMO, sysmis());
    EXPECT_EQ(FAC.FABARTLT, 0.0);
    EXPECT_EQ(lines()[1], cols({{1, "Kaiser-Meyer-Olkin Measure of Sampling Adequacy = "}, {52, "."}}));

    // A zero diagonal element of the inverse gives a residual variance of 0.
    const double inv0[] = {0.0, 0.5, 2.0};
    const double r2[] = {1, .5, 1};
    double res2[2], aic2[3];
    FACKMO(in(r2), in(inv0), inout(res2), inout(aic2), 2);
    EXPECT_EQ(res2[0], 0.0);
    EXPECT_EQ(res2[1], 0.5);
}

// ---------------------------------------------------------------------------
// FACUNIV

class UnivarTable : public Univar {
protected:
    void SetUp() override {
        Univar::SetUp();
        quav::Dictionary d;
        for (const char* n : {"AGE", "INCOME", "SCORE"}) {
            quav::Variable v;
            v.name = n;
            d.append(v);
        }
        d.positions[0].label_ref = quav::store_variable_label("Age in years");
        d.positions[2].label_ref =
            quav::store_variable_label("A label that is much longer than forty characters in all");
        quav::replace_working_dictionary(d);
        CMNDIC.DICCURID = 1;
    }
};

TEST_F(UnivarTable, ListwiseAndPairwiseLayouts) {
    Workspace ws(1 << 20);
    // The analysis takes VARIABLES-list positions 3 and 1; the list holds
    // dictionary positions 1, 2, 3.
    const std::string nm = names({"SCORE", "AGE"});
    const std::int32_t pos[] = {3, 1};
    const std::int32_t dict[] = {1, 2, 3};
    const double means[] = {41.5, 1000, 7.25};
    const double sds[] = {12.125, 50, sysmis()};
    const double cases[] = {25, 25, 25};

    FAC.FAMISSNG = 1;
    FACUNIV(ws, nm.data(), in(pos), in(dict), 2, in(means), in(sds), in(cases));
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "", cols({{17, "Mean"}, {26, "Std Dev"}, {36, "Label"}}), "",
                           cols({{1, "SCORE"}, {14, "7.25000"}, {27, "."}, {36, "A label that is much longer than forty c"}}),
                           cols({{1, "AGE"}, {13, "41.50000"}, {25, "12.12500"}, {36, "Age in years"}}),
                           "",
                           cols({{1, "Number of Cases  ="}, {25, "25"}}),
                           ""}));
    EXPECT_EQ(lines()[3].size(), 75u);  // 40 label characters from column 36

    clear();
    FAC.FAMISSNG = 2;
    FAC.FAWIDTH = 72;
    const double pc[] = {20.4, 25, 18};
    FACUNIV(ws, nm.data(), in(pos), in(dict), 2, in(means), in(sds), in(pc));
    auto v = lines();
    EXPECT_EQ(v[1], cols({{17, "Mean"}, {26, "Std Dev"}, {36, "Cases"}, {44, "Label"}}));
    // Label width 72 - 44 + 1 = 29.
    EXPECT_EQ(v[3], cols({{1, "SCORE"}, {14, "7.25000"}, {27, "."}, {39, "18"}, {44, "A label that is much longer t"}}));
    EXPECT_EQ(v[4], cols({{1, "AGE"}, {13, "41.50000"}, {25, "12.12500"}, {39, "20"}, {44, "Age in years"}}));
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(v[5], "");
}

}  // namespace
