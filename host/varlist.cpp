// Variable lists, value lists and the new-name test.
#include "host/varlist.h"

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"

namespace quav {
namespace {

using tok::kAll;
using tok::kEnd;
using tok::kName;
using tok::kNumber;
using tok::kTo;


// One token stream: the current token of a cursor and reading on.
class Stream {
public:
    // Starts at the token the cursor delivered last, not at the next one: the caller has already
    // read the first token of the list.
    Stream(Workspace& ws, std::int32_t cursor) : ws_(ws), cursor_(cursor), pos_(cursor_current_pos(cursor)) {}
    const Token& current() const { return token_at(pos_); }
    // Looks ahead without moving the cursor. Past the last token this is the end token, so callers
    // need no bounds test.
    const Token& ahead(std::int32_t k) const { return token_at(pos_ + k); }
    // Moves the real cursor, so whatever reads it after this Stream goes on from the same place.
    // At the end it stays on the end token.
    void next() {
        SSNXT1(ws_, cursor_);
        pos_ = cursor_current_pos(cursor_);
    }
    // Makes sure the current token is the one published.
    void publish() const { publish_token(current()); }

private:
    Workspace& ws_;
    std::int32_t cursor_;
    std::int32_t pos_;
};

using Terminator = std::function<bool(const Token&)>;

// Where the names of a list are looked up: the current dictionary, or a base
// list of dictionary indices.
struct Resolver {
    // An empty base list must not be passed as nullptr, which would open the whole dictionary;
    // PRUVL2 and PRVRL2 pass the address of a dummy cell with nbase 0 instead.
    const std::int32_t* base = nullptr;  // nullptr: the dictionary itself
    std::int32_t nbase = 0;

