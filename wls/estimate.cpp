// WLS estimation: one weighted pass per split group serves every POWER
// value; per POWER value the regression and its log-likelihood; the best
// POWER value by the log-likelihood, its full results read back from the
// split results record.
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/regression_kernels.h"
#include "host/regression_shared.h"
#include "host/workfile.h"
#include "wls/wls.h"

namespace {

using quav::store_get;
using quav::store_put;
using quav::store_put_cell;

// Fits the weighted regression for every POWER value and picks the best by log-likelihood. For
// each split group WLSACCUM reads the cases once and feeds one accumulator group per value;
// WLSESTIM then checks for constants, fits, scores and stores a block for each value. The arrays
// of a fit live in shared work vectors that the next value overwrites, so the best fit is read
// back from the store by its remembered position. A scratch file entry per group records which
// value won.
std::int32_t v_() { return WLS.NLSTVAR; }
// The number of variable pairs, widened before multiplying so that a long list does not overflow
// 32 bits.
std::int64_t m_() { return static_cast<std::int64_t>(WLS.NLSTVAR) * (WLS.NLSTVAR - 1) / 2; }

// The accumulator group of POWER value h: means, dispersions, cross-products.
quav::View<double> acc(Workspace& ws, std::int32_t h, int region) {
    // Groups follow each other PWRBLKSZ reals apart, with h counted from 1. For v = 4 the size is
    // 8 + 6 = 14, so the cross-products of h = 2 start 14 + 8 = 22 reals in.
    const std::int64_t base = WLS.PWRACC + static_cast<std::int64_t>(h - 1) * WLS.PWRBLKSZ;
    const std::int64_t off = region == 1 ? 0 : region == 2 ? v_() : 2 * v_();
    const std::int64_t n = region == 3 ? std::max<std::int64_t>(m_(), 1) : v_();
    return ws.view_r8(base + off, region == 3 && m_() == 0 ? 1 : n);
}

}  // namespace

namespace wls_detail {

// Decides whether the weighting variable lets a case in. Missing values are turned down without a
// message; bad values are reported and counted only when report is set, so a caller can test a
// case quietly.
bool WLSOKCAS(quav::View<const double> cv, Workspace& ws, bool report, std::int32_t* left_out) {
    auto reject = [&](std::int32_t number) {
        if (report) TERROR(number, 1, 2);
        if (report && left_out) ++*left_out;
        return false;
    };
    const wls::Weighting weighting = wls_weighting();
    if (weighting == wls::kSourcePowers) {
        const double x = cv[WLS.SRCVAR - 1];
        if (QAMISS(x, WLS.SRCVAR, CMNTIM.TIMMISS != 0, ws)) return false;
        // The logarithm of the source is taken later, so zero is refused here, whereas a WEIGHT of
        // zero is accepted below.
        if (x <= 0.0) return reject(15821);
    } else if (weighting == wls::kWeightVariable) {
        const double x = cv[WLS.WGTVAR - 1];
        if (QAMISS(x, WLS.WGTVAR, CMNTIM.TIMMISS != 0, ws)) return false;
        if (x < 0.0) return reject(15820);
    }
    return true;
}

}  // namespace wls_detail

using wls_detail::WLSOKCAS;

