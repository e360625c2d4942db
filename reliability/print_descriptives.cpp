// RELDESC: the first block of a scale under method 2.  Items of zero
// variance are moved behind the others (the split count of SPLIT and GUTTMAN
// scales follows), the scale's covariance matrix and item standard
// deviations are taken from the list's triangle, and the title, the item
// list, the item descriptives and the zero-variance warnings are printed.
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/data.h"

void RELITMOV(std::int32_t* items, std::int32_t n, std::int32_t i, std::int32_t& p, bool whole) {
    if (i < n) {
        const std::int32_t moved = items[i - 1];
        for (std::int32_t j = i; j < n; ++j) items[j - 1] = items[j];
        items[n - 1] = moved;
    }
    if (!whole && i <= p) --p;
}

namespace {

// The largest item mean or variance worked with (its square must not overflow).
constexpr double kHuge = 1.34e+154;

inline std::int64_t tri_pos(std::int32_t a, std::int32_t b) {
    if (a < b) std::swap(a, b);
    return static_cast<std::int64_t>(a) * (a - 1) / 2 + b;
}

void descriptives_heading() {
    quav::PrintLine b;
    b.put(30, "Mean");
    b.put(42, "Std Dev");
    b.put(56, "Cases");
    PUTSTR(b.text, 61);
    PUTSKP(1);
}

}  // namespace

void RELDESC(Workspace& ws, const double* meansv, double* tri, double* cov, double* w1, std::int32_t m, std::int32_t k,
             std::int32_t f, std::int32_t s, std::int32_t i0, bool share, bool& skip) {
    auto T = [&](std::int64_t pos) -> double& { return tri[pos - 1]; };
    auto C = [&](std::int32_t i, std::int32_t j) -> double& { return cov[static_cast<std::int64_t>(j - 1) * m + (i - 1)]; };
    std::int32_t* items = REL.RELITMLS + i0;  // items[0 .. m-1]

    REL.RELNZERO = 0;
    // Sums that overflowed (a weight or value near the range of the reals)
    // leave no statistic to print: the scale stops with 11991 before its
    // first line, as under the space saver.  (A variance that matrix input
    // leaves missing is a zero-variance item, screened below.)
    {
        auto too_large = [](double x) { return x != CMNGLB.GLBSYSMS && !(std::fabs(x) <= kHuge); };
        bool over = !std::isfinite(REL.RELNCASE[k]);
        for (std::int32_t i = 0; i < m && !over; ++i) {
            const std::int32_t q = items[i];
            over = too_large(meansv[f + q - 2]) || too_large(T(static_cast<std::int64_t>(q) * (q + 1) / 2));
        }
        if (over) {
            ERROR(11991, 1, 2);
            skip = true;
            return;
        }
    }
    std::int32_t p = m - REL.RELSCSPL[s];
    const bool whole = rel::model(s) != rel::kSplit && rel::model(s) != rel::kGuttman;

    // Screening: zero-variance items to the end, in the order found.
    std::int32_t mp = m, i = 0;
    for (std::int32_t turn = 0; turn < m; ++turn) {
        ++i;
        const std::int32_t q = items[i - 1];
        if (T(static_cast<std::int64_t>(q) * (q + 1) / 2) <= 1e-20) {
            RELITMOV(items, m, i, p, whole);
            --mp;
            --i;
        }
    }
    if (!whole) REL.RELSCSPL[s] = mp - p;

    const double N = REL.RELNCASE[k];
    std::int64_t t = 0;
    if (share) {
        const std::int64_t L = REL.RELLSEND[1];
        t = L * (L + 1) / 2;
    }
    RELTITLE(s);
    PUTSKP(1);
    std::vector<std::int32_t> zero_list;
    for (i = 1; i <= m; ++i) {
        const std::int32_t qi = items[i - 1];
        const std::int32_t x = REL.RELVARLS[f + qi - 1];
        if (!rel::opt(rel::kNoLabels)) {
            if (CMNGLB.GLBLNLFT <= 0) {
                RELTITLE(s);
                PUTSKP(1);
            }
            DICGET(x, ws);
            char label[40];
            VARLAB(40, label);
            quav::PrintLine b;
            if (!b.integer(1, i, 3)) ERROR(11933, 1, 1);
            b.put(4, ".");
            b.put(10, {CMADIC.ADICNAME, 8});
            b.put(23, std::string_view(label, 40));
            PUTSTR(b.text, 62);
        }
        // The same test as the screening's, so that a variance that is not a
        // number (an overflow) is not taken for zero: the statistics report
        // the overflow.
        const double v = T(static_cast<std::int64_t>(qi) * (qi + 1) / 2);
        if (v <= 1e-20) {
            ++REL.RELNZERO;
            zero_list.push_back(i);
            w1[i - 1] = v;
        } else {
            w1[i - 1] = std::sqrt(v);
        }
        for (std::int32_t j = 1; j <= i; ++j) {
            const double e = T(tri_pos(qi, items[j - 1]));
            if (!share) {
                C(i, j) = e;
                C(j, i) = e;
            } else {
                T(++t) = e;
            }
        }
    }
    if (share) {
        const std::int64_t L = REL.RELLSEND[1];
        std::int64_t g = L * (L + 1) / 2;
        for (i = 1; i <= m; ++i)
            for (std::int32_t j = 1; j <= i; ++j) C(i, j) = T(++g);
        for (i = 1; i <= m; ++i)
            for (std::int32_t j = 1; j <= i; ++j) C(j, i) = C(i, j);
    }

    if (rel::stat(rel::kDescriptives)) {
        if (m + 3 > CMNGLB.GLBLNLFT) RELTITLE(s);
        PUTSKP(1);
        descriptives_heading();
        for (i = 1; i <= m; ++i) {
            if (CMNGLB.GLBLNLFT <= 0) {
                RELTITLE(s);
                PUTSKP(1);
                descriptives_heading();
            }
            const std::int32_t qi = items[i - 1];
            DICGET(REL.RELVARLS[f + qi - 1], ws);
            quav::PrintLine b;
            if (!b.integer(1, i, 3)) ERROR(11933, 1, 1);
            b.put(4, ".");
            b.put(10, {CMADIC.ADICNAME, 8});
            b.real(22, meansv[f + qi - 2], 12, 4);
            // A variance that overflowed the sums has no deviation to
            // show (the scale then stops with 11991).
            if (std::isfinite(w1[i - 1]))
                b.real(37, w1[i - 1], 12, 4);
            else
                b.put(37, "       .    ");
            b.real(51, N, 10, 1);
            PUTSTR(b.text, 60);
        }
    }

    skip = false;
    if (REL.RELNZERO == 0) return;
    for (std::int32_t z : zero_list) {
        DICGET(REL.RELVARLS[f + items[z - 1] - 1], ws);
        quav::PrintLine b;
        b.put(1, " * * * ");
        b.put(8, {CMADIC.ADICNAME, 8});
        b.put(21, "has zero variance * * * ");
        PUTSKP(1);
        PUTSTR(b.text, 44);
        if (CMNGLB.GLBLNLFT < 2) RELTITLE(s);
    }
    skip = m - REL.RELNZERO < 2 || (!whole && (p < 1 || REL.RELSCSPL[s] <= 1));
    if (skip) {
        quav::PrintLine b;
        b.put(1, "* * * Too many items deleted ");
        b.put(30, "* * * scale ");
        b.put(43, {REL.RELSCNAM[s], 8});
        b.put(51, " bypassed * * * ");
        PUTSKP(1);
        PUTSTR(b.text, 66);
    }
}
