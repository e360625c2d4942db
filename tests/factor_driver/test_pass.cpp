// The FACTOR data pass against a direct two-pass computation of the weighted
// means, standard deviations and correlations, under listwise deletion,
// pairwise deletion and mean substitution, with unequal weights, weights of
// zero or less, user-missing values and split groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "factor/driver.h"
#include "factor/data.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/workspace.h"

namespace {

constexpr double NA = std::numeric_limits<double>::quiet_NaN();
using Rows = std::vector<std::vector<double>>;

// What the pass leaves for one split group.
struct Result {
    std::vector<double> mean, sd, cases, r, pairs;  // r: n x n by column; pairs packed
    double ncases = 0, sumwt = 0;
};

// Reference statistics computed the plain way: means first, then deviations.
struct Reference {
    std::vector<double> mean, sd;
    std::vector<double> r;  // n x n by column, 99 when undefined
    double ncases = 0;
};

bool valid(double x) { return !std::isnan(x); }

// Weighted mean, sum of squared deviations and cross-product over the rows
// where the listed columns are all valid and the weight is positive.
void moments(const Rows& x, const std::vector<double>& w, int a, int b, double& W, double& ma,
             double& mb, double& saa, double& sbb, double& sab) {
    W = ma = mb = saa = sbb = sab = 0;
    for (size_t c = 0; c < x.size(); ++c)
        if (w[c] > 0 && valid(x[c][a]) && valid(x[c][b])) {
            W += w[c];
            ma += w[c] * x[c][a];
            mb += w[c] * x[c][b];
        }
    if (W > 0) { ma /= W; mb /= W; }
    for (size_t c = 0; c < x.size(); ++c)
        if (w[c] > 0 && valid(x[c][a]) && valid(x[c][b])) {
            const double da = x[c][a] - ma, db = x[c][b] - mb;
            saa += w[c] * da * da;
            sbb += w[c] * db * db;
            sab += w[c] * da * db;
        }
}

double corr(double saa, double sbb, double sab) {
    return (saa > 0 && sbb > 0) ? sab / std::sqrt(saa * sbb) : 99.0;
}

Reference listwise(Rows x, const std::vector<double>& w) {
    const int n = static_cast<int>(x[0].size());
    for (auto& row : x) {
        bool complete = true;
        for (double v : row) complete = complete && valid(v);
        if (!complete) for (double& v : row) v = NA;
    }
    Reference ref;
    ref.r.assign(n * n, 1.0);
    for (int i = 0; i < n; ++i) {
        double W, m, m2, s, s2, s12;
        moments(x, w, i, i, W, m, m2, s, s2, s12);
        ref.mean.push_back(m);
        ref.sd.push_back(W > 1 ? std::sqrt(s / (W - 1)) : CMNGLB.GLBSYSMS);
        ref.ncases = W;
        for (int j = 0; j < i; ++j) {
            double Wp, ma, mb, saa, sbb, sab;
            moments(x, w, i, j, Wp, ma, mb, saa, sbb, sab);
            ref.r[j * n + i] = ref.r[i * n + j] = corr(saa, sbb, sab);
        }
    }
    return ref;
}

Reference pairwise(const Rows& x, const std::vector<double>& w) {
    const int n = static_cast<int>(x[0].size());
    Reference ref;
    ref.r.assign(n * n, 1.0);
    ref.ncases = 1e300;
    for (int i = 0; i < n; ++i) {
        double W, m, m2, s, s2, s12;
        moments(x, w, i, i, W, m, m2, s, s2, s12);
        ref.mean.push_back(m);
        ref.sd.push_back(W > 1 ? std::sqrt(s / (W - 1)) : CMNGLB.GLBSYSMS);
        for (int j = 0; j < i; ++j) {
            double Wp, ma, mb, saa, sbb, sab;
            moments(x, w, i, j, Wp, ma, mb, saa, sbb, sab);
            ref.r[j * n + i] = ref.r[i * n + j] = corr(saa, sbb, sab);
            ref.ncases = std::min(ref.ncases, Wp);
        }
    }
    return ref;
}

// Mean substitution: each missing value replaced by its variable's mean, the
// standard deviation taken over the total weight of the cases.
Reference meansub(Rows x, const std::vector<double>& w) {
    const int n = static_cast<int>(x[0].size());
    Reference ref = pairwise(x, w);
    double total = 0;
    for (size_t c = 0; c < x.size(); ++c) if (w[c] > 0) total += w[c];
    for (auto& row : x)
        for (int i = 0; i < n; ++i) if (!valid(row[i])) row[i] = ref.mean[i];
    for (int i = 0; i < n; ++i) {
        double W, m, m2, s, s2, s12;
        moments(x, w, i, i, W, m, m2, s, s2, s12);
        ref.sd[i] = std::sqrt(s / (total - 1));
        for (int j = 0; j < i; ++j) {
            double Wp, ma, mb, saa, sbb, sab;
            moments(x, w, i, j, Wp, ma, mb, saa, sbb, sab);
            ref.r[j * n + i] = ref.r[i * n + j] = corr(saa, sbb, sab);
        }
    }
    return ref;
}

class FactorPass : public ::testing::Test {
protected:
    Workspace ws{64ull << 20};
    std::ostringstream listing;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        ws.set_checked(true);
        quav::listing_set_output(&listing);
    }
    void TearDown() override {
        quav::listing_set_output(nullptr);
        quav::reset_active_file();
    }

