// The model store: record headers, the registry of stored models, APPLY's
// model name, and the --models file form.
#include "host/modelstore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/atomicfile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace quav {
namespace {

// What was appended to the store, in order: record headers and the writes
// of their content.
struct Piece {
    // A header piece becomes a RECORD line in the saved text, any other piece a W4 or W8 line.
    bool header;
    // 1-based cell position, so the piece's first cell is at index pos - 1.
    std::int32_t pos;
    std::int32_t n;  // elements (header: 7)
    std::int32_t w;  // bytes per element
};

// The cells carry no type information of their own; pieces is what lets model_file_text tell
// doubles from 4-byte values. The models, the pieces and the cells therefore have to grow, shrink
// and be replaced together.
struct Store {
    std::vector<StoredModel> models;
    std::vector<Piece> pieces;
    // True while TGWBEG writes the 7 header cells. The observer then stays silent, because TGWBEG
    // logs the header piece itself; otherwise the header would appear a second time as content.
    bool writing_header = false;
    // The record being written: its header position and length (0: none).
    std::int32_t open_pos = 0;
    std::int32_t open_length = 0;
    // The model being written in this command.
    std::int32_t pending_number = 0;
    std::vector<std::int32_t> announced;  // models registered in this command
    // The sizes at the start of the command, for modelstore_abandon_command.
    std::size_t start_models = 0, start_pieces = 0, start_cells = 0;
};
Store g_store;

// Runs as the store's write observer and logs one piece per content write, with the element width
// the writer passed.
void observe(std::int32_t pos, std::int32_t n, std::int32_t w) {
    if (g_store.writing_header) return;
    g_store.pieces.push_back({false, pos, n, w});
}

std::vector<std::int32_t>& cells() { return model_store_cells(); }

// Compares the cells written since the open record's header with the length it announced. A
// mismatch is only reported, and the record is closed either way, so it is reported once.
void check_open_record() {
    Store& s = g_store;
    if (s.open_pos == 0) return;
    // open_pos is 1-based, so open_pos - 1 + 7 is the index of the first content cell. With a
    // header at 11 and a length of 5, content starts at index 17 and the store must hold 22 cells.
    // In the message, cells()[open_pos] is the header's second cell, the kind.
    const std::int64_t written = static_cast<std::int64_t>(cells().size()) - (s.open_pos - 1 + 7);
    if (written != s.open_length)
        host_diag("model store: a record of kind " + std::to_string(cells()[s.open_pos]) + " says " +
                  std::to_string(s.open_length) + " cells and holds " + std::to_string(written));
    s.open_pos = 0;
    s.open_length = 0;
}

void ensure_observer() { set_model_store_write_observer(&observe); }

}  // namespace

const std::vector<StoredModel>& stored_models() { return g_store.models; }
std::string model_name(std::int32_t number) { return "MODEL" + std::to_string(number); }

// Has to run before the command writes anything: the three sizes taken here are the only record of
// what modelstore_abandon_command may keep.
void modelstore_begin_command() {
    ensure_observer();
    g_store.open_pos = g_store.open_length = 0;
    g_store.pending_number = 0;
    g_store.announced.clear();
    g_store.start_models = g_store.models.size();
    g_store.start_pieces = g_store.pieces.size();
    g_store.start_cells = cells().size();
}

void modelstore_abandon_command() {
    // The store only grows (every record is begun at its end), so cutting it
    // back to its size at the start of the command undoes the command.
    Store& s = g_store;
    // The size tests let these lines only cut; resize on a shorter container would append empty
    // entries instead.
    if (s.models.size() > s.start_models) s.models.resize(s.start_models);
    if (s.pieces.size() > s.start_pieces) s.pieces.resize(s.start_pieces);
    if (cells().size() > s.start_cells) cells().resize(s.start_cells);
    s.open_pos = s.open_length = 0;
    s.pending_number = 0;
    s.announced.clear();
    // A command stopped inside TGWBEG's header write would leave this set, and the observer would
    // then ignore later content writes.
    s.writing_header = false;
    FVLSET(CMNTIM.TIMWKFIL, static_cast<std::int32_t>(cells().size()) + 1);
}

