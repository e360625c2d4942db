// Placeholder until the listing lands: messages are logged and the error flag set.
#include "host/messages.h"

#include "host/blocks.h"
#include "host/catalogue.h"

namespace quav {
namespace {
std::vector<LoggedMessage> g_log;
std::string g_command;
bool g_failed = false;
}  // namespace

void report(std::int32_t number, std::int32_t cls, std::int32_t severity, std::string_view detail) {
    g_log.push_back({number, cls, severity, g_command, std::string(detail)});
    std::int32_t s = severity < 0 ? -severity : severity;
    if (s != 1 && s != 2) {
        CMNGLB.GLBERRFL = 1;
        g_failed = true;
    }
}
const std::vector<LoggedMessage>& message_log() { return g_log; }
void clear_message_log() { g_log.clear(); }
void set_message_command(std::string_view name) { g_command = std::string(name); }
bool command_failed() { return g_failed; }
void reset_command_failure() { g_failed = false; }
std::string message_line(std::int32_t number, std::int32_t, std::string_view detail) {
    const char* t = message_text(number);
    return ">Error " + std::to_string(number) + ": " + (t ? t : "(no text for this message)") + " " +
           std::string(detail);
}
}  // namespace quav

void ERROR(std::int32_t number, std::int32_t cls, std::int32_t severity) { quav::report(number, cls, severity); }
void TERROR(std::int32_t number, std::int32_t cls, std::int32_t severity) { quav::report(number, cls, severity); }
