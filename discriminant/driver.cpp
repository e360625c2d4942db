// The per-split driver: for each split group the case pass, the group
// statistics, the skip test and every analysis in turn, with all their
// arrays carved out of the rest block (front arrays from the front up, back
// arrays from the top down).
#include <algorithm>
#include <cstring>

#include "discriminant/dsc.h"
#include "discriminant/stepwise.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

using namespace dsc;

// Blocks lie end to end from element 1, and sub counts from 1, so with DAGCPLEN = 10 group 3
// starts at element 21. Only path A fills blocks.
quav::View<double> DscGroupData::block(std::int32_t k) const {
    return blocks.sub(std::int64_t{k - 1} * DSC.DAGCPLEN + 1, DSC.DAGCPLEN);
}
// On path A the block is a packed triangle of order DANVARS + 1 whose last element is the group's
// weight. With 3 variables DAGCPLEN is 10, so group 1's weight is at index 9, the subscripts here
// counting from 0.
double DscGroupData::weight(std::int32_t k) const {
    if (pathA) return blocks[static_cast<std::int64_t>(k - 1) * DSC.DAGCPLEN + DSC.DAGCPLEN - 1];
    return weights[k - 1];
}
// The sums form the last row of the augmented triangle, just behind the nv (nv + 1) / 2 cross
// products. With nv = 3, variable 2 of group 1 is at index 6 + 2 - 1 = 7. Path B keeps a plain row
// of nv sums per group.
double DscGroupData::sum(std::int32_t k, std::int32_t v) const {
    const std::int64_t nv = DSC.DANVARS;
    if (pathA) return blocks[static_cast<std::int64_t>(k - 1) * DSC.DAGCPLEN + nv * (nv + 1) / 2 + v - 1];
    return sums[static_cast<std::int64_t>(k - 1) * nv + v - 1];
}
// Path A reads the diagonal of the packed triangle: variable 3 of group 1 is at index 3 * 4 / 2 -
// 1 = 5. In path B the answer comes from sumsq, whose space the analyses later reuse, so it must
// be asked for before they start.
double DscGroupData::sumsq_of(std::int32_t k, std::int32_t v) const {
    if (pathA) return blocks[static_cast<std::int64_t>(k - 1) * DSC.DAGCPLEN + std::int64_t{v} * (v + 1) / 2 - 1];
    return sumsq[static_cast<std::int64_t>(k - 1) * DSC.DANVARS + v - 1];
}

namespace {

// The skip test of a split subfile; true when its analyses are skipped.
bool skip_subfile(DscArrays& a, std::int32_t subfile) {
    const bool few_groups = DSC.DANEGRP <= 1;
    // More cases than non-empty groups are needed, both by count and by weight. Three groups with
    // 5 cases whose weights add up to 3.0 are still skipped.
    const bool few_cases = DSC.DANCASES <= DSC.DANEGRP || static_cast<double>(DSC.DANEGRP) >= DSC.DASUMWT;
    if (!few_groups && !few_cases) return false;
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "There are ");
    LNINT(line, L, DSC.DANEGRP, 0);
    LNTEXT(line, L, " non-empty groups and ");
    LNREAL(line, L, DSC.DASUMWT, 0, 6, 0.0);
    LNTEXT(line, L, " ( ");
    LNINT(line, L, DSC.DANCASES, 0);
    LNTEXT(line, L, " unweighted) cases.");
    LNSHOW(1, 2, line, L);
    LNBEGIN(line, L);
    if (few_groups) LNTEXT(line, L, "Not enough non-empty groups. ");
    if (few_cases) LNTEXT(line, L, "Not enough weighted or unweighted cases.");
    LNSHOW(1, 1, line, L);
    show_line(1, {"Skipping all analyses", " for this subfile."});
    // The count goes on past DSC_SKIP_LIMIT while the list stops there, so a reader of skiplist
    // must bound its index by the limit and not by skipcount alone.
    a.skipcount(1) += 1;
    if (a.skipcount(1) <= DSC_SKIP_LIMIT) a.skiplist(a.skipcount(1)) = subfile;
    else ERROR(10480, 1, 3);
    LINECT(4);
    return true;
}

