// The FACTOR command parser: the first level of global subcommands
// (VARIABLES, MISSING, WIDTH, MATRIX, READ) and the analysis blocks.  Both
// levels are small state machines over the class of the current token; every
// syntax error is reported and the parse goes on, so that all errors of a
// command are reported in one go.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "factor/codes.h"
#include "factor/factor.h"
#include "host/blocks.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "host/workfile.h"

using namespace fac;

namespace {

// Blank-padded entries of eight characters. QABMCH gives the 1-based position k of a match, and
// FACPARSE turns k into a state (1 to 2, 2 to 3, 3 to 4, 4 to 8, 5 to 5, 6 to 6), so reordering
// the words breaks that mapping.
constexpr char kFirstLevel[] =
    "READ    "
    "MISSING "
    "WIDTH   "
    "MATRIX  "
    "VARIABLE"
    "ANALYSIS";

// Entry k leads to state 4 + k of BlockParse::run: ROTATION (1) to row 5, WIDTH (10) to row 14. A
// new word needs its table row in the same place and a larger count in the QABMCH call.
constexpr char kAnalysisLevel[] =
    "ROTATION"
    "SAVE    "
    "EXTRACTI"
    "WRITE   "
    "PRINT   "
    "FORMAT  "
    "CRITERIA"
    "DIAGONAL"
    "PLOT    "
    "WIDTH   ";

using quav::at_end;
using quav::at_equals;
using quav::at_name;
using quav::at_number;
using quav::at_slash;

// Token class of both levels: 1 a name, 2 a slash, 3 the end, 4 other.
int token_class() {
    // The tests run from weakest to strongest: a later one overrides an earlier one, so the end of
    // the command wins over a slash, and a slash over a name. Everything else, the equals sign
    // included, stays 4.
    int c = 4;
    if (at_name()) c = 1;
    if (at_slash()) c = 2;
    if (at_end()) c = 3;
    return c;
}

// Flags 1 to 3 on, 4 to 12 off. parse_analysis_block calls this for each block, so PRINT choices
// do not carry over from one block to the next.
void set_default_print() {
    for (int k = 1; k <= 12; ++k) FAC.FAPRINT[k - 1] = k <= 3 ? 1 : 0;
}

bool print_on(int k) { return FAC.FAPRINT[k - 1] != 0; }

// Links a new analysis record after the last one of the variable list.
void link_analysis(Workspace& ws, std::int32_t rec) {
    // The new record becomes the tail of the chain, so its link must be 0 before it is hung in.
    // Without a variable header there is no chain, and the record stays unlinked.
    analysis_rec(ws, rec).next() = 0;
    if (FAC.FAVARHDR != 0) fac_link_record(ws, FAC.FAVARHDR, 3, 3, rec);
}

// Reads on to the slash or the end that ends the subcommand (nothing when the
// current token is one already).
void skip_to_subcommand_end(Workspace& ws, std::int32_t cursor) {
    while (!at_end() && !at_slash()) SSNXT1(ws, cursor);
}

// State of one analysis block's parse.
struct BlockParse {
    Workspace& ws;
    std::int32_t cursor;
    std::int32_t variable_list;  // cell index of the VARIABLES list
    // A reference to the caller's flag: what the block decides here is still in force for the
    // analysis blocks after it.
    blk::flag& valid;
    // Message number to report after the current step, 0 for none. It holds one number, so a
    // second failure in the same step replaces the first.
    std::int32_t pending = 0;
    bool done = false;
    // The current token has not been used up: run() leaves it in place for the next state and then
    // clears the flag.
    bool keep = false;
    bool rotation_given = false;
    bool extraction_given = false;
    // True while no EXTRACTION or ROTATION has followed the latest CRITERIA. If it is still true
    // at the end of a block that had one of the two, run() reports 11381.
    bool criteria_last = false;
    bool print_given = false;
    std::int32_t nvars = 0;  // the block's number of analysis variables
    std::int32_t list_flag = 0;

