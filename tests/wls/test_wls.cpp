// WLS against lm(weights =) and logLik (frozen in reference_values.inc):
// the power search on HET, mtcars and stackloss, a WEIGHT variable, no
// constant; the POWER lists; SAVE; APPLY and the store; messages.
#include "tests/tsls/fixture.h"

#include <algorithm>
#include <fstream>

#include "wls/wls.h"

namespace tsls_test {
namespace {

// Expected results of one WLS command. The vectors b, se, t and sig run parallel to names, because
// check_full indexes them by the position of the name; a shorter vector would be read past its
// end.
struct RefWls {
    std::vector<std::string> names;
    // One log-likelihood per POWER value, in the order of the search: for kHet, entry h belongs to
    // POWER -2 + 0.5 h.
    std::vector<double> ll;
    int best;
    double best_power;
    std::vector<double> b, se, t, sig;
    // B, SE B, T and Sig T of the constant, in that order. There is no Beta, as the listing prints
    // none for the constant.
    std::array<double, 4> constant;
    double R, r2, adj, sigma;
    double ssreg, rss, F, sigF;
    double llbest;
};

#include "tests/wls/reference_values.inc"

const std::string kWls = std::string(QUAV_SOURCE_DIR) + "/tests/wls/";

class Wls : public Session {
protected:
    // Reads a data file of this folder and requires that GET logs no message. An ASSERT in a
    // helper returns from the helper alone, so after a failure here the calling test still goes
    // on.
    void load(const std::string& file) {
        run("GET CSV='" + kWls + file + "'.");
        ASSERT_TRUE(numbers().empty()) << file;
    }
};

// The full results block that follows the line at index from.
void check_full(const std::vector<std::string>& ls, int from, const RefWls& r, bool constant = true) {
    // A find that matches nothing gives -1, so a missing heading ends the check here instead of
    // indexing the listing with a bad position. As in load, this leaves the helper, not the test.
    ASSERT_GE(from, 0);
    near_printed(value_after(ls, "Multiple R", from), r.R, 5, "Multiple R");
    near_printed(value_after(ls, "R Square", from), r.r2, 5, "R Square");
    near_printed(value_after(ls, "Adjusted R Square", from), r.adj, 5, "Adjusted R Square");
    near_printed(value_after(ls, "Standard Error", from), r.sigma, 5, "Standard Error");
    // Each lookup starts at from, so short tables or power lists printed earlier cannot match.
    // Word 0 of the row is its label and word 2 the sum of squares.
    near_printed(number(words(ls[find(ls, "Regression", from)])[2]), r.ssreg, 5, "SSreg");
    near_printed(number(words(ls[find(ls, "Residuals", from)])[2]), r.rss, 5, "RSS");
    // The line splits into F, =, the value, Signif, F, =, the value, so the two numbers are words
    // 2 and 6.
    auto f = words(ls[find(ls, "F =", from)]);
    near_printed(number(f[2]), r.F, 5, "F");
    near_printed(number(f[6]), r.sigF, 4, "Signif F");
    // The column heads stand one line below this title and a blank line follows, so the predictors
    // begin at t + 3. With two predictors, as in mtcars, they are at t + 3 and t + 4 and the
    // constant is at t + 5.
    int t = find(ls, "------------------ Variables in the Equation", from);
    ASSERT_GE(t, 0);
    EXPECT_EQ(ls[t + 1], "Variable              B        SE B       Beta         T  Sig T");
    for (std::size_t j = 0; j < r.names.size(); ++j) {
        auto w = words(ls[t + 3 + j]);
        // Name, B, SE B, Beta, T and Sig T. Beta, word 3, is not compared, since RefWls holds no
        // value for it.
        ASSERT_EQ(w.size(), 6u) << ls[t + 3 + j];
        EXPECT_EQ(w[0], r.names[j]);
        near_printed(number(w[1]), r.b[j], 6, "B");
        near_printed(number(w[2]), r.se[j], 6, "SE B");
        near_printed(number(w[4]), r.t[j], 3, "T");
        near_printed(number(w[5]), r.sig[j], 4, "Sig T");
    }
    if (constant) {
        auto w = words(ls[t + 3 + r.names.size()]);
        // Without a Beta the row is one word shorter, so T and Sig T move to words 3 and 4.
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(w[0], "(Constant)");
        near_printed(number(w[1]), r.constant[0], 6, "constant");
        near_printed(number(w[2]), r.constant[1], 6, "constant SE");
        near_printed(number(w[3]), r.constant[2], 3, "constant T");
        near_printed(number(w[4]), r.constant[3], 4, "constant Sig T");
    }
    // The search starts at the coefficient table because the power list above it has lines with
    // the same words; from there the first match belongs to the full results.
    near_printed(value_after(ls, "Log-likelihood Function =", t), r.llbest, 6, "log-likelihood");
}

TEST_F(Wls, PowerSearchOnHetAgainstLm) {
    load("het.csv");
    const auto ls = lines(run("WLS Y WITH X /SOURCE=X /POWER=-2 TO 4 BY 0.5 /PRINT=ALL."));
    EXPECT_TRUE(numbers().empty());
    int shorts = 0;
    for (const auto& l : ls) shorts += l.rfind(" Regression Coefficient", 0) == 15 || l.find("Regression Coefficient") != std::string::npos;
    // One short table for each POWER value: (4 - (-2)) / 0.5 + 1 = 13.
    EXPECT_EQ(shorts, 13);
    const int tab = find(ls, "Source variable.. X                  Dependent variable.. Y");
    ASSERT_GE(tab, 0);
    for (int h = 0; h < 13; ++h) {
        auto w = words(ls[tab + 2 + h]);
        ASSERT_GE(w.size(), 7u) << ls[tab + 2 + h];
        // A row reads "Log-likelihood Function = value POWER value = value", so word 3 is the
        // log-likelihood. Row h must show POWER -2 + 0.5 h: h = 7 is 1.500.
        near_printed(number(w[3]), kHet.ll[h], 6, "log-likelihood " + std::to_string(h));
        near_printed(number(w[7]), -2.0 + 0.5 * h, 3, "POWER");
    }
    const int best = find(ls, "The Value of POWER Maximizing Log-likelihood Function =");
    ASSERT_GT(best, tab);
    near_printed(value_after(ls, "The Value of POWER Maximizing Log-likelihood Function =", tab), kHet.best_power, 3, "best");
    // The search can pick grid points and nothing between them, so the two values need agree only
    // within one step of 0.5.
    EXPECT_LE(std::fabs(kHet.best_power - kHetGlsPower), 0.5);
    const int full = find(ls, "Source variable..    X                     POWER value =  1.500", best);
    ASSERT_GT(full, best);
    check_full(ls, full, kHet);
    // PRINT=BEST (the default) leaves out the short tables.
    const auto quiet = run("WLS Y WITH X /SOURCE=X /POWER=-2 TO 4 BY 0.5.");
    EXPECT_EQ(quiet.find("Regression Coefficient"), std::string::npos);
    EXPECT_NE(quiet.find("The Value of POWER Maximizing"), std::string::npos);
}

TEST_F(Wls, MtcarsStacklossWeightVariableAndNoConstant) {
    load("mtcars.csv");
    auto ls = lines(run("WLS MPG WITH WT HP /SOURCE=HP /POWER=-2 TO 3 BY 0.5."));
    EXPECT_TRUE(numbers().empty());
    check_full(ls, find(ls, "The Value of POWER"), kMtcars);
    load("stackloss.csv");
    ls = lines(run("WLS STACKLOS WITH AIRFLOW WATERTEM ACIDCONC /SOURCE=AIRFLOW /POWER=0 TO 4."));
    // Without BY, "0 TO 4" is a list of two values, 0 and 4, and draws no message. The reference
    // kStack belongs to the next command, which steps through 0, 1, 2, 3 and 4.
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{});
    ls = lines(run("WLS STACKLOS WITH AIRFLOW WATERTEM ACIDCONC /SOURCE=AIRFLOW /POWER=0 TO 4 BY 1."));
    check_full(ls, find(ls, "The Value of POWER"), kStack);
    ls = lines(run("WLS STACKLOS WITH AIRFLOW WATERTEM ACIDCONC /WEIGHT=W."));
    EXPECT_TRUE(numbers().empty());
    // A WEIGHT variable means no power search and so no "The Value of POWER" line; the weight
    // heading marks where the results start.
    const int head = find(ls, "Weight variable..    W");
    ASSERT_GE(head, 0);
    check_full(ls, head, kStackWeight);
    load("het.csv");
    ls = lines(run("WLS Y WITH X /SOURCE=X /POWER=1.5 /NOCONSTANT."));
    // NOCONSTANT itself logs 10572. With a single POWER there is no search either, so the block is
    // found by its source heading, and the check for a constant row is turned off.
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{10572});
    check_full(ls, find(ls, "Source variable.."), kHetNoConst, false);
}

