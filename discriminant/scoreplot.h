// The printer plots of the classification pass: the scatterplots of the
// first two functions and the histograms of the first function, drawn from
// the grids and counts the case loop fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/view.h"

// The grids and the histogram counts are arrays of the classification work
// area, handed over before setup.
struct DscScorePlots {
    bool com = false, sep = false, scatter = false, histo = false;
    double xst = 1, yst = 1, xmn = 0, ymx = 0, xcu = 1, yru = 1, x0 = 0, y0 = 0;
    std::int32_t groups = 0;           // G + 1 (the last for the ungrouped cases)
    quav::View<char> combined;         // the all-groups grid
    quav::View<char> separate;         // one grid per position 1..G + 1
    std::int64_t stride = 0;           // characters from one separate grid to the next
    quav::View<double> hist;           // bins x (G + 1)
    std::string territory;             // the group symbol of each column
    std::vector<std::int32_t> present; // the positions with cases, ascending: the only ones with counts

    // Grid 0 the combined one, g the separate one of position g.
    quav::View<char> grid(std::int32_t g) const {
        return g == 0 ? combined : separate.sub(std::int64_t{g - 1} * stride + 1, stride);
    }
    double& H(std::int32_t bin, std::int32_t g) { return hist[std::int64_t{g - 1} * width() + bin - 1]; }
    double H(std::int32_t bin, std::int32_t g) const { return hist[std::int64_t{g - 1} * width() + bin - 1]; }
    static std::int32_t width();
    static std::int32_t height();
    // Prepares the plots of one split group: largest centroid coordinate M;
    // totals: the G + 2 group totals, whose positions with cases are the only
    // separate grids a case can reach (only those are blanked).
    void setup(bool combined_plot, bool separate_plots, std::int32_t k, std::int32_t G, double M,
               quav::View<const std::int32_t> totals);
    std::int32_t column(double x) const;
    std::int32_t row(double y) const;
    // One case of group index g (G + 1 ungrouped) with its symbol.
    void place(std::int32_t g, char symbol, double s1, double s2, double weight);
};

// The symbol of a group with symbol number n.
char dsc_symbol(std::int32_t n);
// A scatterplot of one grid.
void dsc_scatter(const DscScorePlots& p, quav::View<const char> grid);
// A histogram of groups first .. last (G + 1: the ungrouped cases);
// symbols: the symbol numbers of the G groups; cen_cols: the centroid
// column of each of the G groups (0: none).
void dsc_histogram(const DscScorePlots& p, std::int32_t first, std::int32_t last, quav::View<const std::int32_t> symbols,
                   quav::View<const std::int32_t> cen_cols, bool centroids);
