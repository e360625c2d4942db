// Numbered messages: the printed form, its wrapping, the copy on standard
// error, the message log and the error flag.
#include "host/messages.h"

#include <unistd.h>

#include <iostream>
#include <map>

#include "host/blocks.h"
#include "host/catalogue.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/tokenizer.h"

namespace quav {
namespace {

std::vector<LoggedMessage> g_log;
std::string g_command;
bool g_failed = false;
std::ostream* g_echo = nullptr;
bool g_parse_open = false;
std::map<std::int32_t, int> g_repeats;  // messages printed in this command, by number

// How a token is shown in a message detail: a name as written, a string in
// quotes.
std::string shown_token(const Token& t) {
    if (is_string(t)) {
        std::string q = "'";
        for (char c : t.text) {
            q += c;
            if (c == '\'') q += '\'';
        }
        return q + "'";
    }
    return t.written.empty() ? t.text : t.written;
}

// Where the current token is, for a message with this detail: the token (when
// the detail does not name anything itself) and its line.
std::string position(std::string_view detail) {
    const std::vector<Token>& toks = current_command_tokens();
    std::string d;
    if (toks.empty()) return d;
    // Before the first read the current token is the command name.
    const std::int32_t pos = CMNSYM.SYMPOS < 1 ? 1 : CMNSYM.SYMPOS;
    if (pos >= 1 && pos <= static_cast<std::int32_t>(toks.size())) {
        const Token& t = toks[static_cast<std::size_t>(pos - 1)];
        if (detail.empty()) d = shown_token(t) + " ";
        return d + "(line " + std::to_string(t.line) + ")";
    }
    return "(end of the command, line " + std::to_string(toks.back().line) + ")";
}

// Notes (1) and warnings (2) leave the error flag alone; every other value
// is an error, 4 and -4 a severe one.
const char* severity_label(std::int32_t severity) {
    switch (severity) {
        case 1: return "Note";
        case 2: return "Warning";
        case 4:
        case -4: return "Severe error";
        default: return "Error";
    }
}

bool is_error(std::int32_t severity) { return severity != 1 && severity != 2; }

// Standard error gets a copy when it is a terminal, unless the listing
// itself already goes to a terminal on standard output.
std::ostream* echo_stream() {
    if (g_echo) return g_echo;
    if (!::isatty(2)) return nullptr;
    if (&listing_output() == &std::cout && ::isatty(1)) return nullptr;
    return &std::cerr;
}

void print_message(std::int32_t number, std::int32_t severity, std::string_view detail);

}  // namespace

std::string message_line(std::int32_t number, std::int32_t severity, std::string_view detail) {
    const char* t = message_text(number);
    std::string line = ">";
    line += severity_label(severity);
    line += ' ';
    line += std::to_string(number);
    line += ": ";
    line += t ? t : "(no text for this message)";
    if (!detail.empty()) {
        line += ' ';
        line += detail;
    }
    return line;
}

std::vector<std::string> wrap_message(std::string_view line, std::int32_t width) {
    constexpr std::string_view kCont = ">  ";
    if (width < 20) width = 20;
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::string> lines;
    std::string seg(line);
    // The first break may not fall inside ">Error 11325:".
    std::size_t min_break = seg.find(": ");
    min_break = min_break == std::string::npos ? kCont.size() : min_break + 1;
    while (seg.size() > w) {
        std::size_t b = seg.rfind(' ', w);
        std::size_t cut, next;
        if (b == std::string::npos || b <= min_break) {
            cut = w;
            next = w;
        } else {
            cut = b;
            next = b + 1;
        }
        while (cut > 0 && seg[cut - 1] == ' ') --cut;
        lines.push_back(seg.substr(0, cut));
        while (next < seg.size() && seg[next] == ' ') ++next;
        seg = std::string(kCont) + seg.substr(next);
        min_break = kCont.size();
        if (seg.size() == kCont.size()) {
            seg.clear();
            break;
        }
    }
    if (!seg.empty() || lines.empty()) lines.push_back(seg);
    return lines;
}

void set_message_echo(std::ostream* os) { g_echo = os; }

void begin_parse() { g_parse_open = true; }
void end_of_parse() { g_parse_open = false; }
bool parse_open() { return g_parse_open; }

void report(std::int32_t number, std::int32_t cls, std::int32_t severity, std::string_view detail) {
    const std::string where = g_parse_open && in_command() ? position(detail) : std::string();
    std::string full(detail);
    if (!where.empty()) full += (full.empty() ? "" : " ") + where;
    g_log.push_back({number, cls, severity, g_command, std::string(detail), where});
    if (is_error(severity)) {
        CMNGLB.GLBERRFL = 1;
        g_failed = true;
    }
    // A flood of one message (a list of unknown words) is cut short.
    const int shown = ++g_repeats[number];
    if (shown > kRepeatedMessageLimit + 1) return;
    if (shown == kRepeatedMessageLimit + 1) {
        g_log.push_back({11, cls, 1, g_command, std::to_string(number), {}});
        print_message(11, 1, std::to_string(number));
        return;
    }
    print_message(number, severity, full);
}

namespace {

// The message in the listing and, when there is one, on the echo stream.
void print_message(std::int32_t number, std::int32_t severity, std::string_view detail) {
    std::vector<std::string> lines = wrap_message(message_line(number, severity, detail), CMNGLB.GLBPGWID);
    for (const auto& l : lines) listing_write_line(l);
    if (std::ostream* e = echo_stream()) {
        for (const auto& l : lines) *e << l << '\n';
        e->flush();
    }
}

}  // namespace

const std::vector<LoggedMessage>& message_log() { return g_log; }
void clear_message_log() { g_log.clear(); }
void set_message_command(std::string_view name) {
    g_command = std::string(name);
    g_repeats.clear();
}
const std::string& message_command() { return g_command; }
bool reported_in_command(std::int32_t number) {
    const auto it = g_repeats.find(number);
    return it != g_repeats.end() && it->second > 0;
}
bool command_failed() { return g_failed; }
void reset_command_failure() { g_failed = false; }

}  // namespace quav

void ERROR(std::int32_t number, std::int32_t cls, std::int32_t severity) { quav::report(number, cls, severity); }
void TERROR(std::int32_t number, std::int32_t cls, std::int32_t severity) { quav::report(number, cls, severity); }
