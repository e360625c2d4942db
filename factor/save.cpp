// The new factor-score variables: after the last split group every SAVE
// record that kept scores in some group gets that many numeric variables,
// made in a scratch dictionary (merged into the working file's dictionary
// only when the command ends without error) and listed.
#include <cstring>
#include <string>
#include <string_view>

#include "factor/codes.h"
#include "factor/data.h"
#include "factor/print.h"
#include "factor/scores.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "support/linebuilder.h"

using namespace fac;

namespace {

using i32 = std::int32_t;

constexpr i32 kLineLength = 131;
// FACNEWVR fills the blanks in place: the method word in columns 1 to 4, the score number in 18 to
// 21 and the analysis number in 36 to 39. The texts between them must not move.
constexpr char kLabelTemplate[] = "     factor score     for analysis      ";
static_assert(sizeof kLabelTemplate == 41, "the label template is 40 characters");

void show(std::string_view text, i32 spacing) {
    char line[kLineLength];
    LNBEGIN(line, kLineLength);
    LNTEXT(line, kLineLength, text);
    LNSHOW(1, spacing, line, kLineLength);
}

void heading(bool continued) {
    show("Following factor scores will be added to the working file:", 3);
    show(continued ? "   Name       Label" : "  Name       Label", 2);
    if (continued) DSPLST(1, 1, " ", 1);
    FACLINES(5);
}

// Dictionary names are eight characters padded with blanks and have no terminator, so the length
// is given explicitly and the padding is removed for messages.
std::string name_text(const char* name) {
    std::string s(name, 8);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void FACSAVE(Workspace& ws) {
    FAC.run.score_heading_shown = false;
    // Without SAVE records, a variable list or the array of largest counts there is nothing to
    // add, and no scratch dictionary is created.
    if (FAC.FAVARHDR == 0 || FAC.FAWSIDX[kWsScoresMost] == 0 || FAC.FANSAVES < 1) return;
    const quav::View<const i32> largest = ws.view_i4(FAC.FAWSIDX[kWsScoresMost], FAC.FANSAVES);
    fac_for_each_save(ws, [&](i32 rec, i32, i32 analysis) {
        // The ordinal counts from 1 and selects this record's largest score count over the split
        // groups. The returns below leave only the lambda, so the next SAVE record is still
        // handled.
        const i32 slot = save_rec(ws, rec).ordinal();
        if (slot < 1 || slot > FAC.FANSAVES) return;
        const i32 s = largest(slot);
        if (s == 0) return;
        char root[8];
        std::memcpy(root, ws.view_text(rec + 2, 8).data(), 8);
        FACNEWVR(ws, s, root, save_rec(ws, rec).rootname_length(), save_rec(ws, rec).method(), analysis);
    });
}

void FACNEWVR(Workspace& ws, i32 s, const char* rootname, i32 root_length, i32 method, i32 analysis) {
    // The scratch dictionary is made by the first call that needs it and shared by later ones, so
    // FANSCORE goes on counting across SAVE records.
    if (FAC.FASCRDIC == 0) DICRDI(FAC.FASCRDIC, ws);
    if (FAC.FASCRDIC == 0) {
        ERROR(11208, 1, 3);
        CMNDIC.DICCURID = FAC.FASVDCID;
        return;
    }
    if (s < 1) return;

    fac_print::title_if_fewer(8);
    // The list begins with its heading; the variables of a later analysis
    // follow after an empty line.
    if (analysis <= 1 || !FAC.run.score_heading_shown) {
        heading(false);
        FAC.run.score_heading_shown = true;
    }
    DSPLST(1, 1, " ", 1);

    const i32 digits = DTRNWD(static_cast<double>(s), 1);
    const bool default_root = rootname[0] == '*';
    i32 names_index = 0;
    i32 names_cells = 0;
    i32 position = 0;
    char* names = nullptr;
    bool usable = true;

    if (default_root) {
        // Each name takes two cells of four bytes, which makes eight characters a name and 2 * s
        // cells in all.
        GETMEM(names_index, 4, 2 * static_cast<std::int64_t>(s), 4, names_cells, ws);
        if (names_index == 0 || names_cells < 2 * s) {
            ERROR(11375, 1, 3);
            usable = false;
        } else {
            const quav::View<char> slots = ws.view_text(names_index, 8 * static_cast<std::int64_t>(s));
            names = slots.data();
            for (i32 c = 1; c <= 8 * s; ++c) slots(c) = ' ';
            for (i32 k = 1; k <= s; ++k) CHMVCN("FAC", 1, slots.sub(8 * (k - 1) + 1, 8).data(), 1, 3);
            // Both dictionaries are handed over, since a generated name has to suit the working
            // file as well as the scores already added in this command.
            const i32 dictionaries[2] = {FAC.FASVDCID, FAC.FASCRDIC};
            i32 status = 0;
            SVAUNM(s, names, 2, dictionaries, 0, nullptr, ws, true, status);
            if (status != 0) {
                ERROR(11375, 1, 3);
                usable = false;
            }
        }
    } else {
        // This is the column where the number starts. A five-letter root with s = 12 fits, 5 + 2
        // <= 8, and numbers start at 6. A seven-letter root does not, so they start at 9 - 2 = 7
        // and take the place of its last letter.
        position = (root_length + digits <= 8) ? root_length + 1 : 9 - digits;
    }

    char label[41];
    std::memcpy(label, kLabelTemplate, 41);
    const char* word = method == 2 ? "BART" : method == 3 ? "A-R " : "REGR";
    std::memcpy(label, word, 4);
    ENCDIC(analysis, label, 36, 4);

    for (i32 k = 1; usable && k <= s; ++k) {
        char name[8];
        if (!default_root) {
            CMNDIC.DICCURID = FAC.FASVDCID;
            JOIN(name, rootname, k, position, 1);
            i32 found = 0;
            // A name already in the working file ends the loop; the variables made before it in
            // this call remain.
            if (DICSCH(found, std::string_view(name, 8), ws) != 0) {
                quav::report(11209, 1, 3, name_text(name));
                break;
            }
            CMNDIC.DICCURID = FAC.FASCRDIC;
            // The current dictionary is switched by hand, so its variable count is set along with
            // it before the search. An empty scratch dictionary is not searched.
            CMNDIC.DICNVARS = FAC.FANSCORE;
            if (FAC.FANSCORE != 0 && DICSCH(found, std::string_view(name, 8), ws) != 0) {
                quav::report(11210, 1, 3, name_text(name));
                break;
            }
        } else {
            std::memcpy(name, names + 8 * (k - 1), 8);
            CMNDIC.DICCURID = FAC.FASCRDIC;
        }
        DICGNV(ws);
        // The new position is provisional until DICPUT has run; the count is compared with the
        // dictionary's afterwards.
        FAC.FANSCORE = CMNDIC.DICNVARS + 1;

        // The record of a new numeric variable.
        std::memcpy(CMADIC.ADICNAME, name, 8);
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = DIFENC(5, 11, 5);
        CMNDIC.DICWRFMT = CMNDIC.DICPRFMT;
        for (double& v : CMNDIC.DICMISSV) v = 0.0;
        CMNDIC.DICMSCOD = 0;
        CMNDIC.DICNVLAB = 0;
        CMNDIC.DICVLPOS = 0;
        // The one label buffer serves all s variables, and only the score number in it changes
        // from one to the next.
        ENCDIC(k, label, 18, 4);
        i32 reference = 0;
        VRLBLD(label, 40, reference);
        CMNDIC.DICLABPT = reference;

        if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN - 3) heading(true);
        char line[kLineLength];
        LNBEGIN(line, kLineLength);
        LNTEXT(line, kLineLength, name, 8);
        LNTEXT(line, kLineLength, "     ");
        LNTEXT(line, kLineLength, label, 40);
        LNSHOW(1, 1, line, kLineLength);
        FACLINES(1);

        DICPUT(FAC.FANSCORE, 0, ws);
        // A refused record (the host reports why) is not a variable: keep
        // the count equal to the scratch dictionary's.
        if (CMNDIC.DICNVARS != FAC.FANSCORE) {
            FAC.FANSCORE = CMNDIC.DICNVARS;
            break;
        }
    }

    // This is reached after a break or failed naming too, so the name area is always released and
    // the working file's dictionary is current again on return.
    if (names_index != 0) FREMEM(names_index, 4, 4, 2 * static_cast<std::int64_t>(s), ws);
    CMNDIC.DICCURID = FAC.FASVDCID;
}

// The index is cleared after the drop, so a second call drops nothing and a later FACNEWVR would
// create a new dictionary.
void fac_drop_score_dictionary(Workspace& ws) {
    if (FAC.FASCRDIC != 0) {
        quav::drop_dictionary(FAC.FASCRDIC);
        FAC.FASCRDIC = 0;
    }
    CMNDIC.DICCURID = FAC.FASVDCID;
    DICGNV(ws);
}
