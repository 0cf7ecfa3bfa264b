// The extended arithmetic in integers against the x87 (where long double is its format), and
// against results worked out by hand (everywhere).
#include "Quenlor/Extended.h"
#include <Quenlor/Arithmetic.h>
#include <Quenlor/NeuralNet.h>

#include "Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

using namespace Quenlor;
using namespace Quenlor::Detail;

namespace {

double FromBits(std::uint64_t B) {
    return std::bit_cast<double>(B);
}

// A double of one of the sorts that rounding hangs on: any bits, few significant bits (exact
// products, ties), full significands near 1, subnormals, the top of the range, specials.
double NastyDouble(std::mt19937_64& G) {
    const std::uint64_t R = G();
    const bool Negative = (R & 1) != 0;
    const int Scale = static_cast<int>((R >> 1) % 141) - 70;
    double X = 0.0;
    switch (G() % 8) {
    case 0:
        return FromBits(G());
    case 1: // 1 to 24 significant bits
        X = std::ldexp(static_cast<double>((G() >> (40 + G() % 24)) | 1), Scale - 20);
        break;
    case 2:
        X = std::ldexp(1.0 + static_cast<double>(G() >> 12) * 0x1p-52, Scale);
        break;
    case 3:
        return FromBits(G() & 0x800FFFFFFFFFFFFFu);
    case 4: { // (one draw after the other: operands of | are taken in either order)
        const std::uint64_t Fraction = G() & 0x800FFFFFFFFFFFFFu;
        return FromBits(Fraction | (static_cast<std::uint64_t>(2040 + G() % 7) << 52));
    }
    case 5: {
        const double Specials[] = {0.0,
                                   1.0,
                                   2.0,
                                   0.5,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   FromBits(0x7FF8000000000000u | (G() & 0x7FFFFFFFFFFFFu)),
                                   FromBits(0x7FF0000000000001u | (G() & 0x7FFFFFFFFFFFFu))};
        X = Specials[G() % std::size(Specials)];
        break;
    }
    case 6: // products of these reach the double's subnormals and below
        X = 1.0 + static_cast<double>(G() >> 12) * 0x1p-52;
        X = std::ldexp(X, -500 - static_cast<int>(G() % 600));
        break;
    default: // a power of two and a few units of the last place off it
        X = FromBits(Bits(std::ldexp(1.0, Scale)) + (G() % 5) - 2);
        break;
    }
    return Negative ? -X : X;
}

// An extended number of any sort but signalling not-a-numbers and unnormals: exponents all
// over, near 1, at the top and among the subnormals, significands of any or few bits.
TExtendedBits NastyExtended(std::mt19937_64& G) {
    TExtendedBits B;
    const std::uint64_t R = G();
    std::uint32_t Field = 0;
    switch (R % 6) {
    case 0:
        Field = static_cast<std::uint32_t>(G() % 0x7FFF);
        break;
    case 1:
        Field = 16383 - 70 + static_cast<std::uint32_t>(G() % 141);
        break;
    case 2:
        Field = 0x7FFE - static_cast<std::uint32_t>(G() % 70);
        break;
    case 3:
        Field = static_cast<std::uint32_t>(G() % 70);
        break;
    case 4:
        Field = 0x7FFF;
        break;
    default: // the range of doubles and a little beyond
        Field = 16383 - 1100 + static_cast<std::uint32_t>(G() % 2200);
        break;
    }
    std::uint64_t Significand = G();
    if ((R >> 3) % 3 == 0) // few significant bits: ties
        Significand &= ~std::uint64_t{0} << (G() % 64);
    if (Field == 0x7FFF) {
        // Infinity, or a quiet not-a-number.
        Significand =
            (R >> 5) % 2 == 0 ? std::uint64_t{1} << 63 : Significand | (std::uint64_t{3} << 62);
    } else if (Field != 0) {
        Significand |= std::uint64_t{1} << 63;
    } else {
        Significand &= ~(std::uint64_t{1} << 63);
    }
    B.Significand = Significand;
    B.SignAndExponent = static_cast<std::uint16_t>(Field | ((R >> 4) % 2 == 0 ? 0 : 0x8000));
    return B;
}

::testing::AssertionResult SameBits(TExtendedBits Soft, TExtendedBits Native) {
    if (Soft == Native)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << "integers " << Soft.SignAndExponent << ":" << Soft.Significand << ", x87 "
           << Native.SignAndExponent << ":" << Native.Significand;
}

std::string Show(TExtendedBits B) {
    std::ostringstream S;
    S << std::hex << B.SignAndExponent << ":" << B.Significand;
    return S.str();
}

} // namespace

