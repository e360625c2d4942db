// The 2SLS and WLS dialog callbacks driven by event and control id through
// the dialog stand-in: copying without duplicates, the memory failure, the
// instrument and new-variable checks, the deselect and the POWER range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/callbacks.h"
#include "host/diag.h"
#include "host/dialog.h"

namespace dlg = quav::dlg;

namespace {

constexpr int kD = 7;  // the dialog number

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        dlg::reset();
        dlg::add_dialog(kD);
        // A control must be added here before a test fills or queries it; the ids are the ones the
        // callbacks are handed or address themselves, such as 72 and 76, which they switch on and
        // off.
        for (int id : {72, 76, 100, 110, 120, 150, 170, 171, 190, 200, 220, 240}) dlg::add_control(kD, id);
    }
    // Every string list taken is disposed and every record owned.
    void TearDown() override { EXPECT_EQ(dlg::teardown(), 0); }
    // Keeps the order in which messages were raised, so comparing the whole vector also checks
    // that no extra message appeared.
    static std::vector<int> numbers() {
        std::vector<int> n;
        for (const auto& m : dlg::messages()) n.push_back(m.number);
        return n;
    }
    // Matches the whole log entry, not a prefix: "75 150 1" would not count "75 150 10". Entries
    // holding a window handle can't be spelled out, so the tests match those by prefix instead.
    static int count(const std::string& entry) {
        const auto& l = dlg::call_log();
        return static_cast<int>(std::count(l.begin(), l.end(), entry));
    }
};

TEST_F(Dialogs, CopySelectsWhatIsThereAndAppendsTheRest) {
    dlg::add_item(kD, 100, "PRICE  Price of food", 3, true);
    dlg::add_item(kD, 100, "INCOME  Disposable income", 2, true);
    dlg::add_item(kD, 100, "TREND", 1, false);
    dlg::add_item(kD, 150, "FPRICE", 1, false);
    dlg::add_item(kD, 150, "PRICE", 5, false);
    CBTSLS(120, 0, 100, 150, 0, kD, 0);
    EXPECT_EQ(dlg::items(kD, 150), (std::vector<std::string>{"FPRICE", "PRICE", "INCOME  Disposable income"}));
    // Matching is by the name before the label and on the full name: "PRICE  Price of food" finds
    // "PRICE" at index 1, not "FPRICE" at 0. Index 2 is the newly appended INCOME, selected as
    // well; TREND was not selected in the source, so it is not copied.
    EXPECT_EQ(dlg::selected(kD, 150), (std::vector<int>{1, 2}));
    EXPECT_EQ(dlg::use_count(kD, 150, 1), 5);  // the matched item is left alone
    EXPECT_EQ(dlg::use_count(kD, 100, 0), 3);
    EXPECT_EQ(dlg::use_count(kD, 150, 2), 3);  // the copy counts one more
    EXPECT_EQ(dlg::use_count(kD, 100, 1), 3);  // and the source takes its count
    EXPECT_EQ(count("70 150 1"), 1);           // scrolled to the smallest index matched
    EXPECT_EQ(count("76 18 TSLS1"), 1);
    EXPECT_EQ(count("suspend 11"), 0);  // window handles are the stand-in's; check the pairing instead
    const auto& l = dlg::call_log();
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("suspend", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("resume", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("dispose", 0) == 0; }), 2);
    EXPECT_EQ(count("75 150 6"), 1);  // exactly one selected after the first item
    EXPECT_EQ(count("75 150 10"), 0);
    EXPECT_TRUE(numbers().empty());
}

// An empty target has no match to scroll to, so the scroll entry carries -1, and the first item
// gives a "75 240 10" entry that a list already holding items does not get.
TEST_F(Dialogs, CopyIntoAnEmptyListNotifiesOneItem) {
    dlg::add_item(kD, 100, "Y", 1, true);
    CBWLSQ(120, 240, 0, 0, 0, kD, 0);  // WLS copies from 100 into the list in a2
    EXPECT_EQ(dlg::items(kD, 240), std::vector<std::string>{"Y"});
    EXPECT_EQ(count("75 240 10"), 1);
    EXPECT_EQ(count("75 240 6"), 1);
    EXPECT_EQ(count("70 240 -1"), 1);
}

