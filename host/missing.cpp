#include "host/missing.h"

#include "host/cases.h"
#include "host/dictionary.h"
#include "host/primitives.h"

namespace quav {

MissingScreen::MissingScreen(const std::int32_t* list, std::int32_t n, bool include)
    : list_(list, list + (n > 0 ? n : 0)), include_(include) {
    const Dictionary& d = working_dictionary();
    test_.reserve(list_.size());
    for (std::int32_t v : list_) {
        Test t = Test::Full;
        if (v < 1 || v > d.npositions()) {
            t = Test::SysmisOnly;
        } else {
            const Variable& var = d.positions[static_cast<std::size_t>(v - 1)];
            if (var.vtype == 0)
                t = (include || var.miss_code == 0) ? Test::SysmisOnly : Test::Full;
            else
                t = (include || var.vtype < 0) ? Test::Never : Test::Full;
        }
        if (t != Test::SysmisOnly) all_sysmis_only_ = false;
        test_.push_back(t);
    }
}

bool MissingScreen::missing(const double* values, std::int32_t i, Workspace& ws) const {
    const std::int32_t v = list_[static_cast<std::size_t>(i)];
    const double x = values[v - 1];
    switch (test_[static_cast<std::size_t>(i)]) {
        case Test::SysmisOnly: return x == kSysmis;
        case Test::Never: return false;
        case Test::Full: break;
    }
    return QAMISS(x, v, include_, ws);
}

bool MissingScreen::any(const double* values, Workspace& ws) const {
    const std::size_t n = list_.size();
    if (all_sysmis_only_) {
        for (std::size_t i = 0; i < n; ++i)
            if (values[list_[i] - 1] == kSysmis) return true;
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (missing(values, static_cast<std::int32_t>(i), ws)) return true;
    return false;
}

namespace {

// Sets bad[c] to 1 where x[c] is the system-missing value, one column at a
// time so that the comparison is vectorised (a NaN or either zero is never
// equal to it, as in the case by case test).
void mark_sysmis(const double* x, std::int32_t count, unsigned char* bad) {
#pragma omp simd
    for (std::int32_t c = 0; c < count; ++c)
        bad[c] = static_cast<unsigned char>(x[c] == kSysmis ? (bad[c] | 1) : bad[c]);
}

// The same for a numeric variable whose user-missing values count: the
// system-missing value, up to three discrete values, or a range LO..HI and
// perhaps a discrete value, compared as user_missing compares them.  The
// unused discrete values are the system-missing value, which is missing
// anyway.
void mark_numeric(const double* x, std::int32_t count, unsigned char* bad, const Variable& var) {
    const double m0 = var.miss[0], m1 = var.miss[1], m2 = var.miss[2];
    switch (var.miss_code) {
        case 1: case 2: case 3: {
            const double d0 = m0, d1 = var.miss_code >= 2 ? m1 : kSysmis, d2 = var.miss_code >= 3 ? m2 : kSysmis;
#pragma omp simd
            for (std::int32_t c = 0; c < count; ++c) {
                const double v = x[c];
                const bool m = (v == kSysmis) | (v == d0) | (v == d1) | (v == d2);
                bad[c] = static_cast<unsigned char>(m ? 1 : bad[c]);
            }
            return;
        }
        case -2:
        case -3: {
            const double d = var.miss_code == -3 ? m2 : kSysmis;
#pragma omp simd
            for (std::int32_t c = 0; c < count; ++c) {
                const double v = x[c];
                const bool m = (v == kSysmis) | ((v >= m0) & (v <= m1)) | (v == d);
                bad[c] = static_cast<unsigned char>(m ? 1 : bad[c]);
            }
            return;
        }
        default: mark_sysmis(x, count, bad); return;
    }
}

}  // namespace

void MissingScreen::mark(const double* const* cols, std::int32_t count, unsigned char* bad, Workspace& ws) const {
    const Dictionary& d = working_dictionary();
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const double* x = cols[i];
        switch (test_[i]) {
            case Test::SysmisOnly: mark_sysmis(x, count, bad); break;
            case Test::Never: break;
            case Test::Full: {
                const std::int32_t v = list_[i];
                const Variable& var = d.positions[static_cast<std::size_t>(v - 1)];
                if (var.vtype == 0) {
                    // Full for a numeric variable means its user-missing
                    // values count (QAMISS without include).
                    mark_numeric(x, count, bad, var);
                    break;
                }
                for (std::int32_t c = 0; c < count; ++c)
                    if (QAMISS(x[c], v, include_, ws)) bad[c] = 1;
                break;
            }
        }
    }
}

void MissingScreen::copy_picked(std::int32_t i, const double* col, const std::int32_t* pick, std::int32_t count,
                                double* dest, std::int64_t step, Workspace& ws) const {
    const std::int32_t v = list_[static_cast<std::size_t>(i)];
    switch (test_[static_cast<std::size_t>(i)]) {
        case Test::SysmisOnly:  // a system-missing value is itself
        case Test::Never:
            for (std::int32_t t = 0; t < count; ++t) dest[t * step] = col[pick[t]];
            return;
        case Test::Full: break;
    }
    for (std::int32_t t = 0; t < count; ++t) {
        const double x = col[pick[t]];
        dest[t * step] = QAMISS(x, v, include_, ws) ? kSysmis : x;
    }
}

}  // namespace quav
