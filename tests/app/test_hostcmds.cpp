// The host's own commands, run through the command loop.
#include "tests/app/fixture.h"

#include "host/dictionary.h"

namespace {

using quav_test::Session;

// Runs the text of host commands through the session's command loop, then checks the messages that
// come back and the state left behind: the working dictionary, the shared blocks CMNGLB and
// CMNTIM, the listing and the saved files. Tests that need data call get_people first, and run
// then returns the messages of the text it was given. Dictionary results are read through var,
// which looks the variable up afresh by its upper-case name, so it sees the state after the latest
// command.
const quav::Variable& var(const char* name) {
    const quav::Dictionary& d = quav::working_dictionary();
    std::int32_t p = d.find(name);
    EXPECT_NE(p, 0) << name;
    // find counts positions from 1 and keeps 0 for an unknown name, while the vector counts from
    // 0.
    return d.positions[p - 1];
}

TEST_F(Session, DictionaryCommandsSetWhatTheyName) {
    get_people();
    // One text covers several lists parted by slashes, a list carried over to a second line, both
    // kinds of quote, and a doubled quote inside a string that stands for one.
    auto msgs = run(
        "MISSING VALUES age (99) income (LO THRU 0, 999)\n"
        "  / dept ('none' 'n/a').\n"
        "VARIABLE LABELS age 'Age in years' / income \"Yearly income, \"\"gross\"\"\".\n"
        "VALUE LABELS sex 1 'male' 2 'female' / dept 'it' 'Information'.\n"
        "FORMATS income (F10.0) age id (F3).\n");
    EXPECT_TRUE(msgs.empty()) << msgs.size();

    const auto& age = var("AGE");
    EXPECT_EQ(age.miss_code, 1);
    EXPECT_EQ(age.miss[0], 99.0);
    EXPECT_EQ(quav::variable_label(age.label_ref), "Age in years");
    // F3 names no decimals, which packs as 0; the first argument, 5, is the code for type F.
    EXPECT_EQ(age.print_format, quav::pack_format(5, 3, 0));

    const auto& income = var("INCOME");
    // A negative code marks a range: slots 0 and 1 hold its ends and slot 2 the single value
    // beside it. LO is stored as the most negative finite double. Without a range the code is the
    // count of values, as with 1 for AGE and 2 for DEPT.
    EXPECT_EQ(income.miss_code, -3);
    EXPECT_EQ(income.miss[0], -1.7976931348623157e308);
    EXPECT_EQ(income.miss[1], 0.0);
    EXPECT_EQ(income.miss[2], 999.0);
    EXPECT_EQ(quav::variable_label(income.label_ref), "Yearly income, \"gross\"");
    EXPECT_EQ(income.print_format, quav::pack_format(5, 10, 0));
    EXPECT_EQ(income.write_format, quav::pack_format(5, 10, 0));

    const auto& dept = var("DEPT");
    EXPECT_EQ(dept.miss_code, 2);
    // String values sit in cells of eight characters filled up with blanks, so 'n/a' comes back
    // with five blanks after it.
    EXPECT_EQ(quav::cell8_text(dept.miss[1]), "n/a     ");
    const quav::ValueLabelSet* dl = quav::value_labels(dept.vlabel_ref);
    ASSERT_NE(dl, nullptr);
    ASSERT_EQ(dl->labels.size(), 1u);
    EXPECT_EQ(dl->labels[0].label, "Information");

    const quav::ValueLabelSet* sl = quav::value_labels(var("SEX").vlabel_ref);
    ASSERT_NE(sl, nullptr);
    ASSERT_EQ(sl->labels.size(), 2u);
    EXPECT_EQ(sl->labels[1].value, 2.0);
    EXPECT_EQ(sl->labels[1].label, "female");

    // Later commands replace: an empty list removes.
    EXPECT_TRUE(run("MISSING VALUES age ().\nVALUE LABELS sex.").empty());
    EXPECT_EQ(var("AGE").miss_code, 0);
    EXPECT_EQ(quav::value_labels(var("SEX").vlabel_ref), nullptr);
}

TEST_F(Session, WeightAndSplitAreSessionValues) {
    get_people();
    EXPECT_TRUE(run("WEIGHT BY income.\nSPLIT FILE BY sex dept.").empty());
    const quav::Dictionary& d = quav::working_dictionary();
    // The weight is held as a dictionary position counted from 1, which leaves 0 free to mean no
    // weighting. The split variables are held the same way, and GLBSPLVR is used from index 1.
    EXPECT_EQ(CMNGLB.GLBWTVAR, d.find("INCOME"));
    EXPECT_EQ(CMNGLB.GLBNSPLT, 2);
    EXPECT_EQ(CMNGLB.GLBSPLVR[1], d.find("SEX"));
    EXPECT_EQ(CMNGLB.GLBSPLVR[2], d.find("DEPT"));
    // They hold for the next commands too.
    EXPECT_TRUE(run("SET WIDTH=100.").empty());
    EXPECT_EQ(CMNGLB.GLBWTVAR, d.find("INCOME"));
    EXPECT_EQ(CMNGLB.GLBNSPLT, 2);
    EXPECT_TRUE(run("WEIGHT OFF.\nSPLIT FILE OFF.").empty());
    EXPECT_EQ(CMNGLB.GLBWTVAR, 0);
    EXPECT_EQ(CMNGLB.GLBNSPLT, 0);
    // A string weight is refused and weighting stays as it was.
    EXPECT_EQ(numbers(run("WEIGHT BY dept.")), (std::vector<std::int32_t>{704}));
    EXPECT_EQ(CMNGLB.GLBWTVAR, 0);
}

TEST_F(Session, SetValuesAndBounds) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> messages;
        std::int32_t width, length, timmiss, timnewvr;
    };
    // Message 5 goes with a value moved to the nearest bound: width 200 becomes 132 and 20 becomes
    // 80, length 10 becomes 24 and 12000 becomes 9999. LENGTH=NONE is stored as 999999, which is
    // also the default. When a setting is given twice, the later one holds.
    const Case cases[] = {
        {"SET WIDTH=100.", {}, 100, 999999, 0, 1},
        {"SET WIDTH 200.", {5}, 132, 999999, 0, 1},
        {"SET WIDTH=20 LENGTH=10.", {5, 5}, 80, 24, 0, 1},
        {"SET LENGTH=60 / LENGTH=NONE.", {}, 132, 999999, 0, 1},
        {"SET LENGTH=12000.", {5}, 132, 9999, 0, 1},
        {"SET REGMISSING=INCLUDE REGNEWVAR=ADD.", {}, 132, 999999, 1, 3},
        {"SET REGNEWVAR=CURRENT REGMISSING=EXCLUDE.", {}, 132, 999999, 0, 2},
        // Syntax errors change nothing, also the settings before them.
        {"SET WIDTH=100 COLOUR=RED.", {2}, 132, 999999, 0, 1},
        {"SET WIDTH=100.5.", {2}, 132, 999999, 0, 1},
        {"SET WIDTH=NONE.", {2}, 132, 999999, 0, 1},
        {"SET REG=ADD.", {2}, 132, 999999, 0, 1},
        {"SET.", {2}, 132, 999999, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts the defaults back so that each row stands alone; without it the width of 80 from
        // the third row would still be there in the fourth, which expects 132.
        quav::reset_blocks_for_session();
        EXPECT_EQ(numbers(run(c.text)), c.messages);
        EXPECT_EQ(CMNGLB.GLBPGWID, c.width);
        EXPECT_EQ(CMNGLB.GLBPGLEN, c.length);
        EXPECT_EQ(CMNTIM.TIMMISS, c.timmiss);
        EXPECT_EQ(CMNTIM.TIMNEWVR, c.timnewvr);
    }
    // WORKSPACE applies from the next command.
    EXPECT_EQ(numbers(run("SET WORKSPACE=100.")), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(quav::session_options().workspace_bytes, 256u * 1024);
    // ncells counts cells of four bytes: the old 16M is 4194304 cells, and 256K is 65536 once the
    // next command has run.
    EXPECT_EQ(loop_->workspace().ncells(), (16 << 20) / 4);
    run("SET WIDTH=100.");
    EXPECT_EQ(loop_->workspace().ncells(), 256 * 1024 / 4);
}

TEST_F(Session, HostCommandErrors) {
    get_people();
    struct Case {
        const char* text;
        std::int32_t message;
    };
    // SEX comes after AGE in the file, so "sex TO age" runs backwards and gives 703. Among the
    // missing-value rows, four single values, a range with two values beside it, swapped range
    // ends, a list shared by a numeric and a string variable, and a string of twelve characters
    // are all refused.
    const Case cases[] = {
        {"GET FILE='x.csv'.", 2},
        {"GET CSV=people.", 2},
        {"GET CSV='nosuch.csv'.", 101},
        {"SAVE CSV='a.csv' EXTRA.", 2},
        {"WEIGHT ON.", 2},
        {"WEIGHT BY nosuch.", 701},
        {"WEIGHT BY age income.", 2},
        {"SPLIT FILE BY.", 2},
        {"SPLIT FILE BY sex TO age.", 703},
        {"MISSING VALUES age 99.", 2},
        {"MISSING VALUES age (1 2 3 4).", 2},
        {"MISSING VALUES age (5 THRU 1).", 2},
        {"MISSING VALUES age (1 THRU 5 7 8).", 2},
        {"MISSING VALUES age ('x').", 2},
        {"MISSING VALUES age dept (1).", 2},
        {"MISSING VALUES dept ('toolongvalue').", 2},
        {"MISSING VALUES age (1", 2},
        {"FORMATS age (A8).", 2},
        {"FORMATS age (F50.2).", 2},
        {"FORMATS age (F8.20).", 2},
        {"FORMATS dept (F8.2).", 704},
        {"FORMATS age F8.2.", 701},  // F8.2 reads as a variable name
        {"VALUE LABELS age 1.", 2},
        {"VALUE LABELS age 'one' 'x'.", 2},
        {"VARIABLE LABELS age.", 2},
        {"VARIABLE LABELS nosuch 'x'.", 701},
    };
    // Must bind by reference: the count check below takes the address of c to find the row's
    // index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto msgs = run(c.text);
        ASSERT_FALSE(msgs.empty());
        // Only the last message is compared, so a command may raise others before it.
        EXPECT_EQ(msgs.back().number, c.message);
        // Each row must add exactly one failure: 1 after the first row and 26 after the last.
        EXPECT_EQ(loop_->commands_failed(), &c - cases + 1);
    }
    // None of them changed the dictionary.
    EXPECT_EQ(var("AGE").miss_code, 0);
    // ID was not touched by any row, so its format still shows what AGE had after the GET.
    EXPECT_EQ(var("AGE").print_format, var("ID").print_format);
    EXPECT_EQ(CMNGLB.GLBWTVAR, 0);
    EXPECT_EQ(CMNGLB.GLBNSPLT, 0);
}

