// Factor score coefficients: the thirteen score work arrays, the coefficient
// matrix by extraction and score method, the covariance matrix of the
// regression scores, the line announcing the saved scores, and the score
// steps the analysis driver runs after each rotation.
#include "factor/codes.h"
#include "factor/scores.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "factor/data.h"
#include "factor/numerics.h"
#include "factor/print.h"
#include "host/primitives.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

using namespace fac;

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// One bound serves two tests: the pivots in FACINVSM, and the eigenvalues of the Anderson-Rubin
// matrix relative to the largest of them.
constexpr double kPivotTolerance = 1e-08;


// Reserving, viewing and releasing all take their sizes from here, so they must be called with the
// same m and f. For m = 6 and f = 2 the sizes are 12, 3, 2, 4, 4 and then eight times 2. The
// minimum of 1 avoids an empty request.
void score_counts(i32 m, i32 f, i64* counts) {
    const i64 mf = static_cast<i64>(m) * f;
    const i64 ff = static_cast<i64>(f) * f;
    const i64 table[FAC_NSCARR] = {mf, static_cast<i64>(f) * (f + 1) / 2, f, ff, ff, f, f, f, f, f, f, f, f};
    for (int k = 0; k < FAC_NSCARR; ++k) counts[k] = std::max<i64>(table[k], 1);
}

bool fail(blk::flag& failed, i32 message) {
    ERROR(message, 1, 2);
    failed = 1;
    return false;
}

// The loadings a score method works from.  MAXPLANE computes no rotated
// loadings, and a single factor is never rotated: both use the unrotated
// loadings, like NOROTATE.  After OBLIMIN regression scores (after any
// extraction but principal components) come from the structure matrix, all
// others from the pattern matrix, in the printed and in the saved path alike.
quav::View<double> score_loadings(Workspace& ws, i32 rotation_code, i32 extraction_code, i32 method) {
    const i32 f = FAC.FANFACT;
    if (rotation_code == kMaxplane || rotation_code == kNorotate || f <= 1)
        return ws.view_r8(FAC.FAANIDX[3], FAC.FAANCNT[3]);
    if (rotation_code == kOblimin && method == kREG && extraction_code != kPC)
        return ws.view_r8(FAC.FAEXIDX[kExTransform], FAC.FAEXCNT[1]);
    return ws.view_r8(FAC.FAEXIDX[kExRotated], FAC.FAEXCNT[2]);
}


// One coefficient step: reserves the score arrays, computes W (analysis
// array 19) and prints it with PRINT FSC (with the covariance matrix of the
// scores for REG); true when W holds the coefficients.
bool coefficient_step(Workspace& ws, i32 m, const char* names, i32 exrec, i32 rotrec, i32 method,
                      bool singular) {
    const i32 f = FAC.FANFACT;
    const i32 extraction_code = extraction_rec(ws, exrec).method();
    const i32 rotation_code = rotation_rec(ws, rotrec).method();
    i32 idx[FAC_NSCARR] = {};
    bool ok = false;
    // A failed reservation leaves the remaining indices at 0, and FACFRESC below releases just
    // those that were obtained.
    FACARRSC(ws, m, f, idx);
    if (!CMNGLB.GLBERRFL) {
        const quav::View<double> L = score_loadings(ws, rotation_code, extraction_code, method);
        const quav::View<double> W = analysis_array(ws, kAnWork);
        const quav::View<double> inverse = FAC.FANEEDIV ? proc_view(ws, kWsInverse) : quav::View<double>();
        const bool regression = method == kREG && extraction_code != kPC;
        // X has two roles. For regression scores it is an input, the m by m inverse of the
        // correlation matrix; for the other methods it is work space into which FACSCORE puts an f
        // by f inverse.
        const quav::View<double> X = regression ? inverse : analysis_array(ws, 15);
        blk::flag failed = 0;
        // Only regression scores after a non-component extraction need the inverse of the
        // correlation matrix, so a singular matrix does not stop the other methods at this point.
        if (regression && (X.data() == nullptr || singular)) {
            // The inverse step found no inverse of the correlation matrix.
            ERROR(11315, 1, 2);
            failed = 1;
        } else {
            FacScoreArrays S;
            fac_score_arrays(ws, m, f, idx, S);
            FACSCORE(W, L, analysis_array(ws, 1), proc_view(ws, kWsPassSums5), analysis_array(ws, kAnCommunalities), X,
                     proc_view(ws, kWsR), S, m, f, ws.view_i4(exrec, ExtractionRecord::kCells),
                     ws.view_i4(rotrec, RotationRecord::kCells), method, failed);
        }
        ok = !failed && !CMNGLB.GLBERRFL;
        if (ok && FAC.FAPRINT[FAPR_FSC - 1]) {
            FACPRLOD(names, m, analysis_array(ws, kAnWork), f, analysis_cells(ws, 11), analysis_cells(ws, 12), 4);
            if (method == kREG) {
                // The covariance matrix borrows the second score array, which has the packed f by
                // f size and is otherwise used only by the Anderson-Rubin branch.
                const quav::View<double> Q = ws.view_r8(idx[1], static_cast<i64>(f) * (f + 1) / 2);
                FACSCCOV(W, L, m, f, Q);
                FACPRMAT(names, f, Q, 8);
            }
        }
    }
    // The work arrays go on success and on failure. W lies in an analysis array and outlives them,
    // so the caller can still write it to the work file.
    FACFRESC(ws, m, f, idx);
    return ok;
}

}  // namespace

