#pragma once

#include <cstddef>
#include <cstdint>

// Number of calls to the global operator new in this test program so far.
std::size_t AllocationCount();

// Bytes taken by the global operator new and not yet given back, in this test program.
std::int64_t LiveBytes();

// The most LiveBytes() reached since the last ResetPeakLiveBytes().
std::int64_t PeakLiveBytes();
void ResetPeakLiveBytes();
