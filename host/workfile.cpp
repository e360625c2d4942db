/*
 * Keeps two cell files and one record file in memory and routes each request by unit number,
 * comparing it with the unit fields of CMNGLB and CMNTIM at the time of the call. The FV routines
 * find their cell file through cell_file, turn the element count and width into bytes, then into
 * whole cells, and advance a read or write position. The FB routines and FRWIND serve the scratch
 * records themselves and pass other units to the installed handler. All state is in file-level
 * globals, so positions persist between calls, and workfile_begin_command must run to start a
 * command with empty work and scratch files.
 */
#include "host/workfile.h"

#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/messages.h"

namespace quav {
namespace {

struct CellFile {
    std::vector<std::int32_t> cells;
    std::int64_t write_pos = 1;  // 1-based cell where the next write starts
    std::int64_t read_pos = 1;   // 1-based cell where the next read starts

    void clear() {
        cells.clear();
        write_pos = 1;
        read_pos = 1;
    }
};

struct RecordFile {
    std::vector<std::vector<unsigned char>> records;
    // Never exceeds records.size(): a read advances it only when a record is there, a write sets
    // it to the new size, and rewind and clear set it to 0.
    std::size_t next = 0;  // 0-based record that the next read or write addresses

    void clear() {
        records.clear();
        next = 0;
    }
};

CellFile g_work;
CellFile g_models;
RecordFile g_scratch;
bool g_work_open = false;
RecordUnitHandler* g_handler = nullptr;
// Counts down in FBREAD. With 2, two scratch reads pass (2 to 1, 1 to 0), the third fails and
// leaves -1, which switches the countdown off.
std::int32_t g_fail_read_in = -1;  // scratch reads to let pass before one fails; -1 none
ModelStoreWriteObserver g_store_observer = nullptr;

CellFile* cell_file(std::int32_t unit, const char* routine) {
    if (unit == CMNGLB.GLBWKFIL) return &g_work;
    if (unit == CMNTIM.TIMWKFIL) return &g_models;
    host_diag(std::string(routine) + " on unit " + std::to_string(unit) + ", which is not a cell file");
    return nullptr;
}

// Bytes of n elements of w bytes; false (with a diagnostic) when the request
// is malformed.
bool byte_count(std::int32_t n, std::int32_t w, const char* routine, std::int64_t& bytes) {
    if (n < 0 || w < 1) {
        host_diag(std::string(routine) + " with " + std::to_string(n) + " elements of " + std::to_string(w) +
                  " bytes");
        return false;
    }
    // Widened before multiplying, because 300,000,000 elements of 8 bytes already exceed 32 bits.
    bytes = static_cast<std::int64_t>(n) * w;
    return true;
}

// Rounds up to whole cells: 8 bytes take 2 cells, 10 bytes take 3.
std::int64_t cells_of(std::int64_t bytes) { return (bytes + 3) / 4; }

}  // namespace

// The handler, the observer and the model store with its two positions survive this call.
void workfile_begin_command() {
    g_work.clear();
    g_scratch.clear();
    g_work_open = false;
    g_fail_read_in = -1;
}

void scratch_fail_read(std::int32_t skip) { g_fail_read_in = skip < 0 ? 0 : skip; }

void workfile_reset_session() {
    workfile_begin_command();
    g_models.clear();
}

bool work_file_open() { return g_work_open; }

// Changing the vector through this reference moves neither position, so the next FVLODN still
// starts at write_pos. A later write may also reallocate the storage, so pointers into it must not
// be kept.
std::vector<std::int32_t>& model_store_cells() { return g_models.cells; }
const std::vector<std::int32_t>& work_file_cells() { return g_work.cells; }

void set_record_unit_handler(RecordUnitHandler* handler) { g_handler = handler; }
void set_model_store_write_observer(ModelStoreWriteObserver observer) { g_store_observer = observer; }

}  // namespace quav

using quav::g_handler;

void WOPEN2() { quav::g_work_open = true; }
void WCLOS2() { quav::g_work_open = false; }

void FVLODN(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w, std::int32_t& pos) {
    quav::CellFile* f = quav::cell_file(unit, "FVLODN");
    // Set first, so every early error return leaves 0, which is not a valid position.
    pos = 0;
    if (f == nullptr) return;
    std::int64_t bytes = 0;
    if (!quav::byte_count(n, w, "FVLODN", bytes)) return;
    std::int64_t start = f->write_pos;
    std::int64_t ncells = quav::cells_of(bytes);
    // Keeps the last cell's position within the 32-bit range of pos.
    if (start - 1 + ncells > INT32_MAX) {
        quav::host_diag("FVLODN: the file would pass 2^31 cells");
        return;
    }
    pos = static_cast<std::int32_t>(start);
    if (ncells == 0) return;
    std::size_t end = static_cast<std::size_t>(start - 1 + ncells);
    // After FVLSET past the end, the skipped cells become zero: position 10 in a file of 4 cells
    // zeroes cells 5 to 9. The resize must come before dst is taken, since it can move the
    // storage.
    if (f->cells.size() < end) f->cells.resize(end, 0);
    std::int32_t* dst = f->cells.data() + (start - 1);
    // A partial last cell is padded with zero bytes.
    dst[ncells - 1] = 0;
    // For 3 elements of 8 bytes at position 1, 24 bytes fill cells 1 to 6, pos is 1 and the next
    // write starts at 7.
    std::memcpy(dst, values, static_cast<std::size_t>(bytes));
    f->write_pos = start + ncells;
    if (f == &quav::g_models && quav::g_store_observer) quav::g_store_observer(pos, n, w);
}

