// End-to-end checks of the analysis tables: Fisher's classification
// functions and Box's M against their textbook formulas (reference.R), the
// reduced Box's M of mtcars against Box's M on its usable groups, and the
// singular and untestable cases.
#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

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

TEST(DiscriminantTables, FisherClassificationFunctions) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=COEFF.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "(Fisher's linear discriminant functions)"), 0);
    EXPECT_GE(find_line(r, "SPECIES =         1              2              3"), 0) << r.listing;
    auto rows_ = rows(r, "Classification function coefficients", 6);  // the codes line counts too
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 4; ++v) expect_printed(rows_[kVars[v]].at(k), ref_iris_fisher[k * 5 + v], 7, "coefficient");
        expect_printed(rows_["(Constant)"].at(k), ref_iris_fisher[k * 5 + 4], 7, "constant");
    }
}

TEST(DiscriminantTables, BoxMOnIris) {
    Listing r = run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw /STATISTICS=BOXM.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const int t = find_line(r, "Test of Equality of Group Covariance Matrices Using Box's M");
    ASSERT_GE(t, 0) << r.listing;
    const char* rowsText[] = {"         1  setosa", "         2  versicolor", "         3  virginica"};
    for (int k = 0; k < 3; ++k) {
        const int i = find_line(r, rowsText[k], t);
        ASSERT_GE(i, 0);
        auto v = numbers(r.lines[i], 2);
        EXPECT_EQ(v.at(0), 4);
        expect_printed(v.at(1), ref_iris_boxm[5 + k], 6, "log determinant");
    }
    const int pooled = find_line(r, "      covariance matrix ", t);
    expect_printed(numbers(r.lines[pooled], 2).at(1), ref_iris_boxm[8], 6, "pooled log determinant");
    const int f = find_line(r, "       Box's M  Approximate F  Degrees of freedom  Significance", t);
    ASSERT_GE(f, 0);
    auto v = numbers(r.lines[f + 1], 0);
    ASSERT_GE(v.size(), 4u) << r.lines[f + 1];
    expect_printed(v[0], ref_iris_boxm[0], 5, "M");
    expect_printed(v[1], ref_iris_boxm[1], 5, "F");
    EXPECT_NE(r.lines[f + 1].find("20,"), std::string::npos);
    expect_printed(v[2], ref_iris_boxm[3], 1, "df2");
}

TEST(DiscriminantTables, BoxMOfMtcarsTestsTheUsableGroupsAgainstTheirOwnPool) {
    Listing r = run(get("mtcars.csv") +
                    "DISCRIMINANT GROUPS=carb(1,4) /VARIABLES=mpg disp hp drat wt qsec /STATISTICS=BOXM.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "         3                        < 3  (Too few cases to be non-singular)"), 0) << r.listing;
    const int note = find_line(r, "   Since some covariance matrices are singular, the usual procedure will");
    ASSERT_GE(note, 0);
    const int is = find_line(r, "   is ", note);
    expect_printed(numbers(r.lines[is], 1).at(0), ref_mtcars_boxm_usable[8], 4, "log det of the usable pool");
    const int f = find_line(r, "Approximate F  Degrees of freedom", note);
    auto v = numbers(r.lines[f + 1], 0);
    expect_printed(v.at(0), ref_mtcars_boxm_usable[0], 5, "M");
    expect_printed(v.at(1), ref_mtcars_boxm_usable[1], 5, "F");
    expect_printed(v.at(2), ref_mtcars_boxm_usable[3], 1, "df2");
}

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
    EXPECT_EQ(find_line(n, "Box's M  Approx"), -1);
}
