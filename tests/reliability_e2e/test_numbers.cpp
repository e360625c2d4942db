// RELIABILITY's numbers against independent computations in R
// (reference.R, frozen in reference_values.inc): alpha and the item-total
// statistics against psych::alpha, the summaries against cov() and cor(),
// the analysis of variance against aov() and lm(), the models by formula.
#include "tests/reliability_e2e/rel_run.h"
#include "tests/reliability_e2e/reference_values.inc"

namespace {

using namespace rele2e;

// Index i stands for the same item here and in the reference arrays such as kMeanDel and kSmc, so
// the order must stay that of the variables in the command. The upper-case spelling is what row()
// has to find in the listing.
const char* const kNames[] = {"RATING", "COMPLAIN", "PRIVILEG", "LEARNING", "RAISES", "CRITICAL", "ADVANCE"};
// Half a unit of the fourth decimal place, the most that rounding to four decimals can move a
// value: 0.84345 may print as 0.8434 or 0.8435.
constexpr double kTol = 5e-5;

// The item-total rows below the title, one vector per item.
std::vector<std::vector<double>> item_total(const Listing& r) {
    // The title's line is where each search for a row starts, because item names can also occur in
    // tables printed earlier. Rows come back in kNames order and their length depends on the
    // method, so callers check the size before they index.
    const int t = find_line(r, "Item-total Statistics");
    EXPECT_GE(t, 0);
    std::vector<std::vector<double>> rows;
    for (const char* n : kNames) rows.push_back(row(r, n, t));
    return rows;
}

// The numbers of the line after the one holding title.
std::vector<double> line_after(const Listing& r, const std::string& title) {
    // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed by an
    // explicit return of an empty vector.
    const int t = find_line(r, title);
    EXPECT_GE(t, 0) << title;
    if (t < 0) return {};
    std::vector<double> v;
    for (const std::string& w : words(r.lines[t + 1])) {
        double x;
        // Words that are not numbers are dropped, so a row label does not shift the positions:
        // v[0] is the first number of the line.
        if (quavtest::is_number(w, x)) v.push_back(x);
    }
    return v;
}

// No /METHOD is given, yet five numbers are required in each item-total row. Method 1 prints only
// four, so the run passes only if the requested statistics bring in the covariance method by
// themselves.
TEST(ReliabilityNumbers, CovarianceMethodAgainstPsychAlpha) {
    const Listing r = run(
        "GET CSV='attitude.csv'.\n"
        "RELIABILITY /VARIABLES=rating TO advance /SCALE(ALL)=rating TO advance\n"
        "  /STATISTICS=DESCRIPTIVES SCALE CORR /SUMMARY=TOTAL MEANS VARIANCE COV CORR.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NEAR(number_after(r, "Alpha ="), relref::kAlpha[0], kTol);
    EXPECT_NEAR(number_after(r, "Standardized item alpha ="), relref::kStdAlpha[0], kTol);
    const auto it = item_total(r);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(it[i].size(), 5u) << kNames[i];
        EXPECT_NEAR(it[i][0], relref::kMeanDel[i], kTol) << kNames[i];
        EXPECT_NEAR(it[i][1], relref::kVarDel[i], kTol) << kNames[i];
        EXPECT_NEAR(it[i][2], relref::kRDrop[i], kTol) << kNames[i];
        EXPECT_NEAR(it[i][3], relref::kSmc[i], kTol) << kNames[i];
        EXPECT_NEAR(it[i][4], relref::kAlphaDrop[i], kTol) << kNames[i];
    }
    // Item descriptives, the scale statistics and the four summary tables.
    const int d = find_line(r, "Std Dev       Cases");
    for (int i = 0; i < 7; ++i) {
        // These rows are found by their running number, "1." to "7.", instead of the item name,
        // and the search starts at the heading of the descriptives.
        const auto v = row(r, std::to_string(i + 1) + ".", d);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(v[0], relref::kItemMean[i], kTol);
        EXPECT_NEAR(v[1], relref::kItemSd[i], kTol);
        EXPECT_EQ(v[2], 30.0);
    }
    auto scale = row(r, "Scale", find_line(r, "Statistics for"));
    scale.pop_back();  // the number of variables
    expect_near_all(scale, relref::kScale, 3, kTol, "scale");
    expect_near_all(line_after(r, "Item Means"), relref::kSumMeans, 6, kTol, "means");
    expect_near_all(line_after(r, "Item Variances"), relref::kSumVars, 6, kTol, "variances");
    expect_near_all(line_after(r, "Covariances"), relref::kSumCovs, 6, kTol, "covariances");
    // The two trailing blanks belong to the search text: they keep the match to a line where the
    // word is followed by blanks.
    expect_near_all(line_after(r, "Correlations  "), relref::kSumCors, 6, kTol, "correlations");
    // The lower triangle of the correlation matrix, row by row.
    const int c = find_line(r, "Correlation Matrix") + 3;  // past the column names
    // Each row of the triangle ends at its diagonal, so the rows hold 1, 2, ... 7 numbers and give
    // 28 in all. A row with a missing or extra number shows up in that total before values are
    // compared.
    std::vector<double> tri;
    for (const char* n : kNames) {
        const auto v = row(r, n, c);
        tri.insert(tri.end(), v.begin(), v.end());
    }
    ASSERT_EQ(tri.size(), 28u);
    // R's lower triangle is column by column; ours is row by row.
    std::vector<double> ref;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j <= i; ++j) {
            // Column cc of the triangle holds 7 - cc values, diagonal included, so pos is where
            // column j starts and i - j is the step down from its diagonal. For i = 2, j = 1: pos
            // = 7 and the value is kCorr[8], which becomes the fifth entry of ref, matching the
            // fifth of tri.
            int pos = 0;
            for (int cc = 0; cc < j; ++cc) pos += 7 - cc;
            ref.push_back(relref::kCorr[pos + (i - j)]);
        }
    expect_near_all(tri, ref.data(), ref.size(), kTol, "correlations");
}

