// Two-stage estimation: one pass over the cases, split group by split
// group; moments of the union variables; per equation the first stage on
// the usable instruments, the second stage on the projected predictors, and
// the residual sum of squares with the observed predictors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/regression_kernels.h"
#include "host/regression_shared.h"
#include "host/workfile.h"
#include "tsls/tsls.h"

namespace {

using quav::store_put;
using quav::store_put_cell;

// The part of an equation that was not estimated: its status, m0 twice and zeros.
void empty_part(std::int32_t status, std::int32_t m0) {
    store_put_cell(status);
    store_put_cell(m0);
    store_put_cell(m0);
    const std::vector<std::int32_t> zc(static_cast<std::size_t>(m0), 0);
    // The coefficients and the matrix are written as one run of m0 + m0 * m0 zeros, 12 for m0 = 3,
    // so the part is as long as that of an estimated equation.
    const std::vector<double> zr(static_cast<std::size_t>(m0) * (m0 + 1), 0.0);
    store_put(zc.data(), m0, 4);
    store_put(zr.data(), m0 * (m0 + 1), 8);
}

// Must agree with what is stored: the constant flags and the group status, then for each equation
// three cells, m0 flags, m0 coefficients and an m0 by m0 matrix. Five union variables and two
// equations of m0 = 3 give 27 reals and 18 cells.
std::int32_t split_length(Workspace& ws) {
    std::int64_t reals = 3, cells = TSL.nunion + 1;
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        const std::int64_t m0 = tsl_desc(ws, i, tsl::kM0);
        reals += m0 * m0 + m0;
        cells += m0 + 3;
    }
    return TGSPUN(static_cast<std::int32_t>(reals), 8) + TGSPUN(static_cast<std::int32_t>(cells), 4);
}

// Still appends a part to the record, so the parts of later equations keep their place. In failix
// a positive value is an equation's own status, while a negative one comes from a failed group.
void fail_equation(Workspace& ws, std::int32_t i, std::int32_t status) {
    tsl_desc(ws, i, tsl::kStatus) = status;
    ws.cell(TSL.failix + i - 1) = status;
    tsl_print_equation_failure(i, status);
    tsl_free_arrays(ws, i, false);
    empty_part(status, tsl_desc(ws, i, tsl::kM0));
}

