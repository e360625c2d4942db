// Shared pieces of the ALSCAL parser: token tests and the handlers of the
// data-source subcommands (sources.cpp, MATRIX in matrix_in.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/workspace.h"

namespace alsparse {

// Parser state shared by the frame and the MATRIX and VARIABLES handlers.
struct ParseState {
    bool in_given = false;
    bool out_given = false;
    bool list_error = false;
};

std::string_view token();
void next(Workspace& ws, std::int32_t cursor);
void next_skip_eq(Workspace& ws, std::int32_t cursor);
void skip_subcommand(Workspace& ws, std::int32_t cursor);
// Entry number of the current name token in a table (three-letter rule).
std::int32_t lookup(const char* table, std::int32_t n);
// True, with out, when the current token is a whole number; one beyond the
// 32-bit range is given as the end of that range (out of range for every
// keyword), not refused as if it were no whole number.
bool whole(std::int32_t& out);
// The largest iteration, tie-store and row count the command takes.
constexpr std::int32_t kLargestCount = 2000000000;

// Handlers, entered on the subcommand keyword, leaving on the slash or end.
void ALSVARKW(Workspace& ws, std::int32_t cursor);
void ALSFILE(Workspace& ws, std::int32_t cursor);
void ALSINPUT(Workspace& ws, std::int32_t cursor);
void ALSOUTFL(Workspace& ws, std::int32_t cursor);
void ALSMATRX(Workspace& ws, std::int32_t cursor, ParseState& st);
// After the subcommands.
void ALSMXACT(Workspace& ws);
void ALSVARLS(Workspace& ws, std::int32_t cursor, ParseState& st);

}  // namespace alsparse
