// The dialog engine, message manager and list toolkit as the regression
// dialog callbacks see them: an in-memory model that tests script and
// inspect.  No window is ever shown.
//
// A dialog (by number) has a veto word and controls by id; a control has a
// state word (non-zero: a check box is checked), a text buffer, an item data
// list (a string list whose elements carry an 18-byte item record, bytes 1-2
// a 16-bit little-endian use count) and a list window (items with their
// selection).  String lists are handed out by handle; a handle used after
// its list was disposed is a host diagnostic.  Every operation is written to
// a call log; questions take their answers from a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quav::dlg {

constexpr int kItemRecordSize = 18;
using ItemRecord = unsigned char*;  // 18 bytes

// --- the model, for tests -------------------------------------------------

struct Message {
    int op;         // 38 notice, 36 error, 34 question, 46 out of memory
    int number;
    std::vector<std::int32_t> values;
};

// Starts an empty model: no dialogs, decimal separator '.', allowance 0.
void reset();
// Reports what is left over: string lists not disposed and reserved records
// that no item data list owns (host diagnostics).  Returns their number.
int teardown();
// A dialog and its controls.
void add_dialog(int dialog);
void add_control(int dialog, int id);
// Control contents.
void set_text(int dialog, int id, const std::string& text);
void set_checked(int dialog, int id, bool on);
// Appends an item to the control's list window and item data list (a
// record with the given use count; key = its position from 1).
void add_item(int dialog, int id, const std::string& text, int use_count = 1, bool selected = false);
std::vector<std::string> items(int dialog, int id);
std::vector<int> selected(int dialog, int id);
int use_count(int dialog, int id, int index);  // of the item data list element index (0-based)
std::string text(int dialog, int id);
// The dialog's veto word.
std::int32_t& veto(int dialog);
void set_decimal_separator(char c);
void set_allowance(std::int32_t n);
// Answers of the next questions, in order (0 once the script is used up).
void script_answers(std::vector<int> answers);
// The n-th record reservation from now fails (0: none fails).
void fail_allocation(int n);
const std::vector<Message>& messages();
const std::vector<std::string>& call_log();
// Notices shown (140) and hidden (141) on a control, scroll index, focus.
const std::vector<std::string>& control_log();

// --- dialog engine (by the operations the callbacks use) --------------------

std::int32_t data_decimal_separator();        // data 34
std::int32_t data_new_variable_allowance();   // data 248
int list_window(int dialog, int id);          // 53
int control_index(int dialog, int id);        // 87
int item_data_list(int dialog, int id);       // the control's item data list (a string list)
ItemRecord item_record_by_key(int slist, int key);  // 72
ItemRecord reserve_record(int size, const char* tag);  // 76 (nullptr when memory is short)
void notify_list(int id, int dialog, int code);     // 75
void scroll_list(int id, int index, int dialog);    // 70
void copy_text(int dialog, int id, char* buffer, int size);  // 238: never past size (terminator included)
void focus(int id, int dialog);                     // 128
void show_notice(int id, int dialog);               // 140
void hide_notice(int id, int dialog);               // 141
bool checked(int dialog, int id);                   // the control's state word
std::string& text_buffer(int dialog, int id);       // the control's text buffer

// --- message manager ---------------------------------------------------------

void notice(int number);                                     // 38
void error_message(int number);                              // 36
int question(int number, const std::vector<std::int32_t>& values);  // 34
void out_of_memory(int number);                              // 46

// --- list toolkit --------------------------------------------------------------

int win_list_get_sel(int window);   // a new string list of the selected items
int win_list_get_all(int window);   // a new string list of all items
int win_list_count_all(int window);
int win_list_count_sel(int window);
void win_list_set_sel(int window, int index, bool on);
void win_list_add(int window, int at, const std::string& text);
void win_list_suspend(int window);
void win_list_resume(int window);
int slist_first(int slist);                    // element handle, 0 none
int slist_next(int slist, int element);
std::string slist_get(int slist, int element, int& key);
std::int32_t slist_data(int slist, int element);
void slist_add(int slist, int zero, const std::string& text, ItemRecord record);
void slist_dispose(int slist);
int gstrcmp(const std::string& a, const std::string& b);
void gmemset(void* p, int c, int n);

}  // namespace quav::dlg
