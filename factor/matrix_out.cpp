// FACTOR's matrix output: the output's dictionary and file are prepared when
// the first analysis writes, then each split group adds its correlation
// matrix materials (MEAN, STDDEV, N and CORR rows) or its factor matrix
// (FACTOR rows), and a line of the listing says where they went.  Also the
// matrix part of the entry's release step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "factor/codes.h"
#include "factor/data.h"
#include "factor/fmatrix.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "support/linebuilder.h"

namespace {

constexpr std::string_view kNoName = "        ";

// Element (i, j) of a packed symmetric matrix, either order.
double packed(quav::View<const double> a, std::int32_t i, std::int32_t j) {
    if (j > i) std::swap(i, j);
    return a[static_cast<std::int64_t>(i) * (i - 1) / 2 + j - 1];
}

// One vector row: the value of each analysis variable's VARIABLES-list
// position.
void vector_row(std::string_view kind, quav::View<const double> values, quav::View<const std::int32_t> positions,
                std::int32_t m,
                Workspace& ws) {
    double none = 0.0;
    MTXREC(kNoName, kind, ws, 0, &none);
    for (std::int32_t k = 1; k <= m; ++k) MTXVOB(values[positions[k - 1] - 1], ws);
    MTXWRT(ws);
}

// "<what> written to the <file> file.", the file cut to the page width less
// 40 characters (none of it on a page narrower than that).
void destination_line(std::string_view what) {
    char text8[8];
    FINFO2(CMNMTX.MTXUNIT, text8);
    char line[131];
    LNBEGIN(line, 131);
    LNTEXT(line, 131, what);
    if (CMNMTX.MTXACTIV) {
        LNTEXT(line, 131, "WORKING");
    } else {
        const std::int32_t w = ICHWDC(CMNIO.IOFILTXT, 1, 255, 32);
        const std::int32_t room = std::max(0, CMNGLB.GLBPGWID - 40);
        LNWORDS(line, 131, CMNIO.IOFILTXT, 1, std::min(w, room));
    }
    LNTEXT(line, 131, " file.");
    LNSHOW(1, 2, line, 131);
    FACLINES(2);
}

}  // namespace

void FACMXOPN(Workspace& ws, quav::View<const std::int32_t> analysis_list,
              quav::View<const std::int32_t> variables_list, std::int32_t m) {
    if (CMNDIC.DICCURID == 0) {
        ERROR(11356, 2, 4);
        return;
    }
    if (FAC.FAWRCOR) {
        std::int32_t none = 0;
        MTXMRD(m, ws, 0, &none, -4);
    } else if (FAC.FAWRFAC) {
        MTXFAC(m, ws);
    }
    for (std::int32_t k = 1; k <= m; ++k) {
        const std::int32_t index = variables_list(analysis_list(k));
        std::int32_t error = 0;
        MTXVAR(index, error, ws);
        if (error) {
            std::string name;
            if (const quav::Dictionary* d = quav::current_dictionary();
                d != nullptr && index >= 1 && index <= d->npositions())
                name = d->positions[static_cast<std::size_t>(index - 1)].name;
            quav::report(11330, 2, 4, name);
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

void FACWRCOR(std::int32_t m, quav::View<const double> means, quav::View<const double> sds,
              quav::View<const double> cases, quav::View<const std::int32_t> analysis_list,
              quav::View<const double> pair_counts, quav::View<const double> R, Workspace& ws) {
    const quav::View<const std::int32_t> p = analysis_list;
    double none = 0.0;
    vector_row("MEAN    ", means, p, m, ws);
    vector_row("STDDEV  ", sds, p, m, ws);
    if (FAC.FAMISSNG == fac::kMeanSub) {
        // Mean substitution: the number of cases the analysis used, for every
        // variable, so that reading the file back gives the same results.
        MTXREC(kNoName, "N       ", ws, 0, &none);
        for (std::int32_t k = 1; k <= m; ++k) MTXVOB(FAC.FANCASES, ws);
        MTXWRT(ws);
    } else if (FAC.FAMISSNG != fac::kPairwise) {
        vector_row("N       ", cases, p, m, ws);
    } else {
        // A matrix of numbers of cases: each pair's count, and on the
        // diagonal the variable's own.
        for (std::int32_t r = 1; r <= m; ++r) {
            MTXCRR(r, "N       ", ws, 0, &none);
            for (std::int32_t s = 1; s <= m; ++s)
                MTXVOB(r == s ? cases[p[r - 1] - 1] : packed(pair_counts, p[r - 1], p[s - 1]), ws);
            MTXWRT(ws);
        }
    }
    for (std::int32_t r = 1; r <= m; ++r) {
        MTXCRR(r, "CORR    ", ws, 0, &none);
        for (std::int32_t s = 1; s <= m; ++s) {
            const double v = packed(R, r, s);
            // A correlation that could not be computed (stored as 99.0) is
            // written as missing.
            MTXVOB(std::fabs(v) <= 1.0 ? v : CMNGLB.GLBSYSMS, ws);
        }
        MTXWRT(ws);
    }
    destination_line("Correlation matrix written to the ");
}

void FACWRFAC(std::int32_t m, std::int32_t f, quav::View<const double> loadings, Workspace& ws) {
    const std::int32_t rows = std::min(f, m);
    for (std::int32_t k = 1; k <= rows; ++k) {
        MTXFTR(k, "FACTOR  ", ws);
        for (std::int32_t j = 1; j <= m; ++j) MTXVOB(loadings[static_cast<std::int64_t>(k - 1) * m + j - 1], ws);
        MTXWRT(ws);
    }
    destination_line("Factor matrix written to the ");
}

void fac_matrix_release(Workspace& ws) {
    if (CMNMTX.MTXACTIV && !CMNGLB.GLBERRFL) MTXNDI(ws);
    // The input is closed on every path: after an error too, its record
    // block and dictionary are given back.
    if (FAC.FACORIN || FAC.FAFACIN) MTXCLI(ws);
    if (FAC.FAMXOUT && !CMNGLB.GLBERRFL) MTXCLS(ws);
    fac_mx_restore_split();
}
