// The in-memory dialog engine, message manager and list toolkit.
#include "host/dialog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "host/diag.h"

namespace quav::dlg {
namespace {

// record points into a block held by Model::blocks and does not own it; it is null for elements
// copied from a window.
struct Element {
    std::string text;
    int key = 0;
    std::int32_t data = 0;
    ItemRecord record = nullptr;
};
struct StringList {
    std::vector<Element> elements;
    bool disposed = false;
    bool owned_by_control = false;  // an item data list lives as long as its control
};
// items and selected run in parallel, so whatever adds an item must also add its flag.
struct Window {
    std::vector<std::string> items;
    std::vector<bool> selected;
    int suspended = 0;
};
// slist and window are handles, not indexes; 0 stands for none.
struct Control {
    int id = 0;
    int state = 0;
    std::string text;
    int slist = 0;
    int window = 0;
};
struct Dialog {
    std::int32_t veto = 0;
    std::vector<Control> controls;
};
// Lists and windows are only appended until reset, so a handle keeps its meaning. Pointers into
// these vectors do not: an append may move the elements.
struct Model {
    std::map<int, Dialog> dialogs;
    std::vector<StringList> lists;  // handle = index + 1
    std::vector<Window> windows;    // handle = index + 1
    // Each block is allocated separately, so the raw ItemRecord pointers handed out survive growth
    // of this vector.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    // Parallel to blocks; false from reserve_record until slist_add puts the record into a list.
    std::vector<bool> block_owned;
    char separator = '.';
    std::int32_t allowance = 0;
    std::vector<int> answers;
    std::size_t next_answer = 0;
    // fail_at is the 1-based number of the reservation that is to fail, 0 for none.
    int fail_at = 0, reservations = 0;
    std::vector<Message> messages;
    std::vector<std::string> log;
    std::vector<std::string> control_log;
};
Model& m() {
    static Model model;
    return model;
}

void log(const std::string& s) { m().log.push_back(s); }

// The pointer holds until the next add_control on the same dialog, which may move its controls.
Control* control(int dialog, int id) {
    auto it = m().dialogs.find(dialog);
    if (it == m().dialogs.end()) return nullptr;
    for (Control& c : it->second.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Turns a handle into a list. A disposed list keeps its slot, so late use of its handle is
// reported instead of reaching another list. The null returns are reached only when host_diag does
// not throw.
StringList* slist(int h, const char* op) {
    if (h < 1 || h > static_cast<int>(m().lists.size())) {
        host_diag(std::string("dialog stand-in: ") + op + " on an unknown string list");
        return nullptr;
    }
    StringList& l = m().lists[static_cast<std::size_t>(h - 1)];
    if (l.disposed) {
        host_diag(std::string("dialog stand-in: ") + op + " on a string list already disposed");
        return nullptr;
    }
    return &l;
}

Window* window(int h) {
    if (h < 1 || h > static_cast<int>(m().windows.size())) {
        host_diag("dialog stand-in: an unknown list window");
        return nullptr;
    }
    return &m().windows[static_cast<std::size_t>(h - 1)];
}

int new_list() {
    m().lists.emplace_back();
    return static_cast<int>(m().lists.size());
}

// The count goes into the first two bytes, low byte first: 300 is stored as 44 and 1, and
// use_count reads back 44 + 256 = 300. Higher bits are dropped. The block counts as owned from the
// start because add_item puts it straight into a control's list.
ItemRecord new_record(int count) {
    m().blocks.emplace_back(new unsigned char[kItemRecordSize]());
    m().block_owned.push_back(true);
    ItemRecord r = m().blocks.back().get();
    r[0] = static_cast<unsigned char>(count & 0xFF);
    r[1] = static_cast<unsigned char>((count >> 8) & 0xFF);
    return r;
}

}  // namespace

// Frees all blocks and restarts handles at 1, so no record pointer, text reference or handle may
// be kept across this call.
void reset() { m() = Model{}; }

// Counts what the caller still had to release: lists neither disposed nor belonging to a control,
// and reserved records never added to a list. It releases nothing itself; in Throw mode a nonzero
// count ends in an exception instead of a return value.
int teardown() {
    int left = 0;
    for (const StringList& l : m().lists)
        if (!l.disposed && !l.owned_by_control) ++left;
    for (bool owned : m().block_owned)
        if (!owned) ++left;
    if (left > 0) host_diag("dialog stand-in: " + std::to_string(left) + " string list(s) or record(s) left over");
    return left;
}

void add_dialog(int dialog) { m().dialogs[dialog]; }

// Creates the dialog if needed, and gives the control its own empty item data list and window.
void add_control(int dialog, int id) {
    Control c;
    c.id = id;
    c.slist = new_list();
    m().lists.back().owned_by_control = true;
    m().windows.emplace_back();
    c.window = static_cast<int>(m().windows.size());
    m().dialogs[dialog].controls.push_back(c);
}

// The control must have been added before: the setters and the test-side readers use the looked-up
// pointer without a check.
void set_text(int dialog, int id, const std::string& text) { control(dialog, id)->text = text; }
void set_checked(int dialog, int id, bool on) { control(dialog, id)->state = on ? 1 : 0; }

// Adds the item to both the data list and the window, which keeps them in step: the third item has
// window index 2 and key 3.
void add_item(int dialog, int id, const std::string& text, int count, bool sel) {
    Control* c = control(dialog, id);
    StringList& l = m().lists[static_cast<std::size_t>(c->slist - 1)];
    Element e;
    e.text = text;
    e.key = static_cast<int>(l.elements.size()) + 1;
    e.record = new_record(count);
    l.elements.push_back(e);
    Window& w = m().windows[static_cast<std::size_t>(c->window - 1)];
    w.items.push_back(text);
    w.selected.push_back(sel);
}

std::vector<std::string> items(int dialog, int id) { return m().windows[static_cast<std::size_t>(control(dialog, id)->window - 1)].items; }

std::vector<int> selected(int dialog, int id) {
    const Window& w = m().windows[static_cast<std::size_t>(control(dialog, id)->window - 1)];
    std::vector<int> s;
    for (std::size_t i = 0; i < w.selected.size(); ++i)
        if (w.selected[i]) s.push_back(static_cast<int>(i));
    return s;
}

int use_count(int dialog, int id, int index) {
    const StringList& l = m().lists[static_cast<std::size_t>(control(dialog, id)->slist - 1)];
    const ItemRecord r = l.elements[static_cast<std::size_t>(index)].record;
    return r[0] | (r[1] << 8);
}

std::string text(int dialog, int id) { return control(dialog, id)->text; }
// An unknown dialog is created here. The reference stays valid while other dialogs are added,
// since map entries do not move.
std::int32_t& veto(int dialog) { return m().dialogs[dialog].veto; }
void set_decimal_separator(char c) { m().separator = c; }
void set_allowance(std::int32_t n) { m().allowance = n; }
void script_answers(std::vector<int> answers) {
    m().answers = std::move(answers);
    m().next_answer = 0;
}
// Restarts the count, so n is relative to this call: with n = 2 the next reservation succeeds, the
// second returns null and the third succeeds again.
void fail_allocation(int n) {
    m().fail_at = n;
    m().reservations = 0;
}
const std::vector<Message>& messages() { return m().messages; }
const std::vector<std::string>& call_log() { return m().log; }
const std::vector<std::string>& control_log() { return m().control_log; }

// The cast keeps characters above 127 from turning negative where char is signed.
std::int32_t data_decimal_separator() { return static_cast<unsigned char>(m().separator); }
std::int32_t data_new_variable_allowance() { return m().allowance; }

int list_window(int dialog, int id) {
    Control* c = control(dialog, id);
    return c ? c->window : 0;
}

int control_index(int dialog, int id) {
    auto it = m().dialogs.find(dialog);
    if (it == m().dialogs.end()) return -1;
    for (std::size_t i = 0; i < it->second.controls.size(); ++i)
        if (it->second.controls[i].id == id) return static_cast<int>(i);
    return -1;
}

int item_data_list(int dialog, int id) {
    Control* c = control(dialog, id);
    return c ? c->slist : 0;
}

// Null means either that no element has the key or that the element carries no record.
ItemRecord item_record_by_key(int h, int key) {
    StringList* l = slist(h, "72");
    if (!l) return nullptr;
    for (Element& e : l->elements)
        if (e.key == key) return e.record;
    return nullptr;
}

// The call is logged and counted before the scripted failure is tested, so a failed reservation
// shows in the log too. The block is zero-filled, and teardown reports it until slist_add takes it
// over.
ItemRecord reserve_record(int size, const char* tag) {
    log(std::string("76 ") + std::to_string(size) + " " + tag);
    ++m().reservations;
    if (m().fail_at > 0 && m().reservations == m().fail_at) return nullptr;
    m().blocks.emplace_back(new unsigned char[static_cast<std::size_t>(std::max(size, 1))]());
    m().block_owned.push_back(false);
    return m().blocks.back().get();
}

void notify_list(int id, int, int code) { log("75 " + std::to_string(id) + " " + std::to_string(code)); }
void scroll_list(int id, int index, int) { log("70 " + std::to_string(id) + " " + std::to_string(index)); }

// size includes the terminating zero: with size 5, "weight" is copied as "weig". An unknown
// control gives an empty string, and a size of 0 or less leaves the buffer untouched.
void copy_text(int dialog, int id, char* buffer, int size) {
    if (size <= 0) return;
    const Control* c = control(dialog, id);
    const std::string t = c ? c->text : "";
    const std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = '\0';
}

void focus(int id, int) { m().control_log.push_back("focus " + std::to_string(id)); }
void show_notice(int id, int) { m().control_log.push_back("on " + std::to_string(id)); }
void hide_notice(int id, int) { m().control_log.push_back("off " + std::to_string(id)); }
bool checked(int dialog, int id) {
    const Control* c = control(dialog, id);
    return c && c->state != 0;
}

// Returns the control's own text, so the caller's edits take effect at once. For an unknown
// control it hands out a shared scratch string, emptied first so that earlier edits do not show.
std::string& text_buffer(int dialog, int id) {
    static std::string none;
    Control* c = control(dialog, id);
    if (!c) {
        host_diag("dialog stand-in: text buffer of an unknown control");
        none.clear();
        return none;
    }
    return c->text;
}

void notice(int number) { m().messages.push_back({38, number, {}}); }
void error_message(int number) { m().messages.push_back({36, number, {}}); }
// Scripted answers are used up in order; once they run out, each question is answered with 0.
int question(int number, const std::vector<std::int32_t>& values) {
    m().messages.push_back({34, number, values});
    return m().next_answer < m().answers.size() ? m().answers[m().next_answer++] : 0;
}
void out_of_memory(int number) { m().messages.push_back({46, number, {}}); }

// The list is created before the window is checked, so the caller gets a handle to dispose even
// for an unknown window. Elements keep their window position: with the first and third of three
// items selected, the keys are 1 and 3 and the data values 0 and 2.
int win_list_get_sel(int h) {
    Window* w = window(h);
    const int l = new_list();
    if (!w) return l;
    for (std::size_t i = 0; i < w->items.size(); ++i)
        if (w->selected[i]) m().lists.back().elements.push_back({w->items[i], static_cast<int>(i) + 1, static_cast<std::int32_t>(i), nullptr});
    return l;
}

int win_list_get_all(int h) {
    Window* w = window(h);
    const int l = new_list();
    if (!w) return l;
    for (std::size_t i = 0; i < w->items.size(); ++i)
        m().lists.back().elements.push_back({w->items[i], static_cast<int>(i) + 1, static_cast<std::int32_t>(i), nullptr});
    return l;
}

int win_list_count_all(int h) {
    Window* w = window(h);
    return w ? static_cast<int>(w->items.size()) : 0;
}
int win_list_count_sel(int h) {
    Window* w = window(h);
    return w ? static_cast<int>(std::count(w->selected.begin(), w->selected.end(), true)) : 0;
}
void win_list_set_sel(int h, int index, bool on) {
    Window* w = window(h);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size())) return;
    w->selected[static_cast<std::size_t>(index)] = on;
}
// The position argument is ignored and the item goes to the end, unselected. Only the window
// changes; the control's data list needs its own slist_add.
void win_list_add(int h, int, const std::string& text) {
    Window* w = window(h);
    if (!w) return;
    w->items.push_back(text);
    w->selected.push_back(false);
}
void win_list_suspend(int h) {
    log("suspend " + std::to_string(h));
    if (Window* w = window(h)) ++w->suspended;
}
void win_list_resume(int h) {
    log("resume " + std::to_string(h));
    if (Window* w = window(h)) --w->suspended;
}

// Elements are numbered from 1 and 0 ends a walk: for three elements, slist_first and slist_next
// give 1, 2, 3, 0.
int slist_first(int h) {
    StringList* l = slist(h, "_SLIST_FIRST");
    return l && !l->elements.empty() ? 1 : 0;
}
int slist_next(int h, int e) {
    StringList* l = slist(h, "_SLIST_NEXT");
    return l && e >= 1 && e < static_cast<int>(l->elements.size()) ? e + 1 : 0;
}
std::string slist_get(int h, int e, int& key) {
    StringList* l = slist(h, "_SLIST_GET");
    // Set before the checks, so a failed lookup leaves key 0, which no element has.
    key = 0;
    if (!l || e < 1 || e > static_cast<int>(l->elements.size())) return {};
    key = l->elements[static_cast<std::size_t>(e - 1)].key;
    return l->elements[static_cast<std::size_t>(e - 1)].text;
}
std::int32_t slist_data(int h, int e) {
    StringList* l = slist(h, "_SLIST_DATA");
    // -1 rather than 0, because 0 is the data value of the first window item.
    if (!l || e < 1 || e > static_cast<int>(l->elements.size())) return -1;
    return l->elements[static_cast<std::size_t>(e - 1)].data;
}
void slist_add(int h, int, const std::string& text, ItemRecord record) {
    StringList* l = slist(h, "_SLIST_ADD");
    if (!l) return;
    Element e;
    e.text = text;
    e.key = static_cast<int>(l->elements.size()) + 1;
    e.record = record;
    l->elements.push_back(e);
    // The record is matched by address and passes to the list, so teardown no longer counts it. A
    // null record matches no block.
    for (std::size_t i = 0; i < m().blocks.size(); ++i)
        if (m().blocks[i].get() == record) m().block_owned[i] = true;
}
// Only marks the list; its elements stay until reset, and a second disposal is reported by slist.
void slist_dispose(int h) {
    StringList* l = slist(h, "_SLIST_DISPOSE");
    if (l) l->disposed = true;
    log("dispose " + std::to_string(h));
}
// Tells equal from unequal only; the result gives no order for sorting.
int gstrcmp(const std::string& a, const std::string& b) { return a == b ? 0 : 1; }
void gmemset(void* p, int c, int n) {
    if (n > 0) std::memset(p, c, static_cast<std::size_t>(n));
}

}  // namespace quav::dlg
