// Numerical kernels of the factor analysis: the symmetric eigen decomposition
// of a packed matrix, the packed Cholesky inverse with its determinant, the
// anti-image correlations, the initial communalities and the orthomax
// rotations.  They compute and return a status; they print nothing.
//
// Array arguments are views (host/view.h); the routines address them from 1
// (element k of A is A(k), A[k - 1]).  Packed symmetric matrices hold the lower triangle row by
// row: element (i, j), j <= i, at i(i-1)/2 + j.
// Full matrices are column by column: element (i, j) of an n-row matrix at
// (j-1)n + i.
#pragma once

#include <cstdint>

#include "host/view.h"

namespace quav {
class Workspace;
}

// ---------------------------------------------------------------------------
// Element access of the heavier kernels.  A kernel written once over an
// element type V<T> runs over views, every access checked, when the
// workspace is checked, and over plain pointers (fac::Raw) otherwise, so
// that an unchecked run computes without a test per element.  Both do the
// same arithmetic in the same order.
namespace fac {

template <class T>
struct Raw {
    T* p;
    T& operator()(std::int64_t i) const { return p[i - 1]; }  // from 1
    T& operator[](std::int64_t k) const { return p[k]; }      // from 0
};

template <class T>
Raw<T> raw(quav::View<T> v) {
    return Raw<T>{v.data()};
}

// True when any of the views is checked: the kernel then takes the views.
template <class... T>
bool any_checked(const quav::View<T>&... v) {
    return (v.checked() || ...);
}

}  // namespace fac

// ---------------------------------------------------------------------------
// Eigen decomposition (eigen.cpp)

// The storage of the reals v as twice as many 32-bit integers (a work array
// of reals that holds the decomposition's submatrix tags).
inline quav::View<std::int32_t> fac_as_integers(quav::View<double> v) {
    return quav::View<std::int32_t>(reinterpret_cast<std::int32_t*>(v.data()), 2 * v.size(), v.checked());
}

// destination(i) = source(i), i = 1..n; nothing when n < 1.
void FACCOPY(quav::View<const double> source, quav::View<double> destination, std::int32_t n);

// All eigenvalues of the packed symmetric matrix A (order N, NV = N(N+1)/2
// elements, destroyed) into W, and the eigenvectors of the first
// M = min(N, NVEC + NSMALL) eigenvalues into the columns of Z (N x N).
// ORDER >= 0: W descending, NSMALL = 0.  ORDER < 0: W ascending and NSMALL
// the number of eigenvalues not above 1e-8.  Work arrays RV1..RV4, RV6, D, E,
// E2 hold N doubles each, IND N integers.  IERR becomes 5 on failure and is
// left alone otherwise.
void FACEIGEN(std::int32_t N, std::int32_t NV, std::int32_t ORDER, std::int32_t NVEC, quav::View<double> A,
              quav::View<double> W, quav::View<double> Z, quav::View<double> RV1, quav::View<double> RV2,
              quav::View<double> RV3, quav::View<double> RV4, quav::View<double> RV6, quav::View<double> D,
              quav::View<double> E, quav::View<double> E2, quav::View<std::int32_t> IND, std::int32_t& IERR,
              std::int32_t& NSMALL);

// FACEIGEN in two steps, so that a caller can decide from the eigenvalues
// how many vectors it needs: FACEIGVL leaves the eigenvalues in W and the
// reduction in A, D, E, E2 and IND (keep them unchanged until FACEIGVC);
// FACEIGVC then computes the eigenvectors of the first M eigenvalues into
// columns 1..M of Z (the same columns FACEIGEN computes).
void FACEIGVL(std::int32_t N, std::int32_t NV, std::int32_t ORDER, quav::View<double> A, quav::View<double> W,
              quav::View<double> RV1, quav::View<double> D, quav::View<double> E, quav::View<double> E2,
              quav::View<std::int32_t> IND, std::int32_t& IERR, std::int32_t& NSMALL);
void FACEIGVC(std::int32_t N, std::int32_t NV, std::int32_t M, quav::View<const double> A,
              quav::View<const double> W, quav::View<double> Z, quav::View<double> RV1, quav::View<double> RV2,
              quav::View<double> RV3, quav::View<double> RV4, quav::View<double> RV6, quav::View<const double> D,
              quav::View<const double> E, quav::View<const double> E2, quav::View<const std::int32_t> IND,
              std::int32_t& IERR);

// Householder reduction of the packed matrix A to tridiagonal form: diagonal
// D, subdiagonal E(2..N), squared subdiagonal E2(2..N); A keeps the
// transformation for FACEBACK.
void FACTRIDI(std::int32_t N, std::int32_t NV, quav::View<double> A, quav::View<double> D, quav::View<double> E,
              quav::View<double> E2);

