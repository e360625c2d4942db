// Matrix materials: the record reader behind MTXOPN, QMXSSF, QMXSGR and
// MTXOBV, the name maps, and the writer behind the row calls.
#include "host/matrix.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/messages.h"
#include "host/primitives.h"

namespace quav {
namespace {

// An empty text becomes the blank cell, so rows begun without a name, such as those of MTXNOC or
// MTXMEA, carry blanks in VARNAME_ and not the system-missing value.
double text_cell(std::string_view t) {
    if (t.empty()) return blank_cell();
    blk::cell8 c;
    set_cell8_text(c, t);
    return c;
}

// Cells are compared byte for byte, so one test serves numbers and 8-character strings alike. A
// count of 0 compares equal, which is why an input with no split variables has no split
// boundaries.
bool same_cells(const blk::cell8* a, const blk::cell8* b, std::int32_t n) {
    return n <= 0 || std::memcmp(a, b, 8 * static_cast<std::size_t>(n)) == 0;
}

// --- the reader ---------------------------------------------------------------------

enum class Cursor { Before, At, End };

// State of the one matrix input. Records are numbered from 0 and positions from 1. cursor and cur
// move together: Before goes with -1, At with the record loaded in the block, End with nrecords.
// The accepted cells are what QMXSSF and QMXSGR compare the current record against.
struct Reader {
    bool open = false;
    bool working = false;             // the records are the active file's cases
    std::int32_t unit = 0;
    const DataTable* table = nullptr;  // a named input
    std::int64_t nrecords = 0;
    std::int32_t npos = 0;             // positions of a record in the source
    std::int32_t nvars = 0;            // MTINVARS: the record block's size
    std::int64_t block_cell = 0;       // the record block (host-owned), 0 none
    Cursor cursor = Cursor::Before;
    std::int64_t cur = -1;
    // Layout.
    std::int32_t nsplit = 0;
    // Factor positions are limited by read_layout to 16 less the split count, because split and
    // factor cells are stored one after the other in MTISPKEY.
    std::vector<std::int32_t> fact_pos;  // first position of each factor variable
    // The accepted group and the boundary marks (the record they were
    // reported for; -1 none).
    bool accepted = false;
    // Eight cells are enough because read_layout clamps nsplit to 8.
    blk::cell8 acc_split[8] = {};
    blk::cell8 acc_fact[16] = {};
    // A mark equal to cur means that the boundary at this record has already been answered with
    // false, so the next call of the same test accepts the new group.
    std::int64_t split_mark = -1;
    std::int64_t fact_mark = -1;
};

Reader& rdr() {
    static Reader r;
    return r;
}

// Positions outside the source read as system-missing, so a record block larger than the source is
// filled up harmlessly. The working file's columns are looked up on each call and their length is
// checked; for a named table the caller must keep rec below nrecords.
double source_value(const Reader& r, std::int64_t rec, std::int32_t p) {
    if (p < 1 || p > r.npos) return kSysmis;
    const std::size_t i = static_cast<std::size_t>(rec);
    if (r.working) {
        const auto& cols = active_columns();
        if (static_cast<std::size_t>(p) > cols.size() || i >= cols[p - 1].size()) return kSysmis;
        return cols[p - 1][i];
    }
    return r.table->columns[static_cast<std::size_t>(p - 1)][i];
}

// The split variables are the first nsplit positions of a record, directly before ROWTYPE_, so no
// list of positions is needed for them.
void record_split(const Reader& r, std::int64_t rec, blk::cell8* out) {
    for (std::int32_t s = 0; s < r.nsplit; ++s) out[s] = source_value(r, rec, s + 1);
}
void record_factors(const Reader& r, std::int64_t rec, std::int32_t n, blk::cell8* out) {
    for (std::int32_t f = 0; f < n; ++f) out[f] = source_value(r, rec, r.fact_pos[static_cast<std::size_t>(f)]);
}

// Loads record rec as current: the record block and MTISPKEY.
void load_record(Reader& r, Workspace& ws, std::int64_t rec) {
    r.cur = rec;
    r.cursor = Cursor::At;
    // The block is addressed through MTIRECIX, an index in 8-byte elements, while block_cell is
    // the cell number needed to release it.
    double* block = ws.r8_at(CMNMTI.MTIRECIX, std::max(r.nvars, 1));
    for (std::int32_t p = 1; p <= r.nvars; ++p) block[p - 1] = source_value(r, rec, p);
    record_split(r, rec, CMNMTI.MTISPKEY);
    // Factor cells follow the split cells: with 2 split variables the first factor value is
    // MTISPKEY element 2.
    record_factors(r, rec, static_cast<std::int32_t>(r.fact_pos.size()), CMNMTI.MTISPKEY + r.nsplit);
    // Case numbers start at 1, so record 0 sets GLBCASNO to 1. The value 0 is thereby left to mean
    // a newly started pass, which sync_working depends on.
    if (r.working) CMNGLB.GLBCASNO = static_cast<std::int32_t>(rec + 1);
}

// Ends the pass without touching the record block, which keeps the last record loaded. MTXOBV
// refuses to copy from it once the cursor is End.
void pass_end(Reader& r) {
    r.cursor = Cursor::End;
    r.cur = r.nrecords;
    CMNGLB.GLBEOMAT = 1;
    if (r.working) CMNGLB.GLBCASNO = static_cast<std::int32_t>(std::min<std::int64_t>(r.nrecords + 1, INT32_MAX));
}

// Steps to the next record, or to record 0 from Before. Once at End it stays there and only sets
// GLBEOMAT again, so repeated calls do no harm; only a rewind or a new open leaves that state.
void advance(Reader& r, Workspace& ws) {
    std::int64_t next;
    switch (r.cursor) {
    case Cursor::Before: next = 0; break;
    case Cursor::At: next = r.cur + 1; break;
    default:
        CMNGLB.GLBEOMAT = 1;
        return;
    }
    if (next >= r.nrecords) pass_end(r);
    else load_record(r, ws, next);
}

// Makes the current record's split and factor values the ones compared against, and clears both
// marks. The cursor must be on a record. The copy in GLBSPKEY matters to the writer too: MTXWRT
// fills the split columns of its rows from there.
void accept_group(Reader& r) {
    record_split(r, r.cur, r.acc_split);
    std::memcpy(CMNGLB.GLBSPKEY, r.acc_split, 8 * static_cast<std::size_t>(r.nsplit));
    record_factors(r, r.cur, static_cast<std::int32_t>(r.fact_pos.size()), r.acc_fact);
    r.accepted = true;
    r.split_mark = r.fact_mark = -1;
}

// Nothing is loaded here: the next test sees Before, loads record 0 and, with accepted false,
// takes its group as new. GLBEOMAT and the record block stay as they were.
void rewind(Reader& r) {
    r.cursor = Cursor::Before;
    r.cur = -1;
    r.accepted = false;
    r.split_mark = r.fact_mark = -1;
}

// OBPEND then OBPINI on the working file rewinds the reader: OBPINI starts
// a pass at case number 0, which the reader never leaves standing.
void sync_working(Reader& r) {
    // Both conditions on the pass are needed: a case number of 0 counts only while a case pass is
    // active. After load_record or pass_end the number is at least 1, so one new pass causes one
    // rewind.
    if (r.open && r.working && case_pass_active() && CMNGLB.GLBCASNO == 0) rewind(r);
}

// The reader ready for a test or a read; false (a host diagnostic) when no
// input is open.
bool ready(Reader& r, const char* routine) {
    if (!r.open) {
        host_diag(std::string(routine) + " with no matrix input open (MTXOPN)");
        return false;
    }
    sync_working(r);
    return true;
}

// The layout of the input: split count and the between variables that are
// factor variables (a lone string between ROWTYPE_ and VARNAME_ is a label).
void read_layout(Reader& r, const Dictionary& d) {
    // A position already in MTIROWTY takes precedence over the name lookup. With ROWTYPE_ at 3 and
    // VARNAME_ at 6, nsplit is 2 and positions 4 and 5 are the candidates for factors. Without
    // ROWTYPE_ the clamp turns -1 into 0.
    std::int32_t rowty = CMNMTI.MTIROWTY > 0 ? CMNMTI.MTIROWTY : d.find("ROWTYPE_");
    r.nsplit = std::clamp(rowty - 1, 0, 8);
    r.fact_pos.clear();
    std::int32_t name = d.find("VARNAME_");
    if (name == 0) name = d.find("FACTOR_");
    // Covers a missing ROWTYPE_, a missing name variable (0) and a name variable directly after
    // ROWTYPE_; in each case there are no factor variables.
    if (rowty < 1 || name <= rowty + 1) return;
    std::vector<std::int32_t> between;
    for (std::int32_t p = rowty + 1; p < name; ++p)
        if (!d.positions[static_cast<std::size_t>(p - 1)].is_continuation()) between.push_back(p);
    if (between.size() == 1 && d.positions[static_cast<std::size_t>(between[0] - 1)].is_string()) return;
    // Split and factor cells share 16 places, so 2 split variables leave room for 14 factors;
    // further ones are ignored.
    const std::size_t room = static_cast<std::size_t>(16 - r.nsplit);
    if (between.size() > room) between.resize(room);
    r.fact_pos = std::move(between);
}

// --- the writer ---------------------------------------------------------------------

enum class OutKind { None, Corr, Factor, Prox };

// State of the one matrix output. begin_output and finish_names lay out the dictionary, MTXVAR
// appends the value variables, then each row is begun by begin_row, filled by MTXVOB or
// matrix_values and finished by MTXWRT. The columns are always split variables, ROWTYPE_, between
// variables, name or factor number, values.
struct Writer {
    OutKind kind = OutKind::None;
    std::int32_t dict_id = 0;
    std::vector<std::int32_t> split_keys;  // GLBSPKEY element of each split variable
    std::int32_t rowtype_pos = 0;
    std::int32_t name_pos = 0;             // VARNAME_ or FACTOR_
    bool row_open = false;
    std::vector<double> row;
    // The row everything missing (blank for strings) of the dictionary the
    // rows were last begun for, and that dictionary.
    std::vector<double> empty_row;
    // Compared by address only, to tell whether empty_row still fits; begin_row checks the row
    // size as well, since MTXVAR can lengthen the same dictionary.
    const Dictionary* empty_of = nullptr;
    std::int32_t next = 0;                 // values given in the row
    std::int64_t rows = 0;
    bool file_started = false;             // MTXDIC
    DataTable table;                       // rows for the working file
    // Set by the first MTXWRT to the working file. From then on begin_row and output_variable_name
    // use the table's own copy of the dictionary.
    bool table_begun = false;
    bool replace = false;                  // MTXNDI asked for the replacement
};

Writer& wtr() {
    static Writer w;
    return w;
}

bool output_is_working() { return CMNMTX.MTXACTIV != 0 || CMNMTX.MTXUNIT == CMNSYS.SYSWFILE; }

// Keeps name, type, formats and label reference but clears the missing-value fields and
// extra_slot, so the output variable carries no missing-value definition of its source.
Variable copy_definition(const Variable& v) {
    Variable c = v;
    c.miss_code = 0;
    for (auto& m : c.miss) m = 0.0;
    c.extra_slot = 0;
    return c;
}

Variable string_variable(std::string_view name, std::int32_t width) {
    Variable v;
    v.name = std::string(name);
    v.vtype = width;
    v.print_format = v.write_format = pack_format(kFormatString, width, 0);
    return v;
}

// The input's dictionary when the matrix input is a named file.
const Dictionary* named_input_dictionary() {
    if (CMNMTI.MTIACTIV || CMNMTI.MTIDICID <= 1) return nullptr;
    return find_dictionary(CMNMTI.MTIDICID);
}

// Starts an output dictionary with its split variables and ROWTYPE_.
Dictionary& begin_output(OutKind kind) {
    Writer& w = wtr();
    // Resetting the writer drops collected rows and the replace request, so MTXNDI has an effect
    // only when it is called after the output has been begun.
    w = Writer{};
    w.kind = kind;
    Dictionary& d = new_dictionary();
    w.dict_id = d.id;
    CMNMTX.MTXDICID = d.id;
    std::vector<std::pair<std::int32_t, const Variable*>> split;  // key element, definition
    if (const Dictionary* in = named_input_dictionary()) {
        // For a named input the split variables are its leading positions, and element k of the
        // key is position k + 1, the same order in which record_split fills GLBSPKEY.
        const std::int32_t n = std::clamp(CMNMTI.MTIROWTY - 1, 0, std::min(8, in->npositions()));
        for (std::int32_t k = 0; k < n; ++k) split.emplace_back(k, &in->positions[static_cast<std::size_t>(k)]);
    } else {
        const Dictionary& wd = working_dictionary();
        const std::int32_t n = std::clamp(CMNGLB.GLBNSPLT, 0, 8);
        for (std::int32_t k = 0; k < n; ++k) {
            // GLBSPLVR is used from element 1 and GLBSPKEY from element 0, so split variable k has
            // its position in k + 1 and its value in k. An invalid position is skipped, but later
            // ones keep their own key element.
            const std::int32_t p = CMNGLB.GLBSPLVR[k + 1];
            if (p >= 1 && p <= wd.npositions()) split.emplace_back(k, &wd.positions[static_cast<std::size_t>(p - 1)]);
        }
    }
    for (const auto& [key, def] : split) {
        // A skipped variable gets neither a column nor a key, so entry s of split_keys always
        // belongs to output column s, as MTXWRT assumes.
        if (def->is_continuation() || d.find(def->name) != 0) continue;
        Variable v = copy_definition(*def);
        // A split value is one 8-byte cell, so a longer string is declared with width 8 to take up
        // a single position.
        if (v.vtype > 8) v = string_variable(v.name, 8);
        d.append(v);
        w.split_keys.push_back(key);
    }
    w.rowtype_pos = d.append(string_variable("ROWTYPE_", 8));
    return d;
}

// Must run after the between variables have been appended: begin_row takes the gap between
// rowtype_pos and name_pos as the number of between values a row can hold.
void finish_names(Dictionary& d, bool factor_matrix) {
    Writer& w = wtr();
    if (factor_matrix) {
        Variable f;
        f.name = "FACTOR_";
        f.vtype = 0;
        f.print_format = f.write_format = pack_format(kFormatNumeric, 8, 0);
        w.name_pos = d.append(f);
    } else {
        w.name_pos = d.append(string_variable("VARNAME_", 8));
    }
}

Dictionary* output_dictionary(const char* routine) {
    Writer& w = wtr();
    Dictionary* d = w.kind == OutKind::None ? nullptr : find_dictionary(w.dict_id);
    if (!d) host_diag(std::string(routine) + " with no matrix output begun (MTXMRD, MTXFAC or MTXMPD)");
    return d;
}

// Begins a row: everything missing (blank for strings), then the row type,
// the between values and the name or factor number.
void begin_row(const char* routine, std::string_view kind, std::int32_t k, const void* cells, std::string_view name,
               double factor_number) {
    Writer& w = wtr();
    const Dictionary* d = w.table_begun ? &w.table.dict : output_dictionary(routine);
    if (!d) return;
    // Only a diagnostic: the unwritten row is overwritten by the new one.
    if (w.row_open) host_diag(std::string(routine) + ": the previous row was not written (MTXWRT)");
    const std::int32_t npos = d->npositions();
    // The template is rebuilt when the dictionary changes, which happens when rows move to the
    // table's copy, or when its number of positions changes. Otherwise it is reused for each row.
    if (w.empty_of != d || w.empty_row.size() != static_cast<std::size_t>(npos)) {
        w.empty_row.assign(static_cast<std::size_t>(npos), kSysmis);
        for (std::int32_t p = 1; p <= npos; ++p)
            if (d->positions[static_cast<std::size_t>(p - 1)].vtype != 0)
                w.empty_row[static_cast<std::size_t>(p - 1)] = blank_cell();
        w.empty_of = d;
    }
    // The positions up to the values; the values not given are made
    // missing when the row is written.
    if (w.row.size() == w.empty_row.size())
        std::copy(w.empty_row.begin(), w.empty_row.begin() + std::min<std::ptrdiff_t>(w.name_pos, npos), w.row.begin());
    else
        w.row = w.empty_row;
    w.row[static_cast<std::size_t>(w.rowtype_pos - 1)] = text_cell(kind);
    // With ROWTYPE_ at position 2 and VARNAME_ at 5 there is room for 2 between values, at
    // positions 3 and 4. More than that gives a diagnostic, and the surplus is not stored.
    const std::int32_t room = w.name_pos - w.rowtype_pos - 1;
    if (k > room) host_diag(std::string(routine) + ": " + std::to_string(k) + " between values for " +
                            std::to_string(room) + " positions");
    const auto* c = static_cast<const unsigned char*>(cells);
    // The cells are copied as bytes because they may hold text as well as numbers. Null cells
    // leave the between positions at their missing or blank values.
    for (std::int32_t j = 0; j < std::min(k, room) && c; ++j)
        std::memcpy(&w.row[static_cast<std::size_t>(w.rowtype_pos + j)], c + 8 * j, 8);
    // The output kind decides what goes in: a factor matrix stores the number and ignores the
    // name, while the other kinds store the name and ignore the number.
    w.row[static_cast<std::size_t>(w.name_pos - 1)] = w.kind == OutKind::Factor ? factor_number : text_cell(name);
    w.next = 0;
    w.row_open = true;
}

// The name of output variable i (the i-th variable after VARNAME_).
std::string output_variable_name(std::int32_t i) {
    Writer& w = wtr();
    const Dictionary* d = w.table_begun ? &w.table.dict : find_dictionary(w.dict_id);
    if (!d) return {};
    std::int32_t seen = 0;
    // Continuation positions are passed over, so i counts variables and not positions. An i
    // outside the range gives a diagnostic and an empty name, which begin_row stores as blanks.
    for (std::int32_t p = w.name_pos + 1; p <= d->npositions(); ++p) {
        const Variable& v = d->positions[static_cast<std::size_t>(p - 1)];
        if (v.is_continuation()) continue;
        if (++seen == i) return v.name;
    }
    host_diag("MTXCRR: output variable " + std::to_string(i) + " of " + std::to_string(seen));
    return {};
}

void replace_working_file(Writer& w) {
    std::vector<std::string> split_names;
    const Dictionary& old = working_dictionary();
    // The split variables are remembered by name before the file is replaced, since their
    // positions in the matrix dictionary can differ.
    for (std::int32_t p : session_split_variables())
        if (p >= 1 && p <= old.npositions())
            split_names.push_back(old.positions[static_cast<std::size_t>(p - 1)].name);
    DataTable t = std::move(w.table);
    t.dict.file_label = "MATRIX FILE";
    t.dict.weight_name.clear();
    install_active_file(std::move(t));
    std::vector<std::int32_t> split;
    const Dictionary& now = working_dictionary();
    for (const std::string& n : split_names) {
        std::int32_t p = now.find(n);
        // A split variable that the new file lacks, or holds as a string longer than 8, is dropped
        // from the split list.
        if (p > 0 && now.positions[static_cast<std::size_t>(p - 1)].vtype <= 8) split.push_back(p);
    }
    set_split_variables(split);
}

}  // namespace

// --- per command -----------------------------------------------------------------------

void matrix_begin_command() {
    rdr() = Reader{};
    wtr() = Writer{};
}

// The replacement asked for by MTXNDI is carried out here and not while rows are written, so the
// procedure can read the old working file to its end and a failed command leaves it in place. A
// successful command that wrote no rows gets message 114 instead.
void matrix_end_command(bool failed, bool check_only) {
    Writer& w = wtr();
    if (w.replace && w.kind != OutKind::None && !failed && !check_only) {
        if (w.rows > 0 && w.table_begun) replace_working_file(w);
        else report(114, 1, 2);
    } else if (w.replace && w.kind != OutKind::None && failed && !check_only && w.rows > 0) {
        // The listing may already say the materials were written.
        report(116, 1, 1);
    }
    rdr() = Reader{};
    wtr() = Writer{};
}

// Applies to a named input on that unit only; a working-file input is rewound by sync_working.
void matrix_note_rewind(std::int32_t unit) {
    Reader& r = rdr();
    if (r.open && !r.working && r.unit == unit) rewind(r);
}

std::int64_t matrix_reader_record() {
    Reader& r = rdr();
    sync_working(r);
    return r.cursor == Cursor::Before ? -1 : r.cur;
}
bool matrix_reader_open() { return rdr().open; }
std::int64_t matrix_rows_written() { return wtr().rows; }

}  // namespace quav

