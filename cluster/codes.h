// CLUSTER's codes by name: the agglomeration methods (the index of the
// block's per-method flags and root names, 1-7), the PRINT ranges' slots and
// the keyword tables.  The values are the codes the block holds.
#pragma once

#include <cstdint>

#include "proximities/codes.h"
#include "proximities/prxshared.h"

namespace clu {

enum class Method : std::int32_t {
    kWAverage = 1,  // average linkage within groups
    kBAverage = 2,  // average linkage between groups (the default)
    kSingle = 3,
    kComplete = 4,
    kCentroid = 5,
    kMedian = 6,
    kWard = 7,
};
constexpr std::int32_t kMethods = 7;

constexpr std::int32_t code(Method m) { return static_cast<std::int32_t>(m); }

// The slots of the PRINT ranges (minimum, maximum): CLUSTER, DWI and OVE.
enum PrintRange : std::int32_t {
    kRangeCluster = 0,
    kRangeDwi = 1,
    kRangeOve = 2,
};

// The ends of a PRINT range.
enum RangeEnd : std::int32_t {
    kRangeMin = 0,
    kRangeMax = 1,
};

// The subcommands by their place in CLUSTER's keyword table (1-10).
enum class Subcommand : std::int32_t {
    kMissing = 1, kRead, kMeasure, kPrint, kWrite, kSave, kPlot, kMethod, kId, kMatrix,
};
constexpr std::int32_t kSubcommands = 10;

// The MEASURE keywords (38 entries of 8 characters, the measures' places of
// PROXIMITIES' table), also the measure words of an input matrix's kind label.
constexpr std::int32_t kMeasureWords = prx::kWordLanceWilliams;
const prx::WordTable<kMeasureWords>& measure_table();

}  // namespace clu
