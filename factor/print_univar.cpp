// The analysis correlation matrix, the univariate statistics table, the
// one-tailed significances of the correlations, and the Kaiser-Meyer-Olkin
// measure with Bartlett's test of sphericity.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "factor/data.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/stats.h"
#include "support/linebuilder.h"

using namespace fac_print;

namespace {

// A correlation marked as not computed.
inline bool not_computed(double r) { return r >= 89.9; }

inline std::ptrdiff_t packed_at(std::int32_t i, std::int32_t j) {
    // Element (i, j) of a packed symmetric matrix, either order.
    if (j > i) std::swap(i, j);
    return static_cast<std::ptrdiff_t>(i) * (i - 1) / 2 + j - 1;
}

}  // namespace

void FACSUBMX(Workspace&, quav::View<const double> full, quav::View<double> packed, std::int32_t m,
              std::int32_t N, quav::View<const std::int32_t> positions, std::int32_t& count) {
    count = 0;
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t pi = positions[i - 1];
        std::int32_t marked = 0;
        for (std::int32_t k = 1; k <= i; ++k) {
            const std::int32_t pk = positions[k - 1];
            const double r = full[(pi - 1) + static_cast<std::ptrdiff_t>(pk - 1) * N];
            packed[packed_at(i, k)] = r;
            if (r >= 90.0) ++marked;
        }
        if (marked > 0 && marked >= i - 1) ++count;
    }
}

void FACUNIV(Workspace& ws, const char* names, quav::View<const std::int32_t> positions,
             quav::View<const std::int32_t> dict_indices, std::int32_t m, quav::View<const double> means,
             quav::View<const double> sds, quav::View<const double> cases) {
    const std::int32_t width = out_width();
    const bool listwise = FAC.FAMISSNG == 1;
    const std::int32_t label_col = listwise ? 36 : 44;
    std::int32_t label_width = width - label_col + 1;
    if (label_width > 40) label_width = 40;

    Line header;
    header.put(17, "Mean");
    header.put(26, "Std Dev");
    if (!listwise) header.put(36, "Cases");
    header.put(label_col, "Label");
    auto show_header = [&]() {
        header.show(2, width);
        empty_line();
        return reserve(3);
    };
    const bool header_paged = show_header();

    bool repeat_header = header_paged;
    for (std::int32_t i = 1; i <= m; ++i) {
        if (repeat_header) repeat_header = show_header();
        const std::int32_t k = positions[i - 1];
        Line row;
        row.name(1, names, i);
        row.real(10, means[k - 1], 11, 5);
        row.real(22, sds[k - 1], 11, 5);
        if (!listwise) row.real(34, cases[k - 1], 7, 0);
        DICGET(dict_indices[k - 1], ws);
        char label[40];
        VARLAB(40, label);
        row.put(label_col, std::string_view(label, static_cast<std::size_t>(label_width)));
        row.show(1, width);
        repeat_header = reserve(1);
    }
    empty_line();
    reserve(1);
    if (listwise) {
        Line line;
        line.put(1, "Number of Cases  =");
        line.real(20, m > 0 ? cases[0] : 0.0, 7, 0);
        line.show(1, width);
        empty_line();
        reserve(2);
    }
}

// The number of cases behind a correlation is cases (the variable's own entry
// by VARIABLES-list position) or, with pairwise deletion, the pair's sum of
// weights.  Without a positive number of degrees of freedom (n at most 2) no
// test can be made and the pair is shown as not testable (0.999), like a
// pair with fewer than two cases.
void FACSIG(quav::View<const double> r, quav::View<const double> cases, quav::View<const double> pair_counts,
            quav::View<double> sig, quav::View<const std::int32_t> positions, std::int32_t m) {
    for (std::int32_t j = 1; j <= m; ++j) {
        for (std::int32_t i = 1; i <= j; ++i) {
            const std::ptrdiff_t at = packed_at(j, i);
            double result = CMNGLB.GLBSYSMS;
            if (i != j) {
                const std::int32_t pi = positions[i - 1];
                const std::int32_t pj = positions[j - 1];
                const double n = FAC.FAMISSNG == 2 ? pair_counts[packed_at(pi, pj)] : cases[pi - 1];
                const double rij = r[at];
                if (!(n > 2.0) || not_computed(rij)) {
                    result = 0.999;
                } else if (rij * rij >= 1.0) {
                    result = 0.0;
                } else {
                    const double t = rij * std::sqrt((n - 2.0) / (1.0 - rij * rij));
                    result = 0.5 * static_cast<double>(SIGT(t, n - 2.0));
                }
            }
            sig[at] = result;
        }
    }
}