TEST_F(Dialogs, MemoryFailureAtTheSecondNewItem) {
    for (const char* n : {"A", "B", "C"}) dlg::add_item(kD, 100, n, 1, true);
    // The second allocation fails, so of the three selected names A is appended, B hits the
    // failure and C is never reached. What was copied before the failure stays.
    dlg::fail_allocation(2);
    CBTSLS(130, 0, 100, 150, 0, kD, 0);
    EXPECT_EQ(numbers(), std::vector<int>{3337});
    EXPECT_EQ(dlg::messages()[0].op, 46);
    EXPECT_EQ(dlg::items(kD, 150), std::vector<std::string>{"A"});
    const auto& l = dlg::call_log();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind("70 150", 0) == 0; }));
    // The failure path must still do the closing work: scroll, resume the window once and dispose
    // both string lists. Leaving early would skip these.
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("resume", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("dispose", 0) == 0; }), 2);
}

// A row passes when there are at least as many instruments as explanatory variables and the ticked
// save boxes fit the allowance. With two boxes against an allowance of 1, 4869 is raised: answer 1
// vetoes, while answer 0 goes on, switches 72 on and shows "2". The last row fails both checks:
// answer 0 lets 4869 pass, but 3 variables against 2 instruments still veto with 4768.
TEST_F(Dialogs, TwoStageChecks) {
    struct Case {
        int explanatory, instruments;
        bool pred, resid;
        int allowance;
        std::vector<int> answers;
        int veto;
        std::vector<int> messages;
        std::vector<std::string> controls;
        std::string count_text;
    } cases[] = {
        {3, 2, false, false, 0, {}, 1, {4768}, {"off 72"}, ""},
        {2, 2, false, false, 0, {}, 0, {}, {"off 72"}, ""},
        {2, 3, true, true, 1, {1}, 1, {4869}, {"off 72"}, ""},
        {2, 3, true, true, 1, {0}, 0, {4869}, {"off 72", "on 72"}, "2"},
        {2, 3, true, false, 1, {}, 0, {}, {"off 72"}, ""},
        {3, 2, true, false, 0, {0}, 1, {4869, 4768}, {"off 72", "on 72"}, "1"},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, so each row needs its own reset; otherwise
        // items and messages of earlier rows would add up and the exact comparisons would fail.
        SetUp();
        for (int i = 0; i < c.explanatory; ++i) dlg::add_item(kD, 110, "X" + std::to_string(i));
        for (int i = 0; i < c.instruments; ++i) dlg::add_item(kD, 120, "Z" + std::to_string(i));
        dlg::set_checked(kD, 190, c.pred);
        dlg::set_checked(kD, 200, c.resid);
        dlg::set_allowance(c.allowance);
        dlg::script_answers(c.answers);
        CBTSLS(6, 0, 110, 120, 0, kD, 0);
        EXPECT_EQ(dlg::veto(kD), c.veto);
        EXPECT_EQ(numbers(), c.messages);
        EXPECT_EQ(dlg::control_log(), c.controls);
        EXPECT_EQ(dlg::text(kD, 72), c.count_text);
        if (!c.messages.empty() && c.messages[0] == 4869) {
            // Both values of the message equal the number of ticked boxes: 2 and 2 with both
            // ticked, 1 and 1 with only the first.
            EXPECT_EQ(dlg::messages()[0].values, (std::vector<std::int32_t>{(c.pred ? 1 : 0) + (c.resid ? 1 : 0),
                                                                             (c.pred ? 1 : 0) + (c.resid ? 1 : 0)}));
        }
        EXPECT_EQ(dlg::teardown(), 0);
    }
}

TEST_F(Dialogs, WlsDeselectsWhatTheOtherListHolds) {
    dlg::add_item(kD, 100, "X  first", 1, true);
    dlg::add_item(kD, 100, "Y", 1, true);
    dlg::add_item(kD, 100, "Z", 1, true);
    dlg::add_item(kD, 150, "Y");
    dlg::add_item(kD, 150, "Z  label");
    CBWLSQ(110, 0, 0, 0, 0, kD, 0);
    // Y and "Z  label" are both held by 150, so their indices 1 and 2 are deselected and only X at
    // 0 remains. Two items were dropped, yet the message comes once.
    EXPECT_EQ(dlg::selected(kD, 100), std::vector<int>{0});
    EXPECT_EQ(numbers(), std::vector<int>{4907});  // once for the event
    // Event 120: deselect against 240, then copy what is still selected into a2.
    dlg::add_item(kD, 240, "X");
    // X, the last selected item, is now held by 240 and is deselected before the copy, so nothing
    // is left to copy and 150 keeps its two items.
    CBWLSQ(120, 150, 0, 0, 0, kD, 0);
    EXPECT_TRUE(dlg::selected(kD, 100).empty());
    EXPECT_EQ(dlg::items(kD, 150).size(), 2u);
}

