// The matrix tables of the group statistics (matrices.cpp).
#pragma once

#include "discriminant/dsc.h"

// The pooled within-groups covariance (correlation false) or correlation matrix.
void dsc_within_matrix(Workspace& ws, const DscArrays& a, const DscGroupData& g, bool correlation);
// The covariance matrix of each group (path A).
void dsc_group_matrices(Workspace& ws, const DscArrays& a, const DscGroupData& g);
// The total covariance matrix.
void dsc_total_matrix(Workspace& ws, const DscArrays& a, const DscGroupData& g);