TEST(ReliabilityNumbers, BothMethodsGiveTheSameAlphaAndItemTotals) {
    const std::string cmd = "GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /SUMMARY=TOTAL";
    const Listing m1 = run(cmd + ".\n");
    const Listing m2 = run(cmd + " /METHOD=COV.\n");
    // Both headings are required first: if the two commands ran the same method, the comparison
    // below would hold without testing anything.
    ASSERT_GE(find_line(m1, "Method 1 (space saver)"), 0);
    ASSERT_GE(find_line(m2, "Method 2 (covariance matrix)"), 0);
    EXPECT_NEAR(number_after(m1, "Alpha ="), relref::kAlpha[0], kTol);
    EXPECT_NEAR(number_after(m2, "Alpha ="), relref::kAlpha[0], kTol);
    const auto a = item_total(m1), b = item_total(m2);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(a[i].size(), 4u);  // method 1 has no squared multiple correlation
        ASSERT_EQ(b[i].size(), 5u);
        // The tolerance is far below kTol because the two listings are compared with each other,
        // not with R: they should show the same digits.
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-9) << kNames[i];
        // Alpha without the item is the last column in both tables, but the squared multiple
        // correlation before it moves it from index 3 to index 4 under method 2.
        EXPECT_NEAR(a[i][3], b[i][4], 1e-9) << kNames[i];
    }
}

// The analysis-of-variance rows of a listing.
void expect_anova(const Listing& r, const std::string& what) {
    // kAnova is laid out in the order of the printed table: three numbers each for between and
    // within people, five for between measures, three each for residual and total, then the grand
    // mean at 17. The strictly parallel test reads entries 5 and 17 as well, so a change of layout
    // affects both.
    const double* A = relref::kAnova;
    expect_near_all(numbers_after(r, "Between People"), A + 0, 3, kTol, what + " between people");
    expect_near_all(numbers_after(r, "Within People"), A + 3, 3, kTol, what + " within people");
    auto bm = numbers_after(r, "Between Measures");
    // A failed ASSERT leaves only this helper, so the caller still goes on to check the other
    // method.
    ASSERT_EQ(bm.size(), 5u) << what;
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(bm[j], A[6 + j], kTol) << what;
    EXPECT_NEAR(bm[4], A[10], kTol) << what;
    expect_near_all(numbers_after(r, "Residual"), A + 11, 3, kTol, what + " residual");
    expect_near_all(numbers_after(r, "Total"), A + 14, 3, kTol, what + " total");
    EXPECT_NEAR(number_after(r, "Grand Mean"), A[17], kTol) << what;
    const auto non = numbers_after(r, "Nonadditivity");
    // The third number is not compared: with one degree of freedom the mean square equals the sum
    // of squares checked as non[0].
    ASSERT_EQ(non.size(), 5u) << what;
    EXPECT_NEAR(non[0], relref::kTukey[0], kTol);
    EXPECT_EQ(non[1], 1.0);
    EXPECT_NEAR(non[3], relref::kTukey[1], kTol);
    EXPECT_NEAR(non[4], relref::kTukey[2], kTol);
    expect_near_all(numbers_after(r, "Balance"), relref::kTukey + 3, 3, kTol, what + " balance");
    // The blanks and the equals sign are needed in the search text, since "Nonadditivity" contains
    // the same word and has its own row.
    EXPECT_NEAR(number_after(r, "additivity         ="), relref::kPower[0], kTol) << what;
}