// One equation of a usable split group.
void estimate_equation(Workspace& ws, std::int32_t i, double N) {
    const std::int32_t m0 = tsl_desc(ws, i, tsl::kM0);
    std::int32_t& status = tsl_desc(ws, i, tsl::kStatus);
    // This status holds for all split groups, since it is stored again each time. Other statuses
    // are cleared below and found anew in each group.
    if (status == tsl::kMorePredictorsThanInstruments) {
        fail_equation(ws, i, tsl::kMorePredictorsThanInstruments);
        return;
    }
    status = 0;
    tsl_desc(ws, i, tsl::kMp) = m0;
    const std::int32_t NI = TSL.nusable;
    const quav::View<const std::int32_t> order = ws.view_i4(tsl_desc(ws, i, tsl::kOrder), m0);
    const quav::View<std::int32_t> kept = ws.view_i4(tsl_desc(ws, i, tsl::kKept), m0);
    const quav::View<const std::int32_t> cflag = ws.view_i4(TSL.constix, TSL.nunion);
    // Ordered positions of the kept variables.
    std::vector<std::int32_t> kept_pos;
    // Both lists count from 1. With order = {6, 2, 3, 7} and variable 3 constant, kept_pos becomes
    // {1, 2, 4} and kept becomes {6, 2, 7}, so mp is 3.
    for (std::int32_t a = 0; a < m0; ++a)
        if (!cflag[order[a] - 1]) kept_pos.push_back(a + 1);
    const std::int32_t mp = static_cast<std::int32_t>(kept_pos.size());
    // Position 1 is the dependent variable. If it is constant the equation fails, even when
    // predictors remain.
    if (mp == 0 || kept_pos[0] != 1) {
        fail_equation(ws, i, tsl::kNoUsableVariable);
        return;
    }
    if (mp == 1) {
        fail_equation(ws, i, tsl::kNoPredictorLeft);
        return;
    }
    // The projected predictors span at most NI dimensions, so three predictors on two usable
    // instruments could not be told apart.
    if (mp - 1 > NI) {
        fail_equation(ws, i, tsl::kMorePredictorsThanUsableInstruments);
        return;
    }
    for (std::int32_t a = 0; a < mp; ++a) kept[a] = order[kept_pos[a] - 1];
    tsl_desc(ws, i, tsl::kMp) = mp;
    // Comes after the checks above, so those failures have no arrays to give back. The views below
    // need the indexes it sets.
    if (!tsl_reserve_arrays(ws, i, 1)) {
        fail_equation(ws, i, tsl::kNoStorage);
        return;
    }
    const std::int32_t k = mp - 1;
    const quav::View<double> means = ws.view_r8(tsl_desc(ws, i, tsl::kMeans), m0);
    const quav::View<double> sds = ws.view_r8(tsl_desc(ws, i, tsl::kSds), m0);
    const quav::View<const double> accm = ws.view_r8(TSL.acc[0], TSL.nunion);
    const quav::View<const double> accs = ws.view_r8(TSL.acc[2], TSL.nunion);
    // process_group has already run YNRTRN, so acc[2] is read here as standard deviations and no
    // longer as sums of squares.
    for (std::int32_t a = 0; a < mp; ++a) {
        means[a] = accm[kept[a] - 1];
        sds[a] = accs[kept[a] - 1];
    }
    // The correlations are a packed triangle without its diagonal, n(n-1)/2 values. The lower
    // bound of 1 covers a single union variable, which has no pairs.
    const quav::View<const double> R = ws.view_r8(TSL.corrix, std::max<std::int64_t>(1, static_cast<std::int64_t>(TSL.nunion) * (TSL.nunion - 1) / 2));
    const quav::View<const std::int32_t> Z = ws.view_i4(TSL.usableix, std::max(NI, 1));
    const quav::View<const double> Wm = ws.view_r8(TSL.imatix, std::max<std::int64_t>(1, static_cast<std::int64_t>(NI) * NI));
    const quav::View<double> work = ws.view_r8(TSL.workix, TSL.nunion);
    const quav::View<double> A = ws.view_r8(tsl_desc(ws, i, tsl::kAz), std::max<std::int64_t>(1, static_cast<std::int64_t>(NI) * (m0 - 1)));
    const quav::View<double> B = ws.view_r8(tsl_desc(ws, i, tsl::kBz), std::max<std::int64_t>(1, static_cast<std::int64_t>(NI) * (m0 - 1)));
    const quav::View<double> XX = ws.view_r8(tsl_desc(ws, i, tsl::kXx), std::max<std::int64_t>(1, static_cast<std::int64_t>(m0 - 1) * (m0 - 1)));
    const quav::View<double> q = ws.view_r8(tsl_desc(ws, i, tsl::kIvec), std::max(NI, 1));
    const quav::View<double> v = ws.view_r8(tsl_desc(ws, i, tsl::kPvec), std::max(m0 - 1, 1));
    const quav::View<double> M = ws.view_r8(tsl_desc(ws, i, tsl::kMat), static_cast<std::int64_t>(m0) * m0);
    const quav::View<std::int32_t> flags = ws.view_i4(tsl_desc(ws, i, tsl::kFlags), m0);
    const quav::View<double> coef = ws.view_r8(tsl_desc(ws, i, tsl::kCoef), m0);
    const quav::View<std::int32_t> X = kept.sub(2, k);
    const std::int32_t y = kept[0];

    // First stage: A = R(X, Z), B = A inv(R(Z, Z)); M's predictor block B A'.
    EXTCSM(TSL.nunion, work.data(), R.data(), k, X.data(), NI, Z.data(), 0, 1, A.data());
    YMMUL(A.data(), k, k, NI, Wm.data(), NI, NI, B.data(), k);
    // XX becomes the cross-products of the projected predictors. For one predictor correlated 0.6
    // with one instrument, A and B are 0.6 and XX is 0.36.
    YMULT2(B.data(), k, k, NI, A.data(), k, k, XX.data(), k);
    // M is mp by mp, stored by columns, with y in row and column 1. With mp = 3, c = 1 and r = 0
    // the element is M[7], row 2 of column 3.
    for (std::int32_t c = 0; c < k; ++c)
        for (std::int32_t r = 0; r < k; ++r) M[(c + 1) * mp + r + 1] = XX[c * k + r];
    // The projected predictors' cross-products with y.
    EXTCSM(TSL.nunion, work.data(), R.data(), NI, Z.data(), 1, &y, 0, 1, q.data());
    YMMUL(B.data(), k, k, NI, q.data(), NI, 1, v.data(), k);
    // The same vector fills column 1 with stride 1 and row 1 with stride mp, to keep M symmetric.
    YCOPY(k, v.data(), 1, M.data() + 1, 1);
    YCOPY(k, v.data(), 1, M.data() + mp, mp);
    M[0] = 1.0;
    // Second stage.
    std::int32_t entered = 0, st = 0;
    // Works in place: afterwards column 1 of M supplies the standardized coefficients, and the
    // block of the entered predictors supplies the inverse used below as P.
    YNRREG(M.data(), flags.data(), mp, entered, TSL.constant, CMNTIM.TIM0010, N, st);
    if (entered == 0) {
        fail_equation(ws, i, tsl::kNoPredictorEntered);
        return;
    }
    // Stays 0 for the rest of the command once one equation has been estimated in some group.
    TSL.nothing = 0;
    // The slot of the dependent variable carries the number of entered predictors, and goes into
    // the record that way.
    flags[0] = entered;
    for (std::int32_t a = 0; a < m0; ++a) coef[a] = 0.0;
    // Rescales the coefficients by the standard deviations. The slopes must be done before YNRCON,
    // which derives the constant from them and the means. Without a constant term coef[0] stays 0.
    YNRBTB(M.data() + 1, coef.data() + 1, sds.data() + 1, flags.data() + 1, k, sds.data(), 1, work.data());
    if (TSL.constant) coef[0] = YNRCON(coef.data() + 1, means.data() + 1, k, means.data());
    // The entered predictors: union positions and positions among 2..m'.
    const quav::View<std::int32_t> elist = ws.view_i4(tsl_desc(ws, i, tsl::kEntered), std::max(m0 - 1, 1));
    const quav::View<std::int32_t> epos = ws.view_i4(TSL.iststix, TSL.nunion);
    std::int32_t p = 0;
    // With kept = {5, 2, 3, 7} and predictor flags 1, 0, 1, elist becomes {2, 7} and epos {2, 4}.
    // The first indexes the union correlations, the second the rows of M.
    for (std::int32_t a = 2; a <= mp; ++a)
        if (flags[a - 1]) {
            elist[p] = kept[a - 1];
            epos[p] = a;
            ++p;
        }
    // Residual sum of squares with the observed predictors.
    const double e = TSL.constant ? 1.0 : 0.0;
    // The total is about the mean with a constant and about zero without one: a deviation of 2
    // with N = 11 gives 4 * 10 = 40, or 44 without a constant.
    const double sst = sds[0] * sds[0] * (N - e);
    // Reuses the storage of v, whose values have already been copied into M.
    const quav::View<double> r = v;  // R(Xe, y)
    EXTCSM(TSL.nunion, work.data(), R.data(), p, elist.data(), 1, &y, 0, 1, r.data());
    // A, XX and B are overwritten from here on, as M already holds what the first stage produced.
    // Their leading dimension is now p, the number of entered predictors.
    EXTCSM(TSL.nunion, work.data(), R.data(), p, elist.data(), NI, Z.data(), 0, 1, A.data());  // A' = R(Xe, Z)
    EXTMAT(M.data(), mp, XX.data(), p, p, epos.data(), p, epos.data());  // P
    const quav::View<double> g = ws.view_r8(TSL.instwkix, std::max(NI, 1));
    // Rebuilds the standardized coefficients of the entered predictors alone: g = inv(R(Z, Z))
    // R(Z, y), h = R(Xe, Z) g, b = P h. The kSe array is borrowed for h.
    YMMUL(Wm.data(), NI, NI, NI, q.data(), NI, 1, g.data(), NI);
    const quav::View<double> h = ws.view_r8(tsl_desc(ws, i, tsl::kSe), m0);
    YMMUL(A.data(), p, p, NI, g.data(), NI, 1, h.data(), p);
    // From here work holds b, so it cannot serve as scratch until the sum of squares is done.
    const quav::View<double> b = work;
    YMMUL(XX.data(), p, p, p, h.data(), p, 1, b.data(), p);
    EXTCSM(TSL.nunion, h.data() + p, R.data(), p, elist.data(), p, elist.data(), 0, 1, B.data());  // R(Xe, Xe)
    double rb = 0.0, bRb = 0.0;
    YMULT1(r.data(), p, b.data(), p, rb, 1);
    for (std::int32_t c = 0; c < p; ++c)
        for (std::int32_t a = 0; a < p; ++a) bRb += b[a] * B[c * p + a] * b[c];
    // Expands the variance of y - Xe b in correlations. One predictor with b = 0.8 and r = 0.5
    // leaves 1 - 0.8 + 0.64 = 0.84 of the total. With b = 2 it would be 3, so the result may
    // exceed sst, unlike in ordinary least squares.
    double rss = (1.0 - 2.0 * rb + bRb) * sst;
    // Rounding can leave a perfect fit slightly above or below zero, and both become exactly 0.
    if (rss <= 1e-14) rss = 0.0;
    // Clears the borrowed kSe array before tsl_print_results is called.
    for (std::int32_t a = 0; a < m0; ++a) h[a] = 0.0;

    // The equation's part of the record, by position in the ordered list.
    std::vector<std::int32_t> oflags(static_cast<std::size_t>(m0), 0);
    std::vector<double> ocoef(static_cast<std::size_t>(m0), 0.0);
    std::vector<double> omat(static_cast<std::size_t>(m0) * m0, 0.0);
    oflags[0] = entered;
    ocoef[0] = coef[0];
    // Dropped variables keep zeros at their own places, so a position means the same variable in
    // each group. With kept_pos = {1, 2, 4}, the values for a = 3 go to position 4.
    for (std::int32_t a = 2; a <= mp; ++a) {
        oflags[kept_pos[a - 1] - 1] = flags[a - 1];
        ocoef[kept_pos[a - 1] - 1] = coef[a - 1];
    }
    // Spreads the mp by mp matrix over m0 by m0. With kept_pos = {1, 2, 4} and m0 = 4, c = 3 and a
    // = 2 move M[7] to omat[13].
    for (std::int32_t c = 1; c <= mp; ++c)
        for (std::int32_t a = 1; a <= mp; ++a)
            omat[static_cast<std::size_t>(kept_pos[c - 1] - 1) * m0 + kept_pos[a - 1] - 1] = M[(c - 1) * mp + a - 1];
    // The order of these six items must stay the same as in empty_part, and their sizes must match
    // split_length.
    store_put_cell(0);
    store_put_cell(m0);
    store_put_cell(mp);
    store_put(oflags.data(), m0, 4);
    store_put(ocoef.data(), m0, 8);
    store_put(omat.data(), m0 * m0, 8);

    TSL.estimated_any[static_cast<std::size_t>(i - 1)] = true;
    // Has to come before the arrays are freed, since it is given only the equation number and
    // finds the rest through the descriptor.
    tsl_print_results(ws, i, N, rss);
    tsl_free_arrays(ws, i, false);
}

