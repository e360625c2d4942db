// RELIAB: one RELIABILITY command.  The parse chooses the method and
// reserves the workspace; method 1 runs whole in RELSAVER; method 2 runs
// here, split group by split group: covariances of every list from one case
// pass (or from matrix materials), then every scale of every list.  The
// release step closes and frees whatever the run opened.
#include <cmath>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/workspace.h"
#include "reliability/matrix.h"
#include "reliability/reliability.h"
#include "reliability/pass_threads.h"
#include "reliability/routines.h"

namespace {

// The two-items message of a scale that cannot be processed.
void two_items_message(std::int32_t s) {
    quav::PrintLine b;
    b.put(1, "Scale (");
    b.put(8, {REL.RELSCNAM[s], 8});
    b.put(16, ")  has less than two");
    b.put(36, " non-zero variance items");
    b.put(60, "; cannot be processed");
    quav::BuiltLine<133>().text(std::string_view(b.text, 132)).show(1, 2);
    LINECT(2);
}

// Every scale of every list of the group in hand.
void run_scales(Workspace& ws, quav::View<double> all, bool share) {
    const std::int64_t V = REL.RELNVARS;
    // The scale's matrix: over the list's triangle (share) or after all.
    const std::int64_t cov_at = (share ? V : V + REL.RELNTRI) + 1;
    std::int32_t s = 0, i0 = 1, f = 1;
    std::int64_t toff = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST && !CMNGLB.GLBERRFL; ++k) {
        const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        const double N = REL.RELNCASE[k];
        for (std::int32_t c = 1; c <= REL.RELLSNSC[k] && !CMNGLB.GLBERRFL; ++c) {
            ++s;
            const std::int32_t m = REL.RELSCEND[s] - i0 + 1;
            const std::int32_t scale_first = i0;
            i0 += m;  // every later scale starts past this one, whatever happens to it
            if (N < 2.0) continue;
            if (m < 2) {
                two_items_message(s);
                continue;
            }
            const std::int64_t mm = static_cast<std::int64_t>(m) * m;
            // Places from 1 in the whole block.
            const std::int64_t w1_at =
                share ? V + REL.RELNTRI + mm - static_cast<std::int64_t>(m) * (m - 1) / 2 + 1 : cov_at + mm;
            const auto cov = all.sub(cov_at, mm);
            const auto w1 = all.sub(w1_at, m), w2 = all.sub(w1_at + m, m), w3 = all.sub(w1_at + 2 * m, m);
            bool skip = false;
            RELDESC(ws, all.sub(1, V), all.sub(V + toff + 1, all.size() - V - toff), cov, w1, m, k, f, s, scale_first,
                    share, skip);
            const std::int32_t mp = m - REL.RELNZERO;
            if (skip) continue;
            if (rel::stat(rel::kCovariances)) RELMATPR(ws, cov, m, mp, s, rel::kCovarianceMatrix, f, scale_first);
            if (mp < 2) {
                two_items_message(s);
                continue;
            }
            RELSTATS(ws, all.sub(1, V), cov, w1, w2, w3, m, mp, s, N, f, scale_first);
            if (rel::model(s) == rel::kTauEquivalent) RELTAUN();
            else if (rel::model(s) == rel::kCongeneric) RELCONGN();
            else if (rel::model(s) == rel::kStepwise) RELSTEPN();
        }
        f += n;
        toff += static_cast<std::int64_t>(n) * (n + 1) / 2;
    }
}

// Method 2: the split-group loop.
void run_covariance_method(Workspace& ws, bool share) {
    const auto all = ws.view_r8(REL.RELWSIX, REL.RELWSLEN);
    RelMatrixRun mx;
    rel_matrix_begin(ws, mx);
    if (CMNGLB.GLBERRFL) {
        rel_matrix_end(ws, mx);
        return;
    }
    std::int32_t g = 0;
    RelThreads threads;
    for (;;) {
        rel_restore_command_items();
        if (!REL.RELMATIN) {
            RELCOVRD(ws, all.sub(REL.RELNVARS + 1, REL.RELNTRI), all.sub(1, REL.RELNVARS), threads);
            REL.RELNSPLT = CMNGLB.GLBNSPLT;
            REL.RELNFACT = 0;
            rel_matrix_group_sds(ws, mx, all);
        } else {
            bool skip = false;
            rel_matrix_read_group(ws, mx, all, ++g, skip);
            if (CMNGLB.GLBERRFL || (skip && CMNGLB.GLBEOMAT)) break;
            if (skip) continue;
        }
        if (CMNGLB.GLBERRFL) break;
        if (CMNGLB.GLBEOCAS && !REL.RELMATIN) break;
        RELLHEAD(ws);
        if (!rel::opt(rel::kNoScale)) run_scales(ws, all, share);
        if (REL.RELMATOU) rel_matrix_write_group(ws, mx, all);
        if (CMNGLB.GLBERRFL || CMNGLB.GLBEOCAS || CMNGLB.GLBEOMAT) break;
    }
    rel_matrix_end(ws, mx);
}

}  // namespace

void RELIAB(Workspace& ws) {
    bool share = false, noscale = false, deleted = false;
    std::int32_t ndeleted = 0;
    RELPARSE(ws, share, noscale, deleted, ndeleted);
    const bool passing = !CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP && !REL.RELMXACT;
    if (passing) {
        OBPINI(ws);
        if (CMNMTX.MTXACTIV) CMNOBV.OBV0448 = 0;
    }
    if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP) {
        if (!rel::opt(rel::kCovarianceMethod)) RELSAVER(ws);
        else run_covariance_method(ws, share);
    }
    // Release.
    if (passing) OBPEND(ws);
    rel_matrix_close(ws);
    if (REL.RELWSIX != 0) {
        FREMEM(REL.RELWSIX, 8, 8, REL.RELWSLEN, ws);
        REL.RELWSIX = 0;
    }
}
