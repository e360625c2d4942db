// RELPARSE: the RELIABILITY command read into the data block.  The command is
// a sequence of variable lists, each opened by VARIABLES and followed by its
// subcommands (parse_subcommands.cpp).  A parse status (no VARIABLES, too many lists or
// variables, a bad list) ends the parse at once; the errors of subcommands
// are reported and the parse goes on with the next subcommand, so that every
// syntax error of a command is reported in one go.
#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "reliability/parse.h"

namespace {

// Keywords of the numbered OPTIONS and STATISTICS, entry k for number k.
constexpr char kOptionTable[] =
    "INCLUDE         NOLABELSREAD    SREAD   TREAD   MREAD   WRITE   INDEX   NOSCALE MWRITE  TVREAD  TVWRITE "
    "COVARIANFRIEDMANCOCHRAN NOFCASES";
constexpr char kStatisticTable[] =
    "SUMMARY VCOV    CORR    SCALE   MEANS   VARIANCE                TOTALS  ANOVA   TUKEY   HOTELLIN";

// Parse status codes and the message each one reports.
enum : std::int32_t {
    kNoVariables = 2400,
    kTooManyLists = 2405,
    kTooManyVariables = 2410,
    kNoRoom = 2430,
    kBadList = 2440,
    kNotVariables = 2450,
    kNoTokenizer = 2535,
};

// Ends the parse with its status: the message, then (but for the statuses
// that stop at once) the rest of the command is read.
void report_status(Workspace& ws, std::int32_t cursor, std::int32_t status) {
    const std::int32_t cls = (status == kNoTokenizer || status == kNoRoom) ? 1 : 3;
    LINECT(3);
    ERROR(11900 + (status - 2395) / 5, cls, 3);
    if (status != kNoVariables && status != kNoRoom && cursor != 0)
        while (!quav::at_end()) SSNXT1(ws, cursor);
}

}  // namespace

namespace rel {

void skip_equals(Workspace& ws, std::int32_t cursor) {
    if (quav::at_equals()) SSNXT1(ws, cursor);
}

void skip_subcommand(Workspace& ws, std::int32_t cursor) {
    std::int32_t depth = 0;
    while (!quav::at_end()) {
        if (quav::at_open()) ++depth;
        else if (quav::at_close() && depth > 0) --depth;
        else if (quav::at_slash() && depth == 0) break;
        SSNXT1(ws, cursor);
    }
}

}  // namespace rel

void RELPARSE(Workspace& ws, bool& share, bool& noscale, bool& deleted, std::int32_t& ndeleted) {
    share = noscale = deleted = false;
    ndeleted = 0;
    rel::reset_data_block();
    CMNMTX.MTXACTIV = 0;
    CMNMTI.MTIACTIV = 0;

    std::int32_t cursor = 0, status = 0;
    SSTACK(ws, cursor, 1, status);
    if (status != 0) {
        report_status(ws, 0, kNoTokenizer);
        return;
    }
    STATOP(kOptionTable, 17, kStatisticTable, 12, ws);
    rel::set_opt(rel::kNoLabels);  // no variable labels unless FORMAT=LABELS

    SSETPT(ws, cursor, 1);
    SSNXT1(ws, cursor);
    std::int32_t first = 1;
    std::int32_t pstatus = 0;
    std::int32_t list[REL_MAXVARS];
    while (!quav::at_end() && pstatus == 0) {
        while (quav::at_slash()) SSNXT1(ws, cursor);
        if (quav::at_end()) break;
        if (!(quav::at_name() && QABEQL(CMASYM.ASYMTEXT, "VARIABLE"))) {
            pstatus = kNotVariables;
            break;
        }
        SSNXT1(ws, cursor);
        rel::skip_equals(ws, cursor);
        if (++REL.RELNLIST > REL_MAXLIST) {
            REL.RELNLIST = REL_MAXLIST;
            pstatus = kTooManyLists;
            break;
        }
        const std::int32_t k = REL.RELNLIST;
        REL.RELLSNSC[k] = 0;
        std::int32_t n = 0;
        bool error = false;
        PRVRLT(ws, cursor, false, 1, 11, 1, list, REL_MAXVARS, n, error);
        if (error || n == 0) {
            pstatus = kBadList;
            break;
        }
        if (REL.RELNVARS + n > REL_MAXVARS) {
            pstatus = kTooManyVariables;
            break;
        }
        for (std::int32_t j = 0; j < n; ++j) REL.RELVARLS[++REL.RELNVARS] = list[j];
        SSNXT1(ws, cursor);
        REL.RELLSEND[k] = REL.RELNVARS;
        std::int32_t items = 0;
        RELSUBC(ws, cursor, REL.RELVARLS + REL.RELLSEND[k - 1] + 1, n, items, first);
    }
    if (pstatus == 0 && REL.RELNLIST == 0) pstatus = kNoVariables;
    if (pstatus != 0) {
        report_status(ws, cursor, pstatus);
        SSDELS(ws, cursor);
        return;
    }
    SSDELS(ws, cursor);

    // The old numbered matrix options are refused.
    static constexpr rel::Option kOldIn[] = {rel::kOldRead,  rel::kOldSRead,  rel::kOldTRead,  rel::kOldMRead,
                                             rel::kOldIndex, rel::kOldTvRead, rel::kOldNCases};
    static constexpr rel::Option kOldOut[] = {rel::kOldWrite, rel::kOldMWrite, rel::kOldTvWrite};
    if (std::any_of(std::begin(kOldIn), std::end(kOldIn), [](rel::Option k) { return rel::opt(k); }))
        ERROR(11961, 2, REL.RELMATIN ? 2 : 3);
    if (std::any_of(std::begin(kOldOut), std::end(kOldOut), [](rel::Option k) { return rel::opt(k); }))
        ERROR(11963, 2, REL.RELMATOU ? 2 : 3);
    rel::set_opt(rel::kOldRead, false);
    REL.RELMXACT = REL.RELMATIN;

    // Derived switches and the choice of method.
    if (rel::stat(rel::kTukey)) rel::set_stat(rel::kAnova);
    if (rel::opt(rel::kNoScale)) {
        noscale = true;
        rel::set_opt(rel::kNoLabels);
    }
    static constexpr rel::Statistic kNeedMatrix[] = {rel::kCovariances,        rel::kCorrelations,
                                                     rel::kSummaryMeans,       rel::kSummaryVariances,
                                                     rel::kSummaryCovariances, rel::kSummaryCorrelations,
                                                     rel::kHotelling};
    if (rel::opt(rel::kFriedman) || REL.RELMATIN || REL.RELMATOU ||
        std::any_of(std::begin(kNeedMatrix), std::end(kNeedMatrix), [](rel::Statistic k) { return rel::stat(k); }))
        rel::set_opt(rel::kCovarianceMethod);
    REL.RELINCL = CMNGLB.GLBOPTNS[rel::kIncludeMissing];
    rel_save_command_items();

    if (!CMNGLB.GLBERRFL) OBINIT(ws);
    if (CMNGLB.GLBERRFL || CMNGLB.GLBSTOP) return;

    DSPLCK(1, 2);
    quav::BuiltLine<133> line;
    if (rel::opt(rel::kCovarianceMethod))
        line.text(" ****** Method 2 (covariance matrix) will ").text("be used for this analysis ******");
    else
        line.text(" ****** Method 1 (space saver) will be used").text(" for this analysis ******");
    line.show(1, 2);

    rel_estimate_and_reserve(ws, share, deleted, ndeleted);
}
