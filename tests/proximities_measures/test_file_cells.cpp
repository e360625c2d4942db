// The cells of a packed triangle and its diagonal as the matrix output
// writes them: the marks of unset cells, the unset mark itself and values
// the file cannot hold, on hand-made triangles of three items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/blocks.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"
#include "tests/common/checked_view.h"

namespace {

constexpr double kMissing = -999.0;
constexpr float kMark = -3.4028235e38f;
constexpr double kBig = 3.4028235e38f / 2.0;

struct Cells {
    // Items 1..3: the cells (2,1), (3,1), (3,2), the diagonal 1..3.
    std::vector<float> packed = {21.0f, 31.0f, 32.0f}, diag = {1.0f, 2.0f, 3.0f};
    std::vector<std::uint8_t> packed_unset = {0, 0, 0}, diag_unset = {0, 0, 0};
    prx::FileCells reader(bool matrix_in, bool all_unset, bool mark_missing) const {
        return prx::FileCells{quavtest::checked_view(packed),
                              quavtest::checked_view(diag),
                              packed_unset.data(),
                              diag_unset.data(),
                              matrix_in,
                              all_unset,
                              mark_missing,
                              kMark,
                              kBig,
                              kMissing};
    }
};

TEST(PrxFileCells, ReadsEitherOrderOfThePairAndTheDiagonal) {
    const Cells c;
    const prx::FileCells r = c.reader(false, false, true);
    const std::int32_t pairs[][3] = {{2, 1, 21}, {1, 2, 21}, {3, 1, 31}, {1, 3, 31}, {3, 2, 32}, {2, 3, 32},
                                     {1, 1, 1},  {2, 2, 2},  {3, 3, 3}};
    for (const auto& p : pairs) {
        bool large = false;
        EXPECT_EQ(r.value(p[0], p[1], large), p[2]) << p[0] << "," << p[1];
        EXPECT_FALSE(large);
    }
}

TEST(PrxFileCells, UnsetCellsAreMissing) {
    Cells c;
    c.packed_unset = {0, 1, 0};
    c.diag_unset = {0, 1, 0};
    struct Case {
        bool matrix_in, all_unset;
        std::int32_t a, b;
        double want;
    };
    const Case cases[] = {
        {true, false, 3, 1, kMissing},   // flagged one by one with a matrix input
        {true, false, 2, 1, 21.0},
        {true, true, 3, 2, 32.0},        // all_unset counts only without one
        {false, false, 3, 1, 31.0},      // the flags are not read then
        {false, true, 2, 1, kMissing},   // every off-diagonal cell unset
        {false, true, 1, 1, 1.0},        // but not the diagonal
        {false, false, 2, 2, kMissing},  // the diagonal's own flags
    };
    for (const Case& k : cases) {
        bool large = false;
        EXPECT_EQ(c.reader(k.matrix_in, k.all_unset, true).value(k.a, k.b, large), k.want) << k.a << "," << k.b;
        EXPECT_FALSE(large);
    }
}

TEST(PrxFileCells, TheMarkAndValuesTheFileCannotHold) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        bool mark_missing;
        double want;
        bool large;
    };
    const Case cases[] = {
        {kMark, true, kMissing, false},
        {kMark, false, static_cast<double>(kMark), false},  // written as it stands
        {2.0e38f, true, kMissing, true},
        {-2.0e38f, false, kMissing, true},
        {inf, true, kMissing, true},
        {std::numeric_limits<float>::quiet_NaN(), true, kMissing, true},
        {1.7e38f, true, static_cast<double>(1.7e38f), false},  // just below half the 32-bit range
        {-0.5f, true, -0.5, false},
    };
    for (const Case& k : cases) {
        Cells c;
        c.packed[2] = k.x;
        c.diag[0] = k.x;
        const prx::FileCells r = c.reader(false, false, k.mark_missing);
        bool large = false;
        EXPECT_EQ(r.value(2, 3, large), k.want) << k.x;
        EXPECT_EQ(large, k.large) << k.x;
        large = false;
        EXPECT_EQ(r.value(1, 1, large), k.want) << k.x;
        EXPECT_EQ(large, k.large) << k.x;
        large = false;
        EXPECT_EQ(r.cell(k.x, large), k.want) << k.x;
        EXPECT_EQ(large, k.large) << k.x;
    }
    // Once set, large stays set across later cells.
    const Cells c;
    bool large = true;
    EXPECT_EQ(c.reader(false, false, true).value(2, 1, large), 21.0);
    EXPECT_TRUE(large);
}

TEST(PrxFileCells, TheRunsMarksAndLimits) {
    const Cells c;
    prx::CellStore store;
    store.packed_all_unset = true;
    const prx::FileCells r =
        prx::file_cells(quavtest::checked_view(c.packed), quavtest::checked_view(c.diag), store, true, false);
    EXPECT_EQ(r.unset_mark, CMNMCH.MCHR4NEG);
    EXPECT_EQ(r.big, static_cast<double>(CMNMCH.MCHR4BIG) / 2.0);
    EXPECT_EQ(r.sysmis, CMNGLB.GLBSYSMS);
    EXPECT_TRUE(r.matrix_in);
    EXPECT_TRUE(r.all_unset);
    EXPECT_FALSE(r.mark_missing);
}

}  // namespace
