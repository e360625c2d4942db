// The codes of 2SLS: print levels, the statuses of a split group and of an
// equation, and the cells of an equation descriptor (tsls.h), by name.  The
// values are the ones the command has always used: statuses go into the
// split results records.  The new-variable modes are the engine's
// (quav::NewVariables, host/regression_shared.h).
#pragma once

#include <cstdint>

namespace tsl {

// The print level (the session's setting, PRINT=COVARIANCES).
enum Print : std::int32_t { kPrintDefault = 2, kPrintCovariances = 3 };

// The status of a split group (0 usable).
enum SplitStatus : std::int32_t {
    kSplitUsable = 0, kTooFewCases = 1, kInstrumentsConstant = 2, kInstrumentsDependent = 3, kMomentsOverflow = 4
};

// The status of an equation in a split group (descriptor cell kStatus).
enum EquationStatus : std::int32_t {
    kUsable = 0, kNoStorage = 1, kMorePredictorsThanInstruments = 2, kNoUsableVariable = 3, kNoPredictorLeft = 4,
    kMorePredictorsThanUsableInstruments = 5, kNoPredictorEntered = 6
};

// The cells of an equation descriptor.
enum Desc : int {
    kKept = 1, kStatus = 2, kM0 = 3, kMp = 4, kNendo = 5, kOrder = 6, kMeans = 7, kSds = 8, kAz = 9, kBz = 10,
    kXx = 11, kIvec = 12, kPvec = 13, kMat = 14, kFlags = 15, kEntered = 16, kCoef = 17, kSe = 18
};

}  // namespace tsl
