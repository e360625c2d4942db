// End-to-end checks of the stepwise selection on iris: the order, F to enter
// and Wilks' lambda of each step against a greedy selection in R, Rao's F
// approximation and Rao's V against manova, the Mahalanobis criteria and the
// pairwise F by their formulas, and every stop line of the selection.
#include <fstream>

#include "dsc_run.h"

namespace {

using namespace de2e;

#include "reference_values.inc"

// In the order of the /VARIABLES list in stepwise(). The reference step order counts variables
// from 1, so users subtract 1: a reference value of 3 gives kNames[2], PL.
const char* kNames[] = {"SL", "SW", "PL", "PW"};

// The closing period is added here, so options must end without one. It may open with /ANALYSIS,
// since it is placed right after the variable list.
Listing stepwise(const std::string& options) {
    return run(kIris + "DISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw " + options + ".\n");
}

// The value in column k (0-based among the numbers) of the row of name in
// the table under the from-th line holding title.
double table_value(const Listing& r, const std::string& title, const std::string& name, std::size_t k, int from) {
    // NAN stands for a missing title, row or column, so that a failed lookup cannot pass for a
    // printed zero.
    const int t = find_line(r, title, from);
    if (t < 0) return NAN;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i) {
        auto w = words(r.lines[i]);
        // The first word must equal the name as a whole; a name inside a sentence such as "At step
        // 1, PL" does not make that line a row.
        if (!w.empty() && w[0] == name) {
            auto v = numbers(r.lines[i]);
            return k < v.size() ? v[k] : NAN;
        }
        // A row of stars ends the search. Without this stop, a variable missing from the wanted
        // table would be picked up from a table further down, with the numbers of another step.
        if (r.lines[i].find("* * *") != std::string::npos) break;
    }
    return NAN;
}

}  // namespace

// Walks the listing forward once. For each step it reads F to enter from the table before the
// step, then finds the inclusion line, then the lambda below it. The position in at moves on after
// each step, so a later step cannot be checked against an earlier table.
TEST(DiscriminantStepwise, WilksOrderFToEnterAndLambda) {
    Listing r = stepwise("/METHOD=WILKS");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "Stepwise variable selection"), 0);
    EXPECT_GE(find_line(r, "     Selection rule:  minimize Wilks' Lambda"), 0);
    EXPECT_GE(find_line(r, "     Maximum number of steps..................       8"), 0);
    EXPECT_GE(find_line(r, "     Minimum F to enter....................... 3.84000"), 0);
    EXPECT_GE(find_line(r, "     Maximum F to remove...................... 2.71000"), 0);
    int at = 0;
    for (int s = 0; s < 4; ++s) {
        const std::string name = kNames[static_cast<int>(ref_iris_step_order[s]) - 1];
        // The F to enter of the chosen variable, in the table before the step.
        const double f = table_value(r, "Variables not in the Analysis after Step " + std::to_string(s), name, 2, at);
        // Column 2 is the third number of the row. The candidates for step 1 stand in the table
        // after Step 0, hence s in the title and s + 1 in the step line.
        expect_printed(f, ref_iris_step_fin[s], 7, "F to enter at step " + std::to_string(s + 1));
        // Names are padded to eight characters in the step line: PL is followed by six blanks,
        // then the blank before "was".
        std::string padded = name + std::string(8 - name.size(), ' ');
        const int step = find_line(r, "At step " + std::to_string(s + 1) + ", " + padded + " was included in the analysis.", at);
        ASSERT_GE(step, 0) << "step " << s + 1 << "\n" << r.listing;
        // Searching from the step line skips the selection rule near the top, which also names
        // Wilks' Lambda.
        const int wl = find_line(r, "Wilks' Lambda ", step);
        expect_printed(numbers(r.lines[wl], 2).at(0), ref_iris_step_lambda[s], 5, "lambda after step");
        at = step;
    }
    // Here at is the line of step 4, so this is the F of the full four-variable model.
    const int eq = find_line(r, "Equivalent F ", at);
    auto v = numbers(r.lines[eq], 2);
    expect_printed(v.at(0), ref_iris_rao_f[0], 5, "Rao's F");
    EXPECT_EQ(v.at(1), ref_iris_rao_f[1]);
    expect_printed(v.at(2), ref_iris_rao_f[2], 1, "df2");
    EXPECT_GE(find_line(r, "F level or tolerance or VIN insufficient for further computation."), 0);
    const int sum = find_line(r, "Summary Table");
    ASSERT_GE(sum, 0);
    for (int s = 0; s < 4; ++s) {
        // Step number and name are matched together in one row, which checks the order of entry a
        // second time, in the summary.
        const int row = find_line(r, "  " + std::to_string(s + 1) + "  " + kNames[static_cast<int>(ref_iris_step_order[s]) - 1], sum);
        ASSERT_GE(row, 0) << r.listing;
        expect_printed(numbers(r.lines[row], 2).at(1), ref_iris_step_lambda[s], 5, "summary lambda");
    }
    // The functions come from the entered set, here all four.
    EXPECT_GE(find_line(r, "* Marks the 2 canonical"), 0);
}

