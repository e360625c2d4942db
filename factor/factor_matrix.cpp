// Reading matrix materials: one split group of a correlation matrix (for the
// data pass) or of a factor matrix, and the analyses of a factor matrix read
// as input, which print it, write it and rotate it without any extraction.
//
// A correlation-matrix group is: any MEAN, STDDEV and N rows (N: one vector
// of numbers of cases, or one row per variable holding the pair counts),
// then exactly one CORR row per matrix variable, in the order of the
// variables, each naming its variable in VARNAME_.  A factor-matrix group is
// its FACTOR rows numbered 1, 2, ... in FACTOR_.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "factor/codes.h"
#include "factor/driver.h"
#include "factor/data.h"
#include "factor/fmatrix.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

using namespace fac;

namespace {

// Row types, 8 characters each.
constexpr std::string_view kCorr = "CORR    ";
constexpr std::string_view kN = "N       ";
constexpr std::string_view kMean = "MEAN    ";
constexpr std::string_view kStddev = "STDDEV  ";
constexpr std::string_view kFactor = "FACTOR  ";
// Every row type that quav writes to a matrix file; a COR file's rows of
// other known types are passed over silently, rows of an unknown type with a
// warning.
constexpr std::string_view kKnownTypes[] = {"N       ", "COUNT   ", "MEAN    ", "STDDEV  ",
                                            "CORR    ", "PROX    ", "FACTOR  "};

struct RowType {
    blk::cell8 cell = 0.0;
    bool is(std::string_view type) const { return QCMPNC(&cell, type, 8); }
    std::string_view text() const { return quav::cell8_text(cell); }
};

// The row type of the current record; false when it cannot be read.
bool read_row_type(Workspace& ws, RowType& rt) {
    std::int32_t error = 0;
    MTXOBV(ws, CMNMTI.MTIROWTY, 1, &rt.cell, 0, error);
    return error == 0;
}

// count values of the current record from position first on.
bool read_values(Workspace& ws, std::int32_t first, std::int32_t count, double* dest) {
    std::int32_t error = 0;
    MTXOBV(ws, first, count, dest, 0, error);
    return error == 0;
}
// The same into dest(1..count); a dest shorter than count is a host
// diagnostic in a checked run, and then nothing is read.
bool read_values(Workspace& ws, std::int32_t first, std::int32_t count, quav::View<double> dest) {
    const quav::View<double> d = dest.sub(1, count);
    if (d.size() != count) return false;
    return read_values(ws, first, count, d.data());
}

void advance(Workspace& ws) {
    std::int32_t error = 0;
    MTXOBV(ws, 0, 0, nullptr, 1, error);
}

// "<text><row type>" as one line of the listing.
void show_row_type(std::string_view text, const RowType& rt) {
    char line[131];
    LNBEGIN(line, 131);
    LNTEXT(line, 131, text);
    LNTEXT(line, 131, rt.text());
    LNSHOW(1, 1, line, 131);
    FACLINES(1);
}

// A record that is not part of the matrix is passed over with a warning.
void skip_row(Workspace& ws, const RowType& rt) {
    ERROR(11351, 2, 2);
    show_row_type("Row being skipped has row type: ", rt);
    advance(ws);
}

// A message of the readers: class 2, severity 4 when the output replaces the
// working file (nothing of it may be kept), else 3.
void report_reader(std::int32_t number, const std::string& detail) {
    const std::int32_t severity = CMNMTX.MTXACTIV ? 4 : 3;
    if (detail.empty())
        ERROR(number, 2, severity);
    else
        quav::report(number, 2, severity, detail);
}

// A name as VARNAME_ holds it: upper case, blank-padded to 8.
std::string name8_of(std::string_view s) { return quav::name8(s); }

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool within_unit(double x) { return std::fabs(x) <= 1.0; }  // false for NaN too

// The N rows of a correlation matrix, from the first one (current) on.
// Returns a message number or 0; count := the number of N rows read;
// group_ended is set when the group (or the materials) ended after them, so
// that QMXSSF is not asked again (it would accept the next group).
std::int32_t read_n_rows(Workspace& ws, std::int32_t v, std::int32_t n, quav::View<double> a3,
                         quav::View<double> a13, std::vector<double>& row, std::int32_t& count, bool& group_ended) {
    count = 0;
    group_ended = false;
    if (!read_values(ws, v + 1, n, a3)) return 11349;
    FAC.FANCASES = a3(1);
    for (;;) {
        ++count;
        if (count > n) return 11369;
        if (!read_values(ws, v + 1, n, row.data())) return 11349;
        for (std::int32_t j = 1; j <= count; ++j) {
            const double x = row[static_cast<std::size_t>(j - 1)];
            a13(static_cast<std::int64_t>(count) * (count - 1) / 2 + j) = x;
            FAC.FANCASES = std::min(FAC.FANCASES, x);
        }
        advance(ws);
        CMNMTI.MTINSPLT += 1;
        if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
            group_ended = true;
            return 0;
        }
        RowType rt;
        if (!read_row_type(ws, rt)) return 11349;
        if (!rt.is(kN)) return 0;
    }
}