    // Called where a block ends. An analysis record without an extraction gets one through
    // FACSPLST with code 1, the same code that ROTATION starts from before its keyword is read.
    void add_default_rotation_if_needed() {
        if (FAC.FACURAN != 0 && analysis_rec(ws, FAC.FACURAN).first_extraction() == 0) {
            std::int32_t err = 0;
            FACSPLST(ws, 1, err);
            if (err != 0) pending = err;
        }
    }

    // The block analyses every variable of the VARIABLES list.
    void all_variables() {
        // FAMXVARS makes the block valid even where FACPARSE had found the VARIABLES list
        // unusable.
        if (FAC.FAMXVARS) valid = 1;
        if (!valid || FAC.FAVARHDR == 0) return;
        std::int32_t rec = 0;
        // QNOMEM is true when there is no room. The four cells hold the number of variables, the
        // list index, the first extraction and the link to the next record.
        if (QNOMEM(rec, 4, 4, 4, ws)) {
            pending = 11285;
            return;
        }
        analysis_rec(ws, rec).nvars() = FAC.FANVARS;
        analysis_rec(ws, rec).list_index() = 0;
        analysis_rec(ws, rec).first_extraction() = 0;
        link_analysis(ws, rec);
        FAC.FACURAN = rec;
        std::int32_t list = 0;
        if (QNOMEM(list, 4, FAC.FANVARS, 4, ws)) {
            // The record is already linked at this point, so it stays in the chain with list index
            // 0, and the message raised here ends the command after the parse.
            pending = 11286;
        } else {
            analysis_rec(ws, rec).list_index() = list;
            FAC.FAMAXAN = std::max(FAC.FAMAXAN, FAC.FANVARS);
            FACSPEC3(ws.view_i4(list, FAC.FANVARS), FAC.FANVARS);
        }
        nvars = FAC.FANVARS;
    }

    // The variable list of ANALYSIS.
    void analysis_list() {
        if (FAC.FAMXVARS) valid = 1;
        std::int32_t list = 0, count = 0;
        blk::flag error = 0;
        const std::int32_t n = FAC.FANVARS;
        const std::int32_t* base = ws.view_i4(variable_list, n).data();
        PRUVL2(ws, cursor, list_flag, 11, 1, base, n, valid != 0, list, count, error);
        keep = true;
        // After an error the list is given back and no record is made. nvars then stays 0, and the
        // following subcommands are parsed with that count.
        if (CMNGLB.GLBERRFL || error || FAC.FAVARHDR == 0) {
            FREMEM(list, 4, 4, count, ws);
            return;
        }
        std::int32_t rec = 0;
        if (QNOMEM(rec, 4, 4, 4, ws)) {
            FREMEM(list, 4, 4, count, ws);
            pending = 11285;
            return;
        }
        analysis_rec(ws, rec).nvars() = count;
        analysis_rec(ws, rec).list_index() = list;
        analysis_rec(ws, rec).first_extraction() = 0;
        link_analysis(ws, rec);
        FAC.FAMAXAN = std::max(FAC.FAMAXAN, count);
        FAC.FACURAN = rec;
        nvars = count;
    }

