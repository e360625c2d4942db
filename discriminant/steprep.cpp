// The reports of the stepwise selection: the statistics after a step, the
// tables of the variables in and not in the analysis, the summary table,
// and the F statistics between pairs of groups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "discriminant/stepwise.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace dsc;

// Turns the state left by the selection steps into printed text, without choosing variables or
// altering the matrices. The step report and the summary table both convert Wilks' lambda to an F
// through the one routine here, so their figures agree. The remaining tables read the statistics,
// state codes and group pairs that the candidate pass stored in DscStep, so that pass must have
// run for the current set of variables first. Counts, method and total weight come from the shared
// DSC block. The summary instead replays the signed step history, and the pairwise table works
// from group sums and the swept within-groups matrix.
void dsc_wilks_f(double lambda, std::int32_t p, double& F, std::int32_t& df1, double& df2, double& sig) {
    const double N = DSC.DASUMWT;
    const std::int32_t g = DSC.DANEGRP, q = g - 1;
    // For p = 2, g = 3 and N = 30, m is 26.5, a is 8 and t is sqrt(3/12) = 0.5, so df1 is 4 and
    // df2 is 53 - 2 + 1 = 52. A lambda of 0.25 then gives y = 0.5 and F = 0.5 * 52 / (0.5 * 4) =
    // 13.
    const double m = N - (p + g + 2) * 0.5;
    const double a = static_cast<double>(p) * p + static_cast<double>(q) * q;
    df1 = p * q;
    // The sum a equals 5 just when p and q are 1 and 2 in either order. Then df1 is 2 and the
    // quotient would be 0/0, so its limit of 1 is set directly.
    const double t = a == 5.0 ? 1.0 : std::sqrt((a - 5.0) / (static_cast<double>(df1) * df1 - 4.0));
    df2 = m / t - df1 * 0.5 + 1.0;
    const double y = std::exp(std::log(lambda) * t);
    F = (1.0 - y) * df2 / (y * df1);
    sig = SIGF(F, df1, df2);
}

namespace {

// Converts a group's position, counted from 1, to the code the user knows: with DAGRPLO at 3,
// position 1 prints as 3. A position of 0, meaning no pair was found, comes out as DAGRPLO - 1.
std::int32_t code(std::int32_t k) { return DSC.DAGRPLO + k - 1; }

// The leading blanks line the text up over the numeric columns of both variable tables, so a
// changed string shifts the heading against its figures. Methods without a case of their own share
// the Wilks heading.
const char* criterion_heading() {
    switch (DSC.DAMETHOD) {
        case dsc::kMahal: return "   D Squared    Between Groups";
        case dsc::kMaxMinF: return "   Minimum F    Between Groups";
        case dsc::kMinResid: return "Residual Variance";
        case dsc::kRao: return "     Rao's V";
        default: return " Wilks' Lambda";
    }
}

// The step number comes from DANSTEP at the time of printing, so the tables must be printed before
// the next step raises it.
void dashes_title(const char* text) {
    char line[L];
    LNBEGIN(line, L);
    LNREPEAT(line, L, 16, "-");
    LNTEXT(line, L, text);
    LNINT(line, L, DSC.DANSTEP, 0);
    LNTEXT(line, L, " ");
    LNREPEAT(line, L, 16, "-");
    LNSHOW(1, 3, line, L);
}

}  // namespace

