// End-to-end checks of the classification pass on iris: the predicted group,
// the posterior probabilities and the scores of every case saved as new
// variables against MASS::lda + predict, the results table and the
// processing summary, PRIORS, and the transaction rule for new variables.
#include <fstream>
#include <sstream>

#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// The columns of a CSV file written by SAVE CSV, by name.
std::map<std::string, std::vector<double>> read_csv(const std::string& text) {
    // A blank field becomes NAN instead of being dropped, so element c of each column belongs to
    // case c + 1 in the file.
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
        // names.at throws when a row has more fields than the header, so a malformed file stops
        // the test instead of shifting values into wrong columns.
        for (std::string v; std::getline(ls, v, ','); ++k)
            cols[names.at(k)].push_back(v.empty() ? NAN : std::strtod(v.c_str(), nullptr));
        // getline gives no token after a final comma: "1,2," yields two fields and leaves k at 2,
        // which is the index of the column still lacking its value. Without this line that column
        // would become shorter than the others and later cases would move up.
        if (!line.empty() && line.back() == ',') cols[names.at(k)].push_back(NAN);  // an empty last field
    }
    return cols;
}

}  // namespace

// Commands run in the fixture's folder, where read, write and exists also work. A file written by
// one run of a test can therefore be read by a later run of the same test.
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
    // 98.00% is 147 of 150 cases, which leaves three misclassified.
    EXPECT_GE(find_line(r, "Percent of \"grouped\" cases correctly classified:  98.00%"), 0);
    EXPECT_GE(find_line(r, "       150 (Unweighted) cases were processed."), 0);
    EXPECT_GE(find_line(r, "       150 cases were written into the working file."), 0);
    auto cols = read_csv(read("out.csv"));
    ASSERT_EQ(cols["DIS1"].size(), 150u);
    const std::size_t n = 150;
    // The direction of a discriminant function is arbitrary, so scores may have the opposite sign
    // to the reference. One sign per function is taken from the first case whose reference score
    // is clear of zero and then kept, so a change of sign between cases still fails.
    int sign[2] = {0, 0};
    for (std::size_t c = 0; c < n; ++c) {
        EXPECT_EQ(cols["DIS1"][c], ref_iris_class[c]) << "case " << c + 1;
        // The reference arrays hold one column of 150 cases after another: the probability of
        // group 3 for the first case is element 2 x 150 + 0 = 300.
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(cols["PR" + std::to_string(g + 1)][c], ref_iris_post[g * n + c], 1e-6) << "case " << c + 1;
        for (int f = 0; f < 2; ++f) {
            const double ours = cols["SC" + std::to_string(f + 1)][c], ref = ref_iris_scores[f * n + c];
            if (sign[f] == 0 && std::fabs(ref) > 0.1) sign[f] = (ours * ref > 0) ? 1 : -1;
            // The tolerance grows with the size of the score: 1e-6 near zero and 9e-6 for a score
            // of 8.
            EXPECT_NEAR(ours, sign[f] * ref, 1e-6 * (1.0 + std::fabs(ref))) << "case " << c + 1;
        }
    }
}

TEST_F(DiscriminantClassify, CasewiseListingMarksTheMisclassifiedCases) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PLOT=CASES.\n", {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, " Case   Mis        Actual       Highest Probability"), 0) << r.listing;
    // Three marks agree with the 98.00% of correct predictions; the loop below then checks that
    // they stand at the expected cases.
    EXPECT_EQ(quavtest::count_of(r.listing, " ** "), 3);
    for (int c : {71, 84, 134}) {
        // Case numbers are right-aligned, so 71 has one blank more before it than 134. The blanks
        // on both sides keep the digits from matching inside a longer number.
        const int i = find_line(r, (c < 100 ? "    " : "   ") + std::to_string(c) + "   ");
        ASSERT_GE(i, 0);
        EXPECT_NE(r.lines[i].find("**"), std::string::npos) << r.lines[i];
    }
}

TEST_F(DiscriminantClassify, ListedPriorsChangeThePredictions) {
    // The reference classes were computed with these priors and differ from those for equal
    // priors. CLASS=pred also checks that a name given by the user replaces DIS1 and is stored in
    // capitals.
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PRIORS=.2 .3 .5 /SAVE=CLASS=pred.\n"
                            "SAVE CSV='out.csv'.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    auto cols = read_csv(read("out.csv"));
    ASSERT_EQ(cols["PRED"].size(), 150u);
    for (std::size_t c = 0; c < 150; ++c) EXPECT_EQ(cols["PRED"][c], ref_iris_class_priors[c]) << "case " << c + 1;
}

// The wrong METHOD comes after SAVE, when the new variable has already been asked for. SAVE CSV
// still writes the working file, and its header must show the five original names alone.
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
    // In a check-only run SAVE CSV writes nothing either, so the absence of the file is the
    // evidence here, not its header.
    EXPECT_FALSE(exists("out2.csv"));
    EXPECT_EQ(check.listing.find("left reserved"), std::string::npos);
}

