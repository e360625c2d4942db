// End-to-end checks of the classification pass on iris: the predicted group,
// the posterior probabilities and the scores of every case saved as new
// variables against MASS::lda + predict, the results table and the
// processing summary, PRIORS, and the transaction rule for new variables.
#include <sstream>

#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// The columns of a CSV file written by SAVE CSV, by name.
std::map<std::string, std::vector<double>> read_csv(const std::string& text) {
    std::map<std::string, std::vector<double>> cols;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream hs(line);
    for (std::string n; std::getline(hs, n, ',');) names.push_back(n);
    while (std::getline(in, line)) {
        std::stringstream ls(line);
        std::size_t k = 0;
        for (std::string v; std::getline(ls, v, ','); ++k)
            cols[names.at(k)].push_back(v.empty() ? NAN : std::strtod(v.c_str(), nullptr));
    }
    return cols;
}

}  // namespace

class DiscriminantClassify : public quavtest::FolderTest {};

TEST_F(DiscriminantClassify, SavedClassScoresAndProbabilitiesMatchLda) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw "
                            "/SAVE=CLASS SCORES=sc PROBS=pr /STATISTICS=TABLE.\n"
                            "SAVE CSV='out.csv'.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "Following variables will be created upon successful completion of the procedure:"), 0);
    EXPECT_GE(find_line(r, "DIS1     --- Predicted group for analysis 1"), 0) << r.listing;
    EXPECT_GE(find_line(r, "SC2      --- Function 2 for analysis 1"), 0);
    EXPECT_GE(find_line(r, "PR3      --- Probability 3 for analysis 1"), 0);
    EXPECT_GE(find_line(r, "Classification results -"), 0);
    EXPECT_GE(find_line(r, "Percent of \"grouped\" cases correctly classified:  98.00%"), 0);
    EXPECT_GE(find_line(r, "       150 (Unweighted) cases were processed."), 0);
    EXPECT_GE(find_line(r, "       150 cases were written into the working file."), 0);
    auto cols = read_csv(read("out.csv"));
    ASSERT_EQ(cols["DIS1"].size(), 150u);
    const std::size_t n = 150;
    int sign[2] = {0, 0};
    for (std::size_t c = 0; c < n; ++c) {
        EXPECT_EQ(cols["DIS1"][c], ref_iris_class[c]) << "case " << c + 1;
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(cols["PR" + std::to_string(g + 1)][c], ref_iris_post[g * n + c], 1e-6) << "case " << c + 1;
        for (int f = 0; f < 2; ++f) {
            const double ours = cols["SC" + std::to_string(f + 1)][c], ref = ref_iris_scores[f * n + c];
            if (sign[f] == 0 && std::fabs(ref) > 0.1) sign[f] = (ours * ref > 0) ? 1 : -1;
            EXPECT_NEAR(ours, sign[f] * ref, 1e-6 * (1.0 + std::fabs(ref))) << "case " << c + 1;
        }
    }
}

TEST_F(DiscriminantClassify, CasewiseListingMarksTheMisclassifiedCases) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PLOT=CASES.\n", {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, " Case   Mis        Actual       Highest Probability"), 0) << r.listing;
    EXPECT_EQ(quavtest::count_of(r.listing, " ** "), 3);
    for (int c : {71, 84, 134}) {
        const int i = find_line(r, (c < 100 ? "    " : "   ") + std::to_string(c) + "   ");
        ASSERT_GE(i, 0);
        EXPECT_NE(r.lines[i].find("**"), std::string::npos) << r.lines[i];
    }
}

TEST_F(DiscriminantClassify, ListedPriorsChangeThePredictions) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PRIORS=.2 .3 .5 /SAVE=CLASS=pred.\n"
                            "SAVE CSV='out.csv'.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    auto cols = read_csv(read("out.csv"));
    ASSERT_EQ(cols["PRED"].size(), 150u);
    for (std::size_t c = 0; c < 150; ++c) EXPECT_EQ(cols["PRED"][c], ref_iris_class_priors[c]) << "case " << c + 1;
}

TEST_F(DiscriminantClassify, FailedAndCheckOnlyCommandsAddNoVariable) {
    // A syntax error after SAVE, and a check-only run.
    Listing bad = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /SAVE=CLASS /METHOD=FOO.\n"
                              "SAVE CSV='out.csv'.\n",
                      {.output = true});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(read("out.csv").substr(0, read("out.csv").find('\n')), "SPECIES,SL,SW,PL,PW");
    Listing check = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /SAVE=CLASS.\n"
                                "SAVE CSV='out2.csv'.\n",
                        {.args = {"--check"}, .output = true});
    EXPECT_EQ(check.status, 0) << check.listing;
    EXPECT_FALSE(exists("out2.csv"));
    EXPECT_EQ(check.listing.find("left reserved"), std::string::npos);
}
