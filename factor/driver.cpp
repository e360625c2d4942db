// The analysis driver: for the correlations of one split group, every
// analysis block in turn (its arrays, options, statistics and matrix prints),
// every extraction of the block (eigen decomposition, number of factors,
// extraction proper) and every rotation of each extraction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "factor/codes.h"
#include "factor/driver.h"
#include "factor/plots.h"
#include "factor/data.h"
#include "factor/fmatrix.h"
#include "factor/iterative.h"
#include "factor/numerics.h"
#include "factor/print.h"
#include "factor/scores.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"
#include "support/printline.h"

using namespace fac;

namespace {

bool print_switch(int k) { return FAC.FAPRINT[k - 1] != 0; }

using Line = quav::PrintLine;

// The 3 given to FACLINES is the sum of the counts 2 and 1 in the two DSPLST calls, so change them
// together.
void show_with_blank(const Line& line) {
    DSPLST(1, 2, line.text, FAC.FAWIDTH);
    DSPLST(1, 1, " ", 0);
    FACLINES(3);
}

// Everything one analysis works with.
struct Analysis {
    std::int32_t number = 0;
    std::int32_t m = 0;
    std::int32_t packed = 0;  // m(m+1)/2
    quav::View<const std::int32_t> positions;  // VARIABLES-list positions of the analysis variables
    quav::View<const std::int32_t> varlist;    // dictionary indices of the VARIABLES list
    // Fields of 8 characters each, padded with blanks and without terminators. The pointer leads
    // into the workspace array kWsNames, which FACVNAME fills only after the pointer is set.
    const char* names = nullptr;
    // The procedure array is shared by the analyses: FACSUBMX refills it for each one, so its
    // contents belong to the analysis in hand only.
    quav::View<const double> R;  // packed correlations (procedure array 8)
    quav::View<double> inv;      // packed inverse (procedure array 9), empty when not reserved
    bool singular = false;  // the inverse step found the matrix singular
    std::int32_t status = 0;  // initial-communality status of the last extraction
};

// How far a result reaches: Next goes on with the following rotation, extraction or analysis,
// NextAnalysis drops the remaining extractions of this analysis, and Stop ends the whole walk of
// the split group.
enum class Outcome { Next, NextAnalysis, Stop };

// The name of analysis variable i (1-based), without trailing blanks.
std::string variable_name(const Analysis& a, std::int32_t i) {
    // Name i starts at offset 8(i - 1), so i = 3 reads characters 16 to 23. The explicit length is
    // needed because the names run into each other without terminators.
    std::string_view n(a.names + 8 * static_cast<std::ptrdiff_t>(i - 1), 8);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    return std::string(n);
}

// "A", "A and B", "A, B and C".
std::string name_list(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
        out += names[k];
    }
    return out;
}

// Why an analysis cannot be done, as the detail of message 11281: too few
// variables or cases, the variables that hold one value in every case (none
// of their correlations can be computed), or else the first pair whose
// correlation cannot be computed.
std::string unusable_detail(Workspace& ws, const Analysis& a) {
    if (a.m < 2) return "(one variable)";
    // Written as a negated comparison so that a case count that is not a number is caught as well
    // as 1 or less; run_analysis makes the same test.
    if (!(FAC.FANCASES > 1.0)) {
        char count[32];
        std::snprintf(count, sizeof count, "%.6g", FAC.FANCASES);
        return std::string("(") + count + (FAC.FANCASES == 1.0 ? " case)" : " cases)");
    }
    if (!FAC.FACORIN) {
        // The standard deviations cover the whole VARIABLES list, and positions holds 1-based
        // places in that list. Hence the two subtractions of 1 in the loop: one for i, one for the
        // position found.
        const quav::View<double> sds = proc_view(ws, kWsStdDevs);
        std::vector<std::string> constant;
        for (std::int32_t i = 1; i <= a.m; ++i)
            if (sds[a.positions[i - 1] - 1] == 0.0) constant.push_back(variable_name(a, i));
        if (!constant.empty())
            return "(" + name_list(constant) + (constant.size() == 1 ? " has" : " have") +
                   " the same value in every case)";
    }
    // Element (i, j) of the packed lower triangle is number i(i - 1)/2 + j, from 1: the pair (3,
    // 2) is at 3 + 2 = 5. An undefined correlation is stored as 99, so 89.9 separates it from real
    // ones, which stay near or below 1. The row-wise order makes the first hit the pair that is
    // named.
    for (std::int32_t i = 2; i <= a.m; ++i)
        for (std::int32_t j = 1; j < i; ++j)
            if (a.R(static_cast<std::int64_t>(i) * (i - 1) / 2 + j) >= 89.9)
                return "(the correlation of " + variable_name(a, j) + " and " + variable_name(a, i) +
                       " cannot be computed)";
    // No reason was found here, for instance when only FANUNDEF led to the call; the message then
    // goes out with an empty detail.
    return {};
}

