/*
 * Seeds a random source from the clock: Randomize splits the time since midnight into its parts,
 * and SeedFromTimeOfDay joins them into the millisecond count that becomes the seed.
 */
#include <Quenlor/Random.h>

#include <chrono>

namespace Quenlor {

TRandom DefaultRandomSource;

std::uint32_t SeedFromTimeOfDay(int Hour, int Minute, int Second, int Millisecond) {
    // 01:02:03.004 gives 3723 seconds, so 3723004.
    return ((static_cast<std::uint32_t>(Hour) * 60u + static_cast<std::uint32_t>(Minute)) * 60u +
            static_cast<std::uint32_t>(Second)) *
               1000u +
           static_cast<std::uint32_t>(Millisecond);
}

std::uint32_t TRandom::Randomize() {
    using namespace std::chrono;
    const auto Now = system_clock::now();
    // Midnight here is UTC, as system_clock knows no time zone.
    const auto SinceMidnight = Now - floor<days>(Now);
    const auto Ms = duration_cast<milliseconds>(SinceMidnight).count();
    const auto H = static_cast<int>(Ms / 3600000);
    const auto M = static_cast<int>(Ms / 60000 % 60);
    const auto S = static_cast<int>(Ms / 1000 % 60);
    SetSeed(SeedFromTimeOfDay(H, M, S, static_cast<int>(Ms % 1000)));
    return FSeed;
}

} // namespace Quenlor
