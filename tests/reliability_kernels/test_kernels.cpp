// The numerical kernels of both methods on R's attitude data (7 items, 30
// cases), against the values of R's psych package frozen in
// tests/reliability_e2e/reference_values.inc (written by reference.R there):
// alpha and the item-total statistics, the split-half coefficients and
// Guttman's lambdas under method 2 (from the covariance matrix) and alpha and
// the split-half coefficients under method 1 (from the sums of the pass),
// and Hotelling's T-squared.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/saver.h"
#include "reliability/screen.h"
#include "reliability/stats.h"
#include "tests/reliability_e2e/reference_values.inc"

namespace {

// An absolute bound, used for coefficients and correlations. Means, variances and T-squared
// multiply 1e-9 by their reference value instead, because a fixed bound would be too strict for
// large numbers.
constexpr double kTol = 1e-9;

// A checked view of a vector's elements.
quav::View<double> view(std::vector<double>& v) { return quav::View<double>(v.data(), std::ssize(v), true); }

// k comes from the number of columns and n from the length of the first one. The loops below index
// each column up to n, so the columns must be equally long.
struct Data {
    std::vector<std::vector<double>> cols;  // cols[item][case]
    int k = 0;
    int n = 0;
};

// The file is parsed on the first call and kept in a static, so the tests share one read-only
// copy.
const Data& attitude() {
    static const Data d = [] {
        Data out;
        std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/reliability_e2e/attitude.csv");
        std::string line;
        // The first line is read and dropped, which keeps it away from std::stod; that function
        // throws on text that is not a number.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::stringstream row(line);
            std::string cell;
            std::size_t j = 0;
            while (std::getline(row, cell, ',')) {
                // The first data row creates the columns and later rows append to them: cell j of
                // a row goes to the end of cols[j].
                if (out.cols.size() <= j) out.cols.emplace_back();
                out.cols[j++].push_back(std::stod(cell));
            }
        }
        out.k = static_cast<int>(out.cols.size());
        out.n = static_cast<int>(out.cols[0].size());
        return out;
    }();
    return d;
}

// The items 1..k of one scale over the first list's variables 1..k.
void one_scale(int k) {
    // REL is global and outlives a test, so it is reset before the scale is written; a model or
    // split count must therefore be stored after this call. The arrays are used from index 1: k =
    // 7 gives RELITMLS[1..7] = 1..7 and RELSCEND[1] = 7, the position of the scale's last item.
    rel::reset_data_block();
    for (int i = 1; i <= k; ++i) REL.RELITMLS[i] = i;
    REL.RELSCEND[1] = k;
}

// Method 2: the covariance matrix (N - 1 denominators) and the means.
struct Covariances {
    // These vectors own the elements that the views in c refer to, so they must not be resized
    // once c is set up. A test may still change an element in place, and the kernels then see the
    // new value.
    std::vector<double> means, cov, sd, w2, w3;
    RelScale c;

