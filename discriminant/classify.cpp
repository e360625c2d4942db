// The classification pass: for each analysis one pass over the active cases;
// in each split group where the analysis found functions its results are
// read back from the work file, every case is classified (group
// probabilities, the casewise listing, the values of the saved variables)
// and the results table and the processing summary are printed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "discriminant/scoreplot.h"
#include "discriminant/xychart.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// The classification work area of one analysis in one split group, carved
// out of the rest of the workspace: the 64-bit arrays from the bottom up, the
// others from the top down.  Arrays that the options do not ask for stay
// empty.  Every array whose size grows with the group range lives here, so
// that a range the workspace cannot hold is refused rather than taken from
// elsewhere.
struct WorkArea {
    quav::View<double> table;          // T(actual, predicted, slice): G1 x G per slice
    quav::View<double> inverses;       // G packed inverses of K elements
    quav::View<double> logdets;        // G
    quav::View<double> hist;           // W bins x G1
    quav::View<double> centroids;      // k x G
    quav::View<double> coef;           // a x k
    quav::View<double> constants;      // k
    quav::View<double> scores;         // k
    quav::View<double> gscores;        // G group scores, then probabilities
    quav::View<double> x;              // the e entered values of a case
    quav::View<char> combined;         // the all-groups grid
    quav::View<char> separate;         // G1 grids
    std::int64_t grid_chars = 0;       // characters of one grid
    quav::View<float> means;           // e
    quav::View<std::int32_t> dfs;      // G
    quav::View<std::int32_t> cencols;  // G centroid columns of the histograms
};

// Lays the work area out in the block of ncells cells at first_cell; false when
// the bottom-up part ends beyond the start of the top-down part (an exact
// meeting fits).  The option record of the analysis is loaded.
bool lay_out(WorkArea& w, Workspace& ws, std::int32_t first_cell, std::int64_t ncells, std::int32_t G,
             const std::int32_t* totals) {
    const std::int64_t G1 = std::int64_t{G} + 1, k = DSC.DANFUNC, a = DSC.DANANVAR, e = DSC.DANENTER;
    const std::int64_t tri = k * (k + 1) / 2;
    const bool separate = opt(kSeparate);
    const bool com = stat(kPlotCombined), sep = stat(kPlotSeparate);
    const std::int64_t W = DSC.DAMAPW, H = DSC.DAMAPH, row = (W + 3) / 4;
    // One chart for all groups together and one for each group with a case in the split group, the
    // ungrouped cases counting as group G1.
    std::int64_t charts = com ? 1 : 0;
    if (sep)
        for (std::int64_t p = 1; p <= G1; ++p) charts += totals[p - 1] >= 1 ? 1 : 0;
    // Offsets in cells: bottom-up from 0, top-down from ncells; each array's
    // offset with its length in cells.
    struct Place {
        std::int64_t at = -1, cells = 0;
    };
    // lo and hi close in on each other as arrays are placed. Nothing is checked on the way, so the
    // two may cross before the test at the end.
    std::int64_t lo = 0, hi = ncells;
    auto up8 = [&](bool present, std::int64_t n) {
        if (!present) return Place{};
        const Place p{lo, 2 * n};
        lo += 2 * n;
        return p;
    };
    auto down = [&](bool present, std::int64_t n) {
        if (!present) return Place{};
        hi -= n;
        return Place{hi, n};
    };
    // A SELECT variable doubles the table: slice 1 for selected cases, slice 2 for the rest. For G
    // = 3 that is 4 x 3 x 2 = 24 elements.
    const Place o_table = up8(stat(kTable), G1 * G * (DSC.DASELVAR != 0 ? 2 : 1));
    const Place o_inv = up8(separate, G * tri);
    const Place o_logdet = up8(separate, G);
    const Place o_hist = up8(k == 1 && (com || sep), W * G1);
    const Place o_cen = up8(true, k * G);
    const Place o_coef = up8(true, a * k);
    const Place o_const = up8(true, k);
    const Place o_scores = up8(true, k);
    up8(separate, k);  // score differences
    // This condition has to match need_prob in DSCCLSET, which decides whether DSCCASEW writes
    // here.
    const Place o_gscores = up8(stat(kPlotCases) || DSC.DASVPROB, G);
    up8(true, 4 * charts);  // chart extents
    const Place o_x = down(true, 2 * e);
    const Place o_com = down(k >= 1 && com, H * row);
    const Place o_sep = down(k >= 1 && sep, G1 * H * row);
    const Place o_means = down(opt(kMeanSub), e);
    const Place o_dfs = down(separate, G);
    down(k == 1, W);  // histogram territory
    const Place o_cencols = down(k == 1, G);
    // The views in w are set only after this test, so a refusal leaves them as they were. A
    // first_cell of 0 is refused as well.
    if (lo > hi || first_cell == 0) return false;
    // An array left out is an empty view.
    auto r8 = [&](Place o) { return o.at < 0 ? quav::View<double>() : ws.view_r8c(first_cell + o.at, o.cells / 2); };
    auto chars = [&](Place o) { return o.at < 0 ? quav::View<char>() : ws.view_text(first_cell + o.at, 4 * o.cells); };
    auto cells = [&](Place o) {
        return o.at < 0 ? quav::View<std::int32_t>() : ws.view_i4(first_cell + o.at, o.cells);
    };
    w.table = r8(o_table);
    w.inverses = r8(o_inv);
    w.logdets = r8(o_logdet);
    w.hist = r8(o_hist);
    w.centroids = r8(o_cen);
    w.coef = r8(o_coef);
    w.constants = r8(o_const);
    w.scores = r8(o_scores);
    w.gscores = r8(o_gscores);
    w.x = r8(o_x);
    w.combined = chars(o_com);
    w.separate = chars(o_sep);
    w.grid_chars = 4 * H * row;
    w.means = o_means.at < 0 ? quav::View<float>() : ws.view_r4(first_cell + o_means.at, o_means.cells);
    w.dfs = cells(o_dfs);
    w.cencols = cells(o_cencols);
    return true;
}

