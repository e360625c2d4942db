// Host diagnostics: programming errors found by the host (double free, leaked
// block, access outside a block, unknown unit, a read past a file).  They are
// not user messages.  In a test build they abort the test (by throwing
// HostDiagnostic); in the program they are written to standard error as
// "quav: internal: ..." and the command goes on.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quav {

struct HostDiagnostic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class DiagMode {
    Throw,   // tests: a diagnostic is a failure
    Report,  // the program: write to stderr and go on
    Record,  // tests of the diagnostics themselves: keep them in the list
};

void set_diag_mode(DiagMode mode);
DiagMode diag_mode();

// Raises a host diagnostic according to the current mode.
void host_diag(const std::string& what);

// Diagnostics kept in Record mode (and counted in every mode) since the last clear.
const std::vector<std::string>& recorded_diags();
void clear_recorded_diags();

}  // namespace quav