// True when any correlation of the analysis could not be computed.
bool has_undefined(quav::View<const double> R, std::int32_t m) {
    // The diagonal is left out, so a matrix of one variable gives false; run_analysis tests for m
    // < 2 separately.
    for (std::int32_t i = 2; i <= m; ++i)
        for (std::int32_t j = 1; j < i; ++j)
            if (R(static_cast<std::int64_t>(i) * (i - 1) / 2 + j) >= 89.9) return true;
    return false;
}

// The rotations of the current extraction.
Outcome run_rotations(Workspace& ws, const Analysis& a, std::int32_t extraction, std::int32_t first,
                      std::int32_t& coef_total) {
    std::int32_t rotation = 0;
    for (std::int32_t rec = first; rec != 0;) {
        FAC.FACURROT = rec;
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) return Outcome::Stop;
        // The link is taken before the rotation and its scores are worked on, so that the walk
        // does not depend on the record afterwards.
        const std::int32_t next = rotation_rec(ws, rec).next();
        FAC.FAKAISER = rotation_rec(ws, rec).kaiser();
        ++rotation;
        FACROTHD(a.number, extraction, rotation, rotation_rec(ws, rec).method(), FAC.FAKAISER);
        const std::int32_t nvalues = rotation_rec(ws, rec).nvalues();
        FACSETCV(ws.view_r8c(rotation_rec(ws, rec).values_index(), nvalues), nvalues);
        blk::flag failed = 0;
        FACROTAT(ws, a.m, failed, a.number);
        if (CMNGLB.GLBERRFL) return Outcome::Stop;
        // A rotation that fails without raising the error flag loses only its own scores; the loop
        // goes on with the next rotation of the same loadings.
        if (!failed) {
            fac_rotation_scores(ws, a.m, a.names, FAC.FACUREX, rec, a.singular, coef_total);
            if (CMNGLB.GLBERRFL) return Outcome::Stop;
        }
        rec = next;
    }
    return Outcome::Next;
}

