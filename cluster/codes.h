// CLUSTER's codes and keyword tables.
#pragma once

#include "proximities/prxshared.h"

namespace clu {

// The MEASURE keywords (38 entries of 8 characters), also the measure words
// of an input matrix's kind label.
const prx::WordTable<38>& measure_table();

}  // namespace clu
