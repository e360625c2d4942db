// FACTOR's page title, line reservation and headers, and the three table
// printers: loadings (FACPRLOD), statistics (FACPRSTA) and symmetric matrices
// (FACPRMAT).
//
// Every table reserves its lines with FACLINES after showing them; when that
// begins a new page the title is printed again, and a table in progress then
// repeats its column header before its next row, so that every page of a
// table carries the title and the header.
#include "factor/codes.h"
#include "factor/print.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "factor/data.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/primitives.h"
#include "support/linebuilder.h"

using fac_print::Line;

namespace fac_print {

// Clamps FAC.FAWIDTH, so 60 gives 72 and 300 gives 255. The upper bound matches the kMaxWidth line
// buffer in FACTITLE; the lower one keeps every columns-per-block division below well above zero.
std::int32_t out_width() {
    std::int32_t w = FAC.FAWIDTH;
    if (w < kMinWidth) return kMinWidth;
    if (w > kMaxWidth) return kMaxWidth;
    return w;
}

// A page break is recognised by the lines left being equal to the full page length right after
// LINECT. The test must therefore come before anything else uses lines, and before FACTITLE takes
// its own.
bool reserve(std::int32_t n) {
    LINECT(n);
    if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) {
        FACTITLE();
        return true;
    }
    return false;
}

// Only tests the room and reserves nothing, so the caller must still reserve what it shows.
// Exactly n lines left is enough to stay on the page.
void title_if_fewer(std::int32_t n) {
    if (CMNGLB.GLBLNLFT < n) FACTITLE();
}

// The pager is built on the first call and shared by all tables afterwards; it carries FACTITLE,
// so page breaks inside the shared table printer print the same title.
const quav::Pager& pager() {
    static const quav::Pager p = quav::titled_pager(&FACTITLE);
    return p;
}

}  // namespace fac_print

using namespace fac_print;

namespace {

// FACTITLE puts a blank after each of the 15 characters, which makes 30 columns. With three blanks
// before and one after, that is the 34 it subtracts from the width; a longer or shorter word needs
// that number changed too.
constexpr std::string_view kTitleWord = "FACTOR ANALYSIS";

// Extraction titles by method code, each 34 characters wide.
constexpr std::string_view kMethodTitle[8] = {
    "",
    "Principal Components Analysis (PC)",
    "Principal Axis Factoring (PAF)",
    "Alpha Factoring (ALPHA)",
    "Image Factoring (IMAGE)",
    "Unweighted Least Squares (ULS)",
    "Generalized Least Squares (GLS)",
    "Maximum Likelihood (ML)",
};

// Indexed directly by the matrix code. Slot 0 is never used, because FACPRLOD turns codes outside
// 1..5 into 1 before the lookup.
constexpr std::string_view kLoadTitle[6] = {
    "",
    "Factor Matrix:",
    "Rotated Factor Matrix:",
    "Structure Matrix:",
    "Factor Score Coefficient Matrix:",
    "Pattern Matrix:",
};

constexpr std::string_view kMatTitle[9] = {
    "",
    "Correlation Matrix:",
    "Inverse of Correlation Matrix:",
    "Anti-image Covariance Matrix:",
    "Image Covariance Matrix:",
    "1-tailed Significance of Correlation Matrix:",
    "Factor Correlation Matrix:",
    "Anti-image Correlation Matrix:",
    "Covariance Matrix for Estimated Regression Factor Scores:",
};
// Width of one printed value by matrix code, all with 5 decimals. Columns step by this width plus
// 2, so at output width 72 a correlation matrix gets (72 - 8) / 10 = 6 columns per block and an
// inverse (72 - 8) / 13 = 4.
constexpr std::int32_t kMatWidth[9] = {0, 8, 11, 11, 11, 11, 11, 8, 11};

// A table title: new page first when fewer than 8 lines are left, the title
// after two blank lines, an empty line.
void table_title(std::string_view title) { quav::print_table_title(title, out_width(), pager()); }

}  // namespace

// ---------------------------------------------------------------------------
// Title, line reservation, headers

void FACTITLE() {
    DPHEAD();
    // A quarter of what the 34 title columns leave, rounded down: width 72 gives 9, width 132
    // gives 24.
    std::int32_t k = (out_width() - 34) / 4;
    char line[kMaxWidth];
    LNBEGIN(line, kMaxWidth);
    if (k > 0) LNREPEAT(line, kMaxWidth, 2 * k, " -");
    LNTEXT(line, kMaxWidth, "   ");
    for (char c : kTitleWord) {
        LNTEXT(line, kMaxWidth, &c, 1);
        LNTEXT(line, kMaxWidth, " ");
    }
    LNTEXT(line, kMaxWidth, " ");
    if (k > 0) LNREPEAT(line, kMaxWidth, 2 * k, " -");
    LNSHOW(1, 2, line, kMaxWidth);
    DSPLST(1, 1, " ", 1);
    // Counts the title line with its spacing of 2 and the blank line. LINECT is called directly,
    // since going through reserve could call back into FACTITLE.
    LINECT(3);
}

