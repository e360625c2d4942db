#include "host/workspace.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/diag.h"

namespace quav {
namespace {

// QUAV_CHECK=1 turns checking on, QUAV_CHECK=0 off; unset, it is on in
// Debug builds and off otherwise.
bool check_default() {
    const char* v = std::getenv("QUAV_CHECK");
    if (v != nullptr && v[0] == '1') return true;
    if (v != nullptr && v[0] == '0') return false;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

std::int64_t round_even(std::int64_t n) { return (n + 1) & ~std::int64_t{1}; }

// Cells of a new block that checked builds mark (16 MiB).
constexpr std::int64_t kMarkCells = std::int64_t{1} << 22;

}  // namespace

Workspace::Workspace(std::uint64_t bytes) {
    ncells_ = static_cast<std::int64_t>(bytes / 4) & ~std::int64_t{1};
    if (ncells_ < 2) ncells_ = 2;
    void* p = mmap(nullptr, static_cast<std::size_t>(ncells_) * 4, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<std::byte*>(p);
    owns_ = true;
    checked_ = check_default();
    free_[1] = ncells_;
}

Workspace::Workspace(Workspace& parent, std::int64_t first_cell, std::int64_t ncells) {
    base_ = parent.base_ + (first_cell - 1) * 4;
    ncells_ = ncells & ~std::int64_t{1};
    owns_ = false;
    checked_ = false;  // the parent's block covers the arena
    if (ncells_ >= 2) free_[1] = ncells_;
}

Workspace::~Workspace() {
    if (owns_ && base_ != nullptr) munmap(base_, static_cast<std::size_t>(ncells_) * 4);
}

bool Workspace::reserve(std::int64_t n, std::int64_t& first_cell, bool host_owned, std::int64_t count,
                        std::int32_t width) {
    first_cell = 0;
    if (n < 0) return false;
    n = round_even(n < 2 ? 2 : n);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second >= n) {
            std::int64_t start = it->first;
            std::int64_t len = it->second;
            free_.erase(it);
            if (len > n) free_[start + n] = len - n;
            live_[start] = Block{start, n, host_owned, count, width};
            if (start + n - 1 > high_water_) high_water_ = start + n - 1;
            // Checked builds mark new blocks with 0xFF bytes (a NaN as a real, -1
            // as an integer) so that reads of unset cells show up.  A block that
            // takes the rest of a large workspace is marked only at its head, so
            // that measuring the free space does not touch every page.
            if (checked_) {
                std::int64_t mark = n < kMarkCells ? n : kMarkCells;
                std::memset(at(start), 0xFF, static_cast<std::size_t>(mark) * 4);
            }
            first_cell = start;
            return true;
        }
    }
    return false;
}

std::int64_t Workspace::largest_free() const {
    std::int64_t best = 0;
    for (const auto& [start, len] : free_) best = len > best ? len : best;
    return best;
}

bool Workspace::release(std::int64_t first_cell) {
    auto it = live_.find(first_cell);
    if (it == live_.end()) return false;
    std::int64_t start = it->first;
    std::int64_t len = it->second.ncells;
    live_.erase(it);
    // Merge with the free neighbours.
    auto next = free_.lower_bound(start);
    if (next != free_.end() && next->first == start + len) {
        len += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            prev->second += len;
            return true;
        }
    }
    free_[start] = len;
    return true;
}

void Workspace::prefer_large_pages(std::int64_t first_cell) const {
    const Block* b = block_at(first_cell);
    if (b == nullptr) return;
    constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
    const auto first = reinterpret_cast<std::uintptr_t>(at(b->first_cell));
    const std::uintptr_t end = first + static_cast<std::uintptr_t>(b->ncells) * 4;
    const std::uintptr_t lo = (first + kLarge - 1) & ~(kLarge - 1), hi = end & ~(kLarge - 1);
#if defined(MADV_HUGEPAGE)
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)lo;
    (void)hi;
#endif
}

