// Every message of the 2SLS command from a table of commands on the TINY
// file, the storage messages through the reservation hook, the test
// variants, APPLY and the model store, and the check-only run.
#include "tests/tsls/fixture.h"

#include <algorithm>
#include <fstream>

namespace tsls_test {
namespace {

bool contains(const std::vector<std::int32_t>& got, const std::vector<std::int32_t>& want) {
    for (std::int32_t w : want)
        if (std::find(got.begin(), got.end(), w) == got.end()) return false;
    return true;
}

std::string show(const std::vector<std::int32_t>& v) {
    std::string s;
    for (auto n : v) s += std::to_string(n) + " ";
    return s;
}

struct Case {
    const char* setup;     // host commands before (may be "")
    const char* command;   // the 2SLS command
    std::vector<std::int32_t> expect;
    bool exact;            // the messages are exactly these, in order
};

const std::string kEq = "/EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2";

TEST_F(Session, MessagesOfTheCommand) {
    const std::vector<Case> cases = {
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /IDENTIFY junk.", {15855, 15009}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CONSTANT /NOCONSTANT.", {15845, 10572}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /NOCONSTANT /CONSTANT.", {15845}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /FOO /INSTRUMENTS=Z1.", {15852}, true},
        {"", "2SLS /EQUATION=Y X1 WITH X2 /INSTRUMENTS=Z1 Z2.", {15853, 15009, 15856}, true},
        {"", "2SLS /EQUATION=Y X1 /INSTRUMENTS=Z1 Z2.", {15854, 15856}, true},
        {"", "2SLS /INSTRUMENTS=Z1.", {15856}, true},
        {"", "2SLS /EQUATION=Y WITH X1.", {15857}, true},
        {"", "2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1.", {15858}, true},
        {"", "2SLS /EQUATION=Y WITH X1 X2 /EQUATION=Y WITH X1 /INSTRUMENTS=Z1.", {15871}, true},
        {"", "2SLS /EQUATION=Y WITH S /INSTRUMENTS=Z1.", {704}, false},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=ONE.", {15862}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=ONE /SAVE=PRED.", {15862, 15868}, true},
        {"", "2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1 Z2 Z3.", {15865}, true},
        {"", "2SLS /EQUATION=ONE WITH X1 /INSTRUMENTS=Z1 Z2.", {15872}, true},
        {"", "2SLS /EQUATION=Y WITH ONE /INSTRUMENTS=Z1 Z2.", {15875}, true},
        {"", "2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1 ONE.", {15878}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /PRINT=FOO.", {15889}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CINPCT=100.", {15890}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CINPCT=ABC.", {15890}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CINPCT=0.5.", {15896}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=PRED /SAVE=RESID.", {15891}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /PRINT=COV /PRINT=COV.", {15892}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CONSTANT /CONSTANT.", {15893}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /NOCONSTANT /NOCONSTANT.", {15894, 10572}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /CINPCT=90 /CINPCT=80.", {15895}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=5.", {15897}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=FOO.", {15898}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=PRED PRED.", {15898}, true},
        {"", "2SLS /EQUATION=Y WITH X1 /SAVE /INSTRUMENTS=Z1 Z2.", {15899}, true},
        {"", "2SLS /APPLY=NOSUCH.", {901, 15856, 15857}, true},
        {"MISSING VALUES Y (LO THRU 9).", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2.", {15030}, true},
        {"SPLIT FILE BY G.", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2.", {15031}, true},
        {"SPLIT FILE BY G.", "2SLS /EQUATION=Y WITH Q /INSTRUMENTS=Z1 Z2.", {15031, 15876}, true},
        {"SPLIT FILE BY G.", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=PRED.", {15031, 15888}, true},
        {"SPLIT FILE BY G.", "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=ONE.", {15863, 15031, 15863}, true},
    };
    for (const Case& c : cases) {
        get("tiny.csv");
        if (*c.setup) run(c.setup);
        const std::string listing = run(c.command);
        const auto got = numbers();
        if (c.exact) EXPECT_EQ(got, c.expect) << c.command << "\n" << listing;
        else EXPECT_TRUE(contains(got, c.expect)) << c.command << ": " << show(got);
        // A severity-3 parse error reads no data.
        bool severe = false;
        for (std::size_t i = before_; i < quav::message_log().size(); ++i)
            severe = severe || quav::message_log()[i].severity >= 3;
        if (severe) {
            EXPECT_EQ(listing.find("Equation number"), std::string::npos) << c.command;
            EXPECT_EQ(listing.find("Model MODEL"), std::string::npos) << c.command;
        }
        run("SPLIT FILE OFF.");
    }
    // 15898 comes at both severities.
    get("tiny.csv");
    run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=PRED PRED.");
    EXPECT_EQ(quav::message_log().back().severity, 2);
    run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /SAVE=FOO.");
    EXPECT_EQ(quav::message_log().back().severity, 3);
}

TEST_F(Session, TestVariantsOfTheFailureNumbers) {
    CMNTIM.TIM0284 = 1;
    get("tiny.csv");
    run("MISSING VALUES Y (LO THRU 9).");
    run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2.");
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15032});
    run("MISSING VALUES Y ().");
    run("SPLIT FILE BY G.");
    run("2SLS /EQUATION=Y WITH Q /INSTRUMENTS=Z1 Z2.");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15032, 15877}));
    run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=ONE.");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15864, 15032, 15864}));
    run("SPLIT FILE OFF.");
    run("2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1 Z2 Z3.");
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15867});
}

