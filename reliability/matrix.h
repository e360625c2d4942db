// RELIABILITY's matrix materials: what the parse opened, and the steps of
// the run that read and write the rows.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workspace.h"
#include "reliability/data.h"

// What the run keeps of its matrix materials.
struct RelMatrixRun {
    std::int32_t sdb = 0;    // SDB: output standard deviations (64-bit elements)
    std::int32_t recb = 0;   // RECB: one input record
    std::int32_t mapb = 0;   // MAPB: file position of each analysis variable (cells)
    std::int32_t mapn = 0;
    bool sd_overflow = false;  // a deviation of the group was left missing for an overflow
};

// Set-up before the first group (blocks, the variable map, the output
// dictionary); reports its own errors.
void rel_matrix_begin(Workspace& ws, RelMatrixRun& mx);
// With MATRIX=OUT after a case pass: the group's standard deviations.
void rel_matrix_group_sds(Workspace& ws, RelMatrixRun& mx, quav::View<const double> all);
// Reads one group of the matrix input into the means, triangles and case
// counts; skip set when the group cannot be used.
void rel_matrix_read_group(Workspace& ws, RelMatrixRun& mx, quav::View<double> all, std::int32_t g, bool& skip);
// Writes the group's N, MEAN, STDDEV and CORR rows.
void rel_matrix_write_group(Workspace& ws, RelMatrixRun& mx, quav::View<const double> all);
// Frees the run's matrix blocks.
void rel_matrix_end(Workspace& ws, RelMatrixRun& mx);
// Closes the input and the output (release step).
void rel_matrix_close(Workspace& ws);

namespace rel {
// The distinct variables of all lists in order of first appearance:
// first[d] is the position (in RELVARLS) where variable d first occurs.
std::vector<std::int32_t> distinct_positions();
// The list that holds variable position p.
std::int32_t list_of(std::int32_t p);
// The output's variables and dictionary (from rel_matrix_begin).
void matrix_output_setup(Workspace& ws);
}  // namespace rel