TEST_F(Session, AFailedCommandChangesNothing) {
    get_people();
    // The first list is fine, the second is not: the command fails as a whole.
    auto msgs = run("MISSING VALUES age (99) / nosuch (1).");
    EXPECT_EQ(numbers(msgs), (std::vector<std::int32_t>{701}));
    EXPECT_EQ(var("AGE").miss_code, 0);
}

TEST_F(Session, CommandsBeforeGetAndUnknownCommands) {
    auto msgs = run("MISSING VALUES age (9).\nFROBNICATE now.\nDISCRIMINANT GROUPS=sex(1,2).\nSET WIDTH=90.");
    // Message 3 is for a command that needs data when there is none, 1 for an unknown name; SET
    // needs no data and gives no message.
    EXPECT_EQ(numbers(msgs), (std::vector<std::int32_t>{3, 1, 3}));
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1].detail, "FROBNICATE");
    EXPECT_EQ(msgs[1].command, "FROBNICATE");
    EXPECT_EQ(CMNGLB.GLBPGWID, 90);  // the run went on
    EXPECT_EQ(loop_->commands_run(), 4);
    EXPECT_EQ(loop_->commands_failed(), 3);
    get_people();
    // A two-word procedure name reaches the procedure and names its messages.
    msgs = run("QUICK CLUSTER age income /CRITERIA=CLUSTER(0).");
    EXPECT_EQ(numbers(msgs), (std::vector<std::int32_t>{14042}));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].command, "QUICK CLUSTER");
}

