// Factor scores: the score coefficients of a rotation (regression,
// Bartlett, Anderson-Rubin, or exact component scores after principal
// components), their printing and storing on the work file during the
// analyses, the new score variables made after the last split group, and the
// second case pass that stores the scores of every case.
//
// Conventions (as in driver.h): array arguments are views (host/view.h),
// element k of A at A(k) = A[k - 1]; general matrices are held column by
// column, element (k, j) of an r-row matrix at [(j - 1) * r + k - 1];
// symmetric matrices are packed, element (i, j), j <= i, at
// [i * (i - 1) / 2 + j - 1].  Records are the analysis records of
// factor.h; cell c of a record at index r is ws.cell(r + c - 1), and a record
// passed as a view of its cells has cell c at (c).
#pragma once

#include <array>
#include <cstdint>

#include "factor/data.h"
#include "host/blocks.h"
#include "host/view.h"
#include "host/workspace.h"

// Number of the score work arrays of one coefficient step.
inline constexpr int FAC_NSCARR = 13;

// The score work arrays of one coefficient step, array k in element k - 1.
using FacScoreArrays = std::array<quav::View<double>, FAC_NSCARR>;

// ---------------------------------------------------------------------------
// Score coefficients (scores.cpp)

// Reserves the 13 score work arrays for m variables and f factors (64-bit
// elements; idx[k - 1] := the element index of array k, 0 when not
// reserved).  Counts: m f, f(f+1)/2, f, f f, f f, then f eight times.  At the
// first refusal message 11280 is reported and the reservation stops.
void FACARRSC(Workspace& ws, std::int32_t m, std::int32_t f, std::int32_t* idx);
// Gives back every score array whose index is positive (indices kept).
void FACFRESC(Workspace& ws, std::int32_t m, std::int32_t f, std::int32_t* idx);
// Views of the 13 score arrays reserved by FACARRSC, each of its count
// (an empty view for an array not reserved).
void fac_score_arrays(Workspace& ws, std::int32_t m, std::int32_t f, const std::int32_t* idx,
                      FacScoreArrays& S);

// The m x f coefficient matrix W (column j: factor j) from the m x f
// loadings L.  Principal components (extraction code 1, exrec[0]): W =
// L (L'L)^-1 whatever the score method.  Otherwise by method: 1 REG W =
// R^-1 L with X the packed inverse of R; 2 BART W = U^-2 L (L'U^-2 L)^-1;
// 3 AR W = U^-2 L (L'U^-2 R U^-2 L)^-1/2 (symmetric inverse square root),
// U^2 the unique variances 1 - H.  A (f(f+1)/2), T (f x m), X (outside REG)
// and S (the score arrays) are work.  R is the packed correlation
// matrix of order m.  failed is set (and message 11315 or 11287 reported,
// class 1, severity 2) when a matrix to be inverted is singular, a unique
// variance is not positive, an eigenvalue of L'U^-2 R U^-2 L is not
// positive, or the coefficients are not finite; W is then not to be used.
// rotrec is not read.
void FACSCORE(quav::View<double> W, quav::View<const double> L, quav::View<double> A, quav::View<double> T,
              quav::View<const double> H, quav::View<double> X, quav::View<const double> R,
              const FacScoreArrays& S, std::int32_t m, std::int32_t f, quav::View<const std::int32_t> exrec,
              quav::View<const std::int32_t> rotrec, std::int32_t method, blk::flag& failed);
// Q (packed, order f) := L'W, the covariance matrix of regression scores.
void FACSCCOV(quav::View<const double> W, quav::View<const double> L, std::int32_t m, std::int32_t f,
              quav::View<double> Q);
// The line announcing s saved scores of a SAVE record (saverec(1) the score
// method) after the extraction exrec, with its rootname (8 characters,
// root_length of them shown; "*" for the default root).
void FACSVMSG(quav::View<const std::int32_t> exrec, std::int32_t root_length, quav::View<const char> rootname,
              quav::View<const std::int32_t> saverec, std::int32_t s);

