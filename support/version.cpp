/*
 * Builds one constant record per procedure library with a single compile-time function, so the
 * records differ in name alone, and prints them in the order of a local table.
 */
#include "support/version.h"

#include <bit>
#include <cstdio>

namespace {

static_assert(std::endian::native == std::endian::little, "version records hold little-endian integers");

// The build date and time, "Mmm dd yyyy hh:mm:ss" (the compiler writes a day
// below 10 with a leading blank).
constexpr const char kBuilt[] = __DATE__ " " __TIME__;
// 11 date characters, a blank, 8 time characters and the terminating NUL make 21.
static_assert(sizeof kBuilt == 21, "the build text is 20 characters");

constexpr quav::VersionRecord make_record() {
    quav::VersionRecord r{};
    r.version = 60001;
    r.version2 = 60001;
    r.build = 105;
    for (int i = 0; i < 20; ++i) r.built[i] = kBuilt[i];
    r.nul = '\0';
    return r;
}

}  // namespace

extern "C" {
// The extern declarations in the header give these constants external linkage; a namespace-scope
// const would otherwise be local to this source.
const quav::VersionRecord FAC_VERSION = make_record();
const quav::VersionRecord DSC_VERSION = make_record();
const quav::VersionRecord ALS_VERSION = make_record();
const quav::VersionRecord CLU_VERSION = make_record();
const quav::VersionRecord REL_VERSION = make_record();
const quav::VersionRecord TSL_VERSION = make_record();
const quav::VersionRecord PRX_VERSION = make_record();
const quav::VersionRecord KME_VERSION = make_record();
const quav::VersionRecord WLS_VERSION = make_record();
}

namespace quav {

void print_version_records(std::ostream& os) {
    struct Entry {
        const char* name;
        const VersionRecord* record;
    };
    static const Entry entries[] = {
        {"FAC_VERSION", &FAC_VERSION}, {"DSC_VERSION", &DSC_VERSION}, {"ALS_VERSION", &ALS_VERSION},
        {"CLU_VERSION", &CLU_VERSION}, {"REL_VERSION", &REL_VERSION}, {"TSL_VERSION", &TSL_VERSION},
        {"PRX_VERSION", &PRX_VERSION}, {"KME_VERSION", &KME_VERSION}, {"WLS_VERSION", &WLS_VERSION},
    };
    for (const Entry& e : entries) {
        const VersionRecord& r = *e.record;
        char line[96];
        // 60001 prints as 06.00.01: 60001 / 10000 is 6, 600 % 100 is 0 and 60001 % 100 is 1. The
        // precision in %.20s stops the read at the end of built, which holds no NUL of its own.
        std::snprintf(line, sizeof line, "%s  %02d.%02d.%02d  %d %d %d  built %.20s", e.name, r.version / 10000,
                      r.version / 100 % 100, r.version % 100, r.version, r.version2, r.build, r.built);
        os << line << '\n';
    }
}

}  // namespace quav
