// ALSCAL initial configuration: classical scaling of the initialization
// matrices, the head of the iteration history, the partition set-up, the
// initial disparities and the optional second pass from them.
#include <algorithm>
#include <cmath>

#include "alscal/alscal.h"
#include "alscal/kernels.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/printline.h"

// Builds the starting configuration, weights and disparities for one dimensionality. Matrices in
// A_MATFULL are centred, scaled and averaged into A_WORKB, from which the Euclidean start is
// taken; the weighted models go through ALSINDIN, and the asymmetric ones then add stimulus
// weights. Values read from the file replace computed ones before the first optimal scaling.
// ALSINITC drives this in up to two passes, the second repeating the computation on matrices
// rebuilt from the disparities. The steps communicate through the work arrays and the ALS globals,
// so their order is fixed.
bool als_scalar_products(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    const quav::View<float> P = a.view(A_WORKB);
    const quav::View<float> MF = a.view(A_MATFULL);
    const quav::View<float> u = a.view(A_WORKD);
    auto p = [&](std::int32_t i, std::int32_t j) -> float& { return P[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
    for (std::int32_t j = 1; j <= n; ++j)
        for (std::int32_t i = j; i <= n; ++i) p(i, j) = 0.0f;
    double total = 0.0;
    const double rn = 1.0 / n, rnn = 1.0 / static_cast<double>(ALS.NSTIMSQ);
    // Scales the lower triangle of one matrix, copies it to the upper one and adds it to P. The
    // scaled products therefore stay in A_MATFULL as well.
    auto add_into_p = [&](const quav::View<float>& A, double factor) {
        for (std::int32_t j = 1; j <= n; ++j)
            for (std::int32_t i = j; i <= n; ++i) {
                float& v = A[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)];
                v = static_cast<float>(v * factor);
                A[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)] = v;
                p(i, j) += v;
            }
    };
    for (std::int32_t k = 1; k <= m; ++k) {
        const quav::View<float> A = MF.sub(nn * (k - 1) + 1, nn);
        auto at = [&](std::int32_t i, std::int32_t j) -> float& { return A[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)]; };
        double grand = 0.0;
        for (std::int32_t j = 1; j <= n; ++j) {
            double s = 0.0;
            for (std::int32_t i = 1; i <= n; ++i) s += at(i, j);
            // The means have to be taken before the loops below overwrite the matrix. Column means
            // serve for rows too, which relies on a symmetric matrix.
            u[j - 1] = static_cast<float>(s * rn);
            grand += s;
        }
        const double g = grand * rnn;
        double q = 0.0;
        for (std::int32_t j = 2; j <= n; ++j)
            for (std::int32_t i = 1; i < j; ++i) {
                // Double centring: for two stimuli with off-diagonal entry 4 and diagonal 0, u is
                // 2 and g is 2, so this cell becomes -0.5 (4 - 2 - 2 + 2) = -1 and the diagonal
                // cells become 1.
                const double b = -0.5 * (at(i, j) - u[j - 1] - u[i - 1] + g);
                at(i, j) = at(j, i) = static_cast<float>(b);
                // Both halves are counted, so q is the sum of squares of the full matrix once the
                // diagonal is added; in the example it is 2 + 1 + 1 = 4.
                q += 2.0 * b * b;
            }
        for (std::int32_t i = 1; i <= n; ++i) {
            const double b = -0.5 * (at(i, i) - 2.0 * u[i - 1] + g);
            at(i, i) = static_cast<float>(b);
            q += b * b;
        }
        total += q;
        if (ALS.CONDTNL == 1) {
            // A matrix whose centred products vanish gives no scale of its own, and the division
            // below would fail; the caller reports the error.
            if (!(q > 0.0)) return false;
            // Each matrix gets a mean square of 1, so that no subject dominates the average.
            add_into_p(A, std::sqrt(static_cast<double>(nn) / q));
        }
    }
    if (ALS.CONDTNL == 0) {
        // One common factor keeps the differences in size between the matrices, so it can be found
        // only after the loop has summed them. If the total is 0 the matrices are left unscaled.
        const double t = total > 0.0 ? std::sqrt(static_cast<double>(ALS.NSQTOT) / total) : 1.0;
        for (std::int32_t k = 1; k <= m; ++k) add_into_p(MF.sub(nn * (k - 1) + 1, nn), t);
    }
    for (std::int32_t j = 1; j <= n; ++j)
        for (std::int32_t i = j; i <= n; ++i) {
            p(i, j) /= static_cast<float>(m);
            p(j, i) = p(i, j);
        }
    return true;
}

