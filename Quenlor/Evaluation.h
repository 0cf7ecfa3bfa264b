#pragma once
// What the network's data model (NeuralNet.cpp) and its evaluation (Evaluation.cpp) share.
// Private to the library.

#include <cstddef>
#include <cstdint>

namespace Quenlor::Detail {

[[noreturn, gnu::cold]] void ThrowTooShort(std::size_t Have, std::int64_t Need, const char* What);

// Checked on every evaluation and copy: the test stays inline, the message out of the way.
inline void RequireLength(std::size_t Have, std::int64_t Need, const char* What) {
    if (static_cast<std::int64_t>(Have) < Need)
        ThrowTooShort(Have, Need, What);
}

} // namespace Quenlor::Detail
