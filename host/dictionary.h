// Dictionaries: the variables of the working file and of the other files a
// command reads or makes (matrix inputs, scratch dictionaries, output
// dictionaries).
//
// A dictionary is a list of positions.  A numeric variable or a string of up
// to 8 characters takes one position; a string of width w takes ceil(w/8),
// the first carrying the name and the others being continuation positions
// (vtype -1, blank name) that DICSCH never finds.
//
// Dictionaries are kept in a registry by id: 1 is always the working file's;
// others are numbered from 2 as they are made and are dropped at the end of
// the command.  DICCURID selects the dictionary the DIC routines address, and
// every one of them sets DICNVARS to the positions of that dictionary before
// it returns.
//
// Variable labels and value-label sets live in session-wide stores and are
// referenced by number (0: none), so that a record copied from one dictionary
// into another keeps its labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/blocks.h"
#include "host/workspace.h"

namespace quav {

// Packed format codes: type * 65536 + width * 256 + decimals.
constexpr std::int32_t kFormatNumeric = 5;  // Fw.d
constexpr std::int32_t kFormatString = 1;   // Aw
constexpr std::int32_t pack_format(std::int32_t type, std::int32_t width, std::int32_t decimals) {
    return type * 65536 + width * 256 + decimals;
}
constexpr std::int32_t format_type(std::int32_t f) { return f / 65536; }
constexpr std::int32_t format_width(std::int32_t f) { return (f / 256) % 256; }
constexpr std::int32_t format_decimals(std::int32_t f) { return f % 256; }

// User-missing codes (DICMSCOD): 0 none; 1..3 that many discrete values;
// -2 the range v[0]..v[1]; -3 that range and the discrete value v[2].
struct Variable {
    std::string name;             // upper case, at most 8; empty for a continuation
    std::int32_t vtype = 0;       // 0 numeric, w string of width w, -1 continuation
    std::int32_t print_format = pack_format(kFormatNumeric, 8, 2);
    std::int32_t write_format = pack_format(kFormatNumeric, 8, 2);
    std::int32_t miss_code = 0;
    blk::cell8 miss[3] = {0.0, 0.0, 0.0};
    std::int32_t label_ref = 0;   // variable label, 0 none
    std::int32_t vlabel_ref = 0;  // value-label set, 0 none
    // For a position added to the working dictionary during a command: the
    // extra slot of the case vector it is bound to (1-based), else 0.
    std::int32_t extra_slot = 0;

    bool is_string() const { return vtype > 0; }
    bool is_continuation() const { return vtype < 0; }
};

struct Dictionary {
    std::int32_t id = 0;
    std::vector<Variable> positions;  // position p at positions[p - 1]
    std::string file_label;           // at most 64 characters
    std::string weight_name;          // weight variable of the file ("" none)
    std::string created_date;         // "dd mmm yy" ("" unknown)
    std::string created_time;         // "hh:mm:ss"

