// The guards of the FILE= value reader and the results-file writer that no
// command reaches: a file not open, and requests out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/alscal_units/fixture.h"
#include "tests/alscal_units/views.h"

namespace {

class Guards : public AlscalFixture {};

TEST_F(Guards, FileValuesNeedAnOpenFileAndARequestInRange) {
    std::vector<float> a(60, 0.0f);
    struct Case {
        std::int32_t unit, buf, ld, first, last, ndims;
        const char* type;
        int message;
    };
    const Case cases[] = {
        {0, 0, 10, 1, 10, 2, "CON", 14675},   // no file
        {3, 0, 10, 1, 10, 2, "CON", 14675},   // no record buffer
        {3, 1, 10, 0, 10, 2, "CON", 14676},   // first row 0
        {3, 1, 10, 5, 4, 2, "CON", 14676},    // first after last
        {3, 1, 10, 1, 11, 2, "CON", 14676},   // beyond the leading dimension
        {3, 1, 10, 1, 10, 7, "CON", 14676},   // more than six dimensions
        {3, 1, 10, 1, 10, 0, "SUB", 14676},   // no dimension
        {3, 1, 10, 1, 10, 2, "XYZ", 14676},   // a kind that is none of the file's
    };
    const std::int32_t unit = ALS.FILEUNIT, buf = ALS.FILEBUF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ALS.FILEUNIT = c.unit;
        ALS.FILEBUF = c.buf;
        begin("ALSCAL");
        bool first_read = true;
        ALSFILVL(alstest::v(a), c.ld, c.first, c.last, c.ndims, c.type, first_read, ws);
        EXPECT_EQ(messages(), std::vector<int>{c.message});
        EXPECT_FALSE(first_read);
        for (float v : a) EXPECT_EQ(v, 0.0f);
        end();
    }
    ALS.FILEUNIT = unit;
    ALS.FILEBUF = buf;
}

TEST_F(Guards, ResultsRecordsNeedAnOpenFileAndARowInRange) {
    const std::vector<float> x(12, 1.0f);
    struct Case {
        std::int32_t unit, ld, row, k;
        int message;
    };
    const Case cases[] = {
        {0, 6, 1, 2, 14679},  // results file not open
        {5, 0, 1, 2, 14680},  // no leading dimension
        {5, 6, 0, 2, 14680},  // row 0
        {5, 6, 7, 2, 14680},  // row beyond the leading dimension
        {5, 6, 1, 0, 14680},  // no value
        {5, 6, 1, 7, 14680},  // more than six values
    };
    const std::int32_t unit = ALS.OUTUNIT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ALS.OUTUNIT = c.unit;
        begin("ALSCAL");
        ALSOUTWR(alstest::v(x), c.ld, c.row, c.k, "GEMWGHT ", 1.0, ws);
        EXPECT_EQ(messages(), std::vector<int>{c.message});
        end();
    }
    ALS.OUTUNIT = unit;
}

}  // namespace

namespace {

class ScratchRead : public AlscalFixture {};

TEST_F(ScratchRead, AFailingReadOfTheSavedDisparitiesEndsTheRun) {
    begin("ALSCAL VARIABLES=V1 TO V10 /LEVEL=ORDINAL /PLOT=ALL");
    quav::scratch_fail_read(0);
    ALSCAL(ws);
    const std::vector<int> m = messages();
    // (14654 is the data's own note on these ten points, raised before.)
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), 14653);
    EXPECT_EQ(std::count(m.begin(), m.end(), 14653), 1);
    // The transformation plot that needs the read is not drawn.
    EXPECT_NE(listing.str().find("Plot of Nonlinear Fit:"), std::string::npos);
    EXPECT_EQ(listing.str().find("Plot of Transformation:"), std::string::npos);
    end();
}

}  // namespace

namespace {

class FileBuffer : public AlscalFixture {};

TEST_F(FileBuffer, NoRoomForTheRecordBufferOfTheFileIsRefused) {
    ASSERT_EQ(run("ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /OUTFILE='gb_res.csv'"), std::vector<int>{});
    const std::string cmd = "ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /FILE='gb_res.csv' CONFIG(INITIAL)";
    ASSERT_EQ(run(cmd), std::vector<int>{});
    // Shrink the free workspace until the buffer is the reservation that
    // fails: the run then ends with 14674 and leaves no block behind.
    bool seen = false;
    for (std::int64_t free = 4096; free >= 0 && !seen; free -= 1) {
        const std::vector<int> m = run(cmd, free);
        if (std::find(m.begin(), m.end(), 14674) != m.end()) {
            seen = true;
            EXPECT_EQ(m, std::vector<int>{14674}) << free;
        }
    }
    EXPECT_TRUE(seen);
    std::remove("gb_res.csv");
    std::remove("gb_res.csv.dict");
}

}  // namespace