// What the N rows say about the numbers of cases, at the first record after
// them.  Returns a message number or 0.
std::int32_t settle_counts(std::int32_t count, std::int32_t n, quav::View<double> a3, quav::View<const double> a13) {
    if (count == 1) {
        if (FAC.FAMISSNG >= 2) ERROR(11367, 2, 2);
        FAC.FAMISSNG = 1;
        bool warned = false;
        for (std::int32_t j = 2; j <= n; ++j) {
            if (a3(j) != FAC.FANCASES) {
                a3(j) = FAC.FANCASES;
                if (!warned) ERROR(11377, 2, 2);
                warned = true;
            }
        }
        return 0;
    }
    if (count == n) {
        if (FAC.FAMISSNG == 1 || FAC.FAMISSNG == 3) ERROR(11368, 2, 2);
        if (FAC.FAMISSNG == 0) ERROR(11370, 1, 1);
        FAC.FAMISSNG = 2;
        // Each variable's own number of cases is the diagonal of the matrix
        // (the first row holds the first variable's pair counts).
        for (std::int32_t j = 1; j <= n; ++j) a3(j) = a13(static_cast<std::int64_t>(j) * (j + 1) / 2);
        return 0;
    }
    return 11369;
}

// Diagonal 1.0 within 1e-08 (then exactly 1.0), every correlation within
// -1..1, and (i, j) equal to (j, i) to the last bit.
bool valid_correlations(quav::View<double> a4, std::int32_t n) {
    for (std::int32_t i = 1; i <= n; ++i) {
        if (!(std::fabs(a4(i, i, n) - 1.0) <= 1e-08)) return false;
        a4(i, i, n) = 1.0;
        for (std::int32_t j = 1; j < i; ++j) {
            const double x = a4(i, j, n);
            if (!within_unit(x) || x != a4(j, i, n)) return false;
        }
    }
    return true;
}

// The 8-character names of the n matrix variables of the input.
std::vector<std::string> matrix_names(Workspace& ws, std::int32_t n) {
    std::vector<std::string> names(static_cast<std::size_t>(n));
    const std::int32_t home = CMNDIC.DICCURID;
    CMNDIC.DICCURID = CMNMTI.MTIDICID;
    DICGNV(ws);
    for (std::int32_t k = 1; k <= n; ++k) {
        DICGET(CMNMTI.MTIROWTY + 1 + k, ws);
        names[static_cast<std::size_t>(k - 1)] = name8_of(quav::trimmed(CMADIC.ADICNAME));
    }
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    return names;
}

}  // namespace

