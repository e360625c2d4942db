// ALSCAL matrix prints in column blocks: full matrices (or the rows-by-
// columns block of rectangular data) and symmetric matrices as their lower
// triangle, through the shared column-block printer.
#include <algorithm>

#include "alscal/alscal.h"
#include "host/blocks.h"
#include "support/table.h"

namespace {

// Title callback that prints nothing; ALSRESLT shows its own heading before it calls the matrix
// printers.
void no_title() {}

// Reserves 15 positions for the row number and 11 for each column, with at most 10 columns. A page
// width of 132 gives 117 / 11 = 10, a width of 80 gives 65 / 11 = 5, and a very narrow page still
// gets 1.
std::int32_t columns_per_block() {
    const std::int32_t q = std::min<std::int32_t>(10, (CMNGLB.GLBPGWID - 15) / 11);
    return std::max<std::int32_t>(q, 1);
}

}  // namespace

// The size of K is the number of matrices (0 counts as one) and its sign picks the index order.
// For n = 4, row 3, column 2, K >= 0 reads offset 1 + 4 * 2 = 9 and K < 0 reads 2 + 4 * 1 = 6.
void ALSPRMAT(als::Real4In A, std::int32_t n, std::int32_t K) {
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    const std::int32_t r0 = rect ? ALS.NCOLS + 1 : 1;
    const std::int32_t L = rect ? ALS.NCOLS : ALS.NSTIM;
    const std::int32_t q = columns_per_block();
    const quav::Pager pager = quav::titled_pager(&no_title);
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    for (std::int32_t mtx = 1; mtx <= std::max(1, K < 0 ? -K : K); ++mtx) {
        const als::Real4In M = A.sub(nn * (mtx - 1) + 1, nn);
        quav::ColumnBlocks t;
        t.rows = ALS.NSTIM - r0 + 1;
        t.columns = L;
        t.per_block = q;
        t.width = 15 + 10 * q;
        t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
            for (std::int32_t j = first, c = 0; j <= last; ++j, ++c) h.integer(13 + 10 * c, j, 10);
        };
        t.row = [&](quav::PrintLine& line, std::int32_t i, std::int32_t first, std::int32_t last) {
            // Printed rows count from 1, stored rows from r0: with NCOLS = 3, rectangular row 1 is
            // stored row 4.
            const std::int32_t r = r0 + i - 1;
            line.integer(1, i, 15);
            for (std::int32_t j = first, c = 0; j <= last; ++j, ++c) {
                const float v = K >= 0 ? M[(j - 1) + static_cast<std::int64_t>(n) * (r - 1)]
                                       : M[(r - 1) + static_cast<std::int64_t>(n) * (j - 1)];
                line.real(17 + 10 * c, v, 9, 3);
            }
        };
        quav::print_column_blocks(t, pager);
    }
}

// W is an n by n work area that is overwritten: its diagonal is zeroed, and with F > 0 each packed
// triangle is spread over both halves. With F <= 0, V is not read and W is printed as it stands.
void ALSPRMA2(als::Real4In V, std::int32_t n, std::int32_t K, std::int32_t F, als::Real4 W) {
    auto w = [&](std::int32_t i, std::int32_t j) -> float& { return W[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
    for (std::int32_t i = 1; i <= n; ++i) w(i, i) = 0.0f;
    const std::int32_t q = columns_per_block();
    const quav::Pager pager = quav::titled_pager(&no_title);
    // Runs on across matrices, since each takes n(n-1)/2 values. For n = 3 they are (2,1), (3,1),
    // (3,2).
    std::int64_t p = 0;
    for (std::int32_t mtx = 1; mtx <= K; ++mtx) {
        if (F > 0)
            for (std::int32_t i = 2; i <= n; ++i)
                for (std::int32_t j = 1; j < i; ++j) w(i, j) = w(j, i) = V[p++];
        quav::ColumnBlocks t;
        t.rows = n;
        t.columns = n;
        t.per_block = q;
        t.width = 15 + 11 * q;
        t.lower_triangle = true;
        t.header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
            for (std::int32_t j = first, c = 0; j <= last; ++j, ++c) h.integer(13 + 11 * c, j, 11);
        };
        t.row = [&](quav::PrintLine& line, std::int32_t i, std::int32_t first, std::int32_t last) {
            line.integer(1, i, 15);
            for (std::int32_t j = first, c = 0; j <= std::min(i, last); ++j, ++c) line.real(17 + 11 * c, w(i, j), 10, 3);
        };
        quav::print_column_blocks(t, pager);
    }
}