    Covariances(rel::Model model, std::int32_t split, bool item_total) {
        const Data& d = attitude();
        const int k = d.k;
        one_scale(k);
        means.assign(k, 0.0);
        for (int i = 0; i < k; ++i)
            for (double x : d.cols[i]) means[i] += x / d.n;
        cov.assign(static_cast<std::size_t>(k) * k, 0.0);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0.0;
                for (int r = 0; r < d.n; ++r) s += (d.cols[i][r] - means[i]) * (d.cols[j][r] - means[j]);
                // Both halves of the symmetric matrix are filled, one column after another: with k
                // = 7, the pair i = 2, j = 1 goes to element 9 and its mirror to element 15.
                cov[static_cast<std::size_t>(j) * k + i] = s / (d.n - 1);
            }
        sd.resize(k);
        // The diagonal holds the variances, at i * (k + 1): for i = 2 and k = 7 that is element
        // 16. The deviations are handed over in w1, so that view does not start out blank as w2
        // and w3 do.
        for (int i = 0; i < k; ++i) sd[i] = std::sqrt(cov[static_cast<std::size_t>(i) * k + i]);
        w2.assign(k, 0.0);
        w3.assign(k, 0.0);
        c.meansv = view(means);
        c.cov = view(cov);
        c.w1 = view(sd);
        c.w2 = view(w2);
        c.w3 = view(w3);
        c.m = c.k = k;
        c.s = 1;
        c.f = 1;
        c.i0 = 1;
        c.N = d.n;
        c.means_wanted = item_total;
        c.item_total_wanted = item_total;
        // Called last, when the views, sizes and request flags are in place. The inverse_wanted
        // flag that run() tests is read only after this call.
        rel_scale_begin(c, model, split);
    }
    // The kernels RELSTATS runs before the coefficients; false when one
    // stopped the scale.
    bool run() {
        // The order matters: each kernel works on the same c, and a failed step ends the run
        // before alpha is computed.
        if (rel_scale_sums(c) != rel::Status::kOk) return false;
        // The inverse is skipped when it is not wanted. When it is wanted, a singular matrix makes
        // run() return false, which is why the singular test below calls the kernels one by one.
        if (c.inverse_wanted && rel_scale_inverse(c) != rel::kInverted) return false;
        if (rel_scale_totals(c) != 0) return false;
        rel_scale_alpha(c);
        return true;
    }
};

TEST(ReliabilityKernels, AlphaAndItemTotalFromTheCovarianceMatrix) {
    Covariances m2(rel::kAlpha, 0, true);
    ASSERT_TRUE(m2.run());
    EXPECT_NEAR(m2.c.alpha, relref::kAlpha[0], kTol);
    EXPECT_NEAR(m2.c.std_alpha, relref::kStdAlpha[0], kTol);
    EXPECT_NEAR(m2.c.T[3], relref::kScale[0], 1e-9 * relref::kScale[0]);
    EXPECT_NEAR(m2.c.V[3], relref::kScale[1], 1e-9 * relref::kScale[1]);
    // The kernels count items from 1 and the reference arrays from 0, so item 1 is compared with
    // entry 0.
    for (int i = 1; i <= m2.c.k; ++i) {
        const RelItemTotal r = rel_item_total(m2.c, i);
        EXPECT_NEAR(r.mean_deleted, relref::kMeanDel[i - 1], 1e-9 * relref::kMeanDel[i - 1]) << i;
        EXPECT_NEAR(r.variance_deleted, relref::kVarDel[i - 1], 1e-9 * relref::kVarDel[i - 1]) << i;
        EXPECT_NEAR(r.correlation, relref::kRDrop[i - 1], kTol) << i;
        EXPECT_NEAR(r.alpha_deleted, relref::kAlphaDrop[i - 1], kTol) << i;
        EXPECT_NEAR(r.smc, relref::kSmc[i - 1], kTol) << i;
    }
}

TEST(ReliabilityKernels, HotellingFromTheCovarianceMatrix) {
    Covariances m2(rel::kAlpha, 0, true);
    ASSERT_TRUE(m2.run());
    const RelHotelling h = rel_hotelling_compute(m2.c);
    ASSERT_EQ(h.outcome, RelHotelling::kDone);
    EXPECT_NEAR(h.t2, relref::kHotelling[0], 1e-9 * relref::kHotelling[0]);
    EXPECT_NEAR(h.f, relref::kHotelling[1], 1e-9 * relref::kHotelling[1]);
    // Degrees of freedom are a whole number, 30 - 7 + 1 = 24 for this data, so they are compared
    // exactly.
    EXPECT_EQ(h.df2, relref::kHotelling[3]);
    // The probability has a looser, absolute bound than the statistics above.
    EXPECT_NEAR(h.prob, relref::kHotelling[4], 1e-6);
}

