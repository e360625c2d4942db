/*
 * Turns Ctrl-C into a message at a point where reporting is possible, keeps one overwritten
 * progress line, and wraps math functions so that a failure is reported and the computation goes
 * on with a finite value. The signal handler just counts presses; ATNJMP reports them when polled,
 * and runtime_end_command() catches what no poll saw, with g_reported keeping the two from
 * reporting twice. runtime_begin_command() must run before each command, or a leftover count would
 * make the next single press end the program. Math failures pass through math_error() to
 * FMATHERRQQ, which issues message 7.
 */
#include "host/runtime.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>

#include "host/messages.h"

namespace quav {
namespace {

volatile std::sig_atomic_t g_interrupts = 0;  // Ctrl-C presses in this command
bool g_reported = false;                       // message 6 given in this command
std::int64_t g_atnjmp_calls = 0;

std::ostream* g_progress = nullptr;
std::chrono::steady_clock::time_point g_last_progress{};
std::size_t g_progress_width = 0;  // characters shown on the progress line

extern "C" void on_interrupt(int) {
    if (g_interrupts >= 1) {
        // The second press ends the process from inside the handler, so it uses write and _exit,
        // which are async-signal-safe; stdio and normal exit are not. Status 130 is the shell
        // convention 128 + SIGINT (2).
        static const char msg[] = "\nquav: interrupted\n";
        ssize_t r = write(STDERR_FILENO, msg, sizeof msg - 1);
        (void)r;
        _exit(130);
    }
    g_interrupts = g_interrupts + 1;
}

const char* kind_text(std::int32_t kind) {
    switch (kind) {
        case 1: return "domain error";
        case 2: return "singularity";
        case 3: return "overflow";
        case 4: return "underflow";
        case 5: return "loss of precision";
        case 6: return "partial loss of precision";
        default: return "error";
    }
}

void math_error(std::string_view name, std::int32_t kind) {
    std::int32_t code = 0;
    // FMATHERRQQ takes the kind offset by 200 and subtracts it again: 3 goes in as 203 and comes
    // out as "overflow". The returned code is not needed here, since the callers choose their own
    // substitute result.
    FMATHERRQQ(name, static_cast<std::int32_t>(name.size()), 200 + kind, code);
}

void progress_write(const std::string& text) {
    if (g_progress != nullptr) {
        *g_progress << text << std::flush;
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // Lets restartable system calls resume after the first Ctrl-C instead of failing with EINTR,
    // so reads and writes in progress need not handle it.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void runtime_begin_command() {
    g_interrupts = 0;
    g_reported = false;
}

void runtime_end_command() {
    if (g_interrupts > 0 && !g_reported) {
        g_reported = true;
        report(6, 1, 3);
    }
}

bool interrupt_pending() { return g_interrupts > 0; }

void simulate_interrupt() { g_interrupts = g_interrupts + 1; }

std::int64_t atnjmp_calls() { return g_atnjmp_calls; }
void reset_atnjmp_calls() { g_atnjmp_calls = 0; }

void set_progress_stream(std::ostream* out) {
    g_progress = out;
    g_last_progress = {};
    g_progress_width = 0;
}

bool progress_shown() { return g_progress != nullptr || isatty(STDERR_FILENO) != 0; }

void show_progress(std::string_view text) {
    if (!progress_shown()) return;
    auto now = std::chrono::steady_clock::now();
    // The ten-per-second limit applies while something is on the line; a width of 0, as after
    // clear_progress(), lets the next text through at once.
    if (g_progress_width > 0 && now - g_last_progress < std::chrono::milliseconds(100)) return;
    g_last_progress = now;
    // The command it belongs to comes first: progress on a terminal is read
    // apart from the listing.
    const std::string& command = message_command();
    std::string shown = command.empty() ? std::string(text) : command + ": " + std::string(text);
    std::string line = "\r" + shown;
    // A carriage return does not erase, so a shorter text is padded over the old one: 6 characters
    // after 10 get 4 blanks.
    if (shown.size() < g_progress_width) line += std::string(g_progress_width - shown.size(), ' ');
    g_progress_width = shown.size();
    progress_write(line);
}

void clear_progress() {
    if (!progress_shown()) return;
    if (g_progress_width > 0) progress_write("\r" + std::string(g_progress_width, ' ') + "\r");
    g_progress_width = 0;
    g_last_progress = {};
}

std::string grouped_count(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    const std::size_t lead = digits.size() % 3;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // lead is the length of the short first group. For 1234567 it is 1, so commas precede
        // digits 1 and 4 (1,234,567); for 458752 it is 0, and k > 0 prevents a leading comma.
        if (k > 0 && k >= lead && (k - lead) % 3 == 0) out += ',';
        out += digits[k];
    }
    return n < 0 ? "-" + out : out;
}

void show_case_progress(std::int64_t i, std::int64_t n) {
    if (!progress_shown()) return;
    std::string text = "case " + grouped_count(i);
    if (n > 0) text += " of " + grouped_count(n);
    show_progress(text);
}

void show_read_progress(std::int64_t done, std::int64_t total) {
    if (!progress_shown()) return;
    std::int64_t share = total > 0 ? done * 100 / total : 0;
    share = share < 0 ? 0 : (share > 100 ? 100 : share);
    show_progress("reading, " + std::to_string(share) + "% of the file");
}

double checked_sqrt(double x, std::string_view name) {
    // Written as a negation so that NaN, which fails every ordered comparison, takes the error
    // branch too.
    if (!(x >= 0.0)) {
        math_error(name, 1);
        return 0.0;
    }
    return std::sqrt(x);
}

double checked_log(double x, std::string_view name) {
    if (x == 0.0) {
        math_error(name, 2);
        return -1.7976931348623157e308;
    }
    if (!(x > 0.0)) {
        math_error(name, 1);
        return -1.7976931348623157e308;
    }
    return std::log(x);
}

double checked_log10(double x, std::string_view name) {
    double l = checked_log(x, name);
    // The error value of checked_log() is passed on undivided, so both logarithms return the same
    // most negative real after a failure.
    return l == -1.7976931348623157e308 ? l : l / std::log(10.0);
}

double checked_exp(double x, std::string_view name) {
    double r = std::exp(x);
    // An infinite x gives its exact limit and is not an error; only a finite x, such as 1000,
    // counts as overflow. Underflow to 0 is returned unreported.
    if (std::isinf(r) && std::isfinite(x)) {
        math_error(name, 3);
        return 1.7976931348623157e308;
    }
    return r;
}

double checked_pow(double x, double y, std::string_view name) {
    double r = std::pow(x, y);
    if (std::isfinite(x) && std::isfinite(y)) {
        if (std::isnan(r)) {
            math_error(name, 1);
            return 0.0;
        }
        if (std::isinf(r)) {
            // An infinite result from base 0, as in pow(0, -1), is a singularity; from another
            // base, as in pow(10, 400), it is an overflow.
            math_error(name, x == 0.0 ? 2 : 3);
            return r > 0 ? 1.7976931348623157e308 : -1.7976931348623157e308;
        }
    }
    return r;
}

}  // namespace quav

void ATNJMP(Workspace& /*ws*/) {
    ++quav::g_atnjmp_calls;
    if (quav::g_interrupts > 0 && !quav::g_reported) {
        quav::g_reported = true;
        quav::report(6, 1, 3);
    }
}

void ODOMTR(std::string_view caption, std::int32_t length, std::int32_t i) {
    using namespace quav;
    if (!progress_shown()) return;
    if (length < 0) length = 0;
    if (static_cast<std::size_t>(length) < caption.size()) caption = caption.substr(0, length);
    // The length cut comes first, so a length of 0 or less with i = -1 also clears the line,
    // whatever the caption holds.
    if (i == -1 && (caption.empty() || caption == " ")) {
        clear_progress();
        return;
    }
    show_progress(std::string(caption) + " " + std::to_string(i));
}

std::int32_t XCPWRT(std::int32_t /*handle*/, const char* buffer, std::int32_t count) {
    // A null buffer with a positive count writes nothing yet returns count; a negative count
    // returns 0.
    if (count <= 0 || buffer == nullptr) return count < 0 ? 0 : count;
    std::fwrite(buffer, 1, static_cast<std::size_t>(count), stderr);
    std::fflush(stderr);
    return count;
}

void FMATHERRQQ(std::string_view name, std::int32_t length, std::int32_t kind, std::int32_t& code) {
    if (length >= 0 && static_cast<std::size_t>(length) < name.size()) name = name.substr(0, length);
    std::string detail = std::string(name) + " (" + quav::kind_text(kind - 200) + ")";
    quav::report(7, 1, 3, detail);
    code = 1;
}

void WEP() {}