// Two predictors and three groups give two functions, as many as there are predictors. The scores
// then carry the same information as PL and PW, so a rule with separate covariance matrices agrees
// with qda whether it works on scores or on predictors. With more predictors than functions the
// two could differ.
TEST_F(DiscriminantClassify, SeparateGroupsClassificationIsQuadratic) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=pl pw /SAVE=CLASS=c PROBS=p "
                            "/CLASSIFY=SEPARATE /STATISTICS=TABLE.\nSAVE CSV='out.csv'.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    auto cols = read_csv(read("out.csv"));
    ASSERT_EQ(cols["C"].size(), 150u);
    for (std::size_t c = 0; c < 150; ++c) {
        EXPECT_EQ(cols["C"][c], ref_iris_qda_class[c]) << "case " << c + 1;
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(cols["P" + std::to_string(g + 1)][c], ref_iris_qda_post[g * 150 + c], 1e-6) << "case " << c + 1;
    }
}

TEST_F(DiscriminantClassify, SelectGivesTablesForSelectedAndOtherCases) {
    const std::string cmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /SELECT=half(1) /STATISTICS=TABLE";
    std::ifstream in(kDir + "iris.csv");
    std::string l, text;
    std::getline(in, l);
    text = l + ",half\n";
    // The values of half alternate 1, 2, 1, 2, so 75 cases are selected and 75 are not, and a run
    // of 50 rows of one species gives 25 to each side.
    for (int c = 0; std::getline(in, l); ++c) text += l + "," + std::to_string(1 + c % 2) + "\n";
    write("h.csv", text);
    Listing r = run("GET CSV='h.csv'.\n" + cmd + ".\n", {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, " 75 were excluded by the select= variable."), 0) << r.listing;
    EXPECT_GE(find_line(r, "Classification results for cases selected for use in the analysis -"), 0);
    EXPECT_GE(find_line(r, "Classification results for cases not selected for use in the analysis -"), 0);
    // UNSELECTED must remove the table of the selected cases and keep the other. The functions
    // still come from the selected half; the 75 cases counted below are those that are classified.
    Listing u = run("GET CSV='h.csv'.\n" + cmd + " /CLASSIFY=UNSELECTED.\n", {.output = true});
    EXPECT_EQ(find_line(u, "Classification results for cases selected for use in the analysis -"), -1) << u.listing;
    EXPECT_GE(find_line(u, "Classification results for cases not selected for use in the analysis -"), 0);
    EXPECT_GE(find_line(u, "        75 (Unweighted) cases were used for printed output."), 0);
}

TEST_F(DiscriminantClassify, UnclassifiedMeansubAndSplitGroups) {
    std::ifstream in(kDir + "iris.csv");
    std::string l, text;
    std::getline(in, l);
    text = l + "\n";
    for (int c = 0; std::getline(in, l); ++c) text += l + "\n";
    // The two added rows are cases 151 and 152, at subscripts 150 and 151 of the saved columns.
    // Code 9 lies outside species(1,3), so its row has no group but has complete predictors.
    text += "9,5.0,3.0,1.5,0.2\n";  // an ungrouped case
    text += "1,5.0,,1.5,0.2\n";    // a missing predictor
    write("u.csv", text);
    const std::string cmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /SAVE=CLASS=c /STATISTICS=TABLE";
    Listing a = run("GET CSV='u.csv'.\n" + cmd + " /CLASSIFY=UNCLASSIFIED.\nSAVE CSV='a.csv'.\n", {.output = true});
    ASSERT_EQ(a.status, 0) << a.listing;
    EXPECT_GE(find_line(a, "         1 (Unweighted) cases were used for printed output."), 0) << a.listing;
    auto ca = read_csv(read("a.csv"));
    EXPECT_EQ(ca["C"][150], 1);               // the ungrouped case, classified as setosa
    // The first iris case belongs to a group, so under UNCLASSIFIED its saved value is missing,
    // which read_csv turns into NAN.
    EXPECT_TRUE(std::isnan(ca["C"][0]));      // grouped cases are passed over
    Listing m = run("GET CSV='u.csv'.\n" + cmd + " /CLASSIFY=MEANSUB.\nSAVE CSV='m.csv'.\n", {.output = true});
    ASSERT_EQ(m.status, 0) << m.listing;
    auto cm = read_csv(read("m.csv"));
    // SW is blank in this row. MEANSUB puts the mean in its place, and the remaining values, 5.0,
    // 1.5 and 0.2, are those of a typical setosa.
    EXPECT_EQ(cm["C"][151], 1);  // classified with the mean of SW
    EXPECT_GE(find_line(m, "Ungrouped cases "), 0) << m.listing;
    // Split groups: each is classified by its own functions.
    std::string split = "part," + text.substr(0, text.find('\n')) + "\n";
    std::istringstream rows(text.substr(text.find('\n') + 1));
    // The limit of 150 leaves out the two added rows, so each part is plain iris and the iris
    // reference applies to both.
    for (int c = 0; std::getline(rows, l) && c < 150; ++c) split += "1," + l + "\n";
    std::istringstream rows2(text.substr(text.find('\n') + 1));
    for (int c = 0; std::getline(rows2, l) && c < 150; ++c) split += "2," + l + "\n";
    write("s.csv", split);
    Listing s = run("GET CSV='s.csv'.\nSPLIT FILE BY part.\n" + cmd + ".\nSAVE CSV='s2.csv'.\n", {.output = true});
    ASSERT_EQ(s.status, 0) << s.listing;
    EXPECT_EQ(quavtest::count_of(s.listing, "Percent of \"grouped\" cases correctly classified:  98.00%"), 2);
    auto cs = read_csv(read("s2.csv"));
    ASSERT_EQ(cs["C"].size(), 300u);
    // Part 2 starts at subscript 150 and repeats the cases of part 1, so c and 150 + c must have
    // the same class. Functions or counts carried over from the first part would upset the second
    // half.
    for (std::size_t c = 0; c < 150; ++c) {
        EXPECT_EQ(cs["C"][c], ref_iris_class[c]);
        EXPECT_EQ(cs["C"][150 + c], ref_iris_class[c]);
    }
}

