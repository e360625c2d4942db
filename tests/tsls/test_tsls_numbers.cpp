// 2SLS numbers against AER::ivreg and systemfit (frozen in
// reference_values.inc): both Kmenta equations, no constant, frequency
// weights, split groups, the swiss data, saved predicted values and residuals.
#include "tests/tsls/fixture.h"

#include <fstream>

namespace tsls_test {
namespace {

#include "tests/tsls/reference_values.inc"

// Both equations have CONSUMP as dependent and share one instrument list. With the constant
// counted on both sides there are four instruments: the first equation has three coefficients and
// the second has four, so the second is exactly identified. The save test inserts its SAVE before
// " /PRINT", so that text must stay in the string.
constexpr const char* kSystem =
    "2SLS /EQUATION=CONSUMP WITH PRICE INCOME /EQUATION=CONSUMP WITH PRICE FPRICE TREND "
    "/INSTRUMENTS=INCOME FPRICE TREND /PRINT=COVARIANCE.";

// Compares one equation of a split results record with its reference. Slot 0 of coef belongs to
// the constant and the predictors follow, hence the size of b plus one. A failed ASSERT leaves
// only this helper, and the calling test runs on.
void expect_coefficients(const EquationPart& e, const RefEquation& r, bool constant = true) {
    ASSERT_EQ(e.status, 0);
    ASSERT_EQ(e.coef.size(), r.b.size() + 1);
    // The tolerance is relative, so a reference of exactly 0 would demand exact equality. Without
    // a constant the slot is still there and must hold exactly 0.
    if (constant) EXPECT_NEAR(e.coef[0], r.constant[0], 1e-8 * std::fabs(r.constant[0]));
    else EXPECT_EQ(e.coef[0], 0.0);
    for (std::size_t j = 0; j < r.b.size(); ++j) EXPECT_NEAR(e.coef[j + 1], r.b[j], 1e-8 * std::fabs(r.b[j])) << j;
}

TEST_F(Session, KmentaSystemAgainstIvregAndSystemfit) {
    get("kmenta.csv");
    const auto ls = lines(run(kSystem));
    EXPECT_TRUE(numbers().empty());
    const int e1 = find(ls, "Equation number:    1");
    const int e2 = find(ls, "Equation number:    2");
    ASSERT_GE(e1, 0);
    // check_block takes the first matching line at or after its start, so the blocks must come in
    // this order for each one to be read from its own equation.
    ASSERT_GT(e2, e1);
    EXPECT_EQ(ls[e1 + 2], "Dependent variable.. CONSUMP");
    EXPECT_GE(find(ls, "Listwise Deletion of Missing Data", e1), 0);
    check_block(ls, e1, kDemand);
    check_block(ls, e2, kSupply);
    // find gives -1 for a missing line, which is below e2, so this fails both when the line is
    // absent and when it comes before the second block.
    EXPECT_GE(find(ls, "Model MODEL1 is stored for APPLY."), e2);

    // Coefficients in full precision from the split results record:
    // union = INCOME FPRICE TREND CONSUMP PRICE.
    std::vector<std::int32_t> dir;
    // The first argument must equal the size of the union, because split_records skips that many
    // cells in each record. A wrong count would shift every later read.
    auto recs = split_records(5, 2, &dir);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(dir, (std::vector<std::int32_t>{2, 4}));  // no names record without SAVE
    EXPECT_EQ(recs[0].N, 20.0);
    // Coefficients follow the order of the union and not of the command. INCOME comes before PRICE
    // there, so PRICE is slot 2 in the first equation; in the second it is slot 3, after FPRICE
    // and TREND. The systemfit checks below cross their indexes for this reason.
    expect_coefficients(recs[0].eqs[0], kDemand);
    expect_coefficients(recs[0].eqs[1], kSupply);
    // systemfit: (Intercept, PRICE, INCOME) and (Intercept, PRICE, FPRICE, TREND).
    EXPECT_NEAR(recs[0].eqs[0].coef[2], kSystemfitDemand[1], 1e-8);
    EXPECT_NEAR(recs[0].eqs[0].coef[1], kSystemfitDemand[2], 1e-8);
    EXPECT_NEAR(recs[0].eqs[1].coef[0], kSystemfitSupply[0], 1e-7);
    EXPECT_NEAR(recs[0].eqs[1].coef[3], kSystemfitSupply[1], 1e-8);
}

TEST_F(Session, NoConstantWeightsAndSwiss) {
    get("kmenta.csv");
    auto ls = lines(run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /NOCONSTANT "
                        "/PRINT=COVARIANCE."));
    // NOCONSTANT reports 10572 even when the command is good; the equation is still estimated and
    // stored.
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{10572});
    // The false stops check_block from looking for a "(Constant)" row after the predictors.
    check_block(ls, find(ls, "Equation number:    1"), kDemandNoConst, false);
    auto recs = split_records(5, 1);
    ASSERT_EQ(recs.size(), 1u);
    expect_coefficients(recs[0].eqs[0], kDemandNoConst, false);

