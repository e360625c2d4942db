// Which numbered option and statistic each keyword subcommand sets, and the
// numbered OPTIONS and STATISTICS accepted: one command per case, the
// switches read back by name after the run.
#include <initializer_list>

#include "fixture.h"

namespace {

struct Case {
    const char* subcommands;
    std::vector<dsc::Option> options;        // set besides kInclude (no user-missing values: always set)
    std::vector<dsc::Statistic> statistics;  // set
};

using namespace dsc;

const Case kCases[] = {
    {"", {}, {}},
    {"/MISSING=INCLUDE", {}, {}},
    {"/HISTORY=NOSTEP NOEND", {kNoStep, kNoEnd}, {}},
    {"/HISTORY=STEP END", {}, {}},
    {"/ROTATE=COEFF", {kRotateCoeff}, {}},
    {"/ROTATE=STRUCTURE", {kRotateStructure}, {}},
    {"/CLASSIFY=UNCLASSIFIED SEPARATE MEANSUB", {kUnclassified, kSeparate, kMeanSub}, {}},
    {"/CLASSIFY=UNSELECTED", {kUnselected}, {}},
    {"/CLASSIFY=NONMISSING POOLED", {}, {}},
    {"/STATISTICS", {}, {kMean, kStdDev, kUnivF}},
    {"/STATISTICS=ALL",
     {},
     {kMean, kStdDev, kCov, kCorr, kFPair, kUnivF, kBoxM, kGCov, kTCov, kRaw, kCoeff, kTable}},
    {"/STATISTICS=MEAN", {}, {kMean}},
    {"/STATISTICS=STDDEV", {}, {kStdDev}},
    {"/STATISTICS=COV", {}, {kCov}},
    {"/STATISTICS=CORR", {}, {kCorr}},
    {"/STATISTICS=FPAIR", {}, {kFPair}},
    {"/STATISTICS=UNIVF", {}, {kUnivF}},
    {"/STATISTICS=BOXM", {}, {kBoxM}},
    {"/STATISTICS=GCOV", {}, {kGCov}},
    {"/STATISTICS=TCOV", {}, {kTCov}},
    {"/STATISTICS=RAW", {}, {kRaw}},
    {"/STATISTICS=COEFF", {}, {kCoeff}},
    {"/STATISTICS=TABLE", {}, {kTable}},
    {"/PLOT", {}, {kPlotCases, kPlotCombined}},
    {"/PLOT=ALL", {}, {kPlotMap, kPlotCases, kPlotCombined, kPlotSeparate}},
    {"/PLOT=MAP", {}, {kPlotMap}},
    {"/PLOT=CASES", {}, {kPlotCases}},
    {"/PLOT=COMBINED", {}, {kPlotCombined}},
    {"/PLOT=SEPARATE", {}, {kPlotSeparate}},
    // The numbered forms: options 1..11 and statistics 1..16; option 12
    // halves the map's units but no number reaches it.
    {"/OPTIONS=4 11", {kNoStep, kSeparate}, {}},
    {"/STATISTICS=10 16", {}, {kPlotMap, kPlotSeparate}},
    {"/OPTIONS=12", {}, {}},
};

class Switches : public DscFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Switches, ExactlyTheseAreSet) {
    const Case& c = GetParam();
    listing.str("");
    begin(std::string("DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 X3 ") + c.subcommands);
    DSCRMN(ws);
    for (int k = 1; k <= kSwitches; ++k) {
        bool want = k == kInclude;
        for (Option o : c.options) want = want || k == o;
        EXPECT_EQ(opt(static_cast<Option>(k)), want) << c.subcommands << ": option " << k;
        want = false;
        for (Statistic s : c.statistics) want = want || k == s;
        EXPECT_EQ(stat(static_cast<Statistic>(k)), want) << c.subcommands << ": statistic " << k;
    }
    end();
}

INSTANTIATE_TEST_SUITE_P(DscParse, Switches, ::testing::ValuesIn(kCases));

}  // namespace
