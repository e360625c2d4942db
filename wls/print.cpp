// What WLS prints while it estimates: status reports, the short table of a
// POWER value, the log-likelihood table, the best-POWER notes and the full
// results of the chosen POWER value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/printline.h"
#include "host/regression_kernels.h"
#include "host/regression_shared.h"
#include "host/stats.h"
#include "wls/wls.h"

namespace {

using quav::PrintLineView;

// Line k of the print-line block: 0 and 1 hold the heads (shown again after
// a page break), 3 and 4 a table's heading, 2 every other line.
char* line(int k) { return CMNPRL.PRLLINE[k]; }
PrintLineView blank(int k) { return PrintLineView(line(k)); }

void text(std::int32_t spacing, std::string_view s, std::int32_t col = 1) {
    PrintLineView l = blank(2);
    l.put(col, s);
    l.print(spacing);
}
void blank_line() { PRTLCC(CMNGLB.GLBLSTUN, 1, " ", 0); }

std::string_view list_name(Workspace& ws, std::int32_t i) {  // variable i of the analysis list
    // TGT01A0 counts units of four bytes and a name fills two of them, so variable 3 starts 2 * (3
    // - 1) = 4 units, or 16 bytes, into the table.
    return std::string_view(ws.bytes(CMNTGT.TGT01A0 + 2 * (i - 1), 8), 8);
}

void split_line() { quav::print_split_line(line(2)); }

// Heading lines 1 and 2 (the POWER value at column 51 in the short table, 57 in the full results).
void heads(Workspace& ws, bool full) {
    PrintLineView a = blank(0);
    if (wls_weighting() == wls::kSourcePowers) {
        a.put(1, "Source variable..   ");
        a.put(22, std::string_view(WLS.SRCNAME, 8));
        a.put(full ? 44 : 38, "POWER value =");
        a.real(full ? 57 : 51, WLS.CURPOWER, 7, 3);
    } else {
        a.put(1, "Weight variable..   ");
        a.put(22, std::string_view(WLS.WGTNAME, 8));
    }
    PrintLineView b = blank(1);
    b.put(1, "Dependent variable..");
    b.put(22, list_name(ws, 1));
}
void show_heads() {
    PrintLineView(line(0), true).print(2);
    PrintLineView(line(1), true).print(2);
}

void ll_line(Workspace& ws, double ll, bool full) {
    // With fewer than four lines left a new page is started and the heads are built again. They
    // take 2 + 2 lines and the blank one more, hence LINECT(5).
    if (CMNGLB.GLBLNLFT < 4) {
        DPHEAD();
        heads(ws, full);
        show_heads();
        blank_line();
        LINECT(5);
    }
    PrintLineView l = blank(2);
    // MCHBIG marks an exact or nearly exact fit, which has no usable number to show, so words are
    // printed instead.
    if (ll != CMNMCH.MCHBIG) {
        l.put(1, "Log-likelihood Function =");
        l.real(26, ll, 12, 6);
    } else {
        l.put(1, "Log-likelihood Function is infinity or a very");
        // The long wording puts 21 characters at column 89 and so ends at 109, which needs a page
        // wider than 108.
        if (CMNGLB.GLBPGWID > 108) {
            l.put(46, " large positive number because of the exact");
            l.put(89, " or nearly exact fit.");
        } else {
            l.put(46, " large positive number.");
        }
    }
    l.print(2);
}

// A table's rule with its title, shown from line 3.
void print_rule(std::int32_t width, std::int32_t col, std::string_view title) {
    quav::fill_rule(line(3), width, col, title);
    PrintLineView(line(3), true).print(2);
}

// WLS encodes B, SE B and Beta with the exponent threshold, so that a nonzero
// coefficient never shows as zero.
double b_threshold() { return rounds_to_zero_below(6); }

}  // namespace

