// ALSCAL optimal scaling: squared distances, the transformation of every
// partition by the measurement level, rescaling and the S-stress; and the
// partition set-up of ordinal and nominal data.
#include <algorithm>
#include <cmath>
#include <vector>

#include "alscal/alscal.h"
#include "alscal/kernels.h"
#include "host/listing.h"
#include "host/workfile.h"

namespace {

// One partition: cells o .. o + z - 1 (0-based data-value indices), pc of
// them present, number q (1-based) for the tie and category tables.
struct Part {
    std::int64_t o;
    std::int32_t z;
    std::int32_t pc;
    std::int32_t q;
    bool skip;  // row stimuli only: a column-stimulus row of rectangular data
};

// Lists the partitions for the conditionality in force: one for all data, one per matrix, or one
// per row of each matrix. They come with q rising by one, which als_partitions relies on when it
// continues the tie table. With 3 stimuli and 9 values per matrix, row 1 of matrix 2 gets o = 9
// and q = 4.
std::vector<Part> partitions(const AlsArrays& a) {
    std::vector<Part> out;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT;
    const quav::View<const std::int32_t> PX = a.int_view(A_PARTIX);
    if (ALS.CONDCD == als::kUnconditional) {
        out.push_back({0, ALS.NDATA, ALS.NPRESENT, 1, false});
    } else if (ALS.CONDCD == als::kMatrixConditional) {
        for (std::int32_t k = 1; k <= m; ++k)
            out.push_back({static_cast<std::int64_t>(k - 1) * ALS.NVALMAT, ALS.NVALMAT, PX[k - 1], k, false});
    } else {
        const bool rect = ALS.SHAPECD >= als::kRectangular;
        for (std::int32_t k = 1; k <= m; ++k)
            for (std::int32_t i = 1; i <= n; ++i)
                out.push_back({static_cast<std::int64_t>(k - 1) * ALS.NVALMAT + static_cast<std::int64_t>(i - 1) * n, n,
                               PX[(k - 1) + static_cast<std::int64_t>(m) * (i - 1)], (k - 1) * n + i,
                               rect && i <= ALS.NCOLS});
    }
    return out;
}

// TP[q - 1] holds the position after the last tie block of partition q, so a partition starts
// where the one before ended. If partition 1 has two blocks, TP[0] is 5 and partition 2 starts at
// 5.
std::int32_t tie_start(const quav::View<const std::int32_t>& TP, std::int32_t q) { return q == 1 ? 1 : TP[q - 2]; }

// Scales the transformed data h to the squared distances before the stress is taken. Cells equal
// to BIGREAL are missing: they stay out of the sums and keep the marker.
void ALSRESCL(als::Real4In d2, als::Real4 h, std::int32_t count) {
    const float big = ALS.BIGREAL;
    if (ALS.SHAPECD <= als::kAsymmetricSimilarity) {
        double num = 0.0, den = 0.0;
        for (std::int32_t c = 0; c < count; ++c) {
            if (h[c] == big) continue;
            // The factor sum(d2 d2) / sum(d2 h) is the one that minimises sum((d2 - f h)^2) /
            // sum((f h)^2), the ratio ALSSTRES forms for these shapes. For d2 = 1, 4 and h = 1, 2
            // it is 17 / 9.
            num += static_cast<double>(d2[c]) * d2[c];
            den += static_cast<double>(d2[c]) * h[c];
        }
        // With a zero denominator no factor exists and h is left as it was.
        if (den != 0.0) {
            const double f = num / den;
            for (std::int32_t c = 0; c < count; ++c)
                if (h[c] != big) h[c] = static_cast<float>(h[c] * f);
        }
        return;
    }
    double sd = 0.0, sh = 0.0, q = 0.0;
    for (std::int32_t c = 0; c < count; ++c) {
        if (h[c] == big) continue;
        sd += d2[c];
        sh += h[c];
        q += 1.0;
    }
    // With every cell missing there are no means to divide out.
    if (q == 0.0) return;
    const double md = sd / q, mh = sh / q;
    double num = 0.0, den = 0.0;
    for (std::int32_t c = 0; c < count; ++c) {
        if (h[c] == big) continue;
        // For the other shapes the sums are taken about the means, to match the denominator
        // ALSSTRES uses there.
        num += (d2[c] - md) * (d2[c] - md);
        den += (d2[c] - md) * (h[c] - mh);
    }
    if (den != 0.0) {
        const double f = num / den;
        for (std::int32_t c = 0; c < count; ++c)
            if (h[c] != big) h[c] = static_cast<float>(f * h[c] + md * (1.0 - f));
    }
}

// Linear transformation of interval data of degree 1: (b x + a)^2 fitted to
// the squared distances by Newton steps on the loss.
void ALSLINTF(als::Real4 h, als::Real4In d2, std::int32_t count, als::Real4In x) {
    const float big = ALS.BIGREAL;
    double xmin = 1.0e300;
    double N = 0, S1 = 0, S2 = 0, S3 = 0, S4 = 0, Sy = 0, Sxy = 0, D0 = 0, D1 = 0, D2 = 0;
    for (std::int32_t c = 0; c < count; ++c) {
        xmin = std::min(xmin, static_cast<double>(x[c]));
        if (x[c] == big) continue;
        // The signed root of the distance serves only to find starting values by ordinary
        // regression on x; the loss itself uses d.
        const double v = x[c], d = d2[c], y = d >= 0 ? std::sqrt(d) : -std::sqrt(-d);
        N += 1;
        // The loss and its derivatives depend on the cells only through these power sums, so the
        // Newton steps need no further pass over the data.
        S1 += v;
        S2 += v * v;
        S3 += v * v * v;
        S4 += v * v * v * v;
        Sy += y;
        Sxy += v * y;
        D0 += d;
        D1 += v * d;
        D2 += v * v * d;
    }
    // Without a present cell the divisions by N below would fail, so everything is returned as
    // missing.
    if (N == 0) {
        for (std::int32_t c = 0; c < count; ++c) h[c] = big;
        return;
    }
    const double den = N * S2 - S1 * S1;
    // If all x are equal the slope starts at 0 and the intercept at the mean root.
    double b = den != 0.0 ? (N * Sxy - S1 * Sy) / den : 0.0;
    double a = (Sy - b * S1) / N;
    // The loss without its constant term sum(d^2), so it may be negative and serves only for
    // comparison. One cell with x = 1, d = 4, b = 2 and a = 0 gives 16 - 32 = -16, a perfect fit.
    auto F = [&](double bb, double aa) {
        return bb * bb * bb * bb * S4 + 4 * aa * bb * bb * bb * S3 + 6 * aa * aa * bb * bb * S2 +
               4 * aa * aa * aa * bb * S1 + N * aa * aa * aa * aa - 2 * aa * aa * D0 - 4 * aa * bb * D1 -
               2 * bb * bb * D2;
    };
    double f = F(b, a);
    for (int it = 0; it < 50; ++it) {
        const double gb = 4 * b * b * b * S4 + 12 * a * b * b * S3 + 12 * a * a * b * S2 + 4 * a * a * a * S1 -
                          4 * a * D1 - 4 * b * D2;
        const double ga = 4 * b * b * b * S3 + 12 * a * b * b * S2 + 12 * a * a * b * S1 + 4 * N * a * a * a -
                          4 * a * D0 - 4 * b * D1;
        const double hbb = 12 * b * b * S4 + 24 * a * b * S3 + 12 * a * a * S2 - 4 * D2;
        const double hba = 12 * b * b * S3 + 24 * a * b * S2 + 12 * a * a * S1 - 4 * D1;
        const double haa = 12 * b * b * S2 + 24 * a * b * S1 + 12 * N * a * a - 4 * D0;
        const double det = hbb * haa - hba * hba;
        // A singular or overflowed second-derivative matrix gives no step; the current b and a are
        // kept.
        if (det == 0.0 || !std::isfinite(det)) break;
        const double sb = -(haa * gb - hba * ga) / det, sa = -(-hba * gb + hbb * ga) / det;
        double t = 1.0, nb = b, na = a, nf = f;
        bool accepted = false, stop = false;
        // The full Newton step is tried first and then halved until the loss really falls, since
        // far from the minimum a full step may raise it.
        for (int trial = 0; trial < 20; ++trial) {
            nb = b + t * sb;
            na = a + t * sa;
            nf = F(nb, na);
            if (nf < f) {
                accepted = true;
                break;
            }
            if (nf == f) {
                stop = true;
                break;
            }
            t *= 0.5;
        }
        b = nb;
        a = na;
        f = nf;
        if (!accepted) break;
        const double dec = -(gb * sb + ga * sa);  // g' H^-1 g
        // With dec = 4e-8 the root is 2e-4 and its half 1e-4, which ends the iteration. The
        // absolute value is needed because dec can be negative where the second derivatives are
        // not positive definite.
        if (stop || std::sqrt(std::fabs(dec)) / 2.0 <= 0.0001) break;
    }
    // The square keeps the order of the data only if b x + a is not negative anywhere. With b = 1
    // and a = -2, the values 1 and 3 would both become 1.
    if (b >= 0 && b * xmin + a >= 0) {
        for (std::int32_t c = 0; c < count; ++c)
            h[c] = x[c] == big ? big : static_cast<float>((b * x[c] + a) * (b * x[c] + a));
        return;
    }
    double x0 = 0.0;
    // Otherwise a one-parameter curve g (x - x0)^2 is fitted. For a rising line x0 is the smallest
    // datum, which then gets 0; for a falling one x0 stays 0 and the flag is raised.
    if (b >= 0)
        x0 = xmin;
    else
        ALS.NEGSLOPE = 1;
    double num = 0.0, dd = 0.0;
    for (std::int32_t c = 0; c < count; ++c) {
        if (x[c] == big) continue;
        const double s = (x[c] - x0) * (x[c] - x0);
        num += d2[c] * s;
        dd += s * s;
    }
    // Least squares through x0: for x = 1, 2, 3 and d2 = 0, 2, 8 with x0 = 1, g is 34 / 17 = 2 and
    // h becomes 0, 2, 8. If all x equal x0, g is 0.
    const double g = dd != 0.0 ? num / dd : 0.0;
    for (std::int32_t c = 0; c < count; ++c)
        h[c] = x[c] == big ? big : static_cast<float>(g * (x[c] - x0) * (x[c] - x0));
}

}  // namespace

