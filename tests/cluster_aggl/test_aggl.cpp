// The agglomeration against R's hclust (single, complete, average,
// centroid, median, Ward) and a brute-force average linkage within groups,
// on USArrests; the tie rules by hand; memberships against cutree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cluster/aggl.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/workspace.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"
#include "tests/common/checked_view.h"

namespace {

#include "tests/cluster_aggl/reference_values.inc"

// A checked view of a test array.
template <class T>
auto view(T& v) {
    return quavtest::checked_view(v);
}

// Stages of a run, stage k at index k - 1, with clusters and stages numbered from 1. In fst1, fst2
// and next a 0 means that there is no such stage. The vectors have n cells although there are n -
// 1 stages.
struct Result {
    std::vector<std::int32_t> cl1, cl2, fst1, fst2, next, memtab;
    std::vector<float> coef;
};

// Runs the agglomeration on packed proximities.
Result agglomerate(std::vector<float> prox, int n, int sign, int method, int max = 0, int min = 0) {
    Workspace ws(1 << 16);
    Result r;
    r.cl1.resize(n);
    r.cl2.resize(n);
    r.fst1.resize(n);
    r.fst2.resize(n);
    r.next.resize(n);
    r.coef.resize(n);
    // The views handed to CLUAGGL point into these vectors, which therefore have to stay in scope
    // until it returns.
    std::vector<std::int32_t> last(n), rbc(n), act(n), size(n), curcl(n);
    std::vector<float> rbv(n), wg(n);
    const bool keep = max > 0;
    // One column of n memberships per kept number of clusters: max 5 and min 2 give 4n cells. With
    // nothing kept a single cell remains.
    r.memtab.assign(static_cast<std::size_t>(keep ? (max - min + 1) * n : 1), 0);
    clu::Stages st{view(r.cl1), view(r.cl2), view(r.coef), view(r.fst1), view(r.fst2), view(r.next)};
    clu::Work w{view(last), view(rbc), view(rbv), view(act), view(size), view(wg), view(curcl), view(r.memtab)};
    // The proximities came in by value, so a run that overwrites the cells leaves the caller's
    // vector as it was.
    CLUAGGL(st, view(prox), w, n, sign, method, max, min, keep, ws);
    return r;
}

std::vector<float> measure(int code) {
    Workspace ws(1 << 16);
    std::vector<double> x(static_cast<std::size_t>(kN) * 4);
    // The reference data lie case by case, but compute_measure gets them variable by variable:
    // variable 2 of case 1, both from 0, moves from kData[6] to x[2 * kN + 1].
    for (int c = 0; c < kN; ++c)
        for (int t = 0; t < 4; ++t) x[static_cast<std::size_t>(t) * kN + c] = kData[c * 4 + t];
    std::vector<float> packed(static_cast<std::size_t>(prx::packed_cells(kN))), diag(kN);
    prx::compute_measure(code, 2, 2, CMNMCH.MCH0084, view(x), kN, kN, 4, view(packed), view(diag), ws);
    return packed;
}

TEST(Agglomeration, AgreesWithHclust) {
    struct Case {
        const char* what;
        int method, code;
        const int* pairs;
        const double* coef;
    } cases[] = {
        {"WAVERAGE", 1, 1, kWAveragePairs, kWAverageCoef}, {"BAVERAGE", 2, 1, kAveragePairs, kAverageCoef},
        {"SINGLE", 3, 1, kSinglePairs, kSingleCoef},       {"COMPLETE", 4, 1, kCompletePairs, kCompleteCoef},
        {"CENTROID", 5, 4, kCentroidPairs, kCentroidCoef}, {"MEDIAN", 6, 4, kMedianPairs, kMedianCoef},
        {"WARD", 7, 4, kWardPairs, kWardCoef},
    };
    // The pairs lie flat, two cluster numbers per stage, so stage 1 is at pairs[0] and pairs[1]. A
    // wrong tie or a wrong update shows up as a different pair from that stage on.
    for (const Case& c : cases) {
        const Result r = agglomerate(measure(c.code), kN, +1, c.method);
        for (int k = 0; k < kN - 1; ++k) {
            EXPECT_EQ(r.cl1[k], c.pairs[2 * k]) << c.what << " stage " << k + 1;
            EXPECT_EQ(r.cl2[k], c.pairs[2 * k + 1]) << c.what << " stage " << k + 1;
            // The tolerance is relative above 1 and absolute below it: a coefficient of 2000 may
            // differ by 0.01, one of 0.5 by 5e-6.
            EXPECT_NEAR(r.coef[k], c.coef[k], 5e-6 * std::max(1.0, std::fabs(c.coef[k]))) << c.what << " stage " << k + 1;
        }
    }
}

TEST(Agglomeration, MembershipsAgreeWithCutree) {
    const Result r = agglomerate(measure(1), kN, +1, 2, 5, 2);
    // The columns run from the largest number of clusters down, so column 0 holds 5 clusters and
    // column 3 holds 2. The labels themselves are compared, not just the grouping, so the
    // numbering of the clusters has to match too.
    const int* cut[4] = {kAverageCut5, kAverageCut4, kAverageCut3, kAverageCut2};
    for (int col = 0; col < 4; ++col)
        for (int i = 0; i < kN; ++i) EXPECT_EQ(r.memtab[static_cast<std::size_t>(col) * kN + i], cut[col][i]) << 5 - col << " clusters, item " << i + 1;
}

TEST(Agglomeration, TiesAndStageLinks) {
    // Four items, all proximities equal.
    const std::vector<float> equal(6, 1.0f);
    // Among equal row bests the last row is taken, and at the start its last column, hence 3 with
    // 4. SINGLE then keeps the row bests, so row 3 still points at 2.
    Result s = agglomerate(equal, 4, +1, 3);
    EXPECT_EQ((std::vector<int>{s.cl1[0], s.cl2[0], s.cl1[1], s.cl2[1], s.cl1[2], s.cl2[2]}),
              (std::vector<int>{3, 4, 2, 3, 1, 2}));
    // The average method searches row 3 again after the first join, and in that search the first
    // of equal columns stays; stage 2 therefore joins 1 with 3.
    Result b = agglomerate(equal, 4, +1, 2);
    EXPECT_EQ((std::vector<int>{b.cl1[0], b.cl2[0], b.cl1[1], b.cl2[1], b.cl1[2], b.cl2[2]}),
              (std::vector<int>{3, 4, 1, 3, 1, 2}));
    // Three items: stage 2 links back to stage 1.
    const std::vector<float> three = {1.0f, 5.0f, 4.0f};  // (2,1) 1, (3,1) 5, (3,2) 4
    Result t = agglomerate(three, 3, +1, 3);
    EXPECT_EQ(t.cl1[0], 1);
    EXPECT_EQ(t.cl2[0], 2);
    // Cluster 1 was formed at stage 1, while item 3 enters stage 2 as a single item and has no
    // earlier stage.
    EXPECT_EQ(t.fst1[1], 1);
    EXPECT_EQ(t.fst2[1], 0);
    EXPECT_EQ(t.next[0], 2);
    EXPECT_EQ(t.next[1], 0);
    EXPECT_FLOAT_EQ(t.coef[1], 4.0f);
}

TEST(Agglomeration, SimilaritiesJoinTheLargestValueFirst) {
    // (2,1) .9, (3,1) .2, (3,2) .5: join 1 and 2 first.
    const std::vector<float> sim = {0.9f, 0.2f, 0.5f};
    // A sign of -1 marks the cells as similarities, which turns round what counts as better in the
    // search and in the updates.
    Result single = agglomerate(sim, 3, -1, 3);
    Result complete = agglomerate(sim, 3, -1, 4);
    Result median = agglomerate(sim, 3, -1, 6);
    EXPECT_EQ(single.cl2[0], 2);
    EXPECT_FLOAT_EQ(single.coef[0], 0.9f);
    EXPECT_FLOAT_EQ(single.coef[1], 0.5f);    // SINGLE keeps the larger
    EXPECT_FLOAT_EQ(complete.coef[1], 0.2f);  // COMPLETE the smaller
    // MEDIAN: (0.2 + 0.5)/2 - 0.9/4 + 0.25.
    EXPECT_NEAR(median.coef[1], 0.35 - 0.225 + 0.25, 1e-6);
}

TEST(Agglomeration, ValuesThatAreNotNumbersNeverBreakTheRun) {
    // The six cells are the packed triangle of four items. Coefficients are not checked, since
    // they may be no numbers themselves; the stages must still join a lower valid cluster with a
    // higher one.
    std::vector<float> v = {NAN, INFINITY, NAN, 2.0f, NAN, 1.0f};
    for (int method = 1; method <= 7; ++method) {
        Result r = agglomerate(v, 4, +1, method);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(r.cl1[k], 1) << method;
            EXPECT_GT(r.cl2[k], r.cl1[k]) << method;
        }
    }
}

