// The codes of WLS: print levels, the new-variable modes, how the cases are
// weighted and the status of a split group or POWER value, by name.  The
// values are the ones the command has always used: statuses go into the
// split results records.
#pragma once

#include <cstdint>

namespace wls {

// The print level (the session's setting, PRINT=BEST or ALL).
enum Print : std::int32_t { kPrintBest = 2, kPrintAll = 3 };

// How new variables are made (the session's setting, SAVE): none, current
// (dropped when the next command makes its own), new.
enum NewVariables : std::int32_t { kNoNewVariables = 1, kCurrentVariables = 2, kNewVariables = 3 };

// How the cases are weighted: by a WEIGHT variable, or by a SOURCE
// variable raised to minus each POWER value.
enum Weighting : std::int32_t { kNoWeighting = 0, kWeightVariable = 1, kSourcePowers = 2 };

// The status of a split group (kTooFewCases, kWeightsZero) or of one POWER
// value (kDependentConstant, kTooFewUsable); 0 fitted.
enum Status : std::int32_t {
    kFitted = 0,
    kTooFewCases = 1,
    kDependentConstant = 2,
    kTooFewUsable = 3,
    kWeightsZero = 4,
};

}  // namespace wls