// Expects the step to be complete: DANENTER, the log determinants behind lambda and the criterion
// must all describe the same set of variables. At least one variable must be in, since the F
// conversion divides by df1. The positions ka and kb matter for the two pairwise methods; other
// callers pass 0.
void DSCSTPRT(DscStep& c, double crit, std::int32_t ka, std::int32_t kb) {
    const double N = DSC.DASUMWT;
    const std::int32_t g = DSC.DANEGRP, q = g - 1, pp = DSC.DANENTER;
    const double lambda = c.lambda();
    char line[L];
    DSPLCK(1, 3);
    LNBEGIN(line, L);
    LNREPEAT(line, L, 35, " ");
    LNTEXT(line, L, "Degrees of Freedom  Signif.   Between Groups");
    LNSHOW(1, 2, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "Wilks' Lambda");
    LNREAL(line, L, lambda, 15, 5, 0.0);
    LNINT(line, L, pp, 9);
    LNINT(line, L, q, 5);
    LNREAL(line, L, N - g, 11, 1, 0.0);
    LNSHOW(1, 1, line, L);
    double F = 0.0, df2 = 0.0, sig = 0.0;
    std::int32_t df1 = 0;
    dsc_wilks_f(lambda, pp, F, df1, df2, sig);
    DSPLCK(1, 1);
    LNBEGIN(line, L);
    // Rao's conversion is exact with up to three groups or up to two variables, hence the two
    // captions. Each caption plus its number takes 28 columns (13 + 15 or 14 + 14), which keeps
    // the degrees of freedom under those of the lambda line.
    if (g <= 3 || pp <= 2) {
        LNTEXT(line, L, "Equivalent F ");
        LNREAL(line, L, F, 15, 5, 0.0);
    } else {
        LNTEXT(line, L, "Approximate F ");
        LNREAL(line, L, F, 14, 5, 0.0);
    }
    LNREPEAT(line, L, 4, " ");
    LNINT(line, L, df1, 10);
    LNREAL(line, L, df2, 11, 1, 0.0);
    LNREAL(line, L, sig, 8, 4, 0.0);
    LNSHOW(1, 1, line, L);
    // The denominator degrees of freedom for comparing two groups on pp variables. With N = 30, g
    // = 3 and pp = 2 this is 30 - 4 = 26.
    const double f2 = N - (pp + g - 1);
    // Position 0 stands for no group, so the weight is looked up for positive positions alone.
    const double wa = ka > 0 ? c.g.weight(ka) : 0.0, wb = kb > 0 ? c.g.weight(kb) : 0.0;
    switch (DSC.DAMETHOD) {
        case dsc::kMahal: {
            // Rescales the squared distance to an F. With N = 30, g = 3, pp = 2 and two groups of
            // weight 10, a distance of 5.4 gives 26 * 100 * 5.4 / (27 * 2 * 20) = 13. The summary
            // table repeats this formula, so the two must change together.
            const double Fm = f2 * wa * wb * crit / ((N - g) * pp * (wa + wb));
            const double s = SIGF(Fm, pp, f2);
            DSPLCK(1, 3);
            LNBEGIN(line, L);
            LNTEXT(line, L, " Minimum D squared");
            LNREAL(line, L, crit, 15, 6, 0.0);
            LNREPEAT(line, L, 29, " ");
            LNINT(line, L, code(ka), 9);
            LNINT(line, L, code(kb), 9);
            LNSHOW(1, 2, line, L);
            LNBEGIN(line, L);
            LNTEXT(line, L, " Equivalent F");
            LNREAL(line, L, Fm, 20, 6, 0.0);
            LNINT(line, L, pp, 10);
            LNREAL(line, L, f2, 11, 1, 0.0);
            LNREAL(line, L, s, 8, 4, 0.0);
            LNSHOW(1, 2, line, L);
            break;
        }
        case dsc::kMaxMinF: {
            // For this method DSCCRIT has already applied the F scaling to the distance, so crit
            // goes to the significance routine as it is.
            const double s = SIGF(crit, pp, f2);
            DSPLCK(1, 2);
            LNBEGIN(line, L);
            LNTEXT(line, L, "Minimum F");
            LNREAL(line, L, crit, 23, 5, 0.0);
            LNINT(line, L, pp, 10);
            LNREAL(line, L, f2, 11, 1, 0.0);
            LNREAL(line, L, s, 8, 4, 0.0);
            LNINT(line, L, code(ka), 9);
            LNINT(line, L, code(kb), 9);
            LNSHOW(1, 2, line, L);
            break;
        }
        case dsc::kMinResid:
            DSPLCK(1, 2);
            LNBEGIN(line, L);
            LNTEXT(line, L, "Residual variance");
            LNREAL(line, L, crit, 11, 5, 0.0);
            LNSHOW(1, 2, line, L);
            break;
        case dsc::kRao: {
            // V is referred to a chi-square with one degree of freedom for each variable and each
            // group beyond the first; three variables and four groups give 9.
            const std::int32_t df = pp * q;
            const double s = SIGCHI(crit, df);
            DSPLCK(1, 2);
            LNBEGIN(line, L);
            LNTEXT(line, L, "Rao's V");
            LNREPEAT(line, L, 10, " ");
            LNREAL(line, L, crit, 11, 5, 0.0);
            LNINT(line, L, df, 14);
            LNREPEAT(line, L, 12, " ");
            LNREAL(line, L, s, 7, 4, 0.0);
            LNTEXT(line, L, " (Approx.)");
            LNSHOW(1, 2, line, L);
            break;
        }
        default: break;
    }
}

