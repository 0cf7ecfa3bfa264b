// Every evaluation kernel this machine runs, each in turn, against the extended steps worked out
// in integers (TSoftExtended): neuron sums on random and adversarial inputs, whole networks, and
// the double-double logistic against the exact chain.
#include "Quenlor/ExactPower.h"
#include "Quenlor/Kernels.h"
#include "Quenlor/Logistic.h"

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
#include <vector>

using namespace Quenlor;
using namespace Quenlor::Detail;
using Detail::TKernel;

namespace {

// The sum of a neuron as defined: every step from +0 in 64-bit significands, in integers.
double ReferenceSum(const double* W, std::int32_t Count, const double* Inputs) {
    double S = 0.0;
    for (std::int32_t I = 0; I < Count; ++I)
        S = TSoftExtended::AddProduct(S, Inputs[I], W[I + 1]);
    return S;
}

// Values that make the steps hard: signs, wide exponents, products whose 64-bit rounding is a tie
// ((1 + 2^-32)^2 = 1 + 2^-31 + 2^-64), sums landing on a midpoint between doubles, products and
// sums below the normal doubles and beyond the largest, infinities and not-a-number.
class TValues {
  public:
    explicit TValues(std::uint64_t Seed) : G(Seed) {}
    double Next(int Kind) {
        std::uniform_real_distribution<double> U(-1.0, 1.0);
        const double Sign = (G() & 1) != 0 ? -1.0 : 1.0;
        switch (Kind) {
        case 0: // where networks put their weights
            return U(G);
        case 1: // small dyadic numbers: exact products, cancellations to 0, ties of doubles
            return static_cast<double>(static_cast<int>(G() % 9) - 4) *
                   std::ldexp(1.0, static_cast<int>(G() % 60) - 30);
        case 2: // 64-bit ties of the product, at any scale
            return Sign * std::ldexp(1.0 + 0x1p-32, static_cast<int>(G() % 40) - 20);
        case 3: // 1 + 2^-53 and neighbours: sums on midpoints of doubles
            return Sign * (1.0 + std::ldexp(static_cast<double>(G() % 5), -53 - (int)(G() % 12)));
        case 4: // wide exponents: products from below the normal doubles to beyond the largest
            return U(G) * std::ldexp(1.0, static_cast<int>(G() % 1100) - 550);
        default: { // the ends of the range now and then
            const double Odd[] = {std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  0x1p-1030,
                                  0x1p-401,
                                  0x1p401,
                                  0x1p1000,
                                  std::numeric_limits<double>::max(),
                                  -0.0};
            return (G() % 8) == 0 ? Odd[G() % 10] : U(G);
        }
        }
    }
    std::uint64_t Draw() { return G(); }

  private:
    std::mt19937_64 G;
};

// NumNeurons neurons' weights (a threshold and Count more each) of the given kind, and in W a
// pointer to each.
std::vector<std::vector<double>> DrawWeights(TValues& V, std::int32_t NumNeurons,
                                             std::int32_t Count, int WeightKind,
                                             std::vector<const double*>& W) {
    std::vector<std::vector<double>> Weights(static_cast<std::size_t>(NumNeurons));
    for (auto& Neuron : Weights) {
        Neuron.resize(static_cast<std::size_t>(Count) + 1);
        for (double& X : Neuron)
            X = V.Next(WeightKind);
        W.push_back(Neuron.data());
    }
    return Weights;
}

class KernelTest : public testing::TestWithParam<TKernel> {
  protected:
    void SetUp() override {
        if (!Detail::KernelRuns(GetParam()))
            GTEST_SKIP() << "this processor does not run the " << Detail::KernelName(GetParam())
                         << " kernel";
        Previous = Detail::Kernel();
        ASSERT_TRUE(Detail::UseKernel(GetParam()));
    }
    void TearDown() override { Detail::UseKernel(Previous); }
    TKernel Previous = TKernel::Scalar;
};

// The kernel's own entry, or for the scalar kernel, which has none, the extended steps.
void KernelSums(TKernel Kernel, const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                const double* Inputs, double* Sums) {
    if (const auto VectorSums = Detail::EntriesOf(Kernel)->Sums)
        return VectorSums(W, NumNeurons, Count, Inputs, Sums);
    for (std::int32_t K = 0; K < NumNeurons; ++K) {
        double S = 0.0;
        for (std::int32_t I = 0; I < Count; ++I)
            S = AddProduct(S, Inputs[I], W[K][I + 1]);
        Sums[K] = S;
    }
}

} // namespace