// What one analysis keeps for one split group, and the pass's counters.
struct Pass {
    // The workspace and the arrays are held by reference and must outlive the pass.
    Pass(Workspace& w, const DscClassArrays& a) : ws(w), arr(a) {}
    Workspace& ws;
    const DscClassArrays& arr;
    WorkArea area;
    std::int32_t analysis = 0;
    // K is the packed size k(k + 1)/2 of one inverse. a is the column length of coef, of which the
    // first e elements are used.
    std::int32_t G = 0, G1 = 0, a = 0, k = 0, e = 0, K = 0;
    // Dictionary numbers of the e variables, in the order of the coefficients within a column of
    // coef and of the values in x.
    std::vector<std::int32_t> entered;
    std::vector<std::int32_t> voters;  // the groups that take part in classification, in group order
    // Natural logs of the priors, so 0 or below; 1.0 marks a group that must not vote.
    quav::View<float> logpriors;       // G
    // Above 0, the group had cases in the analysis; 0 means that it has not been met at all; -1 is
    // set by DSCCASEW when a group without analysis cases turns up in this pass. Tests for > 0 ask
    // whether the group has a centroid and may be predicted, tests for != 0 whether it is printed.
    quav::View<std::int32_t> counts;   // G case counts of the split group's record
    quav::View<const std::int32_t> symbols;  // symbol numbers of the groups
    DscScorePlots plots;
    DscScoreCharts charts;
    quav::View<const std::int32_t> totals;  // G + 2 group totals of the split group
    // ungrouped turns true with the first case of group G1 that is not passed over; the legend and
    // the plots show their ungrouped part by it.
    bool sepcv = false, need_class = false, need_prob = false, any_save = false, ungrouped = false;
    // A case counts in nproc and in at most one of nskgr, nsksl and nmiss, so nproc less the three
    // gives the number reported as used.
    std::int32_t ngcas = 0, nproc = 0, nskgr = 0, nmiss = 0, nsksl = 0;
    std::int32_t per_line = 1, lines_per_case = 1;
    bool header_due = true;

    // The actual group runs fastest, then the predicted group, then the slice. With G = 3 and G1 =
    // 4, T(2, 3, 1) is element (0 * 3 + 2) * 4 + 1 = 9, counted from 0.
    double& T(std::int32_t actual, std::int32_t predicted, std::int32_t slice) {
        return area.table[((std::int64_t{slice} - 1) * G + (predicted - 1)) * G1 + (actual - 1)];
    }
    double cen(std::int32_t f, std::int32_t g) const { return area.centroids[std::int64_t{g - 1} * k + f - 1]; }
    // Just the lower half is stored, so c must not exceed r. With K = 6, inv(2, 3, 1) is element 6
    // + 3 + 0 = 9, counted from 0.
    double inv(std::int32_t g, std::int32_t r, std::int32_t c) const {
        return area.inverses[std::int64_t{g - 1} * K + r * (r - 1) / 2 + c - 1];
    }
    // A group with cases in the analysis and a usable prior.
    bool votes(std::int32_t g) const { return counts[g - 1] > 0 && logpriors[g - 1] <= 0.0f; }
};

bool selected(double v) { return DSC.DASELVAR != 0 && v == DSC.DASELVAL; }

// Goes on reading where the option record ended, so nothing may move the file position in between.
// The order, element sizes and conditions of these reads are the layout of the stored results, and
// the conditions must also agree with lay_out, which sized the views.
void read_results(Pass& ps) {
    DSC.DANFPACK = DSC.DANFUNC * (DSC.DANFUNC + 1) / 2;
    ps.a = DSC.DANANVAR;
    ps.k = DSC.DANFUNC;
    ps.e = DSC.DANENTER;
    ps.K = DSC.DANFPACK;
    const WorkArea& w = ps.area;
    ps.entered.assign(static_cast<std::size_t>(ps.e), 0);
    if (ps.e > 0) DSCFVRD(ps.ws, ps.entered.data(), ps.e, 4);
    DSCFVRD(ps.ws, w.coef.data(), ps.a * ps.k, 8);
    DSCFVRD(ps.ws, w.constants.data(), ps.k, 8);
    DSCFVRD(ps.ws, w.centroids.data(), ps.k * ps.G, 8);
    if (opt(kMeanSub) && ps.e > 0) DSCFVRD(ps.ws, w.means.data(), ps.e, 4);
    if (opt(kSeparate)) {
        DSCFVRD(ps.ws, w.logdets.data(), ps.G, 8);
        DSCFVRD(ps.ws, w.dfs.data(), ps.G, 4);
        DSCFVRD(ps.ws, w.inverses.data(), ps.G * ps.K, 8);
    }
}

