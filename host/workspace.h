// The workspace: a vector of 4-byte cells numbered from 1, mapped lazily, in
// which procedures reserve blocks (QNOMEM, GETMEM, QTGMEM) and free them in any
// order (FREMEM).  Every block starts on an 8-byte boundary (an odd cell index)
// and takes at least two cells.
//
// Typed views address the vector by cell or by 64-bit element:
//   ws.cell(i)  32-bit integer at cell i
//   ws.r4(i)    32-bit real at cell i
//   ws.r8c(i)   64-bit real starting at (odd) cell i
//   ws.r8(e)    64-bit element e (cells 2e-1 and 2e)
//   ws.bytes(i, n)  n characters held in cells from cell i
// With checking on every access must lie inside a live block; a stray access
// is a host diagnostic.  Checking is on when QUAV_CHECK=1 (CTest sets it for
// every test, so the end-to-end runs of quav are checked too) and by default
// in Debug builds (QUAV_CHECK=0 turns it off there).
//
// Block-bounded views (host/view.h) are what procedures use: n elements of
// one type, numbered 1..n, that must lie inside ONE live block, each access
// checked against 1..n when checking is on.  Two ways to address them:
//   ws.view<T>(cell, n)      T = std::int32_t, float, double or char, starting
//                            at cell `cell` (the index of a block reserved
//                            with unit 4); view_i4 / view_r4 / view_r8c /
//                            view_text are the same by name;
//   ws.view_r8(element, n)   64-bit reals starting at 8-byte element
//                            `element` (the index of a block reserved with
//                            unit 8), i.e. at cell 2 * element - 1;
//   ws.view_i4_r8(element, n) 32-bit integers held in a block reserved with
//                            unit 8, starting at its first cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/view.h"

namespace quav {

class Workspace {
public:
    struct Block {
        std::int64_t first_cell;
        std::int64_t ncells;
        bool host_owned;
        std::int64_t count;  // elements asked for
        std::int32_t width;  // bytes per element
    };

    // A workspace of the given size in bytes (rounded down to whole cells).
    explicit Workspace(std::uint64_t bytes = 512ull << 20);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::int64_t ncells() const { return ncells_; }

    // Checked access (on in tests).  The default comes from QUAV_CHECK.
    bool checked() const { return checked_; }
    void set_checked(bool on) { checked_ = on; }

    std::int32_t& cell(std::int64_t i) { check(i, 1); return *reinterpret_cast<std::int32_t*>(at(i)); }
    float& r4(std::int64_t i) { check(i, 1); return *reinterpret_cast<float*>(at(i)); }
    double& r8c(std::int64_t i) { check(i, 2); return *reinterpret_cast<double*>(at(i)); }
    double& r8(std::int64_t e) { return r8c(2 * e - 1); }
    char* bytes(std::int64_t i, std::int64_t n) {
        check(i, (n + 3) / 4);
        return reinterpret_cast<char*>(at(i));
    }
    // Pointers for routines that take arrays (1-based addressing left to the caller).
    std::int32_t* cells_at(std::int64_t i, std::int64_t n) { check(i, n); return reinterpret_cast<std::int32_t*>(at(i)); }
    double* r8_at(std::int64_t e, std::int64_t n) { check(2 * e - 1, 2 * n); return reinterpret_cast<double*>(at(2 * e - 1)); }
    double* r8c_at(std::int64_t i, std::int64_t n) { check(i, 2 * n); return reinterpret_cast<double*>(at(i)); }

    // Block-bounded views (see above and host/view.h).  n <= 0 gives an empty
    // view (its data() still the address of the cell).
    template <class T>
    View<T> view(std::int64_t cell, std::int64_t n) {
        static_assert(sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8, "a view holds 1, 4 or 8-byte elements");
        if (n <= 0) return View<T>(cell >= 1 && cell <= ncells_ ? reinterpret_cast<T*>(at(cell)) : nullptr, 0, checked_);
        const std::int64_t cells = sizeof(T) == 1 ? (n + 3) / 4 : n * static_cast<std::int64_t>(sizeof(T) / 4);
        check(cell, cells);
        return View<T>(reinterpret_cast<T*>(at(cell)), n, checked_);
    }
    View<std::int32_t> view_i4(std::int64_t cell, std::int64_t n) { return view<std::int32_t>(cell, n); }
    View<float> view_r4(std::int64_t cell, std::int64_t n) { return view<float>(cell, n); }
    View<double> view_r8c(std::int64_t cell, std::int64_t n) { return view<double>(cell, n); }
    View<char> view_text(std::int64_t cell, std::int64_t nchars) { return view<char>(cell, nchars); }
    View<double> view_r8(std::int64_t element, std::int64_t n) { return view<double>(cell_of_element(element), n); }
    View<std::int32_t> view_i4_r8(std::int64_t element, std::int64_t n) {
        return view<std::int32_t>(cell_of_element(element), n);
    }
    // The first cell of 8-byte element e.
    static constexpr std::int64_t cell_of_element(std::int64_t e) { return 2 * e - 1; }

