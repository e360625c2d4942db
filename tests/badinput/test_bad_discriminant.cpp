// DISCRIMINANT on input at its limits: a GROUPS range far wider than the
// groups that hold cases, weights and values whose sums overflow, totals
// beyond the 64-bit integers, limits given as huge whole numbers and priors
// that cannot be printed.
#include "tests/badinput/bad_input.h"

namespace {

using badinput::Case;

// Two groups of three cases.
const std::string kTwo = "G,X1,X2\n1,1,2\n1,2,1\n1,3,5\n2,4,3\n2,6,2\n2,5,8\n";
// Three groups of three cases.
const std::string kThree = kTwo + "3,7,7\n3,8,9\n3,9,8\n";
const std::string kGet = "GET CSV='g.csv'.\n";

// Gives the rows of two groups of three cases with X2 of the last case left open. The value goes
// in as text, so the program under test parses exactly the digits the caller wrote. That row
// belongs to group 2, which is why the cases expect "X2 (group 2)". Both values used can be held
// as doubles but their squares cannot: 1e300 squared is 1e600, and the largest double is about
// 1.8e308.
std::string with_x2(const std::string& value) {
    return "G,X1,X2\n1,1,2\n1,2,1\n1,3,5\n2,4,3\n2,6,2\n2,5," + value + "\n";
}

// Matrix materials of two groups of three cases with the given N.
std::string matrix(const std::string& n, const std::string& count = "3") {
    // N and COUNT are separate arguments so that either can go out of range alone: matrix("1e308")
    // must be refused for the weights, while matrix("1.5e9", "1.5e9") must be refused for the case
    // counts. One 1.5e9 still fits a signed 32-bit integer, but the two groups together make 3e9,
    // which does not. The STDDEV and CORR rows leave G empty because they are pooled over the
    // groups. Changing the means 1,2 and 3,1 or the SDs of 1 changes the F and lambda values
    // worked out in the table below.
    return "ROWTYPE_,G,VARNAME_,X1,X2\nN,1,," + n + "," + n + "\nCOUNT,1,," + count + "," + count + "\nN,2,," + n +
           "," + n + "\nCOUNT,2,," + count + "," + count +
           "\nMEAN,1,,1,2\nMEAN,2,,3,1\nSTDDEV,,,1,1\nCORR,,X1,1,0.3\nCORR,,X2,0.3,1\n";
}

// Designated initialisers must keep the member order of Case, or the table will not compile. Two
// occupied groups give one discriminant function and so histograms; kThree gives two functions and
// so a scatterplot, however wide the range. The range -1073741823 to 1073741823 has 2147483647
// groups, and 8 bytes for each pair of them is about 3.69e19, twice what 64 unsigned bits hold, so
// the expected figure cannot come from a wrapped product. Three weights of 1e308 make 3e308 in
// group 1, past the largest double. For priors, 1.50 is expected back as 1.5, but 1e308 exactly as
// typed.
const Case kCases[] = {
    // A wide range: the classification pass works within the workspace and
    // the listing is kept.
    {.name = "a wide GROUPS range with SAVE CLASS classifies the cases",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,99999) /VARIABLES=X1 X2 /SAVE=CLASS.\n",
     .args = {"--output", "out.lst"}, .status = 0, .files = {{"g.csv", kTwo}},
     .listing_has = {"6 cases were written into the working file."}},
    {.name = "a wide GROUPS range with the casewise listing",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,99999) /VARIABLES=X1 X2 /PLOT=CASES.\n",
     .args = {"--output", "out.lst"}, .status = 0, .files = {{"g.csv", kTwo}},
     .listing_has = {"6 (Unweighted) cases were used for printed output."}},
    {.name = "a wide GROUPS range with the combined and separate plots",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,99999) /VARIABLES=X1 X2 /PLOT=COMBINED SEPARATE.\n",
     .args = {"--output", "out.lst"}, .status = 0, .files = {{"g.csv", kThree}},
     .listing_has = {"All-groups Scatterplot", "Group       3"}},
    {.name = "a wide GROUPS range with histograms",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,99999) /VARIABLES=X1 X2 /PLOT=COMBINED SEPARATE.\n",
     .args = {"--output", "out.lst"}, .status = 0, .files = {{"g.csv", kTwo}},
     .listing_has = {"All-groups Stacked Histogram", "Histogram for group 2"}},
    {.name = "one probability per group of a wide range is saved",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,30000) /VARIABLES=X1 X2 /SAVE=PROBS=P.\nSAVE CSV='o.csv'.\n",
     .status = 0, .files = {{"g.csv", kTwo}}, .listing_has = {"P30000   --- Probability 30000 for analysis 1"}},
    {.name = "names for more PROBS variables than the workspace holds are refused before any is defined",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,3000000) /VARIABLES=X1 X2 /SAVE=PROBS=P.\n",
     .args = {"--workspace", "16M"}, .status = 1, .messages = {10445}, .files = {{"g.csv", kTwo}},
     .listing_lacks = {"Probability 1 for analysis 1"}},
    {.name = "a classification table the workspace cannot hold is refused before the data are read",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,20000) /VARIABLES=X1 X2 /STATISTICS=TABLE.\n",
     .args = {"--output", "out.lst"}, .status = 1, .messages = {10445}, .files = {{"g.csv", kTwo}}},
    {.name = "the widest GROUPS range with a classification table states its need beyond 64 bits",
     .commands = kGet + "DISCRIMINANT GROUPS=G(-1073741823,1073741823) /VARIABLES=X1 X2 /STATISTICS=TABLE.\n",
     .status = 1, .messages = {10445}, .files = {{"g.csv", kTwo}},
     .listing_has = {"This DISCRIMINANT analysis requires 36893488224728514624 bytes of memory."}},
    {.name = "a reversed wide range runs out of default names for PROBS",
     .commands = kGet + "DISCRIMINANT GROUPS=G(99999,3) /VARIABLES=X1 X2 /SAVE=CLASS SCORES PROBS.\n",
     .status = 1, .messages = {10408, 10445}, .files = {{"g.csv", kTwo}}},
    // Sums too large to be worked with.
    {.name = "weights whose sums overflow are refused",
     .commands = "GET CSV='w.csv'.\nWEIGHT BY W.\nDISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /METHOD=WILKS.\n",
     .status = 1, .messages = {10819},
     .files = {{"w.csv", "G,X1,X2,W\n1,1,2,1e308\n1,2,1,1e308\n1,3,5,1e308\n2,4,3,1e308\n2,6,2,1e308\n2,5,7,1e308\n"}},
     .listing_has = {"the weights (group 1)"}, .listing_lacks = {"****", "Wilks' Lambda"}},
    {.name = "a value whose square overflows is named and nothing is computed from it",
     .commands = "GET CSV='v.csv'.\nDISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /METHOD=MAXMINF /STATISTICS=MEAN STDDEV.\n",
     .status = 1, .messages = {10819}, .files = {{"v.csv", with_x2("1e300")}},
     .listing_has = {"X2 (group 2)"}, .listing_lacks = {"Group standard deviations", "1.7976931+308", "****"}},
    {.name = "a value that overflows writes no matrix file",
     .commands = "GET CSV='v.csv'.\nDISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /MATRIX=OUT('o.csv').\n",
     .status = 1, .messages = {10819}, .absent = {"o.csv"}, .files = {{"v.csv", with_x2("-1e308")}},
     .listing_has = {"X2 (group 2)"}},
    {.name = "matrix input with N beyond the largest sums is refused",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /METHOD=WILKS /MATRIX=IN('m.csv').\n",
     .status = 1, .messages = {10819}, .files = {{"g.csv", kTwo}, {"m.csv", matrix("1e308")}},
     .listing_has = {"the weights (group 1)"}},
    {.name = "matrix input whose case counts total beyond 32 bits is refused",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /MATRIX=IN('m.csv').\n",
     .status = 1, .messages = {10819}, .files = {{"g.csv", kTwo}, {"m.csv", matrix("1.5e9", "1.5e9")}},
     .listing_has = {"the case counts"}},
    // Totals beyond the 64-bit integers that are still worked with: N of
    // 5e18 per group, means 1 and 3 (X1), 2 and 1 (X2), pooled SD 1.  F to
    // enter X1 = (n1 n2 / N) (m1 - m2)^2 / 1 = 2.5e18 x 4 = 1e19, its lambda
    // W / T = (N - 2) / (N - 2 + 1e19) = .5; for X2 2.5e18 and .8.
    {.name = "a total weight beyond the 64-bit integers is selected on as a real",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /METHOD=WILKS /MATRIX=IN('m.csv').\n",
     .status = 0, .files = {{"g.csv", kTwo}, {"m.csv", matrix("5e18")}},
     .listing_has = {"1.0000000E+19     .5000000", "2.5000000E+18     .8000000", "At step 1, X1"}},
    {.name = "case weights totalling beyond the 64-bit integers",
     .commands = "GET CSV='w.csv'.\nWEIGHT BY W.\nDISCRIMINANT GROUPS=G(1,2) /VARIABLES=X1 X2 /METHOD=WILKS.\n",
     .status = 0,
     .files = {{"w.csv", "G,X1,X2,W\n1,1,2,2e18\n1,2,1,2e18\n1,3,5,2e18\n2,4,3,2e18\n2,6,2,2e18\n2,5,7,2e18\n"}},
     .listing_has = {"At step 1, X1"}},
    // Limits given as huge whole numbers, priors that cannot be printed.
    {.name = "a huge whole MAXSTEPS is above the default, not a fraction",
     .commands = "GET CSV='g.csv'.\nDISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /METHOD=WILKS /MAXSTEPS=1000000000.\n"
                 "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /METHOD=WILKS /MAXSTEPS=1E300.\n",
     .status = 0, .messages = {10479}, .files = {{"g.csv", kThree}},
     .listing_has = {"it is ignored. 1000000000 (line 2)", "it is ignored. 1E300 (line 3)"},
     .listing_lacks = {">Error 10429"}},
    {.name = "a fractional MAXSTEPS is still not a whole number",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /METHOD=WILKS /MAXSTEPS=2.5.\n",
     .status = 1, .messages = {10429}, .files = {{"g.csv", kThree}}},
    {.name = "a prior too large to print is echoed as written",
     .commands = kGet + "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /PRIORS=.2 1e308 .5.\n"
                 "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /PRIORS=2*-4E200 .5.\n"
                 "DISCRIMINANT GROUPS=G(1,3) /VARIABLES=X1 X2 /PRIORS=.2 1.50 .3.\n",
     .status = 1, .messages = {10436}, .files = {{"g.csv", kThree}},
     .listing_has = {" 1e308 Appeared as a prior probability.", " -4E200 Appeared as a prior probability.",
                     " 1.5 Appeared as a prior probability."},
     .listing_lacks = {"*** Appeared"}},
};

// The fixture holds no state; it gives the suite its name and sets Case as the parameter type.
// GoogleTest wants one fixture class per suite name, so another test file linked into the same
// program must not reuse this name.
class BadDiscriminant : public ::testing::TestWithParam<Case> {};

// Runs once for each entry of kCases, and a failing entry does not keep the later ones from
// running. Success and refusal share this body: which one is expected is stated by the entry's
// status, messages and listing texts, so a new scenario needs only a new entry in the table.
TEST_P(BadDiscriminant, RunsOrIsRefusedClearly) { badinput::run_case(GetParam()); }

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the sentences
// in .name contain spaces and punctuation, so the index is used instead. The first entry becomes
// Cases/BadDiscriminant.RunsOrIsRefusedClearly/case0. An entry inserted in the middle renumbers
// all that follow it, so a test filter that picks a case by number then picks another one.
INSTANTIATE_TEST_SUITE_P(Cases, BadDiscriminant, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
