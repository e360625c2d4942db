/*
 * Finds catalogue texts by number through one hash map per table, filled on that table's first
 * lookup and kept until the program ends.
 */
#include "host/catalogue.h"

#include <unordered_map>

namespace quav {
namespace {

const std::unordered_map<int, const char*>& index_of(const CatalogueEntry* table) {
    static std::unordered_map<const CatalogueEntry*, std::unordered_map<int, const char*>> cache;
    auto& m = cache[table];
    if (m.empty()) {
        // emplace keeps the first text when a number occurs twice in a table.
        for (const CatalogueEntry* e = table; e->text != nullptr; ++e) m.emplace(e->number, e->text);
    }
    return m;
}

const char* find(const CatalogueEntry* table, int number) {
    const auto& m = index_of(table);
    auto it = m.find(number);
    return it == m.end() ? nullptr : it->second;
}

}  // namespace

const char* message_text(int number) { return find(kMessageCatalogue, number); }
const char* host_text(int number) { return find(kTextCatalogue, number); }

}  // namespace quav
