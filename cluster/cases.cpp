// CLUSTER variables, the reading of one split group with its Data
// Information, and the proximities of the group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/varlist.h"
#include "host/workfile.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using clu::CLU;

// Fills CLUVLSTB and CLUNVARS by one of two routes: PRXVLIST resolves a written variable list,
// while matrix input without a list takes its items from the matrix through matrix_items. Without
// a list or a matrix there is nothing to cluster, so it stops with an error.
void CLUVARS(Workspace& ws) {
    std::int32_t k = CMNDIC.DICNVARS;
    if (CLU.CLUNOLST && !CLU.CLUMXIN) {
        ERROR(14247, 2, 3);
        return;
    }
    if (CLU.CLUMXIN) {
        prx::enter_matrix_dictionary(CLU.saved_dictionary, true);
        // The bound is taken after the matrix dictionary has been entered, so that a written list
        // is resolved against the matrix's variables and not the active file's.
        k = CMNMTI.MTINVARS;
        char label[60];
        std::int32_t len = 0;
        // The measure text starts at offset 19, so 20 is the shortest length that leaves a
        // character of it; with len 24 five characters are copied.
        if (PRXKIND(ws, CLU.CLUSIGN, label, len) && len >= 20) {
            // The measure of the kind label's measure text.
            const std::int32_t kk = IABNDX(std::string_view(label + 19, 3), clu::measure_table().t, clu::kMeasureWords);
            // An unknown word leaves the measure code as it was.
            if (kk > 0) CLU.CLUMEASC = prx::measure_of_word(kk);
            // Blanked first, because the copy below covers just the length of the text and would
            // leave the tail of an older one.
            std::memset(CLU.CLUMTEXT, ' ', sizeof CLU.CLUMTEXT);
            std::memcpy(CLU.CLUMTEXT, label + 19, static_cast<std::size_t>(len - 19));
        }
        if (!prx::find_varname(ws, CLU.CLUVNAMX, 14241)) return;
        prx::matrix_id_variable(ws, CLU.CLUVNAMX, CLU.CLUIDVAR, CLU.CLUIDWID, CLU.CLUIDFLG, 14253);
        if (CLU.CLUNOLST) {
            prx::matrix_items(ws, CLU.CLUVNAMX, CLU.CLUVLSTB, CLU.CLUNVARS, 14201, 14254);
            return;
        }
    } else {
        // For matrix input the sign comes through PRXKIND instead; here the measure alone decides
        // it.
        CLU.CLUSIGN = prx::measure_sign(CLU.CLUMEASC);
    }
    PRXVLIST(ws, CLU.CLUTOKP, CLU.CLUCMDPS, k, 14201, CLU.CLUVLSTB, CLU.CLUVARB, CLU.CLUNVARS, CLU.CLUFATAL);
}