    // Installs the rows (columns V1..Vn, then the weight W when given and
    // the split variable G when given) as the active file.
    void install(const Rows& x, const std::vector<double>* weights = nullptr,
                 const std::vector<double>* groups = nullptr, double user_missing = NA) {
        quav::DataTable t;
        const int n = static_cast<int>(x[0].size());
        t.ncases = static_cast<std::int64_t>(x.size());
        for (int i = 0; i < n; ++i) {
            quav::Variable v;
            v.name = "V" + std::to_string(i + 1);
            if (valid(user_missing)) {
                v.miss_code = 1;
                v.miss[0] = user_missing;
            }
            t.dict.append(v);
            std::vector<double> col;
            for (const auto& row : x) col.push_back(valid(row[i]) ? row[i] : CMNGLB.GLBSYSMS);
            t.columns.push_back(col);
        }
        if (weights) {
            quav::Variable v;
            v.name = "W";
            t.dict.append(v);
            t.columns.push_back(*weights);
            t.dict.weight_name = "W";
        }
        if (groups) {
            quav::Variable v;
            v.name = "G";
            const std::int32_t pos = t.dict.append(v);
            t.columns.push_back(*groups);
            quav::install_active_file(t);
            ASSERT_EQ(quav::set_split_variables({pos}), 0);
            return;
        }
        quav::install_active_file(t);
    }