    std::int32_t npositions() const { return static_cast<std::int32_t>(positions.size()); }
    // Position of a variable (first position), 0 when absent.  The name is
    // compared upper-cased on its first 8 characters, trailing blanks ignored.
    std::int32_t find(std::string_view name) const;
    // Appends a variable of the given type (0 numeric, w string) with its
    // continuation positions; returns its first position.
    std::int32_t append(const Variable& v);
    // After a name was changed in place (positions[p].name, or a position
    // replaced by another variable): find() sees the new name from now on.
    // Appending, and changing the number of positions, need no call.
    void names_changed() { indexed_positions_ = kNotIndexed; }

private:
    // Names to first positions, for find(): kept up to date by append(),
    // rebuilt when the number of positions changed or names_changed() was
    // called, and each hit checked against positions.
    static constexpr std::size_t kNotIndexed = static_cast<std::size_t>(-1);
    mutable std::unordered_map<std::string, std::int32_t> name_index_;
    mutable std::size_t indexed_positions_ = 0;
    void rebuild_name_index() const;
};

// --- names -----------------------------------------------------------------

// Upper-cased (ASCII), trailing blanks removed, cut to 8 characters.
std::string normal_name(std::string_view name);
// A valid variable name: 1..8 characters, a letter or @ # $ first, then
// letters, digits and _ . @ # $, not ending in '.', not a reserved word
// (ALL AND BY EQ GE GT LE LT NE NOT OR TO WITH).  Letter case is ignored.
bool valid_variable_name(std::string_view name);

// --- the registry ----------------------------------------------------------

// The working file's dictionary (id 1).  Always exists.
Dictionary& working_dictionary();
// A dictionary by id, nullptr when there is none.
Dictionary* find_dictionary(std::int32_t id);
// The dictionary DICCURID names, nullptr when none.
Dictionary* current_dictionary();
// Makes a new empty dictionary (ids from 2) and returns it.
Dictionary& new_dictionary();
// Drops a dictionary other than the working one.
void drop_dictionary(std::int32_t id);
// Replaces the working dictionary (the active file was read anew).  The
// command's starting point moves along, so a later failure of the same
// command does not bring the old file's dictionary back.
void replace_working_dictionary(Dictionary d);
// Positions the working dictionary had when the command began.
std::int32_t working_positions_at_start();

// --- session-wide label stores ---------------------------------------------

// Stores a variable label (trailing blanks removed, at most 255 characters);
// returns its reference, 0 for an empty label.
std::int32_t store_variable_label(std::string_view text);
// The label of a reference ("" for 0 or an unknown reference).
const std::string& variable_label(std::int32_t ref);

struct ValueLabel {
    blk::cell8 value;   // a number, or 8 characters of text
    std::string label;  // at most 60 characters
};
// Labels in ascending order of value (bytewise for string values).
struct ValueLabelSet {
    bool string_values = false;
    std::vector<ValueLabel> labels;
    // The label of a value, nullptr when it has none.
    const std::string* find(blk::cell8 value) const;
};
// Stores a set (sorted here; a later duplicate value replaces the earlier);
// returns its reference, 0 for an empty set.
std::int32_t store_value_labels(ValueLabelSet set);
// The set of a reference, nullptr for 0 or an unknown reference.
const ValueLabelSet* value_labels(std::int32_t ref);

// Bytewise order and equality of 8-byte cells (string values, split keys).
int compare_cells(blk::cell8 a, blk::cell8 b);

// --- per command -----------------------------------------------------------

// Before each command: remembers the working dictionary as it stands (the
// state a failed command goes back to), forgets the names SVAUNM handed out,
// drops every dictionary other than the working one, DICCURID := 1.
void dictionary_begin_command();
// After each command.  When the command failed or was a check-only run the
// working dictionary goes back to its state at the start of the command;
// otherwise the variables added to it are kept and their values, as stored
// by the case passes, become columns of the active file.  Then every other
// dictionary is dropped, DICCURID := 1, DICNVARS follows, and the session
// values of GLBWTVAR, GLBNSPLT, GLBSPLVR and AFILLABL are put back.
void dictionary_end_command(bool failed, bool check_only);

}  // namespace quav

// --- the DIC routines (they address the dictionary DICCURID names) ---------

// Loads position i into CMNDIC/CMADIC.  Out of range: the record is blanked
// and a host diagnostic is raised.
void DICGET(std::int32_t i, Workspace& ws);
// Index of the name (first 8 characters, blank-padded, upper-cased) in the
// current dictionary, 0 when absent; loads the record when found, leaves it
// as it was otherwise.  index receives the result too.
std::int32_t DICSCH(std::int32_t& index, std::string_view name, Workspace& ws);
// DICSCH with the name held in an 8-byte cell.
std::int32_t DICSCN(std::int32_t& index, const blk::cell8& name, Workspace& ws);
// Sets DICNVARS for the current dictionary.
void DICGNV(Workspace& ws);
// The variable label of the record last loaded, blank-padded (or cut) to
// width characters; all blanks when it has none.
void VARLAB(std::int32_t width, char* text);
// The label of the record last loaded, at most maxlen characters, into text
// (blank-padded to maxlen); length := its length, 0 when it has none.
void VRLABG(std::int32_t maxlen, char* text, std::int32_t& length);
// Stores a variable label (length characters of text, at most 255, trailing
// blanks dropped); reference := its reference for DICLABPT (0 when blank).
void VRLBLD(const char* text, std::int32_t length, std::int32_t& reference);
void VRLBLC(const char* text, std::int32_t length, std::int32_t& reference);
// Packs a format: type * 65536 + width * 256 + decimals.
std::int32_t DIFENC(std::int32_t type, std::int32_t width, std::int32_t decimals);
// The width of a packed format.
std::int32_t DIFDEC(std::int32_t format);