TEST_F(Wls, PowerListsAndDefaults) {
    load("het.csv");
    // Expected list, length and messages for one POWER text. A range from -10 by 1 keeps 15 values
    // from -6.5, so the last is -6.5 + 14 = 7.5. A range from -6 to 7 by 0.05 would have 261
    // values and is cut at 150, ending at -6 + 149 * 0.05 = 1.45. The tiny step 1e-300 must stop
    // at the same 150. DELTA values are appended to the POWER list.
    struct Case {
        const char* powers;
        std::vector<double> first;  // the first values
        int count;
        std::vector<std::int32_t> messages;
    } cases[] = {
        {"/POWER=0 TO 2 BY 0.5", {0, 0.5, 1, 1.5, 2}, 5, {}},
        {"/POWER=0 TO 2", {0, 2}, 2, {}},
        {"/POWER=1 TO 1", {1}, 1, {}},
        {"/POWER=0 1 /DELTA=2 3", {0, 1, 2, 3}, 4, {}},
        {"/POWER=-10 TO 10 BY 1", {-6.5, -5.5}, 15, {15823, 15824}},
        {"/POWER=-6 TO 7 BY 0.05", {-6, -5.95}, 150, {15818}},
        {"/POWER=0 BY 0.5 TO 2", {0, 0.5, 1, 1.5, 2}, 5, {}},
        {"/POWER=0 TO 1 BY 1e-300", {0}, 150, {15818}},
        {"", {1}, 1, {15815}},
        {"/POWER=2 TO 0 BY 0.5", {}, 0, {15817, 15815}},
        {"/POWER=A", {}, 0, {15816, 15815}},
    };
    // Check-only runs parse the command and fill WLS without fitting, which is enough here and
    // keeps the lists of 150 values quick. The option stays set across the runs of the loop, so it
    // has to be cleared at the end.
    quav::mutable_session_options().check_only = true;
    for (const Case& c : cases) {
        run(std::string("WLS Y WITH X /SOURCE=X ") + c.powers + ".");
        EXPECT_EQ(numbers(), c.messages) << c.powers;
        // A count of 0 marks a list that is refused; its messages are compared, but WLS.NPOWERS
        // and WLS.POWERS are not.
        if (c.count == 0) continue;
        EXPECT_EQ(WLS.NPOWERS, c.count) << c.powers;
        // POWERS is counted from 1, so the first value is POWERS[1] and the last is
        // POWERS[NPOWERS].
        for (std::size_t j = 0; j < c.first.size(); ++j) EXPECT_NEAR(WLS.POWERS[j + 1], c.first[j], 1e-12) << c.powers;
        EXPECT_LE(WLS.POWERS[WLS.NPOWERS], 7.5);
    }
    run("WLS Y WITH X.");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15813, 15815}));
    // With neither SOURCE nor WEIGHT given, the predictor X is taken as the source. The name is
    // compared with its blank padding, hence the explicit length of 8.
    EXPECT_EQ(std::string(WLS.SRCNAME, 8), "X       ");
    quav::mutable_session_options().check_only = false;
}

