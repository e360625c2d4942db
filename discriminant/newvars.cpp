// The SAVE variables of an analysis: CLASS, one SCORES variable per function
// asked for and one PROBS variable per group, defined in the scratch
// dictionary while the command is parsed and listed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// DICGNV must follow the change of id, so that DICNVARS and the searches refer to the dictionary
// just chosen.
void use_scratch(Workspace& ws) {
    CMNDIC.DICCURID = DSC.DASCRDIC;
    DICGNV(ws);
}
void use_working(Workspace& ws) {
    CMNDIC.DICCURID = DSC.DADICSAV;
    DICGNV(ws);
}

// name is a field of exactly 8 characters without a terminator, hence the explicit length.
void list_line(const char* name, const std::string& label) {
    DSPLCK(1, 1);
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, name, 8);
    LNTEXT(line, L, " --- ");
    LNTEXT(line, L, label);
    LNSHOW(1, 1, line, L);
}

// Cuts the text to 40 characters and puts its reference in the current variable record, so it has
// to run before store writes that record.
void set_label(const std::string& text) {
    std::int32_t ref = 0;
    VRLBLC(text.data(), static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 40)), ref);
    CMNDIC.DICLABPT = ref;
}

// Unique default names from the root "DIS"; 0, or 10445 when none were found.
std::int32_t DSCVNAME(Workspace& ws, quav::View<char> names, std::int32_t n, bool series) {
    const quav::View<char> slots = names.sub(1, 8 * std::int64_t{n});
    std::ranges::fill(slots.span(), ' ');
    for (std::int32_t i = 0; i < n; ++i) CHMVCN("DIS", 1, slots.sub(8 * std::int64_t{i} + 1, 3).data(), 1, 3);
    // The names must be new to the working dictionary and also to the scratch one, which holds the
    // variables of earlier analyses.
    const std::int32_t dicts[2] = {DSC.DADICSAV, DSC.DASCRDIC};
    std::int32_t status = 0;
    SVAUNM(n, slots.data(), 2, dicts, 0, nullptr, ws, series, status);
    return status != 0 ? 10445 : 0;
}

// Leaves the dictionary it searched as the current one, so callers select theirs again before they
// write. An empty scratch dictionary is answered without a search.
bool name_in(Workspace& ws, const char* name, bool scratch) {
    if (scratch) {
        use_scratch(ws);
        if (CMNDIC.DICNVARS == 0) return false;
    } else {
        use_working(ws);
    }
    std::int32_t idx = 0;
    return DICSCH(idx, std::string_view(name, 8), ws) != 0;
}

// The root of SCORES or PROBS at its token: the names root + k, the root cut
// so that the largest k fits in 8 characters.
bool root_names(Workspace& ws, std::int32_t tok, std::int32_t pos, std::int32_t count, quav::View<char> names) {
    SSDIRS(ws, tok, pos);
    if (!at_name()) return false;
    char root[8];
    std::memset(root, ' ', 8);
    std::memcpy(root, CMASYM.ASYMTEXT, static_cast<std::size_t>(std::min(CMNSYM.SYMLEN, 8)));
    const std::int32_t d = DTRNWD(static_cast<double>(count), 1);
    // The cut depends on the widest number, so the whole series shares one root. A root of 7
    // characters with count 12 needs 9, so numbers start at position 7 and 6 characters remain; a
    // root of 3 starts them at 4.
    const std::int32_t position = CMNSYM.SYMLEN + d <= 8 ? CMNSYM.SYMLEN + 1 : 9 - d;
    for (std::int32_t k = 1; k <= count; ++k) JOIN(names.sub(8 * std::int64_t{k - 1} + 1, 8).data(), root, k, position, 1);
    return true;
}

}  // namespace

