// MATRIX OUT: the output's set-up before the data are read (its dictionary:
// the split variables, ROWTYPE_, the grouping variable, VARNAME_ and the
// VARIABLES list) and, per split group, the group statistics as matrix
// materials: N, COUNT, MEAN, STDDEV and CORR rows per group from the group
// blocks (path A), or N, COUNT and MEAN per group and pooled STDDEV and CORR
// rows (path B).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "support/linebuilder.h"

using namespace dsc;

void DSCMXOUT(Workspace& ws, quav::View<const std::int32_t> varlist) {
    if (CMNMTX.MTXACTIV) {
        CMNMTX.MTXUNIT = CMNSYS.SYSWFILE;
        CMNMTX.MTX001C = CMNSYS.SYS012C;
        for (int k = 1; k <= CMNIO.IONCELL; ++k) CMNIO.IOCELLS[k] = 0;
        CMNIO.IOCELLS[1] = 2;
        CMNOBV.OBV0448 = 0;
    } else {
        CMNOBV.OBV0448 = 1;
        if (CMNMTX.MTXUNIT == 0) {
            ERROR(10489, 1, 3);
            return;
        }
    }
    const std::int32_t group = DSC.DAGRPVAR;
    MTXMRD(DSC.DANVARS, ws, 1, &group, -4);
    if (CMNGLB.GLBERRFL) return;
    for (std::int32_t i = 0; i < DSC.DANVARS; ++i) {
        std::int32_t error = 0;
        MTXVAR(varlist[i], error, ws);
        if (error) {
            ERROR(10474, 1, -4);
            return;
        }
    }
    if (!CMNMTX.MTXACTIV) {
        MTXDIC(ws);
        std::int32_t status = 0;
        FCLCHN(ws, CMNMTX.MTXUNIT, status);
        if (status != 0) quav::report(status, 1, 3, quav::unit_path(CMNMTX.MTXUNIT));
    }
}

namespace {

// One value of a row: a value that is not a number or is infinite (the
// reader would not take it back) is written as missing, and noted for the
// warning.
void put(double x, Workspace& ws) {
    if (x != CMNGLB.GLBSYSMS && !(std::fabs(x) <= CMNMCH.MCHBIG)) {
        x = CMNGLB.GLBSYSMS;
        DSC.DAMXUNWR = 1;
    }
    MTXVOB(x, ws);
}

// The value rows of one group (or the pooled rows with code GLBSYSMS).
void vector_row(void (*begin)(Workspace&, std::int32_t, const void*), Workspace& ws, double code,
                const std::vector<double>& v) {
    begin(ws, 1, &code);
    for (double x : v) put(x, ws);
    MTXWRT(ws);
}

void count_row(bool counts, Workspace& ws, double code, double value) {
    if (counts) MTXCNT(0, 0, 0, ws, 1, &code);
    else MTXNOC(0, 0, 0, ws, 1, &code);
    for (std::int32_t i = 0; i < DSC.DANVARS; ++i) put(value, ws);
    MTXWRT(ws);
}

// STDDEV and CORR rows from centred cross products c(i, j) over df.
void spread_rows(Workspace& ws, double code, const std::vector<double>& c, double df) {
    const std::int32_t n = DSC.DANVARS;
    auto C = [&](std::int32_t i, std::int32_t j) { return c[static_cast<std::size_t>((j - 1) * n + i - 1)]; };
    std::vector<bool> zero(static_cast<std::size_t>(n) + 1);
    std::vector<double> sd(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) {
        zero[static_cast<std::size_t>(i)] = C(i, i) <= 0.0;  // set to 0 by the zero-difference test
        // Rounding can leave a centred sum of squares just below 0.
        sd[static_cast<std::size_t>(i - 1)] = zero[static_cast<std::size_t>(i)] ? 0.0 : std::sqrt(std::max(C(i, i), 0.0) / df);
    }
    vector_row(MTXSTD, ws, code, sd);
    for (std::int32_t j = 1; j <= n; ++j) {
        MTXCRR(j, "CORR    ", ws, 1, &code);
        for (std::int32_t i = 1; i <= n; ++i) {
            double r;
            if (zero[static_cast<std::size_t>(j)] || zero[static_cast<std::size_t>(i)]) r = CMNGLB.GLBSYSMS;
            else if (i == j) r = 1.0;
            else {
                // Two small sums of squares whose product underflows are
                // rooted one by one.
                const double p = C(j, j) * C(i, i);
                const double d = p > 0.0 && p <= CMNMCH.MCHBIG ? std::sqrt(p) : std::sqrt(C(j, j)) * std::sqrt(C(i, i));
                r = std::clamp(C(i, j) / d, -1.0, 1.0);
            }
            put(r, ws);
        }
        MTXWRT(ws);
    }
}

void report_line(bool pathA) {
    char text8[8];
    FINFO2(CMNMTX.MTXUNIT, text8);
    DSPLCK(1, 2);
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, pathA ? "Matrix file saved on " : "MATRIX MATERIALS WERE WRITTEN ON ");
    if (CMNMTX.MTXACTIV) {
        LNTEXT(line, L, pathA ? "the working file." : "THE WORKING FILE");
    } else {
        const std::int32_t w = ICHWDC(CMNIO.IOFILTXT, 1, 255, 32);
        const std::int32_t room = std::max(0, CMNGLB.GLBPGWID - (pathA ? 22 : 33));
        LNWORDS(line, L, CMNIO.IOFILTXT, 1, std::min(w, room));
        if (pathA) LNTEXT(line, L, ".");
    }
    LNSHOW(1, 2, line, L);
}

}  // namespace

