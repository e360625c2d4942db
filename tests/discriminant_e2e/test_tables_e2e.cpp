// End-to-end checks of the analysis tables: Fisher's classification
// functions and Box's M against their textbook formulas (reference.R), the
// reduced Box's M of mtcars against Box's M on its usable groups, and the
// singular and untestable cases.
#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// The keys of the row maps, in upper case as printed, and the variable order of the reference
// values.
const char* kVars[] = {"SL", "SW", "PL", "PW"};

// Groups 1..3 of two variables: group 1 has x2 = 2 x1 exactly (a singular
// covariance matrix), groups 2 and 3 vary freely; group 4 has 2 cases.
const char* kSingular =
    "g,x1,x2\n"
    "1,1,2\n1,2,4\n1,3,6\n1,4,8\n1,2.5,5\n"
    "2,4,1\n2,5,3\n2,6,2\n2,4.5,2.5\n2,5.5,1.2\n"
    "3,8,5\n3,9,7\n3,7,6\n3,8.5,4\n3,7.2,6.6\n"
    "4,3,3\n4,4,5\n";

}  // namespace

// The reference holds five values a group, four coefficients and then the constant, while the
// listing has one row a variable and one column a group. The loop therefore reads across the
// printed rows as it moves along the reference: the constant of group 3 is index 2 * 5 + 4 = 14.
TEST(DiscriminantTables, FisherClassificationFunctions) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=COEFF.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "(Fisher's linear discriminant functions)"), 0);
    EXPECT_GE(find_line(r, "SPECIES =         1              2              3"), 0) << r.listing;
    // One codes line, four variables and the constant make the 6 lines.
    auto rows_ = rows(r, "Classification function coefficients", 6);  // the codes line counts too
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 4; ++v) expect_printed(rows_[kVars[v]].at(k), ref_iris_fisher[k * 5 + v], 7, "coefficient");
        expect_printed(rows_["(Constant)"].at(k), ref_iris_fisher[k * 5 + 4], 7, "constant");
    }
}

// The reference vector holds M at 0, F at 1, the second degrees of freedom at 3, the log
// determinants of the three groups at 5 to 7 and that of the pooled matrix at 8. The other Box's M
// references in these tests are read by the same layout.
TEST(DiscriminantTables, BoxMOnIris) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=BOXM.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const int t = find_line(r, "Test of Equality of Group Covariance Matrices Using Box's M");
    ASSERT_GE(t, 0) << r.listing;
    const char* rowsText[] = {"         1  setosa", "         2  versicolor", "         3  virginica"};
    for (int k = 0; k < 3; ++k) {
        const int i = find_line(r, rowsText[k], t);
        ASSERT_GE(i, 0);
        // Reading starts behind the group code and label, so the first number is the rank, 4 for a
        // full-rank matrix of four variables, and the second the log determinant.
        auto v = numbers(r.lines[i], 2);
        EXPECT_EQ(v.at(0), 4);
        expect_printed(v.at(1), ref_iris_boxm[5 + k], 6, "log determinant");
    }
    const int pooled = find_line(r, "      covariance matrix ", t);
    expect_printed(numbers(r.lines[pooled], 2).at(1), ref_iris_boxm[8], 6, "pooled log determinant");
    const int f = find_line(r, "       Box's M  Approximate F  Degrees of freedom  Significance", t);
    ASSERT_GE(f, 0);
    // The values stand on the line right below the heading.
    auto v = numbers(r.lines[f + 1], 0);
    ASSERT_GE(v.size(), 4u) << r.lines[f + 1];
    expect_printed(v[0], ref_iris_boxm[0], 5, "M");
    expect_printed(v[1], ref_iris_boxm[1], 5, "F");
    // The first degrees of freedom are (3 - 1) * 4 * 5 / 2 = 20. They are printed with a comma and
    // matched as text; they take no place in v, whose third number is already the second degrees
    // of freedom.
    EXPECT_NE(r.lines[f + 1].find("20,"), std::string::npos);
    expect_printed(v[2], ref_iris_boxm[3], 1, "df2");
}

