// The first case pass of a split group (both storage paths), its
// case-processing summary, the group heading, and the analysis variable list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "support/linebuilder.h"

using namespace dsc;

// Turns the cases of one split group into the weighted sums an analysis works from, and reports
// how many cases were kept. dsc_case_pass tests the group code, the predictors and the selection
// of each case, and adds the survivors either to one full block per group or to per-group sums and
// a pooled triangle. It then cleans the squares, prints the summary under the heading drawn by
// DSCGRHDG and leaves the totals in the shared DSC record. Separately, DSCVFLAG borrows scratch
// space so that DSCVLIST can number the distinct analysis variables.
void DSCGRHDG(Workspace& ws) {
    DPHEAD();
    DICGET(DSC.DAGRPVAR, ws);
    // The spaced title and its margins take 46 characters, or 23 pairs; the rest of the width is
    // split over both sides. A width of 132 gives (66 - 23) / 2 = 21 dashes a side, 130 characters
    // in all.
    const std::int32_t k = ((DSC.DAWIDTH / 2) - 23) / 2;
    char label[40];
    VARLAB(40, label);
    DSPLCK(1, 5);
    char line[L];
    LNBEGIN(line, L);
    for (std::int32_t i = 0; i < k; ++i) LNTEXT(line, L, " -");
    LNTEXT(line, L, "  ");
    for (const char c : std::string_view("DISCRIMINANT ANALYSIS")) {
        const char two[2] = {' ', c};
        LNTEXT(line, L, two, 2);
    }
    LNTEXT(line, L, "  ");
    for (std::int32_t i = 0; i < k; ++i) LNTEXT(line, L, " -");
    LNSHOW(1, 3, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "On groups defined by ");
    LNTEXT(line, L, CMADIC.ADICNAME, 8);
    LNTEXT(line, L, "  ");
    LNTEXT(line, L, label, 40);
    LNSHOW(1, 2, line, L);
}

namespace {

// The clean-up of a weighted sum of squares: when it equals s^2/W within
// rounding, it is set to s^2/W so that the variance about the mean is 0.
void clean_square(double& d, double s, double W) {
    // W is tested first because a group without weight would divide by zero here.
    if (W > 0.0 && QZRDIF(d, s * s / W, W)) d = s * s / W;
}

void count_line(std::int32_t count, std::int32_t width, const char* text1, const char* text2 = "") {
    char line[L];
    LNBEGIN(line, L);
    LNINT(line, L, count, width);
    LNTEXT(line, L, text1);
    LNTEXT(line, L, text2);
    LNSHOW(1, 1, line, L);
}

}  // namespace

quav::View<double> dsc_case_vector(Workspace& ws) {
    const Workspace::Block* b = ws.block_at(Workspace::cell_of_element(CMNGLB.GLBCASIX));
    return ws.view_r8(CMNGLB.GLBCASIX, b != nullptr ? std::max<std::int64_t>(b->count, 1) : 1);
}

