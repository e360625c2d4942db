// The scoring pass over a split file: each group is scored with its own
// means, standard deviations and coefficients, a SAVE that kept no score in a
// group leaves its variables missing there without shifting the next SAVE's
// variables, cases with missing values follow the missing-value treatment,
// and the pass does nothing, or fails cleanly, when it must.
#include "score_fixture.h"

namespace {

const double kMiss = -1.7976931348623157e308;

// Groups 1 (three cases) and 2 (four cases, one missing X1).
const std::vector<std::vector<double>> kRows = {
    {1, 1, 2, 3}, {1, 2, 1, 4}, {1, 3, 5, 2}, {2, 4, 4, 4}, {2, kMiss, 1, 2}, {2, 6, 2, 1}, {2, 5, 3, 3},
};
const std::vector<double> kMeans1 = {2, 8.0 / 3.0, 3}, kSds1 = {1, 2, 1};
const std::vector<double> kMeans2 = {5, 2.5, 2.5}, kSds2 = {1, 1, 2};
const std::vector<double> kA1 = {0.1, 0.2, 0.3, -0.1, 0.5, 0.0};  // SAVE A, group 1: 2 scores
const std::vector<double> kB1 = {1, 1, 1};                        // SAVE B, group 1
const std::vector<double> kB2 = {0.5, -1, 2};                     // SAVE B, group 2

// sum over i of (x_i - mean_i) / sd_i * w_i, a missing x counting as 0.
double score(const std::vector<double>& row, const std::vector<double>& means, const std::vector<double>& sds,
             const double* w) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        if (row[i + 1] != kMiss) s += (row[i + 1] - means[i]) / sds[i] * w[i];
    return s;
}

class ScoringPass : public ScoreFixture {
protected:
    void SetUp() override { ScoreFixture::SetUp(); }
    void TearDown() override {
        quav::set_split_variables({});
        ScoreFixture::TearDown();
    }

    // Records, variables and the groups' stored results, as after the
    // analyses: SAVE A (two scores in group 1, none in group 2) and SAVE B
    // (one score in each group).
    void prepare(std::int32_t missing) {
        install(kRows);
        quav::set_split_variables({1});
        begin();
        const std::int32_t rot = records({2, 3, 4}, {1, 2, 3});
        const std::int32_t a = save(rot, 1, 2, "A");
        const std::int32_t b = save(rot, 2, 1, "B");
        FAC.FAMISSNG = missing;
        FAC.FANSCORE = 3;
        procedure_arrays();
        largest(1) = 2;
        largest(2) = 1;
        ws.cell(a + 7) = 2;
        ws.cell(b + 7) = 1;
        FRWIND(CMNGLB.GLBSCRFL);
        group(kMeans1, kSds1, {kA1, kB1});
        group(kMeans2, kSds2, {{}, kB2});

        CMNGLB.GLBCVSIZ = FAC.FANSCORE;
        OBINIT(ws);
        FAC.FANSCORE = 0;
        FACSAVE(ws);
        ASSERT_EQ(FAC.FANSCORE, 3);
        FRWIND(CMNGLB.GLBSCRFL);
    }
};

TEST_F(ScoringPass, GroupsAreScoredByTheirOwnCoefficients) {
    for (std::int32_t missing : {1, 3}) {
        prepare(missing);
        FACSCPAS(ws, 2, 9);
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(finish());
        ASSERT_EQ(working_names(), (std::vector<std::string>{"G", "X1", "X2", "X3", "A1", "A2", "B1"}));
        const double* a1 = quav::active_column(5);
        const double* a2 = quav::active_column(6);
        const double* b1 = quav::active_column(7);
        for (std::size_t c = 0; c < kRows.size(); ++c) {
            const auto& row = kRows[c];
            SCOPED_TRACE("missing " + std::to_string(missing) + " case " + std::to_string(c + 1));
            if (row[0] == 1) {
                EXPECT_NEAR(a1[c], score(row, kMeans1, kSds1, kA1.data()), 1e-12);
                EXPECT_NEAR(a2[c], score(row, kMeans1, kSds1, kA1.data() + 3), 1e-12);
                EXPECT_NEAR(b1[c], score(row, kMeans1, kSds1, kB1.data()), 1e-12);
                continue;
            }
            // Group 2: SAVE A kept no score; SAVE B's score is still in B1.
            EXPECT_EQ(a1[c], kMiss);
            EXPECT_EQ(a2[c], kMiss);
            if (row[1] == kMiss && missing == 1)
                EXPECT_EQ(b1[c], kMiss);
            else
                EXPECT_NEAR(b1[c], score(row, kMeans2, kSds2, kB2.data()), 1e-12);
        }
        // Mean substitution: the missing X1 stands at the mean.
        if (missing == 3) {
            EXPECT_NEAR(b1[4], -1.0 * (1 - 2.5) / 1 + 2.0 * (2 - 2.5) / 2, 1e-12);
        }
    }
}

TEST_F(ScoringPass, NothingToScoreReadsNothing) {
    prepare(1);
    // No group analysed: the scratch records are not read at all.
    FACSCPAS(ws, 0, 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(CMNGLB.GLBERRFL);
    release();
    quav::end_command(ws);
}

TEST_F(ScoringPass, NoRoomForTheCoefficientsStoresNothing) {
    prepare(1);
    std::int64_t first = 0;
    ASSERT_TRUE(ws.reserve(ws.largest_free(), first, true));
    FACSCPAS(ws, 2, 9);
    EXPECT_EQ(messages(), std::vector<int>{11317});
    EXPECT_TRUE(finish());
    EXPECT_EQ(working_names().size(), 4u);  // a failed command adds no variable
}

}  // namespace
