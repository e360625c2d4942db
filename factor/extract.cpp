// The extraction of one extraction record: the method's routine (principal
// components, PAF, ALPHA, IMAGE, ULS, GLS or ML), the outcome lines, the test
// of fit, the Factor Matrix and the Final Statistics, the factor matrix
// materials and the reproduced correlations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "factor/codes.h"
#include "factor/driver.h"
#include "factor/data.h"
#include "factor/fmatrix.h"
#include "factor/iterative.h"
#include "factor/mlext.h"
#include "factor/numerics.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace fac;

namespace {

// Method codes and short names.
constexpr std::string_view kShortName[8] = {"     ", "PC   ", "PAF  ", "ALPHA", "IMAGE",
                                            "ULS  ", "GLS  ", "ML   "};


// The method's own routine.  Leaves the loadings in analysis array 3, the
// eigenvalues or sums of squared loadings in array 2 and the communalities
// in array 13; chisq receives the statistic of the test of fit (GLS, ML).
std::int32_t run_method(Workspace& ws, std::int32_t method, std::int32_t m, std::int32_t iterate,
                        double& chisq) {
    // The status codes are 0 for a normal end, 1 when the iteration limit was reached with usable
    // results, and 2 to 5 when the extraction broke down; FACEXMSG turns them into text.
    std::int32_t status = 0;
    // Methods that compute no statistic leave this zero, which test_of_fit takes as nothing to
    // test.
    chisq = 0.0;
    const std::int32_t F = FAC.FANFACT;
    // Cells of a packed triangle with its diagonal: m = 4 gives 4 * 5 / 2 = 10.
    const std::int32_t nv = m * (m + 1) / 2;
    const quav::View<const double> R = proc_view(ws, kWsR);
    auto A = [&](int k) { return analysis_array(ws, k); };
    const quav::View<std::int32_t> ind = analysis_cells(ws, 12, m);

    switch (method) {
        case kPAF:
            FACPAF(ws, m, F, nv, R, A(2), A(3), A(13), A(1), A(14), A(4), A(5), A(6), A(7), A(8),
                   A(9), A(10), A(11), ind, FAC.FAECONV, FAC.FAEXCRIT, iterate, FAC.FAEXITER, status);
            break;
        case kALPHA:
            FACALPHA(ws, m, F, nv, R, A(2), A(3), A(13), A(1), A(14), A(4), A(5), A(6), A(7), A(8),
                     A(9), A(10), A(11), ind, FAC.FAECONV, FAC.FAEXCRIT, iterate, FAC.FAEXITER, status);
            break;
        // IMAGE alone is handed arrays 15 and 16; FACEXTR prints array 16 after a successful run.
        case kIMAGE:
            FACIMAGE(m, F, nv, R, A(2), A(3), A(13), A(1), A(15), A(16), A(4), A(5), A(6), A(7),
                     A(8), A(9), A(10), A(11), ind, proc_view(ws, kWsInverse), FAC.FAMINEIG, status);
            break;
        case kULS:
        case kGLS:
        case kML: {
            // The fit is computed from the correlations (ULS) or their inverse.
            const quav::View<const double> X =
                method == kULS ? R : quav::View<const double>(proc_view(ws, kWsInverse));
            double fmin = 0.0;
            // The shared routines number the methods from 1, so method - 4 turns ULS 5, GLS 6 and
            // ML 7 into 1, 2 and 3.
            FACMLITR(ws, method - 4, m, F, X, A(3), A(1), A(13), A(2), fmin, A(4), A(5), A(6), A(7),
                     A(8), A(9), ind, A(10), A(11), A(14), A(17), A(18), iterate, FAC.FAEXITER,
                     FAC.FAECONV, FAC.FAEXCRIT, status);
            // The finishing step also runs at status 1, since an extraction stopped by the
            // iteration limit is still printed and used.
            if (status <= 1)
                FACMLFIN(method - 4, m, F, X, A(3), A(1), A(13), A(2), fmin, A(4), A(6), A(8), A(9),
                         A(10), A(11), A(14), A(17), A(18), FAC.FANCASES, chisq, status);
            break;
        }
        default:
            // Principal components need no iteration, so status stays 0 on this path.
            FACLOAD(A(3), A(2), A(13), m, F);
            break;
    }
    return status;
}

// The test of fit of a converged GLS or ML extraction.
void test_of_fit(std::int32_t m, double chisq) {
    const std::int32_t f = FAC.FANFACT;
    // The division is exact, because (m - f) squared and m + f are both odd or both even. With m =
    // 6 and f = 2 this is (16 - 8) / 2 = 4; with m = 4 and f = 2 it is (4 - 6) / 2 = -1, and no
    // test is printed.
    const std::int32_t df = ((m - f) * (m - f) - (m + f)) / 2;
    // Written as a negated comparison so that a NaN statistic is turned away too.
    if (df <= 0 || !(chisq > 0.0)) return;
    // FACRDCOR sets FACORSIG for a matrix read without N rows. The number of cases is then
    // unknown, so a message replaces the significance.
    if (FAC.FACORSIG) {
        ERROR(11379, 1, 1);
    } else {
        const double sig = SIGCHI(chisq, df);
        if (CMNGLB.GLBLNLFT < 3) FACTITLE();
        constexpr std::int32_t L = 131;
        char line[L];
        LNBEGIN(line, L);
        LNTEXT(line, L, "Test of fit of the ");
        LNINT(line, L, f, 4);
        LNTEXT(line, L, "-factor model:");
        LNSHOW(1, 2, line, L);
        LNBEGIN(line, L);
        LNTEXT(line, L, "Chi-square statistic: ");
        LNREAL(line, L, chisq, 10, 4, 0.0);
        LNTEXT(line, L, ", D.F.: ");
        LNINT(line, L, df, 4);
        LNTEXT(line, L, ", Significance: ");
        LNREAL(line, L, sig, 10, 4, 0.0);
        LNSHOW(1, 2, line, L);
        DSPLST(1, 1, " ", 1);
    }
    FACLINES(3);
}

// An outcome line: 72 characters at spacing 2.
struct Line72 : quav::PrintLine {
    void show() const {
        DSPLST(1, 2, text, 72);
        FACLINES(2);
    }
};

}  // namespace

