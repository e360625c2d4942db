// What the parse leaves in the data block and the analysis records.
#include <cstring>

#include "fixture.h"

namespace {

// Parses commands without running them and checks the records, the counts in FAC and the option
// blocks that result. Records are workspace indexes linked by cells, with 0 ending a chain: the
// header leads to analyses, an analysis to extractions, an extraction to rotations and a rotation
// to SAVE records. The helpers walk these chains, and load_block brings one analysis's options
// back from the work file into FAC. All of this must be read before release(), and a test that
// parses again must release first.
class Parse : public FactorFixture {
protected:
    std::int32_t header() { return FAC.FAVARHDR; }
    // Cell 3 of the header starts the chain and cell 3 of each analysis continues it, so the same
    // cell number serves both steps. k counts from 1, and a k beyond the end gives 0.
    std::int32_t analysis(int k) {
        std::int32_t a = cell(header(), 3);
        for (int i = 1; i < k && a != 0; ++i) a = cell(a, 3);
        return a;
    }
    // The first extraction hangs on cell 4 of the analysis, the following ones on cell 6 of the
    // one before. an must be a real record; k beyond the end gives 0.
    std::int32_t extraction(std::int32_t an, int k = 1) {
        std::int32_t e = cell(an, 4);
        for (int i = 1; i < k && e != 0; ++i) e = cell(e, 6);
        return e;
    }
    // Cell 7 of the extraction starts the chain and cell 6 of each rotation continues it. Cell 7
    // of a rotation is something else: the start of its SAVE records.
    std::int32_t rotation(std::int32_t ex, int k = 1) {
        std::int32_t r = cell(ex, 7);
        for (int i = 1; i < k && r != 0; ++i) r = cell(r, 6);
        return r;
    }
    // Reloads block k's option block from the work file.
    void load_block(int k) {
        // The file must be positioned before the read, and k must lie between 1 and FANANAL. The
        // read overwrites the option cells of FAC itself, so a check after it sees block k and no
        // longer what the parse left there.
        FVPNT(CMNGLB.GLBWKFIL, pointer_vector()[k - 1]);
        FVRDXN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4);
    }
    // Gives the numbers of the switches that are on, counted from 1 and ascending, whatever order
    // the keywords had in the command.
    std::vector<int> print_switches() {
        std::vector<int> on;
        for (int k = 1; k <= 12; ++k)
            if (FAC.FAPRINT[k - 1]) on.push_back(k);
        return on;
    }
};

