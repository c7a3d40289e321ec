#pragma once

#include <cstdint>

// Number of operator new calls since the program started.
uint64_t AllocationCount();