void FACRDCOR(Workspace& ws, quav::View<double> a4, quav::View<double> a13, quav::View<double> a1,
              quav::View<double> a2, quav::View<double> a3, std::int32_t n) {
    FAC.FACORSIG = 1;
    CMNMTI.MTINSPLT = 1;
    FAC.FANCASES = CMNMCH.MCHBIG;
    for (std::int32_t j = 1; j <= n; ++j) {
        a1(j) = 0.0;
        a2(j) = 1.0;
        a3(j) = CMNGLB.GLBSYSMS;
    }
    for (std::int64_t e = 1; e <= static_cast<std::int64_t>(n) * (n + 1) / 2; ++e) a13(e) = CMNGLB.GLBSYSMS;

    // VARNAME_ stands right after ROWTYPE_ (checked when the file was opened).
    const std::int32_t v = CMNMTI.MTIROWTY + 1;
    const std::vector<std::string> names = matrix_names(ws, n);
    std::vector<double> row(static_cast<std::size_t>(n));
    std::int32_t pending = 0;
    std::string detail;

    std::int32_t open_failed = 0;
    MTXOPN(ws, open_failed);
    if (open_failed) pending = 11349;

    bool n_rows_seen = false;
    if (pending == 0) {
        QMXSSF(ws);
        for (;;) {
            if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
                pending = 11349;  // the group ended before its CORR rows
                break;
            }
            RowType rt;
            if (!read_row_type(ws, rt)) {
                pending = 11349;
                break;
            }
            if (rt.is(kCorr)) break;
            if (rt.is(kN)) {
                // One block of N rows per group: a second one would be taken
                // for pair counts that do not exist.
                if (n_rows_seen) {
                    pending = 11369;
                    break;
                }
                n_rows_seen = true;
                FAC.FACORSIG = 0;
                std::int32_t count = 0;
                bool group_ended = false;
                pending = read_n_rows(ws, v, n, a3, a13, row, count, group_ended);
                if (pending == 0) pending = settle_counts(count, n, a3, a13);
                if (pending == 0 && group_ended) pending = 11349;
                if (pending != 0) break;
                continue;  // with the record after the N rows
            }
            if (rt.is(kMean) || rt.is(kStddev)) {
                if (!read_values(ws, v + 1, n, rt.is(kMean) ? a1 : a2)) {
                    pending = 11349;
                    break;
                }
                advance(ws);
                continue;
            }
            bool known = false;
            for (std::string_view t : kKnownTypes) known = known || rt.is(t);
            if (known)
                advance(ws);
            else
                skip_row(ws, rt);
        }
    }

    if (pending == 0) {
        // The CORR rows: one per matrix variable, in order, to the end of
        // the group.
        std::int32_t k = 0;
        while (!CMNGLB.GLBEOMAT && QMXSSF(ws)) {
            RowType rt;
            if (!read_row_type(ws, rt)) {
                pending = 11349;
                break;
            }
            if (!rt.is(kCorr)) {
                show_row_type("This row type is invalid: ", rt);
                pending = 11354;
                break;
            }
            ++k;
            if (k > n) {
                pending = 11345;
                break;
            }
            blk::cell8 name = 0.0;
            if (!read_values(ws, v, 1, &name)) {
                pending = 11349;
                break;
            }
            const std::string given = name8_of(quav::cell8_text(name));
            const std::string& expected = names[static_cast<std::size_t>(k - 1)];
            if (given != expected) {
                pending = 11347;
                detail = std::string(rtrim(given)) + " in the row of " +
                         std::string(rtrim(expected));
                break;
            }
            if (!read_values(ws, v + 1, n, a4.column(k, n))) {
                pending = 11349;
                break;
            }
            advance(ws);
        }
        if (pending == 0 && k < n) pending = 11346;
    }

    if (pending == 0) {
        if (CMNMTI.MTIROWTY > 1) OBSPHD(ws, CMNGLB.GLBPGWID, ++FAC.run.matrix_groups);
        if (!valid_correlations(a4, n)) pending = 11323;
    }
    if (pending != 0) report_reader(pending, detail);
}

void FACRDFAC(Workspace& ws, quav::View<double> loadings, std::int32_t n, std::int32_t& nfactors) {
    CMNMTI.MTINSPLT = 1;
    nfactors = 1;
    std::int32_t pending = 0;
    std::string detail;
    const std::int32_t factor_var = CMNMTI.MTIROWTY + 1;

    std::int32_t open_failed = 0;
    MTXOPN(ws, open_failed);
    if (open_failed) pending = 11352;

    if (pending == 0) {
        QMXSSF(ws);
        for (;;) {
            if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
                pending = 11352;  // no FACTOR row in the group
                break;
            }
            RowType rt;
            if (!read_row_type(ws, rt)) {
                pending = 11352;
                break;
            }
            if (rt.is(kFactor)) break;
            skip_row(ws, rt);
        }
    }
    if (pending == 0) {
        double number = 0.0;
        if (!read_values(ws, factor_var, 1, &number))
            pending = 11352;
        else if (number != 1.0)
            pending = 11334;
    }

    bool group_ended = false;
    while (pending == 0) {
        const quav::View<double> column = loadings.column(nfactors, n);
        if (!read_values(ws, factor_var + 1, n, column)) {
            pending = 11352;
            break;
        }
        for (std::int32_t j = 1; j <= n && pending == 0; ++j)
            if (!within_unit(column(j))) pending = 11322;
        if (pending != 0) break;
        advance(ws);
        CMNMTI.MTINSPLT += 1;
        // The next record continues the matrix when it is the group's next
        // factor; the end of the materials or of the group ends it.
        if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
            group_ended = true;
            break;
        }
        double number = 0.0;
        if (!read_values(ws, factor_var, 1, &number)) break;
        if (number != static_cast<double>(CMNMTI.MTINSPLT) || nfactors >= n) break;
        RowType rt;
        if (!read_row_type(ws, rt) || !rt.is(kFactor)) {
            show_row_type("This row type is not valid: ", rt);
            pending = 11355;
            break;
        }
        ++nfactors;
    }

    // One factor matrix per group: what follows it in the group is passed
    // over.  (After QMXSSF said the group ended it must not be asked again:
    // that call would accept the next group.)
    if (pending == 0 && !group_ended) {
        while (!CMNGLB.GLBEOMAT && QMXSSF(ws)) {
            RowType rt;
            if (!read_row_type(ws, rt)) break;
            skip_row(ws, rt);
        }
    }

    if (pending == 0) {
        if (CMNMTI.MTIROWTY > 1) OBSPHD(ws, CMNGLB.GLBPGWID, ++FAC.run.matrix_groups);
        return;
    }
    report_reader(pending, detail);
}

