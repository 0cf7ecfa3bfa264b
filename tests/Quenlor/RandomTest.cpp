#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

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

TEST(Random, OwnedSourcesAreIndependent) {
    // Two sources from one seed give one sequence, however their draws interleave and
    // whatever the process-wide source does meanwhile.
    TRandom A(2024), B(2024);
    SetRandSeed(5);
    std::vector<std::int32_t> FromA;
    for (int I = 0; I < 50; ++I) {
        FromA.push_back(A.Random(1000));
        Random(); // the process-wide source moves on its own
    }
    TRandom Five(5);
    for (int I = 0; I < 50; ++I)
        Five.Next();
    EXPECT_EQ(RandSeed(), Five.Seed());
    for (int I = 0; I < 50; ++I)
        EXPECT_EQ(B.Random(1000), FromA[static_cast<std::size_t>(I)]) << I;
    EXPECT_EQ(A.Seed(), B.Seed());

    // Sources in separate threads run the same sequences as one after the other.
    std::vector<double> Threaded[2], Serial[2];
    std::thread T0([&] {
        TRandom R(11);
        for (int I = 0; I < 1000; ++I)
            Threaded[0].push_back(R.Random());
    });
    std::thread T1([&] {
        TRandom R(12);
        for (int I = 0; I < 1000; ++I)
            Threaded[1].push_back(R.Random());
    });
    T0.join();
    T1.join();
    for (int K = 0; K < 2; ++K) {
        TRandom R(static_cast<std::uint32_t>(11 + K));
        for (int I = 0; I < 1000; ++I)
            Serial[K].push_back(R.Random());
        EXPECT_EQ(Threaded[K], Serial[K]) << K;
    }
    EXPECT_NE(Serial[0], Serial[1]);
}

TEST(Random, FreeFunctionsDrawFromTheDefaultSource) {
    SetRandSeed(12345);
    EXPECT_EQ(DefaultRandom().Seed(), 12345u);
    TRandom Mirror(12345);
    // Free draws, draws on the default object and a mirror source form one sequence.
    for (int I = 0; I < 20; ++I) {
        if (I % 2 == 0) {
            EXPECT_EQ(Random(6), Mirror.Random(6));
            EXPECT_EQ(DefaultRandom().Random(), Mirror.Random());
        } else {
            EXPECT_EQ(DefaultRandom().Random(6), Mirror.Random(6));
            EXPECT_EQ(Random(), Mirror.Random());
        }
        EXPECT_EQ(RandSeed(), Mirror.Seed());
    }
    DefaultRandom().SetSeed(99);
    EXPECT_EQ(RandSeed(), 99u);
    const std::uint32_t Used = DefaultRandom().Randomize();
    EXPECT_EQ(RandSeed(), Used);
}
