#pragma once

#include <cstdint>

namespace Quenlor::Detail {

// The most memory this process can still take, in bytes: the least of the machine's physical
// memory, what is left of the process's address-space and data-segment limits (RLIMIT_AS,
// RLIMIT_DATA) beside what it holds now, and its control group's limit; at least 1 where a
// limit is already reached, 0 when none of them can be read. Readers and
// programs compare their estimates with it to refuse work that cannot fit before they begin it.
std::uint64_t ReachableMemoryBytes();

// Bytes in whole mebibytes, rounded up, as the refusals that compare with it give them.
constexpr std::uint64_t MebibytesUp(std::uint64_t Bytes) {
    return Bytes / (std::uint64_t{1} << 20) + (Bytes % (std::uint64_t{1} << 20) != 0 ? 1 : 0);
}

} // namespace Quenlor::Detail