    // Runs the pass over every split group with the given treatment.
    std::vector<Result> run(int n, int missing, bool include = false) {
        quav::begin_command(ws);
        FACINIT();
        FAC.FANVARS = n;
        FAC.FAMAXAN = n;
        FAC.FAMISSNG = missing;
        FAC.FAINCLUD = include;
        std::int32_t list = 0;
        EXPECT_FALSE(QNOMEM(list, 4, n, 4, ws));
        for (int i = 1; i <= n; ++i) ws.cell(list + i - 1) = i;
        EXPECT_FALSE(QNOMEM(FAC.FAVARHDR, 4, 3, 4, ws));
        ws.cell(FAC.FAVARHDR) = n;
        ws.cell(FAC.FAVARHDR + 1) = list;
        ws.cell(FAC.FAVARHDR + 2) = 0;
        const std::int32_t counts[14] = {0, n, n, n, n * n, n * n, n * n, 2 * n,
                                         n * (n + 1) / 2, 0, 0, 0, n, n * (n + 1) / 2};
        for (int k = 1; k <= 13; ++k) {
            if (k == 9) continue;
            FAC.FAWSCNT[k] = counts[k];
            FAC.FAWSSIZ[k] = (k == 7 || k == 10 || k == 11) ? 4 : 8;
            EXPECT_FALSE(QNOMEM(FAC.FAWSIDX[k], 4, counts[k], FAC.FAWSSIZ[k], ws));
        }
        OBINIT(ws);
        OBPINI(ws);
        std::vector<Result> out;
        while (!CMNGLB.GLBEOCAS && !CMNGLB.GLBERRFL) {
            FACPASS(ws);
            if (CMNGLB.GLBEOCAS) break;
            Result res;
            auto get = [&](int k, std::vector<double>& v) {
                const double* a = ws.r8c_at(FAC.FAWSIDX[k], counts[k]);
                v.assign(a, a + counts[k]);
            };
            get(1, res.mean);
            get(2, res.sd);
            get(3, res.cases);
            get(4, res.r);
            if (missing == 2) get(13, res.pairs);
            res.ncases = FAC.FANCASES;
            res.sumwt = FAC.FASUMWT;
            out.push_back(res);
        }
        OBPEND(ws);
        for (int k = 1; k <= 13; ++k)
            if (FAC.FAWSIDX[k] != 0) FREMEM(FAC.FAWSIDX[k], 4, FAC.FAWSSIZ[k], counts[k], ws);
        FREMEM(FAC.FAVARHDR, 4, 4, 3, ws);
        FREMEM(list, 4, 4, n, ws);
        EXPECT_FALSE(quav::end_command(ws));
        return out;
    }

    static void expect_matches(const Result& got, const Reference& want, int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(got.mean[i], want.mean[i], 1e-10) << "mean " << i + 1;
            if (want.sd[i] == CMNGLB.GLBSYSMS)
                EXPECT_EQ(got.sd[i], CMNGLB.GLBSYSMS) << "sd " << i + 1;
            else
                EXPECT_NEAR(got.sd[i], want.sd[i], 1e-10) << "sd " << i + 1;
        }
        for (int k = 0; k < n * n; ++k) EXPECT_NEAR(got.r[k], want.r[k], 1e-12) << "r at " << k;
        EXPECT_NEAR(got.ncases, want.ncases, 1e-12);
    }
};

// Seven cases of three variables with unequal weights; the last two weights
// are zero and negative, which the host delivers as 0.0.
const Rows kData = {{3.1, 10.0, -2.0}, {4.7, 12.5, -1.0}, {2.2, 9.0, 0.5},  {5.9, 15.0, -3.5},
                    {4.4, 11.0, 1.0},  {3.3, 13.5, -0.5}, {6.1, 16.0, 2.0}, {1.0, 1.0, 1.0},
                    {9.0, -5.0, 7.0}};
const std::vector<double> kWeights = {1.0, 2.0, 0.5, 3.0, 1.5, 2.5, 0.75, 0.0, -1.0};

TEST_F(FactorPass, ListwiseWeightedMatchesTwoPass) {
    install(kData, &kWeights);
    const auto res = run(3, 1);
    ASSERT_EQ(res.size(), 1u);
    const Reference want = listwise(kData, kWeights);
    expect_matches(res[0], want, 3);
    EXPECT_NEAR(res[0].sumwt, 11.25, 1e-12);
    EXPECT_NEAR(want.ncases, 11.25, 1e-12);
    for (double c : res[0].cases) EXPECT_NEAR(c, 11.25, 1e-12);
}

TEST_F(FactorPass, ListwiseDropsIncompleteCasesButCountsTheirWeight) {
    Rows x = kData;
    x[1][2] = NA;  // weight 2.0 leaves the correlations but not FASUMWT
    install(x, &kWeights);
    const auto res = run(3, 1);
    ASSERT_EQ(res.size(), 1u);
    expect_matches(res[0], listwise(x, kWeights), 3);
    EXPECT_NEAR(res[0].ncases, 9.25, 1e-12);
    EXPECT_NEAR(res[0].sumwt, 11.25, 1e-12);
}

