// The 2SLS and WLS dialog callbacks.
#include "dialogs/callbacks.h"

#include <charconv>
#include <cstring>
#include <string>

#include "host/dialog.h"

namespace dlg = quav::dlg;

namespace {

// An item's text up to its first blank (the variable name).
std::string name_of(const std::string& text) {
    // A text without a blank is returned whole, so names compare equal whether or not a
    // description follows them.
    const auto b = text.find(' ');
    return b == std::string::npos ? text : text.substr(0, b);
}

// The count sits in the first two bytes, low byte first: 300 is stored as 0x2C, 0x01.
int count_of(dlg::ItemRecord r) { return r[0] | (r[1] << 8); }
// Writes the count in the byte order count_of reads. Just the low 16 bits are kept, so 65536 would
// be stored as 0.
void set_count(dlg::ItemRecord r, int n) {
    r[0] = static_cast<unsigned char>(n & 0xFF);
    r[1] = static_cast<unsigned char>((n >> 8) & 0xFF);
}

// The text of a field as a number: the host's decimal separator read as a
// point, 0 for text that is not a number.  The field is read through a
// 32-character buffer that the copy never overruns.
double field_value(std::int32_t dialog, int id) {
    char buffer[32];
    dlg::gmemset(buffer, 0, sizeof buffer);
    dlg::copy_text(dialog, id, buffer, sizeof buffer);
    // std::from_chars ignores the locale and accepts just a point, so the separator has to be
    // replaced before the conversion.
    const char sep = static_cast<char>(dlg::data_decimal_separator());
    if (char* p = std::strchr(buffer, sep)) *p = '.';
    const char* b = buffer;
    while (*b == ' ') ++b;
    const char* e = b + std::strlen(b);
    // std::from_chars rejects a leading plus sign, and leading blanks too, so both are stepped
    // over by hand.
    if (*b == '+') ++b;
    double v = 0.0;
    auto r = std::from_chars(b, e, v);
    // Characters after the number are ignored, so "2.5x" gives 2.5; a value too large for a double
    // gives 0.
    return r.ec == std::errc() ? v : 0.0;
}

// Checks the range in fields 170 (start), 171 (stop) and 190 (step). The three tests run in order
// and stop at the first that vetoes, so the user sees one message at a time. Values outside the
// limits make valid false and skip the tests; that path just hides notice 76.
void power_check(std::int32_t dialog) {
    const double start = field_value(dialog, 170), stop = field_value(dialog, 171), step = field_value(dialog, 190);
    const bool valid = start >= -6.5 && start <= 7.5 && stop >= -6.5 && stop <= 7.5 && step > 0.0 && step <= 7.5 &&
                       stop >= start;
    // The small addition lets a step equal to the whole range pass despite rounding, as with 0 to
    // 0.3 by 0.3.
    const double range = stop - start + 1e-7;
    if (valid && step > range) {
        dlg::error_message(4908);
        dlg::veto(dialog) = 1;
        dlg::focus(190, dialog);
        return;
    }
    if (step != 0.0) {
        // Both ends count as values: -2 to 2 by 0.5 gives 4 / 0.5 + 1 = 9. The limit below lies
        // slightly above 150 so that rounding does not refuse exactly 150 values; 0 to 3 by 0.02
        // gives 151 and is refused.
        const double count = (stop - start) / step + 1.0;
        if (valid && count > 150.0000000001) {
            dlg::error_message(4771);
            dlg::veto(dialog) = 1;
            dlg::focus(190, dialog);
            return;
        }
    }
    if (dlg::checked(dialog, 220) && valid && dlg::data_new_variable_allowance() < 1) {
        // Answer 1 refuses the dialog; other answers let it go on with notice 76 shown.
        if (dlg::question(4770, {}) == 1) {
            dlg::veto(dialog) = 1;
            return;
        }
        dlg::show_notice(76, dialog);
        return;
    }
    dlg::hide_notice(76, dialog);
}

}  // namespace