// kSplit and kSplit2: r, equal-length and Guttman split-half, unequal-length
// Spearman-Brown, alpha of each part.
struct SplitCase {
    // The number of items in the second part, taken from the end of the scale: of 7 items, 3
    // splits them 4 and 3, and 2 splits them 5 and 2.
    std::int32_t part2;
    const double* ref;
};
const SplitCase kSplits[] = {{3, relref::kSplit}, {2, relref::kSplit2}};

TEST(ReliabilityKernels, SplitHalfFromTheCovarianceMatrix) {
    for (const SplitCase& sc : kSplits) {
        Covariances m2(rel::kSplit, sc.part2, false);
        ASSERT_TRUE(m2.run()) << sc.part2;
        RelSplit sp;
        // Works on what run() left in m2.c, so run() has to succeed first.
        ASSERT_TRUE(rel_split_compute(m2.c, sp)) << sc.part2;
        EXPECT_NEAR(sp.r, sc.ref[0], kTol) << sc.part2;
        EXPECT_NEAR(sp.equal, sc.ref[1], kTol) << sc.part2;
        EXPECT_NEAR(sp.guttman, sc.ref[2], kTol) << sc.part2;
        EXPECT_NEAR(sp.unequal, sc.ref[3], kTol) << sc.part2;
        EXPECT_NEAR(sp.a1, sc.ref[4], kTol) << sc.part2;
        EXPECT_NEAR(sp.a2, sc.ref[5], kTol) << sc.part2;
    }
}

TEST(ReliabilityKernels, GuttmanLambdasFromTheCovarianceMatrix) {
    // Lambda 4 depends on how the items are split, so the 3 here must be the split behind kLambda.
    Covariances m2(rel::kGuttman, 3, false);
    ASSERT_TRUE(m2.run());
    RelSplit sp;
    ASSERT_TRUE(rel_split_compute(m2.c, sp));
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(sp.lambda[j], relref::kLambda[j - 1], kTol) << "lambda " << j;
}

TEST(ReliabilityKernels, ASingularMatrixFailsTheInverse) {
    // Three items that are one item: every covariance 1, exactly singular.
    one_scale(3);
    std::vector<double> means = {1.0, 2.0, 3.0}, cov(9, 1.0), sd(3, 1.0), w2(3), w3(3);
    RelScale c;
    c.meansv = view(means);
    c.cov = view(cov);
    c.w1 = view(sd);
    c.w2 = view(w2);
    c.w3 = view(w3);
    c.m = c.k = 3;
    c.s = c.f = c.i0 = 1;
    c.N = 10;
    // The Guttman model is chosen because it asks for the inverse, as the next assertion confirms;
    // without that request the failure could not be provoked.
    rel_scale_begin(c, rel::kGuttman, 1);
    ASSERT_TRUE(c.inverse_wanted);
    ASSERT_EQ(rel_scale_sums(c), rel::Status::kOk);
    EXPECT_EQ(rel_scale_inverse(c), rel::kSingular);
    EXPECT_TRUE(c.inverse_failed);
    // A failed inverse is recorded in inverse_failed and does not prevent the remaining kernels
    // from running. Lambda 6 then comes back as the system-missing value, while alpha is still 3/2
    // * (1 - 3/9) = 1 from three variances of 1 and a total variance of 9.
    ASSERT_EQ(rel_scale_totals(c), 0);
    rel_scale_alpha(c);
    RelSplit sp;
    ASSERT_TRUE(rel_split_compute(c, sp));
    EXPECT_EQ(sp.lambda[6], CMNGLB.GLBSYSMS);  // needs the inverse
    EXPECT_NEAR(c.alpha, 1.0, 1e-12);          // identical items
}

// Method 1: the sums of the case pass for one scale over all items.
struct Sums {
    // Per item: vsum is the sum of its values, vssq the sum of their squares and itsum the sum of
    // value times case total; itval and work are handed over zeroed. The last three have one
    // element for the single scale: the squared totals of the whole scale and of its two parts.
    std::vector<double> vsum, vssq, itsum, itval, work, scssq, p1ssq, p2ssq;
    RelSums sums{};
    RelSaverScale c;

