// The PROXIMITIES command: proximities (distances, similarities, binary
// measures) between cases or variables, standardized and transformed,
// printed in blocks of columns and written as proximity matrix materials,
// or read back from them.
#pragma once

#include <cstdint>

#include "host/workspace.h"

// Carries out one PROXIMITIES command.
void PROX(Workspace& ws);

// Run steps (entry.cpp).
void PRXINIT(Workspace& ws);
void PRXALLOC(Workspace& ws);
void PRXPRSET(Workspace& ws);
void PRXFREE(Workspace& ws);

// The parse (parse.cpp).
void PRXPARSE(Workspace& ws);

// Variables, the first pass and the split groups (cases.cpp).
void PRXVARS(Workspace& ws);
void PRXREAD(Workspace& ws, std::int32_t& status);
void PRXDINFO(Workspace& ws);
// The case loop of one group; returns the cases rejected for an
// out-of-range binary value.
std::int32_t PRXCASES(Workspace& ws, std::int32_t n);
// True when every analysis value of the case (the case vector) is a whole
// number equal to the present or the absent value.
bool PRXBINCK(const double* case_vector, std::int32_t k, const std::int32_t* vlist);

// One block: the measure, the transformations, print and output (block.cpp).
void PRXBLOCK(Workspace& ws, bool& first_output);
void PRXPAIR(Workspace& ws, quav::View<float> packed, quav::View<float> diag, quav::View<const double> data);

// Standardization of the data matrix (standardize.cpp).
void PRXSTDZ(Workspace& ws);
// One method over `vectors` vectors of m values: vector s's value t at
// x[s * vstride + t * tstride] (a checked view that does not hold them all
// is reported, and nothing is done).
using StandardizeMethod = void(quav::View<double> x, std::int64_t vstride, std::int64_t tstride,
                               std::int32_t vectors, std::int32_t m, Workspace& ws);
StandardizeMethod PRXZSCOR, PRXSD, PRXRANGE, PRXMAX, PRXMEAN, PRXRESCL;

// Listing (print.cpp).
void PRXPRMAT(quav::View<const float> packed, Workspace& ws, quav::View<const std::int32_t> case_numbers);
void PRXTITLE();
void PRXLINES(std::int32_t n);
void PRXSETHD(const char* text, std::int32_t n);
void PRXCONT();
void PRXDASH();

// Matrix output (matrix_out.cpp).
void PRXMXDIC(Workspace& ws, std::int32_t n, const std::int32_t* vlist, std::int32_t& status);
void PRXMODIC(std::int32_t n, Workspace& ws);
void PRXMOWRT(quav::View<const float> packed, quav::View<const float> diag, std::int32_t n,
              quav::View<std::int32_t> case_numbers, Workspace& ws);

// Matrix input (matrix_in.cpp).
void PRXMIRD(Workspace& ws, std::int32_t nsplit, std::int32_t matrix_count, bool& warned, bool& skip);