TEST_F(Wls, SaveTheWeightOfTheBestPower) {
    load("het.csv");
    const auto ls = lines(run("WLS Y WITH X /SOURCE=X /POWER=-2 TO 4 BY 0.5 /SAVE=WEIGHT."));
    EXPECT_TRUE(numbers().empty());
    const int h = find(ls, "The following new variables are being created:");
    ASSERT_GE(h, 0);
    // The new variable's line comes four lines below the heading. Its label gives the exponent
    // with the minus sign: the best POWER 1.5 saves X to the power -1.5.
    EXPECT_EQ(ls[h + 4], "  WGT_1       WLS weight for Y, X** -1.500");
    const auto& d = quav::working_dictionary();
    const double* w = quav::active_column(d.find("WGT_1"));
    const double* x = quav::active_column(d.find("X"));
    ASSERT_NE(w, nullptr);
    // The tolerance is relative, because the weights shrink as X grows; a fixed one would let
    // small weights pass with large errors.
    for (int i = 0; i < 200; ++i) EXPECT_NEAR(w[i], std::pow(x[i], -1.5), 1e-15 * std::fabs(w[i]));
    std::vector<std::int32_t> dir;
    split_records(0, 0, &dir);
    // This model's directory lists 2, 3 and 4. The check-only test below, where no case is read,
    // finds 2 alone.
    EXPECT_EQ(dir, (std::vector<std::int32_t>{2, 3, 4}));
    // WEIGHT saves nothing.
    run("WLS Y WITH X /WEIGHT=X /SAVE=WEIGHT.");
    // The dictionary returns 0 for a name it does not hold, so this shows that no second weight
    // variable was made.
    EXPECT_EQ(quav::working_dictionary().find("WGT_2"), 0);
}

TEST_F(Wls, ApplyAndTheOtherProceduresModels) {
    load("het.csv");
    const std::string first = run("WLS Y WITH X /SOURCE=X /POWER=0 TO 3 BY 0.5.");
    const std::string again = run("WLS /APPLY.");
    EXPECT_TRUE(numbers().empty());
    // Keeps the part from the source heading up to the line naming the stored model. That line
    // must stay out, as the two runs store under different names. Both phrases have to be in the
    // text: substr throws if the first is absent.
    auto cut = [](const std::string& s) { return s.substr(s.find("Source variable"), s.find("Model MODEL") - s.find("Source variable")); };
    EXPECT_EQ(cut(first), cut(again));
    // The command's own POWER list wins.
    const std::string own = run("WLS /APPLY=MODEL1 /POWER=1.5.");
    EXPECT_NE(own.find("POWER value =  1.500"), std::string::npos);
    EXPECT_EQ(own.find("Log-likelihood Function = -543"), std::string::npos);
    run("2SLS /APPLY=MODEL1.");
    const auto a = numbers();
    EXPECT_TRUE(std::find(a.begin(), a.end(), 902) != a.end());
    run("2SLS /EQUATION=Y WITH X /INSTRUMENTS=X.");
    // The three WLS runs took MODEL1 to MODEL3 and the refused 2SLS took no name, so the 2SLS
    // equation just run is MODEL4. A model of the other procedure gives 902, where an unknown name
    // gives 901.
    run("WLS /APPLY=MODEL4.");
    const auto b = numbers();
    EXPECT_TRUE(std::find(b.begin(), b.end(), 902) != b.end());
    // A model stored with WEIGHT, applied with a new SOURCE: the default POWER.
    run("WLS Y WITH X /WEIGHT=X.");
    run("WLS /APPLY /SOURCE=X.");
    // The stored model has no POWER list to hand on, so the result is the same single value 1 that
    // an absent POWER gives.
    EXPECT_EQ(WLS.NPOWERS, 1);
    EXPECT_EQ(WLS.POWERS[1], 1.0);
}