bool Workspace::shrink(std::int64_t first_cell, std::int64_t n) {
    auto it = live_.find(first_cell);
    if (it == live_.end()) return false;
    n = round_even(n < 2 ? 2 : n);
    if (n >= it->second.ncells) return true;
    std::int64_t tail = first_cell + n;
    std::int64_t tail_len = it->second.ncells - n;
    it->second.ncells = n;
    // Hand the tail back by making it a block and releasing it (merges).
    live_[tail] = Block{tail, tail_len, false, 0, 4};
    release(tail);
    return true;
}

const Workspace::Block* Workspace::block_at(std::int64_t first_cell) const {
    auto it = live_.find(first_cell);
    return it == live_.end() ? nullptr : &it->second;
}

std::vector<Workspace::Block> Workspace::procedure_blocks() const {
    std::vector<Block> out;
    for (const auto& [start, b] : live_)
        if (!b.host_owned) out.push_back(b);
    return out;
}

void Workspace::reset() {
    live_.clear();
    free_.clear();
    if (ncells_ >= 2) free_[1] = ncells_;
    if (high_water_ > 0) {
        std::size_t bytes = static_cast<std::size_t>(high_water_) * 4;
        if (owns_) {
            // Dropping the pages of a private anonymous mapping zero-fills them.
            std::size_t page = 4096;
            std::size_t whole = bytes / page * page;
            if (whole > 0) madvise(base_, whole, MADV_DONTNEED);
            if (bytes > whole) std::memset(base_ + whole, 0, bytes - whole);
        } else {
            std::memset(base_, 0, bytes);
        }
    }
    high_water_ = 0;
}

void Workspace::check_slow(std::int64_t i, std::int64_t n) const {
    if (n < 1) n = 1;
    auto it = live_.upper_bound(i);
    if (it != live_.begin()) {
        --it;
        const Block& b = it->second;
        if (i >= b.first_cell && i + n - 1 <= b.first_cell + b.ncells - 1) return;
    }
    host_diag("workspace access to cells " + std::to_string(i) + ".." + std::to_string(i + n - 1) +
              " lies outside every reserved block");
}

void view_out_of_range(std::int64_t i, std::int64_t n) {
    host_diag("view element " + std::to_string(i) + " lies outside its elements 1.." + std::to_string(n));
}

std::int64_t parse_workspace_size(const std::string& text) {
    if (text.empty()) return -1;
    std::size_t pos = 0;
    std::int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Beyond 2^40 only the digits are checked: the size is out of range.
        if (value <= (std::int64_t{1} << 40)) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == 0) return -1;
    std::int64_t mult = 1;
    if (pos < text.size()) {
        char s = text[pos];
        if (s == 'K' || s == 'k') mult = 1024;
        else if (s == 'M' || s == 'm') mult = 1024 * 1024;
        else if (s == 'G' || s == 'g') mult = 1024ll * 1024 * 1024;
        else return -1;
        if (pos + 1 != text.size()) return -1;
    }
    // Checked before multiplying: a size that does not fit is the largest one.
    if (value > INT64_MAX / mult) return INT64_MAX;
    return value * mult;
}

}  // namespace quav

namespace {

std::int64_t cells_for(std::int64_t count, std::int32_t width) {
    if (count < 0) count = 0;
    if (width < 1) width = 1;
    return (count * width + 3) / 4;
}

// Position of a block counted in units of unit bytes.
std::int64_t index_in_units(std::int64_t first_cell, std::int32_t unit) {
    return unit == 8 ? (first_cell + 1) / 2 : first_cell;
}
std::int64_t first_cell_of(std::int64_t index, std::int32_t unit) {
    return unit == 8 ? 2 * index - 1 : index;
}

bool fits_index(std::int64_t index) { return index > 0 && index <= INT32_MAX; }

}  // namespace

