// A harness that owns every array an iterative or image extraction works
// on, sized as the analysis driver sizes them, and runs the extraction.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "factor/iterative.h"
#include "host/diag.h"
#include "host/view.h"
#include "host/workspace.h"

namespace fiter {

using Vec = std::vector<double>;

// A checked view of a whole vector: an element outside it is a host
// diagnostic, which the harness turns into a thrown error.
template <class T>
quav::View<T> view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

inline Workspace& workspace() {
    static Workspace ws(1 << 16);
    return ws;
}

struct Extraction {
    int m, F, nv;
    Vec R, EV, V, H, WORK, HPREV, RV1, RV2, RV3, RV4, RV6, D, E, E2, Q, G;
    std::vector<std::int32_t> IND;
    double conv = -99.0;
    std::int32_t iter = -99, status = 0;

    Extraction(const Vec& r, const Vec& h0, int f)
        : m(int(h0.size())), F(f), nv(m * (m + 1) / 2), R(r), EV(m, 0.0), V(std::size_t(m) * m, 0.0),
          H(h0), WORK(nv, 0.0), HPREV(m, 0.0), RV1(m), RV2(m), RV3(m), RV4(m), RV6(m), D(m), E(m),
          E2(m), Q(nv, 0.0), G(nv, 0.0), IND(m) {
        quav::set_diag_mode(quav::DiagMode::Throw);
    }
    double v(int i, int j) const { return V[std::size_t(j - 1) * m + i - 1]; }

    void paf(double econv, int iterate) {
        FACPAF(workspace(), m, F, nv, view(R), view(EV), view(V), view(H), view(WORK), view(HPREV), view(RV1),
               view(RV2), view(RV3), view(RV4), view(RV6), view(D), view(E), view(E2), view(IND), econv, conv,
               iterate, iter, status);
    }
    void alpha(double econv, int iterate) {
        FACALPHA(workspace(), m, F, nv, view(R), view(EV), view(V), view(H), view(WORK), view(HPREV), view(RV1),
                 view(RV2), view(RV3), view(RV4), view(RV6), view(D), view(E), view(E2), view(IND), econv, conv,
                 iterate, iter, status);
    }
    void image(Vec rinv) {
        FACIMAGE(m, F, nv, view(R), view(EV), view(V), view(H), view(WORK), view(Q), view(G), view(RV1), view(RV2),
                 view(RV3), view(RV4), view(RV6), view(D), view(E), view(E2), view(IND), view(rinv), 1.0, status);
    }

    // The first F columns with each column's sign chosen so that it sums to
    // a non-negative number (the independent references use the same rule).
    Vec loadings() const {
        Vec L(V.begin(), V.begin() + std::size_t(m) * F);
        for (int j = 0; j < F; ++j) {
            double s = 0.0;
            for (int i = 0; i < m; ++i) s += L[std::size_t(j) * m + i];
            if (s < 0.0)
                for (int i = 0; i < m; ++i) L[std::size_t(j) * m + i] = -L[std::size_t(j) * m + i];
        }
        return L;
    }
};

inline bool all_finite(const Vec& x) {
    for (double d : x)
        if (!std::isfinite(d)) return false;
    return true;
}

inline double max_abs_diff(const Vec& a, const double* b, std::size_t n) {
    double d = 0.0;
    for (std::size_t k = 0; k < n; ++k) d = std::fmax(d, std::fabs(a[k] - b[k]));
    return d;
}

}  // namespace fiter
