// The missing-value test of a case pass decided once per pass: for each
// variable of a list, whether a value can be missing only as the
// system-missing value (a numeric variable without user-missing values, or
// with them included), can never be missing (a string when user-missing
// values are included, or without any), or needs the full test (QAMISS).
// Its answers are those of QLMISS / QAMISS for the same list and include
// flag, as long as the dictionary does not change during the pass.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workspace.h"

namespace quav {

class MissingScreen {
public:
    // list: n dictionary indices (1-based), as QLMISS takes them.
    MissingScreen(const std::int32_t* list, std::int32_t n, bool include);
    // True when any listed value of the case vector is missing (QLMISS).
    bool any(const double* values, Workspace& ws) const;
    // Whether list entry i (0-based) is missing in the case vector (QAMISS).
    bool missing(const double* values, std::int32_t i, Workspace& ws) const;
    // A run of count cases held by column: cols[i] holds list entry i's
    // values from the run's first case.  Sets bad[c] to 1 when case c has a
    // missing listed value (QLMISS); a case already marked stays marked.
    void mark(const double* const* cols, std::int32_t count, unsigned char* bad, Workspace& ws) const;
    // Values of list entry i (0-based) from its column col of a run: dest[t
    // * step] := col[pick[t]], t < count, a missing one (QAMISS) as the
    // system-missing value.
    void copy_picked(std::int32_t i, const double* col, const std::int32_t* pick, std::int32_t count, double* dest,
                     std::int64_t step, Workspace& ws) const;

private:
    enum class Test : std::uint8_t { SysmisOnly, Never, Full };
    std::vector<std::int32_t> list_;
    std::vector<Test> test_;
    bool include_;
    bool all_sysmis_only_ = true;
};

}  // namespace quav