// The set-up of one analysis in one split group.
void DSCCLSET(Pass& ps) {
    read_results(ps);
    const std::int32_t G = ps.G;
    const WorkArea& w = ps.area;
    ps.ngcas = 0;
    // counts come straight from the work file here, before DSCCASEW can set a -1, so ngcas is the
    // number of groups with cases in the analysis.
    for (std::int32_t g = 0; g < G; ++g) ps.ngcas += ps.counts[static_cast<std::size_t>(g)] > 0 ? 1 : 0;
    ps.nproc = ps.nskgr = ps.nmiss = ps.nsksl = 0;
    ps.need_class = stat(kTable) || stat(kPlotCases) || DSC.DASVPROB || DSC.DASVCLAS;
    ps.need_prob = stat(kPlotCases) || DSC.DASVPROB;
    ps.any_save = DSC.DASVSCOR || DSC.DASVPROB || DSC.DASVCLAS;
    ps.ungrouped = false;
    {
        // M is the largest absolute centroid coordinate on the first two functions. Groups without
        // cases are left out, so their centroid entries cannot affect the plots.
        double M = 0.0;
        for (std::int32_t g = 1; g <= G; ++g)
            if (ps.counts[static_cast<std::size_t>(g - 1)] > 0)
                for (std::int32_t f = 1; f <= std::min(ps.k, 2); ++f) M = std::max(M, std::fabs(ps.cen(f, g)));
        ps.plots.combined = w.combined;
        ps.plots.separate = w.separate;
        ps.plots.stride = w.grid_chars;
        ps.plots.hist = w.hist;
        ps.plots.setup(stat(kPlotCombined), stat(kPlotSeparate), ps.k, G, M, ps.totals);
    }
    // The part of a casewise line before the scores takes 69 columns and each score 10. A width of
    // 132 gives 6 scores a line, so 8 functions need (8 + 5) / 6 = 2 lines; a narrow listing still
    // gets one score a line.
    ps.per_line = std::max(1, std::min(ps.k, (DSC.DAWIDTH - 69) / 10));
    ps.lines_per_case = (ps.k + ps.per_line - 1) / ps.per_line;
    if (!w.table.empty()) std::ranges::fill(w.table.span(), 0.0);
    if (DSC.DAPRIORS == dsc::kPriorsEqual) {
        // The groups with cases share the prior equally: 4 of them get ln 0.25 = -1.386 each. The
        // floor of 1 avoids a division by zero when there are none.
        const float lp = std::log(1.0f / static_cast<float>(std::max(ps.ngcas, 1)));
        for (std::int32_t g = 0; g < G; ++g) ps.logpriors[g] = ps.counts[g] > 0 ? lp : 1.0f;
    } else {
        // Moves the read position away from the results, so it has to come after read_results.
        DSCFVPT(ps.ws, DSC.DAPRIPOS);
        DSCFVRD(ps.ws, ps.logpriors.sub(1, G).data(), G, 4);
    }
    // Stored priors may hold a usable value for a group that is empty in this split group; it is
    // barred here.
    for (std::int32_t g = 0; g < G; ++g)
        if (ps.counts[g] <= 0) ps.logpriors[g] = 1.0f;
    std::int32_t usable = 0;
    if (opt(kSeparate))
        for (std::int32_t g = 0; g < G; ++g) usable += (ps.counts[g] > 0 && w.dfs[g] > 0) ? 1 : 0;
    // Separate matrices need at least two groups with dfs above 0. Otherwise sepcv is false,
    // distances are plain squared ones and no group is barred for its dfs.
    ps.sepcv = opt(kSeparate) && usable > 1;
    if (ps.sepcv)
        for (std::int32_t g = 0; g < G; ++g)
            if (w.dfs[g] <= 0) ps.logpriors[g] = 1.0f;
    // The case loop visits only these groups, whatever the size of the range.
    ps.voters.clear();
    // Comes after every step that can set a log prior to 1, so the list and votes() agree during
    // the case loop.
    for (std::int32_t g = 1; g <= G; ++g)
        if (ps.votes(g)) ps.voters.push_back(g);
    ps.header_due = true;
    // With one split group and one analysis there is nothing to tell apart, so the identifying
    // heading and the variable list are left out.
    if (DSC.DANSPLIT == 1 && DSC.DANANAL == 1) return;
    DSCGRHDG(ps.ws);
    DSPLCK(1, 8);
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Analysis number.. ");
    LNINT(line, L, ps.analysis, 0);
    LNSHOW(1, 4, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "Number of canonical discriminant functions.. ");
    LNINT(line, L, ps.k, 0);
    LNSHOW(1, 2, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "List of the ");
    LNINT(line, L, ps.e, 0);
    LNTEXT(line, L, " variables used..");
    LNSHOW(1, 2, line, L);
    for (std::int32_t i = 0; i < ps.e; ++i) {
        if (i == 0 || DSPLRM(1) < 1) {
            DSPLCK(1, 3);
            DSPLST(1, 2, "Variable  Label");
            DSPLST(1, 1, "--------  ----------------------------------------");
        }
        DICGET(ps.entered[static_cast<std::size_t>(i)], ps.ws);
        char label[40];
        VARLAB(40, label);
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        LNTEXT(line, L, CMADIC.ADICNAME, 8);
        LNTEXT(line, L, "  ");
        LNTEXT(line, L, label, 40);
        LNSHOW(1, 1, line, L);
    }
}

void casewise_header() {
    DSPLCK(1, -1);
    DSPLCK(1, 5);
    // The longest heading line ends in column 84, so 85 shows it whole, while a narrow listing
    // cuts it at 79.
    const std::int32_t len = DSC.DAWIDTH <= 83 ? 79 : 85;
    std::string h1(255, ' '), h2(255, ' ');
    auto put = [](std::string& s, std::size_t col, std::string_view t) { s.replace(col - 1, t.size(), t); };
    put(h1, 1, " Case   Mis        Actual       Highest Probability");
    put(h1, 57, "2nd Highest     Discriminant");
    put(h2, 1, "Number  Val  Sel    Group       Group P(D/G)");
    put(h2, 46, "P(G/D)    Group P(G/D)      Scores...");
    DSPLST(1, 3, h1.data(), len);
    DSPLST(1, 1, h2.data(), len);
    DSPLST(1, 1, h2.data(), 0);
}

