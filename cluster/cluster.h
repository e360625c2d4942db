// The CLUSTER command: hierarchical cluster analysis of the cases of the
// active file, or of the items of a proximity matrix file, by seven
// agglomeration methods, with the schedule, the cluster memberships and
// proximity matrix materials.
#pragma once

#include <cstdint>
#include <string>

#include "host/view.h"
#include "host/workspace.h"

// Carries out one CLUSTER command.
void CLUSTR(Workspace& ws);

void CLUINIT(Workspace& ws);
void CLUPARSE(Workspace& ws);
void CLUVARS(Workspace& ws);
void CLUREAD(Workspace& ws);
void CLUALLOC(Workspace& ws);
void CLUPRSET(Workspace& ws);
void CLUDINFO(Workspace& ws);
void CLUDRIVE(Workspace& ws);
void CLUFREE(Workspace& ws);
// Computes the proximities of the group into its packed and diagonal cells.
void CLUPAIR(Workspace& ws);
// The correlation and the chi-square (code 8) or phi-square (9) measures of
// the n items of the data matrix (maxn x k values, column after column) into
// the packed cells.
void CLUCORR(quav::View<const double> data, quav::View<float> prox, std::int64_t maxn, std::int32_t n, std::int32_t k,
             Workspace& ws);
void CLUCHISQ(quav::View<const double> data, quav::View<float> prox, std::int32_t code, std::int32_t k, std::int32_t n,
              std::int64_t maxn, Workspace& ws);

// Listing helpers (print.cpp).
namespace clu {
// Heading h of the running headings (prx::Heading) := text, at most 247
// characters.
void set_heading(int h, const std::string& text);
}  // namespace clu
void CLUTITLE();
void CLUCONT(bool first);
void CLULINES(std::int32_t n);
void CLUDASH();
void CLULABEL(const char* title, std::int32_t n);
void CLUMLABL(char* line, std::int32_t& pos, std::int32_t code, std::int32_t p, std::int32_t r);
void CLUMETHL(char* line, std::int32_t& pos, std::int32_t m);
// The schedule of the n - 1 stages (views of the stage vectors) and the
// memberships (n items, a column of each number of clusters up to max).
void CLUSCHED(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<const float> coef,
              quav::View<const std::int32_t> fst1, quav::View<const std::int32_t> fst2,
              quav::View<const std::int32_t> next, std::int32_t method, Workspace& ws);
void CLUMEMB(quav::View<const std::int32_t> memtab, std::int32_t n, std::int32_t t, std::int32_t max, std::int32_t pmin,
             std::int32_t pmax, std::int32_t method, Workspace& ws);
void CLUPRMAT(quav::View<const float> prox, Workspace& ws);

// Saved memberships (save.cpp).
void CLUSAVEV(Workspace& ws);
namespace clu {
void save_reset();
// Keeps one method's memberships of the group's n items (memtab: a column
// of n cells per number of clusters, the column of m clusters max - m + 1).
void save_group(quav::View<const std::int32_t> memtab, std::int32_t n, std::int32_t max, std::int32_t method,
                Workspace& ws);
}  // namespace clu

// Character plots (print_plots.cpp).  The vectors are views of the caller's
// workspace blocks.
#include "host/view.h"
namespace clu {
// The dendrogram's vectors: the grid (50 characters a row, n rows), the
// item of each row, the row of each item, how far each row is drawn, the
// column of each stage (n each) and the 25 scale values.
struct Dendrogram {
    quav::View<char> grid;
    quav::View<std::int32_t> rowitem, rowof, reach, pos;
    quav::View<float> scale;
};
// The plotting order (n items) and the icicle table: one row of stride
// characters per plotted number of clusters.
void CLUICDAT(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<std::int32_t> order,
              quav::View<char> table, std::int64_t stride, std::int32_t min, std::int32_t max, std::int32_t inc,
              std::int32_t n);
void CLUVICIC(quav::View<char> table, std::int64_t stride, quav::View<std::int32_t> order, std::int32_t min,
              std::int32_t inc, std::int32_t method, Workspace& ws);
void CLUHICIC(quav::View<char> table, std::int64_t stride, quav::View<std::int32_t> order, std::int32_t min,
              std::int32_t inc, std::int32_t method, Workspace& ws);
void CLUDENDRO(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<const float> coef,
               quav::View<std::int32_t> fst1, quav::View<std::int32_t> fst2, quav::View<const std::int32_t> next,
               std::int32_t n, std::int32_t method, const Dendrogram& d, Workspace& ws);
}  // namespace clu

// Matrix output (matrix_out.cpp).
void CLUMXDIC(Workspace& ws, std::int32_t& status);
void CLUMODIC(std::int32_t n, Workspace& ws);
void CLUMOWRT(quav::View<const float> prox, quav::View<const float> diag, std::int32_t n, quav::View<std::int32_t> acc,
              Workspace& ws);
// Matrix input (matrix_in.cpp).
void CLUMIRD(Workspace& ws, std::int32_t nsplit, std::int32_t matrix_count, bool& warned, bool& skip);