// Drops the answer of reserve; a table that has to repeat its column header after a page break
// calls reserve itself.
void FACLINES(std::int32_t n) { reserve(n); }

void FACANHDR(std::int32_t analysis) {
    Line line;
    line.put(1, "Analysis number");
    std::int32_t len = 0;
    // The number starts at column 17, one blank after the 15-character text, and has the columns
    // up to the missing-value text at 21.
    ENCODL(analysis, line.text, 17, len);
    switch (FAC.FAMISSNG) {
        case 1: line.put(21, "Listwise deletion of cases with missing values"); break;
        case 2: line.put(21, "Pairwise deletion of cases with missing values"); break;
        case 3: line.put(21, "Replacement of missing values with the mean"); break;
        default:
            if (FAC.FACORIN) line.put(21, "Matrix Input");
            break;
    }
    // Asks for 12 lines although only 4 are reserved next, so that the header does not stand alone
    // at the foot of a page.
    title_if_fewer(12);
    line.show(4, 72);
    reserve(4);
    if (FAC.FAINCLUD && !FAC.FACORIN) {
        Line note;
        note.put(25, "Missing data have been included");
        note.show(2, 55);
        reserve(2);
    }
}

void FACEXHDR(std::int32_t analysis, std::int32_t extraction, std::int32_t method) {
    Line line;
    line.put(1, "Extraction");
    line.integer(12, extraction, 3);
    line.put(16, "for analysis");
    line.integer(29, analysis, 3);
    line.put(32, ",");
    // A factor matrix read as input takes precedence over the method code. The range test guards
    // the index into kMethodTitle; any other code leaves the method part blank.
    if (FAC.FAFACIN)
        line.put(34, "Factor Matrix Input");
    else if (method >= 1 && method <= 7)
        line.put(34, kMethodTitle[method]);
    title_if_fewer(10);
    line.show(4, 72);
    DSPLST(1, 1, " ", 1);
    reserve(5);
}

void FACVNAME(Workspace& ws, quav::View<char> names, quav::View<const std::int32_t> analysis_list,
              quav::View<const std::int32_t> variable_list, std::int32_t count) {
    // DICGET loads one variable's record into the shared CMADIC block, so the name is copied out
    // before the next call replaces it. The index is double: if analysis_list(3) is 5, the
    // variable is variable_list(5), and its name goes to characters 17 to 24 of names.
    for (std::int32_t i = 1; i <= count; ++i) {
        DICGET(variable_list(analysis_list(i)), ws);
        CHMVCN(CMADIC.ADICNAME, 1, names.sub(8 * (i - 1) + 1, 8).data(), 1, 8);
    }
}

// ---------------------------------------------------------------------------
// Loadings