// The cases of one split group, from the case in hand to the end of the group.
void DSCCASEW(Pass& ps, quav::View<double> casevec, std::int32_t base) {
    const std::int32_t G = ps.G;
    const quav::View<double> x = ps.area.x;
    const quav::View<double> sc = ps.area.scores;
    const quav::View<double> w = ps.area.gscores;  // group scores, then probabilities (need_prob only)
    const bool include = opt(kInclude);
    const double lo = DSC.DAGRPLO, hi = DSC.DAGRPHI;
    char line[L];
    // The caller has fetched the first case, and each turn ends by fetching the next.
    while (!CMNGLB.GLBEOGRP && !CMNGLB.GLBEOCAS) {
        ps.nproc += 1;
        const double y = casevec[DSC.DAGRPVAR - 1];
        std::int32_t g = 0;
        bool passed_over = false;
        // One grouping rule for both passes: truncate, then test the range;
        // user-missing codes are always out.
        const double t = std::trunc(y);
        // The range test is written in the negative so that a code that is not a number, which
        // fails both comparisons, also lands in G1.
        if (QAMISS(y, DSC.DAGRPVAR, false, ps.ws) || !(t >= lo && t <= hi)) {
            g = ps.G1;
        } else {
            g = static_cast<std::int32_t>(t - lo) + 1;
            // With this option only cases without a valid group code are classified.
            if (opt(kUnclassified)) {
                passed_over = true;
                ps.nskgr += 1;
            }
        }
        if (!passed_over && opt(kUnselected)) {
            // Without a SELECT variable no case counts as selected.
            if (DSC.DASELVAR != 0 && selected(casevec[DSC.DASELVAR - 1])) {
                passed_over = true;
                ps.nsksl += 1;
            }
        }
        // A case passed over is counted and read past, but its saved variables are not set here.
        if (!passed_over) {
            // A group absent from the analysis but met now is marked -1: it gets a table row, a
            // legend line and a plot of its own, yet stays out of the vote. Later cases of the
            // group find -1 and change nothing.
            if (g == ps.G1) ps.ungrouped = true;
            else if (ps.counts[static_cast<std::size_t>(g - 1)] == 0) ps.counts[static_cast<std::size_t>(g - 1)] = -1;
            std::int32_t nmiss = 0;
            if (ps.e > 0) MSCOPY(casevec.data(), x.sub(1, ps.e).data(), ps.e, ps.entered.data(), include, nmiss, ps.ws);
            bool classified = true;
            if (nmiss > 0) {
                // Values that are system-missing in x are replaced by the variable's mean. nmiss
                // keeps its count, so the listing still shows how many values were filled in.
                if (opt(kMeanSub)) {
                    for (std::int32_t v = 0; v < ps.e; ++v)
                        if (x[v] == CMNGLB.GLBSYSMS) x[v] = ps.area.means[v];
                } else {
                    classified = false;
                    ps.nmiss += 1;
                }
            }
            // Both are group numbers. With G = 1 second stays at 2, which the listing catches by
            // testing second > G.
            std::int32_t best = 1, second = 2;
            double bestf = -1.0e30, secondf = -1.0e30, bestd2 = 0.0, sum = 0.0;
            if (classified) {
                for (std::int32_t f = 1; f <= ps.k; ++f) {
                    double score = ps.area.constants[f - 1];
                    for (std::int32_t v = 1; v <= ps.e; ++v)
                        score += ps.area.coef[std::int64_t{f - 1} * ps.a + v - 1] * x[v - 1];
                    sc[f - 1] = score;
                }
                // A score that is not a number leaves the case unclassified.
                for (std::int32_t f = 0; f < ps.k; ++f)
                    if (!std::isfinite(sc[f])) classified = false;
                if (!classified) ps.nmiss += 1;
                else
                {
                    ps.plots.place(g, g == ps.G1 ? '#' : dsc_symbol(ps.symbols[static_cast<std::size_t>(g - 1)]),
                                   sc[0], ps.k > 1 ? sc[1] : 0.0, CMNGLB.GLBCASWT);
                    if (ps.k > 1) ps.charts.point(ps.ws, g, sc[0], sc[1], CMNGLB.GLBCASWT);
                }
            }
            bool found = false;
            if (classified && ps.need_class) {
                // The groups come in ascending order and must beat the leader strictly, so of two
                // groups with equal scores the lower one wins.
                for (const std::int32_t h : ps.voters) {
                    ATNJMP(ps.ws);
                    double D = 0.0;
                    if (ps.sepcv) {
                        // The quadratic form of the differences in the group's inverse. Since only
                        // the lower half is stored, an off-diagonal term counts twice: for k = 2,
                        // D = e1 * i11 * e1 + e2 * (i22 * e2 + 2 * i21 * e1).
                        for (std::int32_t r = 1; r <= ps.k; ++r) {
                            const double er = sc[r - 1] - ps.cen(r, h);
                            double acc = ps.inv(h, r, r) * er;
                            for (std::int32_t c = 1; c < r; ++c) acc += 2.0 * ps.inv(h, r, c) * (sc[c - 1] - ps.cen(c, h));
                            D += er * acc;
                        }
                    } else {
                        for (std::int32_t r = 1; r <= ps.k; ++r) {
                            const double er = sc[r - 1] - ps.cen(r, h);
                            D += er * er;
                        }
                    }
                    // This is the log of prior times density without the terms common to all
                    // groups, so the difference of two scores is the log of the ratio of their
                    // probabilities.
                    double f = ps.logpriors[h - 1] - 0.5 * D;
                    if (ps.sepcv) f += ps.area.logdets[h - 1];
                    // w is an empty view unless probabilities are needed, so it must not be
                    // written otherwise.
                    if (ps.need_prob) w[h - 1] = f;
                    // The search starts at the first qualifying group.
                    if (!found) {
                        found = true;
                        best = h;
                        bestf = f;
                        bestd2 = D;
                    } else if (f > bestf) {
                        // The old leader moves down to second. Scores of -2, -1 and -1.5 for
                        // groups 1, 2 and 3 give best 1, then best 2 with second 1, and at last
                        // second 3.
                        second = best;
                        secondf = bestf;
                        best = h;
                        bestf = f;
                        bestd2 = D;
                    } else if (f > secondf || second == best || second < 1) {
                        if (f > secondf) {
                            second = h;
                            secondf = f;
                        }
                    }
                }
                if (found && ps.need_prob) {
                    // Only the voting groups hold a value; the others have probability 0.
                    sum = 0.0;
                    for (const std::int32_t h : ps.voters) {
                        // Subtracting the best score makes the largest term exp(0) = 1, so the
                        // terms cannot all underflow. Scores of -1 and -2 give 1 and 0.368, a sum
                        // of 1.368 and probabilities 0.731 and 0.269. Differences of -46 or less,
                        // about 1e-20, are taken as 0. w is left undivided, so its readers divide
                        // by sum.
                        const double tt = w[h - 1] - bestf;
                        w[h - 1] = tt > -46.0 ? std::exp(tt) : 0.0;
                        sum += w[h - 1];
                    }
                    if (!(sum > 0.0)) sum = 1.0;
                }
                // With no voting group the case gets no table entry, no listing line and no saved
                // values, its scores included.
                if (!found) classified = false;
            }
            if (classified && found && stat(kTable)) {
                const std::int32_t slice = (DSC.DASELVAR != 0 && !selected(casevec[DSC.DASELVAR - 1])) ? 2 : 1;
                // The entry grows by the case weight, so the table holds weighted counts;
                // ungrouped cases go into row G1.
                ps.T(g, best, slice) += CMNGLB.GLBCASWT;
            }
            if (classified && found && stat(kPlotCases)) {
                if (ps.header_due || DSPLRM(1) < ps.lines_per_case) {
                    casewise_header();
                    ps.header_due = false;
                }
                DSPLCK(1, ps.lines_per_case);
                LNBEGIN(line, L);
                LNINT(line, L, CMNGLB.GLBCASNO, 6);
                LNTEXT(line, L, " ");
                char buf[32];
                if (nmiss > 0) {
                    ENCDCC(nmiss, buf, 1, 4, 0, 0.001);
                    LNTEXT(line, L, buf, 4);
                } else {
                    LNTEXT(line, L, "    ");
                }
                LNTEXT(line, L, "  ");
                if (DSC.DASELVAR == 0) LNTEXT(line, L, "   ");
                else LNTEXT(line, L, selected(casevec[DSC.DASELVAR - 1]) ? "YES" : "NO ");
                LNTEXT(line, L, " ");
                if (g == ps.G1) {
                    LNTEXT(line, L, "  UNGRPD");
                } else {
                    ENCDCC(DSC.DAGRPLO + g - 1, buf, 1, 8, 0, 1.0e-7);
                    LNTEXT(line, L, buf, 8);
                }
                LNTEXT(line, L, " ");
                // Stars mark a grouped case whose predicted group differs from its own; an
                // ungrouped case has no group to miss.
                LNTEXT(line, L, (g != ps.G1 && best != g) ? "**" : "  ");
                const double pbest = ps.need_prob ? w[best - 1] / sum : 1.0;
                // The chi-square probability of the distance uses k degrees of freedom, or the
                // predicted group's own number when separate matrices are in use.
                const std::int32_t df = ps.sepcv ? ps.area.dfs[best - 1] : ps.k;
                LNINT(line, L, DSC.DAGRPLO + best - 1, 9);
                LNREAL(line, L, SIGCHI(bestd2, df), 7, 4, 0.0);
                LNREAL(line, L, pbest, 7, 4, 0.0);
                // There is no runner-up to show when the best probability is exactly 1, when
                // second still equals best or lies beyond G, or when that group had no cases in
                // the analysis. The second columns then repeat the best group with 1.0.
                const bool alone = pbest == 1.0 || second == best || second > G ||
                                   ps.counts[static_cast<std::size_t>(second - 1)] <= 0;
                LNINT(line, L, DSC.DAGRPLO + (alone ? best : second) - 1, 9);
                LNREAL(line, L, alone ? 1.0 : ps.votes(second) ? w[second - 1] / sum : 0.0, 7, 4, 0.0);
                LNTEXT(line, L, "  ");
                for (std::int32_t f = 1; f <= ps.k; ++f) {
                    // Further scores go on lines indented by 69, the width of all that stands
                    // before the first score, so they line up below it. With 6 a line the break
                    // comes before the seventh.
                    if (f > 1 && (f - 1) % ps.per_line == 0) {
                        LNSHOW(1, 1, line, L);
                        LNBEGIN(line, L);
                        LNREPEAT(line, L, 69, " ");
                    }
                    LNREAL(line, L, sc[f - 1], 10, 4, 0.0);
                }
                LNSHOW(1, 1, line, L);
            }
            if (ps.any_save && classified) {
                // The saved values follow position base in a fixed order: predicted group, DAMAXFN
                // score slots, G probabilities. With base 10, DAMAXFN 3 and G 4 they are variables
                // 11, 12 to 14 and 15 to 18. A part that is not asked for takes no place.
                std::int32_t pos = base + 1;
                if (DSC.DASVCLAS) {
                    if (found) casevec[pos - 1] = DSC.DAGRPLO + best - 1;
                    pos += 1;
                }
                if (DSC.DASVSCOR) {
                    for (std::int32_t f = 1; f <= std::min(ps.k, DSC.DAMAXFN); ++f)
                        casevec[pos + f - 2] = sc[f - 1];
                    // Steps over all DAMAXFN slots even when this split group has fewer functions,
                    // so the probabilities keep their positions.
                    pos += DSC.DAMAXFN;
                }
                // w is not filled for groups that do not vote, so they get 0 without a look at it.
                if (DSC.DASVPROB && found)
                    for (std::int32_t h = 1; h <= G; ++h) casevec[pos + h - 2] = ps.votes(h) ? w[h - 1] / sum : 0.0;
            }
        }
        OBSERV(ps.ws);
    }
}