TEST(Agglomeration, AShortViewIsReportedAndNothingWritten) {
    // Four items want 6 packed cells, 3 stages and 4 work cells; each case
    // takes one view a cell short.
    const quav::DiagMode mode = quav::diag_mode();
    // In this mode the call returns and its diagnostic can be counted afterwards. The mode
    // outlives the test, so the old one is put back at the end.
    quav::set_diag_mode(quav::DiagMode::Record);
    // Case 0 gives 5 proximities for 6, case 1 gives 2 cells of cl1 for 3 stages, case 2 gives 3
    // cells of act for 4 items and case 3 gives 7 membership cells for 8.
    for (int shortened = 0; shortened < 4; ++shortened) {
        Workspace ws(1 << 16);
        std::vector<float> prox(shortened == 0 ? 5 : 6, 1.0f), coef(4, -7.0f), rbv(4), wg(4);
        std::vector<std::int32_t> cl1(shortened == 1 ? 2 : 4, -7), cl2(4, -7), fst1(4), fst2(4), next(4),
            last(4), rbc(4), act(shortened == 2 ? 3 : 4), size(4), curcl(4), memtab(shortened == 3 ? 7 : 8);
        const clu::Stages st{view(cl1), view(cl2), view(coef), view(fst1), view(fst2), view(next)};
        const clu::Work w{view(last), view(rbc), view(rbv), view(act), view(size), view(wg), view(curcl), view(memtab)};
        quav::clear_recorded_diags();
        CLUAGGL(st, view(prox), w, 4, +1, 2, 3, 2, true, ws);  // keeps 3 and 2 clusters: 8 cells
        EXPECT_EQ(quav::recorded_diags().size(), 1u) << shortened;
        // The -7 is a marker filled in beforehand. cl2 and coef have full length in all four
        // cases, so a marker still there means that the views were checked before the first stage
        // was stored.
        EXPECT_EQ(cl2[0], -7) << shortened;
        EXPECT_EQ(coef[0], -7.0f) << shortened;
    }
    quav::clear_recorded_diags();
    quav::set_diag_mode(mode);
}

}  // namespace
