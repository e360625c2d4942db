// The regression engine: start, case pass, lists and new variables.
#include "host/regression.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"

namespace quav {
namespace {

// The engine's pass over the case reader.
struct EnginePass {
    bool opening = false;      // the case in the vector opened the next group and was delivered with GLBEOGRP
    bool given_back = false;   // TGUNDO gave it back: the next TGOBSD delivers it again
    bool end_group_done = false;  // the caseless end of the last group was reported
    // Cases handed to the caller in this pass, a redelivered one counted once. Only its being
    // above 0 matters: without a case there is no last group to end.
    std::int64_t delivered = 0;
    // Split key and group number of the opening case, kept here while GLBSPKEY and OBVGRPNO still
    // show the ended group.
    blk::cell8 new_key[8] = {};
    std::int32_t new_group = 0;
};
EnginePass g_pass;

// Suffixes of the engine's names: the highest committed in the session, and
// the highest handed out by the command in hand.
std::int32_t g_suffix_committed = 0;
std::int32_t g_suffix_command = 0;

// Names of the variables made in current mode by committed commands, and
// whether this command marked them (TGOBDV).
std::vector<std::string> g_current_names;
// Names made by the command in hand; they join g_current_names only when it commits, so a failed
// command leaves no entry behind.
std::vector<std::string> g_current_pending;
bool g_marked = false;
// Old current-mode variables renamed in this command because a new variable
// takes their name: the original name and the name they carry until commit.
std::vector<std::pair<std::string, std::string>> g_renamed;

// The name a variable carries now: its hidden name if this command renamed it, otherwise the name
// given.
std::string current_name_of(const std::string& original) {
    for (const auto& [from, to] : g_renamed)
        if (from == original) return to;
    return original;
}

// Removes a variable of one position from the working file (after a commit):
// its column and dictionary position; the weight and split variables after
// it move down with it.
void drop_working_variable(const std::string& name) {
    Dictionary d = working_dictionary();
    const std::int32_t p = d.find(name);
    // Only a numeric variable is dropped; a string may take more than one position, and the shifts
    // below are by exactly one.
    if (p == 0 || d.positions[static_cast<std::size_t>(p - 1)].vtype != 0) return;
    const std::int32_t weight = session_weight_variable();
    std::vector<std::int32_t> split = session_split_variables();
    for (std::int32_t s : split)
        if (s == p) return;  // a split variable stays
    if (weight == p) return;
    // Columns are removed only from the end, so those behind p are copied first and appended
    // again. With p = 3 of 5 columns, cols[3] and cols[4] are saved, the file is cut to 2 columns,
    // and the saved ones return as columns 3 and 4.
    std::vector<std::vector<double>> tail;
    std::vector<bool> strings;
    const auto& cols = active_columns();
    for (std::size_t c = static_cast<std::size_t>(p); c < cols.size(); ++c) {
        tail.push_back(cols[c]);
        strings.push_back(d.positions[c].vtype != 0);
    }
    truncate_active_columns(p - 1);
    for (std::size_t k = 0; k < tail.size(); ++k) append_active_column(tail[k].data(), strings[k]);
    d.positions.erase(d.positions.begin() + (p - 1));
    replace_working_dictionary(std::move(d));
    for (std::int32_t& s : split)
        if (s > p) --s;
    set_split_variables(split);
    // A weight index of 0 or one before p stays as it is; equality with p was ruled out above.
    set_weight_variable(weight > p ? weight - 1 : weight);
}

// Names that the commit is going to drop count as free once TGOBDV has marked them, so a new
// variable can reuse the same suffix.
bool name_taken(const std::string& name) {
    std::int32_t p = working_dictionary().find(name);
    if (p == 0) return false;
    if (g_marked && std::find(g_current_names.begin(), g_current_names.end(), name) != g_current_names.end())
        return false;
    return true;
}

}  // namespace

void regression_begin_command() {
    g_renamed.clear();
    g_pass = EnginePass{};
    // Counting restarts from the committed suffix, so numbers used by a failed command are handed
    // out again.
    g_suffix_command = g_suffix_committed;
    g_current_pending.clear();
    g_marked = false;
}

void regression_end_command(bool failed, Workspace&) {
    if (!failed) {
        g_suffix_committed = std::max(g_suffix_committed, g_suffix_command);
        if (g_marked) {
            // The old variables go before the new names are added to the list, otherwise the new
            // ones would be dropped too. Each is looked up by name because every drop moves later
            // positions down, and g_renamed must still be filled for that lookup.
            for (const std::string& n : g_current_names) drop_working_variable(current_name_of(n));
            g_current_names.clear();
        }
        for (const std::string& n : g_current_pending) g_current_names.push_back(n);
    }
    g_current_pending.clear();
    g_renamed.clear();
    g_marked = false;
}

void regression_reset_session() {
    g_suffix_committed = 0;
    g_suffix_command = 0;
    g_current_names.clear();
    g_current_pending.clear();
    g_marked = false;
}

}  // namespace quav

