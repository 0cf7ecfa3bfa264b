// The logistic's fast path against the defining chain of roundings (which ExactPowerTest checks
// against MPFR).
#include "Quenlor/Logistic.h"
#include "Quenlor/ExactPower.h"
#include "Quenlor/Extended.h"

#include <Quenlor/NeuralNet.h>

#include "Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace Quenlor;

namespace {

double Plain(double Activation) {
    return Detail::LogisticExact(Activation);
}

// How far the extended value X lies from the nearest midpoint between two doubles, in units of
// its last place (64-bit significand), for X a normal double's worth in [2^-1022, 1].
std::int64_t UnitsFromMidpoint(Detail::TPositiveExtended X) {
    // A double keeps the upper 53 of the 64 bits: the 11 below decide its rounding.
    return static_cast<std::int64_t>(X.Significand & 0x7ff) - 0x400;
}

} // namespace

TEST(Logistic, SameBitsAsTheChainOnRandomActivations) {
    std::mt19937_64 G(19);
    struct TRange {
        double From, To;
        int Count;
    };
    // Where networks of weights in [-1, 1) put their sums, out to where the fast path ends and
    // on through the powers that give subnormal doubles, 0 and (beyond -11356) an overflow.
    const TRange Ranges[] = {{-1, 1, 100000},     {-40, 40, 200000},   {-700, 700, 50000},
                             {-760, -690, 20000}, {690, 760, 5000},    {-11400, -700, 20000},
                             {-1e6, 1e6, 5000},   {1e-300, 1e-3, 5000}};
    for (const TRange& R : Ranges) {
        std::uniform_real_distribution<double> U(R.From, R.To);
        int Decided = 0, InFastRange = 0;
        for (int K = 0; K < R.Count; ++K) {
            const double A = U(G);
            const double Expected = Plain(A);
            double Fast;
            if (Detail::LogisticLongDouble(A, Fast)) {
                ++Decided;
                ASSERT_EQ(Bits(Fast), Bits(Expected)) << std::hexfloat << "activation " << A;
            }
            InFastRange += std::fabs(A) <= 700.0;
            ASSERT_EQ(Bits(Detail::Logistic(A)), Bits(Expected)) << std::hexfloat << A;
        }
        // The comparison is only worth something if the fast path answers: it declines only
        // near rounding boundaries, one or two results in a hundred.
        EXPECT_GE(Decided, InFastRange * 9 / 10) << R.From << " to " << R.To;
    }
}

// Activations whose quotient r, as the chain gives it in 64 bits, lies within two units of the
// last place of a midpoint between two doubles: there the fast path must decline (its own value
// may be off by a few units) and the answer comes from the exact chain.
TEST(Logistic, DeclinesNearRoundingBoundaries) {
    if (!Detail::NativeExtended)
        GTEST_SKIP() << "UnitsFromMidpoint reads the x87's layout of long double";
    std::mt19937_64 G(2026);
    int Near = 0;
    for (const double Width : {2.0, 30.0, 700.0}) {
        std::uniform_real_distribution<double> U(-Width, Width);
        for (int K = 0; K < 150000; ++K) {
            const double A = U(G);
            if (std::llabs(UnitsFromMidpoint(Detail::LogisticQuotient(A))) > 2)
                continue;
            ++Near;
            double Fast;
            EXPECT_FALSE(Detail::LogisticLongDouble(A, Fast))
                << std::hexfloat << "activation " << A << " decided " << Fast;
            ASSERT_EQ(Bits(Detail::Logistic(A)), Bits(Plain(A))) << std::hexfloat << A;
        }
    }
    // About 5 in 2048 draws land this close.
    EXPECT_GT(Near, 600);
}

TEST(Logistic, SameBitsAsTheChainAtTheEdges) {
    const double Max = std::numeric_limits<double>::max();
    const double Tiny = std::numeric_limits<double>::denorm_min();
    const double Min = std::numeric_limits<double>::min();
    std::vector<double> Edges = {0.0, -0.0, Tiny, -Tiny, Min, -Min, 1e-20, -1e-20, 0.5, -0.5,
                                 // whole exponents: 0 and 1 give exact powers
                                 1, -1, 2, -2, 3, -3, 4, -4, 37.5, -37.5,
                                 // results that round to 1
                                 40, 44, 45, 46, 50, 100, 699.999, 700, 701, 1e4, Max,
                                 // the fast path's end, subnormal doubles and 0
                                 -699.999, -700, -700.0000000001, -708, -709, -709.5, -710, -740,
                                 -744.4, -744.5, -745, -746, -1000,
                                 // powers beyond the extended range
                                 -11355, -11355.5, -11356, -11356.5, -11357, -12000, -Max};
    // Neighbours of each, up to three doubles away.
    const std::size_t Count = Edges.size();
    for (std::size_t K = 0; K < Count; ++K) {
        double Up = Edges[K], Down = Edges[K];
        for (int Step = 1; Step <= 3; ++Step) {
            Up = std::nextafter(Up, Max);
            Down = std::nextafter(Down, -Max);
            Edges.push_back(Up);
            Edges.push_back(Down);
        }
    }
    for (const double A : Edges)
        EXPECT_EQ(Bits(Detail::Logistic(A)), Bits(Plain(A))) << std::hexfloat << A;
    // 0 is decided by the fast path, as every activation in [-700, 700] far from a boundary.
    double Half;
    ASSERT_TRUE(Detail::LogisticLongDouble(0.0, Half));
    EXPECT_EQ(Half, 0.5);
}
