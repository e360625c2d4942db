// Numbered messages: ERROR and TERROR print one message in the listing (and on
// standard error when it is a terminal) and record it in the message log.
// Severity 1 note, 2 warning; 3, 4 and -4 (and any other value, taken as 3)
// set GLBERRFL.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

struct LoggedMessage {
    std::int32_t number;
    std::int32_t cls;
    std::int32_t severity;  // as passed
    std::string command;    // name of the command that raised it
    std::string detail;     // the host's own detail (name, row, path), or empty
    std::string where;      // raised during a parse: the token and its line, "FOO (line 3)"
};

// Reports a message with a detail appended after its text (the host's own
// messages: the offending name, a row number, a path).
void report(std::int32_t number, std::int32_t cls, std::int32_t severity, std::string_view detail = {});

const std::vector<LoggedMessage>& message_log();
void clear_message_log();

// The command whose messages are being logged (set by the command loop).
void set_message_command(std::string_view name);
const std::string& message_command();

// Where a message was raised.  While a command (begin_command to end_command)
// is parsed (from
// set_current_command until end_of_parse(), which the first case pass and
// the first read of matrix materials also call) every message carries, after
// its detail, the current token and the line of the command file it is on:
// "FOO (line 3)", or "(end of the command, line 4)" past the last token.  The
// host's own commands publish the token they look at the same way (GET and
// SAVE end the parse before they read or write).
void begin_parse();
void end_of_parse();
bool parse_open();

// At most this many messages of one number are printed in one command; the
// next one is replaced by message 11 (a note naming the number) and the rest
// are only logged.
constexpr int kRepeatedMessageLimit = 10;

// Whether a message of this number was reported in the current command (so
// that a warning meant once per command is given once).
bool reported_in_command(std::int32_t number);

// True when a message of severity 3 or more (absolute value; other values
// count as 3) was reported since the last reset_command_failure().
bool command_failed();
void reset_command_failure();

// The printed form of one message, before wrapping, e.g.
// ">Error 11325: text detail".
std::string message_line(std::int32_t number, std::int32_t severity, std::string_view detail);

}  // namespace quav

void ERROR(std::int32_t number, std::int32_t cls, std::int32_t severity);
void TERROR(std::int32_t number, std::int32_t cls, std::int32_t severity);

namespace quav {

// Splits a printed message into lines of at most width characters, breaking
// at blanks; continuation lines begin ">  ".
std::vector<std::string> wrap_message(std::string_view line, std::int32_t width);

// Where messages are copied besides the listing.  By default: standard error
// when it is a terminal (and the listing is not that same terminal).  A stream
// given here receives every message (tests); nullptr restores the default.
void set_message_echo(std::ostream* os);

}  // namespace quav
