// Pieces of the RELIABILITY parse shared by its files.
#pragma once

#include <cstdint>

#include "host/workspace.h"
#include "reliability/routines.h"

namespace rel {

// Reads past an equals sign standing at the current token.
void skip_equals(Workspace& ws, std::int32_t cursor);
// Reads on to the slash or the end that ends the subcommand; a slash between
// brackets does not end it.
void skip_subcommand(Workspace& ws, std::int32_t cursor);

}  // namespace rel

// SCALE(name) = variables of the list.  modelgiven: a MODEL came before any
// SCALE of the list.  Returns the message number of an error (0 none).
std::int32_t RELSCALE(Workspace& ws, std::int32_t cursor, const std::int32_t* list, std::int32_t n,
                      std::int32_t& items, std::int32_t& first, bool modelgiven);
// MODEL = keyword [ (n) ].  scalegiven: the list has had a SCALE; items the
// item count of its last scale.  Returns the message number (0 none).
std::int32_t RELMODEL(Workspace& ws, std::int32_t cursor, std::int32_t items, bool scalegiven);
// MATRIX = IN(file) OUT(file) NOPRINT.  Reports its own errors; true when one
// was reported.
bool RELMATRX(Workspace& ws, std::int32_t cursor);
// The split count of a new scale of `items` items: the count a MODEL=SPLIT(n)
// set before the scale when it leaves both parts an item, else items / 2;
// false when such a count does not fit the scale.
bool rel_set_split_count(std::int32_t scale, std::int32_t items);