TEST_F(Session, StorageFailuresThroughTheReservationHook) {
    get("tiny.csv");
    // Count the reservations of a full run with SAVE, then fail each in turn:
    // every failure is reported with its number and nothing leaks.
    const std::string cmd = "2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 /PRINT=COV /SAVE=PRED RESID.";
    std::vector<std::int32_t> seen;
    for (int n = 1; n <= 60; ++n) {
        get("tiny.csv");
        quav::fail_nth_reservation(n);
        run(cmd);
        const auto got = numbers();
        for (auto m : got) seen.push_back(m);
        quav::fail_nth_reservation(0);
    }
    for (std::int32_t m : {15851, 15870, 15884, 15886})
        EXPECT_NE(std::find(seen.begin(), seen.end(), m), seen.end()) << m;
}

TEST_F(Session, ApplyReproducesAndTakesTheRestFromTheStore) {
    get("kmenta.csv");
    const std::string first = run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND.");
    const std::string again = run("2SLS /APPLY.");
    EXPECT_TRUE(numbers().empty());
    auto cut = [](const std::string& s) {  // from the first equation to the stored-model line
        auto a = s.find("Equation number:");
        auto b = s.find("Model MODEL");
        return s.substr(a, b - a);
    };
    EXPECT_EQ(cut(first), cut(again));
    EXPECT_NE(again.find("Model MODEL2 is stored for APPLY."), std::string::npos);
    // APPLY with INSTRUMENTS takes the equations from the model.
    const std::string with_inst = run("2SLS /APPLY=MODEL1 /INSTRUMENTS=INCOME FPRICE TREND.");
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(cut(first), cut(with_inst));
    // APPLY with EQUATION takes only the instruments from the model.
    const std::string third = run("2SLS /APPLY=MODEL1 /EQUATION=CONSUMP WITH PRICE FPRICE TREND.");
    EXPECT_TRUE(numbers().empty());
    EXPECT_NE(third.find("FPRICE          .255606"), std::string::npos) << third;
    // APPLY repeated.
    run("2SLS /APPLY=MODEL1 /APPLY=MODEL1.");
    EXPECT_EQ(numbers(), std::vector<std::int32_t>{15859});
    // A model of more variables than the file in hand holds: 904 for each
    // stored variable the file lacks (FPRICE, TREND, GRP of the equation).
    run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME FPRICE TREND GRP /INSTRUMENTS=INCOME FPRICE TREND GRP W.");
    run("GET CSV='" + kDir + "small.csv'.");
    run("2SLS /APPLY.");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{904, 904, 904, 15856, 15857}));
    // A variable of the model that the file lacks: 904.
    run("2SLS /APPLY=MODEL1.");
    EXPECT_TRUE(contains(numbers(), {904})) << show(numbers());
}

