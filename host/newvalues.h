// The values of the new variables a procedure stores during a case pass,
// kept per extra slot of the case vector until the dictionary commits them
// at the end of the command.  The case reader fills them (host/cases.cpp);
// the dictionary reads and forgets them (host/dictionary.cpp).  Neither of
// the two includes the other for this.
#pragma once

#include <cstdint>
#include <vector>

namespace quav {

// The columns of the extra slots, slot k at [k - 1]; an empty column holds
// nothing stored.  The case reader sizes and fills them.
std::vector<std::vector<double>>& new_value_columns();

// The values stored so far for extra slot k (1-based): one value per case of
// the active file, or nullptr when nothing was stored for that slot in this
// command.
const double* stored_extra_values(std::int32_t slot);

// Forgets the values stored for extra slot k (the slot is bound anew), then
// calls the rebind hook.
void clear_stored_extra_values(std::int32_t slot);

// Set by the case reader: what follows a slot's rebinding (its initial value
// may change with the type of the variable now bound to it).
void set_rebind_hook(void (*hook)(std::int32_t slot));

}  // namespace quav
