/*
 * Keeps one column of values per extra slot, which the case pass fills through a shared reference
 * and others read by 1-based slot until it is cleared.
 */
#include "host/newvalues.h"

#include "host/activefile.h"

namespace quav {
namespace {

std::vector<std::vector<double>> g_columns;
void (*g_rebind_hook)(std::int32_t) = nullptr;

}  // namespace

std::vector<std::vector<double>>& new_value_columns() { return g_columns; }

const double* stored_extra_values(std::int32_t slot) {
    if (slot < 1 || slot > static_cast<std::int32_t>(g_columns.size())) return nullptr;
    const auto& col = g_columns[static_cast<std::size_t>(slot - 1)];
    // A column whose length differs from the active file's case count is treated as nothing
    // stored.
    if (col.empty() || static_cast<std::int64_t>(col.size()) != active_case_count()) return nullptr;
    return col.data();
}

void clear_stored_extra_values(std::int32_t slot) {
    if (slot >= 1 && slot <= static_cast<std::int32_t>(g_columns.size())) g_columns[static_cast<std::size_t>(slot - 1)] = {};
    if (g_rebind_hook != nullptr) g_rebind_hook(slot);
}

void set_rebind_hook(void (*hook)(std::int32_t slot)) { g_rebind_hook = hook; }

}  // namespace quav
