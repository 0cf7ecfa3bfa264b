/*
 * Feeds the bits of each net's weights, then its fitness, then the seed, through one running
 * 64-bit hash, so the order of the nets matters too.
 */
#include "Fingerprint.h"

#include <bit>
#include <cstdio>
#include <vector>

namespace MainUnit {

std::uint64_t Fingerprint(const TEvaluationCycle& Cycle) {
    std::uint64_t Hash = 14695981039346656037ull;
    auto Mix = [&Hash](std::uint64_t Word) {
        // Takes the low byte first by shifting, so the result does not depend on the machine's
        // byte order.
        for (int B = 0; B < 8; ++B) {
            Hash ^= (Word >> (8 * B)) & 0xFF;
            Hash *= 1099511628211ull;
        }
    };
    std::vector<double> Genes;
    for (const Quenlor::TNeuralNet& Net : Cycle.Nets) {
        Genes.resize(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        Net.GetWeights(Genes);
        for (const double G : Genes)
            Mix(std::bit_cast<std::uint64_t>(G));
        Mix(static_cast<std::uint32_t>(Net.Fitness));
    }
    Mix(Cycle.RandomSource().Seed());
    return Hash;
}

std::string FingerprintText(std::uint64_t Hash) {
    // Sixteen digits and the terminating null.
    char Buffer[17];
    std::snprintf(Buffer, sizeof Buffer, "%016llx", static_cast<unsigned long long>(Hash));
    return Buffer;
}

} // namespace MainUnit
