// The workspace: reservation sequences, index arithmetic, fragmentation,
// arenas, and the diagnostics of the block checker.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/diag.h"
#include "host/primitives.h"
#include "host/workspace.h"

namespace {

// One step of a reservation sequence.
enum class Op { Reserve, Get, Free };
struct Step {
    Op op;
    char slot;           // names the block
    std::int64_t count;  // elements (Get: -1 for "the rest")
    std::int32_t width;  // bytes per element
    std::int32_t unit;   // 4 or 8
    std::int32_t index;  // expected index (0: the request fails)
    std::int32_t granted = -2;  // expected grant for Get (-2: count)
};

struct Sequence {
    const char* name;
    std::int64_t cells;
    std::vector<Step> steps;
};

const Sequence kSequences[] = {
    {"cells, zero counts and odd alignment", 256,
     {
         {Op::Reserve, 'a', 0, 8, 4, 1},   // 0 elements: a valid block of 2 cells
         {Op::Reserve, 'b', 3, 4, 4, 3},   // 3 cells take 4, so the next block starts odd
         {Op::Reserve, 'c', 1, 8, 4, 7},
         {Op::Reserve, 'z', 0, 4, 4, 9},   // a second empty block has its own index
         {Op::Free, 'b', 0, 4, 4, 0},
         {Op::Reserve, 'd', 1, 4, 4, 3},   // first fit into the hole
         {Op::Reserve, 'e', 1, 8, 4, 5},
         {Op::Reserve, 'f', 1, 8, 4, 11},  // the hole is full: after z
     }},
    {"64-bit units", 256,
     {
         {Op::Reserve, 'a', 2, 8, 8, 1},  // cells 1..4
         {Op::Reserve, 'b', 1, 4, 8, 3},  // cells 5..6 -> element 3
         {Op::Reserve, 'c', 5, 8, 8, 4},  // cells 7..16 -> element 4
         {Op::Free, 'b', 0, 4, 8, 0},
         {Op::Reserve, 'd', 1, 8, 4, 5},  // the same cells, counted in cells
     }},
    {"free in reverse and mixed order, then all of it again", 64,
     {
         {Op::Reserve, 'a', 10, 4, 4, 1},
         {Op::Reserve, 'b', 20, 4, 4, 11},
         {Op::Reserve, 'c', 5, 8, 8, 16},  // cells 31..40
         {Op::Reserve, 'd', 2, 4, 4, 41},
         {Op::Free, 'b', 0, 0, 4, 0},
         {Op::Free, 'd', 0, 0, 4, 0},
         {Op::Free, 'a', 0, 0, 4, 0},
         {Op::Free, 'c', 0, 0, 8, 0},
         {Op::Get, 'e', 64, 4, 4, 1},
         {Op::Free, 'e', 0, 0, 4, 0},
         {Op::Get, 'f', 32, 8, 8, 1},
     }},
    {"GETMEM(-1) after fragmentation", 64,
     {
         {Op::Reserve, 'a', 10, 4, 4, 1},
         {Op::Reserve, 'b', 20, 4, 4, 11},
         {Op::Reserve, 'c', 10, 4, 4, 31},
         {Op::Free, 'b', 0, 0, 4, 0},
         {Op::Get, 'd', -1, 4, 4, 41, 24},  // the largest run: cells 41..64
         {Op::Get, 'e', -1, 8, 4, 11, 10},  // then the hole: 20 cells, 10 reals
         {Op::Get, 'f', -1, 4, 4, 0, 0},    // nothing left
         {Op::Free, 'e', 0, 0, 4, 0},
         {Op::Get, 'g', -1, 3, 4, 11, 26},  // 26 three-byte elements fit in 20 cells
     }},
    {"all or nothing at the edge", 64,
     {
         {Op::Reserve, 'a', 6, 4, 4, 1},
         {Op::Get, 'b', 59, 4, 4, 0, 0},  // one cell too many: nothing reserved
         {Op::Get, 'c', 58, 4, 4, 7},     // exactly the rest
         {Op::Get, 'd', 1, 4, 4, 0, 0},
         {Op::Get, 'e', -2, 4, 4, 0, 0},  // a count below -1 is refused
     }},
};

TEST(Workspace, ReservationSequences) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    for (const auto& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        Workspace ws(static_cast<std::uint64_t>(seq.cells) * 4);
        ws.set_checked(true);
        std::map<char, std::pair<std::int32_t, std::int32_t>> blocks;  // slot -> index, unit
        for (std::size_t k = 0; k < seq.steps.size(); ++k) {
            const Step& s = seq.steps[k];
            SCOPED_TRACE("step " + std::to_string(k + 1) + " slot " + std::string(1, s.slot));
            std::int32_t index = -7;
            switch (s.op) {
                case Op::Reserve: {
                    bool failed = QNOMEM(index, s.unit, s.count, s.width, ws);
                    EXPECT_EQ(failed, s.index == 0);
                    EXPECT_EQ(index, s.index);
                    break;
                }
                case Op::Get: {
                    std::int32_t granted = -7;
                    GETMEM(index, s.unit, s.count, s.width, granted, ws);
                    EXPECT_EQ(index, s.index);
                    EXPECT_EQ(granted, s.granted == -2 ? s.count : s.granted);
                    break;
                }
                case Op::Free: {
                    auto [idx, unit] = blocks.at(s.slot);
                    FREMEM(idx, unit, s.width, s.count, ws);
                    blocks.erase(s.slot);
                    continue;
                }
            }
            if (index != 0) {
                blocks[s.slot] = {index, s.unit};
                // Every block starts on an odd cell.
                std::int64_t first = s.unit == 8 ? 2 * index - 1 : index;
                EXPECT_EQ(first % 2, 1);
                ASSERT_NE(ws.block_at(first), nullptr);
            }
        }
        // Whatever is left is exactly what the sequence holds.
        EXPECT_EQ(ws.procedure_blocks().size(), blocks.size());
    }
}