    void save() {
        std::int32_t method = 1, count = 0, root_length = 0;
        char root[8];
        FACSAVEK(ws, cursor, method, count, root, root_length);
        if (CMNGLB.GLBERRFL) return;
        // A save record hangs from the current rotation. When SAVE comes before any ROTATION, the
        // default one has to be made first, or there would be nothing to link to.
        if (FAC.FACURROT == 0) {
            std::int32_t err = 0;
            FACSPLST(ws, 1, err);
            if (err != 0) pending = err;
        }
        if (pending != 0) return;
        // A root starting with an asterisk skips the name check. names_collide reports its own
        // message, so pending is not set here.
        if (root[0] != '*' && names_collide(count, root, root_length)) return;
        std::int32_t rec = 0;
        if (QNOMEM(rec, 4, 8, 4, ws)) {
            pending = 11290;
            return;
        }
        save_rec(ws, rec).method() = method;
        save_rec(ws, rec).nscores() = count;
        // The root takes cells 2 and 3 of the eight-cell record as eight raw characters without a
        // terminating zero, which is why its length is stored separately.
        std::memcpy(ws.view_text(rec + 2, 8).data(), root, 8);
        save_rec(ws, rec).rootname_length() = root_length;
        save_rec(ws, rec).next() = 0;
        // Taken before FANSAVES is raised below, so the first SAVE gets ordinal 1.
        save_rec(ws, rec).ordinal() = FAC.FANSAVES + 1;
        save_rec(ws, rec).largest_saved() = 0;
        fac_link_record(ws, FAC.FACURROT, 7, 6, rec);
        FAC.FACURSAV = rec;
        if (method == 1) FAC.FANEEDIV = 1;
        FAC.FASAVE = 1;
        // A count of 0 means the number of scores is still open, so the upper limit is added: with
        // 12 variables and no count, FANSCORE grows by 12.
        FAC.FANSCORE += count != 0 ? count : nvars;
        FAC.FANSAVES += 1;
    }

    // A SAVE with a rootname makes the names stem + 1, stem + 2, ..., where
    // the stem is the rootname cut so that the digits of the largest score
    // number fit in 8 characters.  When the stem is the same for any number
    // of scores the block can give (at most its number of variables), a
    // second SAVE with the same stem would make the same names: that is
    // refused now, before any data are read.  Other overlaps (SC with
    // eleven scores against SC1) depend on the number of factors and are
    // caught when the variables are made.
    bool names_collide(std::int32_t count, const char* root, std::int32_t root_length) {
        // The largest score number this SAVE can reach. It fixes how many digits the longest name
        // needs.
        const std::int32_t most = count > 0 ? std::min(count, nvars) : nvars;
        if (most < 1) return false;
        const std::int32_t length = std::clamp(root_length, 1, 8);
        const std::int32_t digits = most >= 1000 ? 4 : most >= 100 ? 3 : most >= 10 ? 2 : 1;
        const std::int32_t stem_length = std::min(length, 8 - digits);
        // The stem must be the same for one digit as for the widest number. With 12 scores a
        // 5-character root gives 5 both ways and is checked; a 7-character root gives 6 against 7,
        // so its names depend on the final count and it is left for later.
        if (stem_length != std::min(length, 7)) return false;
        std::string stem;
        // Upper case makes roots that differ only in case collide. The cast to unsigned char is
        // needed because toupper is undefined for negative character values.
        for (std::int32_t i = 0; i < stem_length; ++i)
            stem += static_cast<char>(std::toupper(static_cast<unsigned char>(root[i])));
        // The stems are kept in FAC.run and not in the block, so a SAVE is also compared with
        // those of earlier analysis blocks.
        std::vector<std::string>& stems = FAC.run.save_stems;
        if (std::find(stems.begin(), stems.end(), stem) == stems.end()) {
            stems.push_back(stem);
            return false;
        }
        quav::report(11210, 3, 3, stem + "1");
        return true;
    }

    // A second DIAGONAL replaces the first. The old vector is freed with the block's nvars, which
    // does not change once the variable list is settled, so the size matches the one allocated.
    void diagonal() {
        if (FAC.FADIAGIX != 0) {
            FREMEM(FAC.FADIAGIX, 4, 8, nvars, ws);
            FAC.FADIAGIX = 0;
            FAC.FADIAGON = 0;
        }
        if (QNOMEM(FAC.FADIAGIX, 4, nvars, 8, ws)) {
            pending = 11291;
            // The values have not been read yet. Left in place, they would be taken for subcommand
            // names and each would raise a further message.
            skip_to_subcommand_end(ws, cursor);
            return;
        }
        FACDIAG(FAC.FADIAGON, ws.view_r8c(FAC.FADIAGIX, std::max(nvars, 1)), nvars, cursor, ws);
    }