// Reads the next split group into the data block and prints its Data Information. The counts it
// stores are what CLUPAIR later works from.
void CLUDINFO(Workspace& ws) {
    const std::int64_t k = CLU.CLUNVARS, m = CLU.CLUMAXN;
    // The blocks are reserved on the first call and used again for later groups, so their size
    // follows CLUMAXN and not the count of one group.
    if (CLU.CLUDATB == 0) {
        if (!prx::reserve_data(ws, CLU.CLUDATB, CLU.datcells, k, m) ||
            ((CLU.CLUANYMS || CMNGLB.GLBNSPLT > 0) && !prx::reserve_cells(ws, CLU.CLUACCB, CLU.acccells, m))) {
            CLU.CLUFATAL = true;
            ERROR(14201, 1, 3);
            return;
        }
    }
    // The cases of the group.
    CLU.CLUFATAL = false;
    prx::GroupCases g;
    g.vlist = ws.view_i4(CLU.CLUVLSTB, std::max<std::int64_t>(k, 1));
    g.values = ws.view_r8c(CLU.CLUVARB, std::max<std::int64_t>(k, 1));
    // One column of m cells per variable: case i of variable v (from 0) is at v * m + i - 1,
    // however few cases the group has.
    g.data = ws.view_r8c(CLU.CLUDATB, std::max<std::int64_t>(k * m, 1));
    if (CLU.CLUACCB != 0) g.cno = ws.view_i4(CLU.CLUACCB, std::max<std::int64_t>(m, 1));
    g.k = static_cast<std::int32_t>(k);
    g.m = m;
    g.include = CLU.CLUINCL;
    g.sysmis = CLU.CLUSYSMS;
    g.idvar = CLU.CLUIDVAR;
    g.idwidth = CLU.CLUIDWID;
    g.labb = CLU.CLULABB;
    g.count_past_m = false;
    const prx::GroupCounts counts = prx::read_group_cases(ws, g);
    CLU.CLUNCASE = counts.accepted;
    CLU.CLUNREJ = counts.rejected;
    // Leaves before any heading is printed, with the counts already stored.
    if (CMNGLB.GLBEOCAS) return;
    DPHEAD();
    CLUTITLE();
    if (CLU.CLUNREJ > 0) ERROR(14269, 1, 2);
    // Three accepted cases are the least that go on; a group of two is marked fatal.
    if (CLU.CLUNCASE <= 2) {
        CLU.CLUFATAL = true;
        ERROR(14230, 1, 2);
        return;
    }
    prx::data_information_head(CLU.CLUNCASE, CLU.CLUNREJ);
    PRTBLK(1);
    char line[256];
    std::memset(line, ' ', sizeof line);
    // Starting at 1 keeps the first blank of the line in front of the label.
    std::int32_t pos = 1;
    CLUMLABL(line, pos, CLU.CLUMEASC, CLU.CLUMEASP, CLU.CLUMEASR);
    std::string used = std::string(line, static_cast<std::size_t>(pos)) + "measure used.";
    PRTSTR(used.data(), static_cast<std::int32_t>(used.size()));
    int methods = 0;
    for (int i = 1; i <= clu::kMethods; ++i) methods += CLU.CLUMETHF[i] ? 1 : 0;
    std::string ml = " " + std::to_string(methods) + " Agglomeration method" + (methods > 1 ? "s" : "") + " specified.";
    PRTSTR(ml.data(), static_cast<std::int32_t>(ml.size()));
    CLULINES(9);
    CLU.CLUNEWPG = false;
    CLUDASH();
}

// Correlates each pair of cases over the k variables. The cells are written in packed order,
// (2,1), (3,1), (3,2), (4,1) and so on, so pair (4,2) lands in cell 4, where the agglomeration
// looks for it.
void CLUCORR(quav::View<const double> data, quav::View<float> prox, std::int64_t maxn, std::int32_t n, std::int32_t k,
             Workspace& ws) {
    std::int64_t c = 0;
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        for (std::int32_t j = 1; j < i; ++j) {
            double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
            for (std::int32_t v = 0; v < k; ++v) {
                const double x = data[v * maxn + i - 1], y = data[v * maxn + j - 1];
                sx += x;
                sy += y;
                sxy += x * y;
                sxx += x * x;
                syy += y * y;
            }
            // These are the spreads and the cross product times k squared, a factor that cancels
            // in the quotient. For x = 1, 2, 3 and y = 2, 4, 6: a = 6, b = 24, cxy = 12, giving 12
            // / sqrt(144) = 1. The roots are taken separately because a * b could overflow
            // although both are finite.
            const double a = k * sxx - sx * sx, b = k * syy - sy * sy, cxy = k * sxy - sx * sy;
            // Sums that overflowed leave no correlation (not the 0 of a zero
            // spread); the group is then not clustered (14260).
            if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(cxy))
                prox[c++] = std::numeric_limits<float>::quiet_NaN();
            else
                prox[c++] = (a > 0 && b > 0) ? prx::to_r4(cxy / (std::sqrt(a) * std::sqrt(b))) : 0.0f;
        }
    }
}