using namespace quav;

// --- the reader ---------------------------------------------------------------------------

void MTXINI() {
    for (auto& k : CMNMTI.MTISPKEY) k = 0.0;
    CMNMTI.MTIUNIT = CMNMTI.MTIDICID = CMNMTI.MTIRECIX = CMNMTI.MTINVARS = 0;
    CMNMTI.MTINSPLT = CMNMTI.MTIROWTY = 0;
    CMNMTI.MTIACTIV = CMNMTI.MTI0064 = 0;
    CMNMTX.MTXUNIT = CMNMTX.MTXDICID = 0;
    CMNMTX.MTXACTIV = CMNMTX.MTX001C = 0;
    CMNGLB.GLBEOMAT = 0;
    rdr() = Reader{};
    wtr() = Writer{};
}

void MTXINI(Workspace& ws) {
    Reader& r = rdr();
    // The block has to be released before the plain MTXINI clears the reader, because block_cell
    // is the only record of it here. The ownership test avoids releasing a block that is no longer
    // the host's.
    if (r.block_cell != 0) {
        const Workspace::Block* b = ws.block_at(r.block_cell);
        if (b && b->host_owned) ws.release(r.block_cell);
    }
    MTXINI();
}

void MTXOPN(Workspace& ws, std::int32_t& flag) {
    quav::end_of_parse();  // the work on the data begins
    Reader& r = rdr();
    flag = 0;
    // A second open is accepted with flag 0 and leaves the reader at its present record.
    if (r.open) return;
    // The new state is built in a local reader and moved over only when everything has succeeded,
    // so a failed open leaves the reader closed.
    Reader n;
    const Dictionary* d = nullptr;
    if (CMNMTI.MTIACTIV) {
        n.working = true;
        d = &working_dictionary();
        n.npos = std::min<std::int32_t>(d->npositions(), static_cast<std::int32_t>(active_columns().size()));
        n.nrecords = active_case_count();
    } else {
        std::int32_t status = 0;
        n.unit = CMNMTI.MTIUNIT;
        n.table = unit_input_table(n.unit, status);
        if (!n.table) {
            flag = 1;
            return;
        }
        d = &n.table->dict;
        n.npos = n.table->dict.npositions();
        n.nrecords = n.table->ncases;
    }
    // A count set beforehand is kept, even above npos; the extra elements then read as
    // system-missing. Otherwise the whole record is taken.
    if (CMNMTI.MTINVARS <= 0) CMNMTI.MTINVARS = n.npos;
    n.nvars = CMNMTI.MTINVARS;
    read_layout(n, *d);
    std::int64_t first = 0;
    // Each value takes two workspace cells, and at least one value is reserved even when nvars is
    // 0.
    if (!ws.reserve(2 * std::max<std::int64_t>(n.nvars, 1), first, true, n.nvars, 8)) {
        report(301, 1, 3, "matrix record");
        flag = 1;
        return;
    }
    n.block_cell = first;
    // Turns the cell number into an index of 8-byte elements: a block starting at cell 5 begins at
    // element 3.
    CMNMTI.MTIRECIX = static_cast<std::int32_t>((first + 1) / 2);
    {
        double* block = ws.r8_at(CMNMTI.MTIRECIX, std::max(n.nvars, 1));
        for (std::int32_t p = 0; p < std::max(n.nvars, 1); ++p) block[p] = kSysmis;
    }
    n.open = true;
    r = std::move(n);
    // An input without records opens with flag 0 but stands at End at once, with GLBEOMAT set and
    // the block all missing.
    if (r.nrecords == 0) {
        pass_end(r);
        return;
    }
    // Loading and accepting the first record here puts its keys in MTISPKEY and GLBSPKEY before
    // the first test, so QMXSSF then answers true for that group without a boundary.
    load_record(r, ws, 0);
    accept_group(r);
}