TEST_F(Wls, Messages) {
    struct Case {
        const char* command;
        // The numbers are compared whole and in order, so an extra message fails the row too.
        // 15815 stands in rows that give no POWER list; rows that end at an earlier error lack it.
        std::vector<std::int32_t> expect;
    } cases[] = {
        {"WLS Y WITH X /SOURCE=X /FOO.", {15802}},
        {"WLS VARIABLES=Y X WITH X /SOURCE=X.", {15803, 15009, 15808}},
        {"WLS VARIABLES=Y /SOURCE=X.", {15804, 15808}},
        {"WLS Y WITH X /WEIGHT=NOPE.", {15805, 15813, 15815}},
        {"WLS Y WITH X /SOURCE=NOPE.", {15806, 15009, 15813, 15815}},
        {"WLS Y WITH X /SOURCE=X /WEIGHT=X.", {15807}},
        {"WLS Y WITH X /SOURCE=X Y.", {15835}},
        {"WLS Y WITH X /SOURCE=X /SOURCE=X.", {15812, 15815}},
        {"WLS Y WITH X /POWER=1 /WEIGHT=X.", {15814}},
        {"WLS Y WITH X /SOURCE=X /PRINT=BEST ALL.", {15836, 15815}},
        {"WLS Y WITH X /SOURCE=X /PRINT=5.", {15837, 15815}},
        {"WLS Y WITH X /SOURCE=X /PRINT=FOO.", {15838, 15815}},
        {"WLS Y WITH X /SOURCE=X /PRINT.", {15839, 15815}},
        {"WLS Y WITH X /SOURCE=X /SAVE=FOO.", {15840, 15815}},
        {"WLS Y WITH X /SOURCE=X /SAVE=WEIGHT /SAVE=WEIGHT.", {15841, 15815}},
        {"WLS Y WITH X /SOURCE=X /CONSTANT /NOCONSTANT.", {15845, 15815, 10572}},
        {"WLS /SOURCE=X.", {15010, 15808}},
        {"WLS Y WITH X /SOURCE=X /APPLY=NOSUCH.", {901, 15815}},
    };
    for (const Case& c : cases) {
        // A fresh file for each row keeps variables saved by one command from changing the next.
        load("het.csv");
        run(c.command);
        EXPECT_EQ(numbers(), c.expect) << c.command;
    }
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

// The text with line `at` of the first directory record's content replaced.
std::string directory_line(const std::string& text, int at, const std::string& line) {
    // Moves to the first content line after the header of the first KIND 1 record. The text must
    // contain such a header: otherwise npos + 1 wraps to 0 and the first line of the text is
    // replaced.
    std::size_t pos = text.find('\n', text.find(" KIND 1 LENGTH ")) + 1;
    for (int i = 0; i < at; ++i) pos = text.find('\n', pos) + 1;
    std::string out(text);
    // The newline is not part of the replaced range, so the number of lines stays the same.
    // Positions are looked up in text, which does not change, not in the copy.
    return out.replace(pos, text.find('\n', pos) - pos, line);
}

TEST_F(Wls, ModelsFileReadsBackByteForByte) {
    load("het.csv");
    run("WLS Y WITH X /SOURCE=X /POWER=0 TO 3 BY 0.5 /SAVE=WEIGHT.");
    run("2SLS /EQUATION=Y WITH X /INSTRUMENTS=X.");
    // Text and cells are both taken before the read, so the comparison covers the written form and
    // the store in memory. One WLS and one 2SLS model are in it.
    const std::string text = quav::model_file_text();
    const std::vector<std::int32_t> cells = quav::model_store_cells();
    ASSERT_TRUE(quav::read_model_file_text(text));
    EXPECT_EQ(quav::model_file_text(), text);
    EXPECT_EQ(quav::model_store_cells(), cells);
    ASSERT_EQ(quav::stored_models().size(), 2u);
    // A model of the file is applied by name after the store was read back.
    const std::string applied = run("WLS /APPLY=MODEL1.");
    EXPECT_TRUE(numbers().empty());
    // Numbering goes on after the two models that were read back, so the new model cannot take the
    // name of either.
    EXPECT_NE(applied.find("Model MODEL3 is stored for APPLY."), std::string::npos);
    // Damaged forms are refused and leave the store as it was.
    const std::string damaged[] = {
        "QUAV MODELS 2\n",
        text.substr(0, text.size() - 5),
        std::string(text).replace(text.find("LENGTH "), 8, "LENGTH 9"),
        std::string(text).replace(text.find("W4 "), 4, "W4 x"),
        // A directory whose entry count or entries do not fit its record: APPLY
        // would walk past the end of the store.
        directory_line(text, 0, "W4 1 1000000"),
        directory_line(text, 0, "W4 1 2147483647"),
        directory_line(text, 1, "W4 2 2 5"),
        directory_line(text, 1, "W4 2 9 1"),
    };
    // "LENGTH " has 7 characters, so replacing 8 changes the first digit of the length as well; in
    // the same way 4 characters from "W4 " turn the start of a value into x.
    for (const std::string& d : damaged) EXPECT_FALSE(quav::read_model_file_text(d)) << d.substr(0, 80);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, ExactFitsConstantsAndSplitGroupsOnTiny) {
    load("tiny.csv");
    // Two exact fits: the best POWER cannot be determined.
    auto out = run("WLS E WITH X /SOURCE=S /POWER=0 TO 2.");
    // One warning per case with S <= 0, then their count for the fit.
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15821, 15821, 15834}));
    // POWER 0 and 2 are both fitted exactly, and a fit without a finite log-likelihood prints
    // words in place of the number. The two cases with S <= 0 were warned about once each, not
    // once for each POWER.
    EXPECT_NE(out.find("Log-likelihood Function = (exact fit)     POWER value =   .000"), std::string::npos);
    EXPECT_NE(out.find("The value of POWER maximizing log-likelihood function cannot be determined,"), std::string::npos);
    EXPECT_NE(out.find("because more than one POWER provides exact fit.\nNo weight variable will be saved."),
              std::string::npos);
    // The exact-fit line at widths 108 and 109.
    run("SET WIDTH=108.");
    out = run("WLS E WITH X /SOURCE=S /POWER=1.");
    EXPECT_NE(out.find("Log-likelihood Function is infinity or a very large positive number.\n"), std::string::npos);
    // The long sentence has exactly 109 characters. At width 108 it does not fit and the short
    // form ending in "number." is printed; at 109 it just fits.
    run("SET WIDTH=109.");
    out = run("WLS E WITH X /SOURCE=S /POWER=1.");
    EXPECT_NE(out.find("Log-likelihood Function is infinity or a very large positive number because of the exact or "
                       "nearly exact fit.\n"),
              std::string::npos);
    // A constant predictor is dropped after weighting; a constant SOURCE gets its note.
    out = run("WLS Y WITH X ONE /SOURCE=C /POWER=0 1 /PRINT=ALL.");
    EXPECT_NE(out.find("The following variables are constants after weighting:\n  ONE"), std::string::npos) << out;
    EXPECT_NE(out.find("Note: the SOURCE variable is a constant or very close to it."), std::string::npos);
    // Nothing but a constant predictor: not fitted.
    out = run("WLS Y WITH ONE /SOURCE=S /POWER=0 1.");
    EXPECT_NE(out.find("Equation was not fit.     "), std::string::npos) << out;
    const auto got = numbers();
    // One message for each of the two POWER values tried.
    EXPECT_EQ(std::count(got.begin(), got.end(), 15828), 2);
    // Two split groups, each with its own best POWER and its own weights.
    run("SPLIT FILE BY G.");
    out = run("WLS Y WITH X /SOURCE=S /POWER=-2 TO 2 BY 0.5 /SAVE=WEIGHT.");
    // The label has the word POWER instead of a number, since each split group may choose a
    // different value and one label serves them both.
    EXPECT_NE(out.find("  WGT_1       WLS weight for Y, S** -POWER\n"), std::string::npos);
    const auto ls = lines(out);
    const int b1 = find(ls, "The Value of POWER Maximizing Log-likelihood Function =");
    const int b2 = find(ls, "The Value of POWER Maximizing Log-likelihood Function =", b1 + 1);
    ASSERT_GT(b2, b1);
    const double p1 = value_after(ls, "The Value of POWER Maximizing Log-likelihood Function =", b1);
    const double p2 = value_after(ls, "The Value of POWER Maximizing Log-likelihood Function =", b2);
    EXPECT_NE(p1, p2);
    const auto& d = quav::working_dictionary();
    const double* w = quav::active_column(d.find("WGT_1"));
    const double* s = quav::active_column(d.find("S"));
    // The first ten cases are group 1 and use its POWER p1; the remaining eight use p2. A case
    // with S <= 0 has no weight and holds GLBSYSMS instead.
    for (int i = 0; i < 18; ++i) {
        if (s[i] <= 0) {
            EXPECT_EQ(w[i], CMNGLB.GLBSYSMS) << i;
            continue;
        }
        EXPECT_NEAR(w[i], std::pow(s[i], -(i < 10 ? p1 : p2)), 1e-12) << i;
    }
    // A weighted count of 1.4 with a constant is too few; 1.6 is enough.
    run("SPLIT FILE OFF.");
    run("WEIGHT BY W.");
    out = run("WLS Y WITH X /SOURCE=S /POWER=1.");
    const auto weighted = numbers();
    // Only 15030 is looked for, because the cases with S <= 0 log messages of their own in this
    // run.
    EXPECT_TRUE(std::find(weighted.begin(), weighted.end(), 15030) == weighted.end());
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, StorageFailuresFreeWhatWasReserved) {
    std::vector<std::int32_t> seen;
    // Each round makes a different reservation of the command fail. The count is armed after the
    // file is loaded, so GET is not the one that fails, and is switched off before the next load.
    // That load must log nothing, which shows that the session still works after the failure
    // before it.
    for (int n = 1; n <= 40; ++n) {
        load("het.csv");
        quav::fail_nth_reservation(n);
        run("WLS Y WITH X /SOURCE=X /POWER=0 TO 2 BY 0.5 /SAVE=WEIGHT.");
        quav::fail_nth_reservation(0);
        for (auto m : numbers()) seen.push_back(m);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 15801), seen.end());
}