void FACKMO(quav::View<const double> r, quav::View<const double> inverse, quav::View<double> resid,
            quav::View<double> aic, std::int32_t m) {
    const std::int32_t p = m;
    if (p <= 1) return;

    double s = CMNGLB.GLBSYSMS;
    if (FAC.FADETERM > 0.0 && FAC.FANCASES > 0.0) {
        const std::int32_t df = static_cast<std::int32_t>(static_cast<std::int64_t>(p) * (p - 1) / 2);
        // With too few cases for the number of variables the multiplier is
        // not positive: the test has no meaning and both show as missing.
        const double multiplier = (FAC.FANCASES - 1.0) - (2.0 * p + 5.0) / 6.0;
        if (!FAC.FACORSIG && (multiplier <= 0.0 || df <= 0)) {
            FAC.FABARTLT = CMNGLB.GLBSYSMS;
        } else if (!FAC.FACORSIG) {
            FAC.FABARTLT = -multiplier * std::log(FAC.FADETERM);
            s = std::isfinite(FAC.FABARTLT) ? static_cast<double>(SIGCHI(FAC.FABARTLT, df)) : CMNGLB.GLBSYSMS;
            if (!std::isfinite(FAC.FABARTLT)) FAC.FABARTLT = CMNGLB.GLBSYSMS;
        }
    } else {
        // Not computable: the statistic shows as missing, like its significance.
        FAC.FABARTLT = CMNGLB.GLBSYSMS;
    }

    for (std::int32_t k = 1; k <= p; ++k) {
        const double d = inverse[packed_at(k, k)];
        resid[k - 1] = d == 0.0 ? 0.0 : 1.0 / d;
    }
    double corr_sum = 0.0;
    double partial_sum = 0.0;
    for (std::int32_t i = 1; i <= p; ++i) {
        for (std::int32_t j = 1; j <= p; ++j) {
            const std::ptrdiff_t at = packed_at(i, j);
            const double a = inverse[at] * resid[i - 1] * resid[j - 1];
            aic[at] = a;
            if (i != j) {
                corr_sum += r[at] * r[at];
                partial_sum += inverse[at] * a;
            }
        }
    }
    // With every correlation 0 (and so every partial correlation 0) the
    // measure is 0/0: it is then shown as missing.
    const double total = corr_sum + partial_sum;
    FAC.FAKMO = total > 0.0 ? corr_sum / total : CMNGLB.GLBSYSMS;

    if (!FAC.FAPRINT[FAPR_KMO - 1]) return;
    constexpr std::int32_t L = 131;
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Kaiser-Meyer-Olkin Measure of Sampling Adequacy = ");
    LNREAL(line, L, FAC.FAKMO, 7, 5, 0.0);
    LNSHOW(1, 2, line, L);
    reserve(2);
    if (FAC.FACORSIG) {
        ERROR(11372, 1, 1);
        return;
    }
    LNBEGIN(line, L);
    LNTEXT(line, L, "Bartlett Test of Sphericity = ");
    LNREAL(line, L, FAC.FABARTLT, 9, 5, 0.0);
    LNTEXT(line, L, ", Significance = ");
    LNREAL(line, L, s, 10, 5, 0.0);
    LNSHOW(1, 2, line, L);
    reserve(2);
}