TEST(DiscriminantStepwise, CriteriaOfTheOtherMethods) {
    Listing rao = stepwise("/METHOD=RAO /VIN=0");
    ASSERT_EQ(rao.status, 0) << rao.listing;
    EXPECT_GE(find_line(rao, "     Minimum increase in Rao's V..............  .00000"), 0) << rao.listing;
    const int last = find_line(rao, "At step 4,");
    const int v = find_line(rao, "Rao's V ", last);
    ASSERT_GE(v, 0);
    EXPECT_NE(rao.lines[v].find("(Approx.)"), std::string::npos);
    expect_printed(numbers(rao.lines[v], 2).at(0), ref_iris_rao_v[0], 5, "Rao's V");

    Listing mahal = stepwise("/METHOD=MAHAL");
    ASSERT_EQ(mahal.status, 0);
    // The inner search moves to step 4 first, because earlier steps print the same label for
    // smaller sets of variables.
    const int d = find_line(mahal, " Minimum D squared", find_line(mahal, "At step 4,"));
    auto dv = numbers(mahal.lines[d], 3);
    expect_printed(dv.at(0), ref_iris_d2_23[0], 6, "minimum D squared");
    // The two numbers after D squared are the codes of the closest pair, here versicolor (2) and
    // virginica (3).
    EXPECT_EQ(dv.at(1), 2);
    EXPECT_EQ(dv.at(2), 3);
    const int f = find_line(mahal, " Equivalent F", d);
    // Index 2 is the F of groups 3 and 2. With 50 cases a group, F = 25 * 144 / (4 * 147) * D
    // squared, about 6.12 times D squared, so the closest pair also has the smallest F and MAXMINF
    // below shares this reference.
    expect_printed(numbers(mahal.lines[f], 2).at(0), ref_iris_fpair[2], 6, "its F");

    Listing maxminf = stepwise("/METHOD=MAXMINF");
    // The two blanks after F keep "Minimum F to enter" from matching.
    const int mf = find_line(maxminf, "Minimum F  ", find_line(maxminf, "At step 4,"));
    ASSERT_GE(mf, 0) << maxminf.listing;
    expect_printed(numbers(maxminf.lines[mf], 2).at(0), ref_iris_fpair[2], 5, "minimum F");

    Listing resid = stepwise("/METHOD=MINRESID");
    const int rv = find_line(resid, "Residual variance", find_line(resid, "At step 4,"));
    ASSERT_GE(rv, 0) << resid.listing;
    expect_printed(numbers(resid.lines[rv], 2).at(0), ref_iris_resid[0], 5, "residual variance");
}

TEST(DiscriminantStepwise, PairwiseFAfterTheLastStep) {
    Listing r = stepwise("/METHOD=WILKS /STATISTICS=FPAIR");
    ASSERT_EQ(r.status, 0);
    const int t = find_line(r, "F statistics and significances between pairs of groups after step 4");
    ASSERT_GE(t, 0) << r.listing;
    // With 150 cases, 3 groups and 4 variables, the second number is 150 - 3 - 4 + 1 = 144.
    EXPECT_GE(find_line(r, "Each F statistic has 4 and 144 degrees of freedom.", t), 0);
    // The table is a lower triangle: row 2 holds one F, against group 1, and row 3 holds two,
    // against groups 1 and 2.
    const int r2 = find_line(r, "       2  versicolor", t), r3 = find_line(r, "       3  virginica", t);
    ASSERT_GE(r2, 0);
    ASSERT_GE(r3, 0);
    expect_printed(numbers(r.lines[r2], 2).at(0), ref_iris_fpair[0], 4, "F(2, 1)");
    auto v3 = numbers(r.lines[r3], 2);
    expect_printed(v3.at(0), ref_iris_fpair[1], 4, "F(3, 1)");
    expect_printed(v3.at(1), ref_iris_fpair[2], 4, "F(3, 2)");
}

