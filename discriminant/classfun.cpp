// Fisher's linear classification functions of the groups, from the swept
// pooled within-groups matrix, the group means and the log priors.  Printed
// only; nothing is kept.
#include <algorithm>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "support/linebuilder.h"

using namespace dsc;

// Computes and prints one linear function for each group that has weight and a usable prior. The
// groups are taken in batches as wide as the listing allows, each batch a table of its own. A
// coefficient comes from the swept matrix and the group means, and its share of the constant is
// added up on the way, so the constant can only be the last row. DASUMWT and DANEGRP must be set
// beforehand.
void DSCCLFUN(Workspace& ws, quav::View<const std::int32_t> anavars, quav::View<const std::int32_t> varlist,
              quav::View<const double> sv, const DscGroupData& g, quav::View<const char> labels,
              quav::View<const float> priors, std::int32_t a) {
    const std::int32_t p = DSC.DANENTER, G = DSC.DANGROUP;
    const double N = DSC.DASUMWT;
    auto S = [&](std::int64_t i, std::int64_t k) {
        // The larger index goes first because the matrix is addressed by its lower triangle.
        const std::int64_t r = std::max(i, k), c = std::min(i, k);
        return sv(r, c, a);
    };
    // The log of a prior cannot exceed 0, so a positive value marks a group without a usable one.
    std::vector<std::int32_t> shown;
    for (std::int32_t j = 1; j <= G; ++j)
        if (g.weight(j) > 0.0 && priors[j - 1] <= 0.0f) shown.push_back(j);
    const std::int32_t need = p + 10;
    // A new page is asked for when the table does not fit on this one, unless 25 lines are left
    // and even a full page would be too short.
    if (DSPLRM(1) < need && (DSPLRM(1) < 25 || CMNGLB.GLBPGLEN >= need)) DSPLCK(1, -1);
    const std::int32_t cols = std::max((DSC.DAWIDTH - 10) / 15, 1);
    char line[L], name[8];
    for (std::size_t first = 0; first < shown.size(); first += static_cast<std::size_t>(cols)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(cols), shown.size() - first);
        std::vector<double> constant(n);
        // The constant is built at -2 times its value and scaled by -0.5 when printed: the log
        // prior comes out as itself, the sum of b times mean as minus one half of it.
        for (std::size_t c = 0; c < n; ++c) constant[c] = -2.0 * priors[shown[first + c] - 1];
        auto heading = [&]() {
            DSPLCK(1, 8);
            DSPLST(1, 2, "Classification function coefficients");
            DSPLST(1, 1, "(Fisher's linear discriminant functions)");
            name_of(DSC.DAGRPVAR, ws, name);
            LNBEGIN(line, L);
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, "=");
            for (std::size_t c = 0; c < n; ++c) LNINT(line, L, DSC.DAGRPLO + shown[first + c] - 1, c == 0 ? 10 : 15);
            LNSHOW(1, 2, line, L);
            LNBEGIN(line, L);
            LNREPEAT(line, L, 10, " ");
            for (std::size_t c = 0; c < n; ++c) {
                LNTEXT(line, L, "   ");
                LNTEXT(line, L, group_label(labels, shown[first + c], 1, 12), 12);
            }
            LNSHOW(1, 1, line, L);
            LNBEGIN(line, L);
            LNREPEAT(line, L, 10, " ");
            for (std::size_t c = 0; c < n; ++c) {
                LNTEXT(line, L, "   ");
                LNTEXT(line, L, group_label(labels, shown[first + c], 13, 8), 8);
                LNTEXT(line, L, "    ");
            }
            LNSHOW(1, 1, line, L);
            DSPLST(1, 1, " ", 1);
        };
        for (std::int32_t i = 1; i <= p; ++i) {
            if (i == 1 || DSPLRM(1) < 1) heading();
            LNBEGIN(line, L);
            name_of(varlist[anavars[i - 1] - 1], ws, name);
            LNTEXT(line, L, name, 8);
            LNTEXT(line, L, "  ");
            for (std::size_t c = 0; c < n; ++c) {
                const std::int32_t j = shown[first + c];
                const double nj = g.weight(j);
                double t = 0.0;
                for (std::int32_t k = 1; k <= p; ++k) t += S(i, k) * g.sum(j, anavars[k - 1]);
                // Dividing by nj turns the group sum into a mean. The factor is minus the
                // within-groups degrees of freedom, -47 for a weight of 50 in 3 groups, because
                // the swept matrix holds the inverse with its sign reversed.
                const double b = (DSC.DANEGRP - N) * t / nj;
                constant[c] += b * g.sum(j, anavars[i - 1]) / nj;
                LNREAL(line, L, b, 15, 7, rounds_to_zero_below(7));
            }
            DSPLCK(1, 1);
            LNSHOW(1, 1, line, L);
        }
        LNBEGIN(line, L);
        LNTEXT(line, L, "(Constant)");
        for (std::size_t c = 0; c < n; ++c) LNREAL(line, L, -0.5 * constant[c], 15, 7, rounds_to_zero_below(7));
        LNSHOW(1, 1, line, L);
        LINECT(2);
    }
}
