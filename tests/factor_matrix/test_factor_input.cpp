// The analyses of a factor matrix read as input: communalities from the
// loadings, an ANALYSIS list in another order prints every row under its
// own variable (and rotates to the same rows), a list that does not hold the
// matrix's variables is skipped, each split group of the file is analysed
// with its own number of factors, and the factor matrix is written once per
// group.
#include "fixture.h"

namespace fmx_test {
namespace {

class FactorInput : public FactorMatrixTest {
protected:
    std::string run(const std::string& subcommands) {
        listing.str("");
        parse("FACTOR MATRIX=IN(FAC='" + path("f.csv") + "')" + subcommands);
        EXPECT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(messages());
        FACANFAC(ws(), pointer_vector());
        return listing.str();
    }
    void finish(bool fails = false) {
        release();
        EXPECT_EQ(end(), fails);
    }
    // The listing line that begins with the name, from the n-th occurrence.
    static std::string row(const std::string& text, const std::string& name, int n = 1) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0 && --n == 0) return line;
        return {};
    }
    static int count(const std::string& text, const std::string& what) {
        int c = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++c;
        return c;
    }
};

constexpr const char* kTwoFactors =
    "ROWTYPE_,FACTOR_,V1,V2,V3\n"
    "FACTOR,1,0.6,0.5,0.7\n"
    "FACTOR,2,0.8,-0.5,0.1\n";

TEST_F(FactorInput, CommunalitiesAreTheSumsOfSquaredLoadings) {
    const double L[] = {0.6, 0.5, 0.8, -0.5};  // two variables, two factors
    double h[2];
    FACFMHLP(quav::View<double>(h, 2, true), quav::View<const double>(L, 4, true), 2, 2);
    EXPECT_DOUBLE_EQ(h[0], 1.0);
    EXPECT_DOUBLE_EQ(h[1], 0.5);
}

// The rows of the Factor Matrix, the Final Statistics and the Rotated Factor
// Matrix follow the variables, whatever the order of the ANALYSIS list.
TEST_F(FactorInput, AnalysisListInAnotherOrderKeepsEachRowWithItsVariable) {
    write("f.csv", kTwoFactors);
    const std::string plain = run(" /ROTATION=VARIMAX");
    finish();
    const std::string turned = run(" /ANALYSIS=V3 V1 V2 /ROTATION=VARIMAX");
    finish();
    EXPECT_NE(row(plain, "V1").find(".60000        .80000"), std::string::npos) << plain;
    EXPECT_NE(row(plain, "V1", 2).find("1.00000"), std::string::npos);
    for (const char* v : {"V1", "V2", "V3"})
        for (int n = 1; n <= 3; ++n) {
            EXPECT_FALSE(row(plain, v, n).empty()) << v << n;
            // The Final Statistics put the factors' column beside the rows.
            const auto variable_part = [](const std::string& line) { return line.substr(0, line.find('*')); };
            EXPECT_EQ(variable_part(row(plain, v, n)), variable_part(row(turned, v, n)))
                << v << " occurrence " << n;
        }
    EXPECT_LT(turned.find("\nV3 "), turned.find("\nV1 "));
}

TEST_F(FactorInput, AListWithoutTheMatrixVariablesIsSkipped) {
    write("f.csv", kTwoFactors);
    const std::string out = run(" /ANALYSIS=V1 V2 /ANALYSIS=V1 V2 V3 /CRITERIA=FACTORS(1) /ROTATION=NOROTATE");
    const std::vector<int> m = messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), 11321), 1) << ::testing::PrintToString(m);
    EXPECT_EQ(count(out, "Factor Matrix:"), 1);
    EXPECT_NE(out.find("Factor  2"), std::string::npos);  // FACTORS(1) has no effect
    finish();
}

// Group 1 has two factors, group 2 one; MATRIX OUT(FAC) writes each group's
// matrix once although the block has two extractions; the leftover row of
// group 2 is passed over with a warning.
TEST_F(FactorInput, EachSplitGroupIsAnalysedAndWrittenOnce) {
    write("f.csv",
          "G,ROWTYPE_,FACTOR_,V1,V2,V3\n"
          "1,FACTOR,1,0.6,0.5,0.7\n1,FACTOR,2,0.8,-0.5,0.1\n"
          "2,FACTOR,1,0.9,0.8,0.7\n2,FACTOR,3,0.1,0.1,0.1\n");
    const std::string out =
        run(" /MATRIX=OUT(FAC='" + path("o.csv") + "') /EXTRACTION=PC /EXTRACTION=PC /ROTATION=NOROTATE");
    const std::vector<int> m = messages();
    EXPECT_EQ(CMNGLB.GLBERRFL, 0) << ::testing::PrintToString(m);
    EXPECT_EQ(std::count(m.begin(), m.end(), 11351), 1) << ::testing::PrintToString(m);
    EXPECT_NE(out.find("Row being skipped has row type: FACTOR"), std::string::npos);
    EXPECT_EQ(count(out, "Factor Matrix:"), 4);
    EXPECT_EQ(count(out, "Factor matrix written to the "), 2);
    EXPECT_NE(out.find("G = 1"), std::string::npos);
    EXPECT_NE(out.find("G = 2"), std::string::npos);
    EXPECT_LT(out.find("G = 1"), out.find("G = 2"));
    finish();
    EXPECT_EQ(read("o.csv"),
              "G,ROWTYPE_,FACTOR_,V1,V2,V3\n"
              "1,FACTOR,1,0.6,0.5,0.7\n1,FACTOR,2,0.8,-0.5,0.1\n"
              "2,FACTOR,1,0.9,0.8,0.7\n");
}

}  // namespace
}  // namespace fmx_test
