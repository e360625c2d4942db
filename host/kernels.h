// Small numerical kernels shared by several procedures.
#pragma once

#include <cstdint>

// True when a and b agree to the rounding that a sum over c cases (or a
// total weight c) can accumulate: |a - b| <= t * max(|a|, |b|) with
// t = min(1e-8, 1e-12 * max(1, |c|)).
bool QZRDIF(double a, double b, double c);

// True when value is among list[0..count-1]; place := its first position
// (1-based), 0 when it is not there.
bool QIMTC(std::int32_t value, const std::int32_t* list, std::int32_t count, std::int32_t& place);
// The same test for lists of 16-bit integers.
bool QSIMTC(std::int32_t value, const std::int16_t* list, std::int32_t count, std::int32_t& place);

// The number of values a, a + s, a + 2s, ... not past b:
// floor((b - a)/s + 1e-7) + 1, 0 when negative, at most 1000000; s = 0
// gives 1 when a = b, else 0.
std::int32_t NMLOOP(double a, double b, double s);

// The square root of the sum of squared deviations from center of count
// values stride elements apart, starting at first.
double YNRMXC(std::int32_t count, const double* first, std::int32_t stride, double center);
