// The active file in memory and the operations of the host commands on the
// working file (GET, SAVE, WEIGHT, SPLIT FILE, MISSING VALUES, labels, formats).
#include "host/activefile.h"

#include <algorithm>
#include <cstring>

#include "host/dictionary.h"
#include "host/messages.h"
#include "host/primitives.h"

namespace quav {
namespace {

// Keeps one active file for the whole process: its columns, case count, weight and split
// positions. Loading and installing both go through take_table, which swaps in new columns and a
// new dictionary together, drops the old splits and refills the global blocks. The setters first
// look the position up in the working dictionary and return a message number before changing
// anything; the weight and split setters then update both the session state and the blocks.
// Position p belongs to column p - 1, so whoever appends or cuts columns must change the
// dictionary to match.
struct ActiveState {
    bool present = false;
    bool last_get_failed = false;  // the last GET command of the session failed
    std::string csv_path, dict_path;
    std::int64_t ncases = 0;
    std::vector<std::vector<double>> columns;
    std::int32_t weight = 0;
    std::vector<std::int32_t> split;
};

ActiveState& st() {
    static ActiveState s;
    return s;
}

// The variable at a position of the working dictionary, nullptr when the
// position is not the first position of a variable.
Variable* variable_at(std::int32_t position) {
    Dictionary& d = working_dictionary();
    if (position < 1 || position > d.npositions()) return nullptr;
    Variable& v = d.positions[position - 1];
    return v.is_continuation() ? nullptr : &v;
}

void take_table(DataTable t, const std::string& csv, const std::string& dict) {
    ActiveState& s = st();
    s.present = true;
    s.csv_path = csv;
    s.dict_path = dict;
    s.ncases = t.ncases;
    s.columns = std::move(t.columns);
    s.split.clear();
    s.weight = 0;
    // The weight position has to be found while t.dict is still here, since it is moved away
    // below. A name that is not found, or that belongs to a string variable, leaves s.weight at 0.
    if (!t.dict.weight_name.empty()) {
        std::int32_t w = t.dict.find(t.dict.weight_name);
        if (w > 0 && t.dict.positions[w - 1].vtype == 0) s.weight = w;
    }
    // Clears a weight name that was not accepted, so that the dictionary does not name a weight
    // while the session has none.
    if (s.weight == 0) t.dict.weight_name.clear();
    replace_working_dictionary(std::move(t.dict));
    // Must come after the dictionary is replaced, because the file label is read from the working
    // dictionary.
    restore_session_blocks();
}

}  // namespace

bool have_active_file() { return st().present; }
void note_get_command(bool failed) { st().last_get_failed = failed; }

std::string no_active_file_detail() {
    const std::string& command = message_command();
    std::string d = (command.empty() ? std::string("This command") : command) + " needs data, but ";
    d += st().last_get_failed ? "the last GET failed" : "no GET command has been run";
    return d;
}
std::int64_t active_case_count() { return st().ncases; }

const double* active_column(std::int32_t position) {
    auto& c = st().columns;
    if (position < 1 || position > static_cast<std::int32_t>(c.size())) return nullptr;
    // The pointer lasts as long as the column: loading another file, a reset, or a cut below this
    // position ends it.
    return c[position - 1].data();
}

const std::vector<std::vector<double>>& active_columns() { return st().columns; }
const std::string& active_csv_path() { return st().csv_path; }
const std::string& active_dict_path() { return st().dict_path; }

bool load_active_file(const std::string& path, const std::string& dict_path) {
    DataTable t;
    // Reading into a local table means that a failed read leaves the current active file
    // untouched.
    if (!read_data_file(path, dict_path, t)) return false;
    std::string dp = dict_path;
    if (dp.empty()) {
        // Opened just to learn whether the file exists, so that its path can be recorded; the data
        // has been read by now.
        FILE* f = std::fopen((path + ".dict").c_str(), "rb");
        if (f) {
            std::fclose(f);
            dp = path + ".dict";
        }
    }
    take_table(std::move(t), path, dp);
    return true;
}

bool save_working_file(const std::string& path) {
    ActiveState& s = st();
    DataTable t;
    t.dict = working_dictionary();
    t.ncases = s.ncases;
    // The columns are lent to the writer and taken back.
    t.columns = std::move(s.columns);
    // Brings the columns to one per dictionary position: surplus ones are dropped, and new ones
    // start empty and are filled to ncases below. The adjusted columns stay in the active file
    // afterwards.
    t.columns.resize(static_cast<std::size_t>(t.dict.npositions()));
    for (auto& c : t.columns)
        if (static_cast<std::int64_t>(c.size()) != t.ncases) c.resize(static_cast<std::size_t>(t.ncases), kSysmis);
    std::string weight;
    // With no weight the position is 0, for which variable_at gives nullptr, so the name stays
    // empty.
    if (Variable* w = variable_at(s.weight)) weight = w->name;
    bool ok = write_data_file(path, t, weight);
    // Done whether or not the write succeeded; without it the active file would be left with no
    // cases.
    s.columns = std::move(t.columns);
    return ok;
}

void reset_active_file() {
    st() = ActiveState{};
    replace_working_dictionary(Dictionary{});
}

void install_active_file(DataTable table) { take_table(std::move(table), "", ""); }

void append_active_column(const double* values, bool string_position) {
    ActiveState& s = st();
    std::vector<double> col;
    // Reads ncases values, so the caller's array must hold at least that many.
    if (values) col.assign(values, values + s.ncases);
    else col.assign(static_cast<std::size_t>(s.ncases), string_position ? blank_cell() : kSysmis);
    s.columns.push_back(std::move(col));
}

void truncate_active_columns(std::int32_t n) {
    auto& c = st().columns;
    // A negative n, or one not below the present count, changes nothing, so this cannot add
    // columns.
    if (n >= 0 && n < static_cast<std::int32_t>(c.size())) c.resize(static_cast<std::size_t>(n));
}

std::int32_t set_weight_variable(std::int32_t position) {
    ActiveState& s = st();
    if (position != 0) {
        Variable* v = variable_at(position);
        if (!v) return 2;
        if (v->vtype != 0) return 704;
    }
    s.weight = position;
    Variable* v = variable_at(position);
    // The name is stored beside the position because saved dictionaries carry the weight by name;
    // position 0 gives an empty name.
    working_dictionary().weight_name = v ? v->name : std::string();
    CMNGLB.GLBWTVAR = position;
    return 0;
}

std::int32_t set_split_variables(const std::vector<std::int32_t>& positions) {
    if (positions.size() > 8) return 705;
    // The whole list is checked before it is stored, so one bad position leaves the earlier splits
    // in force.
    for (std::int32_t p : positions) {
        Variable* v = variable_at(p);
        if (!v) return 2;
        if (v->vtype > 8) return 704;
    }
    st().split = positions;
    restore_session_blocks();
    return 0;
}

std::int32_t session_weight_variable() { return st().weight; }
const std::vector<std::int32_t>& session_split_variables() { return st().split; }

void restore_session_blocks() {
    ActiveState& s = st();
    CMNGLB.GLBWTVAR = s.weight;
    CMNGLB.GLBNSPLT = static_cast<std::int32_t>(s.split.size());
    // Zeroed first so that a shorter list leaves no old positions behind. Element 0 stays unused:
    // splits {4, 7} give GLBNSPLT 2, GLBSPLVR[1] = 4, GLBSPLVR[2] = 7 and zeros after them.
    for (int k = 0; k <= 8; ++k) CMNGLB.GLBSPLVR[k] = 0;
    for (std::size_t k = 0; k < s.split.size() && k < 8; ++k) CMNGLB.GLBSPLVR[k + 1] = s.split[k];
    set_text(CMAFIL.AFILLABL, working_dictionary().file_label);
}

std::int32_t set_missing_values(std::int32_t position, std::int32_t code, const blk::cell8 values[3]) {
    Variable* v = variable_at(position);
    if (!v) return 2;
    if (code < -3 || code == -1 || code > 3) return 2;
    if (v->is_string() && code < 0) return 2;
    blk::cell8 m[3] = {0.0, 0.0, 0.0};
    // The number of cells in use is the code without its sign: -3 takes three, the two bounds and
    // one single value. Cells beyond n stay 0.0.
    std::int32_t n = code < 0 ? -code : code;
    for (std::int32_t k = 0; k < n; ++k) {
        m[k] = values[k];
        // Not a no-op: -0.0 compares equal to 0.0 and is replaced by +0.0. String cells hold
        // characters and must keep their bits.
        if (!v->is_string() && m[k] == 0.0) m[k] = 0.0;
    }
    if (code < 0 && !(m[0] <= m[1])) return 2;
    v->miss_code = code;
    std::memcpy(v->miss, m, sizeof m);
    return 0;
}

std::int32_t set_variable_label(std::int32_t position, std::string_view label) {
    Variable* v = variable_at(position);
    if (!v || label.size() > 255) return 2;
    v->label_ref = store_variable_label(label);
    return 0;
}

std::int32_t set_value_labels(std::int32_t position, const std::vector<std::pair<blk::cell8, std::string>>& labels) {
    Variable* v = variable_at(position);
    if (!v) return 2;
    ValueLabelSet set;
    set.string_values = v->is_string();
    for (const auto& [value, text] : labels) {
        if (text.size() > 60) return 2;
        blk::cell8 x = value;
        // Turns -0.0 into +0.0, as for missing values, so that zero has one bit pattern.
        if (!set.string_values && x == 0.0) x = 0.0;
        set.labels.push_back({x, text});
    }
    v->vlabel_ref = store_value_labels(std::move(set));
    return 0;
}

std::int32_t set_formats(std::int32_t position, std::int32_t print_format, std::int32_t write_format) {
    Variable* v = variable_at(position);
    if (!v) return 2;
    if (v->vtype != 0) return 704;
    // Both formats are checked before either is stored, so a bad write format does not leave a new
    // print format behind.
    for (std::int32_t f : {print_format, write_format}) {
        if (format_type(f) != kFormatNumeric || format_width(f) < 1 || format_width(f) > 40 ||
            format_decimals(f) > 16)
            return 2;
    }
    v->print_format = print_format;
    v->write_format = write_format;
    return 0;
}

void set_file_label(std::string_view label) {
    if (label.size() > 64) label = label.substr(0, 64);
    working_dictionary().file_label = std::string(label);
    set_text(CMAFIL.AFILLABL, label);
}

}  // namespace quav
