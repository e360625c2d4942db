// The agglomeration of hierarchical cluster analysis: n items joined pair by
// pair in n - 1 stages by one of seven methods, on packed 32-bit
// proximities (items i > j at prox[(i - 1)(i - 2)/2 + j - 1]), which it
// overwrites.  Every vector is the caller's; arrays are 0-based here (the
// element of cluster, item or stage k at [k - 1]).  The proximity block and
// the work vectors serve as its working storage (it reserves none): when
// it returns they hold no proximities, row bests or sizes by cluster.
#pragma once

#include <cstdint>

#include "host/workspace.h"

namespace clu {

// The stage vectors (n - 1 elements each; STGNEXT n).
struct Stages {
    std::int32_t* STGCL1;
    std::int32_t* STGCL2;
    float* STGCOEF;
    std::int32_t* STGFST1;
    std::int32_t* STGFST2;
    std::int32_t* STGNEXT;
};

// The work vectors (n elements each; CURCL and MEMTAB only with keep).
struct Work {
    std::int32_t* LASTSTG;
    std::int32_t* ROWBCOL;
    float* ROWBVAL;
    std::int32_t* ACTCL;
    std::int32_t* CLSIZE;
    float* WGSUM;
    std::int32_t* CURCL;
    std::int32_t* MEMTAB;  // t columns of n cells: column of m clusters is max - m + 1
};

}  // namespace clu

// Clusters n items (n >= 2) by method (1 WAVERAGE, 2 BAVERAGE, 3 SINGLE,
// 4 COMPLETE, 5 CENTROID, 6 MEDIAN, 7 WARD; any other as 1).  sign +1: the
// proximities are dissimilarities (smaller is closer); -1 similarities.
// With keep, the memberships of the solutions with max down to min
// clusters go to MEMTAB.  Values that are not numbers never count as
// closer than any other.
void CLUAGGL(const clu::Stages& st, float* prox, const clu::Work& w, std::int32_t n, std::int32_t sign,
             std::int32_t method, std::int32_t max, std::int32_t min, bool keep, Workspace& ws);
