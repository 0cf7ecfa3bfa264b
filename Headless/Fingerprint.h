#pragma once

#include "EvaluationCycle.h"

#include <cstdint>
#include <string>

namespace MainUnit {

// A 64-bit FNV-1a hash of the population (every gene's bits and every Fitness) and the random
// source's seed: two runs that agree on it agree on everything that drives the course.
std::uint64_t Fingerprint(const TEvaluationCycle& Cycle);

// The fingerprint as 16 lower-case hex digits.
std::string FingerprintText(std::uint64_t Hash);

} // namespace MainUnit
