// The model store of 2SLS and WLS: records in the cell file TIMWKFIL, kept
// for the session, and the registry of the models stored in it.
//
// A record is a 7-cell header (a mark, kind, length, procedure id, model
// number, split group, 0) followed by its content written with FVLODN.  The
// length counts the content's cells; the store checks, at the next TGWBEG
// and at the end of the command, that exactly that many followed (a host
// diagnostic otherwise).  Kinds: 1 directory, 2 model, 3 names, 4 split
// results.  A model is given its number by TGPMDI (right after its model
// record is begun) and becomes applicable, as MODELn, when its directory
// record is begun; at the end of that command the line
// "Model MODELn is stored for APPLY." is printed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/workspace.h"

namespace quav {

struct StoredModel {
    std::int32_t number = 0;     // n of MODELn
    std::int32_t procedure = 0;  // TGTPRCID: 17 2SLS, 23 WLS
    std::string title;           // "2SLS", "WLS"
    std::int32_t directory = 0;  // position of the directory record's header
};

// The models stored so far in the session, in order.
const std::vector<StoredModel>& stored_models();
// "MODELn".
std::string model_name(std::int32_t number);

void modelstore_begin_command();
// Checks the last record's length and prints the stored-model line.
void modelstore_end_command();
// After a command that was stopped: the store and the registry as they were
// at modelstore_begin_command (an unfinished record is not checked).
void modelstore_abandon_command();
// A new session: the store and the registry empty.
void modelstore_reset_session();

// The mark in the first cell of every record header.
constexpr std::int32_t kRecordMark = 0x51524543;

// The --models file: loads FILE into the store (when it exists; 906 and an
// empty store when it does not read) and writes the store back (temporary
// file and rename).  load returns false when an existing file does not read
// (the program then leaves it as it is); save when the file cannot be written.
bool load_model_file(const std::string& path);
bool save_model_file(const std::string& path, std::string& error);
// The text form of the store (what save writes), and reading it back: true
// when it read (the store and registry replaced), false leaving them empty.
std::string model_file_text();
bool read_model_file_text(const std::string& text);

// --- the records of 2SLS and WLS ----------------------------------------
// Both procedures write and read their records through these (the store is
// the cell file TIMWKFIL).

// Writes n elements of w bytes at the end of the store; returns the
// position of the first cell written.
std::int32_t store_put(const void* values, std::int32_t n, std::int32_t w);
void store_put_cell(std::int32_t v);
// Reads n elements of w bytes at the read position and moves on.
void store_get(void* dest, std::int32_t n, std::int32_t w);
std::int32_t store_get_cell();
// Passes over n elements of w bytes.
void store_skip(std::int32_t n, std::int32_t w);
// Moves the read position to pos.
void store_point(std::int32_t pos);
// Reads the header of the applied model's model record into h (the
// directory named by TGTAPPOS, then its model record); false, with message
// (class 1, severity 3) reported, when the directory names none.
bool open_applied_model(std::int32_t* h, std::int32_t message);
// Begins a split results record of length cells (its position to the
// scratch file, counted in MDFNREC) with the group's case counts and the
// fewest cases a fit asks for.
void begin_split_record(std::int32_t length, double mincases);
// The names record of e dependents, each followed by the names of its kinds
// new variables (the working dictionary's variables from TGT0104 + 1 on, in
// order); dependent_name(i, name) gives the 8-character name of dependent
// i (1-based) while the working dictionary is current.
void write_names_record(Workspace& ws, std::int32_t e, std::int32_t kinds,
                        const std::function<void(std::int32_t, char*)>& dependent_name);
// The directory record: the model record, the names record when one was
// written and the MDFNREC split results records, whose positions
// next_split() gives in order (after the scratch file was rewound).
void write_directory_record(const std::function<std::int32_t()>& next_split);

}  // namespace quav

// Begins a record of the given kind and content length (cells) at the end
// of the store; pos := the header's position.
void TGWBEG(std::int32_t kind, std::int32_t length, std::int32_t& pos);
// ceil(n * w / 4): the cells of n elements of w bytes.
std::int32_t TGSPUN(std::int32_t n, std::int32_t w);
// Gives the model being written its number and identity.
void TGPMDI();
// Reads the 7-cell header at the read position; 905 when it has no mark.
void TGRBEG(std::int32_t* h);
// Reads count (kind, position) pairs; pos := the position of the first pair
// of the given kind, 0 when none.
void TGFPTR(std::int32_t& pos, std::int32_t kind, std::int32_t zero, std::int32_t count);
// APPLY's model name at the current token of the engine cursor (optional
// "=", then a name or a quoted string; nothing at a slash or the end):
// TGTAPPLY := 1 and TGTAPPOS := the model's directory position.  901 no
// such model, 902 a model of another procedure, 903 none stored.
void TGPARS(Workspace& ws);