    run("WEIGHT BY W.");
    ls = lines(run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /PRINT=COVARIANCE."));
    EXPECT_TRUE(numbers().empty());
    check_block(ls, find(ls, "Equation number:    1"), kDemandWeighted);
    recs = split_records(5, 1);
    EXPECT_EQ(recs[0].N, 35.0);
    EXPECT_EQ(recs[0].Nu, 20.0);
    expect_coefficients(recs[0].eqs[0], kDemandWeighted);
    run("WEIGHT OFF.");

    get("swiss.csv");
    // The equation follows the command name directly, without /EQUATION=, so this run covers that
    // form too. AGRICULT is both a predictor and an instrument.
    ls = lines(run("2SLS FERTILIT WITH AGRICULT EDUCATIO /INSTRUMENTS=AGRICULT EXAMINAT CATHOLIC INFANTMO "
                   "/PRINT=COVARIANCE."));
    EXPECT_TRUE(numbers().empty());
    check_block(ls, find(ls, "Equation number:    1"), kSwiss);
}

TEST_F(Session, SplitGroupsEachAgainstItsSubset) {
    get("kmenta.csv");
    run("SPLIT FILE BY GRP.");
    const auto ls = lines(run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND "
                              "/PRINT=COVARIANCE /SAVE=PRED RESID."));
    EXPECT_TRUE(numbers().empty());
    const int g1 = find(ls, "Split group 1: GRP = 1");
    const int g2 = find(ls, "Split group 2: GRP = 2");
    ASSERT_GE(g1, 0);
    ASSERT_GT(g2, g1);
    // The search starts at each group's heading, so it finds the first equation block under that
    // heading. The references were fitted to each group's cases alone.
    check_block(ls, find(ls, "Equation number:", g1), kDemandGroup1);
    check_block(ls, find(ls, "Equation number:", g2), kDemandGroup2);
    std::vector<std::int32_t> dir;
    auto recs = split_records(5, 1, &dir);
    ASSERT_EQ(recs.size(), 2u);
    // The kinds in directory order: the model record, the names record that SAVE adds, then one
    // split results record for each of the two groups.
    EXPECT_EQ(dir, (std::vector<std::int32_t>{2, 3, 4, 4}));
    expect_coefficients(recs[0].eqs[0], kDemandGroup1);
    expect_coefficients(recs[1].eqs[0], kDemandGroup2);
    // Saved values use each group's coefficients.
    const auto& d = quav::working_dictionary();
    // find gives 0 for a name the dictionary lacks, so a usable position is above 0.
    const std::int32_t pre = d.find("PRE_1"), res = d.find("RES_1");
    ASSERT_GT(pre, 0);
    ASSERT_GT(res, 0);
    const double* p = quav::active_column(pre);
    const double* e = quav::active_column(res);
    // Cases 0 to 9 are group 1 and 10 to 19 are group 2, while each reference starts again at 0:
    // for i = 2, p[12] is compared with the third fitted value of group 2. Residuals get an
    // absolute tolerance because they can lie close to zero, where a relative one would be too
    // strict.
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(p[i], kDemandGroup1.fitted[i], 1e-9 * std::fabs(kDemandGroup1.fitted[i])) << i;
        EXPECT_NEAR(e[i], kDemandGroup1.resid[i], 1e-8) << i;
        EXPECT_NEAR(p[i + 10], kDemandGroup2.fitted[i], 1e-9 * std::fabs(kDemandGroup2.fitted[i])) << i;
        EXPECT_NEAR(e[i + 10], kDemandGroup2.resid[i], 1e-8) << i;
    }
}

