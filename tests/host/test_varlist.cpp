// Variable lists, value lists and the new-name test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"

namespace {

using quav::Token;

// The DISCRIMINANT subcommand words that end its VARIABLES list.
const char kDiscrimSub[] =
    "GROUPS  VARIABLESELECT  WIDTH   MISSING HISTORY ROTATE  CLASSIFYSTATISTIPLOT    MATRIX  ";

// Each test runs against the same twelve-variable dictionary. command() tokenizes a text and opens
// a workspace cursor on a chosen token. The routine under test then reads from that token, and the
// test checks three things: the indices returned, the message numbers logged and the token left
// current in CMNSYM and CMASYM. That last check matters because callers go on reading from there.
class VarList : public ::testing::Test {
protected:
    // The table-driven tests also call this at the top of their loops, so everything a case can
    // change has to be set back here: the dictionary, the message log and GLBERRFL. Without that,
    // a message or error flag from one case would be counted against the next.
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        ws.set_checked(true);
        // Positions: A 1, S4 2 (string 4), B 3, L20 4-6 (string 20), C 7,
        // MATH 8, CLASS1 9, X 10, ABCDEFGH 11, SAVINGS 12, INCOME 13, WEIGHT 14.
        quav::Dictionary d;
        auto add = [&](const char* name, std::int32_t vtype) {
            quav::Variable v;
            v.name = name;
            v.vtype = vtype;
            d.append(v);
        };
        // The order of these calls fixes every expected index below. L20 takes three positions, 4
        // to 6, so C is 7 and not 5; inserting or widening a variable shifts all the later
        // numbers.
        add("A", 0);
        add("S4", 4);
        add("B", 0);
        add("L20", 20);
        add("C", 0);
        add("MATH", 0);
        add("CLASS1", 0);
        add("X", 0);
        add("ABCDEFGH", 0);
        add("SAVINGS", 0);
        add("INCOME", 0);
        add("WEIGHT", 0);
        quav::replace_working_dictionary(d);
        CMNDIC.DICCURID = 1;
        CMNGLB.GLBERRFL = 0;
        quav::clear_message_log();
    }
    void TearDown() override {
        // Zero means no cursor is held. Loops that delete their own cursor set it back to 0 so
        // that it is not deleted a second time here; the other tests leave their last cursor for
        // this line.
        if (cursor > 0) SSDELS(ws, cursor);
        quav::replace_working_dictionary(quav::Dictionary{});
    }

    // Makes `text` the command and the token at position p current.
    void command(const std::string& text, std::int32_t p) {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper.
        // Positions count from 1 and a comma takes none: in "DISCRIMINANT GROUPS=X(1,2)
        // VARIABLES=A" the second equals sign is token 10.
        std::vector<Token> t;
        std::int32_t msg = 0;
        ASSERT_TRUE(quav::tokenize_command(text, t, msg));
        quav::set_current_command(t);
        std::int32_t status = 0;
        SSTACK(ws, cursor, 1, status);
        SSDIRS(ws, cursor, p);
    }
    std::vector<std::int32_t> numbers() const {
        std::vector<std::int32_t> v;
        for (const auto& m : quav::message_log()) v.push_back(m.number);
        return v;
    }
    // Copies the cells from index to index + count - 1, so a count of 0 gives an empty vector that
    // compares equal to an empty expected list.
    std::vector<std::int32_t> block(std::int32_t index, std::int32_t count) {
        std::vector<std::int32_t> v;
        for (std::int32_t k = 0; k < count; ++k) v.push_back(ws.cell(index + k));
        return v;
    }

    Workspace ws{1 << 20};
    std::int32_t cursor = 0;
};

// For PRUVL the indices are dictionary positions; for PRUVL2 they are positions counted from 1 in
// the base list.
struct ListCase {
    const char* list;                     // after "FACTOR VARIABLES="
    std::vector<std::int32_t> indices;    // expected on success
    std::vector<std::int32_t> messages;   // messages reported
};