    explicit Sums(rel::Model model, std::int32_t part2) {
        const Data& d = attitude();
        const int k = d.k;
        one_scale(k);
        // rel_saver_begin has no argument for the model or the split, so both are passed through
        // REL. They are set after one_scale, whose reset would wipe them.
        REL.RELSCMOD[1] = model;
        REL.RELSCSPL[1] = part2;
        vsum.assign(k, 0.0);
        vssq.assign(k, 0.0);
        itsum.assign(k, 0.0);
        itval.assign(k, 0.0);
        work.assign(k, 0.0);
        scssq.assign(1, 0.0);
        p1ssq.assign(1, 0.0);
        p2ssq.assign(1, 0.0);
        for (int r = 0; r < d.n; ++r) {
            // t is the case's total over all items, t1 over the first k - part2 and t2 over the
            // rest. With k = 7 and part2 = 3, items 0 to 3 go to t1 and 4 to 6 to t2; part2 = 0
            // leaves t2 at zero.
            double t = 0.0, t1 = 0.0, t2 = 0.0;
            for (int i = 0; i < k; ++i) {
                const double x = d.cols[i][r];
                vsum[i] += x;
                vssq[i] += x * x;
                t += x;
                (i < k - part2 ? t1 : t2) += x;
            }
            // A second loop, because the products need the finished total. A case with the values
            // 2 and 3 has t = 5 and adds 10 and 15, which together are t * t = 25.
            for (int i = 0; i < k; ++i) itsum[i] += d.cols[i][r] * t;
            scssq[0] += t * t;
            p1ssq[0] += t1 * t1;
            p2ssq[0] += t2 * t2;
        }
        // The views are matched to the members of RelSums by position and all have the same type,
        // so two in the wrong order would still compile.
        sums = RelSums{view(vsum), view(vssq),  view(itsum), view(itval),
                       view(work), view(scssq), view(p1ssq), view(p2ssq)};
        rel_saver_begin(c, sums, 1, k, 0, 0, d.n);
    }
};

// The items and parts steps come before the coefficients, and bypass must be false before any of
// these is read. The squared multiple correlation is not compared, since these sums hold no
// products between single items.
TEST(ReliabilityKernels, AlphaFromTheSums) {
    Sums m1(rel::kAlpha, 0);
    ASSERT_EQ(rel_saver_check(m1.c), rel::Status::kOk);
    rel_saver_items(m1.c, false);
    rel_saver_parts(m1.c);
    ASSERT_FALSE(m1.c.bypass);
    EXPECT_NEAR(rel_saver_coefficients(m1.c).alpha, relref::kAlpha[0], kTol);
    EXPECT_NEAR(m1.c.Vp[3], relref::kScale[1], 1e-9 * relref::kScale[1]);
    for (int i = 1; i <= m1.c.m; ++i) {
        const RelSaverItemTotal r = rel_saver_item_total(m1.c, i);
        EXPECT_NEAR(r.mean_deleted, relref::kMeanDel[i - 1], 1e-9 * relref::kMeanDel[i - 1]) << i;
        EXPECT_NEAR(r.variance_deleted, relref::kVarDel[i - 1], 1e-9 * relref::kVarDel[i - 1]) << i;
        EXPECT_NEAR(r.correlation, relref::kRDrop[i - 1], kTol) << i;
        EXPECT_NEAR(r.alpha_deleted, relref::kAlphaDrop[i - 1], kTol) << i;
    }
}

