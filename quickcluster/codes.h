// QUICK CLUSTER's codes by name: the method of the centres, the treatments
// of missing values, the print options, the rules for the initial centres,
// the kinds of the centre tables and the named slots of the data block.
// Enums with explicit values keep the integers the routines pass today.
#pragma once

#include <cstdint>

#include "quickcluster/data.h"

namespace kme {

// METHOD=KMEANS(NOUPDATE | UPDATE): the stored value is KMENOUPD.
enum class Method : std::int32_t { kUpdate = 0, kNoUpdate = 1 };
inline Method method() { return KME.KMENOUPD ? Method::kNoUpdate : Method::kUpdate; }

// MISSING: LISTWISE (the default) or PAIRWISE, each with or without INCLUDE.
enum class Missing : std::int32_t { kListwise = 1, kPairwise = 2 };
inline Missing missing() { return KME.KMEPAIRW ? Missing::kPairwise : Missing::kListwise; }
inline bool include_user_missing() { return KME.KMEINCL != 0; }

// Which values of the first argument of KMEDIST count as missing.
enum class MissingCheck : std::int32_t {
    kSystem = 1,    // only the system-missing value
    kCase = 2,      // user-missing values too (a case under PAIRWISE)
    kCentre = 3,    // user-missing values too (a centre's change)
};

// PRINT: the tables and listings asked for.
enum class PrintOption : std::int32_t { kCluster = 1, kInitial, kDistance, kAnova };
inline bool prints(PrintOption o) {
    switch (o) {
        case PrintOption::kCluster: return KME.KMEPRCLU != 0;
        case PrintOption::kInitial: return KME.KMEPRINI != 0;
        case PrintOption::kDistance: return KME.KMEPRDIS != 0;
        case PrintOption::kAnova: return KME.KMEPRANO != 0;
    }
    return false;
}

// Where the initial centres come from (the source of a centre table).
enum class CentreSource : std::int32_t { kFile = 1, kInitial = 2, kData = 3 };
inline CentreSource initial_source() {
    return KME.KMEFILFL ? CentreSource::kFile : KME.KMEINIFL ? CentreSource::kInitial : CentreSource::kData;
}

// The kind of a centre table.
enum class CentreTable : std::int32_t { kInitial = 1, kFinal = 3 };

// Slots of KMESAVE: the saved variables.
enum SaveSlot : std::int32_t { kSaveCluster = 1, kSaveDistance = 2 };
// Slots of KMEHDLN: the pending headings.
enum HeadingSlot : std::int32_t { kHeadTitle = 1, kHeadColumns = 2 };

}  // namespace kme
