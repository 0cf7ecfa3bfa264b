// The exact power and logistic chain against MPFR, over the ranges where their cases change:
// around 0, where the logistic rounds to 1, where doubles turn subnormal and then 0, where the
// power leaves the extended range, and across all exponents. The MPFR calls take most of the
// time, 5 to 12 microseconds each (more for large powers): the counts keep the whole within
// some 30 seconds.
#include "Quenlor/ExactPower.h"
#include "MpfrLogistic.h"
#include "Quenlor/Logistic.h"

#include "Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Quenlor::Detail;

namespace Quenlor::Detail {
// So that a failure shows the value, not its bytes.
void PrintTo(const TPositiveExtended& X, std::ostream* Out) {
    *Out << "0x" << std::hex << X.Significand << std::dec << " * 2^" << X.Exponent;
}
} // namespace Quenlor::Detail

namespace {

// Where activations are drawn from: uniform in [From, To], or (Wide) any double's bits.
struct TRange {
    const char* Name;
    double From, To;
    int Count;
    bool Wide = false;
};

void PrintTo(const TRange& R, std::ostream* Out) {
    *Out << R.Name;
}

double Draw(const TRange& R, std::mt19937_64& G) {
    if (R.Wide) {
        const double X = std::bit_cast<double>(G());
        return std::isnan(X) ? 0.0 : X;
    }
    return std::uniform_real_distribution<double>(R.From, R.To)(G);
}

// Every activation of the range through LogisticExact and through the library's Logistic (fast
// path first) against MPFR; every tenth also through the precise levels alone.
void CompareLogistic(const TRange& R, std::uint64_t Seed) {
    TMpfrLogistic Oracle;
    std::mt19937_64 G(Seed);
    for (int K = 0; K < R.Count; ++K) {
        const double A = Draw(R, G);
        const std::uint64_t Expected = Bits(Oracle.Logistic(A));
        ASSERT_EQ(Bits(LogisticExact(A)), Expected) << R.Name << std::hexfloat << " " << A;
        ASSERT_EQ(Bits(Logistic(A)), Expected) << R.Name << std::hexfloat << " " << A;
        if (K % 10 == 0) {
            ASSERT_EQ(Bits(LogisticExact(A, TPrecision::Precise)), Expected)
                << R.Name << std::hexfloat << " " << A;
            ASSERT_EQ(Bits(LogisticExact(A, TPrecision::Finest)), Expected)
                << R.Name << std::hexfloat << " " << A;
        }
    }
}

} // namespace

class ExactPowerRange : public testing::TestWithParam<TRange> {};

TEST_P(ExactPowerRange, LogisticMatchesMpfr) {
    CompareLogistic(GetParam(), std::hash<std::string_view>{}(GetParam().Name));
}

// Each range also with its mirror: the power's reduction differs for negative exponents.
INSTANTIATE_TEST_SUITE_P(
    Edges, ExactPowerRange,
    testing::Values(
        // Where networks put their sums.
        TRange{"Sums", -50, 50, 1000000},
        // 1 + p rounds to 1 from 44.4 on, with ties in 1 + p for p in [2^64, 2^65).
        TRange{"NearOne", 36, 45, 500000}, TRange{"NearOneMirrored", -45, -36, 400000},
        // Doubles near 0 turn subnormal below -708.4 and 0 below -745.2.
        TRange{"Subnormal", -745.5, -708, 300000}, TRange{"FastPathEnd", -710, -700, 150000},
        TRange{"FastPathEndMirrored", 700, 710, 150000},
        // The power leaves the extended range at -11356.5.
        TRange{"Overflow", -11357, -11355, 50000}, TRange{"OverflowMirrored", 11355, 11357, 50000},
        TRange{"Wide", 0, 0, 300000, true}),
    [](const testing::TestParamInfo<TRange>& Info) { return std::string(Info.param.Name); });

