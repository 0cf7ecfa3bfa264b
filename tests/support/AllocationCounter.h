#pragma once

#include <cstddef>

// Number of calls to the global operator new in this test program so far.
std::size_t AllocationCount();
