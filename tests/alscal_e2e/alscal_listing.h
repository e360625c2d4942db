// Readers of the ALSCAL listing and the numerical checks the end-to-end
// tests share: the coordinates table, stress and RSQ, the orthogonal
// Procrustes fit and the correlation of inter-point distances.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace alstest {

using quavtest::Result;

// The path starts from the source folder, so the result does not depend on the directory the tests
// are started in.
inline std::string data_file(const std::string& name) {
    return quavtest::read_text(std::string(QUAV_SOURCE_DIR) + "/tests/alscal_e2e/data/" + name);
}

// A configuration by stimulus: x[i][d].
using Config = std::vector<std::vector<double>>;

// The k-th (from 0) "Stimulus Coordinates" table of the listing.
inline Config coordinates(const Result& r, int k = 0) {
    int at = -1;
    // Each pass resumes one line below the previous hit. A listing with fewer than k + 1 tables
    // gives an empty configuration, which callers notice by its size.
    for (int c = 0; c <= k; ++c) {
        at = quavtest::find_line(r, "Stimulus Coordinates", at + 1);
        if (at < 0) return {};
    }
    int derived = -1;
    // The last such line above the table wins, because a run over several dimensionalities prints
    // one for each solution and p must belong to this table.
    for (int i = 0; i < at; ++i)
        if (r.lines[static_cast<std::size_t>(i)].find("Configuration derived in") != std::string::npos) derived = i;
    if (derived < 0) return {};
    const int p = static_cast<int>(quavtest::number_after(r, "Configuration derived in", derived));
    const int head = quavtest::find_line(r, " Number ", at);
    Config x;
    for (int i = head + 1; i < static_cast<int>(r.lines.size()); ++i) {
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        // Blank lines before the first row are skipped; the first one after a row ends the table.
        if (w.empty()) {
            if (x.empty()) continue;
            break;
        }
        if (w.size() == 1 && (w[0] == "Column" || w[0] == "Row")) continue;
        if (static_cast<int>(w.size()) < p + 1) break;
        std::vector<double> row;
        bool ok = true;
        // The coordinates are the last p words, so whatever stands between the stimulus number and
        // them does not matter. With p = 2, a row of five words gives words 3 and 4, counted from
        // 0.
        for (std::size_t c = w.size() - static_cast<std::size_t>(p); c < w.size(); ++c) {
            double v = 0;
            ok = ok && quavtest::is_number(w[c], v);
            row.push_back(v);
        }
        double first = 0;
        if (!ok || !quavtest::is_number(w[0], first)) break;
        x.push_back(row);
    }
    return x;
}

// Stress and RSQ of the k-th summary line ("Stress  =  ... RSQ = ...").
inline void stress_rsq(const Result& r, double& stress, double& rsq, int k = 0) {
    int at = -1;
    for (int c = 0; c <= k; ++c) at = quavtest::find_line(r, "Stress  =", at + 1);
    // Both results are NaN before the search result is looked at, so asking for the summary line
    // just after the last one returns NaN; loops over k use that as their end.
    stress = rsq = NAN;
    if (at < 0) return;
    stress = quavtest::number_after(r, "Stress  =", at);
    rsq = quavtest::number_after(r, "RSQ =", at);
}

// The last S-stress of the k-th iteration history.
inline double last_sstress(const Result& r, int k = 0) {
    int at = -1;
    for (int c = 0; c <= k; ++c) at = quavtest::find_line(r, "Iteration     S-stress", at + 1);
    if (at < 0) return NAN;
    double last = NAN;
    // Rows that begin with two numbers overwrite last until a line starting with "Iterations"
    // closes the history, so the final iteration remains. A history without such rows gives NaN.
    for (int i = at + 1; i < static_cast<int>(r.lines.size()); ++i) {
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        if (!w.empty() && w[0] == "Iterations") break;
        double it = 0, s = 0;
        if (w.size() >= 2 && quavtest::is_number(w[0], it) && quavtest::is_number(w[1], s)) last = s;
    }
    return last;
}

// Configuration from values stored by columns (n rows, p columns).
inline Config by_columns(const double* v, int n, int p) {
    Config x(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(p)));
    for (int d = 0; d < p; ++d)
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)] = v[i + n * d];
    return x;
}

// Moves the column means to zero in place. The rows must all be as long as the first.
inline void centre(Config& x) {
    if (x.empty()) return;
    for (std::size_t d = 0; d < x[0].size(); ++d) {
        double m = 0;
        for (const auto& r : x) m += r[d];
        m /= static_cast<double>(x.size());
        for (auto& r : x) r[d] -= m;
    }
}