// Around 0 the power is within 2^-80 of 1 and not worked out: activations of every scale down
// to the least subnormal, 0 itself and the neighbours of both.
TEST(ExactPower, LogisticMatchesMpfrAroundZero) {
    TMpfrLogistic Oracle;
    std::vector<double> Activations = {0.0, -0.0, 0x1p-80, -0x1p-80};
    for (const double A : {0x1p-80, -0x1p-80, std::numeric_limits<double>::denorm_min()}) {
        double Up = A, Down = A;
        for (int K = 0; K < 3; ++K) {
            Up = std::nextafter(Up, 1.0);
            Down = std::nextafter(Down, -1.0);
            Activations.push_back(Up);
            Activations.push_back(Down);
        }
    }
    std::mt19937_64 G(7);
    std::uniform_real_distribution<double> Scale(-1074.0, -8.0);
    for (int K = 0; K < 400000; ++K)
        Activations.push_back((K % 2 ? 1.0 : -1.0) * std::exp2(Scale(G)));
    for (const double A : Activations) {
        const std::uint64_t Expected = Bits(Oracle.Logistic(A));
        ASSERT_EQ(Bits(LogisticExact(A)), Expected) << std::hexfloat << A;
        ASSERT_EQ(Bits(Logistic(A)), Expected) << std::hexfloat << A;
    }
    EXPECT_EQ(LogisticExact(0.0), 0.5);
    EXPECT_EQ(LogisticExact(-0.0), 0.5);
}

