#include <Quenlor/Random.h>

#include <chrono>

namespace Quenlor {

namespace {

thread_local std::uint32_t Seed = 0;

std::uint32_t NextSeed() {
    Seed = Seed * 134775813u + 1u; // unsigned arithmetic wraps modulo 2^32
    return Seed;
}

} // namespace

std::uint32_t RandSeed() {
    return Seed;
}

void SetRandSeed(std::uint32_t NewSeed) {
    Seed = NewSeed;
}

std::uint32_t SeedFromTimeOfDay(int Hour, int Minute, int Second, int Millisecond) {
    return ((static_cast<std::uint32_t>(Hour) * 60u + static_cast<std::uint32_t>(Minute)) * 60u +
            static_cast<std::uint32_t>(Second)) *
               1000u +
           static_cast<std::uint32_t>(Millisecond);
}

std::uint32_t Randomize() {
    using namespace std::chrono;
    const auto Now = system_clock::now();
    const auto SinceMidnight = Now - floor<days>(Now);
    const auto Ms = duration_cast<milliseconds>(SinceMidnight).count();
    const auto H = static_cast<int>(Ms / 3600000);
    const auto M = static_cast<int>(Ms / 60000 % 60);
    const auto S = static_cast<int>(Ms / 1000 % 60);
    SetRandSeed(SeedFromTimeOfDay(H, M, S, static_cast<int>(Ms % 1000)));
    return Seed;
}

std::int32_t Random(std::int32_t N) {
    const std::uint64_t Product =
        static_cast<std::uint64_t>(NextSeed()) * static_cast<std::uint64_t>(N < 1 ? 0 : N);
    return static_cast<std::int32_t>(Product >> 32);
}

double Random() {
    return static_cast<double>(NextSeed()) * 0x1p-32;
}

} // namespace Quenlor
