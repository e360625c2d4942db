// The preparation of separate-groups classification (DSCCLPRE): the kernels
// that compute each group's covariance matrix of the canonical functions,
// its rank, log determinant and inverse, and the pooled matrix of the
// full-rank groups (classprep.cpp), and the printers of its tables
// (print_classprep.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "host/view.h"
#include "host/workspace.h"

namespace dsc {

// A k x k matrix of the functions, column-major; the kernels fill and read
// the cells (b, t) with b <= t.
struct FunctionMatrix {
    std::vector<double> cells;
    std::int32_t k = 0;
    explicit FunctionMatrix(std::int32_t order)
        : cells(static_cast<std::size_t>(order) * static_cast<std::size_t>(order), 0.0), k(order) {}
    double& operator()(std::int64_t b, std::int64_t t) { return cells[static_cast<std::size_t>((t - 1) * k + b - 1)]; }
    double operator()(std::int64_t b, std::int64_t t) const {
        return cells[static_cast<std::size_t>((t - 1) * k + b - 1)];
    }
};

// The sums of the test of equality over the groups: those of full rank
// (ns) and the pooled cross products of the singular ones of rank above 0
// (packed, k(k+1)/2); nc counts the groups whose functions are constant.
struct EqualitySums {
    double S1 = 0, S2 = 0, SL = 0, Sn = 0;
    std::int32_t ns = 0, nc = 0;
    std::vector<double> A;
};

// One group's covariance matrix of the k functions: blk the group's block of
// augmented cross products (its last cell the group's weight n), anavars
// the p entered variables' positions, zv the a x k function coefficients.
// Q is p x p scratch.
void function_covariance(quav::View<const double> blk, quav::View<const std::int32_t> anavars,
                         quav::View<const double> zv, std::int32_t a, std::int32_t p, std::int64_t ntri, double n,
                         std::vector<double>& Q, FunctionMatrix& F);

// The rank of F (the functions not linearly dependent on preceding ones),
// the sum of the logs of its pivots (hl, half the log determinant) and its
// inverse over the kept functions, packed, dropped rows and columns zero
// (inv, k(k+1)/2 cells).  d is k cells of scratch.
std::int32_t invert_function_covariance(const FunctionMatrix& F, double& hl, quav::View<double> inv,
                                        std::vector<double>& d, Workspace& ws);

// Adds a group of weight n, rank r and sum of logs hl to the sums.
void add_to_equality_sums(EqualitySums& e, const FunctionMatrix& F, std::int32_t r, double hl, double n);

// The log of the determinant of the full-rank groups' own pooled matrix
// (with ns below the g non-empty groups); false when that matrix is not
// positive definite.
bool full_rank_pooled_log_det(const EqualitySums& e, double N, std::int32_t g, std::int32_t k, double& lp,
                              Workspace& ws);

// --- printers (print_classprep.cpp) ----------------------------------------

// The title of the group covariance matrices (STATISTICS GCOV).
void print_gcov_title(std::int32_t k);
// The group's line "Not enough cases ..." in place of its matrix (label:
// the group's 24 characters of labels).
void print_gcov_too_few(std::int32_t code, quav::View<const char> label);
// The group's covariance matrix of the k functions in column blocks.
void print_gcov_matrix(std::int32_t code, quav::View<const char> label, const FunctionMatrix& F);
// The test of equality: its title, the rank table of the groups with cases,
// and the line of the pooled matrix.  counts, ranks and halflog have a cell
// per group, labels 24 characters per group; blocks holds each group's
// packed inverse (k(k+1)/2 cells per group).
void print_equality_head(Workspace& ws, quav::View<const std::int32_t> counts, quav::View<const char> labels,
                         quav::View<const std::int32_t> ranks, quav::View<const double> halflog,
                         quav::View<const double> blocks, std::int32_t k, std::int32_t ns, std::int32_t g);
// "No test can be performed ..."
void print_no_equality_test();
// The note on the singular groups with the log determinant lp of the
// full-rank groups' own pooled matrix.
void print_singular_groups_note(double lp);
// The notes after the test when some groups are singular.
void print_equality_notes(std::int32_t ns, std::int32_t nc, std::int32_t g);

}  // namespace dsc
