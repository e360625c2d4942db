// Value labels through the work file, and the name splitter.
//
// A reader fetches the value labels of a variable by loading its record
// (DICGET or DICSCH), calling VLBGDE, positioning the work file at DICVLPOS
// (FVPNT) and calling VLBGNN once per label.  On the work file each label
// takes 18 cells: the 8-byte value, the text length, and 60 characters of
// text, blank-padded.  The labels come in ascending order of value.
//
// A writer builds a label set one label at a time with VLBPTL (clearing
// DIC0040 first starts a new set), then VLBPDE makes it a label set,
// attaches it to the loaded record (DICNVLAB) and the caller's DICPUT stores
// the record with it.
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {
// Cells one value label takes on the work file.
constexpr std::int32_t kValueLabelCells = 18;
// Longest value-label text.
constexpr std::int32_t kValueLabelWidth = 60;
// Per command: forgets the pending label set.
void valuelabels_begin_command();
}  // namespace quav

// The value labels of the record last loaded: copied into the pending set
// (DIC0040 := their count) and appended to the work file; DICVLPOS := the
// position of the first one (the write position when there is none).
// DICNVLAB is left as it is (non-zero exactly when there are labels).
void VLBGDE(Workspace& ws);
// The next label from the work file's read position: value (8 bytes), text
// (blank-padded to maxlen, cut there) and its length (at most maxlen).
void VLBGNN(blk::cell8& value, char* text, std::int32_t maxlen, std::int32_t& length);
// Adds one label to the pending set.  record: the 8-byte value, one
// character whose code is the text length (at most 60), then the text.
// When DIC0040 is 0 the pending set is emptied first; DIC0040 := the
// number of pending labels.  The middle arguments have no effect; the last
// is 1 for a string value (compared bytewise), 0 for a number.
void VLBPTL(Workspace& ws, std::int32_t one, std::int32_t one2, std::int32_t eight, const void* record,
            std::int32_t string_value);
// Makes the pending set a label set and puts its reference into the loaded
// record's DICNVLAB (0 when the set is empty); empties the pending set and
// clears DIC0040.
void VLBPDE(Workspace& ws);

// Takes a name (8 characters, blank-padded) apart: word := the name without
// its trailing digits (blank-padded to 8), number := their value (0 when
// none, or when there are more digits than fit a 32-bit integer: kind is
// then 1).  kind: 4 letters (or other name characters) followed by digits,
// 1 no trailing digits, 0 all digits or blank.
void SPLIT(const char* name, char* word, std::int32_t& number, std::int32_t& kind);