TEST_F(DiscriminantClassify, MatrixOutWritesGroupStatisticsOnBothPaths) {
    // The first command asks for GCOV and so writes correlations for each group; the second writes
    // one pooled set. The checks below call them path A and path B.
    Listing a = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=GCOV /MATRIX=OUT('a.csv').\n"
                            "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /MATRIX=OUT('b.csv').\n",
                    {.output = true});
    ASSERT_EQ(a.status, 0) << a.listing;
    EXPECT_GE(find_line(a, "Matrix file saved on "), 0) << a.listing;
    EXPECT_GE(find_line(a, "MATRIX MATERIALS WERE WRITTEN ON "), 0);
    const std::string pa = read("a.csv"), pb = read("b.csv");
    EXPECT_EQ(pa.substr(0, pa.find('\n')), "ROWTYPE_,SPECIES,VARNAME_,SL,SW,PL,PW");
    // Rows of path A: per group N, COUNT, MEAN, STDDEV and four CORR rows.
    EXPECT_EQ(quavtest::count_of(pa, "\nCORR,"), 12);
    // The pooled rows have an empty group field, hence the two commas, and there is one row for
    // each of the four variables. Path A has 3 groups x 4 rows = 12.
    EXPECT_EQ(quavtest::count_of(pb, "\nCORR,,"), 4);
    // Returns field k, counted from 0, of the first row that begins with the prefix. The line
    // break put before the prefix keeps MEAN or CORR from matching inside a row. Fields 0 to 2 are
    // ROWTYPE_, SPECIES and VARNAME_, so the variables start at field 3.
    auto field = [](const std::string& text, const std::string& prefix, int k) {
        const auto at = text.find("\n" + prefix);
        std::stringstream ls(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
        std::string v;
        for (int i = 0; i <= k; ++i) std::getline(ls, v, ',');
        return std::strtod(v.c_str(), nullptr);
    };
    for (int g = 0; g < 3; ++g)
        for (int v = 0; v < 4; ++v) {
            const std::string code = std::to_string(g + 1);
            // The reference means and deviations have four entries per variable, of which the
            // first three, for the groups, are read: the mean of PL in group 2 is element 2 x 4 +
            // 1 = 9.
            EXPECT_NEAR(field(pa, "MEAN," + code + ",,", 3 + v), ref_iris_means[v * 4 + g], 1e-12);
            EXPECT_NEAR(field(pb, "MEAN," + code + ",,", 3 + v), ref_iris_means[v * 4 + g], 1e-12);
            EXPECT_NEAR(field(pa, "STDDEV," + code + ",,", 3 + v), ref_iris_sds[v * 4 + g], 1e-12);
        }
    for (int v = 0; v < 4; ++v) {
        // For v = 0 to 3 this gives 0, 4, 7 and 9, because the packed columns have 4, 3, 2 and 1
        // elements.
        const int diag = v * 4 - v * (v - 1) / 2;  // element (v, v) of the packed lower triangle by columns
        // In the pooled file the STDDEV row with no group code holds within-groups deviations, the
        // square roots of the diagonal of the pooled covariance matrix.
        EXPECT_NEAR(field(pb, "STDDEV,,,", 3 + v), std::sqrt(ref_iris_wcov[diag]), 1e-12);
    }
    // In the row of PL, field 3 is its correlation with SL, which is the third element of the
    // first packed column.
    EXPECT_NEAR(field(pb, "CORR,,PL,", 3), ref_iris_wcor[2], 1e-12);
    // Check-only writes nothing; OUT(*) replaces the working file after success.
    Listing c = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /MATRIX=OUT('c.csv').\n",
                    {.args = {"--check"}, .output = true});
    EXPECT_FALSE(exists("c.csv"));
    Listing w = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /MATRIX=OUT(*).\nSAVE CSV='w.csv'.\n",
                    {.output = true});
    ASSERT_EQ(w.status, 0) << w.listing;
    EXPECT_GE(find_line(w, "MATRIX MATERIALS WERE WRITTEN ON THE WORKING FILE"), 0) << w.listing;
    // The working file now holds the matrix materials, so the saved file begins with the eight
    // characters of ROWTYPE_ and not with SPECIES.
    EXPECT_EQ(read("w.csv").substr(0, 8), "ROWTYPE_");
}