// Enough cases for several blocks of the listwise pass (and a partial one),
// on means far from 0, so that merging blocks must keep the deviations;
// some cases incomplete or without weight.
TEST_F(FactorPass, ListwiseOverManyBlocksMatchesTwoPass) {
    Rows x;
    std::vector<double> w;
    std::uint64_t state = 12345;
    auto uniform = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int c = 0; c < 1300; ++c) {
        const double f = uniform() - 0.5;
        x.push_back({1e3 + f + 0.3 * uniform(), 1e3 - 2 * f + uniform(), 50 * uniform(), f * f});
        w.push_back(c % 7 == 0 ? 2.5 : (c % 11 == 0 ? 0.0 : 1.0));
    }
    x[17][2] = NA;
    x[700][0] = NA;
    install(x, &w);
    const auto res = run(4, 1);
    ASSERT_EQ(res.size(), 1u);
    expect_matches(res[0], listwise(x, w), 4);
}

// Missing values spread over the variables, so that every pair has its own
// cases.
const Rows kMissing = {{3.1, 10.0, -2.0, 7.0}, {4.7, NA, -1.0, 6.5},  {2.2, 9.0, NA, 8.0},
                       {5.9, 15.0, -3.5, NA},  {NA, 11.0, 1.0, 5.5},  {3.3, 13.5, -0.5, 6.0},
                       {6.1, 16.0, 2.0, 9.5},  {4.0, NA, 0.0, 7.5},   {2.8, 12.0, -1.5, 4.0},
                       {5.0, 14.0, NA, 6.8}};
const std::vector<double> kWeights10 = {1.0, 2.0, 0.5, 3.0, 1.5, 2.5, 0.75, 1.25, 2.0, 0.0};

TEST_F(FactorPass, PairwiseMatchesTwoPassPerPair) {
    install(kMissing, &kWeights10);
    const auto res = run(4, 2);
    ASSERT_EQ(res.size(), 1u);
    const Reference want = pairwise(kMissing, kWeights10);
    expect_matches(res[0], want, 4);
    // Packed pair weights: pair (2, 1), element 2, has cases 1, 3, 4, 6, 7, 9.
    EXPECT_NEAR(res[0].pairs[1], 1.0 + 0.5 + 3.0 + 2.5 + 0.75 + 2.0, 1e-12);
    // Variable 1's own weight leaves out case 5 and the weight-0 case.
    EXPECT_NEAR(res[0].cases[0], 14.5 - 1.5, 1e-12);
}

TEST_F(FactorPass, MeanSubstitutionMatchesFilledData) {
    install(kMissing, &kWeights10);
    const auto res = run(4, 3);
    ASSERT_EQ(res.size(), 1u);
    expect_matches(res[0], meansub(kMissing, kWeights10), 4);
    EXPECT_NEAR(res[0].sumwt, 14.5, 1e-12);
}

TEST_F(FactorPass, ConstantAndSingleValueVariables) {
    // Variable 2 is constant; variable 3 has one valid value.
    const Rows x = {{1.0, 5.0, NA}, {2.0, 5.0, 3.0}, {4.0, 5.0, NA}, {3.0, 5.0, NA}};
    install(x);
    auto res = run(3, 2);
    ASSERT_EQ(res.size(), 1u);
    const Result& r = res[0];
    EXPECT_EQ(r.r[1 * 3 + 0], 99.0);  // (1, 2)
    EXPECT_EQ(r.r[0 * 3 + 1], 99.0);
    EXPECT_EQ(r.r[2 * 3 + 0], 99.0);  // (1, 3): one pair case only
    EXPECT_EQ(r.sd[1], 0.0);
    EXPECT_EQ(r.sd[2], CMNGLB.GLBSYSMS);
    EXPECT_NEAR(r.mean[2], 3.0, 0);
    EXPECT_NEAR(r.ncases, 1.0, 0);
}