// The last record has no following TGWBEG to check it, so it is checked here. Models are announced
// only now, so a command that is abandoned prints no such line.
void modelstore_end_command() {
    check_open_record();
    for (std::int32_t n : g_store.announced) {
        listing_write_line("");
        listing_write_line("Model " + model_name(n) + " is stored for APPLY.");
    }
    g_store.announced.clear();
    g_store.pending_number = 0;
}

// The cells live outside g_store and are cleared separately. The fresh Store also zeroes the start
// sizes, so a later abandon cannot refer to the old session.
void modelstore_reset_session() {
    g_store = Store{};
    cells().clear();
    FVLSET(CMNTIM.TIMWKFIL, 1);
    ensure_observer();
}

}  // namespace quav

using namespace quav;

// The previous record must be checked before the new header is written, because the check measures
// the store's current size. The header takes the announced length on trust until the next check.
void TGWBEG(std::int32_t kind, std::int32_t length, std::int32_t& pos) {
    ensure_observer();
    check_open_record();
    Store& s = g_store;
    // pending_number is still 0 when the model record is begun, and TGPMDI fills it in afterwards.
    // Records begun later in the same model get the number from here.
    const std::int32_t h[7] = {kRecordMark, kind,  length, CMNTGT.TGTPRCID, s.pending_number,
                               CMNTGT.TGTSPLCT, 0};
    // The position is the 1-based cell after the last one, 21 for a store of 20 cells, so the
    // record is begun at the end. Abandoning a command by truncation depends on this.
    FVLSET(CMNTIM.TIMWKFIL, static_cast<std::int32_t>(cells().size()) + 1);
    s.writing_header = true;
    FVLODN(CMNTIM.TIMWKFIL, h, 7, 4, pos);
    s.writing_header = false;
    s.pieces.push_back({true, pos, 7, 4});
    s.open_pos = pos;
    s.open_length = length;
    // The directory is the record that makes a model findable, so registration waits for it.
    // Clearing pending_number afterwards means a further directory record registers nothing until
    // TGPMDI is called again.
    if (kind == 1 && s.pending_number > 0) {
        StoredModel m;
        m.number = s.pending_number;
        m.procedure = CMNTGT.TGTPRCID;
        // The clamp keeps the copied length within 0 to 12 characters whatever TGTTTLEN holds.
        m.title = std::string(CMATGT.ATGTTEXT, static_cast<std::size_t>(std::clamp(CMNTGT.TGTTTLEN, 0, 12)));
        m.directory = pos;
        s.models.push_back(m);
        s.announced.push_back(m.number);
        s.pending_number = 0;
    }
}

// Adding 3 before dividing rounds up: 3 elements of 2 bytes give 9 / 4 = 2 cells, 3 doubles give
// 27 / 4 = 6. The product is formed in 64 bits so that it cannot overflow before the division.
std::int32_t TGSPUN(std::int32_t n, std::int32_t w) {
    if (n <= 0 || w <= 0) return 0;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(n) * w + 3) / 4);
}

// Takes the highest number in use plus one, not the count, since a loaded file may have gaps:
// models 1 and 5 are followed by 6. An empty registry gives 1.
void TGPMDI() {
    Store& s = g_store;
    std::int32_t highest = 0;
    for (const auto& m : s.models) highest = std::max(highest, m.number);
    s.pending_number = highest + 1;
    // The model record just begun carries the number in its header.
    if (s.open_pos > 0) cells()[static_cast<std::size_t>(s.open_pos - 1 + 4)] = s.pending_number;
}

// Reads wherever the read position stands, so callers point at the header first.
void TGRBEG(std::int32_t* h) {
    FVRDXN(CMNTIM.TIMWKFIL, h, 7, 4);
    if (h[0] != kRecordMark) report(905, 1, 3, "no record header at the position read");
}

// Reads all count pairs even after a match, which leaves the read position behind the whole list.
// Positions start at 1, so 0 is free to mean not found.
void TGFPTR(std::int32_t& pos, std::int32_t kind, std::int32_t, std::int32_t count) {
    pos = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t pair[2];
        FVRDXN(CMNTIM.TIMWKFIL, pair, 2, 4);
        if (pos == 0 && pair[0] == kind) pos = pair[1];
    }
}

