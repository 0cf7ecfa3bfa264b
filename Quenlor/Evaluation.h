#pragma once
// What the network's data model (NeuralNet.cpp), its evaluation (Evaluation.cpp) and the
// population (Population.cpp) share.
// Private to the library.

#include <Quenlor/Random.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace Quenlor::Detail {

[[noreturn, gnu::cold]] void ThrowTooShort(std::size_t Have, std::int64_t Need, const char* What);

// Checked on every evaluation and copy: the test stays inline, the message out of the way.
inline void RequireLength(std::size_t Have, std::int64_t Need, const char* What) {
    if (static_cast<std::int64_t>(Have) < Need)
        ThrowTooShort(Have, Need, What);
}

// A weight as building a network draws it: -1.0 or 0.0. Populations draw their members' genes
// the same way without building the networks.
inline double RuleWeight(TRandom& Source) {
    return static_cast<double>(Source.Random(2) - 1);
}

// The weight count of a network of the shape; throws EInvalidArgument for a count below 0, no
// layer, or a total that does not fit.
std::int32_t ShapeWeightCount(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes);

} // namespace Quenlor::Detail