// One extraction; the extraction arrays are reserved and released here.
Outcome run_extraction(Workspace& ws, Analysis& a, std::int32_t rec, std::int32_t number,
                       std::int32_t& coef_total) {
    const std::int32_t m = a.m;
    const std::int32_t method = extraction_rec(ws, rec).method();
    // Number of the message still owed when the extraction ends. Failing steps set it and jump to
    // end, where it is issued once before the arrays are released.
    std::int32_t pending = 0;
    Outcome outcome = Outcome::Next;

    FAC.FANFACT = extraction_rec(ws, rec).factors();
    // No more components than variables: the loadings array has m columns.
    if (FAC.FANFACT > m) {
        ERROR(11308, 1, 2);
        FAC.FANFACT = m;
    }
    FACEXHDR(a.number, number, method);

    blk::flag failed = 0;
    // FANFACT 0 means that the eigenvalues will decide the number of factors, which is not known
    // yet. The arrays are then reserved for m factors, the most there can be.
    FACARREX(ws, m, FAC.FANFACT != 0 ? FAC.FANFACT : m, failed);
    if (failed) goto end;

    // The status tested here is the one left by the preceding extraction of this analysis, or 0
    // for the first, since FACINCOM sets it for this extraction only further down. PC is exempt. A
    // singular matrix ends every other method except ULS, which goes on with a warning.
    if (FAC.FANEEDIV && method != kPC && (a.singular || a.status != 0)) {
        if (a.singular && method != kULS) {
            pending = 11303;
            goto end;
        }
        if (a.singular || !(method == kULS && a.status == 1)) ERROR(11304, 1, 2);
    }

    {
        // The braces around this step and the next ones are needed: C++ does not allow a goto to
        // jump past an initialised variable into its scope, and the jumps to end pass over these
        // declarations.
        const quav::View<double> diag = FAC.FADIAGIX > 0 ? ws.view_r8c(FAC.FADIAGIX, m) : quav::View<double>();
        FACINCOM(analysis_array(ws, kAnCommunalities), proc_view(ws, kWsInverse), proc_view(ws, kWsR), diag, m,
                 ws.view_i4(rec, ExtractionRecord::kCells), a.status);
        // PC goes on whatever the status. For the other methods a status of 3 or more ends the
        // extraction, and any other nonzero value only gives a warning.
        if (a.status != 0 && method != kPC) {
            if (a.status >= 3) {
                pending = 11305;
                goto end;
            }
            ERROR(11306, 1, 2);
        }
    }

    {
        const std::int32_t nvalues = extraction_rec(ws, rec).nvalues();
        FACSETMN(ws.view_r8c(extraction_rec(ws, rec).values_index(), nvalues), nvalues);
    }

    {
        const quav::View<double> work = analysis_array(ws, 1);
        const quav::View<double> ev = analysis_array(ws, kAnEigenvalues);
        // The reduction overwrites its input, so it gets a copy; the correlations must stay intact
        // for the extraction itself and for further extractions of this analysis.
        FACCOPY(proc_view(ws, kWsR), work, a.packed);
        // The eigenvalues first: they decide the number of factors, and PC
        // and PAF then need the eigenvectors of those factors only (arrays
        // 1 and 8 to 12 keep the reduction until then).
        std::int32_t ierr = 0;
        std::int32_t nsmall = 0;
        FACEIGVL(m, a.packed, 1, work, ev, analysis_array(ws, 4), analysis_array(ws, 9), analysis_array(ws, 10),
                 analysis_array(ws, 11), analysis_cells(ws, 12), ierr, nsmall);
        if (ierr != 0) {
            pending = 11287;
            goto end;
        }

        // Eigenvalue screen on copies: values negligible against m count as 0.
        std::int32_t retained = 0;
        std::int32_t negative = 0;
        // With m = 10, values within 2.2e-15 of zero become exactly 0, so rounding noise such as
        // -1e-15 is not counted as negative, while -1e-10 is. Such a zero still falls under 1e-12
        // and marks the matrix as nearly singular. An eigenvalue equal to FAMINEIG is retained.
        // The array ev itself is not changed.
        for (std::int32_t i = 0; i < m; ++i) {
            double v = ev[i];
            if (std::fabs(v / m) <= 2.2e-16) v = 0.0;
            if (FAC.FAMINEIG <= v) ++retained;
            if (v < 0.0)
                ++negative;
            else if (v < 1e-12)
                pending = 11302;
        }
        // A singular matrix was already reported by run_analysis, so the message is left out for
        // it. Inside the screen pending serves only as a flag and must be cleared, or the message
        // would be issued again at end.
        if (pending == 11302 && !a.singular) ERROR(11302, 1, 2);
        pending = 0;

        // A derived number stays below m: with 6 variables and all 6 eigenvalues retained it is 5,
        // with 4 retained it is 4. A number given by the command is not reduced here and may equal
        // m. If nothing is retained the result is 0, and the extraction ends with 11282.
        if (FAC.FANFACT == 0) FAC.FANFACT = std::min(m - 1, retained);
        if (FAC.FANFACT <= 0) {
            pending = 11282;
            goto end;
        }
        // The eigenvalues come from the correlations that all extractions of the analysis share,
        // so another method would meet the same negative values; the remaining extractions are
        // skipped.
        if (negative > 0) {
            ERROR(11283, 1, 2);
            outcome = Outcome::NextAnalysis;
            goto end;
        }
        if (method == kPC || method == kPAF) {
            FACEIGVC(m, a.packed, std::min(FAC.FANFACT, m), work, ev, analysis_array(ws, kAnLoadings),
                     analysis_array(ws, 4), analysis_array(ws, 5), analysis_array(ws, 6), analysis_array(ws, 7),
                     analysis_array(ws, 8), analysis_array(ws, 9), analysis_array(ws, 10), analysis_array(ws, 11),
                     analysis_cells(ws, 12), ierr);
            if (ierr != 0) {
                pending = 11287;
                goto end;
            }
        }

        if (method == kGLS || method == kML) {
            const std::int32_t f = FAC.FANFACT;
            // For m = 6 and f = 2 this is (16 - 8)/2 = 4; for m = 4 and f = 2 it is (4 - 6)/2 =
            // -1, which gives the warning. The square and the sum are both odd or both even, so
            // the division is exact. The extraction goes on after the warning.
            const std::int32_t df = ((m - f) * (m - f) - (m + f)) / 2;
            if (df <= 0) {
                Line line;
                line.put(1, "*** WARNING ***   The number of degrees of freedom is not positive (      ).");
                // The number goes into the six blanks between the parentheses, columns 69 to 74; a
                // change of the text moves them.
                ENCDIC(df, line.text, 69, 6);
                show_with_blank(line);
                ERROR(11307, 1, 2);
            }
        }

        if (print_switch(FAPR_INITIAL)) {
            // IMAGE works from the anti-image variances 1/r^ii in array 13;
            // its initial communalities are the squared multiple
            // correlations, shown from array 14 (free until the extraction).
            quav::View<double> initial = analysis_array(ws, kAnCommunalities);
            if (method == kIMAGE) {
                fac_image_smc(analysis_array(ws, kAnCommunalities), analysis_array(ws, 14), m);
                initial = analysis_array(ws, 14);
            }
            FACPRSTA(ws, a.names, m, analysis_array(ws, kAnEigenvalues), initial, FAC.FANFACT, 1);
        }
        if (FAC.FAPLTEIG) FACSCREE(analysis_array(ws, kAnEigenvalues), m, a.number, ws);
    }

    FACEXTR(ws, m, failed);
    if (CMNGLB.GLBERRFL) {
        outcome = Outcome::Stop;
        goto end;
    }
    // When the extraction fails without the error flag, its rotations are skipped and outcome
    // stays Next, so the following extraction is still tried.
    if (!failed) outcome = run_rotations(ws, a, number, extraction_rec(ws, rec).first_rotation(), coef_total);

end:
    if (pending != 0) ERROR(pending, 1, 2);
    // Reached on every path, even when FACARREX reserved only some of its arrays: entries with
    // index 0 are passed over.
    fac_release_extraction_arrays(ws);
    return outcome;
}

