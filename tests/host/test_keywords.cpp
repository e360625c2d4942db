// Keyword lookup against tables of the procedures, and name comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"

namespace {

// ALSCAL's subcommand and CRITERIA tables.
const char kAlscalSub[] =
    "VARIABLEFILE    INPUT   COMPUTE SHAPE   LEVEL   CONDITN MODEL   METHOD  CRITERIAPRINT   PLOT    OUTFILE "
    "MATRIX  ";
// Names sit in 8 columns with no separator, so a full-width name runs straight into the next one.
// CONVERGE is entry 4 and CONSTRAI entry 9, yet both begin with CON.
const char kAlscalCrit[] =
    "NEGATIVEDIMENS  DIRECTIOCONVERGEITER    STRESSMICUTOFF  NOULB   CONSTRAITIESTORE";
// PROXIMITIES' MEASURE table.
const char kProxMeasure[] =
    "EUC     COS     POW     MIN     DEF     SEU     BLO     CHE     COR     CHI     PH2     "
    "RR      SM      JAC     SS1     DICE    RT      SS2     K1      SS3     K2      SS4     "
    "HAM     OCH     SS5     PHI     LAM     D       Y       Q       BEU     SIZ     PAT     "
    "BSE     BSH     DIS     VAR     BLW     NON     RES     SMO     REV     ABS     ";
// FACTOR's MATRIX IN keys and EXTRACTION table.
const char kFactorMatrixIn[] = "CORRELATFACTORS ";
// PC and ML are shorter than three letters, so the blank after them takes part in the comparison.
// PAF, PA1 and PA2 differ only in their third letter.
const char kFactorExtraction[] = "DEFAULT PC      PAF     ALPHA   IMAGE   ULS     GLS     ML      PA1     PA2     ";

// One lookup: a table of n names, the token to find, and the expected entry counted from 1, with 0
// for no match.
struct Lookup {
    const char* table;
    std::int32_t n;
    const char* token;
    std::int32_t want;
};

// A token matches the first entry that agrees with it in three characters, ignoring case, with
// short tokens and names filled with blanks. So SMOOTH passes over SM (entry 13) and finds SMO
// (41), D finds only the one-letter entry 28, and DI finds nothing because its third character is
// a blank.
TEST(Keywords, ThreeLetterRuleOnRealTables) {
    // One blank too few in a literal would shift every later name off its 8-column boundary, so
    // the lengths are checked before the lookups rely on them.
    ASSERT_EQ(std::strlen(kAlscalSub), 14u * 8);
    ASSERT_EQ(std::strlen(kProxMeasure), 43u * 8);
    const Lookup cases[] = {
        {kAlscalSub, 14, "CONDITION", 7},
        {kAlscalSub, 14, "conditn", 7},
        {kAlscalSub, 14, "VARIABLES", 1},
        {kAlscalSub, 14, "MAT", 14},
        {kAlscalSub, 14, "MA", 0},
        {kAlscalCrit, 10, "CONSTRAIN", 4},  // CONVERGE comes first; the caller tells them apart
        {kAlscalCrit, 10, "CONVERGE", 4},
        {kProxMeasure, 43, "EUCLID", 1},
        {kProxMeasure, 43, "SEUCLID", 6},
        {kProxMeasure, 43, "BLOCK", 7},
        {kProxMeasure, 43, "D", 28},
        {kProxMeasure, 43, "DEF", 5},
        {kProxMeasure, 43, "DEFAULT", 5},
        {kProxMeasure, 43, "DICE", 16},
        {kProxMeasure, 43, "DIS", 36},
        {kProxMeasure, 43, "DI", 0},
        {kProxMeasure, 43, "SM", 13},
        {kProxMeasure, 43, "SMOOTH", 41},
        {kProxMeasure, 43, "Y", 29},
        {kProxMeasure, 43, "YES", 0},
        {kProxMeasure, 43, "", 0},
        {kFactorMatrixIn, 2, "COR", 1},
        {kFactorMatrixIn, 2, "CORR", 1},
        {kFactorMatrixIn, 2, "FAC", 2},
        {kFactorExtraction, 10, "PCA", 0},
        {kFactorExtraction, 10, "PC", 2},
        {kFactorExtraction, 10, "PA1", 9},
        {kFactorExtraction, 10, "PA", 0},
        {kFactorExtraction, 10, "ML", 8},
        {kFactorExtraction, 10, "MLE", 0},
    };
    // Both lookups must agree on every case. Starting k at -1 shows that QABMCH stores 0 on a miss
    // instead of leaving the variable alone.
    for (const Lookup& c : cases) {
        EXPECT_EQ(IABNDX(std::string(c.token), c.table, c.n), c.want) << c.token;
        std::int32_t k = -1;
        EXPECT_EQ(QABMCH(std::string(c.token), c.table, c.n, k), c.want != 0) << c.token;
        EXPECT_EQ(k, c.want) << c.token;
    }
}

TEST(Keywords, TokenFieldIsReadWithinItsSize) {
    // The current token's blank-padded field, with a character written after
    // the token's text, as FACTOR does before testing a SAVE root.
    quav::set_text(CMASYM.ASYMTEXT, "CORRELATION");
    std::int32_t k = 0;
    EXPECT_TRUE(QABMCH(CMASYM.ASYMTEXT, kFactorMatrixIn, 2, k));
    EXPECT_EQ(k, 1);
    // CORRELATION is longer than the 8-character keyword, but the first three letters decide. AN
    // fails further down because a blank stands where ANALYSIS has its third letter.
    EXPECT_TRUE(QABEQL(CMASYM.ASYMTEXT, "CORRELAT"));
    EXPECT_FALSE(QABEQL(CMASYM.ASYMTEXT, "COV"));
    EXPECT_TRUE(QABEQL("ANALYSIS", "ANALYSIS"));
    EXPECT_TRUE(QABEQL("ana", "ANALYSIS"));
    EXPECT_FALSE(QABEQL("AN", "ANALYSIS"));
    quav::set_text(CMASYM.ASYMTEXT, "");
    EXPECT_FALSE(QABEQL(CMASYM.ASYMTEXT, "   "));
}

TEST(Keywords, TablesAsRowsOf8) {
    // The rows carry no terminating null, so a lookup has to take its bounds from the row width
    // and the count. DICE must pass over row 1, where D is followed by blanks.
    static const char rows[3][8] = {{'D', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                                    {'D', 'I', 'C', 'E', ' ', ' ', ' ', ' '},
                                    {'S', 'M', ' ', ' ', ' ', ' ', ' ', ' '}};
    std::int32_t k = 0;
    EXPECT_EQ(IABNDX("DICE", rows, 3), 2);
    EXPECT_TRUE(QABMCH("sm", rows, 3, k));
    EXPECT_EQ(k, 3);
    EXPECT_EQ(IW8NDX("D", rows, 3), 1);
}

// The token is filled with blanks to three characters and case is ignored. ID therefore equals "ID
// ", while IDENT has an E where the blank is expected; anything after the third character, as in
// MEASURE, has no effect.
TEST(Keywords, QequalComparesThreeCharacters) {
    EXPECT_TRUE(QEQUAL("ID", "ID "));
    EXPECT_TRUE(QEQUAL("id", "ID "));
    EXPECT_FALSE(QEQUAL("IDENT", "ID "));
    EXPECT_TRUE(QEQUAL("MEASURE", "MEA"));
    EXPECT_FALSE(QEQUAL("ME", "MEA"));
}

TEST(Keywords, ExactLookups) {
    // Unlike the three-letter lookup, IW8NDX compares all 8 columns and respects case. MEANS fails
    // on its fifth character, where the table has a blank.
    const char rowtypes[] = "N       MEAN    STDDEV  CORR    PROX    ";
    EXPECT_EQ(IW8NDX("MEAN", rowtypes, 5), 2);
    EXPECT_EQ(IW8NDX("MEAN    ", rowtypes, 5), 2);
    EXPECT_EQ(IW8NDX("MEANS", rowtypes, 5), 0);
    EXPECT_EQ(IW8NDX("PROB", rowtypes, 5), 0);  // three letters do not do here
    EXPECT_EQ(IW8NDX("mean", rowtypes, 5), 0);
    EXPECT_EQ(IW8NDX("STDDEV  EXTRA", rowtypes, 5), 3);  // cut to 8
    // Seven three-letter words packed without blanks. OLS does occur in the string, from position
    // 5, but words start only at 1, 4, 7 and so on, so it must not be found.
    const char words[] = "CONCOLSUBSTIROWFLAGEM";
    EXPECT_EQ(IWDNDX("CON", words, 3, 3, 7), 1);
    EXPECT_EQ(IWDNDX("ROW", words, 3, 3, 7), 5);
    EXPECT_EQ(IWDNDX("GEM", words, 3, 3, 7), 7);
    EXPECT_EQ(IWDNDX("OLS", words, 3, 3, 7), 0);  // no match across word borders
    EXPECT_EQ(IWDNDX("RO", words, 3, 3, 7), 0);
}

TEST(Keywords, CharacterComparisons) {
    EXPECT_TRUE(QCMPCC("CONSTRAIN", "CONSTRAI", 4));
    EXPECT_FALSE(QCMPCC("CONVERGE", "CONSTRAI", 4));
    // The longer form takes a first position, counted from 1, for each string and then a length:
    // characters 3 and 4 are CD on both sides. A first position of 0 compares as unequal.
    EXPECT_TRUE(QCMPCC("ABCDEF", 3, "XXCD", 3, 2));
    EXPECT_TRUE(QCMPCC("AB", 1, "AB      ", 1, 8));  // past the end: blanks
    EXPECT_FALSE(QCMPCC("AB", 0, "AB", 1, 2));
    blk::cell8 cells[2];
    quav::set_cell8_text(cells[0], "CORR");
    quav::set_cell8_text(cells[1], "FACTOR");
    EXPECT_TRUE(QCMPNC(cells, "CORR    ", 8));
    // Positions run on across cells of 8 characters, so position 9 is the first character of the
    // second cell, the F of FACTOR.
    EXPECT_TRUE(QCMPNC(cells, 9, "XFACTOR", 2, 6));
    EXPECT_FALSE(QCMPNC(cells, 9, "FACTORS ", 1, 8));
    // The result has the opposite sense to the Q functions: 0 means the names are equal and 1 that
    // they differ. Trailing blanks do not count.
    EXPECT_EQ(INAMCP("AGE", "AGE     "), 0);
    EXPECT_EQ(INAMCP("AGE", "AGE2"), 1);
    EXPECT_EQ(INAMCP(cells[0], cells[0]), 0);
    EXPECT_EQ(INAMCP(cells[0], cells[1]), 1);
    char name8[8];
    // All 8 characters are used and no null follows, so the comparison must stop at the array's
    // size.
    std::memcpy(name8, "ABCDEFGH", 8);
    EXPECT_EQ(INAMCP(name8, "ABCDEFGH"), 0);
    EXPECT_EQ(quav::name8("abcdefghij"), "ABCDEFGH");
    EXPECT_EQ(quav::name8("x"), "X       ");
}

TEST(Keywords, PrkwltReadsAKeywordList) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(1 << 20);
    const char table[] = "DESCRIPTSCALE   CORR    COV     ";
    // Runs PRKWLT on one command, from making its tokens current to releasing the cursor. The
    // ASSERT leaves only this lambda, so after a tokenizer failure the test goes on and the checks
    // on the untouched result array fail.
    auto run = [&](const char* text, std::int32_t* result) {
        std::vector<quav::Token> t;
        std::int32_t msg = 0, cursor = 0, status = 0;
        ASSERT_TRUE(quav::tokenize_command(text, t, msg));
        quav::set_current_command(t);
        SSTACK(ws, cursor, 1, status);
        // Tokens count from 1: RELIABILITY, the slash, STATISTICS, then the equals sign as number
        // 4.
        SSDIRS(ws, cursor, 4);  // the equals sign after STATISTICS
        PRKWLT(ws, cursor, 11942, 3, 4, table, result);
        SSDELS(ws, cursor);
    };
    // The log outlives a single test, so it is emptied before the check that a good list adds no
    // message.
    quav::clear_message_log();
    std::int32_t result[12] = {};
    run("RELIABILITY /STATISTICS=DESCRIPTIVE SCALE /SUMMARY", result);
    // Each keyword owns three elements of the result, so the flags of the four table entries stand
    // at 0, 3, 6 and 9.
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[3], 1);
    EXPECT_EQ(result[6], 0);
    EXPECT_EQ(result[9], 0);
    // DESCRIPTIVE and SCALE are tokens 5 and 6, so reading stops on the slash before SUMMARY.
    EXPECT_EQ(CMNSYM.SYMPOS, 7);
    EXPECT_TRUE(quav::message_log().empty());

    std::int32_t second[12] = {};
    run("RELIABILITY /STATISTICS=COV BOGUS CORR /SUMMARY", second);
    // COV was read before the unknown word and keeps its flag; CORR comes after it and is never
    // recorded.
    EXPECT_EQ(second[9], 1);
    EXPECT_EQ(second[6], 0);  // after the error the subcommand is skipped
    EXPECT_EQ(CMNSYM.SYMCODE, 11);
    // An ASSERT, because the next line indexes the first entry and must not run on an empty log.
    ASSERT_EQ(quav::message_log().size(), 1u);
    EXPECT_EQ(quav::message_log()[0].number, 11942);
}

}  // namespace
