// ALSCAL setup: counts of rows, columns and matrices, working values, model
// amendments, the options header, and the array positions and block sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "alscal/alscal.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/printline.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

// Positions are 1-based. A position below 1 or beyond either NCOLS or NVARS gives eight blanks, so
// the result is eight characters wide in both cases. DICGET has to come before the name is taken,
// because the name is read from CMADIC.
std::string als_stimulus_name(Workspace& ws, std::int32_t i) {
    if (i < 1 || i > ALS.NCOLS || i > ALS.NVARS) return std::string(8, ' ');
    DICGET(ALS.VARLIST[i], ws);
    return std::string(CMADIC.ADICNAME, 8);
}

void ALSPGHDR(std::int32_t, std::int32_t& lines) {
    LINECT(CMNGLB.GLBPGLEN);
    DPHEAD();
    lines = CMNGLB.GLBLNLFT;
}

namespace {

// Reads up to n more cases of the group; count := cases read.
void ALSRDROW(Workspace& ws, std::int32_t n, std::int32_t& count) {
    count = 0;
    // A request for no rows, or one made after the cases or the group have ended, returns a count
    // of 0 without calling OBSERV again.
    if (n <= 0 || CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return;
    while (count < n) {
        OBSERV(ws);
        // The end flags are tested before counting, so the call that meets the end adds nothing. A
        // count below n is how the caller learns that the rows ran out.
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return;
        ++count;
        ++ALS.NCASERD;
    }
}

// Takes the cases of the first split group in blocks of rows; false when
// the cases ended inside a matrix (the pass already ended).
bool count_case_matrices(Workspace& ws, std::int32_t rows) {
    ALS.NMAT = 0;
    for (;;) {
        OBSERV(ws);
        // An end at a matrix boundary is the normal finish. The pass stays open here, and
        // count_rows ends it. With no cases at all NMAT stays 0, which count_rows turns into
        // message 14660.
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return true;
        ++ALS.NCASERD;
        // The OBSERV above has already taken the first row, so only rows - 1 remain. With rows = 4
        // and 10 cases, two matrices are complete after 8 cases. Case 9 opens a third, ALSRDROW
        // asks for 3 more and gets 1, and the result is false.
        if (rows > 1) {
            std::int32_t count = 0;
            ALSRDROW(ws, rows - 1, count);
            if (count < rows - 1) {
                // The pass is ended here, so on false the caller must return without calling
                // OBPEND a second time.
                OBPEND(ws);
                return false;
            }
        }
        ++ALS.NMAT;
    }
}

// Indexed directly by the source codes CONFSRC, COLCSRC, SUBWSRC and STIWSRC, so the order of the
// texts must follow those codes.
const char* const kSource[4] = {"Computed                ", "Computed and printed    ",
                                "Read and printed        ", "Read, printed and fixed "};
// Indexed by MODELCD, which is the option code less kOptEuclid, so Euclid is entry 0. The order
// also matters to amend_model, which subtracts 2 to drop from Ascal to Euclid or from Ainds to
// Indscal.
const char* const kModelWord[5] = {"  .    Euclid", "  .    Indscal", "  .    Ascal", "  .    Ainds",
                                   "  .    Gemscal"};

// Must run after working_values, which holds LEVELCD and SHAPECD to their ranges; both index the
// tables below without a further check.
void header_data(std::int32_t rows) {
    als::Line().text("Alscal Procedure Options ").show(2);
    als::Line().text("Data Options-").show(4);
    als::Line().text("Number of Rows (Observations/Matrix).").integer(rows, 5).show(2);
    als::Line().text("Number of Columns (Variables) .  .  .").integer(ALS.NCOLS, 5).show(1);
    als::Line().text("Number of Matrices   .  .  .  .  .  .").integer(ALS.NMAT, 5).show(1);
    static const char* const level[4] = {".  .  .  .  .  .  .    Ratio", " .  .  .  .  .  .  .    Interval",
                                         " .  .  .  .  .  .  .    Ordinal", " .  .  .  .  .  .  .    Nominal"};
    // The level codes start at 1, hence the subtraction. The Ratio text begins with a dot and the
    // others with a blank, so the label takes one extra blank for Ratio to keep the columns
    // aligned.
    als::Line().text(ALS.LEVELCD == als::kRatio ? "Measurement Level " : "Measurement Level").text(level[ALS.LEVELCD - 1]).show(1);
    static const char* const shape[3] = {" .  .  .  .  .  .  .    Symmetric", " .  .  .  .  .  .  .    Asymmetric",
                                         " .  .  .  .  .  .  .    Rectangular"};
    // Shape codes come in pairs, even for dissimilarities and odd for similarities. Code 3 gives 3
    // / 2 = 1, Asymmetric, and its remainder 1 selects Similarity below.
    als::Line().text("Data Matrix Shape").text(shape[ALS.SHAPECD / 2]).show(1);
    if (ALS.SHAPECD % 2 == 0)
        als::Line().text("Type  .  .  .  .  .  .  .  .  ").text(".  .  .    Dissimilarity").show(1);
    else
        als::Line().text("Type  .  .  .  .  .  .  ").text(".  .  .  .  .    Similarity").show(1);
    als::Line()
        .text("Approach to Ties  .  .  ")
        .text(ALS.TIESCD == als::kLeaveTied ? ".  .  .  .  .    Leave Tied" : ".  .  .  .  .    Untie")
        .show(1);
}

// Must run after ALSSETUP has turned the option's unconditional code into the working one, since
// CONDCD indexes the table with Unconditional first. It runs before amend_model, so it shows the
// conditionality before any amendment there.
void header_condition() {
    static const char* const cond[3] = {"  .    Unconditional", "  .    Matrix   ", "  .    Row  "};
    als::Line().text("Conditionality .  .  .  .  .  .  .").text(cond[ALS.CONDCD]).show(1);
    // The degree is shown for ratio and interval data only, and a degree of 1 prints no line.
    if (ALS.LEVELCD <= als::kInterval) {
        if (ALS.DEGREE == 2)
            als::Line().text("Degree   .  .  .  .  .  .  .  .  . ").text(" .    Quadratic").show(1);
        else if (ALS.DEGREE == 3)
            als::Line().text("Degree   .  .  .  .  .  .  .  .  .").text("  .    Cubic").show(1);
        else if (ALS.DEGREE == 4)
            als::Line().text("Degree  .  .  .  .  .  .  .  .").text("  .    Quartic").show(1);
    }
    als::Line().text("Data Cutoff at .  .  .  .  .  .  .  . ").real(als::finite(ALS.OPTCUTOF), 11, 6).show(1);
}

// Prints values that ALSSETUP settles late, such as the source codes, PRDATA, PLOTS and SAVEOUT,
// so it can be called only after those are assigned.
void header_output() {
    als::Line().text("Output Options-").show(3);
    quav::blank_line();
    als::Line().text("Job Option Header .  .  .  .  .  .  ").text(".    Printed").show(1);
    als::Line().text("Data Matrices  .  .  .  .  .  .  .").text(ALS.PRDATA ? "  .    Printed" : "  .    Not Printed").show(1);
    als::Line()
        .text("Configurations and Transformations")
        .text(ALS.PLOTS ? "  .    Plotted" : "  .    Not Plotted")
        .show(1);
    als::Line()
        .text("Output Dataset .  .  .  .  .  .  .")
        .text(ALS.SAVEOUT ? "  .    Created" : "  .    Not Created")
        .show(1);
    als::Line().text("Initial Stimulus Coordinates  .  .  .    ").text(kSource[ALS.CONFSRC]).show(1);
    if (ALS.SHAPECD >= als::kRectangular) als::Line().text("Initial Column Stimulus Coordinates .    ").text(kSource[ALS.COLCSRC]).show(1);
    // MODELCD is the amended model here. GEMSCAL has already become INDSCAL by this point, so it
    // gets the subject weights line too.
    if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds)
        als::Line().text("Initial Subject Weights .  .  .  .  .").blanks(4).text(kSource[ALS.SUBWSRC]).show(1);
    if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds)
        als::Line().text("Initial Stimulus Weights   .  .  .  .").blanks(4).text(kSource[ALS.STIWSRC]).show(1);
    als::Line().text("Algorithmic Options-").show(3);
    quav::blank_line();
    als::Line().text("Maximum Iterations   .  .  .  .  .  .").integer(ALS.MAXITER, 9).show(1);
    als::Line().text("Convergence Criterion   .  .  .  .  . ").real(als::finite(ALS.CONVCRIT), 10, 5).show(1);
    als::Line().text("Minimum S-stress  .  .  .  .  .  .  . ").real(als::finite(ALS.OPTSTRMN), 10, 5).show(1);
    als::Line()
        .text("Missing Data Estimated by  .  .  .")
        .text(ALS.OPTNOULB == 1 ? "  .    Means" : "  .    Ulbounds")
        .show(1);
    if (ALS.LEVELCD == als::kOrdinal) als::Line().text("Tiestore .  .  .  .  .  .  .  .  .  .").integer(ALS.MAXTIEBL, 5).show(1);
    if (ALS.OPTCONST == 1) als::Line().text("Unfolding Analysis is   .  .  .  .").text("  .    Constrained").show(1);
}