// Runs PRUVL from the equals sign up to the slash. 701 is an unknown name, 702 a malformed list,
// 703 a range running backwards and 704 a string variable named outright. 708 and 709 are
// warnings, and the list is still returned.
TEST_F(VarList, PruvlTable) {
    // ALL gives ten of the twelve variables, since S4 and L20 are strings. Names match in either
    // case, so "a to b" covers positions 1 to 3 and drops S4 at 2, which explains its 709.
    const ListCase cases[] = {
        {"A B C", {1, 3, 7}, {}},
        {"A TO C", {1, 3, 7}, {709}},         // the strings inside the range are left out, with a warning
        {"S4 TO B X", {3, 10}, {709}},        // a string at the start of a range too
        {"ALL", {1, 3, 7, 8, 9, 10, 11, 12, 13, 14}, {709}},
        {"a to b", {1, 3}, {709}},
        {"ABCDEFGHIJ", {11}, {708}},          // warning only
        {"", {}, {}},
        {"C TO A", {}, {703}},
        {"A NOSUCH B", {}, {701}},
        {"A S4", {}, {704}},
        {"A L20", {}, {704}},
        {"A TO", {}, {702}},
        {"TO B", {}, {702}},
        {"A 5 B", {}, {702}},
        {"A WITH B", {}, {702}},
        {"A TO NOSUCH", {}, {701}},
    };
    for (const ListCase& c : cases) {
        SetUp();
        command(std::string("FACTOR VARIABLES=") + c.list + " /PRINT ALL", 3);
        // The outputs start with values no case expects, so a call that returned without setting
        // them would fail the checks.
        std::int32_t index = -1, count = -1, flag = 0;
        bool error = true;
        // Here 11 is the code of the slash and the 1 after it says how many stop codes are given.
        PRUVL(ws, cursor, flag, 1, 11, 1, index, count, error);
        EXPECT_EQ(numbers(), c.messages) << c.list;
        // The case is an error when its last message is something other than the two warnings.
        // {709} therefore expects success and {701} expects failure.
        bool want_error = !c.messages.empty() && c.messages.back() != 708 && c.messages.back() != 709;
        EXPECT_EQ(error, want_error) << c.list;
        // Either way the current token is the slash that ends the list.
        EXPECT_EQ(CMNSYM.SYMCODE, 11) << c.list;
        if (want_error) {
            // A failed list hands back no block, so there is nothing to free on this branch.
            EXPECT_EQ(index, 0);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(CMNGLB.GLBERRFL, 1);
        } else {
            // This holds for the empty list too: it returns a nonzero index with a count of 0, and
            // is freed like the others.
            EXPECT_NE(index, 0) << c.list;
            EXPECT_EQ(block(index, count), c.indices) << c.list;
            // The block belongs to the caller, who gives it back with the same item size and
            // count.
            FREMEM(index, 4, 4, count, ws);
        }
        SSDELS(ws, cursor);
        cursor = 0;
    }
}

TEST_F(VarList, PruvlEndsAtTheEndAndAtKeywordsThatAreNotVariables) {
    // 708 on a long name, and the list running to the end of the command.
    command("FACTOR VARIABLES A B", 3);
    // The error argument is an integer here and a bool in the table test, so both forms of the
    // call are used.
    std::int32_t index = 0, count = 0, error = 1;
    PRUVL(ws, cursor, 0, 1, 11, 1, index, count, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(block(index, count), (std::vector<std::int32_t>{1, 3}));
    // Symbol type 1 marks the end of the command, the other way a list can finish.
    EXPECT_EQ(CMNSYM.SYMTYPE, 1);
    FREMEM(index, 4, 4, count, ws);
    SSDELS(ws, cursor);

    // Variables that agree with subcommand words in three letters stay
    // variables; a subcommand word that is no variable ends the list.
    command("DISCRIMINANT GROUPS=X(1,2) VARIABLES=A MATH CLASS1 SELECT=B", 10);
    ASSERT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), "=");  // passed over
    // This form takes a table of eight-character words in place of stop codes, so 11 is now the
    // number of words in kDiscrimSub. MATH shares MAT with MATRIX and CLASS1 shares CLA with
    // CLASSIFY, yet both are taken as variables because the dictionary has them.
    PRUVL(ws, cursor, 0, 1, kDiscrimSub, 11, index, count, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(block(index, count), (std::vector<std::int32_t>{1, 8, 9}));
    EXPECT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), "SELECT");
    FREMEM(index, 4, 4, count, ws);
    SSDELS(ws, cursor);

    // MATHS is not in the dictionary but agrees with MATRIX in three letters, so it ends the list
    // quietly where another unknown name would give 701.
    command("DISCRIMINANT GROUPS=X(1,2) VARIABLES=A MATHS", 10);
    PRUVL(ws, cursor, 0, 1, kDiscrimSub, 11, index, count, error);
    EXPECT_EQ(block(index, count), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), "MATHS");
    FREMEM(index, 4, 4, count, ws);
    // The log is not cleared between the three commands, so this covers all of them.
    EXPECT_TRUE(numbers().empty());
}

