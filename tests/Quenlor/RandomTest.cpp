#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Quenlor;

TEST(Random, SeedAdvancesByTheLinearCongruence) {
    // seed = seed * 134775813 + 1 mod 2^32, worked out by hand from 0.
    SetRandSeed(0);
    const std::uint32_t Expected[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u};
    for (const std::uint32_t E : Expected) {
        Random();
        EXPECT_EQ(RandSeed(), E);
    }
}

TEST(Random, IntegerDrawIsTheUpperHalfOfTheProduct) {
    // (new seed * 6) >> 32 for the seeds that follow 12345.
    SetRandSeed(12345);
    const std::int32_t Expected[] = {2, 1, 0, 3, 3, 2, 2, 0};
    for (const std::int32_t E : Expected)
        EXPECT_EQ(Random(6), E);
}

TEST(Random, RealDrawIsTheNewSeedTimesTwoToTheMinus32) {
    SetRandSeed(12345);
    EXPECT_DOUBLE_EQ(Random(), 0.3853505323641002);
    const std::uint32_t Seed = RandSeed();
    SetRandSeed(12345);
    const double Draw = Random();
    EXPECT_EQ(Draw, static_cast<double>(Seed) / 4294967296.0);
    EXPECT_EQ(std::ldexp(Draw, 32), std::floor(std::ldexp(Draw, 32))); // a multiple of 2^-32
}

TEST(Random, BothKindsOfDrawAdvanceTheSameSeed) {
    SetRandSeed(7);
    Random(2);
    Random();
    const std::uint32_t AfterMixed = RandSeed();
    SetRandSeed(7);
    Random();
    Random();
    EXPECT_EQ(RandSeed(), AfterMixed);
}

TEST(Random, IntegerDrawsStayInRange) {
    SetRandSeed(99);
    int Seen[6] = {};
    for (int I = 0; I < 6000; ++I) {
        const std::int32_t R = Random(6);
        ASSERT_GE(R, 0);
        ASSERT_LT(R, 6);
        ++Seen[R];
    }
    for (const int Count : Seen)
        EXPECT_GT(Count, 800); // each of six values about 1000 times
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
}

TEST(Random, SeedFromTimeOfDayCountsMillisecondsSinceMidnight) {
    EXPECT_EQ(SeedFromTimeOfDay(0, 0, 0, 0), 0u);
    EXPECT_EQ(SeedFromTimeOfDay(1, 2, 3, 4), 3723004u);
    EXPECT_EQ(SeedFromTimeOfDay(23, 59, 59, 999), 86399999u);
    const std::uint32_t Used = Randomize();
    EXPECT_EQ(Used, RandSeed());
    EXPECT_LT(Used, 86400000u);
}

TEST(Random, EachThreadHasItsOwnSeed) {
    SetRandSeed(42);
    std::uint32_t Other = 1;
    std::thread([&] {
        Other = RandSeed();
        SetRandSeed(1000);
        Random();
    }).join();
    EXPECT_EQ(Other, 0u);
    EXPECT_EQ(RandSeed(), 42u);
}