namespace {

// Clears the sums of the previous split group; without this they would run into the next one. One
// call covers several arrays, as flags, usable list and positions share a block and so do the
// statistics.
void WLSZERO(Workspace& ws) {
    TGZERO();
    const std::int64_t v = v_();
    IZERO(ws.view_i4(WLS.VARFLAGS, 3 * v).data(), static_cast<std::int32_t>(3 * v));
    LRZERO(ws.view_r8(WLS.REGSTATS, WLS.size_stats).data(), static_cast<std::int32_t>(WLS.size_stats));
    LRZERO(ws.view_r8(WLS.PWRACC, WLS.size_acc).data(), static_cast<std::int32_t>(WLS.size_acc));
    LRZERO(ws.view_r8(WLS.PWRSUMS, WLS.size_sums).data(), static_cast<std::int32_t>(WLS.size_sums));
    IZERO(ws.view_i4(WLS.PWRNIN, WLS.size_nin).data(), static_cast<std::int32_t>(WLS.size_nin));
}

void WLSACCUM(Workspace& ws, bool& all_zero, bool& source_constant, std::int32_t& left_out) {
    all_zero = true;
    source_constant = true;
    left_out = 0;
    const std::int32_t v = v_(), np = WLS.NPOWERS;
    const quav::View<const std::int32_t> list = ws.view_i4(CMNTGT.TGTLSTIX, v);
    // The view of the case vector must reach the highest position used, including a source or
    // weight variable outside the variable list.
    std::int32_t maxpos = std::max(WLS.SRCVAR, WLS.WGTVAR);
    for (std::int32_t i = 0; i < v; ++i) maxpos = std::max(maxpos, list[i]);
    const quav::View<double> x = ws.view_r8(WLS.CASEVAL, v);
    const quav::View<double> work = ws.view_r8(WLS.WRKVEC, v);
    const quav::View<double> S = ws.view_r8(WLS.PWRSUMS, np);
    const quav::View<double> W = ws.view_r8(WLS.WSUM, np);
    bool first = true;
    double first_source = 0.0;
    while (quav::next_group_case(ws)) {
        if (!CMNTGT.TGT01D8) continue;
        const quav::View<const double> cv = ws.view_r8(CMNGLB.GLBCASIX, maxpos);
        // Listwise deletion: one missing value among the listed variables drops the case for all
        // POWER values.
        if (QLMISS(cv.data(), v, list.data(), CMNTIM.TIMMISS != 0, ws)) continue;
        if (!WLSOKCAS(cv, ws, true, &left_out)) continue;
        const double cwt = CMNGLB.GLBCASWT;
        // These counts are shared by all POWER values and include cases whose regression weight is
        // zero.
        CMNTGT.TGTNUNWT += 1.0;
        CMNTGT.TGTNCASE += cwt;
        for (std::int32_t i = 0; i < v; ++i) x[i] = cv[list[i] - 1];
        // Checked only with several POWER values; with a single one source_constant stays true and
        // says nothing.
        if (WLS.SRCVAR != 0 && np > 1) {
            const double s = cv[WLS.SRCVAR - 1];
            if (first) first_source = s;
            else if (s != first_source) source_constant = false;
            first = false;
        }
        // With SOURCE the weight is exp(-p ln s): the logarithm once per case.
        const double ls = WLS.SRCVAR != 0 ? std::log(cv[WLS.SRCVAR - 1]) : 0.0;
        const double wv = WLS.WGTVAR != 0 ? cv[WLS.WGTVAR - 1] : 0.0;
        for (std::int32_t h = 1; h <= np; ++h) {
            double w, lnw = 0.0;
            if (WLS.WGTVAR != 0) {
                w = wv;
                if (w > 0.0) lnw = std::log(w);
            } else {
                // For s = 4 and a power of 0.5 this gives exp(-0.5 x 1.386) = 0.5, that is 4 to
                // the power -0.5. Without SOURCE or WEIGHT ls is 0, so the weight is 1.
                lnw = -WLS.POWERS[h] * ls;
                w = std::exp(lnw);
            }
            double cw = cwt * w;
            // Products this small are treated as zero, and a group in which all of them are zero
            // gets kWeightsZero.
            if (std::fabs(cw) <= 1e-30) cw = 0.0;
            all_zero = all_zero && cw == 0.0;
            YNRACC(acc(ws, h, 1).data(), acc(ws, h, 2).data(), acc(ws, h, 3).data(), W[h - 1], work.data(), x.data(), v,
                   cw);
            // Sums the log weights, each times its case weight, for the likelihood. A zero weight
            // has no logarithm and is left out.
            if (w > 0.0) S[h - 1] += lnw * cwt;
            // Added after YNRACC, which is handed the weight sum as it stood before this case.
            W[h - 1] += cw;
        }
    }
}

// Constant variables of one POWER value, on its dispersions: a constant
// dependent, and without a constant term the first constant predictor kept
// as the intercept.
void WLSCONST(std::int32_t n, quav::View<const double> d, std::int32_t constflag, quav::View<std::int32_t> flags,
              std::int32_t& nusable, quav::View<std::int32_t> usable, bool& depconst) {
    depconst = std::fabs(d[0]) <= 1e-20;
    // With a constant term in the model the mark is set from the start, so every constant
    // predictor is dropped. Without one, dispersions 5, 0, 0, 3 keep variables 1, 2 and 4: the
    // first constant serves as intercept and the second is dropped.
    bool mark = constflag != 0;
    nusable = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        flags[i - 1] = 1;
        // A sum that overflowed (not a number) is no constant: the moments
        // check reports it (15822).
        if (!(std::fabs(d[i - 1]) <= 1e-20)) flags[i - 1] = 0;
        else if (i >= 2 && !mark) {
            flags[i - 1] = 0;
            mark = true;
        }
        // The usable list holds 1-based positions in the variable list, in ascending order.
        if (flags[i - 1] == 0) usable[nusable++] = i;
    }
}

