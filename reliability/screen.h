// The first steps of a scale under method 2 (screen.cpp): they compute and
// print nothing; RELDESC (print_descriptives.cpp) reports and prints.
#pragma once

#include <cstdint>
#include <vector>

#include "host/view.h"
#include "reliability/routines.h"

// One scale's items over its list's triangle (packed lower, from 1).
struct RelScreen {
    quav::View<const double> meansv;  // means by variable position
    quav::View<double> tri;           // the list's triangle and what follows it
    std::int32_t m = 0, f = 0, s = 0, i0 = 0;
    std::int32_t* items() const { return REL.RELITMLS + i0; }  // items()[0 .. m-1]
    double& T(std::int64_t pos) const { return tri[pos - 1]; }
    double variance_of(std::int32_t q) const { return T(static_cast<std::int64_t>(q) * (q + 1) / 2); }
};

// kOverflow when the case count, a mean or a variance is beyond what the
// sums can carry.
rel::Status rel_screen_overflow(const RelScreen& sc, double ncase);
// Moves the zero-variance items behind the others (the split count of
// SPLIT and GUTTMAN follows); the count of part 1 left.
std::int32_t rel_screen_items(const RelScreen& sc, bool whole);
// The scale's matrix (m x m by column, into cov) and the item deviations
// (w1) from the triangle; share gathers through the triangle's free end.
// The positions (1..m) of the items without variance.
std::vector<std::int32_t> rel_gather_matrix(const RelScreen& sc, quav::View<double> cov, quav::View<double> w1,
                                            bool share);