TEST_F(Parse, VariablesAloneGiveOneDefaultBlock) {
    parse("FACTOR VARIABLES=V1 V2 V3");
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(FAC.FANVARS, 3);
    EXPECT_EQ(FAC.FANANAL, 1);
    EXPECT_EQ(FAC.FAMAXAN, 3);
    EXPECT_EQ(FAC.FAMISSNG, 1);  // LISTWISE without MISSING
    ASSERT_NE(header(), 0);
    EXPECT_EQ(cell(header(), 1), 3);
    const std::int32_t* list = ws.cells_at(cell(header(), 2), 3);
    EXPECT_EQ(list[0], 1);  // dictionary positions of V1..V3
    EXPECT_EQ(list[2], 3);

    const std::int32_t an = analysis(1);
    ASSERT_NE(an, 0);
    EXPECT_EQ(cell(an, 1), 3);
    const std::int32_t* alist = ws.cells_at(cell(an, 2), 3);
    EXPECT_EQ((std::vector<int>{alist[0], alist[1], alist[2]}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cell(an, 3), 0);

    const std::int32_t ex = extraction(an);
    ASSERT_NE(ex, 0);
    EXPECT_EQ(cell(ex, 1), 1);   // PC
    EXPECT_EQ(cell(ex, 2), 0);   // factors by MINEIGEN
    EXPECT_EQ(cell(ex, 3), 25);  // ITERATE
    // Cell 4 is the number of 8-byte values and cell 5 the index of the first; here they are
    // MINEIGEN and ECONVERGE.
    EXPECT_EQ(cell(ex, 4), 2);
    EXPECT_EQ(value(cell(ex, 5), 1), 1.0);
    EXPECT_EQ(value(cell(ex, 5), 2), 0.001);
    EXPECT_EQ(cell(ex, 6), 0);

    const std::int32_t ro = rotation(ex);
    ASSERT_NE(ro, 0);
    EXPECT_EQ(cell(ro, 1), 1);  // VARIMAX
    EXPECT_EQ(cell(ro, 2), 1);  // Kaiser
    EXPECT_EQ(cell(ro, 4), 2);
    // For a rotation the two values are RCONVERGE and DELTA.
    EXPECT_EQ(value(cell(ro, 5), 1), 1e-05);
    EXPECT_EQ(value(cell(ro, 5), 2), 0.0);
    // No further rotation, and in cell 7 no SAVE record.
    EXPECT_EQ(cell(ro, 6), 0);
    EXPECT_EQ(cell(ro, 7), 0);
    EXPECT_EQ(FAC.FANEEDIV, 0);
    release();
}

TEST_F(Parse, ExtractionWithoutRotationGetsNoDefaultRotation) {
    parse("FACTOR VARIABLES=V1 V2 V3 /EXTRACTION=PAF");
    const std::int32_t ex = extraction(analysis(1));
    EXPECT_EQ(cell(ex, 1), 2);
    // The default VARIMAX appears when neither subcommand is given; an EXTRACTION by itself stays
    // unrotated.
    EXPECT_EQ(cell(ex, 7), 0);
    EXPECT_EQ(FAC.FANEEDIV, 1);
    release();
}

TEST_F(Parse, RotationBeforeExtractionCreatesPC) {
    parse("FACTOR VARIABLES=V1 V2 V3 /CRITERIA ITERATE(40) /ROTATION=OBLIMIN /EXTRACTION=ML");
    const std::int32_t an = analysis(1);
    // ROTATION needs an extraction to hang on, so a PC record is made for it. The later
    // EXTRACTION=ML adds a second record and does not take over the rotation.
    const std::int32_t pc = extraction(an, 1);
    EXPECT_EQ(cell(pc, 1), 1);
    EXPECT_EQ(cell(pc, 3), 40);
    EXPECT_EQ(cell(rotation(pc), 1), 4);
    // ITERATE(40) is copied to the rotation as well as to the extraction.
    EXPECT_EQ(cell(rotation(pc), 3), 40);
    const std::int32_t ml = extraction(an, 2);
    ASSERT_NE(ml, 0);
    EXPECT_EQ(cell(ml, 1), 7);
    EXPECT_EQ(cell(ml, 7), 0);
    release();
}

TEST_F(Parse, MethodKeywordCodes) {
    // PA1 and PA2 are other words for PC and PAF, and DEFAULT gives PC, so ten words yield seven
    // codes.
    const std::pair<const char*, int> extractions[] = {{"PC", 1},  {"PAF", 2}, {"ALPHA", 3}, {"IMAGE", 4},
                                                       {"ULS", 5}, {"GLS", 6}, {"ML", 7},    {"PA1", 1},
                                                       {"PA2", 2}, {"DEFAULT", 1}};
    for (auto [word, code] : extractions) {
        parse(std::string("FACTOR VARIABLES=V1 V2 V3 /EXTRACTION=") + word);
        EXPECT_EQ(cell(extraction(analysis(1)), 1), code) << word;
        release();
    }
    const std::pair<const char*, int> rotations[] = {{"VARIMAX", 1}, {"EQUAMAX", 2},  {"QUARTIMAX", 3},
                                                     {"OBLIMIN", 4}, {"MAXPLANE", 5}, {"NOROTATE", 6},
                                                     {"DEFAULT", 1}};
    for (auto [word, code] : rotations) {
        parse(std::string("FACTOR VARIABLES=V1 V2 V3 /ROTATION=") + word);
        const std::int32_t ro = rotation(extraction(analysis(1)));
        EXPECT_EQ(cell(ro, 1), code) << word;
        // MAXPLANE, code 5, carries six values where the others carry two; the four extra ones
        // start at zero.
        EXPECT_EQ(cell(ro, 4), code == 5 ? 6 : 2) << word;
        if (code == 5) {
            for (int i = 3; i <= 6; ++i) EXPECT_EQ(value(cell(ro, 5), i), 0.0);
        }
        release();
    }
}

TEST_F(Parse, SecondBlockRestartsPrintAndKeepsFormat) {
    parse("FACTOR VARIABLES=V1 TO V5 /PRINT=KMO AIC /FORMAT=BLANK(.30) SORT /ANALYSIS=V1 V2 V4");
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(FAC.FANANAL, 2);
    // The larger of the two analyses, five variables against three, not the size of the last one.
    EXPECT_EQ(FAC.FAMAXAN, 5);
    EXPECT_EQ(FAC.FANEEDIV, 1);  // KMO and AIC need the inverse
    load_block(1);
    EXPECT_EQ(print_switches(), (std::vector<int>{FAPR_AIC, FAPR_KMO}));
    EXPECT_EQ(FAC.FASORT, 1);
    EXPECT_EQ(FAC.FABLANKF, 1);
    EXPECT_EQ(FAC.FABLANK, 0.30);
    load_block(2);
    // PRINT falls back to its three defaults in the new block, while SORT and BLANK carry over
    // from the first.
    EXPECT_EQ(print_switches(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(FAC.FASORT, 1);
    EXPECT_EQ(FAC.FABLANK, 0.30);
    const std::int32_t an2 = analysis(2);
    ASSERT_NE(an2, 0);
    EXPECT_EQ(cell(an2, 1), 3);
    const std::int32_t* alist = ws.cells_at(cell(an2, 2), 3);
    EXPECT_EQ((std::vector<int>{alist[0], alist[1], alist[2]}), (std::vector<int>{1, 2, 4}));
    EXPECT_NE(rotation(extraction(an2)), 0);  // its own default PC and VARIMAX
    release();
}

TEST_F(Parse, PrintKeywords) {
    // PRINT alone turns on switches 1 to 3. Naming keywords replaces that set, so EXTRACTION
    // leaves only 2, and DEFAULT has to be written to keep the three and add UNIVARIATE.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"PRINT", {1, 2, 3}},
        {"PRINT=DEFAULT UNIVARIATE", {1, 2, 3, 4}},
        {"PRINT=ALL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"PRINT=CORRELATION DET INV REPR FSC SIG", {5, 6, 7, 8, 11, 12}},
        {"PRINT=EXTRACTION", {2}},
    };
    for (const auto& [text, on] : cases) {
        parse(std::string("FACTOR VARIABLES=V1 V2 V3 /") + text);
        load_block(1);
        EXPECT_EQ(print_switches(), on) << text;
        release();
    }
}

TEST_F(Parse, CriteriaValuesAndDefaults) {
    parse("FACTOR VARIABLES=V1 TO V4 /CRITERIA=FACTORS(2) MINEIGEN(.5) ITERATE(7) ECONVERGE(.01) "
          "RCONVERGE(.02) DELTA(-5) NOKAISER /EXTRACTION=PAF /ROTATION=OBLIMIN");
    ASSERT_TRUE(messages().empty());
    const std::int32_t ex = extraction(analysis(1));
    EXPECT_EQ(cell(ex, 2), 2);
    EXPECT_EQ(cell(ex, 3), 7);
    EXPECT_EQ(value(cell(ex, 5), 1), 0.5);
    EXPECT_EQ(value(cell(ex, 5), 2), 0.01);
    const std::int32_t ro = rotation(ex);
    // NOKAISER clears cell 2, which is 1 by default.
    EXPECT_EQ(cell(ro, 2), 0);
    EXPECT_EQ(value(cell(ro, 5), 1), 0.02);
    EXPECT_EQ(value(cell(ro, 5), 2), -5.0);
    release();

    // A keyword without its number resets that criterion; CRITERIA alone all.
    parse("FACTOR VARIABLES=V1 TO V4 /CRITERIA=FACTORS(2) MINEIGEN(.5) /CRITERIA=MINEIGEN ITERATE(9)");
    // The second CRITERIA changes only what it names: MINEIGEN goes back to 1.0 and ITERATE
    // becomes 9, while FACTORS(2) from the first one stays.
    EXPECT_EQ(FAC.FAMINEIG, 1.0);
    EXPECT_EQ(FAC.FANFACT, 2);
    EXPECT_EQ(FAC.FAITER, 9);
    release();
    parse("FACTOR VARIABLES=V1 TO V4 /CRITERIA=FACTORS(2) ITERATE(9) DELTA(.5) NOKAISER /CRITERIA");
    EXPECT_EQ(FAC.FANFACT, 0);
    EXPECT_EQ(FAC.FAITER, 25);
    EXPECT_EQ(FAC.FADELTA, 0.0);
    EXPECT_EQ(FAC.FAKAISER, 1);
    release();
    // Out of range: a warning and the default.
    parse("FACTOR VARIABLES=V1 TO V4 /CRITERIA=FACTORS(0) DELTA(0.9)");
    EXPECT_EQ(messages(), (std::vector<int>{11234, 11239}));
    EXPECT_EQ(FAC.FANFACT, 0);
    EXPECT_EQ(FAC.FADELTA, 0.0);
    release();
}

TEST_F(Parse, TooManyFactorsForAnIterativeMethod) {
    parse("FACTOR VARIABLES=V1 TO V5 /CRITERIA FACTORS(5) /EXTRACTION ML /EXTRACTION PC");
    EXPECT_EQ(messages(), (std::vector<int>{11311}));
    const std::int32_t an = analysis(1);
    // With five variables ML is cut to four factors, one fewer than the variables. PC may keep all
    // five, which is why there is a single message.
    EXPECT_EQ(cell(extraction(an, 1), 2), 4);
    EXPECT_EQ(cell(extraction(an, 2), 2), 5);
    release();
}

TEST_F(Parse, SaveRecords) {
    parse("FACTOR VARIABLES=V1 TO V4 /SAVE=REG(ALL FSC) /SAVE=AR(3) /SAVE BART(2 LONGROOTNAME)");
    ASSERT_TRUE(messages().empty());
    const std::int32_t ro = rotation(extraction(analysis(1)));
    ASSERT_NE(ro, 0);  // hung on a default VARIMAX
    EXPECT_EQ(cell(ro, 1), 1);
    // SAVE records follow one another through cell 6 in command order, and cell 7 holds their
    // number. Cell 1 is the method (REG 1, BART 2, AR 3) and cell 2 the number of factors, with 0
    // for ALL.
    std::int32_t sv = cell(ro, 7);
    ASSERT_NE(sv, 0);
    EXPECT_EQ(cell(sv, 1), 1);
    EXPECT_EQ(cell(sv, 2), 0);
    // The rootname fills cells 3 and 4 as eight bytes padded with blanks, and cell 5 is its
    // length. Adding 2 to the record index gives cell 3.
    EXPECT_EQ(std::string(ws.bytes(sv + 2, 8), 8), "FSC     ");
    EXPECT_EQ(cell(sv, 5), 3);
    EXPECT_EQ(cell(sv, 7), 1);
    sv = cell(sv, 6);
    EXPECT_EQ(cell(sv, 1), 3);
    EXPECT_EQ(cell(sv, 2), 3);
    // Without a rootname a single asterisk is stored, with length 1.
    EXPECT_EQ(std::string(ws.bytes(sv + 2, 8), 8), "*       ");
    EXPECT_EQ(cell(sv, 5), 1);
    EXPECT_EQ(cell(sv, 7), 2);
    sv = cell(sv, 6);
    EXPECT_EQ(cell(sv, 1), 2);
    // LONGROOTNAME has twelve characters and is cut to the eight that fit.
    EXPECT_EQ(std::string(ws.bytes(sv + 2, 8), 8), "LONGROOT");
    EXPECT_EQ(cell(sv, 5), 8);
    EXPECT_EQ(cell(sv, 6), 0);
    EXPECT_EQ(FAC.FANSAVES, 3);
    // ALL counts as one score per variable, four here, although its record holds 0.
    EXPECT_EQ(FAC.FANSCORE, 4 + 3 + 2);
    EXPECT_EQ(FAC.FASAVE, 1);
    EXPECT_EQ(FAC.FANEEDIV, 1);  // REG
    release();
}

TEST_F(Parse, DiagonalValues) {
    // 2*.25 stands for two values, so the second DIAGONAL supplies .5, .25 and .25, one for each
    // variable.
    parse("FACTOR VARIABLES=V1 V2 V3 /DIAGONAL=.2 .4 .6 /DIAGONAL=.5 2*.25");
    ASSERT_TRUE(messages().empty());
    load_block(1);
    EXPECT_EQ(FAC.FADIAGON, 1);
    ASSERT_NE(FAC.FADIAGIX, 0);
    EXPECT_EQ(value(FAC.FADIAGIX, 1), 0.5);
    EXPECT_EQ(value(FAC.FADIAGIX, 3), 0.25);
    release();  // the first DIAGONAL's values were freed when replaced

    parse("FACTOR VARIABLES=V1 V2 V3 /DIAGONAL=DEFAULT");
    load_block(1);
    // DEFAULT also counts as a given diagonal: the flag is set and a block of ones is made.
    EXPECT_EQ(FAC.FADIAGON, 1);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(value(FAC.FADIAGIX, i), 1.0);
    release();
}

TEST_F(Parse, PlotPairsAreStoredAsRead) {
    parse("FACTOR VARIABLES=V1 TO V4 /PLOT=ROTATION(1 2)(2,4) EIGEN");
    ASSERT_TRUE(messages().empty());
    load_block(1);
    EXPECT_EQ(FAC.FANPAIRS, 2);
    EXPECT_EQ(FAC.FAPLTEIG, 1);
    EXPECT_EQ(FAC.FAPLTROT, 0);
    // Pairs lie one after the other, two cells each. A comma separates the numbers as well as a
    // blank does.
    const std::int32_t* p = ws.cells_at(FAC.FAPAIRIX, 4);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{1, 2, 2, 4}));
    release();

    // A second PLOT replaces the first.
    parse("FACTOR VARIABLES=V1 TO V4 /PLOT=ROTATION(1 2) /PLOT=ROTATION(3 1)");
    load_block(1);
    EXPECT_EQ(FAC.FANPAIRS, 1);
    // The pair stays in the order written, 3 before 1.
    EXPECT_EQ(ws.cell(FAC.FAPAIRIX), 3);
    EXPECT_EQ(ws.cell(FAC.FAPAIRIX + 1), 1);
    release();

    // ROTATION without pairs asks for the factor-space chart when charts exist.
    CMNHIR.HIRCHART = 1;
    parse("FACTOR VARIABLES=V1 TO V4 /PLOT=ROTATION");
    EXPECT_TRUE(messages().empty());
    load_block(1);
    EXPECT_EQ(FAC.FAPLTROT, 1);
    EXPECT_EQ(FAC.FANPAIRS, 0);
    release();
}

TEST_F(Parse, Width) {
    // The page width is held between 72 and 255: 40 is raised to 72 and 400 lowered to 255.
    const std::pair<int, int> host_widths[] = {{100, 100}, {72, 72}, {40, 72}, {255, 255}, {400, 255}};
    for (auto [page, expected] : host_widths) {
        CMNGLB.GLBPGWID = page;
        parse("FACTOR VARIABLES=V1 V2 V3");
        EXPECT_EQ(FAC.FAWIDTH, expected) << page;
        release();
    }
    // The loop above ends with a page width of 400. 100 is set so that the refused WIDTH=60 can be
    // seen to keep the page width, whereas WIDTH without a number gives 132.
    CMNGLB.GLBPGWID = 100;
    const std::pair<const char*, int> subcommands[] = {
        {"/WIDTH=DEFAULT", 132}, {"/WIDTH", 132}, {"/WIDTH=80", 80}, {"/WIDTH=60", 100}, {"/PRINT ALL /WIDTH 90", 90}};
    for (auto [text, expected] : subcommands) {
        parse(std::string("FACTOR VARIABLES=V1 V2 V3 ") + text);
        EXPECT_EQ(FAC.FAWIDTH, expected) << text;
        release();
    }
}

TEST_F(Parse, Missing) {
    // Each entry holds the subcommand, the treatment (1 LISTWISE, 2 PAIRWISE, 3 MEANSUB) and the
    // INCLUDE flag. Of two treatments the last one counts, and INCLUDE combines with any of them
    // without changing it.
    const std::tuple<const char*, int, int> cases[] = {
        {"", 1, 0},
        {"/MISSING=PAIRWISE", 2, 0},
        {"/MISSING=MEANSUB INCLUDE", 3, 1},
        {"/MISSING=PAIRWISE LISTWISE", 1, 0},
        {"/MISSING=INCLUDE", 1, 1},
        {"/MISSING=DEFAULT", 1, 0},
    };
    for (const auto& [text, treatment, include] : cases) {
        parse(std::string("FACTOR VARIABLES=V1 V2 V3 ") + text);
        EXPECT_EQ(FAC.FAMISSNG, treatment) << text;
        EXPECT_EQ(FAC.FAINCLUD, include) << text;
        release();
    }
}

TEST_F(Parse, OptionBlockIsTheLast24CellsOfTheDataBlock) {
    // load_block copies the cells over FAC as raw memory, so the order of the fields is part of
    // the file layout. FABLANK must come first, FAPLTROT must begin 92 bytes on, in the 24th cell,
    // and the print switches must begin in the tenth. A field added or moved within this stretch
    // breaks these offsets.
    EXPECT_EQ(reinterpret_cast<char*>(fac_option_block()), reinterpret_cast<char*>(&FAC.FABLANK));
    EXPECT_EQ(reinterpret_cast<char*>(fac_option_block()) + 23 * 4, reinterpret_cast<char*>(&FAC.FAPLTROT));
    EXPECT_EQ(reinterpret_cast<char*>(&FAC.FAPRINT[0]) - reinterpret_cast<char*>(fac_option_block()), 9 * 4);
}

}  // namespace