void FACARRSC(Workspace& ws, i32 m, i32 f, i32* idx) {
    i64 counts[FAC_NSCARR];
    score_counts(m, f, counts);
    // All indices are cleared before the first request, so that after a failure part of the way
    // FACFRESC meets no leftover values.
    for (int k = 0; k < FAC_NSCARR; ++k) idx[k] = 0;
    for (int k = 0; k < FAC_NSCARR; ++k) {
        if (QNOMEM(idx[k], 8, counts[k], 8, ws)) {
            idx[k] = 0;
            ERROR(11280, 1, 3);
            return;
        }
    }
}

void FACFRESC(Workspace& ws, i32 m, i32 f, i32* idx) {
    i64 counts[FAC_NSCARR];
    score_counts(m, f, counts);
    for (int k = 0; k < FAC_NSCARR; ++k)
        if (idx[k] > 0) FREMEM(idx[k], 8, 8, counts[k], ws);
}

void fac_score_arrays(Workspace& ws, i32 m, i32 f, const i32* idx, FacScoreArrays& S) {
    i64 counts[FAC_NSCARR];
    score_counts(m, f, counts);
    // An array that was not reserved becomes an empty view, which keeps the positions in S in step
    // with idx.
    for (int k = 0; k < FAC_NSCARR; ++k) S[k] = idx[k] > 0 ? ws.view_r8(idx[k], counts[k]) : quav::View<double>();
}