// PRUVL2 looks names up in a base list and returns where they stand in it. With the base C A B X,
// "A TO X" gives 2, 3, 4; the dictionary position of result k is base[k - 1], so 3 leads to
// base[2], which is B.
TEST_F(VarList, Pruvl2TakesPositionsInTheBaseList) {
    const std::int32_t base[] = {7, 1, 3, 10};  // C A B X
    const ListCase cases[] = {
        {"A", {2}, {}},
        {"A TO X", {2, 3, 4}, {}},     // TO runs over the base list's order
        {"C TO B", {1, 2, 3}, {}},
        {"ALL", {1, 2, 3, 4}, {}},
        {"X TO A", {}, {703}},
        {"MATH", {}, {701}},           // a variable, but not in the base list
        {"NOSUCH", {}, {701}},
    };
    for (const ListCase& c : cases) {
        SetUp();
        command(std::string("FACTOR VARIABLES=C A B X /ANALYSIS=") + c.list + "/PRINT", 10);
        std::int32_t index = -1, count = -1;
        bool error = false;
        // The 4 is the length of the base list, and the true after it says that the list is valid.
        PRUVL2(ws, cursor, 0, 11, 1, base, 4, true, index, count, error);
        EXPECT_EQ(numbers(), c.messages) << c.list;
        // No case in this table expects a warning, so any message at all means an error.
        EXPECT_EQ(error, !c.messages.empty()) << c.list;
        EXPECT_EQ(CMNSYM.SYMCODE, 11) << c.list;
        if (!error) {
            EXPECT_EQ(block(index, count), c.indices) << c.list;
            FREMEM(index, 4, 4, count, ws);
        } else {
            EXPECT_EQ(index, 0);
        }
        SSDELS(ws, cursor);
        cursor = 0;
    }
    // Not valid: the list is passed over and nothing is reserved or said.
    SetUp();
    command("FACTOR VARIABLES=C /ANALYSIS=NOSUCH TO 5 /PRINT", 7);
    std::int32_t index = -1, count = -1;
    // Set to true so that the call has to clear it, although "NOSUCH TO 5" would be an error
    // against a valid base list.
    bool error = true;
    PRUVL2(ws, cursor, 0, 11, 1, base, 4, false, index, count, error);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(error);
    EXPECT_EQ(CMNSYM.SYMCODE, 11);
    EXPECT_TRUE(numbers().empty());
    SSDELS(ws, cursor);

    // The base list held in workspace cells, as FACTOR keeps its VARIABLES list.
    std::int32_t list = 0;
    // QNOMEM returns true when it cannot reserve the cells, hence ASSERT_FALSE before they are
    // written.
    ASSERT_FALSE(QNOMEM(list, 4, 4, 4, ws));
    for (std::int32_t k = 0; k < 4; ++k) ws.cell(list + k) = base[k];
    command("FACTOR VARIABLES=C A B X /ANALYSIS=B X", 10);
    // The base list is now given by its workspace index instead of a pointer. B and X are third
    // and fourth in it.
    PRUVL2(ws, cursor, 0, 11, 1, list, 4, true, index, count, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(block(index, count), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(CMNSYM.SYMTYPE, 1);
    // The two blocks are separate reservations, with count items in the result and four in the
    // base list.
    FREMEM(index, 4, 4, count, ws);
    FREMEM(list, 4, 4, 4, ws);
}

// PRVRLT fills an array of the caller's with a stated capacity, so unlike PRUVL it leaves no
// workspace block to free.
TEST_F(VarList, PrvrltStopsAtItsCodesAndAppends) {
    // A dependent list ended by WITH, then the predictors appended, on the
    // engine cursor as 2SLS and WLS read.
    std::vector<Token> t;
    std::int32_t msg = 0;
    ASSERT_TRUE(quav::tokenize_command("WLS SAVINGS WITH INCOME A /POWER=1", t, msg));
    quav::set_current_command(t);
    SSNXT3(0, ws);
    // 11 is the slash and 31 is WITH. The count passed after the array decides how many codes
    // apply: 2 stops the first list at either, 1 stops the second at the slash only.
    const std::int32_t codes[] = {11, 31, 3, 2};
    // The first call does not append, so the 99 must be replaced and not added to.
    std::int32_t list[8] = {}, count = 99;
    bool error = true;
    PRVRLT(ws, quav::kEngineCursor, false, 1, codes, 2, list, 8, count, error);
    EXPECT_FALSE(error);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 12);
    EXPECT_EQ(CMNSYM.SYMCODE, 31);
    // The first list stops on WITH without passing it, so the test steps over it before reading
    // the predictors.
    SSNXT3(0, ws);
    // With append true, count is also an input: it is 1, so INCOME goes to list[1] and A to
    // list[2], in the order written and not in dictionary order.
    PRVRLT(ws, quav::kEngineCursor, true, 1, codes, 1, list, 8, count, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list[1], 13);
    EXPECT_EQ(list[2], 1);
    EXPECT_EQ(CMNSYM.SYMCODE, 11);

    // Too many: 705, the list cut at the capacity, the tokens skipped.
    command("PROXIMITIES A B C X /MEASURE=EUC", 2);
    count = 0;
    // Capacity 2 against four names: A and B are kept, and C and X are read past as far as the
    // slash with a single message.
    PRVRLT(ws, cursor, false, 1, 11, 1, list, 2, count, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{705}));
    EXPECT_EQ(CMNSYM.SYMCODE, 11);
    SSDELS(ws, cursor);

    // Strings: skipped inside TO and ALL, an error when named.
    quav::clear_message_log();
    command("CLUSTER L20 TO C", 2);
    PRVRLT(ws, cursor, false, 1, 11, 1, list, 8, count, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 7);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{709}));  // the strings left out are named
    EXPECT_EQ(quav::message_log().back().detail, "L20");
    SSDELS(ws, cursor);
    quav::clear_message_log();
    command("CLUSTER A S4", 2);
    PRVRLT(ws, cursor, false, 1, 11, 1, list, 8, count, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{704}));

    // An empty list is not an error.
    SSDELS(ws, cursor);
    quav::clear_message_log();
    command("RELIABILITY VARIABLES=/SCALE", 3);
    PRVRLT(ws, cursor, false, 1, 11, 1, list, 8, count, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(numbers().empty());
}

