// The RELIABILITY data block (the routines its files share are declared in
// routines.h).
//
// Numbering: lists, scales, items and variable positions are 1-based and the
// tables keep element k at [k] ([0] unused, or 0 where a "previous end" is
// read, as RELSCEND[0] and RELLSEND[0]).
//
//   RELVARLS[f .. f + n - 1]  dictionary indices of list k's n variables,
//                             f = RELLSEND[k - 1] + 1
//   RELITMLS[i0 .. i0 + m - 1]  items of scale s (m items),
//                             i0 = RELSCEND[s - 1] + 1; an item is the
//                             1-based position of its variable in its list
//   RELSCMOD[s]   the model of scale s (rel::Model, codes.h)
//   RELSCSPL[s]   items of part 2 (the last RELSCSPL[s] items of the scale)
//
// Method-2 workspace (64-bit elements from P = RELWSIX, V = RELNVARS):
//   MEANS  P              V         sums, then means, per variable position
//   TRI    P + V          RELNTRI   per list the packed lower triangle of
//                                   cross products, then covariances
//   COV    Z = P+V+TRI    m x m     the scale's covariance matrix
//          (share layout: Z = P + V, over the list's triangle)
//   W1, W2, W3            m each    after COV (share layout: after the
//                                   gathered triangle)
// Method-1 workspace (P, V, I = RELNITEM, S = RELNSCAL):
//   VSUM P, VSSQ P+V+1, VCASE P+2V+1, ITSUM P+3V+1, ITVAL P+3V+I+1,
//   WORK P+3V+2I+1, SCSSQ P+3V+3I+1, P1SSQ +S, P2SSQ +2S.
#pragma once

#include <cstdint>

#include "host/blocks.h"
#include "host/workspace.h"
#include "reliability/codes.h"

inline constexpr int REL_MAXLIST = 10;
inline constexpr int REL_MAXSCAL = 50;
inline constexpr int REL_MAXVARS = 500;
inline constexpr int REL_MAXITEM = 1000;
inline constexpr int REL_MAXSCITEMS = 500;

// The item order and split counts as the command gave them: every split
// group starts from them (the screening of a group reorders the items).
struct RelCommandItems {
    blk::i32 items[REL_MAXITEM + 1] = {};
    blk::i32 split[REL_MAXSCAL + 1] = {};
};

// The matrix files the MATRIX subcommand opened.
struct RelMatrixFiles {
    bool in_named = false;            // MATRIX=IN names a file (else the working file)
    bool out_named = false;           // MATRIX=OUT names a file (else it replaces the working file)
    bool in_dictionary_read = false;  // the input's dictionary was read (MTIDICID is one of its own)
};

struct ReliabilityData {
    blk::f64 RELNCASE[REL_MAXLIST + 1] = {};
    blk::i32 RELNLIST = 0;
    blk::i32 RELNSCAL = 0;
    blk::i32 RELNVARS = 0;
    blk::i32 RELNTRI = 0;
    blk::i32 RELNZERO = 0;
    blk::i32 RELNITEM = 0;
    blk::i32 RELWSIX = 0;
    blk::i32 RELWSLEN = 0;
    blk::i32 RELNSPLT = 0;
    blk::i32 RELNFACT = 0;
    blk::flag RELINCL = 0;
    blk::flag RELMXACT = 0;
    blk::flag RELWSHLD = 0;
    blk::flag RELMATIN = 0;
    blk::flag RELMATOU = 0;
    blk::i32 RELVARLS[REL_MAXVARS + 1] = {};
    blk::i32 RELITMLS[REL_MAXITEM + 1] = {};
    blk::i32 RELSCEND[REL_MAXSCAL + 1] = {};
    blk::i32 RELSCMOD[REL_MAXSCAL + 1] = {};
    blk::i32 RELSCSPL[REL_MAXSCAL + 1] = {};
    blk::i32 RELLSEND[REL_MAXLIST + 1] = {};
    blk::i32 RELLSNSC[REL_MAXLIST + 1] = {};
    blk::i32 RELFACVR[9] = {};
    // Scale names, 8 characters each; entry s (1..50) is scale s ("ALL" for
    // a default scale); blank after the reset.
    char RELSCNAM[REL_MAXSCAL + 2][8] = {};
    // Values of the factor variables of the matrix input's group in hand.
    double RELFACVL[9] = {};
    RelCommandItems command_items;
    RelMatrixFiles matrix_files;
};

extern ReliabilityData REL;

void rel_save_command_items();
void rel_restore_command_items();

namespace rel {

// The defaults of a new command (called first by the parse).
void reset_data_block();

// The model of scale s.
inline Model model(std::int32_t s) { return static_cast<Model>(REL.RELSCMOD[s]); }

// The variable of item i (1-based) of the scale whose first item is i0, in
// the list whose first variable is f.
inline std::int32_t item_variable(std::int32_t f, std::int32_t i0, std::int32_t i) {
    return REL.RELVARLS[f + REL.RELITMLS[i0 + i - 1] - 1];
}

}  // namespace rel
