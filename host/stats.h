// Significance of test statistics: upper-tail probabilities of the
// chi-square, t and F distributions.  Computed in 64-bit reals (Boost.Math)
// and returned rounded to a 32-bit real.  A statistic at or below 0, or
// degrees of freedom at or below 0 (or a statistic that is not a number),
// give 1.0.
#pragma once

#include <cstdint>

// P(chi-square(df) >= x) = Q(df/2, x/2).
float SIGCHI(double x, std::int32_t df);
// Two-tailed P(|T(df)| >= |t|) = I_{df/(df + t^2)}(df/2, 1/2); df may be fractional.
float SIGT(double t, double df);
// P(F(df1, df2) >= F) = I_{df2/(df2 + df1 F)}(df2/2, df1/2); df2 may be fractional.
float SIGF(double F, std::int32_t df1, double df2);

namespace quav {
// The same probabilities in full precision (for callers and tests that need
// more than the 32-bit result).
double chi_square_upper(double x, double df);
double t_two_tailed(double t, double df);
double f_upper(double F, double df1, double df2);
}  // namespace quav