// One analysis block; its arrays are reserved and released here.
Outcome run_analysis(Workspace& ws, quav::View<const std::int32_t> pointer_vector, std::int32_t rec,
                     std::int32_t number, std::int32_t& coef_total) {
    Analysis a;
    a.number = number;
    a.m = analysis_rec(ws, rec).nvars();
    a.packed = a.m * (a.m + 1) / 2;
    const std::int32_t first_extraction = analysis_rec(ws, rec).first_extraction();
    const std::int32_t n = FAC.FANVARS;

    blk::flag failed = 0;
    FACARRAY(ws, a.m, failed);
    if (failed) {
        fac_release_analysis_arrays(ws);
        return Outcome::Next;
    }

    // Loads this block's options over those of the block before. It has to precede every use of
    // the option cells, such as the PRINT switches, FADIAGIX and FAWRCOR, which otherwise would
    // still be those of another analysis.
    FVPNT(CMNGLB.GLBWKFIL, pointer_vector(number));
    FVRDXN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4);

    a.positions = ws.view_i4(analysis_rec(ws, rec).list_index(), a.m);
    a.varlist = ws.view_i4(var_header(ws, FAC.FAVARHDR).list_index(), n);
    const quav::View<char> names = ws.view_text(FAC.FAWSIDX[kWsNames], 8 * static_cast<std::int64_t>(a.m));
    a.names = names.data();
    a.R = proc_view(ws, kWsR);
    if (FAC.FANEEDIV) a.inv = proc_view(ws, kWsInverse);

    FACANHDR(number);
    FACVNAME(ws, names, a.positions, a.varlist, a.m);
    // Fills the packed matrix behind a.R for this analysis's variables; the prints, the test for
    // undefined correlations and the inversion below all read it.
    FACSUBMX(ws, proc_view(ws, kWsCorrelations), proc_view(ws, kWsR), a.m, n, a.positions, FAC.FANUNDEF);

    if (print_switch(FAPR_UNIVARIATE) && !FAC.FACORIN)
        FACUNIV(ws, a.names, a.positions, a.varlist, a.m,
                proc_view(ws, kWsMeans), proc_view(ws, kWsStdDevs), proc_view(ws, kWsCases));
    if (print_switch(FAPR_CORRELATION) && FAC.FANCASES > 0.0) FACPRMAT(a.names, a.m, proc_view(ws, kWsR), 1);

    // Every correlation of the analysis must be defined: a single one that
    // could not be computed (possible under pairwise deletion) would be
    // inverted and decomposed as if it were 99.
    if (FAC.FANUNDEF != 0 || !(FAC.FANCASES > 1.0) || a.m < 2 || has_undefined(a.R, a.m)) {
        if (FAC.FAMXOUT && number == 1) {
            ERROR(11358, 1, 2);
            FAC.FAWRCOR = 0;
            FAC.FAWRFAC = 0;
        }
        quav::report(11281, 1, 2, unusable_detail(ws, a));
        fac_release_analysis_arrays(ws);
        return Outcome::Next;
    }

    if (FAC.FAWRCOR) {
        // The matrix file is opened by the first analysis that gets this far with FAWRCOR set.
        // FAMXPEND lies outside the option block, so loading the next block's options does not set
        // it again.
        if (FAC.FAMXPEND) {
            FACMXOPN(ws, a.positions, a.varlist, a.m);
            FAC.FAMXPEND = 0;
            if (CMNGLB.GLBERRFL) {
                fac_release_analysis_arrays(ws);
                return Outcome::Stop;
            }
        }
        FACWRCOR(a.m, proc_view(ws, kWsMeans), proc_view(ws, kWsStdDevs), proc_view(ws, kWsCases), a.positions,
                 proc_view(ws, kWsPairCounts), proc_view(ws, kWsR), ws);
    }

    a.status = 0;
    a.singular = false;
    if (FAC.FANEEDIV) {
        std::int32_t ier = 0;
        FACINVSM(a.m, a.R, a.inv, FAC.FADETERM, 1e-08, ier);
        // Printed before ier is looked at, so the determinant also appears for a matrix found
        // singular.
        if (print_switch(FAPR_DET)) {
            Line line;
            line.put(1, "Determinant of Correlation Matrix = ");
            ENCDCC(FAC.FADETERM, line.text, 37, 12, 7, 0.0);
            show_with_blank(line);
        }
        if (ier != 0) {
            // Not the end of the analysis: each extraction decides by its method whether it can do
            // without the inverse. Only the statistics of the next step are left out.
            a.singular = true;
            ERROR(11301, 1, 2);
        }
    }

    if (!a.singular) {
        if (print_switch(FAPR_INV) && FAC.FANEEDIV) FACPRMAT(a.names, a.m, proc_view(ws, kWsInverse), 2);
        // Set first, so that an analysis without an inverse does not keep the values of an earlier
        // one.
        FAC.FABARTLT = CMNGLB.GLBSYSMS;
        FAC.FAKMO = 0.0;
        if (FAC.FANEEDIV)
            FACKMO(proc_view(ws, kWsR), proc_view(ws, kWsInverse), analysis_array(ws, 4), analysis_array(ws, 15), a.m);
        if (print_switch(FAPR_AIC) && FAC.FANEEDIV) {
            FACPRMAT(a.names, a.m, analysis_array(ws, 15), 3);
            // FACANTIM works on a copy in array 16, so array 15, filled by FACKMO and just
            // printed, keeps its values.
            FACCOPY(analysis_array(ws, 15), analysis_array(ws, 16), a.packed);
            FACANTIM(analysis_array(ws, 16), proc_view(ws, kWsR), a.m);
            FACPRMAT(a.names, a.m, analysis_array(ws, 16), 7);
        }
        if (print_switch(FAPR_SIG)) {
            if (FAC.FACORSIG) {
                ERROR(11371, 1, 1);
            } else {
                // Array 1 is free for the significances at this point, because each extraction
                // copies the correlations into it anew before its eigenvalue step.
                FACSIG(proc_view(ws, kWsR), proc_view(ws, kWsCases), proc_view(ws, kWsPairCounts), analysis_array(ws, 1),
                       a.positions, a.m);
                FACPRMAT(a.names, a.m, analysis_array(ws, 1), 5);
            }
        }
    }

    Outcome outcome = Outcome::Next;
    std::int32_t extraction = 0;
    for (std::int32_t ex = first_extraction; ex != 0;) {
        FAC.FACUREX = ex;
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) {
            outcome = Outcome::Stop;
            break;
        }
        const std::int32_t next = extraction_rec(ws, ex).next();
        ++extraction;
        const Outcome o = run_extraction(ws, a, ex, extraction, coef_total);
        if (o == Outcome::Stop) {
            outcome = Outcome::Stop;
            break;
        }
        // Leaves outcome at Next, so FACANAL goes on with the following analysis block.
        if (o == Outcome::NextAnalysis) break;
        ex = next;
    }
    fac_release_analysis_arrays(ws);
    return outcome;
}

