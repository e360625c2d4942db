// The QUICK CLUSTER subcommand parser.  The command is read twice: the first
// pass fills the data block with every option (and attaches FILE and
// OUTFILE), the second, once the storage is reserved, stores the values of
// INITIAL.  Every syntax error is reported and the parse goes on with the
// next subcommand.
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "quickcluster/codes.h"
#include "quickcluster/quickcluster.h"

namespace {

// Turns the command into settings in KME, one handler per subcommand, all working on a single
// current token held in CMNSYM and CMASYM. KMEPARSE looks up the keyword, checks it against the
// subcommands already seen and calls the handler, which steps past the keyword with enter and
// reads up to a slash or the end. A handler that gives up goes through fail, which reports the
// code and skips to that same stop, so the main loop can go on from there. While KMEPASS2 is set
// only INITIAL is handled. The file attached by OUTFILE is opened after the last subcommand.
constexpr char kSubcommands[10][8] = {{'M', 'I', 'S', 'S', 'I', 'N', 'G', ' '}, {'F', 'I', 'L', 'E', ' ', ' ', ' ', ' '},
                                      {'I', 'N', 'I', 'T', 'I', 'A', 'L', ' '}, {'C', 'R', 'I', 'T', 'E', 'R', 'I', 'A'},
                                      {'P', 'R', 'I', 'N', 'T', ' ', ' ', ' '}, {'O', 'U', 'T', 'F', 'I', 'L', 'E', ' '},
                                      {'S', 'A', 'V', 'E', ' ', ' ', ' ', ' '}, {'M', 'E', 'T', 'H', 'O', 'D', ' ', ' '},
                                      {'R', 'E', 'A', 'D', ' ', ' ', ' ', ' '}, {'W', 'R', 'I', 'T', 'E', ' ', ' ', ' '}};
// The values are the 1-based rows of kSubcommands, compared directly with the result of IABNDX, so
// both lists must keep the same order.
enum { kMissing = 1, kFile, kInitial, kCriteria, kPrint, kOutfile, kSave, kMethod, kRead, kWrite };

// Replaces the shared current token, so a caller that needs SYMVALUE or the text must use or copy
// it before calling this.
void next(Workspace& ws) { SSNXT1(ws, KME.KMETOKEN); }
using quav::at_end;
using quav::at_slash;
bool at_stop() { return quav::at_end_or_slash(); }
bool is_name() { return quav::at_name(); }
bool word(std::string_view w3) { return is_name() && QEQUAL(CMASYM.ASYMTEXT, w3); }
bool is_number() { return quav::at_number(); }
// A view into the shared token buffer, not a copy: it holds good only until the next token is
// read.
std::string_view token_text() {
    return std::string_view(CMASYM.ASYMTEXT, static_cast<std::size_t>(CMNSYM.SYMLEN));
}
// Past the keyword and its equals sign.
void enter(Workspace& ws) {
    // The equals sign is optional: the handler starts at the first token after it, or at the stop
    // when the subcommand is empty.
    next(ws);
    if (quav::at_equals()) next(ws);
}
// Reports a syntax error and skips the rest of the subcommand.
void fail(Workspace& ws, std::int32_t code, std::int32_t cls = 3, std::int32_t severity = 3) {
    // Leaves the current token on the slash or the end, so a handler can return at once after it.
    // Severity 2 is passed for conditions that only warn.
    ERROR(code, cls, severity);
    KMESKIP(ws, KME.KMETOKEN);
}

// "(" number ")": false when a bracket or the number is missing (the
// current token is then the offending one); value := the number.
bool bracketed_number(Workspace& ws, double& value) {
    // On success the current token is the closing bracket, not the one after it; the caller's loop
    // steps past it.
    next(ws);
    if (!quav::at_open()) return false;
    next(ws);
    if (!is_number()) return false;
    value = CMNSYM.SYMVALUE;
    next(ws);
    return quav::at_close();
}

// LISTWISE (or DEFAULT) and PAIRWISE exclude each other in either order, while INCLUDE goes with
// both. In LISTWISE PAIRWISE the second keyword gives 14016 and KMEMISSG stays listwise.
void kme_missing(Workspace& ws) {
    enter(ws);
    bool any = false, listwise = false, pairwise = false;
    while (!at_stop()) {
        if (word("LIS") || word("DEF")) {
            if (pairwise) return fail(ws, 14016);
            KME.KMEMISSG = kme::Missing::kListwise;
            listwise = true;
        } else if (word("INC")) {
            KME.KMEINCL = 1;
        } else if (word("PAI")) {
            if (listwise) return fail(ws, 14016);
            KME.KMEMISSG = kme::Missing::kPairwise;
            pairwise = true;
        } else {
            return fail(ws, 14004);
        }
        any = true;
        next(ws);
    }
    // The loop ended at the stop already, so an empty list is reported without skipping anything.
    if (!any) ERROR(14004, 3, 3);
}

// Each keyword takes effect as soon as it is read, so those before a faulty one keep their values.
// The subcommand may be repeated, and a later value then replaces the earlier one.
void kme_criteria(Workspace& ws) {
    enter(ws);
    if (at_stop()) return fail(ws, 14008);
    while (!at_stop()) {
        double x = 0.0;
        if (word("DEF")) {
            KME.KMENCLUS = 2;
            KME.KMECONV = 0.02;
        } else if (word("CLU")) {
            next(ws);
            if (!quav::at_open()) return fail(ws, 14008);
            next(ws);
            if (!is_number()) return fail(ws, 14008);
            x = CMNSYM.SYMVALUE;
            // Checked while still a double: the upper bound is the largest 32-bit integer, so the
            // cast below cannot overflow. 2.5 and 0 are both refused with 14042.
            if (!QDINT(x) || x < 1.0 || x > 2147483647.0) return fail(ws, 14042);
            next(ws);
            if (!quav::at_close()) return fail(ws, 14008);
            KME.KMENCLUS = static_cast<std::int32_t>(x);
        } else if (word("NOI")) {
            KME.KMENOINI = 1;
        } else if (word("NOU")) {
            return fail(ws, 14047);
        } else if (word("CON")) {
            if (!bracketed_number(ws, x)) return fail(ws, 14036);
            if (!(x > 0.0)) return fail(ws, 14037);
            // KMEMXITR is 0 once METHOD=CLASSIFY has been read, and the value is then dropped with
            // a warning. For the opposite order of the subcommands kme_method gives the same
            // warning.
            if (KME.KMEMXITR == 0)
                ERROR(14048, 3, 2);
            else
                KME.KMECONV = x;
        } else if (word("MXI")) {
            next(ws);
            if (!quav::at_open()) return fail(ws, 14038);
            next(ws);
            if (!is_number()) return fail(ws, 14038);
            x = CMNSYM.SYMVALUE;
            if (!(x > 0.0) || !QDINT(x) || x > 2147483647.0) return fail(ws, 14039);
            next(ws);
            if (!quav::at_close()) return fail(ws, 14038);
            if (KME.KMEMXITR == 0)
                ERROR(14048, 3, 2);
            else
                KME.KMEMXITR = static_cast<std::int32_t>(x);
        } else {
            return fail(ws, 14008);
        }
        next(ws);
    }
}

// Reads the bracketed name after ID and leaves the current token on the closing bracket. After an
// error it is on the slash or the end instead, which is how kme_print tells the two apart.
void kme_print_id(Workspace& ws) {
    next(ws);
    if (!quav::at_open()) return fail(ws, 14009);
    next(ws);
    if (at_stop() || quav::at_close()) return fail(ws, 14009);
    if (!is_name()) return fail(ws, 702);
    // Only a warning: the name is still looked up.
    if (CMNSYM.SYMLEN > 8) ERROR(708, 3, 2);
    std::int32_t index = 0;
    if (DICSCH(index, token_text(), ws) == 0) return fail(ws, 701);
    // DICGET has to come before DICVTYPE is read, since the type is taken from the dictionary
    // entry it fetches.
    DICGET(index, ws);
    KME.KMEIDVAR = index;
    KME.KMEIDTYP = CMNDIC.DICVTYPE;
    next(ws);
    if (!quav::at_close()) return fail(ws, 14009);
}

// Every print option off.
void clear_prints() {
    for (std::int32_t o = 1; o <= kme::kPrintOptions; ++o) kme::set_print(static_cast<kme::PrintOption>(o), false);
}

// An empty PRINT changes nothing; any other first clears every option, so only those listed stay
// on. With PRINT=CLUSTER /PRINT=ANOVA only the ANOVA option is left.
void kme_print(Workspace& ws) {
    enter(ws);
    if (at_stop()) return;
    clear_prints();
    while (!at_stop()) {
        if (word("ID ")) {
            kme_print_id(ws);
            if (at_stop()) return;  // an error skipped the rest
        } else if (word("CLU")) {
            kme::set_print(kme::PrintOption::kCluster, true);
        } else if (word("INI")) {
            kme::set_print(kme::PrintOption::kInitial, true);
        } else if (word("DIS")) {
            kme::set_print(kme::PrintOption::kDistance, true);
        } else if (word("ANO")) {
            kme::set_print(kme::PrintOption::kAnova, true);
        } else if (word("NON")) {
            // NONE also cancels the options named before it, and what follows it in the subcommand
            // is not read.
            clear_prints();
            return KMESKIP(ws, KME.KMETOKEN);
        } else {
            return fail(ws, 14009);
        }
        next(ws);
    }
}

// A file reference: a quoted string or a name of at most 8 characters.
bool file_reference_token() { return quav::at_string() || (is_name() && CMNSYM.SYMLEN <= 8); }

// Attaches the file, then checks that its variables can stand side by side, which needs the
// clustering variables in KMEVARIX to be known already. The checks run one after the other and
// stop at the first code set, so one clash is reported. After a failure KMEOUTUN is 0, which keeps
// KMEPARSE from opening the file.
void kme_outfile(Workspace& ws) {
    KME.KMEOUTFL = 1;
    enter(ws);
    if (!file_reference_token()) return fail(ws, 14011);
    std::int32_t status = 0;
    FILREF(KME.KMEOUTUN, 2, 0, 9, status);
    if (status != 0) {
        KME.KMEOUTUN = 0;
        return fail(ws, status);
    }
    // The centre file holds the split variables, CLUSTER_ and the
    // clustering variables: their names must not clash.
    std::int32_t code = 0, cluster_ = 0;
    // cluster_ stays 0 when the dictionary has no such variable, and both tests on it are then
    // passed over.
    DICSCH(cluster_, "CLUSTER_", ws);
    const auto varix = kme_i4(ws, KME.KMEVARIX, KME.KMENVARS);
    auto is_split = [](std::int32_t v) {
        // GLBSPLVR is counted from 1, with GLBNSPLT entries in use.
        for (std::int32_t s = 1; s <= CMNGLB.GLBNSPLT; ++s)
            if (CMNGLB.GLBSPLVR[s] == v) return true;
        return false;
    };
    for (std::int32_t j = 0; j < KME.KMENVARS && code == 0; ++j)
        if (cluster_ != 0 && varix[j] == cluster_) code = 14033;
    for (std::int32_t j = 0; j < KME.KMENVARS && code == 0; ++j)
        if (is_split(varix[j])) code = 14034;
    if (code == 0 && cluster_ != 0 && is_split(cluster_)) code = 14035;
    // The centre file holds each clustering variable once, by name: a
    // variable listed twice could not be written (nor read back).
    for (std::int32_t j = 1; j < KME.KMENVARS && code == 0; ++j)
        for (std::int32_t i = 0; i < j && code == 0; ++i)
            if (varix[i] == varix[j]) code = 14053;
    // The file reference is still the current token here; anything but a stop after it is an
    // error.
    if (code == 0) {
        next(ws);
        if (!at_stop()) code = 14005;
    }
    if (code != 0) {
        // The unit was attached above, so it is released before the error is reported.
        FICLOS(KME.KMEOUTUN);
        KME.KMEOUTUN = 0;
        fail(ws, code);
    }
}

// Stores a name for SAVE kind (1 membership, 2 distance).
void set_save_name(int kind, std::string_view name) {
    // The field is eight characters, padded with blanks and without a terminating zero, so a
    // longer name loses its tail.
    char* field = kind == kme::kSaveCluster ? KME.KMECLNAM : KME.KMEDSNAM;
    CHBLKC(field, 1, 8);
    std::memcpy(field, name.data(), name.size() < 8 ? name.size() : 8);
    CHUPRC(field, 1, 8);
}

// Each item is a kind with an optional name in brackets; without one a name is generated. The
// names go to KMECLNAM and KMEDSNAM, and KMESAVE marks the kinds asked for.
void kme_save(Workspace& ws) {
    enter(ws);
    if (at_stop()) return fail(ws, 14012);
    bool last_default = false;
    while (!at_stop()) {
        int kind = 0;
        if (word("CLA") || word("CLU"))
            kind = kme::kSaveCluster;
        else if (word("DIS"))
            kind = kme::kSaveDistance;
        else
            return fail(ws, 14012);
        if (last_default && KME.KMESAVE[kind]) return fail(ws, 14014);
        // Moves past the kind before looking for a bracket. Without one the current token is
        // already the next item, so the loop has no step of its own at its end and the bracket
        // branch must pass its closing bracket itself.
        next(ws);
        if (quav::at_open()) {
            next(ws);
            if (!is_name()) return fail(ws, 14012);
            if (DIVART(CMNSYM.SYMLEN, CMASYM.ASYMTEXT) != 0) return fail(ws, 14013);
            // A longer name is cut to its first 8 characters: say so.
            if (CMNSYM.SYMLEN > 8) ERROR(708, 3, 2);
            std::int32_t index = 0;
            // A new variable must not exist yet, so here a nonzero result is the error, the
            // reverse of the test in kme_print_id.
            if (DICSCH(index, token_text(), ws) != 0) return fail(ws, 14014);
            set_save_name(kind, token_text());
            next(ws);
            if (!quav::at_close()) return fail(ws, 14012);
            next(ws);
            last_default = false;
        } else {
            char names[8] = {'Q', 'C', 'L', ' ', ' ', ' ', ' ', ' '};
            const std::int32_t dicts[1] = {1};
            std::int32_t status = 0;
            // names carries the stem QCL in and the generated name out.
            SVAUNM(1, names, 1, dicts, 0, nullptr, ws, false, status);
            if (status != 0) return fail(ws, 14015);
            set_save_name(kind, std::string_view(names, 8));
            last_default = true;
        }
        KME.KMESAVE[kind] = 1;
    }
    // The two names can come in either order, so they are compared once the whole list is read.
    if (KMESVCLU() && KMESVDIS() && INAMCP(KME.KMECLNAM, KME.KMEDSNAM) == 0) ERROR(14014, 3, 3);
}

// Faults in METHOD are warnings, and a method set before the fault stays set. A command that stops
// inside the brackets is accepted: KMEANS(UPDATE with no closing bracket selects kUpdate.
void kme_method(Workspace& ws) {
    enter(ws);
    auto warn = [&ws](std::int32_t code) { fail(ws, code, 3, 2); };
    if (at_stop()) return;
    if (word("KME")) {
        next(ws);
        if (at_stop()) return;
        if (!quav::at_open()) return warn(14049);
        next(ws);
        if (at_stop()) return;
        if (word("NOU"))
            KME.KMEMETHD = kme::Method::kNoUpdate;
        else if (word("UPD"))
            KME.KMEMETHD = kme::Method::kUpdate;
        else
            return warn(14049);
        next(ws);
        if (at_stop()) return;
        if (!quav::at_close()) return warn(14049);
        next(ws);
        if (!at_stop()) return warn(14049);
    } else if (word("CLA")) {
        // Iteration limits are of no use with CLASSIFY, so the user is warned if either differs
        // from 10 and 0.02. After MXITER(20) the warning appears and the 20 is replaced by 0.
        if (KME.KMEMXITR != 10 || KME.KMECONV != 0.02) ERROR(14048, 3, 2);
        KME.KMEMXITR = 0;
        next(ws);
        if (quav::at_open()) return warn(14050);
        if (!at_stop()) return warn(14049);
    } else {
        return warn(14049);
    }
}

void kme_initial_values(Workspace& ws) {
    enter(ws);
    if (at_stop()) return fail(ws, 14007, 2, 3);
    const std::int64_t want = kme_set_size();
    std::int64_t count = 0;
    std::int32_t status = 0;
    KMEVLIST(ws, kme_set1(ws), want, count, status);
    // Too many values already give 14043 in KMEVLIST, so a different count here means too few.
    if (status == 0 && count != want) status = 14007;
    if (status != 0) return fail(ws, status, 2, 3);
    if (KME.KMEINITV != 0)
        LRMOVE(kme_set1(ws).data(), kme_r8(ws, KME.KMEINITV, want).data(), static_cast<std::int32_t>(want));
}

}  // namespace

