// RELIABILITY's matrix output: the output dictionary, the standard
// deviations of a group after its case pass, and the writing of a group's
// N, MEAN, STDDEV and CORR rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/files.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "reliability/routines.h"
#include "reliability/matrix.h"

using rel::distinct_positions;
using rel::list_of;

namespace rel {

void matrix_output_setup(Workspace& ws) {
    const std::vector<std::int32_t> first = distinct_positions();
    const std::int32_t n = static_cast<std::int32_t>(first.size());
    const std::int32_t nfact = REL.RELMATIN ? REL.RELNFACT : 0;
    MTXMRD(n, ws, nfact, REL.RELFACVR + 1, 4);
    for (std::int32_t d = 0; d < n; ++d) {
        std::int32_t error = 0;
        MTXVAR(REL.RELVARLS[first[static_cast<std::size_t>(d)]], error, ws);
        if (error) {
            ERROR(11980, 2, -4);
            return;
        }
    }
    if (!CMNMTX.MTXACTIV) {
        MTXDIC(ws);
        std::int32_t status = 0;
        FCLCHN(ws, CMNMTX.MTXUNIT, status);
        if (status != 0) ERROR(status, 1, 3);
    }
}

}  // namespace rel

void rel_matrix_group_sds(Workspace& ws, RelMatrixRun& mx, quav::View<const double> all) {
    if (!REL.RELMATOU || mx.sdb == 0) return;
    auto sdb = ws.view_r8(mx.sdb, REL.RELNVARS);
    // Called right after a case pass: the variance of position j is the
    // diagonal element of j in its own list's triangle.
    const auto tri = all.sub(REL.RELNVARS + 1, REL.RELNTRI);
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        for (std::int32_t a = 1; a <= n; ++a) {
            const double v = tri[t0 + quav::packed_lower(a, a)];
            // A variance whose sums overflowed has no deviation (not 0).
            mx.sd_overflow = mx.sd_overflow || (!std::isfinite(v) && REL.RELNCASE[k] >= 2.0);
            sdb(f + a - 1) = !std::isfinite(v) ? quav::kSysmis : v >= 1e-20 ? std::sqrt(v) : 0.0;
        }
        t0 += quav::packed_size(n);
    }
}

namespace {

// What a matrix row may hold: a number, or the system-missing value in place
// of an overflow (infinite or not a number), noted for warning 11997.  A
// list whose weighted number of cases overflowed has no value at all.
struct RowValues {
    bool replaced = false;
    double operator()(double x) {
        if (x == quav::kSysmis || std::isfinite(x)) return x;
        replaced = true;
        return quav::kSysmis;
    }
    double of_list(double x, std::int32_t list) { return (*this)(std::isfinite(REL.RELNCASE[list]) ? x : NAN); }
};

}  // namespace

