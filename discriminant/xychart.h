// The score charts of the classification pass: scatter charts of the first
// two functions, one per group with cases and one for the ungrouped cases
// (PLOT SEPARATE), one of all groups (PLOT COMBINED), each with the group
// centroids.  Nothing of them goes to the listing.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workspace.h"

struct DscScoreCharts {
    std::int32_t G = 0;                 // groups; position G + 1 the ungrouped cases
    bool open = false;                  // scatter charts were opened for the split group
    bool com = false, sep = false;
    // The positions with cases, ascending: position p's separate chart record
    // and its series in the all-groups chart are both its rank here (sized by
    // the groups that hold cases, not by the group range).
    std::vector<std::int32_t> with_cases;
    std::vector<double> extents;          // per chart record: min/max of score 1, min/max of score 2

    // The rank (from 1) of position p among the positions with cases, 0 when it has none.
    std::int32_t rank_of(std::int32_t p) const;

    // Opens the charts of one analysis in one split group.  labels: G group
    // labels of 24 characters; totals: G + 2 group totals of the split group
    // (G + 1 the ungrouped cases, G + 2 all cases); centroids: nf per group.
    void set(Workspace& ws, quav::View<const char> labels, quav::View<const std::int32_t> totals,
             quav::View<const double> centroids,
             std::int32_t nf, std::int32_t groups, bool scatter, bool combined, bool separate,
             std::int32_t analysis);
    // One case of position g with its first two scores.
    void point(Workspace& ws, std::int32_t g, double s1, double s2, double weight);
    // Sets the axis extents and closes (and produces) every chart opened;
    // printflag is set when a chart is also to be printed in the listing.
    void close(Workspace& ws, quav::View<const std::int32_t> totals, bool& printflag);
};

// A group's label text (its first 20 characters without trailing blanks,
// or "Group" and its code) written into text from the 1-based position pos;
// last := the position of its last character.
void DSCGRLAB(char* text, std::int32_t pos, std::int32_t& last, const char* label, std::int32_t code);
