// The FACTOR data block under its former header name, for the files that
// still include it; the block is declared in factor/data.h.
#pragma once

#include "factor/data.h"
