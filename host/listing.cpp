/*
 * Writes the listing line by line and keeps the number of lines left on the page in the shared
 * GLBLNLFT. Text from the DSPLST, PRT and PUT routines ends in listing_write_line, which breaks a
 * full page and prints a waiting split heading before the line. The page length can change between
 * calls, so page tests are preceded by sync. The PSB routines only build a line in the caller's
 * buffer, starting with PSBSET; it reaches the listing when passed on, as MEMPSB does through
 * DSPLST.
 */
#include "host/listing.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/encode.h"

namespace quav {
namespace {

// At this page length break_page writes an empty line instead of a form feed.
constexpr std::int32_t kPagingOff = 999999;
// PSBSET blanks this many characters, so a caller's line buffer must be at least this long.
constexpr std::int32_t kPsbLine = 255;

// Not owned: the stream must outlive its use here. Null selects std::cout.
std::ostream* g_out = nullptr;
bool g_seen_init = false;
// The page length that GLBLNLFT was last reckoned against.
std::int32_t g_seen_pglen = 0;
// The heading that waits for the next line; empty when there is none.
std::string g_armed;
std::function<std::string()> g_provider;
std::int64_t g_lines = 0;
std::int64_t g_breaks = 0;

std::ostream& out() { return g_out ? *g_out : std::cout; }

// Keeps GLBLNLFT consistent when the page length was changed (SET LENGTH,
// a session reset): the lines already on the page stay counted.
void sync() {
    auto& g = CMNGLB;
    if (!g_seen_init) {
        g_seen_init = true;
        g_seen_pglen = g.GLBPGLEN;
        if (g.GLBLNLFT > g.GLBPGLEN) g.GLBLNLFT = g.GLBPGLEN;
        return;
    }
    if (g.GLBPGLEN != g_seen_pglen) {
        // With length 60 and 50 lines left, 10 are used: a new length of 40 leaves 30, and one of
        // 5 leaves 0, so the next line opens a new page.
        std::int64_t used = static_cast<std::int64_t>(g_seen_pglen) - g.GLBLNLFT;
        if (used < 0) used = 0;
        std::int64_t left = g.GLBPGLEN - used;
        g.GLBLNLFT = static_cast<std::int32_t>(left < 0 ? 0 : left);
        g_seen_pglen = g.GLBPGLEN;
    }
}

// On an untouched page both numbers are equal. Callers use this to avoid breaking an empty page.
bool has_content() { return CMNGLB.GLBLNLFT < CMNGLB.GLBPGLEN; }

std::string_view trim_right(std::string_view t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    return t;
}

std::string_view text_of(const char* text, std::int32_t length) {
    if (text == nullptr || length <= 0) return {};
    return std::string_view(text, static_cast<std::size_t>(length));
}

// Writes one physical line without any page logic.
void emit(std::string_view text) {
    std::string_view t = trim_right(text);
    std::ostream& os = out();
    // NULs inside the text become blanks, which keeps the columns in place; the copy is made only
    // when there are any.
    if (t.find('\0') == std::string_view::npos) {
        os.write(t.data(), static_cast<std::streamsize>(t.size()));
    } else {
        std::string s(t);
        for (char& c : s)
            if (c == '\0') c = ' ';
        os.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    os.put('\n');
}

// Page breaks go through emit directly, so a form feed uses up no line of the page and is not in
// g_lines.
void emit_counted(std::string_view text) {
    emit(text);
    --CMNGLB.GLBLNLFT;
    ++g_lines;
}

void arm_from_provider() {
    if (!g_provider) return;
    std::string h = g_provider();
    // A blank answer leaves a heading that is already waiting in place.
    if (!trim_right(h).empty()) g_armed = std::string(trim_right(h));
}

// Begins a new page unconditionally.
void break_page() {
    if (CMNGLB.GLBPGLEN == kPagingOff)
        emit("");
    else
        emit("\f");
    ++g_breaks;
    CMNGLB.GLBLNLFT = CMNGLB.GLBPGLEN;
    // The heading is only armed here and printed with the next line, so a page that gets no line
    // gets no heading either.
    arm_from_provider();
}

void print_armed_heading() {
    std::string h = std::move(g_armed);
    g_armed.clear();
    std::string_view shown = h;
    std::int32_t width = CMNGLB.GLBPGWID;
    if (width > 0 && shown.size() > static_cast<std::size_t>(width)) shown = shown.substr(0, static_cast<std::size_t>(width));
    emit_counted(shown);
    emit_counted("");
    // Remembers the heading without the cut to the page width, since arm_split_heading compares
    // against the full text.
    set_text(CMNSPH.SPHTEXT, h);
}

void blank_lines(std::int32_t n) {
    // Each blank goes through listing_write_line, so it can itself open a new page and bring out
    // the heading.
    for (std::int32_t k = 0; k < n; ++k) listing_write_line({});
}

// Spacing s: s - 1 blank lines, then the text; spacing 0 or less is 1.
void spaced_line(std::int32_t spacing, std::string_view text) {
    if (spacing < 1) spacing = 1;
    blank_lines(spacing - 1);
    listing_write_line(text);
}

void check_unit(const char* who, std::int32_t unit) {
    // Only reports the mismatch; the caller still writes its line to the listing.
    if (unit != CMNGLB.GLBLSTUN) host_diag(std::string(who) + ": unit " + std::to_string(unit) + " is not the listing");
}

}  // namespace

void listing_set_output(std::ostream* os) { g_out = os; }
std::ostream& listing_output() { return out(); }
void listing_flush() { out().flush(); }

void listing_reset() {
    g_armed.clear();
    g_seen_init = true;
    // Takes the page length as it is now, so a new GLBPGLEN should be set before the reset. The
    // output stream and the heading provider are kept.
    g_seen_pglen = CMNGLB.GLBPGLEN;
    CMNGLB.GLBLNLFT = CMNGLB.GLBPGLEN;
    g_lines = 0;
    g_breaks = 0;
}

void listing_begin_command() {
    sync();
    g_armed.clear();
    // Forgets the last printed heading, so the new command prints its first one even when the text
    // is the same.
    blank(CMNSPH.SPHTEXT);
}

void listing_write_line(std::string_view text) {
    sync();
    // A full page: go on on a new one.
    if (CMNGLB.GLBLNLFT <= 0) break_page();
    // Tested after the page break above, because that break may have armed a heading through the
    // provider.
    if (!g_armed.empty()) {
        // The heading, its blank line and the line itself stay together.
        if (CMNGLB.GLBLNLFT < 3 && has_content() && CMNGLB.GLBPGLEN >= 3) break_page();
        if (!g_armed.empty()) print_armed_heading();
    }
    emit_counted(text);
}

void listing_new_page() {
    sync();
    if (has_content()) break_page();
}

bool listing_page_has_content() {
    sync();
    return has_content();
}

void arm_split_heading(std::string text) {
    std::string_view t = trim_right(text);
    // Cut to what SPHTEXT can hold, or a longer heading would never equal the remembered one. The
    // cut can leave blanks at the end, hence the second trim.
    if (t.size() > sizeof CMNSPH.SPHTEXT) t = trim_right(t.substr(0, sizeof CMNSPH.SPHTEXT));
    if (t.empty()) return;
    if (t == trimmed(CMNSPH.SPHTEXT)) {
        // The heading in hand was the last one printed.
        g_armed.clear();
        return;
    }
    g_armed = std::string(t);
}

void set_split_heading_provider(std::function<std::string()> provider) { g_provider = std::move(provider); }
const std::string& armed_split_heading() { return g_armed; }

void listing_echo_command(const std::vector<std::pair<int, std::string>>& numbered_lines) {
    for (const auto& [number, text] : numbered_lines) {
        // Room for the longest 32-bit number, the two blanks and the ending NUL.
        char num[16];
        std::snprintf(num, sizeof num, "%5d  ", number);
        listing_write_line(std::string(num) + text);
    }
}

std::int64_t listing_lines_written() { return g_lines; }
std::int64_t listing_page_breaks() { return g_breaks; }

}  // namespace quav

using quav::listing_write_line;

void DPHEAD() {
    quav::sync();
    // An untouched page is not broken, but the provider is asked either way, so the next line
    // carries the current heading.
    if (quav::has_content())
        quav::break_page();
    else
        quav::arm_from_provider();
}

void DSPLST(std::int32_t, std::int32_t spacing, const char* text, std::int32_t length) {
    quav::spaced_line(spacing, quav::text_of(text, length));
}
void DSPLST(std::int32_t, std::int32_t spacing, std::string_view text) { quav::spaced_line(spacing, text); }

void DSPLCK(std::int32_t, std::int32_t n) {
    quav::sync();
    // A negative n forces a new page here, whereas in LINECT it is 0 that does so.
    if (n < 0 || n > CMNGLB.GLBLNLFT) quav::listing_new_page();
}

std::int32_t DSPLRM(std::int32_t) {
    quav::sync();
    return CMNGLB.GLBLNLFT;
}

void LINECT(std::int32_t n) {
    quav::sync();
    if (n == 0 || n > CMNGLB.GLBLNLFT) quav::listing_new_page();
}

void LINECK(std::int32_t n) {
    // Keeps 0 away from LINECT, where it would force a new page.
    if (n > 0) LINECT(n);
}

void PRTSTR(const char* line, std::int32_t length) { listing_write_line(quav::text_of(line, length)); }
void PRTBLK(std::int32_t n) { quav::blank_lines(n); }

void PRTLCC(std::int32_t unit, std::int32_t spacing, const char* text, std::int32_t length) {
    quav::check_unit("PRTLCC", unit);
    quav::spaced_line(spacing, quav::text_of(text, length));
}
void PRTLNC(std::int32_t unit, std::int32_t spacing, const char* text, std::int32_t length) {
    quav::check_unit("PRTLNC", unit);
    quav::spaced_line(spacing, quav::text_of(text, length));
}

void PUTSTR(const char* text, std::int32_t n) { listing_write_line(quav::text_of(text, n)); }
void PUTSKP(std::int32_t n) { quav::blank_lines(n); }

void PUT2SI(const char* t1, std::int32_t l1, std::int64_t i1, const char* t2, std::int32_t l2) {
    // The parts are joined first because each call of listing_write_line ends a line.
    std::string s(quav::text_of(t1, l1));
    s += std::to_string(i1);
    s += quav::text_of(t2, l2);
    listing_write_line(s);
}
void PUT2SI(const char* t1, std::int32_t l1, std::int64_t i1, const char* t2, std::int32_t l2, std::int64_t i2) {
    std::string s(quav::text_of(t1, l1));
    s += std::to_string(i1);
    s += quav::text_of(t2, l2);
    s += std::to_string(i2);
    listing_write_line(s);
}

void PSBSET(char* line, std::int32_t& pos) {
    std::memset(line, ' ', quav::kPsbLine);
    // pos counts the characters used and is also the 0-based index of the next free one. No ending
    // NUL is kept, so pass pos along as the length.
    pos = 0;
}

void PSBH(char* line, std::int32_t& pos, const char* text, std::int32_t length) {
    if (pos < 0) pos = 0;
    // Characters past position 255 are dropped without a message.
    for (std::int32_t k = 0; k < length && pos < quav::kPsbLine; ++k) line[pos++] = text[k];
}
void PSBH(char* line, std::int32_t& pos, std::string_view text) {
    PSBH(line, pos, text.data(), static_cast<std::int32_t>(text.size()));
}

void PSBI(char* line, std::int32_t& pos, std::int64_t i) { PSBH(line, pos, std::to_string(i)); }

void PSBRR(char* line, std::int32_t& pos, double x, std::int32_t width, std::int32_t decimals, double threshold) {
    if (width <= 0) return;
    // The number is formatted in a field of its own and then appended, so PSBH cuts it at the
    // line's end like other text.
    std::string buf(static_cast<std::size_t>(width), ' ');
    // Its callers write amounts in brackets ("(   12.1K)"): the number may
    // fill its field after the bracket.
    ENCDCC(x, buf.data(), 1, width, decimals, threshold);
    PSBH(line, pos, buf);
}

void PSBX(char* line, std::int32_t& pos, std::int32_t n) {
    if (pos < 0) pos = 0;
    for (std::int32_t k = 0; k < n && pos < quav::kPsbLine; ++k) line[pos++] = ' ';
}

void PSBEND(char*, std::int32_t& pos) {
    if (pos > quav::kPsbLine) pos = quav::kPsbLine;
    if (pos < 0) pos = 0;
}

void MEMPSB(char* line, const char* name, std::int32_t length, std::int64_t bytes) {
    // For 0 or fewer bytes nothing is printed and line is left untouched.
    if (bytes <= 0) return;
    std::int32_t pos = 0;
    PSBSET(line, pos);
    PSBH(line, pos, "This ");
    PSBH(line, pos, quav::trim_right(quav::text_of(name, length)));
    PSBH(line, pos, " analysis requires ");
    PSBI(line, pos, bytes);
    PSBH(line, pos, " (");
    // Converts to units of 1024 bytes: 2048 is passed on as 2.0.
    PSBRR(line, pos, static_cast<double>(bytes) / 1024.0, 10, 1, 0.0);
    PSBH(line, pos, "K) bytes of memory.");
    PSBEND(line, pos);
    // Asks for two lines because spacing 2 writes a blank line and then the text; otherwise a page
    // break could separate them.
    DSPLCK(3, 2);
    DSPLST(3, 2, line, pos);
}

std::int32_t MEMUNC(char* line, std::int32_t pos, std::int32_t, bool) {
    // pos is 1-based here, unlike in the PSB routines, and must be at least 1. Five characters are
    // overwritten and no NUL is added.
    std::memcpy(line + (pos - 1), "bytes", 5);
    return 5;
}

void SHOMEM(Workspace&) {}