void DSCCLTAB(Pass& ps, std::int32_t slice) {
    const std::int32_t G = ps.G, G1 = ps.G1;
    std::vector<double> rt(static_cast<std::size_t>(G1), 0.0);
    double total = 0.0, correct = 0.0;
    // Row totals come first because the percentages divide by them. They include the ungrouped
    // row, but the share of correct cases is taken over rows 1 to G.
    for (std::int32_t g = 1; g <= G1; ++g)
        for (std::int32_t p = 1; p <= G; ++p) rt[static_cast<std::size_t>(g - 1)] += ps.T(g, p, slice);
    for (std::int32_t g = 1; g <= G; ++g) {
        total += rt[static_cast<std::size_t>(g - 1)];
        correct += ps.T(g, g, slice);
    }
    // One list gives both rows and columns, so a group marked -1 has its own row and a column of
    // zeros.
    std::vector<std::int32_t> cols;
    for (std::int32_t g = 1; g <= G; ++g)
        if (ps.counts[static_cast<std::size_t>(g - 1)] != 0) cols.push_back(g);
    // The row labels take 28 characters and each column 11: a width of 132 puts 9 groups side by
    // side, a width of 80 puts 4.
    const std::size_t q = static_cast<std::size_t>(std::max((DSC.DAWIDTH - 28) / 11, 1));
    char line[L];
    for (std::size_t b0 = 0; b0 < cols.size(); b0 += q) {
        const std::size_t b1 = std::min(cols.size(), b0 + q);
        bool first = true;
        auto header = [&]() {
            DSPLCK(1, 5);
            DSPLST(1, 2, "                      No. of    Predicted Group Membership");
            LNBEGIN(line, L);
            LNTEXT(line, L, "   Actual Group        Cases");
            for (std::size_t c = b0; c < b1; ++c) LNINT(line, L, DSC.DAGRPLO + cols[c] - 1, 11);
            LNSHOW(1, 1, line, L);
            LNBEGIN(line, L);
            LNREPEAT(line, L, 20, "-");
            LNTEXT(line, L, "  ------");
            for (std::size_t c = b0; c < b1; ++c) LNTEXT(line, L, "   --------");
            LNSHOW(1, 1, line, L);
        };
        auto row = [&](std::int32_t g) {
            if (first || DSPLRM(1) < 3) {
                header();
                first = false;
            }
            const double r = rt[static_cast<std::size_t>(g - 1)];
            DSPLCK(1, 3);
            LNBEGIN(line, L);
            if (g == G1) {
                LNTEXT(line, L, "Ungrouped cases ");
                LNINT(line, L, printed_whole(r), 12);
            } else {
                LNTEXT(line, L, "Group");
                LNINT(line, L, DSC.DAGRPLO + g - 1, 8);
                LNINT(line, L, printed_whole(r), 15);
            }
            for (std::size_t c = b0; c < b1; ++c) LNINT(line, L, printed_whole(ps.T(g, cols[c], slice)), 11);
            LNSHOW(1, 2, line, L);
            LNBEGIN(line, L);
            if (g == G1) LNREPEAT(line, L, 29, " ");
            else {
                LNTEXT(line, L, ps.arr.labels.sub(24 * (g - 1) + 1, 20).data(), 20);
                LNREPEAT(line, L, 9, " ");
            }
            for (std::size_t c = b0; c < b1; ++c) {
                // The divisor is the total of the whole row, so when the groups are spread over
                // several blocks the percentages add up to 100 only across them. An empty row
                // divides by 1 and shows 0.
                LNREAL(line, L, 100.0 * ps.T(g, cols[c], slice) / (r == 0.0 ? 1.0 : r), 10, 1, 0.0);
                LNTEXT(line, L, "%");
            }
            LNSHOW(1, 1, line, L);
        };
        for (std::int32_t g : cols) row(g);
        if (rt[static_cast<std::size_t>(G1 - 1)] > 0.0) row(G1);
    }
    DSPLCK(1, 3);
    LNBEGIN(line, L);
    LNTEXT(line, L, "Percent of \"grouped\" cases correctly classified:");
    LNREAL(line, L, total == 0.0 ? 0.0 : 100.0 * correct / total, 7, 2, 0.0);
    LNTEXT(line, L, "%");
    LNSHOW(1, 2, line, L);
}

