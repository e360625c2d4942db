// The QUICK CLUSTER data block: the options, switches, counters and
// workspace block indices that every QUICK CLUSTER routine shares.
// kme::reset_data (data.cpp, called by KMEINIT) puts it into its defaults at
// the start of every command.
//
// Workspace blocks are reserved in 4-byte cells: a block index is the cell
// index of the block's first cell (0 = not reserved).  64-bit element e
// (1-based) of a block at index b is the real at cell b + 2 (e - 1); the
// helpers below hand out block-bounded views.
//
// A centre set is k rows of KMENVARS values, row by row: centre u's value of
// variable j is element (u - 1) * KMENVARS + j.
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"

struct QuickClusterData {
    char KMECLNAM[8];        // SAVE CLUSTER name
    char KMEDSNAM[8];        // SAVE DISTANCE name
    char KMELINE[256];       // working print line
    char KMEHEAD1[256];      // pending heading 1 (table title)
    char KMEHEAD2[256];      // pending heading 2 (column heading)
    double KMECONV = 0.02;   // CONVERGE
    double KMESYSMS = 0.0;   // system-missing value
    std::int32_t KMETOKPS = 0;
    std::int32_t KMELSTUN = 6;
    std::int32_t KMETOKEN = 0;
    std::int32_t KMEPGWID = 132;
    std::int32_t KMEHDLN[3] = {0, 0, 0};  // [1] heading 1, [2] heading 2
    std::int32_t KMENCLUS = 2;
    std::int32_t KMENVARS = 0;
    std::int32_t KMEPWDTH = 1;
    std::int32_t KMENNEW = 0;
    std::int32_t KMEIDTYP = 0;
    std::int32_t KMEFILUN = 0;
    std::int32_t KMEOUTUN = 0;
    std::int32_t KMEFNVAR = 0;
    std::int32_t KMEMXITR = 10;
    std::int32_t KMEITNUM = 1;
    std::int32_t KMENSPLT = 1;
    // Workspace block indices (cells).
    std::int32_t KMEVARIX = 0, KMEVARNM = 0, KMECENTR = 0, KMECENT2 = 0, KMECASEV = 0, KMECDIST = 0;
    std::int32_t KMECLCNT = 0, KMECLWGT = 0, KMEVWGT = 0, KMESPDON = 0, KMESPCEN = 0, KMESPMIN = 0;
    std::int32_t KMEHISTB = 0, KMEANOVB = 0, KMEMISSM = 0, KMEFREC = 0, KMEFPOS = 0, KMESPSKP = 0;
    std::int32_t KMEINITV = 0;
    blk::flag KMEPASS2 = 0;
    blk::flag KMEFRSW = 0;
    blk::flag KMESKIPD = 0;
    blk::flag KMETITLD = 0;
    blk::flag KMEOUTFL = 0;
    blk::flag KMEPRCLU = 0;
    blk::flag KMEPRINI = 1;
    blk::flag KMEPRDIS = 0;
    blk::flag KMEPRANO = 0;
    blk::flag KMESAVE[3] = {0, 0, 0};  // [1] SAVE CLUSTER (KMESVCLU), [2] SAVE DISTANCE (KMESVDIS)
    blk::flag KMEFILFL = 0;
    blk::flag KMEINIFL = 0;
    blk::flag KMENOINI = 0;
    blk::flag KMENOUPD = 1;
    blk::flag KMELISTW = 1;
    blk::flag KMEINCL = 0;
    blk::flag KMEPAIRW = 0;
    blk::flag KMECONT1 = 0;
    std::int32_t KMEIDVAR = 0;
    // Positions of the new variables in the working dictionary (0 = none),
    // known once the final pass has appended them.
    std::int32_t KMECLPOS = 0, KMEDSPOS = 0;
    // Rows of the case listing: the ID column width of the final pass.
    std::int32_t KMEIDWID = 8;
};

extern QuickClusterData KME;

namespace kme {
// The block in its defaults (called first by KMEINIT for every command).
void reset_data();
}  // namespace kme

inline blk::flag& KMESVCLU() { return KME.KMESAVE[1]; }  // kme::kSaveCluster
inline blk::flag& KMESVDIS() { return KME.KMESAVE[2]; }  // kme::kSaveDistance

// Block sizes that several routines need.
inline std::int64_t kme_set_size() { return static_cast<std::int64_t>(KME.KMENCLUS) * KME.KMENVARS; }
// KMECDIST is reserved when the centres are chosen from the data or PRINT
// DISTANCE asks for the distance table.
inline bool kme_needs_cdist() {
    return (!KME.KMEFILFL && !KME.KMEINIFL && !KME.KMENOINI) || KME.KMEPRDIS;
}

// Block-bounded views of the blocks (element 1 at [0] and (1)): n is the
// number of elements the caller will touch, and making the view checks that
// they lie inside one reserved block.  Kernels take view.data().
inline quav::View<double> kme_r8(Workspace& ws, std::int64_t index, std::int64_t n) { return ws.view_r8c(index, n); }
inline quav::View<std::int32_t> kme_i4(Workspace& ws, std::int64_t index, std::int64_t n) {
    return ws.view_i4(index, n);
}

// The two centre sets of KMECENTR.
inline quav::View<double> kme_set1(Workspace& ws) { return kme_r8(ws, KME.KMECENTR, kme_set_size()); }
inline quav::View<double> kme_set2(Workspace& ws) { return kme_r8(ws, KME.KMECENT2, kme_set_size()); }
// Split group g's place (1-based) in KMESPCEN.
inline quav::View<double> kme_group_centres(Workspace& ws, std::int32_t g) {
    return kme_r8(ws, static_cast<std::int64_t>(KME.KMESPCEN) + 2 * (g - 1) * kme_set_size(), kme_set_size());
}
// The largest size of a clustering value or centre value: beyond it the
// squared distances (and the sums of squares of the analysis of variance)
// could pass the largest real and every distance would tie.
constexpr double kKmeLargest = 1e100;
// Below this squared distance (differences below about 1E-145) the squares
// of the differences lose their digits or become 0, so that distinct
// centres can look equally near.
constexpr double kKmeTiny = 1e-290;
// True when some valid (not system-missing) value of v passes kKmeLargest.
inline bool kme_too_large(quav::View<const double> v) {
    for (const double x : v.span())
        if (!(x >= -kKmeLargest && x <= kKmeLargest) && x != KME.KMESYSMS) return true;
    return false;
}
// The current case's values (the case vector, position v at [v - 1]).
quav::View<double> kme_case_values(Workspace& ws);