TEST(ReliabilityNumbers, AnalysisOfVarianceAndTukeyAgainstAovAndLm) {
    const std::string cmd = "GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /STATISTICS=ANOVA TUKEY";
    expect_anova(run(cmd + ".\n"), "method 1");
    expect_anova(run(cmd + " /METHOD=COV.\n"), "method 2");
}

TEST(ReliabilityNumbers, SplitHalfByFormulaUnderBothMethods) {
    // ref points to six values in the order of the checks below; k1 and k2 are the expected sizes
    // of the parts. Seven items split as 4 and 3 by default, while SPLIT(2) puts two items in the
    // second part and leaves 5 in the first.
    struct Case {
        std::string model;
        const double* ref;
        int k1, k2;
    };
    for (const Case& c : {Case{"SPLIT", relref::kSplit, 4, 3}, Case{"SPLIT(2)", relref::kSplit2, 5, 2}}) {
        for (const std::string method : {"", " /METHOD=COV"}) {
            const Listing r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /MODEL=" + c.model +
                              method + ".\n");
            const std::string what = c.model + method;
            EXPECT_NEAR(number_after(r, "Correlation between forms ="), c.ref[0], kTol) << what;
            EXPECT_NEAR(number_after(r, "Equal length Spearman-Brown ="), c.ref[1], kTol) << what;
            EXPECT_NEAR(number_after(r, "Guttman Split-half ="), c.ref[2], kTol) << what;
            EXPECT_NEAR(number_after(r, "Unequal-length Spearman-Brown ="), c.ref[3], kTol) << what;
            EXPECT_NEAR(number_after(r, "Alpha for part 1 ="), c.ref[4], kTol) << what;
            EXPECT_NEAR(number_after(r, "Alpha for part 2 ="), c.ref[5], kTol) << what;
            const int l = find_line(r, "in part 1");
            ASSERT_GE(l, 0) << what;
            const auto w = words(r.lines[l]);
            // Both sizes stand on one line, the first part's as word 0 and the second part's as
            // word 5.
            EXPECT_EQ(w[0], std::to_string(c.k1)) << what;
            EXPECT_EQ(w[5], std::to_string(c.k2)) << what;
        }
    }
}

TEST(ReliabilityNumbers, GuttmanLambdasFromTheCovarianceMatrix) {
    const Listing r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /MODEL=GUTTMAN.\n");
    // Several lambdas share a line of the listing, so each is looked up by its own label and not
    // by its position. Labels count from 1, the reference array from 0.
    for (int j = 1; j <= 6; ++j)
        EXPECT_NEAR(number_after(r, "Lambda " + std::to_string(j) + " ="), relref::kLambda[j - 1], kTol) << j;
}

