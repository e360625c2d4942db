// The RELIABILITY data block, its reset and the item order of the command.
#include "reliability/data.h"

#include <algorithm>
#include <cstring>

ReliabilityData REL;
char RELSCNAM[REL_MAXSCAL + 2][8];
double RELFACVL[9];
RelCommandItems REL_COMMAND_ITEMS;

namespace rel {

void reset_data_block() {
    REL = ReliabilityData{};
    for (auto& name : RELSCNAM) std::memset(name, ' ', 8);
    for (double& v : RELFACVL) v = 0.0;
}

}  // namespace rel

void rel_save_command_items() {
    std::copy(std::begin(REL.RELITMLS), std::end(REL.RELITMLS), REL_COMMAND_ITEMS.items);
    std::copy(std::begin(REL.RELSCSPL), std::end(REL.RELSCSPL), REL_COMMAND_ITEMS.split);
}

void rel_restore_command_items() {
    std::copy(std::begin(REL_COMMAND_ITEMS.items), std::end(REL_COMMAND_ITEMS.items), REL.RELITMLS);
    std::copy(std::begin(REL_COMMAND_ITEMS.split), std::end(REL_COMMAND_ITEMS.split), REL.RELSCSPL);
}