// Hands out the rest block from both ends; f..t is what is still free. Positions count 64-bit
// elements from 1. There is no release call: the driver gives space back by setting f or t to an
// earlier boundary, which frees everything carved beyond it. The overflow flag stays set once
// raised, so one test after several requests covers them all, but it must come before a returned
// position is used.
struct Carver {
    DscArrays& a;
    std::int64_t f = 1;  // next free element at the front
    std::int64_t t = 0;  // last free element at the top
    bool overflow = false;
    // A front array of n elements; 0 (and overflow) when it does not fit.
    std::int64_t front(std::int64_t n) {
        const std::int64_t start = f;
        if (f + n - 1 > t) {
            overflow = true;
            return 0;
        }
        f += n;
        return start;
    }
    // Stricter than front: at least one element must stay free below the new array. With f = 1 and
    // t = 10, back(9) gives 2 and back(10) overflows, whereas front(10) fits.
    std::int64_t back(std::int64_t n) {
        if (t - n < f) {
            overflow = true;
            return 0;
        }
        t -= n;
        return t + 1;
    }
    // Elements e..e + n - 1 of the rest block as a view; n 32-bit integers
    // from the first cell of element e.
    quav::View<double> view(Workspace& ws, std::int64_t e, std::int64_t n) const {
        // An element is two 4-byte cells wide, hence the factor 2 from element number to cell
        // index.
        return ws.view_r8c(a.restcell + 2 * (e - 1), n);
    }
    quav::View<std::int32_t> cells(Workspace& ws, std::int64_t e, std::int64_t n) const {
        return ws.view_i4(a.restcell + 2 * (e - 1), n);
    }
};

void abandoned(std::initializer_list<const char*> pieces) {
    show_line(4, pieces);
    LINECT(4);
}