// Array positions (1-based within each block) and the block sizes.
void array_positions(AlsSizes& s) {
    using i64 = std::int64_t;
    // The counts are widened to 64 bits so that products such as n * n * m are formed in full
    // before being capped at INT32_MAX. MAXDIM must already be the amended number of dimensions,
    // because most blocks grow with it.
    const i64 n = ALS.NSTIM, m = ALS.NMAT, N = ALS.NDATA, D = ALS.MAXDIM, T = ALS.MAXTIEBL;
    // The number of pairs of dimensions, counting each dimension with itself: 3 dimensions give 3
    // * 4 / 2 = 6.
    const i64 P = static_cast<i64>(ALS.NDIM) * (ALS.NDIM + 1) / 2;
    const bool untied_uncond_ordinal = ALS.LEVELCD == als::kOrdinal && ALS.TIESCD == als::kUntie && ALS.CONDCD == als::kUnconditional;
    // Two coefficients for each partition of the data when the transformation is linear. With 3
    // matrices of 10 stimuli that is 2 unconditional, 6 matrix conditional and 60 row conditional.
    // Other levels and degrees keep 2.
    i64 lincoef = 2;
    if (ALS.LEVELCD <= als::kInterval && ALS.DEGREE == 1) {
        if (ALS.CONDCD == als::kMatrixConditional) lincoef = 2 * m;
        if (ALS.CONDCD == als::kRowConditional) lincoef = 2 * m * n;
    }
    // A factor of 0 or 1: without GEMSCAL the last three blocks have length 0 and take no room.
    const i64 gem = ALS.GEMFLAG ? 1 : 0;
    // WORKA also serves the weighted starts (D x D x m) and WORKB the design
    // matrix of the asymmetric starts (n x P).
    const i64 sizes[A_GEMWRKC + 1] = {0,
                                      std::max(N, 2 * n * m),
                                      n * n * m,
                                      std::max({N, D * D * n, n * n * D, D * D * m, i64{1430}}),
                                      untied_uncond_ordinal ? std::max({n * n, N, m * m, n * (D + 1), n * P})
                                                            : std::max({n * n, m * m, n * (D + 1), n * P}),
                                      n * n,
                                      n * (D + 1),
                                      std::max(4 * m, n * (D + 1)),
                                      m * (D + 1),
                                      n * (D + 1),
                                      std::max(2 * n, P * P),
                                      D * D,
                                      D * D,
                                      D * D,
                                      D,
                                      D,
                                      D,
                                      std::max(n, m),
                                      (D + 1) * (D + 1),
                                      P,
                                      P,
                                      m,
                                      n,
                                      lincoef,
                                      gem * n * n,
                                      gem * n * n,
                                      gem * 6 * n};
    // Each block starts where the one before it ended. For one symmetric matrix of 10 stimuli the
    // first length is max(45, 20) = 45 and the second 10 * 10 * 1 = 100, so the first three blocks
    // start at 1, 46 and 146.
    i64 pos = 1;
    for (int a = A_DATAVAL; a <= A_GEMWRKC; ++a) {
        ALS.ARR[a] = static_cast<std::int32_t>(pos);
        ALS.ARRN[a] = static_cast<std::int32_t>(std::min<i64>(sizes[a], INT32_MAX));
        pos += sizes[a];
    }
    // After the loop pos is one past the last cell, so this size is the sum of the lengths plus 1,
    // which leaves room for 1-based positions.
    s.real = static_cast<std::int32_t>(std::min<i64>(pos, INT32_MAX));
    // The number of partitions: one for each matrix, or one for each row of each matrix.
    // Unconditional data give 0, which empties the partition blocks.
    const i64 per_part = ALS.CONDCD == als::kMatrixConditional ? m : ALS.CONDCD == als::kRowConditional ? m * n : 0;
    // The integer block restarts at position 1. It holds the nominal category counts, empty unless
    // the level is nominal, followed by the partition index.
    ALS.ARR[A_NOMCAT] = 1;
    ALS.ARRN[A_NOMCAT] = static_cast<std::int32_t>(ALS.LEVELCD == als::kNominal ? per_part : 0);
    ALS.ARR[A_PARTIX] = 1 + ALS.ARRN[A_NOMCAT];
    ALS.ARRN[A_PARTIX] = static_cast<std::int32_t>(per_part);
    s.integer = ALS.ARR[A_PARTIX] + ALS.ARRN[A_PARTIX];
    // The order block also starts again at 1, with N order entries, T tie blocks and the tie
    // partitions. With N = 45, T = 45 and one partition, they start at 1, 46 and 91, and the size
    // is 92.
    ALS.ARR[A_DATAORD] = 1;
    ALS.ARRN[A_DATAORD] = static_cast<std::int32_t>(N);
    ALS.ARR[A_TIEBLKS] = static_cast<std::int32_t>(1 + N);
    ALS.ARRN[A_TIEBLKS] = static_cast<std::int32_t>(T);
    ALS.ARR[A_TIEPART] = static_cast<std::int32_t>(1 + N + T);
    // At least one entry is kept, even for unconditional data or a level other than ordinal.
    ALS.ARRN[A_TIEPART] = static_cast<std::int32_t>(ALS.LEVELCD == als::kOrdinal && per_part > 0 ? per_part : 1);
    s.order = ALS.ARR[A_TIEPART] + ALS.ARRN[A_TIEPART];
}