TEST(ExactPower, LogisticOfNonFiniteActivations) {
    const double Inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(LogisticExact(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(LogisticExact(Inf), 1.0);
    EXPECT_EQ(LogisticExact(-Inf), 0.0);
    EXPECT_EQ(LogisticExact(std::numeric_limits<double>::max()), 1.0);
    EXPECT_EQ(LogisticExact(-std::numeric_limits<double>::max()), 0.0);
}

// The power alone, rounded to 64 bits, at each level against MPFR: from 2^-16000 to 2^16000.
TEST(ExactPower, PowerMatchesMpfrAtEveryLevel) {
    TMpfrLogistic Oracle;
    std::mt19937_64 G(11);
    for (const double Width : {1e-6, 1.0, 60.0, 11000.0}) {
        std::uniform_real_distribution<double> U(-Width, Width);
        for (int K = 0; K < 60000; ++K) {
            const double Y = U(G);
            const TPositiveExtended Expected = Oracle.Power(Y);
            ASSERT_EQ(PowerOfBase(Y), Expected) << std::hexfloat << Y;
            if (K % 4 == 0) {
                ASSERT_EQ(PowerOfBase(Y, TPrecision::Precise), Expected) << std::hexfloat << Y;
                ASSERT_EQ(PowerOfBase(Y, TPrecision::Finest), Expected) << std::hexfloat << Y;
            }
        }
    }
    // The exact powers: SigmoidBase^0 = 1 and SigmoidBase^1 the base itself, and whole exponents
    // around them, whose powers are rational.
    EXPECT_EQ(PowerOfBase(0.0), (TPositiveExtended{std::uint64_t{1} << 63, -63}));
    EXPECT_EQ(PowerOfBase(1.0), (TPositiveExtended{0xADF8A0902DE00D1Bu, -62}));
    for (int Y = -64; Y <= 64; ++Y)
        for (const TPrecision From :
             {TPrecision::Quick, TPrecision::Precise, TPrecision::Finest, TPrecision::Beyond})
            ASSERT_EQ(PowerOfBase(Y, From), Oracle.Power(Y)) << Y;
}

// The level beyond the tables, which works out its own constants and takes over where the finest
// level cannot decide, forced: across the whole range, at the smallest exponents the levels take
// and at both ends, and for the logistic.
TEST(ExactPower, PowerBeyondTheTablesMatchesMpfr) {
    TMpfrLogistic Oracle;
    std::mt19937_64 G(17);
    std::vector<double> Exponents = {
        0x1p-80, -0x1p-80, 0x1.fffffffffffffp-80, 1e-20, -0.5, 0.5, 10999.75, -10999.75,
        11000,   -11000};
    for (const double Width : {1e-6, 1.0, 60.0, 11000.0}) {
        std::uniform_real_distribution<double> U(-Width, Width);
        for (int K = 0; K < 300; ++K)
            Exponents.push_back(U(G));
    }
    for (const double Y : Exponents)
        ASSERT_EQ(PowerOfBase(Y, TPrecision::Beyond), Oracle.Power(Y)) << std::hexfloat << Y;
    std::uniform_real_distribution<double> U(-60.0, 60.0);
    for (int K = 0; K < 300; ++K) {
        const double A = U(G);
        ASSERT_EQ(Bits(LogisticExact(A, TPrecision::Beyond)), Bits(Oracle.Logistic(A)))
            << std::hexfloat << A;
    }
}

// Past the tables the precision doubles until a round decides. No exponent is known to need a
// second round, so a watch makes the first rounds go on as if undecided: each round, at 8, 16, 32
// and 64 limbs, must decide by itself and give MPFR's power. Left alone, the first round ends it.
TEST(ExactPower, RaisingPrecisionRoundsEachMatchMpfr) {
    struct TRound {
        int Fraction;
        TPositiveExtended Power;
        bool Decided;
    };
    static std::vector<TRound> Rounds;
    static std::size_t GoOnFor;
    struct TWatch {
        TWatch() {
            WatchRaisingPrecision([](int Fraction, TPositiveExtended Power, bool Decided) {
                Rounds.push_back({Fraction, Power, Decided});
                return Rounds.size() <= GoOnFor;
            });
        }
        ~TWatch() { WatchRaisingPrecision(nullptr); }
    } Watch;

    TMpfrLogistic Oracle;
    // Exact powers and rational ones, the smallest exponent worked out, both ends of the range,
    // and exponents where networks put their sums.
    std::vector<double> Exponents = {1.0, -1.0, 2.0, -3.0, 0x1p-80, -0.5, 10999.75, -11000};
    std::mt19937_64 G(23);
    std::uniform_real_distribution<double> U(-60.0, 60.0);
    for (int K = 0; K < 8; ++K)
        Exponents.push_back(U(G));
    for (const double Y : Exponents) {
        const TPositiveExtended Expected = Oracle.Power(Y);
        for (const std::size_t Forced : {0, 3}) {
            Rounds.clear();
            GoOnFor = Forced;
            ASSERT_EQ(PowerOfBase(Y, TPrecision::Beyond), Expected) << std::hexfloat << Y;
            ASSERT_EQ(Rounds.size(), Forced + 1) << std::hexfloat << Y;
            for (std::size_t K = 0; K < Rounds.size(); ++K) {
                EXPECT_EQ(Rounds[K].Fraction, 8 << K) << std::hexfloat << Y;
                EXPECT_TRUE(Rounds[K].Decided)
                    << std::hexfloat << Y << " at " << Rounds[K].Fraction;
                EXPECT_EQ(Rounds[K].Power, Expected)
                    << std::hexfloat << Y << " at " << Rounds[K].Fraction;
            }
        }
    }
}

// The quotient r itself, whose last 11 bits decide the double: across the range networks use,
// and the cases where r lies exactly halfway between two doubles, which ties to even.
TEST(ExactPower, QuotientMatchesMpfr) {
    TMpfrLogistic Oracle;
    std::mt19937_64 G(13);
    std::uniform_real_distribution<double> U(-40.0, 40.0);
    int Halfway = 0;
    for (int K = 0; K < 200000; ++K) {
        const double A = U(G);
        const TPositiveExtended R = LogisticQuotient(A);
        ASSERT_EQ(R, Oracle.Quotient(A)) << std::hexfloat << A;
        if ((R.Significand & 0x7ff) == 0x400) {
            ++Halfway;
            ASSERT_EQ(Bits(LogisticExact(A)), Bits(Oracle.Logistic(A))) << std::hexfloat << A;
        }
    }
    // One draw in 2048 lands on a midpoint.
    EXPECT_GT(Halfway, 40);
}

// Activations found by searching: where glibc's powl (2.36, x86-64) was a unit off in the power
// and the logistic changed, and where the chain's double rounding (r to 64 bits, then to a double)
// differs from rounding the exact logistic once, as NeuralNet.h's definition intends.
TEST(ExactPower, HardCases) {
    const double PowlOff[] = {-0x1.0dd38ac65754dp+4, -0x1.04d1ceb7412dep+4, -0x1.28c65b6311c6fp+5,
                              -0x1.e341a6c490f74p+4, -0x1.03529f8f36e2ep+5, -0x1.67caea7241368p+4,
                              -0x1.3e43aee0ba6fp+5,  -0x1.72f17f1cb434p+4};
    const double TwiceRounded[] = {
        -0x1.eaf072b2d5a9p+2, 0x1.60662ab0a4a38p+2, -0x1.14a87ad207f8cp+3, 0x1.11afc4b9abb94p+5,
        0x1.19a67a5b551d6p+4, 0x1.0450a57f08cap+5,  0x1.4656a203aca08p+4,  -0x1.0dd38ac65754dp+4};
    TMpfrLogistic Oracle;
    const auto Check = [&](double A) {
        const std::uint64_t Expected = Bits(Oracle.Logistic(A));
        EXPECT_EQ(Bits(Logistic(A)), Expected) << std::hexfloat << A;
        for (const TPrecision From :
             {TPrecision::Quick, TPrecision::Precise, TPrecision::Finest, TPrecision::Beyond})
            EXPECT_EQ(Bits(LogisticExact(A, From)), Expected) << std::hexfloat << A;
    };
    for (const double A : PowlOff)
        Check(A);
    // The exact logistic to 300 bits, rounded once.
    mpfr_t Base, Y, X;
    mpfr_inits2(300, Base, Y, X, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_ui_2exp(Base, 0xADF8A0902DE00D1Bul, -62, MPFR_RNDN);
    for (const double A : TwiceRounded) {
        Check(A);
        mpfr_set_d(Y, -A, MPFR_RNDN);
        mpfr_pow(X, Base, Y, MPFR_RNDN);
        mpfr_add_ui(X, X, 1, MPFR_RNDN);
        mpfr_ui_div(X, 1, X, MPFR_RNDN);
        EXPECT_NE(Bits(LogisticExact(A)), Bits(mpfr_get_d(X, MPFR_RNDN))) << std::hexfloat << A;
    }
    mpfr_clears(Base, Y, X, static_cast<mpfr_ptr>(nullptr));
}

// Rounding r to a double by hand-made cases: ties both ways, a carry into the exponent, the
// subnormal range and its lower end.
TEST(ExactPower, RoundToDoubleTiesToEven) {
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    struct TCase {
        TPositiveExtended X;
        double Expected;
    };
    const TCase Cases[] = {
        {{Top, -63}, 1.0},
        {{Top, -64}, 0.5},
        // 1/2 + 2^-54 halfway between 1/2 and 1/2 + 2^-53: to the even 1/2.
        {{Top | 0x400, -64}, 0.5},
        // 1/2 + 3 * 2^-54: to the even 1/2 + 2^-52.
        {{Top | 0xC00, -64}, 0.5 + 0x1p-52},
        {{Top | 0x401, -64}, 0.5 + 0x1p-53},
        {{Top | 0x3FF, -64}, 0.5},
        // All ones below 1: up to 1 across the exponent.
        {{~std::uint64_t{0}, -64}, 1.0},
        // The least normal double and just below it, rounding up to it.
        {{Top, -1085}, 0x1p-1022},
        {{~std::uint64_t{0}, -1086}, 0x1p-1022},
        // Subnormal: 2^-1073 + 2^-1074 * 1/2 ties to the even 2^-1073.
        {{Top | (Top >> 2), -1136}, 0x1p-1073},
        {{Top | (Top >> 1), -1137}, 0x1p-1073},
        // 2^-1075 exactly ties to 0; a little more goes to the least subnormal.
        {{Top, -1138}, 0.0},
        {{Top | 1, -1138}, 0x1p-1074},
        {{~std::uint64_t{0}, -1139}, 0.0},
        {{Top, -5000}, 0.0},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Bits(RoundToDouble(C.X)), Bits(C.Expected))
            << std::hex << C.X.Significand << " " << std::dec << C.X.Exponent;
}

// Past its ends the logistic is decided without the power: the chain worked out in full must
// agree up to where the power stays normal.
TEST(ExactPower, ShortCutsAgreeWithTheChain) {
    TMpfrLogistic Oracle;
    std::mt19937_64 G(17);
    for (const auto& [From, To] : {std::pair{49.0, 11000.0}, std::pair{-11000.0, -763.0}}) {
        std::uniform_real_distribution<double> U(From, To);
        for (int K = 0; K < 20000; ++K) {
            const double A = K == 0 ? From : U(G);
            const double Chain = RoundToDouble(LogisticQuotient(A));
            ASSERT_EQ(Bits(LogisticExact(A)), Bits(Chain)) << std::hexfloat << A;
            ASSERT_EQ(LogisticQuotient(A), Oracle.Quotient(A)) << std::hexfloat << A;
        }
    }
}