using namespace quav;

void TGINIT(Workspace&) {
    blk::CMNTGT& t = CMNTGT;
    t.TGTAPPLY = t.TGTAPPOS = t.TGTNKIND = 0;
    t.TGTPRED = t.TGTRESID = t.TGTSVWGT = 0;
    t.TGTNNEWV = t.TGTLSTIX = t.TGTLST2X = t.TGTNLIST = 0;
    t.TGT01A0 = t.TGTNAMCP = 0;
    t.TGTNCASE = t.TGTNUNWT = 0.0;
    t.TGTSPLCT = t.TGTNSPLT = t.TGT0194 = 0;
    CMNMDF.MDFNREC = CMNMDF.MDFNAMPS = CMNMDF.MDFMODPS = CMNMDF.MDFCURPS = CMNMDF.MDFAPPPS = 0;
    CMNTIM.TIMSPLPS = CMNTIM.TIMDIRPS = 0;
    CMNTGT.TGT0104 = working_dictionary().npositions();
    g_pass = EnginePass{};
    // The cursor is placed last, after the engine's fields and pass state are back at their start
    // values.
    place_engine_cursor();
}

void TGOBIN(Workspace& ws) { OBINIT(ws); }

void TGOBPI(Workspace& ws) {
    g_pass = EnginePass{};
    OBPINI(ws);
}

void TGOBPX(Workspace& ws) {
    OBPEND(ws);
    g_pass = EnginePass{};
}

// With two cases in group A and one in B, successive calls give A1, A2, B1 with GLBEOGRP, B1 again
// if TGUNDO was called, GLBEOGRP without a case, and then GLBEOCAS. TGT01D8 is cleared first, so
// the returns without a case leave it 0.
void TGOBSD(Workspace& ws) {
    EnginePass& p = g_pass;
    CMNTGT.TGT01D8 = 0;
    // No read takes place here: the case is still in the vector, and only the key, the group
    // number and the flags change to those of the new group.
    if (p.given_back) {
        p.given_back = false;
        p.opening = false;
        std::memcpy(CMNGLB.GLBSPKEY, p.new_key, sizeof p.new_key);
        CMNOBV.OBVGRPNO = p.new_group;
        CMNGLB.GLBEOGRP = 0;
        CMNGLB.GLBEOCAS = 0;
        CMNTGT.TGT01D8 = CMNGLB.GLBCASWT > 0.0 ? 1 : 0;
        return;
    }
    if (p.opening) {  // the opening case was not given back: it is taken as read
        p.opening = false;
        std::memcpy(CMNGLB.GLBSPKEY, p.new_key, sizeof p.new_key);
        CMNOBV.OBVGRPNO = p.new_group;
    }
    // The end is sticky: once the last group's end was reported, each further call gives GLBEOCAS
    // without reading again.
    if (p.end_group_done) {
        CMNGLB.GLBEOCAS = 1;
        CMNGLB.GLBEOGRP = 1;
        return;
    }
    OBSERV(ws);
    if (CMNGLB.GLBEOCAS) {
        if (p.delivered > 0) {  // the last group ends first, without a case
            p.end_group_done = true;
            CMNGLB.GLBEOCAS = 0;
            CMNGLB.GLBEOGRP = 1;
        }
        return;
    }
    if (CMNGLB.GLBEOGRP) {
        // OBSERV reports a group's end without a case, so a second read is needed to fetch the
        // case that opens the next group. That read changes the key and group number, hence the
        // copies taken before it.
        blk::cell8 old_key[8];
        std::memcpy(old_key, CMNGLB.GLBSPKEY, sizeof old_key);
        const std::int32_t old_group = CMNOBV.OBVGRPNO;
        OBSERV(ws);
        // No case follows the group's end, so it is reported now as the last one and GLBEOCAS
        // waits for the next call.
        if (CMNGLB.GLBEOCAS) {
            p.end_group_done = true;
            CMNGLB.GLBEOCAS = 0;
            CMNGLB.GLBEOGRP = 1;
            return;
        }
        std::memcpy(p.new_key, CMNGLB.GLBSPKEY, sizeof p.new_key);
        p.new_group = CMNOBV.OBVGRPNO;
        // The ended group's key goes back in place so that output the caller writes at the group's
        // end carries the right split heading.
        std::memcpy(CMNGLB.GLBSPKEY, old_key, sizeof old_key);
        CMNOBV.OBVGRPNO = old_group;
        p.opening = true;
        ++p.delivered;
        CMNGLB.GLBEOGRP = 1;
        CMNGLB.GLBEOCAS = 0;
        CMNTGT.TGT01D8 = CMNGLB.GLBCASWT > 0.0 ? 1 : 0;
        return;
    }
    ++p.delivered;
    CMNTGT.TGT01D8 = CMNGLB.GLBCASWT > 0.0 ? 1 : 0;
}