// The analyses of one split subfile; false when the driver must stop.
bool run_analyses(Workspace& ws, DscArrays& a, DscGroupData& g, std::int64_t front, bool& found_functions,
                  std::int32_t blocks_pos) {
    const std::int32_t G = DSC.DANGROUP;
    std::int32_t n = 0;
    for (std::int32_t k = 1; k <= G + 1; ++k) {
        // Groups with a tally are numbered consecutively and the others get 40, so tallies 5, 0, 7
        // give 1, 40, 2. The loop also covers the slot after the last group.
        if (a.tallies[k - 1] > 0) a.symbols[k - 1] = ++n;
        else a.symbols[k - 1] = 40;
    }
    if (DSC.DACLASS) {
        std::int32_t pos = 0, p2 = 0;
        // Only the position of the counts is kept; those of the tallies and symbols land in p2 and
        // are dropped. The three parts must therefore stay in this order.
        DSCFVLD(ws, a.counts.data(), G, 4, pos);
        DSCFVLD(ws, a.tallies.data(), G + 2, 4, p2);
        DSCFVLD(ws, a.symbols.data(), G, 4, p2);
        FBWRIT(CMNGLB.GLBSCRFL, &pos, 1, 4, 0);
    }
    for (std::int32_t an = 1; an <= DSC.DANANAL; ++an) {
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) return false;
        // A fresh carver for each analysis: all space behind the group data is used again, and
        // nothing carved survives into the next turn.
        Carver c{a, front, a.rest.size()};
        DSCFVPT(ws, a.ptrvec[an - 1]);
        // Overwrites the 24 option cells of DSC with this analysis's record. It must precede the
        // next read, which takes its length from the DANENTRY just loaded, two cells per entry.
        DSCFVRD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4);
        if (DSC.DANENTRY > 0) DSCFVRD(ws, a.entries.data(), 2 * DSC.DANENTRY, 4);
        const std::int64_t p = DSC.DANANVAR;
        // The order of these four matters. P1 and P2 are adjacent, as are P3 and P4, so a view of
        // p (p + 1) elements from P1 or P3 spans both of its pair. With p = 3 and P1 = 1 the
        // others are 4, 13 and 16.
        const std::int64_t P1 = c.front(p), P2 = c.front(p * p), P3 = c.front(p), P4 = c.front(p * p);
        if (c.overflow || p < 1) {
            if (p >= 1) {
                ERROR(10806, 1, 3);
                return false;
            }
            if (DSC.DACLASS) {
                // A zero stands in for the results position of an analysis without variables, so
                // that the scratch file still gets one number per analysis.
                const std::int32_t zero = 0;
                FBWRIT(CMNGLB.GLBSCRFL, &zero, 1, 4, 0);
            }
            continue;
        }
        std::int32_t shortage = 0;
        // Lends the whole free range f..t as scratch, converted to cells, without carving it; the
        // next front request may reuse it.
        DSCVFLAG(a.restcell + 2 * (c.f - 1), 2 * (c.t - c.f + 1), a.entries, a.anavars, a.varlist, shortage, ws);
        if (shortage) return false;
        dsc_pool(c.view(ws, P3, p * (p + 1)), c.view(ws, P1, p * (p + 1)), a.anavars, g, static_cast<std::int32_t>(p));
        // Strides from one group to the next: path A steps over a whole block for weights and sums
        // alike, path B has weights side by side and DANVARS sums per group.
        DSC.DAGSTEP = g.pathA ? DSC.DAGCPLEN : 1;
        DSC.DAMSTEP = g.pathA ? DSC.DAGCPLEN : DSC.DANVARS;
        DSCAHEAD(ws, a.priors, a.counts, g, a.labels, an);
        bool functions = false;
        if (DSC.DAMETHOD == dsc::kDirect) {
            // The two square views overlap: P4 is p elements, one column, past P3, so element (i,
            // j) of the second is element (i, j + 1) of the first. Filling a whole square through
            // one view would overwrite most of the other.
            DSCTOLER(ws, a.varlist, a.anavars, c.view(ws, P3, p * p), c.view(ws, P4, p * p),
                     static_cast<std::int32_t>(p));
        } else {
            // A pairwise method keeps the two groups beside each state or step, so it needs three
            // cells; the others need one.
            DSC.DACRITW = (dsc::is_pairwise(DSC.DAMETHOD)) ? 3 : 1;
            DSC.DASTEPW = DSC.DACRITW;
            const std::int64_t steps = std::max(DSC.DAMAXSTP, 0);
            // Q1 and Q3 hold 32-bit cells, two to an element, rounded up: 3 cells for each of 5
            // variables are 15 cells, or 8 elements.
            const std::int64_t Q1 = c.front((DSC.DACRITW * p + 1) / 2), Q2 = c.front(4 * p),
                               Q3 = c.front((DSC.DASTEPW * steps + 1) / 2), Q4 = c.front(2 * steps);
            const bool triangle = DSC.DACRITW == 3 || DSC.DAMETHOD == dsc::kMinResid;
            const std::int64_t Q5 = triangle ? c.front(p * (p + 1) / 2) : 0;
            if (c.overflow) {
                ERROR(10806, 1, 3);
                return false;
            }
            DscStep st{ws,
                       a.varlist,
                       a.entries,
                       a.anavars,
                       c.view(ws, P3, p * (p + 1)),
                       c.view(ws, P1, p * (p + 1)),
                       c.view(ws, P2, p * p),
                       c.view(ws, P4, p * p),
                       g,
                       a.labels,
                       c.cells(ws, Q1, DSC.DACRITW * p),
                       c.view(ws, Q2, 4 * p),
                       c.cells(ws, Q3, DSC.DASTEPW * steps),
                       c.view(ws, Q4, 2 * steps),
                       triangle ? c.view(ws, Q5, p * (p + 1) / 2) : quav::View<double>(),
                       static_cast<std::int32_t>(p)};
            DSCSTEP(st);
            // Gives back all the stepwise arrays at once. P1 to P4 lie below Q1 and stay, holding
            // the matrices the steps below work on.
            c.f = Q1;
        }
        if (DSC.DANENTER < 1) {
            abandoned({"No variables qualified", " for the analysis, so it", " is being abandoned."});
        }
        if (DSC.DANENTER >= 1) {
            const std::int64_t B1 = c.back(p), B2 = c.back(p);
            if (c.overflow || c.f >= c.t + 1) {
                ERROR(10806, 1, 3);
                return false;
            }
            DSCFSORT(a.anavars, c.view(ws, P4, p * p), c.view(ws, P3, p * p), c.view(ws, P2, p * p), c.view(ws, B2, p),
                     a.entries, static_cast<std::int32_t>(p));
            // Has to run before DSCEIGEN, which takes the first p elements at P3 as its work array
            // and so destroys the matrix read here.
            if (stat(kCoeff))
                DSCCLFUN(ws, a.anavars, a.varlist, c.view(ws, P3, p * p), g, a.labels, a.priors,
                         static_cast<std::int32_t>(p));
            // B and the vectors share P2, so the vectors replace B. The diagonal and the work
            // array are the leading p elements at P1 and P3, just ahead of the squares at P2 and
            // P4, and do not touch them.
            DSCEIGEN(c.view(ws, P4, p * p), c.view(ws, P2, p * p), c.view(ws, P2, p * p), c.view(ws, B1, p),
                     c.view(ws, P1, p), c.view(ws, P3, p), static_cast<std::int32_t>(p), ws);
            if (DSC.DANFUNC < 1) {
                abandoned({"Since the discriminant", " functions could not be found, ", "this is being abandoned."});
            } else {
                functions = true;
                found_functions = true;
                const std::int64_t q = DSC.DANORDER, k = DSC.DANFUNC;
                const std::int64_t B3 = c.back(q * k), B4 = c.back(k * k), B5 = c.back(q);
                if (c.overflow) {
                    ERROR(10806, 1, 3);
                    return false;
                }
                dsc::CoefficientArrays co;
                co.z = c.view(ws, P2, p * p);
                co.s = c.view(ws, B3, q * k);
                co.w = c.view(ws, P4, p * p);
                co.eig = c.view(ws, B1, p);
                co.t = c.view(ws, B4, k * k);
                co.weights = c.view(ws, B2, p);
                co.work1 = c.view(ws, P1, p);
                co.work2 = c.view(ws, P3, p);
                co.a = static_cast<std::int32_t>(p);
                co.p = DSC.DANENTER;
                co.q = static_cast<std::int32_t>(q);
                co.k = static_cast<std::int32_t>(k);
                // The front of the entry list serves as scratch for the row order. This is
                // possible because each analysis reads its own list from the work file.
                DSCSTDCO(ws, a.varlist, a.anavars, co, c.cells(ws, B5, q), a.entries.sub(1, q));
                // Frees B2 to B5 together, since they were carved below B1; only the eigenvalues
                // stay reserved. The centroids at B6 may now lie over those arrays, so the views
                // in co must not be used any more.
                c.t = B1 - 1;
                const std::int64_t B6 = c.back(std::int64_t{G} * k);
                if (c.overflow) {
                    ERROR(10806, 1, 3);
                    return false;
                }
                DSCRAWCO(ws, a.anavars, a.varlist, g, c.view(ws, P4, p * p), c.view(ws, P2, p * p), c.view(ws, P1, k),
                         c.view(ws, B6, std::int64_t{G} * k), static_cast<std::int32_t>(p),
                         static_cast<std::int32_t>(k));
                if (DSC.DACLASS) {
                    // The means scratch: DANENTER 32-bit cells in the free part.
                    const std::int64_t cells = (DSC.DANENTER + 1) / 2;
                    // The means are 32-bit, so 5 of them need 3 elements. The space is only
                    // borrowed: f does not move, and the check replaces a front request.
                    if (c.f + cells - 1 > c.t) {
                        ERROR(10806, 1, 3);
                        return false;
                    }
                    std::int32_t pos = 0;
                    DSCSAVAN(pos, a.anavars, a.varlist, a.entries, g, c.view(ws, P2, p * p), c.view(ws, P1, k),
                             c.view(ws, B6, std::int64_t{G} * k), ws.view_r4(a.restcell + 2 * (c.f - 1), DSC.DANENTER),
                             ws);
                    FBWRIT(CMNGLB.GLBSCRFL, &pos, 1, 4, 0);
                }
                // Needs each group's own cross products, which only path A keeps. It must also
                // come before DSCCLPRE, which writes over the group blocks.
                if (stat(kBoxM) && g.pathA) {
                    const std::int64_t e = DSC.DANENTER;
                    const std::int64_t B7 = c.back(e * e);
                    if (c.overflow) {
                        ERROR(10806, 1, 3);
                        return false;
                    }
                    DSCBOXM(ws, a.anavars, a.counts, a.labels, g, c.view(ws, P4, p * p), c.view(ws, B7, e * e),
                            c.view(ws, P3, p), static_cast<std::int32_t>(p));
                    // Puts t back where it was before B7 was carved.
                    c.t = B7 + e * e - 1;
                }
                DSC.DANFPACK = DSC.DANFUNC * (DSC.DANFUNC + 1) / 2;
                quav::View<const std::int32_t> map_ranks;
                quav::View<const double> map_halflog;
                // Separate covariance matrices also need the group blocks, and are prepared only
                // if the classification pass or the map will use them. Otherwise the two map views
                // stay empty.
                if (opt(kSeparate) && g.pathA && (DSC.DACLASS || stat(kPlotMap))) {
                    const std::int64_t e = DSC.DANENTER, kf = DSC.DANFUNC;
                    const std::int64_t S1 = c.back(G), S2 = c.back((G + 1) / 2), S3 = c.back(e * (e + 1)),
                                       S4 = c.back(kf * (kf + 1) / 2);
                    (void)S3;
                    (void)S4;
                    if (c.overflow) {
                        ERROR(10806, 1, 3);
                        return false;
                    }
                    const quav::View<std::int32_t> ranks = c.cells(ws, S2, G);
                    const quav::View<double> halflog = c.view(ws, S1, G);
                    // Replaces the group blocks by packed inverses, so nothing after this may read
                    // cross products, or path A weights and sums, until the blocks are read back
                    // at the end of the turn.
                    DSCCLPRE(ws, a.anavars, a.counts, a.labels, ranks, halflog, c.view(ws, P2, p * p), g.blocks,
                             static_cast<std::int32_t>(p));
                    c.t = S2 + (G + 1) / 2 - 1;
                    map_ranks = ranks;
                    map_halflog = halflog;
                    if (DSC.DACLASS) {
                        std::int32_t pos = 0;
                        DSCFVLD(ws, halflog.data(), G, 8, pos);
                        DSCFVLD(ws, ranks.data(), G, 4, pos);
                        // The inverses are packed with DANFPACK elements per group, so 3 groups
                        // and 2 functions give 9 values, not whole blocks of DAGCPLEN.
                        DSCFVLD(ws, g.blocks.data(), G * DSC.DANFPACK, 8, pos);
                    }
                }
                if (stat(kPlotMap) && DSC.DANFUNC >= 2)
                    DSCTMAP(a.counts, map_ranks, a.labels, a.priors, c.view(ws, B6, std::int64_t{G} * k), g.blocks,
                            map_halflog, a.symbols);
            }
        }
        // Covers both ways of being abandoned, no variable qualified and no function found. With
        // the position written on success, each completed turn adds exactly one number to the
        // scratch file.
        if (DSC.DACLASS && !functions) {
            const std::int32_t zero = 0;
            FBWRIT(CMNGLB.GLBSCRFL, &zero, 1, 4, 0);
        }
        // Brings back the cross products for the next analysis. The condition must match the one
        // in DSCDRIVE under which the copy was written, or blocks_pos would not point to it.
        if (g.pathA && (DSC.DACLASS || stat(kPlotMap))) {
            DSCFVPT(ws, blocks_pos);
            DSCFVRD(ws, g.blocks.sub(1, DSC.DANGROUP * DSC.DAGCPLEN).data(), DSC.DANGROUP * DSC.DAGCPLEN, 8);
        }
        if (CMNGLB.GLBERRFL) return false;
    }
    return true;
}

}  // namespace