// W and L are m by f and T is f by m, all stored by columns; A, X, R and M are packed symmetric
// matrices. A, T and, except for regression, X are overwritten. When failed is set on return, W
// may be partly filled and must not be used.
void FACSCORE(quav::View<double> W, quav::View<const double> L, quav::View<double> A, quav::View<double> T,
              quav::View<const double> H, quav::View<double> X, quav::View<const double> R,
              const FacScoreArrays& S, i32 m, i32 f, quav::View<const i32> exrec, quav::View<const i32> /*rotrec*/,
              i32 method, blk::flag& failed) {
    failed = 0;
    if (m < 1 || f < 1) {
        failed = 1;
        return;
    }
    double det = 0.0;
    i32 status = 0;

    // The extraction decides first: after principal components the exact scores are computed
    // whatever method was asked for.
    if (exrec(1) == kPC) {
        // Exact component scores: W = L (L'L)^-1.
        for (i32 i = 1; i <= f; ++i)
            for (i32 j = 1; j <= i; ++j) {
                // A receives L'L, lower triangle only, as the packed form needs no more.
                double s = 0.0;
                for (i32 k = 1; k <= m; ++k) s += L[quav::colmajor(k, i, m)] * L[quav::colmajor(k, j, m)];
                A[quav::packed_sym(i, j)] = s;
            }
        FACINVSM(f, A, X, det, kPivotTolerance, status);
        if (status != 0) {
            fail(failed, 11315);
            return;
        }
        for (i32 i = 1; i <= f; ++i)
            for (i32 k = 1; k <= m; ++k) {
                double s = 0.0;
                for (i32 j = 1; j <= f; ++j) s += X[quav::packed_sym(i, j)] * L[quav::colmajor(k, j, m)];
                W[quav::colmajor(k, i, m)] = s;
            }
    } else if (method == kREG) {
        // W = R^-1 L.
        for (i32 i = 1; i <= f; ++i)
            for (i32 k = 1; k <= m; ++k) {
                double s = 0.0;
                for (i32 j = 1; j <= m; ++j) s += X[quav::packed_sym(k, j)] * L[quav::colmajor(j, i, m)];
                W[quav::colmajor(k, i, m)] = s;
            }
    } else {
        // T = L' U^-2 and A = L' U^-2 L.  A variable without unique variance
        // leaves both undefined.
        for (i32 k = 1; k <= m; ++k) {
            // With communality .75 the unique variance is .25, so a loading of .5 becomes 2 in T.
            // Writing the test as !(u > 0.0) also catches a communality that is not a number.
            const double u = 1.0 - H[k - 1];
            if (!(u > 0.0) || !std::isfinite(u)) {
                fail(failed, 11315);
                return;
            }
            for (i32 i = 1; i <= f; ++i) T[quav::colmajor(i, k, f)] = L[quav::colmajor(k, i, m)] / u;
        }
        for (i32 i = 1; i <= f; ++i)
            for (i32 j = 1; j <= i; ++j) {
                double s = 0.0;
                for (i32 k = 1; k <= m; ++k) s += T[quav::colmajor(i, k, f)] * L[quav::colmajor(k, j, m)];
                A[quav::packed_sym(i, j)] = s;
            }

        // Any method other than regression and Anderson-Rubin lands here, so Bartlett is the
        // default of this branch.
        if (method != kAR) {
            // Bartlett: W = U^-2 L (L'U^-2 L)^-1.
            FACINVSM(f, A, X, det, kPivotTolerance, status);
            if (status != 0) {
                fail(failed, 11315);
                return;
            }
            for (i32 i = 1; i <= f; ++i)
                for (i32 k = 1; k <= m; ++k) {
                    double s = 0.0;
                    for (i32 j = 1; j <= f; ++j) s += X[quav::packed_sym(i, j)] * T[quav::colmajor(j, k, f)];
                    W[quav::colmajor(k, i, m)] = s;
                }
        } else {
            // Anderson-Rubin: W = U^-2 L (L'U^-2 R U^-2 L)^-1/2.
            const quav::View<double> TR = S[0];  // f x m
            const quav::View<double> M = S[1];   // packed f
            const quav::View<double> ev = S[2];
            const quav::View<double> V = S[3];   // f x f
            const quav::View<double> DV = S[4];  // f x f
            for (i32 i = 1; i <= f; ++i)
                for (i32 k = 1; k <= m; ++k) {
                    double s = 0.0;
                    for (i32 j = 1; j <= m; ++j) s += T[quav::colmajor(i, j, f)] * R[quav::packed_sym(j, k)];
                    TR[quav::colmajor(i, k, f)] = s;
                }
            for (i32 i = 1; i <= f; ++i)
                for (i32 j = i; j <= f; ++j) {
                    double s = 0.0;
                    for (i32 k = 1; k <= m; ++k) s += TR[quav::colmajor(j, k, f)] * T[quav::colmajor(i, k, f)];
                    M[quav::packed_sym(j, i)] = s;
                }
            i32 ierr = 0;
            i32 nsmall = 0;
            FACEIGEN(f, f * (f + 1) / 2, 1, f, M, ev, V, DV, S[5], S[6], S[7], S[8], S[9], S[10], S[11],
                     fac_as_integers(S[12]), ierr, nsmall);
            if (ierr != 0) {
                fail(failed, 11287);
                return;
            }
            // The inverse square root needs every eigenvalue positive, and
            // clear of rounding noise against the largest (descending order):
            // a matrix that is only semi-definite has none.
            const double floor = kPivotTolerance * ev[0];
            for (i32 i = 1; i <= f; ++i) {
                if (!(ev[i - 1] > floor) || !(ev[i - 1] > 0.0) || !std::isfinite(ev[i - 1])) {
                    fail(failed, 11315);
                    return;
                }
                ev[i - 1] = std::sqrt(ev[i - 1]);
            }
            // DV is the transposed eigenvector matrix with row i scaled by the root of eigenvalue
            // i. Multiplying it by V from the left gives the square root of M.
            for (i32 i = 1; i <= f; ++i)
                for (i32 k = 1; k <= f; ++k) DV[quav::colmajor(i, k, f)] = V[quav::colmajor(k, i, f)] * ev[i - 1];
            for (i32 i = 1; i <= f; ++i)
                for (i32 j = 1; j <= f; ++j) {
                    double s = 0.0;
                    for (i32 k = 1; k <= f; ++k) s += V[quav::colmajor(j, k, f)] * DV[quav::colmajor(k, i, f)];
                    // Both (i, j) and (j, i) go to the same packed cell; the product is symmetric,
                    // so the second write repeats the first.
                    A[quav::packed_sym(j, i)] = s;
                }
            // M is no longer needed as input once the eigenvectors exist, so it can take the
            // inverse square root.
            FACINVSM(f, A, M, det, kPivotTolerance, status);
            if (status != 0) {
                fail(failed, 11315);
                return;
            }
            for (i32 i = 1; i <= f; ++i)
                for (i32 k = 1; k <= m; ++k) {
                    double s = 0.0;
                    for (i32 j = 1; j <= f; ++j) s += T[quav::colmajor(j, k, f)] * M[quav::packed_sym(i, j)];
                    W[quav::colmajor(k, i, m)] = s;
                }
        }
    }

    // Overflow or an undefined value in the products shows only in the result, so every
    // coefficient is checked before W counts as usable.
    for (i64 e = 0; e < static_cast<i64>(m) * f; ++e)
        if (!std::isfinite(W[e])) {
            fail(failed, 11315);
            return;
        }
}

