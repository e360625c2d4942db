// The printer plots of the classification pass: the scatterplots of the
// first two functions and the histograms of the first function, drawn from
// the grids and counts the case loop fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DscScorePlots {
    bool com = false, sep = false, scatter = false, histo = false;
    double xst = 1, yst = 1, xmn = 0, ymx = 0, xcu = 1, yru = 1, x0 = 0, y0 = 0;
    std::int32_t groups = 0;           // G + 1 (the last for the ungrouped cases)
    std::vector<std::string> grids;    // [0] combined, [g] group g (1..G + 1)
    std::vector<double> hist;          // bins x (G + 1)
    std::string territory;             // the group symbol of each column

    double& H(std::int32_t bin, std::int32_t g) { return hist[static_cast<std::size_t>((g - 1) * width() + bin - 1)]; }
    double H(std::int32_t bin, std::int32_t g) const { return hist[static_cast<std::size_t>((g - 1) * width() + bin - 1)]; }
    static std::int32_t width();
    static std::int32_t height();
    // Prepares the plots of one split group: largest centroid coordinate M.
    void setup(bool combined, bool separate, std::int32_t k, std::int32_t G, double M);
    std::int32_t column(double x) const;
    std::int32_t row(double y) const;
    // One case of group index g (G + 1 ungrouped) with its symbol.
    void place(std::int32_t g, char symbol, double s1, double s2, double weight);
};

// The symbol of a group with symbol number n.
char dsc_symbol(std::int32_t n);
// A scatterplot of one grid.
void dsc_scatter(const DscScorePlots& p, const std::string& grid);
// A histogram of groups first .. last; cen_cols: for each group of the
// range with cases, its symbol and centroid column (column 0: none).
void dsc_histogram(const DscScorePlots& p, std::int32_t first, std::int32_t last, const std::vector<char>& symbols,
                   const std::vector<std::int32_t>& cen_cols, bool centroids);