// The legend and the printer plots of one split group.
void score_plots(Pass& ps) {
    DscScorePlots& p = ps.plots;
    const std::int32_t G = ps.G, W = DSC.DAMAPW, m = DSC.DAMAPCOL;
    auto sym = [&](std::int32_t g) { return g > G ? '#' : dsc_symbol(ps.symbols[g - 1]); };
    if (p.histo) {
        p.territory.assign(static_cast<std::size_t>(W), ' ');
        for (std::int32_t b = 1; b <= W; ++b) {
            // Turns bin b back into a score, the inverse of the formula that gives the centroid
            // columns further down. With no voting group the territory line stays blank.
            const double x = b / p.xcu + p.x0;
            double best = -1.0e35;
            for (const std::int32_t g : ps.voters) {
                // The same rule as in DSCCASEW, reduced to one function, so that the territory
                // line agrees with the predictions. A change to one needs the same change in the
                // other.
                double d = (x - ps.cen(1, g)) * (x - ps.cen(1, g));
                if (ps.sepcv) d *= ps.inv(g, 1, 1);
                double f = ps.logpriors[g - 1] - 0.5 * d;
                if (ps.sepcv) f += ps.area.logdets[g - 1];
                if (f > best) {
                    best = f;
                    p.territory[static_cast<std::size_t>(b - 1)] = sym(g);
                }
            }
        }
    }
    char line[L];
    const std::int32_t n = ps.ngcas + 8;
    if (DSPLRM(1) < n && (DSPLRM(1) < 25 || CMNGLB.GLBPGLEN <= n)) DSPLCK(1, -1);
    bool first = true;
    for (std::int32_t g = 1; g <= G; ++g) {
        if (ps.counts[static_cast<std::size_t>(g - 1)] == 0) continue;
        if (first || DSPLRM(1) < 1) {
            DSPLCK(1, 7);
            DSPLST(1, 3, "Symbols used in plots");
            DSPLST(1, 2, "Symbol  Group  Label");
            DSPLST(1, 1, "------  -----  --------------------");
            DSPLST(1, 1, " ", 1);
            first = false;
        }
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        LNTEXT(line, L, "  ");
        const char symbol = sym(g);
        LNTEXT(line, L, &symbol, 1);
        LNINT(line, L, DSC.DAGRPLO + g - 1, 10);
        LNTEXT(line, L, "  ");
        LNTEXT(line, L, ps.arr.labels.sub(24 * (g - 1) + 1, 20).data(), 20);
        LNSHOW(1, 1, line, L);
    }
    if (ps.ungrouped) DSPLST(1, 1, "  #            All ungrouped cases");
    if (p.scatter) DSPLST(1, 1, "  *            Group centroids");
    if (p.scatter) {
        // Centroids are drawn after the cases, so a star replaces the symbol that stood in its
        // cell. Groups marked -1 took no part in the analysis and get no star.
        for (std::int32_t g = 1; g <= G; ++g) {
            if (ps.counts[static_cast<std::size_t>(g - 1)] <= 0) continue;
            const std::size_t at = static_cast<std::size_t>((p.row(ps.cen(2, g)) - 1) * W + p.column(ps.cen(1, g)) - 1);
            if (p.com) p.combined[at] = '*';
            if (p.sep) p.grid(g)[at] = '*';
        }
        if (p.com) {
            DSPLCK(1, -1);
            std::string t(255, ' ');
            const std::int32_t tc = (W - 53) / 2 + m;
            t.replace(static_cast<std::size_t>(tc - 1), 53, "All-groups Scatterplot - * Indicates a group centroid");
            DSPLCK(1, 1);
            DSPLST(1, 1, t.data(), tc + 52);
            dsc_scatter(p, p.combined);
        }
        if (p.sep) {
            for (std::int32_t g = 1; g <= ps.G1; ++g) {
                // A group with no case in either pass has nothing to show; the last grid belongs
                // to the ungrouped cases and is printed only if there were some.
                if (g <= G ? ps.counts[static_cast<std::size_t>(g - 1)] == 0 : !ps.ungrouped) continue;
                ATNJMP(ps.ws);
                DSPLCK(1, -1);
                LNBEGIN(line, L);
                if (g <= G) {
                    const std::int32_t tc = (W - 66) / 2 + m;
                    LNREPEAT(line, L, tc - 1, " ");
                    LNTEXT(line, L, "Group");
                    LNINT(line, L, DSC.DAGRPLO + g - 1, 8);
                    LNTEXT(line, L, "  ");
                    LNTEXT(line, L, ps.arr.labels.sub(24 * (g - 1) + 1, 20).data(), 20);
                    LNTEXT(line, L, "  * Indicates a group centroid");
                } else {
                    LNREPEAT(line, L, (W - 15) / 2 + m - 1, " ");
                    LNTEXT(line, L, "Ungrouped cases");
                }
                LNSHOW(1, 1, line, L);
                dsc_scatter(p, p.grid(g));
            }
        }
        DSPLCK(1, -1);
    }
    if (p.histo) {
        // The centroid columns; a centroid off the plot gets none.
        const quav::View<std::int32_t> cols = ps.area.cencols;
        for (std::int32_t g = 1; g <= G; ++g) {
            // c is compared with the limits while still a double, so a far-off centroid cannot
            // overflow the conversion.
            const double c = std::trunc((ps.cen(1, g) - p.x0) * p.xcu + 0.5);
            cols[g - 1] = ps.counts[g - 1] > 0 && c >= 1.0 && c <= W ? static_cast<std::int32_t>(c) : 0;
        }
        if (p.sep) {
            for (std::int32_t g = 1; g <= ps.G1; ++g) {
                if (g <= G ? ps.counts[static_cast<std::size_t>(g - 1)] == 0 : !ps.ungrouped) continue;
                ATNJMP(ps.ws);
                DSPLCK(1, 25);
                LNBEGIN(line, L);
                if (g <= G) {
                    LNREPEAT(line, L, (W - 49) / 2 + m - 1, " ");
                    LNTEXT(line, L, "Histogram for group ");
                    LNINT(line, L, DSC.DAGRPLO + g - 1, 0);
                    LNTEXT(line, L, "  ");
                    LNTEXT(line, L, ps.arr.labels.sub(24 * (g - 1) + 1, 20).data(), 20);
                } else {
                    LNREPEAT(line, L, (W - 29) / 2 + m - 1, " ");
                    LNTEXT(line, L, "Histogram for ungrouped cases");
                }
                LNSHOW(1, 2, line, L);
                dsc_histogram(p, g, g, ps.symbols, cols, g <= G);
            }
        }
        if (p.com) {
            DSPLCK(1, 25);
            LNBEGIN(line, L);
            LNREPEAT(line, L, (W - 28) / 2 + m - 1, " ");
            LNTEXT(line, L, "All-groups Stacked Histogram");
            LNSHOW(1, 2, line, L);
            // Counts become running heights: 2, 0 and 3 for the groups and 1 ungrouped turn into
            // 2, 0, 5 and 6, with zeros left as they are. This overwrites the group histograms in
            // p.H, so the separate ones have to be printed before.
            for (std::int32_t b = 1; b <= W; ++b) {
                double r = p.H(b, 1);
                for (const std::int32_t g : p.present)
                    if (g >= 2 && g <= G && p.H(b, g) > 0) {
                        r += p.H(b, g);
                        p.H(b, g) = r;
                    }
                if (p.H(b, ps.G1) > 0) p.H(b, ps.G1) = r + p.H(b, ps.G1);
            }
            dsc_histogram(p, 1, ps.G1, ps.symbols, cols, true);
        }
    }
}

