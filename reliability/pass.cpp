// The case passes of both computing methods, one split group per call.  A
// case enters a variable list only when none of the list's variables is
// missing for it; it may still enter the other lists.  Every sum is weighted
// by the case weight as the host delivers it.
#include <algorithm>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "reliability/routines.h"

namespace {

// The case vector, long enough for every variable of the lists (its place
// does not change during a pass).
const double* case_values(Workspace& ws) {
    std::int32_t top = 1;
    for (std::int32_t j = 1; j <= REL.RELNVARS; ++j) top = std::max(top, REL.RELVARLS[j]);
    return ws.view_r8(CMNGLB.GLBCASIX, top).data();
}

// The values of list k's variables for the case in x[0 .. n-1]; false when
// one of them is missing.
bool list_values(Workspace& ws, const double* values, std::int32_t f, std::int32_t n, double* x) {
    const bool include = REL.RELINCL != 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t v = REL.RELVARLS[f + j];
        const double value = values[v - 1];
        if (QAMISS(value, v, include, ws)) return false;
        x[j] = value;
    }
    return true;
}

void zero(const quav::View<double>& v) { std::fill(v.data(), v.data() + v.size(), 0.0); }

}  // namespace

void RELCOVRD(Workspace& ws, quav::View<double> tri, quav::View<double> meansv) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    zero(meansv);
    zero(tri);
    std::vector<double> x(static_cast<std::size_t>(std::max(REL.RELNVARS, 1)));
    const double* values = nullptr;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS) return;
        if (CMNGLB.GLBEOGRP) break;
        if (values == nullptr) values = case_values(ws);
        const double w = CMNGLB.GLBCASWT;
        std::int64_t t0 = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const std::int32_t f = REL.RELLSEND[k - 1] + 1;
            const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            if (list_values(ws, values, f, n, x.data())) {
                const auto T = tri.sub(t0 + 1, static_cast<std::int64_t>(n) * (n + 1) / 2);
                const auto sums = meansv.sub(f, n);
                for (std::int32_t j = 0; j < n; ++j) {
                    const double wx = w * x[static_cast<std::size_t>(j)];
                    sums[j] += wx;
                    const std::int64_t row = static_cast<std::int64_t>(j) * (j + 1) / 2;
                    for (std::int32_t i = 0; i <= j; ++i) T[row + i] += wx * x[static_cast<std::size_t>(i)];
                }
                REL.RELNCASE[k] += w;
            }
            t0 += static_cast<std::int64_t>(n) * (n + 1) / 2;
        }
    }
    // Group end: sums into means and covariances (divisor N - 1).
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1;
        const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        const double N = REL.RELNCASE[k];
        if (N - 1.0 >= 1.0) {
            const auto T = tri.sub(t0 + 1, static_cast<std::int64_t>(n) * (n + 1) / 2);
            const auto sums = meansv.sub(f, n);
            for (std::int32_t j = 0; j < n; ++j) {
                const std::int64_t row = static_cast<std::int64_t>(j) * (j + 1) / 2;
                for (std::int32_t i = 0; i <= j; ++i) T[row + i] = (T[row + i] - sums[i] * sums[j] / N) / (N - 1.0);
            }
            for (std::int32_t j = 0; j < n; ++j) sums[j] /= N;
        }
        t0 += static_cast<std::int64_t>(n) * (n + 1) / 2;
    }
}

void RELSVRD(Workspace& ws, const RelSums& sums, quav::View<double> vcase) {
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) REL.RELNCASE[k] = 0.0;
    for (const quav::View<double>* v : {&sums.vsum, &sums.vssq, &sums.itsum, &sums.scssq, &sums.p1ssq, &sums.p2ssq})
        zero(*v);
    const quav::View<double>&vsum = sums.vsum, &vssq = sums.vssq, &itsum = sums.itsum, &itval = sums.itval;
    const quav::View<double>&scssq = sums.scssq, &p1ssq = sums.p1ssq, &p2ssq = sums.p2ssq;
    const bool cross = rel::stat(rel::kItemTotal) || rel::stat(rel::kTukey);
    const double* values = nullptr;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOGRP || CMNGLB.GLBEOCAS) return;
        if (values == nullptr) values = case_values(ws);
        const double w = CMNGLB.GLBCASWT;
        std::int32_t s = 0;
        for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
            const std::int32_t f = REL.RELLSEND[k - 1] + 1;
            const std::int32_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
            if (!list_values(ws, values, f, n, vcase.sub(1, n).data())) {
                s += REL.RELLSNSC[k];
                continue;
            }
            for (std::int32_t j = 0; j < n; ++j) {
                vsum[f - 1 + j] += w * vcase[j];
                vssq[f - 1 + j] += w * vcase[j] * vcase[j];
            }
            REL.RELNCASE[k] += w;
            for (std::int32_t c = 1; c <= REL.RELLSNSC[k]; ++c) {
                ++s;
                const std::int32_t i0 = REL.RELSCEND[s - 1] + 1;
                const std::int32_t m = REL.RELSCEND[s] - REL.RELSCEND[s - 1];
                double t = 0.0;
                for (std::int32_t i = 0; i < m; ++i) {
                    itval[i] = vcase[REL.RELITMLS[i0 + i] - 1];
                    t += itval[i];
                }
                scssq[s - 1] += w * t * t;
                if (cross)
                    for (std::int32_t i = 0; i < m; ++i) itsum[i0 - 1 + i] += itval[i] * w * t;
                if (rel::model(s) == rel::kSplit) {
                    double t1 = 0.0;
                    for (std::int32_t i = 0; i < m - REL.RELSCSPL[s]; ++i) t1 += itval[i];
                    p1ssq[s - 1] += w * t1 * t1;
                    p2ssq[s - 1] += w * (t - t1) * (t - t1);
                }
            }
        }
    }
}
