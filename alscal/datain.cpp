// ALSCAL data input: the matrices of one split group from cases or matrix
// materials, missing cells, similarities, normalisation, the packed data
// values and the initialization matrices, saved in the work file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "alscal/alscal.h"
#include "host/cases.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/workfile.h"

// Root mean square of the stored cells: the strictly lower triangle when shape <= 1, otherwise
// whole rows from s0 on. The divisor is the caller's ncells, not a count made here. Symmetric
// values 1, 2, 2 with ncells = 3 give sqrt(9 / 3) = 1.732. Bad arguments or a matrix of zeros give
// 0, which scale() turns into a failure, so no division by 0 follows.
double ALSNORM(std::int32_t n, als::Real4In M, std::int32_t s0, std::int32_t shape, std::int32_t ncells) {
    if (n <= 0 || s0 <= 0 || s0 > n || ncells <= 0) return 0.0;
    auto at = [&](std::int32_t i, std::int32_t j) { return M[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
    float A = 0.0f;
    for (std::int32_t i = s0; i <= n; ++i) {
        const std::int32_t last = shape <= 1 ? i - 1 : n;
        for (std::int32_t j = 1; j <= last; ++j) A = std::max(A, std::fabs(at(i, j)));
    }
    if (A == 0.0f) return 0.0;
    // Large values are divided by the largest one before squaring and the result is multiplied
    // back, which gives the same root mean square with smaller sums. The limit falls as the cell
    // count grows: for 100 cells it is 1.304e18.
    const bool scaled = A >= 1.304e19f / std::sqrt(static_cast<float>(ncells));
    double s = 0.0;
    for (std::int32_t i = s0; i <= n; ++i) {
        const std::int32_t last = shape <= 1 ? i - 1 : n;
        for (std::int32_t j = 1; j <= last; ++j) {
            const double v = scaled ? at(i, j) / static_cast<double>(A) : at(i, j);
            s += v * v;
        }
    }
    return scaled ? A * std::sqrt(s / ncells) : std::sqrt(s / ncells);
}

namespace {

// The group ended while a matrix row was due.
void early_end(Workspace& ws) {
    // Cases already counted mean that the group stopped inside its matrices, which is error 14664.
    // With none counted, the end of all cases is no error; otherwise one more case is tried, and
    // only if the input goes on is 14652 reported.
    if (ALS.NCASERD > 0) {
        ERROR(14664, 1, 3);
        return;
    }
    if (ALS.MATRIXIN) return;
    if (!CMNGLB.GLBEOCAS) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS) return;
        ERROR(14652, 1, 3);
    }
}

}  // namespace

namespace {

// One split group's data input: the shape, the arrays, and the counts of the
// matrix in hand.  The steps read and compute and print nothing; ALSRDDAT
// shows what they found and reports the messages.
struct GroupInput {
    // Members are initialised in the order of their declaration: n comes before nn, sym before s0
    // and cut before mark. The shape flags are fixed here, so ALS.SHAPECD must be right before the
    // object is built. The mark for a missing cell lies 1 below the cutoff (-1 for cutoff 0), so
    // the one test "below cut" finds it. highest bounds the view of a case so that it reaches each
    // listed variable.
    GroupInput(Workspace& workspace, const AlsArrays& a, std::int32_t g)
        : ws(workspace), group(g), n(ALS.NSTIM), m(ALS.NMAT), nc(ALS.NCOLS), nn(static_cast<std::int64_t>(n) * n),
          sym(ALS.SHAPECD <= als::kSymmetricSimilarity), rect(ALS.SHAPECD >= als::kRectangular), s0(sym ? 2 : 1),
          cut(ALS.OPTCUTOF), mark(cut - 1.0f), W(a.view(A_WORKB)), SQ(a.view(A_SQUARE)), DV(a.view(A_DATAVAL)),
          MF(a.view(A_MATFULL)), DO(a.int_view(A_DATAORD)), PX(a.int_view(A_PARTIX)), miss(static_cast<std::size_t>(nn)) {
        for (std::int32_t j = 1; j <= ALS.NVARS; ++j) highest = std::max(highest, ALS.VARLIST[j]);
    }