// The rows and matrices of the data: from the cases of the first split
// group, or from a scan of the matrix materials.  Returns 0, the message
// to report (with the pass ended where it was begun), or kReported when a
// reader reported its own.  Prints nothing: replications says that k > 1
// matrices are replications of one analysis, split_heading that the split
// heading of the first matrix is due.
constexpr std::int32_t kReported = -1;

// The caller must pass rows as 0, because the all-cases branch counts it up in place. The steps
// are to open the input, settle the shape code, count rows and matrices, and end the pass.
// Messages are returned instead of printed, so ALSSETUP can put the replication note and split
// heading ahead of them.
std::int32_t count_rows(Workspace& ws, std::int32_t& rows, std::int32_t& replications, bool& split_heading) {
    // A check-only run counts the rows and matrices from the data as the
    // real run does, so that its header, notes and memory line are the real
    // run's; only the real run reads the cases again for the analysis.
    const bool cases = !ALS.MATRIXIN;
    ALS.BIGREAL = 9.0e20f;
    // Twice the place of the shape among the options, plus 1 for similarities, which count only at
    // the ordinal level. Asymmetric ordinal similarities give 2 * 1 + 1 = 3. The shape must be
    // known before the counting below, which branches on it.
    ALS.SHAPECD = 2 * (ALS.OPTSHAPE - als::kOptSymmetric) + ((ALS.OPTLEVEL == als::kOptOrdinal && ALS.OPTSIMIL == 1) ? 1 : 0);
    if (cases || CMNMTI.MTIACTIV) {
        OBINIT(ws);
        if (CMNGLB.GLBERRFL) return 14650;
    }
    if (!CMNGLB.GLBSTOP) CMNGLB.GLBREPAS = 1;
    if (!cases) {
        ALSMXOPN(ws);
        if (CMNGLB.GLBERRFL) return 14650;
    }
    const bool indiff = ALS.OPTMODEL == als::kOptIndscal || ALS.OPTMODEL == als::kOptAinds || ALS.OPTMODEL == als::kOptGemscal;
    const bool pass = cases;
    // From here on each return has to end the pass first, except after count_case_matrices returns
    // false, which has ended it already.
    if (pass) {
        OBPINI(ws);
        if (CMNGLB.GLBERRFL) return 14650;
    }
    ALS.NCOLS = ALS.NVARS;
    // Tested before any case is read: fewer than four columns are refused for each shape.
    if (ALS.NCOLS < 4) {
        if (pass) OBPEND(ws);
        return 14659;
    }
    ALS.NMAT = 1;
    ALS.NCASERD = 0;

    // Rows and matrices by shape.
    if (ALS.SHAPECD >= als::kRectangular) {
        // The whole split group is a single matrix, and its number of cases becomes the number of
        // rows.
        if (ALS.OPTROWS == als::kRowsAllCases) {
            ALS.NMAT = 1;
            for (;;) {
                OBSERV(ws);
                if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
                ++rows;
                ++ALS.NCASERD;
            }
            if (rows == 0) {
                OBPEND(ws);
                return 14651;
            }
        } else if (ALS.OPTROWS == als::kRowsGiven) {
            // The cases are cut into matrices of the given number of rows: 15 cases with 5 rows
            // make 3 matrices, while 13 cases end inside the third and are refused.
            rows = ALS.OPTNROWS;
            if (!count_case_matrices(ws, rows)) return 14651;
        } else {
            if (pass) OBPEND(ws);
            return 14601;
        }
    } else if (cases) {
        // A square matrix has one case for each column, so NCOLS also fixes where one matrix ends
        // and the next begins.
        rows = ALS.NCOLS;
        if (!count_case_matrices(ws, rows)) return 14651;
    } else {
        ALS.NMAT = 0;
        std::int32_t k = 0, most = 0, total = 0;
        ALSMXDIM(ws, k, most, total);
        // ALSMXDIM has reported its own message, so kReported makes ALSSETUP stop without adding
        // another.
        if (CMNGLB.GLBERRFL) return kReported;
        if (most <= 0) return 17228;
        rows = most;
        ALS.NCASERD = total;
        // Individual differences models take all k matrices into one analysis. Other models take
        // one at a time, and MATSPLIT records that there are several: 3 matrices under EUCLID give
        // NMAT = 1 and MATSPLIT = 1.
        ALS.NMAT = indiff ? k : 1;
        ALS.MATSPLIT = (!indiff && k > 1) ? 1 : 0;
        // Without split files the matrices are analysed together whatever the model. The same 3
        // matrices under EUCLID then give NMAT = 3, MATSPLIT = 0 and replications = 3.
        if (k > 1 && CMNGLB.GLBNSPLT == 0) {
            ALS.NMAT = k;
            ALS.MATSPLIT = 0;
            // With split files on, each group's matrix would be analysed
            // by itself: say that they are replications of one analysis.
            if (!indiff) replications = k;
        }
        split_heading = ALS.MATSPLIT != 0;
    }
    if (pass) OBPEND(ws);
    if (ALS.NMAT == 0) return 14660;
    return 0;
}

