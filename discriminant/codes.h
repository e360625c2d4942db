// DISCRIMINANT's codes and rows by name: the numbered switches of the
// command (GLBOPTNS[k], GLBSTATS[k]), the states of the SAVE keywords, the
// selection methods and prior probabilities of the analysis option record
// (DSC.DAMETHOD, DSC.DAPRIORS; the values are those the option record
// stores on the work file), and the named rows of the stepwise selection's
// working arrays (DscStep::x, ::st, ::hist, ::sstat in
// discriminant/stepwise.h).
//
//   if (dsc::stat(dsc::kBoxM)) ...
//   if (DSC.DAMETHOD == dsc::Method::kRao) crit = c.x(dsc::kRaoV, v);
#pragma once

#include <cstdint>

#include "host/blocks.h"

namespace dsc {

// Switches of GLBOPTNS (element k): what MISSING, MATRIX, HISTORY, ROTATE
// and CLASSIFY ask for.
enum Option : int {
    kInclude = 1,           // MISSING INCLUDE: user-missing values count as valid
    kMatrixOut = 2,         // MATRIX OUT
    kMatrixIn = 3,          // MATRIX IN
    kNoStep = 4,            // HISTORY NOSTEP
    kNoEnd = 5,             // HISTORY NOEND
    kRotateCoeff = 6,       // ROTATE COEFF
    kRotateStructure = 7,   // ROTATE STRUCTURE
    kMeanSub = 8,           // CLASSIFY MEANSUB
    kUnselected = 9,        // CLASSIFY UNSELECTED
    kUnclassified = 10,     // CLASSIFY UNCLASSIFIED
    kSeparate = 11,         // CLASSIFY SEPARATE
    kHalfMapUnits = 12,     // halves the territorial map's units; set by no
                            // subcommand, nor by the numbered OPTIONS (1..11)
};

// Switches of GLBSTATS (element k): what STATISTICS and PLOT ask for.
enum Statistic : int {
    kMean = 1,
    kStdDev = 2,
    kCov = 3,
    kCorr = 4,
    kFPair = 5,             // F between pairs of groups (stepwise selection)
    kUnivF = 6,
    kBoxM = 7,
    kGCov = 8,
    kTCov = 9,
    kPlotMap = 10,          // PLOT MAP: the territorial map
    kRaw = 11,              // the unstandardized coefficients
    kCoeff = 12,            // the classification function coefficients
    kTable = 13,            // the classification results table
    kPlotCases = 14,        // PLOT CASES
    kPlotCombined = 15,     // PLOT COMBINED
    kPlotSeparate = 16,     // PLOT SEPARATE
};

// The elements of GLBOPTNS and GLBSTATS (1..kSwitches), and the numbered
// OPTIONS and STATISTICS the command accepts (1..n).
inline constexpr int kSwitches = 30;
inline constexpr std::int32_t kNumberedOptions = kSeparate;
inline constexpr std::int32_t kNumberedStatistics = kPlotSeparate;

inline bool opt(Option k) { return CMNGLB.GLBOPTNS[k] != 0; }
inline bool stat(Statistic k) { return CMNGLB.GLBSTATS[k] != 0; }
inline void set_opt(Option k, bool on = true) { CMNGLB.GLBOPTNS[k] = on ? 1 : 0; }

// The states of the SAVE keywords' reader (DSCSAVE): the start, between
// keywords, and after each of CLASS, SCORES and PROBS.
enum SaveState : int { kSaveStart = 1, kSaveBetween = 2, kSaveClass = 3, kSaveScores = 4, kSaveProbs = 5 };

// Where the name (CLASS) or root (SCORES, PROBS) of a SAVE keyword stands:
// its token's position (SYMPOS, above 0), or one of these.
inline constexpr std::int32_t kSaveNotAsked = 0;       // the keyword not given
inline constexpr std::int32_t kSaveDefaultName = -1;   // given without a name: default names

// Selection methods (METHOD; option record cell 6).
enum Method : std::int32_t { kDirect = 1, kWilks = 2, kMahal = 3, kMaxMinF = 4, kMinResid = 5, kRao = 6 };

// The methods whose criterion is a pair of groups (the pair is kept with it).
constexpr bool is_pairwise(std::int32_t method) { return method == kMahal || method == kMaxMinF; }

// The methods whose criterion is Wilks' lambda.
constexpr bool is_wilks(std::int32_t method) { return method == kDirect || method == kWilks; }

// The methods that choose the smallest criterion.
constexpr bool minimizes(std::int32_t method) { return method == kWilks || method == kMinResid; }

// Prior probabilities (PRIORS; option record cell 4).
enum Priors : std::int32_t { kPriorsEqual = 1, kPriorsSize = 2, kPriorsValues = 3 };

// Rows of a variable's statistics (DscStep::x, 4 per variable).  A variable
// in the analysis uses rows 1-3, one not in it rows 1-4.
enum StatRow : int {
    kTolerance = 1,     // tolerance (in: as -1/(w w0))
    kFToRemove = 2,     // in: F to remove
    kCritIn = 3,        // in: the criterion after its removal
    kMinTolerance = 2,  // not in: minimum tolerance
    kFToEnter = 3,      // not in: F to enter
    kCritOut = 4,       // not in: the criterion after its entry
    kRaoV = 4,          // not in, RAO: Rao's V after its entry
};

// Rows of a variable's status (DscStep::st, DSC.DACRITW per variable: the
// pair of groups only for the pairwise methods).
enum StatusRow : int { kStState = 1, kStGroupA = 2, kStGroupB = 3 };

// A variable's state (DscStep::st row kStState): how far its statistics of
// the current step are computed.  Each value is the row of DscStep::x last
// filled, so a state at or past a row means that row is current.  Value 3
// means different things for a variable in the analysis (its criterion is
// computed) and one not in it (its F to enter is computed, the criterion not
// yet): two names with one value.
enum Status : std::int32_t {
    kStNone = 0,      // nothing computed this step
    kStStats = 2,     // in: tolerance and F to remove; not in: tolerance and
                      // minimum tolerance (stops here below the tolerance limit)
    kStCritIn = 3,    // in: the criterion after its removal computed
    kStFToEnter = 3,  // not in: F to enter computed, passing the tolerance
    kStCritOut = 4,   // not in: the criterion after its entry computed
};
static_assert(int{kStStats} == int{kFToRemove} && int{kStCritIn} == int{kCritIn} &&
              int{kStFToEnter} == int{kFToEnter} && int{kStCritOut} == int{kCritOut});

// Rows of a step's history (DscStep::hist, DSC.DASTEPW per step; the pair
// only for the pairwise methods) and its statistics (DscStep::sstat).
enum HistoryRow : int { kHistVar = 1, kHistGroupA = 2, kHistGroupB = 3 };
enum StepStatRow : int { kStepLambda = 1, kStepCrit = 2 };

}  // namespace dsc