// Turns the eigenvectors of the averaged products in A_WORKB into coordinates by multiplying them
// by the roots of their eigenvalues, and sets the weights to 1.
void als_euclid_start(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    const quav::View<float> X = a.view(A_STIMCRD);
    const quav::View<float> e = a.view(A_WORKD);
    ALSEIGIT(a.view(A_WORKB), X, a.view(A_CONFWORK), n, r + 1, a.view(A_DIMSQ1), a.view(A_STIWGTS), e, 1, ALS.MAXDIMP1);
    for (std::int32_t k = 1; k <= r; ++k) {
        // A negative leading value (possible only for one dimension) has no
        // square root: its coordinates stay on the unit vector's scale of 0.
        e[k - 1] = e[k - 1] > 0.0f ? std::sqrt(e[k - 1]) : 0.0f;
        for (std::int32_t i = 1; i <= n; ++i) X[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)] *= e[k - 1];
        // A_STIWGTS was handed to ALSEIGIT above, so the ones can be stored only after that call.
        for (std::int32_t i = 1; i <= n; ++i) a.view(A_STIWGTS)[(i - 1) + static_cast<std::int64_t>(n) * (k - 1)] = 1.0f;
        for (std::int32_t s = 1; s <= m; ++s) a.view(A_SUBWGTS)[(s - 1) + static_cast<std::int64_t>(m) * (k - 1)] = 1.0f;
    }
}

namespace {

// Subject weights of the weighted start shifted to be non-negative and
// scaled to a mean square of 1; stimulus weights 1.
void weights_start(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    const quav::View<float> W = a.view(A_SUBWGTS);
    const std::int64_t mr = static_cast<std::int64_t>(m) * r;
    float wmin = 0.0f;
    for (std::int64_t e = 0; e < mr; ++e) wmin = std::min(wmin, W[e]);
    if (wmin != 0.0f)
        for (std::int64_t e = 0; e < mr; ++e) W[e] -= wmin;
    double ss = 0.0;
    for (std::int64_t e = 0; e < mr; ++e) ss += static_cast<double>(W[e]) * W[e];
    // Weights that are all zero have no scale and stay zero.
    if (ss > 0.0) {
        const double f = std::sqrt(static_cast<double>(mr) / ss);
        for (std::int64_t e = 0; e < mr; ++e) W[e] = static_cast<float>(W[e] * f);
    }
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * r; ++e) a.view(A_STIWGTS)[e] = 1.0f;
}

// ASCAL and AINDS: the stimulus weights of the start, from the summed data.
bool asymmetric_start(const AlsArrays& a) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    // Indexed from 1, with cell 0 unused. For kAinds a dimension carries its mean subject weight,
    // otherwise 1.
    std::vector<double> g(static_cast<std::size_t>(r) + 1, 1.0);
    if (ALS.MODELCD == als::kAinds)
        for (std::int32_t k = 1; k <= r; ++k) {
            double s = 0.0;
            for (std::int32_t q = 0; q < m; ++q) s += a.view(A_SUBWGTS)[q + static_cast<std::int64_t>(m) * (k - 1)];
            g[static_cast<std::size_t>(k)] = s / m;
        }
    const quav::View<float> dimw = a.view(A_DIMTRIB);
    for (std::int32_t k = 1; k <= r; ++k) dimw[k - 1] = static_cast<float>(g[static_cast<std::size_t>(k)]);
    const quav::View<float> SQ = a.view(A_SQUARE);
    for (std::int32_t i = 1; i <= n; ++i) SQ[(i - 1) + static_cast<std::int64_t>(n) * (i - 1)] = 0.0f;
    if (ALS.SHAPECD <= als::kSymmetricSimilarity)
        for (std::int32_t i = 2; i <= n; ++i)
            for (std::int32_t j = 1; j < i; ++j)
                SQ[(j - 1) + static_cast<std::int64_t>(n) * (i - 1)] = SQ[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)];
    if (!ALSASCIN(a, g)) {
        ERROR(14656, 1, 3);
        return false;
    }
    const quav::View<float> V = a.view(A_STIWGTS);
    const std::int64_t nr = static_cast<std::int64_t>(n) * r;
    float vmin = 0.0f;
    for (std::int64_t e = 0; e < nr; ++e) vmin = std::min(vmin, V[e]);
    // Because vmin starts at 0, weights that are already non-negative are not shifted.
    if (vmin < 0.0f)
        for (std::int64_t e = 0; e < nr; ++e) V[e] -= vmin;
    double ss = 0.0;
    for (std::int64_t e = 0; e < nr; ++e) ss += static_cast<double>(V[e]) * V[e];
    if (ss > 0.0) {
        const double f = std::sqrt(static_cast<double>(nr) / ss);
        for (std::int64_t e = 0; e < nr; ++e) V[e] = static_cast<float>(V[e] * f);
    }
    return true;
}