void MTXOPN(Workspace& ws, bool& flag) {
    std::int32_t f = 0;
    MTXOPN(ws, f);
    flag = f != 0;
}

// True while the current record belongs to the accepted split group. With keys A, A, B the call at
// the third record returns false once; the next call there accepts B and returns true. At the end
// of the input it returns false with GLBEOMAT set, which tells the caller the two kinds of false
// apart.
bool QMXSSF(Workspace& ws) {
    Reader& r = rdr();
    if (!ready(r, "QMXSSF")) {
        CMNGLB.GLBEOMAT = 1;
        return false;
    }
    if (r.cursor == Cursor::Before) advance(r, ws);
    if (r.cursor == Cursor::End) {
        CMNGLB.GLBEOMAT = 1;
        return false;
    }
    if (!r.accepted || r.split_mark == r.cur) {
        accept_group(r);
        return true;
    }
    blk::cell8 key[8];
    record_split(r, r.cur, key);
    if (same_cells(key, r.acc_split, r.nsplit)) return true;
    r.split_mark = r.cur;
    return false;
}

// The same protocol as QMXSSF for the first n factor variables. It does not compare split values,
// so a split change has to be found by QMXSSF.
bool QMXSGR(Workspace& ws, std::int32_t n) {
    Reader& r = rdr();
    if (!ready(r, "QMXSGR")) {
        CMNGLB.GLBEOMAT = 1;
        return false;
    }
    if (r.cursor == Cursor::Before) advance(r, ws);
    if (r.cursor == Cursor::End) {
        CMNGLB.GLBEOMAT = 1;
        return false;
    }
    if (!r.accepted) {
        accept_group(r);
        return true;
    }
    n = std::clamp(n, 0, static_cast<std::int32_t>(r.fact_pos.size()));
    blk::cell8 vals[16];
    record_factors(r, r.cur, n, vals);
    if (r.fact_mark == r.cur) {
        // Only the first n factor values are taken over, and GLBSPKEY and the split mark stay
        // untouched, unlike in accept_group.
        std::memcpy(r.acc_fact, vals, 8 * static_cast<std::size_t>(n));
        r.fact_mark = -1;
        return true;
    }
    if (same_cells(vals, r.acc_fact, n)) return true;
    r.fact_mark = r.cur;
    return false;
}