void TGPARS(Workspace& ws) {
    if (quav::at_equals()) SSNXT3(ws, 0);
    const auto& models = g_store.models;
    const StoredModel* found = nullptr;
    if (quav::at_end_or_slash()) {
        if (models.empty()) {
            report(903, 1, 3);
            return;
        }
        // Without a name, the newest model of the current procedure is taken, hence the search
        // from the back.
        for (auto it = models.rbegin(); it != models.rend(); ++it)
            if (it->procedure == CMNTGT.TGTPRCID) {
                found = &*it;
                break;
            }
        if (!found) {
            report(902, 1, 3, models.back().title + " " + model_name(models.back().number));
            return;
        }
    } else {
        // The name is copied out of the symbol buffer before SSNXT3 moves on to the next token.
        std::string name(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::clamp(CMNSYM.SYMLEN, 0, 256)));
        // Only ASCII letters are raised, so model2 finds MODEL2.
        for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        SSNXT3(ws, 0);
        // The loop has no early exit: should two models share a number, the later one is used.
        for (const auto& m : models)
            if (model_name(m.number) == name) found = &m;
        if (!found) {
            report(models.empty() ? 903 : 901, 1, 3, name);
            return;
        }
        if (found->procedure != CMNTGT.TGTPRCID) {
            report(902, 1, 3, name + " (" + found->title + ")");
            return;
        }
    }
    // Reached only after every test has passed; the failing returns leave both fields as they
    // were.
    CMNTGT.TGTAPPLY = 1;
    CMNTGT.TGTAPPOS = found->directory;
}

// --- the --models file --------------------------------------------------------

namespace quav {
namespace {

// Decides the written form of an element: quoted text when each of its bytes is printable ASCII, a
// number otherwise.
bool printable(const unsigned char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] < 0x20 || b[i] > 0x7E) return false;
    return true;
}

// A quote inside the text is doubled, so the bytes AB'C are written 'AB''C'. next_value turns the
// pair back into one quote.
void put_text(std::string& out, const unsigned char* b, std::size_t n) {
    out += '\'';
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] == '\'') out += '\'';
        out += static_cast<char>(b[i]);
    }
    out += '\'';
}

// The next value of a W line: a quoted text of exactly n bytes, or a number.
bool next_value(std::string_view& s, std::size_t n, bool real, unsigned char* dst) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (s.empty()) return false;
    if (s.front() == '\'') {
        std::string text;
        std::size_t i = 1;
        // A doubled quote stands for one character and a single quote ends the text; running out
        // of line before that is a failure.
        for (;; ++i) {
            if (i >= s.size()) return false;
            if (s[i] == '\'') {
                if (i + 1 < s.size() && s[i + 1] == '\'') {
                    text += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            text += s[i];
        }
        s.remove_prefix(i + 1);
        // No padding or cutting takes place: the text must fill the element exactly, 4 or 8 bytes.
        if (text.size() != n) return false;
        std::memcpy(dst, text.data(), n);
        return true;
    }
    std::size_t end = s.find(' ');
    if (end == std::string_view::npos) end = s.size();
    const std::string_view tok = s.substr(0, end);
    s.remove_prefix(end);
    if (real) {
        double v = 0.0;
        auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
        // The number must use up the whole token, so 12x is refused. The bytes are then copied
        // with memcpy because the destination is a place in a 4-byte cell array, which need not be
        // aligned for a double.
        if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) return false;
        std::memcpy(dst, &v, 8);
    } else {
        std::int32_t v = 0;
        auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
        if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) return false;
        std::memcpy(dst, &v, 4);
    }
    return true;
}

}  // namespace