// Lays out the group data at the start of the rest block once, then takes the split groups one by
// one: read, check, save, describe, and analyse unless skipped. Errors are signalled through
// GLBERRFL, which ends the loop.
void DSCDRIVE(Workspace& ws, DscArrays& a) {
    const std::int64_t G = DSC.DANGROUP, nv = std::max(DSC.DANVARS, 0), len = DSC.DAGCPLEN;
    DscGroupData g;
    g.pathA = DSC.DAGRPMAT != 0;
    std::int64_t front = 0;
    if (g.pathA) {
        front = G * len + 1;
    } else {
        // On path B the analyses start right behind the total block, which is where sumsq begins.
        // With 2 groups and 3 variables, weights take 1-2, sums 3-8, the total 9-18, and both
        // sumsq and front start at 19. The sums of squares thus last only until the first analysis
        // carves its arrays.
        front = G * (nv + 1) + len + 1;
    }
    // The size test still includes sumsq, because the reading of the data and the group statistics
    // need it in full.
    const std::int64_t area = g.pathA ? G * len : G * (nv + 1) + len + G * nv;
    if (area > a.rest.size()) {
        ERROR(10806, 1, 3);
        return;
    }
    auto rest = [&](std::int64_t e, std::int64_t n) { return ws.view_r8c(a.restcell + 2 * (e - 1), n); };
    if (g.pathA) {
        g.blocks = rest(1, G * len);
    } else {
        g.weights = rest(1, G);
        g.sums = rest(G + 1, G * nv);
        g.total = rest(G * (nv + 1) + 1, len);
        g.sumsq = rest(G * (nv + 1) + len + 1, G * nv);
    }
    if (DSC.DACLASS) FRWIND(CMNGLB.GLBSCRFL);
    const bool matrix_in = opt(kMatrixIn);
    const std::int32_t nkey = std::max(CMNMTI.MTIROWTY - 1, 0);
    blk::cell8 saved_key[8] = {};
    if (!matrix_in) {
        CMNGLB.GLBREPAS = DSC.DACLASS;
        OBPINI(ws);
        if (CMNMTX.MTXACTIV) CMNOBV.OBV0448 = 0;
    } else if (nkey > 0) {
        OBMOVE(CMNGLB.GLBSPKEY, saved_key, std::min(nkey, 8));
    }
    auto split_heading = [&](std::int32_t split) {
        if (nkey == 0) return;
        // SYS0124 is forced to 1 only while the heading is made, then restored.
        const blk::flag keep = CMNSYS.SYS0124;
        CMNSYS.SYS0124 = 1;
        OBMOVE(saved_key, CMNGLB.GLBSPKEY, std::min(nkey, 8));
        OBSPHD(ws, CMNGLB.GLBPGWID, split);
        CMNSYS.SYS0124 = keep;
    };
    std::int32_t split = 0, subfile = 0;
    bool found_functions = false, end = false;
    while (!CMNGLB.GLBERRFL && !(matrix_in ? end : CMNGLB.GLBEOCAS != 0)) {
        ++split;
        if (matrix_in) {
            split_heading(split);
            dsc_matrix_read(ws, a, g, end);
            if (CMNGLB.GLBERRFL || end) break;
            if (nkey > 0) {
                // The heading uses the key saved earlier; only afterwards is MTISPKEY stored for
                // the next turn, so these two steps must not be swapped.
                split_heading(split);
                OBMOVE(CMNMTI.MTISPKEY, saved_key, std::min(nkey, 8));
            }
            // Matrix input brings no separate tallies, so the case counts stand in for them and
            // the two extra slots are cleared. The slot after the last group then gets symbol 40.
            for (std::int32_t k = 0; k < DSC.DANGROUP; ++k) a.tallies[k] = a.counts[k];
            a.tallies[DSC.DANGROUP] = a.tallies[DSC.DANGROUP + 1] = 0;
        } else {
            dsc_case_pass(ws, dsc_case_vector(ws), a, g);
            if (CMNGLB.GLBERRFL || CMNGLB.GLBEOCAS) break;
        }
        // Ends the whole run over the split groups, unlike the skip test below, which passes on to
        // the next one.
        if (!dsc_sums_usable(ws, a, g)) break;
        // Written while the group data are still as read; an analysis may overwrite the blocks.
        if (opt(kMatrixOut)) DSCMXWRT(ws, a.counts, g);
        std::int32_t blocks_pos = 0;
        if (g.pathA && (DSC.DACLASS || stat(kPlotMap)))
            DSCFVLD(ws, g.blocks.data(), static_cast<std::int32_t>(G * len), 8, blocks_pos);
        // Comes before the skip test, so a skipped subfile still gets its group statistics, and
        // before the analyses reuse the space of sumsq.
        dsc_group_statistics(ws, a, g);
        ++subfile;
        // A skipped subfile adds no numbers to the scratch file; the count and list kept by
        // skip_subfile are its only trace there.
        if (skip_subfile(a, subfile)) continue;
        if (!run_analyses(ws, a, g, front, found_functions, blocks_pos)) break;
    }
    if (!matrix_in && !CMNGLB.GLBERRFL) OBPEND(ws);
    if (matrix_in) {
        MTXCLI(ws);
        CHBLKC(CMNSPH.SPHTEXT, 1, CMNGLB.GLBPGWID);
    }
    // One analysis with functions in any subfile is enough to keep the classification pass;
    // without one it is called off.
    DSC.DACLASS = DSC.DACLASS && found_functions;
    if (subfile > 1) DSC.DANSPLIT = subfile;
}