// Entries with index 0 were never reserved or are already released. Clearing the index after
// FREMEM makes a second call do nothing. The counts and sizes must still be those of the
// reservation, since they are handed back with the index.
void release_table(Workspace& ws, blk::i32* idx, const blk::i32* cnt, const blk::i32* siz, int n) {
    for (int k = 1; k <= n; ++k) {
        if (idx[k] != 0) {
            FREMEM(idx[k], 8, siz[k], cnt[k], ws);
            idx[k] = 0;
        }
    }
}

}  // namespace

void FACARRAY(Workspace& ws, std::int32_t m, blk::flag& failed) {
    const std::int32_t p = m * (m + 1) / 2;
    const std::int32_t mm = m * m;
    // Entry k is the element count of array k, with [0] unused: for m = 10, arrays 1, 15 and 16
    // hold a packed triangle of 55, arrays 3 and 19 a square of 100, and the rest 10.
    const std::int32_t counts[FAC_NANARR + 1] = {0, p, m, mm, m, m, m, m, m, m, m, m,
                                                 m, m, m, p, p, m, m, mm};
    // All indices are cleared before the first reservation. If one fails midway, those already
    // made stay reserved and the later entries are 0, so the caller can release the table as it
    // stands.
    for (int k = 1; k <= FAC_NANARR; ++k) {
        FAC.FAANIDX[k] = 0;
        FAC.FAANCNT[k] = counts[k];
        // Array 12 holds 4-byte integers and is reached through analysis_cells; the others hold
        // 8-byte reals.
        FAC.FAANSIZ[k] = k == 12 ? 4 : 8;
    }
    failed = 0;
    for (int k = 1; k <= FAC_NANARR; ++k) {
        if (QNOMEM(FAC.FAANIDX[k], 8, FAC.FAANCNT[k], FAC.FAANSIZ[k], ws)) {
            FAC.FAANIDX[k] = 0;
            ERROR(11216, 1, 3);
            failed = 1;
            return;
        }
    }
}