std::string model_file_text() {
    const std::vector<std::int32_t>& c = cells();
    std::string out = "QUAV MODELS 1\n";
    for (const StoredModel& m : g_store.models) {
        std::string title;
        // The reader takes the title between the first two double quotes, so one inside the title
        // would end it early.
        for (char ch : m.title) title += ch == '"' ? '\'' : ch;
        out += "MODEL " + model_name(m.number) + " PROC " + std::to_string(m.procedure) + " TITLE \"" + title +
               "\" DIRECTORY " + std::to_string(m.directory) + "\n";
    }
    std::int32_t record = 0;
    for (const Piece& p : g_store.pieces) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.data() + (p.pos - 1));
        // Header values are taken from the cells at this moment, so they include the model number
        // TGPMDI patched in. The running record number is for the human reader; loading parses it
        // and ignores it.
        if (p.header) {
            const std::int32_t* h = c.data() + (p.pos - 1);
            out += "RECORD " + std::to_string(++record) + " KIND " + std::to_string(h[1]) + " LENGTH " +
                   std::to_string(h[2]) + " PROC " + std::to_string(h[3]) + " MODEL " + std::to_string(h[4]) +
                   " SPLIT " + std::to_string(h[5]) + "\n";
            continue;
        }
        out += (p.w == 8 ? "W8 " : "W4 ") + std::to_string(p.n);
        for (std::int32_t i = 0; i < p.n; ++i) {
            const unsigned char* b = bytes + static_cast<std::size_t>(i) * p.w;
            out += ' ';
            // The test looks at bytes, not at meaning. The integer 5 has zero bytes and is written
            // as 5, while 1094861636 (0x41424344) is written as four quoted letters. Reading
            // restores the same bytes in both cases.
            if (printable(b, static_cast<std::size_t>(p.w))) {
                put_text(out, b, static_cast<std::size_t>(p.w));
            } else if (p.w == 8) {
                double v;
                std::memcpy(&v, b, 8);
                char buf[40];
                // This form of to_chars gives the shortest text that from_chars turns back into
                // the same finite double, so saving loses no precision.
                auto r = std::to_chars(buf, buf + sizeof buf, v);
                out.append(buf, r.ptr);
            } else {
                std::int32_t v;
                std::memcpy(&v, b, 4);
                out += std::to_string(v);
            }
        }
        out += "\n";
    }
    return out;
}

