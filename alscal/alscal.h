// The ALSCAL command: multidimensional scaling by alternating least squares.
//
// Data values (32-bit reals) are kept matrix after matrix; within a matrix
// the strictly lower triangle row by row for symmetric data, all n x n cells
// row by row otherwise; a missing cell holds BIGREAL (9.0E20).  Matrices and
// configurations are stored by columns: element (i, j) of an array with
// leading dimension L is p[(i - 1) + L * (j - 1)].
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "alscal/data.h"
#include "alscal/kernels.h"
#include "alscal/warnings.h"
#include "host/view.h"
#include "host/workspace.h"
#include "support/linebuilder.h"

// Carries out one ALSCAL command.
void ALSCAL(Workspace& ws);

// The 31 work arrays of the run, each a view bounded by its own extent in
// its block (als_arrays).
struct AlsArrays {
    quav::View<float> r[A_GEMWRKC + 1] = {};        // real arrays 1..26
    quav::View<std::int32_t> i[A_COUNT + 1] = {};   // integer arrays 27..31
    const quav::View<float>& view(AlsArray a) const { return r[a]; }
    const quav::View<std::int32_t>& int_view(AlsArray a) const { return i[a]; }
};

// Phases (each reports through ERROR and GLBERRFL).
void ALSPARSE(Workspace& ws);
void ALSSETUP(Workspace& ws, AlsSizes& sizes);
void ALSALLOC(Workspace& ws, const AlsSizes& sizes);
AlsArrays als_arrays(Workspace& ws);
void ALSDRIVE(Workspace& ws);
void ALSRDDAT(Workspace& ws, const AlsArrays& a, std::int32_t group);
void ALSINITC(Workspace& ws, const AlsArrays& a, std::int32_t i);
void ALSITER(Workspace& ws, const AlsArrays& a, std::int32_t i, std::int32_t& skip);
void ALSFITMS(Workspace& ws, const AlsArrays& a);
void ALSRESLT(Workspace& ws, const AlsArrays& a, std::int32_t i);

// Matrix materials (matrix_in.cpp): the reader and its blocks opened, the
// scan of the matrices (count, most rows of one, all rows), one group's
// matrix into M (n x n), and the matrix part of the release step.
void ALSMXOPN(Workspace& ws);
void ALSMXDIM(Workspace& ws, std::int32_t& matrices, std::int32_t& most, std::int32_t& total);
void ALSRDMTX(Workspace& ws, als::Real4 M, std::int32_t& count, std::int32_t n, std::int32_t group);
void ALSMXCLS(Workspace& ws);
// Whether a data value can be held (false, with warning 14687 once in the
// command, beyond 1e30 in size or not a number).
bool als_storable(double x);

// Classical scaling of the initialization matrices (MATFULL, squared
// distances): their scalar products, normalised and averaged into P (WORKB);
// false when a conditional matrix has none (14699, for the caller).  Then
// the configuration from P for the models without subject weights: X
// (STIMCRD) the leading eigenvectors scaled by the square roots of their
// values (WORKD), unit weights.
bool als_scalar_products(const AlsArrays& a);
void als_euclid_start(const AlsArrays& a);

// Weighted models: the start of X and the subject weights (false when X'X is
// singular: the caller reports 14656), and the weights estimation of one
// iteration: not ok when a dimension lost all its weight (14686, the last
// message); 14656 for each singular normal matrix, the estimation going on.
// The caller reports the messages at once.
namespace als {
struct WeightsStatus {
    bool ok = true;
    Warnings warnings;
};
}  // namespace als
bool ALSINDIN(const AlsArrays& a);
als::WeightsStatus als_weights(Workspace& ws, const AlsArrays& a);
// The start of the asymmetric models (X rotated, V), g the dimension weights
// at [1..r]; false when a normal matrix is singular (the caller reports
// 14656).
bool ALSASCIN(const AlsArrays& a, const std::vector<double>& g);