TEST(Extended, AddProductIsTheX87s) {
    if (!NativeExtended)
        GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 G(23);
    for (int K = 0; K < 3000000; ++K) {
        const double In = NastyDouble(G);
        const double W = NastyDouble(G);
        double Sum = NastyDouble(G);
        switch (G() % 4) {
        case 0: // near the product's negation: cancellation
            Sum = -(In * W);
            if (G() % 2 == 0)
                Sum = FromBits(Bits(Sum) + (G() % 3) - 1);
            break;
        case 1: { // at a distance from the product where its bits meet the 64 and 53 kept
            int Unused;
            const double Product = In * W;
            const int Scale = Product == 0.0 || !std::isfinite(Product) ? 0 : std::ilogb(Product);
            Sum = std::ldexp(Sum == 0.0 || !std::isfinite(Sum) ? 1.0 : std::frexp(Sum, &Unused),
                             Scale + static_cast<int>(G() % 141) - 70);
            break;
        }
        default:
            break;
        }
        const double Soft = TSoftExtended::AddProduct(Sum, In, W);
        const double Native = TNativeExtended::AddProduct(Sum, In, W);
        // Of a signalling not-a-number and another the x87 gives the one its code happened to
        // load into a register first: the compiler's choice. Not-a-number is all that is sure
        // (0 times infinity makes one too).
        const auto Signalling = [](double X) {
            return std::isnan(X) && (Bits(X) & (std::uint64_t{1} << 51)) == 0;
        };
        const int NaNs = std::isnan(Sum) + std::isnan(In) + std::isnan(W) +
                         ((std::isinf(In) && W == 0.0) || (In == 0.0 && std::isinf(W)));
        if (NaNs >= 2 && (Signalling(Sum) || Signalling(In) || Signalling(W))) {
            ASSERT_TRUE(std::isnan(Soft) && std::isnan(Native));
            continue;
        }
        ASSERT_EQ(Bits(Soft), Bits(Native))
            << std::hex << Bits(Sum) << " + " << Bits(In) << " * " << Bits(W) << ": " << Bits(Soft)
            << " against " << Bits(Native);
    }
}

TEST(Extended, OperationsAndRoundingsAreTheX87s) {
    if (!NativeExtended)
        GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 G(29);
    for (int K = 0; K < 1000000; ++K) {
        const TExtendedBits A = NastyExtended(G);
        TExtendedBits B = NastyExtended(G);
        if (G() % 4 == 0) { // near A: cancellation and long quotients of close numbers
            B = A;
            B.Significand += G() % 5 - 2;
            B.SignAndExponent ^= static_cast<std::uint16_t>((G() % 2) << 15);
            // Kept a valid operand: a quiet not-a-number, a top bit as the exponent says.
            const std::uint32_t Field = B.SignAndExponent & 0x7FFFu;
            if (Field == 0x7FFF && B.Significand != std::uint64_t{1} << 63)
                B.Significand |= std::uint64_t{3} << 62;
            else if (Field != 0)
                B.Significand |= std::uint64_t{1} << 63;
            else
                B.Significand &= ~(std::uint64_t{1} << 63);
        }
        const TSoftExtended SA = TSoftExtended::FromBits(A), SB = TSoftExtended::FromBits(B);
        const TNativeExtended NA = TNativeExtended::FromBits(A), NB = TNativeExtended::FromBits(B);
        const std::string Operands = Show(A) + ", " + Show(B);
        ASSERT_TRUE(SameBits(SA.Bits(), A)) << Operands;
        ASSERT_TRUE(SameBits((SA + SB).Bits(), (NA + NB).Bits())) << Operands << " +";
        ASSERT_TRUE(SameBits((SA - SB).Bits(), (NA - NB).Bits())) << Operands << " -";
        ASSERT_TRUE(SameBits((SA * SB).Bits(), (NA * NB).Bits())) << Operands << " *";
        ASSERT_TRUE(SameBits((SA / SB).Bits(), (NA / NB).Bits())) << Operands << " /";
        ASSERT_EQ(Bits(SA.ToDouble()), Bits(NA.ToDouble())) << Operands;
        ASSERT_EQ(Round(SA), Round(NA)) << Operands;
    }
}