    void plot() {
        if (FAC.FAPAIRIX != 0) {
            // Must come before FACPLOTK, which overwrites FANPAIRS: the size of the old array, two
            // cells a pair, is worked out from the old count.
            FREMEM(FAC.FAPAIRIX, 4, 4, 2 * FAC.FANPAIRS, ws);
            FAC.FAPAIRIX = 0;
            FAC.FANPAIRS = 0;
        }
        std::vector<std::int32_t> pairs;
        FACPLOTK(ws, cursor, FAC.FANPAIRS, pairs, FAC.FAPLTEIG, FAC.FAPLTROT);
        if (CMNGLB.GLBERRFL || FAC.FANPAIRS <= 0) return;
        if (QNOMEM(FAC.FAPAIRIX, 4, 2 * FAC.FANPAIRS, 4, ws)) {
            pending = 11292;
            // The count is cleared so that it does not promise pairs that have no array behind
            // them.
            FAC.FANPAIRS = 0;
            return;
        }
        const quav::View<std::int32_t> cells = ws.view_i4(FAC.FAPAIRIX, 2 * FAC.FANPAIRS);
        for (std::int32_t i = 0; i < 2 * FAC.FANPAIRS; ++i) cells[i] = pairs[static_cast<std::size_t>(i)];
    }

    // Leaves the state alone: run() reads past the token, right or wrong, and the same table row
    // then handles the next one. A wrong token therefore costs one message and the parse goes on.
    void equals_or_error() {
        if (!at_equals()) pending = 11299;
    }

    // Actions 1 to 10, the steps between subcommands. An action that changes neither state nor
    // keep simply passes over the current token.
    void act(int action) {
        switch (action) {
            default:
            case 1:
                if (QABEQL(CMASYM.ASYMTEXT, "ANALYSIS")) {
                    state = 2;
                    return;
                }
                // The block starts without the word ANALYSIS, so it covers the whole VARIABLES
                // list. A name found here is already the first subcommand, hence keep and state 4
                // below.
                all_variables();
                if (at_end()) {
                    if (!CMNGLB.GLBERRFL && valid && pending == 0) add_default_rotation_if_needed();
                    done = true;
                } else {
                    keep = true;
                    state = 4;
                }
                return;
            case 2:
                return;
            case 3:
            case 10:
                equals_or_error();
                return;
            case 4:
                analysis_list();
                state = 3;
                return;
            case 5:
                pending = 11288;
                state = 3;
                return;
            case 6:
                pending = 11288;
                done = true;
                return;
            case 7:
                // ANALYSIS here opens the next block. The loop stops without reading on, so
                // FACPARSE finds the word still current and starts another block with it.
                if (QABEQL(CMASYM.ASYMTEXT, "ANALYSIS")) {
                    if (!CMNGLB.GLBERRFL) add_default_rotation_if_needed();
                    done = true;
                } else {
                    keep = true;
                    state = 4;
                }
                return;
            case 8: {
                std::int32_t k = 0;
                // An unknown word leaves the state at 4, so the tokens after it are tried as
                // subcommands as well.
                if (QABMCH(CMASYM.ASYMTEXT, kAnalysisLevel, 10, k))
                    state = 4 + k;
                else
                    pending = 11289;
                return;
            }
            case 9:
                if (!CMNGLB.GLBERRFL) add_default_rotation_if_needed();
                done = true;
                return;
        }
    }