TEST_F(DiscriminantClassify, MatrixInReproducesTheCaseRunOnBothPaths) {
    // With GCOV the materials hold a matrix for each group, without it a pooled one. BOXM is in
    // the first list alone because Box's M compares the groups' own covariance matrices, which a
    // pooled matrix cannot supply.
    for (const std::string stats : {"GCOV MEAN UNIVF BOXM COEFF RAW", "MEAN UNIVF COEFF RAW"}) {
        const std::string cmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /METHOD=WILKS /STATISTICS=" + stats;
        Listing a = run(kIris + cmd + " /MATRIX=OUT('m.csv').\n", {.output = true});
        // This run reads the m.csv that the run before it wrote, so the order of the two lines
        // matters. In the second pass of the loop the file is written anew for the other path.
        Listing b = run(kIris + cmd + " /MATRIX=IN('m.csv').\n", {.output = true});
        ASSERT_EQ(a.status, 0) << a.listing;
        ASSERT_EQ(b.status, 0) << b.listing;
        auto tail = [](const Listing& r) {
            std::vector<std::string> out;
            // What stands before "Analysis number" depends on the source of the data, such as the
            // command text and the case counts. From there on the two listings must agree line for
            // line.
            for (int i = std::max(find_line(r, "Analysis number"), 0); i < static_cast<int>(r.lines.size()); ++i)
                out.push_back(r.lines[i]);
            return out;
        };
        EXPECT_EQ(tail(a), tail(b)) << stats;
        EXPECT_GE(find_line(b, "Summary Table"), 0);
    }
}

TEST_F(DiscriminantClassify, BadMatrixInputsGetTheirMessages) {
    const std::string head = "ROWTYPE_,SPECIES,VARNAME_,SL,SW\n";
    // A complete pair of groups, which the cases below cut up. From "MEAN" on it lacks the N row
    // of group 1, and from "N,2" on it is group 2 alone, so a case can spoil group 1 and keep the
    // rest valid.
    const std::string good_rows =
        "N,1,,10,10\nMEAN,1,,1,2\nSTDDEV,1,,1,1\nCORR,1,SL,1,.5\nCORR,1,SW,.5,1\n"
        "N,2,,10,10\nMEAN,2,,3,1\nSTDDEV,2,,1,1\nCORR,2,SL,1,.2\nCORR,2,SW,.2,1\n";
    // The options choose the path: /STATISTICS=GCOV makes the command read a matrix for each
    // group, and an empty string leaves it on the pooled path. Some faults are therefore listed
    // twice, with materials in the form that each path expects.
    struct Case {
        const char* name;
        std::string text;
        std::string options;
        std::vector<int> expected;
    } cases[] = {
        {"norowtype.csv", "TYPE_,SPECIES,VARNAME_,SL,SW\nN,1,,1,1\n", "", {10475}},
        {"order.csv", "ROWTYPE_,OTHER,SPECIES,VARNAME_,SL,SW\nN,1,1,,1,1\nCORR,1,1,SL,1,0\n", "", {10804}},
        {"nosw.csv", "ROWTYPE_,SPECIES,VARNAME_,SL\nN,1,,10\nCORR,1,SL,1\n", "", {10805}},
        {"corrname.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nSTDDEV,1,,1,1\nCORR,1,SW,1,.5\nCORR,1,SL,.5,1\n", " /STATISTICS=GCOV",
         {10486}},
        {"nmismatch.csv", head + "N,1,,10,9\n" + good_rows.substr(good_rows.find("MEAN")), " /STATISTICS=GCOV", {10407}},
        {"nomean.csv", head + "N,1,,10,10\nMEAN,1,,,2\nN,2,,10,10\nMEAN,2,,3,1\nCORR,2,SL,1,0\n", "", {10492}},
        {"negsd.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nSTDDEV,1,,-1,1\nCORR,1,SL,1,.5\nCORR,1,SW,.5,1\n", " /STATISTICS=GCOV",
         {10493}},
        {"non.csv", head + "MEAN,1,,1,2\nN,2,,10,10\nMEAN,2,,3,1\nSTDDEV,,,1,1\nCORR,,SL,1,.5\nCORR,,SW,.5,1\n", "", {10487}},
        // A correlation above 1, on both paths.
        {"bigr_a.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nSTDDEV,1,,1,1\nCORR,1,SL,1,1.5\nCORR,1,SW,1.5,1\n" +
                           good_rows.substr(good_rows.find("N,2")), " /STATISTICS=GCOV", {10488}},
        {"bigr_b.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nN,2,,10,10\nMEAN,2,,3,1\nSTDDEV,,,1,1\nCORR,,SL,1,-1.5\nCORR,,SW,-1.5,1\n",
         "", {10488}},
        // A missing correlation, on both paths.
        {"nor_a.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nSTDDEV,1,,1,1\nCORR,1,SL,1,\nCORR,1,SW,,1\n" +
                          good_rows.substr(good_rows.find("N,2")), " /STATISTICS=GCOV", {10494}},
        {"nor_b.csv", head + "N,1,,10,10\nMEAN,1,,1,2\nN,2,,10,10\nMEAN,2,,3,1\nSTDDEV,,,1,1\nCORR,,SL,1,\nCORR,,SW,,1\n", "",
         {10494}},
        // An N too large for a case count leaves the group without one.
        {"hugen.csv", head + "N,1,,3e9,3e9\nMEAN,1,,1,2\nN,2,,10,10\nMEAN,2,,3,1\nSTDDEV,,,1,1\nCORR,,SL,1,.5\nCORR,,SW,.5,1\n", "",
         {10491}},
    };
    for (const Case& c : cases) {
        write(c.name, c.text);
        Listing r = run(kIris +
                        "DISCRIMINANT GROUPS=species(1,2) /VARIABLES=sl sw /MATRIX=IN('" + c.name + "')" + c.options + ".\n",
                        {.output = true});
        auto m = messages(r);
        // The expected number must be among the messages; others may come with it, since one bad
        // record can lead to more than one complaint.
        for (int e : c.expected)
            EXPECT_NE(std::find(m.begin(), m.end(), e), m.end()) << c.name << " lacks " << e << "\n" << r.listing;
        // Each of these inputs stops the command at a different point of the reading, and none of
        // them may lead to a "left reserved" line.
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos) << c.name;
    }
}