TEST(ReliabilityKernels, SplitHalfFromTheSums) {
    for (const SplitCase& sc : kSplits) {
        // Built anew for each split, because both the count in REL and the part sums depend on it.
        Sums m1(rel::kSplit, sc.part2);
        rel_saver_items(m1.c, false);
        rel_saver_parts(m1.c);
        ASSERT_FALSE(m1.c.bypass) << sc.part2;
        const RelSaverCoefficients k = rel_saver_coefficients(m1.c);
        EXPECT_NEAR(k.r, sc.ref[0], kTol) << sc.part2;
        EXPECT_NEAR(k.equal, sc.ref[1], kTol) << sc.part2;
        EXPECT_NEAR(k.guttman, sc.ref[2], kTol) << sc.part2;
        EXPECT_NEAR(k.unequal, sc.ref[3], kTol) << sc.part2;
        EXPECT_NEAR(k.a1, sc.ref[4], kTol) << sc.part2;
        EXPECT_NEAR(k.a2, sc.ref[5], kTol) << sc.part2;
    }
}

TEST(ReliabilityKernels, AnOverflowingMeanStopsTheSums) {
    Sums m1(rel::kAlpha, 0);
    // 1e300 is itself a valid double, but its square is far above the largest one, about 1.8e308.
    // Dividing by the 30 cases first does not change that.
    m1.vsum[0] = 1e300;
    EXPECT_EQ(rel_saver_check(m1.c), rel::Status::kOverflow);
    // This constructor resets REL, so the check of m1 has to come before it.
    Covariances m2(rel::kAlpha, 0, true);
    m2.means[0] = 1e300;
    EXPECT_EQ(rel_scale_sums(m2.c), rel::Status::kOverflow);
}

}  // namespace

namespace {

// Four items, the second without variance: screening moves it behind the
// others, part 1 of a SPLIT(2) scale loses it, and the gathered matrix and
// deviations follow the new order.
TEST(ReliabilityKernels, ScreeningMovesAZeroVarianceItemBehind) {
    one_scale(4);
    REL.RELSCMOD[1] = rel::kSplit;
    REL.RELSCSPL[1] = 2;
    // Packed lower triangle of variables 1..4: diagonal 2, 0, 3, 4; the
    // covariance of a and b (a > b) is 10 a + b.
    const double diagonal[] = {2, 0, 3, 4};
    std::vector<double> tri(10), means = {1.0, 2.0, 3.0, 4.0};
    // Row a starts after the a * (a - 1) / 2 elements of the rows above: the pair (3, 2) is at 3 +
    // 2 - 1 = 4 and holds 32, and (4, 4) is the last, at 9.
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= a; ++b) tri[a * (a - 1) / 2 + b - 1] = a == b ? diagonal[a - 1] : 10 * a + b;
    RelScreen sc;
    sc.meansv = view(means);
    sc.tri = view(tri);
    sc.m = 4;
    sc.f = sc.s = sc.i0 = 1;
    ASSERT_EQ(rel_screen_overflow(sc, 10.0), rel::Status::kOk);
    EXPECT_EQ(rel_screen_items(sc, false), 1);
    EXPECT_EQ((std::vector<int>(REL.RELITMLS + 1, REL.RELITMLS + 5)), (std::vector<int>{1, 3, 4, 2}));
    // Items 1 and 2 were part 1, and 3 and 4 part 2. The stored count is that of part 2, which
    // loses nothing, so it stays 2 while part 1 shrinks to item 1.
    EXPECT_EQ(REL.RELSCSPL[1], 2);
    std::vector<double> cov(16), w1(4);
    EXPECT_EQ(rel_gather_matrix(sc, view(cov), view(w1), false), (std::vector<std::int32_t>{4}));
    // Rows and columns are in the order 1, 3, 4, 2. The second row is item 3 with each of these:
    // 31, its variance 3, 43 and 32.
    const std::vector<double> want = {2, 31, 41, 21, 31, 3, 43, 32, 41, 43, 4, 42, 21, 32, 42, 0};
    EXPECT_EQ(cov, want);
    EXPECT_EQ(w1, (std::vector<double>{std::sqrt(2.0), std::sqrt(3.0), 2.0, 0.0}));
    // The change reaches sc through its view; element 2 belongs to variable 3, which the screening
    // kept.
    means[2] = 1e300;
    EXPECT_EQ(rel_screen_overflow(sc, 10.0), rel::Status::kOverflow);
}

}  // namespace