// Takes back the two values in the order in which FACSPEC2 stores them in the extraction record's
// values block; the count is not used.
void FACSETMN(quav::View<const double> values, std::int32_t) {
    FAC.FAMINEIG = values(1);
    FAC.FAECONV = values(2);
}

// Turns the signs of the loadings in place, then prints one to three outcome lines. It must run
// before the loadings are sorted, printed or written. Turning a whole column changes neither the
// communalities nor the reproduced correlations, since both are sums of products within a factor.
void FACEXMSG(std::int32_t method, std::int32_t status, std::int32_t F, std::int32_t iterate,
              std::int32_t m, quav::View<double> A) {
    // Each factor's loadings are turned so that they sum to a non-negative value.
    for (std::int32_t j = 1; j <= F; ++j) {
        const quav::View<double> col = A.column(j, m);
        double sum = 0.0;
        for (std::int32_t i = 1; i <= m; ++i) sum += col(i);
        // Loadings -0.8, 0.3 and -0.1 sum to -0.6 and become 0.8, -0.3 and 0.1. A sum of exactly
        // zero leaves the column as it is.
        if (sum < 0.0)
            for (std::int32_t i = 1; i <= m; ++i) col(i) = -col(i);
    }

    // A code outside 1..7 gets the blank name, which keeps the table index in range.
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
        // PC and IMAGE are left out because run_method gives them no iteration counter to fill.
        if (status == 0 && method != 1 && method != 4) {
            ENCDIC(FAC.FAEXITER, first.text, 30, 4);
            first.put(35, "iterations required.");
        }
    }
    first.show();

    if (status != 0) {
        Line72 second;
        if (status == 1) {
            // The gaps in this text are filled by column: the limit goes into 11-14 and the
            // convergence reached into 51-60. Rewording it means moving those positions as well.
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

// Runs the extraction record that FAC.FACUREX points to, with FAC.FANFACT factors. The outcome is
// reported before a failed run returns, so the listing shows the reason. Status 1 does not count
// as failure.
void FACEXTR(Workspace& ws, std::int32_t m, blk::flag& failed) {
    failed = 0;
    const std::int32_t rec = FAC.FACUREX;
    const std::int32_t method = extraction_rec(ws, rec).method();
    const std::int32_t iterate = extraction_rec(ws, rec).iterate();
    const quav::View<double> loadings = analysis_array(ws, kAnLoadings);
    const char* names = ws.view_text(FAC.FAWSIDX[kWsNames], 8 * static_cast<std::int64_t>(m)).data();

    double chisq = 0.0;
    const std::int32_t status = run_method(ws, method, m, iterate, chisq);
    if (method == kIMAGE && status == 0) FACPRMAT(names, m, analysis_array(ws, 16), 4);

    failed = status > 1;
    FACEXMSG(method, status, FAC.FANFACT, iterate, m, loadings);
    // Status 1 may also leave a statistic, but only a converged solution is tested.
    if ((method == kGLS || method == kML) && status == 0) test_of_fit(m, chisq);
    if (failed) return;

    if (FAC.FAPRINT[FAPR_EXTRACTION - 1]) {
        // Cells 12 served as work space in run_method, so the sort order can only be built once
        // the extraction is over.
        if (FAC.FASORT)
            FACSORTV(analysis_array(ws, kAnLoadings), analysis_cells(ws, 10, m), analysis_cells(ws, 11, m),
                     analysis_cells(ws, 12, m), m, FAC.FANFACT);
        FACPRLOD(names, m, analysis_array(ws, kAnLoadings), FAC.FANFACT, analysis_cells(ws, 11, m),
                 analysis_cells(ws, 12, m), 1);
        FACPRSTA(ws, names, m, analysis_array(ws, kAnEigenvalues), analysis_array(ws, kAnCommunalities),
                 FAC.FANFACT, 2);
    }

    if (FAC.FAWRFAC) {
        // The output matrix is opened only when the first factor matrix is about to be written.
        if (FAC.FAMXPEND) {
            FACMXOPN(ws, ws.view_i4(analysis_rec(ws, FAC.FACURAN).list_index(), m),
                     ws.view_i4(var_header(ws, FAC.FAVARHDR).list_index(), FAC.FANVARS), m);
            // Cleared before the error check, so a failed opening is not tried again. On that
            // return failed is still 0 and the error shows only in GLBERRFL.
            FAC.FAMXPEND = 0;
            if (CMNGLB.GLBERRFL) return;
        }
        FACWRFAC(m, FAC.FANFACT, analysis_array(ws, kAnLoadings), ws);
        FAC.FAWRFAC = 0;  // once per split group, whatever the number of extractions
    }

    if (FAC.FAPRINT[FAPR_REPR - 1]) {
        FACREPR(names, analysis_array(ws, kAnWork), analysis_array(ws, kAnLoadings), proc_view(ws, kWsR), m,
                FAC.FANFACT);
    }
}
