// One command, start to end: what the host resets before each command and how
// it completes the command afterwards (commit or roll back).
//
// The session values (weight, split variables, file label, file fields,
// current dictionary) are put back at end_command, so that a procedure that
// changed them leaves no trace: the weight, the split variables and the file
// label from the active file's session state (which WEIGHT, SPLIT FILE and
// GET change on purpose), the file fields as they stood at begin_command.
#pragma once

#include <cstdint>
#include <string>

#include "host/workspace.h"

namespace quav {

// Session options that hold for every command of the run.
struct SessionOptions {
    bool check_only = false;            // --check: GLBSTOP for every procedure, nothing committed
    std::uint64_t workspace_bytes = 512ull << 20;  // --workspace, SET WORKSPACE (from the next command)
    std::string charts_dir;             // --charts ("" none; HIRCHART is set when given)
    std::string models_path;            // --models ("" none)
    std::int32_t threads = 0;           // --threads: threads of a CSV read or write (0: the processors)
};
void set_session_options(const SessionOptions& options);
const SessionOptions& session_options();
SessionOptions& mutable_session_options();

// A fresh session: every host module's session state (the shared data
// blocks, the active file, the work file, the message log, the listing's
// pages, the chart recorder's numbering, the stored models).  The session
// options are not touched.
void reset_session();

// Before a command: resets the per-command fields of the shared data blocks,
// sets GLBSTOP, clears the command's failure, empties the work file and the
// scratch file, frees and zeroes the workspace, and starts the per-command
// state of every module.
void begin_command(Workspace& ws);

// After a command: reports the blocks the procedure left reserved (a host
// diagnostic), decides whether the command failed, commits or rolls back
// what it made, puts back the session values and flushes the listing.
// Returns true when the command failed.  For the host's own commands
// (procedure = false) a check-only run keeps their dictionary changes (missing
// values, labels, formats), so that the procedures after them are checked
// against the dictionary the commands describe.
bool end_command(Workspace& ws, bool procedure = true);

// After a command that an exception stopped (the caller reported why): the
// command fails and everything it made is rolled back as by end_command; the
// model store is put back as it was at begin_command (a record may be half
// written), and the blocks the procedure left reserved are not reported (the
// stop left them; the next command frees them).
void end_stopped_command(Workspace& ws, bool procedure = true);

// Whether a command is between begin_command and end_command.
bool in_command();

}  // namespace quav
