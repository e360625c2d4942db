// The data-file format: a CSV file and, beside it, an optional dictionary
// file (the CSV file's name with ".dict" appended).
//
// CSV: comma-separated with RFC 4180 quoting; a UTF-8 byte-order mark is
// skipped; LF or CRLF line ends.  The first line holds one name per variable.
// An empty field or "." is system-missing in a numeric column and blank in a
// string column.  Numbers are read without regard to the locale and written
// in the shortest form that reads back to the same value; -0 becomes 0.
//
// The dictionary file ("QUAV DICTIONARY 1" first) gives the file label, the
// creation date and time, the weight variable, and per variable its name,
// formats, label, user-missing values and value labels (see docs).
//
// Problems are reported with the host's messages: 101 (cannot be read),
// 105 (a row with the wrong number of fields; the row number in the detail),
// 106 (a heading differs from the dictionary file; a warning), 107 (a line of
// the dictionary file; its number in the detail), 108 (a bad or duplicate
// name, a string wider than 255), 109 (values that are not numbers read as
// missing; a warning per column), 110 (writing failed), 113 (the dictionary
// does not fit the CSV file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dictionary.h"

namespace quav {

// A data file in memory: the dictionary and one column per position (64-bit
// reals; a string position holds 8 characters of text per cell).
struct DataTable {
    Dictionary dict;
    std::int64_t ncases = 0;
    std::vector<std::vector<double>> columns;  // column p - 1 for position p
};

// Reads a data file.  dict_path "" means csv_path + ".dict" when that file
// exists (and no dictionary otherwise).  Reports and returns false on any
// error; out is then unspecified.
bool read_data_file(const std::string& csv_path, const std::string& dict_path, DataTable& out);

// Reads only a dictionary file into dict (positions, labels, missing values,
// file label, weight name, creation stamp).  Reports and returns false on
// any error.
bool read_dictionary_file(const std::string& path, Dictionary& dict);

// Writes the table as csv_path and csv_path + ".dict" (or dict_path when
// given), each through a temporary file beside its target that is renamed
// into place only when both were written.  weight_name "" writes no WEIGHT
// line.  Reports 102 or 110 and returns false on failure (the targets are
// then unchanged).
bool write_data_file(const std::string& csv_path, const DataTable& table, const std::string& weight_name,
                     const std::string& dict_path = "");

// Lower-level writers for callers that commit files themselves: the CSV text
// and the dictionary-file text of a table.
std::string csv_text(const DataTable& table);
std::string dictionary_text(const Dictionary& dict, const std::string& weight_name);

// Writes text to path through a temporary file (".name.quav-XXXXXX" in the
// same folder) renamed into place; reports 102 or 110 and returns false on
// failure.
bool write_file_atomically(const std::string& path, std::string_view text);

// Shortest round-trip text of a number ("0.1", "1e-05", "1234.5"); -0 as "0".
// Returns the number of characters written into buf (at least 32 bytes).
int format_number(double x, char* buf);
// Reads a whole field as a number (blanks around it allowed, a leading '+'
// allowed, no locale); false when it is not a finite number.  Values too
// small for a 64-bit real read as 0.
bool parse_number(std::string_view text, double& x);

}  // namespace quav