void wls_status_message(std::int32_t status) {
    split_line();
    if (status == wls::kTooFewCases) {
        PrintLineView l = blank(2);
        l.put(1, "Number of valid cases:");
        l.real(25, CMNTGT.TGTNCASE, 6, 4);
        l.print(1);
        LINECT(1);
    }
    // These are the first numbers of groups of three: the base text, +1 with split files, +2 when
    // either TIM flag is set, which goes before the split test. Too few cases thus gives 15030,
    // 15031 or 15032. A status not named here falls to 15831.
    std::int32_t m = status == wls::kTooFewCases         ? 15030
                     : status == wls::kDependentConstant ? 15825
                     : status == wls::kTooFewUsable      ? 15828
                                                         : 15831;
    if (CMNTIM.TIM0280 || CMNTIM.TIM0284) m += 2;
    else if (CMNGLB.GLBNSPLT >= 1) m += 1;
    TERROR(m, 1, 2);
}

void WLSCNLST(Workspace& ws) {
    split_line();
    if (WLS.SRCVAR != 0) {
        PrintLineView l = blank(2);
        l.put(1, "POWER value =");
        l.real(14, WLS.CURPOWER, 7, 3);
        l.print(2);
        LINECT(2);
    }
    text(2, "The following variables are constants after weighting:");
    LINECT(2);
    // Here a flag of 1 marks a constant variable, by its position in the analysis list. WLSCOEFT
    // and WLSRESLT read the same array as membership in the equation, by position among the usable
    // variables, so the two uses must not overlap in time.
    const quav::View<const std::int32_t> flags = ws.view_i4(WLS.VARFLAGS, WLS.NLSTVAR);
    PrintLineView l = blank(2);
    std::int32_t col = 3;
    bool any = false;
    for (std::int32_t i = 1; i <= WLS.NLSTVAR; ++i) {
        if (flags[i - 1] != 1) continue;
        // A name fills eight columns, col to col + 7. On a page 80 wide names start at 3, 11 and
        // so on up to 67, nine to a line; a tenth would end at 82 and wraps.
        if (col + 7 > CMNGLB.GLBPGWID) {
            l.print(1);
            LINECT(1);
            l.clear();
            col = 3;
        }
        l.put(col, list_name(ws, i));
        col += 8;
        any = true;
    }
    if (any) {
        l.print(1);
        LINECT(1);
    }
    text(2, "They will be deleted from the analysis.");
    LINECT(2);
}

void WLSCOEFT(Workspace& ws, double ll) {
    const quav::View<const std::int32_t> flags = ws.view_i4(WLS.VARFLAGS, WLS.NLSTVAR);
    const quav::View<const std::int32_t> usable = ws.view_i4(WLS.USABLE, WLS.NLSTVAR);
    const quav::View<const double> coef = ws.view_r8(WLS.COEF, WLS.NLSTVAR);
    // Entry 0 holds the number of variables in the equation; the entries from index 1 tell which
    // usable variables are in. usable turns such a position into a list position for the name, and
    // coef[0] is the constant.
    const std::int32_t k = flags[0];
    heads(ws, false);
    DPHEAD();
    show_heads();
    LINECT(4);
    if (k == 0) {
        text(2, "Equation was not fit.");
        LINECT(2);
        return;
    }
    PrintLineView h = blank(4);
    h.put(1, "Variable");
    h.put(16, " Regression Coefficient    ");
    print_rule(57, 16, " Variables in the Equation ");
    h.print(1);
    blank_line();
    LINECT(5);
    for (std::int32_t i = 2; i <= WLS.NUSABLE; ++i) {
        if (flags[i - 1] != 1) continue;
        PrintLineView r = blank(2);
        r.put(1, list_name(ws, usable[i - 1]));
        r.real(13, coef[i - 1], 12, 6, b_threshold());
        r.print(1);
        LINECT(1);
    }
    if (WLS.CONSTFLG) {
        PrintLineView r = blank(2);
        r.put(1, "(Constant)");
        r.real(13, coef[0], 12, 6, b_threshold());
        r.print(1);
    }
    bool out = false;
    // A first scan finds out whether a variable stayed out, so that the second table and its title
    // appear only when it has rows.
    for (std::int32_t i = 2; i <= WLS.NUSABLE; ++i) out = out || flags[i - 1] != 1;
    if (out) {
        print_rule(57, 14, " Variables not in the Equation ");
        text(1, "Variable");
        LINECT(5);
        for (std::int32_t i = 2; i <= WLS.NUSABLE; ++i)
            if (flags[i - 1] != 1) text(1, list_name(ws, usable[i - 1]));
    }
    ll_line(ws, ll, false);
    blank_line();
    LINECT(3);
}