    // Actions 11 to 20: one subcommand of the block.
    void subcommand(int action) {
        switch (action) {
            case 11: {
                std::int32_t code = 1;
                FACROTKW(ws, cursor, code);
                criteria_last = false;
                rotation_given = true;
                if (!CMNGLB.GLBERRFL) {
                    std::int32_t err = 0;
                    FACSPLST(ws, code, err);
                    if (err != 0) pending = err;
                }
                break;
            }
            case 12:
                save();
                break;
            case 13: {
                if (FAC.FAFACIN) ERROR(11366, 3, 2);
                std::int32_t code = 1;
                FACEXTKW(ws, cursor, code);
                criteria_last = false;
                extraction_given = true;
                if (!CMNGLB.GLBERRFL) {
                    std::int32_t err = 0;
                    FACSPEC(ws, code, err);
                    if (err != 0) pending = err;
                }
                break;
            }
            case 14:
                FACWRITE(ws, cursor);
                break;
            case 15:
                FACPRINT(ws, cursor);
                print_given = true;
                break;
            case 16:
                FACFORMT(ws, cursor);
                break;
            case 17:
                FACCRIT(ws, cursor, nvars);
                criteria_last = true;
                break;
            case 18:
                diagonal();
                break;
            case 19:
                plot();
                break;
            case 20:
                FACWIDTH(ws, cursor);
                break;
        }
        // The subcommand's parser has already moved to the token that ended it. Reading on here
        // would lose a slash or the end of the command.
        keep = true;
        state = 3;
    }

    int state = 1;

    void run() {
        // Rows are states, columns the classes of token_class(), entries the actions; row 0 and
        // column 0 are unused. For ROTATION = and a name: state 4 takes action 8 and goes to 5,
        // the equals sign takes action 10 and stays, the name takes action 11. SAVE, DIAGONAL and
        // WIDTH pass the equals sign to their own parsers.
        static constexpr int table[15][5] = {
            {0, 0, 0, 0, 0},
            {0, 1, 2, 1, 3},     // 1 start of the block
            {0, 4, 5, 6, 3},     // 2 after ANALYSIS
            {0, 7, 2, 9, 3},     // 3 after a subcommand
            {0, 8, 2, 9, 3},     // 4 expecting a subcommand
            {0, 11, 11, 11, 10}, // 5 ROTATION
            {0, 12, 12, 12, 12}, // 6 SAVE
            {0, 13, 13, 13, 10}, // 7 EXTRACTION
            {0, 14, 14, 14, 10}, // 8 WRITE
            {0, 15, 15, 15, 10}, // 9 PRINT
            {0, 16, 16, 16, 10}, // 10 FORMAT
            {0, 17, 17, 17, 10}, // 11 CRITERIA
            {0, 18, 18, 18, 18}, // 12 DIAGONAL
            {0, 19, 19, 19, 10}, // 13 PLOT
            {0, 20, 20, 20, 20}, // 14 WIDTH
        };
        // Cleared without freeing. Otherwise the first PLOT or DIAGONAL of this block would take
        // an earlier block's array for its own and free it.
        FAC.FANPAIRS = 0;
        FAC.FAPAIRIX = 0;
        FAC.FADIAGIX = 0;
        state = 1;
        while (!done) {
            const int action = table[state][token_class()];
            if (action >= 11)
                subcommand(action);
            else
                act(action);
            if (pending != 0) {
                ERROR(pending, 3, 3);
                pending = 0;
            }
            if (!done && !keep) SSNXT1(ws, cursor);
            keep = false;
        }

        if ((extraction_given || rotation_given) && criteria_last) ERROR(11381, 1, 2);
        if (FAC.FAFACIN && FAC.FAPLTEIG) ERROR(11389, 1, 2);
        if (print_given) {
            if (FAC.FAFACIN) {
                static constexpr int ignored[] = {FAPR_INITIAL, FAPR_UNIVARIATE, FAPR_CORRELATION, FAPR_DET,
                                                  FAPR_INV,     FAPR_REPR,       FAPR_AIC,         FAPR_KMO,
                                                  FAPR_FSC,     FAPR_SIG};
                bool any = false;
                // However many of these print flags are on, they lead to a single message.
                for (int k : ignored) any = any || print_on(k);
                if (any) ERROR(11387, 1, 2);
            }
            if (FAC.FACORIN && print_on(FAPR_UNIVARIATE)) ERROR(11388, 1, 2);
            if (print_on(FAPR_ROTATION) && extraction_given && !rotation_given) ERROR(11383, 1, 2);
        }
    }
};

}  // namespace