bool QMXSVM(Workspace&) {
    const Dictionary* d = find_dictionary(CMNMTI.MTIDICID);
    if (!d) return false;
    const std::int32_t rt = d->find("ROWTYPE_");
    // At most 8 split variables may stand before ROWTYPE_, so it must be among the first 9
    // positions.
    if (rt == 0 || rt - 1 > 8) return false;
    auto var = [&](std::int32_t p) -> const Variable& { return d->positions[static_cast<std::size_t>(p - 1)]; };
    if (var(rt).vtype <= 0 || var(rt).vtype > 8) return false;
    for (std::int32_t p = 1; p < rt; ++p)
        if (var(p).is_continuation() || var(p).vtype > 8) return false;
    std::int32_t x = d->find("VARNAME_");
    if (x != 0) {
        if (var(x).vtype <= 0 || var(x).vtype > 8) return false;
    } else {
        x = d->find("FACTOR_");
        if (x == 0 || var(x).vtype != 0) return false;
    }
    if (x <= rt) return false;
    for (std::int32_t p = x + 1; p <= d->npositions(); ++p)
        if (var(p).vtype != 0) return false;
    const std::int32_t nsplit = std::clamp(CMNGLB.GLBNSPLT, 0, 8);
    // With split processing on, the input must have the same split variables in the same order,
    // matched by name and by being numeric or string. With it off, the input may still have split
    // variables of its own.
    if (nsplit > 0) {
        if (rt - 1 != nsplit) return false;
        const Dictionary& w = working_dictionary();
        for (std::int32_t k = 1; k <= nsplit; ++k) {
            const std::int32_t p = CMNGLB.GLBSPLVR[k];
            if (p < 1 || p > w.npositions()) return false;
            const Variable& s = w.positions[static_cast<std::size_t>(p - 1)];
            if (s.name != var(k).name || (s.vtype == 0) != (var(k).vtype == 0)) return false;
        }
    }
    return true;
}

