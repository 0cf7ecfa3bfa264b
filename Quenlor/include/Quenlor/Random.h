#pragma once

#include <cstdint>

namespace Quenlor {

// The process's random source: one 32-bit linear congruential seed shared by every draw.
// Each thread has its own seed, so runs in separate threads do not race; a single-threaded
// program sees one source.

// The seed as it stands.
std::uint32_t RandSeed();

// Replaces the seed.
void SetRandSeed(std::uint32_t Seed);

// The seed for a UTC time of day: milliseconds since midnight.
std::uint32_t SeedFromTimeOfDay(int Hour, int Minute, int Second, int Millisecond);

// Seeds from the current UTC time of day and gives the seed used.
std::uint32_t Randomize();

// An integer draw from 0 to N - 1 (the upper half of N times the new seed); 0 when N < 1.
std::int32_t Random(std::int32_t N);

// A real draw in [0, 1): the new seed times 2^-32.
double Random();

} // namespace Quenlor
