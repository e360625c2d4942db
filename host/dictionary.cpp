// Dictionaries, the registry by id, the label stores and the DIC routines.
#include "host/dictionary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "host/activefile.h"
#include "host/diag.h"
#include "host/encode.h"
#include "host/messages.h"
#include "host/newvalues.h"

namespace quav {
namespace {

// Holds the dictionaries by id together with the state one command needs: the snapshot that a
// failed or check-only run returns to, and the names already given out. The map keeps its entries
// in place, so a Dictionary pointer survives the adding or dropping of other ids. next_id is not
// wound back between commands, so an id kept from an earlier command finds nothing instead of
// another dictionary.
struct Registry {
    std::map<std::int32_t, Dictionary> dicts;
    std::int32_t next_id = 2;
    Dictionary start_working;        // the working dictionary when the command began
    std::unordered_set<std::string> handed_out;  // names SVAUNM gave in this command
    Registry() {
        dicts[1].id = 1;
        start_working.id = 1;
    }
};

// Built on first use, so id 1 is in the map before a caller can look it up.
Registry& reg() {
    static Registry r;
    return r;
}

// Reference r is element r - 1. Entries are only appended here, with no search for an equal text,
// so a reference stays good after the dictionary it came from is dropped.
std::vector<std::string>& label_store() {
    static std::vector<std::string> s;
    return s;
}
std::vector<ValueLabelSet>& vlabel_store() {
    static std::vector<ValueLabelSet> s;
    return s;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Cells of 8 characters, rounded up: width 8 gives 1, width 9 gives 2, width 20 gives 27 / 8 = 3.
// Numeric (0) and continuation (-1) types both give 1.
std::int32_t positions_for(std::int32_t vtype) { return vtype > 8 ? (vtype + 7) / 8 : 1; }

// DICNVARS becomes 0 when DICCURID names no dictionary, for instance one that has been dropped.
void set_nvars() {
    Dictionary* d = current_dictionary();
    CMNDIC.DICNVARS = d ? d->npositions() : 0;
}

// Counterpart of record_variable(): a field added to one must be added to the other, or a DICGET
// followed by DICPUT loses it. The extra slot is not part of the record; put_variable() decides
// it.
void load_record(const Variable& v) {
    set_text(CMADIC.ADICNAME, v.name);
    CMNDIC.DICVTYPE = v.vtype;
    CMNDIC.DICPRFMT = v.print_format;
    CMNDIC.DICWRFMT = v.write_format;
    CMNDIC.DICMSCOD = v.miss_code;
    for (int k = 0; k < 3; ++k) CMNDIC.DICMISSV[k] = v.miss[k];
    CMNDIC.DICLABPT = v.label_ref;
    CMNDIC.DICNVLAB = v.vlabel_ref;
}

void blank_record() {
    blank(CMADIC.ADICNAME);
    CMNDIC.DICVTYPE = 0;
    CMNDIC.DICPRFMT = 0;
    CMNDIC.DICWRFMT = 0;
    CMNDIC.DICMSCOD = 0;
    for (auto& m : CMNDIC.DICMISSV) m = 0.0;
    CMNDIC.DICLABPT = 0;
    CMNDIC.DICNVLAB = 0;
}

// The name is read as a fixed 8-byte field, and normal_name() strips its padding. extra_slot keeps
// its default of 0.
Variable record_variable() {
    Variable v;
    v.name = normal_name(std::string_view(CMADIC.ADICNAME, 8));
    v.vtype = CMNDIC.DICVTYPE;
    v.print_format = CMNDIC.DICPRFMT;
    v.write_format = CMNDIC.DICWRFMT;
    v.miss_code = CMNDIC.DICMSCOD;
    for (int k = 0; k < 3; ++k) v.miss[k] = CMNDIC.DICMISSV[k];
    v.label_ref = CMNDIC.DICLABPT;
    v.vlabel_ref = CMNDIC.DICNVLAB;
    return v;
}

// Positions of the working dictionary added in this command.
std::int32_t added_positions() {
    // Relies on the working dictionary not shrinking below its size at the start of the command,
    // which DICTRU enforces.
    return working_dictionary().npositions() - working_positions_at_start();
}

// Stores v in d at index (0 or n + 1 append, 1..n replace).  Returns 0 or
// the message number.  bind_slot: for the working dictionary, the extra slot
// of the first new position (0: the next one).
std::int32_t put_variable(Dictionary& d, std::int32_t index, Variable v, std::int32_t bind_slot = 0) {
    const std::int32_t n = d.npositions();
    if (index < 0 || index > n + 1) {
        host_diag("DICPUT: index " + std::to_string(index) + " outside 0.." + std::to_string(n + 1));
        return 201;
    }
    // Index 0 and n + 1 mean the same; in an empty dictionary both 0 and 1 append.
    const bool append = index == 0 || index == n + 1;
    // Tested before the name, since a continuation has a blank name that would fail as 201. A
    // caller can thus copy a dictionary position by position and have the continuations pass
    // without effect.
    if (v.vtype < 0) return 0;  // continuation positions come with their string
    if (!valid_variable_name(v.name)) return 201;
    std::int32_t other = d.find(v.name);
    // When replacing, the variable may keep its own name; when appending, a match anywhere is a
    // duplicate.
    if (other != 0 && (append || other != index)) return 202;
    // A slot carried over from another dictionary means nothing here, so it is cleared and then
    // set again only where one applies.
    v.extra_slot = 0;
    if (!append) {
        Variable& old = d.positions[index - 1];
        // A replacement must fill exactly the same positions, or the continuations after it would
        // no longer fit. Width 12 may become width 16 (two positions each), but not width 20
        // (three).
        if (old.is_continuation() || positions_for(old.vtype) != positions_for(v.vtype)) {
            host_diag("DICPUT: replacing position " + std::to_string(index) + " by a record of another size");
            return 201;
        }
        // The variable keeps the slot its values are bound to; the continuation positions keep
        // theirs, as they are not touched.
        v.extra_slot = old.extra_slot;
        d.positions[index - 1] = v;
        // The number of positions is unchanged, so find() could not notice the new name by itself.
        d.names_changed();
        return 0;
    }
    const std::int32_t npos = positions_for(v.vtype);
    if (d.id == 1) {
        std::int32_t first = bind_slot > 0 ? bind_slot : added_positions() + 1;
        // Checked before anything is appended, so a refusal leaves the dictionary as it was. A
        // string of width 20 starting at slot 5 needs slots 5 to 7, so GLBCVSIZ must be at least
        // 7.
        if (first + npos - 1 > CMNGLB.GLBCVSIZ) return 203;
        v.extra_slot = first;
        std::int32_t p = d.append(v);
        // append() returns a 1-based position, so p - 1 + k is the vector index of the k-th
        // continuation.
        for (std::int32_t k = 1; k < npos; ++k) d.positions[p - 1 + k].extra_slot = first + k;
    } else {
        d.append(v);
    }
    return 0;
}

}  // namespace

// --- Dictionary ------------------------------------------------------------

void Dictionary::rebuild_name_index() const {
    name_index_.clear();
    name_index_.reserve(positions.size());
    // emplace() leaves an existing key alone, so of two equal names the earlier position is the
    // one found.
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (!positions[i].is_continuation()) name_index_.emplace(positions[i].name, static_cast<std::int32_t>(i + 1));
    indexed_positions_ = positions.size();
}

std::int32_t Dictionary::find(std::string_view name) const {
    std::string n = normal_name(name);
    if (n.empty()) return 0;
    // Lists of many names look each one up: a hash keeps that linear.
    if (indexed_positions_ != positions.size() || name_index_.size() > positions.size()) rebuild_name_index();
    // A hit is compared with the position itself. If they disagree the index is rebuilt once and
    // the lookup repeated. A miss is taken at face value, which is why a name changed in place
    // needs names_changed().
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = name_index_.find(n);
        if (it == name_index_.end()) return 0;
        const std::size_t i = static_cast<std::size_t>(it->second - 1);
        if (i < positions.size() && !positions[i].is_continuation() && positions[i].name == n) return it->second;
        rebuild_name_index();  // a position was edited in place
    }
    return 0;
}

std::int32_t Dictionary::append(const Variable& v) {
    // The index grows with the positions when it was up to date; otherwise
    // the next find() rebuilds it.
    const bool indexed = indexed_positions_ == positions.size();
    // Must come after the test above, which compares the index with the size before the append.
    positions.push_back(v);
    // Taken while v is the last element, so the size is its 1-based position; the continuations
    // follow it.
    const std::int32_t first = npositions();
    for (std::int32_t k = 1; k < positions_for(v.vtype); ++k) {
        Variable c;
        c.vtype = -1;
        c.print_format = v.print_format;
        c.write_format = v.write_format;
        positions.push_back(c);
    }
    if (indexed) {
        if (!v.is_continuation()) name_index_.emplace(v.name, first);
        indexed_positions_ = positions.size();
    } else {
        // The count alone would not show a stale index: indexed at 5 positions, cut to 4 and grown
        // by one, the size is 5 again. The mark forces find() to rebuild.
        indexed_positions_ = kNotIndexed;
    }
    return first;
}

// --- names -----------------------------------------------------------------

std::string normal_name(std::string_view name) {
    // The cut comes before the trimming, so blanks that end up last after the cut are removed as
    // well.
    if (name.size() > 8) name = name.substr(0, 8);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    std::string out(name);
    for (char& c : out) c = upper(c);
    return out;
}

bool valid_variable_name(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    char c0 = name[0];
    if (!letter(c0) && c0 != '@' && c0 != '#' && c0 != '$') return false;
    for (char c : name.substr(1))
        if (!letter(c) && !digit(c) && c != '_' && c != '.' && c != '@' && c != '#' && c != '$') return false;
    if (name.back() == '.') return false;
    // The reserved words are upper case, so the comparison uses an upper-cased copy.
    std::string u(name);
    for (char& c : u) c = upper(c);
    static const char* const reserved[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE",
                                           "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
    for (const char* r : reserved)
        if (u == r) return false;
    return true;
}

// --- registry --------------------------------------------------------------

Dictionary& working_dictionary() {
    // The entry of id 1 is never erased, so its address stays valid.
    static Dictionary* w = &reg().dicts[1];
    return *w;
}

Dictionary* find_dictionary(std::int32_t id) {
    auto it = reg().dicts.find(id);
    return it == reg().dicts.end() ? nullptr : &it->second;
}

Dictionary* current_dictionary() { return find_dictionary(CMNDIC.DICCURID); }

// The reference stays valid until the dictionary is dropped, at the latest by
// dictionary_end_command() or the next dictionary_begin_command().
Dictionary& new_dictionary() {
    Registry& r = reg();
    std::int32_t id = r.next_id++;
    Dictionary& d = r.dicts[id];
    d.id = id;
    return d;
}

void drop_dictionary(std::int32_t id) {
    // Erasing id 1 would leave the address cached in working_dictionary() dangling. An unknown id
    // has no effect.
    if (id != 1) reg().dicts.erase(id);
}

void replace_working_dictionary(Dictionary d) {
    d.id = 1;
    for (Variable& v : d.positions) v.extra_slot = 0;
    // Assigns into the existing entry, so its address does not change. The copy has to be made
    // before d is moved into the snapshot; with both equal, added_positions() is 0 again.
    reg().dicts[1] = d;
    reg().start_working = std::move(d);
}

std::int32_t working_positions_at_start() { return reg().start_working.npositions(); }

// --- label stores ----------------------------------------------------------

std::int32_t store_variable_label(std::string_view text) {
    if (text.size() > 255) text = text.substr(0, 255);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return 0;
    label_store().emplace_back(text);
    return static_cast<std::int32_t>(label_store().size());
}

// The result refers into the store, so storing another label can invalidate it; copy the text if
// it is needed for longer.
const std::string& variable_label(std::int32_t ref) {
    static const std::string none;
    if (ref <= 0 || ref > static_cast<std::int32_t>(label_store().size())) return none;
    return label_store()[ref - 1];
}

// Compares the bytes, because characters held in a numeric cell do not order, or even compare
// equal, as numbers the way they do as text. Only the sign of the result counts.
int compare_cells(blk::cell8 a, blk::cell8 b) { return std::memcmp(&a, &b, 8); }

// A binary search, so the labels must be in the order store_value_labels() gives them, under the
// same string_values setting.
const std::string* ValueLabelSet::find(blk::cell8 value) const {
    if (!string_values && value == 0.0) value = 0.0;  // -0 finds 0
    auto less = [this](const ValueLabel& l, blk::cell8 v) {
        return string_values ? compare_cells(l.value, v) < 0 : l.value < v;
    };
    auto it = std::lower_bound(labels.begin(), labels.end(), value, less);
    if (it == labels.end()) return nullptr;
    bool equal = string_values ? compare_cells(it->value, value) == 0 : it->value == value;
    return equal ? &it->label : nullptr;
}

std::int32_t store_value_labels(ValueLabelSet set) {
    if (set.labels.empty()) return 0;
    const bool s = set.string_values;
    auto less = [s](const ValueLabel& a, const ValueLabel& b) {
        return s ? compare_cells(a.value, b.value) < 0 : a.value < b.value;
    };
    // Stability keeps equal values in the order given, which the loop below needs to let the last
    // one win. Labels 2 "a", 1 "b", 2 "c" sort to 1 "b", 2 "a", 2 "c" and end as 1 "b", 2 "c".
    std::stable_sort(set.labels.begin(), set.labels.end(), less);
    // A later label of an equal value replaces the earlier one.
    std::vector<ValueLabel> out;
    for (auto& l : set.labels) {
        // After sorting, the last kept label is never greater than l, so not less means equal.
        if (!out.empty() && !less(out.back(), l)) out.back() = std::move(l);
        else out.push_back(std::move(l));
    }
    set.labels = std::move(out);
    vlabel_store().push_back(std::move(set));
    return static_cast<std::int32_t>(vlabel_store().size());
}

// The pointer is into the store and may not survive a later store_value_labels().
const ValueLabelSet* value_labels(std::int32_t ref) {
    if (ref <= 0 || ref > static_cast<std::int32_t>(vlabel_store().size())) return nullptr;
    return &vlabel_store()[ref - 1];
}

// --- per command -----------------------------------------------------------

void dictionary_begin_command() {
    Registry& r = reg();
    for (auto it = r.dicts.begin(); it != r.dicts.end();)
        it = it->first == 1 ? std::next(it) : r.dicts.erase(it);
    // Cleared before the snapshot is taken, so a dictionary restored from it carries no slots of
    // an earlier command.
    for (Variable& v : r.dicts[1].positions) v.extra_slot = 0;
    r.start_working = r.dicts[1];
    r.handed_out.clear();
    CMNDIC.DICCURID = 1;
    set_nvars();
}

void dictionary_end_command(bool failed, bool check_only) {
    Registry& r = reg();
    Dictionary& w = r.dicts[1];
    if (failed || check_only) {
        // The snapshot includes its name index, so find() agrees with the restored positions at
        // once.
        w = r.start_working;
    } else {
        const std::int32_t start = r.start_working.npositions();
        // Columns beyond the starting positions go first, so that the loop appends the new
        // variables' columns in position order.
        truncate_active_columns(std::min(start, static_cast<std::int32_t>(active_columns().size())));
        for (std::int32_t p = start + 1; p <= w.npositions(); ++p) {
            Variable& v = w.positions[p - 1];
            const double* values = v.extra_slot > 0 ? stored_extra_values(v.extra_slot) : nullptr;
            // A continuation has type -1 and so counts as a string column, like the first position
            // of its string. Without a slot, the values passed are nullptr.
            append_active_column(values, v.vtype != 0);
            v.extra_slot = 0;
        }
        // Taken after the slots are cleared, so the new starting point is free of them too.
        r.start_working = w;
    }
    for (auto it = r.dicts.begin(); it != r.dicts.end();)
        it = it->first == 1 ? std::next(it) : r.dicts.erase(it);
    r.handed_out.clear();
    CMNDIC.DICCURID = 1;
    set_nvars();
    restore_session_blocks();
}

}  // namespace quav

using namespace quav;

// --- the DIC routines ------------------------------------------------------

void DICGET(std::int32_t i, Workspace&) {
    Dictionary* d = current_dictionary();
    // Set before the range test, because the diagnostic below prints DICNVARS.
    set_nvars();
    if (!d || i < 1 || i > d->npositions()) {
        blank_record();
        host_diag("DICGET: position " + std::to_string(i) + " outside dictionary " +
                  std::to_string(CMNDIC.DICCURID) + " of " + std::to_string(CMNDIC.DICNVARS) + " positions");
        return;
    }
    load_record(d->positions[i - 1]);
}

std::int32_t DICSCH(std::int32_t& index, std::string_view name, Workspace&) {
    Dictionary* d = current_dictionary();
    set_nvars();
    index = d ? d->find(name) : 0;
    if (index > 0) load_record(d->positions[index - 1]);
    return index;
}

std::int32_t DICSCN(std::int32_t& index, const blk::cell8& name, Workspace& ws) {
    return DICSCH(index, cell8_text(name), ws);
}

void DICGNV(Workspace&) { set_nvars(); }

void VARLAB(std::int32_t width, char* text) {
    if (width <= 0) return;
    const std::string& l = variable_label(CMNDIC.DICLABPT);
    std::size_t n = std::min<std::size_t>(l.size(), static_cast<std::size_t>(width));
    std::memset(text, ' ', static_cast<std::size_t>(width));
    std::memcpy(text, l.data(), n);
}

void VRLABG(std::int32_t maxlen, char* text, std::int32_t& length) {
    const std::string& l = variable_label(CMNDIC.DICLABPT);
    if (maxlen < 0) maxlen = 0;
    std::size_t n = std::min<std::size_t>(l.size(), static_cast<std::size_t>(maxlen));
    std::memset(text, ' ', static_cast<std::size_t>(maxlen));
    std::memcpy(text, l.data(), n);
    length = static_cast<std::int32_t>(n);
}

void VRLBLD(const char* text, std::int32_t length, std::int32_t& reference) {
    reference = store_variable_label(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
}
void VRLBLC(const char* text, std::int32_t length, std::int32_t& reference) { VRLBLD(text, length, reference); }

std::int32_t DIFENC(std::int32_t type, std::int32_t width, std::int32_t decimals) {
    return pack_format(type, width, decimals);
}
std::int32_t DIFDEC(std::int32_t format) { return format_width(format); }

void DICPT2(std::int32_t index, std::int32_t, std::int32_t& status, Workspace&) {
    // An id whose dictionary was dropped is treated like 0. The index is then judged against the
    // new, empty dictionary, where only 0 and 1 are in range.
    if (CMNDIC.DICCURID == 0 || !current_dictionary()) CMNDIC.DICCURID = new_dictionary().id;
    status = put_variable(*current_dictionary(), index, record_variable());
    set_nvars();
}

void DICPUT(std::int32_t index, std::int32_t m, Workspace& ws) {
    std::int32_t status = 0;
    DICPT2(index, m, status, ws);
    if (status != 0) report(status, 1, 3, trimmed(CMADIC.ADICNAME));
}

void DICRDI(std::int32_t& id, Workspace&) {
    id = new_dictionary().id;
    set_nvars();
}
void DICRDI(Workspace& ws, std::int32_t& id) { DICRDI(id, ws); }

void DICRDC(Workspace&, std::int32_t& id) {
    if (id == 0) {
        set_nvars();
        return;
    }
    Dictionary* s = find_dictionary(id);
    if (!s || id == 1) {
        host_diag("DICRDC: no scratch dictionary " + std::to_string(id));
        set_nvars();
        return;
    }
    // Moved out before the drop, which destroys the entry s points to. The local copy keeps its id
    // for the DICCURID test at the end.
    Dictionary scratch = std::move(*s);
    drop_dictionary(id);
    id = 0;
    Dictionary& w = working_dictionary();
    // Read once before the loop, since each append raises added_positions(). With 2 positions
    // already added, the variable at scratch position 3 is bound to slot 5.
    const std::int32_t base = added_positions();
    for (std::int32_t p = 1; p <= scratch.npositions(); ++p) {
        const Variable& v = scratch.positions[p - 1];
        // put_variable() makes the continuations anew from the width of their string.
        if (v.is_continuation()) continue;
        std::int32_t status = put_variable(w, 0, v, base + p);
        if (status != 0) report(status, 1, 3, v.name);
    }
    // The dictionary it named is gone, so the working one becomes current.
    if (CMNDIC.DICCURID == scratch.id) CMNDIC.DICCURID = 1;
    set_nvars();
}

void DICTRU(std::int32_t k, Workspace&) {
    Dictionary* d = current_dictionary();
    if (d) {
        // Positions from before the command belong to the active file and cannot be cut; a scratch
        // dictionary may be emptied.
        std::int32_t floor = d->id == 1 ? working_positions_at_start() : 0;
        k = std::max(k, floor);
        if (k < 0) k = 0;
        // Never cut inside a string: drop its continuation positions too.
        while (k > floor && k < d->npositions() && d->positions[k].is_continuation()) --k;
        if (k < d->npositions()) {
            // A variable added later in the command can be bound to the same slots, so their
            // stored values are cleared with the positions.
            if (d->id == 1)
                for (std::int32_t p = k + 1; p <= d->npositions(); ++p)
                    if (d->positions[p - 1].extra_slot > 0) clear_stored_extra_values(d->positions[p - 1].extra_slot);
            d->positions.resize(static_cast<std::size_t>(k));
        }
    }
    set_nvars();
}

void DIVNML(std::int32_t n, const std::int32_t* indices, char* names, Workspace&) {
    Dictionary* d = current_dictionary();
    set_nvars();
    for (std::int32_t i = 0; i < n; ++i) {
        char* slot = names + 8 * i;
        // Blanked before the range test, so a bad position still leaves a defined slot. A
        // continuation position gives blanks too, having no name.
        std::memset(slot, ' ', 8);
        std::int32_t p = indices[i];
        if (!d || p < 1 || p > d->npositions()) {
            host_diag("DIVNML: position " + std::to_string(p) + " outside the dictionary");
            continue;
        }
        const std::string& nm = d->positions[p - 1].name;
        std::memcpy(slot, nm.data(), std::min<std::size_t>(nm.size(), 8));
    }
}

void SVAUNM(std::int32_t s, char* names, std::int32_t ndicts, const std::int32_t* dictionaries, std::int32_t,
            void*, Workspace&, bool, std::int32_t& status) {
    status = 0;
    auto& handed = reg().handed_out;
    auto used = [&](const std::string& name) {
        for (std::int32_t k = 0; k < ndicts; ++k)
            if (Dictionary* d = find_dictionary(dictionaries[k]); d && d->find(name) != 0) return true;
        return handed.count(name) != 0;
    };
    // Within one call the dictionaries do not change, so the numbers below
    // the last one found for a root stay taken: the search goes on from it
    // (many names from one root cost one pass, not one pass each).
    std::unordered_map<std::string, long> next;
    for (std::int32_t i = 0; i < s; ++i) {
        char* slot = names + 8 * i;
        std::string root = normal_name(std::string_view(slot, 8));
        std::string found;
        // The search for this root resumes here. With VAR1 and VAR3 taken, two slots holding VAR
        // receive VAR2 and then VAR4.
        long& n = next.try_emplace(root, 1).first->second;
        for (;; ++n) {
            std::string name = root + std::to_string(n);
            // Numbers only get longer from here on, so no later one can fit. A root of 8
            // characters fails at once.
            if (name.size() > 8) break;
            if (!used(name)) {
                found = name;
                ++n;
                break;
            }
        }
        // Slots completed before this one keep their names, which stay in handed_out; this slot
        // and those after it still hold their roots.
        if (found.empty()) {
            status = 202;
            break;
        }
        handed.insert(found);
        std::memset(slot, ' ', 8);
        std::memcpy(slot, found.data(), found.size());
    }
    set_nvars();
}

// Built in a local buffer, so name and root may overlap. Root SCORE with position 4 and k = 12
// gives SCO12; with 7 root characters and k = 123 only the digit 1 fits.
void JOIN(char* name, const char* root, std::int32_t k, std::int32_t position, std::int32_t) {
    char out[8];
    std::memset(out, ' ', 8);
    std::int32_t n = std::clamp(position - 1, 0, 8);
    std::memcpy(out, root, static_cast<std::size_t>(n));
    std::string digits = std::to_string(k);
    for (std::size_t i = 0; i < digits.size() && n < 8; ++i) out[n++] = digits[i];
    std::memcpy(name, out, 8);
}

std::int32_t DTRNWD(double x, std::int32_t one) {
    std::int32_t d = 0;
    return DTRNWD(x, one, d);
}

std::int32_t DTRNWD(double x, std::int32_t, std::int32_t& d) {
    double a = x < 0 ? -x : x;
    d = 1;
    // Written as a negation so that NaN comes this way too, never reaching the integer conversion;
    // it fails the loop test and gives 1. Infinity stays infinite when divided, and the bound on d
    // ends the loop at 400.
    if (!(a < 1e18)) {  // beyond exact integers: count by the decimal exponent
        while (a >= 10.0 && d < 400) {
            a /= 10.0;
            ++d;
        }
        return d;
    }
    // The conversion drops the fraction: 999.7 counts as 999 and gives 3, while 0.5 becomes 0 and
    // keeps the initial 1.
    for (auto n = static_cast<std::uint64_t>(a); n >= 10; n /= 10) ++d;
    return d;
}

void VLBINT(std::int32_t n, double lo, char* labels, std::int32_t width, Workspace&) {
    if (n <= 0 || width <= 0) return;
    // The caller's buffer must hold n slots of this size, not n times width.
    const std::int32_t slot = (width + 7) / 8 * 8;
    const ValueLabelSet* set = value_labels(CMNDIC.DICNVLAB);
    for (std::int32_t k = 0; k < n; ++k) {
        char* out = labels + static_cast<std::size_t>(slot) * k;
        std::memset(out, ' ', static_cast<std::size_t>(slot));
        // The codes are numbers, so a set of string labels leaves the slots blank.
        const std::string* l = set && !set->string_values ? set->find(lo + k) : nullptr;
        if (l) std::memcpy(out, l->data(), std::min<std::size_t>(l->size(), static_cast<std::size_t>(width)));
    }
}

void OBOCV(const blk::cell8& value, std::int32_t variable, char* text, std::int32_t& width) {
    std::memset(text, ' ', 80);
    width = 0;
    const Dictionary& d = working_dictionary();
    if (variable < 1 || variable > d.npositions() || d.positions[variable - 1].is_continuation()) {
        host_diag("OBOCV: position " + std::to_string(variable) + " is not a variable of the working file");
        return;
    }
    const Variable& v = d.positions[variable - 1];
    // Kept within the 80 characters of text, and at least 1 even when the format has width 0.
    width = std::clamp(format_width(v.print_format), 1, 80);
    if (v.vtype > 0) {
        // One cell holds 8 characters, so a wider format leaves the rest of its width blank.
        std::memcpy(text, &value, static_cast<std::size_t>(std::min(width, 8)));
        return;
    }
    ENCDCC(value, text, 1, width, format_decimals(v.print_format), 0.0);
}