void MTXOBV(Workspace& ws, std::int32_t first, std::int32_t count, void* dest, std::int32_t advance_flag,
            std::int32_t& error) {
    Reader& r = rdr();
    error = 0;
    if (!ready(r, "MTXOBV")) {
        error = 1;
        return;
    }
    if (count > 0) {
        // The sum is formed in 64 bits so that a large first and count cannot overflow. On an
        // error dest is left unchanged.
        if (r.cursor == Cursor::End || first < 1 || static_cast<std::int64_t>(first) + count - 1 > r.nvars) {
            error = 1;
        } else if (dest) {
            // The copy is bytewise, which keeps string cells intact, and memmove permits a
            // destination that overlaps the block. A null dest copies nothing and is no error.
            std::memmove(dest, ws.r8_at(CMNMTI.MTIRECIX + first - 1, count), 8 * static_cast<std::size_t>(count));
        }
    }
    // The step is taken even after an error above, and with count 0 it simply skips a record.
    if (advance_flag) advance(r, ws);
}

void MTXOBV(Workspace& ws, std::int32_t first, std::int32_t count, void* dest, std::int32_t advance_flag,
            bool& error) {
    std::int32_t e = 0;
    MTXOBV(ws, first, count, dest, advance_flag, e);
    error = e != 0;
}