TEST(ReliabilityNumbers, ParallelModelsAgainstDeterminantsOfTheConstrainedMatrix) {
    const double* P = relref::kParallel;
    Listing r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /MODEL=PARALLEL.\n");
    EXPECT_GE(find_line(r, "Test for Goodness of Fit of Model          Parallel"), 0);
    EXPECT_NEAR(number_after(r, "Chi-square ="), P[0], kTol);
    EXPECT_EQ(number_after(r, "Degrees of Freedom ="), P[1]);
    // The two matrix terms are held to half a unit of the sixth decimal, a hundred times tighter
    // than kTol.
    EXPECT_NEAR(number_after(r, "unconstrained matrix ="), P[2], 5e-7);
    // The three blanks before the equals sign matter: "constrained matrix" is also part of
    // "unconstrained matrix", whose label has a single blank there.
    EXPECT_NEAR(number_after(r, "constrained matrix   ="), P[3], 5e-7);
    EXPECT_NEAR(number_after(r, "Probability = "), P[4], kTol);
    EXPECT_NEAR(number_after(r, "Estimated common variance ="), P[5], kTol);
    EXPECT_NEAR(number_after(r, "Error variance ="), P[6], kTol);
    EXPECT_NEAR(number_after(r, "True variance ="), P[7], kTol);
    EXPECT_NEAR(number_after(r, "inter-item correlation ="), P[8], kTol);
    EXPECT_NEAR(number_after(r, "reliability of scale   ="), P[9], kTol);
    EXPECT_NEAR(number_after(r, "Unbiased estimate of reliability ="), P[10], kTol);
    EXPECT_LT(find_line(r, "Estimated common mean"), 0);

    r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /MODEL=STRICTPARALLEL /STATISTICS=ANOVA.\n");
    EXPECT_GE(find_line(r, "Strictly Parallel"), 0);
    // Equal means are an added constraint: seven item means are replaced by one common mean, which
    // gives 6 more degrees of freedom than the parallel model.
    EXPECT_EQ(number_after(r, "Degrees of Freedom ="), relref::kStrictDf[0]);
    // The unconstrained matrix does not depend on the model, so the parallel model's reference
    // value serves again.
    EXPECT_NEAR(number_after(r, "unconstrained matrix ="), P[2], 5e-7);
    // With all means taken as equal, differences between items count as error. The error variance
    // is therefore the within-people mean square of the analysis of variance, and the common mean
    // is its grand mean.
    EXPECT_NEAR(number_after(r, "Error variance ="), relref::kAnova[5], kTol);
    EXPECT_NEAR(number_after(r, "Estimated common mean     ="), relref::kAnova[17], kTol);
}

TEST(ReliabilityNumbers, HotellingByHand) {
    const Listing r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /STATISTICS=HOTELLING.\n");
    EXPECT_NEAR(number_after(r, "Hotelling's T-Squared ="), relref::kHotelling[0], kTol);
    // F is T-squared times (n - k + 1) / ((n - 1)(k - 1)). For 30 cases and 7 items the factor is
    // 24 / (29 * 6), with 6 and 24 degrees of freedom.
    EXPECT_NEAR(number_after(r, "F ="), relref::kHotelling[1], kTol);
    EXPECT_EQ(number_after(r, "Numerator ="), relref::kHotelling[2]);
    EXPECT_EQ(number_after(r, "Denominator ="), relref::kHotelling[3]);
    EXPECT_NEAR(number_after(r, "Prob. ="), relref::kHotelling[4], kTol);
}

// Friedman's chi-square is the between-measures sum of squares over the
// within-people mean square (reference.R shows that on within-case ranks it
// is friedman.test's statistic).  Ranks themselves cannot be run: their
// scale total has no variance and the scale is bypassed, so the test runs
// on the raw items.
TEST(ReliabilityNumbers, FriedmanAndCochranOnBinaryItems) {
    Listing r = run("GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /STATISTICS=ANOVA FRIEDMAN.\n");
    // FRIEDMAN changes the heading of the test column to chi-square. The statistic and its
    // probability keep their places as the fourth and fifth numbers of the row.
    EXPECT_GE(find_line(r, "Mean Square   Chi-square Prob."), 0) << r.listing;
    auto bm = numbers_after(r, "Between Measures");
    ASSERT_EQ(bm.size(), 5u);
    EXPECT_NEAR(bm[3], relref::kFriedman[0], kTol);
    EXPECT_NEAR(bm[4], relref::kFriedman[1], kTol);
    EXPECT_NEAR(number_after(r, "Coefficient of Concordance W ="), relref::kFriedman[2], kTol);
    for (const std::string method : {"", " /METHOD=COV"}) {
        // The data file is named in the second argument here, which the runs on attitude.csv leave
        // out.
        r = run("GET CSV='ability4.csv'.\nRELIABILITY /VARIABLES=r4 r16 r17 r19 /STATISTICS=ANOVA COCHRAN" + method +
                    ".\n",
                {"ability4.csv"});
        bm = numbers_after(r, "Between Measures");
        ASSERT_EQ(bm.size(), 5u) << method;
        EXPECT_NEAR(bm[3], relref::kCochran[0], kTol) << method;
        EXPECT_NEAR(bm[4], relref::kCochran[1], kTol) << method;
        EXPECT_NEAR(number_after(r, "Alpha ="), relref::kCochran[2], kTol) << method;
        // The coefficient of concordance belongs to FRIEDMAN and must not appear with COCHRAN,
        // although both fill the same columns of the table.
        EXPECT_LT(find_line(r, "Coefficient of Concordance"), 0);
    }
}

}  // namespace
