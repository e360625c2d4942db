// Bad files, commands and options that would lose data or lie about what was
// written: every output that names a file the run reads or writes is
// refused before anything is written, and the protected files stay as they
// were, byte for byte.
#include "tests/badinput/bad_input.h"

namespace {

using badinput::Case;

// No case lists d.csv under .files, so the folder must already hold it when the command runs.
// Cases that need another input bring it under a name of their own, such as e.csv.
const std::string kGet = "GET CSV='d.csv'.\n";
// Left without its closing period so that a case can add subcommands; the case must then end the
// command itself. V1 to V7 must exist in the active file, which is why the e.csv case fills its
// file from badinput::kData.
const std::string kFactor = "FACTOR VARIABLES=V1 TO V7";

// Status 2 marks a run refused for its options, status 1 one whose commands fail. An output also
// claims its own name plus ".dict": SAVE to 'out' is refused because out.dict is the listing. With
// G as 2^30 bytes, 17179869185G is 2^64 + 2^30, which would wrap round to a plausible 1G if
// overflow went unnoticed. Files holding "keep" or "earlier" show by their text whether anything
// replaced them. The SAVE over d.csv succeeds and must still write back the same bytes.
const Case kCases[] = {
    {.name = "the listing onto the command file is a usage error",
     .commands = kGet, .args = {"--output", "run.sps"}, .status = 2, .unchanged = {"run.sps"}},
    {.name = "the listing onto the --data file is a usage error",
     .commands = "", .args = {"--data", "d.csv", "--output", "d.csv"}, .status = 2, .unchanged = {"d.csv"}},
    {.name = "the listing onto the --data file's dictionary is a usage error",
     .commands = "", .args = {"--data", "d.csv", "--output", "./d.csv.dict"}, .status = 2,
     .unchanged = {"d.csv.dict"}},
    {.name = "the listing onto a folder is a usage error",
     .commands = kGet, .args = {"--output", "."}, .status = 2},
    {.name = "a workspace size that overflows is a usage error",
     .commands = kGet, .args = {"--workspace", "17179869185G"}, .status = 2, .listing_has = {"out of range"}},
    {.name = "a workspace size of many digits is out of range",
     .commands = kGet, .args = {"--workspace", "99999999999999999999999K"}, .status = 2,
     .listing_has = {"out of range"}},
    {.name = "GET of the listing file is refused and the file kept",
     .commands = kGet + "GET CSV='e.csv'.\n", .args = {"--output", "e.csv"}, .status = 1, .messages = {104},
     .unchanged = {"e.csv"}, .files = {{"e.csv", badinput::kData}}, .listing_has = {"goes to standard output"}},
    {.name = "SAVE onto the active file's dictionary file",
     .commands = kGet + "SAVE CSV='d.csv.dict'.\n", .status = 1, .messages = {104},
     .unchanged = {"d.csv", "d.csv.dict"}, .absent = {"d.csv.dict.dict"}},
    {.name = "SAVE onto the command file",
     .commands = kGet + "SAVE CSV='run.sps'.\n", .status = 1, .messages = {104}, .unchanged = {"run.sps"},
     .absent = {"run.sps.dict"}},
    {.name = "SAVE whose dictionary file would be the listing file",
     .commands = kGet + "SAVE CSV='out'.\n", .args = {"--output", "out.dict"}, .status = 1, .messages = {104},
     .absent = {"out"}},
    {.name = "SAVE onto the listing file",
     .commands = kGet + "SAVE CSV='listing.txt'.\n", .args = {"--output", "listing.txt"}, .status = 1,
     .messages = {104}, .absent = {"listing.txt.dict"}},
    {.name = "SAVE over the active file itself stays allowed",
     .commands = kGet + "SAVE CSV='./d.csv'.\nGET CSV='d.csv'.\n", .status = 0, .unchanged = {"d.csv"}},
    {.name = "MATRIX=OUT onto the command file",
     .commands = kGet + kFactor + " /MATRIX=OUT(COR='run.sps').\n", .status = 1, .messages = {104},
     .unchanged = {"run.sps"}, .absent = {"run.sps.dict"}},
    {.name = "MATRIX=OUT onto the dictionary file the active file does not have yet",
     .commands = "GET CSV='e.csv'.\n" + kFactor + " /MATRIX=OUT(COR='e.csv.dict').\nGET CSV='e.csv'.\n",
     .status = 1, .messages = {104}, .unchanged = {"e.csv"}, .absent = {"e.csv.dict"},
     .files = {{"e.csv", badinput::kData}}},
    {.name = "MATRIX=OUT onto the listing file",
     .commands = kGet + kFactor + " /MATRIX=OUT(COR='listing.txt').\n", .args = {"--output", "listing.txt"},
     .status = 1, .messages = {104}, .absent = {"listing.txt.dict"}},
    {.name = "MATRIX=IN from the listing file is refused and the file kept",
     .commands = kGet + kFactor + " /MATRIX=IN(COR='m.csv').\n", .args = {"--output", "m.csv"}, .status = 1,
     .messages = {104}, .unchanged = {"m.csv"}, .files = {{"m.csv", "keep"}}},
    {.name = "a file the failed command wrote is said not to be kept",
     .commands = kGet + kFactor + " /MATRIX=OUT(COR='f.csv') /SAVE=REG(ALL V).\n",
     .status = 1, .messages = {11209, 115}, .unchanged = {"f.csv"}, .files = {{"f.csv", "earlier"}}},
    {.name = "two SAVEs making the same names are refused before the data are read",
     .commands = kGet + kFactor + " /MATRIX=OUT(COR='f.csv') /SAVE=REG(ALL SC) /SAVE REG(ALL SC).\n",
     .status = 1, .messages = {11210}, .unchanged = {"f.csv"}, .files = {{"f.csv", "earlier"}},
     .listing_lacks = {"written", "Following factor scores", ">Error 115:"}},
};

// Kept empty because each case is complete in its table entry; nothing is shared between cases
// through the fixture.
class FileSafety : public ::testing::TestWithParam<Case> {};

// The one entry with status 0 passes through here as well, so the body must not assume a refusal;
// what to expect comes from the entry alone.
TEST_P(FileSafety, RefusedBeforeAnythingIsWritten) { badinput::run_case(GetParam()); }

// The number in a test's name is its position in kCases, counted from 0, so a failure reported as
// case3 is the fourth entry, the listing onto a folder.
INSTANTIATE_TEST_SUITE_P(Cases, FileSafety, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
