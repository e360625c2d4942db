// The agglomeration of hierarchical cluster analysis: n items joined pair by
// pair in n - 1 stages by one of seven methods, on packed 32-bit
// proximities (items i > j at prox[(i - 1)(i - 2)/2 + j - 1]), which it
// overwrites.  Every vector is a view of the caller's block (the element of
// cluster, item or stage k at [k - 1]); each must hold the elements said
// below, or a checked run reports it and nothing is done.  The proximity
// block and
// the work vectors serve as its working storage (it reserves none): when
// it returns they hold no proximities, row bests or sizes by cluster.
#pragma once

#include <cstdint>

#include "host/view.h"
#include "host/workspace.h"

namespace clu {

// The stage vectors (n - 1 elements each; STGNEXT n).
struct Stages {
    quav::View<std::int32_t> STGCL1;
    quav::View<std::int32_t> STGCL2;
    quav::View<float> STGCOEF;
    quav::View<std::int32_t> STGFST1;
    quav::View<std::int32_t> STGFST2;
    quav::View<std::int32_t> STGNEXT;
};

// The work vectors (n elements each; CURCL and MEMTAB only with keep).
struct Work {
    quav::View<std::int32_t> LASTSTG;
    quav::View<std::int32_t> ROWBCOL;
    quav::View<float> ROWBVAL;
    quav::View<std::int32_t> ACTCL;
    quav::View<std::int32_t> CLSIZE;
    quav::View<float> WGSUM;
    quav::View<std::int32_t> CURCL;
    // A column of n cells per solution kept: the column of m clusters is
    // max - m + 1 (m from min to max, 2 <= m <= n - 1).
    quav::View<std::int32_t> MEMTAB;
};

}  // namespace clu

// Clusters n items (n >= 2) by method (1 WAVERAGE, 2 BAVERAGE, 3 SINGLE,
// 4 COMPLETE, 5 CENTROID, 6 MEDIAN, 7 WARD; any other as 1).  sign +1: the
// proximities are dissimilarities (smaller is closer); -1 similarities.
// With keep, the memberships of the solutions with max down to min
// clusters go to MEMTAB.  Values that are not numbers never count as
// closer than any other.  prox holds at least the n(n - 1)/2 cells.
void CLUAGGL(const clu::Stages& st, quav::View<float> prox, const clu::Work& w, std::int32_t n, std::int32_t sign,
             std::int32_t method, std::int32_t max, std::int32_t min, bool keep, Workspace& ws);