// Q = L'W, lower triangle only. With W = R^-1 L this is L'R^-1 L, the covariance matrix of the
// regression scores; with component coefficients, L (L'L)^-1, it comes out as the identity.
void FACSCCOV(quav::View<const double> W, quav::View<const double> L, i32 m, i32 f, quav::View<double> Q) {
    if (f < 1) return;
    for (i32 i = 1; i <= f; ++i)
        for (i32 j = 1; j <= i; ++j) {
            double s = 0.0;
            for (i32 k = 1; k <= m; ++k) s += L[quav::colmajor(k, i, m)] * W[quav::colmajor(k, j, m)];
            Q[quav::packed_sym(i, j)] = s;
        }
}

void FACSVMSG(quav::View<const i32> exrec, i32 root_length, quav::View<const char> rootname,
              quav::View<const i32> saverec, i32 s) {
    char text[73];
    std::memset(text, ' ', sizeof text);
    // The memory calls count from 0 and the host calls from 1. The count takes columns 1 to 3, the
    // method word 5 to 14, and the root name starts at column 59, which is text[58].
    std::memcpy(text, "               factor scores will be saved with ", 48);
    std::memcpy(text + 48, "rootname:         ", 18);
    ENCDIC(s, text, 1, 3);
    const char* word = "PC  EXACT ";
    if (exrec(1) != kPC) {
        switch (saverec(1)) {
            case kBART: word = "BARTLETT  "; break;
            case kAR: word = "ANDR-RUBIN"; break;
            default: word = "REGRESSION"; break;
        }
    }
    std::memcpy(text + 4, word, 10);
    const i32 n = std::clamp(root_length, 0, 8);
    if (n > 0) CHMVNC(rootname.sub(1, n).data(), 1, text, 59, n);
    if (text[58] == '*') {
        // A root of "*" means generated names, so there is none to announce. The sentence is cut
        // after "saved": the period goes to offset 42 and sixteen blanks wipe the rest, the
        // asterisk at offset 58 included.
        std::memcpy(text + 42, ".                ", 17);
        text[59] = ' ';
    }
    fac_print::title_if_fewer(10);
    char line[131];
    LNBEGIN(line, 131);
    LNTEXT(line, 131, text, 72);
    LNSHOW(1, 3, line, 131);
    FACLINES(3);
}