void MTXMAP(Workspace& ws, const std::int32_t* list, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            std::int32_t m1, std::int32_t m2) {
    map = 0;
    mapn = 0;
    if (QNOMEM(map, 4, std::max(k, 0), 4, ws)) {
        map = 0;
        ERROR(m1, 2, 3);
        return;
    }
    // mapn is set only after the space was obtained, so after a failure both map and mapn are 0.
    mapn = std::max(k, 0);
    const Dictionary* names = current_dictionary();
    if (!names) names = &working_dictionary();
    const Dictionary* in = CMNMTI.MTIACTIV ? &working_dictionary() : find_dictionary(CMNMTI.MTIDICID);
    std::int32_t x = in ? in->find("VARNAME_") : 0;
    if (in && x == 0) x = in->find("FACTOR_");
    std::vector<std::string> reported;
    for (std::int32_t i = 0; i < mapn; ++i) {
        const std::int32_t l = list ? list[i] : 0;
        std::string name;
        if (l >= 1 && l <= names->npositions()) name = names->positions[static_cast<std::size_t>(l - 1)].name;
        std::int32_t p = in && !name.empty() ? in->find(name) : 0;
        // A match counts only when it is numeric and lies after the name or factor column; split,
        // ROWTYPE_ and factor variables therefore map to 0.
        if (p != 0 && (p <= x || in->positions[static_cast<std::size_t>(p - 1)].vtype != 0)) p = 0;
        ws.cell(map + i) = p;
        // Each name is reported once however often it occurs in the list, but each occurrence
        // still gets its 0 in the map.
        if (p == 0 && std::find(reported.begin(), reported.end(), name) == reported.end()) {
            reported.push_back(name);
            report(m2, 2, 3, name);
        }
    }
}

void MTXMAP(Workspace& ws, const std::int32_t* list, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            Workspace&, std::int32_t m1, std::int32_t m2) {
    MTXMAP(ws, list, k, map, mapn, m1, m2);
}

void MTXMAP(const std::int32_t* list, std::int32_t, std::int32_t k, std::int32_t& map, std::int32_t& mapn,
            Workspace& ws, std::int32_t m1, std::int32_t m2) {
    MTXMAP(ws, list, k, map, mapn, m1, m2);
}

// Returns the place in the list, counted from 1, and not the dictionary position: with list {7, 3}
// and the name of variable 3 the result is 2. Only the first 8 characters of name count, and 0
// means no match.
std::int32_t MTXMCH(std::string_view name, std::int32_t k, const std::int32_t* list, Workspace&) {
    const std::string n = normal_name(name.substr(0, std::min<std::size_t>(name.size(), 8)));
    if (n.empty() || !list) return 0;
    const Dictionary* d = current_dictionary();
    if (!d) d = &working_dictionary();
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int32_t p = list[i];
        if (p >= 1 && p <= d->npositions() && d->positions[static_cast<std::size_t>(p - 1)].name == n) return i + 1;
    }
    return 0;
}

std::int32_t MTXMCH(const void* name8, std::int32_t k, const std::int32_t* list, Workspace& ws) {
    if (!name8) return 0;
    return MTXMCH(std::string_view(static_cast<const char*>(name8), 8), k, list, ws);
}