// False when a mean, sum of squares or cross-product of the group overflowed:
// values near the square root of the largest real leave nothing to estimate from.
bool moments_finite(Workspace& ws, std::int32_t n) {
    // Must run before YNRTRN, while acc[2] still holds sums of squares. A NaN fails the test just
    // as an infinity does.
    const quav::View<const double> means = ws.view_r8(TSL.acc[0], n);
    const quav::View<const double> disp = ws.view_r8(TSL.acc[2], n);
    const quav::View<const double> cross = ws.view_r8(TSL.crossix, std::max(n * (n - 1) / 2, 1));
    for (std::int32_t j = 0; j < n; ++j)
        if (!std::isfinite(means[j]) || !std::isfinite(disp[j])) return false;
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(n) * (n - 1) / 2; ++p)
        if (!std::isfinite(cross[p])) return false;
    return true;
}

// Processes the split group whose cases were accumulated.
void process_group(Workspace& ws, std::int32_t L, double W) {
    const std::int32_t n = TSL.nunion;
    const double N = CMNTGT.TGTNCASE;
    const quav::View<std::int32_t> cflag = ws.view_i4(TSL.constix, n);
    const quav::View<double> disp = ws.view_r8(TSL.acc[2], n);
    // The limit is absolute, not relative to the scale of the variable. These flags are shared:
    // the instrument choice below and each equation's predictor choice both read them.
    for (std::int32_t j = 0; j < n; ++j) cflag[j] = std::fabs(disp[j]) <= 1e-20 ? 1 : 0;
    const quav::View<std::int32_t> usable = ws.view_i4(TSL.usableix, std::max(TSL.ninst, 1));
    bool kept_one = false;
    TSL.nusable = 0;
    std::int32_t flagged = 0;
    // The instruments are the first ninst union variables, so j serves both as loop count and as
    // union position.
    for (std::int32_t j = 1; j <= TSL.ninst; ++j) {
        // With three instruments, of which 1 and 3 are constant, 1 is kept and 3 stays flagged, so
        // usable is {1, 2}. Clearing the shared flag also lets an equation use that variable as a
        // predictor.
        if (cflag[j - 1] && !TSL.constant && !kept_one) {
            cflag[j - 1] = 0;  // without a constant term one constant instrument plays the intercept
            kept_one = true;
        }
        if (cflag[j - 1]) ++flagged;
        else usable[TSL.nusable++] = j;
    }
    tsl_print_constants(ws);
    TSL.splitst = tsl::kSplitUsable;
    // N is a sum of weights and may be fractional. The added 0.5 lets 1.5 pass a minimum of 2,
    // while 1.4 fails. The first condition that holds decides the status.
    if (N + 0.5 < TSL.mincases) TSL.splitst = tsl::kTooFewCases;
    else if (flagged == TSL.ninst) TSL.splitst = tsl::kInstrumentsConstant;
    else if (!moments_finite(ws, n)) TSL.splitst = tsl::kMomentsOverflow;

    // The flags are stored after the adjustment above and ahead of the group status, so each
    // record, failed or not, begins alike.
    quav::begin_split_record(L, TSL.mincases);
    store_put(cflag.data(), n, 4);

    auto group_failed = [&](std::int32_t status) {
        TSL.splitst = status;
        store_put_cell(status);
        tsl_print_split_failure(ws, status);
        // Each equation still gets an empty part, which keeps the record at its full length. Its
        // status is 2 if the equation can never be estimated, otherwise 0, as the fault lies with
        // the group.
        for (std::int32_t i = 1; i <= TSL.neq; ++i) {
            ws.cell(TSL.failix + i - 1) = -status;
            empty_part(tsl_desc(ws, i, tsl::kStatus) == 2 ? 2 : 0, tsl_desc(ws, i, tsl::kM0));
        }
    };
    if (TSL.splitst != tsl::kSplitUsable) {
        group_failed(TSL.splitst);
        return;
    }
    std::int32_t st = 0;
    // Turns the accumulated moments into correlations in corrix. The tests on raw sums of squares
    // must therefore come before this call.
    YNRTRN(ws.view_r8(TSL.acc[0], n).data(), disp.data(), ws.view_r8(TSL.crossix, std::max(n * (n - 1) / 2, 1)).data(), n, TSL.constant, W,
           N, ws.view_r8(TSL.corrix, std::max(n * (n - 1) / 2, 1)).data(), CMNGLB.GLBSYSMS, st);
    const std::int32_t NI = TSL.nusable;
    const quav::View<double> Wm = ws.view_r8(TSL.imatix, std::max(NI * NI, 1));
    EXTCSM(n, ws.view_r8(TSL.workix, n).data(), ws.view_r8(TSL.corrix, std::max(n * (n - 1) / 2, 1)).data(), NI, usable.data(), NI, usable.data(), 0,
           1, Wm.data());
    std::int32_t independent = 0, ierr = 0;
    // Inverts R(Z, Z) in place for all equations of the group. They multiply by the full NI by NI
    // inverse, so one dependent instrument fails the whole group.
    YNRREI(Wm.data(), ws.view_i4(TSL.iststix, n).data(), NI, independent, CMNTIM.TIM0010, ierr);
    if (independent != NI) {
        group_failed(tsl::kInstrumentsDependent);
        return;
    }
    // Written only once the instruments have proved independent, because group_failed stores a
    // status cell of its own.
    store_put_cell(0);
    for (std::int32_t i = 1; i <= TSL.neq; ++i) estimate_equation(ws, i, N);
}

}  // namespace

