// The files of the run as a whole: the command files, the listing file, the
// model store file and the charts log.  Together with the active file (its
// CSV file, its dictionary file and the dictionary file a CSV file gets
// beside it) they may not be the target of any output a command writes (SAVE,
// matrix materials, a procedure's files): such an output is message 104,
// found before anything is written, by the same test as FILREF's (equal
// weakly-canonical absolute paths, or the same device and inode).
//
// The listing file is also an output of the run, renamed into place at its
// end: a command that reads it (GET, an input reference) is refused with 104,
// and the listing is then not renamed over it (see listing_target_read()).
#pragma once

#include <string>
#include <string_view>

namespace quav {

// Forgets every run file (a new session; tests).
void clear_run_files();
// Adds a file of the run; role says what it is ("a command file of this run").
void add_run_file(const std::string& path, std::string_view role);
// Marks path as the listing file (also a run file).
void set_listing_target(const std::string& path);

// The role of the run file that path names, "" when it names none.
std::string run_file_role(const std::string& path);

// Why an output of a command may not be written to path (the CSV file; the
// dictionary file path + ".dict" is checked with it): the detail of message
// 104 (the path and what it is), "" when it may.  The active file's CSV file
// is refused too unless allow_active_csv (SAVE over the active file, which
// is in memory).
std::string output_refusal(const std::string& path, bool allow_active_csv = false);

// Why an input of a command may not be read from path: the listing file (then
// listing_target_read() becomes true).  "" when it may.
std::string input_refusal(const std::string& path);
// True once a command tried to read the listing file: the run must not
// replace that file with the listing.
bool listing_target_read();

}  // namespace quav
