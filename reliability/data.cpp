// The RELIABILITY data block, its reset and the item order of the command.
#include "reliability/data.h"

#include <algorithm>
#include <cstring>

ReliabilityData REL;

namespace rel {

void reset_data_block() {
    REL = ReliabilityData{};
    for (auto& name : REL.RELSCNAM) std::memset(name, ' ', 8);
}

}  // namespace rel

void rel_save_command_items() {
    std::copy(std::begin(REL.RELITMLS), std::end(REL.RELITMLS), REL.command_items.items);
    std::copy(std::begin(REL.RELSCSPL), std::end(REL.RELSCSPL), REL.command_items.split);
}

void rel_restore_command_items() {
    std::copy(std::begin(REL.command_items.items), std::end(REL.command_items.items), REL.RELITMLS);
    std::copy(std::begin(REL.command_items.split), std::end(REL.command_items.split), REL.RELSCSPL);
}