// Takes effect only directly after TGOBSD delivered an opening case; at the caseless end of the
// last group opening is false and nothing happens.
void TGUNDO() {
    if (g_pass.opening) g_pass.given_back = true;
}

void TGZERO() {
    CMNTGT.TGTNCASE = 0.0;
    CMNTGT.TGTNUNWT = 0.0;
}

// --- new variables ------------------------------------------------------------

void TGSVAR(std::int32_t n, std::int32_t, std::int32_t& nnew, std::int32_t) { nnew = std::max(n, 0); }

// Reads the command's own counter, which already includes suffixes given out earlier in the same
// command.
void TGSUFX(std::int32_t& s, Workspace&) { s = g_suffix_command; }

void TGOBDV(Workspace&, std::int32_t, std::int32_t) { g_marked = true; }

void TGBVRL(const char* name, char* labels, std::int32_t* lengths) {
    const std::string n = normal_name(std::string_view(name, 8));
    const std::string a = "2SLS predicted value of " + n;
    const std::string b = "2SLS residual of " + n;
    // Both 60-character slots are blanked at once, the residual label starting at offset 60. The
    // fixed words take 24 and 17 characters, so a name of 2 characters gives lengths 26 and 19.
    std::memset(labels, ' ', 120);
    std::memcpy(labels, a.data(), a.size());
    std::memcpy(labels + 60, b.data(), b.size());
    lengths[0] = static_cast<std::int32_t>(a.size());
    lengths[1] = static_cast<std::int32_t>(b.size());
}

void TGBVRL(const char* name, char* label, std::int32_t& length) {
    const std::string a = "WLS weight for " + normal_name(std::string_view(name, 8)) + ",";
    std::memset(label, ' ', 60);
    std::memcpy(label, a.data(), a.size());
    length = static_cast<std::int32_t>(a.size());
}

// One suffix serves all variables of an equation, so PRE_ and RES_ names stay paired. The steps
// are: choose the names, find the suffix, then define and list the variables one by one.
void TGDICP(std::int32_t& suffix, const char* labels, Workspace& ws, std::int32_t) {
    std::vector<std::string> roots;
    std::int32_t decimals = 4;
    if (CMNTGT.TGTPRCID == 23 || (CMNTGT.TGTSVWGT && !CMNTGT.TGTPRED && !CMNTGT.TGTRESID)) {
        roots.push_back("WGT_");
        decimals = 6;
    } else {
        if (CMNTGT.TGTPRED) roots.push_back("PRE_");
        if (CMNTGT.TGTRESID) roots.push_back("RES_");
    }
    if (roots.empty()) return;
    std::int32_t s = std::max(suffix, 1);
    // A suffix is accepted only when every root is free with it: if PRE_1 exists and RES_1 does
    // not, both variables take 2.
    for (;; ++s) {
        bool free = true;
        for (const auto& r : roots)
            if (name_taken(r + std::to_string(s))) free = false;
        if (free) break;
    }
    // The definitions below go to dictionary 1. Errors leave the loop by break rather than return,
    // so the saved id is put back in those cases too.
    const std::int32_t saved_dict = CMNDIC.DICCURID;
    CMNDIC.DICCURID = 1;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const std::string name = roots[k] + std::to_string(s);
        // The roots have 4 characters, which leaves 4 digits: suffix 9999 fits the 8-character
        // name, 10000 does not.
        if (name.size() > 8) {
            report(202, 1, 3, name);
            break;
        }
        if (g_marked && working_dictionary().find(name) != 0) {
            // An old current-mode variable holds the name: it keeps its
            // place under another name until this command commits and drops it.
            Dictionary& w = working_dictionary();
            // The count in g_renamed makes each hidden name differ from the others of this
            // command. The pair is recorded so that regression_end_command can find the variable
            // under its hidden name.
            const std::string hidden = "#QOLD" + std::to_string(g_renamed.size() + 1);
            w.positions[static_cast<std::size_t>(w.find(name) - 1)].name = hidden;
            // The name was changed directly in the position, so the dictionary has to be told
            // before the next find.
            w.names_changed();
            g_renamed.emplace_back(name, hidden);
        }
        // Slot k belongs to roots[k], so the caller's labels must follow the same order: predicted
        // values, then residuals. Trailing blanks are cut before storing.
        std::string_view label(labels + 60 * k, 60);
        while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
        set_text(CMADIC.ADICNAME, name);
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = pack_format(kFormatNumeric, 10, decimals);
        CMNDIC.DICMSCOD = 0;
        for (auto& m : CMNDIC.DICMISSV) m = 0.0;
        CMNDIC.DICLABPT = store_variable_label(label);
        CMNDIC.DICNVLAB = 0;
        std::int32_t status = 0;
        DICPT2(0, 0, status, ws);
        if (status != 0) {
            report(status, 1, 3, name);
            break;
        }
        // Remembered so that a later command that calls TGOBDV can drop this variable when it
        // commits.
        if (CMNTIM.TIMNEWVR == 2) g_current_pending.push_back(name);
        std::string line(15 + label.size(), ' ');
        line.replace(2, name.size(), name);
        line.replace(14, label.size(), label);
        listing_write_line(line);
    }
    CMNDIC.DICCURID = saved_dict;
    // The suffix counts as used even if a definition broke off above, so the next equation starts
    // beyond it.
    g_suffix_command = std::max(g_suffix_command, s);
    suffix = s + 1;
    CMNTGT.TGTSFXCT = s + 1;
}

