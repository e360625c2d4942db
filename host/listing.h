// The listing and its page model.
//
// One counter, GLBLNLFT, holds the lines left on the current page.  Every line
// written is counted when it is written (blank lines, messages and split
// headings included); LINECT, LINECK and DSPLCK only make room and never
// count.  A new page is begun only when the current page holds something, and
// afterwards GLBLNLFT equals GLBPGLEN.  A page break is written as a line
// holding a form feed when the page length is a number, and as one empty line
// when paging is off (GLBPGLEN 999999).  Lines lose their trailing blanks.
//
// Texts are passed with their lengths (characters 1..length); a text of length
// 0, or one blank of length 1, is an empty line.  Spacing s writes s - 1 blank
// lines and then the line; spacing 0 or less is taken as 1.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/workspace.h"

namespace quav {

// Where the listing goes (default std::cout).  nullptr restores the default.
void listing_set_output(std::ostream* os);
std::ostream& listing_output();
void listing_flush();

// Starts a fresh listing: the current page is empty, GLBLNLFT = GLBPGLEN,
// no heading armed.  (Session start and tests.)
void listing_reset();

// Per-command state: drops an armed split heading and blanks SPHTEXT.
void listing_begin_command();

// Writes one line of the listing, counted (the path every routine below takes;
// the host's messages and the command echo use it too).  An armed split
// heading is printed first.
void listing_write_line(std::string_view text);

// Begins a new page when the current page holds something (and arms the split
// heading of the group in hand).
void listing_new_page();

// True when the current page holds at least one line.
bool listing_page_has_content();

// Split-group headings.  arm_split_heading arms text unless it equals SPHTEXT
// (the last heading printed) or is empty.  An armed heading is printed just
// before the next line written, as the heading (cut to GLBPGWID) and a blank
// line, counted; its text is then stored in SPHTEXT.  At each new page (and at
// DPHEAD) the text returned by the registered provider is armed ("" = none).
void arm_split_heading(std::string text);
void set_split_heading_provider(std::function<std::string()> provider);
// The heading armed and not yet printed ("" when none).
const std::string& armed_split_heading();

// The command echo: each source line preceded by its line number,
// right-justified in 5, and two blanks.
void listing_echo_command(const std::vector<std::pair<int, std::string>>& numbered_lines);

// Lines written and page breaks since listing_reset() (for tests).
std::int64_t listing_lines_written();
std::int64_t listing_page_breaks();

}  // namespace quav

// Page control.
void DPHEAD();
void DSPLST(std::int32_t kind, std::int32_t spacing, const char* text, std::int32_t length);
void DSPLST(std::int32_t kind, std::int32_t spacing, std::string_view text);
void DSPLCK(std::int32_t kind, std::int32_t n);
std::int32_t DSPLRM(std::int32_t kind);
void LINECT(std::int32_t n);
void LINECK(std::int32_t n);

// Line printers.
void PRTSTR(const char* line, std::int32_t length);
void PRTBLK(std::int32_t n);
void PRTLCC(std::int32_t unit, std::int32_t spacing, const char* text, std::int32_t length);
void PRTLNC(std::int32_t unit, std::int32_t spacing, const char* text, std::int32_t length);
void PUTSTR(const char* text, std::int32_t n);
void PUTSKP(std::int32_t n);
// One line: t1, i1 in shortest form, t2 (and i2 in shortest form).
void PUT2SI(const char* t1, std::int32_t l1, std::int64_t i1, const char* t2, std::int32_t l2);
void PUT2SI(const char* t1, std::int32_t l1, std::int64_t i1, const char* t2, std::int32_t l2, std::int64_t i2);

// The print-string builder over a 255-character line; pos is the number of
// characters so far (characters beyond 255 are dropped).
void PSBSET(char* line, std::int32_t& pos);
void PSBH(char* line, std::int32_t& pos, const char* text, std::int32_t length);
void PSBH(char* line, std::int32_t& pos, std::string_view text);
void PSBI(char* line, std::int32_t& pos, std::int64_t i);
// x by ENCDCC in width characters, as a field of its own: a number that fills
// it touches the character before it (the memory reports' "(" of an amount).
void PSBRR(char* line, std::int32_t& pos, double x, std::int32_t width, std::int32_t decimals, double threshold);
void PSBX(char* line, std::int32_t& pos, std::int32_t n);
void PSBEND(char* line, std::int32_t& pos);

// Memory reports.  MEMPSB prints "This NAME analysis requires N (K) bytes of
// memory." (nothing when bytes <= 0), building it in line (255 characters).
void MEMPSB(char* line, const char* name, std::int32_t length, std::int64_t bytes);
// Writes the unit "bytes" into line from pos; returns its length (5).
std::int32_t MEMUNC(char* line, std::int32_t pos, std::int32_t apos, bool flag);
// No memory display is printed.
void SHOMEM(Workspace& ws);
