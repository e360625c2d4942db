#include "host/session.h"

#include <string>
#include <vector>

#include "host/charts.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/files.h"
#include "host/matrix.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/workfile.h"

namespace quav {
namespace {

SessionOptions g_options;
bool g_in_command = false;
bool g_stopped = false;  // the command being ended was stopped by an exception

// File fields that QUICK CLUSTER and ALSCAL set around writing a file.
struct FileFields {
    std::int32_t fil0000 = 0, fil0008 = 0, fil010c = 0;
};
FileFields g_file_fields;

// Every host module's resets, each module once: what it clears before each
// command and what it clears when a session begins (nullptr: nothing), in
// the order they run.  A new host module with state adds its line here.
struct ModuleResets {
    const char* module;
    void (*command)();
    void (*session)();
};
const ModuleResets kModuleResets[] = {
    {"blocks", &reset_blocks_for_command, &reset_blocks_for_session},
    {"messages", &reset_command_failure, &clear_message_log},
    {"activefile", nullptr, &reset_active_file},
    {"workfile", &workfile_begin_command, &workfile_reset_session},
    {"runtime", &runtime_begin_command, nullptr},
    {"tokenizer", &tokenizer_begin_command, nullptr},
    {"dictionary", &dictionary_begin_command, nullptr},
    {"cases", &cases_begin_command, nullptr},
    {"listing", &listing_begin_command, &listing_reset},
    {"charts", &charts_begin_command, &charts_reset_session},
    {"files", &files_begin_command, nullptr},
    {"matrix", &matrix_begin_command, nullptr},
    {"valuelabels", &valuelabels_begin_command, nullptr},
    {"regression", &regression_begin_command, &regression_reset_session},
    {"modelstore", &modelstore_begin_command, &modelstore_reset_session},
};

}  // namespace

void reset_session() {
    for (const ModuleResets& m : kModuleResets)
        if (m.session != nullptr) m.session();
}

void set_session_options(const SessionOptions& options) { g_options = options; }
const SessionOptions& session_options() { return g_options; }
SessionOptions& mutable_session_options() { return g_options; }

bool in_command() { return g_in_command; }

void begin_command(Workspace& ws) {
    g_in_command = true;
    end_of_parse();  // until the command's tokens are made current
    for (const ModuleResets& m : kModuleResets)
        if (m.command != nullptr) m.command();
    CMNGLB.GLBSTOP = g_options.check_only ? 1 : 0;
    ws.reset();
    g_file_fields = {CMNFIL.FIL0000, CMNFIL.FIL0008, CMNFIL.FIL010C};
}

bool end_command(Workspace& ws, bool procedure) {
    // The blocks the procedure left reserved are reported once the command
    // has been completed, so that a diagnostic that throws (tests) does not
    // skip the rollback.  Everything is freed at the start of the next
    // command.
    std::vector<Workspace::Block> leaked;
    if (!g_stopped) leaked = ws.procedure_blocks();

    runtime_end_command();
    const bool failed = g_stopped || command_failed() || CMNGLB.GLBERRFL != 0;
    const bool check_only = g_options.check_only && procedure;

    // The model store's last record and the stored-model line; after a stop,
    // what the command added to the store is dropped.
    if (g_stopped) modelstore_abandon_command();
    else modelstore_end_command();
    // Commit or roll back: new variables, their values, other dictionaries.
    dictionary_end_command(failed, check_only);
    regression_end_command(failed || check_only, ws);
    // Matrix output and output files: the working file is replaced and the
    // files renamed into place only now, and only for a command that did not
    // fail; a commit that fails (a rename) fails the command.
    matrix_end_command(failed, check_only);
    const bool commit_failed = files_end_command(failed, check_only);

    // The session values.
    CMNFIL.FIL0000 = g_file_fields.fil0000;
    CMNFIL.FIL0008 = g_file_fields.fil0008;
    CMNFIL.FIL010C = g_file_fields.fil010c;
    CMNDIC.DICCURID = 1;
    restore_session_blocks();

    listing_flush();
    g_in_command = false;

    if (!leaked.empty()) {
        std::string what = std::to_string(leaked.size()) + " workspace block(s) left reserved by the command:";
        for (const auto& b : leaked)
            what += " cells " + std::to_string(b.first_cell) + ".." + std::to_string(b.first_cell + b.ncells - 1);
        host_diag(what);
    }
    return failed || commit_failed;
}

void end_stopped_command(Workspace& ws, bool procedure) {
    struct Stopped {
        Stopped() { g_stopped = true; }
        ~Stopped() { g_stopped = false; }
    } stopped;
    end_command(ws, procedure);
}

}  // namespace quav