// Fills the list with 1, 2, ..., n. The parentheses index from 1, unlike the square brackets of
// the same view.
void FACSPEC3(quav::View<std::int32_t> list, std::int32_t n) {
    for (std::int32_t i = 1; i <= n; ++i) list(i) = i;
}

// Shared by both levels. State 1 waits for a value, state 2 has had one; the slash or end that
// stops the loop stays current for the caller.
void FACWIDTH(Workspace& ws, std::int32_t cursor) {
    int state = 1;
    for (;;) {
        int c = 4;
        if (at_name()) c = 1;
        if (at_slash() || at_end()) c = 2;
        if (at_number()) c = 3;
        std::int32_t pending = 0;
        if (c == 2) {
            // No value was accepted or refused before the end, so the default applies.
            if (state == 1) FAC.FAWIDTH = 132;
            return;
        }
        if (c == 1) {
            if (state == 1 && QABEQL(CMASYM.ASYMTEXT, "DEFAULT ")) {
                FAC.FAWIDTH = 132;
                state = 2;
            } else {
                pending = state == 1 ? 11264 : 11263;
            }
        } else if (c == 3) {
            if (state == 1) {
                const double v = CMNSYM.SYMVALUE;
                // The width must be a whole number from 72 to 255. For 80.5 or 71 the old FAWIDTH
                // stays, and since state 2 follows, the end of the subcommand does not put 132 in
                // its place.
                if (v != std::floor(v) || v < 72.0 || v > 255.0)
                    ERROR(11257, 3, 2);
                else
                    FAC.FAWIDTH = static_cast<std::int32_t>(v);
                state = 2;
            } else {
                pending = 11263;
            }
        } else if (!at_equals()) {
            pending = 11262;
        }
        if (pending != 0) ERROR(pending, 3, 3);
        SSNXT1(ws, cursor);
    }
}

void FACANSUB(Workspace& ws, std::int32_t cursor, std::int32_t variable_list, blk::flag& valid) {
    BlockParse block{ws, cursor, variable_list, valid};
    block.run();
}

