// The work file, the model store and the scratch file.  All three live in
// memory.
//
// Cell files (the work file, unit GLBWKFIL, and the model store, unit
// TIMWKFIL) are growing vectors of 4-byte cells addressed by 1-based cell
// positions.  FVLODN always writes at the write position, which is the end of
// the file unless FVLSET moved it; the read position (FVPNT, FVRDXN) is kept
// apart, so reading never changes where the next write goes.
//
// The scratch file (unit GLBSCRFL) is a sequential file of records: FBWRIT
// writes one record at the current position and cuts off every record after
// it; FBREAD reads the next record; FRWIND goes back to the first.
//
// Other units (system files, matrix inputs) are handed to the record-unit
// handler that the file layer installs (set_record_unit_handler).
#pragma once

#include <cstdint>
#include <vector>

namespace quav {

// Empties the work file and the scratch file (before each command).  The
// model store keeps its contents.
void workfile_begin_command();
// Empties the model store as well (a new session).
void workfile_reset_session();

// Test hook: after skip more successful reads, the next FBREAD of the
// scratch file fails (status 1, nothing copied).  Cleared at each command.
void scratch_fail_read(std::int32_t skip);

// Whether WOPEN2 was called and WCLOS2 not since (informational).
bool work_file_open();

// The cells of the model store (for loading and saving it with --models).
std::vector<std::int32_t>& model_store_cells();
// The cells of the work file (for tests and for the host's own readers).
const std::vector<std::int32_t>& work_file_cells();

// Called after every FVLODN on the model store with the position of the
// first cell written, the count and the width (the model store keeps the
// shape of each write for its file form).  nullptr removes it.
using ModelStoreWriteObserver = void (*)(std::int32_t pos, std::int32_t n, std::int32_t w);
void set_model_store_write_observer(ModelStoreWriteObserver observer);

// FBWRIT, FBREAD and FRWIND on units other than the scratch file go to this
// handler (system files and matrix inputs).  Each function returns false when
// the unit is not one it knows; the routine then raises a host diagnostic.
struct RecordUnitHandler {
    virtual ~RecordUnitHandler() = default;
    virtual bool write(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w) = 0;
    virtual bool read(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w,
                      std::int32_t& status) = 0;
    virtual bool rewind(std::int32_t unit) = 0;
};
// Installs the handler (nullptr removes it); the caller keeps ownership.
void set_record_unit_handler(RecordUnitHandler* handler);

}  // namespace quav

// Marks the work file open / closed; neither empties it, both tolerate any state.
void WOPEN2();
void WCLOS2();

// Writes n elements of w bytes at the write position of a cell file; pos := the
// position of the first cell written (n = 0: the current write position).
void FVLODN(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w, std::int32_t& pos);
// The next write starts at pos (writing past the end extends the file).
void FVLSET(std::int32_t unit, std::int32_t pos);
// Sets the read position.
void FVPNT(std::int32_t unit, std::int32_t pos);
// Reads the next n elements of w bytes and moves on.  A read past the end is a
// host diagnostic and message 905; the part past the end reads as zeros.
void FVRDXN(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w);

// Writes one record of n elements of w bytes; flag is ignored.
void FBWRIT(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w, std::int32_t flag);
// Reads the next record: status 0 read, 1 end of the file, 2 the record's size
// differs from n * w bytes (only the record's own bytes, at most n * w, are
// copied).  flag is ignored.
void FBREAD(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w, std::int32_t flag,
            std::int32_t& status);
// The form with five arguments: the fifth is the status.
void FBREAD(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w, std::int32_t& status);
// Back to the first record (the next write starts the file over).
void FRWIND(std::int32_t unit);