// Eigenvalues of the tridiagonal matrix (D, E, E2) by the implicit QL method,
// ascending into W with the submatrix tag of each in IND.  IERR = 0, or the
// index of the eigenvalue that needed more than 30 iterations.  E2 gets the
// split marks that FACEVECS reads; E2(1) = 0 (ascending).
void FACEVALS(std::int32_t N, quav::View<const double> D, quav::View<const double> E, quav::View<double> E2,
              quav::View<double> W, quav::View<std::int32_t> IND, std::int32_t& IERR, quav::View<double> RV1);

// Eigenvectors of the tridiagonal matrix for the first M eigenvalues of W by
// inverse iteration, into columns 1..M of Z (leading dimension NM).
// E2(1) = 0 means W ascending, 2 descending.  IERR = 0, or -r when vector r
// did not converge in 5 iterations (that column is zero).
void FACEVECS(std::int32_t NM, std::int32_t N, quav::View<const double> D, quav::View<const double> E,
              quav::View<const double> E2, std::int32_t M, quav::View<const double> W,
              quav::View<const std::int32_t> IND, quav::View<double> Z, std::int32_t& IERR, quav::View<double> RV1,
              quav::View<double> RV2, quav::View<double> RV3, quav::View<double> RV4, quav::View<double> RV6);

// Back-transformation of the M columns of Z by the reduction kept in A.
void FACEBACK(std::int32_t NM, std::int32_t N, std::int32_t NV, quav::View<const double> A, std::int32_t M,
              quav::View<double> Z);

// ---------------------------------------------------------------------------
// Inverse, anti-image correlations, initial communalities (inverse.cpp)

// Cholesky factorisation A = T'T in place (T upper triangular, T(k, j) at
// j(j-1)/2 + k).  A pivot not above |EPS * diagonal| is dropped: its row of T
// becomes 0 and IER counts it.  DET = product of the squared pivots (0 when a
// pivot was dropped).  N < 1: IER = -1 and nothing else.
void FACSYMIN(quav::View<double> A, std::int32_t N, double& DET, double EPS, std::int32_t& IER);

// B = inverse of the packed matrix A (A unchanged), DET its determinant.
// IER != 0: the matrix is singular or nearly so and B is not an inverse.
void FACINVSM(std::int32_t N, quav::View<const double> A, quav::View<double> B, double& DET, double EPS,
              std::int32_t& IER);

// X: anti-image covariance matrix in, anti-image correlation matrix out
// (packed), its diagonal the measures of sampling adequacy; R the packed
// correlation matrix.
void FACANTIM(quav::View<double> X, quav::View<const double> R, std::int32_t N);

// Initial communalities H (N) of the extraction whose record is the view
// EXREC (cell 1 the method code: PC 1, PAF 2, ALPHA 3, IMAGE 4, ULS 5, GLS 6,
// ML 7).  RINV the packed inverse, R the packed correlation matrix, DIAG the
// DIAGONAL values (read only for PAF with FAC.FADIAGON set; may be empty
// otherwise, and empty falls back to the squared multiple correlations).
// RINV is not read for PC.  STATUS 0 fine,
// 1 squared multiple correlations replaced by the largest absolute
// correlations, 3 an estimate is unusable.
void FACINCOM(quav::View<double> H, quav::View<const double> RINV, quav::View<const double> R,
              quav::View<const double> DIAG, std::int32_t N, quav::View<const std::int32_t> EXREC,
              std::int32_t& STATUS);

// ---------------------------------------------------------------------------
// Principal-components loadings (loadings.cpp)

// V (N x N, column j eigenvector j) becomes the loadings of the first F
// factors (eigenvector j times the root of eigenvalue EV(j)), H (N) the
// communalities.  Only the first F columns of V are read.
void FACLOAD(quav::View<double> V, quav::View<const double> EV, quav::View<double> H, std::int32_t N,
             std::int32_t F);

// ---------------------------------------------------------------------------
// Orthomax rotation (orthomax.cpp)

// VARIMAX (code 1 and any code other than 2 and 3), EQUAMAX (2), QUARTIMAX (3)
// of the p x m loadings L0 (unchanged) with communalities h (p).  Results: L
// the rotated loadings (p x m, column by column), T the transformation matrix
// (m x m, row after row: T(i, j) at (i-1)m + j) with L = L0 T, s2 the sums of
// squared rotated loadings per factor (final order), s4 work (m), a the row
// sums of squares of L (p; the Kaiser scale factors during the iteration).
// ROITER counts the criterion evaluations, ROCRIT the last change of the
// criterion; status becomes 1 when the limit ITERATE ended the iteration
// before RCONV was met, and is left alone otherwise.
void FACORTHO(quav::Workspace& ws, std::int32_t code, quav::View<double> T, quav::View<double> L,
              quav::View<double> s2, quav::View<double> s4, quav::View<const double> h, quav::View<double> a,
              quav::View<const double> L0, std::int32_t p, std::int32_t m, std::int32_t ITERATE,
              std::int32_t& ROITER, double RCONV, double& ROCRIT, std::int32_t KAISER, std::int32_t& status);
