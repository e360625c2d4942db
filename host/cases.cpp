// The case reader: the case vector, case passes with split groups and
// weights, the store of new values, missing values and split headings.
#include "host/cases.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/activefile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/newvalues.h"
#include "host/runtime.h"
#include "host/primitives.h"

namespace quav {
namespace {

// Where OBSERV stands: Before has delivered nothing, InCase has a case in the vector, GroupEnd has
// reported the end of a split group, and End has reported the end of the pass and stays there
// until OBPINI.
enum class PassState { Before, InCase, GroupEnd, End };

// The one reader behind all the routines here, reached through rd(). cases_begin_command clears
// it, OBINIT makes room for the vector, OBPINI binds the columns, OBSERV or cases_take_run moves
// through the cases, and OBPEND closes the pass. Positions are 1-based and case numbers such as
// next and cur are 0-based, except in only.
struct CaseReader {
    // The case vector.
    std::int64_t vec_cell = 0;  // first cell of the host block, 0 none
    std::int32_t nbase = 0;     // working positions in the vector
    std::int32_t nextra = 0;    // extra slots
    // The pass.
    bool active = false;
    PassState state = PassState::Before;
    std::int64_t ncases = 0;
    std::int64_t next = 0;    // the case the next delivery would give
    std::int64_t cur = -1;    // the case in the vector whose new values are not yet stored
    bool store = false;       // GLBNEWVL > 0 at OBPINI
    // Column pointers bound by OBPINI: src[p - 1][i] is position p of case i.
    std::vector<const double*> src;
    std::int32_t nsplit = 0;
    std::int32_t split_pos[8] = {};
    bool split_numeric[8] = {};
    // Key of the group being read. It is compared byte by byte, so equal values must have equal
    // bytes.
    blk::cell8 key[8] = {};
    // 1-based position of the weight variable; 0 means every case weighs 1.
    std::int32_t weight_pos = 0;
    Variable weight_var;
    // Initial values of the extra slots (the stored values themselves are
    // in host/newvalues.h).
    std::vector<double> extra_init;
    // The heading OBSPHD last built in this command.
    std::string last_heading;
    // Positions (0-based) that OBSERV delivers; empty: every position.
    std::vector<std::int32_t> only;
};

CaseReader& rd() {
    static CaseReader r;
    return r;
}

// A miss_code of 1 to 3 is the number of single values, -2 is a closed range, and -3 is a range
// plus one value. With -3 and miss = {90, 99, 0}, both 95 and 0 are missing but 50 is not. Ranges
// never match a string.
bool user_missing(const Variable& v, double x) {
    switch (v.miss_code) {
    case 1: case 2: case 3:
        if (v.vtype != 0) {
            for (int k = 0; k < v.miss_code; ++k)
                if (compare_cells(x, v.miss[k]) == 0) return true;
            return false;
        }
        for (int k = 0; k < v.miss_code; ++k)
            if (x == v.miss[k]) return true;
        return false;
    case -2:
        return v.vtype == 0 && x >= v.miss[0] && x <= v.miss[1];
    case -3:
        return v.vtype == 0 && ((x >= v.miss[0] && x <= v.miss[1]) || x == v.miss[2]);
    default:
        return false;
    }
}

// The split key of case i (numeric -0 read as 0).
inline void case_key(const CaseReader& r, std::int64_t i, blk::cell8* k) {
    for (std::int32_t s = 0; s < r.nsplit; ++s) {
        double x = r.src[r.split_pos[s] - 1][i];
        // Minus zero equals zero but differs in its sign bit, so without this memcmp would start a
        // new group between them.
        if (r.split_numeric[s] && x == 0.0) x = 0.0;
        k[s] = x;
    }
}

// Saves the extra slots of the case in the vector to the new-value columns. It must run before the
// vector is overwritten or released. Setting cur to -1 makes a second call harmless.
void store_current(CaseReader& r, Workspace& ws) {
    if (!r.store || r.cur < 0 || r.nextra == 0) {
        r.cur = -1;
        return;
    }
    const double* v = ws.r8_at(CMNGLB.GLBCASIX + r.nbase, r.nextra);
    for (std::int32_t k = 0; k < r.nextra; ++k) {
        auto& col = new_value_columns()[static_cast<std::size_t>(k)];
        // A column of the wrong length is rebuilt at full length, so cases that are never stored
        // hold the slot's initial value.
        if (static_cast<std::int64_t>(col.size()) != r.ncases) col.assign(static_cast<std::size_t>(r.ncases), r.extra_init[k]);
        col[static_cast<std::size_t>(r.cur)] = v[k];
    }
    r.cur = -1;
}

// Loads case i into the vector and sets the weight, the case number and the flags. Marking it as
// cur makes the next store_current save its new values.
void deliver(CaseReader& r, Workspace& ws, std::int64_t i) {
    double* v = ws.r8_at(CMNGLB.GLBCASIX, r.nbase + r.nextra);
    const std::size_t ii = static_cast<std::size_t>(i);
    if (r.only.empty()) {
        for (std::int32_t p = 0; p < r.nbase; ++p) v[p] = r.src[p][ii];
    } else {
        // Positions outside the list keep whatever the vector held before.
        for (std::int32_t p : r.only) v[p] = r.src[static_cast<std::size_t>(p)][ii];
    }
    for (std::int32_t k = 0; k < r.nextra; ++k) {
        const auto& col = new_value_columns()[static_cast<std::size_t>(k)];
        // Values stored for this case by an earlier pass come back; a column not yet filled gives
        // the initial value.
        v[r.nbase + k] = col.empty() ? r.extra_init[k] : col[ii];
    }
    double w = 1.0;
    if (r.weight_pos > 0) {
        double x = v[r.weight_pos - 1];
        // A system-missing, user-missing, zero or negative weight becomes 0. Writing the test as
        // !(x > 0.0) also catches NaN, which x <= 0.0 would let through.
        w = (x == kSysmis || user_missing(r.weight_var, x) || !(x > 0.0)) ? 0.0 : x;
    }
    CMNGLB.GLBCASWT = w;
    CMNGLB.GLBCASNO = static_cast<std::int32_t>(i + 1);
    CMNGLB.GLBEOCAS = 0;
    CMNGLB.GLBEOGRP = 0;
    // Progress of a long pass (shown only on a terminal).
    if ((i & 0xFFFF) == 0xFFFF) show_case_progress(CMNGLB.GLBCASNO, r.ncases);
    r.cur = i;
    r.next = i + 1;
    r.state = PassState::InCase;
}

// Initial values of the extra slots: blank for a slot bound to a string.
void compute_extra_init(CaseReader& r) {
    // Slots that are numeric or not bound to a variable start as system-missing.
    r.extra_init.assign(static_cast<std::size_t>(r.nextra), kSysmis);
    for (const Variable& v : working_dictionary().positions)
        if (v.extra_slot > 0 && v.extra_slot <= r.nextra && v.vtype != 0) r.extra_init[v.extra_slot - 1] = blank_cell();
}

// A slot bound anew: its initial value follows its new variable's type.
void slot_rebound(std::int32_t slot) {
    CaseReader& r = rd();
    // Slots beyond the current vector are ignored; OBINIT computes their values when it sizes the
    // vector.
    if (slot >= 1 && slot <= static_cast<std::int32_t>(r.extra_init.size())) compute_extra_init(r);
}

// Formats one split value for a heading: strings lose their trailing blanks, system-missing shows
// as a point, and numbers follow the print format.
std::string value_text(const Variable& v, blk::cell8 x) {
    if (v.vtype != 0) {
        std::string_view t = cell8_text(x).substr(0, static_cast<std::size_t>(std::clamp(v.vtype, 1, 8)));
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return std::string(t);
    }
    if (x == kSysmis) return ".";
    int w = format_width(v.print_format);
    int d = format_decimals(v.print_format);
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.*f", d, x);
    if (n <= 0 || n >= static_cast<int>(sizeof buf) || (w > 0 && n > w)) {
        // The fixed form did not fit the width, so fewer significant digits are used. With width 8
        // and no decimals, 123456789 needs nine characters; 8 - 6 leaves 2 digits, giving 1.2e+08.
        n = std::snprintf(buf, sizeof buf, "%.*g", std::max(1, std::min(w > 6 ? w - 6 : 1, 15)), x);
        if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "*";
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

// Drops what the previous command left, including its new values. The vector's cell is forgotten
// here, not released. With active false, cases_column, cases_take_run and split_heading_text do
// not use the old pass's columns or splits.
void cases_begin_command() {
    CaseReader& r = rd();
    r.vec_cell = 0;
    r.nbase = r.nextra = 0;
    r.active = false;
    r.state = PassState::Before;
    r.cur = -1;
    r.store = false;
    new_value_columns().clear();
    set_rebind_hook(&slot_rebound);
    r.extra_init.clear();
    r.last_heading.clear();
    r.only.clear();
    restore_session_blocks();
    set_split_heading_provider(&split_heading_text);
}

// Builds a line such as: Split group 2: region = 1 "North"  sex = 2 "Female". A group number of 0
// or less leaves the number out, and an unknown dictionary or no split variables gives empty text.
// key[s] belongs to positions[s].
std::string build_split_heading(std::int32_t group, const blk::cell8* key, std::int32_t nsplit,
                                const std::int32_t* positions, std::int32_t dict_id) {
    const Dictionary* d = find_dictionary(dict_id);
    if (!d || nsplit <= 0) return {};
    std::string text = group > 0 ? "Split group " + std::to_string(group) + ":" : std::string("Split group:");
    for (std::int32_t s = 0; s < nsplit; ++s) {
        std::int32_t p = positions[s];
        // A position the dictionary does not have is left out of the heading, while the others
        // keep their own keys.
        if (p < 1 || p > d->npositions()) continue;
        const Variable& v = d->positions[p - 1];
        text += s == 0 ? " " : "  ";
        text += v.name + " = " + value_text(v, key[s]);
        if (const ValueLabelSet* set = value_labels(v.vlabel_ref)) {
            blk::cell8 x = key[s];
            if (v.vtype != 0 && v.vtype < 8) {
                // Compare on the string's width, blank-padded.
                char b[8];
                std::memcpy(b, &x, 8);
                std::memset(b + v.vtype, ' ', static_cast<std::size_t>(8 - v.vtype));
                std::memcpy(&x, b, 8);
            }
            if (const std::string* l = set->find(x)) text += " \"" + *l + "\"";
        }
    }
    return text;
}

std::string split_heading_text() {
    const CaseReader& r = rd();
    // Matrix materials read from the working file: the matrix layer's groups
    // are not the reader's, so the heading OBSPHD built stands.
    if (r.active && r.nsplit > 0 && !(CMNMTI.MTIACTIV && !r.last_heading.empty()))
        return build_split_heading(CMNOBV.OBVGRPNO, CMNGLB.GLBSPKEY, r.nsplit, r.split_pos, 1);
    return r.last_heading;
}

bool case_pass_active() { return rd().active; }

// Limits delivery to the listed variables for the current pass. Call it after OBPINI, which clears
// the list and sets the split and weight positions used here. An empty or null list brings back
// full delivery.
void cases_deliver_only(const std::int32_t* list, std::int32_t n) {
    CaseReader& r = rd();
    r.only.clear();
    if (n <= 0 || list == nullptr) return;
    const Dictionary& d = working_dictionary();
    std::vector<bool> want(static_cast<std::size_t>(r.nbase), false);
    auto mark = [&](std::int32_t v) {
        if (v < 1 || v > r.nbase) return;
        want[static_cast<std::size_t>(v - 1)] = true;
        // A string's continuation positions come with it.
        for (std::int32_t q = v + 1; q <= r.nbase && q <= d.npositions() && d.positions[q - 1].is_continuation(); ++q)
            want[static_cast<std::size_t>(q - 1)] = true;
    };
    for (std::int32_t i = 0; i < n; ++i) mark(list[i]);
    // deliver reads the weight back from the vector, so its position must be filled even when the
    // caller did not list it.
    mark(r.weight_pos);
    for (std::int32_t s = 0; s < r.nsplit; ++s) mark(r.split_pos[s]);
    for (std::int32_t p = 0; p < r.nbase; ++p)
        if (want[static_cast<std::size_t>(p)]) r.only.push_back(p);
    // Every position wanted: the plain delivery is as fast.
    if (static_cast<std::int32_t>(r.only.size()) == r.nbase) r.only.clear();
}

// Takes up to max further cases of the current group in one step and returns how many. first is
// the 0-based number of the first one and weights receives one entry per case. Just the last case
// goes into the vector, so the values of the others are read through cases_column.
std::int32_t cases_take_run(Workspace& ws, std::int32_t max, double* weights, std::int64_t& first) {
    CaseReader& r = rd();
    first = r.next;
    // OBSERV must have delivered a case of the group first. Runs are refused while new values are
    // stored, because skipped cases would never pass through store_current.
    if (!r.active || r.state != PassState::InCase || r.store || max <= 0 || r.next >= r.ncases) return 0;
    std::int64_t end = std::min<std::int64_t>(r.ncases, r.next + max);
    if (r.nsplit > 0) {
        blk::cell8 k[8];
        std::int64_t i = r.next;
        for (; i < end; ++i) {
            case_key(r, i, k);
            // The run stops before the first case with another key, leaving OBSERV to report the
            // group end. If that is the very next case, the count is 0 and nothing changes.
            if (std::memcmp(k, r.key, 8 * static_cast<std::size_t>(r.nsplit)) != 0) break;
        }
        end = i;
    }
    const auto count = static_cast<std::int32_t>(end - r.next);
    if (count == 0) return 0;
    if (r.weight_pos > 0) {
        const double* x = r.src[static_cast<std::size_t>(r.weight_pos - 1)] + r.next;
        // The same rule as in deliver, so a run and case-by-case reading give equal weights.
        for (std::int32_t c = 0; c < count; ++c)
            weights[c] = (x[c] == kSysmis || user_missing(r.weight_var, x[c]) || !(x[c] > 0.0)) ? 0.0 : x[c];
    } else {
        // A vectorised fill (fill_n is not vectorised at -O2).
#pragma omp simd
        for (std::int32_t c = 0; c < count; ++c) weights[c] = 1.0;
    }
    // Progress of a long pass, as case by case delivery shows it: at each
    // case i before the last whose low 16 bits are all set, the first of
    // them being r.next | 0xFFFF.
    for (std::int64_t i = r.next | 0xFFFF; i < end - 1; i += 0x10000)
        show_case_progress(static_cast<std::int32_t>(i + 1), r.ncases);
    // Leaves the reader where single deliveries would have left it. With next = 5, 50 cases, no
    // splits and max = 100, the run covers cases 5 to 49, returns 45 and sets next to 50.
    deliver(r, ws, end - 1);
    return count;
}

// The whole column of position v, indexed by 0-based case number; null outside a pass or for a
// position not bound.
const double* cases_column(std::int32_t v) {
    const CaseReader& r = rd();
    if (!r.active || v < 1 || v > static_cast<std::int32_t>(r.src.size())) return nullptr;
    return r.src[static_cast<std::size_t>(v - 1)];
}

}  // namespace quav

using namespace quav;

// Allocates the case vector: the working positions first, then GLBCVSIZ extra slots. When there is
// no room, GLBCASIX and vec_cell stay 0, which OBPINI checks.
void OBINIT(Workspace& ws) {
    CaseReader& r = rd();
    // Must come before the release below, since store_current reads the new values from the old
    // block.
    if (r.active) store_current(r, ws);
    if (r.vec_cell != 0) {
        const Workspace::Block* b = ws.block_at(r.vec_cell);
        // The block may already be gone or no longer belong to the host; then it is not released
        // here.
        if (b && b->host_owned) ws.release(r.vec_cell);
        r.vec_cell = 0;
    }
    r.nbase = std::min<std::int32_t>(working_positions_at_start(),
                                      static_cast<std::int32_t>(active_columns().size()));
    r.nextra = std::max(CMNGLB.GLBCVSIZ, 0);
    const std::int64_t n = static_cast<std::int64_t>(r.nbase) + r.nextra;
    std::int64_t first = 0;
    // Each 8-byte value takes two cells, hence 2 * n; the minimum of 2 keeps the request from
    // being empty when there are no positions.
    if (!ws.reserve(std::max<std::int64_t>(2 * n, 2), first, true, n, 8)) {
        CMNGLB.GLBCASIX = 0;
        report(301, 1, 3);
        return;
    }
    r.vec_cell = first;
    // Turns a 1-based cell number into a 1-based index of 8-byte values: cell 1 gives 1, cell 3
    // gives 2, cell 101 gives 51.
    CMNGLB.GLBCASIX = static_cast<std::int32_t>((first + 1) / 2);
    auto& columns = new_value_columns();
    // The list of columns grows but never shrinks here, so values stored earlier are kept.
    if (static_cast<std::int32_t>(columns.size()) < r.nextra) columns.resize(static_cast<std::size_t>(r.nextra));
    compute_extra_init(r);
    set_rebind_hook(&slot_rebound);
    // Start from missing values (blank strings), never from the block's fill.
    if (n > 0) {
        double* v = ws.r8_at(CMNGLB.GLBCASIX, n);
        const Dictionary& d = working_dictionary();
        for (std::int32_t p = 0; p < r.nbase; ++p) v[p] = d.positions[p].vtype != 0 ? blank_cell() : kSysmis;
        for (std::int32_t k = 0; k < r.nextra; ++k) v[r.nbase + k] = r.extra_init[k];
    }
}

// Starts a pass from the first case. It fixes the case count, columns, split variables and weight
// for the whole pass, but delivers nothing; the first OBSERV does that.
void OBPINI(Workspace& ws) {
    quav::end_of_parse();  // the work on the data begins
    CaseReader& r = rd();
    if (r.vec_cell == 0 || !ws.block_at(r.vec_cell)) OBINIT(ws);
    if (r.vec_cell == 0) {  // no room: the pass has no cases
        r.active = true;
        r.ncases = 0;
        // In this state the first OBSERV reports the end of the data at once.
        r.state = PassState::End;
        return;
    }
    r.only.clear();
    r.ncases = active_case_count();
    r.src.resize(static_cast<std::size_t>(r.nbase));
    for (std::int32_t p = 1; p <= r.nbase; ++p) r.src[p - 1] = active_column(p);
    const Dictionary& d = working_dictionary();
    r.nsplit = 0;
    for (std::int32_t s = 1; s <= std::min(CMNGLB.GLBNSPLT, 8); ++s) {
        std::int32_t p = CMNGLB.GLBSPLVR[s];
        // Unusable split positions are skipped, so nsplit can be smaller than GLBNSPLT.
        if (p < 1 || p > r.nbase || d.positions[p - 1].is_continuation()) continue;
        r.split_numeric[r.nsplit] = d.positions[p - 1].vtype == 0;
        r.split_pos[r.nsplit++] = p;
    }
    r.weight_pos = 0;
    std::int32_t w = CMNGLB.GLBWTVAR;
    // A weight position that is out of range or holds a string leaves the pass unweighted.
    if (w >= 1 && w <= r.nbase && d.positions[w - 1].vtype == 0) {
        r.weight_pos = w;
        r.weight_var = d.positions[w - 1];
    }
    // Clears all eight cells, since case_key fills just the first nsplit.
    for (auto& k : CMNGLB.GLBSPKEY) k = 0.0;
    // The first group's key is set up front, so OBSERV can deliver the first case without
    // comparing it.
    if (r.ncases > 0) case_key(r, 0, CMNGLB.GLBSPKEY);
    std::memcpy(r.key, CMNGLB.GLBSPKEY, sizeof r.key);
    r.store = CMNGLB.GLBNEWVL > 0;
    compute_extra_init(r);
    // Columns that already have the right length keep the values of an earlier pass; others start
    // again from the initial values.
    if (r.store)
        for (std::int32_t k = 0; k < r.nextra; ++k)
            if (auto& col = new_value_columns()[static_cast<std::size_t>(k)];
                static_cast<std::int64_t>(col.size()) != r.ncases)
                col.assign(static_cast<std::size_t>(r.ncases), r.extra_init[k]);
    CMNGLB.GLBCASNO = 0;
    CMNGLB.GLBEOCAS = 0;
    CMNGLB.GLBEOGRP = 0;
    CMNOBV.OBVGRPNO = 1;
    CMNOBV.OBV0448 = 1;
    r.state = PassState::Before;
    r.next = 0;
    r.cur = -1;
    r.active = true;
}

// Each call gives a case (both flags 0), a group end (GLBEOGRP 1, GLBEOCAS 0) or the end of the
// pass (both 1). Split keys 1, 1, 2 give: case, case, group end, case, group end, end. Data
// without splits count as one group.
void OBSERV(Workspace& ws) {
    CaseReader& r = rd();
    if (!r.active) {
        host_diag("OBSERV without OBPINI");
        CMNGLB.GLBEOCAS = 1;
        CMNGLB.GLBEOGRP = 1;
        return;
    }
    // Saves the new values computed for the previous case before its slots are overwritten.
    store_current(r, ws);
    switch (r.state) {
    case PassState::Before:
        if (r.ncases == 0) {
            // Said once, whatever the procedure then prints (or does not).
            quav::report(118, 1, 1);
            break;
        }
        deliver(r, ws, 0);
        return;
    case PassState::InCase:
        if (r.next < r.ncases) {
            if (r.nsplit == 0) {
                deliver(r, ws, r.next);
                return;
            }
            blk::cell8 k[8];
            case_key(r, r.next, k);
            if (std::memcmp(k, r.key, 8 * static_cast<std::size_t>(r.nsplit)) == 0) {
                deliver(r, ws, r.next);
                return;
            }
        }
        // The next case is not consumed: the caller can finish this group while GLBSPKEY and the
        // group number still describe it.
        r.state = PassState::GroupEnd;
        CMNGLB.GLBEOGRP = 1;
        CMNGLB.GLBEOCAS = 0;
        return;
    case PassState::GroupEnd:
        // No cases are left after the last group, so the pass ends.
        if (r.next >= r.ncases) break;
        // Opens the next group: its first case supplies the new key, and key and group number
        // change before that case is delivered.
        case_key(r, r.next, r.key);
        std::memcpy(CMNGLB.GLBSPKEY, r.key, 8 * static_cast<std::size_t>(r.nsplit));
        ++CMNOBV.OBVGRPNO;
        deliver(r, ws, r.next);
        return;
    case PassState::End:
        break;
    }
    // Later calls come back here and report the end again.
    r.state = PassState::End;
    CMNGLB.GLBEOCAS = 1;
    CMNGLB.GLBEOGRP = 1;
    if (r.ncases > 0xFFFF) clear_progress();
}

void OBPEND(Workspace& ws) {
    CaseReader& r = rd();
    if (!r.active) return;
    if (r.ncases > 0xFFFF) clear_progress();
    // Saves the last delivered case when the caller stops without another OBSERV call.
    store_current(r, ws);
    r.active = false;
}

// Builds the heading of group g from the keys in GLBSPKEY, cuts it to width when width is
// positive, and arms it for printing.
void OBSPHD(Workspace&, std::int32_t width, std::int32_t g) {
    std::int32_t pos[8];
    std::int32_t n = 0;
    std::int32_t dict = 1;
    if (CMNMTI.MTIDICID != 0 && CMNMTI.MTIROWTY > 1) {
        dict = CMNMTI.MTIDICID;
        // For matrix input the split variables are the positions before MTIROWTY: a value of 3
        // gives positions 1 and 2, at most eight.
        n = std::min(CMNMTI.MTIROWTY - 1, 8);
        for (std::int32_t s = 0; s < n; ++s) pos[s] = s + 1;
    } else {
        n = std::clamp(CMNGLB.GLBNSPLT, 0, 8);
        for (std::int32_t s = 0; s < n; ++s) pos[s] = CMNGLB.GLBSPLVR[s + 1];
    }
    std::string text = build_split_heading(g, CMNGLB.GLBSPKEY, n, pos, dict);
    if (width > 0 && static_cast<std::int32_t>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
    if (text.empty()) return;
    // Kept so that split_heading_text can still supply it when no pass is active.
    rd().last_heading = text;
    arm_split_heading(text);
}

// n counts 8-byte cells. The two areas may overlap, which is why this uses memmove.
void OBMOVE(const blk::cell8* from, blk::cell8* to, std::int32_t n) {
    if (n > 0) std::memmove(to, from, 8 * static_cast<std::size_t>(n));
}

// Tells whether x is missing for variable v. With include set, user-missing values count as valid,
// but a system-missing number is still missing.
bool QAMISS(double x, std::int32_t v, bool include, Workspace&) {
    const Dictionary& d = working_dictionary();
    // Without a dictionary entry there are no user-missing rules to apply.
    if (v < 1 || v > d.npositions()) return x == kSysmis;
    const Variable& var = d.positions[v - 1];
    // Strings have no system-missing value, so just their user-missing values count.
    if (var.vtype != 0) return !include && var.vtype > 0 && user_missing(var, x);
    if (x == kSysmis) return true;
    return !include && var.miss_code != 0 && user_missing(var, x);
}

// values is the whole case vector and list holds 1-based positions in it. Stops at the first
// missing value; an empty list gives false.
bool QLMISS(const double* values, std::int32_t n, const std::int32_t* list, bool include, Workspace& ws) {
    for (std::int32_t i = 0; i < n; ++i)
        if (QAMISS(values[list[i] - 1], list[i], include, ws)) return true;
    return false;
}

// Packs the listed values into dest in list order: list {3, 1} puts values[2] in dest[0] and
// values[0] in dest[1]. Missing ones become system-missing, so later code needs a single test, and
// nmiss counts them.
void MSCOPY(const double* values, double* dest, std::int32_t n, const std::int32_t* list, bool include,
            std::int32_t& nmiss, Workspace& ws) {
    nmiss = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        double x = values[list[i] - 1];
        if (QAMISS(x, list[i], include, ws)) {
            x = kSysmis;
            ++nmiss;
        }
        dest[i] = x;
    }
}

// Counts like MSCOPY but copies nothing; a position listed twice counts twice.
std::int32_t INMISS(const double* values, std::int32_t n, const std::int32_t* list, bool include, Workspace& ws) {
    std::int32_t m = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (QAMISS(values[list[i] - 1], list[i], include, ws)) ++m;
    return m;
}

void OBZERO(double* values, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) values[i] = 0.0;
}