    Workspace& ws;
    const std::int32_t group, n, m, nc;
    const std::int64_t nn;
    const bool sym, rect;
    const std::int32_t s0;
    const float cut, mark;
    const quav::View<float> W, SQ, DV, MF;
    const quav::View<std::int32_t> DO, PX;
    std::int32_t highest = 1;
    std::vector<char> miss;

    // The matrix in hand: its number, the data values before it, its present
    // (P), constrained (C) and missing (u) cells, the sum of its values, and
    // its mean.
    std::int32_t k = 0;
    // b is the offset of the matrix in the data values and their flags. begin_matrix leaves it
    // alone; ALSRDDAT moves it on by NVALMAT after each matrix, including those that are skipped.
    std::int64_t b = 0, P = 0, C = 0, u = 0;
    double S = 0.0;
    bool empty_row = false;
    std::vector<std::int32_t> constrained_in_row;
    float mean = 0.0f;

    float& w(std::int32_t i, std::int32_t j) const { return W[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; }
    std::int32_t stored_last(std::int32_t i) const { return sym ? i - 1 : n; }

    void begin_matrix(std::int32_t matrix) {
        k = matrix;
        P = C = u = 0;
        S = 0.0;
        empty_row = false;
    }

    // kEarlyEnd comes only from case input that ran out, and early_end chooses its message;
    // kFailed means that the matrix reader has already raised the error flag.
    enum class Read { kDone, kEarlyEnd, kFailed };
    // Reads the matrix: WORKB(j, i) is the value of row i in column j, then
    // W(i, j) that of row i in column j.
    Read read_matrix() {
        // Each row is first held as a column of W, because columns are contiguous: one FVLODN call
        // can then write the stored part of a row. WKFILPOS is 0 at the start of the group and
        // keeps the position of the first row written.
        if (ALS.MATRIXIN) {
            std::int32_t count = 0;
            ALSRDMTX(ws, W.sub(1, nn), count, n, group);
            if (CMNGLB.GLBERRFL) return Read::kFailed;
            ALS.NCASERD += count;
            for (std::int32_t i = s0; i <= n; ++i) {
                std::int32_t pos = 0;
                FVLODN(CMNGLB.GLBWKFIL, W.column(i, n).sub(1, stored_last(i)).data(), stored_last(i), 4, pos);
                if (ALS.WKFILPOS == 0) ALS.WKFILPOS = pos;
            }
        } else {
            // Row 1 of a symmetric matrix has no stored cell, yet its case is there: it is read
            // and counted here, and its values are not used.
            if (sym) {
                OBSERV(ws);
                if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) {
                    return Read::kEarlyEnd;
                }
                ++ALS.NCASERD;
            }
            for (std::int32_t i = s0; i <= n; ++i) {
                // Rectangular data fill only the lower left block of an n x n matrix over columns
                // and rows together. With nc = 3 and 4 data rows, n is 7: rows 1 to 3 read no case
                // and are marked throughout, rows 4 to 7 hold values in columns 1 to 3 and marks
                // in the rest.
                if (rect && i <= nc) {
                    for (std::int32_t j = 1; j <= n; ++j) w(j, i) = mark;
                } else {
                    OBSERV(ws);
                    if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) {
                        return Read::kEarlyEnd;
                    }
                    ++ALS.NCASERD;
                    const std::int32_t J = sym ? i - 1 : rect ? nc : n;
                    const quav::View<const double> cv = ws.view_r8(CMNGLB.GLBCASIX, highest);
                    for (std::int32_t j = 1; j <= J; ++j) {
                        const std::int32_t var = ALS.VARLIST[j];
                        const double x = cv[var - 1];
                        w(j, i) = (QAMISS(x, var, ALS.MISSINCL != 0, ws) || !als_storable(x)) ? mark
                                                                                               : static_cast<float>(x);
                    }
                    if (rect)
                        for (std::int32_t j = nc + 1; j <= n; ++j) w(j, i) = mark;
                }
                std::int32_t pos = 0;
                FVLODN(CMNGLB.GLBWKFIL, W.column(i, n).sub(1, stored_last(i)).data(), stored_last(i), 4, pos);
                if (ALS.WKFILPOS == 0) ALS.WKFILPOS = pos;
                if (sym)
                    for (std::int32_t j = 1; j < i; ++j) w(i, j) = w(j, i);
            }
        }
        // Turns the columns back into rows, so that w(i, j) is row i, column j from here on.
        // Symmetric matrices need no turning.
        if (!sym)
            for (std::int32_t i = 2; i <= n; ++i)
                for (std::int32_t j = 1; j < i; ++j) std::swap(w(i, j), w(j, i));
        return Read::kDone;
    }