// PRVRL2 joins the two ideas: positions in a base list, stored in the caller's array. Code 13 is
// the opening bracket, so the A after "(2)" is not reached. B and C are dictionary positions 3 and
// 7, which stand second and third in the base.
TEST_F(VarList, Prvrl2UpToABracket) {
    const std::int32_t base[] = {1, 3, 7};
    command("DISCRIMINANT ANALYSIS=B C (2) A", 4);
    std::int32_t result[4] = {}, found = -1;
    bool error = true;
    PRVRL2(ws, cursor, 0, 13, 1, base, 3, true, result, 4, found, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(result[0], 2);
    EXPECT_EQ(result[1], 3);
    EXPECT_EQ(CMNSYM.SYMCODE, 13);
}

// nread counts the values given, with repeats expanded, while count limits how many are stored.
// ".5 3*0.25 1" reads 1 + 3 + 1 = 5. A repeat factor must be a positive whole number, so 0*3 and
// 1.5*3 are errors. Values read before an error stay stored and counted, and the rest is skipped
// to the slash.
TEST_F(VarList, PrvaltReadsNumbersAndRepeats) {
    struct Case {
        const char* values;
        std::int32_t count;
        std::vector<double> stored;
        std::int32_t nread;
        bool error;
    };
    const Case cases[] = {
        {".5 3*0.25 1", 5, {0.5, 0.25, 0.25, 0.25, 1.0}, 5, false},
        {"=.5 .6", 2, {0.5, 0.6}, 2, false},
        {"1 2 3 4", 2, {1, 2}, 4, false},        // more than asked: counted, not stored
        {"2000000000*1", 1, {1}, 2000000000, false},
        {"1", 3, {1}, 1, false},
        {"1 A 2", 3, {1}, 1, true},
        {"1 2*", 3, {1}, 1, true},
        {"0*3", 3, {}, 0, true},
        {"1.5*3", 3, {}, 0, true},
        {"'x'", 3, {}, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        command(std::string("FACTOR VARIABLES=A /DIAGONAL ") + c.values + " /PRINT", 7);
        // The -7.0 fill shows up any write past count. The largest count is 5, so values[count] is
        // inside the eight elements.
        std::vector<double> values(8, -7.0);
        std::int32_t nread = -1, error = 0;
        PRVALT(ws, cursor, 0, 0, 1, 0, values.data(), c.count, nread, error);
        EXPECT_EQ(error != 0, c.error) << c.values;
        EXPECT_EQ(nread, c.nread) << c.values;
        for (std::size_t k = 0; k < c.stored.size(); ++k) EXPECT_EQ(values[k], c.stored[k]) << c.values;
        EXPECT_EQ(values[static_cast<std::size_t>(c.count)], -7.0) << c.values;  // nothing beyond count
        EXPECT_EQ(CMNSYM.SYMCODE, 11) << c.values;
        EXPECT_TRUE(numbers().empty()) << c.values;  // the caller reports
        SSDELS(ws, cursor);
        cursor = 0;
    }
}

// PRKYVR reports what it found through kind: 1 is a keyword, with k its number in the table; 4 is
// a leading variable list taken for the default keyword; 0 is neither. The caller needs error to
// tell an unknown word from the end of the command, since both give 0.
TEST_F(VarList, PrkyvrKeywordsAndTheLeadingList) {
    const char table[] =
        "APPLY   VARIABLEWEIGHT  SOURCE  POWER   SAVE    PRINT   CONSTANTNOCONSTAFILE    ";
    const std::int32_t codes[] = {11, 31, 3, 2};
    std::int32_t list[8] = {}, count = 0, k = 0, kind = -1;
    bool error = false;
    auto next_keyword = [&] {
        // The table has 10 words and the 2 after that names the default keyword, VARIABLE. 15802
        // is the message logged for an unknown word.
        PRKYVR(ws, 0, 1, 1, codes, 3, list, 8, count, error, table, 10, 2, k, kind, 15802);
    };
    auto start = [&](const char* text) {
        std::vector<Token> t;
        std::int32_t msg = 0;
        ASSERT_TRUE(quav::tokenize_command(text, t, msg));
        quav::set_current_command(t);
        SSNXT3(0, ws);
    };
    // SAVINGS agrees with SAVE in three letters but is a variable: the list
    // of the default keyword, up to WITH.
    start("WLS SAVINGS WITH INCOME /WEIGHT=X /BOGUS");
    next_keyword();
    EXPECT_FALSE(error);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(k, 2);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 12);
    EXPECT_EQ(CMNSYM.SYMCODE, 31);
    // Two steps are needed: from WITH to INCOME, then to the slash where the next keyword is
    // looked for.
    SSNXT3(0, ws);
    SSNXT3(0, ws);
    next_keyword();  // a variable named like a keyword, later in the command
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), "X");
    // The keyword call left X current, so one step reaches the slash before BOGUS.
    SSNXT3(0, ws);
    next_keyword();
    EXPECT_TRUE(error);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{15802}));

    // At the start, a variable that is exactly a keyword is the keyword.
    start("WLS WEIGHT=X /SAVE=WEIGHT");
    next_keyword();
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(k, 3);
    start("WLS SAVE=WEIGHT");
    next_keyword();
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(k, 6);
    EXPECT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), "WEIGHT");
    start("WLS //");
    // Empty subcommands are not an error, so the call has to clear this flag on its way to the
    // end.
    error = true;
    next_keyword();
    EXPECT_FALSE(error);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(CMNSYM.SYMTYPE, 1);
}