// Returns the squared S-stress in s2 and one minus the squared correlation in u for one partition.
// With at most one present cell both are 0 and the result is true; false means the ratios are
// undefined, again with both 0.
bool ALSSTRES(std::int32_t count, als::Real4 h, als::Real4In d2, float& s2, float& u) {
    const float big = ALS.BIGREAL;
    double Sh = 0, Sh2 = 0, Sd = 0, Sd2 = 0, Shd = 0, Sr = 0, q = 0;
    for (std::int32_t c = 0; c < count; ++c) {
        // Missing cells are filled with the current distances and stay out of the sums. This
        // removes the marker, so it must come after any step that still tests for it, such as
        // ALSRESCL.
        if (h[c] == big) {
            h[c] = d2[c];
            continue;
        }
        const double x = h[c], y = d2[c];
        Sh += x;
        Sh2 += x * x;
        Sd += y;
        Sd2 += y * y;
        Shd += x * y;
        Sr += (x - y) * (x - y);
        q += 1;
    }
    s2 = u = 0.0f;
    if (q <= 1) return true;
    const double den = ALS.SHAPECD <= als::kAsymmetricSimilarity ? Sh2 : Sh2 - Sh * Sh / q;
    if (den > 0.0) {
        // Both variances must be positive, so constant distances or constant h give false. For h =
        // 1, 3 and d2 = 1, 2 on a square shape, s2 is 1 / 10 and u is 0.
        const double v = (Sd2 - Sd * Sd / q) * (Sh2 - Sh * Sh / q);
        if (v > 0.0) {
            const double r = Shd - Sd * Sh / q;
            s2 = static_cast<float>(Sr / den);
            u = static_cast<float>(1.0 - r * r / v);
            return true;
        }
    }
    return false;
}