std::int32_t MTXDIJ(std::int32_t variable, std::int32_t dictionary, Workspace&) {
    const Dictionary& w = working_dictionary();
    const Dictionary* d = find_dictionary(dictionary);
    if (!d || variable < 1 || variable > w.npositions()) return 0;
    const Variable& v = w.positions[static_cast<std::size_t>(variable - 1)];
    return v.is_continuation() ? 0 : d->find(v.name);
}

void MTXCLI(Workspace& ws) {
    Reader& r = rdr();
    if (r.block_cell != 0) {
        const Workspace::Block* b = ws.block_at(r.block_cell);
        if (b && b->host_owned) ws.release(r.block_cell);
    }
    // Needs the reader's unit, so it must come before the reader is reset below. A working-file
    // input has no unit to close.
    if (!r.working && r.unit != 0) FICLOS(r.unit);
    const std::int32_t id = CMNMTI.MTIDICID;
    if (id > 1) {
        // The current dictionary is moved off the input's before that one is dropped, so DICCURID
        // does not refer to a dictionary that is gone.
        if (CMNDIC.DICCURID == id) CMNDIC.DICCURID = 1;
        drop_dictionary(id);
        CMNMTI.MTIDICID = 0;
        DICGNV(ws);
    }
    CMNMTI.MTIRECIX = 0;
    r = Reader{};
}

// --- the writer -----------------------------------------------------------------------------

void MTXMRD(std::int32_t, Workspace&, std::int32_t nfact, const std::int32_t* factor_vars, std::int32_t) {
    Dictionary& d = begin_output(OutKind::Corr);
    const Dictionary& w = working_dictionary();
    const Dictionary* in = CMNMTI.MTIACTIV ? &w : find_dictionary(CMNMTI.MTIDICID);
    std::vector<std::int32_t> in_between;
    if (in) {
        // The probe is a throwaway reader used only to find the input's between variables; the
        // open reader is not disturbed.
        Reader probe;
        read_layout(probe, *in);
        in_between = probe.fact_pos;
    }
    for (std::int32_t k = 0; k < nfact; ++k) {
        const std::int32_t idx = factor_vars ? factor_vars[k] : 0;
        const Variable* def = nullptr;
        // Index 0 stands for a factor without a working-file variable: factor k then takes the
        // definition of the input's k-th between variable.
        if (idx >= 1 && idx <= w.npositions()) def = &w.positions[static_cast<std::size_t>(idx - 1)];
        else if (idx == 0 && in && static_cast<std::size_t>(k) < in_between.size())
            def = &in->positions[static_cast<std::size_t>(in_between[static_cast<std::size_t>(k)] - 1)];
        if (!def || def->is_continuation()) {
            host_diag("MTXMRD: factor variable " + std::to_string(k + 1) + " (" + std::to_string(idx) +
                      ") has no definition");
            continue;
        }
        Variable v = copy_definition(*def);
        if (v.vtype > 8) v = string_variable(v.name, 8);
        if (d.find(v.name) == 0) d.append(v);
    }
    finish_names(d, false);
}

void MTXFAC(std::int32_t, Workspace&) {
    Dictionary& d = begin_output(OutKind::Factor);
    finish_names(d, true);
}

void MTXMPD(std::int32_t, Workspace&, std::int32_t idwidth, std::int32_t idvar, std::int32_t,
            std::int32_t bynumber) {
    Dictionary& d = begin_output(OutKind::Prox);
    // The ID variable is one of the current dictionary: the working file's,
    // or a matrix input's label variable while that dictionary is current.
    const Dictionary* cur = current_dictionary();
    const Dictionary& w = cur ? *cur : working_dictionary();
    if (bynumber) {
        d.append(string_variable("CASELAB_", 8));
    } else if (idvar >= 1 && idvar <= w.npositions() &&
               !w.positions[static_cast<std::size_t>(idvar - 1)].is_continuation()) {
        const Variable& id = w.positions[static_cast<std::size_t>(idvar - 1)];
        // A width of 0 or less becomes 8 and one above 20 becomes 20, so 30 gives 20. Unlike split
        // and factor variables, the ID may be wider than 8.
        Variable v = string_variable(id.name, std::clamp(idwidth > 0 ? idwidth : 8, 1, 20));
        v.label_ref = id.label_ref;
        if (d.find(v.name) == 0) d.append(v);
    }
    finish_names(d, false);
}

// Call it once per value variable after the output is begun and before the first row. Strings and
// names already in the output are refused with error 1, which also catches a variable used as
// split or factor.
void MTXVAR(std::int32_t index, std::int32_t& error, Workspace&) {
    error = 0;
    Dictionary* d = output_dictionary("MTXVAR");
    const Dictionary& w = working_dictionary();
    if (!d || index < 1 || index > w.npositions()) {
        error = 1;
        return;
    }
    const Variable& v = w.positions[static_cast<std::size_t>(index - 1)];
    if (v.vtype != 0 || d->find(v.name) != 0) {
        error = 1;
        return;
    }
    Variable c;
    c.name = v.name;
    c.vtype = 0;
    c.print_format = v.print_format;
    c.write_format = v.write_format;
    c.label_ref = v.label_ref;
    d->append(c);
}

void MTXVAR(std::int32_t index, bool& error, Workspace& ws) {
    std::int32_t e = 0;
    MTXVAR(index, e, ws);
    error = e != 0;
}

// Does nothing for output to the working file, whose rows are collected in memory. All variables
// must have been appended by now, as the dictionary is handed over here.
void MTXDIC(Workspace&) {
    Writer& w = wtr();
    const Dictionary* d = output_dictionary("MTXDIC");
    if (!d || output_is_working()) return;
    output_begin(CMNMTX.MTXUNIT, *d);
    // Proximity matrices are 32-bit reals (PROXIMITIES and CLUSTER keep them
    // so): their values are written as such.
    if (w.kind == OutKind::Prox) output_single_positions(CMNMTX.MTXUNIT, w.name_pos + 1, d->npositions() - w.name_pos);
    w.file_started = true;
}

