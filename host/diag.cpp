/*
 * Keeps one process-wide mode and one list of diagnostics; host_diag appends its text to the list
 * before it looks at the mode, so a thrown or printed diagnostic is also found there until the
 * list is cleared.
 */
#include "host/diag.h"

#include <cstdio>

namespace quav {
namespace {
DiagMode g_mode = DiagMode::Report;
std::vector<std::string> g_diags;
}  // namespace

void set_diag_mode(DiagMode mode) { g_mode = mode; }
DiagMode diag_mode() { return g_mode; }

void host_diag(const std::string& what) {
    g_diags.push_back(what);
    switch (g_mode) {
        case DiagMode::Throw:
            throw HostDiagnostic("quav: internal: " + what);
        case DiagMode::Report:
            std::fprintf(stderr, "quav: internal: %s\n", what.c_str());
            break;
        case DiagMode::Record:
            break;
    }
}

const std::vector<std::string>& recorded_diags() { return g_diags; }
void clear_recorded_diags() { g_diags.clear(); }

}  // namespace quav