void DSCCLSUM(Pass& ps) {
    char line[L];
    // False when every case was passed over or left unscored; there is then nothing to plot or
    // tabulate.
    const bool used = ps.nskgr + ps.nmiss + ps.nsksl < ps.nproc;
    // Every chart opened for the split group is closed, with or without cases.
    bool printflag = false;
    ps.charts.close(ps.ws, ps.totals, printflag);
    if (used && (ps.plots.scatter || ps.plots.histo)) score_plots(ps);
    if (used && stat(kTable)) {
        // Three lines for each row and 12 for titles and headings: 4 groups and an ungrouped row
        // need 27.
        std::int32_t nrows = ps.ungrouped ? 1 : 0;
        for (std::int32_t g = 0; g < ps.G; ++g) nrows += ps.counts[static_cast<std::size_t>(g)] != 0 ? 1 : 0;
        const std::int32_t n = 3 * nrows + 12;
        auto page = [&]() {
            if (DSPLRM(1) < n && (DSPLRM(1) < 25 || CMNGLB.GLBPGLEN <= n)) DSPLCK(1, -1);
        };
        if (DSC.DASELVAR == 0) {
            page();
            DSPLCK(1, 4);
            DSPLST(1, 4, "Classification results -");
            DSCCLTAB(ps, 1);
        } else {
            // nsksl is above 0 only when selected cases were passed over, and then slice 1 has no
            // entries.
            if (ps.nsksl == 0) {
                page();
                DSPLCK(1, 4);
                DSPLST(1, 4, "Classification results for cases selected for use in the analysis -");
                DSCCLTAB(ps, 1);
            }
            page();
            DSPLCK(1, 4);
            DSPLST(1, 4, "Classification results for cases not selected for use in the analysis -");
            DSCCLTAB(ps, 2);
        }
    }
    DSPLCK(1, 9);
    DSPLST(1, 2, "Classification processing summary");
    auto count_line = [&](std::int32_t spacing, std::int64_t n, const char* text) {
        LNBEGIN(line, L);
        LNINT(line, L, n, 10);
        LNTEXT(line, L, text);
        LNSHOW(1, spacing, line, L);
    };
    count_line(2, ps.nproc, " (Unweighted) cases were processed.");
    if (!opt(kUnclassified)) count_line(1, ps.nskgr, " cases were excluded for missing or out-of-range group codes.");
    // The missing-predictor line whenever its count is not 0.
    if (!DSC.DACLSMIS || ps.nmiss != 0) count_line(1, ps.nmiss, " cases had at least one missing discriminating variable.");
    count_line(1, ps.nproc - ps.nskgr - ps.nmiss - ps.nsksl, " (Unweighted) cases were used for printed output.");
    if (ps.any_save) count_line(1, ps.nproc, " cases were written into the working file.");
}

}  // namespace