void dsc_case_pass(Workspace& ws, quav::View<const double> casevec, DscArrays& a, DscGroupData& g) {
    const std::int32_t G = DSC.DANGROUP, nv = std::max(DSC.DANVARS, 0);
    const std::int64_t len = DSC.DAGCPLEN, ntri = std::int64_t{nv} * (nv + 1) / 2;
    DICGET(DSC.DAGRPVAR, ws);
    VLBINT(G, static_cast<double>(DSC.DAGRPLO), a.labels.data(), 20, ws);
    // The first case is fetched here and the next one at the foot of the loop, so the body has a
    // case in hand. With no case at all the function returns before it clears a sum or sets a DSC
    // total.
    OBSERV(ws);
    if (CMNGLB.GLBEOCAS) return;
    // T counts cases by group code (row 1 usable, row 2 not) and by predictors (column 1 complete,
    // column 2 missing).
    std::int32_t T[3][3] = {};
    std::int32_t selected_out = 0;
    for (std::int32_t k = 0; k < G; ++k) a.counts[k] = 0;
    for (std::int32_t k = 0; k < G + 2; ++k) a.tallies[k] = 0;
    // In a group block the packed triangle comes first, then the nv sums, and the weight sits in
    // the last element. With nv = 3 the triangle fills elements 1 to 6 and the sums 7 to 9.
    if (g.pathA) {
        std::ranges::fill(g.blocks.sub(1, G * len).span(), 0.0);
    } else {
        std::ranges::fill(g.weights.sub(1, G).span(), 0.0);
        std::ranges::fill(g.sums.sub(1, std::int64_t{G} * nv).span(), 0.0);
        std::ranges::fill(g.total.sub(1, len).span(), 0.0);
        std::ranges::fill(g.sumsq.sub(1, std::int64_t{G} * nv).span(), 0.0);
    }
    const bool include = opt(kInclude);
    const bool weighted = CMNGLB.GLBWTVAR != 0;
    const std::int32_t* vl = a.varlist.data();
    std::vector<double> y(static_cast<std::size_t>(nv) + 1), x(static_cast<std::size_t>(nv) + 1);
    while (!CMNGLB.GLBEOGRP) {
        const double w = CMNGLB.GLBCASWT;
        bool excluded = false;
        ATNJMP(ws);
        int r = 1;
        std::int32_t k = 0;
        const double code = casevec[DSC.DAGRPVAR - 1];
        // A user-missing group code is missing whatever MISSING says.
        if (!QAMISS(code, DSC.DAGRPVAR, false, ws)) {
            // A code of 2.7 in the range 1 to 3 becomes 2 and falls in the second group. The range
            // is tested on the double, before the conversion, so a huge code cannot overflow it.
            const double t = std::trunc(code);
            if (t >= DSC.DAGRPLO && t <= DSC.DAGRPHI) {
                k = static_cast<std::int32_t>(t) - DSC.DAGRPLO + 1;
                a.tallies[k - 1] += 1;
            }
        }
        if (k == 0) {
            excluded = true;
            a.tallies[G] += 1;
            r = 2;
        }
        a.tallies[G + 1] += 1;
        int m = 1;
        if (QLMISS(casevec.data(), nv, vl, include, ws)) {
            m = 2;
            excluded = true;
        }
        T[r][m] += 1;
        // Cases that failed an earlier test do not get here, so selected_out is a part of T[1][1]
        // and overlaps no other cell.
        if (!excluded && DSC.DASELVAR != 0 && casevec[DSC.DASELVAR - 1] != DSC.DASELVAL) {
            excluded = true;
            selected_out += 1;
        }
        if (!excluded) {
            a.counts[k - 1] += 1;
            for (std::int32_t i = 1; i <= nv; ++i) {
                x[i] = casevec[vl[i - 1] - 1];
                // The weight goes into one factor only: x[j] * y[i] is then w times the product,
                // and y[i] alone is the term of the weighted sum.
                y[i] = weighted ? x[i] * w : x[i];
            }
            if (g.pathA) {
                const quav::View<double> b = g.block(k);
                for (std::int32_t i = 1; i <= nv; ++i) {
                    const quav::View<double> row = b.sub(std::int64_t{i} * (i - 1) / 2 + 1, i);
                    const double yi = y[i];
                    for (std::int32_t j = 1; j <= i; ++j) row(j) += x[j] * yi;
                    b[ntri + i - 1] += yi;
                }
                b[len - 1] += w;
            } else {
                g.weights[k - 1] += w;
                const quav::View<double> s = g.sums.sub(std::int64_t{k - 1} * nv + 1, nv);
                const quav::View<double> q = g.sumsq.sub(std::int64_t{k - 1} * nv + 1, nv);
                for (std::int32_t i = 1; i <= nv; ++i) {
                    const double yi = y[i];
                    s[i - 1] += yi;
                    q[i - 1] += yi * x[i];
                    const quav::View<double> row = g.total.sub(std::int64_t{i} * (i - 1) / 2 + 1, i);
                    // The pooled triangle gets just its off-diagonal products here; its diagonal
                    // is built after the loop from the squares in sumsq.
                    for (std::int32_t j = 1; j < i; ++j) row(j) += x[j] * yi;
                }
            }
        }
        OBSERV(ws);
    }
    // Clean-ups of the sums of squares.
    if (g.pathA) {
        for (std::int32_t k = 1; k <= G; ++k) {
            const quav::View<double> b = g.block(k);
            const double W = b[len - 1];
            if (!(W > 0.0)) continue;
            for (std::int32_t i = 1; i <= nv; ++i) clean_square(b[std::int64_t{i} * (i + 1) / 2 - 1], b[ntri + i - 1], W);
        }
    } else {
        double wsum = 0.0;
        for (std::int32_t k = 1; k <= G; ++k) {
            const double W = g.weights[k - 1];
            wsum += W;
            for (std::int32_t i = 1; i <= nv; ++i)
                clean_square(g.sumsq[std::int64_t{k - 1} * nv + i - 1], g.sums[std::int64_t{k - 1} * nv + i - 1], W);
        }
        // The pooled diagonal and sums are added up from the group figures after those were
        // cleaned, so the corrected squares carry over into the total, which then gets its own
        // check against wsum.
        for (std::int32_t i = 1; i <= nv; ++i) {
            double q = 0.0, s = 0.0;
            for (std::int32_t k = 1; k <= G; ++k) {
                q += g.sumsq[std::int64_t{k - 1} * nv + i - 1];
                s += g.sums[std::int64_t{k - 1} * nv + i - 1];
            }
            g.total[std::int64_t{i} * (i + 1) / 2 - 1] = q;
            g.total[ntri + i - 1] = s;
        }
        g.total[len - 1] = wsum;
        for (std::int32_t i = 1; i <= nv; ++i)
            clean_square(g.total[std::int64_t{i} * (i + 1) / 2 - 1], g.total[ntri + i - 1], wsum);
    }

    // The case-processing summary.
    DSCGRHDG(ws);
    DSPLCK(1, 4);
    const std::int32_t total = T[1][1] + T[2][1] + T[1][2] + T[2][2];
    char line[L];
    LNBEGIN(line, L);
    LNINT(line, L, total, 14);
    LNTEXT(line, L, " (Unweighted) cases were processed.");
    LNSHOW(1, 3, line, L);
    // With T[1][1] = 90, 10 cases in the other cells and 15 of the 90 not selected, total is 100,
    // excluded is 100 - 90 + 15 = 25, and 75 cases are left.
    const std::int32_t excluded = total - T[1][1] + selected_out;
    count_line(excluded, 14, " of these were excluded from the analysis.");
    if (excluded != 0) {
        DSPLCK(1, 1);
        count_line(T[2][1], 17, " had missing or out-of-range group codes.");
        if (T[1][2] != 0) {
            DSPLCK(1, 1);
            count_line(T[1][2], 17, " had at least one missing ", "discriminating variable.");
        }
        if (T[2][2] != 0) {
            DSPLCK(1, 1);
            count_line(T[2][2], 17, " had both.");
        }
        if (DSC.DASELVAR != 0) {
            DSPLCK(1, 1);
            count_line(selected_out, 17, " were excluded by the select= variable.");
        }
    }
    DSPLCK(1, 1);
    count_line(total - excluded, 14, " (Unweighted) cases will be used in the ", "analysis.");

    DSC.DANCASES = 0;
    DSC.DASUMWT = 0.0;
    DSC.DANEGRP = 0;
    for (std::int32_t k = 1; k <= G; ++k) {
        DSC.DANCASES += a.counts[k - 1];
        DSC.DASUMWT += g.weight(k);
        if (a.counts[k - 1] > 0) DSC.DANEGRP += 1;
    }
}