TEST_F(Wls, UserMissingValuesAndFrequencyWeights) {
    // This file comes from kDir, not from the folder that load uses.
    run("GET CSV='" + kDir + "tiny.csv'.");
    run("MISSING VALUES X2 (99).");
    auto out = run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 X2.");
    EXPECT_EQ(out.find("User-defined Missing Data has been included"), std::string::npos);
    auto recs = split_records(3, 1);
    EXPECT_EQ(recs[0].N, 12.0);
    run("SET REGMISSING=INCLUDE.");
    out = run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 X2.");
    EXPECT_NE(out.find("User-defined Missing Data has been included"), std::string::npos);
    recs = split_records(3, 1);
    // X2 is an instrument only, yet its user-missing 99 drops the case: 12 cases are used. With
    // REGMISSING=INCLUDE the value counts as valid and the case returns, making 13.
    EXPECT_EQ(recs[0].N, 13.0);
    // WLS with frequency weights equals the fit on duplicated rows: the
    // weighted stackloss file against its rows repeated W times.
    load("stackloss.csv");
    run("WEIGHT BY W.");
    const auto a = lines(run("WLS STACKLOS WITH AIRFLOW WATERTEM /SOURCE=AIRFLOW /POWER=0 TO 2 BY 0.5."));
    // Weighting ends here so that the duplicated rows are not weighted a second time.
    run("WEIGHT OFF.");
    std::string dup = "AIRFLOW,WATERTEM,ACIDCONC,STACKLOS,W\n";
    {
        std::ifstream in(kWls + "stackloss.csv");
        std::string l;
        std::getline(in, l);
        while (std::getline(in, l)) {
            // W is the last column and a single digit, so the last character of the line is the
            // count: a row ending in ",3" is written three times. A wider W, or any character
            // after it, would break this.
            const int w = l.back() - '0';
            for (int k = 0; k < w; ++k) dup += l + "\n";
        }
    }
    const std::string path = ::testing::TempDir() + "quav_stackloss_dup.csv";
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so GET
    // reads complete contents.
    std::ofstream(path) << dup;
    run("GET CSV='" + path + "'.");
    const auto b = lines(run("WLS STACKLOS WITH AIRFLOW WATERTEM /SOURCE=AIRFLOW /POWER=0 TO 2 BY 0.5."));
    const int ta = find(a, "The Value of POWER"), tb = find(b, "The Value of POWER");
    ASSERT_GE(ta, 0);
    ASSERT_GE(tb, 0);
    ASSERT_EQ(a.size() - ta, b.size() - tb);
    for (std::size_t i = 0; i < a.size() - ta; ++i) {
        // Everything after the chosen POWER must be identical, except the line that names the
        // stored model, as each run gets its own number.
        if (a[ta + i].rfind("Model MODEL", 0) != 0) {
            EXPECT_EQ(a[ta + i], b[tb + i]);
        }
    }
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, CheckOnlyReadsNoCaseYetStoresTheModel) {
    load("het.csv");
    quav::mutable_session_options().check_only = true;
    const std::string out = run("WLS Y WITH X /SOURCE=X /POWER=0 TO 2.");
    quav::mutable_session_options().check_only = false;
    EXPECT_EQ(out.find("Log-likelihood"), std::string::npos);
    ASSERT_EQ(quav::stored_models().size(), 1u);
    std::vector<std::int32_t> dir;
    split_records(0, 0, &dir);
    EXPECT_EQ(dir, std::vector<std::int32_t>{2});
    // A syntax error writes no record.
    const std::size_t cells = quav::model_store_cells().size();
    run("WLS Y WITH X /SOURCE=X /POWER=A.");
    // A refused command must leave the store at its former size. Check-only is off again by now,
    // so the syntax error alone is the cause.
    EXPECT_EQ(quav::model_store_cells().size(), cells);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, StatusMessagesAndTheirVariants) {
    // ONE is a constant dependent variable. It gives 15825 for the whole file, 15826 once for each
    // split group, and 15827 when the flag is set. Too few cases give 15030, or 15032 with the
    // flag.
    struct Case {
        const char* setup;
        bool test_flag;
        const char* command;
        std::vector<std::int32_t> expect;
    } cases[] = {
        {"", false, "WLS ONE WITH X /SOURCE=S /POWER=1.", {15821, 15821, 15834, 15825}},
        {"SPLIT FILE BY G.", false, "WLS ONE WITH X /SOURCE=S /POWER=1.", {15821, 15821, 15834, 15826, 15826}},
        {"", true, "WLS ONE WITH X /SOURCE=S /POWER=1.", {15821, 15821, 15834, 15827}},
        {"MISSING VALUES Y (LO THRU 16.5).", false, "WLS Y WITH X /SOURCE=S /POWER=1.", {15030}},
        {"MISSING VALUES Y (LO THRU 16.5).", true, "WLS Y WITH X /SOURCE=S /POWER=1.", {15032}},
        {"", false, "WLS Y WITH X /WEIGHT=W /POWER=1.", {15814}},
    };
    for (const Case& c : cases) {
        load("tiny.csv");
        if (*c.setup) run(c.setup);
        // The flag is global, so it is set just before the command and cleared right after;
        // otherwise it would change the messages of the next row.
        CMNTIM.TIM0284 = c.test_flag ? 1 : 0;
        run(c.command);
        EXPECT_EQ(numbers(), c.expect) << c.setup << " " << c.command;
        CMNTIM.TIM0284 = 0;
        run("SPLIT FILE OFF.");
    }
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

// Past the first ten warnings 15820 or 15821 of a command only their number
// is logged; each fit (each split group) then says how many cases its weight
// values left out: as many as were warned about.
TEST_F(Wls, EachFitCountsTheCasesItsWeightsLeaveOut) {
    // 30 cases in two groups of 15; S <= 0 in 8 cases of group 1 and 5 of
    // group 2; W < 0 in 12 cases.
    std::string csv = "G,Y,X,S,W\n";
    for (int i = 1; i <= 30; ++i) {
        const int g = i <= 15 ? 1 : 2;
        // Group 1 loses the seven even cases 2 to 14 and case 15, which makes 8; group 2 loses 18,
        // 21, 24, 27 and 30. S is 0 where i is a multiple of 4 and -2 in the other bad cases, so
        // both zero and negative values occur.
        const bool bad_s = g == 1 ? i % 2 == 0 || i == 15 : i % 3 == 0;
        csv += std::to_string(g) + "," + std::to_string(2 * i + (i * 7) % 5) + "," + std::to_string(i) + "," +
               (bad_s ? (i % 4 == 0 ? "0" : "-2") : std::to_string(i % 6 + 1)) + "," + (i % 5 < 2 ? "-1" : "1.5") +
               "\n";
    }
    const std::string path = ::testing::TempDir() + "quav_wls_left_out.csv";
    std::ofstream(path) << csv;
    // The first row fits five POWER values, yet expects 13 warnings and not 65: a case is warned
    // about once for the command. Split groups share the total of 13 as 8 + 5.
    struct Case {
        const char* setup;
        const char* command;
        std::int32_t warning, warned;
        std::vector<std::string> notes;  // the details of 15834
    } cases[] = {
        {"", "WLS Y WITH X /SOURCE=S /POWER=0 TO 2 BY 0.5 /SAVE=WEIGHT.", 15821, 13, {"13"}},
        {"SPLIT FILE BY G.", "WLS Y WITH X /SOURCE=S /POWER=1.", 15821, 13, {"8 (split group 1)", "5 (split group 2)"}},
        {"", "WLS Y WITH X /WEIGHT=W.", 15820, 12, {"12"}},
    };
    for (const Case& c : cases) {
        run("GET CSV='" + path + "'.");
        if (*c.setup) run(c.setup);
        const std::string out = run(c.command);
        std::int32_t warned = 0;
        std::vector<std::string> notes;
        // Reading starts at before_, not at 0, so messages of earlier rows are not counted. The
        // log is read directly because the note's detail is needed as well as its number.
        for (std::size_t i = before_; i < quav::message_log().size(); ++i) {
            const auto& m = quav::message_log()[i];
            if (m.number == c.warning) ++warned;
            if (m.number == 15834) notes.push_back(m.detail);
        }
        EXPECT_EQ(warned, c.warned) << c.command;
        EXPECT_EQ(notes, c.notes) << c.command << out;
        // Ten warnings printed, then note 11 for the rest.
        EXPECT_NE(out.find("Further messages of this number are not shown for this command: " +
                           std::to_string(c.warning)),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(">Note 15834: Cases this fit leaves out for a SOURCE value of zero or less or a negative "
                           "WEIGHT value: " +
                           c.notes[0]),
                  std::string::npos)
            << out;
    }
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, NothingFittedAndAWorkingFileThatTakesNoNewVariables) {
    load("tiny.csv");
    run("WLS Y WITH ONE /SOURCE=S /POWER=0 1 /SAVE=WEIGHT.");
    auto got = numbers();
    // ONE is the sole predictor and a constant, so neither POWER gives a fit and there is no
    // weight to save. The message about that comes last, after those of the cases and fits.
    EXPECT_EQ(got.back(), 15819);
    EXPECT_EQ(quav::working_dictionary().find("WGT_1"), 0);
    // With this flag set the working file accepts no new variable. SAVE of either procedure then
    // logs 15034 and adds nothing. The flag is global and is cleared below for the tests that
    // follow.
    CMNOBV.OBV0454 = 1;
    run("WLS Y WITH X /SOURCE=S /POWER=0 1 /SAVE=WEIGHT.");
    got = numbers();
    EXPECT_EQ(got.back(), 15034);
    run("2SLS /EQUATION=Y WITH X /INSTRUMENTS=S W /SAVE=PRED.");
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15034});
    CMNOBV.OBV0454 = 0;
    EXPECT_EQ(quav::working_dictionary().find("WGT_1"), 0);
    EXPECT_EQ(quav::working_dictionary().find("PRE_1"), 0);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, AppliedModelsThatTheFileCannotHold) {
    load("tiny.csv");
    run("WLS Y WITH X /SOURCE=S /POWER=1.");
    run("WLS Y WITH X ONE W E C /SOURCE=S /POWER=1.");
    load("het.csv");  // Y and X only
    // Loading another file leaves the stored models in place, so MODEL1 can still be applied; its
    // SOURCE S then fails like any unknown SOURCE name, with 15806.
    run("WLS /APPLY=MODEL1.");
    auto got = numbers();
    EXPECT_NE(std::find(got.begin(), got.end(), 15806), got.end());  // its SOURCE is not in the file
    run("WLS /APPLY=MODEL2.");
    got = numbers();
    EXPECT_NE(std::find(got.begin(), got.end(), 15010), got.end());  // more variables than the file has
    // The variable count has to be the first complaint, ahead of whatever follows from names the
    // file lacks.
    EXPECT_EQ(got.front(), 15010);
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Wls, ValuesWhoseSquaresOverflowAreNotFitted) {
    // HUGE: in group 1 the dependent BIG is near 1e200, its weighted sum of
    // squares is not a number; group 2 (BIG equal to Y) is fitted as usual.
    load("huge.csv");
    run("SPLIT FILE BY G.");
    auto ls = lines(run("WLS BIG WITH X /SOURCE=S /POWER=1 /SAVE=WEIGHT."));
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15822});
    for (const std::string& l : ls) EXPECT_EQ(l.find("***"), std::string::npos) << l;
    EXPECT_GE(find(ls, "Equation was not fit."), 0);
    const int t = find(ls, "------------------ Variables in the Equation");
    ASSERT_GE(t, 0);
    EXPECT_EQ(find(ls, "------------------ Variables in the Equation", t + 1), -1);  // group 2 only
    // The reference pair holds the constant at 0 and the slope at 1, while the listing prints the
    // slope first.
    near_printed(number(words(ls[t + 3])[1]), kHugeGroup2[1], 6, "B of X");
    near_printed(number(words(ls[t + 4])[1]), kHugeGroup2[0], 6, "constant");
    const auto& d = quav::working_dictionary();
    const double* wgt = quav::active_column(d.find("WGT_1"));
    const double* s = quav::active_column(d.find("S"));
    ASSERT_NE(wgt, nullptr);
    // Six cases in each group. Group 1 was not fitted and so has no weight; group 2 has 1 / S, as
    // POWER is 1.
    for (int i = 0; i < 12; ++i) {
        if (i < 6) EXPECT_EQ(wgt[i], CMNGLB.GLBSYSMS) << i;
        else EXPECT_DOUBLE_EQ(wgt[i], 1.0 / s[i]) << i;
    }
    // A power search in which no POWER value can be fitted picks none.
    run("SPLIT FILE OFF.");
    ls = lines(run("WLS BIG WITH X /SOURCE=S /POWER=0 1."));
    // One 15822 for each POWER value, and no line naming a best one, since there is no
    // log-likelihood to compare.
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15822, 15822}));
    EXPECT_EQ(find(ls, "The Value of POWER Maximizing"), -1);
    for (const std::string& l : ls) EXPECT_EQ(l.find("***"), std::string::npos) << l;
}

TEST_F(Wls, CaseWeightsWhoseSumsOverflowAreNotTakenForConstants) {
    // Case weights of 1e308: every weighted sum of squares overflows.  That
    // is 15822 for each POWER value, not variables that are "constants after
    // weighting" (the overflowed dispersions are not numbers, not zeros).
    const std::string path = ::testing::TempDir() + "wls_heavy.csv";
    // Two weights of 1e308 already add up to 2e308, above the largest double of about 1.8e308. At
    // POWER 0 the SOURCE contributes a factor of 1, so the overflow there comes from the case
    // weights alone.
    std::ofstream(path, std::ios::binary)
        << "Y,X,S,W\n3,1,1,1e308\n5,2,2,1e308\n4,3,3,1e308\n9,4,4,1e308\n8,5,5,1e308\n";
    run("GET CSV='" + path + "'.");
    ASSERT_TRUE(numbers().empty());
    run("WEIGHT BY W.");
    const auto ls = lines(run("WLS Y WITH X /SOURCE=S /POWER=0 1."));
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15822, 15822})) << listing.str();
    EXPECT_EQ(find(ls, "The following variables are constants after weighting:"), -1);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace tsls_test
