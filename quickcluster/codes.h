// QUICK CLUSTER's codes by name: the method of the centres, the treatments
// of missing values, the print options, the rules for the initial centres,
// the kinds of the centre tables and the named slots of the data block.
// Enums with explicit values keep the integers the routines pass today.
// The data block holds the method, the treatment of missing values and the
// source of the initial centres as these codes and the print options as
// switches indexed by PrintOption; its accessors (kme::method(),
// kme::missing(), kme::initial_source(), kme::prints()) are in data.h.
#pragma once

#include <cstdint>

namespace kme {

// METHOD=KMEANS(NOUPDATE | UPDATE) (KMEMETHD).
enum class Method : std::int32_t { kUpdate = 0, kNoUpdate = 1 };

// MISSING: LISTWISE (the default) or PAIRWISE (KMEMISSG), each with or
// without INCLUDE.
enum class Missing : std::int32_t { kListwise = 1, kPairwise = 2 };

// Which values of the first argument of KMEDIST count as missing.
enum class MissingCheck : std::int32_t {
    kSystem = 1,    // only the system-missing value
    kCase = 2,      // user-missing values too (a case under PAIRWISE)
    kCentre = 3,    // user-missing values too (a centre's change)
};

// PRINT: the tables and listings asked for (the slots of KMEPRINT).
enum class PrintOption : std::int32_t { kCluster = 1, kInitial = 2, kDistance = 3, kAnova = 4 };
constexpr std::int32_t kPrintOptions = 4;

// Where the initial centres come from (KMESOURC; the source of a centre
// table).
enum class CentreSource : std::int32_t { kFile = 1, kInitial = 2, kData = 3 };

// The kind of a centre table.
enum class CentreTable : std::int32_t { kInitial = 1, kFinal = 3 };

// Slots of KMESAVE: the saved variables.
enum SaveSlot : std::int32_t { kSaveCluster = 1, kSaveDistance = 2 };
// Slots of KMEHDLN: the pending headings.
enum HeadingSlot : std::int32_t { kHeadTitle = 1, kHeadColumns = 2 };

}  // namespace kme