TEST(Workspace, RealElementsOfACellBlockAndOfAnElementBlockAgree) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(4096);
    ws.set_checked(true);
    std::int32_t pad = 0, b = 0, e = 0;
    ASSERT_FALSE(QNOMEM(pad, 4, 3, 4, ws));  // so that b is not 1
    ASSERT_FALSE(QNOMEM(b, 4, 5, 8, ws));    // 5 reals indexed in cells
    ASSERT_FALSE(QNOMEM(e, 8, 4, 8, ws));    // 4 reals indexed in elements
    EXPECT_EQ(b, 5);
    for (int i = 1; i <= 5; ++i) ws.r8c(b + 2 * (i - 1)) = 10.0 * i;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(ws.r8((b + 1) / 2 + i - 1), 10.0 * i);
    for (int i = 1; i <= 4; ++i) ws.r8(e + i - 1) = -1.0 * i;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ws.r8c(2 * (e + i - 1) - 1), -1.0 * i);
    // The two blocks do not overlap.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(ws.r8c(b + 2 * (i - 1)), 10.0 * i);
}

TEST(Workspace, NewBlocksAreFilledWhenCheckedAndZeroAfterReset) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(1 << 20);
    ws.set_checked(true);
    std::int32_t b = 0;
    ASSERT_FALSE(QNOMEM(b, 4, 100, 4, ws));
    EXPECT_EQ(ws.cell(b + 99), -1);  // 0xFF bytes
    ws.cell(b) = 1234;
    ws.reset();
    ws.set_checked(false);
    ASSERT_FALSE(QNOMEM(b, 4, 100, 4, ws));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(ws.cell(1), 0);
    EXPECT_EQ(ws.cell(100), 0);
}

TEST(Workspace, KpmemShrinksAndFremFreesTheWholeBlock) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(256 * 4);
    ws.set_checked(true);
    std::int32_t a = 0, b = 0, cap = 0, granted = 0;
    ASSERT_FALSE(QNOMEM(a, 4, 100, 4, ws));
    KPMEM(a, 4, 10, 4, cap, ws);
    EXPECT_EQ(cap, 10);
    ASSERT_FALSE(QNOMEM(b, 4, 4, 4, ws));
    EXPECT_EQ(b, 11);  // the tail was handed back
    FREMEM(a, 4, 4, 100, ws);  // the size it was reserved with
    FREMEM(b, 4, 4, 4, ws);
    GETMEM(a, 4, -1, 4, granted, ws);
    EXPECT_EQ(granted, 256);
}

TEST(Workspace, QtgmemTakesTheLargestRunAboveTheMinimum) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(64 * 4);
    std::int32_t a = 0, granted = 0;
    EXPECT_TRUE(QTGMEM(a, 4, 100, 4, granted, ws, 10));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(granted, 64);
    std::int32_t b = 0;
    EXPECT_FALSE(QTGMEM(b, 4, 100, 4, granted, ws, 10));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(granted, 0);
}