// Normal log-likelihood of a weighted fit. (n - c) R Y Y is the residual sum of squares, and
// dividing by dfe gives the variance: with n = 20, k = 2, c = 1, R = 0.5 and Y = 2 it is 38 / 17 =
// 2.24. S adds half the summed log weights, without which fits under different powers could not be
// compared.
double WLSLLF(quav::View<const double> matrix, quav::View<const double> sds, double n, double S, std::int32_t k,
              std::int32_t c, double pi) {
    const double dfe = n - k - c;
    const double R = matrix[0], Y = sds[0];
    // A perfect fit would need the logarithm of zero, and no degrees of freedom a division by
    // zero. Both return MCHBIG, which WLSESTIM handles as a special case.
    if (R <= 1e-14 || dfe <= 0.0) return CMNMCH.MCHBIG;
    return -0.5 * n * std::log(2.0 * pi) - 0.5 * n * std::log((n - c) * R * Y * Y / dfe) + 0.5 * S - 0.5 * (n - k - c);
}

bool all_finite(quav::View<const double> x, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

// False when the weighted moments of the usable variables overflowed (values or
// weights near the square root of the largest real): nothing to fit from.
bool moments_finite(std::int32_t n, quav::View<const double> means, quav::View<const double> sds,
                    quav::View<const double> matrix) {
    for (std::int32_t i = 0; i < n; ++i)
        if (!std::isfinite(means[i]) || !std::isfinite(sds[i])) return false;
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * n; ++e)
        if (!std::isfinite(matrix[e])) return false;
    return true;
}

// Each array of a fit in the order a block stores it: f(elements, count,
// width) for the flags, the positions, the coefficients, the matrix, the
// means and the deviations.
template <class F>
void each_fit_array(Workspace& ws, F f) {
    const std::int32_t v = v_();
    f(ws.view_i4(WLS.VARFLAGS, v).data(), v, 4);
    f(ws.view_i4(WLS.POSITION, v).data(), v, 4);
    f(ws.view_r8(WLS.COEF, v).data(), v, 8);
    f(ws.view_r8(WLS.MATRIX, static_cast<std::int64_t>(v) * v).data(), v * v, 8);
    f(ws.view_r8(WLS.MEANS, v).data(), v, 8);
    f(ws.view_r8(WLS.SDS, v).data(), v, 8);
}
// Writing and reading go through the same list of arrays, so a change there keeps both sides in
// step.
void put_fit(Workspace& ws) {
    each_fit_array(ws, [](const auto* x, std::int32_t n, std::int32_t w) { store_put(x, n, w); });
}
void get_fit(Workspace& ws) {
    each_fit_array(ws, [](auto* x, std::int32_t n, std::int32_t w) { store_get(x, n, w); });
}