void DSCMXWRT(Workspace& ws, quav::View<const std::int32_t> counts, const DscGroupData& g) {
    const std::int32_t G = DSC.DANGROUP, n = DSC.DANVARS;
    const std::int64_t ntri = std::int64_t{n} * (n + 1) / 2;
    DSC.DAMXUNWR = 0;
    std::vector<double> mean(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n) * n);
    for (std::int32_t k = 1; k <= G; ++k) {
        const double code = DSC.DAGRPLO + k - 1, W = g.weight(k);
        const std::int32_t cnt = counts[k - 1];
        count_row(false, ws, code, W);
        count_row(true, ws, code, cnt);
        if (cnt <= 0 || !(W > 0.0)) continue;  // a mean needs a positive weight
        for (std::int32_t i = 1; i <= n; ++i) mean[static_cast<std::size_t>(i - 1)] = g.sum(k, i) / W;
        vector_row(MTXMEA, ws, code, mean);
        if (!g.pathA || cnt < 2 || W < 1.005) continue;
        const quav::View<const double> b = g.block(k);
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= n; ++j) {
                const std::int64_t r = std::max(i, j), s = std::min(i, j);
                const double x = b[r * (r - 1) / 2 + s - 1], si = b[ntri + i - 1], sj = b[ntri + j - 1];
                c[static_cast<std::size_t>((j - 1) * n + i - 1)] = QZRDIF(x, si * sj / W, W) ? 0.0 : x - si * sj / W;
            }
        spread_rows(ws, code, c, W - 1.0);
    }
    const double df = DSC.DASUMWT - DSC.DANEGRP;
    if (!g.pathA && df >= 0.005 && DSC.DANCASES > DSC.DANEGRP) {
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= n; ++j) {
                const std::int64_t r = std::max(i, j), s = std::min(i, j);
                double w = g.total[r * (r - 1) / 2 + s - 1];
                double q = 0.0;
                for (std::int32_t k = 1; k <= G; ++k) {
                    const double W = g.weight(k);
                    if (W > 0.0) q += g.sum(k, i) * g.sum(k, j) / W;
                }
                c[static_cast<std::size_t>((j - 1) * n + i - 1)] = QZRDIF(w, q, DSC.DASUMWT) ? 0.0 : w - q;
            }
        spread_rows(ws, CMNGLB.GLBSYSMS, c, df);
    }
    if (DSC.DAMXUNWR) ERROR(10820, 1, 2);
    report_line(g.pathA);
}