void FACPRLOD(const char* names, std::int32_t rows, quav::View<const double> matrix, std::int32_t factors,
              quav::View<const std::int32_t> row_order, quav::View<const std::int32_t> group_sizes,
              std::int32_t code) {
    if (code < 1 || code > 5) code = 1;
    const std::int32_t width = out_width();
    const bool scores = code == 4;
    // Score coefficients are neither sorted nor blanked. The emptiness tests keep the code below
    // from indexing row_order or group_sizes when the caller supplied none.
    const bool sorted = FAC.FASORT && !scores && !row_order.empty() && !group_sizes.empty();
    table_title(kLoadTitle[code]);

    // FORMAT SORT: the rows come factor group by factor group, an empty line
    // after each group; a group of size 0 (a factor that is no variable's
    // largest loading) is passed over.  The breaks are the same in every
    // block of columns.
    std::vector<char> group_end(static_cast<std::size_t>(rows) + 1, 0);
    if (sorted) {
        // With group sizes 2, 0, 1 and three rows, row 2 closes group 1, the empty group 2 is
        // skipped, and row 3 closes group 3, so group_end is set at 2 and 3. g never passes
        // factors, which keeps group_sizes[g - 1] inside the array even when the last groups are
        // empty.
        std::int32_t g = 1;
        std::int32_t in_group = 0;
        auto skip_empty_groups = [&]() {
            while (g < factors && group_sizes[g - 1] <= 0) ++g;
        };
        skip_empty_groups();
        for (std::int32_t i = 1; i <= rows; ++i) {
            if (group_sizes[g - 1] > 0 && ++in_group >= group_sizes[g - 1]) {
                group_end[static_cast<std::size_t>(i)] = 1;
                in_group = 0;
                if (g < factors) ++g;
                skip_empty_groups();
            }
        }
    }

    bool printed = false;
    bool hidden = false;
    quav::ColumnBlocks t;
    t.rows = rows;
    t.columns = factors;
    // Eight columns hold the name and 14 each factor: width 72 gives 4 factors per block, width
    // 132 gives 8. Value k ends at column 14k + 8, so the last one always fits.
    t.per_block = (width - 8) / 14;
    t.width = width;
    // j is the factor's number in the matrix and k its place within the block; a block of factors
    // 5 to 8 uses k from 1 to 4.
    t.header = [](Line& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first, k = 1; j <= last; ++j, ++k) {
            h.put(14 * k + 1, "Factor");
            h.integer(14 * k + 7, j, 3);
        }
    };
    t.row = [&](Line& row, std::int32_t i, std::int32_t first, std::int32_t last) {
        std::int32_t v = i;
        // i is the printed position and v the variable shown there; name and loadings must both
        // use v. An entry of row_order outside 1..rows falls back to i, so no index leaves the
        // matrix.
        if (sorted && row_order[i - 1] >= 1 && row_order[i - 1] <= rows) v = row_order[i - 1];
        row.name(1, names, v);
        for (std::int32_t j = first, k = 1; j <= last; ++j, ++k) {
            const double x = matrix[quav::colmajor(v, j, rows)];
            // Written as a negated "less than", so a loading equal to the threshold is printed,
            // and so is a NaN, which compares false.
            if (scores || !(std::fabs(x) < FAC.FABLANK)) {
                // A nonzero score coefficient never reads as a bare zero.
                row.real(14 * k - 3, x, 12, 5, scores ? rounds_to_zero_below(5) : 0.0);
                printed = true;
            } else {
                hidden = true;
            }
        }
    };
    if (sorted) t.break_after = [&](std::int32_t i) { return group_end[static_cast<std::size_t>(i)] != 0; };
    quav::print_column_blocks(t, pager());
    // The note needs both flags: one printed loading in any block suppresses it, and a matrix
    // without rows sets neither.
    if (!printed && hidden) {
        Line note;
        note.put(1, "The above matrix is empty due to the FORMAT BLANK specification.");
        note.show(1, width);
        reserve(1);
    }
}

// ---------------------------------------------------------------------------
// Statistics

namespace {

constexpr std::int32_t kStaBuf = 131;

// Shows a 72-character line through the line builder.
void show72(const Line& l, std::int32_t spacing) {
    char buf[kStaBuf];
    LNBEGIN(buf, kStaBuf);
    LNTEXT(buf, kStaBuf, l.text, 72);
    LNSHOW(1, spacing, buf, kStaBuf);
}

}  // namespace

void FACPRSTA(Workspace& ws, const char* names, std::int32_t variables, quav::View<const double> values,
              quav::View<const double> communalities, std::int32_t factors, std::int32_t code) {
    if (code < 1 || code > 3) code = 2;
    title_if_fewer(8);
    blank_line();
    blank_line();
    {
        Line t;
        t.put(1, code == 1 ? "Initial Statistics:" : "Final Statistics:");
        show72(t, 1);
    }
    blank_line();
    // Counts the two blank lines, the title and the blank line after it.
    reserve(4);

    Line header;
    header.put(1, "Variable     Communality  *  Factor");
    if (code != 3) {
        // The extraction record is read only for code 2 and only when a current one exists;
        // otherwise method stays 1 and the heading says Eigenvalue.
        std::int32_t method = 1;
        if (code == 2 && FAC.FACUREX > 0) method = fac::extraction_rec(ws, FAC.FACUREX).method();
        const bool ss = code == 2 && fac::reports_ss_loadings(method);
        header.put(36, ss ? "   SS Loadings  Pct of Var   Cum Pct" : "   Eigenvalue   Pct of Var   Cum Pct");
    }
    title_if_fewer(4);
    blank_line();
    show72(header, 1);
    {
        Line star;
        star.put(27, "*");
        show72(star, 1);
    }
    // The header is already shown when its three lines are counted. If that starts a new page, the
    // header stayed behind on the old one and is repeated before the first row.
    const bool header_paged = reserve(3);

    // Initial statistics have one eigenvalue per variable, final ones only one per factor. Rows
    // past m show just the communality, and values is not read there.
    const std::int32_t m = code == 1 ? variables : factors;
    double cum = 0.0;
    bool repeat_header = header_paged;
    for (std::int32_t i = 1; i <= variables; ++i) {
        if (repeat_header) {
            blank_line();
            show72(header, 1);
            blank_line();
            repeat_header = reserve(3);
        }
        Line row;
        row.name(1, names, i);
        row.real(13, communalities[i - 1], 12, 5);
        row.put(27, "*");
        if (i <= m) {
            row.integer(30, i, 4);
            if (code != 3) {
                // The total variance is taken as the number of variables, as for a correlation
                // matrix: an eigenvalue of 2.5 among 5 variables is 50.0 percent.
                const double pct = 100.0 * values[i - 1] / variables;
                cum += pct;
                // Summing rounded percentages can drift past 100, hence the cap. The last
                // variable's row is set to exactly 100, which happens only when as many values as
                // variables are listed.
                if (cum > 100.0) cum = 100.0;
                if (i == variables) cum = 100.0;
                row.real(36, values[i - 1], 12, 5);
                row.real(52, pct, 7, 1);
                row.real(65, cum, 7, 1);
            }
        }
        show72(row, 1);
        repeat_header = reserve(1);
    }
}