void FACARREX(Workspace& ws, std::int32_t m, std::int32_t f, blk::flag& failed) {
    // For m = 10 and f = 3 the counts are 30, 30 and 6. As in FACARRAY, a failure leaves the
    // earlier arrays reserved for the caller to release.
    const std::int32_t counts[FAC_NEXARR + 1] = {0, m * f, m * f, f * (f + 1) / 2};
    for (int k = 1; k <= FAC_NEXARR; ++k) {
        FAC.FAEXIDX[k] = 0;
        FAC.FAEXCNT[k] = counts[k];
        FAC.FAEXSIZ[k] = 8;
    }
    failed = 0;
    for (int k = 1; k <= FAC_NEXARR; ++k) {
        if (QNOMEM(FAC.FAEXIDX[k], 8, FAC.FAEXCNT[k], FAC.FAEXSIZ[k], ws)) {
            FAC.FAEXIDX[k] = 0;
            ERROR(11309, 1, 3);
            failed = 1;
            return;
        }
    }
}

void fac_release_analysis_arrays(Workspace& ws) {
    release_table(ws, FAC.FAANIDX, FAC.FAANCNT, FAC.FAANSIZ, FAC_NANARR);
}
void fac_release_extraction_arrays(Workspace& ws) {
    release_table(ws, FAC.FAEXIDX, FAC.FAEXCNT, FAC.FAEXSIZ, FAC_NEXARR);
}

