// ALSCAL's codes by name: the options as parsed (ALS.OPT...), the working
// codes that setup derives from them (ALS.MODELCD, LEVELCD, CONDCD, SHAPECD,
// TIESCD and the value sources), and the work arrays of the three blocks.
// The values are the stored codes; the working codes are ordered as the
// phases compare them (ALS.MODELCD > als::Model::kIndscal: the asymmetric
// models).
#pragma once

#include <cstdint>

namespace als {

// MODEL / METHOD as parsed (ALS.OPTMODEL).
enum ModelOption : std::int32_t { kOptEuclid = 1, kOptIndscal = 2, kOptAscal = 3, kOptAinds = 4, kOptGemscal = 5 };

// The model of the run (ALS.MODELCD = OPTMODEL - 1; GEMSCAL runs as INDSCAL
// with ALS.GEMFLAG set).
enum Model : std::int32_t { kEuclid = 0, kIndscal = 1, kAscal = 2, kAinds = 3, kGemscal = 4 };

// LEVEL as parsed (ALS.OPTLEVEL).
enum LevelOption : std::int32_t { kOptInterval = 1, kOptRatio = 2, kOptOrdinal = 3, kOptNominal = 4 };

// The measurement level of the run (ALS.LEVELCD): ratio and interval swap
// places, so that LEVELCD <= kInterval are the metric levels.
enum Level : std::int32_t { kRatio = 1, kInterval = 2, kOrdinal = 3, kNominal = 4 };

// CONDITION as parsed (ALS.OPTCONDI).
enum ConditionOption : std::int32_t { kOptMatrix = 1, kOptRow = 2, kOptUnconditional = 3 };

// The conditionality of the run (ALS.CONDCD).
enum Conditionality : std::int32_t { kUnconditional = 0, kMatrixConditional = 1, kRowConditional = 2 };

// SHAPE as parsed (ALS.OPTSHAPE).
enum ShapeOption : std::int32_t { kOptSymmetric = 1, kOptAsymmetric = 2, kOptRectangular = 3 };

// The shape of the run (ALS.SHAPECD, ALS.READSHAP): 2 (shape - 1), plus 1
// for similarities.
enum Shape : std::int32_t {
    kSymmetric = 0,
    kSymmetricSimilarity = 1,
    kAsymmetric = 2,
    kAsymmetricSimilarity = 3,
    kRectangular = 4,
    kRectangularSimilarity = 5,
};

// Ordinal ties (ALS.TIESCD).
enum Ties : std::int32_t { kLeaveTied = 1, kUntie = 2 };

// Where start values come from (ALS.CONFSRC, COLCSRC, SUBWSRC, STIWSRC):
// from FILE= with INITIAL (kRead) or FIXED (kReadFixed).
enum Source : std::int32_t { kComputed = 0, kComputedPrinted = 1, kRead = 2, kReadFixed = 3 };

// A FILE= record kind's option (ALS.OPTCONF, OPTCOLCF, OPTSUBJW, OPTSTIMW).
enum FileUse : std::int32_t { kFileUnused = 0, kFileInitial = 1, kFileFixed = 2 };

// PLOT (ALS.OPTPLOT).
enum Plot : std::int32_t { kNoPlots = 0, kPlotDefault = 1, kPlotAll = 2 };

// Rows of rectangular data (ALS.OPTROWS): the whole group, or ROWS(n).
enum Rows : std::int32_t { kRowsAllCases = 1, kRowsGiven = 3 };

}  // namespace als

// Work-array numbers, in their order inside the blocks.
enum AlsArray : int {
    A_DATAVAL = 1, A_MATFULL, A_WORKA, A_WORKB, A_SQUARE, A_CONFWORK, A_STIMCRD, A_SUBWGTS, A_STIWGTS,
    A_WORKC, A_DIMSQA, A_DIMSQB, A_DIMSQC, A_DIMVECA, A_DIMVECB, A_DIMVECC, A_WORKD, A_DIMSQ1,
    A_DIMTRIA, A_DIMTRIB, A_FITMAT, A_FITSTIM, A_LINCOEF, A_GEMWRKA, A_GEMWRKB, A_GEMWRKC,
    A_NOMCAT, A_PARTIX,                 // INTBLK
    A_DATAORD, A_TIEBLKS, A_TIEPART,    // ORDBLK
    A_COUNT = 31
};
