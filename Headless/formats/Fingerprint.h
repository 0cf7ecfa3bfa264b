#pragma once

#include "MainUnit/EvaluationCycle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Headless::Formats {

// A 64-bit FNV-1a hash of the population (every gene's bits and every Fitness) and the random
// source's seed: two runs that agree on it agree on everything that drives the course.
std::uint64_t Fingerprint(const MainUnit::TEvaluationCycle& Cycle);

// The same hash from the parts that a checkpoint keeps: each network's genes and Fitness, and
// the random source's seed.
std::uint64_t Fingerprint(const std::vector<std::vector<double>>& Genes,
                          const std::vector<std::int32_t>& Fitness, std::uint32_t RandSeed);

// The same kind of hash of any bytes; going on from Hash, the hash of the bytes before them.
inline constexpr std::uint64_t EmptyHash = 14695981039346656037ull;
std::uint64_t HashBytes(std::string_view Bytes, std::uint64_t Hash = EmptyHash);

// The fingerprint as 16 lower-case hex digits.
std::string FingerprintText(std::uint64_t Hash);

} // namespace Headless::Formats
