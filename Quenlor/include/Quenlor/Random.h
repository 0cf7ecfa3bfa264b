#pragma once

#include <cstdint>

namespace Quenlor {

/// A random source: one 32-bit linear congruential seed. The order of draws is behaviour, so a
/// run that owns its source (a thread, a study's run) is reproducible whatever else draws. The
/// draws are inline: a run makes hundreds per generation and a call each would cost more than
/// the arithmetic.
class TRandom {
  public:
    /// The step of the seed: Seed * Multiplier + Increment, modulo 2^32.
    static constexpr std::uint32_t Multiplier = 134775813u;
    /// See Multiplier.
    static constexpr std::uint32_t Increment = 1u;

    /// A source with the seed 0.
    constexpr TRandom() = default;
    /// A source with the given seed.
    constexpr explicit TRandom(std::uint32_t Seed) : FSeed(Seed) {}

    /// The seed as it stands.
    constexpr std::uint32_t Seed() const { return FSeed; }

    /// Replaces the seed.
    constexpr void SetSeed(std::uint32_t Seed) { FSeed = Seed; }

    /// Advances the seed and gives the new one.
    constexpr std::uint32_t Next() {
        FSeed = FSeed * Multiplier + Increment; // unsigned arithmetic wraps modulo 2^32
        return FSeed;
    }

    /// An integer draw from 0 to N - 1 (the upper half of N times the new seed); 0 when N < 1.
    constexpr std::int32_t Random(std::int32_t N) {
        const std::uint64_t Product =
            static_cast<std::uint64_t>(Next()) * static_cast<std::uint64_t>(N < 1 ? 0 : N);
        return static_cast<std::int32_t>(Product >> 32);
    }

    /// A real draw in [0, 1): the new seed times 2^-32.
    constexpr double Random() { return static_cast<double>(Next()) * 0x1p-32; }

    /// Seeds from the current UTC time of day and gives the seed used.
    std::uint32_t Randomize();

  private:
    std::uint32_t FSeed = 0;
};

/// The process-wide source that the free functions below and every operation not handed a
/// source of its own draw from. It is one object for the whole process: code that runs in
/// several threads gives each its own TRandom.
extern TRandom DefaultRandomSource;

/// The process-wide source.
inline TRandom& DefaultRandom() {
    return DefaultRandomSource;
}

/// The seed of the process-wide source as it stands.
inline std::uint32_t RandSeed() {
    return DefaultRandomSource.Seed();
}

/// Replaces the seed of the process-wide source.
inline void SetRandSeed(std::uint32_t Seed) {
    DefaultRandomSource.SetSeed(Seed);
}

/// The seed for a UTC time of day: milliseconds since midnight.
std::uint32_t SeedFromTimeOfDay(int Hour, int Minute, int Second, int Millisecond);

/// Seeds the process-wide source from the current UTC time of day and gives the seed used.
inline std::uint32_t Randomize() {
    return DefaultRandomSource.Randomize();
}

/// An integer draw from the process-wide source: 0 to N - 1; 0 when N < 1.
inline std::int32_t Random(std::int32_t N) {
    return DefaultRandomSource.Random(N);
}

/// A real draw in [0, 1) from the process-wide source.
inline double Random() {
    return DefaultRandomSource.Random();
}

} // namespace Quenlor