void WLSLLTAB(Workspace& ws) {
    PrintLineView a = blank(0);
    a.put(1, "Source variable..");
    a.put(19, std::string_view(WLS.SRCNAME, 8));
    a.put(38, "Dependent variable..");
    a.put(59, list_name(ws, 1));
    DPHEAD();
    a.print(2);
    blank_line();
    LINECT(3);
    const quav::View<const std::int32_t> nin = ws.view_i4(WLS.PWRNIN, WLS.NPOWERS);
    const quav::View<const double> LL = ws.view_r8(WLS.LLF, WLS.NPOWERS);
    // CURPOWER is left at the last power of the list, so it must be set again before heads is used
    // for the chosen one. POWERS counts from 1, nin and LL from 0.
    for (std::int32_t h = 1; h <= WLS.NPOWERS; ++h) {
        WLS.CURPOWER = WLS.POWERS[h];
        PrintLineView l = blank(2);
        if (nin[h - 1] >= 1) {
            l.put(1, "Log-likelihood Function =");
            if (LL[h - 1] == CMNMCH.MCHBIG) l.put(26, " (exact fit)");
            else l.real(26, LL[h - 1], 12, 6);
        } else {
            l.put(1, "Equation was not fit.");
        }
        l.put(43, "POWER value =");
        l.real(56, WLS.POWERS[h], 7, 3);
        l.print(1);
        LINECT(1);
    }
}

// best is an index into POWERS counted from 1. The value -1 reports several exact fits, while 0 or
// another negative value prints nothing. The note on a constant source goes with a chosen power
// only.
void WLSBEST(std::int32_t best, bool source_constant) {
    if (best >= 1) {
        LINECK(4);
        PrintLineView l = blank(2);
        l.put(1, "The Value of POWER Maximizing Log-likelihood Function =");
        l.real(56, WLS.POWERS[best], 7, 3);
        l.print(2);
        blank_line();
        if (source_constant) {
            LINECK(3);
            text(1, "Note: the SOURCE variable is a constant or very close to it.");
            text(1, "Rounding errors possibly affected the choice of the best POWER.");
            blank_line();
        }
    } else if (best == -1) {
        LINECK(4);
        PrintLineView l = blank(2);
        l.put(1, "The value of POWER maximizing log-likelihood function ");
        l.put(55, "cannot be determined,");
        l.print(2);
        text(1, "because more than one POWER provides exact fit.");
        text(1, CMNGLB.GLBNSPLT >= 1 ? "No weight variable will be saved for this split file."
                                     : "No weight variable will be saved.");
    }
}