void TSLESTIM(Workspace& ws) {
    const std::int32_t n = TSL.nunion;
    TSL.mincases = TSL.constant ? 2.0 : 1.0;
    if (!quav::begin_case_pass(ws, 1)) return;
    // One length serves all groups, since it depends only on nunion and the m0 of the equations.
    const std::int32_t L = split_length(ws);
    const quav::View<const std::int32_t> list = ws.view_i4(CMNTGT.TGTLSTIX, n);
    // The case view needs to reach only the highest listed position: for positions 3, 9 and 4 it
    // is 9 long.
    const std::int32_t maxpos = *std::max_element(list.data(), list.data() + n);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (;;) {
        ++CMNTGT.TGTSPLCT;
        TGZERO();
        // Each group starts from zero. The second loop clears both triangles, the cross-products
        // and the correlations: 12 values for n = 4.
        for (std::int64_t e = 0; e < 4 * static_cast<std::int64_t>(n); ++e) ws.r8(TSL.accix + e) = 0.0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * (n - 1); ++e) ws.r8(TSL.crossix + e) = 0.0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(TSL.ninst) * TSL.ninst; ++e) ws.r8(TSL.imatix + e) = 0.0;
        const quav::View<double> means = ws.view_r8(TSL.acc[0], n);
        const quav::View<double> disp = ws.view_r8(TSL.acc[2], n);
        const quav::View<double> cross = ws.view_r8(TSL.crossix, std::max(n * (n - 1) / 2, 1));
        const quav::View<double> work = ws.view_r8(TSL.workix, n);
        double W = 0.0;
        while (quav::next_group_case(ws)) {
            if (!CMNTGT.TGT01D8) continue;
            const quav::View<const double> cv = ws.view_r8(CMNGLB.GLBCASIX, maxpos);
            // A case with a missing value in the union list is left out for all equations, so they
            // share the same cases and one set of moments.
            if (QLMISS(cv.data(), n, list.data(), CMNTIM.TIMMISS != 0, ws)) continue;
            const double w = CMNGLB.GLBCASWT;
            // The first counter takes cases, the second weights: two cases weighted 2 and 0.5 give
            // 2 and 2.5.
            CMNTGT.TGTNUNWT += 1.0;
            CMNTGT.TGTNCASE += w;
            for (std::int32_t j = 0; j < n; ++j) x[static_cast<std::size_t>(j)] = cv[list[j] - 1];
            // YNRACC is given the weight of the earlier cases, so W is raised only after the call.
            YNRACC(means.data(), disp.data(), cross.data(), W, work.data(), x.data(), n, w);
            W += w;
        }
        // The counter was raised before it was known whether another group would come. After three
        // groups it stands at 4, and 3 is stored.
        if (CMNGLB.GLBEOCAS) {
            CMNTGT.TGTNSPLT = CMNTGT.TGTSPLCT - 1;
            TGOBPX(ws);
            return;
        }
        process_group(ws, L, W);
    }
}