// A step larger than the range gives 4908, which also catches start equal to stop (0.5 against 0).
// From -6.5 to 7.5, a step of 0.05 makes 14 / 0.05 = 280 steps and gives 4771, while 0.1 makes 140
// and passes. The row starting at 8 passes with 1000 steps, and a step that reads as no number,
// like "abc", passes too.
TEST_F(Dialogs, WlsPowerRange) {
    struct Case {
        const char *start, *stop, *step;
        char sep;
        int veto;
        std::vector<int> messages;
        std::vector<std::string> controls;
    } cases[] = {
        {"0", "1", "2", '.', 1, {4908}, {"focus 190"}},
        {"0", "1", "1", '.', 0, {}, {"off 76"}},
        {"-6.5", "7.5", "0.05", '.', 1, {4771}, {"focus 190"}},
        {"-6.5", "7.5", "0.1", '.', 0, {}, {"off 76"}},
        {"8", "9", "0.001", '.', 0, {}, {"off 76"}},
        {"0", "0,5", "0,5", ',', 0, {}, {"off 76"}},
        {"0", "1", "abc", '.', 0, {}, {"off 76"}},
        {"1", "1", "0.5", '.', 1, {4908}, {"focus 190"}},
        // Six characters and more read whole ("0.0001" needs its terminator too);
        // a field longer than the 32-character buffer is cut there (this one to 0).
        {"0", "0.0005", "0.0001", '.', 0, {}, {"off 76"}},
        {"-6.500", "7.500", "0.0500", '.', 1, {4771}, {"focus 190"}},
        {"0", "1", "0.0000000000000000000000000000000000000001", '.', 0, {}, {"off 76"}},
    };
    for (const Case& c : cases) {
        SetUp();
        dlg::set_text(kD, 170, c.start);
        dlg::set_text(kD, 171, c.stop);
        dlg::set_text(kD, 190, c.step);
        dlg::set_decimal_separator(c.sep);
        CBWLSQ(1, 0, 0, 0, 0, kD, 0);
        EXPECT_EQ(dlg::veto(kD), c.veto) << c.start << " " << c.stop << " " << c.step;
        EXPECT_EQ(numbers(), c.messages) << c.step;
        EXPECT_EQ(dlg::control_log(), c.controls) << c.step;
        EXPECT_EQ(dlg::teardown(), 0);
    }
    // The save box with no allowance: answer 1 vetoes, 0 shows the notice.
    for (int answer : {1, 0}) {
        SetUp();
        dlg::set_text(kD, 170, "0");
        dlg::set_text(kD, 171, "2");
        dlg::set_text(kD, 190, "0.5");
        dlg::set_checked(kD, 220, true);
        dlg::script_answers({answer});
        CBWLSQ(6, 0, 0, 0, 0, kD, 0);
        EXPECT_EQ(numbers(), std::vector<int>{4770});
        EXPECT_EQ(dlg::veto(kD), answer == 1 ? 1 : 0);
        // Only the answer 0 reaches the control change; a veto leaves the control log empty.
        EXPECT_EQ(dlg::control_log(), answer == 1 ? std::vector<std::string>{} : std::vector<std::string>{"on 76"});
    }
}

TEST_F(Dialogs, OtherEventsAndTheStartUp) {
    dlg::add_item(kD, 100, "A", 1, true);
    // The low 16 bits hold the control id and the high bits a notification code. Ids 120 and 1
    // would act with a zero code; with 1 or 2 in the high bits, and for the unknown id 99, the
    // callbacks must leave no call in the log.
    CBTSLS(120 | (1 << 16), 0, 100, 150, 0, kD, 0);
    CBWLSQ(1 | (2 << 16), 0, 0, 0, 0, kD, 0);
    CBTSLS(99, 0, 100, 150, 0, kD, 0);
    CBWLSQ(99, 150, 0, 0, 0, kD, 0);
    EXPECT_TRUE(dlg::call_log().empty());
    EXPECT_TRUE(dlg::items(kD, 150).empty());
    EXPECT_EQ(CBKMAIN(5, 0, 256, ""), 1);
    EXPECT_EQ(CBKMAIN(0, 0, 0, ""), 0);
}

TEST_F(Dialogs, AStringListUsedAfterItWasDisposedIsReported) {
    const int l = dlg::win_list_get_all(dlg::list_window(kD, 100));
    dlg::slist_dispose(l);
    // The report arrives as a HostDiagnostic exception only because SetUp selected
    // DiagMode::Throw.
    EXPECT_THROW(dlg::slist_first(l), quav::HostDiagnostic);
}

}  // namespace