TEST(Extended, ConversionsAreTheX87s) {
    if (!NativeExtended)
        GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 G(31);
    const std::uint64_t Ends[] = {0,
                                  1,
                                  std::uint64_t{1} << 63,
                                  (std::uint64_t{1} << 63) - 1,
                                  (std::uint64_t{1} << 63) + 1,
                                  ~std::uint64_t{0}};
    for (int K = 0; K < 200000; ++K) {
        const std::uint64_t N = K < 6 ? Ends[K] : G() >> (G() % 64);
        const auto I = static_cast<std::int64_t>(N);
        ASSERT_TRUE(SameBits(TSoftExtended::FromUnsigned(N).Bits(),
                             TNativeExtended::FromUnsigned(N).Bits()))
            << N;
        ASSERT_TRUE(
            SameBits(TSoftExtended::FromInteger(I).Bits(), TNativeExtended::FromInteger(I).Bits()))
            << I;
        const double X = NastyDouble(G);
        ASSERT_TRUE(SameBits(TSoftExtended(X).Bits(), TNativeExtended(X).Bits()))
            << std::hexfloat << X;
    }
    ASSERT_TRUE(SameBits(TSoftExtended(SigmoidBase).Bits(), TNativeExtended(SigmoidBase).Bits()));
}

namespace {

// Sums worked out by hand, for either kind of extended number.
template <class TNumber> void CheckKnownSums() {
    constexpr double Max = std::numeric_limits<double>::max();
    constexpr double Tiny = std::numeric_limits<double>::denorm_min();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const struct {
        double Sum, In, W;
        std::uint64_t Expected;
    } Cases[] = {
        // 1 + 2^-53 + 2^-65 is 1 + 2^-53 to 64 bits, a tie that goes to 1 as a double; rounded
        // once it would be 1 + 2^-52.
        {1.0, 1.0 + 0x1p-12, 0x1p-53, Bits(1.0)},
        {-1.0, 1.0 + 0x1p-12, -0x1p-53, Bits(-1.0)},
        // 1 + 2^-53 + 2^-63: nothing lost in 64 bits, above the double's half: up.
        {1.0, 1.0 + 0x1p-10, 0x1p-53, Bits(1.0 + 0x1p-52)},
        // Ties at the 64th bit: 1 + 2^-63 + 2^-64 goes up to the even 1 + 2^-62, 1 + 2^-53 +
        // 2^-64 down to 1 + 2^-53 and so on to 1 (up, it would have gone to 1 + 2^-52).
        {1.0, 3.0, 0x1p-64, Bits(1.0)},
        {1.0, 2049.0, 0x1p-64, Bits(1.0)},
        // The product alone keeps 64 of its bits: (1 + 2^-52)^2 = 1 + 2^-51 + 2^-104.
        {0.0, 1.0 + 0x1p-52, 1.0 + 0x1p-52, Bits(1.0 + 0x1p-51)},
        // Cancellations give +0; -0 only from -0 and -0.
        {1.0 + 0x1p-52, -1.0, 1.0 + 0x1p-52, Bits(0.0)},
        {-0.0, -1.0, 0.0, Bits(-0.0)},
        {0.0, -1.0, 0.0, Bits(0.0)},
        // The double's subnormals: 1.5 units of the smallest is a tie, to the even 2.
        {0.0, 3 * Tiny, 0.5, Bits(2 * Tiny)},
        {0.0, 0x1p-600, 0x1p-500, Bits(0.0)},
        {-0.0, -0x1p-600, 0x1p-500, Bits(-0.0)},
        // The top: half a unit above the largest double is a tie that overflows.
        {Max, 0x1p970, 1.0, Bits(Inf)},
        {Max, 0x1p969, 1.0, Bits(Max)},
        {Max, Max, 2.0, Bits(Inf)},
        // The product beyond every double but not beyond the extended range.
        {-Max, Max, 2.0, Bits(Max)},
        // Invalid operations give the negative default not-a-number; one given passes through.
        {0.0, Inf, 0.0, 0xFFF8000000000000u},
        {Inf, -1.0, Inf, 0xFFF8000000000000u},
        {FromBits(0x7FF4000000000001u), 1.0, 1.0, 0x7FFC000000000001u},
        {1.0, FromBits(0xFFF8000000000123u), 1.0, 0xFFF8000000000123u},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Bits(TNumber::AddProduct(C.Sum, C.In, C.W)), C.Expected)
            << std::hexfloat << C.Sum << " + " << C.In << " * " << C.W;

    // Sums keep what doubles would drop: 1 + 2^-60 + 2^-60 - 1 is 2^-59 (0 in doubles).
    const TNumber Mean = (TNumber(1.0) + TNumber(0x1p-60) + TNumber(0x1p-60) - TNumber(1.0)) /
                         TNumber::FromUnsigned(3);
    EXPECT_EQ(Mean.ToDouble(), 0x1p-59 / 3.0);
    EXPECT_EQ((TNumber::FromUnsigned(~std::uint64_t{0}) / TNumber::FromUnsigned(3)).ToDouble(),
              0x1.5555555555555p62);
    EXPECT_EQ(Round(TNumber(2.5) + TNumber(0x1p-62)), 3);
    EXPECT_EQ(Round(TNumber(2.5)), 2);
    EXPECT_EQ(Round(TNumber(-0x1p63) - TNumber(0.5)), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round(TNumber::FromUnsigned(~std::uint64_t{0})),
              std::numeric_limits<std::int64_t>::max());
}

} // namespace

