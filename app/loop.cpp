#include "app/loop.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/hostcmds.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"

#include "app/procedures.h"

namespace quav {
namespace {

// The procedures dispatched to: the built table unless a test gave another.
const ProcedureEntry* g_table = nullptr;
std::size_t g_table_count = 0;

const ProcedureEntry* find_procedure(std::string_view name) {
    const ProcedureEntry* table = g_table != nullptr ? g_table : kProcedureTable;
    const std::size_t n = g_table != nullptr ? g_table_count : kProcedureCount;
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].name == name) return &table[i];
    return nullptr;
}

// The messages of a command stopped by an exception.
constexpr std::int32_t kOutOfMemory = 9;
constexpr std::int32_t kStoppedByFailure = 12;

// Reports why a command was stopped: a severe error about the command as a
// whole, not about a token.  The error flag is set first, so that the command
// fails even when the report cannot be made.
void report_stop(std::int32_t number, const std::string& detail) {
    CMNGLB.GLBERRFL = 1;
    end_of_parse();
    report(number, 3, 4, detail);
}

// The first word of a command, upper-cased (for a command whose tokens could
// not be read).
std::string first_word(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::string w;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '.') {
        char c = text[i++];
        w += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return w;
}

}  // namespace

bool is_procedure_name(std::string_view name) { return find_procedure(name) != nullptr; }

bool procedure_available(std::string_view name) {
    const ProcedureEntry* p = find_procedure(name);
    return p != nullptr && p->entry != nullptr;
}

void set_procedure_table(const ProcedureEntry* table, std::size_t count) {
    g_table = table;
    g_table_count = table != nullptr ? count : 0;
}

CommandLoop::CommandLoop() { ensure_workspace(); }
CommandLoop::~CommandLoop() = default;

// Gives the loop a workspace of the session's size (SET WORKSPACE applies
// from the next command on).  False when that size cannot be had: the loop
// keeps the workspace it has and the session's size goes back to it.  With
// no workspace yet, the failure is the exception.
bool CommandLoop::ensure_workspace() {
    const std::uint64_t bytes = session_options().workspace_bytes;
    const std::int64_t cells = static_cast<std::int64_t>(bytes / 4) & ~std::int64_t{1};
    if (ws_ && ws_->ncells() == (cells < 2 ? 2 : cells)) return true;
    std::unique_ptr<Workspace> fresh;
    try {
        fresh = std::make_unique<Workspace>(bytes);
    } catch (const std::bad_alloc&) {
        if (!ws_) throw;
        mutable_session_options().workspace_bytes = static_cast<std::uint64_t>(ws_->ncells()) * 4;
        return false;
    }
    if (ws_ && ws_->checked()) fresh->set_checked(true);
    ws_ = std::move(fresh);
    return true;
}

void CommandLoop::run_text(std::string_view text) {
    for (const SourceCommand& cmd : split_commands(text)) run_command(cmd);
}

namespace {

// Inside a catch block: the message of the exception that stopped a command
// (a host diagnostic goes on up, a test's fault), with its text in detail.
std::int32_t stopping_message(std::string& detail) {
    try {
        throw;
    } catch (const HostDiagnostic&) {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::exception& e) {
        detail = e.what();
        return kStoppedByFailure;
    }
}

}  // namespace

void CommandLoop::run_command(const SourceCommand& cmd) {
    listing_echo_command(cmd.lines);
    if (cmd.comment) return;

    bool procedure = false;
    bool started = false;
    std::int32_t stop = 0;  // the message of a command stopped by an exception
    std::string detail;
    std::string name;
    try {
        // SET WORKSPACE applies from the next command on.
        const std::uint64_t wanted = session_options().workspace_bytes;
        if (!ensure_workspace()) {
            stop = kOutOfMemory;
            detail = "(a workspace of " + std::to_string(wanted >> 10) + "K)";
        }
        std::string text = cmd.text();
        std::vector<Token> tokens;
        std::int32_t msg = 0;
        const bool read = tokenize_command(text, tokens, msg);
        // Lines of the command text become lines of the command file.
        const std::int32_t first_line = cmd.lines.empty() ? 1 : cmd.lines.front().first;
        for (Token& t : tokens) t.line += first_line - 1;
        name = read && !tokens.empty() ? tokens[0].text : first_word(text);
        set_message_command(name);

        procedure = is_procedure_name(name);
        begin_command(*ws_);
        started = true;
        if (stop != 0) {
            // Not run: it would not have the workspace it was given.
        } else if (!read) {
            report(msg != 0 ? msg : 4, 3, 3,
                   "(opened on line " + std::to_string(unclosed_string_line() + first_line - 1) + ")");
        } else if (!tokens.empty()) {
            set_current_command(tokens);
            dispatch(name);
        }
    } catch (...) {
        stop = stopping_message(detail);
    }
    ++commands_;

    bool failed = true;
    if (stop == 0) {
        try {
            failed = end_command(*ws_, procedure);
        } catch (...) {
            stop = stopping_message(detail);
        }
    }
    if (stop != 0) {
        // The unwinding freed what the command held on the heap; the host
        // rolls back the rest, as for any failed command.
        if (!started) begin_command(*ws_);
        report_stop(stop, detail);
        end_stopped_command(*ws_, procedure);
        failed = true;
    }
    if (failed) ++failed_;
    // A GET that failed (or could not be read) leaves the reason message 3
    // gives when no active file is open.
    if (name == "GET") note_get_command(failed);
}

void CommandLoop::dispatch(const std::string& name) {
    if (is_host_command(name)) {
        run_host_command(name, current_command_tokens(), *ws_);
        return;
    }
    const ProcedureEntry* p = find_procedure(name);
    if (p == nullptr) {
        report(1, 3, 3, name);
        return;
    }
    if (!have_active_file()) {
        report(3, 2, 3, no_active_file_detail());
        return;
    }
    if (p->entry == nullptr) {
        report(8, 1, 3, name);
        return;
    }
    p->entry(*ws_);
}

}  // namespace quav
