// The score variables: names from a rootname or the default root, labels,
// the printed list, the refusals, and that they reach the working file only
// when the command ends without error.
#include "score_fixture.h"

namespace {

class SaveVariables : public ScoreFixture {
protected:
    void SetUp() override {
        ScoreFixture::SetUp();
        install({{1, 1, 2, 3}, {1, 2, 1, 4}}, {"FAC1"});
    }
    // The case vector with room for the new variables, as the entry makes it.
    void case_vector() {
        CMNGLB.GLBCVSIZ = 20;
        OBINIT(ws);
    }
    std::vector<std::string> scratch_names() {
        std::vector<std::string> out;
        if (const quav::Dictionary* d = quav::find_dictionary(FAC.FASCRDIC))
            for (const auto& v : d->positions) out.push_back(v.name);
        return out;
    }
    std::string scratch_label(int k) {
        const quav::Dictionary* d = quav::find_dictionary(FAC.FASCRDIC);
        return d ? quav::variable_label(d->positions[k - 1].label_ref) : "";
    }
};

TEST_F(SaveVariables, NamesLabelsAndList) {
    begin();
    const std::int32_t rot = records({2, 3, 4}, {1, 2, 3});
    save(rot, 1, 0, "SC");      // 3 scores
    save(rot, 3, 2, "*");       // default root; FAC1 exists in the working file
    save(rot, 2, 0, "SCORESXX");  // 12 scores: two digits leave six characters
    save(rot, 2, 2, "UNUSED");  // kept no score in any group: no variable
    procedure_arrays();
    largest(1) = 3;
    largest(2) = 2;
    largest(3) = 12;
    case_vector();
    FACSAVE(ws);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(FAC.FANSCORE, 17);
    EXPECT_EQ(CMNDIC.DICCURID, FAC.FASVDCID);
    const std::vector<std::string> want = {"SC1",      "SC2",      "SC3",      "FAC2",     "FAC3",     "SCORES1",
                                           "SCORES2",  "SCORES3",  "SCORES4",  "SCORES5",  "SCORES6",  "SCORES7",
                                           "SCORES8",  "SCORES9",  "SCORES10", "SCORES11", "SCORES12"};
    EXPECT_EQ(scratch_names(), want);
    EXPECT_EQ(scratch_label(1), "REGR factor score   1 for analysis    1");
    EXPECT_EQ(scratch_label(5), "A-R  factor score   2 for analysis    1");
    EXPECT_EQ(scratch_label(17), "BART factor score  12 for analysis    1");
    const quav::Dictionary* d = quav::find_dictionary(FAC.FASCRDIC);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->positions[0].vtype, 0);
    EXPECT_EQ(d->positions[0].print_format, quav::pack_format(5, 11, 5));
    EXPECT_EQ(d->positions[0].write_format, quav::pack_format(5, 11, 5));

    const std::string out = listing.str();
    EXPECT_NE(out.find("Following factor scores will be added to the working file:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Name       Label\n\nSC1 "), std::string::npos);
    // Each SAVE of the first analysis begins with the heading.
    int headings = 0;
    for (std::size_t at = out.find("Following"); at != std::string::npos; at = out.find("Following", at + 1))
        ++headings;
    EXPECT_EQ(headings, 3);
    EXPECT_NE(out.find("SC1          REGR factor score   1 for analysis    1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SCORES12     BART factor score  12 for analysis    1\n"), std::string::npos);
    EXPECT_EQ(out.find("UNUSED"), std::string::npos);

    // Merged at the end of a command without error, after the old variables.
    EXPECT_FALSE(finish());
    std::vector<std::string> names = working_names();
    ASSERT_EQ(names.size(), 5u + want.size());
    EXPECT_EQ(std::vector<std::string>(names.begin() + 5, names.end()), want);
}

TEST_F(SaveVariables, RefusedNamesFailTheCommandAndAddNothing) {
    struct Case {
        const char* first_root;
        const char* second_root;
        int message;
    } cases[] = {
        {"X", "Q", 11209},    // X1 exists in the working file
        {"SC", "SC", 11210},  // the second SAVE makes SC1 again
    };
    for (const Case& c : cases) {
        begin();
        const std::int32_t rot = records({2, 3, 4}, {1, 2, 3});
        save(rot, 1, 2, c.first_root);
        save(rot, 2, 2, c.second_root);
        procedure_arrays();
        largest(1) = 2;
        largest(2) = 2;
        FACSAVE(ws);
        EXPECT_EQ(messages(), std::vector<int>{c.message}) << c.first_root << " " << c.second_root;
        EXPECT_TRUE(CMNGLB.GLBERRFL);
        // The walk goes on after a refused SAVE: the other one is made.
        EXPECT_EQ(scratch_names().size(), 2u);
        EXPECT_TRUE(finish());
        EXPECT_EQ(working_names().size(), 5u);  // nothing merged
        EXPECT_EQ(quav::find_dictionary(2), nullptr);
    }
}

TEST_F(SaveVariables, LaterAnalysesFollowAfterAnEmptyLine) {
    begin();
    const std::int32_t rot = records({2, 3, 4}, {1, 2, 3});
    save(rot, 1, 1, "A");
    procedure_arrays();
    largest(1) = 1;
    case_vector();
    FACNEWVR(ws, 1, "A       ", 1, 1, 1);
    FACNEWVR(ws, 2, "B       ", 1, 2, 2);
    const std::string out = listing.str();
    const std::size_t first = out.find("Following factor scores");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Following factor scores", first + 1), std::string::npos) << out;
    EXPECT_NE(out.find("A1           REGR factor score   1 for analysis    1\n\nB1           BART factor score   1 for analysis    2\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(finish());
}

}  // namespace