// Column c is 5 in every case, so it has no variation within groups and cannot enter, although its
// level 2 ranks it ahead of the others. The selection has to go on with the four iris variables
// rather than stop at c.
TEST(DiscriminantStepwise, ForcedEntryPassesOverAConstantVariable) {
    std::ifstream in(kDir + "iris.csv");
    std::string text, l;
    std::getline(in, l);
    // The header gains the name and each data row the value, so the columns stay aligned.
    text = l + ",c\n";
    while (std::getline(in, l)) text += l + ",5\n";
    Listing r = run("GET CSV='c.csv'.\nDISCRIMINANT GROUPS=species(1,3) /VARIABLES=sl sw pl pw c "
                    "/ANALYSIS=sl sw pl pw c(2) /METHOD=WILKS.\n",
                    {{"c.csv", text}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, " At step 4, PW       was included in the analysis."), 0) << r.listing;
    EXPECT_EQ(find_line(r, "At step 5"), -1);
    EXPECT_GE(find_line(r, "All eligible variables have been included."), 0);
}

TEST(DiscriminantStepwise, StopLinesLevelsAndHistory) {
    // Each case is run by itself. Two of them follow from the F values: with FIN=4 and FOUT=4.8,
    // SL enters at step 4 and leaves at step 5, its F lying between the limits, and the selection
    // stops rather than cycle. With FOUT=2000, PL enters at step 1 but its F, about 1180, is below
    // the limit, so step 2 removes it and nothing remains.
    struct Case {
        const char* options;
        std::vector<const char*> lines;
        std::vector<const char*> absent;
    } cases[] = {
        {"/METHOD=WILKS /MAXSTEPS=2", {"Maximum number of steps has been reached."}, {"At step 3,"}},
        {"/ANALYSIS=sl sw pl pw(3) /METHOD=WILKS", {"At step 4, SL", "Maximum number of steps has been reached."}, {}},
        {"/ANALYSIS=sl(2) sw pl pw /METHOD=WILKS",
         {" At step 1, SL       was included in the analysis.", "At step 2, PL       was included"},
         {}},
        {"/METHOD=WILKS /FIN=4 /FOUT=4.8",
         {"At step 5, SL       was removed from the analysis.",
          "Any further steps would be identical to the last two step."},
         {}},
        {"/METHOD=WILKS /FIN=0 /FOUT=2000",
         {"At step 2, PL       was removed from the analysis.", "No variables remain in the analysis."},
         {}},
        {"/ANALYSIS=sl sw pl pw(0) /METHOD=WILKS",
         {"Maximum number of steps has been reached.", "No variables qualified for the analysis, so it is being abandoned."},
         {"Summary Table"}},
        {"/METHOD=WILKS /HISTORY=NOSTEP", {"Variables in the Analysis after Step 4", "Summary Table"}, {"At step"}},
        {"/METHOD=WILKS /HISTORY=NOEND", {"At step 4,"}, {"Summary Table"}},
        {"/METHOD=WILKS /PIN=.05 /POUT=.1",
         {"     Maximum significance of F to enter.......  .05000", "                      Minimum   Signif. of",
          "                     Signif. of"},
         {}},
    };
    for (const Case& c : cases) {
        Listing r = stepwise(c.options);
        // Lines are looked up independently, so their order in the listing is not checked.
        for (const char* l : c.lines) EXPECT_GE(find_line(r, l), 0) << c.options << ": " << l << "\n" << r.listing;
        for (const char* l : c.absent) EXPECT_EQ(find_line(r, l), -1) << c.options << ": " << l;
        // Holds for every case, including those that abandon the analysis early.
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos);
    }
}