// 1/3 is not exact in binary: the updating formulas would leave rounding
// noise in its sum of squares, and "correlations" of that noise.  Under every
// treatment of missing values the constant has standard deviation 0 and no
// correlation.
TEST_F(FactorPass, AConstantWithoutAnExactBinaryValueHasNoCorrelations) {
    Rows x;
    for (int i = 0; i < 3000; ++i)
        x.push_back({static_cast<double>(i % 7), 1.0 / 3.0, static_cast<double>((i * i) % 11)});
    x[5][0] = NA;
    std::vector<double> w(x.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = 0.5 + static_cast<double>(i % 3);
    install(x, &w);
    for (int missing : {1, 2, 3}) {
        SCOPED_TRACE(missing);
        const auto res = run(3, missing);
        ASSERT_EQ(res.size(), 1u);
        const Result& r = res[0];
        EXPECT_EQ(r.sd[1], 0.0);
        EXPECT_NEAR(r.mean[1], 1.0 / 3.0, 1e-15);
        for (int other : {0, 2}) {
            EXPECT_EQ(r.r[other * 3 + 1], 99.0) << other;
            EXPECT_EQ(r.r[1 * 3 + other], 99.0) << other;
        }
        EXPECT_LT(std::fabs(r.r[2 * 3 + 0]), 1.0);  // the others keep theirs
    }
}

TEST_F(FactorPass, UserMissingValuesCountWithInclude) {
    Rows x = kData;
    x.resize(7);
    x[2][1] = -9.0;  // user-missing in every variable
    const std::vector<double> w(7, 1.0);
    install(x, &w, nullptr, -9.0);
    const auto excluded = run(3, 1, false);
    const auto included = run(3, 1, true);
    ASSERT_EQ(excluded.size(), 1u);
    ASSERT_EQ(included.size(), 1u);
    EXPECT_NEAR(excluded[0].ncases, 6.0, 0);
    EXPECT_NEAR(included[0].ncases, 7.0, 0);
    Rows dropped = x;
    dropped[2] = {NA, NA, NA};
    expect_matches(excluded[0], listwise(dropped, w), 3);
    expect_matches(included[0], listwise(x, w), 3);
}

TEST_F(FactorPass, OneResultPerSplitGroup) {
    const std::vector<double> groups = {1, 1, 1, 1, 2, 2, 2, 2, 2};
    install(kData, &kWeights, &groups);
    const auto res = run(3, 1);
    ASSERT_EQ(res.size(), 2u);
    const Rows g1(kData.begin(), kData.begin() + 4), g2(kData.begin() + 4, kData.end());
    const std::vector<double> w1(kWeights.begin(), kWeights.begin() + 4),
        w2(kWeights.begin() + 4, kWeights.end());
    expect_matches(res[0], listwise(g1, w1), 3);
    expect_matches(res[1], listwise(g2, w2), 3);
    EXPECT_NEAR(res[0].sumwt, 6.5, 1e-12);
    EXPECT_NEAR(res[1].sumwt, 4.75, 1e-12);
}

// Under pairwise deletion a single pair can lack a correlation while every
// variable has others: here variables 1 and 3 share only cases where 3 is
// constant.
TEST_F(FactorPass, PairwiseCanLeaveOneCorrelationUndefined) {
    const Rows x = {{1.0, 2.0, 5.0}, {2.0, 1.0, 5.0}, {3.0, 4.0, 5.0}, {NA, 3.0, 7.0},
                    {NA, 5.0, 9.0},  {NA, 2.0, 4.0}, {4.0, 3.0, NA}};
    install(x);
    const auto res = run(3, 2);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].r[2 * 3 + 0], 99.0);
    EXPECT_LT(std::fabs(res[0].r[1 * 3 + 0]), 1.0);
    EXPECT_LT(std::fabs(res[0].r[2 * 3 + 1]), 1.0);
    EXPECT_GT(res[0].ncases, 1.0);
}

}  // namespace
