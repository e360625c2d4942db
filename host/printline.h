// A print line: 255 blank characters with 1-based columns, filled field by
// field and shown through the listing.  Nothing is ever written outside
// columns 1..255: a field that would not fit is left out.
//
//   quav::PrintLine row;
//   row.name(1, names, i);            // 8-character name slot i from column 1
//   row.real(11, x, 8, 5);            // ENCDCC in columns 11..18
//   row.put_end(30, "Sig");           // text ending in column 30
//   row.show(1, width);               // DSPLST(1, 1, text, width)
//
// PrintLine holds its characters; PrintLineView places the same fields in
// 255 characters held elsewhere (a line of the host's print-line block
// CMNPRL, filled here and shown later):
//
//   quav::PrintLineView head(CMNPRL.PRLLINE[0]);   // blanked
//   head.put(1, "Dependent variable..");
//
// Both give the raw characters as `text` for the routines that write into a
// line themselves (ENCDIC(v, line.text, col, w), CHMVCC(..., line.text, ...)).
#pragma once

#include <cstdint>
#include <string_view>

namespace quav {

// The field routines over a 255-character line (used by LineFields).
namespace printline {
inline constexpr std::int32_t kMaxWidth = 255;
void blank(char* text);
void put(char* text, std::int32_t col, std::string_view s);
void real(char* text, std::int32_t col, double x, std::int32_t width, std::int32_t decimals, double threshold);
void real4(char* text, std::int32_t col, float x, std::int32_t width, std::int32_t decimals, float threshold);
void real_in_brackets(char* text, std::int32_t col, double x, std::int32_t width, std::int32_t decimals);
bool integer(char* text, std::int32_t col, std::int64_t v, std::int32_t width);
void name_right(char* text, std::int32_t end_col, const char* names, std::int32_t i);
std::int32_t last_used(const char* text, std::int32_t limit);
void display(const char* text, std::int32_t kind, std::int32_t spacing, std::int32_t length);
void print(const char* text, std::int32_t spacing, std::int32_t length);
std::int32_t page_width();
}  // namespace printline

// The fields, for a line type Self whose member `text` holds (or points at)
// its 255 characters.
template <class Self>
class LineFields {
public:
    static constexpr std::int32_t kMaxWidth = printline::kMaxWidth;

    // All 255 characters blank again.
    void clear() { printline::blank(chars()); }
    // The text from column col (what falls outside 1..255 is dropped).
    void put(std::int32_t col, std::string_view s) { printline::put(chars(), col, s); }
    // The text ending in column end_col.
    void put_end(std::int32_t end_col, std::string_view s) {
        printline::put(chars(), end_col - static_cast<std::int32_t>(s.size()) + 1, s);
    }
    // ENCDCC (threshold 0.0 unless given) / ENCDRC of a 32-bit real / ENCDIC
    // in columns col..col + width - 1; left out when the field does not fit
    // the line.  integer() is false when the field was left out or ENCDIC
    // found the value too wide for it.
    void real(std::int32_t col, double x, std::int32_t width, std::int32_t decimals, double threshold = 0.0) {
        printline::real(chars(), col, x, width, decimals, threshold);
    }
    void real4(std::int32_t col, float x, std::int32_t width, std::int32_t decimals, float threshold = 0.0f) {
        printline::real4(chars(), col, x, width, decimals, threshold);
    }
    // ENCDCC in a field whose left neighbour belongs to the number's own
    // token, an opening bracket or the separator of a pair ("(66.0%)",
    // "(-1.00000, .50000)"): the number may fill the field.
    void real_in_brackets(std::int32_t col, double x, std::int32_t width, std::int32_t decimals) {
        printline::real_in_brackets(chars(), col, x, width, decimals);
    }
    bool integer(std::int32_t col, std::int64_t v, std::int32_t width) {
        return printline::integer(chars(), col, v, width);
    }
    // Slot i (1-based) of an array of 8-character names, as is, from col.
    void name(std::int32_t col, const char* names, std::int32_t i) {
        printline::put(chars(), col, std::string_view(names + 8 * static_cast<std::ptrdiff_t>(i - 1), 8));
    }
    // Slot i without its trailing blanks, right-justified to end in end_col.
    void name_right(std::int32_t end_col, const char* names, std::int32_t i) {
        printline::name_right(chars(), end_col, names, i);
    }
    // The last non-blank column within 1..limit (0 when there is none).
    std::int32_t last_used(std::int32_t limit = kMaxWidth) const { return printline::last_used(chars(), limit); }

    // DSPLST (1, spacing, text, length), length at most 255.
    void show(std::int32_t spacing, std::int32_t length) const { printline::display(chars(), 1, spacing, length); }
    // DSPLST (kind, spacing, text, length), length at most 255.
    void display(std::int32_t kind, std::int32_t spacing, std::int32_t length) const {
        printline::display(chars(), kind, spacing, length);
    }
    // PRTLCC on the listing unit (GLBLSTUN), length at most 255; without a
    // length, the page width (GLBPGWID, at most 255).
    void print(std::int32_t spacing, std::int32_t length) const { printline::print(chars(), spacing, length); }
    void print(std::int32_t spacing) const { printline::print(chars(), spacing, printline::page_width()); }

private:
    char* chars() { return static_cast<Self*>(this)->text; }
    const char* chars() const { return static_cast<const Self*>(this)->text; }
};

struct PrintLine : LineFields<PrintLine> {
    char text[kMaxWidth + 1];
    PrintLine() {
        for (char& c : text) c = ' ';
    }
};

struct PrintLineView : LineFields<PrintLineView> {
    char* text;
    // The line at `line` (255 characters), blanked unless keep is set.
    explicit PrintLineView(char* line, bool keep = false) : text(line) {
        if (!keep) clear();
    }
};

// DSPLST (1, 1, " ", 0): an empty line; DSPLST (1, 1, " ", 1): a line of one blank.
void empty_line();
void blank_line();

}  // namespace quav
