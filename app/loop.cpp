#include "app/loop.h"

#include <string>
#include <vector>

#include "app/hostcmds.h"
#include "host/activefile.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"

#include "app/procedures.h"

namespace quav {
namespace {

const ProcedureEntry* find_procedure(std::string_view name) {
    for (std::size_t i = 0; i < kProcedureCount; ++i)
        if (kProcedureTable[i].name == name) return &kProcedureTable[i];
    return nullptr;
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

CommandLoop::CommandLoop() { ensure_workspace(); }
CommandLoop::~CommandLoop() = default;

void CommandLoop::ensure_workspace() {
    std::uint64_t bytes = session_options().workspace_bytes;
    std::int64_t cells = static_cast<std::int64_t>(bytes / 4) & ~std::int64_t{1};
    if (ws_ && ws_->ncells() == (cells < 2 ? 2 : cells)) return;
    bool checked = ws_ ? ws_->checked() : false;
    ws_.reset();
    ws_ = std::make_unique<Workspace>(bytes);
    if (checked) ws_->set_checked(true);
}

void CommandLoop::run_text(std::string_view text) {
    for (const SourceCommand& cmd : split_commands(text)) run_command(cmd);
}

void CommandLoop::run_command(const SourceCommand& cmd) {
    listing_echo_command(cmd.lines);
    if (cmd.comment) return;
    ensure_workspace();  // SET WORKSPACE applies from the next command on

    std::string text = cmd.text();
    std::vector<Token> tokens;
    std::int32_t msg = 0;
    bool read = tokenize_command(text, tokens, msg);
    // Lines of the command text become lines of the command file.
    const std::int32_t first_line = cmd.lines.empty() ? 1 : cmd.lines.front().first;
    for (Token& t : tokens) t.line += first_line - 1;
    std::string name = read && !tokens.empty() ? tokens[0].text : first_word(text);
    set_message_command(name);

    const bool procedure = is_procedure_name(name);
    begin_command(*ws_);
    if (!read) {
        report(msg != 0 ? msg : 4, 3, 3, "(opened on line " + std::to_string(unclosed_string_line() + first_line - 1) + ")");
    } else if (!tokens.empty()) {
        set_current_command(tokens);
        dispatch(name);
    }
    ++commands_;
    const bool failed = end_command(*ws_, procedure);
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