void DSCINOUT(DscStep& c) {
    const bool pairs = dsc::is_pairwise(DSC.DAMETHOD);
    const std::int32_t pp = DSC.DANENTER, p = c.p;
    constexpr std::int32_t L2 = 133;
    char line[L2], name[8];
    if (pp > 0) {
        bool first = true;
        for (std::int32_t i = 1; i <= p; ++i) {
            if (!c.in(i)) continue;
            // The heading is tied to the first variable that qualifies, not to i = 1, and is
            // repeated when no line is left for the next row.
            if (first || DSPLRM(1) < 1) {
                DSPLCK(1, 5);
                dashes_title(" Variables in the Analysis after Step ");
                DSPLST(1, 2, DSC.DAUSEPOT ? "                     Signif. of" : "");
                DSPLCK(1, 2);
                LNBEGIN(line, L2);
                LNTEXT(line, L2, "Variable  Tolerance  F to Remove  ");
                LNTEXT(line, L2, criterion_heading());
                LNSHOW(1, 1, line, L2);
                DSPLST(1, 1, " ", 1);
                first = false;
            }
            name_of(c.dict(i), c.ws, name);
            LNBEGIN(line, L2);
            LNTEXT(line, L2, name, 8);
            LNREAL(line, L2, c.x(dsc::kTolerance, i), 11, 7, 1e-05);
            LNREAL(line, L2, c.x(dsc::kFToRemove, i), 13, 4, 0.0);
            // With a single variable in, removing it would leave an empty set with no criterion.
            // DSCSTCMP stops before storing one in that case, so the columns stay blank.
            if (pp > 1) {
                LNTEXT(line, L2, " ");
                LNREAL(line, L2, c.x(dsc::kCritIn, i), 13, 7, 0.0);
                if (pairs) {
                    LNINT(line, L2, code(c.st(dsc::kStGroupA, i)), 9);
                    LNINT(line, L2, code(c.st(dsc::kStGroupB, i)), 9);
                }
            }
            LNSHOW(1, 1, line, L2);
        }
    }
    if (pp < p) {
        // Room for one row per variable outside the analysis and eight lines for the headings,
        // requested before the table starts.
        const std::int32_t need = p - pp + 8;
        page_check(need);
        bool first = true;
        for (std::int32_t i = 1; i <= p; ++i) {
            if (c.in(i)) continue;
            if (first || DSPLRM(1) < 1) {
                DSPLCK(1, 5);
                dashes_title(" Variables not in the Analysis after Step ");
                DSPLST(1, 2, DSC.DAUSEPIN ? "                      Minimum   Signif. of" : "                      Minimum");
                DSPLCK(1, 2);
                LNBEGIN(line, L2);
                LNTEXT(line, L2, "Variable  Tolerance  Tolerance  F to Enter   ");
                LNTEXT(line, L2, criterion_heading());
                LNSHOW(1, 1, line, L2);
                DSPLST(1, 1, " ", 1);
                first = false;
            }
            name_of(c.dict(i), c.ws, name);
            LNBEGIN(line, L2);
            LNTEXT(line, L2, name, 8);
            LNREAL(line, L2, c.x(dsc::kTolerance, i), 11, 7, 1e-05);
            LNREAL(line, L2, c.x(dsc::kMinTolerance, i), 11, 7, 1e-05);
            LNTEXT(line, L2, "  ");
            const std::int32_t s = c.st(dsc::kStState, i);
            // In these two states both the F to enter and the criterion have been stored. A
            // variable that failed the tolerance test stays in a lower state, and its cells in c.x
            // may hold values of an earlier step, so the system-missing value is printed in their
            // place.
            if (s == dsc::kStFToEnter || s == dsc::kStCritOut) {
                LNREAL(line, L2, c.x(dsc::kFToEnter, i), 13, 7, 0.0);
                LNREAL(line, L2, c.x(dsc::kCritOut, i), 13, 7, 0.0);
                if (pairs) {
                    LNINT(line, L2, code(c.st(dsc::kStGroupA, i)), 9);
                    LNINT(line, L2, code(c.st(dsc::kStGroupB, i)), 9);
                }
            } else {
                LNREAL(line, L2, CMNGLB.GLBSYSMS, 13, 7, 0.0);
                LNREAL(line, L2, CMNGLB.GLBSYSMS, 13, 7, 0.0);
                if (pairs) {
                    LNREAL(line, L2, CMNGLB.GLBSYSMS, 9, 0, 0.0);
                    LNREAL(line, L2, CMNGLB.GLBSYSMS, 9, 0, 0.0);
                }
            }
            LNSHOW(1, 1, line, L2);
        }
    }
}