namespace {

// A digest of many steps on operands as above, as TNumber computes them: the extended results'
// bits, their doubles and their roundings. Signalling not-a-numbers are left out, whose choice
// among several depends on the x87 code's order of loads. The operands come from the generator's
// integers alone, the same on every machine.
template <class TNumber> std::uint64_t Digest() {
    std::mt19937_64 G(41);
    std::uint64_t Hash = 0xCBF29CE484222325u;
    const auto Mix = [&Hash](std::uint64_t V) {
        Hash ^= V;
        Hash *= 0x100000001B3u;
    };
    const auto MixExtended = [&Mix](const TNumber& X) {
        const TExtendedBits B = X.Bits();
        Mix(B.Significand);
        Mix(B.SignAndExponent);
        Mix(Bits(X.ToDouble()));
        Mix(static_cast<std::uint64_t>(Round(X)));
    };
    for (int K = 0; K < 100000; ++K) {
        const double A = NastyDouble(G), B = NastyDouble(G), C = NastyDouble(G);
        const auto Signalling = [](double X) {
            return std::isnan(X) && (Bits(X) & (std::uint64_t{1} << 51)) == 0;
        };
        if (Signalling(A) || Signalling(B) || Signalling(C))
            continue;
        Mix(Bits(TNumber::AddProduct(A, B, C)));
        // Products keep up to 64 bits, so the steps after them take full significands.
        const TNumber X = TNumber(A) * TNumber(B), Y = TNumber(C) * TNumber(A) + TNumber(B);
        MixExtended(X + Y);
        MixExtended(X - Y);
        MixExtended(X * Y);
        MixExtended(X / Y);
        MixExtended(X / TNumber::FromUnsigned(G() >> (G() % 64)));
    }
    return Hash;
}

} // namespace

// The digest as the x87 gives it (recorded on x86-64, where it is checked against the x87 on
// every run): a build for another machine must give it too.
TEST(Extended, SameDigestAsTheX87) {
    constexpr std::uint64_t FromTheX87 = 14859805457052778141u;
    if (NativeExtended) {
        EXPECT_EQ(Digest<TNativeExtended>(), FromTheX87);
    }
    EXPECT_EQ(Digest<TSoftExtended>(), FromTheX87);
}

TEST(Extended, KnownSumsInIntegers) {
    CheckKnownSums<TSoftExtended>();
}

TEST(Extended, KnownSumsOnTheX87) {
    if (!NativeExtended)
        GTEST_SKIP() << "long double is not the x87 format here";
    CheckKnownSums<TNativeExtended>();
}

TEST(Extended, TheLibraryUsesTheArithmeticOfItsMachine) {
    // (1 + 2^-30)^2 - 1 keeps its 2^-60 in 64 bits, which a double product would drop; (1 +
    // 2^-40)^2 - 1 loses its 2^-80, which a fused multiply-add would keep.
    EXPECT_EQ(AddProduct(-1.0, 1.0 + 0x1p-30, 1.0 + 0x1p-30), 0x1p-29 + 0x1p-60);
    EXPECT_EQ(AddProduct(-1.0, 1.0 + 0x1p-40, 1.0 + 0x1p-40), 0x1p-39);
    EXPECT_EQ(AddProduct(1.0, 1.0 + 0x1p-12, 0x1p-53), 1.0);
}