void FACFMHLP(quav::View<double> communalities, quav::View<const double> loadings, std::int32_t m, std::int32_t f) {
    for (std::int32_t i = 0; i < m; ++i) {
        double h = 0.0;
        for (std::int32_t k = 0; k < f; ++k) {
            const double x = loadings[static_cast<std::int64_t>(k) * m + i];
            h += x * x;
        }
        communalities[i] = h;
    }
}

namespace {


// The analysis list names each of the m matrix variables exactly once.
bool is_permutation(quav::View<const std::int32_t> list, std::int32_t m) {
    std::vector<bool> seen(static_cast<std::size_t>(m) + 1, false);
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t p = list(i);
        if (p < 1 || p > m || seen[static_cast<std::size_t>(p)]) return false;
        seen[static_cast<std::size_t>(p)] = true;
    }
    return true;
}

struct FactorInput {
    Workspace& ws;
    quav::View<const std::int32_t> pointer_vector;
    std::int32_t m = 0;
    std::int32_t f = 0;
    quav::View<const double> file_loadings = {};  // as read, m x f
    quav::View<const std::int32_t> varlist = {};
    quav::View<char> names = {};

    // Every rotation of the extraction record ex; false to stop the run.
    bool rotations(std::int32_t analysis, std::int32_t extraction, std::int32_t ex) {
        std::int32_t number = 0;
        for (std::int32_t r = extraction_rec(ws, ex).first_rotation(); r != 0; r = rotation_rec(ws, r).next()) {
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) return false;
            ++number;
            FAC.FACURROT = r;
            FAC.FAKAISER = rotation_rec(ws, r).kaiser();
            FACROTHD(analysis, extraction, number, rotation_rec(ws, r).method(), FAC.FAKAISER);
            const std::int32_t nvalues = rotation_rec(ws, r).nvalues();
            FACSETCV(ws.view_r8c(rotation_rec(ws, r).values_index(), nvalues), nvalues);
            blk::flag failed = 0;
            FACROTAT(ws, m, failed, analysis);
            if (CMNGLB.GLBERRFL) return false;
        }
        return true;
    }

    // One analysis block; false to stop the run.
    bool analysis(std::int32_t rec, std::int32_t number) {
        FAC.FACURAN = rec;
        FACANHDR(number);
        const std::int32_t count = analysis_rec(ws, rec).nvars();
        const quav::View<const std::int32_t> list =
            count > 0 ? ws.view_i4(analysis_rec(ws, rec).list_index(), count) : quav::View<std::int32_t>();
        // The loadings are taken in the order of the ANALYSIS list, so a
        // list that names every matrix variable once, in any order, prints
        // each row under its own variable.
        if (count != m || !is_permutation(list, m)) {
            ERROR(11321, 1, 2);
            return true;
        }
        FVPNT(CMNGLB.GLBWKFIL, pointer_vector(number));
        FVRDXN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4);

        const quav::View<double> L = analysis_array(ws, kAnLoadings);
        for (std::int32_t k = 0; k < f; ++k)
            for (std::int32_t i = 0; i < m; ++i)
                L[static_cast<std::int64_t>(k) * m + i] =
                    file_loadings[static_cast<std::int64_t>(k) * m + (list[i] - 1)];
        FACVNAME(ws, names, list, varlist, m);
        FACFMHLP(analysis_array(ws, kAnCommunalities), analysis_array(ws, kAnLoadings), m, f);

        std::int32_t extraction = 0;
        for (std::int32_t ex = analysis_rec(ws, rec).first_extraction(); ex != 0; ex = extraction_rec(ws, ex).next()) {
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) return false;
            ++extraction;
            FAC.FACUREX = ex;
            FAC.FANFACT = f;  // the FACTORS keyword of the extraction has no effect
            FACEXHDR(number, extraction, extraction_rec(ws, ex).method());
            if (FAC.FAPRINT[FAPR_EXTRACTION - 1]) {
                if (FAC.FASORT)
                    FACSORTV(analysis_array(ws, kAnLoadings), analysis_cells(ws, 10, m), analysis_cells(ws, 11, m),
                             analysis_cells(ws, 12, m), m, f);
                FACPRLOD(names.data(), m, analysis_array(ws, kAnLoadings), f, analysis_cells(ws, 11, m),
                         analysis_cells(ws, 12, m), 1);
                FACPRSTA(ws, names.data(), m, analysis_array(ws, kAnEigenvalues), analysis_array(ws, kAnCommunalities), f,
                         3);
            }
            if (FAC.FAWRFAC) {
                if (CMNMTX.MTXDICID == 0) {
                    FACMXOPN(ws, list, varlist, m);
                    FAC.FAMXPEND = 0;
                    if (CMNGLB.GLBERRFL) return false;
                }
                FACWRFAC(m, f, analysis_array(ws, kAnLoadings), ws);
                FAC.FAWRFAC = 0;  // once per group
            }
            if (!rotations(number, extraction, ex)) return false;
        }
        return true;
    }

    // Every analysis block on the factor matrix of one split group.
    void group() {
        FACTITLE();
        if (FAC.FAVARHDR == 0) return;
        std::int32_t number = 0;
        for (std::int32_t rec = var_header(ws, FAC.FAVARHDR).first_analysis(); rec != 0; rec = analysis_rec(ws, rec).next()) {
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) return;
            if (!analysis(rec, ++number)) return;
        }
    }
};

}  // namespace

