// The extraction of one extraction record: the method's routine (principal
// components here), the outcome lines, the Factor Matrix and the Final
// Statistics, and the reproduced correlations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "factor/driver.h"
#include "factor/facdata.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"

namespace {

// Method short names and the words used in the messages for the methods this
// version does not carry.
constexpr std::string_view kShortName[8] = {"     ", "PC   ", "PAF  ", "ALPHA", "IMAGE",
                                            "ULS  ", "GLS  ", "ML   "};
constexpr std::string_view kMethodWords[8] = {
    "", "", "principal-axis factoring (PAF)", "alpha factoring (ALPHA)", "image factoring (IMAGE)",
    "unweighted least squares extraction (ULS)", "generalized least squares extraction (GLS)",
    "maximum likelihood extraction (ML)"};

double* an_array(Workspace& ws, int k) { return ws.r8_at(FAC.FAANIDX[k], FAC.FAANCNT[k]); }
std::int32_t* an_cells(Workspace& ws, int k, std::int32_t n) {
    return ws.cells_at(2 * static_cast<std::int64_t>(FAC.FAANIDX[k]) - 1, n);
}

struct Line72 {
    char text[73];
    Line72() { std::memset(text, ' ', sizeof text); }
    void put(std::int32_t column, std::string_view s) {
        std::memcpy(text + column - 1, s.data(), std::min<std::size_t>(s.size(), 73 - column));
    }
    void show() {
        DSPLST(1, 2, text, 72);
        FACLINES(2);
    }
};

}  // namespace

void FACSETMN(const double* values, std::int32_t) {
    FAC.FAMINEIG = values[0];
    FAC.FAECONV = values[1];
}

void FACLOAD(double* V, const double* EV, double* H, std::int32_t N, std::int32_t F) {
    for (std::int32_t j = 0; j < F; ++j) H[j] = std::sqrt(std::fabs(EV[j]));
    for (std::int32_t j = 0; j < F; ++j) {
        double* col = V + static_cast<std::int64_t>(j) * N;
        for (std::int32_t i = 0; i < N; ++i) col[i] *= H[j];
    }
    for (std::int32_t i = 0; i < N; ++i) {
        double h = 0.0;
        for (std::int32_t j = 0; j < F; ++j) {
            const double v = V[static_cast<std::int64_t>(j) * N + i];
            h += v * v;
        }
        H[i] = h;
    }
}

void FACEXMSG(std::int32_t method, std::int32_t status, std::int32_t F, std::int32_t iterate,
              std::int32_t m, double* A) {
    // Each factor's loadings are turned so that they sum to a non-negative value.
    for (std::int32_t j = 0; j < F; ++j) {
        double* col = A + static_cast<std::int64_t>(j) * m;
        double sum = 0.0;
        for (std::int32_t i = 0; i < m; ++i) sum += col[i];
        if (sum < 0.0)
            for (std::int32_t i = 0; i < m; ++i) col[i] = -col[i];
    }

    const std::string_view name = (method >= 1 && method <= 7) ? kShortName[method] : kShortName[0];
    Line72 first;
    first.put(1, name);
    if (status >= 1) {
        first.put(7, "attempted to extract");
        ENCDIC(F, first.text, 28, 3);
        first.put(32, "factors.");
    } else {
        first.put(7, "extracted");
        ENCDIC(F, first.text, 17, 3);
        first.put(21, "factors.");
        if (status == 0 && method != 1 && method != 4) {
            ENCDIC(FAC.FAEXITER, first.text, 30, 4);
            first.put(35, "iterations required.");
        }
    }
    first.show();

    if (status != 0) {
        Line72 second;
        if (status == 1) {
            second.put(1, "More than      iterations required. Convergence =          ");
            ENCDIC(iterate, second.text, 11, 4);
            ENCDCC(FAC.FAEXCRIT, second.text, 51, 10, 5, 0.0);
        } else {
            second.put(1, "In iteration");
            ENCDIC(FAC.FAEXITER, second.text, 14, 4);
            switch (status) {
                case 2: second.put(19, "no local minimum was found."); break;
                case 3: second.put(19, "communality of a variable exceeded 1.0."); break;
                case 4: second.put(19, "hessian was not positive definite."); break;
                case 5: second.put(19, "eigenvalues and/or eigenvectors are not calculable."); break;
                default: break;
            }
        }
        second.show();
    }
    if (status > 1) {
        Line72 third;
        third.put(1, "Extraction was terminated.");
        third.show();
    }
}

void FACEXTR(Workspace& ws, std::int32_t m, blk::flag& failed) {
    failed = 0;
    const std::int32_t rec = FAC.FACUREX;
    const std::int32_t method = ws.cell(rec);
    const std::int32_t status = 0;
    double* loadings = an_array(ws, 3);

    if (method != 1) {
        const std::string_view what =
            (method >= 2 && method <= 7) ? kMethodWords[method] : std::string_view("this extraction method");
        fac_not_built(what);
        failed = 1;
        return;
    }
    FACLOAD(loadings, an_array(ws, 2), an_array(ws, 13), m, FAC.FANFACT);

    failed = status > 1;
    FACEXMSG(method, status, FAC.FANFACT, ws.cell(rec + 2), m, loadings);
    if (failed) return;

    const char* names = ws.bytes(FAC.FAWSIDX[7], 8 * static_cast<std::int64_t>(m));
    if (FAC.FAPRINT[FAPR_EXTRACTION - 1]) {
        std::int32_t* order = an_cells(ws, 11, m);
        std::int32_t* groups = an_cells(ws, 12, m);
        if (FAC.FASORT) FACSORTV(loadings, an_cells(ws, 10, m), order, groups, m, FAC.FANFACT);
        FACPRLOD(names, m, loadings, FAC.FANFACT, order, groups, 1);
        FACPRSTA(ws, names, m, an_array(ws, 2), an_array(ws, 13), FAC.FANFACT, 2);
    }

    if (FAC.FAWRFAC) {
        fac_not_built("writing the factor matrix (MATRIX OUT with FAC=)");
        return;
    }

    if (FAC.FAPRINT[FAPR_REPR - 1]) {
        const double* R = ws.r8c_at(FAC.FAWSIDX[8], FAC.FAWSCNT[8]);
        FACREPR(names, an_array(ws, 19), loadings, R, m, FAC.FANFACT);
    }
}