    // PRINT DATA: the matrix as read.
    void print_raw() const {
        // Must run before presence(), which clears the diagonal and may put row means into missing
        // cells. For symmetric data W is printed as it stands; the argument -1 means that nothing
        // is unpacked from DV.
        if (k > 1) ALSPGHDR(24, ALS.LINESLFT);
        LINECK(3);
        als::Line().blanks(CMNGLB.GLBPGWID >= 132 ? 48 : 18).text("Raw (unscaled) Data for Subject ").integer(k, 0).show(2);
        if (sym)
            ALSPRMA2(DV, n, 1, -1, W.sub(1, nn));
        else
            ALSPRMAT(W.sub(1, nn), n, -1);
    }

    // The diagonal, the present cells, the row means of row-conditional data.
    void presence() {
        if (sym) w(1, 1) = 0.0f;
        for (std::int32_t i = 1; i <= n; ++i) w(i, i) = 0.0f;
        // Constrained cells (CONSTRAIN, outside the data block of rectangular
        // data) are scaled as present values: they are left out of the counts
        // and means of the data but added to the present counts afterwards,
        // so that the optimal scaling does not take data values for missing.
        constrained_in_row.assign(static_cast<std::size_t>(n) + 1, 0);
        // e runs through the stored cells in the order of the data values, and DO holds 1 for a
        // missing cell and 0 for a present one at the same index. The later steps walk the cells
        // in this same order to find the flags again.
        std::int64_t e = b;
        for (std::int32_t i = s0; i <= n; ++i) {
            std::int64_t p_i = 0;
            double s_i = 0.0;
            const std::int64_t row_start = e;
            for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                ++e;
                if (i == j) {
                    // The diagonal counts as present with value 0. This is why the means of data
                    // that are not symmetric divide by the count less its diagonal cells.
                    ++p_i;
                    DO[e - 1] = 0;
                    continue;
                }
                const float y = w(i, j);
                // A data value below the cutoff is treated just like a missing one, not only the
                // mark.
                if (y < cut) {
                    DO[e - 1] = 1;
                    if (ALS.OPTCONST == 1 && rect && (i <= nc || j > nc)) {
                        DO[e - 1] = 0;
                        ++constrained_in_row[static_cast<std::size_t>(i)];
                        ++C;
                    }
                } else {
                    ++p_i;
                    s_i += y;
                    DO[e - 1] = 0;
                }
            }
            if (ALS.CONDCD == als::kRowConditional) {
                // The count per matrix and row is kept for the optimal scaling. A count of 1 is
                // the diagonal alone: such a row has no mean of its own and waits for the matrix
                // mean in scale(). A row with values 2 and 4, one missing cell and its diagonal
                // has count 3 and mean 6 / 2 = 3. The flags are read as a full row of n, so this
                // branch needs data that are not symmetric.
                PX[(k - 1) + static_cast<std::int64_t>(m) * (i - 1)] = static_cast<std::int32_t>(p_i);
                if (p_i <= 1) {
                    empty_row = true;
                } else {
                    const float mean = static_cast<float>(s_i / static_cast<double>(p_i - 1));
                    for (std::int32_t j = 1; j <= n; ++j)
                        if (DO[row_start + j - 1] == 1) w(i, j) = mean;
                }
            }
            P += p_i;
            S += s_i;
        }
    }

    // The missing cells of the matrix.
    void count_missing() {
        u = ALS.NVALMAT - P;
        // Takes out the cells that rectangular data never fill: the block among the rows and the
        // first nc rows. These include the n diagonal cells, already counted as present, so n is
        // added back. With n = 5, nc = 2 and 25 stored cells, one missing value leaves P = 10, and
        // 15 - 9 - 10 + 5 = 1.
        if (rect) u = u - static_cast<std::int64_t>(n - nc) * (n - nc) - static_cast<std::int64_t>(nc) * n + n;
    }

    // The present count, the mean and the estimates of the missing cells,
    // similarities made dissimilarities, conditional data normalised, and
    // the data values stored.  False when the normalising factor is 0.
    bool scale() {
        // Present count, matrix mean, estimates of missing cells.
        ALS.NPRESENT += static_cast<std::int32_t>(P + C);
        // P includes the n diagonal cells unless the data are symmetric. The divisor is not 0,
        // because the caller skips a matrix without data values.
        mean = static_cast<float>(sym ? S / static_cast<double>(P) : S / static_cast<double>(P - n));
        if (ALS.CONDCD == als::kRowConditional) {
            // The test for a count of at most 1 needs the counts without constrained cells, so
            // those are added to PX only after this filling.
            if (empty_row) {
                std::int64_t ee = b;
                for (std::int32_t i = 1; i <= n; ++i)
                    for (std::int32_t j = 1; j <= n; ++j) {
                        ++ee;
                        if (DO[ee - 1] == 1 && PX[(k - 1) + static_cast<std::int64_t>(m) * (i - 1)] <= 1) w(i, j) = mean;
                    }
            }
        } else {
            if (ALS.CONDCD == als::kMatrixConditional) PX[k - 1] = static_cast<std::int32_t>(P + C);
            // Rectangular data go through this even with no missing observation, because their
            // empty blocks are flagged as well unless CONSTRAIN is on.
            if (u > 0 || rect) {
                std::int64_t ee = b;
                for (std::int32_t i = s0; i <= n; ++i)
                    for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                        ++ee;
                        if (DO[ee - 1] == 1) {
                            w(i, j) = mean;
                            if (sym) w(j, i) = mean;
                        }
                    }
            }
        }

        if (ALS.CONDCD == als::kRowConditional)
            for (std::int32_t i = 1; i <= n; ++i)
                PX[(k - 1) + static_cast<std::int64_t>(m) * (i - 1)] += constrained_in_row[static_cast<std::size_t>(i)];

        // Similarities become dissimilarities.
        if (ALS.SHAPECD % 2 == 1) {
            // Each row is turned round on its own largest value, as rows are not comparable with
            // each other: 5, 2, 4 become 0, 3, 1. The estimates are already in place and are
            // turned with the data. The subtraction also changes the diagonal, which is set back
            // to 0.
            if (ALS.CONDCD == als::kRowConditional) {
                for (std::int32_t i = 1; i <= n; ++i) {
                    float r = w(i, 1);
                    for (std::int32_t j = 1; j <= n; ++j) r = std::max(r, w(i, j));
                    for (std::int32_t j = 1; j <= n; ++j) w(i, j) = r - w(i, j);
                    w(i, i) = 0.0f;
                }
            } else {
                // Otherwise one maximum serves the whole matrix, so the order of cells in
                // different rows is kept.
                float g = w(n, 1);
                for (std::int32_t i = s0; i <= n; ++i)
                    for (std::int32_t j = 1; j <= stored_last(i); ++j) g = std::max(g, w(i, j));
                for (std::int32_t i = s0; i <= n; ++i)
                    for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                        w(i, j) = g - w(i, j);
                        if (sym) w(j, i) = w(i, j);
                    }
                for (std::int32_t i = s0; i <= n; ++i) w(i, i) = 0.0f;
                w(1, 1) = 0.0f;
            }
        }

        // Normalisation of conditional data.
        if (ALS.CONDTNL == 1) {
            // Brings conditional matrices to a common size. The factor is 0 when all stored cells
            // are 0, for instance when all similarities of a matrix were equal to one positive
            // value and became zeros above; the caller then reports 14688.
            const double f = ALSNORM(n, W.sub(1, nn), s0, ALS.SHAPECD, ALS.NVALMAT);
            if (f == 0.0) return false;
            for (std::int32_t i = s0; i <= n; ++i)
                for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                    w(i, j) = static_cast<float>(w(i, j) / f);
                    if (sym) w(j, i) = w(i, j);
                }
        }

        // Storage.
        {
            std::int64_t ee = b;
            for (std::int32_t i = s0; i <= n; ++i)
                for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                    // SQ sums the matrices of the group, estimates included, and so relies on
                    // ALSRDDAT having cleared it. The data values get BIGREAL for a missing cell
                    // instead of its estimate. From here on W may be overwritten, which
                    // initialization() does.
                    SQ[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)] += w(i, j);
                    DV[ee] = DO[ee] == 1 ? ALS.BIGREAL : w(i, j);
                    ++ee;
                }
        }
        return true;
    }

    // The initialization matrix.  The missing cells are tracked by their
    // flags (not by comparing transformed values with the cutoff).
    void initialization() {
        const float t = cut;
        std::fill(miss.begin(), miss.end(), 0);
        auto ms = [&](std::int32_t i, std::int32_t j) -> char& {
            return miss[static_cast<std::size_t>((i - 1) + static_cast<std::int64_t>(n) * (j - 1))];
        };
        // With nothing missing only the two halves have to be made equal: each pair of cells takes
        // its average. Symmetric data are ready as they are.
        if (u <= 0 && !rect) {
            if (!sym)
                for (std::int32_t i = 2; i <= n; ++i)
                    for (std::int32_t j = 1; j < i; ++j) w(i, j) = w(j, i) = (w(i, j) + w(j, i)) / 2.0f;
        } else {
            std::int64_t ee = b;
            for (std::int32_t i = s0; i <= n; ++i)
                for (std::int32_t j = 1; j <= stored_last(i); ++j) {
                    ++ee;
                    // Constrained cells carry the flag 0 in DO, so they must be recognised by
                    // their place again. For the start configuration they are unknown distances
                    // and begin with the mean.
                    const bool constrained = ALS.OPTCONST == 1 && rect && i != j && (i <= nc || j > nc);
                    if (DO[ee - 1] == 1 || constrained) {
                        if (constrained) w(i, j) = mean;
                        ms(i, j) = 1;
                        if (sym) ms(j, i) = 1;
                    }
                }
            // Copies the data block into its mirror image with its flags, so that the distances
            // between columns and rows stand in both triangles.
            if (rect)
                for (std::int32_t i = nc + 1; i <= n; ++i)
                    for (std::int32_t j = 1; j <= nc; ++j) {
                        w(j, i) = w(i, j);
                        ms(j, i) = ms(i, j);
                    }
            if (!sym) {
                const std::int32_t i0 = rect ? nc + 2 : 2;
                for (std::int32_t i = i0; i <= n; ++i)
                    for (std::int32_t j = rect ? nc + 1 : 1; j < i; ++j) {
                        const bool p1 = !ms(i, j), p2 = !ms(j, i);
                        // Two known or two missing cells are averaged and keep their flags. If
                        // only one is known, its value and its flag go to the other: a real
                        // observation is not mixed with an estimate.
                        if (p1 == p2) {
                            w(i, j) = w(j, i) = (w(i, j) + w(j, i)) / 2.0f;
                        } else if (p1) {
                            w(j, i) = w(i, j);
                            ms(j, i) = 0;
                        } else {
                            w(i, j) = w(j, i);
                            ms(i, j) = 0;
                        }
                    }
                // The within-set blocks of rectangular data (and the column
                // block, which the loop above leaves) are symmetric as marked.
                if (rect)
                    for (std::int32_t i = 2; i <= nc; ++i)
                        for (std::int32_t j = 1; j < i; ++j) {
                            w(i, j) = w(j, i) = (w(i, j) + w(j, i)) / 2.0f;
                            ms(i, j) = ms(j, i) = static_cast<char>(ms(i, j) && ms(j, i));
                        }
            }
            // Improves the mean put into a missing cell by the triangle inequality. For each third
            // point q with both distances known, the cell can be at most their sum and at least
            // their difference. Distances 3, 4 and 2, 6 give U = 7 and L = 4, hence the estimate
            // 5.5. If no q qualifies, the mean stays.
            if (ALS.OPTNOULB == 0) {
                for (std::int32_t i = 2; i <= n; ++i)
                    for (std::int32_t j = 1; j < i; ++j) {
                        if (!ms(j, i)) continue;
                        double U = 1.0e11, L = 0.0;
                        bool any = false;
                        for (std::int32_t q = 1; q <= n; ++q) {
                            if (q == i || q == j) continue;
                            // The known distances and flags are read from the lower triangle,
                            // while estimates are written to the upper one. An estimate is
                            // therefore not used for another, and the result does not depend on
                            // the order of the cells.
                            const std::int32_t a1 = std::max(i, q), b1 = std::min(i, q);
                            const std::int32_t a2 = std::max(j, q), b2 = std::min(j, q);
                            if (ms(a1, b1) || ms(a2, b2)) continue;
                            const double d1 = w(a1, b1), d2 = w(a2, b2);
                            if (!(d1 > t && d2 > t)) continue;
                            any = true;
                            U = std::min(U, d1 + d2);
                            L = std::max(L, std::fabs(d1 - d2));
                        }
                        if (any) {
                            w(j, i) = static_cast<float>((U + L) / 2.0);
                            ms(j, i) = 2;  // estimated from the bounds
                        }
                    }
            }
            // Brings the estimates down to the lower triangle once all of them are made.
            for (std::int32_t i = 2; i <= n; ++i)
                for (std::int32_t j = 1; j < i; ++j) w(i, j) = w(j, i);
        }
        float add = 0.0f;
        // Above the ratio level the zero point is free, so a constant is found to subtract. It is
        // the largest one that leaves no distance negative and no triangle inequality broken.
        // Distances 1, 1, 3 give min(1, 1 + 1 - 3) = -1, and subtracting it yields 2, 2, 4, where
        // 2 + 2 just reaches 4. Ratio data keep their zero point, with add = 0.
        if (ALS.LEVELCD != als::kRatio) {
            add = w(2, 1);
            for (std::int32_t i = 2; i <= n; ++i)
                for (std::int32_t j = 1; j < i; ++j) add = std::min(add, w(i, j));
            for (std::int32_t i = 1; i <= n; ++i)
                for (std::int32_t j = 2; j <= n; ++j) {
                    if (j == i) continue;
                    const float wij = w(i, j);
                    for (std::int32_t q = 1; q < j; ++q) {
                        if (q == i) continue;
                        // The side w(j, q) may be no longer than the other two together.
                        // Subtracting add takes it twice from the sum but once from the side, so
                        // add may not exceed this difference.
                        add = std::min(add, wij + w(i, q) - w(j, q));
                    }
                }
        }
        // Each matrix has its own n x n part of MATFULL. It receives squared distances, in both
        // triangles and with a zero diagonal, the form that classical scaling starts from.
        const quav::View<float> A = MF.sub(nn * (k - 1) + 1, nn);
        for (std::int32_t i = 1; i <= n; ++i) {
            A[(i - 1) + static_cast<std::int64_t>(n) * (i - 1)] = 0.0f;
            for (std::int32_t j = 1; j < i; ++j) {
                const float v = (w(i, j) - add) * (w(i, j) - add);
                A[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)] = v;
                A[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)] = v;
            }
        }
    }
};

}  // namespace