TEST_F(Session, UnclosedQuoteIsNotRun) {
    get_people();
    auto msgs = run("VARIABLE LABELS age 'Age in years.\n\nSET WIDTH=100.");
    EXPECT_EQ(numbers(msgs), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(var("AGE").label_ref, 0);
    EXPECT_EQ(CMNGLB.GLBPGWID, 100);
}

TEST_F(Session, CommandsAreEchoedWithTheirLineNumbers) {
    run("* a comment.\nSET WIDTH=100\n   LENGTH=40.\n");
    std::string listing = out_.str();
    EXPECT_NE(listing.find("    1  * a comment."), std::string::npos) << listing;
    EXPECT_NE(listing.find("    2  SET WIDTH=100"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    3     LENGTH=40."), std::string::npos) << listing;
}

TEST_F(Session, SaveWritesTheWorkingFileAndCheckOnlyWritesNothing) {
    get_people();
    run("MISSING VALUES age (99).\nSAVE CSV='" + path("out.csv") + "'.");
    std::string csv = read("out.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "ID,AGE,INCOME,SEX,DEPT");
    // SAVE writes two files: the values go to out.csv, and what a CSV cannot hold, such as missing
    // values, to out.csv.dict beside it.
    EXPECT_NE(read("out.csv.dict").find("MISSING AGE 99"), std::string::npos) << read("out.csv.dict");

    quav::mutable_session_options().check_only = true;
    run("VARIABLE LABELS age 'Age'.\nSAVE CSV='" + path("check.csv") + "'.");
    EXPECT_FALSE(std::filesystem::exists(path("check.csv")));
    // The host commands' dictionary changes still hold in a check-only run.
    EXPECT_EQ(quav::variable_label(var("AGE").label_ref), "Age");
}

}  // namespace