// Stops on the slash or the end without passing it, so calling it again there does nothing.
void KMESKIP(Workspace& ws, std::int32_t cursor) {
    while (!at_stop()) SSNXT1(ws, cursor);
}

// Reads numbers and repetitions r*v into values, setting status instead of reporting, so the
// caller must issue the error. The repeat count is first stored like any number and then
// overwritten when the star shows what it was. For 3*0.5 2 the 3 goes to values[0], the star fills
// values[0] to values[2] with 0.5 and count becomes 3, then 2 goes to values[3].
void KMEVLIST(Workspace& ws, quav::View<double> values, std::int64_t maximum, std::int64_t& count,
              std::int32_t& status) {
    count = 0;
    status = 0;
    // The list may stand in brackets; without them the values start at the
    // current token, so that none is lost.
    const bool bracket = quav::at_open();
    if (bracket) next(ws);
    while (!at_stop() && !quav::at_close()) {
        if (is_number()) {
            if (count >= maximum) {
                status = 14043;
                return;
            }
            values[count++] = CMNSYM.SYMVALUE;
        } else if (quav::at_star()) {
            // The number before the star must be a whole number of at least 1, so a leading star
            // and 0*5 both give 14045.
            if (count == 0 || !QDINT(values[count - 1]) || values[count - 1] < 1.0) {
                status = 14045;
                return;
            }
            const double r = values[count - 1];
            next(ws);
            if (!is_number()) {
                status = 14044;
                return;
            }
            // Compared as doubles before the cast, so a huge repeat count cannot overflow. The
            // count's own slot is reused: with a maximum of 3, the list 1 2*5 just fits, as 1 + 2
            // = 3.
            if (static_cast<double>(count - 1) + r > static_cast<double>(maximum)) {
                status = 14043;
                return;
            }
            const double v = CMNSYM.SYMVALUE;
            const std::int64_t copies = static_cast<std::int64_t>(r);
            for (std::int64_t c = 0; c < copies; ++c) values[count - 1 + c] = v;
            count += copies - 1;
        } else {
            status = 14044;
            return;
        }
        next(ws);
    }
    // A closing bracket needs an opening one, and nothing may follow it.
    if (quav::at_close()) {
        if (!bracket) {
            status = 14046;
            return;
        }
        next(ws);
        if (!at_stop()) status = 14044;
    } else if (bracket) {
        status = 14046;
    }
}

