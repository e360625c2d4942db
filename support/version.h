// The procedure libraries' version records: 33 bytes each, three
// little-endian 32-bit integers (60001, 60001, 105: version 06.00.01), the
// 20-character build date and time "Mmm dd yyyy hh:mm:ss", and a NUL.
#pragma once

#include <cstdint>
#include <ostream>

namespace quav {

#pragma pack(push, 1)
struct VersionRecord {
    std::int32_t version;
    std::int32_t version2;
    std::int32_t build;
    char built[20];
    char nul;
};
#pragma pack(pop)
static_assert(sizeof(VersionRecord) == 33, "a version record is 33 bytes");

// Prints one line per procedure library (quav --version).
void print_version_records(std::ostream& os);

}  // namespace quav

extern "C" {
extern const quav::VersionRecord FAC_VERSION;
extern const quav::VersionRecord DSC_VERSION;
extern const quav::VersionRecord ALS_VERSION;
extern const quav::VersionRecord CLU_VERSION;
extern const quav::VersionRecord REL_VERSION;
extern const quav::VersionRecord TSL_VERSION;
extern const quav::VersionRecord PRX_VERSION;
extern const quav::VersionRecord KME_VERSION;
extern const quav::VersionRecord WLS_VERSION;
}