// The groups have 7, 10, 3 and 10 cases. Three cases give a covariance matrix of rank 2 at most,
// too low for six variables, so group 3 drops out. Seven cases are just enough for rank 6. The
// test then rests on the other 27 cases, and its pooled matrix differs from that of all four
// groups, which is why it has a reference of its own.
TEST(DiscriminantTables, BoxMOfMtcarsTestsTheUsableGroupsAgainstTheirOwnPool) {
    Listing r = run(get("mtcars.csv") +
                    "DISCRIMINANT GROUPS=carb(1,4) /VARIABLES=mpg disp hp drat wt qsec /STATISTICS=BOXM.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "         3                        < 3  (Too few cases to be non-singular)"), 0) << r.listing;
    const int note = find_line(r, "   Since some covariance matrices are singular, the usual procedure will");
    ASSERT_GE(note, 0);
    // The pattern is short and could match elsewhere, so the search starts at the note.
    const int is = find_line(r, "   is ", note);
    expect_printed(numbers(r.lines[is], 1).at(0), ref_mtcars_boxm_usable[8], 4, "log det of the usable pool");
    const int f = find_line(r, "Approximate F  Degrees of freedom", note);
    auto v = numbers(r.lines[f + 1], 0);
    expect_printed(v.at(0), ref_mtcars_boxm_usable[0], 5, "M");
    expect_printed(v.at(1), ref_mtcars_boxm_usable[1], 5, "F");
    expect_printed(v.at(2), ref_mtcars_boxm_usable[3], 1, "df2");
}

// Two kinds of unusable group are told apart. Group 1 has enough cases, but its points lie on a
// line, so its rank 1 is printed as Singular. Group 4 has 2 cases where two variables need at
// least 3, so only a bound on its rank is printed. Groups 2 and 3 remain, just enough for a test.
TEST(DiscriminantTables, SingularGroupsAndNoTest) {
    Listing r = run("GET CSV='s.csv'.\nDISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 x2 /STATISTICS=BOXM.\n",
                    {{"s.csv", kSingular}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "         1                          1      (Singular)"), 0) << r.listing;
    EXPECT_GE(find_line(r, "         4                        < 2  (Too few cases to be non-singular)"), 0);
    EXPECT_GE(find_line(r, "   Since some covariance matrices are singular"), 0);
    EXPECT_GE(find_line(r, "Approximate F  Degrees of freedom"), 0);
    // Groups 1 and 2 only: no two usable groups are left.
    Listing n = run("GET CSV='s.csv'.\nDISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /STATISTICS=BOXM.\n",
                    {{"s.csv", kSingular}});
    ASSERT_EQ(n.status, 0) << n.listing;
    EXPECT_GE(find_line(n, "   No test can be performed without at least two non-singular group"), 0) << n.listing;
    // The heading of the test must be gone too, so that no F is printed along with the note.
    EXPECT_EQ(find_line(n, "Box's M  Approx"), -1);
}

namespace {

// Columns of a printed variables x functions table against reference
// columns (variable by variable within a column), up to column order and sign.
void expect_same_columns(const std::map<std::string, std::vector<double>>& got, const std::vector<std::string>& names,
                         const std::vector<double>& ref, int k, double tol, const std::string& what) {
    // The reference must hold k columns of p values in the order of names. A name without a
    // printed row makes at() throw instead of being read as zero.
    const int p = static_cast<int>(names.size());
    // Marks the reference columns already matched, so that two printed columns cannot both be
    // compared with the same one.
    std::vector<bool> used(static_cast<std::size_t>(k), false);
    for (int c = 0; c < k; ++c) {
        int best = -1;
        double best_dot = 0.0;
        for (int rc = 0; rc < k; ++rc) {
            if (used[static_cast<std::size_t>(rc)]) continue;
            double dot = 0.0;
            // ref is read column by column: with p = 6, the third variable of the second function
            // is at 1 * 6 + 2 = 8.
            for (int i = 0; i < p; ++i) dot += got.at(names[static_cast<std::size_t>(i)]).at(c) * ref[rc * p + i];
            // The first free column is taken whatever its product, even zero. As there are as many
            // reference columns as printed ones, best is a valid index after the loop.
            if (best < 0 || std::fabs(dot) > std::fabs(best_dot)) {
                best = rc;
                best_dot = dot;
            }
        }
        used[static_cast<std::size_t>(best)] = true;
        // The sign of a discriminant function is arbitrary. A negative product means the printed
        // column points the other way, so the whole reference column is flipped, not single
        // entries.
        const double sign = best_dot < 0 ? -1.0 : 1.0;
        for (int i = 0; i < p; ++i)
            EXPECT_NEAR(got.at(names[static_cast<std::size_t>(i)]).at(c), sign * ref[best * p + i], tol)
                << what << " column " << c + 1 << " " << names[static_cast<std::size_t>(i)];
    }
}

// Both the row keys and the variable order of the rotated reference columns; reordering it would
// pair values of different variables.
const std::vector<std::string> kMt = {"MPG", "DISP", "HP", "DRAT", "WT", "QSEC"};
// Left open on purpose: each test appends its /ROTATE subcommand and the closing period.
const std::string kMtCmd = "DISCRIMINANT GROUPS=carb(1,4) /VARIABLES=mpg disp hp drat wt qsec /STATISTICS=RAW ";

}  // namespace

// Four groups and six variables give min(6, 4 - 1) = 3 functions, hence three percentages and
// three columns.
TEST(DiscriminantTables, RotationOfTheStructureMatrix) {
    Listing r = run(get("mtcars.csv") + kMtCmd + "/ROTATE=STRUCTURE.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "Varimax rotation transformation matrix"), 0);
    const int pv = find_line(r, "% Variance");
    ASSERT_GE(pv, 0);
    auto pct = numbers(r.lines[pv], 2);
    // The tolerance leaves room for the rounding of three printed percentages.
    EXPECT_NEAR(pct.at(0) + pct.at(1) + pct.at(2), 100.0, 0.02);
    // Rotation redistributes the variance among the functions, so their descending order has to be
    // established again afterwards.
    EXPECT_GE(pct.at(0), pct.at(1));
    EXPECT_GE(pct.at(1), pct.at(2));
    auto rot = rows(r, "Rotated correlations between discriminating variables", 6);
    // 6e-6 is slightly more than half a unit in the fifth decimal. Column order and signs are left
    // free, as a rotation does not fix them.
    expect_same_columns(rot, kMt, ref_mtcars_rot_structure, 3, 6e-6, "rotated structure");
    EXPECT_GE(find_line(r, "* denotes largest absolute correlation between each variable and any"), 0);
    EXPECT_GE(find_line(r, "                  Based on rotation of structure matrix"), 0);
}

TEST(DiscriminantTables, RotationOfTheCoefficientsCarriesIntoRawCoefficientsAndCentroids) {
    Listing r = run(get("mtcars.csv") + kMtCmd + "/ROTATE=COEFF.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    auto rot = rows(r, "Rotated standardized discriminant function coefficients", 6);
    expect_same_columns(rot, kMt, ref_mtcars_rot_coeff, 3, 6e-6, "rotated coefficients");
    // The raw coefficients are the rotated standardized ones over the pooled
    // within-groups standard deviations: the centroid of each group is the
    // constant plus the raw coefficients at the group means, and the
    // weighted centroids sum to zero.
    auto cen = rows(r, "evaluated at group means (group centroids)", 4);
    // The group sizes for carb 1 to 4, 30 cases in all; they must match the data for the sum below
    // to vanish.
    const double n[] = {7, 10, 3, 10};
    for (int f = 0; f < 3; ++f) {
        double s = 0.0;
        for (int gi = 0; gi < 4; ++gi) s += n[gi] * cen[std::to_string(gi + 1)].at(f);
        // Looser than the coefficient check, because the rounding error of each printed centroid
        // is multiplied by its group size before they are added.
        EXPECT_NEAR(s, 0.0, 1e-3);
    }
    EXPECT_GE(find_line(r, "Correlations between rotated canonical discriminant functions"), 0);
}

TEST(DiscriminantTables, SeparateGroupsCovarianceOfTheFunctions) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /CLASSIFY=SEPARATE "
                            "/STATISTICS=GCOV BOXM TABLE.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "Group covariance matrices of the canonical discriminant functions"), 0);
    // BOXM also prints a test on the variables, with a similar heading and similar rows. Starting
    // the searches below at this title keeps the two tables apart.
    const int t = find_line(r, "Test of equality of covariance of the canonical discriminant functions");
    ASSERT_GE(t, 0) << r.listing;
    const char* rowsText[] = {"       1 setosa", "       2 versicolor", "       3 virginica"};
    for (int k = 0; k < 3; ++k) {
        const int i = find_line(r, rowsText[k], t);
        ASSERT_GE(i, 0);
        auto v = numbers(r.lines[i], 2);
        // Three groups give two functions, so the full rank is 2 here, not 4 as for the variables.
        EXPECT_EQ(v.at(0), 2);
        expect_printed(v.at(1), ref_iris_boxm_functions[5 + k], 6, "log determinant of the function covariance");
    }
    const int f = find_line(r, "Approximate F  Degrees of freedom", t);
    auto v = numbers(r.lines[f + 1], 0);
    expect_printed(v.at(0), ref_iris_boxm_functions[0], 5, "M on the functions");
    expect_printed(v.at(1), ref_iris_boxm_functions[1], 5, "F");
    // Functions as many as variables: the note replaces Box's M on the variables.
    Listing n = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=pl pw /CLASSIFY=SEPARATE /STATISTICS=BOXM TABLE.\n");
    // Two variables and two functions: the functions are an invertible linear transformation of
    // the variables, which leaves M unchanged, so one test serves for both.
    EXPECT_GE(find_line(n, "Since the number of variables in the analysis equals the number of canonical"), 0) << n.listing;
    EXPECT_EQ(find_line(n, "Test of Equality of Group Covariance Matrices Using Box's M"), -1);
    const int fb = find_line(n, "Approximate F  Degrees of freedom");
    expect_printed(numbers(n.lines[fb + 1], 0).at(0), ref_iris_boxm_functions_plpw[0], 5, "M on the functions");
}

TEST(DiscriminantTables, RankDeficientAndConstantGroupsOfTheFunctions) {
    // Group 1 on a line (rank 1 of 2 functions), group 4 at one point.
    const std::string data =
        "g,x1,x2\n"
        "1,1,2\n1,2,4\n1,3,6\n1,4,8\n1,2.5,5\n"
        "2,4,1\n2,5,3\n2,6,2\n2,4.5,2.5\n2,5.5,1.2\n"
        "3,8,5\n3,9,7\n3,7,6\n3,8.5,4\n3,7.2,6.6\n"
        "4,3,3\n4,3,3\n4,3,3\n";
    Listing r = run("GET CSV='s.csv'.\nDISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 x2 /CLASSIFY=SEPARATE /STATISTICS=TABLE.\n",
                    {{"s.csv", data}});
    ASSERT_EQ(r.status, 0) << r.listing;
    // Finds the row whose first two words are the group code and the rank with its mark. Whole
    // words are compared, so "1" does not match "1*". A missing title gives t = -1, which ends the
    // loop at once and returns -1.
    auto row_of = [&](const std::string& code, const std::string& rank) {
        const int t = find_line(r, "Test of equality of covariance of the canonical discriminant functions");
        for (int i = t; t >= 0 && i < static_cast<int>(r.lines.size()); ++i) {
            auto w = words(r.lines[i]);
            if (w.size() >= 2 && w[0] == code && w[1] == rank) return i;
        }
        return -1;
    };
    // The points of group 1 satisfy x2 = 2 x1, so their scores on both functions lie on a line as
    // well: rank 1, one star, and function 2 dropped.
    const int one = row_of("1", "1*");
    ASSERT_GE(one, 0) << r.listing;
    EXPECT_EQ(r.lines[one].find("        1 "), 0u);  // one blank more than a row of full rank
    EXPECT_GE(find_line(r, "          Functions dropped:    2", one), 0);
    // The three cases of group 4 coincide, so no function varies within it: rank 0 and two stars.
    EXPECT_GE(row_of("4", "0**"), 0);
    EXPECT_EQ(r.lines[row_of("2", "2")].find("       2 "), 0u);
    EXPECT_GE(find_line(r, "Notes:"), 0);
    EXPECT_GE(find_line(r, "    ** Indicates groups in which the canonical discriminant functions"), 0);
    EXPECT_GE(find_line(r, "     * Indicates groups in which the covariance of the canonical"), 0);
    // Groups 2 and 3 have full rank, so the test is still made, on those two.
    EXPECT_GE(find_line(r, "   Since some covariance matrices are singular, the usual procedure will"), 0);
    // Two groups, one of them constant: no test, classification with the pooled matrix.
    Listing two = run("GET CSV='s.csv'.\nDISCRIMINANT GROUPS=g(3,4) /VARIABLES=x1 x2 /CLASSIFY=SEPARATE /STATISTICS=TABLE.\n",
                      {{"s.csv", data}});
    // Group 3 alone varies here, and a comparison of covariances needs two such groups.
    ASSERT_EQ(two.status, 0) << two.listing;
    EXPECT_GE(find_line(two, "   No test can be performed with fewer than two non-singular groups."), 0) << two.listing;
    EXPECT_GE(find_line(two, "       Since only one group has variance in the discriminant functions"), 0);
}
