// Messages that the computing routines hand back instead of reporting them:
// the partition stress and its undefined case, and where the caller reports
// the notes of the model amendment in the header.
#include "tests/alscal_units/fixture.h"
#include "tests/alscal_units/views.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Kruskal's stress of one partition (symmetric data: formula 1 over the sum
// of squared disparities), by hand: h = (1, 2, 3, 4), d = (1, 2, 3, 5) give
// sum (h - d)^2 = 1 over sum h^2 = 30, and 1 - r^2 = 1 - 6.5^2 / (8.75 * 5).
TEST(AlsStress, PartitionStressAndTheUndefinedCase) {
    ALS.SHAPECD = als::kSymmetric;
    struct Case {
        std::vector<float> h, d;
        bool defined;
        double s2, u;
    };
    const float big = ALS.BIGREAL;
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, {1, 2, 3, 5}, true, 1.0 / 30.0, 1.0 - 42.25 / 43.75},
        {{1, 2, big, 3, 4}, {1, 2, 7, 3, 5}, true, 1.0 / 30.0, 1.0 - 42.25 / 43.75},  // a missing cell is left out
        {{2, 2, 2, 2}, {1, 2, 3, 5}, false, 0.0, 0.0},  // disparities constant
        {{1, 2, 3, 4}, {3, 3, 3, 3}, false, 0.0, 0.0},  // distances constant
        {{1}, {2}, true, 0.0, 0.0},                     // one cell: nothing to measure, no message
    };
    for (const Case& c : cases) {
        std::vector<float> h = c.h;
        float s2 = -1.0f, u = -1.0f;
        EXPECT_EQ(ALSSTRES(static_cast<std::int32_t>(h.size()), alstest::v(h), alstest::v(c.d), s2, u), c.defined);
        EXPECT_NEAR(s2, c.s2, 1e-6);
        EXPECT_NEAR(u, c.u, 1e-6);
        for (std::size_t k = 0; k < h.size(); ++k)
            EXPECT_EQ(h[k], c.h[k] == big ? c.d[k] : c.h[k]);  // missing cells take their distance
    }
}

TEST(AlsWarnings, ReportedByPlaceInOrder) {
    als::Warnings w;
    w.add(als::kMsgModelSymmetric, 1, 1, 1);
    w.add(als::kMsgRowSymmetric, 1, 1, 2);
    w.add(als::kMsgModelIndscalOne, 1, 1, 1);
    EXPECT_EQ(w.numbers(), (std::vector<std::int32_t>{14693, 14694, 14690}));
    EXPECT_EQ(w.numbers(1), (std::vector<std::int32_t>{14693, 14690}));
    EXPECT_EQ(w.numbers(2), (std::vector<std::int32_t>{14694}));
}

class AlsAmendment : public AlscalFixture {};

// ASCAL of symmetric data becomes EUCLID (14693) before the header's
// amended model line; the row conditionality of symmetric data (14694) is
// amended after it.
TEST_F(AlsAmendment, NotesAroundTheAmendedModelLine) {
    EXPECT_EQ(run("ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO /MODEL=ASCAL /CONDITION=ROW /PRINT=HEADER"),
              (std::vector<int>{14693, 14694}));
    const std::string text = listing.str();
    const std::size_t model = text.find("14693"), line = text.find("Model (amended)"), row = text.find("14694");
    ASSERT_NE(model, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(row, std::string::npos);
    EXPECT_LT(model, line);
    EXPECT_LT(line, row);
}

}  // namespace