// A group without N or COUNT rows on the pooled path: message 10487 and the
// lines that name the row type (its keyword with the blanks of its eight
// characters) and the group's index in the GROUPS range.
TEST_F(DiscriminantClassify, AGroupWithoutItsCountNamesTheRecordAndTheGroup) {
    const std::string head = "ROWTYPE_,SPECIES,VARNAME_,SL,SW\n";
    // These rows have no group code and serve both groups, so the missing N row is the one defect
    // of each file.
    const std::string pooled = "STDDEV,,,1,1\nCORR,,SL,1,.5\nCORR,,SW,.5,1\n";
    const struct {
        std::string rows;
        int group;
    } cases[] = {
        {"MEAN,1,,1,2\nN,2,,10,10\nMEAN,2,,3,1\n", 1},
        {"N,1,,10,10\nMEAN,1,,1,2\nMEAN,2,,3,1\n", 2},
    };
    for (const auto& c : cases) {
        write("m.csv", head + c.rows + pooled);
        Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,2) /VARIABLES=sl sw /MATRIX=IN('m.csv').\n",
                        {.output = true});
        // Here the whole list is compared, so a second message would fail the test, unlike the
        // search in the test of bad inputs.
        EXPECT_EQ(messages(r), std::vector<int>{10487}) << r.listing;
        const int at = find_line(r, ">Error 10487:");
        ASSERT_GE(at, 0) << r.listing;
        // The two explaining lines are read by position after the error line, so the listing must
        // reach at least that far.
        ASSERT_LT(at + 2, static_cast<int>(r.lines.size()));
        EXPECT_EQ(r.lines[at + 1], "Record of the row type N        is missing or incomplete.");
        // The range starts at 1, so the index within it equals the group code: 1 for the first
        // file and 2 for the second.
        EXPECT_EQ(r.lines[at + 2], "The group index of the missing or incomplete record is " + std::to_string(c.group) + ".");
    }
}

// MATRIX OUT onto a file of the run is the host's message 104, as for every
// other writer, and the file is left as it was.
TEST_F(DiscriminantClassify, MatrixOutOntoAFileOfTheRunIsRefused) {
    write("d.csv", quavtest::read_text(kDir + "iris.csv"));
    const std::string data = read("d.csv");
    // The targets are the command file, the listing, the data file, its dictionary, the file named
    // by --models, and the data file again spelled with "./". The last one shows that a different
    // spelling of a path does not get past the check.
    for (const char* target : {"run.sps", "listing.txt", "d.csv", "d.csv.dict", "models.txt", "./d.csv"}) {
        const std::string cmd = std::string("GET CSV='d.csv'.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw "
                                            "/MATRIX=OUT('") + target + "').\n";
        Listing r = run(cmd, {.args = {"--models", "models.txt"}, .output = true});
        EXPECT_EQ(messages(r), std::vector<int>{104}) << target << "\n" << r.listing;
        EXPECT_NE(find_line(r, std::string("'") + target + "'"), -1) << r.listing;
        // No function table may appear: the refusal has to come before the analysis, not when the
        // matrix is about to be written.
        EXPECT_LT(find_line(r, "Canonical Discriminant Functions"), 0) << target;
        EXPECT_EQ(read("d.csv"), data) << target;
        EXPECT_EQ(read("run.sps"), cmd) << target;
        // The dictionary did not exist before the run, so the refusal must not create it either.
        EXPECT_FALSE(exists("d.csv.dict")) << target;
    }
}

TEST_F(DiscriminantClassify, PrinterPlotsOfTheScores) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PLOT=COMBINED SEPARATE.\n"
                            "DISCRIMINANT GROUPS=species(1,2) /VARIABLES=sl sw pl pw /WIDTH=79 /PLOT=COMBINED SEPARATE.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    EXPECT_GE(find_line(r, "Symbols used in plots"), 0);
    EXPECT_GE(find_line(r, "  1         1  setosa"), 0);
    EXPECT_GE(find_line(r, "  *            Group centroids"), 0);
    const int sc = find_line(r, "All-groups Scatterplot - * Indicates a group centroid");
    ASSERT_GE(sc, 0);
    // The wide grid: 49 rows between two frame lines, each row 81 columns wide.
    const int top = find_line(r, "X---------+", sc);
    ASSERT_GE(top, 0);
    // With 49 rows between the frame lines, the lower frame stands 50 lines below the upper one
    // and must start in the same column.
    EXPECT_EQ(r.lines[top + 50].find("X---------+"), r.lines[top].find("X---------+"));
    int stars = 0;
    // Counting starts below the upper frame, because the title also contains an asterisk.
    for (int i = top + 1; i < top + 50; ++i) stars += quavtest::count_of(r.lines[i], "*");
    EXPECT_EQ(stars, 3);  // the three centroids
    EXPECT_GE(find_line(r, "Group       3  virginica", sc), 0);
    // Two groups, one function: histograms, narrow layout.
    const int h = find_line(r, "All-groups Stacked Histogram");
    ASSERT_GE(h, 0);
    EXPECT_GE(find_line(r, "Histogram for group 1  setosa"), 0);
    const int cls = find_line(r, "  Class   ", h);
    ASSERT_GE(cls, 0);
    // The label "  Class   " takes ten characters; what follows is the territory line itself. It
    // must begin in the territory of group 1 and end in that of group 2.
    const std::string territory = r.lines[cls].substr(10);
    EXPECT_EQ(territory.size(), 61u);  // the narrow map width
    EXPECT_EQ(territory.front(), '1');
    EXPECT_EQ(territory.back(), '2');
    EXPECT_NE(r.lines[cls + 1].find("Centroids"), std::string::npos);
}