TEST_P(KernelTest, SumsAreTheExtendedSteps) {
    TValues V(7 + static_cast<std::uint64_t>(GetParam()));
    int Compared = 0;
    for (int Round = 0; Round < 3000; ++Round) {
        // Every count of neurons a call takes, counts of inputs around the register widths.
        const auto NumNeurons = static_cast<std::int32_t>(1 + V.Draw() % 64);
        const auto Count = static_cast<std::int32_t>(1 + V.Draw() % (Round % 4 == 0 ? 300 : 20));
        const int WeightKind = static_cast<int>(V.Draw() % 6);
        const int InputKind = static_cast<int>(V.Draw() % 5);
        std::vector<double> Inputs(static_cast<std::size_t>(Count));
        for (double& X : Inputs)
            X = InputKind == 0 ? std::fabs(V.Next(0)) : V.Next(InputKind);
        std::vector<const double*> W;
        const auto Weights = DrawWeights(V, NumNeurons, Count, WeightKind, W);
        std::vector<double> Sums(static_cast<std::size_t>(NumNeurons), -1.0);
        KernelSums(GetParam(), W.data(), NumNeurons, Count, Inputs.data(), Sums.data());
        for (std::int32_t K = 0; K < NumNeurons; ++K) {
            const double Expected = ReferenceSum(W[K], Count, Inputs.data());
            ASSERT_EQ(Bits(Sums[K]), Bits(Expected))
                << std::hexfloat << "round " << Round << " neuron " << K << " of " << NumNeurons
                << ", " << Count << " inputs: " << Sums[K] << " against " << Expected;
            ++Compared;
        }
    }
    EXPECT_GT(Compared, 30000);
}

// The sums behind a binary layer: inputs of 0.0 and 1.0, only the inputs of 1 taken, each step
// the extended one of X = 1. Weights of like size make many sums fall exactly halfway between
// doubles, which the vector kernels decide without the scalar step; sparse and dense inputs, and
// every kind of weight, infinities and not-a-number included (they stay in the sums of ones).
TEST_P(KernelTest, SumsOfOnesAreTheExtendedSteps) {
    const auto SumsOfOnes = Detail::EntriesOf(GetParam())->SumsOfOnes;
    if (SumsOfOnes == nullptr)
        GTEST_SKIP() << "the scalar kernel has no sums of ones of its own";
    TValues V(11 + static_cast<std::uint64_t>(GetParam()));
    int Compared = 0;
    for (int Round = 0; Round < 3000; ++Round) {
        const auto NumNeurons = static_cast<std::int32_t>(1 + V.Draw() % 64);
        const auto Count = static_cast<std::int32_t>(1 + V.Draw() % (Round % 4 == 0 ? 300 : 20));
        const int WeightKind = static_cast<int>(V.Draw() % 6);
        const auto Density = static_cast<std::uint64_t>(1 + V.Draw() % 8);
        std::vector<double> Inputs(static_cast<std::size_t>(Count));
        for (double& X : Inputs)
            X = V.Draw() % 8 < Density ? 1.0 : 0.0;
        std::vector<const double*> W;
        const auto Weights = DrawWeights(V, NumNeurons, Count, WeightKind, W);
        std::vector<double> Sums(static_cast<std::size_t>(NumNeurons), -1.0);
        SumsOfOnes(W.data(), NumNeurons, Count, Inputs.data(), Sums.data());
        for (std::int32_t K = 0; K < NumNeurons; ++K) {
            double Expected = 0.0;
            for (std::int32_t I = 0; I < Count; ++I)
                if (Inputs[static_cast<std::size_t>(I)] == 1.0)
                    Expected = TSoftExtended::AddProduct(Expected, 1.0, W[K][I + 1]);
            ASSERT_EQ(Bits(Sums[K]), Bits(Expected))
                << std::hexfloat << "round " << Round << " neuron " << K << " of " << NumNeurons
                << ", " << Count << " inputs: " << Sums[K] << " against " << Expected;
            ++Compared;
        }
    }
    EXPECT_GT(Compared, 30000);
}

// The test that weights are finite, for every count around the register widths and the blocks of
// sixteen: one infinity or not-a-number at any place is seen, finite extremes pass, and the value
// after the last is not read.
TEST_P(KernelTest, FiniteSeesEveryValueNotFinite) {
    const auto Finite = Detail::EntriesOf(GetParam())->Finite;
    constexpr double Largest = std::numeric_limits<double>::max();
    const double Extremes[] = {Largest, -Largest, std::numeric_limits<double>::denorm_min(),
                               -0.0,    0.0,      1.0};
    const double Odd[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::nan("")};
    for (std::int32_t Count = 0; Count <= 40; ++Count) {
        std::vector<double> Values(static_cast<std::size_t>(Count) + 1);
        for (std::size_t K = 0; K < Values.size(); ++K)
            Values[K] = Extremes[K % 6];
        Values.back() = std::nan("");
        EXPECT_TRUE(Finite(Values.data(), Count)) << Count << " values";
        for (std::size_t At = 0; At + 1 < Values.size(); ++At)
            for (const double X : Odd) {
                const double Was = Values[At];
                Values[At] = X;
                EXPECT_FALSE(Finite(Values.data(), Count)) << X << " at " << At << " of " << Count;
                Values[At] = Was;
            }
    }
}