void FACANAL(Workspace& ws, quav::View<const std::int32_t> pointer_vector, std::int32_t& coef_total,
             std::int32_t& group_counter) {
    coef_total = 0;
    quav::View<std::int32_t> current_scores;
    if (FAC.FANSAVES > 0) {
        current_scores = ws.view_i4(FAC.FAWSIDX[kWsScoresNow], FAC.FANSAVES);
        // Cleared for each split group, so that a SAVE whose rotation is never reached is written
        // with 0 scores instead of the previous group's count.
        for (std::int32_t i = 1; i <= FAC.FANSAVES; ++i) current_scores(i) = 0;
    }
    ++group_counter;
    FACTITLE();
    if (FAC.FAVARHDR == 0) return;

    // The group's means and standard deviations go to the work file for the
    // scoring pass, which finds them through the scratch-file record.
    const std::int32_t n = FAC.FANVARS;
    std::int32_t pos = 0;
    std::int32_t status = 0;
    // The position of the means must be written to the scratch file before the next FVLODN, which
    // reuses pos. The position of the standard deviations is not recorded; they are saved directly
    // after the means.
    FVLODN(CMNGLB.GLBWKFIL, proc_view(ws, kWsMeans).sub(1, n).data(), n, 8, pos);
    FBWRIT(CMNGLB.GLBSCRFL, &pos, 1, 4, status);
    FVLODN(CMNGLB.GLBWKFIL, proc_view(ws, kWsStdDevs).sub(1, n).data(), n, 8, pos);

    std::int32_t number = 0;
    for (std::int32_t rec = var_header(ws, FAC.FAVARHDR).first_analysis(); rec != 0;) {
        FAC.FACURAN = rec;
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) break;
        const std::int32_t next = analysis_rec(ws, rec).next();
        // Counts every block, including those that turn out unusable, because number also selects
        // the block's option position in pointer_vector.
        ++number;
        if (run_analysis(ws, pointer_vector, rec, number, coef_total) == Outcome::Stop) break;
        rec = next;
    }

    // Written after an early break too, so a group whose first record was started also gets its
    // coefficient total and, with SAVE, its score counts, in this order.
    FBWRIT(CMNGLB.GLBSCRFL, &coef_total, 1, 4, status);
    if (FAC.FANSAVES > 0) FBWRIT(CMNGLB.GLBSCRFL, current_scores.sub(1, FAC.FANSAVES).data(), FAC.FANSAVES, 4, status);
}