// UTRNGE starts on the opening bracket, token 5. Status 0 leaves the token after the closing
// bracket current, 1 means the form is wrong and leaves the offending token, and 2 means the first
// number is larger than the second. Numbers already read are returned even when the status is not
// 0.
TEST_F(VarList, UtrngeReadsARange) {
    struct Case {
        const char* text;
        std::int32_t status;
        double lo, hi;
        const char* current;
    };
    const Case cases[] = {
        {"DISCRIMINANT GROUPS=G(1,3) VARIABLES", 0, 1, 3, "VARIABLES"},
        {"DISCRIMINANT GROUPS=G(-2 2)", 0, -2, 2, ""},
        {"DISCRIMINANT GROUPS=G(3,1) VARIABLES", 2, 3, 1, "1"},
        {"DISCRIMINANT GROUPS=G(1 X) VARIABLES", 1, 1, 0, "X"},
        {"DISCRIMINANT GROUPS=G(1 3 VARIABLES", 1, 1, 3, "VARIABLES"},
    };
    for (const Case& c : cases) {
        SetUp();
        command(c.text, 5);
        double lo = 0, hi = 0;
        std::int32_t status = -1;
        UTRNGE(ws, cursor, 0, 1, lo, hi, status);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(lo, c.lo) << c.text;
        EXPECT_EQ(hi, c.hi) << c.text;
        EXPECT_EQ(std::string(quav::trimmed(CMASYM.ASYMTEXT)), c.current) << c.text;
        SSDELS(ws, cursor);
        cursor = 0;
    }
    // Token 4 is G and no bracket follows it, so there is no range to read.
    command("DISCRIMINANT GROUPS=G 1 3", 4);
    double lo = 0, hi = 0;
    std::int32_t status = -1;
    UTRNGE(ws, cursor, 0, 1, lo, hi, status);
    EXPECT_EQ(status, 1);
}