TEST_F(Session, SavePredictedValuesAndResidualsOfTwoEquations) {
    get("kmenta.csv");
    // Replacing zero characters inserts the text, giving "... TREND /SAVE=PRED RESID
    // /PRINT=COVARIANCE."
    const auto ls = lines(run(std::string(kSystem).replace(std::string(kSystem).find(" /PRINT"), 0, " /SAVE=PRED RESID")));
    EXPECT_TRUE(numbers().empty());
    const int h = find(ls, "The following new variables are being created:");
    ASSERT_GE(h, 0);
    EXPECT_EQ(ls[h + 2], "  Name        Label");
    // New variables are listed equation by equation, predicted value before residual, and the
    // number in the name here matches the equation's.
    EXPECT_EQ(ls[h + 4], "  PRE_1       2SLS predicted value of CONSUMP Equation 1");
    EXPECT_EQ(ls[h + 5], "  RES_1       2SLS residual of CONSUMP Equation 1");
    EXPECT_EQ(ls[h + 6], "  PRE_2       2SLS predicted value of CONSUMP Equation 2");
    EXPECT_EQ(ls[h + 7], "  RES_2       2SLS residual of CONSUMP Equation 2");
    const auto& d = quav::working_dictionary();
    const RefEquation* refs[2] = {&kDemand, &kSupply};
    for (int q = 0; q < 2; ++q) {
        const double* p = quav::active_column(d.find("PRE_" + std::to_string(q + 1)));
        const double* e = quav::active_column(d.find("RES_" + std::to_string(q + 1)));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 20; ++i) {
            EXPECT_NEAR(p[i], refs[q]->fitted[i], 1e-9 * std::fabs(refs[q]->fitted[i]));
            EXPECT_NEAR(e[i], refs[q]->resid[i], 1e-8);
        }
    }
    // A second SAVE numbers on from the first.
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /SAVE=RESID.");
    EXPECT_TRUE(numbers().empty());
    EXPECT_GT(quav::working_dictionary().find("RES_3"), 0);
    // Only RESID was asked for, so number 3 has a residual and no predicted value.
    EXPECT_EQ(quav::working_dictionary().find("PRE_3"), 0);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {



TEST_F(Session, NewVariableModesAddAndCurrent) {
    get("kmenta.csv");
    run("SET REGNEWVAR=ADD.");
    // There is no SAVE here: the ADD setting alone makes the command create both variables.
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND.");
    const auto& d = quav::working_dictionary();
    EXPECT_GT(d.find("PRE_1"), 0);
    EXPECT_GT(d.find("RES_1"), 0);
    run("SET REGNEWVAR=CURRENT.");
    // The supply equation goes first so that the replacement shows. Had both commands used the
    // demand equation, a stale RES_2 would pass the check below.
    const std::string supply = "2SLS /EQUATION=CONSUMP WITH PRICE FPRICE TREND /INSTRUMENTS=INCOME FPRICE TREND.";
    run(supply);  // the first current-mode variables: added after the ADD ones
    EXPECT_GT(quav::working_dictionary().find("PRE_2"), 0);
    // Counted after the first CURRENT command. The next one drops that command's variables and
    // adds as many, so the total must not move.
    const std::int32_t n = quav::working_dictionary().npositions();
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND.");
    EXPECT_TRUE(numbers().empty());
    // The current-mode variables of the last command replaced those of the one before.
    EXPECT_EQ(quav::working_dictionary().npositions(), n);
    const double* e = quav::active_column(quav::working_dictionary().find("RES_1"));
    const double* e2 = quav::active_column(quav::working_dictionary().find("RES_2"));
    ASSERT_NE(e2, nullptr);
    EXPECT_NEAR(e[0], kDemand.resid[0], 1e-9);   // the ADD variables stay
    EXPECT_NEAR(e2[0], kDemand.resid[0], 1e-9);  // and the current ones are the demand equation's now
    // A failed command drops nothing.
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /FOO.");
    EXPECT_EQ(quav::working_dictionary().npositions(), n);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Session, MissingValuesInTheSavedVariablesAndAFailedCommandAddsNothing) {
    // Kmenta with PRICE missing in case 3 and CONSUMP missing in case 5.
    std::ifstream in(kDir + "kmenta.csv");
    std::string text, l;
    for (int i = 0; std::getline(in, l); ++i) {
        // Empties the second field: "a,b,c" becomes "a" + "," + ",c", that is "a,,c".
        if (i == 3) l = l.substr(0, l.find(',')) + "," + l.substr(l.find(',', l.find(',') + 1));
        // Empties the first field: "a,b,c" becomes ",b,c".
        if (i == 5) l = l.substr(l.find(','));
        text += l + "\n";
    }
    const std::string path = ::testing::TempDir() + "quav_kmenta_missing.csv";
    std::ofstream(path) << text;
    run("GET CSV='" + path + "'.");
    ASSERT_TRUE(numbers().empty());
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /SAVE=PRED RESID.");
    EXPECT_TRUE(numbers().empty());
    const auto& d = quav::working_dictionary();
    const double* p = quav::active_column(d.find("PRE_1"));
    const double* e = quav::active_column(d.find("RES_1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], CMNGLB.GLBSYSMS);  // a missing predictor: nothing
    EXPECT_EQ(e[2], CMNGLB.GLBSYSMS);
    EXPECT_NE(p[4], CMNGLB.GLBSYSMS);  // a missing dependent: a prediction, no residual
    EXPECT_EQ(e[4], CMNGLB.GLBSYSMS);
    EXPECT_NE(e[0], CMNGLB.GLBSYSMS);
    // A command that fails adds nothing.
    const std::int32_t n = quav::working_dictionary().npositions();
    // The SAVE is valid by itself; the bad CINPCT and the unknown FOO make the command fail. The
    // unchanged count shows that no variable is left behind.
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /SAVE=PRED /CINPCT=ABC /FOO.");
    EXPECT_EQ(quav::working_dictionary().npositions(), n);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

// Reads n cells as text, four characters to a cell. Names are padded to eight characters, so each
// takes two cells. The range from at to at + n must lie inside c.
std::string cells_text(const std::vector<std::int32_t>& c, std::size_t at, int n) {
    return std::string(reinterpret_cast<const char*>(&c[at]), static_cast<std::size_t>(4 * n));
}

TEST_F(Session, ModelRecordListsTheDependentsOnceAmongTheEndogenous) {
    get("kmenta.csv");
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /EQUATION=CONSUMP WITH PRICE FPRICE TREND "
        "/INSTRUMENTS=INCOME FPRICE TREND.");
    ASSERT_TRUE(numbers().empty());
    const auto& c = quav::model_store_cells();
    // The model record is the first record of the store.
    ASSERT_EQ(c[1], 2);
    const std::int32_t length = c[2];
    // The content starts after seven header cells. From here p moves past each field as it is
    // checked, so a field added to the record shifts all later checks.
    std::size_t p = 7;
    EXPECT_EQ(c[p++], 1);  // constant flag
    const std::int32_t E = c[p++];
    // The cells of the equation section: one for the number of equations, then for each a count
    // and two cells per name. That is 1 + 7 + 9 = 17.
    EXPECT_EQ(E, 1 + (1 + 2 * 3) + (1 + 2 * 4));
    EXPECT_EQ(c[p++], 2);  // equations
    EXPECT_EQ(c[p++], 3);
    EXPECT_EQ(cells_text(c, p, 6), "CONSUMP PRICE   INCOME  ");
    p += 6;
    EXPECT_EQ(c[p++], 4);
    EXPECT_EQ(cells_text(c, p, 8), "CONSUMP PRICE   FPRICE  TREND   ");
    p += 8;
    EXPECT_EQ(c[p++], 1);  // both dependents are CONSUMP: listed once
    EXPECT_EQ(cells_text(c, p, 2), "CONSUMP ");
    p += 2;
    EXPECT_EQ(c[p++], 3);
    EXPECT_EQ(cells_text(c, p, 6), "INCOME  FPRICE  TREND   ");
    p += 6;
    EXPECT_EQ(c[p++], 0);  // IDENTIFY
    // p ends at 37, so the length in the header must be 30: the content without the seven header
    // cells.
    EXPECT_EQ(static_cast<std::int32_t>(p - 7), length);
}

TEST_F(Session, AnEquationNotUsableInAGroupKeepsItsOwnSlots) {
    // TINY without its one-case group: Y WITH Q fails in group 3 (Q is constant
    // there), Y WITH X1 is estimated in both groups.
    std::ifstream in(kDir + "tiny.csv");
    std::string text, l;
    while (std::getline(in, l))
        if (l.rfind("2,", 0) != 0) text += l + "\n";
    const std::string path = ::testing::TempDir() + "quav_tiny_two_groups.csv";
    std::ofstream(path) << text;
    run("GET CSV='" + path + "'.");
    run("SPLIT FILE BY G.");
    run("2SLS /EQUATION=Y WITH Q /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=PRED.");
    // 15888 does not come, although SAVE was given and one equation failed, because Y WITH X1 was
    // estimated in both groups.
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15876});
    // The union is Z1, Z2, Y, Q and X1, hence 5.
    auto recs = split_records(5, 2);
    ASSERT_EQ(recs.size(), 2u);
    const auto& d = quav::working_dictionary();
    const double* p1 = quav::active_column(d.find("PRE_1"));
    const double* p2 = quav::active_column(d.find("PRE_2"));
    const double* x1 = quav::active_column(d.find("X1"));
    const double* q = quav::active_column(d.find("Q"));
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    for (int i = 0; i < 12; ++i) {
        const int g = i < 6 ? 0 : 1;
        // The prediction is rebuilt from the stored record as constant plus slope times Q. In the
        // second group this equation has no estimate, so its saved values are system-missing.
        if (g == 0) EXPECT_NEAR(p1[i], recs[0].eqs[0].coef[0] + recs[0].eqs[0].coef[1] * q[i], 1e-12) << i;
        else EXPECT_EQ(p1[i], CMNGLB.GLBSYSMS) << i;
        // The second equation is read at index 1 in both groups: a failed first equation must not
        // let it slide into the first place of the record or into PRE_1.
        const auto& e = recs[static_cast<std::size_t>(g)].eqs[1];
        EXPECT_NEAR(p2[i], e.coef[0] + e.coef[1] * x1[i], 1e-12) << i;
    }
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Session, AnEquationThatFailsInOneGroupIsEstimatedInTheNext) {
    // Group 3 of TINY first (Q constant there), then group 1.
    std::ifstream in(kDir + "tiny.csv");
    std::string head, l, g1, g3;
    std::getline(in, head);
    while (std::getline(in, l)) {
        if (l.rfind("1,", 0) == 0) g1 += l + "\n";
        if (l.rfind("3,", 0) == 0) g3 += l + "\n";
    }
    const std::string path = ::testing::TempDir() + "quav_tiny_reordered.csv";
    // The failing group is written first, so the test shows that nothing left over from the
    // failure spoils the group after it.
    std::ofstream(path) << head << "\n" << g3 << g1;
    run("GET CSV='" + path + "'.");
    run("SPLIT FILE BY G.");
    // With SAVE, 15888: the only equation failed in some group (the literal rule).
    const auto ls = lines(run("2SLS /EQUATION=Y WITH Q /INSTRUMENTS=Z1 Z2 /SAVE=PRED."));
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15876, 15888}));
    // One predictor fewer than in the test above: the union is Z1, Z2, Y and Q, hence 4.
    auto recs = split_records(4, 1);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].eqs[0].status, 4);
    EXPECT_EQ(recs[1].eqs[0].status, 0);
    EXPECT_EQ(recs[1].eqs[0].mp, 2);
    EXPECT_GE(find(ls, "Dependent variable.. Y"), 0);
    // Group 1 was estimated, yet no variable is created for it: 15888 cancels the whole SAVE.
    EXPECT_EQ(quav::working_dictionary().find("PRE_1"), 0);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