TEST_F(DiscriminantClassify, TerritorialMap) {
    // Iris has two functions, so its map shows the whole solution. Four groups of carb and six
    // predictors give min(3, 6) = 3 functions, so the second map must state that the remaining one
    // is taken as zero.
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /PLOT=MAP.\n" + get("mtcars.csv") +
                        "DISCRIMINANT GROUPS=carb(1,4) /VARIABLES=mpg disp hp drat wt qsec /PLOT=MAP.\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    const int t = find_line(r, "Territorial Map  * indicates a group centroid");
    ASSERT_GE(t, 0) << r.listing;
    EXPECT_GE(find_line(r, "Symbols used in territorial map"), 0);
    EXPECT_GE(find_line(r, "   1        1  setosa"), 0);
    // Iris: two functions, no assumption line; three centroids on the map.
    EXPECT_NE(r.lines[t + 2].find("Canonical Discriminant Function 1"), std::string::npos) << r.lines[t + 2];
    // The 49 map rows start five lines below the title. The first ten characters of each belong to
    // the axis and are cut off, so that their digits and signs are not taken for map symbols.
    int stars = 0;
    for (int i = t + 5; i < t + 5 + 49; ++i) stars += quavtest::count_of(r.lines[i].substr(10), "*");
    EXPECT_EQ(stars, 3);
    // The territories run 1, 2, 3 from left to right on every row.
    for (int i = t + 5; i < t + 5 + 49; ++i) {
        const std::string row = r.lines[i].substr(10);
        const auto one = row.find('1'), three = row.rfind('3');
        // A row that lacks group 1 or group 3 has no order to check. In the others the first 1
        // must stand to the left of the last 3.
        if (one != std::string::npos && three != std::string::npos) {
            EXPECT_LT(one, three) << row;
        }
    }
    // The search starts one line further on, as it would otherwise find the title of the iris map
    // again.
    const int t2 = find_line(r, "Territorial Map  * indicates a group centroid", t + 1);
    ASSERT_GE(t2, 0);
    EXPECT_GE(find_line(r, "(Assuming all functions but the first two are zero)", t2), t2);
}

TEST_F(DiscriminantClassify, MatrixInFromTheWorkingFile) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /MATRIX=OUT(*).\n"
                            "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=TABLE /MATRIX=IN(*).\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    // The second command asks for a classification table, but matrix materials contain no cases to
    // classify. That gives message 10818 while the run keeps status 0 and the functions are still
    // computed.
    EXPECT_EQ(messages(r), (std::vector<int>{10818}));
    // One line comes from the case run and one from the run on its matrix, so both kept two
    // functions.
    EXPECT_EQ(quavtest::count_of(r.listing, "* Marks the 2 canonical discriminant functions remaining in the analysis."), 2);
}

TEST_F(DiscriminantClassify, OnePathAsBothMatrixInAndOutIsRefused) {
    const std::string cmd = "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw ";
    // The first run leaves a valid matrix file. The refusals that follow are then due to the
    // shared path and not to a missing or faulty input.
    Listing a = run(kIris + cmd + "/MATRIX=OUT('m.csv').\n", {.output = true});
    ASSERT_EQ(a.status, 0) << a.listing;
    const std::string before = read("m.csv");
    // The two specifications are given in both orders, since the clash can be seen only when the
    // second one is known.
    for (const char* matrix : {"/MATRIX=IN('m.csv') /MATRIX=OUT('m.csv')", "/MATRIX=OUT('m.csv') IN('m.csv')"}) {
        Listing r = run(kIris + cmd + matrix + ".\n", {.output = true});
        EXPECT_EQ(messages(r), std::vector<int>{104}) << r.listing;
        // The input has to survive: opening it for output before the check would already have
        // emptied it.
        EXPECT_EQ(read("m.csv"), before) << matrix;
        EXPECT_LT(find_line(r, "Canonical Discriminant Functions"), 0);
    }
}

