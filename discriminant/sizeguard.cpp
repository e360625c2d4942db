// The size guard of the group sums: every statistic of DISCRIMINANT is built
// from the group weights, the weighted sums and the weighted sums of squares
// and cross products, multiplied at most two at a time.  Sums beyond the
// square root of the largest real (or not numbers at all) would overflow in
// those products and print zeros, asterisks or the largest real as if they
// were results, and reach the matrix file as non-numbers; they are refused
// before anything is computed from them.
#include <cmath>
#include <string>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/messages.h"

namespace {

// The square root of the largest 64-bit real, rounded down: the product of
// two values within it is finite.
constexpr double kLargest = 1.34e154;

bool usable(double x) { return std::fabs(x) <= kLargest; }

}  // namespace

bool dsc_sums_usable(Workspace& ws, const DscArrays& a, const DscGroupData& g) {
    const std::int32_t G = DSC.DANGROUP, nv = DSC.DANVARS;
    std::string detail;
    auto name = [&](std::int32_t group, const char* what) {
        if (!detail.empty()) detail += ", ";
        detail += what;
        if (group != 0) detail += " (group " + std::to_string(DSC.DAGRPLO + group - 1) + ")";
    };
    // The weights: of each group and in all.
    double total = 0.0;
    std::int32_t first_bad = 0;
    for (std::int32_t k = 1; k <= G; ++k) {
        const double w = g.weight(k);
        total += w;
        if (!usable(w) && first_bad == 0) first_bad = k;
    }
    if (first_bad != 0 || !usable(total)) name(first_bad, "the weights");
    // Each variable's sums and sums of squares, of each group and in all (a
    // cross product is no larger than the root of its two squares' product).
    for (std::int32_t i = 1; i <= nv; ++i) {
        double sum = 0.0, squares = 0.0;
        first_bad = 0;
        for (std::int32_t k = 1; k <= G; ++k) {
            const double s = g.sum(k, i), q = g.sumsq_of(k, i);
            sum += s;
            squares += q;
            if ((!usable(s) || !usable(q)) && first_bad == 0) first_bad = k;
        }
        if (first_bad != 0 || !usable(sum) || !usable(squares)) {
            char name8[8];
            dsc::name_of(a.varlist[i - 1], ws, name8);
            std::string n(name8, 8);
            n.erase(n.find_last_not_of(' ') + 1);
            name(first_bad, n.c_str());
        }
    }
    if (detail.empty()) return true;
    quav::report(10819, 1, 3, detail);
    return false;
}
