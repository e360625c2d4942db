// One command started and ended in this process, the way the command loop
// does it, for the unit tests that drive a procedure's entry or parser
// directly.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"
#include "host/workspace.h"

namespace quavtest {

// Starts a command of the given text under the procedure's name: the host's
// start of a command, then (free_cells >= 0) all but that many workspace
// cells taken by the host, the tokens made current and the message log
// cleared.  False when the workspace cannot be narrowed or the text does not
// read as tokens.
inline bool begin_command_text(Workspace& ws, std::string_view text, std::string_view name,
                               std::int64_t free_cells = -1) {
    quav::begin_command(ws);
    if (free_cells >= 0) {
        std::int64_t first = 0;
        if (!ws.reserve(ws.ncells() - free_cells, first, true)) return false;
    }
    std::vector<quav::Token> tokens;
    std::int32_t msg = 0;
    if (!quav::tokenize_command(text, tokens, msg)) return false;
    quav::set_current_command(std::move(tokens));
    quav::set_message_command(name);
    quav::clear_message_log();
    return true;
}

// Ends the command: the work file closed, then the host's end of a command
// (a block left reserved is a host diagnostic).
inline void end_command_text(Workspace& ws) {
    WCLOS2();
    quav::end_command(ws);
}

// The numbers of the messages the command has reported so far.
inline std::vector<int> logged_messages() {
    std::vector<int> out;
    for (const auto& m : quav::message_log()) out.push_back(m.number);
    return out;
}

}  // namespace quavtest