TEST(Workspace, ArenaIndicesCountFromTheArenaStart) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(4096);
    ws.set_checked(true);
    std::int32_t pad = 0, area_ix = 0;
    ASSERT_FALSE(QNOMEM(pad, 4, 6, 4, ws));
    ASSERT_FALSE(QNOMEM(area_ix, 4, 40, 4, ws));
    ASSERT_EQ(area_ix, 7);
    Workspace area(ws, area_ix, 40);
    INMEM(40, area);
    std::int32_t x = 0, y = 0, z = 0, granted = 0;
    GETMEM(x, 4, 10, 4, granted, area);
    GETMEM(y, 8, 5, 8, granted, area);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 6);  // cells 11..20 of the arena
    area.cell(x) = 77;
    area.r8(y) = 2.5;
    EXPECT_EQ(ws.cell(area_ix), 77);
    EXPECT_EQ(ws.r8c(area_ix + 10), 2.5);
    // The rest of the arena, all or nothing inside it.
    GETMEM(z, 4, 21, 4, granted, area);
    EXPECT_EQ(z, 0);
    GETMEM(z, 4, -1, 4, granted, area);
    EXPECT_EQ(z, 21);
    EXPECT_EQ(granted, 20);
    FREMEM(x, 4, 4, 10, area);
    FREMEM(z, 4, 4, 20, area);
    FREMEM(y, 8, 8, 5, area);
    GETMEM(x, 4, -1, 4, granted, area);
    EXPECT_EQ(granted, 40);
    // A new INMEM empties the arena again; the parent's blocks are untouched.
    INMEM(40, area);
    GETMEM(x, 4, 40, 4, granted, area);
    EXPECT_EQ(x, 1);
    EXPECT_NE(ws.block_at(area_ix), nullptr);
    EXPECT_EQ(ws.procedure_blocks().size(), 2u);
}

TEST(Workspace, DoubleFreeAndStrayAccessAreHostDiagnostics) {
    Workspace ws(4096);
    ws.set_checked(true);
    std::int32_t a = 0, b = 0;
    ASSERT_FALSE(QNOMEM(a, 4, 4, 4, ws));
    ASSERT_FALSE(QNOMEM(b, 8, 2, 8, ws));
    quav::set_diag_mode(quav::DiagMode::Record);
    quav::clear_recorded_diags();
    std::int32_t a2 = a;
    FREMEM(a, 4, 4, 4, ws);
    FREMEM(a2, 4, 4, 4, ws);  // double free
    EXPECT_EQ(quav::recorded_diags().size(), 1u);
    std::int32_t wrong = b;   // an element index read as a cell index
    FREMEM(wrong, 4, 8, 2, ws);
    EXPECT_EQ(quav::recorded_diags().size(), 2u);
    std::int32_t zero = 0;
    FREMEM(zero, 4, 4, 0, ws);  // index 0 does nothing
    EXPECT_EQ(quav::recorded_diags().size(), 2u);

    quav::set_diag_mode(quav::DiagMode::Throw);
    EXPECT_THROW(ws.cell(a), quav::HostDiagnostic);          // freed block
    EXPECT_THROW(ws.r8(b + 2), quav::HostDiagnostic);        // one past the end
    EXPECT_THROW(ws.r8_at(b, 3), quav::HostDiagnostic);      // a span running over
    EXPECT_NO_THROW(ws.r8_at(b, 2));
    EXPECT_THROW(ws.bytes(2 * b - 1, 17), quav::HostDiagnostic);
    EXPECT_NO_THROW(ws.bytes(2 * b - 1, 16));
}

