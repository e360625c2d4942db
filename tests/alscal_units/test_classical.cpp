// ALSCAL's classical start against R's cmdscale (classical.R): the scalar
// products of one matrix of squared distances, normalised, and the leading
// eigenvalues and coordinates of the start taken from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "alscal/alscal.h"

namespace {

#include "classical.inc"

quav::View<float> view_of(std::vector<float>& v) {
    return quav::View<float>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

TEST(AlsClassicalStart, EigenvaluesAndCoordinatesOfCmdscale) {
    const int n = 7, r = 2, L = r + 1;
    std::vector<float> MF(n * n), P(n * n), X(n * L), Y(n * L), H(L * L), Z(n * L), E(n), W(L);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double dx = kClassicalPoints[2 * i] - kClassicalPoints[2 * j];
            const double dy = kClassicalPoints[2 * i + 1] - kClassicalPoints[2 * j + 1];
            MF[static_cast<std::size_t>(i + n * j)] = static_cast<float>(dx * dx + dy * dy);
        }
    for (int condtnl = 0; condtnl <= 1; ++condtnl) {
        std::vector<float> A = MF;
        AlsArrays arr;
        arr.r[A_MATFULL] = view_of(A);
        arr.r[A_WORKB] = view_of(P);
        arr.r[A_WORKD] = view_of(E);
        arr.r[A_STIMCRD] = view_of(X);
        arr.r[A_CONFWORK] = view_of(Y);
        arr.r[A_DIMSQ1] = view_of(H);
        arr.r[A_STIWGTS] = view_of(Z);
        arr.r[A_SUBWGTS] = view_of(W);
        ALS.NSTIM = n;
        ALS.NMAT = 1;
        ALS.NSTIMSQ = ALS.NSQTOT = n * n;
        ALS.CONDTNL = condtnl;
        ALS.NDIM = r;
        ALS.MAXDIMP1 = L;
        ASSERT_TRUE(als_scalar_products(arr));
        als_euclid_start(arr);
        for (int k = 0; k < r; ++k) {
            // WORKD holds the square roots of the values.
            EXPECT_NEAR(E[static_cast<std::size_t>(k)] * E[static_cast<std::size_t>(k)], kClassicalValues[k], 1e-4);
            const double sign = X[static_cast<std::size_t>(n * k)] * kClassicalX[n * k] < 0 ? -1.0 : 1.0;
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(sign * X[static_cast<std::size_t>(i + n * k)], kClassicalX[i + n * k], 1e-4)
                    << "condtnl " << condtnl << " dimension " << k + 1 << " stimulus " << i + 1;
            EXPECT_EQ(Z[static_cast<std::size_t>(n * k)], 1.0f);
            EXPECT_EQ(W[static_cast<std::size_t>(k)], 1.0f);
        }
    }
    // A matrix of zeros has no scalar products to normalise.
    std::vector<float> A(n * n, 0.0f);
    AlsArrays arr;
    arr.r[A_MATFULL] = view_of(A);
    arr.r[A_WORKB] = view_of(P);
    arr.r[A_WORKD] = view_of(E);
    ALS.CONDTNL = 1;
    EXPECT_FALSE(als_scalar_products(arr));
}

}  // namespace