TEST_F(Session, CheckOnlyRunPrintsAndStoresNothing) {
    get("kmenta.csv");
    quav::mutable_session_options().check_only = true;
    const std::string out = run("2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND /SAVE=PRED.");
    quav::mutable_session_options().check_only = false;
    EXPECT_EQ(out.find("Equation number"), std::string::npos);
    EXPECT_TRUE(quav::stored_models().empty());
    EXPECT_TRUE(quav::model_store_cells().empty());
    EXPECT_EQ(quav::working_dictionary().find("PRE_1"), 0);
}

TEST_F(Session, NearCollinearPredictorStaysOutAndAShortPageRepeatsTheHeads) {
    get("tiny.csv");
    // X3 = X1 + 1e-3 noise-like wobble: entering it after X1 fails the tolerance.
    run("2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1 Z2 X1 X2.");
    get("collinear.csv");
    auto ls = lines(run("2SLS /EQUATION=Y WITH X1 X3 /INSTRUMENTS=Z1 Z2 Z3."));
    EXPECT_TRUE(numbers().empty());
    const int t = find(ls, "------------- Variables not in the Equation -------------");
    ASSERT_GE(t, 0) << run("");
    EXPECT_EQ(ls[t + 1], "Variable     Beta In  Partial  Min Toler         T  Sig T");
    EXPECT_EQ(words(ls[t + 2])[0], "X3");
    // A page of 24 lines: the coefficient table continues on a new page.
    get("tiny.csv");
    run("SET LENGTH=24.");
    const std::string paged = run("2SLS /EQUATION=Y WITH X1 X2 /INSTRUMENTS=Z1 Z2 X1 X2 /PRINT=COV.");
    EXPECT_NE(paged.find("------------------ Variables in the Equation ---------- (Cont.)"), std::string::npos) << paged;
}

}  // namespace
}  // namespace tsls_test

namespace tsls_test {
namespace {

TEST_F(Session, AModelAppliedToASmallerFileWithListsOfItsOwn) {
    // Models stored on TINY (ten variables) are applied to a file of four: the
    // lists the command gives replace the stored ones, whatever their length,
    // and a stored SOURCE the file lacks matters only without a SOURCE of its own.
    get("tiny.csv");
    run("2SLS /EQUATION=Y WITH X1 /INSTRUMENTS=Z1 Z2 Z3 X2 ONE.");
    run("WLS Y WITH X1 /SOURCE=Z3 /POWER=0 1.");
    ASSERT_EQ(numbers(), std::vector<std::int32_t>{});
    std::ifstream in(kDir + "tiny.csv");
    std::string text, l;
    while (std::getline(in, l)) {
        std::vector<std::string> cells;
        std::stringstream ss(l);
        for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
        text += cells[1] + "," + cells[2] + "," + cells[4] + "," + cells[5] + "\n";  // Y, X1, Z1, Z2
    }
    const std::string path = ::testing::TempDir() + "quav_tiny_four.csv";
    std::ofstream(path) << text;
    run("GET CSV='" + path + "'.");
    struct Case {
        const char* command;
        std::vector<std::int32_t> expect;
        bool estimated;
    } cases[] = {
        {"2SLS /APPLY=MODEL1 /INSTRUMENTS=Z1 Z2.", {}, true},
        {"2SLS /APPLY=MODEL1.", {904, 904, 904}, false},  // Z3, X2 and ONE of the stored instruments
        {"WLS /APPLY=MODEL2 /SOURCE=Z1.", {}, true},
        {"WLS /APPLY=MODEL2.", {15806}, false},
    };
    for (const Case& c : cases) {
        const std::string listing = run(c.command);
        const auto got = numbers();
        EXPECT_EQ(std::vector<std::int32_t>(got.begin(), got.begin() + std::min(got.size(), c.expect.size())), c.expect)
            << c.command << ": " << show(got);
        EXPECT_EQ(listing.find("Variables in the Equation") != std::string::npos, c.estimated) << c.command << "\n" << listing;
    }
}

}  // namespace
}  // namespace tsls_test
