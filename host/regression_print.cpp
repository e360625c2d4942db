// Printers of a fitted regression equation: the summary, the analysis of
// variance, F, and the lower triangle of a matrix of the estimates.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/regression.h"
#include "host/stats.h"

namespace {

// A blank line buffer long enough for every layout below.
struct Line {
    char text[256];
    Line() { std::memset(text, ' ', sizeof text); }
    void put(std::int32_t col, std::string_view s) { std::memcpy(text + col - 1, s.data(), s.size()); }
    // Text ending in column col.
    void put_end(std::int32_t col, std::string_view s) { put(col - static_cast<std::int32_t>(s.size()) + 1, s); }
    void show(std::int32_t spacing, std::int32_t length) { PRTLCC(CMNGLB.GLBLSTUN, spacing, text, length); }
};

void dot_at(Line& l, std::int32_t col) { l.text[col - 1] = '.'; }

std::string_view name_at(const char* names, std::int32_t j) {
    std::string_view n(names + 8 * (j - 1), 8);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    return n;
}

}  // namespace

void PUTMLR(double R, double R2, double adjR2, double se) {
    const char* labels[4] = {"Multiple R", "R Square", "Adjusted R Square", "Standard Error"};
    const double values[4] = {R, R2, adjR2, se};
    for (int k = 0; k < 4; ++k) {
        Line l;
        l.put(1, labels[k]);
        ENCDCC(values[k], l.text, 21, 10, 5, 0.0);
        l.show(k == 0 ? 2 : 1, 30);
    }
}

void PUTSSQ(std::int32_t p, double df, double ssreg, double ssres) {
    Line t;
    t.put(1, "Analysis of Variance:");
    t.show(2, 21);
    Line h;
    h.put_end(28, "DF");
    h.put_end(48, "Sum of Squares");
    h.put_end(64, "Mean Square");
    h.show(1, 64);
    Line a;
    a.put(1, "Regression");
    ENCDCC(static_cast<double>(p), a.text, 23, 6, 0, 0.0);
    ENCDCC(ssreg, a.text, 33, 16, 5, 0.0);
    if (p > 0) ENCDCC(ssreg / p, a.text, 49, 16, 5, 0.0);
    else dot_at(a, 59);
    a.show(1, 64);
    Line b;
    b.put(1, "Residuals");
    ENCDCC(df, b.text, 23, 6, 0, 0.0);
    ENCDCC(ssres, b.text, 33, 16, 5, 0.0);
    if (df > 0) ENCDCC(ssres / df, b.text, 49, 16, 5, 0.0);
    else dot_at(b, 59);
    b.show(1, 64);
}

void PUTFTS(double ssreg, double ssres, std::int32_t p, double df, bool notest) {
    Line l;
    l.put(1, "F =");
    l.put(22, "Signif F =");
    if (notest || p <= 0 || df <= 0 || ssres <= 0.0) {
        dot_at(l, 10);
        dot_at(l, 34);
    } else {
        const double F = (ssreg / p) / (ssres / df);
        ENCDCC(F, l.text, 4, 12, 5, 0.0);
        ENCDCC(static_cast<double>(SIGF(F, p, df)), l.text, 32, 7, 4, 0.0);
    }
    l.show(2, 38);
}

void PUTTAB(const char* title, std::int32_t length, const double* A, std::int32_t ld, std::int32_t p,
            const char* names) {
    Line t;
    t.put(1, std::string_view(title, static_cast<std::size_t>(std::clamp(length, 0, 200))));
    t.show(2, length);
    const std::int32_t per = std::max<std::int32_t>(1, (CMNGLB.GLBPGWID - 10) / 12);
    for (std::int32_t c0 = 1; c0 <= p; c0 += per) {
        const std::int32_t c1 = std::min(p, c0 + per - 1);
        Line h;
        for (std::int32_t j = c0; j <= c1; ++j) h.put_end(10 + 12 * (j - c0 + 1), name_at(names, j));
        const std::int32_t width = 10 + 12 * (c1 - c0 + 1);
        h.show(2, width);
        for (std::int32_t i = c0; i <= p; ++i) {
            Line r;
            r.put(1, name_at(names, i));
            const std::int32_t last = std::min(i, c1);
            for (std::int32_t j = c0; j <= last; ++j)
                ENCDCC(A[static_cast<std::int64_t>(j - 1) * ld + (i - 1)], r.text, 11 + 12 * (j - c0), 12, 4, 0.0);
            r.show(i == c0 ? 2 : 1, 10 + 12 * (last - c0 + 1));
        }
    }
}