void rel_matrix_write_group(Workspace& ws, RelMatrixRun& mx, quav::View<const double> all) {
    if (CMNGLB.GLBERRFL) return;
    const double sysmis = quav::kSysmis;
    const std::vector<std::int32_t> first = distinct_positions();
    const std::int32_t n = static_cast<std::int32_t>(first.size());
    std::int32_t vv = 0, granted = 0;
    GETMEM(vv, 8, static_cast<std::int64_t>(n) * n, 8, granted, ws);
    if (granted < static_cast<std::int64_t>(n) * n) {
        ERROR(11981, 2, 4);
        return;
    }
    auto VV = ws.view_r8(vv, static_cast<std::int64_t>(n) * n);
    std::fill(VV.data(), VV.data() + static_cast<std::int64_t>(n) * n, sysmis);
    const auto meansv = all.sub(1, REL.RELNVARS);
    const auto tri = all.sub(REL.RELNVARS + 1, REL.RELNTRI);
    auto usable = [&](std::int32_t p) { return REL.RELNCASE[list_of(p)] >= 2.0; };
    auto sdb = ws.view_r8(mx.sdb, REL.RELNVARS);
    auto sd_at = [&](std::int32_t p) { return sdb(p); };
    // The distinct index of each position.
    std::vector<std::int32_t> dindex(static_cast<std::size_t>(REL.RELNVARS + 1), 0);
    for (std::int32_t p = 1; p <= REL.RELNVARS; ++p)
        for (std::int32_t d = 0; d < n; ++d)
            if (REL.RELVARLS[first[static_cast<std::size_t>(d)]] == REL.RELVARLS[p]) dindex[static_cast<std::size_t>(p)] = d + 1;
    // Each pair's correlation from the first list that holds both and has
    // enough cases, with that list's standard deviations.  The N, MEAN and
    // STDDEV rows come from each variable's first list too, so the first
    // list's rows are all of one case set: CORR and STDDEV give back its
    // covariances (a later list's correlation beside the first list's
    // deviations would mix two case sets into a matrix that need not be a
    // covariance matrix at all).
    std::vector<bool> done(static_cast<std::size_t>(n) * n, false);
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1, nk = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        if (REL.RELNCASE[k] >= 2.0 || REL.RELMATIN)
            for (std::int32_t i = 1; i <= nk; ++i)
                for (std::int32_t j = 1; j <= i; ++j) {
                    const std::int32_t a = dindex[static_cast<std::size_t>(f + i - 1)];
                    const std::int32_t b = dindex[static_cast<std::size_t>(f + j - 1)];
                    const std::size_t cell = static_cast<std::size_t>(a - 1) * n + (b - 1);
                    if (done[cell]) continue;
                    done[cell] = done[static_cast<std::size_t>(b - 1) * n + (a - 1)] = true;
                    const double si = sd_at(f + i - 1), sj = sd_at(f + j - 1);
                    const double c = tri[t0 + quav::packed_lower(i, j)];
                    double r = sysmis;
                    if (si != sysmis && sj != sysmis && si != 0.0 && sj != 0.0 && c != sysmis)
                        r = a == b ? 1.0 : c / (si * sj);
                    VV(quav::colmajor(a, b, n) + 1) = r;
                    VV(quav::colmajor(b, a, n) + 1) = r;
                }
        t0 += quav::packed_size(nk);
    }
    const std::int32_t nfact = REL.RELMATIN ? REL.RELNFACT : 0;
    std::int32_t out = 0;
    RowValues put;
    put.replaced = mx.sd_overflow;
    mx.sd_overflow = false;
    MTXNOC(0, 0, out, ws, nfact, REL.RELFACVL);
    // Each variable's N is that of its first list, whose cases gave its
    // mean and deviation (the lists may keep different cases).
    for (std::int32_t d = 0; d < n; ++d) MTXVOB(put(REL.RELNCASE[list_of(first[static_cast<std::size_t>(d)])]), ws);
    MTXWRT(ws);
    std::int32_t pending = CMNGLB.GLBERRFL ? 11983 : 0;
    if (!pending) {
        MTXMEA(ws, nfact, REL.RELFACVL);
        for (std::int32_t d = 0; d < n; ++d) {
            const std::int32_t p = first[static_cast<std::size_t>(d)];
            MTXVOB(usable(p) || REL.RELMATIN ? put.of_list(meansv[p - 1], list_of(p)) : sysmis, ws);
        }
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11984;
    }
    if (!pending) {
        MTXSTD(ws, nfact, REL.RELFACVL);
        for (std::int32_t d = 0; d < n; ++d) {
            const std::int32_t p = first[static_cast<std::size_t>(d)];
            MTXVOB(usable(p) || REL.RELMATIN ? put.of_list(sd_at(p), list_of(p)) : sysmis, ws);
        }
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11985;
    }
    for (std::int32_t a = 1; a <= n && !pending; ++a) {
        MTXCRR(a, "CORR    ", ws, nfact, REL.RELFACVL);
        for (std::int32_t b = 1; b <= n; ++b) MTXVOB(put(VV(quav::colmajor(a, b, n) + 1)), ws);
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11986;
    }
    if (pending) ERROR(pending, 2, 4);
    else if (put.replaced) ERROR(11997, 1, 2);
    for (std::int32_t f = 0; f < REL.RELNFACT; ++f) REL.RELFACVL[f] = CMNMTI.MTISPKEY[REL.RELNSPLT + f];
    FREMEM(vv, 8, 8, static_cast<std::int64_t>(n) * n, ws);
}