// --- lists ----------------------------------------------------------------

void CHKSIL(std::int32_t* list, std::int32_t count, std::int32_t& kept) {
    const Dictionary& d = working_dictionary();
    // The list is compacted in place: kept never passes i, so a write cannot overwrite an entry
    // not yet read. The list 3, 5, 3, 7 of numeric variables becomes 3, 5, 7 with kept = 3.
    kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t v = list[i];
        bool seen = false;
        for (std::int32_t j = 0; j < kept; ++j)
            if (list[j] == v) seen = true;
        if (seen) continue;
        // The range test must come before the lookup in positions; an index outside the
        // dictionary, such as 0, is kept without a message.
        if (v >= 1 && v <= d.npositions() && d.positions[v - 1].vtype != 0) {
            report(704, 2, 3, d.positions[v - 1].name);
            continue;
        }
        list[kept++] = v;
    }
}

void ADDSIL(std::int32_t* list, std::int32_t& count, std::int32_t capacity, const std::int32_t* added,
            std::int32_t nadded) {
    for (std::int32_t i = 0; i < nadded; ++i) {
        // The search covers entries appended in this call as well, so repeats within added are
        // dropped too. It precedes the capacity test, so a full list raises 705 only for a
        // variable that is really new.
        if (QTGDIS(list, count, added[i], 1)) continue;
        if (count >= capacity) {
            report(705, 2, 3);
            return;
        }
        list[count++] = added[i];
    }
}

void ADDINL(std::int32_t* list, std::int32_t& count, std::int32_t capacity, const std::int32_t* added,
            std::int32_t nadded) {
    ADDSIL(list, count, capacity, added, nadded);
}

void ADDINR(std::int32_t* unionlist, std::int32_t& ucount, std::int32_t capacity, std::int32_t* vlist,
            std::int32_t vcount) {
    ADDSIL(unionlist, ucount, capacity, vlist, vcount);
    for (std::int32_t i = 0; i < vcount; ++i) {
        // Position 0 remains for a variable that found no room in the union. With union 4, 9 and
        // vlist 9, 2 the union becomes 4, 9, 2 and vlist becomes 2, 3.
        std::int32_t pos = 0;
        for (std::int32_t j = 0; j < ucount; ++j)
            if (unionlist[j] == vlist[i]) {
                pos = j + 1;
                break;
            }
        vlist[i] = pos;
    }
}

bool QTGDIS(const std::int32_t* list, std::int32_t count, std::int32_t v, std::int32_t) {
    for (std::int32_t i = 0; i < count; ++i)
        if (list[i] == v) return true;
    return false;
}

void TGFVAR(std::int32_t n, std::int32_t* list, const char* names, Workspace&) {
    const Dictionary& d = working_dictionary();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string name = normal_name(std::string_view(names + 8 * i, 8));
        list[i] = d.find(name);
        // The loop goes on after a missing name, so one call reports all of them.
        if (list[i] == 0) report(904, 2, 3, name);
    }
}