// Rebuilds the course of the selection from c.hist and c.sstat, which are filled when the end
// summary is wanted. The number of variables in and the F statistics are recomputed row by row
// rather than stored.
void DSCSUMTB(DscStep& c) {
    // The column where the variable label starts, to the right of the criterion columns of the
    // method. The heading and row lengths below are derived from it.
    const std::int32_t tw = DSC.DAMETHOD == dsc::kWilks ? 44 : DSC.DAMETHOD == dsc::kMinResid ? 56 : 82;
    const double N = DSC.DASUMWT;
    const std::int32_t g = DSC.DANEGRP, q = g - 1;
    auto blank = [](std::string& s) { s.assign(255, ' '); };
    // Writes text at a column counted from 1 and drops whatever would run past the end of the
    // string, so a narrow page shortens the title instead of overrunning it.
    auto put = [](std::string& s, std::int32_t col, std::string_view text) {
        for (std::size_t k = 0; k < text.size() && col - 1 + k < s.size(); ++k) s[col - 1 + k] = text[k];
    };
    std::string title, h1, h2, row;
    DSPLCK(1, -1);
    title.assign(static_cast<std::size_t>(CMNGLB.GLBPGWID), ' ');
    put(title, 34, "Summary Table");
    DSPLCK(1, 3);
    DSPLST(1, 3, title.data(), std::min<std::int32_t>(46, static_cast<std::int32_t>(title.size())));
    // The word Label ends at tw + 4 and a 40-character label at tw + 39. For Wilks, with tw at 44,
    // that makes 48 and 83 columns, each cut to the page width.
    const std::int32_t len2 = std::min(DSC.DAWIDTH, tw + 4), len3 = std::min(DSC.DAWIDTH, tw + 39);
    blank(h1);
    blank(h2);
    put(h1, 11, "Action      Vars  Wilks'");
    put(h2, 1, "Step Entered Removed   in   Lambda   Sig.");
    switch (DSC.DAMETHOD) {
        case dsc::kMahal: put(h1, 47, "Minimum"); put(h2, 46, "D Squared   Sig.    Between Groups"); break;
        case dsc::kMaxMinF: put(h2, 46, "Minimum F   Sig.    Between Groups"); break;
        case dsc::kMinResid: put(h1, 44, "Residual"); put(h2, 44, "Variance"); break;
        case dsc::kRao: put(h1, 66, "Change"); put(h2, 47, "Rao's V   Sig.      in V     Sig."); break;
        default: break;
    }
    put(h2, tw, "Label");
    std::int32_t cnt = 0;
    double prevV = 0.0;
    char buf[64];
    for (std::int32_t s = 1; s <= DSC.DANSTEP; ++s) {
        // The history holds a dictionary index whose sign tells the action: positive for an entry,
        // negative for a removal. DICGET therefore gets the absolute value.
        const std::int32_t x = c.hist(dsc::kHistVar, s);
        char field[16];
        // The first eight characters are the Entered column and the last eight the Removed column,
        // so the name's position in the field shows the action.
        std::memset(field, ' ', 16);
        double sign = 1.0;
        DICGET(std::abs(x), c.ws);
        if (x > 0) {
            std::memcpy(field, CMADIC.ADICNAME, 8);
            cnt += 1;
        } else {
            std::memcpy(field + 8, CMADIC.ADICNAME, 8);
            sign = -1.0;
            cnt -= 1;
        }
        char label[40];
        VARLAB(40, label);
        if (s == 1 || DSPLRM(1) < 1) {
            DSPLCK(1, 4);
            DSPLST(1, 2, h1.data(), 72);
            DSPLST(1, 1, h2.data(), len2);
            DSPLST(1, 1, h2.data(), 0);
        }
        blank(row);
        // Right-justifies the number in w characters and places it at the given column of the row.
        auto enc_int = [&](std::int64_t v, std::int32_t col, std::int32_t w) {
            std::snprintf(buf, sizeof buf, "%*lld", w, static_cast<long long>(v));
            put(row, col, std::string_view(buf, static_cast<std::size_t>(w)));
        };
        auto enc_real = [&](double v, std::int32_t col, std::int32_t w, std::int32_t d, double thr) {
            char t[32];
            ENCDCC(v, t, 1, w, d, thr);
            put(row, col, std::string_view(t, static_cast<std::size_t>(w)));
        };
        enc_int(s, 1, 3);
        put(row, 6, std::string_view(field, 16));
        enc_int(cnt, 22, 4);
        // After the last variable is removed there are no degrees of freedom to test with, so the
        // row keeps just the step, the action and a count of 0.
        if (cnt > 0) {
            const double lam = c.sstat(dsc::kStepLambda, s);
            double F = 0.0, df2 = 0.0, sig = 0.0;
            std::int32_t df1 = 0;
            dsc_wilks_f(lam, cnt, F, df1, df2, sig);
            enc_real(lam, 27, 8, 5, 0.0001);
            enc_real(static_cast<float>(sig), 35, 7, 4, 0.0);
            put(row, tw, std::string_view(label, 40));
            const double K = c.sstat(dsc::kStepCrit, s), f2 = N - (g + cnt - 1);
            // The row subscript falls back to 1 when DASTEPW is smaller than the row wanted. The
            // value is then meaningless, but ka and kb are used in the pairwise branch alone.
            const std::int32_t ka = c.hist(2 <= DSC.DASTEPW ? 2 : 1, s), kb = c.hist(3 <= DSC.DASTEPW ? 3 : 1, s);
            if (dsc::is_pairwise(DSC.DAMETHOD)) {
                const double wa = ka > 0 ? c.g.weight(ka) : 0.0, wb = kb > 0 ? c.g.weight(kb) : 0.0;
                // A distance is turned into an F here as in DSCSTPRT, with the running count in
                // place of DANENTER, which by now holds the final number of variables.
                const double Fm = DSC.DAMETHOD == dsc::kMahal ? K * f2 * wa * wb / ((N - g) * (wa + wb) * cnt) : K;
                const double sg = SIGF(Fm, cnt, f2);
                enc_real(K, 42, 13, 5, 0.0001);
                enc_real(static_cast<float>(sg), 55, 7, 4, 0.0);
                enc_int(code(ka), 62, 9);
                enc_int(code(kb), 71, 9);
            } else if (DSC.DAMETHOD == dsc::kMinResid) {
                enc_real(K, 42, 10, 5, 0.0001);
            } else if (DSC.DAMETHOD == dsc::kRao) {
                const double V = K;
                const double sv = V > 0.0 ? SIGCHI(V, cnt * q) : 1.0;
                const double delta = V - prevV;
                prevV = V;
                // A removal lowers V, so the drop is turned positive for its test on q degrees of
                // freedom, while the signed change is what gets printed. If a removal takes V from
                // 20 to 14, the row shows -6 and the test uses 6. A change that is not positive
                // after the turn gets significance 1.
                const double change = sign * delta;
                const double sc = change > 0.0 ? SIGCHI(change, q) : 1.0;
                enc_real(V, 43, 11, 5, 0.0001);
                enc_real(static_cast<float>(sv), 55, 6, 4, 0.0);
                enc_real(delta, 62, 11, 5, 0.0001);
                enc_real(static_cast<float>(sc), 74, 6, 4, 0.0);
            }
        }
        DSPLCK(1, 1);
        DSPLST(1, 1, row.data(), len3);
    }
}

