// Principal-components loadings from an eigen decomposition.
#include <cmath>
#include <cstdint>

#include "factor/numerics.h"

void FACLOAD(double* V, const double* EV, double* H, std::int32_t N, std::int32_t F) {
    for (std::int32_t j = 0; j < F; ++j) H[j] = std::sqrt(std::fabs(EV[j]));
    for (std::int32_t j = 0; j < F; ++j) {
        double* col = V + static_cast<std::int64_t>(j) * N;
        for (std::int32_t i = 0; i < N; ++i) col[i] *= H[j];
    }
    for (std::int32_t i = 0; i < N; ++i) {
        double h = 0.0;
        for (std::int32_t j = 0; j < F; ++j) {
            const double v = V[static_cast<std::int64_t>(j) * N + i];
            h += v * v;
        }
        H[i] = h;
    }
}
