// This program's allocation functions, counted per thread for the process tests.
#define OZ_COUNTED_ALLOCATIONS_REPLACE
#include "support/OZCountedAllocations.h"