// The working codes and counts from the options and the rows: level,
// ties, conditionality, degree, the stimuli and the data values, each code
// held to its range.
void working_values(std::int32_t rows) {
    // Interval and ratio are translated by name because their option codes differ from the working
    // codes. The remaining codes pass through unchanged and are checked against the range below.
    ALS.LEVELCD = ALS.OPTLEVEL == als::kOptInterval ? als::kInterval
                  : ALS.OPTLEVEL == als::kOptRatio  ? als::kRatio
                                                     : ALS.OPTLEVEL;
    ALS.TIESCD = ALS.OPTUNTIE == 1 ? als::kUntie : als::kLeaveTied;
    // The matrix and row codes are the options' own; UNCONDITIONAL becomes 0
    // once the shape is checked.
    ALS.CONDCD = ALS.OPTCONDI;
    ALS.DEGREE = ALS.OPTDEGRE;
    ALS.MAXTIEBL = ALS.OPTTIEST;

    // In rectangular data both rows and columns are points of the space: 6 rows and 4 columns make
    // 10 stimuli.
    ALS.NSTIM = rows + (ALS.SHAPECD > als::kAsymmetricSimilarity ? ALS.NCOLS : 0);
    ALS.NSTIMSQ = ALS.NSTIM * ALS.NSTIM;
    ALS.NSQTOT = ALS.NSTIMSQ * ALS.NMAT;
    ALS.NOFFDIAG = ALS.NSTIM * (ALS.NSTIM - 1);
    // Half of the off-diagonal cells, 45 for 10 stimuli. This is right for symmetric data only;
    // the other shapes replace it below with the full square, 100.
    ALS.NVALMAT = ALS.NOFFDIAG / 2;
    // At most 6 dimensions, and two fewer than the stimuli: 5 stimuli allow 3. Two stimuli or
    // fewer give 0 or less, which amend_model turns into an error that ends the command.
    ALS.MAXDIM = std::min(6, ALS.NSTIM - 2);

    if (ALS.LEVELCD < als::kRatio || ALS.LEVELCD > als::kNominal) ALS.LEVELCD = als::kOrdinal;
    ALS.INTERCPT = ALS.LEVELCD == als::kRatio ? 0 : 1;
    if (ALS.SHAPECD < als::kSymmetric || ALS.SHAPECD > als::kRectangularSimilarity) ALS.SHAPECD = als::kSymmetric;
    if (ALS.SHAPECD > als::kSymmetricSimilarity) ALS.NVALMAT = ALS.NSTIMSQ;
    // Has to follow the shape adjustment of NVALMAT just above, and the default tie storage below
    // depends on it.
    ALS.NDATA = ALS.NVALMAT * ALS.NMAT;
    if (ALS.TIESCD < als::kLeaveTied || ALS.TIESCD > als::kUntie) ALS.TIESCD = als::kLeaveTied;
    // The comparison uses the option codes, since ALSSETUP converts the unconditional code only
    // later.
    if (ALS.CONDCD < als::kOptMatrix || ALS.CONDCD > als::kOptUnconditional) ALS.CONDCD = als::kMatrixConditional;
    ALS.DEGREE = std::clamp(ALS.DEGREE, 1, 4);
    // A missing or negative tie storage becomes one entry for each data value, up to 1000. Levels
    // other than ordinal then drop to 0, so their tie block is empty.
    if (ALS.MAXTIEBL <= 0) ALS.MAXTIEBL = std::min(ALS.NDATA, 1000);
    if (ALS.LEVELCD != als::kOrdinal) ALS.MAXTIEBL = 0;
}

