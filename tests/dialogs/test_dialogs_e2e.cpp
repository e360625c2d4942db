// What a dialog accepts or refuses, checked against what the command does:
// a test routine composes the 2SLS or WLS command from a dialog's state and
// runs it through quav.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/callbacks.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "tests/common/quav_process.h"

namespace dlg = quav::dlg;

namespace {

constexpr int kD = 3;
const std::string kRoot = std::string(QUAV_SOURCE_DIR) + "/tests/";

// Puts a space before each name and cuts a label off at the first space: {"X  first", "Y"} gives "
// X Y". Callers that need no leading space use substr(1), which throws std::out_of_range on an
// empty list, so those lists must hold at least one item.
std::string join(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += " " + i.substr(0, i.find(' '));
    return s;
}

// The 2SLS dialog: dependent 100, explanatory 110, instruments 120, save boxes 190 and 200.
struct TwoStageDialog {
    TwoStageDialog(const std::string& dep, const std::vector<std::string>& x, const std::vector<std::string>& z, bool save) {
        dlg::reset();
        dlg::add_dialog(kD);
        for (int id : {72, 100, 110, 120, 190, 200}) dlg::add_control(kD, id);
        dlg::add_item(kD, 100, dep);
        for (const auto& v : x) dlg::add_item(kD, 110, v);
        for (const auto& v : z) dlg::add_item(kD, 120, v);
        dlg::set_checked(kD, 190, save);
        dlg::set_checked(kD, 200, save);
        // An allowance of 4 exceeds the two save boxes, so the new-variable question never comes
        // up and no answer has to be scripted.
        dlg::set_allowance(4);
    }
    bool accept() {
        CBTSLS(1, 0, 110, 120, 0, kD, 0);
        return dlg::veto(kD) == 0;
    }
    // The first dialog below gives "2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME
    // FPRICE TREND /SAVE= PRED RESID.". It works on a refused dialog too, which is how the
    // command's own refusal is tested.
    std::string command() const {
        std::string c = "2SLS /EQUATION=" + join(dlg::items(kD, 100)).substr(1) + " WITH" + join(dlg::items(kD, 110)) +
                        " /INSTRUMENTS=" + join(dlg::items(kD, 120)).substr(1);
        if (dlg::checked(kD, 190) || dlg::checked(kD, 200)) {
            c += " /SAVE=";
            if (dlg::checked(kD, 190)) c += " PRED";
            if (dlg::checked(kD, 200)) c += " RESID";
        }
        return c + ".";
    }
};

// The WLS dialog: dependent 100 ... as the callbacks name them: predictors
// 150, source 240, start 170, stop 171, step 190, save box 220.
struct WeightedDialog {
    WeightedDialog(const std::string& start, const std::string& stop, const std::string& step) {
        dlg::reset();
        dlg::add_dialog(kD);
        for (int id : {76, 100, 150, 170, 171, 190, 220, 240, 250}) dlg::add_control(kD, id);
        // The name in 250 becomes the dependent variable in command(); 100 is added but stays
        // empty.
        dlg::add_item(kD, 250, "Y");
        dlg::add_item(kD, 150, "X");
        dlg::add_item(kD, 240, "X");
        dlg::set_text(kD, 170, start);
        dlg::set_text(kD, 171, stop);
        dlg::set_text(kD, 190, step);
        dlg::set_allowance(1);
    }
    bool accept() {
        CBWLSQ(1, 0, 0, 0, 0, kD, 0);
        return dlg::veto(kD) == 0;
    }
    // The power fields are copied as typed, so the command parses the same text the callback
    // judged, for example "WLS Y WITH X /SOURCE=X /POWER=-6.5 TO 7.5 BY 0.1.".
    std::string command() const {
        return "WLS" + join(dlg::items(kD, 250)) + " WITH" + join(dlg::items(kD, 150)) + " /SOURCE=" +
               join(dlg::items(kD, 240)).substr(1) + " /POWER=" + dlg::text(kD, 170) + " TO " + dlg::text(kD, 171) +
               " BY " + dlg::text(kD, 190) + ".";
    }
};

// The space before and the colon after the number keep it from matching inside a longer one.
bool reports(const quavtest::Result& r, const std::string& number) {
    return r.listing.find(" " + number + ":") != std::string::npos;
}

TEST(DialogsEndToEnd, TwoStageDialogAgainstTheCommand) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    TwoStageDialog ok("CONSUMP", {"PRICE", "INCOME"}, {"INCOME", "FPRICE", "TREND"}, true);
    ASSERT_TRUE(ok.accept());
    auto r = quavtest::run_quav("GET CSV='" + kRoot + "tsls/kmenta.csv'.\n" + ok.command() + "\n", {}, {.output = true});
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(r.listing.find("Equation number:    1"), std::string::npos);
    EXPECT_NE(r.listing.find("  PRE_1       2SLS predicted value of CONSUMP Equation 1"), std::string::npos);
    EXPECT_NE(r.listing.find("  RES_1       2SLS residual of CONSUMP Equation 1"), std::string::npos);
    EXPECT_EQ(dlg::teardown(), 0);

    // Three explanatory variables against two instruments: the dialog vetoes, and the command must
    // agree by reporting 15858 and ending with status 1.
    TwoStageDialog refused("CONSUMP", {"PRICE", "INCOME", "FPRICE"}, {"INCOME", "TREND"}, false);
    EXPECT_FALSE(refused.accept());
    r = quavtest::run_quav("GET CSV='" + kRoot + "tsls/kmenta.csv'.\n" + refused.command() + "\n", {}, {.output = true});
    EXPECT_TRUE(reports(r, "15858")) << r.listing;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dlg::teardown(), 0);
}

TEST(DialogsEndToEnd, PowerRangesAgainstTheCommand) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    const std::string get = "GET CSV='" + kRoot + "wls/het.csv'.\n";
    WeightedDialog fine("-6.5", "7.5", "0.1");
    ASSERT_TRUE(fine.accept());
    auto r = quavtest::run_quav(get + fine.command() + "\n", {}, {.output = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(reports(r, "15818")) << r.listing;
    EXPECT_NE(r.listing.find("The Value of POWER Maximizing"), std::string::npos);

    // Halving the step from 0.1 to 0.05 doubles the steps from 140 to 280, past what both the
    // dialog and the command take.
    WeightedDialog many("-6.5", "7.5", "0.05");
    EXPECT_FALSE(many.accept());
    r = quavtest::run_quav(get + many.command() + "\n", {}, {.output = true});
    EXPECT_TRUE(reports(r, "15818")) << r.listing;

    WeightedDialog high("8", "9", "0.5");
    EXPECT_TRUE(high.accept());  // the dialog lets a start above 7.5 through
    r = quavtest::run_quav(get + high.command() + "\n", {}, {.output = true});
    // Here the two sides differ: the command reports 15823 for a range the dialog accepted.
    EXPECT_TRUE(reports(r, "15823")) << r.listing;
    EXPECT_EQ(dlg::teardown(), 0);
}

}  // namespace
