/*
 * Folds a population's gene bits, Fitness values and seed, or plain bytes, into a 64-bit hash one
 * byte at a time. Both Fingerprint overloads mix in the same order, networks first and the seed
 * last, so a live cycle and the parts saved from it give the same value.
 */
#include "formats/Fingerprint.h"

#include <bit>
#include <cstdio>
#include <vector>

namespace Headless::Formats {

namespace {

class THash {
  public:
    void Mix(std::uint64_t Word) {
        // Shifting takes the low byte first whatever the machine's byte order, so fingerprints can
        // be compared between machines.
        for (int B = 0; B < 8; ++B) {
            Value ^= (Word >> (8 * B)) & 0xFF;
            Value *= 1099511628211ull;
        }
    }
    void MixByte(unsigned char Byte) {
        Value ^= Byte;
        Value *= 1099511628211ull;
    }
    void MixNet(const std::vector<double>& Genes, std::int32_t Fitness) {
        for (const double G : Genes)
            Mix(std::bit_cast<std::uint64_t>(G));
        Mix(static_cast<std::uint32_t>(Fitness));
    }
    std::uint64_t Value = EmptyHash;
};

} // namespace

std::uint64_t Fingerprint(const MainUnit::TEvaluationCycle& Cycle) {
    THash Hash;
    std::vector<double> Genes;
    for (const Quenlor::TNeuralNet& Net : Cycle.Nets) {
        Genes.resize(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        Net.GetWeights(Genes);
        Hash.MixNet(Genes, Net.Fitness);
    }
    Hash.Mix(Cycle.RandomSource().Seed());
    return Hash.Value;
}

std::uint64_t Fingerprint(const std::vector<std::vector<double>>& Genes,
                          const std::vector<std::int32_t>& Fitness, std::uint32_t RandSeed) {
    THash Hash;
    // Stops at the shorter list, so genes without a Fitness, or the reverse, are left out.
    for (std::size_t I = 0; I < Genes.size() && I < Fitness.size(); ++I)
        Hash.MixNet(Genes[I], Fitness[I]);
    Hash.Mix(RandSeed);
    return Hash.Value;
}

std::uint64_t HashBytes(std::string_view Bytes, std::uint64_t Start) {
    THash Hash;
    Hash.Value = Start;
    for (const char C : Bytes)
        Hash.MixByte(static_cast<unsigned char>(C));
    return Hash.Value;
}

std::string FingerprintText(std::uint64_t Hash) {
    // Sixteen digits and the closing zero.
    char Buffer[17];
    std::snprintf(Buffer, sizeof Buffer, "%016llx", static_cast<unsigned long long>(Hash));
    return Buffer;
}

} // namespace Headless::Formats