// DIVART returns 0 for a usable new name and 201 otherwise. Only the first eight characters count,
// which lets the nine of ABCDEFGH1 through, and trailing blanks are ignored. Reserved words are
// refused in either case but only as whole words, so NOT1 passes. An underscore may not lead and a
// period may not end the name.
TEST(Divart, NewVariableNames) {
    struct Case {
        const char* text;
        std::int32_t length;
        std::int32_t want;
    };
    const Case cases[] = {
        {"FSC1", 4, 0},      {"fsc1", 4, 0},      {"@X.1_#", 6, 0}, {"ABCDEFGH1", 9, 0},  // 8 tested
        {"1AB", 3, 201},     {"AB.", 3, 201},     {"TO", 2, 201},   {"with", 4, 201},
        {"A B", 3, 201},     {"", 0, 201},        {"_A", 2, 201},   {"NOT1", 4, 0},
        {"AB      ", 8, 0},  {"A-B", 3, 201},
    };
    for (const Case& c : cases) EXPECT_EQ(DIVART(c.length, c.text), c.want) << c.text;
    EXPECT_EQ(DIVART("CLU"), 0);
    EXPECT_EQ(DIVART("BY"), 201);
    // The array is padded with blanks and has no terminating null, so its end has to come from its
    // size.
    char root[8] = {'Q', 'C', 'L', '_', '1', ' ', ' ', ' '};
    EXPECT_EQ(DIVART(root), 0);

    // FACTOR's SAVE root test: "1" written right after the token's text.
    quav::set_text(CMASYM.ASYMTEXT, "FAC");
    CMNSYM.SYMLEN = 3;
    // SYMLEN is 3, so index 3 is the first character after FAC. The test then covers SYMLEN + 1 =
    // 4 characters, "FAC1".
    CMASYM.ASYMTEXT[CMNSYM.SYMLEN] = '1';
    EXPECT_EQ(DIVART(CMNSYM.SYMLEN + 1, CMASYM.ASYMTEXT), 0);
    quav::set_text(CMASYM.ASYMTEXT, "ALL");
    EXPECT_EQ(DIVART(3, CMASYM.ASYMTEXT), 201);
}

// The limit is exclusive: 2^53 is 9007199254740992, and from there on a double can no longer hold
// each whole number. 1e300 is refused for its size although it has no fraction, and infinity and
// NaN are refused as well.
TEST(Qdint, WholeNumbersBelow2To53) {
    EXPECT_TRUE(QDINT(3.0));
    EXPECT_TRUE(QDINT(-12.0));
    EXPECT_TRUE(QDINT(0.0));
    EXPECT_TRUE(QDINT(9007199254740991.0));
    EXPECT_FALSE(QDINT(9007199254740992.0));
    EXPECT_FALSE(QDINT(3.5));
    EXPECT_FALSE(QDINT(1e300));
    EXPECT_FALSE(QDINT(INFINITY));
    EXPECT_FALSE(QDINT(NAN));
}

}  // namespace
