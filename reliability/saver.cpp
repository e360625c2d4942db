// Method 1, the space saver: per split group one pass that keeps sums of
// values, squares, scale totals and item-by-total products, then the
// statistics of every scale from those sums (saver_stats.cpp).
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/pass_threads.h"
#include "reliability/routines.h"

// Runs the space-saver method group by group: a case pass fills the sums, then each scale of each
// list is titled, has its items listed unless labels are turned off, and goes to RELSVST. Three
// running indexes tie the scales to the shared arrays: s numbers scales across all lists, i0off is
// where a scale's items start, and voff is where a list's variables start. They must advance even
// for a scale that is bypassed, or later scales would read the wrong items.
void RELITEMS(Workspace& ws, std::int32_t s, std::int32_t m, std::int32_t i0off, std::int32_t voff) {
    const std::int32_t W = rel::width();
    DSPLCK(1, 1);
    DSPLST(1, 1, "", 0);
    for (std::int32_t i = 1; i <= m; ++i) {
        // Two lookups lead from item to variable. With i0off = 8 and voff = 5, item 2 reads
        // RELITMLS[10]; if that holds 3, the variable is RELVARLS[8].
        const std::int32_t p = REL.RELITMLS[i0off + i];
        const std::int32_t v = REL.RELVARLS[voff + p];
        if (CMNGLB.GLBLNLFT <= 0) {
            RELTITLE(s);
            DSPLCK(1, 1);
            DSPLST(1, 1, "", 0);
        }
        DICGET(v, ws);
        char label[40];
        // VARLAB is given no variable, so it depends on the DICGET just before it.
        VARLAB(40, label);
        quav::PrintLine b;
        b.integer(1, i, 3);
        b.put(4, ".");
        b.put(10, {CMADIC.ADICNAME, 8});
        b.put(28, std::string_view(label, 40));
        DSPLCK(1, 1);
        b.display(1, 1, W);
    }
}

void RELSAVER(Workspace& ws) {
    const std::int32_t W = rel::width();
    const std::int64_t P = REL.RELWSIX, V = REL.RELNVARS, I = REL.RELNITEM, S = REL.RELNSCAL;
    auto all = ws.view_r8(P, REL.RELWSLEN);
    RelSums sums{};
    // Lays the arrays end to end in one block. With V = 4, I = 6 and S = 2, vsum takes 1-4, vssq
    // 6-9, vcase 10-13, itsum 14-19, itval 20-25, work 26-31, and the three scale arrays 32-37.
    sums.vsum = all.sub(1, V);
    sums.vssq = all.sub(V + 2, V);
    const auto vcase = all.sub(2 * V + 2, V);
    sums.itsum = all.sub(3 * V + 2, I);
    sums.itval = all.sub(3 * V + I + 2, I);
    sums.work = all.sub(3 * V + 2 * I + 2, I);
    sums.scssq = all.sub(3 * V + 3 * I + 2, S);
    sums.p1ssq = all.sub(3 * V + 3 * I + S + 2, S);
    sums.p2ssq = all.sub(3 * V + 3 * I + 2 * S + 2, S);

    RelThreads threads;
    for (;;) {
        RELSVRD(ws, sums, vcase, threads);
        // Tested before any statistics, so a pass that ends the cases or fails prints nothing.
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBERRFL) return;
        std::int32_t i0off = 0, voff = 0, s = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const double N = REL.RELNCASE[k];
            // The variances divide by N - 1, so fewer than two cases stop the list. Its scales are
            // still walked, to name each one.
            if (N < 2.0) {
                RELPHEAD();
                DSPLCK(1, 2);
                quav::PrintLine b;
                // The digits only hold places: the fields at columns 15 and 33 overwrite 99 and
                // 9.9.
                b.put(1, "Variable list 99 bypassed, (N = 9.9)");
                b.integer(15, k, 2);
                b.real(33, N, 3, 1);
                b.display(1, 2, 36);
            }
            for (std::int32_t c = 1; c <= REL.RELLSNSC[k]; ++c) {
                ++s;
                // RELSCEND holds running ends: ends of 5 and 9 give the second scale 4 items.
                const std::int32_t m = REL.RELSCEND[s] - REL.RELSCEND[s - 1];
                quav::PrintLine b;
                if (N < 2.0) {
                    b.put(1, "Scale (  ");
                    b.put(10, {REL.RELSCNAM[s], 8});
                    b.put(19, ") too few cases");
                    DSPLCK(1, 2);
                    b.display(1, 2, W);
                } else if (m < 2) {
                    b.put(1, " Scale (");
                    b.put(9, {REL.RELSCNAM[s], 8});
                    b.put(17, ")     has only one item");
                    b.put(40, " and cannot be processed");
                    DSPLCK(1, 2);
                    b.display(1, 2, W);
                } else {
                    RELTITLE(s);
                    if (!rel::opt(rel::kNoLabels)) RELITEMS(ws, s, m, i0off, voff);
                    RELSVST(ws, sums, s, m, i0off, voff, N);
                    if (CMNGLB.GLBERRFL) return;
                }
                i0off += m;
            }
            // Moved on after the list's last scale, because all scales of a list share its
            // variables.
            voff += REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        }
    }
}
