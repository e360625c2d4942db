// Run-time hooks: interrupt polling (ATNJMP), the progress odometer (ODOMTR),
// run-time console output (XCPWRT), arithmetic errors in functions
// (FMATHERRQQ) and the checked math functions that report them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/workspace.h"

// Polls for an interrupt: after Ctrl-C the next call reports host message 6
// (severity 3), once per command.
void ATNJMP(Workspace& ws);
// Shows "caption i" on standard error, overwriting the line, at most ten times
// a second and only when standard error is a terminal; (" ", 1, -1) clears it.
void ODOMTR(std::string_view caption, std::int32_t length, std::int32_t i);
// Writes count bytes to standard error and returns count.
std::int32_t XCPWRT(std::int32_t handle, const char* buffer, std::int32_t count);
// Reports host message 7 for the function name (length characters) and the
// error kind (kind - 200: 1 domain, 2 singularity, 3 overflow, 5 loss of
// precision); code := 1 so that the computation goes on.
void FMATHERRQQ(std::string_view name, std::int32_t length, std::int32_t kind, std::int32_t& code);
// Library exit: nothing.
void WEP();

namespace quav {

// Installs the Ctrl-C handler: the first interrupt is reported at the next
// ATNJMP; a second one before the command ends stops the program.
void install_interrupt_handler();
// Forgets an interrupt of the previous command (before each command).
void runtime_begin_command();
// After a command: an interrupt that arrived during it and that no ATNJMP
// reported is reported now (host message 6), so that the command fails.
void runtime_end_command();
// True when an interrupt arrived during the current command.
bool interrupt_pending();
// Test hooks: raise the interrupt as Ctrl-C would, and count ATNJMP calls.
void simulate_interrupt();
std::int64_t atnjmp_calls();
void reset_atnjmp_calls();

// Progress goes to this stream instead of a terminal on standard error
// (tests); nullptr restores the default.
void set_progress_stream(std::ostream* out);
// True when progress is shown: a stream is set, or standard error is a
// terminal.
bool progress_shown();
// Shows "COMMAND: text" on the progress line (the command whose messages are
// being logged; text alone without one), overwriting what it showed before,
// at most ten times a second.
void show_progress(std::string_view text);
// Clears the progress line.
void clear_progress();
// Case i of a pass over n cases: "case 458,752 of 500,000" (n 0: unknown).
void show_case_progress(std::int64_t i, std::int64_t n);
// A read that has taken done bytes of total: "reading, 42% of the file".
void show_read_progress(std::int64_t done, std::int64_t total);
// A count with its thousands separated by commas: 458752 -> "458,752".
std::string grouped_count(std::int64_t n);

// Square root and logarithm that report a domain error (x < 0, or not a
// number; for the logarithm also x = 0, a singularity) through FMATHERRQQ and
// return 0.0 (square root) or the most negative real (logarithm).
double checked_sqrt(double x, std::string_view name = "SQRT");
double checked_log(double x, std::string_view name = "LOG");
double checked_log10(double x, std::string_view name = "LOG10");
// exp and pow that report an overflow (result not finite from finite
// arguments) and return the largest real with the sign of the result.
double checked_exp(double x, std::string_view name = "EXP");
double checked_pow(double x, double y, std::string_view name = "POW");

}  // namespace quav
