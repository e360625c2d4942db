// ALSCAL FILE=: a results file read back as start or fixed values, and the
// messages of a file that does not serve.
#include <gtest/gtest.h>

#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::find_line;

const std::string kCities = data_file("cities.csv");

// The runs of one test share a folder, which lets a later run read the file an earlier one wrote.
class AlscalFileIn : public quavtest::FolderTest {};

TEST_F(AlscalFileIn, RoundTripFixedAndInitial) {
    write("c.csv", kCities);
    // DIMENS(2,3) yields two solutions, so the listing holds two coordinate tables and two
    // histories, and res.csv holds both sets.
    const Result first = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(2,3) /OUTFILE='res.csv'.\n");
    ASSERT_EQ(first.status, 0) << first.listing;
    const Result fixed = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /FILE='res.csv' CONFIG(FIXED) /CRITERIA=DIMENS(2,3).\n");
    ASSERT_EQ(fixed.status, 0) << fixed.listing;
    for (const char* line : {"ALSCAL will read initial and/or fixed values from file:", "   res.csv",
                             "   Label: ALSCAL results file", "Created", "** Initial configuration **",
                             "Initial stimulus space"})
        EXPECT_NE(find_line(fixed, line), -1) << line << "\n" << fixed.listing;
    // Fixed coordinates must come back as they were written, so they are compared cell by cell
    // with no allowance for sign, rotation or order of dimensions. The stress has to agree as
    // well, since it follows from the same points.
    for (int k = 0; k < 2; ++k) {
        const Config a = coordinates(first, k), b = coordinates(fixed, k);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t d = 0; d < a[i].size(); ++d) EXPECT_NEAR(a[i][d], b[i][d], 1e-4);
        double s1 = 0, r1 = 0, s2 = 0, r2 = 0;
        stress_rsq(first, s1, r1, k);
        stress_rsq(fixed, s2, r2, k);
        EXPECT_NEAR(s1, s2, 1e-4);
    }
    // A two-dimensional run from the file of a 3- and 2-dimensional run reads
    // the two-dimensional set (the file records DIMENS_).
    const Result initial = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /FILE='res.csv' CONFIG(INITIAL).\n");
    ASSERT_EQ(initial.status, 0) << initial.listing;
    // History 1, counted from 0, is the two-dimensional one of the first run; a start from its
    // result should end at the same S-stress.
    EXPECT_NEAR(last_sstress(initial), last_sstress(first, 1), 1e-4);
    // A check-only run announces and checks the file only.
    quavtest::Options o;
    o.args = {"--check"};
    const Result check = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /FILE='res.csv' CONFIG.\n", o);
    EXPECT_EQ(check.status, 0) << check.listing;
    EXPECT_NE(find_line(check, "   Label: ALSCAL results file"), -1);
    // The missing history shows that the check stopped short of fitting.
    EXPECT_EQ(find_line(check, "Iteration history"), -1);
}

TEST_F(AlscalFileIn, FilesThatDoNotServe) {
    write("c.csv", kCities);
    std::string recs;
    // Ten valid records, one per stimulus; i = 4 gives "CONFIG,0.400000,0.200000". Cases that add
    // them to other records isolate the effect of those others.
    for (int i = 0; i < 10; ++i) recs += "CONFIG," + std::to_string(0.1 * i) + "," + std::to_string(0.2 * (i % 3)) + "\n";
    // msgs is the complete list of expected message numbers in listing order, so an empty one
    // demands a listing without messages. A null line means that no particular text is looked for.
    struct Case {
        const char* name;
        std::string file;
        std::string spec;
        std::vector<int> msgs;
        const char* line;
    } cases[] = {
        {"too few dimensions", "TYPE_,DIM1,DIM2\n" + recs, "/CRITERIA=DIMENS(3)", {14672}, nullptr},
        {"numeric TYPE_", "TYPE_,DIM1,DIM2\n1,0.5,0.5\n", "", {14673}, nullptr},
        {"unknown TYPE_", "TYPE_,DIM1,DIM2\nXYZ,0.5,0.5\n" + recs, "", {14677}, "   Value of TYPE_ is \"XYZ     \""},
        {"three records for ten stimuli", "TYPE_,DIM1,DIM2\nCON,1,2\nROW,2,1\nconfig,3,3\nSUBJWGHT,1,1\n", "", {14678},
         "   Required type is \"CON\" or \"ROW\"   10 sets needed,    3 found."},
        {"records passed over", "TYPE_,DIM1,DIM2\nFLATWGHT,1,1\nGEMWGHT,2,2\n" + recs, "", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same f.csv, so the command differs only in c.spec.
        write("f.csv", c.file);
        const Result r = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='f.csv' CONFIG " + c.spec + ".\n");
        EXPECT_EQ(messages(r), c.msgs) << r.listing;
        if (c.line) {
            EXPECT_NE(find_line(r, c.line), -1) << r.listing;
        }
        // A bad input file has to end in a numbered message, not in an internal error on the error
        // stream.
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
    }
    // A file that does not exist gives message 101 and nothing else.
    const Result missing = run("GET CSV='c.csv'.\nALSCAL VARIABLES=V1 TO V10 /FILE='none.csv'.\n");
    EXPECT_EQ(messages(missing), std::vector<int>{101});
}

}  // namespace
