// The unequal-length Spearman-Brown coefficient, shared by both methods.
#pragma once

#include <cmath>

// With t = p(1 - p)(1 - r^2) and radicand = (4t + r^2) r^2, the coefficient
// (-r^2 + sqrt(radicand)) / (2t), written as 2 r^2 / (r^2 + sqrt(radicand))
// (the same value): the first form cancels to rounding noise as |r| nears 1
// (t near 0), printing values above 1 for parts that correlate perfectly;
// the second tends to 1 there.  It is 0 when r is 0.  The caller keeps
// t != 0 and radicand >= 0.
inline double rel_unequal_spearman_brown(double r, double radicand) {
    const double r2 = r * r;
    return r2 == 0.0 ? 0.0 : 2.0 * r2 / (r2 + std::sqrt(radicand));
}
