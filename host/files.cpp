// File references, the open checks, system files and the output units with
// their commit at the end of a command.
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "host/activefile.h"
#include "host/atomicfile.h"
#include "host/blocks.h"
#include "host/csvwrite.h"
#include "host/diag.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "host/runfiles.h"
#include "host/threads.h"
#include "host/tokenizer.h"
#include "host/workfile.h"
#include "host/writecheck.h"

namespace quav {
namespace {

namespace fs = std::filesystem;

// The identity of a path for the same-file test.
struct FileId {
    std::string canon;  // weakly-canonical absolute path
    // dev and ino hold a real file's numbers only when this is true; otherwise both stay 0.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Works for files that do not exist yet, such as an output about to be written: weakly_canonical
// resolves links in the part of the path that exists and keeps the rest as given. When a step
// fails, the less resolved form of the path is used, so some name is there to compare.
FileId identify(const std::string& path) {
    FileId id;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    fs::path c = fs::weakly_canonical(p, ec);
    if (ec) c = p;
    id.canon = c.lexically_normal().string();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

// Equal names are enough, even when neither file exists. The device and inode numbers catch one
// file under two names, such as hard links. Both files must exist for that test, since two missing
// files would otherwise match on 0 and 0.
bool same_id(const FileId& a, const FileId& b) {
    if (a.canon == b.canon) return true;
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

// A thread that is waited for before it is replaced or destroyed.
struct Background {
    std::thread thread;
    Background() = default;
    Background(Background&& b) noexcept : thread(std::move(b.thread)) {}
    Background& operator=(Background&& b) noexcept {
        // Assigning to a std::thread that is still joinable ends the program, so the old thread is
        // joined first. The destructor joins for the same reason.
        wait();
        thread = std::move(b.thread);
        return *this;
    }
    ~Background() { wait(); }
    void wait() {
        if (thread.joinable()) thread.join();
    }
};

// An output data file being written.
struct OutFile {
    bool begun = false;      // its dictionary was given (SVDIC, MTXDIC)
    DataTable row;           // the dictionary (no cases)
    AtomicFile file;         // the CSV file, made at the first row
    // Also counted in a check-only run, where no file is made. A count above 0 therefore does not
    // mean there is a file; the commit tests file.active() as well.
    std::int64_t rows = 0;
    bool failed = false;     // a write failed (reported); nothing is kept
    bool stored = false;     // rows were given in a check-only run (no file)
    std::vector<double> pending;  // FBWRIT's values of an unfinished case
    std::vector<std::int32_t> numeric;  // the 0-based positions of numbers
    CsvRowWriter text;       // the text of rows
    // Value p of held row r is at r * npositions + p.
    std::vector<double> rows_held;  // rows given but not yet made text (values row after row)
    // Held rows are made text and written by a thread of their own while
    // the next rows are given: its rows, whether writing failed (reported
    // once it has ended).
    Background background;
    // Belongs to the background thread while it runs: other code may touch this, text_writing,
    // writing_failed or file only after background.wait().
    std::vector<double> rows_writing;
    // The text of the rows being written, block by block, in order; the
    // buffers are kept from one batch to the next.
    std::vector<RowText> text_writing;
    // A plain bool set by the thread. The join in background.wait() is what makes its value
    // visible to the reader.
    bool writing_failed = false;
};

// Rows are made text many at a time (on the host's threads): at most about
// this many values are held.
constexpr std::size_t kHeldValues = std::size_t{1} << 20;

// One file reference of the current command, for reading or for writing. The background thread
// holds a reference to out, so a Unit must not be moved once rows are being written; the map of
// units keeps each one at a fixed address.
struct Unit {
    std::string path;
    // 1 reads, 2 writes; FILREF turns any other value into 1.
    std::int32_t direction = 1;
    FileId ids[2];           // the CSV file and its dictionary file
    std::int32_t status = 0; // first failure, 0 none
    // Set even when the open check failed, so that later calls return the kept status and do not
    // check again.
    bool opened = false;
    // Set by FICLOS. A closed output takes no more rows, and its path may be referenced again for
    // writing in the same command.
    bool closed = false;
    // Reading.
    bool loaded = false;
    // The whole file, read in one go by the first call of unit_input_table that needs it.
    DataTable table;
    std::int64_t next_case = 0;
    // The id of the dictionary SFDICR last filled from this file, 0 before that.
    std::int32_t dict_id = 0;
    // Writing.
    OutFile out;
};

struct FileState {
    // Only counts up: the units are cleared for each command but this is not, so a unit number
    // kept from an earlier command finds nothing instead of a different file.
    std::int32_t next_unit = kFirstFileUnit;
    std::map<std::int32_t, Unit> units;
};

FileState& fst() {
    static FileState s;
    return s;
}

// Null for a number that is not a current file reference. The pointer stays good while other units
// are added, until the units are cleared at the start or end of a command.
Unit* find_unit(std::int32_t unit) {
    auto& u = fst().units;
    auto it = u.find(unit);
    return it == u.end() ? nullptr : &it->second;
}

// The wait must come first, as the thread may still be reading rows_writing and writing to the
// file. The text blocks get size 0 and are not freed, which keeps their buffers for reuse.
void discard_output(OutFile& o) {
    o.background.wait();
    o.writing_failed = false;
    o.rows_writing.clear();
    for (RowText& t : o.text_writing) t.size = 0;
    o.rows_held.clear();
    o.file.discard();
}

// Reports the first failure of an output and no later one, and keeps an earlier status if there is
// one. The rows and the unfinished file are dropped at once; later rows are refused because failed
// stays set.
void fail_output(Unit& u, std::int32_t number) {
    if (!u.out.failed) report(number, 1, 3, u.path);
    u.out.failed = true;
    if (u.status == 0) u.status = number;
    discard_output(u.out);
}

// Makes the held rows text and writes it to the file.  With wait false a
// thread of its own does that and this returns at once; a failure is then
// reported by the next flush.  False (110 reported) when writing failed.
bool flush_output(Unit& u, bool wait = true) {
    OutFile& o = u.out;
    // At most one batch is being written at a time. Waiting here keeps the batches in row order in
    // the file and makes writing_failed readable.
    o.background.wait();
    if (o.writing_failed) {
        o.writing_failed = false;
        fail_output(u, 110);
        return false;
    }
    if (o.failed) return false;
    // No file was made, because no row was given or the run only checks, so there is nothing to
    // write.
    if (!o.file.active()) return true;
    if (!o.rows_held.empty()) {
        // The swap hands the full buffer to the writer and gives the emptied one, with its
        // capacity, to the next rows.
        o.rows_writing.swap(o.rows_held);
        o.rows_held.clear();
        const std::size_t npos = static_cast<std::size_t>(o.row.dict.npositions());
        const int threads = host_threads();
        auto work = [&o, npos, threads]() {
            try {
                // Each block of text is written while the next are made.
                if (npos > 0)
                    o.writing_failed = !o.text.make_rows(o.rows_writing.data(), o.rows_writing.size() / npos,
                                                         o.text_writing, threads,
                                                         [&o](std::string_view t) { return o.file.write(t); });
            } catch (...) {
                // An exception that left a thread's function would end the program, so it is
                // turned into a failed write, which the waiting code reports.
                o.writing_failed = true;
            }
            o.rows_writing.clear();
            for (RowText& t : o.text_writing) t.size = 0;
        };
        if (!wait) {
            try {
                o.background.thread = std::thread(work);
                // Returns without flushing the file: the thread is using it now. The result is
                // known at the next flush_output, so true here does not yet mean that the rows
                // were written.
                return true;
            } catch (const std::system_error&) {
                // No thread to be had: the work is done here.
            }
        }
        work();
        if (o.writing_failed) {
            o.writing_failed = false;
            fail_output(u, 110);
            return false;
        }
    }
    if (o.file.flush()) return true;
    fail_output(u, 110);
    return false;
}

// Mode 1: the file can be read; mode 2: its folder can be written.
std::int32_t check_open(const std::string& path, std::int32_t mode) {
    // Returns 0, or 102 when the path cannot be written and 101 when it cannot be read. Nothing is
    // opened or created here, so a later read or create can still fail.
    struct stat st;
    if (mode == 2) {
        std::error_code ec;
        // The path is made absolute so that a bare name has a folder: "out.csv" in /work gives
        // "/work", where parent_path of the bare name would be empty.
        fs::path abs = fs::absolute(fs::path(path), ec);
        if (ec || path.empty()) return 102;
        fs::path dir = abs.parent_path();
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 102;
        // The folder's rights are tested, not those of an existing file: the output is made in the
        // folder and renamed into place. Making a name there needs both write and search
        // permission.
        if (::access(dir.c_str(), W_OK | X_OK) != 0) return 102;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 102;
        return 0;
    }
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 101;
    if (::access(path.c_str(), R_OK) != 0) return 101;
    return 0;
}

// Any mode but 2 is checked as a read. An earlier failure is kept in status, so the first cause is
// the one callers see.
void open_unit(Unit& u, std::int32_t mode) {
    std::int32_t s = check_open(u.path, mode == 2 ? 2 : 1);
    if (u.status == 0) u.status = s;
    u.opened = true;
}

// Commits one output: the CSV file and its dictionary file, renamed into
// place together (a failure leaves an earlier pair as it was).
bool commit_output(Unit& u) {
    OutFile& o = u.out;
    // Waits for the background thread and writes the last held rows; the file must be complete
    // before it is renamed.
    if (!flush_output(u)) return false;
    AtomicFile dict;
    // The dictionary file is written only now, after the rows, and commit_pair is reached only
    // when both files are complete. If any step fails, fail_output discards the CSV file too.
    if (!dict.create(u.path + ".dict") || !dict.write(dictionary_text(o.row.dict, o.row.dict.weight_name)) ||
        !commit_pair(o.file, dict)) {
        fail_output(u, 110);
        return false;
    }
    return true;
}

// The text of the file reference at the current token; false when there is
// none.  Names keep their letter case when the tokenizer keeps it.
template <class T>
std::string token_as_written(const T& t) {
    // The test is made at compile time: a token type without a member named written takes the text
    // below. This works only in a template, where the untaken branch is not compiled for that
    // type.
    if constexpr (requires { t.written; }) {
        if (!std::string_view(t.written).empty()) return std::string(t.written);
    }
    return t.text;
}

bool reference_text(std::string& out) {
    const std::int32_t type = CMNSYM.SYMTYPE;
    if (type != 2 && type != 4) return false;
    const Token& t = token_at(CMNSYM.SYMPOS);
    // The token at SYMPOS is used only when its type agrees with the current symbol. Otherwise the
    // text comes from ASYMTEXT, with the length held to 0..256.
    if (t.type == type) {
        out = token_as_written(t);
    } else {
        std::size_t n = static_cast<std::size_t>(std::clamp(CMNSYM.SYMLEN, 0, 256));
        out.assign(CMASYM.ASYMTEXT, n);
    }
    if (out.empty()) return false;
    // A type 2 reference of more than 8 characters is refused, as is an empty one; FILREF then
    // gives status 103.
    if (type == 2 && out.size() > 8) return false;
    return true;
}

// Every pairing is tested, CSV and dictionary file alike. With a unit on "a", whose dictionary
// file is "a.dict", a new reference to "a.dict" matches although the CSV names differ.
bool holds_same(const Unit& u, const FileId (&ids)[2]) {
    for (const FileId& a : u.ids)
        for (const FileId& b : ids)
            if (same_id(a, b)) return true;
    return false;
}

bool names_active_file(const FileId (&ids)[2]) {
    for (const std::string* p : {&active_csv_path(), &active_dict_path()}) {
        if (p->empty()) continue;
        FileId a = identify(*p);
        for (const FileId& b : ids)
            if (same_id(a, b)) return true;
    }
    return false;
}

// The record-unit handler: FBWRIT, FBREAD and FRWIND on file units.
struct FileUnitHandler final : RecordUnitHandler {
    // The result says whether the unit is a file unit, not whether the write worked: false leaves
    // the unit to others, and misuse is reported with true. Failures of the rows themselves are
    // kept in the unit.
    bool write(std::int32_t unit, const void* values, std::int32_t n, std::int32_t w) override {
        Unit* u = find_unit(unit);
        if (!u) return false;
        if (w != 8 || n < 0) {
            host_diag("FBWRIT on unit " + std::to_string(unit) + " with " + std::to_string(n) + " elements of " +
                      std::to_string(w) + " bytes (a data file takes 8-byte values)");
            return true;
        }
        if (!u->out.begun) {
            host_diag("FBWRIT on unit " + std::to_string(unit) + " before its dictionary was written (SVDIC)");
            return true;
        }
        auto& pend = u->out.pending;
        const auto* v = static_cast<const double*>(values);
        // Calls need not match cases. With 3 positions and two calls of 2 values, the second call
        // completes a row from the first 3 values and leaves 1 pending.
        pend.insert(pend.end(), v, v + n);
        const std::size_t npos = static_cast<std::size_t>(u->out.row.dict.npositions());
        // Without positions the loop below would never end, since every size is at least 0.
        if (npos == 0) {
            pend.clear();
            return true;
        }
        while (pend.size() >= npos) {
            output_write_row(unit, pend.data(), static_cast<std::int32_t>(npos));
            pend.erase(pend.begin(), pend.begin() + static_cast<std::ptrdiff_t>(npos));
        }
        return true;
    }
    bool read(std::int32_t unit, void* dest, std::int32_t n, std::int32_t w, std::int32_t& status) override {
        Unit* u = find_unit(unit);
        if (!u) return false;
        std::int32_t st = 0;
        const DataTable* t = unit_input_table(unit, st);
        // The end of the cases and a file that could not be read both give status 1.
        if (!t || u->next_case >= t->ncases) {
            status = 1;
            return true;
        }
        const std::int32_t npos = t->dict.npositions();
        const std::int64_t bytes = static_cast<std::int64_t>(n) * w;
        // A read takes one whole case, whatever size is asked for. With 3 positions (24 bytes),
        // asking for 2 values of 8 bytes copies 16 and gives status 2; asking for 4 copies 24,
        // leaves the last 8 bytes of dest alone and also gives 2. The next read starts at the next
        // case either way.
        const std::int64_t have = std::min<std::int64_t>(bytes, 8LL * npos);
        auto* d = static_cast<unsigned char*>(dest);
        const std::size_t i = static_cast<std::size_t>(u->next_case++);
        for (std::int64_t b = 0; b < have; b += 8) {
            const double x = t->columns[static_cast<std::size_t>(b / 8)][i];
            // The last piece can be shorter than a value: 3 elements of 4 bytes take 8 bytes and
            // then 4. Copying bytes also needs no alignment of dest.
            std::memcpy(d + b, &x, static_cast<std::size_t>(std::min<std::int64_t>(8, have - b)));
        }
        status = bytes == 8LL * npos ? 0 : 2;
        return true;
    }
    bool rewind(std::int32_t unit) override {
        Unit* u = find_unit(unit);
        if (!u) return false;
        // The table stays loaded, so reading again does not go back to the file.
        u->next_case = 0;
        matrix_note_rewind(unit);
        return true;
    }
};

FileUnitHandler g_handler;

void install_handler() { set_record_unit_handler(&g_handler); }

}  // namespace

// --- per command ------------------------------------------------------------------

void files_begin_command() {
    install_handler();
    // Discarding waits for each background thread, which must end before clear destroys the
    // buffers it uses.
    for (auto& [n, u] : fst().units) discard_output(u.out);
    fst().units.clear();
}

// True only when a commit failed here; a command that had already failed gives false. Each output
// is committed on its own, so one failure does not hold back the others or undo those already in
// place.
bool files_end_command(bool failed, bool check_only) {
    bool commit_failed = false;
    for (auto& [n, u] : fst().units) {
        OutFile& o = u.out;
        if (!failed && !check_only && o.rows > 0 && !o.failed && o.file.active()) {
            if (!commit_output(u)) commit_failed = true;
        } else {
            // The listing may already say the file was written.
            if (failed && !check_only && o.rows > 0 && !o.failed && o.file.active()) report(115, 1, 1, u.path);
            // Reached by units that were read, by outputs without rows, by check-only runs and
            // after failures: no file is put in place for them.
            discard_output(o);
        }
    }
    fst().units.clear();
    return commit_failed;
}

// --- for the matrix layer -----------------------------------------------------------

bool is_file_unit(std::int32_t unit) { return find_unit(unit) != nullptr; }

std::string unit_path(std::int32_t unit) {
    const Unit* u = find_unit(unit);
    return u ? u->path : std::string();
}

// Opens and loads the file when first needed, so callers need no earlier FOPEN2 or SFOPRD. The
// table belongs to the unit and is gone when the command's units are cleared. Null comes with a
// status that is not 0.
const DataTable* unit_input_table(std::int32_t unit, std::int32_t& status) {
    Unit* u = find_unit(unit);
    if (!u) {
        status = 101;
        return nullptr;
    }
    if (!u->opened) open_unit(*u, 1);
    if (u->loaded) {
        status = 0;
        return &u->table;
    }
    if (u->status != 0) {
        status = u->status;
        return nullptr;
    }
    if (!read_data_file(u->path, "", u->table)) {
        // Drops whatever a failed read left in the table. The 113 is kept in the unit, so later
        // calls fail at once without reading again.
        u->table = DataTable{};
        u->status = 113;
        status = 113;
        return nullptr;
    }
    u->loaded = true;
    u->next_case = 0;
    status = 0;
    return &u->table;
}

std::int32_t unit_dictionary(std::int32_t unit) {
    const Unit* u = find_unit(unit);
    return u ? u->dict_id : 0;
}

// Must come before the first row. Called again before any row, it starts over with the new
// dictionary; after rows were given, the first dictionary stays in force, because those rows were
// laid out by it, and the result is still 0.
std::int32_t output_begin(std::int32_t unit, const Dictionary& dict) {
    Unit* u = find_unit(unit);
    if (!u) {  // unit 0: the reference failed and was reported
        if (unit != 0)
            host_diag("an output dictionary for unit " + std::to_string(unit) + ", which is not a file reference");
        return 102;
    }
    if (!u->opened) open_unit(*u, 2);
    if (u->status != 0) return u->status;
    OutFile& o = u->out;
    if (o.rows > 0) {
        host_diag("the dictionary of unit " + std::to_string(unit) + " given again after rows were written");
        return 0;
    }
    o.begun = true;
    o.row = DataTable{};
    o.row.dict = dict;
    o.pending.clear();
    o.numeric.clear();
    // Positions with vtype 0 are listed once here, so that output_write_row can check the numbers
    // of each row without looking at the dictionary.
    for (std::int32_t p = 0; p < dict.npositions(); ++p)
        if (dict.positions[static_cast<std::size_t>(p)].vtype == 0) o.numeric.push_back(p);
    o.text = CsvRowWriter(dict);
    return 0;
}

// Call it after output_begin, which makes a new row writer and so loses earlier settings. Before
// that, or for an unknown unit, it does nothing.
void output_single_positions(std::int32_t unit, std::int32_t first, std::int32_t count) {
    Unit* u = find_unit(unit);
    if (u && u->out.begun) u->out.text.set_single(first, count);
}

// Returns 0 when the row was taken, which is not yet written: rows are held and a write failure
// may show only in a later call, at FICLOS or at the commit.
std::int32_t output_write_row(std::int32_t unit, const double* values, std::int32_t n) {
    Unit* u = find_unit(unit);
    if (!u || !u->out.begun) {
        if (unit != 0) host_diag("a row for unit " + std::to_string(unit) + ", which has no output dictionary");
        return 110;
    }
    OutFile& o = u->out;
    if (o.failed) return 110;
    if (u->closed) {
        host_diag("a row for unit " + std::to_string(unit) + " after it was closed");
        return 110;
    }
    const std::int32_t npos = o.row.dict.npositions();
    if (n != npos) {
        host_diag("a row of " + std::to_string(n) + " values for unit " + std::to_string(unit) + " of " +
                  std::to_string(npos) + " positions");
        return 110;
    }
    // Counted before the check-only test, so output_rows gives the same number in a check-only run
    // as in a real one.
    ++o.rows;
    if (CMNGLB.GLBSTOP) {  // a check-only run writes nothing
        o.stored = true;
        return 0;
    }
    // Creating the file at the first row means that an output without rows leaves an earlier file
    // untouched.
    if (!o.file.active()) {
        if (!o.file.create(u->path)) {
            fail_output(*u, 102);
            return 102;
        }
        DataTable head;
        // A table with the dictionary and no cases gives the text that goes before the rows.
        head.dict = o.row.dict;
        if (!o.file.write(csv_text(head))) {
            fail_output(*u, 110);
            return 110;
        }
    }
    // An index and not a pointer, because the insert may move the buffer.
    const std::size_t at = o.rows_held.size();
    o.rows_held.insert(o.rows_held.end(), values, values + npos);
    // A number that is not finite is written missing (warning 111); string
    // cells are characters, not numbers.
    double* const held = o.rows_held.data() + at;
    for (const std::int32_t p : o.numeric) {
        double& x = held[p];
        // Finite numbers pass on the quick test; writable_number decides only about the others.
        if (!std::isfinite(x) && !writable_number(x)) x = kSysmis;
    }
    // With 10 positions the limit of 1048576 values is passed at row 104858. The batch then goes
    // to the background thread, and this call waits only if the batch before is still being
    // written.
    if (o.rows_held.size() >= kHeldValues && !flush_output(*u, false)) return 110;
    return 0;
}

std::int64_t output_rows(std::int32_t unit) {
    const Unit* u = find_unit(unit);
    return u ? u->out.rows : 0;
}

bool same_file(const std::string& a, const std::string& b) { return same_id(identify(a), identify(b)); }

}  // namespace quav

using namespace quav;

// --- the routines ---------------------------------------------------------------------

void FILREF(std::int32_t& unit, std::int32_t direction, std::int32_t, std::int32_t, std::int32_t& status) {
    install_handler();
    // A reference that fails leaves unit 0. The other routines return an error for unit 0 without
    // a diagnostic, as the failure is already known from status.
    unit = 0;
    std::string path;
    if (!reference_text(path)) {
        status = 103;
        return;
    }
    const std::int32_t dir = direction == 2 ? 2 : 1;
    FileId ids[2] = {identify(path), identify(path + ".dict")};
    for (const auto& [n, u] : fst().units) {
        // An output clashes with any unit not yet closed, read or written. An input clashes with
        // an output even after FICLOS, because the new file is put in place only at the end of the
        // command and reading would find the earlier one.
        const bool clash = dir == 2 ? !u.closed : u.direction == 2;
        if (clash && holds_same(u, ids)) {
            status = 104;
            return;
        }
    }
    if (dir == 2 && names_active_file(ids)) {
        status = 104;
        return;
    }
    // The run's own files (command files, the listing, the active file's
    // future dictionary file) may not be written; the listing may not be read.
    if (dir == 2 ? !output_refusal(path).empty() : !input_refusal(path).empty()) {
        status = 104;
        return;
    }
    Unit u;
    u.path = path;
    u.direction = dir;
    u.ids[0] = ids[0];
    u.ids[1] = ids[1];
    unit = fst().next_unit++;
    fst().units.emplace(unit, std::move(u));
    status = 0;
}

void FOPEN2(std::int32_t unit, std::int32_t mode, std::int32_t& status) {
    // The SYSWFILE unit is not in the table of units; it counts as open here.
    if (unit == CMNSYS.SYSWFILE) {
        status = 0;
        return;
    }
    Unit* u = find_unit(unit);
    if (!u) {
        if (unit != 0) host_diag("FOPEN2 on unit " + std::to_string(unit) + ", which is not a file reference");
        status = mode == 2 ? 102 : 101;
        return;
    }
    // With status still 0 the check is made again in the caller's mode, even on an opened unit.
    // After a failure the first status is returned unchanged.
    if (u->status == 0) open_unit(*u, mode);
    u->opened = true;
    status = u->status;
}

void FIOPEN(std::int32_t unit, std::int32_t mode) {
    std::int32_t status = 0;
    FOPEN2(unit, mode, status);
}

void FCLCHN(Workspace&, std::int32_t unit, std::int32_t& status) {
    if (unit == CMNSYS.SYSWFILE) {
        status = 0;
        return;
    }
    Unit* u = find_unit(unit);
    if (!u) {
        if (unit != 0) host_diag("FCLCHN on unit " + std::to_string(unit) + ", which is not a file reference");
        status = 101;
        return;
    }
    // A unit not opened yet is checked in the direction given to FILREF, so the status means
    // something without an FOPEN2.
    if (!u->opened) open_unit(*u, u->direction);
    status = u->status;
}

void FICLOS(std::int32_t unit) {
    Unit* u = find_unit(unit);
    if (!u) return;
    // Writes the held rows and waits, so a write failure is reported here. The file is still not
    // in place: files_end_command renames it, or drops it if the command fails.
    if (u->out.begun) flush_output(*u);
    u->closed = true;
}

void FINFO2(std::int32_t unit, void* text8) {
    // The 8 characters are only blanked; the name goes to IOFILTXT. IOCELLS[1] is 0 for a known
    // unit and 1 for an unknown one, whose text stays blank.
    if (text8) std::memset(text8, ' ', 8);
    blank(CMNIO.IOFILTXT);
    if (unit == CMNSYS.SYSWFILE) {
        set_text(CMNIO.IOFILTXT, active_csv_path());
        CMNIO.IOCELLS[1] = 0;
        return;
    }
    const Unit* u = find_unit(unit);
    if (!u) {
        CMNIO.IOCELLS[1] = 1;
        return;
    }
    set_text(CMNIO.IOFILTXT, u->path);
    CMNIO.IOCELLS[1] = 0;
}

void FILFMT(const char* src, std::int32_t i, std::int32_t n, char* dst, std::int32_t pos, std::int32_t maxlen,
            std::int32_t& length) {
    // Stays 0 when an argument is out of range, and dst is then not written.
    length = 0;
    if (!src || !dst || n <= 0 || maxlen <= 0 || i < 1 || pos < 1) return;
    std::string_view t(src + (i - 1), static_cast<std::size_t>(n));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    std::string out(t);
    const std::size_t max = static_cast<std::size_t>(maxlen);
    // The end of a long name is kept, as it tells files apart best. With maxlen 10,
    // "data/survey.csv" becomes "...vey.csv": three points and the last 7 characters. With maxlen
    // 3 or less there is no room for the points and only the last characters are given.
    if (out.size() > max) {
        if (max > 3) out = "..." + out.substr(out.size() - (max - 3));
        else out = out.substr(out.size() - max);
    }
    // Only length characters are written; the rest of dst is neither blanked nor ended with a
    // null.
    std::memcpy(dst + (pos - 1), out.data(), out.size());
    length = static_cast<std::int32_t>(out.size());
}

void FIOER1(std::int32_t unit, std::int32_t status, std::int32_t severity) {
    if (status == 0) return;
    std::string path = unit == CMNSYS.SYSWFILE ? active_csv_path() : unit_path(unit);
    report(status, 1, severity, path);
    // Set for every status but 0, whatever the severity.
    CMNGLB.GLBERRFL = 1;
}

// Checks that the file can be read; the data is not loaded until unit_input_table is called.
// opened is 1 exactly when status is 0.
void SFOPRD(std::int32_t unit, std::int32_t& opened, std::int32_t& status) {
    opened = 0;
    Unit* u = find_unit(unit);
    if (!u) {
        if (unit != 0) host_diag("SFOPRD on unit " + std::to_string(unit) + ", which is not a file reference");
        status = 101;
        return;
    }
    if (u->status == 0) open_unit(*u, 1);
    u->opened = true;
    status = u->status;
    opened = status == 0 ? 1 : 0;
}

void SFOPRD(std::int32_t unit, bool& opened, std::int32_t& status) {
    std::int32_t o = 0;
    SFOPRD(unit, o, status);
    opened = o != 0;
}

void SFDICR(std::int32_t unit, std::int32_t first, std::int32_t, std::int32_t, std::int32_t& ok,
            std::int32_t* values, char* header, std::int32_t& status, Workspace& ws) {
    ok = 0;
    if (!find_unit(unit)) {
        if (unit != 0) host_diag("SFDICR on unit " + std::to_string(unit) + ", which is not a file reference");
        status = 101;
        return;
    }
    const DataTable* t = unit_input_table(unit, status);
    if (!t) return;
    Unit& u = *find_unit(unit);
    Dictionary* d = nullptr;
    // With first not 0 a new dictionary is always made. Otherwise the one this unit filled before
    // is used again, then the current one, and a new one if neither will do. Id 1 is excluded in
    // both cases, so that dictionary is not overwritten.
    if (!first) {
        if (u.dict_id > 1) d = find_dictionary(u.dict_id);
        if (!d) {
            Dictionary* c = current_dictionary();
            if (c && c->id != 1) d = c;
        }
    }
    if (!d) d = &new_dictionary();
    // The assignment below copies the whole dictionary, id included, so the target's own id is
    // saved and put back.
    const std::int32_t id = d->id;
    *d = t->dict;
    d->id = id;
    u.dict_id = id;
    CMNDIC.DICCURID = id;
    DICGNV(ws);
    if (values) {
        std::int32_t nvars = 0;
        // Continuation positions are not counted, so values[0] can be smaller than values[4],
        // which counts every position.
        for (const Variable& v : d->positions)
            if (!v.is_continuation()) ++nvars;
        values[0] = nvars;
        // A larger number of cases is given as the largest 32-bit integer.
        values[1] = static_cast<std::int32_t>(std::min<std::int64_t>(t->ncases, INT32_MAX));
        values[2] = d->weight_name.empty() ? 0 : d->find(d->weight_name);
        values[3] = 1;
        values[4] = d->npositions();
    }
    if (header) {
        // 81 characters: the date in the first 9, the time in the next 8 and the label in the last
        // 64. Each is cut to its width, and blanks fill what is shorter.
        std::memset(header, ' ', 81);
        std::memcpy(header, d->created_date.data(), std::min<std::size_t>(d->created_date.size(), 9));
        std::memcpy(header + 9, d->created_time.data(), std::min<std::size_t>(d->created_time.size(), 8));
        std::memcpy(header + 17, d->file_label.data(), std::min<std::size_t>(d->file_label.size(), 64));
    }
    ok = 1;
    status = 0;
}

void SFDICR(std::int32_t unit, std::int32_t first, std::int32_t s3, std::int32_t s4, bool& ok,
            std::int32_t* values, char* header, std::int32_t& status, Workspace& ws) {
    std::int32_t o = 0;
    SFDICR(unit, first, s3, s4, o, values, header, status, ws);
    ok = o != 0;
}

void SVDIC(std::int32_t unit, std::int32_t, std::int32_t, std::int32_t, Workspace&) {
    const Dictionary* cur = current_dictionary();
    if (!cur) {
        host_diag("SVDIC with no current dictionary");
        return;
    }
    // A copy, so that the label and weight set below do not change the current dictionary.
    Dictionary d = *cur;
    d.file_label = std::string(trimmed(CMAFIL.AFILLABL));
    d.weight_name.clear();
    const Dictionary& w = working_dictionary();
    const std::int32_t wt = CMNGLB.GLBWTVAR;
    // GLBWTVAR is a 1-based position in the working dictionary, and the output may have its
    // variables elsewhere, so the weight is looked up by name. If position 5 there is "W" and "W"
    // is at 2 here, 2 is used. Without such a variable, or if it is not numeric, the file gets no
    // weight.
    if (wt >= 1 && wt <= w.npositions()) {
        std::int32_t p = d.find(w.positions[static_cast<std::size_t>(wt - 1)].name);
        if (p > 0 && d.positions[static_cast<std::size_t>(p - 1)].vtype == 0)
            d.weight_name = d.positions[static_cast<std::size_t>(p - 1)].name;
    }
    // The result is not needed here: a failed open stays in the unit's status, where FOPEN2 and
    // FCLCHN find it.
    output_begin(unit, d);
}
