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
#include <unistd.h>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace quav {
namespace {

// What was appended to the store, in order: record headers and the writes
// of their content.
struct Piece {
    bool header;
    std::int32_t pos;
    std::int32_t n;  // elements (header: 7)
    std::int32_t w;  // bytes per element
};

struct Store {
    std::vector<StoredModel> models;
    std::vector<Piece> pieces;
    bool writing_header = false;
    // The record being written: its header position and length (0: none).
    std::int32_t open_pos = 0;
    std::int32_t open_length = 0;
    // The model being written in this command.
    std::int32_t pending_number = 0;
    std::vector<std::int32_t> announced;  // models registered in this command
};
Store g_store;

void observe(std::int32_t pos, std::int32_t n, std::int32_t w) {
    if (g_store.writing_header) return;
    g_store.pieces.push_back({false, pos, n, w});
}

std::vector<std::int32_t>& cells() { return model_store_cells(); }

void check_open_record() {
    Store& s = g_store;
    if (s.open_pos == 0) return;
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

void modelstore_begin_command() {
    ensure_observer();
    g_store.open_pos = g_store.open_length = 0;
    g_store.pending_number = 0;
    g_store.announced.clear();
}

void modelstore_end_command() {
    check_open_record();
    for (std::int32_t n : g_store.announced) {
        listing_write_line("");
        listing_write_line("Model " + model_name(n) + " is stored for APPLY.");
    }
    g_store.announced.clear();
    g_store.pending_number = 0;
}

void modelstore_reset_session() {
    g_store = Store{};
    cells().clear();
    FVLSET(CMNTIM.TIMWKFIL, 1);
    ensure_observer();
}

}  // namespace quav

using namespace quav;

void TGWBEG(std::int32_t kind, std::int32_t length, std::int32_t& pos) {
    ensure_observer();
    check_open_record();
    Store& s = g_store;
    const std::int32_t h[7] = {kRecordMark, kind,  length, CMNTGT.TGTPRCID, s.pending_number,
                               CMNTGT.TGTSPLCT, 0};
    FVLSET(CMNTIM.TIMWKFIL, static_cast<std::int32_t>(cells().size()) + 1);
    s.writing_header = true;
    FVLODN(CMNTIM.TIMWKFIL, h, 7, 4, pos);
    s.writing_header = false;
    s.pieces.push_back({true, pos, 7, 4});
    s.open_pos = pos;
    s.open_length = length;
    if (kind == 1 && s.pending_number > 0) {
        StoredModel m;
        m.number = s.pending_number;
        m.procedure = CMNTGT.TGTPRCID;
        m.title = std::string(CMATGT.ATGTTEXT, static_cast<std::size_t>(std::clamp(CMNTGT.TGTTTLEN, 0, 12)));
        m.directory = pos;
        s.models.push_back(m);
        s.announced.push_back(m.number);
        s.pending_number = 0;
    }
}

std::int32_t TGSPUN(std::int32_t n, std::int32_t w) {
    if (n <= 0 || w <= 0) return 0;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(n) * w + 3) / 4);
}

void TGPMDI() {
    Store& s = g_store;
    std::int32_t highest = 0;
    for (const auto& m : s.models) highest = std::max(highest, m.number);
    s.pending_number = highest + 1;
    // The model record just begun carries the number in its header.
    if (s.open_pos > 0) cells()[static_cast<std::size_t>(s.open_pos - 1 + 4)] = s.pending_number;
}

void TGRBEG(std::int32_t* h) {
    FVRDXN(CMNTIM.TIMWKFIL, h, 7, 4);
    if (h[0] != kRecordMark) report(905, 1, 3, "no record header at the position read");
}

void TGFPTR(std::int32_t& pos, std::int32_t kind, std::int32_t, std::int32_t count) {
    pos = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t pair[2];
        FVRDXN(CMNTIM.TIMWKFIL, pair, 2, 4);
        if (pos == 0 && pair[0] == kind) pos = pair[1];
    }
}

void TGPARS(Workspace& ws) {
    if (CMNSYM.SYMTYPE != 1 && CMNSYM.SYMCODE == 3) SSNXT3(ws, 0);
    const auto& models = g_store.models;
    const StoredModel* found = nullptr;
    if (CMNSYM.SYMTYPE == 1 || CMNSYM.SYMCODE == 11) {
        if (models.empty()) {
            report(903, 1, 3);
            return;
        }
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
        std::string name(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::clamp(CMNSYM.SYMLEN, 0, 256)));
        for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        SSNXT3(ws, 0);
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
    CMNTGT.TGTAPPLY = 1;
    CMNTGT.TGTAPPOS = found->directory;
}