// Builds the tables ALSOPTSC reads: for ordinal data the sorting order and tie blocks of each
// partition, for nominal data the category number of each cell. It must run while DATAVAL still
// holds the data, because ALSOPTSC overwrites them. False means the tie table is full.
bool als_partitions(const AlsArrays& a) {
    const quav::View<std::int32_t> TP = a.int_view(A_TIEPART);
    TP[0] = 1;
    if (ALS.LEVELCD < als::kOrdinal) return true;
    const quav::View<float> DV = a.view(A_DATAVAL);
    const quav::View<float> MF = a.view(A_MATFULL);
    const quav::View<std::int32_t> DO = a.int_view(A_DATAORD);
    const quav::View<std::int32_t> NC = a.int_view(A_NOMCAT);
    const std::vector<Part> parts = partitions(a);
    if (ALS.LEVELCD == als::kOrdinal) {
        for (const Part& p : parts) {
            for (std::int32_t j = 1; j <= p.z; ++j) {
                DO[p.o + j - 1] = j;
                // The keys are sorted in a copy, so the data keep their places while the order
                // carries the cell numbers. ALSOPTSC takes the first pc places as the present
                // cells, so the BIGREAL marker has to sort last.
                MF[p.o + j - 1] = DV[p.o + j - 1];
            }
            ALSSORT(MF.sub(p.o + 1, p.z), DO.sub(p.o + 1, p.z), p.z);
            // The position starts where the previous partition stopped, and ALSTIES then moves it
            // on past the new blocks.
            if (p.q > 1) TP[p.q - 1] = TP[p.q - 2];
            if (!ALSTIES(MF.sub(p.o + 1, p.z), a.int_view(A_TIEBLKS), ALS.MAXTIEBL, TP[p.q - 1], p.z)) {
                return false;
            }
        }
        return true;
    }
    for (const Part& p : parts) {
        std::int32_t K = 0;
        for (std::int32_t j = 0; j < p.z; ++j) {
            const std::int64_t e = p.o + j;
            if (DV[e] == ALS.BIGREAL) {
                // A temporary mark: the number of the missing category is known only once all
                // present values have been seen.
                DO[e] = -1;
                continue;
            }
            std::int32_t t = 0;
            // MATFULL serves here as the list of distinct values, started afresh for each
            // partition. Categories are numbered as they first appear: 7, 3, 7, missing gives 1,
            // 2, 1, 3 with K = 3.
            for (std::int32_t c = 1; c <= K; ++c)
                if (MF[c - 1] == DV[e]) {
                    t = c;
                    break;
                }
            if (t == 0) {
                MF[K] = DV[e];
                t = ++K;
            }
            DO[e] = t;
        }
        // The missing cells share the last category, which is how ALSOPTSC recognises them.
        if (p.pc != p.z) {
            ++K;
            for (std::int32_t j = 0; j < p.z; ++j)
                if (DO[p.o + j] == -1) DO[p.o + j] = K;
        }
        if (ALS.CONDCD == als::kUnconditional)
            ALS.NCATEG = K;
        else
            NC[p.q - 1] = K;
    }
    return true;
}