// Where the messages of the model amendment belong: before the amended
// model's line of the header, or after it.
enum AmendmentPlace : std::int32_t { kBeforeAmendedModel = 1, kAfterAmendedModel = 2 };

// The model, the conditionality and the dimensionalities (ALS.NDIM, the
// smallest) amended to what the data allow, with the notes that say so;
// ALS.NDIM below 1 (no stimulus space at all) ends the command (14666,
// severity 3).
als::Warnings amend_model(std::int32_t& smallest) {
    als::Warnings w;
    // The flag remembers GEMSCAL once its code is folded into INDSCAL, so the tests below treat
    // both alike.
    ALS.GEMFLAG = ALS.MODELCD == als::kGemscal ? 1 : 0;
    if (ALS.MODELCD == als::kGemscal) ALS.MODELCD = als::kIndscal;
    // Weights for subjects need more than one matrix. Clearing GEMFLAG as well keeps
    // array_positions from reserving the GEMSCAL blocks.
    if (ALS.MODELCD == als::kIndscal && ALS.NMAT == 1) {
        w.add(als::kMsgModelIndscalOne, 1, 1, kBeforeAmendedModel);
        ALS.GEMFLAG = 0;
        ALS.MODELCD = als::kEuclid;
    }
    if (ALS.MODELCD == als::kAinds && ALS.NMAT == 1) {
        w.add(als::kMsgModelAindsOne, 1, 1, kBeforeAmendedModel);
        ALS.MODELCD = als::kAscal;
    }
    // Placed after the two single-matrix amendments so that a model just reduced to EUCLID or
    // ASCAL is caught too. With one matrix the unconditional and matrix conditional partitions are
    // the same.
    if (ALS.CONDCD == als::kUnconditional && (ALS.MODELCD == als::kEuclid || ALS.MODELCD == als::kAscal) && ALS.NMAT == 1) {
        w.add(als::kMsgUnconditionalOne, 1, 1, kBeforeAmendedModel);
        ALS.CONDCD = als::kMatrixConditional;
    }
    // Only ASCAL and AINDS lie above INDSCAL now that GEMSCAL is folded in. AINDS with one
    // symmetric matrix passes through two steps, to ASCAL above and to EUCLID here, and collects a
    // note for each.
    if (ALS.MODELCD > als::kIndscal && ALS.SHAPECD <= als::kSymmetricSimilarity) {
        w.add(als::kMsgModelSymmetric, 1, 1, kBeforeAmendedModel);
        ALS.MODELCD -= 2;  // ASCAL to EUCLID, AINDS to INDSCAL
    }
    if (ALS.CONDCD == als::kRowConditional && ALS.SHAPECD < als::kAsymmetric) {
        w.add(als::kMsgRowSymmetric, 1, 1, kAfterAmendedModel);
        ALS.CONDCD = als::kMatrixConditional;
    }
    if (ALS.MODELCD > als::kIndscal && ALS.CONDCD == als::kRowConditional) {
        w.add(als::kMsgRowAsymmetricModel, 1, 1, kAfterAmendedModel);
        ALS.CONDCD = als::kMatrixConditional;
    }
    // This cap of 5 for the asymmetric models is applied without a note, unlike the limit set by
    // the data below.
    if (ALS.MODELCD > als::kIndscal && ALS.NDIM > 5) ALS.NDIM = 5;
    // A dimensionality of 0 stands for one not given and becomes 2. It must be filled in before
    // the comparison with MAXDIM, which may lower it again.
    if (ALS.NDIM == 0) ALS.NDIM = 2;
    if (ALS.NDIM > ALS.MAXDIM) {
        w.add(als::kMsgDimensions, 1, 1, kAfterAmendedModel);
        ALS.NDIM = ALS.MAXDIM;
    }
    // A minimum that is missing or above the maximum becomes the maximum, which leaves a single
    // solution.
    if (smallest <= 0 || smallest > ALS.NDIM) smallest = ALS.NDIM;
    // Models other than EUCLID are not run in one dimension. A range of 1 to 3 becomes 2 to 3, and
    // a range of 1 to 1 becomes 2 to 2.
    if (smallest == 1 && ALS.MODELCD > als::kEuclid) {
        w.add(als::kMsgOneDimension, 1, 1, kAfterAmendedModel);
        if (ALS.NDIM == 1) ALS.NDIM = 2;
        smallest = 2;
    }
    // Too few stimuli for any solution (NSTIM below 3 leaves no dimension).
    if (ALS.NDIM < 1) w.add(als::kMsgDimensions, 1, 3, kAfterAmendedModel);
    return w;
}

}  // namespace