// Behind a binary layer a weight that is not finite on an input of 0 still counts: 0 times it
// is not-a-number, so the full sum is not-a-number, which no threshold reaches. Sums of the
// inputs of 1 alone would reach it.
TEST_P(KernelTest, WeightsNotFiniteOnInputsOfZeroCount) {
    const std::int32_t Sizes[] = {16, 1};
    const double Odd[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::nan("")};
    for (const double Weight : Odd)
        for (const std::int32_t Zero : {0, 7, 15}) {
            TNeuralNet Net = MakeNetwork(
                20, Sizes, true, std::vector<double>(static_cast<std::size_t>(16 * 21 + 17), 0.0));
            // The first layer gives 1 everywhere but at Zero.
            for (std::int32_t K = 0; K < 16; ++K)
                Net.Layers[0].Neurons[static_cast<std::size_t>(K)].Weights[0] =
                    K == Zero ? 1e300 : -1e300;
            TWeights& W = Net.Layers[1].Neurons[0].Weights;
            for (std::size_t I = 1; I < W.size(); ++I)
                W[I] = 1.0;
            W[0] = 0.5;
            const std::vector<double> In(20, 0.25);
            std::vector<double> Out(1, -1.0);
            Net.Evaluate(In, Out);
            EXPECT_EQ(Out[0], 1.0) << Weight << " at " << Zero << ": all finite";
            W[static_cast<std::size_t>(Zero) + 1] = Weight;
            Net.Evaluate(In, Out);
            EXPECT_EQ(Out[0], 0.0) << Weight << " at " << Zero;
        }
}

// Whole networks, binary and logistic, of weights of full precision and of the adversarial kinds:
// the outputs of the kernel in use equal those of the scalar kernel.
TEST_P(KernelTest, NetworksGiveTheScalarOutputs) {
    TValues V(99);
    const std::vector<std::vector<std::int32_t>> Shapes = {{1, 12}, {9, 3}, {40, 33, 7}, {256, 16}};
    const std::int32_t Inputs[] = {4, 17, 64, 300};
    for (std::size_t S = 0; S < Shapes.size(); ++S)
        for (const bool Binary : {true, false})
            for (int Kind = 0; Kind < 6; ++Kind) {
                TRandom Source(5);
                TNeuralNet Net(Inputs[S], Shapes[S], Binary, Source);
                std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
                for (double& X : W)
                    X = V.Next(Kind);
                Net.PutWeights(W);
                std::vector<double> In(static_cast<std::size_t>(Inputs[S]));
                for (double& X : In)
                    X = Kind == 5 ? V.Next(5) : std::fabs(V.Next(Kind == 0 ? 0 : 4));
                std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
                std::vector<double> Expected(Out.size());
                Net.Evaluate(In, Out);
                ASSERT_TRUE(Detail::UseKernel(TKernel::Scalar));
                Net.Evaluate(In, Expected);
                ASSERT_TRUE(Detail::UseKernel(GetParam()));
                for (std::size_t K = 0; K < Out.size(); ++K)
                    ASSERT_EQ(Bits(Out[K]), Bits(Expected[K]))
                        << "shape " << S << (Binary ? " binary" : " logistic") << " kind " << Kind
                        << " output " << K;
            }
}