// Stores the loaded record in the current dictionary: index 0 or DICNVARS + 1
// appends, 1..DICNVARS replaces (m is ignored).  With DICCURID 0 a new
// dictionary is made current first.  An invalid name is message 201, a name
// used by another variable 202, no free extra slot on the working dictionary
// 203 (all severity 3); nothing is stored then.  A string (DICVTYPE w > 8)
// takes its continuation positions too.  On the working dictionary a new
// variable is bound to the next extra slot of the case vector.
void DICPUT(std::int32_t index, std::int32_t m, Workspace& ws);
// DICPUT returning the message number in status (0 when stored) instead of
// reporting it.
void DICPT2(std::int32_t index, std::int32_t m, std::int32_t& status, Workspace& ws);
// Begins an empty scratch dictionary; id := its id (0 when it fails).
// DICCURID is not changed.  Both argument orders are accepted.
void DICRDI(std::int32_t& id, Workspace& ws);
void DICRDI(Workspace& ws, std::int32_t& id);
// Appends the scratch dictionary's variables, in order, to the working
// dictionary (whatever DICCURID is), bound to the extra slots by their
// positions in the scratch dictionary, and drops it.  A name already in the
// working file is message 202 and that variable is left out.  id 0 does
// nothing; id is set to 0.
void DICRDC(Workspace& ws, std::int32_t& id);
// Cuts the current dictionary to its first k positions.  On the working
// dictionary it never goes below the size it had at the start of the command.
void DICTRU(std::int32_t k, Workspace& ws);
// The 8-character names of n variables of the current dictionary (indices
// 1-based positions), one per 8-byte slot of names.
void DIVNML(std::int32_t n, const std::int32_t* indices, char* names, Workspace& ws);
// Completes s names whose 8-byte slots hold a root: name := root followed by
// the smallest n >= 1 giving a name that is in none of the ndicts
// dictionaries and was not handed out earlier in this command.  status := 0,
// or 202 when no such name of at most 8 characters exists.  zero, work and
// series have no effect.
void SVAUNM(std::int32_t s, char* names, std::int32_t ndicts, const std::int32_t* dictionaries,
            std::int32_t zero, void* work, Workspace& ws, bool series, std::int32_t& status);
// name (8 characters) := root's characters 1..position-1 followed by the
// decimal digits of k, blank-padded, cut to 8.
void JOIN(char* name, const char* root, std::int32_t k, std::int32_t position, std::int32_t one);
// The number of digits of the whole number |x| (1 for 0); also into d.
std::int32_t DTRNWD(double x, std::int32_t one);
std::int32_t DTRNWD(double x, std::int32_t one, std::int32_t& d);
// For the variable last loaded and the codes lo, lo + 1, ..., lo + n - 1:
// the value label of each code, width characters blank-padded (blank when
// none), into slot k of labels; a slot is width rounded up to whole 8-byte
// cells (24 bytes for width 20), the characters after width blank.
void VLBINT(std::int32_t n, double lo, char* labels, std::int32_t width, Workspace& ws);
// The value written with the print format of position variable of the
// working dictionary into text (80 characters, blank-padded): a number
// right-justified in the format's width (asterisks filling the width when it
// does not fit), a string as its text; width := the format's width.
void OBOCV(const blk::cell8& value, std::int32_t variable, char* text, std::int32_t& width);
