#include "host/stats.h"

#include <cmath>

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace quav {
namespace {

// Report no error by exception: the arguments are checked before the call,
// and whatever the library returns at its limits is clamped below.
using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_double<false>>;

double clamp01(double p) {
    if (!(p >= 0.0)) return p != p ? 1.0 : 0.0;  // NaN counts as "no test"
    return p > 1.0 ? 1.0 : p;
}

float to_float(double p) { return static_cast<float>(clamp01(p)); }

}  // namespace

double chi_square_upper(double x, double df) {
    if (!(x > 0.0) || !(df > 0.0) || std::isinf(df)) return 1.0;
    if (std::isinf(x)) return 0.0;
    return clamp01(boost::math::gamma_q(df / 2.0, x / 2.0, Policy()));
}

double t_two_tailed(double t, double df) {
    if (t != t || !(df > 0.0) || std::isinf(df)) return 1.0;
    double a = std::fabs(t);
    if (a == 0.0) return 1.0;
    if (std::isinf(a)) return 0.0;
    // x = df / (df + t^2), written to keep precision for large |t|.
    double r = a / std::sqrt(df);
    double x = 1.0 / (1.0 + r * r);
    if (x >= 1.0) return 1.0;
    // For x near 1 use the complement, whose argument t^2/(df + t^2) is exact.
    if (x > 0.5) {
        double y = (r * r) / (1.0 + r * r);
        return clamp01(boost::math::ibetac(0.5, df / 2.0, y, Policy()));
    }
    return clamp01(boost::math::ibeta(df / 2.0, 0.5, x, Policy()));
}

double f_upper(double F, double df1, double df2) {
    if (!(F > 0.0) || !(df1 > 0.0) || !(df2 > 0.0) || std::isinf(df1) || std::isinf(df2)) return 1.0;
    if (std::isinf(F)) return 0.0;
    double u = df1 * F;
    if (std::isinf(u)) return 0.0;
    // x = df2 / (df2 + df1 F); for small x take the complement form.
    double x = df2 / (df2 + u);
    if (x > 0.5) {
        double y = u / (df2 + u);
        return clamp01(boost::math::ibetac(df1 / 2.0, df2 / 2.0, y, Policy()));
    }
    return clamp01(boost::math::ibeta(df2 / 2.0, df1 / 2.0, x, Policy()));
}

}  // namespace quav

float SIGCHI(double x, std::int32_t df) { return quav::to_float(quav::chi_square_upper(x, df)); }

float SIGT(double t, double df) { return quav::to_float(quav::t_two_tailed(t, df)); }

float SIGF(double F, std::int32_t df1, double df2) { return quav::to_float(quav::f_upper(F, df1, df2)); }
