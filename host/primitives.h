// Small shared primitives of the host and the procedures: the system-missing
// value, the blank string cell, and the index arithmetic of 1-based arrays,
// column-major matrices and packed symmetric (lower-triangle) matrices.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quav {

// The system-missing value of a numeric cell (CMNGLB.GLBSYSMS at start).
inline constexpr double kSysmis = -1.7976931348623157e308;

// The 8 blanks of an empty string cell, read as a 64-bit real.
inline double blank_cell() {
    double d;
    std::memcpy(&d, "        ", 8);
    return d;
}

// True when x is the system-missing value.
constexpr bool is_sysmis(double x) { return x == kSysmis; }

// Offset of element i (1-based) of an array: i - 1.
constexpr std::int64_t at1(std::int64_t i) { return i - 1; }

// Offset of element (i, j), both 1-based, of a matrix of `rows` rows held by
// column: (j - 1) * rows + i - 1.
constexpr std::int64_t colmajor(std::int64_t i, std::int64_t j, std::int64_t rows) {
    return (j - 1) * rows + (i - 1);
}

// Offset of element (i, j), 1-based with j <= i, of a packed symmetric matrix
// held as its lower triangle row by row (1,1), (2,1), (2,2), (3,1), ...:
// i (i - 1) / 2 + j - 1.
constexpr std::int64_t packed_lower(std::int64_t i, std::int64_t j) { return i * (i - 1) / 2 + (j - 1); }

// The same for any order of i and j (the larger is the row).
constexpr std::int64_t packed_sym(std::int64_t i, std::int64_t j) {
    return i >= j ? packed_lower(i, j) : packed_lower(j, i);
}

// Elements of a packed symmetric matrix of order n: n (n + 1) / 2.
constexpr std::int64_t packed_size(std::int64_t n) { return n * (n + 1) / 2; }

}  // namespace quav