// Computes the distances from the current configuration, then fits the data of each partition to
// them and writes the result to DATAVAL. In normal mode the result is also rescaled and the
// S-stress accumulated; in final mode missing cells just take their distance and no stress is
// formed.
als::Warnings ALSOPTSC(Workspace&, const AlsArrays& a, bool final_mode) {
    als::Warnings warnings;
    const std::int32_t n = ALS.NSTIM, m = ALS.NMAT, r = ALS.NDIM;
    const float big = ALS.BIGREAL;
    const quav::View<float> DV = a.view(A_DATAVAL);
    const quav::View<float> MF = a.view(A_MATFULL);
    const quav::View<float> WA = a.view(A_WORKA);
    const quav::View<const float> X = a.view(A_STIMCRD);
    const quav::View<const float> Wt = a.view(A_SUBWGTS);
    const quav::View<const float> V = a.view(A_STIWGTS);
    const quav::View<std::int32_t> DO = a.int_view(A_DATAORD);
    const quav::View<const std::int32_t> TB = a.int_view(A_TIEBLKS);
    const quav::View<const std::int32_t> TP = a.int_view(A_TIEPART);
    const quav::View<const std::int32_t> NC = a.int_view(A_NOMCAT);
    const bool sym = ALS.SHAPECD <= als::kSymmetricSimilarity;
    ALS.SSTRESS = 0.0f;

    // Squared distances of every cell.
    std::int64_t e = 0;
    // Cells are visited in the order the data are stored, j fastest. Symmetric shapes have only
    // the cells below the diagonal, 6 per matrix for 4 stimuli; other shapes have all n x n.
    for (std::int32_t k = 1; k <= m; ++k)
        for (std::int32_t i = sym ? 2 : 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= (sym ? i - 1 : n); ++j) {
                double s = 0.0;
                for (std::int32_t d = 1; d <= r; ++d) {
                    const double diff = static_cast<double>(X[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)]) -
                                        X[(j - 1) + static_cast<std::int64_t>(n) * (d - 1)];
                    double w = 1.0;
                    if (ALS.MODELCD >= als::kIndscal) w = Wt[(k - 1) + static_cast<std::int64_t>(m) * (d - 1)];
                    if (ALS.MODELCD >= als::kAscal) w *= V[(i - 1) + static_cast<std::int64_t>(n) * (d - 1)];
                    s += w * diff * diff;
                }
                // Two copies are needed: MF stays the target of the fit, while WA is overwritten
                // by the data or by the regression.
                MF[e] = WA[e] = static_cast<float>(s);
                ++e;
            }

    const bool linear = ALS.DEGREE == 1 && ALS.INTERCPT == 1 && ALS.LEVELCD <= als::kInterval;
    if (ALS.LEVELCD <= als::kInterval) {
        // The interval data are read again on each call, because DATAVAL holds the transformed
        // values of the last one.
        FVPNT(CMNGLB.GLBWKFIL, ALS.DATAPOS);
        FVRDXN(CMNGLB.GLBWKFIL, WA.sub(1, ALS.NDATA).data(), ALS.NDATA, 4);
        // The fit is to squared distances, so the data are squared too. ALSLINTF does its own
        // squaring and takes them raw, and the missing marker is left unsquared so that it still
        // compares equal.
        if (!linear)
            for (std::int32_t c = 0; c < ALS.NDATA; ++c)
                if (WA[c] != big) WA[c] *= WA[c];
    }

    double sum = 0.0;
    std::int32_t nparts = 0;
    std::vector<float> buf;
    for (const Part& p : partitions(a)) {
        const quav::View<float> h = DV.sub(p.o + 1, p.z);
        const quav::View<const float> d2 = MF.sub(p.o + 1, p.z);
        const quav::View<float> w = WA.sub(p.o + 1, p.z);
        if (p.skip) {
            // Column-stimulus rows of rectangular data carry no data: their
            // cells follow the current distances.
            for (std::int32_t c = 0; c < p.z; ++c) h[c] = d2[c];
            continue;
        }
        ++nparts;
        if (ALS.LEVELCD <= als::kInterval) {
            double g[5];
            // The polynomial is fitted in the linear case as well, where just its warning about
            // singular equations matters.
            if (!ALSPOLYF(w, d2, p.z, ALS.DEGREE, ALS.INTERCPT == 1, big, g)) warnings.add(als::kMsgSingular, 1, 3);
            if (linear) {
                ALSLINTF(h, d2, p.z, w);
            } else {
                for (std::int32_t c = 0; c < p.z; ++c) {
                    if (w[c] == big) {
                        h[c] = big;
                        continue;
                    }
                    double v = 0.0, pw = 1.0;
                    for (std::int32_t s = 0; s <= ALS.DEGREE; ++s) {
                        v += g[s] * pw;
                        pw *= w[c];
                    }
                    // A squared distance cannot be negative, so a fitted value below 0 is raised
                    // to 0.
                    h[c] = static_cast<float>(v < 0.0 ? 0.0 : v);
                }
            }
            // In final mode ALSSTRES, which otherwise fills the missing cells, is not reached.
            if (final_mode)
                for (std::int32_t c = 0; c < p.z; ++c)
                    if (h[c] == big) h[c] = d2[c];
        } else if (ALS.LEVELCD == als::kOrdinal) {
            const quav::View<std::int32_t> order = DO.sub(p.o + 1, p.z);
            // Blocks take two table entries. A range from 1 with TP at 5 gives blocks at 1 and 3;
            // with no blocks last lies below first and the loop does not run.
            const std::int32_t first = tie_start(TP, p.q), last = TP[p.q - 1] - 2;
            for (std::int32_t t = first; t <= last; t += 2) {
                const std::int32_t s = TB[t - 1], len = TB[t];
                // The missing cells may form a tie block of their own after the present ones. With
                // 5 present of 8, it starts at 6 and ends the loop.
                if (s > p.pc) break;
                if (ALS.TIESCD == als::kUntie) {
                    buf.resize(static_cast<std::size_t>(len));
                    // Untied cells may take different values, so within the block the order is
                    // rearranged by distance. Distances 3 and 1 are then met as 1, 3, and the
                    // regression need not pool them.
                    for (std::int32_t c = 0; c < len; ++c) buf[static_cast<std::size_t>(c)] = w[order[s - 1 + c] - 1];
                    ALSSORT(als::local_view(buf, DV.checked()), order.sub(s, len), len);
                } else {
                    float sm = 0.0f;
                    for (std::int32_t c = 0; c < len; ++c) sm += w[order[s - 1 + c] - 1];
                    // Cells that must stay tied are given their mean distance, so that the
                    // regression meets equal values.
                    const float mean = sm / static_cast<float>(len);
                    for (std::int32_t c = 0; c < len; ++c) w[order[s - 1 + c] - 1] = mean;
                }
            }
            buf.resize(static_cast<std::size_t>(std::max(p.pc, 1)));
            // The pooled values are taken from w, where ALSMONOT leaves them in data order; buf
            // just receives its second output.
            ALSMONOT(w, als::local_view(buf, DV.checked()), order, p.pc);
            for (std::int32_t t = 1; t <= p.pc; ++t) h[order[t - 1] - 1] = w[order[t - 1] - 1];
            for (std::int32_t t = p.pc + 1; t <= p.z; ++t) {
                const std::int32_t c = order[t - 1] - 1;
                h[c] = final_mode ? d2[c] : big;
            }
        } else {
            const std::int32_t K = ALS.CONDCD == als::kUnconditional ? ALS.NCATEG : NC[p.q - 1];
            std::vector<double> sums(static_cast<std::size_t>(K) + 1, 0.0), counts(static_cast<std::size_t>(K) + 1, 0.0);
            const quav::View<const std::int32_t> cat = DO.sub(p.o + 1, p.z);
            for (std::int32_t c = 0; c < p.z; ++c) {
                const std::int32_t t = cat[c];
                if (t < 1 || t > K) continue;
                // Each category's cells get the mean of their distances, the least-squares value:
                // distances 2 and 4 both become 3.
                sums[static_cast<std::size_t>(t)] += d2[c];
                counts[static_cast<std::size_t>(t)] += 1.0;
            }
            const bool has_missing = p.pc != p.z;
            for (std::int32_t c = 0; c < p.z; ++c) {
                const std::int32_t t = cat[c];
                // The last category gathers the missing cells when there are some, so its mean is
                // not used.
                if (has_missing && t == K) {
                    h[c] = final_mode ? d2[c] : big;
                } else if (t >= 1 && t <= K && counts[static_cast<std::size_t>(t)] > 0) {
                    h[c] = static_cast<float>(sums[static_cast<std::size_t>(t)] / counts[static_cast<std::size_t>(t)]);
                } else {
                    h[c] = 0.0f;
                }
            }
        }
        if (final_mode) continue;
        // The rescaling must come first: it skips cells by the missing marker, which ALSSTRES then
        // replaces.
        ALSRESCL(d2, h, p.z);
        float term = 0.0f;
        if (!ALSSTRES(p.z, h, d2, term, ALS.SSTRRSQ)) warnings.add(als::kMsgUndefinedStress, 2, 3);
        sum += term;
    }
    if (final_mode) return warnings;
    // The overall value is the root of the mean squared stress: 0.04 and 0.16 give about 0.316. A
    // partition with undefined stress adds 0 but still counts.
    if (nparts > 0) ALS.SSTRESS = static_cast<float>(std::sqrt(sum / nparts));
    return warnings;
}