void fac_rotation_scores(Workspace& ws, i32 m, const char* names, i32 exrec, i32 rotrec, bool singular,
                         i32& coef_total) {
    const i32 f = FAC.FANFACT;
    const i32 first_save = rotation_rec(ws, rotrec).first_save();
    const bool print_fsc = FAC.FAPRINT[FAPR_FSC - 1] != 0;
    if (first_save == 0 && !print_fsc) return;
    // With more than one factor the scores after MAXPLANE come from the unrotated loadings, and
    // this message goes out once per rotation, before any coefficients are computed.
    if (rotation_rec(ws, rotrec).method() == kMaxplane && f > 1) ERROR(11243, 1, 1);

    // With PRINT FSC but no SAVE, regression coefficients are computed just to be printed; nothing
    // is written to the work file and coef_total stays unchanged.
    if (first_save == 0) {
        coefficient_step(ws, m, names, exrec, rotrec, kREG, singular);
        return;
    }

    const quav::View<i32> current =
        FAC.FANSAVES > 0 ? ws.view_i4(FAC.FAWSIDX[kWsScoresNow], FAC.FANSAVES) : quav::View<i32>();
    const quav::View<i32> largest =
        FAC.FANSAVES > 0 ? ws.view_i4(FAC.FAWSIDX[kWsScoresMost], FAC.FANSAVES) : quav::View<i32>();
    for (i32 rec = first_save; rec != 0;) {
        FAC.FACURSAV = rec;
        ATNJMP(ws);
        if (CMNGLB.GLBERRFL) return;
        // The link, slot and method are taken from the record before the coefficient step begins.
        const i32 next = save_rec(ws, rec).next();
        const i32 slot = save_rec(ws, rec).ordinal();
        const i32 method = save_rec(ws, rec).method();

        const bool ok = coefficient_step(ws, m, names, exrec, rotrec, method, singular);
        if (CMNGLB.GLBERRFL) return;

        const i32 asked = save_rec(ws, rec).nscores();
        // A request of zero or less means all factors. With three factors, a request for 2 gives
        // 2, and a request for 5 gives 3 and a message.
        i32 s = f;
        if (asked > 0) {
            s = std::min(asked, f);
            if (asked > f) ERROR(11242, 1, 1);
        }
        // A failed step keeps no scores for this record in this group, but the loop goes on, since
        // another SAVE may use a method that works.
        if (!ok) s = 0;
        // The maximum over the split groups fixes how many variables this SAVE owns. FACSCCAS
        // steps over that many even in a group that kept fewer.
        save_rec(ws, rec).largest_saved() = std::max(save_rec(ws, rec).largest_saved(), s);

        if (s > 0) {
            i32 pos = 0;
            // W is stored by columns, so its first m * s elements are exactly the coefficients of
            // factors 1 to s: 12 values for m = 6 and s = 2. FACSCCAS walks the records in turn
            // and relies on this order for its offsets.
            FVLODN(CMNGLB.GLBWKFIL, analysis_array(ws, kAnWork).sub(1, static_cast<i64>(m) * s).data(), m * s, 8, pos);
        }
        coef_total += m * s;

        if (slot >= 1 && slot <= FAC.FANSAVES) {
            // The slot in largest keeps the maximum over all groups, from which FACSAVE makes the
            // variables, while current describes this group alone and is overwritten by the next.
            largest(slot) = std::max(largest(slot), s);
            current(slot) = s;
        }
        // The line is shown even when s is 0, so a SAVE that kept nothing in this group is still
        // reported.
        FACSVMSG(ws.view_i4(exrec, ExtractionRecord::kCells), save_rec(ws, rec).rootname_length(),
                 ws.view_text(rec + 2, 8), ws.view_i4(rec, SaveRecord::kCells), s);
        rec = next;
    }
}