// Prints a lower triangle of F statistics, with their significances beneath, one block of columns
// at a time. The columns are the non-empty groups except the last, and the rows are the groups
// after the block's first column. At least one variable must be in, since F is divided by pp.
void DSCFPAIR(DscStep& c) {
    // Each column takes 13 characters after 26 set aside for the row captions: a width of 80 gives
    // 54 / 13 = 4 columns. One column is kept on a page too narrow for it.
    const std::int32_t ncols = std::max((DSC.DAWIDTH - 26) / 13, 1);
    const std::int32_t g = DSC.DANEGRP, q = g - 1, G = DSC.DANGROUP, pp = DSC.DANENTER;
    const double N = DSC.DASUMWT, df2 = N - (pp + g - 1);
    char line[L];
    if (3 * std::min(ncols, q) + 9 > DSPLRM(1)) DSPLCK(1, -1);
    DSPLCK(1, 5);
    LNBEGIN(line, L);
    LNTEXT(line, L, "F statistics and significances between ");
    LNTEXT(line, L, "pairs of groups after step ");
    LNINT(line, L, DSC.DANSTEP, 0);
    LNSHOW(1, 4, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "Each F statistic has ");
    LNINT(line, L, pp, 0);
    LNTEXT(line, L, " and ");
    LNREAL(line, L, df2, 0, 6, 0.0);
    LNTEXT(line, L, " degrees of freedom.");
    LNSHOW(1, 1, line, L);
    // Non-empty groups: cases and a positive weight; scans are bounded by G.
    std::vector<std::int32_t> cols;
    std::int32_t last = 0;
    // Rounds up: with six groups there are five columns, and at four to a block (5 + 3) / 4 = 2
    // blocks are needed, of four columns and one.
    const std::int32_t nb = (q + ncols - 1) / ncols;
    std::vector<double> d(static_cast<std::size_t>(c.p) + 1);
    for (std::int32_t blk = 0, start = 1; blk < nb; ++blk, start += ncols) {
        const std::int32_t cnt = std::min(g - start, ncols);
        cols.clear();
        for (std::int32_t k = last + 1; k <= G && static_cast<std::int32_t>(cols.size()) < cnt; ++k)
            if (c.g.weight(k) > 0.0) cols.push_back(k);
        if (cols.empty()) break;
        last = cols.back();
        std::int32_t shown = 0;
        for (std::int32_t r = cols[0] + 1; r <= G; ++r) {
            ATNJMP(c.ws);
            // This test stands before the one for an empty group, because the block's first row
            // number may belong to an empty group and the heading would otherwise be lost.
            if (r == cols[0] + 1 || DSPLRM(1) < 3) {
                DSPLCK(1, 4);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 21, " ");
                LNTEXT(line, L, "Group");
                for (std::size_t j = 0; j < cols.size(); ++j) LNINT(line, L, code(cols[j]), j == 0 ? 9 : 13);
                LNSHOW(1, 2, line, L);
                LNBEGIN(line, L);
                LNREPEAT(line, L, 22, " ");
                for (std::int32_t k : cols) {
                    LNTEXT(line, L, " ");
                    LNTEXT(line, L, c.label(k, 1, 12), 12);
                }
                LNSHOW(1, 1, line, L);
                LNBEGIN(line, L);
                LNTEXT(line, L, "   Group");
                LNREPEAT(line, L, 14, " ");
                for (std::int32_t k : cols) {
                    LNTEXT(line, L, " ");
                    LNTEXT(line, L, c.label(k, 13, 8), 8);
                    LNREPEAT(line, L, 4, " ");
                }
                LNSHOW(1, 1, line, L);
            }
            const double nr = c.g.weight(r);
            if (!(nr > 0.0)) continue;
            // Each non-empty row is compared with one more column than the row before, up to the
            // full block, which keeps every column group ahead of the row group. With groups 1, 2
            // and 4 filled and columns 1 and 2, row 2 shows one value and row 4 shows two.
            shown = std::min<std::int32_t>(shown + 1, static_cast<std::int32_t>(cols.size()));
            std::vector<double> F(static_cast<std::size_t>(shown)), S(static_cast<std::size_t>(shown));
            for (std::int32_t j = 0; j < shown; ++j) {
                const std::int32_t k = cols[static_cast<std::size_t>(j)];
                const double nk = c.g.weight(k);
                for (std::int32_t a = 1; a <= c.p; ++a)
                    if (c.in(a)) {
                        // The sign of anavars marks whether the variable is in, so it must be
                        // taken off before the number can locate the group sums.
                        const std::int32_t pos = std::abs(c.anavars[a - 1]);
                        d[static_cast<std::size_t>(a)] = c.g.sum(r, pos) / nr - c.g.sum(k, pos) / nk;
                    }
                // The swept part of W for the variables in holds the negative of the inverse,
                // hence the subtraction. Terms below the diagonal count twice because b stops at
                // a.
                double s = 0.0;
                for (std::int32_t a = 1; a <= c.p; ++a) {
                    if (!c.in(a)) continue;
                    for (std::int32_t b = 1; b <= a; ++b)
                        if (c.in(b))
                            s -= (b < a ? 2.0 : 1.0) * d[static_cast<std::size_t>(a)] * d[static_cast<std::size_t>(b)] *
                                 c.W(a, b);
                }
                // This matches the F in DSCCRIT, where the distance is first multiplied by N - g
                // and then divided by it again; here the factor is simply left out.
                F[static_cast<std::size_t>(j)] = s * df2 * nk * nr / ((nk + nr) * pp);
                S[static_cast<std::size_t>(j)] = SIGF(F[static_cast<std::size_t>(j)], pp, df2);
            }
            DSPLCK(1, 3);
            LNBEGIN(line, L);
            LNINT(line, L, code(r), 8);
            LNTEXT(line, L, "  ");
            LNTEXT(line, L, c.label(r, 1, 12), 12);
            for (std::int32_t j = 0; j < shown; ++j) {
                LNTEXT(line, L, " ");
                LNREAL(line, L, F[static_cast<std::size_t>(j)], 12, 4, 0.0);
            }
            LNSHOW(1, 2, line, L);
            LNBEGIN(line, L);
            LNREPEAT(line, L, 10, " ");
            LNTEXT(line, L, c.label(r, 13, 8), 8);
            LNREPEAT(line, L, 4, " ");
            for (std::int32_t j = 0; j < shown; ++j) LNREAL(line, L, S[static_cast<std::size_t>(j)], 13, 4, 0.0);
            LNSHOW(1, 1, line, L);
        }
    }
}