void ALSRDDAT(Workspace& ws, const AlsArrays& a, std::int32_t group) {
    // With CONSTRAIN the end of this routine lowers SHAPECD, so the shape as read is restored for
    // each group. This must come before GroupInput is built, which takes its shape flags from it.
    ALS.SHAPECD = ALS.READSHAP;
    GroupInput in(ws, a, group);
    const std::int32_t n = in.n, m = in.m;
    const std::int64_t nn = in.nn;
    const bool sym = in.sym;
    const quav::View<float> DV = in.DV, MF = in.MF;
    // Positions in the work file start at 0, which read_matrix takes as "nothing written yet"; the
    // counts of cases and present cells build up over the matrices of the group.
    ALS.NCASERD = ALS.DATAPOS = ALS.INITPOS = ALS.WKFILPOS = ALS.NPRESENT = 0;
    const quav::View<float> SQ = in.SQ.sub(1, nn);
    std::fill(SQ.data(), SQ.data() + nn, 0.0f);
    bool all_missing = false;

    for (std::int32_t k = 1; k <= m; ++k) {
        in.begin_matrix(k);
        const GroupInput::Read read = in.read_matrix();
        if (read == GroupInput::Read::kFailed) return;
        if (read == GroupInput::Read::kEarlyEnd) {
            early_end(ws);
            return;
        }
        if (ALS.PRDATA == 1) in.print_raw();
        in.presence();
        in.count_missing();
        const std::int64_t u = in.u, P = in.P;
        if (u > 0) {
            als::Line l;
            l.text("Matrix ").integer(k, 0).text(" has ").integer(u, 0);
            if (ALS.MATRIXIN)
                l.text(" missing data elements").text(" below diagonal.");
            else
                l.text(" missing observations.");
            l.show(2);
        }

        // Data that are not symmetric always count their n diagonal cells as present, so P == n
        // means no data value at all.
        const bool none = P == 0 || (!sym && P == n);
        if (none) {
            als::Line().blanks(7).text(" All Data Missing for Matrix ").integer(k, 0).show(1);
            all_missing = true;
        }
        // After one matrix without data the group cannot be analysed. The remaining matrices are
        // still read and checked, so that each empty one is listed before the single error 14663,
        // but they are no longer scaled.
        if (none || all_missing) {
            in.b += ALS.NVALMAT;
            continue;
        }

        if (!in.scale()) {
            ERROR(14688, 1, 3);
            return;
        }
        in.initialization();
        in.b += ALS.NVALMAT;
    }

    // Save the data values and the initialization matrices.
    DPHEAD();
    if (all_missing) ERROR(14663, 1, 3);
    // DATAPOS is where all the data values of the group lie in one piece. The initialization
    // matrices follow column by column, and INITPOS keeps the position of the first column.
    FVLODN(CMNGLB.GLBWKFIL, DV.sub(1, ALS.NDATA).data(), ALS.NDATA, 4, ALS.DATAPOS);
    for (std::int32_t k = 1; k <= m; ++k)
        for (std::int32_t i = 1; i <= n; ++i) {
            std::int32_t pos = 0;
            FVLODN(CMNGLB.GLBWKFIL, MF.sub(nn * (k - 1) + static_cast<std::int64_t>(n) * (i - 1) + 1, n).data(), n, 4, pos);
            if (k == 1 && i == 1) ALS.INITPOS = pos;
        }
    if (CMNGLB.GLBERRFL) return;

    // The group must end with its last matrix.
    if (!ALS.MATRIXIN) {
        // If the end of the group has not been seen yet, one more case is tried. A case that still
        // belongs to the group means more rows than the matrices take, and 14652 is reported.
        if (!CMNGLB.GLBEOGRP) {
            OBSERV(ws);
            if (!CMNGLB.GLBEOGRP) {
                ERROR(14652, 1, 3);
                return;
            }
        }
    }
    // Codes 4 and 5 become 2 and 3: with CONSTRAIN the later phases treat rectangular data as a
    // full asymmetric matrix whose within-set cells count as present. READSHAP keeps the original
    // code for the next group.
    if (ALS.OPTCONST == 1 && ALS.SHAPECD >= als::kRectangular) ALS.SHAPECD -= 2;
}
