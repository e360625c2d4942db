// The DISCRIMINANT command: group statistics, variable selection and the
// canonical discriminant functions of each ANALYSIS block, split group by
// split group.
#pragma once

#include "host/workspace.h"

// Carries out one DISCRIMINANT command.
void DSCRMN(Workspace& ws);