namespace {
// The reservation hook of the tests: the n-th procedure reservation (QNOMEM,
// GETMEM or QTGMEM call) from the time it was set fails.
std::int64_t g_fail_at = 0;
std::int64_t g_reservations = 0;
bool g_inner = false;  // QTGMEM's own QNOMEM calls do not count

bool hook_fails() {
    if (g_inner || g_fail_at == 0) return false;
    if (++g_reservations != g_fail_at) return false;
    g_fail_at = 0;
    return true;
}
struct InnerReservation {
    bool was = g_inner;
    InnerReservation() { g_inner = true; }
    ~InnerReservation() { g_inner = was; }
};
}  // namespace

namespace quav {
void fail_nth_reservation(std::int64_t n) {
    g_fail_at = n > 0 ? n : 0;
    g_reservations = 0;
}
}  // namespace quav

bool QNOMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width, Workspace& ws) {
    index = 0;
    if (count < 0 || hook_fails()) return true;
    std::int64_t first = 0;
    if (!ws.reserve(cells_for(count, width), first, false, count, width)) return true;
    std::int64_t idx = index_in_units(first, unit);
    if (!fits_index(idx)) {
        ws.release(first);
        return true;
    }
    index = static_cast<std::int32_t>(idx);
    return false;
}

void GETMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width,
            std::int32_t& granted, Workspace& ws) {
    index = 0;
    granted = 0;
    if (hook_fails()) return;
    InnerReservation inner;
    if (width < 1) width = 1;
    // granted is a 32-bit count: larger requests cannot be reported and are refused.
    if (count < -1 || count > INT32_MAX) return;
    if (count == -1) {
        std::int64_t cells = ws.largest_free();
        std::int64_t n = cells * 4 / width;
        if (n > INT32_MAX) n = INT32_MAX;
        if (n <= 0) return;
        count = n;
    }
    if (QNOMEM(index, unit, count, width, ws)) return;
    granted = static_cast<std::int32_t>(count);
}

bool QTGMEM(std::int32_t& index, std::int32_t unit, std::int64_t count, std::int32_t width,
            std::int32_t& granted, Workspace& ws, std::int64_t minimum) {
    index = 0;
    granted = 0;
    if (count < 0 || hook_fails()) return false;
    InnerReservation inner;
    if (count <= INT32_MAX && !QNOMEM(index, unit, count, width, ws)) {
        granted = static_cast<std::int32_t>(count);
        return true;
    }
    if (width < 1) width = 1;
    std::int64_t n = ws.largest_free() * 4 / width;
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < minimum || n <= 0) return false;
    if (QNOMEM(index, unit, n, width, ws)) return false;
    granted = static_cast<std::int32_t>(n);
    return true;
}

void KPMEM(std::int32_t& index, std::int32_t unit, std::int64_t n, std::int32_t width,
           std::int32_t& capacity, Workspace& ws) {
    if (index == 0) return;
    std::int64_t first = first_cell_of(index, unit);
    const Workspace::Block* b = ws.block_at(first);
    if (b == nullptr) {
        quav::host_diag("KPMEM on index " + std::to_string(index) + " that is not the start of a block");
        return;
    }
    if (width < 1) width = 1;
    // The block never grows: a larger n keeps it and reports what it holds.
    std::int64_t held = b->ncells * 4 / width;
    if (n > held) n = held;
    if (n < 0) n = 0;
    ws.shrink(first, cells_for(n, width));
    capacity = static_cast<std::int32_t>(n > INT32_MAX ? INT32_MAX : n);
}

void FREMEM(std::int32_t& index, std::int32_t unit, std::int32_t /*width*/, std::int64_t /*count*/,
            Workspace& ws) {
    if (index == 0) return;
    if (!ws.release(first_cell_of(index, unit))) {
        quav::host_diag("FREMEM of index " + std::to_string(index) + " (unit " + std::to_string(unit) +
                        ") that is not the start of a reserved block");
    }
}

void INMEM(std::int64_t /*ncells*/, Workspace& area) { area.reset(); }

std::int64_t MEMALU(std::int64_t n, std::int32_t w) { return n * w; }