    // Position of a variable (dictionary index, or 1-based base position), 0
    // when it is not one.
    std::int32_t find(const std::string& name) const {
        Dictionary* d = current_dictionary();
        if (!d) return 0;
        std::int32_t p = d->find(name);
        if (p == 0 || !base) return p;
        // Dictionary index to base position, made on first use so that a
        // long list of names stays linear.
        if (base_index.empty() && nbase > 0) {
            base_index.reserve(static_cast<std::size_t>(nbase));
            // Runs backwards so that the first of several equal entries wins: with base {7, 3, 7}
            // index 7 is first mapped to 3, then overwritten with 1.
            for (std::int32_t i = nbase - 1; i >= 0; --i) base_index[base[i]] = i + 1;
        }
        auto it = base_index.find(p);
        return it == base_index.end() ? 0 : it->second;
    }
    // Mutable because find is const and fills it on first use. It is not rebuilt, so base must
    // stay the same while the Resolver is in use.
    mutable std::unordered_map<std::int32_t, std::int32_t> base_index;
    std::int32_t size() const {
        if (base) return nbase;
        Dictionary* d = current_dictionary();
        return d ? d->npositions() : 0;
    }
    // A string or continuation position (never in base mode: the base list
    // was checked when it was made).
    bool is_string(std::int32_t p) const {
        if (base) return false;
        Dictionary* d = current_dictionary();
        // True for the continuation positions of a string too, while string_name answers only for
        // the first one. A range therefore leaves out every position of a string but names it
        // once.
        return d && p >= 1 && p <= d->npositions() && d->positions[p - 1].vtype != 0;
    }
    // The name of a string variable's first position ("" for any other).
    std::string string_name(std::int32_t p) const {
        Dictionary* d = current_dictionary();
        if (base || !d || p < 1 || p > d->npositions() || !d->positions[p - 1].is_string()) return {};
        return d->positions[p - 1].name;
    }
};

// Warning 709 for the string variables a TO range or ALL left out, named (the
// first few), once per list.
void report_skipped_strings(const std::vector<std::string>& names) {
    if (names.empty()) return;
    constexpr std::size_t kShown = 5;
    std::string detail;
    // Seven names give the first five, separated by blanks, then "and 2 more".
    for (std::size_t k = 0; k < names.size() && k < kShown; ++k) detail += (k ? " " : "") + names[k];
    if (names.size() > kShown) detail += " and " + std::to_string(names.size() - kShown) + " more";
    report(709, 3, 2, detail);
}

// After an error, items still holds what was collected before it. finish_block drops those items;
// PRVRLT and PRVRL2 hand them to their callers.
struct ListResult {
    std::vector<std::int32_t> items;
    bool error = false;
};

// Reads one variable list from the stream's current token up to a token that
// ends it (end of the command and slash always do).  capacity < 0: no limit.
// keyword_table (optional): a name that matches it and is not a variable ends
// the list.
ListResult read_list(Stream& in, const Resolver& r, const Terminator& ends, std::int32_t capacity,
                     const char* keyword_table = nullptr, std::int32_t ntable = 0) {
    ListResult res;
    // A variable wins over a keyword: the table is searched only for a name that is not found as a
    // variable by its first 8 characters.
    auto is_keyword_end = [&](const Token& t) {
        if (!keyword_table || t.type != kName || t.code != 0) return false;
        std::int32_t k = 0;
        return r.find(t.text.substr(0, 8)) == 0 && QABMCH(t.text, keyword_table, ntable, k);
    };
    auto at_end = [&](const Token& t) {
        return t.type == kEnd || is_slash(t) || ends(t) || is_keyword_end(t);
    };
    // Reads on to the token that ends the list, so the caller resumes there and one bad list gives
    // one error. Code that runs after a failure must not call next, or it would step over that
    // terminator.
    auto fail = [&](std::int32_t number, const std::string& detail) {
        report(number, 3, 3, detail);
        res.error = true;
        while (!at_end(in.current())) in.next();
    };
    // Does not look for duplicates: a variable named twice is stored twice. Capacity 0 fails on
    // the first item.
    auto add = [&](std::int32_t p) {
        if (capacity >= 0 && static_cast<std::int32_t>(res.items.size()) >= capacity) {
            fail(705, "");
            return false;
        }
        res.items.push_back(p);
        return true;
    };
    // Looks a name token up (warning 708 for a long name); 0 when undefined.
    auto lookup = [&](const Token& t) {
        if (t.text.size() > 8) report(708, 3, 2, t.text);
        return r.find(t.text.substr(0, 8));
    };

    std::vector<std::string> skipped;  // string variables left out by TO and ALL
    auto skip = [&](std::int32_t p) {
        if (std::string name = r.string_name(p); !name.empty()) skipped.push_back(std::move(name));
    };
    if (is_equals(in.current())) in.next();  // an equals sign
    while (!res.error && !at_end(in.current())) {
        // A copy, since the text is still needed for messages after the cursor has moved on.
        const Token t = in.current();
        if (t.type == kName && t.code == kAll) {
            // p runs over dictionary indices, or over 1-based base positions when there is a base
            // list, the same numbering that find returns.
            for (std::int32_t p = 1; p <= r.size() && !res.error; ++p) {
                if (r.is_string(p)) skip(p);
                else if (!add(p)) break;
            }
            if (!res.error) in.next();
            continue;
        }
        // A name with a code (TO, or a WITH or BY that does not end this list) is refused here
        // like a number or a delimiter.
        if (t.type != kName || t.code != 0) {
            fail(702, t.text);
            break;
        }
        std::int32_t p = lookup(t);
        if (p == 0) {
            fail(701, t.text);
            break;
        }
        // Steps past the name to see whether TO follows. If it does not, the current token is
        // already the next item, so the single-name path below does not step again.
        in.next();
        const Token& to = in.current();
        if (to.type == kName && to.code == kTo) {
            in.next();
            const Token t2 = in.current();
            if (t2.type != kName || t2.code != 0) {
                fail(702, t2.text);
                break;
            }
            std::int32_t q = lookup(t2);
            if (q == 0) {
                fail(701, t2.text);
                break;
            }
            // The order is that of the Resolver's positions: with base {9, 4} the range from
            // variable 9 to variable 4 is valid (1 to 2). Equal ends give one item.
            if (q < p) {
                fail(703, t.text + " TO " + t2.text);
                break;
            }
            for (std::int32_t k = p; k <= q && !res.error; ++k) {
                if (r.is_string(k)) skip(k);
                else if (!add(k)) break;
            }
            if (!res.error) in.next();
            continue;
        }
        // A string named on its own is an error, whereas ALL and TO ranges only leave it out with
        // a warning.
        if (r.is_string(p)) {
            fail(704, t.text);
            break;
        }
        // The result can be ignored: a failed add sets res.error, which ends the loop.
        add(p);
    }
    // After an error only the error is reported, not the strings left out.
    if (!res.error) report_skipped_strings(skipped);
    // An empty list calls next not even once, so the token that ends it may not be the one in
    // CMNSYM until it is published here.
    in.publish();
    return res;
}

// Passes over a list without looking at it.
void skip_list(Stream& in, const Terminator& ends) {
    while (!(in.current().type == kEnd || is_slash(in.current()) || ends(in.current()))) in.next();
    in.publish();
}

Terminator code_terminator(const std::int32_t* codes, std::int32_t ncodes) {
    // The codes are copied because the returned function outlives this call, and some callers pass
    // the address of a single parameter.
    std::vector<std::int32_t> cs(codes, codes + (ncodes > 0 ? ncodes : 0));
    return [cs](const Token& t) {
        // Code 0 marks a token without a code, so a terminator code of 0 matches nothing and the
        // list runs to a slash or the end.
        if (t.code == 0) return false;
        for (std::int32_t c : cs)
            if (t.code == c) return true;
        return false;
    };
}

// Reserves a block of cells for the list; false (301 reported) when it does
// not fit.
bool store_block(Workspace& ws, const std::vector<std::int32_t>& items, std::int32_t& index) {
    // QNOMEM returns true when the cells could not be had; index is then put back to 0 so that no
    // caller uses it.
    if (QNOMEM(index, 4, static_cast<std::int64_t>(items.size()), 4, ws)) {
        report(301, 3, 3, "variable list");
        index = 0;
        return false;
    }
    for (std::size_t k = 0; k < items.size(); ++k) ws.cell(index + static_cast<std::int64_t>(k)) = items[k];
    return true;
}

void finish_block(Workspace& ws, const ListResult& res, std::int32_t& index, std::int32_t& count,
                  FlagRef error) {
    index = 0;
    count = 0;
    // The error test comes first, so a failed list reserves no cells. Either failure leaves index
    // and count 0 and the flag set.
    if (res.error || !store_block(ws, res.items, index)) {
        error.set(true);
        return;
    }
    count = static_cast<std::int32_t>(res.items.size());
    error.set(false);
}

// The length is tested before name[0] is read. "A.1" passes; "1A", "A1." and "by" do not.
bool valid_new_name(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto start = [&](char c) { return letter(c) || c == '@' || c == '#' || c == '$'; };
    if (!start(name[0])) return false;
    for (char c : name)
        if (!(start(c) || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
    // The tokenizer drops a final period of the command, so a name ending in one would be read
    // back without it there.
    if (name.back() == '.') return false;
    static const char* const kReserved[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE",
                                            "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
    std::string up;
    // Folded to upper case because the reserved words are compared whole: "with" is refused,
    // "WITHIN" is not.
    for (char c : name) up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* w : kReserved)
        if (up == w) return false;
    return true;
}

}  // namespace
}  // namespace quav

using namespace quav;

void PRUVL(Workspace& ws, std::int32_t cursor, std::int32_t, std::int32_t, std::int32_t terminator_code,
           std::int32_t, std::int32_t& index, std::int32_t& count, FlagRef error) {
    Stream in(ws, cursor);
    ListResult res = read_list(in, Resolver{}, code_terminator(&terminator_code, 1), -1);
    finish_block(ws, res, index, count, error);
}

void PRUVL(Workspace& ws, std::int32_t cursor, std::int32_t, std::int32_t, const char* table, std::int32_t ntable,
           std::int32_t& index, std::int32_t& count, FlagRef error) {
    Stream in(ws, cursor);
    // No token code ends this list: only the end, a slash or a name from the table does.
    ListResult res = read_list(in, Resolver{}, [](const Token&) { return false; }, -1, table, ntable);
    finish_block(ws, res, index, count, error);
}

void PRUVL2(Workspace& ws, std::int32_t cursor, std::int32_t, std::int32_t terminator_code, std::int32_t,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t& index, std::int32_t& count,
            FlagRef error) {
    Stream in(ws, cursor);
    Terminator ends = code_terminator(&terminator_code, 1);
    // Without a valid base list the tokens are passed over and the result is an empty list with no
    // error. The cursor still stops at the terminator, so the command can be read on.
    if (!valid) {
        skip_list(in, ends);
        index = 0;
        count = 0;
        error.set(false);
        return;
    }
    static const std::int32_t kNone = 0;
    Resolver r{base ? base : &kNone, base ? n : 0, {}};
    ListResult res = read_list(in, r, ends, -1);
    finish_block(ws, res, index, count, error);
}

void PRUVL2(Workspace& ws, std::int32_t cursor, std::int32_t flag, std::int32_t terminator_code, std::int32_t n2,
            std::int32_t base_cell, std::int32_t n, bool valid, std::int32_t& index, std::int32_t& count,
            FlagRef error) {
    // A null base with valid true becomes an empty base list in the overload below, so each name
    // in the list is then undefined.
    const std::int32_t* base = valid && n > 0 ? ws.cells_at(base_cell, n) : nullptr;
    PRUVL2(ws, cursor, flag, terminator_code, n2, base, base ? n : 0, valid, index, count, error);
}

void PRVALT(Workspace& ws, std::int32_t cursor, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
            double* values, std::int32_t count, std::int32_t& nread, FlagRef error) {
    Stream in(ws, cursor);
    nread = 0;
    error.set(false);
    // Only the end or a slash ends a value list; any other token that is not a number or a proper
    // repeat is an error.
    auto at_end = [&] { return is_end_or_slash(in.current()); };
    // Stores v `times` times (as far as there is room) and counts them all.
    auto put = [&](double v, double times) {
        // nread goes on counting past the room, so the caller can see that there were too many.
        // With count 4, "3*5 2*7" stores 5 5 5 7 and sets nread to 5.
        for (std::int32_t k = 0; nread + k < count && k < times; ++k) values[nread + k] = v;
        // Added up as double because a repeat count can exceed the 32-bit range; nread then stops
        // at INT32_MAX.
        double total = static_cast<double>(nread) + times;
        nread = total >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(total);
    };
    if (is_equals(in.current())) in.next();
    while (!at_end()) {
        const Token t = in.current();
        bool repeat = t.type == kNumber && is_star(in.ahead(1));
        // A repeat needs a whole count of at least 1 and a number after the star: "2.5*3", "0*3"
        // and "3*A" are errors. Values stored before the error stay counted in nread.
        if (t.type != kNumber || (repeat && (!QDINT(t.value) || t.value < 1.0 || in.ahead(2).type != kNumber))) {
            error.set(true);
            while (!at_end()) in.next();
            break;
        }
        if (repeat) {
            // Two steps, over the count and the star, to the value. The step at the end of the
            // loop passes the value itself.
            in.next();
            in.next();
            put(in.current().value, t.value);
        } else {
            put(t.value, 1.0);
        }
        in.next();
    }
    in.publish();
}

void PRVRLT(Workspace& ws, std::int32_t cursor, bool append, std::int32_t, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count, FlagRef error) {
    Stream in(ws, cursor);
    if (!append || count < 0) count = 0;
    // Keeps the room passed to read_list from going below 0, which would mean no limit there.
    // Appending to 4 items with capacity 10 leaves room for 6.
    if (count > capacity) count = capacity;
    ListResult res = read_list(in, Resolver{}, code_terminator(codes, ncodes), capacity - count);
    // Items read before an error are stored and counted too, so the caller has to test the error
    // flag and not the count.
    for (std::int32_t p : res.items) list[count++] = p;
    error.set(res.error);
}

void PRVRLT(Workspace& ws, std::int32_t cursor, bool append, std::int32_t one, std::int32_t code,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count, FlagRef error) {
    // code is a single value, so at most one may be read from its address.
    PRVRLT(ws, cursor, append, one, &code, ncodes > 1 ? 1 : ncodes, list, capacity, count, error);
}

void PRVRL2(Workspace& ws, std::int32_t cursor, std::int32_t, const std::int32_t* codes, std::int32_t ncodes,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t* result, std::int32_t capacity,
            std::int32_t& found, FlagRef error) {
    Stream in(ws, cursor);
    Terminator ends = code_terminator(codes, ncodes);
    found = 0;
    error.set(false);
    if (!valid) {
        skip_list(in, ends);
        return;
    }
    static const std::int32_t kNone = 0;
    Resolver r{base ? base : &kNone, base ? n : 0, {}};
    // The results are 1-based positions in base, not dictionary indices. A negative capacity
    // becomes 0, since read_list would take it as no limit.
    ListResult res = read_list(in, r, ends, capacity < 0 ? 0 : capacity);
    for (std::int32_t p : res.items) result[found++] = p;
    error.set(res.error);
}

void PRVRL2(Workspace& ws, std::int32_t cursor, std::int32_t mark, std::int32_t code, std::int32_t ncodes,
            const std::int32_t* base, std::int32_t n, bool valid, std::int32_t* result, std::int32_t capacity,
            std::int32_t& found, FlagRef error) {
    PRVRL2(ws, cursor, mark, &code, ncodes > 1 ? 1 : ncodes, base, n, valid, result, capacity, found, error);
}

void PRKYVR(Workspace& ws, std::int32_t, std::int32_t, std::int32_t one, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count, FlagRef error,
            const char* table, std::int32_t ntable, std::int32_t default_k, std::int32_t& k, std::int32_t& kind,
            std::int32_t message) {
    // Works on the engine cursor whatever token is passed.
    Stream in(ws, kEngineCursor);
    error.set(false);
    kind = 0;
    while (is_slash(in.current())) in.next();
    const Token t = in.current();
    // Nothing left to read: kind stays 0 without an error, and k, list and count are not touched.
    if (t.type == kEnd) {
        in.publish();
        return;
    }
    bool first_position = true;
    // True when only slashes stand between the command name (token 1) and t. A variable list
    // without a keyword is accepted only there.
    for (std::int32_t p = 2; p < t.pos; ++p) first_position = first_position && is_slash(token_at(p));
    if (first_position && t.type == kName && t.code == 0 && working_dictionary().find(t.text.substr(0, 8)) != 0 &&
        IW8NDX(name8(t.text), table, ntable) == 0) {
        in.publish();
        // PRVRLT opens its own Stream on the engine cursor and starts at this same token. It moves
        // the cursor on, so the position held by this Stream is out of date afterwards and must
        // not be used.
        PRVRLT(ws, kEngineCursor, false, one, codes, ncodes, list, capacity, count, error);
        // k and kind 4 are set even when the list had an error; the flag tells.
        k = default_k;
        kind = 4;
        return;
    }
    // Also reached by a variable name that IW8NDX finds in the table: the keyword wins over the
    // variable. A token that is not a name gives 0 and so the caller's message.
    std::int32_t entry = t.type == kName ? IABNDX(t.text, table, ntable) : 0;
    if (entry == 0) {
        in.publish();
        ERROR(message, 3, 3);
        error.set(true);
        return;
    }
    k = entry;
    kind = 1;
    in.next();
    // With the keyword and an optional equals sign passed, the caller finds the first token of the
    // specification current.
    if (is_equals(in.current())) in.next();
    in.publish();
}

void PRKYVR(Workspace& ws, std::int32_t token, std::int32_t flag, std::int32_t one, const std::int32_t* codes,
            std::int32_t ncodes, std::int32_t* list, std::int32_t capacity, std::int32_t& count, FlagRef error,
            const char* table, std::int32_t ntable, std::int32_t& k, std::int32_t& kind, std::int32_t message) {
    // The same with table entry 2 as the keyword of a list that has none.
    PRKYVR(ws, token, flag, one, codes, ncodes, list, capacity, count, error, table, ntable, 2, k, kind, message);
}

void UTRNGE(Workspace& ws, std::int32_t cursor, std::int32_t, std::int32_t, double& lo, double& hi,
            std::int32_t& status) {
    Stream in(ws, cursor);
    // Status 1 stands for every early return on a missing part and becomes 0 only after the
    // closing parenthesis. lo and hi may already be set when the status is not 0.
    status = 1;
    if (!is_open(in.current())) {
        in.publish();
        return;
    }
    in.next();
    if (in.current().type != kNumber) {
        in.publish();
        return;
    }
    lo = in.current().value;
    // No separator is tested, as the tokenizer drops commas: "(1,5)" and "(1 5)" read alike.
    in.next();
    if (in.current().type != kNumber) {
        in.publish();
        return;
    }
    hi = in.current().value;
    // Equal limits are accepted. "(5,1)" gives status 2 and leaves the second number current.
    if (hi < lo) {
        status = 2;
        in.publish();
        return;
    }
    in.next();
    if (!is_close(in.current())) {
        in.publish();
        return;
    }
    // This step also publishes the token after the parenthesis, so no separate publish is needed.
    in.next();
    status = 0;
}

std::int32_t DIVART(std::int32_t length, const char* text) {
    // Only the first 8 characters are looked at, so a longer text is cut, not refused.
    std::size_t n = length < 0 ? 0 : (length > 8 ? 8 : static_cast<std::size_t>(length));
    std::size_t k = 0;
    while (k < n && text[k] != '\0') ++k;  // a NUL ends a short text
    std::string_view name(text, k);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Only trailing blanks were removed, so a blank inside the name gives 201: "A B" is refused
    // here.
    return valid_new_name(name) ? 0 : 201;
}

std::int32_t DIVART(const char* text) {
    // Without a length the name ends at the first blank, NUL or 8 characters, so "A B" is tested
    // as "A" and gives 0.
    std::size_t k = 0;
    while (k < 8 && text[k] != '\0' && text[k] != ' ') ++k;
    return valid_new_name(std::string_view(text, k)) ? 0 : 201;
}

bool QDINT(double x) {
    // The limit is 2 to the power 53, from where on every double is whole and neighbouring
    // integers can no longer be told apart. NaN and infinities give false, negative whole numbers
    // true.
    return std::isfinite(x) && std::fabs(x) < 9007199254740992.0 && x == std::trunc(x);
}
