// The RELIABILITY command: item analysis of additive scales (alpha,
// split-half, Guttman's lower bounds, parallel models), with item, scale and
// summary statistics and the people-by-items analysis of variance.
//
// Two computing methods: method 1 (space saver) keeps only sums of values,
// squares and scale totals; method 2 (covariance matrix) keeps a covariance
// triangle per variable list.  The parse picks method 2 when a request needs
// the covariances (data.h and parse.cpp).
#pragma once

#include "host/workspace.h"
#include "reliability/data.h"

// Carries out one RELIABILITY command.
void RELIAB(Workspace& ws);