// fail holds the first error number; once it is set, the later steps are skipped and one message
// is given at the end. The working dictionary is current again on every return.
void DSCNEWVR(Workspace& ws, std::int32_t tok, std::int32_t classpos, std::int32_t scorepos, std::int32_t probpos) {
    std::int32_t fail = 0;
    const std::int32_t an = DSC.DANANAL;
    // The scratch dictionary is made and the heading printed once; later calls find the id set and
    // add their variables to the same dictionary and list.
    if (DSC.DASCRDIC == 0) {
        DICRDI(DSC.DASCRDIC, ws);
        if (DSC.DASCRDIC == 0) {
            ERROR(10445, 2, 3);
            use_working(ws);
            return;
        }
        if (DSPLRM(1) < 10) DPHEAD();
        DSPLCK(1, 6);
        DSPLST(1, 2, "Following variables will be created upon successful completion of the procedure:");
        DSPLST(1, 2, "  Name          Label");
        DSPLST(1, 1, "--------     ----------------------------------------");
        DSPLST(1, 1, " ", 1);
    }
    // The name block: 8 characters for each name of the largest series asked
    // for, default or from a root, in the workspace.  A series of names the
    // workspace cannot hold could not be held in the case vector either, so
    // it fails here (10445) before any of its variables is defined.
    std::int64_t m = DSC.DASVCLAS ? 1 : 0;
    if (DSC.DASVSCOR) m = std::max<std::int64_t>(m, DSC.DAMAXFN);
    if (DSC.DASVPROB) m = std::max<std::int64_t>(m, DSC.DANGROUP);
    std::int32_t block = 0, granted = 0;
    if (m > 0) {
        // A name of 8 characters takes two 4-byte cells. With 3 scores and 5 groups m is 5, so 10
        // cells are asked for and the series use them in turn.
        GETMEM(block, 4, 2 * m, 4, granted, ws);
        if (block == 0 || granted < 2 * m) {
            // A block smaller than asked for is given back before the error return.
            if (block != 0) FREMEM(block, 4, 4, granted, ws);
            ERROR(10445, 2, 3);
            use_working(ws);
            return;
        }
    }
    const quav::View<char> names = m > 0 ? ws.view_text(block, 8 * m) : quav::View<char>();
    // Writes the prepared record to the scratch dictionary. DACVSIZE and DANSAVED move only after
    // success, so they count variables that really exist there.
    auto store = [&](bool status_form) {
        use_scratch(ws);
        std::int32_t status = 0;
        if (status_form) DICPT2(0, 0, status, ws);
        else DICPUT(0, 0, ws);
        DICGNV(ws);
        if (status != 0) return status;
        DSC.DACVSIZE = CMNDIC.DICNVARS;
        DSC.DANSAVED += 1;
        return 0;
    };
    if (DSC.DASVCLAS && fail == 0) {
        char name[8];
        if (classpos > 0) {
            SSDIRS(ws, tok, classpos);
            if (!at_name() || CMNSYM.SYMCODE != 0) fail = 10469;
            else {
                std::memset(name, ' ', 8);
                std::memcpy(name, CMASYM.ASYMTEXT, static_cast<std::size_t>(std::min(CMNSYM.SYMLEN, 8)));
            }
        } else {
            fail = DSCVNAME(ws, names, 1, false);
            std::memcpy(name, names.sub(1, 8).data(), 8);
        }
        if (fail == 0 && name_in(ws, name, true)) fail = 10460;
        if (fail == 0) {
            use_working(ws);
            // Loads the grouping variable's record from the working dictionary; with only name and
            // label replaced, it is then stored as the new variable. CLASS thus keeps the group's
            // other attributes, and the load has to come before the switch to scratch.
            DICGET(DSC.DAGRPVAR, ws);
            use_scratch(ws);
            std::memcpy(CMADIC.ADICNAME, name, 8);
            const std::string label = "Predicted group for analysis " + std::to_string(an);
            set_label(label);
            list_line(name, label);
            fail = store(false);
        }
    }
    // Shared by SCORES and PROBS: gets all names of the series first, then defines the variables
    // one by one. It does nothing after an earlier failure, so the order of the calls decides
    // which error is reported.
    auto series = [&](bool wanted, std::int32_t pos, std::int32_t count, std::int32_t in_working,
                      std::int32_t in_scratch, std::int32_t width, const char* word, bool status_form) {
        if (!wanted || fail != 0 || count < 1) return;
        if (pos == kSaveDefaultName) {
            fail = DSCVNAME(ws, names, count, true);
        } else if (!root_names(ws, tok, pos, count, names)) {
            fail = 10469;
        }
        for (std::int32_t k = 1; k <= count && fail == 0; ++k) {
            const char* name = names.sub(8 * std::int64_t{k - 1} + 1, 8).data();
            if (pos != -1) {
                // The working dictionary is tried first, and the error number tells which of the
                // two already has the name.
                if (name_in(ws, name, false)) fail = in_working;
                else if (name_in(ws, name, true)) fail = in_scratch;
                if (fail != 0) break;
            }
            use_scratch(ws);
            std::memcpy(CMADIC.ADICNAME, name, 8);
            // The record still holds what the last DICGET or store left, perhaps the grouping
            // variable's, so its type, formats, missing values and value labels are all set
            // afresh.
            CMNDIC.DICVTYPE = 0;
            CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, width, 5);
            for (double& v : CMNDIC.DICMISSV) v = 0.0;
            CMNDIC.DICMSCOD = 0;
            CMNDIC.DICNVLAB = 0;
            CMNDIC.DICVLPOS = 0;
            const std::string label = std::string(word) + std::to_string(k) + " for analysis " + std::to_string(an);
            set_label(label);
            list_line(name, label);
            fail = store(status_form);
            if (status_form) ATNJMP(ws);
        }
    };
    series(DSC.DASVSCOR, scorepos, DSC.DAMAXFN, 10461, 10462, 11, "Function ", false);
    series(DSC.DASVPROB, probpos, DSC.DANGROUP, 10463, 10464, 8, "Probability ", true);
    // Freed after both series, whether or not they failed, because the names are read from this
    // block until the last variable is stored.
    if (block != 0) FREMEM(block, 4, 4, granted, ws);
    if (fail != 0) ERROR(fail, 2, 3);
    use_working(ws);
}
