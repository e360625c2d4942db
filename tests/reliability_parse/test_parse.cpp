// What the parse leaves in the data block: scales, items, models and split
// counts, the default scale, the method and the switches.
#include <cstring>

#include "fixture.h"

namespace {

class RelParse : public RelFixture {
protected:
    static std::string name(int s) { return std::string(REL.RELSCNAM[s], 8); }
};

TEST_F(RelParse, DefaultScaleOfAList) {
    EXPECT_EQ(run("RELIABILITY /VARIABLES=V1 V2 V3"), (std::vector<int>{11943}));
    EXPECT_EQ(REL.RELNSCAL, 1);
    EXPECT_EQ(name(1), "ALL     ");
    EXPECT_EQ(REL.RELSCEND[1], 3);
    EXPECT_EQ(REL.RELSCMOD[1], 1);
    EXPECT_EQ(REL.RELSCSPL[1], 1);
    EXPECT_EQ(CMNGLB.GLBOPTNS[14], 0);  // method 1
}

TEST_F(RelParse, ModelsApplyToTheRightScales) {
    run("RELIABILITY /VARIABLES=V1 TO V4 /SCALE(S1)=V1 V2 /MODEL=SPLIT /SCALE(S2)=V3 V4");
    EXPECT_EQ(REL.RELSCMOD[1], 2);
    EXPECT_EQ(REL.RELSCMOD[2], 1);
    run("RELIABILITY /VARIABLES=V1 TO V4 /MODEL=SPLIT(3) /SCALE(S1)=V1 TO V4 /SCALE(S2)=V4 V3");
    EXPECT_EQ(REL.RELSCMOD[1], 2);
    EXPECT_EQ(REL.RELSCSPL[1], 3);
    EXPECT_EQ(REL.RELSCMOD[2], 1);
    EXPECT_EQ(REL.RELITMLS[5], 4);
    EXPECT_EQ(REL.RELITMLS[6], 3);
    // Items are list positions: the second list's first variable is item 1.
    run("RELIABILITY /VARIABLES=V1 V2 /VARIABLES=V5 V6 V7 /SCALE(B)=V7 V5");
    EXPECT_EQ(REL.RELNLIST, 2);
    EXPECT_EQ(REL.RELLSEND[2], 5);
    EXPECT_EQ(REL.RELITMLS[3], 3);
    EXPECT_EQ(REL.RELITMLS[4], 1);
}

TEST_F(RelParse, MethodChoice) {
    struct Case {
        const char* text;
        int method;
    };
    const Case cases[] = {
        {"RELIABILITY /VARIABLES=V1 V2 V3 /MODEL=SPLIT /STATISTICS=DESCRIPTIVES SCALE ANOVA TUKEY COCHRAN"
         " /SUMMARY=TOTAL",
         1},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /METHOD=COV", 2},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /MODEL=GUTTMAN", 2},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=FRIEDMAN", 2},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=HOTELLING", 2},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /SUMMARY=MEANS", 2},
        {"RELIABILITY /VARIABLES=V1 V2 V3 /OPTIONS 14", 2},
    };
    for (const Case& c : cases) {
        run(c.text);
        EXPECT_EQ(CMNGLB.GLBOPTNS[14] != 0 ? 2 : 1, c.method) << c.text;
        EXPECT_NE(listing.str().find(c.method == 1 ? "Method 1 (space saver)" : "Method 2 (covariance matrix)"),
                  std::string::npos);
        listing.str("");
    }
}

TEST_F(RelParse, StatisticsAllIsAKeyword) {
    run("RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=ALL");
    for (int k : {1, 2, 3, 4, 10, 11, 12}) EXPECT_TRUE(CMNGLB.GLBSTATS[k]) << k;
    for (int k : {5, 6, 7, 8, 9}) EXPECT_FALSE(CMNGLB.GLBSTATS[k]) << k;
    EXPECT_FALSE(CMNGLB.GLBOPTNS[15]);
    EXPECT_FALSE(CMNGLB.GLBOPTNS[16]);
    // A test named beside ALL is kept, on either side of it.
    for (const char* text : {"RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=ALL COCHRAN",
                             "RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=FRIEDMAN ALL"}) {
        run(text);
        for (int k : {1, 2, 3, 4, 10, 11, 12}) EXPECT_TRUE(CMNGLB.GLBSTATS[k]) << text << " " << k;
        EXPECT_NE(CMNGLB.GLBOPTNS[15] != 0, CMNGLB.GLBOPTNS[16] != 0) << text;
    }
    EXPECT_TRUE(CMNGLB.GLBOPTNS[15]);
    run("RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS=TUKEY /SUMMARY=ALL");
    EXPECT_TRUE(CMNGLB.GLBSTATS[10]);  // TUKEY asks for the analysis of variance
    for (int k = 5; k <= 9; ++k) EXPECT_TRUE(CMNGLB.GLBSTATS[k]) << k;
    // Old numbered statistics are the host's: 1 and 9.
    run("RELIABILITY /VARIABLES=V1 V2 V3 /STATISTICS 1 9");
    EXPECT_TRUE(CMNGLB.GLBSTATS[1]);
    EXPECT_TRUE(CMNGLB.GLBSTATS[9]);
    EXPECT_FALSE(CMNGLB.GLBSTATS[2]);
}

// Everything a command keeps is in the data block, which the next parse
// resets: names, item order and split counts of an earlier command are gone.
TEST_F(RelParse, TheNextCommandStartsFromTheDefaults) {
    run("RELIABILITY /VARIABLES=V1 TO V4 /SCALE(FIRST)=V4 V3 V2 /MODEL=SPLIT /SCALE(SECOND)=V1 V2");
    ASSERT_EQ(REL.RELNSCAL, 2);
    EXPECT_EQ(name(2), "SECOND  ");
    EXPECT_EQ(REL.command_items.items[1], 4);
    run("RELIABILITY /VARIABLES=V1 V2 V3");
    EXPECT_EQ(REL.RELNSCAL, 1);
    EXPECT_EQ(name(1), "ALL     ");
    EXPECT_EQ(name(2), "        ");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(REL.command_items.items[i], i) << i;
    EXPECT_EQ(REL.command_items.items[4], 0);
    EXPECT_EQ(REL.command_items.split[2], 0);
    EXPECT_FALSE(REL.matrix_files.in_named || REL.matrix_files.out_named || REL.matrix_files.in_dictionary_read);
}


}  // namespace