// The score steps of one rotation, run after the rotation succeeded:
// without SAVE records and with PRINT FSC the regression coefficients are
// computed and printed once; otherwise for every SAVE record of the rotation
// the coefficients are computed, printed with PRINT FSC, appended to the
// work file, and the SAVE's counts are kept (procedure arrays 10 and 11, SAVE
// cell 8).  coef_total grows by the number of coefficients written.  m is the
// analysis' number of variables, names its variable names (procedure array
// 7), exrec and rotrec the current extraction and rotation records (cell
// indices), singular whether the inverse step found the analysis'
// correlation matrix singular.
void fac_rotation_scores(Workspace& ws, std::int32_t m, const char* names, std::int32_t exrec,
                         std::int32_t rotrec, bool singular, std::int32_t& coef_total);

// ---------------------------------------------------------------------------
// Score variables (save.cpp)

// Defines the score variables of every SAVE record that kept scores in some
// split group, in the scratch dictionary FASCRDIC, and lists them.
void FACSAVE(Workspace& ws);
// The s variables of one SAVE record: rootname (8 characters, "*" first for
// the default root FACn), root_length, method (1 REG, 2 BART, 3 AR) and the
// analysis number for the labels.  Messages 11208, 11375, 11209, 11210
// (class 1, severity 3).
void FACNEWVR(Workspace& ws, std::int32_t s, const char* rootname, std::int32_t root_length,
              std::int32_t method, std::int32_t analysis);
// After a failed run: drops the scratch dictionary of the score variables
// (when one was made), FASCRDIC := 0, DICCURID := FASVDCID.
void fac_drop_score_dictionary(Workspace& ws);

// ---------------------------------------------------------------------------
// Scoring pass (scorepass.cpp)

// Reads the active cases again, split group by split group, and stores the
// scores of every SAVE record into the new variables.  group_counter is the
// number of split groups analysed, largest the most score coefficients of any
// group.  Nothing happens when no group was analysed or no score variable
// was defined.  Message 11317 when there is no room for the coefficients.
void FACSCPAS(Workspace& ws, std::int32_t group_counter, std::int32_t largest);
// The cases of one group (until its end-of-group event): coefs holds the
// group's coefficients, case_vector the case vector (position v at [v - 1]);
// the group's means, standard deviations and score counts are those
// FACSCPAS read for the group in hand.
void FACSCCAS(Workspace& ws, quav::View<const double> coefs, quav::View<double> case_vector);
// The score of factor k of one case: W the m x s coefficients of the SAVE,
// means and sds by VARIABLES-list position, list the analysis list
// (VARIABLES-list positions), varlist the VARIABLES list (dictionary
// positions).
void FACSCMIS(Workspace& ws, quav::View<const double> case_vector, quav::View<const double> means,
              quav::View<const double> sds, quav::View<const double> W, double& score, std::int32_t k,
              quav::View<const std::int32_t> list, quav::View<const std::int32_t> varlist, std::int32_t m,
              std::int32_t s);

// ---------------------------------------------------------------------------
// Walk of the analysis records in their order: fn(save, analysis,
// analysis_number) for every SAVE record of every rotation of every
// extraction of every analysis.
template <class Fn>
void fac_for_each_save(Workspace& ws, Fn&& fn) {
    const std::int32_t header = FAC.FAVARHDR;
    if (header == 0) return;
    std::int32_t number = 0;
    for (std::int32_t an = ws.cell(header + 2); an != 0; an = ws.cell(an + 2)) {
        ++number;
        for (std::int32_t ex = ws.cell(an + 3); ex != 0; ex = ws.cell(ex + 5))
            for (std::int32_t rot = ws.cell(ex + 6); rot != 0; rot = ws.cell(rot + 5))
                for (std::int32_t sv = ws.cell(rot + 6); sv != 0; sv = ws.cell(sv + 5))
                    fn(sv, an, number);
    }
}