void MTXREC(std::string_view name, std::string_view kind, Workspace&, std::int32_t k, const void* cells) {
    begin_row("MTXREC", kind, k, cells, name, kSysmis);
}

void MTXCRR(std::int32_t i, std::string_view kind, Workspace&, std::int32_t k, const void* cells) {
    begin_row("MTXCRR", kind, k, cells, output_variable_name(i), kSysmis);
}

// k lands in FACTOR_ only when the output was begun by MTXFAC; for the other kinds begin_row
// writes a blank name.
void MTXFTR(std::int32_t k, std::string_view kind, Workspace&) {
    begin_row("MTXFTR", kind, 0, nullptr, {}, static_cast<double>(k));
}

void MTXNOC(std::int32_t, std::int32_t, std::int32_t, Workspace&, std::int32_t k, const void* cells) {
    begin_row("MTXNOC", "N", k, cells, {}, kSysmis);
}

void MTXCNT(std::int32_t, std::int32_t, std::int32_t, Workspace&, std::int32_t k, const void* cells) {
    begin_row("MTXCNT", "COUNT", k, cells, {}, kSysmis);
}

void MTXMEA(Workspace&, std::int32_t k, const void* cells) { begin_row("MTXMEA", "MEAN", k, cells, {}, kSysmis); }

void MTXSTD(Workspace&, std::int32_t k, const void* cells) { begin_row("MTXSTD", "STDDEV", k, cells, {}, kSysmis); }

void MTXVOB(double value, Workspace&) {
    Writer& w = wtr();
    if (!w.row_open) {
        host_diag("MTXVOB with no row begun");
        return;
    }
    // name_pos counts from 1 and the row from 0, so name_pos is already the index of the first
    // value: with VARNAME_ at 4 the first value goes to row[4], position 5.
    const std::size_t p = static_cast<std::size_t>(w.name_pos + w.next);
    if (p >= w.row.size()) {
        host_diag("MTXVOB: value " + std::to_string(w.next + 1) + " of a row with " +
                  std::to_string(static_cast<std::int64_t>(w.row.size()) - w.name_pos) + " variables");
        return;
    }
    w.row[p] = value;
    ++w.next;
}

void quav::matrix_values(const double* values, std::int32_t count, Workspace& ws) {
    Writer& w = wtr();
    // The block copy is used only when all values fit. Otherwise the single calls store those that
    // fit and diagnose each one beyond the row.
    if (!w.row_open || count <= 0 || static_cast<std::size_t>(w.name_pos + w.next) + static_cast<std::size_t>(count) > w.row.size()) {
        // The checks and the diagnostics of MTXVOB, value by value.
        for (std::int32_t k = 0; k < count; ++k) MTXVOB(values[k], ws);
        return;
    }
    std::memcpy(w.row.data() + w.name_pos + w.next, values, static_cast<std::size_t>(count) * sizeof(double));
    w.next += count;
}

void MTXWRT(Workspace& ws) {
    Writer& w = wtr();
    if (!w.row_open) {
        host_diag("MTXWRT with no row begun");
        return;
    }
    w.row_open = false;
    // The row buffer is reused, so values of the previous row may still stand behind the ones
    // given. With name_pos 4 and 3 values in a row of 10, elements 7 to 9 are reset to missing.
    const std::size_t given = std::min(w.row.size(), static_cast<std::size_t>(w.name_pos + w.next));
    if (w.empty_row.size() == w.row.size())
        std::copy(w.empty_row.begin() + static_cast<std::ptrdiff_t>(given), w.empty_row.end(),
                  w.row.begin() + static_cast<std::ptrdiff_t>(given));
    // The split values are taken when the row is written, not when it is begun, so GLBSPKEY must
    // still hold the keys of the row's group at this point.
    for (std::size_t s = 0; s < w.split_keys.size(); ++s)
        w.row[s] = CMNGLB.GLBSPKEY[static_cast<std::size_t>(w.split_keys[s])];
    if (output_is_working()) {
        // The first row fixes the columns: the table takes a copy of the dictionary, and a
        // variable added to the original afterwards does not reach it.
        if (!w.table_begun) {
            const Dictionary* d = find_dictionary(w.dict_id);
            if (!d) return;
            w.table = DataTable{};
            w.table.dict = *d;
            w.table.columns.resize(static_cast<std::size_t>(d->npositions()));
            w.table_begun = true;
        }
        const std::size_t npos = w.table.columns.size();
        for (std::size_t p = 0; p < npos; ++p) w.table.columns[p].push_back(p < w.row.size() ? w.row[p] : kSysmis);
        ++w.table.ncases;
        ++w.rows;
        return;
    }
    // A caller that skipped MTXDIC gets the file begun with its first row. A row is counted only
    // when the write returns 0.
    if (!w.file_started) MTXDIC(ws);
    if (output_write_row(CMNMTX.MTXUNIT, w.row.data(), static_cast<std::int32_t>(w.row.size())) == 0) ++w.rows;
}

// Closes a named output only. Rows for the working file stay in the writer until
// matrix_end_command installs or drops them.
void MTXCLS(Workspace&) {
    Writer& w = wtr();
    if (w.kind == OutKind::None) return;
    if (!output_is_working() && is_file_unit(CMNMTX.MTXUNIT)) FICLOS(CMNMTX.MTXUNIT);
}

void MTXNDI(Workspace&) { wtr().replace = true; }