// A layer's logistics at once: every lane the exact chain's answer, whatever the other lanes
// hold (activations of every range, not-a-number, results near rounding boundaries).
TEST_P(KernelTest, LogisticsOfALayerAreTheChains) {
    std::mt19937_64 G(123);
    std::uniform_real_distribution<double> Narrow(-8, 8), Wide(-800, 800);
    const double Odd[] = {
        std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0, 680.0, -680.0, 680.5, -700.0, 1e300,
        -std::numeric_limits<double>::infinity()};
    for (int Round = 0; Round < 40000; ++Round) {
        const auto Count = static_cast<std::int32_t>(1 + G() % 19);
        std::vector<double> Values(static_cast<std::size_t>(Count));
        for (double& A : Values)
            A = G() % 16 == 0 ? Odd[G() % 9] : G() % 4 == 0 ? Wide(G) : Narrow(G);
        const std::vector<double> Activations = Values;
        if (const auto Logistics = Detail::EntriesOf(GetParam())->Logistics)
            Logistics(Values.data(), Count);
        else
            for (double& A : Values)
                A = Detail::Logistic(A);
        for (std::size_t K = 0; K < Values.size(); ++K)
            ASSERT_EQ(Bits(Values[K]), Bits(Detail::LogisticExact(Activations[K])))
                << std::hexfloat << "activation " << Activations[K] << " in lane " << K;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, KernelTest,
                         testing::Values(TKernel::Scalar, TKernel::Avx2, TKernel::Avx512),
                         [](const testing::TestParamInfo<TKernel>& Info) {
                             return std::string(Detail::KernelName(Info.param));
                         });

// The double-double constants against the extended ones they stand for.
TEST(LogisticDoubleDouble, ConstantsAgreeWithTheExtendedOnes) {
    using Detail::TPositiveExtended;
    const auto Close = [](long double DD, long double Extended, long double Tolerance) {
        return std::fabs(static_cast<double>((DD - Extended) / Extended)) <=
               static_cast<double>(Tolerance);
    };
    const long double Log2Base = static_cast<long double>(Detail::Log2BaseDD[0]) +
                                 static_cast<long double>(Detail::Log2BaseDD[1]);
    EXPECT_TRUE(Close(Log2Base, Detail::Log2BaseHigh + Detail::Log2BaseMiddle, 0x1p-62L));
    const long double Ln2 =
        static_cast<long double>(Detail::Ln2DD[0]) + static_cast<long double>(Detail::Ln2DD[1]);
    EXPECT_TRUE(Close(Ln2, Detail::PowerSeries[0], 0x1p-63L));
    for (int K = 0; K < 5; ++K)
        EXPECT_TRUE(Close(Detail::Exp2Series[K], Detail::PowerSeries[K + 1], 0x1p-52L)) << K;
    for (int J = 0; J < 128; ++J)
        EXPECT_TRUE(Close(static_cast<long double>(Detail::PowerTableDD.High[J]) +
                              Detail::PowerTableDD.Low[J],
                          Detail::PowerTable[J][0] + Detail::PowerTable[J][1], 0x1p-63L))
            << J;
}

// What the double-double path decides is the exact chain's answer, over every range it takes and
// near its ends, and it decides nearly all of them.
TEST(LogisticDoubleDouble, SameBitsAsTheChain) {
    std::mt19937_64 G(41);
    struct TRange {
        double From, To;
        int Count;
    };
    const TRange Ranges[] = {{-1, 1, 100000},    {-40, 40, 200000}, {-680, 680, 50000},
                             {-700, -670, 5000}, {670, 700, 5000},  {1e-300, 1e-3, 5000}};
    for (const TRange& R : Ranges) {
        std::uniform_real_distribution<double> U(R.From, R.To);
        int Decided = 0, InRange = 0;
        for (int K = 0; K < R.Count; ++K) {
            const double A = U(G);
            double Fast;
            InRange += std::fabs(A) <= 680.0;
            if (Detail::LogisticDoubleDouble(A, Fast)) {
                ++Decided;
                ASSERT_EQ(Bits(Fast), Bits(Detail::LogisticExact(A))) << std::hexfloat << A;
            }
        }
        EXPECT_GE(Decided, InRange * 95 / 100) << R.From << " to " << R.To;
    }
    for (const double A : {0.0, -0.0, 1.0, -1.0, 2.0, 680.0, -680.0, 0x1p-1074}) {
        double Fast;
        if (Detail::LogisticDoubleDouble(A, Fast)) {
            EXPECT_EQ(Bits(Fast), Bits(Detail::LogisticExact(A))) << std::hexfloat << A;
        }
    }
    double Out;
    for (const double A :
         {std::nan(""), 680.5, -681.0, 1e300, -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(Detail::LogisticDoubleDouble(A, Out)) << A;
}

// Activations whose chain quotient lies within two units (of its last place) of a midpoint
// between doubles, where the path's margin (2 to 4 such units) is all that separates a right
// answer from a wrong one: what it decides there is still the chain's answer.
TEST(LogisticDoubleDouble, RightNearRoundingBoundaries) {
    std::mt19937_64 G(2027);
    int Near = 0, Declined = 0;
    for (const double Width : {2.0, 30.0, 680.0}) {
        std::uniform_real_distribution<double> U(-Width, Width);
        for (int K = 0; K < 150000; ++K) {
            const double A = U(G);
            const Detail::TPositiveExtended R = Detail::LogisticQuotient(A);
            if (R.Exponent < -1022 - 63)
                continue; // a subnormal double: its last place is not bit 11
            const auto FromMidpoint = static_cast<std::int64_t>(R.Significand & 0x7ff) - 0x400;
            if (std::llabs(FromMidpoint) > 2)
                continue;
            ++Near;
            double Fast;
            if (Detail::LogisticDoubleDouble(A, Fast))
                ASSERT_EQ(Bits(Fast), Bits(Detail::RoundToDouble(R))) << std::hexfloat << A;
            else
                ++Declined;
        }
    }
    EXPECT_GT(Near, 600);
    EXPECT_GT(Declined, Near / 2);
}
