// The printers of the canonical problem: the line that reports a failed
// decomposition, and the table of canonical discriminant functions (the
// narrow layout up to 117 columns, the wide one beyond).
#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "support/linebuilder.h"

namespace dsc {

// Formats canonical results for the listing, each table line being built in one buffer by LNBEGIN,
// a run of appended fields and LNSHOW, so the fields must be appended from left to right. The
// function table puts each eigenvalue left of a colon and the test of the functions still
// remaining right of it, with test_part filling that right half. In the failure line, any status
// other than kEigenNotPositiveDefinite is reported as a failure to converge.
void print_eigen_failure(std::int32_t status) {
    DSPLCK(1, 4);
    if (status == kEigenNotPositiveDefinite)
        show_line(4, {"*** Program Error *** The total ", "covariance matrix is not positive definite."});
    else
        show_line(4, {"*** Error *** The eigenvalue", " problem failed to converge."});
}

namespace {

// The test of the functions after `after` on the line in hand.
void test_part(char* line, bool narrow, std::int32_t after, double lam, double chi, std::int32_t df, double sig) {
    // The widths continue the caller's line after its colon and must match the hand-built line for
    // 0 functions. In the narrow layout the number ends in column 46 and lambda starts in column
    // 48; in the wide one these are columns 66 and 67.
    if (narrow) {
        LNINT(line, L, after, 4);
        LNTEXT(line, L, " ");
        LNREAL(line, L, lam, 7, 7, 0.0);
        LNTEXT(line, L, " ");
        LNREAL(line, L, chi, 10, 3, 0.0);
        LNTEXT(line, L, " ");
        LNINT(line, L, df, 5);
        LNTEXT(line, L, " ");
        LNREAL(line, L, sig, 6, 4, 0.0);
    } else {
        LNINT(line, L, after, 6);
        LNREAL(line, L, lam, 16, 7, 0.0);
        LNREAL(line, L, chi, 15, 5, 0.0);
        LNINT(line, L, df, 7);
        LNREAL(line, L, sig, 9, 4, 0.0);
    }
}

}  // namespace

void print_function_table(const FunctionTable& t) {
    const std::int32_t m = static_cast<std::int32_t>(t.rows.size());
    // A full narrow line takes 78 characters and a full wide one 113.
    const bool narrow = DSC.DAWIDTH <= 117;
    // The 11 is 8 lines of headings, the line for 0 functions and 2 for the closing note; with 3
    // functions the table asks for 14 lines.
    page_check(m + 11);
    DSPLCK(1, 8);
    char line[L];
    if (narrow) {
        show_line(3, {"                       Canonical Discriminant Functions"});
        show_line(3, {"                 Pct of   Cum  Canonical  After  Wilks'"});
        show_line(1, {" Fcn Eigenvalue Variance  Pct     Corr", "      Fcn  Lambda  Chi-square  df  Sig"});
    } else {
        show_line(3, {"                                          Canonical Discriminant Functions"});
        show_line(3, {"                      Percent of  Cumulative    Canonical  :", "   After"});
        show_line(1, {"Function  Eigenvalue   Variance     Percent", "    Correlation : Function  Wilks' Lambda  ",
                      "Chi-square      df  Significance"});
    }
    DSPLST(1, 1, " ", 1);
    DSPLCK(1, 1);
    LNBEGIN(line, L);
    if (narrow) {
        LNREPEAT(line, L, 40, " ");
        LNTEXT(line, L, ":");
        LNREPEAT(line, L, 4, " ");
        LNTEXT(line, L, "0 ");
        LNREAL(line, L, t.lambda0, 7, 7, 0.0);
        LNTEXT(line, L, " ");
        LNREAL(line, L, t.chi0, 10, 3, 0.0);
        LNTEXT(line, L, " ");
        LNINT(line, L, t.df0, 5);
        LNTEXT(line, L, " ");
        LNREAL(line, L, t.sig0, 6, 4, 0.0);
    } else {
        LNREPEAT(line, L, 59, " ");
        LNTEXT(line, L, ":");
        LNREPEAT(line, L, 5, " ");
        LNTEXT(line, L, "0");
        LNREAL(line, L, t.lambda0, 16, 7, 0.0);
        LNREAL(line, L, t.chi0, 15, 5, 0.0);
        LNINT(line, L, t.df0, 7);
        LNREPEAT(line, L, 3, " ");
        LNREAL(line, L, t.sig0, 6, 4, 0.0);
    }
    LNSHOW(1, 1, line, L);
    for (std::int32_t i = 1; i <= m; ++i) {
        const FunctionRow& r = t.rows[static_cast<std::size_t>(i - 1)];
        // The blank holds the place of the star, so later columns do not shift.
        const char* mark = r.kept ? "*" : " ";
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        if (narrow) {
            LNINT(line, L, i, 3);
            LNTEXT(line, L, mark);
            LNTEXT(line, L, " ");
            LNREAL(line, L, r.eigenvalue, 9, 4, 0.0);
            LNTEXT(line, L, " ");
            LNREAL(line, L, r.pct, 7, 2, 0.0);
            LNTEXT(line, L, " ");
            LNREAL(line, L, r.cum, 7, 2, 0.0);
            LNTEXT(line, L, " ");
            LNREAL(line, L, r.corr, 8, 4, 0.0);
            LNTEXT(line, L, i < m ? " : " : " :");
        } else {
            LNINT(line, L, i, 5);
            LNTEXT(line, L, mark);
            LNREAL(line, L, r.eigenvalue, 14, 5, 0.0);
            LNREAL(line, L, r.pct, 9, 2, 0.0);
            LNREAL(line, L, r.cum, 13, 2, 0.0);
            LNREAL(line, L, r.corr, 15, 7, 0.0);
            LNTEXT(line, L, "  :");
        }
        // Row i holds the test after i functions, so nothing is left to test in the last row,
        // which ends at its colon. With m = 3 the tests stand on the line for 0 and on rows 1 and
        // 2.
        if (i < m) test_part(line, narrow, i, r.lambda, r.chi, r.df, r.sig);
        LNSHOW(1, 1, line, L);
    }
    DSPLCK(1, 2);
    LNBEGIN(line, L);
    LNTEXT(line, L, "   * Marks the ");
    // This count comes from nfunc but the stars from each row's kept, so the caller must fill both
    // consistently.
    LNINT(line, L, t.nfunc, 0);
    LNTEXT(line, L, " canonical discriminant ");
    LNTEXT(line, L, "functions remaining in the analysis.");
    LNSHOW(1, 2, line, L);
}

}  // namespace dsc
