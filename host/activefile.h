// The active file: the cases of the working file, in memory, one column of
// 64-bit reals per position of the working dictionary (a string position
// holds 8 characters per cell), and the session state that goes with it: the
// weight variable and the split variables.
//
// The operations below are what the host commands call.  Each returns 0 when
// it was carried out, or the number of the host message that the caller
// reports (with the detail it knows, such as the variable's name); nothing is
// changed then.  Positions are positions of the working dictionary (the first
// position of a variable; a continuation position is refused with 2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/blocks.h"
#include "host/datafile.h"

namespace quav {

// True once a GET has succeeded in this session.
bool have_active_file();
// The command loop records after each GET command whether it failed, so that
// a later command without an active file can say why there is none.
void note_get_command(bool failed);
// The detail of host message 3 for the command being run: what it needs and
// why there is no active file ("FACTOR needs data, but the last GET failed").
std::string no_active_file_detail();
// Number of cases of the active file.
std::int64_t active_case_count();
// The column of a position (nullptr when out of range).
const double* active_column(std::int32_t position);
// The whole active file (dictionary copy not included: see working_dictionary()).
const std::vector<std::vector<double>>& active_columns();
// Path of the CSV file and of its dictionary file ("" when none) last read.
const std::string& active_csv_path();
const std::string& active_dict_path();

// GET: reads path (and dict_path, or path + ".dict" when dict_path is "" and
// that file exists) and makes it the working file: weighting from the
// dictionary file's WEIGHT line, split files off, the file label into
// AFILLABL.  On any error the messages are reported, false is returned and
// the previous working file stays.
bool load_active_file(const std::string& path, const std::string& dict_path = "");

// SAVE: writes the working file (every variable, in dictionary order) as
// path and path + ".dict", through temporary files renamed into place.
// Reports and returns false on failure.
bool save_working_file(const std::string& path);

// Drops the active file (a new session; tests).
void reset_active_file();

// Makes table the active file directly (tests and the host's own readers):
// the working dictionary := table.dict, weighting from its weight name.
void install_active_file(DataTable table);

// Appends a column for a new position of the working dictionary (the commit
// of new variables).  values has one value per case, or nullptr for
// system-missing (blank for a string position).
void append_active_column(const double* values, bool string_position);
// Cuts the columns back to n positions.
void truncate_active_columns(std::int32_t n);

// WEIGHT BY / WEIGHT OFF: position 0 stops weighting.  704 for a string.
std::int32_t set_weight_variable(std::int32_t position);
// SPLIT FILE BY / OFF: up to 8 positions, numeric or strings of at most 8
// characters (704 for a wider string, 705 for more than 8 variables); an
// empty list stops splitting.
std::int32_t set_split_variables(const std::vector<std::int32_t>& positions);
// The session's weight position (0 none) and split positions.
std::int32_t session_weight_variable();
const std::vector<std::int32_t>& session_split_variables();
// Puts the session's weight and split variables and the working file's label
// into GLBWTVAR, GLBNSPLT, GLBSPLVR and AFILLABL.
void restore_session_blocks();

// MISSING VALUES: code as DICMSCOD (0 none; 1..3 discrete; -2 range v0..v1;
// -3 range and v2); values as cells (8 characters for a string).  2 for a
// bad code, a range with lo > hi, or a range on a string variable.
std::int32_t set_missing_values(std::int32_t position, std::int32_t code, const blk::cell8 values[3]);
// VARIABLE LABELS: at most 255 characters (2 when longer); "" removes it.
std::int32_t set_variable_label(std::int32_t position, std::string_view label);
// VALUE LABELS: replaces the variable's value labels (labels at most 60
// characters, 2 when longer); string values as 8-character cells.  An empty
// list removes them.
std::int32_t set_value_labels(std::int32_t position, const std::vector<std::pair<blk::cell8, std::string>>& labels);
// FORMATS: print and write formats (packed) of a numeric variable: type 5,
// width 1..40, decimals 0..16.  704 for a string variable, 2 for a bad format.
std::int32_t set_formats(std::int32_t position, std::int32_t print_format, std::int32_t write_format);
// The file label (at most 64 characters; longer is cut).
void set_file_label(std::string_view label);

}  // namespace quav
