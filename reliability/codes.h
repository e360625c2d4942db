// RELIABILITY's codes and switches by name: the models of a scale (the
// values kept in RELSCMOD), the numbered STATISTICS and OPTIONS switches of
// the command (GLBSTATS[k], GLBOPTNS[k]), the test of the item effect and
// the two matrices the matrix printer shows.
//
//   if (rel::stat(rel::kItemTotal)) ...
//   if (rel::model(s) == rel::kSplit) ...   (rel::model in data.h)
#pragma once

#include <cstdint>

#include "host/blocks.h"

namespace rel {

// Models of a scale (RELSCMOD[s]), in the order of the MODEL keywords.
enum Model : std::int32_t {
    kAlpha = 1,
    kSplit = 2,
    kGuttman = 3,
    kStrictParallel = 4,
    kParallel = 5,
    kTauEquivalent = 6,
    kCongeneric = 7,
    kLatentTrait = 8,
    kStepwise = 9,
};

// The models computed over the whole scale (no parts): all but SPLIT and
// GUTTMAN.
constexpr bool is_whole_scale(std::int32_t model) { return model == kAlpha || model > kGuttman; }

// Switches of GLBSTATS: what the STATISTICS and SUMMARY subcommands ask for.
enum Statistic : int {
    kDescriptives = 1,         // item means and standard deviations
    kCovariances = 2,          // the covariance matrix
    kCorrelations = 3,         // the correlation matrix
    kScaleStatistics = 4,      // scale (and part) mean, variance, deviation
    kSummaryMeans = 5,         // summary of the item means
    kSummaryVariances = 6,     // summary of the item variances
    kSummaryCovariances = 7,   // summary of the inter-item covariances
    kSummaryCorrelations = 8,  // summary of the inter-item correlations
    kItemTotal = 9,            // item-total statistics
    kAnova = 10,               // the analysis of variance
    kTukey = 11,               // Tukey's test of nonadditivity
    kHotelling = 12,           // Hotelling's T-squared
};

// The summary table of kind q (1 means, 2 variances, 3 covariances,
// 4 correlations).
constexpr Statistic summary_statistic(int q) { return static_cast<Statistic>(kSummaryMeans + q - 1); }

// Switches of GLBOPTNS, numbered as the command's numbered options.
enum Option : int {
    kIncludeMissing = 1,    // MISSING=INCLUDE
    kNoLabels = 3,          // no variable labels (FORMAT=NOLABELS)
    kOldRead = 4,           // the old matrix input options: 4..7, 9, 12, 17
    kOldSRead = 5,
    kOldTRead = 6,
    kOldMRead = 7,
    kOldWrite = 8,          // the old matrix output options: 8, 11, 13
    kOldIndex = 9,
    kNoScale = 10,          // matrix output only, no scale statistics
    kOldMWrite = 11,
    kOldTvRead = 12,
    kOldTvWrite = 13,
    kCovarianceMethod = 14, // method 2: the covariance matrix
    kFriedman = 15,         // Friedman's chi-square for the item effect
    kCochran = 16,          // Cochran's Q for the item effect
    kOldNCases = 17,
};

inline bool stat(Statistic k) { return CMNGLB.GLBSTATS[k] != 0; }
inline bool opt(Option k) { return CMNGLB.GLBOPTNS[k] != 0; }
inline void set_stat(Statistic k, bool on = true) { CMNGLB.GLBSTATS[k] = on ? 1 : 0; }
inline void set_opt(Option k, bool on = true) { CMNGLB.GLBOPTNS[k] = on ? 1 : 0; }

// What a kernel returns: done, or stopped by a value beyond what the sums
// can carry (message 11991).
enum class Status : int { kOk = 0, kOverflow = 1 };

// What the inverse of a scale's matrix came to: the statistics of the
// inverse are undefined unless kInverted.
enum Inverse : std::int32_t { kInverted = 0, kSingular = 1, kNearlySingular = 2 };

// The test of the item effect in the analysis of variance.
enum Test : std::int32_t { kTestF = 1, kTestFriedman = 2, kTestCochran = 3 };

// The rows of the analysis-of-variance table (RELAVROW).
enum AnovaRow : std::int32_t {
    kBetweenPeople = 1,
    kWithinPeople = 2,
    kBetweenMeasures = 3,
    kResidual = 4,
    kNonadditivity = 5,
    kBalance = 6,
    kTotal = 7,
};

// The matrix RELMATPR shows.
enum Matrix : std::int32_t { kCovarianceMatrix = 1, kCorrelationMatrix = 2 };

}  // namespace rel
