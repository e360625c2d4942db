// The subcommands of one variable list: SCALE, MODEL, MISSING, FORMAT,
// METHOD, MATRIX, STATISTICS and SUMMARY, and the default scale of a list
// that names none.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "reliability/parse.h"

namespace {

// Reads the subcommands that follow one variable list and records scales, models, options and
// statistics in the shared REL block. RELSUBC loops from slash to slash, dispatches on the
// keyword's place in a table, and stops at the end or at the next VARIABLES, which it leaves
// current for RELPARSE. RELSCALE and RELMODEL return a message number that RELSUBC reports. A
// MODEL may come before its SCALE, so it writes into the slot the next scale will take, and
// RELSCALE must then leave that slot alone. A list that names no scale gets one holding all its
// variables.
constexpr char kSubcommands[] = "VARIABLESCALE   MODEL   MISSING FORMAT  METHOD  MATRIX  STATISTISUMMARY ";
// Keywords take eight characters each, cut or padded with blanks, and their order matters: entries
// 1 to 4 and 5 to 7 are mapped by offset onto consecutive Statistic values, 8 and 9 set options
// and 10 is ALL.
constexpr char kStatistics[] = "DESCRIPTCOV     CORR    SCALE   ANOVA   TUKEY   HOTELLINFRIEDMANCOCHRAN ALL     ";
constexpr char kSummary[] = "MEANS   VARIANCECOV     CORR    TOTAL   ALL     ";
constexpr char kMissing[] = "INCLUDE EXCLUDE ";
constexpr char kFormat[] = "LABELS  NOLABELS";
constexpr char kMethod[] = "COV     ";
// The position found here is stored as the model code itself, so the order must agree with the
// model constants; SPLIT is 2.
constexpr char kModels[] = "ALPHA   SPLIT   GUTTMAN STRICTPAPARALLELTAUEQUIVCONGENERLATENTTRSTEPWISE";

enum Sub { kVariables = 1, kScale, kModel, kMiss, kForm, kMeth, kMatrix, kStats, kSumm };

}  // namespace

bool rel_set_split_count(std::int32_t scale, std::int32_t items) {
    // A count of 0 means none was given. Five items then get 5 / 2 = 2, and models other than
    // SPLIT get the half as well, whatever was stored before.
    const std::int32_t given = REL.RELSCSPL[scale];
    if (rel::model(scale) == rel::kSplit && given != 0) {
        if (given < 1 || given > items - 1) return false;
        return true;
    }
    REL.RELSCSPL[scale] = items / 2;
    return true;
}

std::int32_t RELSCALE(Workspace& ws, std::int32_t cursor, const std::int32_t* list, std::int32_t n,
                      std::int32_t& items, std::int32_t& first, bool modelgiven) {
    if (REL.RELNSCAL >= REL_MAXSCAL) return 11904;
    // The slot is taken before the name is checked, so the number already counts this scale if a
    // later check fails.
    const std::int32_t s = ++REL.RELNSCAL;
    SSNXT1(ws, cursor);
    if (!quav::at_open()) return 11914;
    SSNXT1(ws, cursor);
    std::memcpy(REL.RELSCNAM[s], CMASYM.ASYMTEXT, 8);
    // Names are kept as exactly eight characters without a terminator, so nulls from a short name
    // become blanks.
    for (char& c : REL.RELSCNAM[s])
        if (c == '\0') c = ' ';
    SSNXT1(ws, cursor);
    if (!quav::at_close()) return 11913;
    SSNXT1(ws, cursor);
    rel::skip_equals(ws, cursor);
    ++REL.RELLSNSC[REL.RELNLIST];

    if (quav::at_end() || quav::at_slash()) return 11929;
    std::int32_t found = 0;
    bool error = false;
    std::int32_t pos[REL_MAXVARS];
    // pos receives places within this list, not dictionary numbers; the default scale likewise
    // stores 1 to n.
    PRVRL2(ws, cursor, 0, 11, 1, list, n, true, pos, REL_MAXVARS, found, error);
    if (error || found == 0) return 11929;
    // A variable named twice in one scale would be counted twice: refused.
    for (std::int32_t a = 0; a < found; ++a)
        for (std::int32_t b = 0; b < a; ++b)
            if (pos[a] == pos[b]) return 11929;
    if (REL.RELNITEM + found > REL_MAXITEM) return 11905;
    for (std::int32_t a = 0; a < found; ++a) REL.RELITMLS[++REL.RELNITEM] = pos[a];
    // first is the index of this scale's first item, so the test limits the scale to
    // REL_MAXSCITEMS items. With first = 6 and the last item at 10 the scale has 5 items, and
    // first moves on to 11.
    if (REL.RELNITEM - first > REL_MAXSCITEMS - 1) return 11920;

    REL.RELSCEND[s] = REL.RELNITEM;
    items = REL.RELNITEM - first + 1;
    first = REL.RELNITEM + 1;
    // A MODEL given ahead of SCALE has already filled this slot and applies to the first scale of
    // the list only. Any other scale starts as alpha with no split count, clearing what the slot
    // held.
    if (!modelgiven || REL.RELLSNSC[REL.RELNLIST] > 1) {
        REL.RELSCMOD[s] = rel::kAlpha;
        REL.RELSCSPL[s] = 0;
    }
    if (!rel_set_split_count(s, items)) return 11924;
    return 0;
}

