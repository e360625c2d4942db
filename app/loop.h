// The command loop: runs the commands of command files one by one, each
// between the host's start and end of a command.
//
// A command that an exception stops (a failed allocation anywhere: message 9;
// any other failure: message 12 with its text) fails like any other: both are
// severe errors, everything the command made is rolled back and the run goes
// on with the next command.  Host diagnostics of test builds are not caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/cmdfile.h"
#include "host/workspace.h"

namespace quav {

struct ProcedureEntry;

class CommandLoop {
public:
    CommandLoop();
    ~CommandLoop();

    // Runs every command of a command file's text.
    void run_text(std::string_view text);
    // Runs one command (a comment is only echoed).
    void run_command(const SourceCommand& cmd);

    // Commands run so far and how many of them failed.
    int commands_run() const { return commands_; }
    int commands_failed() const { return failed_; }

    Workspace& workspace() { return *ws_; }

private:
    bool ensure_workspace();
    void dispatch(const std::string& name);

    std::unique_ptr<Workspace> ws_;
    int commands_ = 0;
    int failed_ = 0;
};

// The procedures the loop knows, and whether this build carries each.
bool is_procedure_name(std::string_view name);
bool procedure_available(std::string_view name);

// Tests: the procedures the loop dispatches to instead of the built table
// (nullptr restores it).
void set_procedure_table(const ProcedureEntry* table, std::size_t count);

}  // namespace quav