// The hand fixture: groups (-2, -1, 0) and (0, 1, 2) of one variable have a
// pooled within variance of 1, so the centroids are -1 and +1.  A case at
// 0.2: squared distances 1.44 and 0.64, P(G/D) = 1 / (1 + exp(-0.4)) =
// .5987 and .4013, P(D/G) = P(chi-square(1) > 0.64) = .4237.  With priors
// p1, p2 the boundary moves from 0 to ln(p1/p2) / (m2 - m1): -0.693 for
// .2 and .8, so -0.5 goes to group 2 and -0.8 to group 1.
TEST_F(DiscriminantClassify, HandFixtureOfOneFunction) {
    // The last three rows have code 9, outside g(1,2), so they are classified without any
    // influence on the centroids or the pooled variance.
    write("h.csv", "g,x\n1,-2\n1,-1\n1,0\n2,0\n2,1\n2,2\n9,0.2\n9,-0.5\n9,-0.8\n");
    const std::string cmd = "GET CSV='h.csv'.\nDISCRIMINANT GROUPS=g(1,2) /VARIABLES=x";
    Listing r = run(cmd + " /PLOT=CASES.\n", {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    // The first ungrouped line of the casewise listing is the case at 0.2, as the cases are listed
    // in file order.
    const int c = find_line(r, "UNGRPD");
    ASSERT_GE(c, 0) << r.listing;
    auto v = numbers(r.lines[static_cast<std::size_t>(c)]);
    ASSERT_GE(v.size(), 6u) << r.lines[static_cast<std::size_t>(c)];
    EXPECT_EQ(v[0], 2);  // highest group
    EXPECT_NEAR(v[1], 0.4237, 5e-5);
    EXPECT_NEAR(v[2], 0.5987, 5e-5);
    EXPECT_EQ(v[3], 1);
    EXPECT_NEAR(v[4], 0.4013, 5e-5);
    // With a pooled variance of 1 and a grand mean of 0 the score equals x apart from its sign,
    // which is arbitrary; hence the absolute value.
    EXPECT_NEAR(std::fabs(v[5]), 0.2, 5e-5);
    // Equal priors: -0.5 and -0.8 fall to group 1; priors .2 .8 move -0.5 over.
    Listing e = run(cmd + " /SAVE=CLASS=pc.\nSAVE CSV='e.csv'.\n", {.output = true});
    Listing p = run(cmd + " /PRIORS=.2 .8 /SAVE=CLASS=pc.\nSAVE CSV='p.csv'.\n", {.output = true});
    ASSERT_EQ(e.status, 0) << e.listing;
    ASSERT_EQ(p.status, 0) << p.listing;
    const auto ce = read_csv(read("e.csv")), cp = read_csv(read("p.csv"));
    ASSERT_EQ(ce.at("PC").size(), 9u);
    // Subscripts 6, 7 and 8 are the cases at 0.2, -0.5 and -0.8. With equal priors the boundary is
    // 0, so the first goes to group 2 and the others to group 1.
    EXPECT_EQ(ce.at("PC")[6], 2);
    EXPECT_EQ(ce.at("PC")[7], 1);
    EXPECT_EQ(ce.at("PC")[8], 1);
    EXPECT_EQ(cp.at("PC")[7], 2);
    EXPECT_EQ(cp.at("PC")[8], 1);
}

// A saved variable's name already taken: its message, and no variable is
// added to the working file.
TEST_F(DiscriminantClassify, SavedNamesAlreadyTaken) {
    std::ifstream in(kDir + "iris.csv");
    std::ostringstream csv;
    std::string line;
    // The columns sc1 and pr2 are added to the file, so that names built from the roots sc and pr
    // run into existing variables.
    for (bool head = true; std::getline(in, line); head = false) csv << line << (head ? ",sc1,pr2\n" : ",0,0\n");
    write("w.csv", csv.str());
    // The first two cases clash on X1 within one SAVE, the third uses one class name in two
    // analyses, and the last two meet SC1 and PR2 in the file. For PROBS=pr the first name PR1 is
    // free and the clash comes at the second, so the whole set must be checked before a variable
    // is added.
    const struct {
        const char* save;
        int number;
    } cases[] = {
        {"/SAVE=SCORES=x PROBS=x", 10464},
        {"/SAVE=CLASS=x1 SCORES=x", 10462},
        {"/ANALYSIS=sl sw pl pw /SAVE=CLASS=c /ANALYSIS=sl sw pl /SAVE=CLASS=c", 10460},
        {"/SAVE=SCORES=sc", 10461},
        {"/SAVE=PROBS=pr", 10463},
    };
    for (const auto& c : cases) {
        Listing r = run(std::string("GET CSV='w.csv'.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw ") + c.save +
                            ".\nSAVE CSV='o.csv'.\n",
                        {.output = true});
        EXPECT_EQ(messages(r), std::vector<int>{c.number}) << c.save << "\n" << r.listing;
        // The number alone is not enough: the message must also have its own text.
        EXPECT_EQ(r.listing.find("no text for this message"), std::string::npos) << c.save;
        const std::string out = read("o.csv");
        // SAVE CSV runs after the failed command, so this header is the state of the working file
        // and must hold the seven names read from w.csv.
        EXPECT_EQ(out.substr(0, out.find('\n')), "SPECIES,SL,SW,PL,PW,SC1,PR2") << c.save;
    }
}

// Iris with the species coded 1, 50000 and 99999: the 99996 codes between
// hold no case, so the classification, the scores, the probabilities of the
// casewise listing and the scatterplot are those of the codes 1, 2 and 3.
TEST_F(DiscriminantClassify, EmptyGroupsOfAWideRangeChangeNothing) {
    std::ifstream in(kDir + "iris.csv");
    std::ostringstream csv;
    std::string line;
    // The subscript is the old species digit, so element 0 is only a filler. The same table later
    // turns a predicted class of the first run into the code expected from the second.
    const char* wide[] = {"", "1", "50000", "99999"};
    for (bool head = true; std::getline(in, line); head = false)
        csv << (head ? line : wide[line[0] - '0'] + line.substr(1)) << "\n";
    write("wide.csv", csv.str());
    const std::string options =
        " /VARIABLES=sl sw pl pw /SAVE=CLASS=c SCORES=sc /CLASSIFY=SEPARATE /PLOT=CASES COMBINED.\n";
    Listing a = run(kIris + "DISCRIMINANT GROUPS=species(1,3)" + options + "SAVE CSV='a.csv'.\n", {.output = true});
    Listing b = run("GET CSV='wide.csv'.\nDISCRIMINANT GROUPS=species(1,99999)" + options + "SAVE CSV='b.csv'.\n",
                    {.output = true});
    ASSERT_EQ(a.status, 0) << a.listing;
    ASSERT_EQ(b.status, 0) << b.listing;
    const auto ca = read_csv(read("a.csv")), cb = read_csv(read("b.csv"));
    ASSERT_EQ(cb.at("C").size(), 150u);
    for (std::size_t c = 0; c < 150; ++c) {
        EXPECT_EQ(cb.at("C")[c], std::strtod(wide[static_cast<int>(ca.at("C")[c])], nullptr)) << "case " << c + 1;
        // The comparison is exact, without a tolerance: empty groups must not change even the
        // rounding of a score.
        EXPECT_EQ(cb.at("SC1")[c], ca.at("SC1")[c]) << "case " << c + 1;
        EXPECT_EQ(cb.at("SC2")[c], ca.at("SC2")[c]) << "case " << c + 1;
    }
    // The casewise lines without their group codes: the probabilities and scores.
    auto casewise = [](const Listing& r) {
        std::vector<std::string> out;
        for (int i = find_line(r, " Case   Mis        Actual"); i >= 0 && i < static_cast<int>(r.lines.size()); ++i) {
            const auto w = words(r.lines[i]);
            // A case line has at least nine words and starts with a whole number. Shorter lines of
            // counts fail the first condition, and the test on the second word drops lines such as
            // "150 cases were written".
            if (w.size() < 9 || w[0].find_first_not_of("0123456789") != std::string::npos || w[1] == "cases") continue;
            std::string kept;
            // Words with a decimal point are the probabilities and scores. Group codes have none,
            // so 2 in one listing and 50000 in the other drop out before the comparison.
            for (const std::string& x : w)
                if (x.find('.') != std::string::npos) kept += x + " ";
            out.push_back(kept);
        }
        return out;
    };
    const auto la = casewise(a), lb = casewise(b);
    // Without this count two empty lists would compare equal if the filter matched no line.
    EXPECT_EQ(la.size(), 150u);
    EXPECT_EQ(la, lb);
    // The scatterplot: the same grid, the same symbols.
    auto plot = [](const Listing& r) {
        const int t = find_line(r, "All-groups Scatterplot - * Indicates a group centroid");
        EXPECT_GE(t, 0);
        // The 56 lines from the title on take in the axis lines, both frames and the 49 rows of
        // the grid. The key that follows, which names the group codes, is not part of the
        // comparison.
        return t < 0 ? std::vector<std::string>{} : std::vector<std::string>(r.lines.begin() + t, r.lines.begin() + t + 56);
    };
    EXPECT_EQ(plot(a), plot(b));
}

// Pooled within-groups correlations do not depend on the scale of the
// variables: values of the order of 1E-90, whose sums of squares multiply to
// below the smallest real, give r = 2 / sqrt(4 x 29.3333) = .184637 (the
// cross products 3 - 1 = 2 and the sums of squares 2 + 2 and 8.6667 + 20.6667
// of the two groups), in the listing and in the matrix file.
TEST_F(DiscriminantClassify, CorrelationsOfTinyValues) {
    // The sums of squares are about 4E-180 and 2.9E-179. Their product, about 1.2E-358, becomes
    // zero in double precision, so dividing by its square root would fail; the roots must be taken
    // one at a time.
    write("t.csv", "G,X1,X2\n1,1e-90,2e-90\n1,2e-90,1e-90\n1,3e-90,5e-90\n2,4e-90,3e-90\n2,6e-90,2e-90\n2,5e-90,8e-90\n");
    Listing r = run("GET CSV='t.csv'.\nDISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /STATISTICS=CORR /MATRIX=OUT('o.csv').\n",
                    {.output = true});
    ASSERT_EQ(r.status, 0) << r.listing;
    // The reference is computed from the values without their factor 1E-90, which cancels in a
    // correlation.
    const double ref = 2.0 / std::sqrt(4.0 * (26.0 / 3.0 + 62.0 / 3.0));
    const int t = find_line(r, "Pooled within-groups correlation matrix");
    ASSERT_GE(t, 0) << r.listing;
    const int x2 = find_line(r, " X2 ", t);
    ASSERT_GE(x2, 0);
    const auto v = numbers(r.lines[x2]);
    // The row of X2 shows its correlation with X1 and then its own diagonal element, so the first
    // number is the one to compare.
    ASSERT_EQ(v.size(), 2u) << r.lines[x2];
    expect_printed(v[0], ref, 5, "printed r");
    const std::string out = read("o.csv");
    const auto at = out.find("\nCORR,,X2,");
    ASSERT_NE(at, std::string::npos) << out;
    // The text searched for is ten characters long with its line break, so the number read begins
    // at the field of X1 in the row of X2. The file carries more digits than the listing, hence
    // the closer tolerance.
    EXPECT_NEAR(std::strtod(out.c_str() + at + 10, nullptr), ref, 1e-12) << out;
}