namespace {

// What the subcommand parsers of FACPARSE share with its loop.
struct ParseState {
    int state = 1;
    std::int32_t pending = 0;  // a message to show after the step
    bool done = false, keep = false;
    blk::flag variables_seen = 0;
    bool list_error = false;
    blk::flag valid = 0;
    std::int32_t list_index = 0;
    std::int32_t list_flag = 0;
};

// VARIABLES: the variable list and its header.
void parse_variables(Workspace& ws, std::int32_t cursor, ParseState& ps) {
    if (ps.variables_seen) {
        if (FAC.FAMXVARS) {
            ERROR(11331, 3, 1);
            FACSKIP(ws, cursor);
            ps.keep = true;
            ps.state = 1;
        } else {
            // The second list is parsed in place of the first.
            ps.pending = 11297;
            // The list is freed by its old length, so FANVARS may be set to 0 only after this
            // call.
            FREMEM(ps.list_index, 4, 4, FAC.FANVARS, ws);
            ps.list_index = 0;
            FREMEM(FAC.FAVARHDR, 4, 4, 3, ws);
            FAC.FAVARHDR = 0;
            FAC.FANVARS = 0;
            ps.variables_seen = 0;
            // The state stays 5 and the token is kept, so FACPARSE calls this function again at
            // once; with variables_seen now 0 it reads the new list.
            ps.keep = true;
        }
        return;
    }
    blk::flag error = 0;
    PRUVL(ws, cursor, ps.list_flag, 1, 11, 1, ps.list_index, FAC.FANVARS, error);
    ps.variables_seen = 1;
    ps.list_error = error != 0;
    ps.keep = true;
    ps.state = 1;
    if (ps.list_error) return;
    std::int32_t header = 0;
    if (QNOMEM(header, 4, 3, 4, ws)) {
        ps.pending = 11298;
        FREMEM(ps.list_index, 4, 4, FAC.FANVARS, ws);
        ps.list_index = 0;
        return;
    }
    FAC.FAVARHDR = header;
    var_header(ws, header).nvars() = FAC.FANVARS;
    var_header(ws, header).list_index() = ps.list_index;
    var_header(ws, header).first_analysis() = 0;
}

// One analysis block: its subcommands, then its option block saved to the
// work file.
void parse_analysis_block(Workspace& ws, std::int32_t cursor, ParseState& ps) {
    FAC.FANANAL += 1;
    FAC.FACUREX = FAC.FACURROT = FAC.FACURSAV = 0;
    FAC.FANPAIRS = FAC.FAPAIRIX = 0;
    FAC.FAPLTEIG = FAC.FAPLTROT = FAC.FADIAGON = 0;
    set_default_print();
    std::int32_t list = FAC.FAVARHDR != 0 ? var_header(ws, FAC.FAVARHDR).list_index() : 0;
    std::int32_t placeholder = 0;
    if (FAC.FAVARHDR == 0) {
        // A one-cell list stands in for the missing VARIABLES list, so that the block can still be
        // parsed and its own errors reported.
        if (QNOMEM(placeholder, 4, 1, 4, ws)) {
            ps.pending = 11270;
            SSKIPC(ws);
            ps.done = true;
            return;
        }
        ws.cell(placeholder) = 0;
        FAC.FANVARS = 0;
        ps.valid = 0;
        list = placeholder;
    }
    FACANSUB(ws, cursor, list, ps.valid);
    FREMEM(placeholder, 4, 4, 1, ws);
    if (print_on(FAPR_DET) || print_on(FAPR_INV) || print_on(FAPR_AIC) || print_on(FAPR_KMO))
        FAC.FANEEDIV = 1;
    // From the second block on both flags are off, whatever the block asked for. This has to
    // happen before the option block is written out below.
    if (FAC.FANANAL > 1) FAC.FAWRCOR = FAC.FAWRFAC = 0;
    fac_blocks_note();
    // Each block's options go to the work file and their position to the scratch file, since the
    // next block reuses the same storage. After an error nothing is written, and FACPARSE returns
    // before it would need them.
    if (!CMNGLB.GLBERRFL) {
        std::int32_t position = 0, write_status = 0;
        FVLODN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4, position);
        FBWRIT(CMNGLB.GLBSCRFL, &position, 1, 4, write_status);
    }
    // The block stopped at the end or at the next ANALYSIS. The token is kept and the state stays
    // 7, so the next block starts from it.
    ps.keep = true;
    if (at_end()) ps.done = true;
}

}  // namespace