// Runs one pass over the cases for each analysis with results. cptr has a row of stride entries
// for each split group: the file positions of the results by analysis, 0 where there are none, and
// in the last entry the position of the group's counts, totals and symbols. The results are read
// back as each split group begins, so the work area and the arrays in arr hold one split group at
// a time.
void DSCCLASS(Workspace& ws, const DscClassArrays& arr, quav::View<const std::int32_t> cptr, std::int32_t stride) {
    const std::int32_t G = DSC.DANGROUP;
    // Saved variables are placed after the existing ones, and each analysis moves base on by the
    // number it saves.
    std::int32_t base = CMNDIC.DICNVARS;
    const std::int32_t nanal = DSC.DANANAL;
    for (std::int32_t an = 1; an <= nanal && !CMNGLB.GLBERRFL; ++an) {
        std::int32_t first = 0;
        // The first split group with results supplies the option record, because the number of
        // saved variables must be known before OBPINI starts the pass.
        for (std::int32_t s = 1; s <= DSC.DANSPLIT && first == 0; ++s) first = cptr[(s - 1) * stride + an - 1];
        if (first == 0) {
            // The analysis's saved variables keep their place all the same.
            DSCFVPT(ws, arr.ptrvec[an - 1]);
            DSCFVRD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4);
            base += DSC.DANSAVED;
            continue;
        }
        DSCFVPT(ws, first);
        DSCFVRD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4);
        // Kept in a local because each split group with results reloads the option record.
        const std::int32_t nsaved = DSC.DANSAVED;
        CMNGLB.GLBNEWVL = nsaved;
        CMNGLB.GLBREPAS = an < nanal ? 1 : 0;
        OBPINI(ws);
        if (CMNGLB.GLBERRFL) break;
        Pass ps(ws, arr);
        ps.analysis = an;
        ps.G = G;
        ps.G1 = G + 1;
        // These views share the caller's storage, so a -1 set by DSCCASEW lands in arr.counts; the
        // read at the next split group replaces it.
        ps.counts = arr.counts;
        ps.totals = arr.totals;
        ps.symbols = arr.symbols;
        ps.logpriors = arr.priors;
        for (std::int32_t s = 1;; ++s) {
            // Fetches the first case of a split group. The loops below stop at the end of the
            // group, so the next call here moves on to the following one.
            OBSERV(ws);
            if (CMNGLB.GLBEOCAS) break;
            // Split groups beyond those the driver analysed are read through.
            const std::int32_t pos = s <= DSC.DANSPLIT ? cptr[(s - 1) * stride + an - 1] : 0;
            if (pos == 0) {
                while (!CMNGLB.GLBEOGRP && !CMNGLB.GLBEOCAS) OBSERV(ws);
                continue;
            }
            // This record is read before the work area is laid out, because lay_out counts the
            // charts from the totals.
            DSCFVPT(ws, cptr[(s - 1) * stride + stride - 1]);
            DSCFVRD(ws, arr.counts.sub(1, G).data(), G, 4);
            DSCFVRD(ws, arr.totals.sub(1, G + 2).data(), G + 2, 4);
            DSCFVRD(ws, arr.symbols.sub(1, G).data(), G, 4);
            DSCFVPT(ws, pos);
            // The read position now stands at the results behind the option record, and DSCCLSET
            // goes on from there; lay_out must not touch the file.
            DSCFVRD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4);
            ps.area = WorkArea{};
            if (!lay_out(ps.area, ws, arr.restcell, arr.restcells, G, arr.totals.data())) {
                // The split group is read through unclassified.
                LINECT(0);
                ERROR(10497, 1, 2);
                while (!CMNGLB.GLBEOGRP && !CMNGLB.GLBEOCAS) OBSERV(ws);
                // The group has been read to its end, so s and the cases stay in step for the next
                // split group.
                continue;
            }
            DSCCLSET(ps);
            // Needs DSCCLSET to have run, which reads the centroids and sets up the plots.
            ps.charts.set(ws, arr.labels, arr.totals, ps.area.centroids, ps.k, G, ps.plots.scatter,
                          stat(kPlotCombined), stat(kPlotSeparate), an);
            DSCCASEW(ps, dsc_case_vector(ws), base);
            DSCCLSUM(ps);
        }
        base += nsaved;
        if (!CMNGLB.GLBERRFL) OBPEND(ws);
    }
}