// A view is bound to its own elements: the cell just past them fails even
// where the block (rounded up to an even number of cells) still has room, and
// a view reaching into the next block fails when it is made.
TEST(WorkspaceView, OnePastTheEndWithinOneBlockFails) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws(4096);
    ws.set_checked(true);
    std::int32_t a = 0, b = 0, e = 0;
    ASSERT_FALSE(QNOMEM(a, 4, 3, 4, ws));  // 3 integers, a block of 4 cells
    ASSERT_FALSE(QNOMEM(b, 4, 4, 4, ws));  // the next block
    ASSERT_FALSE(QNOMEM(e, 8, 3, 8, ws));  // 3 reals, addressed in 8-byte units
    ASSERT_EQ(b, a + 4);

    auto v = ws.view_i4(a, 3);
    for (int i = 1; i <= 3; ++i) v(i) = 10 * i;
    EXPECT_EQ(ws.cell(a + 2), 30);
    EXPECT_NO_THROW(ws.cell(a + 3));           // the block's checker lets this by ...
    EXPECT_THROW(v(4), quav::HostDiagnostic);  // ... the view does not
    EXPECT_THROW(v(0), quav::HostDiagnostic);
    EXPECT_EQ(v[2], 30);                       // counted from 0
    EXPECT_THROW(v[3], quav::HostDiagnostic);
    EXPECT_THROW(v[-1], quav::HostDiagnostic);
    EXPECT_THROW(ws.view_i4(a, 5), quav::HostDiagnostic);  // runs into block b
    EXPECT_THROW(ws.view_i4(2 * e - 1 + 6, 1), quav::HostDiagnostic);  // past the last block
    auto r = ws.view_r8(e, 3);
    r(3) = 2.5;
    EXPECT_EQ(ws.r8(e + 2), 2.5);
    EXPECT_EQ(ws.view_r8c(2 * e - 1, 3)(3), 2.5);  // the same element by cell
    EXPECT_THROW(r(4), quav::HostDiagnostic);
    EXPECT_THROW(ws.view_r8(e, 4), quav::HostDiagnostic);

    // Sub-views and matrix columns stay inside their parent.
    auto m = ws.view_r8(e, 3);
    EXPECT_EQ(m.sub(3, 1)(1), 2.5);
    EXPECT_THROW(m.sub(3, 2), quav::HostDiagnostic);
    EXPECT_THROW(m(2, 1, 1), quav::HostDiagnostic);  // row 2 of a 1-row matrix
    EXPECT_EQ(m(1, 3, 1), 2.5);

    // Unchecked, a view is a pointer and a bound with no test.
    ws.set_checked(false);
    auto u = ws.view_i4(a, 3);
    EXPECT_FALSE(u.checked());
    EXPECT_EQ(u.span().size(), 3u);
    EXPECT_EQ(u.data(), v.data());
}

TEST(WorkspaceView, OutsideAViewTheProgramReachesAScratchElement) {
    Workspace ws(4096);
    ws.set_checked(true);
    std::int32_t a = 0, b = 0;
    ASSERT_FALSE(QNOMEM(a, 4, 2, 4, ws));
    ASSERT_FALSE(QNOMEM(b, 4, 2, 4, ws));
    ws.cell(b) = 7;
    quav::set_diag_mode(quav::DiagMode::Record);
    quav::clear_recorded_diags();
    auto v = ws.view_i4(a, 2);
    v(3) = 99;  // would be cell b without the bound
    EXPECT_EQ(quav::recorded_diags().size(), 1u);
    EXPECT_EQ(ws.cell(b), 7);
    quav::set_diag_mode(quav::DiagMode::Throw);
}

// The large-page hint changes no value, inside or beside the block, and
// is ignored for a cell that starts no live block.
TEST(Workspace, LargePageHintKeepsEveryValue) {
    Workspace ws(64ull << 20);
    ws.set_checked(true);
    std::int32_t a = 0, b = 0;
    const std::int64_t cells = 3 << 20;  // 12 MiB: several whole 2 MiB pages
    ASSERT_FALSE(QNOMEM(a, 4, 2, 4, ws));
    ASSERT_FALSE(QNOMEM(b, 4, cells, 4, ws));
    ws.cell(a) = 11;
    auto v = ws.view_r4(b, cells);
    for (std::int64_t i = 1; i <= cells; i += 4099) v(i) = static_cast<float>(i);
    ws.prefer_large_pages(b);
    ws.prefer_large_pages(b + 2);
    ws.prefer_large_pages(0);
    EXPECT_EQ(ws.cell(a), 11);
    for (std::int64_t i = 1; i <= cells; i += 4099) ASSERT_EQ(v(i), static_cast<float>(i)) << i;
    FREMEM(b, 4, 4, cells, ws);
    FREMEM(a, 4, 4, 2, ws);
}

TEST(Primitives, IndexHelpers) {
    EXPECT_EQ(quav::colmajor(1, 1, 4), 0);
    EXPECT_EQ(quav::colmajor(3, 2, 4), 6);
    // (1,1) (2,1) (2,2) (3,1) (3,2) (3,3)
    EXPECT_EQ(quav::packed_lower(1, 1), 0);
    EXPECT_EQ(quav::packed_lower(2, 2), 2);
    EXPECT_EQ(quav::packed_lower(3, 1), 3);
    EXPECT_EQ(quav::packed_sym(1, 3), 3);
    EXPECT_EQ(quav::packed_size(3), 6);
    EXPECT_TRUE(quav::is_sysmis(quav::kSysmis));
    double b = quav::blank_cell();
    EXPECT_EQ(std::memcmp(&b, "        ", 8), 0);
}

}  // namespace
