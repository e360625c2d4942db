// The codes of WLS: print levels, how the cases are weighted and the status
// of a split group or POWER value, by name.  The values are the ones the
// command has always used: statuses go into the split results records.  The
// new-variable modes are the engine's (quav::NewVariables,
// host/regression_shared.h).
#pragma once

#include <cstdint>

namespace wls {

// The print level (the session's setting, PRINT=BEST or ALL).
enum Print : std::int32_t { kPrintBest = 2, kPrintAll = 3 };

// How the cases are weighted: by a WEIGHT variable, or by a SOURCE
// variable raised to minus each POWER value.
enum Weighting : std::int32_t { kNoWeighting = 0, kWeightVariable = 1, kSourcePowers = 2 };

// The status of a split group (kTooFewCases, kWeightsZero) or of one POWER
// value (kDependentConstant, kTooFewUsable); 0 fitted.
enum Status : std::int32_t {
    kFitted = 0, kTooFewCases = 1, kDependentConstant = 2, kTooFewUsable = 3, kWeightsZero = 4
};

}  // namespace wls