// Numbers the variables in order of first appearance and replaces the variable of each entry by
// its number. Entries that reach the same dictionary variable share one number: with varlist 5, 8,
// 5 and entries naming 3, 2, 1, anavars becomes 3, 2 and the entries become 1, 2, 1. Since entries
// is overwritten, a second call would take analysis numbers for varlist positions. n must cover
// the largest dictionary number, which indexes flags and positions.
void DSCVLIST(quav::View<std::int32_t> flags, quav::View<std::int32_t> positions, quav::View<std::int32_t> entries,
              quav::View<std::int32_t> anavars, quav::View<const std::int32_t> varlist, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) flags[i] = 0;
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < DSC.DANENTRY; ++i) {
        const std::int32_t v = entries[2 * i];
        const std::int32_t d = varlist[v - 1];
        if (!flags[d - 1]) {
            k += 1;
            anavars[k - 1] = v;
            flags[d - 1] = 1;
            positions[d - 1] = k;
            entries[2 * i] = k;
        } else {
            entries[2 * i] = positions[d - 1];
        }
    }
}

// The scratch arrays come from the cells the caller names. If either turns out shorter than the
// dictionary, entries and anavars stay as they were, DACLASS is set to 0 and shortage to 1.
void DSCVFLAG(std::int64_t first_cell, std::int64_t ncells, quav::View<std::int32_t> entries,
              quav::View<std::int32_t> anavars, quav::View<const std::int32_t> varlist, std::int32_t& shortage,
              Workspace& ws) {
    Workspace area(ws, first_cell, std::max<std::int64_t>(ncells, 0));
    INMEM(ncells, area);
    const std::int32_t n = CMNDIC.DICNVARS;
    std::int32_t fi = 0, pi = 0, g1 = 0, g2 = 0;
    GETMEM(fi, 4, n, 4, g1, area);
    GETMEM(pi, 4, n, 4, g2, area);
    if (g1 < n || g2 < n) {
        ERROR(10445, 2, 3);
        DSC.DACLASS = 0;
        shortage = 1;
    } else {
        DSCVLIST(area.view_i4(fi, n), area.view_i4(pi, n), entries, anavars, varlist, n);
        shortage = 0;
    }
    FREMEM(pi, 4, 4, g2, area);
    FREMEM(fi, 4, 4, g1, area);
}
