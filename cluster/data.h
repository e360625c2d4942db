// The CLUSTER data block: the options, switches, block indices and counters
// of one command, reset by CLUINIT at the start of every command.
//
// Blocks (workspace cell indices, 0 = not reserved, all in 4-byte cells):
//   CLUVLSTB  k dictionary indices of the analysis variables (or items)
//   CLUVARB   k 64-bit values of the current case
//   CLUDATB   the data matrix, CLUMAXN x k 64-bit values, column after
//             column (item i's value of variable v at (v - 1) CLUMAXN + i)
//   CLUACCB   CLUMAXN sequence numbers of the group's accepted cases
//   CLULABB   CLUMAXN case labels of ceil(CLUIDWID / 4) cells each
//   the proximity blocks (prx::CellStore): n(n - 1)/2 packed 32-bit
//             proximities, n diagonal cells; with matrix input the map, one
//             record and the given-cell flags
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "proximities/data.h"

namespace prx {
struct ProximityBlocks;
}

namespace clu {

// The memberships to be saved: per case sequence number, per method (1-7),
// the cluster of the case in the solution with k clusters (k = save minimum
// + index).
struct SavedMemberships {
    std::map<std::int64_t, std::vector<std::int32_t>> values;  // key: case number; 8 x width cells
    std::int32_t width = 0;
};

struct ClusterData {
    char CLUMTEXT[60];
    std::int32_t CLUVNAMX;
    std::int32_t CLUNITEM;
    std::int32_t CLUCMDPS;
    bool CLUNOLST;
    bool CLUIDFLG;
    char CLUROOTS[8][8];  // method m at [m]
    std::int32_t CLUNREJ;
    std::int32_t CLUACCB;
    bool CLUANYMS;
    double CLUSYSMS;
    std::int32_t CLULSTUN;
    std::int32_t CLUTOKP;
    std::int32_t CLUSIGN;
    std::int32_t CLUPGWID;
    std::int32_t CLUIDWID;
    std::int32_t CLUMEASC, CLUMEASP, CLUMEASR;
    std::int32_t CLUNVARS;
    std::int32_t CLUNCASE;
    std::int32_t CLUNSAVE;
    std::int32_t CLUMAXN;
    std::int32_t CLUPRRNG[3][2];  // CLUSTER, DWI, OVE: minimum, maximum
    std::int32_t CLUSVMIN, CLUSVMAX;
    std::int32_t CLUPLMIN, CLUPLMAX, CLUPLINC;
    std::int32_t CLUCASOF;
    std::int32_t CLUVLSTB;
    std::int32_t CLULABB;
    std::int32_t CLUDATB;
    std::int32_t CLUVARB;
    bool CLUFATAL;
    bool CLUNEWPG;
    bool CLUMXOUT, CLUMXIN;
    bool CLUINCL;
    bool CLUSAVFL;
    bool CLUPRDIS, CLUPRCLU, CLUPRDWI, CLUPROVE, CLUPRSCH;
    bool CLUPLVIC, CLUPLHIC, CLUPLDEN;
    bool CLUMETHF[8];  // method m at [m]
    bool CLUROOTF[8];
    bool CLUMETGV, CLUMEAGV;
    std::int32_t CLUIDVAR;
    bool CLUMOLAB;
    // Heading block.
    char CLUHEADS[4][256];
    std::int32_t CLUHEADN[4];
    bool CLUHCONT[4];

    // Sizes of the data and accepted-case blocks, for FREMEM.
    std::int32_t datcells, acccells;
    // The proximity blocks, their sizes and "no value" marks (a missing
    // input value or a cell never written), kept beside them for the
    // compaction and the output.
    prx::CellStore cells;
    // The dictionary and split variables kept while a matrix file's are current.
    prx::SavedDictionary saved_dictionary;
    // The memberships SAVE keeps while the groups are clustered.
    SavedMemberships saved;
};

extern ClusterData CLU;

// The block's proximity blocks, for the shared reservation and release.
prx::ProximityBlocks proximity_blocks();

}  // namespace clu
