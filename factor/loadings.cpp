// Principal-components loadings from an eigen decomposition.
#include <cmath>
#include <cstdint>

#include "factor/numerics.h"
#include "host/view.h"

// Turns the eigenvectors in V into loadings in place, scaling each column by its eigenvalue's
// root, then leaves row sums of squares in H.
void FACLOAD(quav::View<double> V, quav::View<const double> EV, quav::View<double> H, std::int32_t N,
             std::int32_t F) {
    // H holds the F scale factors until the last loop overwrites it, so it needs max(N, F)
    // elements.
    for (std::int32_t j = 1; j <= F; ++j) H(j) = std::sqrt(std::fabs(EV(j)));
    for (std::int32_t j = 1; j <= F; ++j) {
        const quav::View<double> col = V.column(j, N);
        for (std::int32_t i = 1; i <= N; ++i) col(i) *= H(j);
    }
    for (std::int32_t i = 1; i <= N; ++i) {
        double h = 0.0;
        for (std::int32_t j = 1; j <= F; ++j) {
            const double v = V(i, j, N);
            h += v * v;
        }
        H(i) = h;
    }
}