std::int32_t RELMODEL(Workspace& ws, std::int32_t cursor, std::int32_t items, bool scalegiven) {
    SSNXT1(ws, cursor);
    rel::skip_equals(ws, cursor);
    if (quav::at_end()) return 11917;
    std::int32_t code = 0;
    if (!quav::at_name() || !QABMCH(CMASYM.ASYMTEXT, kModels, 9, code)) return 11919;
    // Before any SCALE the model goes into the slot RELSCALE will claim next; afterwards it
    // changes the latest scale.
    const std::int32_t s = scalegiven ? REL.RELNSCAL : REL.RELNSCAL + 1;
    if (s < 1 || s > REL_MAXSCAL) return 11904;
    REL.RELSCMOD[s] = code;
    // Models after SPLIT in the table need the whole covariance matrix, so the space-saving method
    // is ruled out.
    if (code > 2) rel::set_opt(rel::kCovarianceMethod);
    SSNXT1(ws, cursor);
    if (code != 2) return 0;
    // Zero asks rel_set_split_count for half the items once the scale is known. After a SCALE, the
    // count already stored stands unless a new one is given.
    if (!scalegiven) REL.RELSCSPL[s] = 0;
    if (!quav::at_open()) return 0;
    SSNXT1(ws, cursor);
    if (!quav::at_number() || !QDINT(CMNSYM.SYMVALUE) || !(CMNSYM.SYMVALUE > 0.0)) return 11930;
    // Compared as a real before it is made a 32-bit count.
    const double nv = CMNSYM.SYMVALUE;
    // Both parts must keep at least one item: on a scale of 6, SPLIT(4) leaves 2 but SPLIT(6)
    // leaves 0 and is refused. Before a SCALE only the number of variables read so far is known,
    // so this is a loose bound and rel_set_split_count checks again.
    const double others = (scalegiven ? items : REL.RELNVARS) - nv;
    if (others < 1.0 || nv < 1.0) return 11924;
    REL.RELSCSPL[s] = static_cast<std::int32_t>(nv);
    SSNXT1(ws, cursor);
    if (!quav::at_close()) return 11913;
    SSNXT1(ws, cursor);
    return 0;
}

