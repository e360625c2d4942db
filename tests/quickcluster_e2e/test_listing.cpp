// The QUICK CLUSTER listing: one whole listing at width 80 (title, tables,
// iteration messages and history at their columns), headings repeated with
// " (Cont.)" on new pages, the case listing with and without ID variables,
// and the note on the saved variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

class Listing : public quavtest::FolderTest {
protected:
    void SetUp() override { write("iris.csv", qc::data_file("iris.csv")); }
    // The lines from the procedure title on.
    static std::vector<std::string> from_title(const quavtest::Result& r) {
        const int t = find_line(r, "Q U I C K      C L U S T E R");
        if (t < 0) return {};
        return std::vector<std::string>(r.lines.begin() + t, r.lines.end());
    }
};

TEST_F(Listing, WholeListingAtWidth80) {
    auto r = run("GET CSV='iris.csv'.\nSET WIDTH=80.\n"
                 "QUICK CLUSTER sl sw pl pw /CRITERIA=CLUSTER(3) MXITER(20) /PRINT INITIAL DISTANCE ANOVA.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const auto want = quavtest::split_lines(qc::data_file("iris_w80.lst"));
    const auto got = from_title(r);
    ASSERT_EQ(got.size(), want.size()) << r.listing;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    // The title: 12 "* ", the name, 12 " *".
    std::string title;
    for (int i = 0; i < 12; ++i) title += "* ";
    title += " Q U I C K      C L U S T E R ";
    for (int i = 0; i < 12; ++i) title += " *";
    EXPECT_EQ(got[0], title);
    EXPECT_EQ(title.size(), 78u);
}

TEST_F(Listing, ShortPagesRepeatTheTitleAndHeadings) {
    auto r = run("GET CSV='iris.csv'.\nSET WIDTH=80 LENGTH=24.\n"
                 "QUICK CLUSTER sl sw pl pw /CRITERIA=CLUSTER(8) MXITER(20) /PRINT INITIAL DISTANCE ANOVA CLUSTER.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // A table broken by a page: its title first without, then with " (Cont.)".
    int conts = 0;
    for (int i = 0; i < static_cast<int>(r.lines.size()); ++i) {
        const std::string& l = r.lines[i];
        const auto at = l.find(" (Cont.)");
        if (at == std::string::npos) continue;
        ++conts;
        const std::string title = l.substr(0, at);
        int first = -1;
        for (int j = 0; j < i && first < 0; ++j)
            if (r.lines[j] == title) first = j;
        EXPECT_GE(first, 0) << title;
    }
    EXPECT_GT(conts, 0) << r.listing;
    // Every page after a page break starts with the title (after its blank line).
    int pages = 0;
    for (std::size_t i = 0; i + 2 < r.lines.size(); ++i) {
        if (r.lines[i] != "\f") continue;
        ++pages;
        EXPECT_NE(r.lines[i + 2].find("Q U I C K"), std::string::npos) << "page at line " << i;
    }
    EXPECT_GT(pages, 5);
    // The case listing's column heading is repeated under the title.
    EXPECT_GT(quavtest::count_of(r.listing, " Case ID   Cluster       Distance"), 3);
}

TEST_F(Listing, CaseListingWithAndWithoutId) {
    write("id.csv", "id,name,longid,x\n1,alpha,123456789012345678901234567890,1\n2,bravocharlie,2,2\n"
                    "3000000000,c,3,10\n4,d,4,11\n,e,5,\n");
    write("id.csv.dict", "QUAV DICTIONARY 1\nVARIABLE ID F3.0\nVARIABLE NAME A12\nVARIABLE LONGID F30.0\n"
                         "VARIABLE X F8.2\n");
    auto listing = [&](const std::string& print) {
        auto r = run("GET CSV='id.csv'.\nSET WIDTH=80.\nQUICK CLUSTER x /CRITERIA=CLUSTER(2) /PRINT " + print + ".\n");
        EXPECT_EQ(r.status, 0) << r.listing;
        const int t = find_line(r, "Case listing of Cluster membership.");
        EXPECT_GE(t, 0) << r.listing;
        return t < 0 ? std::vector<std::string>{} : std::vector<std::string>(r.lines.begin() + t + 2, r.lines.begin() + t + 9);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(listing("CLUSTER"), (V{" Case ID   Cluster       Distance", "", "       1         1           .500",
                                     "       2         1           .500", "       3         2           .500",
                                     "       4         2           .500", "       5         .           ."}));
    // A numeric ID that does not fit its format is written in 8 characters.
    EXPECT_EQ(listing("CLUSTER ID(id)"), (V{"ID         Cluster       Distance", "", "       1         1           .500",
                                            "       2         1           .500", "3.00E+09         2           .500",
                                            "       4         2           .500", "       .         .           ."}));
    // A string ID of 12 characters: a column of 12 under its heading.
    EXPECT_EQ(listing("CLUSTER ID(name)"),
              (V{"NAME           Cluster       Distance", "", "alpha                1           .500",
                 "bravocharlie         1           .500", "c                    2           .500",
                 "d                    2           .500", "e                    .           ."}));
    // A print width of 30 gives a column of 27; a number wider than that is
    // written in 8 characters rather than cut.
    EXPECT_EQ(listing("CLUSTER ID(longid)"),
              (V{"LONGID                        Cluster       Distance", "", "                   1.23E+29         1           .500",
                 "                          2         1           .500", "                          3         2           .500",
                 "                          4         2           .500", "                          5         .           ."}));
}

TEST_F(Listing, NoteOnTheSavedVariables) {
    auto r = run("GET CSV='iris.csv'.\nQUICK CLUSTER sl sw /CRITERIA=CLUSTER(2) /SAVE CLUSTER.\n");
    int t = find_line(r, " Variable Saved into Working File.");
    ASSERT_GE(t, 0) << r.listing;
    EXPECT_EQ(r.lines[t + 2], "  QCL1 (Cluster Number)");
    r = run("GET CSV='iris.csv'.\nQUICK CLUSTER sl sw /CRITERIA=CLUSTER(2) /SAVE DISTANCE CLASSIFY(grp).\n");
    t = find_line(r, " Variables Saved into Working File.");
    ASSERT_GE(t, 0) << r.listing;
    EXPECT_EQ(r.lines[t + 2], "  GRP (Cluster Number)                 QCL1 (Distance)");
    // At width 132 the rule is the 131 characters of "- - ... -".
    std::string rule;
    for (int i = 0; i < 65; ++i) rule += "- ";
    rule += "-";
    EXPECT_EQ(r.lines[t + 4], rule);
}

TEST_F(Listing, TheSameCommandTwiceGivesTheSameListing) {
    const std::string cmd = "QUICK CLUSTER sl sw pl pw /CRITERIA=CLUSTER(4) /PRINT INITIAL ANOVA DISTANCE CLUSTER.\n";
    auto r = run("GET CSV='iris.csv'.\n" + cmd + cmd);
    ASSERT_EQ(r.status, 0) << r.listing;
    const int a = find_line(r, "QUICK CLUSTER sl"), b = find_line(r, "QUICK CLUSTER sl", a + 1);
    ASSERT_GT(b, a);
    std::vector<std::string> one(r.lines.begin() + a + 1, r.lines.begin() + b),
        two(r.lines.begin() + b + 1, r.lines.end());
    ASSERT_GE(two.size(), one.size());
    two.resize(one.size());
    EXPECT_EQ(one, two);
}

}  // namespace