// Everything is built in local variables and moved into place only after the last check. A false
// return leaves the current store and registry untouched; it is load_model_file that empties them.
bool read_model_file_text(const std::string& text) {
    Store fresh;
    std::vector<std::int32_t> store;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "QUAV MODELS 1") return false;
    std::int32_t open_header = -1;  // 0-based cell of the open record's header
    // True when the open record holds exactly the cells its header announces, or when no record is
    // open yet. It is asked before each new RECORD line and once more after the last line.
    auto closes = [&]() {
        if (open_header < 0) return true;
        return static_cast<std::int64_t>(store.size()) - open_header - 7 == store[static_cast<std::size_t>(open_header) + 2];
    };
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "MODEL") {
            StoredModel m;
            std::string name, k1, k2, k3;
            ls >> name >> k1 >> m.procedure >> k2;
            if (k1 != "PROC" || k2 != "TITLE" || name.rfind("MODEL", 0) != 0) return false;
            std::string rest;
            std::getline(ls, rest);
            // If the first quote is missing, q1 + 1 wraps to 0 and the second search is still well
            // defined; the next test rejects the line.
            const auto q1 = rest.find('"'), q2 = rest.find('"', q1 + 1);
            if (q1 == std::string::npos || q2 == std::string::npos) return false;
            m.title = rest.substr(q1 + 1, q2 - q1 - 1);
            std::istringstream tail(rest.substr(q2 + 1));
            tail >> k3 >> m.directory;
            if (k3 != "DIRECTORY" || tail.fail()) return false;
            try {
                m.number = std::stoi(name.substr(5));
            } catch (...) {
                return false;
            }
            fresh.models.push_back(m);
        } else if (word == "RECORD") {
            if (!closes()) return false;
            std::int32_t ordinal = 0, h[7] = {kRecordMark, 0, 0, 0, 0, 0, 0};
            std::string k[5];
            ls >> ordinal >> k[0] >> h[1] >> k[1] >> h[2] >> k[2] >> h[3] >> k[3] >> h[4] >> k[4] >> h[5];
            if (ls.fail() || k[0] != "KIND" || k[1] != "LENGTH" || k[2] != "PROC" || k[3] != "MODEL" || k[4] != "SPLIT" ||
                h[2] < 0)
                return false;
            open_header = static_cast<std::int32_t>(store.size());
            fresh.pieces.push_back({true, open_header + 1, 7, 4});
            store.insert(store.end(), h, h + 7);
        } else if (word == "W4" || word == "W8") {
            if (open_header < 0) return false;
            const bool real = word == "W8";
            const std::size_t w = real ? 8 : 4;
            std::int32_t n = 0;
            ls >> n;
            // The upper limit is tested before the cells are allocated, so a wrong count cannot
            // ask for unlimited memory.
            if (ls.fail() || n <= 0 || n > 100000000) return false;
            std::string rest;
            std::getline(ls, rest);
            std::string_view s(rest);
            const std::size_t at = store.size();
            // Same rounding as TGSPUN: three W8 values take 6 cells.
            store.resize(at + (static_cast<std::size_t>(n) * w + 3) / 4, 0);
            unsigned char* dst = reinterpret_cast<unsigned char*>(store.data() + at);
            for (std::int32_t i = 0; i < n; ++i)
                if (!next_value(s, w, real, dst + static_cast<std::size_t>(i) * w)) return false;
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            if (!s.empty()) return false;
            fresh.pieces.push_back({false, static_cast<std::int32_t>(at + 1), n, static_cast<std::int32_t>(w)});
        } else {
            return false;
        }
    }
    if (!closes()) return false;
    // A record header at 1-based cell pos of the given kind, its content inside the store.
    auto header_at = [&](std::int64_t pos, std::int32_t kind) {
        // pos + 6 is the header's last cell and pos + 6 + length the content's last. A header at 1
        // with length 3 therefore needs a store of at least 10 cells.
        if (pos < 1 || pos + 6 > static_cast<std::int64_t>(store.size())) return false;
        const std::int32_t* h = store.data() + (pos - 1);
        return h[0] == kRecordMark && h[1] == kind && h[2] >= 0 &&
               pos + 6 + static_cast<std::int64_t>(h[2]) <= static_cast<std::int64_t>(store.size());
    };
    for (const StoredModel& m : fresh.models) {
        if (!header_at(m.directory, 1)) return false;
        // The directory holds its entry count C and C (kind, position) pairs, each
        // naming a record of that kind: APPLY walks them without further checks.
        const std::int32_t* h = store.data() + (m.directory - 1);
        const std::int32_t count = h[7];
        // The count and its pairs must fill the directory exactly: 3 pairs need a length of 7.
        if (h[2] < 1 || count < 1 || 2 * static_cast<std::int64_t>(count) + 1 != h[2]) return false;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t kind = h[8 + 2 * i], pos = h[9 + 2 * i];
            if (kind < 2 || kind > 4 || !header_at(pos, kind)) return false;
        }
    }
    // The fresh Store has no open record and no pending number, so the next TGWBEG finds nothing
    // to check.
    g_store = std::move(fresh);
    cells() = std::move(store);
    FVLSET(CMNTIM.TIMWKFIL, static_cast<std::int32_t>(cells().size()) + 1);
    ensure_observer();
    return true;
}

bool load_model_file(const std::string& path) {
    std::error_code ec;
    // A file that does not exist counts as success and leaves the store as it is. An empty file
    // does not: it lacks the first line and is refused.
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if ((!in.good() && !in.eof()) || !read_model_file_text(ss.str())) {
        modelstore_reset_session();
        report(906, 1, 3, path);
        return false;
    }
    return true;
}

bool save_model_file(const std::string& path, std::string& error) {
    std::string why;
    if (write_whole_file(path, model_file_text(), &why)) return true;
    error = "cannot write the models file " + path + (why.empty() ? std::string() : ": " + why);
    return false;
}

}  // namespace quav

// --- the records of 2SLS and WLS ------------------------------------------