// 1e200 squared would be 1e400, beyond the largest double of about 1.8e308. The test checks that
// this stops group 1 with 15860 and leaves no trace in the numbers of group 2.
TEST_F(Session, ValuesWhoseSquaresOverflowStopTheirGroupOnly) {
    // HUGE: in group 1 the dependent BIG is near 1e200, its sum of squares is
    // not a number; group 2 (BIG equal to Y) is estimated as usual.
    get("huge.csv");
    run("SPLIT FILE BY G.");
    const auto ls = lines(run("2SLS /EQUATION=BIG WITH X /INSTRUMENTS=Z1 Z2 /SAVE=PRED RESID."));
    // As after any group in which every equation failed, nothing is saved (15888).
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15860, 15888}));
    for (const std::string& l : ls) EXPECT_EQ(l.find("***"), std::string::npos) << l;
    const int eq = find(ls, "Equation number:");
    ASSERT_GE(eq, 0);
    EXPECT_EQ(find(ls, "Equation number:", eq + 1), -1);  // group 2 only
    // The two blanks after X keep the search from stopping at a longer name that begins with X.
    const int row = find(ls, "X  ", eq);
    ASSERT_GE(row, 0);
    near_printed(number(words(ls[row])[1]), kHugeGroup2[1], 6, "B of X");
    // "(Constant)" is ten characters long, so cutting it off makes the coefficient the first word
    // even if the number touches the label.
    near_printed(number(words(ls[find(ls, "(Constant)", eq)].substr(10))[0]), kHugeGroup2[0], 6, "constant");
    EXPECT_EQ(quav::active_column(quav::working_dictionary().find("PRE_1")), nullptr);
}

}  // namespace
}  // namespace tsls_test
