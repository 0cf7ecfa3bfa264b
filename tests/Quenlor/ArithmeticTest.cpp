/*
 * Checks the rounding that turns real numbers into integers, on chosen edge values first and then
 * on seeded random input. The first test holds Round to a table and to llrint. The second uses
 * Round as its yardstick for Detail::RoundDrawTimes, so a failure in the first also puts the
 * second in doubt.
 */
#include <Quenlor/Arithmetic.h>
#include <Quenlor/Random.h>

#include "Quenlor/BreedingBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace Quenlor;

TEST(Arithmetic, RoundGoesHalvesToEvenAndClampsTheRest) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    const struct {
        // The cases need a 64-bit mantissa: 2^62 + 0.5 and 2^63 - 0.5 each take 64 bits, and a
        // 53-bit double would lose the half.
        long double X;
        std::int64_t Expected;
    } Cases[] = {
        {0.0L, 0},
        {-0.0L, 0},
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {2.4999999999999999999L, 2},
        {0x1p62L + 0.5L, 0x4000000000000000}, // a half at the top of the mantissa
        {0x1p63L - 1.0L, Max},                // the largest in range
        {0x1p63L - 0.5L, Max},                // a half that rounds to 2^63
        {-0x1p63L, Min},                      // the smallest in range
        {0x1p63L, Max},                       // beyond: the nearer limit
        {-0x1p64L, Min},                      //
        {std::numeric_limits<long double>::infinity(), Max},
        {-std::numeric_limits<long double>::infinity(), Min},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Round(C.X), C.Expected) << static_cast<double>(C.X);
    // In range, Round is llrint in the default mode.
    TRandom Source(3);
    for (int I = 0; I < 10000; ++I) {
        // Subtracting a half gives both signs, and the power of two spreads the sizes: a draw of
        // 0.25 with exponent 3 gives -0.25 * 8 = -2.
        const long double X = (static_cast<long double>(Source.Random()) - 0.5L) *
                              std::ldexp(1.0L, Source.Random(64));
        ASSERT_EQ(Round(X), std::llrint(X)) << static_cast<double>(X);
    }
}

TEST(Arithmetic, RoundDrawTimesIsRoundOfTheRealDrawTimesN) {
    // Seeds that make exact halves, their neighbours and the ends, for counts of both signs.
    const std::uint32_t Seeds[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u,
                                   0x80000001u, 0xFFFFFFFFu, 0x40000000u, 0xC0000000u};
    const std::int32_t Counts[] = {0,
                                   1,
                                   2,
                                   3,
                                   29,
                                   80,
                                   -1,
                                   -7,
                                   std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min()};
    // Seed 0x80000000 is a draw of 0.5, so N = 3 gives 1.5 and rounds to 2, N = 29 gives 14.5 and
    // rounds to 14, and N = -7 gives -3.5 and rounds to -4.
    auto Expected = [](std::uint32_t Seed, std::int32_t N) {
        // A 32-bit seed scaled by a power of two is exact in a double; the product with N can need
        // more than 53 bits, hence the long double.
        return Round(static_cast<long double>(static_cast<double>(Seed) * 0x1p-32) * N);
    };
    for (const std::uint32_t S : Seeds)
        for (const std::int32_t N : Counts)
            EXPECT_EQ(Detail::RoundDrawTimes(S, N), Expected(S, N)) << S << " * " << N;
    TRandom Source(17);
    for (int I = 0; I < 100000; ++I) {
        const std::uint32_t S = Source.Next();
        // The cast turns the upper half of the values into negative counts.
        const auto N = static_cast<std::int32_t>(Source.Next());
        ASSERT_EQ(Detail::RoundDrawTimes(S, N), Expected(S, N)) << S << " * " << N;
        // The remainder keeps the sign of N, so this covers small counts from -99 to 99, which
        // full-width draws hardly ever give.
        ASSERT_EQ(Detail::RoundDrawTimes(S, N % 100), Expected(S, N % 100))
            << S << " * " << N % 100;
    }
}