namespace quav {

// The width passed here is also the width saved to the models file, so doubles should go in with w
// = 8 rather than as pairs of cells.
std::int32_t store_put(const void* values, std::int32_t n, std::int32_t w) {
    std::int32_t pos = 0;
    FVLODN(CMNTIM.TIMWKFIL, values, n, w, pos);
    return pos;
}

void store_put_cell(std::int32_t v) { store_put(&v, 1, 4); }

void store_get(void* dest, std::int32_t n, std::int32_t w) { FVRDXN(CMNTIM.TIMWKFIL, dest, n, w); }

std::int32_t store_get_cell() {
    std::int32_t v = 0;
    store_get(&v, 1, 4);
    return v;
}

void store_skip(std::int32_t n, std::int32_t w) {
    // 20 cells at a time.
    std::int32_t cells = TGSPUN(n, w);
    std::int32_t buf[20];
    while (cells > 0) {
        const std::int32_t k = cells < 20 ? cells : 20;
        store_get(buf, k, 4);
        cells -= k;
    }
}

void store_point(std::int32_t pos) { FVPNT(CMNTIM.TIMWKFIL, pos); }

// Ends with h holding the model record's header and the read position on its first content cell,
// ready for store_get.
bool open_applied_model(std::int32_t* h, std::int32_t message) {
    store_point(CMNTGT.TGTAPPOS);
    TGRBEG(h);
    const std::int32_t count = store_get_cell();
    // The pairs follow the count directly, so nothing may be read between the two.
    TGFPTR(CMNMDF.MDFAPPPS, 2, 0, count);
    if (CMNMDF.MDFAPPPS == 0) {
        TERROR(message, 1, 3);
        return false;
    }
    store_point(CMNMDF.MDFAPPPS);
    TGRBEG(h);
    return true;
}

// The announced length must include the 6 cells of the three doubles written here; the caller adds
// the rest.
void begin_split_record(std::int32_t length, double mincases) {
    TGWBEG(4, length, CMNTIM.TIMSPLPS);
    ++CMNMDF.MDFNREC;
    // TGWBEG has just set TIMSPLPS to this record's header. The directory needs these positions
    // later, one for each count in MDFNREC.
    FBWRIT(CMNGLB.GLBSCRFL, &CMNTIM.TIMSPLPS, 1, 4, 0);
    store_put(&CMNTGT.TGTNCASE, 1, 8);
    store_put(&CMNTGT.TGTNUNWT, 1, 8);
    store_put(&mincases, 1, 8);
}

void write_names_record(Workspace& ws, std::int32_t e, std::int32_t kinds,
                        const std::function<void(std::int32_t, char*)>& dependent_name) {
    const std::int32_t per = kinds + 1;
    // Two cells for the counts and two for each 8-byte name: 2 dependents with 3 kinds give 2 + 2
    // * 2 * 4 = 18 cells.
    TGWBEG(3, TGSPUN(2 + 2 * e * per, 4), CMNMDF.MDFNAMPS);
    store_put_cell(e);
    store_put_cell(per);
    // Runs on across dependents without restarting, so the new variables must stand grouped by
    // dependent, each group in the order of its kinds.
    std::int32_t next = CMNTGT.TGT0104 + 1;
    const std::int32_t saved = CMNDIC.DICCURID;
    // Dictionary 1 stays current for both dependent_name and DICGET; the caller's dictionary is
    // put back after the loop.
    CMNDIC.DICCURID = 1;
    for (std::int32_t i = 1; i <= e; ++i) {
        char name[8];
        dependent_name(i, name);
        store_put(name, 2, 4);
        for (std::int32_t k = 0; k < kinds; ++k) {
            DICGET(next++, ws);
            store_put(CMADIC.ADICNAME, 2, 4);
        }
    }
    CMNDIC.DICCURID = saved;
}

// Has to be the last record of a model, since it lists the positions of the others. With a names
// record and 3 splits, C is 5 and the length 11 cells.
void write_directory_record(const std::function<std::int32_t()>& next_split) {
    const std::int32_t C = 1 + (CMNMDF.MDFNAMPS != 0 ? 1 : 0) + CMNMDF.MDFNREC;
    TGWBEG(1, 2 * TGSPUN(C, 4) + 1, CMNTIM.TIMDIRPS);
    store_put_cell(C);
    const std::int32_t model[2] = {2, CMNMDF.MDFMODPS};
    store_put(model, 2, 4);
    if (CMNMDF.MDFNAMPS != 0) {
        const std::int32_t names[2] = {3, CMNMDF.MDFNAMPS};
        store_put(names, 2, 4);
    }
    // begin_split_record left the scratch file behind its last position; next_split reads from the
    // first one again.
    FRWIND(CMNGLB.GLBSCRFL);
    for (std::int32_t r = 0; r < CMNMDF.MDFNREC; ++r) {
        const std::int32_t pair[2] = {4, next_split()};
        store_put(pair, 2, 4);
    }
}

}  // namespace quav