// The order is fixed: count_rows, working_values, the shape checks, amend_model, the sources, and
// array_positions last. Header parts are printed between these steps as their values become known.
// An early return leaves sizes untouched, because only the last step writes it.
void ALSSETUP(Workspace& ws, AlsSizes& sizes) {
    std::int32_t rows = 0, replications = 0;
    bool split_heading = false;
    const std::int32_t status = count_rows(ws, rows, replications, split_heading);
    if (replications > 0) quav::report(14696, 1, 1, std::to_string(replications));
    if (split_heading) OBSPHD(ws, CMNGLB.GLBPGWID, 1);
    // kReported is negative, so it prints nothing here but still stops at the next test.
    if (status > 0) ERROR(status, 1, 3);
    if (status != 0) return;
    ALS.NROWS = rows;

    working_values(rows);
    ALSPGHDR(0, ALS.LINESLFT);

    const bool header = ALS.OPTPRHDR != 0;
    if (header) header_data(rows);

    if (ALS.SHAPECD >= als::kRectangular) {
        if (rows < 4 || ALS.NCOLS < 4) {
            ERROR(14661, 1, 3);
            return;
        }
        // The root of (t + 1)(t + 2) / 2 = max(rows, columns), cut to a whole number. For 10 it is
        // (9 - 3) / 2 = 3, since 4 * 5 / 2 = 10. The larger side therefore limits the dimensions
        // further than the count of stimuli does.
        const double t = (std::sqrt(8.0 * std::max(rows, ALS.NCOLS) + 1.0) - 3.0) / 2.0;
        ALS.MAXDIM = std::min(ALS.MAXDIM, static_cast<std::int32_t>(t));
    }
    // Must come after the range check in working_values, which uses option codes, and before
    // header_condition, which uses the result as an index.
    if (ALS.CONDCD == als::kOptUnconditional) ALS.CONDCD = als::kUnconditional;
    if (header) header_condition();
    // Square data read from cases take their rows from NCOLS, so only matrix input can fail this
    // test.
    if (ALS.SHAPECD < als::kRectangular && rows != ALS.NCOLS) {
        ERROR(14658, 1, 3);
        return;
    }

    ALS.MODELCD = ALS.OPTMODEL - als::kOptEuclid;
    // Taken before the range check, so a model replaced by EUCLID there also counts as amended
    // below.
    const std::int32_t asked = ALS.MODELCD;
    ALS.NDIM = ALS.OPTMAXDM;
    std::int32_t smallest = ALS.OPTMINDM;
    ALS.NEGWGTS = ALS.OPTNEGAT;
    ALS.MAXITER = ALS.OPTITER;
    ALS.CONVCRIT = ALS.OPTCONVG;
    if (ALS.MODELCD < als::kEuclid || ALS.MODELCD > als::kGemscal) ALS.MODELCD = als::kEuclid;
    if (header) {
        als::Line().text("Model Options-").show(3);
        quav::blank_line();
        als::Line().text("Model .  .  .  .  .  .  .  .  .  .").text(kModelWord[ALS.MODELCD]).show(1);
    }

    const als::Warnings amended = amend_model(smallest);
    amended.report(kBeforeAmendedModel);
    // Printed whether or not the header was asked for, between the notes that explain the model
    // change and those that concern other settings.
    if (ALS.MODELCD != asked)
        als::Line().text("Model (amended).  .  .  .  .  .  .").text(kModelWord[ALS.MODELCD]).show(1);
    amended.report(kAfterAmendedModel);
    // The severity 3 note has just been reported, so the command stops before a dimension below 1
    // reaches the block sizes.
    if (ALS.NDIM < 1) return;
    // MAXDIM changes meaning here, from the most the data allow to the largest dimensionality to
    // be run. array_positions relies on the new value.
    ALS.MAXDIM = ALS.NDIM;
    ALS.MAXDIMSQ = ALS.MAXDIM * ALS.MAXDIM;
    ALS.MAXDIMP1 = ALS.MAXDIM + 1;
    ALS.MINDIM = smallest;
    // One solution for each dimensionality, both ends included: 2 to 4 gives 3 runs.
    ALS.NDIMRUNS = ALS.NDIM - smallest + 1;
    ALS.CONDTNL = ALS.CONDCD == als::kUnconditional ? 0 : 1;
    if (ALS.NEGWGTS < 0 || ALS.NEGWGTS > 1) ALS.NEGWGTS = 0;
    if (header) {
        als::Line().text("Maximum Dimensionality  .  .  .  .  .").integer(ALS.NDIM, 5).show(1);
        als::Line().text("Minimum Dimensionality  .  .  .  .  .").integer(smallest, 5).show(1);
        if (ALS.GEMFLAG == 1) als::Line().text("Number of Gemscal Directions  .  .  .").integer(ALS.OPTDIREC, 5).show(1);
        als::Line()
            .text("Negative Weights  .  .  .  .  .  .")
            .text(ALS.NEGWGTS ? "  .    Permitted" : "  .    Not Permitted")
            .show(1);
    }
    ALS.PRDATA = ALS.OPTPRDAT;
    ALS.PLOTS = ALS.OPTPLOT > als::kNoPlots ? 1 : 0;
    ALS.SAVEOUT = ALS.OPTOUTFL == 1 ? 1 : 0;
    // A code other than the two file codes means that the values are computed.
    auto src = [](std::int32_t opt) {
        return opt == als::kFileInitial ? als::kRead : opt == als::kFileFixed ? als::kReadFixed : als::kComputed;
    };
    ALS.COLCSRC = src(ALS.OPTCOLCF);
    ALS.CONFSRC = src(ALS.OPTCONF);
    ALS.SUBWSRC = src(ALS.OPTSUBJW);
    ALS.STIWSRC = src(ALS.OPTSTIMW);
    // A file named without any contents supplies each set of starting values that the shape and
    // model use. This relies on the amended model, so it must follow amend_model.
    if (ALS.COLCSRC == als::kComputed && ALS.CONFSRC == als::kComputed && ALS.SUBWSRC == als::kComputed && ALS.STIWSRC == als::kComputed && ALS.FILEGIVN) {
        ALS.CONFSRC = als::kRead;
        if (ALS.SHAPECD >= als::kRectangular) ALS.COLCSRC = als::kRead;
        if (ALS.MODELCD == als::kIndscal || ALS.MODELCD == als::kAinds) ALS.SUBWSRC = als::kRead;
        if (ALS.MODELCD == als::kAscal || ALS.MODELCD == als::kAinds) ALS.STIWSRC = als::kRead;
    }
    if (header) header_output();
    // An ordinal partition may hold at most 32767 values: the whole data when unconditional, one
    // matrix when matrix conditional. A symmetric matrix of 256 stimuli has 32640 values and
    // passes, while 257 stimuli have 32896 and are refused.
    if (ALS.LEVELCD == als::kOrdinal && ((ALS.CONDCD == als::kUnconditional && ALS.NDATA > 32767) || (ALS.CONDCD == als::kMatrixConditional && ALS.NVALMAT > 32767))) {
        ERROR(14657, 1, 3);
        return;
    }
    if (header) ALSPGHDR(24, ALS.LINESLFT);
    ALS.READSHAP = ALS.SHAPECD;
    array_positions(sizes);
}
