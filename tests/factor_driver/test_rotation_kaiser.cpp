// Kaiser normalization with a communality that is not positive: a
// least-squares extraction can leave a negative one (a uniqueness above 1).
// Such a row takes no part in the normalization, and the rotated loadings
// stay the unrotated ones times the transformation matrix, finite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "factor/numerics.h"
#include "host/diag.h"
#include "host/view.h"
#include "host/workspace.h"

namespace {

// Checked views of whole vectors: an element outside is a host diagnostic.
quav::View<double> view(std::vector<double>& v) {
    return quav::View<double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
quav::View<const double> view(const std::vector<double>& v) {
    return quav::View<const double>(v.data(), static_cast<std::int64_t>(v.size()), true);
}


TEST(KaiserNormalization, RowsWithoutPositiveCommunalityAreLeftUnscaled) {
    quav::set_diag_mode(quav::DiagMode::Throw);
    Workspace ws{1 << 20};
    const int p = 5, m = 2;
    // Column by column; row 4 has a negative communality, row 5 a zero one.
    const std::vector<double> L0 = {0.8, 0.7, 0.2, 0.1, 0.0, 0.3, 0.4, 0.8, 0.1, 0.0};
    std::vector<double> h(p);
    for (int i = 0; i < p; ++i) h[i] = L0[i] * L0[i] + L0[p + i] * L0[p + i];
    h[3] = -0.05;
    for (int code : {1, 2, 3}) {
        SCOPED_TRACE(code);
        std::vector<double> T(m * m), L(p * m), s2(m), s4(m), a(p);
        std::int32_t iter = 0, status = 0;
        double crit = 0.0;
        FACORTHO(ws, code, view(T), view(L), view(s2), view(s4), view(h), view(a), view(L0), p, m, 25,
                 iter, 0.0001, crit, 1, status);
        EXPECT_EQ(status, 0);
        for (double x : L) EXPECT_TRUE(std::isfinite(x));
        // L = L0 T (T row after row) for every row with a non-zero communality.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < m; ++j) {
                double want = 0.0;
                for (int k = 0; k < m; ++k) want += L0[k * p + i] * T[k * m + j];
                EXPECT_NEAR(L[j * p + i], want, 1e-12) << "row " << i + 1;
            }
        // T is orthogonal.
        EXPECT_NEAR(T[0] * T[0] + T[2] * T[2], 1.0, 1e-12);
        EXPECT_NEAR(T[0] * T[1] + T[2] * T[3], 0.0, 1e-12);
    }
}

}  // namespace