// Treats cases i and j as the two rows of a 2 by k table of counts and stores the root of its
// chi-square. Rows 1, 3 and 3, 1 have t = 8 and expected counts of 2, so chi-square is 2 and the
// cell 1.414; phi-square gives sqrt(2 / 8) = 0.5.
void CLUCHISQ(quav::View<const double> data, quav::View<float> prox, std::int32_t code, std::int32_t k, std::int32_t n,
              std::int64_t maxn, Workspace& ws) {
    std::int64_t c = 0;
    for (std::int32_t i = 2; i <= n; ++i) {
        ATNJMP(ws);
        for (std::int32_t j = 1; j < i; ++j) {
            double ri = 0, rj = 0;
            for (std::int32_t v = 0; v < k; ++v) {
                ri += data[v * maxn + i - 1];
                rj += data[v * maxn + j - 1];
            }
            const double t = ri + rj;
            double cell = 0.0;
            // Totals or expected counts that overflowed leave no value.
            if (!std::isfinite(t)) cell = std::numeric_limits<double>::quiet_NaN();
            // A zero total adds nothing (and divides nothing).
            if (t > 0.0 && std::isfinite(t)) {
                for (std::int32_t v = 0; v < k; ++v) {
                    const double xi = data[v * maxn + i - 1], xj = data[v * maxn + j - 1];
                    const double s = xi + xj, ei = ri * s / t, ej = rj * s / t;
                    // The product ri * s can overflow even when t is finite. The NaN set here
                    // passes through the root and the division below into prox.
                    if (!std::isfinite(ei) || !std::isfinite(ej)) {
                        cell = std::numeric_limits<double>::quiet_NaN();
                        break;
                    }
                    // A variable that is zero in both cases has expected counts of 0 and is
                    // skipped, which avoids 0 / 0.
                    if (ei > 0 && ej > 0) cell += (xi - ei) * (xi - ei) / ei + (xj - ej) * (xj - ej) / ej;
                }
            }
            cell = std::sqrt(cell);
            // A zero total keeps its cell of 0 instead of becoming 0 / 0.
            if (code == prx::code(prx::Measure::kPhiSquare) && t > 0.0) cell /= std::sqrt(t);
            prox[c++] = prx::to_r4(cell);
        }
    }
}

// Computes the group's proximities from the data CLUDINFO read, choosing the routine by measure.
// It must run before the agglomeration, which overwrites prox.
void CLUPAIR(Workspace& ws) {
    const std::int32_t n = CLU.CLUNCASE, k = CLU.CLUNVARS;
    const std::int64_t maxn = CLU.CLUMAXN;
    const quav::View<float> prox = CLU.cells.proxcells > 0 ? ws.view_r4(CLU.cells.proxb, CLU.cells.proxcells) : quav::View<float>();
    const auto diag = ws.view_r4(CLU.cells.diagb, CLU.cells.diagn);
    const auto data = ws.view_r8c(CLU.CLUDATB, CLU.datcells / 2);
    // The chi-square branch writes no diagonal, so these zeros stand as its result.
    std::ranges::fill(diag.sub(1, n).span(), 0.0f);
    std::fill(CLU.cells.diag_unset.begin(), CLU.cells.diag_unset.begin() + n, 0);
    const std::int32_t code = CLU.CLUMEASC;
    // Set again from the measure, so that the direction of "closer" agrees with the values about
    // to be computed.
    CLU.CLUSIGN = prx::measure_sign(code);
    if (n >= 2) {
        const prx::Measure measure = static_cast<prx::Measure>(code);
        if (measure == prx::Measure::kCorrelation) {
            CLUCORR(data, prox, maxn, n, k, ws);
            // CLUCORR fills the cells below the diagonal and leaves the diagonal to this call.
            PRXDIAG1(diag, n);
        } else if (measure == prx::Measure::kChiSquare || measure == prx::Measure::kPhiSquare) {
            CLUCHISQ(data, prox, code, k, n, maxn, ws);
        } else {
            prx::compute_measure(code, CLU.CLUMEASP, CLU.CLUMEASR, CMNMCH.MCH0084, data, maxn, n, k, prox, diag, ws);
        }
        CLU.cells.packed_all_unset = false;
    }
}