    // Block management in cells.  reserve() is all or nothing: false when no
    // free run of that many cells exists.  The first cell is odd.
    bool reserve(std::int64_t ncells, std::int64_t& first_cell, bool host_owned = false,
                 std::int64_t count = 0, std::int32_t width = 4);
    // Largest free run, in cells (even, so that a block fits).
    std::int64_t largest_free() const;
    // Frees the block starting at first_cell; false (and nothing done) when no
    // live block starts there.
    bool release(std::int64_t first_cell);
    // Shrinks a live block to ncells (at most its size); the tail is free again.
    bool shrink(std::int64_t first_cell, std::int64_t ncells);
    const Block* block_at(std::int64_t first_cell) const;
    // A hint for a large block whose cells are read far apart (a walk down
    // the columns of a packed triangle touches one page per row): asks the
    // system for large pages under the whole 2 MiB pages within the block.
    // Best before the block is first written; the values are the same
    // without it.  Nothing is done for anything but a live block.
    void prefer_large_pages(std::int64_t first_cell) const;

    // Blocks still reserved that the host does not own.
    std::vector<Block> procedure_blocks() const;
    // Frees every block and zeroes the vector (drops the pages touched).
    void reset();

    // A private arena of ncells cells starting at first_cell of this
    // workspace: a workspace view whose cell 1 is first_cell here.
    Workspace(Workspace& parent, std::int64_t first_cell, std::int64_t ncells);

private:
    void check(std::int64_t i, std::int64_t n) const {
        if (checked_) check_slow(i, n);
    }
    void check_slow(std::int64_t i, std::int64_t n) const;
    std::byte* at(std::int64_t i) const { return base_ + (i - 1) * 4; }

    std::byte* base_ = nullptr;
    std::int64_t ncells_ = 0;
    bool owns_ = false;
    bool checked_ = false;
    std::int64_t high_water_ = 0;                 // cells touched by blocks so far
    std::map<std::int64_t, Block> live_;          // by first cell
    std::map<std::int64_t, std::int64_t> free_;  // first cell -> length
};

// Test hook: the n-th procedure reservation (a QNOMEM, GETMEM or QTGMEM
// call) from now on fails as if the workspace were full; 0 switches it off.
void fail_nth_reservation(std::int64_t n);

// Parses a size such as "512M", "2G", "65536K" or a plain number of bytes;
// -1 when it does not read; a size beyond the 64-bit range gives INT64_MAX
// (so that the caller reports it as out of range).
std::int64_t parse_workspace_size(const std::string& text);

}  // namespace quav

using quav::Workspace;

// Reserves count elements of width bytes; index := the block's position in
// units of unit bytes (4 or 8).  True when it FAILED (index then 0).
bool QNOMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width, Workspace& ws);
// All or nothing: granted = count, or 0 with index 0.  count -1 grants the
// largest free run, granted being its size in elements of width bytes.
void GETMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width,
            std::int32_t& granted, Workspace& ws);
// True when it reserved count elements, or, when they do not fit, the largest
// run if that holds at least minimum elements; granted the elements reserved.
bool QTGMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width,
            std::int32_t& granted, Workspace& ws, std::int64_t minimum);
// Shrinks the block to n elements; capacity := n.
void KPMEM(std::int32_t& index, std::int32_t unit, std::int64_t n, std::int32_t width,
           std::int32_t& capacity, Workspace& ws);
// Frees the whole block starting at index (read in unit); index 0 does nothing.
void FREMEM(std::int32_t& index, std::int32_t unit, std::int32_t width, std::int64_t count, Workspace& ws);
// Makes area (a view over ncells cells, see the Workspace arena constructor)
// an empty private arena.
void INMEM(std::int64_t ncells, Workspace& area);
// Bytes of n elements of w bytes.
std::int64_t MEMALU(std::int64_t n, std::int32_t w);