// Optimal scaling: squared distances into MATFULL, disparities into
// DATAVAL, S-stress into SSTRESS.  final_mode: missing cells get their
// squared distance and neither rescaling nor S-stress is computed.  The
// messages for the caller to report at once: 14656 for a partition whose
// polynomial fit is singular, 17227 for one whose stress is undefined.
als::Warnings ALSOPTSC(Workspace& ws, const AlsArrays& a, bool final_mode);
// Partition set-up for ordinal and nominal data (first dimensionality);
// false when the tie blocks of ordinal data pass TIESTORE (the caller
// reports 14662).
bool als_partitions(const AlsArrays& a);
// Partition S-stress of count cells: s2 (term) and u (1 - RSQ); missing
// cells of h take their distance.  False (s2 = u = 0) when the stress is
// undefined: the disparities or the distances do not vary.
bool ALSSTRES(std::int32_t count, als::Real4 h, als::Real4In d2, float& s2, float& u);

// Normalising factor of a matrix's stored part.
double ALSNORM(std::int32_t n, als::Real4In M, std::int32_t s0, std::int32_t shape, std::int32_t ncells);

// Weirdness of subject s (undefined when its weights are all 0), and the
// flattened weights written over columns 1..p-1 of W (m x p).
float als_weirdness(als::Real4In W, std::int32_t m, std::int32_t p, std::int32_t s, bool& defined);
void als_flatten(als::Real4 W, std::int32_t m, std::int32_t p);

// Matrix prints in column blocks (A by columns with leading dimension n; K
// matrices, K < 0 printing A(r, j) at row r, column j); the lower triangle
// of W, unpacked first from the packed triangles V when F > 0.
void ALSPRMAT(als::Real4In A, std::int32_t n, std::int32_t K);
void ALSPRMA2(als::Real4In V, std::int32_t n, std::int32_t K, std::int32_t F, als::Real4 W);

// The results file: its dictionary (once per run) and one record, the
// values x(row, 1..k) of a matrix with leading dimension ld.
void ALSOUTVR(Workspace& ws);
void ALSOUTWR(als::Real4In x, std::int32_t ld, std::int32_t row, std::int32_t k, const char* type, double matnum,
              Workspace& ws);

// FILE=: opened and checked once per run; rows first..last of columns
// 1..ndims of array (leading dimension ld) from the next records of the
// kind ("CON", "COL", "SUB", "STI").
void ALSFILRD(Workspace& ws);
void ALSFILVL(als::Real4 array, std::int32_t ld, std::int32_t first, std::int32_t last, std::int32_t ndims,
              const char* type, bool& first_read, Workspace& ws);

// Character plots: one printer plot (mode: 2 identifying symbols and axes,
// -2 identifying without axes, -1 counting symbols of a scatter), and the
// result plots of a solution (the fit plots false after 14653).
void ALSPRPLT(als::Real4In x, als::Real4In y, float xmax, float ymax, float xmin, float ymin, std::int32_t n,
              std::int32_t mode);
void als_configuration_plots(Workspace& ws, const AlsArrays& a);
void als_flattened_plots(Workspace& ws, const AlsArrays& a);
bool als_fit_plots(Workspace& ws, const AlsArrays& a);

// Chart builders (while the host's chart switch XY003C is on).
void ALSXYCFG(Workspace& ws, std::int32_t kind, std::int32_t dims, std::int32_t n, als::Real4In coord,
              std::int32_t subject);
void ALSXY1DM(Workspace& ws, std::int32_t kind, std::int32_t n, als::Real4In coord, std::int32_t subject);
void ALSXYSCT(Workspace& ws, std::int32_t kind, std::int32_t n, als::Real4In x, als::Real4In y, std::int32_t a,
              std::int32_t b);

// Page start of setup and data input; lines := GLBLNLFT.
void ALSPGHDR(std::int32_t k, std::int32_t& lines);
// Page start of the results: a new page once a result page was used (the
// first one goes on); lines := GLBLNLFT.
void ALSPGHD2(std::int32_t k, std::int32_t& lines);

// A line of the line builder, 131 characters; a value that is not finite
// is printed as 0 (als::finite).
namespace als {
using Line = quav::BuiltLine<131>;
inline double finite(double x) { return std::isfinite(x) ? x : 0.0; }
}  // namespace als

// The analysis variable's name (8 characters), or blanks for i > NCOLS.
std::string als_stimulus_name(Workspace& ws, std::int32_t i);
