// Value labels through the work file (VLBGDE, VLBGNN, VLBPTL, VLBPDE) and
// SPLIT.
#include "host/valuelabels.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/dictionary.h"
#include "host/workfile.h"

namespace {

// The one set that VLBGDE fills, VLBPTL extends and VLBPDE stores. CMNDIC.DIC0040 is kept as its
// count, and VLBPTL and VLBPDE go by that count, not by the set, to tell whether anything is
// pending.
quav::ValueLabelSet& pending() {
    static quav::ValueLabelSet set;
    return set;
}

}  // namespace

void quav::valuelabels_begin_command() {
    pending() = {};
    CMNDIC.DIC0040 = 0;
}

void VLBGDE(Workspace&) {
    quav::ValueLabelSet& p = pending();
    p = {};
    const quav::ValueLabelSet* set = quav::value_labels(CMNDIC.DICNVLAB);
    std::int32_t pos = 0;
    // A load of no cells only fetches the write position. It is saved before the loop because each
    // load below overwrites pos.
    FVLODN(CMNGLB.GLBWKFIL, nullptr, 0, 4, pos);
    CMNDIC.DICVLPOS = pos;
    if (set) {
        // A copy, so that labels VLBPTL adds later do not change the stored set.
        p = *set;
        std::int32_t cells[quav::kValueLabelCells];
        for (const quav::ValueLabel& l : set->labels) {
            std::memcpy(cells, &l.value, 8);
            const auto n = static_cast<std::int32_t>(std::min<std::size_t>(l.label.size(), quav::kValueLabelWidth));
            // Cells 0 and 1 hold the value, cell 2 the length and cells 3 to 17 the text (15 cells
            // of 4 bytes). The label "Male" gives length 4 and 56 blanks after it.
            cells[2] = n;
            char* text = reinterpret_cast<char*>(cells + 3);
            std::memset(text, ' ', quav::kValueLabelWidth);
            std::memcpy(text, l.label.data(), static_cast<std::size_t>(n));
            FVLODN(CMNGLB.GLBWKFIL, cells, quav::kValueLabelCells, 4, pos);
        }
    }
    CMNDIC.DIC0040 = static_cast<std::int32_t>(p.labels.size());
}

void VLBGNN(blk::cell8& value, char* text, std::int32_t maxlen, std::int32_t& length) {
    std::int32_t cells[quav::kValueLabelCells];
    // A whole label is read even when maxlen cuts its text, so the next call starts at the next
    // label.
    FVRDXN(CMNGLB.GLBWKFIL, cells, quav::kValueLabelCells, 4);
    std::memcpy(&value, cells, 8);
    const std::int32_t n = std::clamp(cells[2], 0, quav::kValueLabelWidth);
    length = std::min(n, std::max(maxlen, 0));
    if (maxlen > 0) {
        std::memset(text, ' ', static_cast<std::size_t>(maxlen));
        std::memcpy(text, cells + 3, static_cast<std::size_t>(length));
    }
}

void VLBPTL(Workspace&, std::int32_t, std::int32_t, std::int32_t, const void* record, std::int32_t string_value) {
    quav::ValueLabelSet& p = pending();
    if (CMNDIC.DIC0040 == 0) p = {};
    const auto* r = static_cast<const unsigned char*>(record);
    quav::ValueLabel l;
    std::memcpy(&l.value, r, 8);
    // The record is read as unsigned bytes, so a length code above 127 is cut to 60 and does not
    // turn negative.
    const std::int32_t n = std::min<std::int32_t>(r[8], quav::kValueLabelWidth);
    l.label.assign(reinterpret_cast<const char*>(r + 9), static_cast<std::size_t>(n));
    while (!l.label.empty() && l.label.back() == ' ') l.label.pop_back();
    // The flag belongs to the whole set: the label added last decides it.
    p.string_values = string_value != 0;
    p.labels.push_back(std::move(l));
    CMNDIC.DIC0040 = static_cast<std::int32_t>(p.labels.size());
}

void VLBPDE(Workspace&) {
    quav::ValueLabelSet& p = pending();
    CMNDIC.DICNVLAB = CMNDIC.DIC0040 == 0 ? 0 : quav::store_value_labels(std::move(p));
    p = {};
    CMNDIC.DIC0040 = 0;
}

void SPLIT(const char* name, char* word, std::int32_t& number, std::int32_t& kind) {
    std::int32_t len = 8;
    while (len > 0 && name[len - 1] == ' ') --len;
    // "VAR012" has len 6 and digits_from 3: word VAR, number 12 (leading zeros are lost), kind 4.
    // "2024" has digits_from 0: blank word, kind 0.
    std::int32_t digits_from = len;
    while (digits_from > 0 && name[digits_from - 1] >= '0' && name[digits_from - 1] <= '9') --digits_from;
    std::memset(word, ' ', 8);
    std::memcpy(word, name, static_cast<std::size_t>(digits_from));
    number = 0;
    if (len == 0 || digits_from == 0) {
        kind = 0;
        return;
    }
    if (digits_from == len) {
        kind = 1;
        return;
    }
    long long v = 0;
    for (std::int32_t i = digits_from; i < len; ++i) v = v * 10 + (name[i] - '0');
    if (v > INT32_MAX) {  // at most 7 digits fit in 8 characters after a letter: never
        kind = 1;
        return;
    }
    number = static_cast<std::int32_t>(v);
    kind = 4;
}