// Copies the selected items of source to target, matching by name. An item already in target is
// just selected there; a new one is appended with its own record and then selected.
void CBKCOPY(std::int32_t source, std::int32_t target, std::int32_t dialog) {
    const int ws = dlg::list_window(dialog, source), wt = dlg::list_window(dialog, target);
    const int sel = dlg::win_list_get_sel(ws);
    const int sdata = dlg::item_data_list(dialog, source), tdata = dlg::item_data_list(dialog, target);
    dlg::win_list_suspend(wt);
    // This snapshot is taken before anything is added. New items go to the end, so the positions
    // found in it stay right during the loop.
    const int all = dlg::win_list_get_all(wt);
    int scroll = dlg::win_list_count_all(wt) - 1;
    for (int e = dlg::slist_first(sel); e != 0; e = dlg::slist_next(sel, e)) {
        int key = 0;
        const std::string text = dlg::slist_get(sel, e, key);
        const std::string name = name_of(text);
        int found = -1, index = 0;
        for (int t = dlg::slist_first(all); t != 0; t = dlg::slist_next(all, t), ++index) {
            int tk = 0;
            if (dlg::gstrcmp(name_of(dlg::slist_get(all, t, tk)), name) == 0) {
                found = index;
                break;
            }
        }
        if (found >= 0) {
            // scroll ends as the lowest matched position, or stays at the last item target had
            // before the copy.
            if (found < scroll) scroll = found;
            dlg::win_list_set_sel(wt, found, true);
        } else {
            dlg::ItemRecord rec = dlg::item_record_by_key(sdata, key);
            dlg::ItemRecord copy = dlg::reserve_record(dlg::kItemRecordSize, "TSLS1");
            if (copy == nullptr) {
                dlg::out_of_memory(3337);
                // Leaves the loop but not the function, so the list is still resumed and both
                // selections are disposed of.
                break;
            }
            if (rec) std::memcpy(copy, rec, dlg::kItemRecordSize);
            else dlg::gmemset(copy, 0, dlg::kItemRecordSize);
            // Source record and copy end with the same count: a source count of 1 gives 2 in both.
            // Without a source record the copy starts from zeros and gets 1.
            set_count(copy, count_of(copy) + 1);
            dlg::slist_add(tdata, 0, text, copy);
            if (rec) set_count(rec, count_of(copy));
            dlg::win_list_add(wt, -1, text);
            dlg::win_list_set_sel(wt, dlg::win_list_count_all(wt) - 1, true);
        }
        if (dlg::win_list_count_all(wt) == 1) dlg::notify_list(target, dialog, 10);
        if (dlg::win_list_count_sel(wt) == 1) dlg::notify_list(target, dialog, 6);
    }
    dlg::scroll_list(target, scroll, dialog);
    dlg::win_list_resume(wt);
    dlg::slist_dispose(sel);
    dlg::slist_dispose(all);
}

// Equal counts pass; just fewer instruments than explanatory variables is refused.
void CBKINSTR(std::int32_t explanatory, std::int32_t instruments, std::int32_t dialog) {
    if (dlg::win_list_count_all(dlg::list_window(dialog, instruments)) <
        dlg::win_list_count_all(dlg::list_window(dialog, explanatory))) {
        dlg::notice(4768);
        dlg::veto(dialog) = 1;
    }
}

void CBKNEWV(std::int32_t dialog) {
    // Hidden first so that a notice from an earlier call does not survive the early returns below.
    dlg::hide_notice(72, dialog);
    const std::int32_t n = (dlg::checked(dialog, 190) ? 1 : 0) + (dlg::checked(dialog, 200) ? 1 : 0);
    if (n <= dlg::data_new_variable_allowance()) return;
    if (dlg::question(4869, {n, n}) == 1) {
        dlg::veto(dialog) = 1;
        return;
    }
    // The number is put in place before the notice with the same id is shown.
    dlg::text_buffer(dialog, 72) = std::to_string(n);
    dlg::show_notice(72, dialog);
}

// Deselects in list the selected items whose names also occur in other. It walks a snapshot of the
// selection, so clearing entries does not disturb the loop; notice 4907 appears once however many
// match.
void CBKDESEL(std::int32_t list, std::int32_t other, std::int32_t dialog) {
    const int wl = dlg::list_window(dialog, list);
    const int sel = dlg::win_list_get_sel(wl);
    const int od = dlg::item_data_list(dialog, other);
    bool shown = false;
    for (int e = dlg::slist_first(od); e != 0; e = dlg::slist_next(od, e)) {
        int key = 0;
        const std::string name = name_of(dlg::slist_get(od, e, key));
        for (int s = dlg::slist_first(sel); s != 0; s = dlg::slist_next(sel, s)) {
            int sk = 0;
            if (dlg::gstrcmp(name_of(dlg::slist_get(sel, s, sk)), name) != 0) continue;
            dlg::win_list_set_sel(wl, dlg::slist_data(sel, s), false);
            if (!shown) dlg::notice(4907);
            shown = true;
            break;
        }
    }
    dlg::slist_dispose(sel);
}

void CBTSLS(std::int32_t event, std::int32_t, std::int32_t a3, std::int32_t a4, std::int32_t, std::int32_t dialog,
            std::int32_t) {
    if (((static_cast<std::uint32_t>(event) >> 16) & 0xFFFFu) != 0) return;
    if (event == 120 || event == 130) {
        CBKCOPY(a3, a4, dialog);
    } else if (event == 1 || event == 6) {
        CBKNEWV(dialog);
        // Skipped after a veto by CBKNEWV, so one refusal is not followed by a second message.
        if (dlg::veto(dialog) == 0) CBKINSTR(a3, a4, dialog);
    }
}

void CBWLSQ(std::int32_t event, std::int32_t a2, std::int32_t, std::int32_t, std::int32_t, std::int32_t dialog,
            std::int32_t) {
    if (((static_cast<std::uint32_t>(event) >> 16) & 0xFFFFu) != 0) return;
    if (event == 110) {
        CBKDESEL(100, 150, dialog);
    } else if (event == 120) {
        // Deselecting comes first because CBKCOPY copies whatever is still selected; items also in
        // list 240 are thereby kept out of the copy.
        CBKDESEL(100, 240, dialog);
        if (dlg::veto(dialog) == 0) CBKCOPY(100, a2, dialog);
    } else if (event == 1 || event == 6) {
        power_check(dialog);
    }
}

std::int32_t CBKMAIN(std::int32_t instance, std::int32_t, std::int32_t, const char*) { return instance != 0 ? 1 : 0; }
