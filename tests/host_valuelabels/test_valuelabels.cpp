// Value labels through the work file, and SPLIT.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/valuelabels.h"
#include "host/workfile.h"
#include "host/workspace.h"

using namespace quav;

namespace {

// Fixture that gives each test a workspace and freshly reset blocks, work file, dictionary and
// value label state. The tests then stage labels with VLBPTL, attach them with VLBPDE, store the
// variable with DICPUT, and go back through DICGET, VLBGDE and VLBGNN.
class ValueLabelTest : public ::testing::Test {
protected:
    ValueLabelTest() : ws(1 << 16) {}
    void SetUp() override {
        set_diag_mode(DiagMode::Throw);
        reset_blocks_for_session();
        reset_blocks_for_command();
        workfile_begin_command();
        dictionary_begin_command();
        valuelabels_begin_command();
    }
    // A label record as the procedures build it: value, length code, text.
    static std::string record(std::string_view value8, std::string_view text) {
        // The value is blank padded or cut to 8 bytes and the length takes one char, so a
        // 26-character text gives a record of 8 + 1 + 26 = 35 bytes.
        std::string r(8, ' ');
        r.replace(0, std::min<std::size_t>(8, value8.size()), value8.substr(0, 8));
        r.push_back(static_cast<char>(text.size()));
        r += text;
        return r;
    }
    Workspace ws;
};

// A kind label written as a proximity writer does it and read back as the
// readers do it.
TEST_F(ValueLabelTest, KindLabelRoundTripThroughTheWorkFile) {
    Dictionary& d = new_dictionary();
    Variable rt;
    rt.name = "ROWTYPE_";
    rt.vtype = 8;
    d.append(rt);
    // Set before DICSCH, whose arguments name no dictionary.
    CMNDIC.DICCURID = d.id;
    std::int32_t ix = 0;
    ASSERT_EQ(DICSCH(ix, "ROWTYPE_", ws), 1);

    std::string label = "DISSIMILARITY      SEUCLID";  // measure text from character 20
    ASSERT_EQ(label.size(), 26u);
    const std::string rec = record("PROX", label);
    CMNDIC.DIC0040 = 0;
    VLBPTL(ws, 1, 1, 8, rec.data(), 1);
    EXPECT_EQ(CMNDIC.DIC0040, 1);
    // Attaching empties the pending set but marks only the current variable; DICPUT must follow to
    // store that under ix.
    VLBPDE(ws);
    EXPECT_NE(CMNDIC.DICNVLAB, 0);
    EXPECT_EQ(CMNDIC.DIC0040, 0);
    DICPUT(ix, 0, ws);

    // A first label written before (another value label) does not disturb the reader's position.
    std::int32_t pos = 0;
    // Three words put ahead of the labels, so the set read back starts at position 4 rather than
    // 1.
    const std::int32_t junk[3] = {7, 8, 9};
    FVLODN(CMNGLB.GLBWKFIL, junk, 3, 4, pos);

    DICGET(1, ws);
    ASSERT_NE(CMNDIC.DICNVLAB, 0);
    VLBGDE(ws);
    EXPECT_EQ(CMNDIC.DICVLPOS, 4);
    EXPECT_EQ(CMNDIC.DIC0040, 1);
    // VLBGNN takes no position argument and reads where the file stands, so it has to be pointed
    // at the set first, and again before the same label is reread.
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    blk::cell8 value;
    char text[60];
    std::int32_t len = -1;
    VLBGNN(value, text, 60, len);
    EXPECT_EQ(cell8_text(value), "PROX    ");
    EXPECT_EQ(len, 26);
    EXPECT_EQ(std::string(text, 26), label);
    // The buffer was never initialised, so this blank shows that the reader pads after the text.
    EXPECT_EQ(text[26], ' ');
    // A shorter maximum cuts the text.
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    char eight[8];
    VLBGNN(value, eight, 8, len);
    // The length returned is that of the cut text, not the stored 26.
    EXPECT_EQ(len, 8);
    EXPECT_EQ(std::string(eight, 8), "DISSIMIL");
}

TEST_F(ValueLabelTest, NumericLabelsComeInAscendingOrderAndANewSetStartsAtZero) {
    Dictionary& d = new_dictionary();
    Variable v;
    v.name = "G";
    d.append(v);
    CMNDIC.DICCURID = d.id;
    std::int32_t ix = 0;
    DICSCH(ix, "G", ws);
    // A stale pending set is dropped when DIC0040 is cleared.
    double three = 3.0;
    // A numeric value goes into the record as the raw 8 bytes of the double, not as digits.
    std::string r3(reinterpret_cast<const char*>(&three), 8);
    r3 += static_cast<char>(5);
    r3 += "three";
    VLBPTL(ws, 1, 1, 8, r3.data(), 0);
    CMNDIC.DIC0040 = 0;
    double two = 2.0, one = 1.0;
    // Staged as 2 then 1, so reading 1 first shows the set was sorted.
    for (auto [x, t] : {std::pair{two, std::string("two")}, std::pair{one, std::string("one")}}) {
        std::string r(reinterpret_cast<const char*>(&x), 8);
        r += static_cast<char>(t.size());
        r += t;
        VLBPTL(ws, 1, 1, 8, r.data(), 0);
    }
    // Two and not three: the label for 3 went when the count was cleared.
    EXPECT_EQ(CMNDIC.DIC0040, 2);
    VLBPDE(ws);
    DICPUT(ix, 0, ws);
    DICGET(1, ws);
    VLBGDE(ws);
    EXPECT_EQ(CMNDIC.DIC0040, 2);
    FVPNT(CMNGLB.GLBWKFIL, CMNDIC.DICVLPOS);
    blk::cell8 value;
    char text[20];
    std::int32_t len;
    VLBGNN(value, text, 20, len);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(std::string(text, len), "one");
    // No FVPNT in between: the first read leaves the file at the next label.
    VLBGNN(value, text, 20, len);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(std::string(text, len), "two");

    // A variable without labels: nothing is written, DICNVLAB stays 0.
    Variable w;
    w.name = "H";
    d.append(w);
    DICGET(2, ws);
    VLBGDE(ws);
    EXPECT_EQ(CMNDIC.DICNVLAB, 0);
    EXPECT_EQ(CMNDIC.DIC0040, 0);
    // An empty pending set attaches nothing.
    VLBPDE(ws);
    EXPECT_EQ(CMNDIC.DICNVLAB, 0);
}

// Trailing digits become the number (kind 4, leading zeros dropped, so VAR0012 gives 12). A name
// not ending in a digit stays whole with kind 1, even with a digit inside, as in A_1B. With no
// word left, as for all digits or all blanks, number and kind are 0.
TEST(Split, TakesNamesApart) {
    struct Case {
        const char* name;
        const char* word;
        std::int32_t number, kind;
    } cases[] = {
        {"VAR3    ", "VAR     ", 3, 4},   {"VAR0012 ", "VAR     ", 12, 4}, {"X1234567", "X       ", 1234567, 4},
        {"ROWTYPE_", "ROWTYPE_", 0, 1},   {"A_1B    ", "A_1B    ", 0, 1},  {"12345678", "        ", 0, 0},
        {"        ", "        ", 0, 0},   {"VAR     ", "VAR     ", 0, 1},
    };
    for (const Case& c : cases) {
        char word[8];
        // Starting at -1 makes an output that SPLIT leaves unset fail the comparison, since 0 is
        // an expected result.
        std::int32_t number = -1, kind = -1;
        SPLIT(c.name, word, number, kind);
        EXPECT_EQ(std::string(word, 8), c.word) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

}  // namespace