// ---------------------------------------------------------------------------
// Symmetric matrices

void FACPRMAT(const char* names, std::int32_t n, quav::View<const double> packed, std::int32_t code) {
    // An unknown code prints nothing at all, unlike FACPRLOD, which falls back to code 1. The test
    // also guards the two tables indexed by code.
    if (code < 1 || code > 8) return;
    const std::int32_t width = out_width();
    table_title(kMatTitle[code]);

    if (code == 1 && FAC.FANUNDEF > 0) {
        Line note;
        note.put(1, "' . ' is printed for 999 variable(s) IF A CORRELATION CANNOT BE COMPUTE.");
        // Overwrites the 999 in the text, which stands in columns 22 to 24; rewording the note
        // before that point means moving this column.
        note.integer(22, FAC.FANUNDEF, 3);
        note.show(1, width);
        empty_line();
        reserve(2);
    }
    if (code == 5) {
        DSPLST(1, 1, "' . ' is printed for diagonal elements.", 39);
        empty_line();
        reserve(2);
    }

    // These two matrices are factor by factor, so rows and columns are labelled with factor
    // numbers and names is not read.
    const bool factor_labels = code == 6 || code == 8;
    const std::int32_t w = kMatWidth[code];
    quav::ColumnBlocks t;
    t.rows = n;
    t.columns = n;
    // "Factor" and a three-digit number take 9 columns where a name takes 8. The values start one
    // column further right to match, so the last one still ends within the width.
    t.per_block = (factor_labels ? width - 9 : width - 8) / (w + 2);
    t.width = width;
    t.lower_triangle = true;
    t.header = [&](Line& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first, k = 1; j <= last; ++j, ++k) {
            if (factor_labels) {
                h.put(k * (w + 2) + 2, "Factor");
                h.integer(k * (w + 2) + 8, j, 3);
            } else {
                // Column k(w + 2) + 8 is also where value k ends, so names and numbers line up on
                // the right. With w = 8 the first two columns end at 18 and 28.
                h.name_right(k * (w + 2) + 8, names, j);
            }
        }
    };
    t.row = [&](Line& row, std::int32_t i, std::int32_t first, std::int32_t last) {
        if (factor_labels) {
            row.put(1, "Factor");
            row.integer(7, i, 3);
        } else {
            row.name(1, names, i);
        }
        // Stops at the diagonal, because the packed storage holds only j <= i; element (3, 2), for
        // example, is at index 3 * 2 / 2 + 2 - 1 = 4.
        const std::int32_t upto = last < i ? last : i;
        for (std::int32_t j = first, k = 1; j <= upto; ++j, ++k) {
            double x = packed[quav::packed_lower(i, j)];
            // 90.0 or more marks a correlation that could not be computed, a value no real
            // correlation reaches. It becomes system-missing here, in the local copy only; the
            // packed matrix keeps its mark.
            if (code == 1 && x >= 90.0) x = CMNGLB.GLBSYSMS;
            row.real((factor_labels ? 12 : 11) + (k - 1) * (w + 2), x, w, 5);
        }
    };
    quav::print_column_blocks(t, pager());
    if (code == 7) {
        Line note;
        note.put(1, "Measures of Sampling Adequacy (MSA) are printed on the diagonal.");
        note.show(2, width);
        reserve(2);
    }
}