// Rows of an initial-values table: number, name and values.
void initial_table(Workspace& ws, als::Real4In A, std::int32_t ld, std::int32_t rows, bool stimuli, bool rect) {
    const std::int32_t r = ALS.NDIM;
    for (std::int32_t i = 1; i <= rows; ++i) {
        // In rectangular data the columns are stimuli 1 to NCOLS and the rows follow them;
        // numbering starts again at 1 for the rows, so with NCOLS = 3 stimulus 5 is printed as row
        // 2.
        if (stimuli && rect && i == ALS.NCOLS + 1) als::Line().blanks(3).text("Row").show(1);
        LINECK(1);
        als::Line l;
        if (stimuli) {
            l.integer(rect && i > ALS.NCOLS ? i - ALS.NCOLS : i, 5).blanks(6).text(als_stimulus_name(ws, i));
        } else {
            l.blanks(7).integer(i, 5).blanks(6);
        }
        for (std::int32_t k = 1; k <= r; ++k) l.real(als::finite(A[(i - 1) + static_cast<std::int64_t>(ld) * (k - 1)]), 9, 4);
        l.show(1);
    }
}

// The column stimuli and the weights read from the FILE= file, weights not
// read set to 1 when the configuration was read; then the print of what was
// read.  False when a read failed.
bool read_values(Workspace& ws, const AlsArrays& a, bool& first_read) {
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    if (ALS.COLCSRC >= als::kRead && rect) {
        ALSFILVL(a.view(A_STIMCRD), n, 1, ALS.NCOLS, r, "COL", first_read, ws);
        if (CMNGLB.GLBERRFL) return false;
    }
    if (ALS.SUBWSRC >= als::kRead) {
        ALSFILVL(a.view(A_SUBWGTS), m, 1, m, r, "SUB", first_read, ws);
        if (CMNGLB.GLBERRFL) return false;
    } else if (ALS.CONFSRC >= als::kRead) {
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(m) * r; ++e) a.view(A_SUBWGTS)[e] = 1.0f;
    }
    if (ALS.STIWSRC >= als::kRead) {
        ALSFILVL(a.view(A_STIWGTS), n, 1, n, r, "STI", first_read, ws);
        if (CMNGLB.GLBERRFL) return false;
    } else if (ALS.CONFSRC >= als::kRead) {
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * r; ++e) a.view(A_STIWGTS)[e] = 1.0f;
    }
    // With all sources computed there is nothing to show, and the heading and tables are left out.
    const bool any = ALS.CONFSRC > als::kComputed || ALS.COLCSRC > als::kComputed || ALS.SUBWSRC > als::kComputed || ALS.STIWSRC > als::kComputed;
    if (!any) return true;
    als::Line().blanks(12).text("** Initial configuration **").show(2);
    DSPLST(1, 2, " ", 1);
    if (ALS.CONFSRC != als::kComputed || ALS.COLCSRC != als::kComputed) {
        LINECK(6);
        als::Line().blanks(15).text("Initial stimulus space").show(1);
        als::Line().blanks(28).text("Dimension").show(2);
        als::Line h;
        h.text("Stimulus   Stimulus");
        for (std::int32_t k = 1; k <= r; ++k) h.integer(k, k % 6 == 1 ? 6 : 9);
        h.show(1);
        als::Line().text(rect ? " Column      Name" : " Number      Name").show(1);
        initial_table(ws, a.view(A_STIMCRD), n, n, true, rect);
    }
    if (ALS.SUBWSRC != als::kComputed) {
        LINECK(3);
        als::Line().blanks(15).text("Initial subject weights").show(1);
        als::Line().blanks(28).text("Dimension").show(1);
        als::Line h;
        h.blanks(8).text("Subject");
        for (std::int32_t k = 1; k <= r; ++k) h.integer(k, 9);
        h.show(1);
        initial_table(ws, a.view(A_SUBWGTS), m, m, false, false);
    }
    if (ALS.STIWSRC != als::kComputed) {
        LINECK(3);
        als::Line().blanks(15).text("Initial stimulus weights").show(1);
        als::Line().blanks(28).text("Dimension").show(1);
        als::Line h;
        h.text("Stimulus  Name  ");
        for (std::int32_t k = 1; k <= r; ++k) h.integer(k, 9);
        h.show(1);
        initial_table(ws, a.view(A_STIWGTS), n, n, true, false);
    }
    ALSPGHDR(0, ALS.LINESLFT);
    return true;
}