void RELSUBC(Workspace& ws, std::int32_t cursor, const std::int32_t* list, std::int32_t n, std::int32_t& items,
             std::int32_t& first) {
    bool modelgiven = false, scalegiven = false, missgiven = false, formgiven = false, methgiven = false;
    const std::int32_t k = REL.RELNLIST;
    for (;;) {
        while (quav::at_slash()) SSNXT1(ws, cursor);
        if (quav::at_end()) break;
        std::int32_t sub = 0;
        if (quav::at_name()) QABMCH(CMASYM.ASYMTEXT, kSubcommands, 9, sub);
        if (sub == kVariables) break;
        bool reported = false;
        std::int32_t code = 0;
        switch (sub) {
        case 0:
            ERROR(11948, 3, 3);
            reported = true;
            break;
        case kScale:
            // Once the list has a scale, an earlier MODEL no longer carries over, so the flag is
            // passed as false.
            code = RELSCALE(ws, cursor, list, n, items, first, modelgiven && !scalegiven);
            if (code == 0) scalegiven = true;
            break;
        case kModel:
            // Two MODELs before a scale aim at the same slot: the repeat is reported but still
            // read, so the later one wins. After a scale, MODEL may be given again for each new
            // one.
            if (modelgiven && !scalegiven) {
                ERROR(11940, 3, 2);
                reported = true;
            }
            code = RELMODEL(ws, cursor, items, scalegiven);
            if (code == 0) modelgiven = true;
            break;
        case kMiss:
        case kForm:
        case kMeth: {
            // MISSING, FORMAT and METHOD share one path, and the reference picks the flag that
            // marks a repeat. The repeat is reported, yet its setting is still applied.
            bool& given = sub == kMiss ? missgiven : sub == kForm ? formgiven : methgiven;
            if (given) {
                ERROR(11940, 3, 2);
                reported = true;
            }
            SSNXT1(ws, cursor);
            rel::skip_equals(ws, cursor);
            std::int32_t w = 0;
            const char* table = sub == kMiss ? kMissing : sub == kForm ? kFormat : kMethod;
            const std::int32_t nt = sub == kMeth ? 1 : 2;
            if (!quav::at_name() || !QABMCH(CMASYM.ASYMTEXT, table, nt, w)) {
                code = 11941;
                break;
            }
            if (sub == kMiss) rel::set_opt(rel::kIncludeMissing, w == 1);
            else if (sub == kForm) rel::set_opt(rel::kNoLabels, w == 2);
            else rel::set_opt(rel::kCovarianceMethod);
            given = true;
            SSNXT1(ws, cursor);
            break;
        }
        case kMatrix:
            reported = RELMATRX(ws, cursor);
            break;
        case kStats:
        case kSumm: {
            SSNXT1(ws, cursor);
            rel::skip_equals(ws, cursor);
            std::int32_t result[3 * 10] = {};
            const bool stats = sub == kStats;
            // PRKWLT reports its own errors, so a longer message log is the sign that one
            // occurred; this keeps a second message from following below.
            const std::size_t before = quav::message_log().size();
            PRKWLT(ws, cursor, stats ? 11942 : 11945, 3, stats ? 10 : 6, stats ? kStatistics : kSummary, result);
            reported = quav::message_log().size() != before;
            // Each keyword has three result cells, of which the first tells whether it was named:
            // keyword 4 is looked up at index 9.
            auto given = [&](int e) { return result[3 * (e - 1)] != 0; };
            if (stats) {
                // ALL adds the statistics it stands for; a FRIEDMAN or
                // COCHRAN named beside it still chooses the test.
                if (given(10))
                    for (rel::Statistic j : {rel::kDescriptives, rel::kCovariances, rel::kCorrelations, rel::kScaleStatistics,
                                             rel::kAnova, rel::kTukey, rel::kHotelling})
                        rel::set_stat(j);
                for (int e = 1; e <= 4; ++e)
                    if (given(e)) rel::set_stat(static_cast<rel::Statistic>(rel::kDescriptives + e - 1));
                for (int e = 5; e <= 7; ++e)
                    if (given(e)) rel::set_stat(static_cast<rel::Statistic>(rel::kAnova + e - 5));
                if (given(8)) rel::set_opt(rel::kFriedman);
                if (given(9)) rel::set_opt(rel::kCochran);
            } else {
                for (int e = 1; e <= 5; ++e)
                    if (given(6) || given(e)) rel::set_stat(static_cast<rel::Statistic>(rel::kSummaryMeans + e - 1));
            }
            break;
        }
        default:
            break;
        }
        if (code != 0) {
            ERROR(code, 3, 3);
            reported = true;
        }
        // Left-over text gets its message only when this subcommand has reported nothing yet, so
        // one mistake does not produce two messages.
        if (!reported && !CMNGLB.GLBERRFL && !quav::at_slash() && !quav::at_end()) ERROR(11949, 3, 2);
        // Runs after good and bad subcommands alike, so each pass of the loop starts at a slash or
        // the end.
        rel::skip_subcommand(ws, cursor);
    }

    // The default scale of a list without SCALE.
    if (scalegiven || CMNGLB.GLBERRFL) return;
    // Reached only by a list without a successful SCALE in a command still free of errors; the
    // limits of RELSCALE are checked again because this path does not call it.
    if (REL.RELNSCAL >= REL_MAXSCAL) {
        ERROR(11904, 2, 3);
        return;
    }
    const std::int32_t s = ++REL.RELNSCAL;
    std::memcpy(REL.RELSCNAM[s], "ALL     ", 8);
    if (REL.RELNITEM + n > REL_MAXITEM) {
        ERROR(11905, 2, 3);
        return;
    }
    if (n > REL_MAXSCITEMS) {
        ERROR(11920, 2, 3);
        return;
    }
    for (std::int32_t j = 1; j <= n; ++j) REL.RELITMLS[++REL.RELNITEM] = j;
    ++REL.RELLSNSC[k];
    REL.RELSCEND[s] = REL.RELNITEM;
    items = REL.RELNITEM - first + 1;
    first = REL.RELNITEM + 1;
    if (missgiven && REL.RELMATIN) ERROR(11934, 2, 2);
    // A MODEL read earlier was stored in this very slot, so the alpha default is written only when
    // there was none.
    if (!modelgiven) {
        REL.RELSCMOD[s] = rel::kAlpha;
        REL.RELSCSPL[s] = 0;
    }
    if (!rel_set_split_count(s, items)) ERROR(11924, 2, 3);
    ERROR(11943, 2, 1);
}