void KMEPARSE(Workspace& ws) {
    // Indexed by subcommand number from 1 to 10; entry 0 is unused.
    bool seen[11] = {};
    while (true) {
        while (at_slash()) next(ws);
        if (at_end()) break;
        const std::int32_t sub = IABNDX(CMASYM.ASYMTEXT, &kSubcommands[0][0], 10);
        std::int32_t code = 0;
        if (sub == 0 || !is_name())
            code = 14002;
        else if (sub == kRead)
            code = 14021;
        else if (sub == kWrite)
            code = 14022;
        else if ((sub == kFile && seen[kInitial]) || (sub == kInitial && seen[kFile]))
            code = 14010;
        else if (seen[sub] && sub != kCriteria && sub != kPrint)
            code = 14003;
        if (code != 0) {
            ERROR(code, 3, 3);
            next(ws);
            KMESKIP(ws, KME.KMETOKEN);
            continue;
        }
        // Marked before the handler runs, so a subcommand that fails still counts: a second FILE
        // after a faulty one gives 14003.
        seen[sub] = true;
        if (KME.KMEPASS2 && sub != kInitial) {
            KMESKIP(ws, KME.KMETOKEN);
            continue;
        }
        switch (sub) {
            case kMissing: kme_missing(ws); break;
            case kFile:
                KME.KMESOURC = kme::CentreSource::kFile;
                enter(ws);
                if (!file_reference_token())
                    fail(ws, 14006);
                else
                    KMEFILE(ws);
                break;
            case kInitial:
                if (KME.KMEPASS2) {
                    kme_initial_values(ws);
                } else {
                    KME.KMESOURC = kme::CentreSource::kInitial;
                    KMESKIP(ws, KME.KMETOKEN);
                }
                break;
            case kCriteria: kme_criteria(ws); break;
            case kPrint: kme_print(ws); break;
            case kOutfile: kme_outfile(ws); break;
            case kSave: kme_save(ws); break;
            case kMethod: kme_method(ws); break;
            default: break;
        }
        // A handler leaves the current token on the slash or the end.
        KMESKIP(ws, KME.KMETOKEN);
    }
    // Tested after the loop because CRITERIA and INITIAL may come in either order. The given
    // centres win and NOINITIAL is dropped with a warning.
    if (!KME.KMEPASS2 && seen[kInitial] && KME.KMENOINI) {
        KME.KMENOINI = 0;
        ERROR(14041, 2, 2);
    }
    // Opening waits until the whole command has been read, and is left out when GLBERRFL is set or
    // kme_outfile has put KMEOUTUN back to 0.
    if (!CMNGLB.GLBERRFL && seen[kOutfile] && KME.KMEOUTUN != 0) {
        char handle[8];
        FINFO2(KME.KMEOUTUN, handle);
        CMNIO.IOCELLS[1] = 2;
        std::int32_t status = 0;
        FOPEN2(KME.KMEOUTUN, 2, status);
        if (status == 0) FCLCHN(ws, KME.KMEOUTUN, status);
        // An output that cannot be written is a failure, not a silent loss.
        if (status != 0) FIOER1(KME.KMEOUTUN, status, 3);
    }
}