// Prints the full results for the fit now in the workspace: summary statistics, the two variable
// tables and the log-likelihood. Standard errors are computed on the way into WRKVEC, overwriting
// what it held. With no variable in the equation it returns before printing.
void WLSRESLT(Workspace& ws, double ll, double W) {
    const std::int32_t v = WLS.NLSTVAR;
    const quav::View<const std::int32_t> flags = ws.view_i4(WLS.VARFLAGS, v);
    const quav::View<const std::int32_t> usable = ws.view_i4(WLS.USABLE, v);
    const quav::View<const double> coef = ws.view_r8(WLS.COEF, v);
    const quav::View<const double> matrix = ws.view_r8(WLS.MATRIX, static_cast<std::int64_t>(v) * v);
    const quav::View<const double> sds = ws.view_r8(WLS.SDS, v);
    const quav::View<const double> means = ws.view_r8(WLS.MEANS, v);
    const quav::View<double> se = ws.view_r8(WLS.WRKVEC, v);
    const std::int32_t k = flags[0];
    if (k <= 0) return;
    const std::int32_t n = WLS.NUSABLE, c = WLS.CONSTFLG;
    const double N = CMNTGT.TGTNCASE;
    heads(ws, true);
    DPHEAD();
    show_heads();
    LINECT(4);
    text(2, "Listwise Deletion of Missing Data");
    LINECT(2);
    if (CMNTIM.TIMMISS) {
        text(2, "User-defined Missing Data has been included");
        LINECT(2);
    }
    if (!c) TERROR(10572, 1, 1);
    double r[7];
    YNRSSQ(matrix.data(), sds.data(), N, k, c, r);
    // matrix[0] is the unexplained share of the variance, so 0.25 there gives an R square of 0.75.
    const double r2 = 1.0 - matrix[0];
    PUTMLR(r[0], r2, r[1], r[5]);
    // For 20 cases, 2 variables and a constant this is 20 - 2 - 1 = 17; without the constant it is
    // 18.
    const double df = N - k - c;
    PUTSSQ(k, df, r[3], r[4]);
    // F and the standard errors need a residual above zero and residual degrees of freedom.
    // Written as a negated test, this also turns F off when r[4] is not a number.
    const bool noF = !(r[4] > 1e-20 && df > 0.0);
    PUTFTS(r[3], r[4], k, df, noF);
    // Cleared first so that the rows get a zero error when the step below is skipped.
    for (std::int32_t i = 0; i < n; ++i) se[i] = 0.0;
    double se_const = 0.0;
    if (!noF) {
        // One entry per variable in the equation, however many the equation holds.
        std::vector<std::int32_t> rows(static_cast<std::size_t>(n));
        std::int32_t count = 0, status = 0;
        // rows packs the positions of the variables in the equation, and out follows that order.
        // With 2 and 4 in, rows starts {2, 4} and out[1] goes to se[3].
        for (std::int32_t i = 2; i <= n; ++i)
            if (flags[i - 1] == 1) rows[count++] = i;
        std::vector<double> out(static_cast<std::size_t>(n));
        YNRSEB(matrix.data(), n, flags.data(), rows.data(), count, sds.data(), N, k, c, out.data(), status);
        for (std::int32_t a = 0; a < count; ++a) se[rows[a] - 1] = out[a];
        if (c) {
            const std::int32_t counts[2] = {n, c};
            YNRSEC(matrix.data(), counts, means.data(), flags.data(), sds.data(), N, W, coef.data(), k, nullptr, se_const,
                   status);
        }
    }
    if (CMNGLB.GLBLNLFT < 6) {
        DPHEAD();
        show_heads();
    }
    quav::print_in_equation_heads(line(3), line(4), false);
    blank_line();
    LINECT(5);
    for (std::int32_t i = 2; i <= n; ++i) {
        if (flags[i - 1] != 1) continue;
        quav::print_coefficient_row(line(2), list_name(ws, usable[i - 1]), coef[i - 1], se[i - 1], matrix[i - 1], df,
                                    b_threshold());
        LINECT(1);
    }
    if (c) quav::print_constant_row(line(2), coef[0], se_const, df);
    bool out = false;
    for (std::int32_t i = 2; i <= n; ++i) out = out || flags[i - 1] != 1;
    if (out) {
        quav::print_not_in_equation_heads(line(3), line(4), false);
        blank_line();
        LINECT(5);
        for (std::int32_t i = 2; i <= n; ++i)
            if (flags[i - 1] != 1)
                quav::print_not_in_equation_row(line(2), list_name(ws, usable[i - 1]), n, matrix, k, flags, N, c, i);
    }
    // The last argument makes a page break in ll_line repeat the heads in the wide layout used
    // above.
    ll_line(ws, ll, true);
    LINECT(3);
}