// Residual of the best similarity fit (translation, rotation or
// reflection, one scale) of a onto b, relative to b's spread:
// ||s a R + t - b|| / ||b - mean b||.  Two dimensions.
inline double procrustes(Config a, Config b) {
    // The arguments are copies, since both are centred here. Mismatched sizes give infinity, which
    // fails any upper bound a test sets.
    if (a.size() != b.size() || a.empty() || a[0].size() != 2 || b[0].size() != 2) return INFINITY;
    centre(a);
    centre(b);
    double best = INFINITY, nb = 0;
    for (const auto& r : b) nb += r[0] * r[0] + r[1] * r[1];
    // A rotation cannot produce a mirror image, so the fit is done twice, the second time with the
    // second axis negated, and the smaller residual is kept.
    for (int reflect = 0; reflect < 2; ++reflect) {
        Config c = a;
        if (reflect)
            for (auto& r : c) r[1] = -r[1];
        double m11 = 0, m12 = 0, m21 = 0, m22 = 0, na = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            m11 += c[i][0] * b[i][0];
            m12 += c[i][0] * b[i][1];
            m21 += c[i][1] * b[i][0];
            m22 += c[i][1] * b[i][1];
            na += c[i][0] * c[i][0] + c[i][1] * c[i][1];
        }
        // The angle maximises (m11 + m22) cos + (m12 - m21) sin, the inner product of the turned c
        // with b. For c = (1,0), (-1,0) and b = (0,1), (0,-1), m12 is 2 and the other sums are 0:
        // the angle is 90 degrees, the scale 2 / 2 = 1 and the residual 0.
        const double th = std::atan2(m12 - m21, m11 + m22);
        const double cs = std::cos(th), sn = std::sin(th);
        const double s = ((m11 + m22) * cs + (m12 - m21) * sn) / na;
        double res = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const double x = s * (c[i][0] * cs - c[i][1] * sn) - b[i][0];
            const double y = s * (c[i][0] * sn + c[i][1] * cs) - b[i][1];
            res += x * x + y * y;
        }
        best = std::min(best, std::sqrt(res / nb));
    }
    return best;
}

// Largest coordinate difference after flipping each column of a to b's sign.
inline double max_diff_up_to_sign(const Config& a, const Config& b) {
    // Only the row counts are compared; b needs at least as many columns as a.
    if (a.size() != b.size() || a.empty()) return INFINITY;
    double worst = 0;
    for (std::size_t d = 0; d < a[0].size(); ++d) {
        double dot = 0;
        for (std::size_t i = 0; i < a.size(); ++i) dot += a[i][d] * b[i][d];
        // A negative inner product means the column came out mirrored, which leaves all distances
        // unchanged, so it is turned back before comparing.
        const double s = dot < 0 ? -1 : 1;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(s * a[i][d] - b[i][d]));
    }
    return worst;
}

// Pairs come in the order (1,0), (2,0), (2,1), (3,0) and so on, n(n-1)/2 of them: 45 for ten
// points. Lists from two configurations of equal size can therefore be compared element by
// element.
inline std::vector<double> distances(const Config& x) {
    std::vector<double> d;
    for (std::size_t i = 1; i < x.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            double s = 0;
            for (std::size_t k = 0; k < x[i].size(); ++k) s += (x[i][k] - x[j][k]) * (x[i][k] - x[j][k]);
            d.push_back(std::sqrt(s));
        }
    return d;
}

// Pearson correlation from raw sums. b must be at least as long as a, and both need some spread,
// or the divisor is zero.
inline double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sa += a[i];
        sb += b[i];
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }
    return (sab - sa * sb / n) / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

// Message numbers in the listing (">Error 14652:", ">Warning 17226:" ...).
inline std::vector<int> messages(const Result& r) {
    std::vector<int> out;
    for (const auto& l : r.lines) {
        if (l.empty() || l[0] != '>') continue;
        const auto colon = l.find(':');
        if (colon == std::string::npos) continue;
        // The number is the word between the last blank before the first colon and that colon:
        // ">Error 14652:" gives 14652. Lines that do not fit this shape are passed over, and the
        // order of the listing is kept.
        const auto sp = l.rfind(' ', colon);
        if (sp == std::string::npos) continue;
        double v = 0;
        if (quavtest::is_number(l.substr(sp + 1, colon - sp - 1), v)) out.push_back(static_cast<int>(v));
    }
    return out;
}

}  // namespace alstest
