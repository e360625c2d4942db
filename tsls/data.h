// The 2SLS data block: all state of one command.
#pragma once

#include <cstdint>
#include <vector>

#include "host/regression_shared.h"
#include "tsls/codes.h"

// The 2SLS data block: reset at the start of every command.
struct TslsData {
    double mincases = 0.0;
    std::int32_t nendo = 0, ninst = 0, nusable = 0;
    std::int32_t endoix = 0, instix = 0, usableix = 0;  // cells
    std::int32_t neq = 0, nunion = 0, splitst = 0, first = 0;
    std::int32_t unionix = 0, constix = 0, descix = 0;  // cells
    std::int32_t caseix = 0, workix = 0, instwkix = 0;  // 8-byte elements
    std::int32_t packix = 0, iststix = 0, failix = 0;   // cells
    std::int32_t accix = 0;                             // 8-byte elements (4n)
    std::int32_t acc[4] = {0, 0, 0, 0};                 // the four vectors
    std::int32_t crossix = 0, corrix = 0;               // 8-byte elements
    std::int32_t imatix = 0;                            // 8-byte elements
    std::int32_t descblk = 0;                           // cells: the descriptors
    // The applied model.
    std::int32_t apneq = 0, apcountsix = 0, apnamesix = 0, apnendo = 0, apendoix = 0, apninst = 0, apinstix = 0;
    std::int32_t apident = 0;
    std::int32_t identify = 0;
    std::int32_t nothing = 1;
    std::int32_t print = tsl::kPrintDefault;
    std::int32_t constant = 1;
    std::int32_t newvmode = quav::kNoNewVariables;
    std::int32_t cinpct = 95;
    std::int32_t apconst = 1;
    std::int32_t constgiven = 0;
    // Parse flags that the completion needs.
    bool seen_equation = false, seen_endo = false, seen_inst = false;
    // Reached the model record (the directory is then written).
    bool model_written = false;
    // Per equation: estimated in some split group (gets new variables).
    std::vector<bool> estimated_any;
};
extern TslsData TSL;

// The block at its defaults: the session settings for the print level, the
// constant, the new variables and CINPCT.
void tsl_reset_data();