// Results are left in FAC and in the files. The pointer vector is allocated after an error-free
// parse; on the earlier returns pointer_vector_index keeps the caller's value.
void FACPARSE(Workspace& ws, std::int32_t& pointer_vector_index) {
    // The block is reset before anything else, so that no count of an
    // earlier command survives a parse that stops at once.
    FAC.FANANAL = 0;
    FACINIT();

    std::int32_t cursor = 0, status = 0;
    SSTACK(ws, cursor, 1, status);
    if (status == 1) {
        ERROR(11293, 1, 3);
        SHOMEM(ws);
        FAC.FANANAL = 0;
        return;
    }
    SHOMEM(ws);
    SSETPT(ws, cursor, 1);
    SSNXT1(ws, cursor);

    // Read like the table in BlockParse::run. In row 7 a slash between blocks is passed over, and
    // any other class, the end included, starts a block.
    static constexpr int table[9][5] = {
        {0, 0, 0, 0, 0},
        {0, 1, 2, 3, 4},      // 1 start of a subcommand
        {0, 5, 5, 5, 5},      // 2 after READ
        {0, 6, 6, 6, 6},      // 3 after MISSING
        {0, 7, 7, 7, 7},      // 4 after WIDTH
        {0, 8, 8, 8, 4},      // 5 after VARIABLES
        {0, 9, 9, 9, 9},      // 6 analysis begins
        {0, 10, 11, 10, 10},  // 7 in analysis blocks
        {0, 12, 12, 12, 12},  // 8 after MATRIX
    };

    ParseState ps;
    std::int32_t last_entry = 0;

    while (!ps.done) {
        const int action = table[ps.state][token_class()];
        switch (action) {
            default:
            case 1: {
                std::int32_t k = 0;
                // A word that is not on the first level counts as the start of an analysis.
                // EXTRACTION without ANALYSIS thus reaches the block parser, which also reports
                // words it does not know.
                if (!QABMCH(CMASYM.ASYMTEXT, kFirstLevel, 6, k)) k = 6;
                last_entry = k;
                if (k == 4)
                    ps.state = 8;
                else if (k > 4)
                    ps.state = k;
                else
                    ps.state = k + 1;
                if (ps.state == 6) ps.keep = true;
                break;
            }
            case 2:
            case 11:
                break;
            case 3:
                // At the end of the command with no subcommand seen there is nothing to analyse.
                // Otherwise the kept end token leads through states 6 and 7 to a block that covers
                // the whole list with default extraction and rotation.
                if (last_entry == 0) {
                    ps.pending = 11295;
                    ps.done = true;
                } else {
                    ps.keep = true;
                    ps.state = 6;
                }
                break;
            case 4:
                if (!at_equals()) ps.pending = 11299;
                break;
            case 5:
                FACREAD(ws, cursor);
                ps.keep = true;
                ps.state = 1;
                break;
            case 6:
                FACMISS(ws, cursor);
                ps.keep = true;
                ps.state = 1;
                break;
            case 7:
                FACWIDTH(ws, cursor);
                ps.keep = true;
                ps.state = 1;
                break;
            case 8:
                parse_variables(ws, cursor, ps);
                break;
            case 9:
                ps.valid = (!ps.list_error && FAC.FANVARS > 0) ? 1 : 0;
                if (!ps.variables_seen || !ps.valid) {
                    ERROR(11270, 3, 3);
                    ps.valid = 0;
                }
                WOPEN2();
                ps.keep = true;
                ps.state = 7;
                break;
            case 10:
                parse_analysis_block(ws, cursor, ps);
                break;
            case 12:
                FACMATRX(ws, cursor, ps.variables_seen);
                ps.state = 1;
                break;
        }
        if (ps.pending != 0) {
            ERROR(ps.pending, 3, 3);
            ps.pending = 0;
        }
        if (!ps.done && !ps.keep) SSNXT1(ws, cursor);
        ps.keep = false;
    }

    if (FAC.FACORIN && FAC.FAINCLUD) ERROR(11378, 3, 2);
    // 0 means that no treatment was chosen. FACPASS takes 2 as pairwise deletion, 3 as mean
    // substitution and the value 1 set here as listwise deletion.
    if (!FAC.FACORIN && FAC.FAMISSNG == 0) FAC.FAMISSNG = 1;

    // Comes before the error return, so it is done whether or not the parse succeeded.
    SSDELS(ws, cursor);
    if (CMNGLB.GLBERRFL) return;

    if (QNOMEM(pointer_vector_index, 4, FAC.FANANAL, 4, ws)) {
        ERROR(11211, 1, 3);
    } else {
        // One cell per analysis block. FACMEMRQ uses the vector only after FACPVCHK has filled or
        // checked it without an error.
        const quav::View<std::int32_t> pv = ws.view_i4(pointer_vector_index, std::max(FAC.FANANAL, 1));
        std::int32_t read_status = 0, error = 0;
        FACPVCHK(pv, read_status, error);
        if (error == 0) FACMEMRQ(ws, pv);
    }
    if ((FAC.FACORIN || FAC.FAFACIN) && FAC.FASAVE) ERROR(11318, 1, 3);
}
