// Factor score coefficients on fixed loadings, checked against an
// independent computation (reference.R beside this file, frozen in
// reference_values.inc): regression, Bartlett and Anderson-Rubin after a
// common-factor extraction, exact component scores after principal
// components; the covariance of the regression scores; the failures that
// must not produce numbers; the score work arrays; the announcement line.
#include <gtest/gtest.h>

#include "tests/common/command_fixture.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "factor/data.h"
#include "factor/numerics.h"
#include "factor/scores.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/view.h"
#include "tests/common/checked_view.h"

namespace {

#include "reference_values.inc"

// Checked views of whole vectors: an element outside is a host diagnostic.
quav::View<double> view(std::vector<double>& v) {
    return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
quav::View<const double> view(const std::vector<double>& v) {
    return quav::View<const double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

constexpr int kM = 5;

std::vector<int> messages() { return quavtest::logged_messages(); }

// Everything FACSCORE works with, sized for m variables and f factors.
struct Scoring {
    int m, f;
    std::vector<double> W, A, T, X, H, R;
    std::vector<std::vector<double>> arrays;
    FacScoreArrays S;

    // The score arrays as FACARRSC reserves them: m f, f(f+1)/2, f, f f,
    // f f, then f eight times.
    Scoring(int m_, int f_, const std::vector<double>& unique)
        : m(m_), f(f_), W(m * f, -7.0), A(m * (m + 1) / 2), T(m * m), X(m * (m + 1) / 2), H(m),
          R(ref_Rpacked), arrays(FAC_NSCARR, std::vector<double>(f_)) {
        for (int k = 0; k < m; ++k) H[k] = 1.0 - unique[k];
        arrays[0].resize(std::size_t(m) * f);
        arrays[1].resize(std::size_t(f) * (f + 1) / 2);
        arrays[3].resize(std::size_t(f) * f);
        arrays[4].resize(std::size_t(f) * f);
        for (int k = 0; k < FAC_NSCARR; ++k) S[k] = view(arrays[k]);
    }
    // The packed inverse of R, as the analysis driver hands it in for REG.
    void invert_r() {
        double det = 0.0;
        std::int32_t ier = 0;
        FACINVSM(m, view(R), view(X), det, 1e-08, ier);
        ASSERT_EQ(ier, 0);
    }
    bool run(const std::vector<double>& L, std::int32_t extraction, std::int32_t method) {
        const std::int32_t exrec[7] = {extraction, 0, 25, 2, 0, 0, 0};
        const std::int32_t rotrec[7] = {1, 1, 25, 2, 0, 0, 0};
        blk::flag failed = 1;
        FACSCORE(view(W), view(L), view(A), view(T), view(H), view(X), view(R), S, m, f,
                 quavtest::checked_view(exrec), quavtest::checked_view(rotrec), method, failed);
        return !failed;
    }
};

void expect_matrix(const std::vector<double>& got, const std::vector<double>& want, double tol,
                   const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

class Scores : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::clear_message_log();
        quav::reset_command_failure();
    }
};

TEST_F(Scores, CommonFactorMethodsMatchTheIndependentComputation) {
    struct Case {
        std::int32_t method;
        const std::vector<double>& want;
        const char* name;
    } cases[] = {{1, ref_reg2, "regression"}, {2, ref_bart2, "Bartlett"}, {3, ref_ar2, "Anderson-Rubin"}};
    for (const Case& c : cases) {
        Scoring s(kM, 2, ref_u2);
        if (c.method == 1) s.invert_r();
        ASSERT_TRUE(s.run(ref_L2, 7, c.method)) << c.name;
        expect_matrix(s.W, c.want, 1e-10, c.name);
    }
    // One factor: Anderson-Rubin is T(1, k) / sqrt(e) with e = T R T'.
    for (std::int32_t method : {2, 3}) {
        Scoring s(kM, 1, ref_u1);
        ASSERT_TRUE(s.run(ref_L1, 2, method));
        expect_matrix(s.W, method == 2 ? ref_bart1 : ref_ar1, 1e-10, "one factor");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(Scores, PrincipalComponentsGiveExactScoresWhateverTheMethod) {
    for (const auto* L : {&ref_Lpc, &ref_Lvm}) {
        const auto& want = L == &ref_Lpc ? ref_pc2 : ref_pcvm;
        for (std::int32_t method : {1, 2, 3}) {
            Scoring s(kM, 2, std::vector<double>(kM, 0.0));  // unique variances are not read
            ASSERT_TRUE(s.run(*L, 1, method));
            expect_matrix(s.W, want, 1e-10, "components");
        }
    }
    // Unrotated components: column j of W is column j of L over eigenvalue j.
    Scoring s(kM, 2, std::vector<double>(kM, 0.0));
    ASSERT_TRUE(s.run(ref_Lpc, 1, 1));
    for (int j = 0; j < 2; ++j) {
        double ev = 0.0;
        for (int k = 0; k < kM; ++k) ev += ref_Lpc[j * kM + k] * ref_Lpc[j * kM + k];
        for (int k = 0; k < kM; ++k) EXPECT_NEAR(s.W[j * kM + k], ref_Lpc[j * kM + k] / ev, 1e-12);
    }
}

TEST_F(Scores, CovarianceOfRegressionScoresIsLTransposeW) {
    Scoring s(kM, 2, ref_u2);
    s.invert_r();
    ASSERT_TRUE(s.run(ref_L2, 7, 1));
    std::vector<double> Q(3, 0.0);
    FACSCCOV(view(s.W), view(ref_L2), kM, 2, view(Q));
    // Packed (1,1), (2,1), (2,2) of the symmetric 2 x 2 reference.
    EXPECT_NEAR(Q[0], ref_cov2[0], 1e-10);
    EXPECT_NEAR(Q[1], ref_cov2[1], 1e-10);
    EXPECT_NEAR(Q[2], ref_cov2[3], 1e-10);
    Q.assign(3, 5.0);
    FACSCCOV(view(s.W), view(ref_L2), kM, 0, view(Q));
    EXPECT_EQ(Q[0], 5.0);  // nothing for no factor
}

TEST_F(Scores, FailuresGiveAMessageAndNoNumbers) {
    // A communality of exactly 1 leaves no unique variance to divide by.
    std::vector<double> u = ref_u2;
    u[2] = 0.0;
    for (std::int32_t method : {2, 3}) {
        quav::clear_message_log();
        Scoring s(kM, 2, u);
        EXPECT_FALSE(s.run(ref_L2, 7, method));
        EXPECT_EQ(messages(), std::vector<int>{11315});
    }
    // Two equal factors: L'L, L'U^-2 L and T R T' are singular.
    std::vector<double> same(ref_L2.begin(), ref_L2.begin() + kM);
    same.insert(same.end(), same.begin(), same.end());
    for (auto [extraction, method] : {std::pair{1, 1}, std::pair{7, 2}, std::pair{7, 3}}) {
        quav::clear_message_log();
        Scoring s(kM, 2, ref_u2);
        EXPECT_FALSE(s.run(same, extraction, method)) << extraction << " " << method;
        EXPECT_EQ(messages(), std::vector<int>{11315});
    }
    EXPECT_FALSE(quav::command_failed());  // a warning: the run goes on
}

TEST_F(Scores, ScoreArraysAreReservedAndGivenBack) {
    Workspace ws(64 * 1024);
    ws.set_checked(true);
    std::int32_t idx[FAC_NSCARR];
    FACARRSC(ws, 6, 3, idx);
    ASSERT_FALSE(CMNGLB.GLBERRFL);
    FacScoreArrays S;
    fac_score_arrays(ws, 6, 3, idx, S);
    const int counts[FAC_NSCARR] = {18, 6, 3, 9, 9, 3, 3, 3, 3, 3, 3, 3, 3};
    for (int k = 0; k < FAC_NSCARR; ++k) {
        ASSERT_GT(idx[k], 0);
        EXPECT_EQ(S[k].size(), counts[k]);
        EXPECT_TRUE(S[k].checked());
        S[k](counts[k]) = 1.0;  // the last element is inside the block
    }
    FACFRESC(ws, 6, 3, idx);
    EXPECT_TRUE(ws.procedure_blocks().empty());

    // No room: 11280 after the arrays that fitted, which are freed as usual.
    std::int64_t first = 0;
    ASSERT_TRUE(ws.reserve(ws.ncells() - 60, first, true));
    FACARRSC(ws, 6, 3, idx);
    EXPECT_TRUE(CMNGLB.GLBERRFL);
    EXPECT_EQ(messages(), std::vector<int>{11280});
    EXPECT_GT(idx[0], 0);
    EXPECT_EQ(idx[FAC_NSCARR - 1], 0);
    FACFRESC(ws, 6, 3, idx);
    EXPECT_TRUE(ws.procedure_blocks().empty());
}

TEST_F(Scores, AnnouncementLine) {
    std::ostringstream out;
    quav::listing_set_output(&out);
    quav::listing_reset();
    char star[8] = {'*', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char fsc[8] = {'F', 'S', 'C', ' ', ' ', ' ', ' ', ' '};
    const std::int32_t pc[7] = {1}, paf[7] = {2};
    const std::int32_t ar[8] = {3}, reg[8] = {1}, bart[8] = {2};
    using quavtest::checked_view;
    FACSVMSG(checked_view(pc), 1, checked_view(star), checked_view(ar), 3);
    FACSVMSG(checked_view(paf), 3, checked_view(fsc), checked_view(reg), 2);
    FACSVMSG(checked_view(paf), 1, checked_view(star), checked_view(bart), 12);
    FACSVMSG(checked_view(paf), 1, checked_view(star), checked_view(ar), 1);
    quav::listing_set_output(nullptr);
    const std::string text = out.str();
    const char* want[] = {
        "  3 PC  EXACT  factor scores will be saved.\n",
        "  2 REGRESSION factor scores will be saved with rootname: FSC\n",
        " 12 BARTLETT   factor scores will be saved.\n",
        "  1 ANDR-RUBIN factor scores will be saved.\n",
    };
    for (const char* w : want) EXPECT_NE(text.find(w), std::string::npos) << w << "in\n" << text;
    // The period stands in column 43 and the root name from column 59.
    EXPECT_EQ(std::string(want[0]).find('.'), 42u);
    EXPECT_EQ(std::string(want[1]).find("FSC"), 58u);
}

}  // namespace
