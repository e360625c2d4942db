/*
 * Compares, searches, counts and sums plain numbers; the routines keep no state and do not call
 * one another.
 */
#include "host/kernels.h"

#include <algorithm>
#include <cmath>

bool QZRDIF(double a, double b, double c) {
    // For c = 1000 this gives 1e-9; from |c| = 10000 on the cap of 1e-8 holds.
    const double t = std::min(1e-8, 1e-12 * std::max(1.0, std::fabs(c)));
    return std::fabs(a - b) <= t * std::max(std::fabs(a), std::fabs(b));
}

bool QIMTC(std::int32_t value, const std::int32_t* list, std::int32_t count, std::int32_t& place) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (list[i] == value) {
            place = i + 1;
            return true;
        }
    }
    place = 0;
    return false;
}

bool QSIMTC(std::int32_t value, const std::int16_t* list, std::int32_t count, std::int32_t& place) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (list[i] == value) {
            place = i + 1;
            return true;
        }
    }
    place = 0;
    return false;
}

std::int32_t NMLOOP(double a, double b, double s) {
    if (s == 0.0) return a == b ? 1 : 0;
    // The 1e-7 absorbs rounding in the division: 0 to 0.3 by 0.1 may give a quotient just under 3,
    // yet must count 4 values.
    const double n = std::floor((b - a) / s + 1e-7) + 1.0;
    if (!(n > 0.0)) return 0;  // negative, or not a number
    // Limited while still a double, because casting a value outside the 32-bit range is undefined.
    return n > 1000000.0 ? 1000000 : static_cast<std::int32_t>(n);
}

double YNRMXC(std::int32_t count, const double* first, std::int32_t stride, double center) {
    double ss = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        const double d = first[static_cast<std::int64_t>(i) * stride] - center;
        ss += d * d;
    }
    return std::sqrt(ss);
}