void history_head(std::int32_t r, std::int32_t f) {
    LINECK(5);
    als::Line()
        .text("Iteration history for the ")
        .integer(r, 0)
        .text(" dimensional solution")
        .text(" (in squared distances)")
        .show(1);
    als::Line().blanks(18).text("Young's S-stress formula ").integer(f, 0).text(" is used.").show(2);
    als::Line().blanks(16).text("Iteration     S-stress      Improvement").show(2);
    quav::blank_line();
}

// The ordinal data have more tie blocks than TIESTORE holds.
void tie_blocks_exceeded() {
    ERROR(14662, 1, 3);
    PUT2SI(">Maximum number of tie-blocks exceeds ", 38, ALS.MAXTIEBL, ".", 1);
    PRTBLK(1);
    LINECT(1);
}

}  // namespace

// Prepares the solution for step i. Dimensionality falls as i rises: with MAXDIMP1 = 4, i = 1
// gives three dimensions and i = 2 gives two. Errors are reported here and end the preparation
// early, so the caller has to look at the error flag.
void ALSINITC(Workspace& ws, const AlsArrays& a, std::int32_t i) {
    const std::int32_t f = ALS.SHAPECD > als::kAsymmetricSimilarity ? 2 : 1;
    // No earlier S-stress exists for this dimensionality, so the previous value starts at the
    // largest number.
    ALS.SSTRPREV = ALS.BIGREAL;
    ALS.ITERNO = 0;
    ALS.NDIM = ALS.MAXDIMP1 - i;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT;
    const std::int64_t nn = static_cast<std::int64_t>(n) * n;
    const bool rect = ALS.SHAPECD >= als::kRectangular;
    // Rectangular data need both row and column coordinates from the file; when just one set is
    // read, the other must still be computed.
    const bool whole_read = rect ? (ALS.CONFSRC >= als::kRead && ALS.COLCSRC >= als::kRead) : ALS.CONFSRC >= als::kRead;
    bool first_read = true;
    auto read_rows = [&]() {
        // The columns occupy the first NCOLS rows of the configuration, so the row stimuli begin
        // at NCOLS + 1; the columns are read separately in read_values.
        ALSFILVL(a.view(A_STIMCRD), n, rect ? ALS.NCOLS + 1 : 1, n, ALS.NDIM, "CON", first_read, ws);
    };
    for (int pass = 1; pass <= 2; ++pass) {
        // A configuration read in full needs no scalar products, and no second pass follows it.
        if (pass == 1 && whole_read) {
            read_rows();
            if (CMNGLB.GLBERRFL) return;
            if (!read_values(ws, a, first_read)) return;
            history_head(ALS.NDIM, f);
            // The partitions are set up at the first dimensionality and reused for the later ones.
            if (i == 1) {
                if (!als_partitions(a)) tie_blocks_exceeded();
                if (CMNGLB.GLBERRFL) return;
            }
            // Ratio data under the Euclidean model go on without an initial optimal scaling.
            if (ALS.MODELCD == als::kEuclid && ALS.LEVELCD == als::kRatio) return;
            ALSOPTSC(ws, a, false).report();
            return;
        }
        // Overwrites A_MATFULL with scaled products, which is why a second pass has to rebuild the
        // matrices first.
        if (!als_scalar_products(a)) {
            ERROR(14699, 2, 3);
            return;
        }
        // Odd model codes take the start with subject weights, even ones the plain Euclidean
        // start.
        if (ALS.MODELCD % 2 == 1) {
            if (!ALSINDIN(a)) {
                ERROR(14656, 1, 3);
                return;
            }
            weights_start(a);
        } else {
            als_euclid_start(a);
        }
        if (ALS.MODELCD >= als::kAscal && !asymmetric_start(a)) return;
        // The second pass ends with the new start: reading, heading and partitions were dealt with
        // in the first.
        if (pass == 2) return;
        if (ALS.CONFSRC >= als::kRead) {
            read_rows();  // rectangular data whose column stimuli are computed
            if (CMNGLB.GLBERRFL) return;
        }
        if (!read_values(ws, a, first_read)) return;
        history_head(ALS.NDIM, f);
        if (i == 1) {
            if (!als_partitions(a)) tie_blocks_exceeded();
            if (CMNGLB.GLBERRFL) return;
        }
        if (ALS.MODELCD == als::kEuclid && ALS.LEVELCD == als::kRatio) return;
        ALSOPTSC(ws, a, false).report();
        if (CMNGLB.GLBERRFL) return;
        // The second pass is kept for formula 1, and a Euclidean start with an S-stress below 0.5
        // is taken as good enough.
        if (f == 2 || (ALS.MODELCD == als::kEuclid && ALS.SSTRESS < 0.5f)) return;
        // Recomputing the start would overwrite values that came from the file, so one value read
        // is enough to stop here.
        if (ALS.CONFSRC >= als::kRead || ALS.COLCSRC >= als::kRead || ALS.SUBWSRC >= als::kRead || ALS.STIWSRC >= als::kRead) return;
        LINECK(1);
        als::Line().blanks(20).text("0").blanks(2).real(als::finite(ALS.SSTRESS), 15, 5).show(1);
        // Rebuild the matrices from the disparities for the second pass.
        const quav::View<const float> DV = a.view(A_DATAVAL);
        const quav::View<float> MF = a.view(A_MATFULL);
        // The position runs on across the subjects, because their disparities lie one after
        // another: with n = 3, three values per subject for symmetric data and nine for asymmetric
        // data.
        std::int64_t e = 0;
        for (std::int32_t k = 1; k <= m; ++k) {
            const quav::View<float> A = MF.sub(nn * (k - 1) + 1, nn);
            auto at = [&](std::int32_t r, std::int32_t c) -> float& { return A[(r - 1) + static_cast<std::int64_t>(n) * (c - 1)]; };
            if (ALS.SHAPECD <= als::kSymmetricSimilarity) {
                for (std::int32_t r = 1; r <= n; ++r) at(r, r) = 0.0f;
                // Symmetric disparities are stored as the lower triangle by rows, without the
                // diagonal.
                for (std::int32_t r = 2; r <= n; ++r)
                    for (std::int32_t c = 1; c < r; ++c) at(r, c) = at(c, r) = DV[e++];
            } else {
                for (std::int32_t r = 1; r <= n; ++r)
                    for (std::int32_t c = 1; c <= n; ++c) at(r, c) = DV[e++];
                // The scalar products need a symmetric matrix, so opposite cells are averaged.
                // This takes a loop of its own, since a cell's partner may be read later: 2 and 4
                // both become 3.
                for (std::int32_t r = 1; r <= n; ++r)
                    for (std::int32_t c = 1; c <= r; ++c) at(r, c) = at(c, r) = (at(r, c) + at(c, r)) / 2.0f;
            }
        }
    }
}