// Writes the block of POWER value h from the current work vectors.
void write_block(Workspace& ws, double power, std::int32_t status, std::int32_t h) {
    const std::int32_t v = v_();
    store_put(&power, 1, 8);
    store_put_cell(status);
    store_put_cell(WLS.NUSABLE);
    store_put(ws.view_i4(WLS.USABLE, v).data(), v, 4);
    store_put(ws.view_r8(WLS.WSUM + h - 1, 1).data(), 1, 8);
    put_fit(ws);
}

void WLSVALID(Workspace& ws, std::int32_t status, std::int32_t h) {
    // These two statuses concern the whole group, so a block is written for every POWER value and
    // the record keeps its full size. The message is still given once.
    if (status == wls::kTooFewCases || status == wls::kWeightsZero) {
        for (std::int32_t g = 1; g <= WLS.NPOWERS; ++g) write_block(ws, WLS.POWERS[g], status, g);
    } else {
        write_block(ws, WLS.POWERS[h], status, h);
    }
    wls_status_message(status);
}

}  // namespace

void WLSESTIM(Workspace& ws) {
    // The least weighted case count: one more when a constant has to be estimated.
    WLS.MINCASES = WLS.CONSTFLG ? 2.0 : 1.0;
    if (!quav::begin_case_pass(ws, WLS.SRCVAR != 0 ? 1 : 0)) return;
    const std::int32_t v = v_(), np = WLS.NPOWERS;
    // Reals per POWER value: the matrix, three vectors, the power and the weight sum. Cells: three
    // vectors, the status and the usable count. For v = 3 that is 20 reals and 11 cells. A change
    // to the stored block must be matched here.
    const std::int32_t size = TGSPUN((v * v + 3 * v + 2) * np + 3, 8) + TGSPUN((3 * v + 2) * np, 4);
    for (;;) {
        ++CMNTGT.TGTSPLCT;
        WLSZERO(ws);
        std::int32_t best = 0, best_pos = 0;
        double best_ll = CMNMCH.MCHNEGBG;
        bool all_zero = true, source_constant = true;
        std::int32_t left_out = 0;
        WLSACCUM(ws, all_zero, source_constant, left_out);
        if (CMNGLB.GLBEOCAS) {
            // The counter was raised before it was known that no further group follows, so it is
            // one too high.
            CMNTGT.TGTNSPLT = CMNTGT.TGTSPLCT - 1;
            TGOBPX(ws);
            return;
        }
        // The per-case warnings stop after the first few of a command: the
        // fit says how many cases its weights left out in all (and of which
        // split group, as the group's heading comes with its results).
        if (left_out > 0)
            quav::report(15834, 1, 1,
                         std::to_string(left_out) +
                             (CMNGLB.GLBNSPLT > 0 ? " (split group " + std::to_string(CMNTGT.TGTSPLCT) + ")" : ""));
        std::int32_t gstatus = wls::kFitted;
        // The half gives weighted counts some room: with a minimum of 2, a count of 1.6 passes and
        // 1.4 does not.
        if (CMNTGT.TGTNCASE + 0.5 < WLS.MINCASES) gstatus = wls::kTooFewCases;
        else if (all_zero) gstatus = wls::kWeightsZero;
        quav::begin_split_record(size, WLS.MINCASES);
        const quav::View<double> LL = ws.view_r8(WLS.LLF, np);
        const quav::View<std::int32_t> nin = ws.view_i4(WLS.PWRNIN, np);
        if (gstatus != wls::kFitted) {
            WLSVALID(ws, gstatus, 1);
            // Written with best still 0, so that the scratch file has an entry for the failed
            // group as well.
            FBWRIT(CMNGLB.GLBSCRFL, &best, 1, 4, 0);
            continue;
        }
        const quav::View<std::int32_t> flags = ws.view_i4(WLS.VARFLAGS, v);
        const quav::View<std::int32_t> usable = ws.view_i4(WLS.USABLE, v);
        const quav::View<double> matrix = ws.view_r8(WLS.MATRIX, static_cast<std::int64_t>(v) * v);
        const quav::View<double> means = ws.view_r8(WLS.MEANS, v);
        const quav::View<double> sds = ws.view_r8(WLS.SDS, v);
        const quav::View<double> coef = ws.view_r8(WLS.COEF, v);
        const quav::View<std::int32_t> pos = ws.view_i4(WLS.POSITION, v);
        for (std::int32_t h = 1; h <= np; ++h) {
            bool depconst = false;
            // Run for each POWER value because the dispersions depend on the weights: a variable
            // can be constant under one power and not under another.
            WLSCONST(v, acc(ws, h, 2), WLS.CONSTFLG, flags, WLS.NUSABLE, usable, depconst);
            WLS.CURPOWER = WLS.POWERS[h];
            if (WLS.NUSABLE != v) WLSCNLST(ws);
            // A constant dependent is reported ahead of too few usable variables when both hold.
            const std::int32_t st = depconst            ? wls::kDependentConstant
                                    : WLS.NUSABLE < 2 ? wls::kTooFewUsable
                                                      : wls::kFitted;
            if (st != wls::kFitted) {
                WLSVALID(ws, st, h);
                // The table entry takes the lowest value, and skipping the rest keeps this power
                // out of the choice of the best.
                LL[h - 1] = CMNMCH.MCHNEGBG;
                continue;
            }
            // The store position of the block is kept, as it is the only way back to this fit once
            // the work vectors are overwritten.
            const std::int32_t here = store_put(&WLS.CURPOWER, 1, 8);
            store_put_cell(0);
            store_put_cell(WLS.NUSABLE);
            store_put(usable.data(), v, 4);
            store_put(ws.view_r8(WLS.WSUM + h - 1, 1).data(), 1, 8);
            bool ok = false;
            std::int32_t k = 0, status = 0;
            const double Wh = ws.r8(WLS.WSUM + h - 1);
            // Sums that overflowed (values or weights near the range of the
            // reals) leave nothing to fit from: 15822, not a silent "not fit".
            const bool sums_finite = std::isfinite(Wh) && all_finite(acc(ws, h, 1), v) &&
                                     all_finite(acc(ws, h, 2), v) && all_finite(acc(ws, h, 3), m_());
            // The finiteness of the raw sums is tested before this call because the same arrays
            // are passed to it.
            YNRTRN(acc(ws, h, 1).data(), acc(ws, h, 2).data(), acc(ws, h, 3).data(), v, WLS.CONSTFLG, Wh, CMNTGT.TGTNCASE,
                   ws.view_r8(WLS.CORR, std::max<std::int64_t>(m_(), 1)).data(), CMNGLB.GLBSYSMS, status);
            // Up to here the flags marked constant variables; from now on they mark the predictors
            // that entered the regression.
            IZERO(flags.data(), v);
            YNRFIL(status, WLS.NUSABLE, usable.data(), acc(ws, h, 1).data(), acc(ws, h, 2).data(),
                   ws.view_r8(WLS.CORR, std::max<std::int64_t>(m_(), 1)).data(), means.data(), sds.data(), matrix.data(),
                   CMNGLB.GLBSYSMS);
            ok = status == 0;
            if (!sums_finite || (ok && !moments_finite(WLS.NUSABLE, means, sds, matrix))) {
                TERROR(15822, 1, 2);
                ok = false;
            }
            if (ok) {
                YNRREG(matrix.data(), flags.data(), WLS.NUSABLE, k, WLS.CONSTFLG, CMNTIM.TIM0010, CMNTGT.TGTNCASE, status);
                // A regression that no predictor entered counts as not fitted, even if the status
                // is good.
                if (k == 0) ok = false;
            }
            if (ok) {
                const std::int32_t n = WLS.NUSABLE;
                for (std::int32_t i = 0; i < v; ++i) coef[i] = 0.0;
                // The + 1 offsets step over the dependent, which holds the first place in the
                // matrix and vectors.
                YNRBTB(matrix.data() + 1, coef.data() + 1, sds.data() + 1, flags.data() + 1, n - 1, sds.data(), 1, nullptr);
                coef[0] = WLS.CONSTFLG ? YNRCON(coef.data() + 1, means.data() + 1, n - 1, means.data()) : 0.0;
                std::int32_t p = 0;
                for (std::int32_t i = 2; i <= n; ++i)
                    if (flags[i - 1] == 1) pos[p++] = i - 1;
            }
            // Starts at 1 and drops to 0 with the first successful fit of any group or POWER
            // value; it does not come back.
            WLS.NOFIT = WLS.NOFIT && !ok;
            // The first flag belongs to the dependent and is free to carry the number entered. It
            // must be set before put_fit stores the flags.
            flags[0] = k;
            nin[h - 1] = k;
            // Stored even when the fit failed, which keeps the blocks of one record the same
            // length.
            put_fit(ws);
            double ll = CMNMCH.MCHNEGBG;
            if (ok) ll = WLSLLF(matrix, sds, CMNTGT.TGTNCASE, ws.r8(WLS.PWRSUMS + h - 1), k, WLS.CONSTFLG, WLS.PIVALUE);
            if (!std::isfinite(ll)) ll = CMNMCH.MCHNEGBG;  // an overflowed fit cannot be the best one
            // Two values at MCHBIG cannot be ranked, so best becomes -1 and stays there for the
            // group. This test must see best_ll before it is updated below.
            if (ll == CMNMCH.MCHBIG && best_ll == CMNMCH.MCHBIG) best = -1;
            // The strict comparison lets the earlier value win a tie: likelihoods -50, -42, -42
            // choose h = 2. If none rises above MCHNEGBG, best stays 0.
            if (ll > best_ll && best != -1) best = h;
            if (ll > best_ll) best_pos = here;
            // Without a single best value there is no block to read back, so the full results are
            // not printed.
            if (best == -1) best_pos = 0;
            if (ll > best_ll) best_ll = ll;
            LL[h - 1] = ll;
            if (np >= 2 && WLS.PRNTOPT == wls::kPrintAll) WLSCOEFT(ws, ll);
            else if (np < 2) {
                if (k > 0) WLSRESLT(ws, ll, Wh);
                else WLSCOEFT(ws, ll);
            }
        }
        if (np >= 2) {
            if (WLS.PRNTOPT >= wls::kPrintBest) WLSLLTAB(ws);
            WLSBEST(best, source_constant);
            if (best_pos > 0) {
                // The work vectors now hold the last POWER value, not the best. The reads below
                // must follow the order in which the block was written.
                quav::store_point(best_pos);
                std::int32_t status = 0;
                double Wb = 0.0;
                store_get(&WLS.CURPOWER, 1, 8);
                store_get(&status, 1, 4);
                store_get(&WLS.NUSABLE, 1, 4);
                store_get(usable.data(), v, 4);
                store_get(&Wb, 1, 8);
                get_fit(ws);
                WLSRESLT(ws, best > 0 ? LL[best - 1] : best_ll, Wb);
            }
        }
        // Written for each group: the number of the best value, 0 when none was fitted, or -1 when
        // several share the top value.
        FBWRIT(CMNGLB.GLBSCRFL, &best, 1, 4, 0);
    }
}