void FACANFAC(Workspace& ws, quav::View<const std::int32_t> pointer_vector) {
    OBINIT(ws);
    if (CMNGLB.GLBERRFL) return;
    const std::int32_t m = FAC.FANVARS;

    FAC.FAWSIDX[kWsNames] = 0;
    std::int32_t loadings = 0;
    if (QNOMEM(FAC.FAWSIDX[kWsNames], 4, 2 * static_cast<std::int64_t>(m), 4, ws) ||
        QNOMEM(loadings, 8, static_cast<std::int64_t>(m) * m, 8, ws)) {
        ERROR(11319, 1, 3);
        FREMEM(FAC.FAWSIDX[kWsNames], 4, 4, 2 * static_cast<std::int64_t>(m), ws);
        FAC.FAWSIDX[kWsNames] = 0;
        return;
    }

    blk::flag failed = 0;
    FACARRAY(ws, m, failed);
    if (!failed) {
        FactorInput in{ws, pointer_vector};
        in.m = m;
        in.varlist = ws.view_i4(var_header(ws, FAC.FAVARHDR).list_index(), m);
        in.names = ws.view_text(FAC.FAWSIDX[kWsNames], 8 * static_cast<std::int64_t>(m));
        const quav::View<double> file = ws.view_r8(loadings, static_cast<std::int64_t>(m) * m);
        in.file_loadings = file;
        // One factor matrix per split group of the file.
        do {
            FACRDFAC(ws, file, m, FAC.FANFACIN);
            if (CMNGLB.GLBERRFL) break;
            in.f = FAC.FANFACIN;
            FACARREX(ws, m, in.f, failed);
            if (!failed) in.group();
            fac_release_extraction_arrays(ws);
        } while (!failed && !CMNGLB.GLBERRFL && !CMNGLB.GLBEOMAT);
    }

    fac_release_analysis_arrays(ws);
    fac_release_extraction_arrays(ws);
    FREMEM(loadings, 8, 8, static_cast<std::int64_t>(m) * m, ws);
    FREMEM(FAC.FAWSIDX[kWsNames], 4, 4, 2 * static_cast<std::int64_t>(m), ws);
    FAC.FAWSIDX[kWsNames] = 0;
}