void FVLSET(std::int32_t unit, std::int32_t pos) {
    quav::CellFile* f = quav::cell_file(unit, "FVLSET");
    if (f == nullptr) return;
    // A bad position leaves the write position unchanged, whereas FVPNT falls back to cell 1.
    if (pos < 1) {
        quav::host_diag("FVLSET to position " + std::to_string(pos));
        return;
    }
    f->write_pos = pos;
}

void FVPNT(std::int32_t unit, std::int32_t pos) {
    quav::CellFile* f = quav::cell_file(unit, "FVPNT");
    if (f == nullptr) return;
    if (pos < 1) {
        quav::host_diag("FVPNT to position " + std::to_string(pos));
        pos = 1;
    }
    f->read_pos = pos;
}

void FVRDXN(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w) {
    quav::CellFile* f = quav::cell_file(unit, "FVRDXN");
    std::int64_t bytes = 0;
    if (!quav::byte_count(n, w, "FVRDXN", bytes)) return;
    if (f == nullptr) {
        // The caller's buffer is still filled, with zeros, when the unit is not a cell file.
        if (bytes > 0) std::memset(dest, 0, static_cast<std::size_t>(bytes));
        return;
    }
    std::int64_t start = f->read_pos;
    std::int64_t ncells = quav::cells_of(bytes);
    std::int64_t size = static_cast<std::int64_t>(f->cells.size());
    // Bytes available from the read position to the end of the file.
    std::int64_t avail = start - 1 < size ? (size - (start - 1)) * 4 : 0;
    std::int64_t copy = bytes < avail ? bytes : avail;
    if (copy > 0) std::memcpy(dest, f->cells.data() + (start - 1), static_cast<std::size_t>(copy));
    if (copy < bytes) std::memset(static_cast<char*>(dest) + copy, 0, static_cast<std::size_t>(bytes - copy));
    // Advances by the full request even when the read was short, so further reads stay past the
    // end until FVPNT moves back.
    f->read_pos = start + ncells;
    if (copy < bytes) {
        quav::report(905, 1, 3);
        quav::host_diag("FVRDXN on unit " + std::to_string(unit) + " read cells " + std::to_string(start) + ".." +
                        std::to_string(start + ncells - 1) + " of a file of " + std::to_string(size) + " cells");
    }
}

void FBWRIT(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w, std::int32_t /*flag*/) {
    if (unit != CMNGLB.GLBSCRFL) {
        if (g_handler == nullptr || !g_handler->write(unit, values, n, w))
            quav::host_diag("FBWRIT on unknown unit " + std::to_string(unit));
        return;
    }
    std::int64_t bytes = 0;
    if (!quav::byte_count(n, w, "FBWRIT", bytes)) return;
    quav::RecordFile& f = quav::g_scratch;
    // Sequential semantics: the record replaces everything from the current
    // position on.
    f.records.resize(f.next);
    const auto* p = static_cast<const unsigned char*>(values);
    f.records.emplace_back(p, p + bytes);
    f.next = f.records.size();
}

void FBREAD(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w, std::int32_t /*flag*/,
            std::int32_t& status) {
    FBREAD(unit, dest, n, w, status);
}

void FBREAD(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w, std::int32_t& status) {
    if (unit != CMNGLB.GLBSCRFL) {
        if (g_handler == nullptr || !g_handler->read(unit, dest, n, w, status)) {
            status = 1;
            quav::host_diag("FBREAD on unknown unit " + std::to_string(unit));
        }
        return;
    }
    // The first test stops the decrement once the counter is -1. A forced failure returns before
    // next moves, so the same record is still there for the following read.
    if (quav::g_fail_read_in >= 0 && quav::g_fail_read_in-- == 0) {
        status = 1;
        return;
    }
    std::int64_t bytes = 0;
    if (!quav::byte_count(n, w, "FBREAD", bytes)) {
        status = 2;
        return;
    }
    quav::RecordFile& f = quav::g_scratch;
    if (f.next >= f.records.size()) {
        status = 1;
        return;
    }
    // The record is consumed even if its size turns out not to match.
    const auto& rec = f.records[f.next++];
    std::int64_t size = static_cast<std::int64_t>(rec.size());
    std::int64_t copy = size < bytes ? size : bytes;
    if (copy > 0) std::memcpy(dest, rec.data(), static_cast<std::size_t>(copy));
    status = size == bytes ? 0 : 2;
}

void FRWIND(std::int32_t unit) {
    if (unit != CMNGLB.GLBSCRFL) {
        if (g_handler == nullptr || !g_handler->rewind(unit))
            quav::host_diag("FRWIND on unknown unit " + std::to_string(unit));
        return;
    }
    quav::g_scratch.next = 0;
}
