/*
 * Builds small networks of threshold and logistic neurons and checks their shapes, weight storage,
 * evaluation and refusals. Each neuron holds its threshold in Weights[0] and its input weights
 * after it; the flat weight vector joins these blocks neuron by neuron, layer by layer, and many
 * tests index straight into it. Networks built without a TRandom draw their weights from the
 * global generator, so tests that depend on the draws call SetRandSeed first and compare RandSeed
 * afterwards. Expected outputs are worked out by hand, from Detail::LogisticExact or AddProduct,
 * or by a second network or layer given the same weights.
 */
#include "AllocationCounter.h"
#include "Quenlor/ExactPower.h"
#include "Quenlor/Extended.h"
#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Random.h>

#include "Values.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Quenlor;

namespace {

// With 4 inputs this shape takes 1 * (4 + 1) + 12 * (1 + 1) = 29 weights. The hidden neuron's
// block is 0 to 4, and output J has its threshold at 5 + 2 * J and its weight at 6 + 2 * J.
const std::int32_t WindowLayers[] = {1, 12};

// Each call draws 29 weights from the global generator and so moves its state on. Tests that need
// known weights set the seed just before.
TNeuralNet WindowNet() {
    return TNeuralNet(4, WindowLayers, true);
}

} // namespace

TEST(NeuralNet, WindowShape) {
    SetRandSeed(1);
    TNeuralNet Net = WindowNet();
    EXPECT_EQ(Net.NumInputs, 4);
    EXPECT_EQ(Net.NumLayers, 2);
    EXPECT_EQ(Net.NumOutputs, 12);
    EXPECT_EQ(Net.Fitness, 0);
    ASSERT_EQ(Net.Layers[0].NumNeurons, 1);
    EXPECT_EQ(Net.Layers[0].Neurons[0].Weights.size(), 5u);
    ASSERT_EQ(Net.Layers[1].NumNeurons, 12);
    for (const TNeuron& N : Net.Layers[1].Neurons) {
        EXPECT_EQ(N.NumInputs, 1);
        EXPECT_EQ(N.Weights.size(), 2u);
        EXPECT_TRUE(N.BinaryOutput);
    }
}

// The network is built first and the generator's end state kept; the same seed is then drawn by
// hand. Equal end states prove the number of draws, equal vectors prove their order.
TEST(NeuralNet, NewWeightsAreIntegerDrawsInFlatOrder) {
    SetRandSeed(2024);
    TNeuralNet Net = WindowNet();
    const std::uint32_t After = RandSeed();
    SetRandSeed(2024);
    std::vector<double> Drawn;
    for (int I = 0; I < 29; ++I)
        Drawn.push_back(static_cast<double>(Random(2) - 1));
    EXPECT_EQ(RandSeed(), After); // exactly 29 draws
    EXPECT_EQ(WeightsOf(Net), Drawn);
    for (const double W : Drawn)
        EXPECT_TRUE(W == -1.0 || W == 0.0);
}

// A layer of n neurons behind m values takes n * (m + 1) weights. For 3 inputs and layers 2, 0, 4
// that is 2 * 4 + 0 * 3 + 4 * 1 = 12.
TEST(NeuralNet, NumberOfWeights) {
    struct Case {
        std::int32_t Inputs;
        std::vector<std::int32_t> Layers;
        std::int32_t Expected;
    };
    const Case Cases[] = {
        {4, {1, 12}, 29},      {3, {5}, 5 * 4}, // one layer: n * (m + 1)
        {0, {2}, 2},                            // no inputs: thresholds only
        {3, {2, 0, 4}, 8 + 4}, // a layer of 0 neurons: the next layer's neurons take 1 each
        {7, {0}, 0},
    };
    for (const Case& C : Cases) {
        TNeuralNet Net(C.Inputs, C.Layers, true);
        EXPECT_EQ(Net.GetNumberOfWeights(), C.Expected) << "inputs " << C.Inputs;
    }
}

TEST(NeuralNet, BinaryNeuronComparesSumWithThreshold) {
    TNeuron N(3, true);
    N.Weights = {0.3, 0.1, 0.2, 0.3};
    const double Equal[] = {1.0, 1.0, 0.0}; // 0.1 + 0.2 = 0.30000000000000004 >= 0.3 -> 1
    EXPECT_EQ(N.Evaluate(Equal), 1.0);
    // These weights are exact in binary, so the sum meets the threshold with no rounding, and the
    // test settles that equality fires. The input 7.0 has weight 0 and adds nothing.
    N.Weights = {0.5, 0.25, 0.25, 0.0};
    const double Exact[] = {1.0, 1.0, 7.0}; // 0.25 + 0.25 + 0 = 0.5, equal -> 1
    EXPECT_EQ(N.Evaluate(Exact), 1.0);
    const double Below[] = {1.0, 0.0, 7.0}; // 0.25 < 0.5 -> 0
    EXPECT_EQ(N.Evaluate(Below), 0.0);
    // All weights are 0, so the sum stays 0 whatever the inputs are, and 0 >= -1 gives 1.
    N.Weights = {-1.0, 0.0, 0.0, 0.0};
    const double Any[] = {-3.0, 5.0, 2.0, 99.0}; // a fourth input is ignored
    EXPECT_EQ(N.Evaluate(Any), 1.0);
}

TEST(NeuralNet, SumIsFormedInExtendedPrecision) {
    // 1 + (1 + 2^-52) * 2^-53: in extended the sum is 1 + 2^-53, which rounds to 1.0 when
    // stored; a plain double sum would give 1 + 2^-52.
    TNeuron N(2, true);
    // Above is the next double after 1.0. As the threshold it separates the two ways of summing:
    // the extended sum is stored as 1.0 and stays below it, a sum in doubles would reach it.
    const double Above = 1.0 + 0x1p-52;
    N.Weights = {Above, 1.0, 0x1p-53};
    const double In[] = {1.0, Above};
    EXPECT_EQ(N.Evaluate(In), 0.0);
    // With the threshold at 1.0 the same sum fires. Both answers together place the stored sum at
    // exactly 1.0, since no double lies between 1.0 and Above.
    N.Weights[0] = 1.0;
    EXPECT_EQ(N.Evaluate(In), 1.0);
}

// With no inputs the sum is 0. A binary neuron then answers whether 0 >= threshold, and a logistic
// one takes 0 - threshold as its activation, which is why threshold 1 expects LogisticExact(-1.0).
TEST(NeuralNet, NeuronWithoutInputsAnswersFromThreshold) {
    struct Case {
        bool Binary;
        double Threshold;
        double Expected;
    };
    // The logistic's values by its definition (checked against MPFR in ExactPowerTest).
    using Detail::LogisticExact;
    // The precision of long double depends on the platform, so the base is compared with the
    // literal only where NativeExtended is set.
    if (Detail::NativeExtended) {
        EXPECT_EQ(static_cast<long double>(SigmoidBase), 2.7183L);
    }
    const Case Cases[] = {
        {true, 0.0, 1.0},
        {true, -1.0, 1.0},
        {true, 0.5, 0.0},
        {false, 0.0, 0.5},
        {false, 1.0, LogisticExact(-1.0)},
        {false, -1.0, LogisticExact(1.0)},
    };
    for (const Case& C : Cases) {
        TNeuron N(0, C.Binary);
        N.Weights = {C.Threshold};
        EXPECT_EQ(N.Evaluate({}), C.Expected) << C.Binary << " " << C.Threshold;
    }
}

// The base 2.7183 is slightly larger than e, so at activation 1 the output lies about 1.3e-6 above
// the value computed with std::exp. That gap is far wider than rounding, so the strict comparison
// tells the two bases apart. At activation 0 every base gives 1 / (1 + 1) = 0.5.
TEST(NeuralNet, LogisticUsesTheDecimalBase) {
    TNeuron N(1, false);
    N.Weights = {0.0, 1.0};
    const double One[] = {1.0};
    const double Out = N.Evaluate(One); // activation 1
    EXPECT_EQ(Out, Detail::LogisticExact(1.0));
    EXPECT_GT(Out, 1.0 / (1.0 + std::exp(-1.0)));
    const double Zero[] = {0.0};
    EXPECT_EQ(N.Evaluate(Zero), 0.5);
}

// Powers of the base at activations of this size are beyond the range of a double. The output must
// still be exactly 0 or 1, not an infinity or a not-a-number.
TEST(NeuralNet, LogisticOverflowGivesTheLimits) {
    TNeuron N(1, false);
    N.Weights = {0.0, 1.0};
    const double Low[] = {-1e6};
    const double High[] = {1e6};
    const double Lowest[] = {-1e308};
    EXPECT_EQ(N.Evaluate(Low), 0.0);
    EXPECT_EQ(N.Evaluate(Lowest), 0.0);
    EXPECT_EQ(N.Evaluate(High), 1.0);
}

// The network's Evaluate returns without throwing when the input length is not NumInputs, whether
// too short or too long. The fill value 7.0 is no possible output of a binary network, so any
// write would show.
TEST(NeuralNet, WrongInputLengthLeavesOutputsUntouched) {
    TNeuralNet Net = WindowNet();
    for (const std::size_t Length : {0u, 3u, 5u}) {
        std::vector<double> In(Length, 0.5);
        std::vector<double> Out(12, 7.0);
        Net.Evaluate(In, Out);
        EXPECT_EQ(Out, std::vector<double>(12, 7.0)) << Length << " inputs";
    }
}

TEST(NeuralNet, AllOnesExampleAndLongerOutputs) {
    TNeuralNet Net = WindowNet();
    std::vector<double> W(29);
    // The hidden neuron has threshold 0 and four weights of 1, so inputs that sum to about 1.0
    // make it fire. Each output then sees 1 * 1.0 >= 0.5 and gives 1.
    W[0] = 0.0;
    for (int I = 1; I <= 4; ++I)
        W[I] = 1.0;
    for (int J = 0; J < 12; ++J) {
        W[5 + 2 * J] = 0.5;
        W[6 + 2 * J] = 1.0;
    }
    Net.PutWeights(W);
    const double In[] = {0.1, 0.0, 0.6, 0.3};
    std::vector<double> Out(14, -2.0);
    Net.Evaluate(In, Out);
    for (int I = 0; I < 12; ++I)
        EXPECT_EQ(Out[I], 1.0);
    EXPECT_EQ(Out[12], -2.0); // entries past NumOutputs are kept
    EXPECT_EQ(Out[13], -2.0);
}

TEST(NeuralNet, LayerShapes) {
    // A last layer of 0 neurons writes nothing.
    const std::int32_t NoOutputs[] = {3, 0};
    TNeuralNet Empty(2, NoOutputs, true);
    EXPECT_EQ(Empty.NumOutputs, 0);
    const double In2[] = {1.0, 1.0};
    std::vector<double> Out(2, 9.0);
    Empty.Evaluate(In2, Out);
    EXPECT_EQ(Out, std::vector<double>(2, 9.0));

    // A layer of 0 neurons in between: the next neurons answer from their thresholds.
    const std::int32_t Gap[] = {2, 0, 3};
    // The first layer takes 2 * 3 = 6 weights and the empty one none. The three last neurons have
    // a threshold only, at 6, 7 and 8 of the flat vector.
    TNeuralNet Net(2, Gap, true);
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()), 0.0);
    ASSERT_EQ(W.size(), 2u * 3 + 3);
    W[6] = -1.0; // threshold -1 -> 1
    W[7] = 0.5;  // threshold 0.5 -> 0
    W[8] = 0.0;  // threshold 0 -> 1
    Net.PutWeights(W);
    std::vector<double> Out3(3, 9.0);
    Net.Evaluate(In2, Out3);
    EXPECT_EQ(Out3, (std::vector<double>{1.0, 0.0, 1.0}));

    // A one-layer network gives its layer's outputs.
    const std::int32_t One[] = {2};
    TNeuralNet Single(2, One, true);
    Single.PutWeights(std::vector<double>{0.5, 1.0, 0.0, 2.5, 1.0, 1.0});
    std::vector<double> Out1(2);
    Single.Evaluate(In2, Out1); // 1 >= 0.5 -> 1; 2 < 2.5 -> 0
    EXPECT_EQ(Out1, (std::vector<double>{1.0, 0.0}));
}

// Running the two layers by hand gives the expected result, so the network must hand the hidden
// values on as they are, without making them 0 or 1.
TEST(NeuralNet, LogisticNetworkPassesValuesThrough) {
    const std::int32_t Layers[] = {2, 3};
    TNeuralNet Net(2, Layers, false);
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    // The weights cycle through -0.5, -0.25, 0, 0.25 and 0.5. They keep the activations small, so
    // that no output rounds to 0 or 1 and the strict bounds at the end hold.
    for (std::size_t I = 0; I < W.size(); ++I)
        W[I] = 0.25 * static_cast<double>(I % 5) - 0.5;
    Net.PutWeights(W);
    const double In[] = {0.3, -0.7};
    std::vector<double> Hidden(2);
    Net.Layers[0].Evaluate(In, Hidden);
    std::vector<double> Expected(3);
    Net.Layers[1].Evaluate(Hidden, Expected);
    std::vector<double> Out(3);
    Net.Evaluate(In, Out);
    EXPECT_EQ(Out, Expected);
    for (const double V : Out) {
        EXPECT_GT(V, 0.0);
        EXPECT_LT(V, 1.0);
    }
}

TEST(NeuralNet, WeightRoundTrips) {
    SetRandSeed(5);
    TNeuralNet Net = WindowNet();
    // Two entries more than the 29 weights: PutWeights must accept the longer vector and
    // GetWeights must leave the surplus alone. The values differ in size from one to the next, so
    // a weight put in the wrong place would show.
    std::vector<double> V(31);
    for (std::size_t I = 0; I < V.size(); ++I)
        V[I] = std::ldexp(static_cast<double>(I) + 0.1, static_cast<int>(I) - 10);
    Net.PutWeights(V);
    std::vector<double> Back(31, -3.0);
    Net.GetWeights(Back);
    EXPECT_TRUE(std::equal(V.begin(), V.begin() + 29, Back.begin()));
    EXPECT_EQ(Back[29], -3.0);
    EXPECT_EQ(Back[30], -3.0);
    // Block of layer 1, neuron 3 starts at 5 + 2 * 3.
    EXPECT_EQ(Net.Layers[1].Neurons[3].Weights[0], V[11]);
    EXPECT_EQ(Net.Layers[1].Neurons[3].Weights[1], V[12]);

    // A network moved elsewhere behaves as the original.
    const double In[] = {0.1, 0.2, 0.3, 0.4};
    std::vector<double> Before(12);
    Net.Evaluate(In, Before);
    // The outputs to compare with are taken before the move, because Net is not to be evaluated
    // after it.
    TNeuralNet Moved = std::move(Net);
    std::vector<double> After(12);
    Moved.Evaluate(In, After);
    EXPECT_EQ(Before, After);
}

TEST(NeuralNet, NeuronsShowTheNetworksWeightsAndKeepTheirCount) {
    SetRandSeed(8);
    // The optional lets the test destroy the network at a chosen point while Copy and Taken live
    // on. Output3 refers into the network and must not be used after the reset.
    std::optional<TNeuralNet> Net(WindowNet());
    TNeuron& Output3 = Net->Layers[1].Neurons[3];
    Output3.Weights[1] = 0.5;
    // Flat index 12 is 5 + 2 * 3 + 1: a write through the neuron shows in the network's vector.
    EXPECT_EQ(WeightsOf(*Net)[12], 0.5);

    // A copy, or a neuron moved out, holds values of its own that outlive the network.
    TNeuron Copy = Output3;
    TNeuron Taken = std::move(Net->Layers[1].Neurons[2]);
    // Taken after the neuron was moved out, so the checks below also cover what the move leaves in
    // the network.
    const std::vector<double> Kept = WeightsOf(*Net);
    Copy.Weights[0] = 7.0;
    Taken.Weights[0] = 9.0;
    EXPECT_EQ(WeightsOf(*Net), Kept);
    Net.reset();
    EXPECT_EQ(Copy.Weights, (std::vector<double>{7.0, 0.5}));
    // Index 10 is 5 + 2 * 2 + 1, the input weight of neuron 2. The network still reports it after
    // the move, while the 9.0 written to Taken did not reach the network.
    EXPECT_EQ(Taken.Weights, (std::vector<double>{9.0, Kept[10]}));

    // A network's neuron keeps its weight count, and a refused change leaves it as it was.
    SetRandSeed(8);
    TNeuralNet Other = WindowNet();
    const std::vector<double> Before = WeightsOf(Other);
    TNeuron& First = Other.Layers[1].Neurons[0];
    EXPECT_THROW(First.Weights = (std::vector<double>{1.0, 2.0, 3.0}), EInvalidArgument);
    EXPECT_THROW(First.Weights.resize(1), EInvalidArgument);
    // Wider differs from First in count and in mode, so an assignment that changed the mode or
    // input count before refusing would show in the checks below.
    TNeuron Wider(2, false);
    EXPECT_THROW(First = Wider, EInvalidArgument);
    EXPECT_TRUE(First.BinaryOutput);
    EXPECT_EQ(First.NumInputs, 1);
    EXPECT_EQ(WeightsOf(Other), Before);
    // One of the same count is taken whole, mode included.
    TNeuron Same(1, false);
    Same.Weights = {0.25, -0.5};
    First = Same;
    EXPECT_FALSE(First.BinaryOutput);
    std::vector<double> Expected = Before;
    // Neuron 0 of the output layer owns flat entries 5 and 6. The rest must stay as drawn.
    Expected[5] = 0.25;
    Expected[6] = -0.5;
    EXPECT_EQ(WeightsOf(Other), Expected);

    // A neuron of its own may change its count.
    TNeuron Alone(3, true);
    Alone.Weights = {1.0};
    EXPECT_EQ(Alone.Weights.size(), 1u);
    Alone.Weights.resize(3, 2.0);
    EXPECT_EQ(Alone.Weights, (std::vector<double>{1.0, 2.0, 2.0}));
    EXPECT_THROW(static_cast<void>(Alone.Weights.at(3)), std::out_of_range);
}

TEST(NeuralNet, NeuronsMadeAnewStillCopyOutAndIn) {
    // A layer whose neurons were replaced by copies of their own: the weights that Evaluate
    // reads are the ones that go out and come in.
    SetRandSeed(9);
    TNeuralNet Net = WindowNet();
    // Copies hold weights of their own, so after the swap the layer's weights no longer lie where
    // the network first put them. GetWeights and PutWeights must follow the neurons themselves.
    std::vector<TNeuron> Fresh(Net.Layers[1].Neurons);
    Fresh[0].Weights[0] = -2.0;
    Fresh[11].Weights[1] = 3.0;
    Net.Layers[1].Neurons.swap(Fresh);
    std::vector<double> W = WeightsOf(Net);
    EXPECT_EQ(W[5], -2.0);
    EXPECT_EQ(W[28], 3.0);

    // Every third entry is 0 and the others -1. Output 11 therefore has threshold W[27] = 0 and
    // weight W[28] = -1, and stays at 0 when the hidden neuron fires.
    for (std::size_t I = 0; I < W.size(); ++I)
        W[I] = I % 3 == 0 ? 0.0 : -1.0;
    W[0] = -1.0; // the hidden neuron fires
    W[5] = 0.5;  // output 0 fires when its input does: 1.0 * 1.0 reaches 0.5
    W[6] = 1.0;
    Net.PutWeights(W);
    EXPECT_EQ(Net.Layers[1].Neurons[0].Weights[0], 0.5);
    EXPECT_EQ(Net.Layers[1].Neurons[11].Weights[1], W[28]);
    EXPECT_EQ(WeightsOf(Net), W);
    const double In[] = {0.0, 0.0, 0.0, 0.0};
    std::array<double, 12> Out{};
    Net.Evaluate(In, Out);
    EXPECT_EQ(Out[0], 1.0);
    EXPECT_EQ(Out[11], 0.0); // -1.0 does not reach 0.0

    // Such a neuron may take another weight count; the copies then refuse rather than run past
    // the flat vector's end.
    Net.Layers[1].Neurons[4].Weights.resize(40);
    std::vector<double> Long(40, 7.0);
    EXPECT_THROW(Net.GetWeights(Long), EInvalidArgument);
    EXPECT_THROW(Net.PutWeights(Long), EInvalidArgument);
    EXPECT_EQ(Long, std::vector<double>(40, 7.0));
    // The threshold is still 0.5 and not 7.0, so the refused PutWeights did not write the first
    // neurons before it threw.
    EXPECT_EQ(Net.Layers[1].Neurons[0].Weights[0], 0.5);
}

// Layers moved into another network must keep their weights alive after the network they came from
// is destroyed at the end of the inner block. The later PutWeights shows that they can also still
// be written.
TEST(NeuralNet, LayersTakenFromANetworkOutliveIt) {
    const double In[] = {0.4, 0.1, 0.6, 0.2};
    SetRandSeed(10);
    TNeuralNet Net = WindowNet();
    std::vector<double> Expected;
    std::array<double, 12> ExpectedOut{};
    {
        SetRandSeed(11);
        TNeuralNet Gone = WindowNet();
        Expected = WeightsOf(Gone);
        Gone.Evaluate(In, ExpectedOut);
        Net.Layers = std::move(Gone.Layers);
    }
    EXPECT_EQ(WeightsOf(Net), Expected);
    std::array<double, 12> Out{};
    Net.Evaluate(In, Out);
    EXPECT_EQ(Out, ExpectedOut);
    Expected[3] = 0.125;
    Net.PutWeights(Expected);
    EXPECT_EQ(Net.Layers[0].Neurons[0].Weights[3], 0.125);
    EXPECT_EQ(WeightsOf(Net), Expected);
}

TEST(NeuralNet, EvaluateAllocatesNothing) {
    TNeuralNet Net = WindowNet();
    const std::array<double, 4> In{0.1, 0.2, 0.3, 0.4};
    std::array<double, 12> Out{};
    // One call is made before the count is read, so only the repeated calls are measured. The
    // arrays have fixed size, so the loop itself allocates nothing either.
    Net.Evaluate(In, Out);
    const std::size_t Before = AllocationCount();
    for (int I = 0; I < 100; ++I)
        Net.Evaluate(In, Out);
    EXPECT_EQ(AllocationCount(), Before);
}

TEST(NeuralNet, BadArgumentsAreRefusedWithoutDrawing) {
    const std::int32_t Window[] = {1, 12};
    const std::int32_t Negative[] = {1, -3};
    // The second layer would need 65536 * 65537 weights, more than 2^32 and so beyond a 32-bit
    // count.
    const std::int32_t Huge[] = {65536, 65536};
    const std::vector<std::pair<const char*, std::function<void()>>> Cases = {
        {"negative inputs", [&] { TNeuralNet(-1, Window, true); }},
        {"no layers", [&] { TNeuralNet(4, std::span<const std::int32_t>(), true); }},
        {"negative layer", [&] { TNeuralNet(4, Negative, true); }},
        {"weight count overflow", [&] { TNeuralNet(4, Huge, true); }},
        {"negative neuron", [&] { TNeuron(-1, true); }},
        {"negative layer size", [&] { TNeuronLayer(-2, 1, true); }},
    };
    for (const auto& [Name, Call] : Cases) {
        SetRandSeed(77);
        EXPECT_THROW(Call(), EInvalidArgument) << Name;
        // The seed is unchanged, so each refusal comes before the first random draw.
        EXPECT_EQ(RandSeed(), 77u) << Name;
    }
}

// Bits, not values: -0.0, a subnormal and a not-a-number must come through as they went in.
std::vector<std::uint64_t> BitsOf(const std::vector<double>& W) {
    std::vector<std::uint64_t> Bits;
    for (const double X : W)
        Bits.push_back(std::bit_cast<std::uint64_t>(X));
    return Bits;
}

// The shape needs 3 * 4 + 2 * 4 = 20 weights. MakeNetwork must take them as they are and leave the
// global generator untouched.
TEST(NeuralNet, MadeFromWeightsAsGivenWithoutDrawing) {
    const std::int32_t Layers[] = {3, 2};
    std::vector<double> Weights;
    for (int K = 0; K < 20; ++K)
        Weights.push_back(0.37 * K - 2.5);
    Weights[1] = -0.0;
    Weights[4] = 4.9e-324;
    Weights[19] = std::numeric_limits<double>::quiet_NaN();
    for (const bool Binary : {true, false}) {
        SetRandSeed(31);
        TNeuralNet Made = MakeNetwork(3, Layers, Binary, Weights);
        EXPECT_EQ(RandSeed(), 31u);
        EXPECT_EQ(Made.NumInputs, 3);
        EXPECT_EQ(Made.NumLayers, 2);
        EXPECT_EQ(Made.NumOutputs, 2);
        EXPECT_EQ(Made.BinaryOutput, Binary);
        EXPECT_EQ(Made.Fitness, 0);
        EXPECT_EQ(BitsOf(WeightsOf(Made)), BitsOf(Weights));
        for (const TNeuronLayer& Layer : Made.Layers)
            for (const TNeuron& N : Layer.Neurons)
                EXPECT_EQ(N.BinaryOutput, Binary);

        // It answers as a drawn network given the same weights.
        TRandom Source(5);
        // Drawing from a TRandom of its own gives an ordinary constructed network, whose weights
        // are then replaced by the same 20.
        TNeuralNet Drawn(3, Layers, Binary, Source);
        Drawn.PutWeights(Weights);
        const double In[] = {0.5, -1.25, 3.0};
        std::array<double, 2> A{}, B{};
        Made.Evaluate(In, A);
        Drawn.Evaluate(In, B);
        // The not-a-number is in the second output neuron's block, entries 16 to 19. The outputs
        // are compared by their bits because a not-a-number never equals itself as a value.
        EXPECT_EQ(BitsOf({A.begin(), A.end()}), BitsOf({B.begin(), B.end()}));
    }
    // The empty shapes that the constructor takes: no inputs, a layer of no neurons.
    const std::int32_t Empty[] = {0};
    EXPECT_EQ(MakeNetwork(0, Empty, true, {}).GetNumberOfWeights(), 0);
    const std::int32_t One[] = {1};
    const double Threshold[] = {0.5};
    EXPECT_EQ(WeightsOf(MakeNetwork(0, One, false, Threshold)), std::vector<double>{0.5});
}

// Unlike PutWeights, which takes a vector longer than needed, MakeNetwork wants exactly the 29
// weights of the shape; 28 and 30 are both refused.
TEST(NeuralNet, MakingRefusesBadShapesAndWeightCounts) {
    const std::int32_t Window[] = {1, 12};
    const std::int32_t Negative[] = {1, -3};
    const std::int32_t Huge[] = {65536, 65536};
    const std::vector<double> Right(29, 0.5);
    const std::vector<double> Short(28, 0.5);
    const std::vector<double> Long(30, 0.5);
    const std::vector<std::pair<const char*, std::function<void()>>> Cases = {
        {"too few weights", [&] { MakeNetwork(4, Window, true, Short); }},
        {"too many weights", [&] { MakeNetwork(4, Window, true, Long); }},
        {"no weights", [&] { MakeNetwork(4, Window, true, {}); }},
        {"negative inputs", [&] { MakeNetwork(-1, Window, true, Right); }},
        {"no layers", [&] { MakeNetwork(4, std::span<const std::int32_t>(), true, Right); }},
        {"negative layer", [&] { MakeNetwork(4, Negative, true, Right); }},
        {"weight count overflow", [&] { MakeNetwork(4, Huge, true, Right); }},
    };
    for (const auto& [Name, Call] : Cases) {
        SetRandSeed(77);
        EXPECT_THROW(Call(), EInvalidArgument) << Name;
        EXPECT_EQ(RandSeed(), 77u) << Name;
    }
    // A shape of a few numbers asking for gigabytes is refused before it allocates them.
    const std::int32_t Big[] = {40000, 40000};
    // The live bytes are read before the call, so the difference from the peak is what the call
    // itself added. The limit of 64 KiB leaves room for the exception.
    const std::int64_t Before = LiveBytes();
    ResetPeakLiveBytes();
    EXPECT_THROW(MakeNetwork(4, Big, true, Right), EInvalidArgument);
    EXPECT_LT(PeakLiveBytes() - Before, std::int64_t{1} << 16);
}

TEST(NeuralNet, ACloneIsItsOwnAndAnswersAsTheOriginal) {
    const std::int32_t Layers[] = {4, 3};
    TRandom Source(12);
    TNeuralNet Net(2, Layers, false, Source);
    std::vector<double> W = WeightsOf(Net);
    for (std::size_t K = 0; K < W.size(); ++K)
        W[K] = 0.1 * static_cast<double>(K) - 1.3;
    Net.PutWeights(W);
    // A value other than the 0 of a new network, so that a clone that did not copy Fitness would
    // be noticed.
    Net.Fitness = -17;
    // One hidden neuron switched to a threshold: evaluation reads each neuron's mode.
    Net.Layers[0].Neurons[2].BinaryOutput = true;

    SetRandSeed(9);
    TNeuralNet Copy = CloneNetwork(Net);
    EXPECT_EQ(RandSeed(), 9u);
    EXPECT_EQ(Copy.Fitness, -17);
    EXPECT_EQ(Copy.NumInputs, 2);
    EXPECT_FALSE(Copy.BinaryOutput);
    EXPECT_TRUE(Copy.Layers[0].Neurons[2].BinaryOutput);
    EXPECT_FALSE(Copy.Layers[0].Neurons[1].BinaryOutput);
    EXPECT_EQ(BitsOf(WeightsOf(Copy)), BitsOf(W));
    const double In[] = {0.75, -0.5};
    std::array<double, 3> A{}, B{};
    Net.Evaluate(In, A);
    Copy.Evaluate(In, B);
    EXPECT_EQ(BitsOf({A.begin(), A.end()}), BitsOf({B.begin(), B.end()}));

    // Changing the clone leaves the original as it was, and the other way round.
    std::vector<double> Other(W.size(), 2.0);
    // The clone is changed through PutWeights and through a neuron, since shared storage could
    // show by either way. The original is then changed in turn and the clone must keep its 2.0.
    Copy.PutWeights(Other);
    Copy.Layers[1].Neurons[0].Weights[0] = 9.0;
    EXPECT_EQ(WeightsOf(Net), W);
    Net.Layers[0].Neurons[0].Weights[1] = -4.0;
    EXPECT_EQ(Copy.Layers[0].Neurons[0].Weights[1], 2.0);
}

// Outputs, weight vectors and the inputs of a single neuron or layer throw when they are too
// short. Only the network's own input length is handled differently: a wrong one leaves the
// outputs untouched.
TEST(NeuralNet, ShortArraysAreRefused) {
    TNeuralNet Net = WindowNet();
    const double In[] = {0.1, 0.2, 0.3, 0.4};
    std::vector<double> Short(11);
    EXPECT_THROW(Net.Evaluate(In, Short), EInvalidArgument);
    std::vector<double> Weights(28);
    EXPECT_THROW(Net.GetWeights(Weights), EInvalidArgument);
    EXPECT_THROW(Net.PutWeights(Weights), EInvalidArgument);
    const double Three[] = {1.0, 2.0, 3.0};
    EXPECT_THROW(Net.Layers[0].Neurons[0].Evaluate(Three), EInvalidArgument);
    std::vector<double> LayerOut(1);
    EXPECT_THROW(Net.Layers[0].Evaluate(Three, LayerOut), EInvalidArgument);
    // The layer reads one input, so the four given are enough. It is the output of 1 entry for 12
    // neurons that is refused.
    EXPECT_THROW(Net.Layers[1].Evaluate(In, LayerOut), EInvalidArgument);
}

// The same vector is passed as input and output. Each neuron gives 1 if its own input reaches 0.5,
// so 0 and 1 come back as they were.
TEST(NeuralNet, LayerOutputsMayOverlapInputs) {
    TNeuronLayer Layer(2, 2, true);
    Layer.Neurons[0].Weights = {0.5, 1.0, 0.0}; // reads input 0
    Layer.Neurons[1].Weights = {0.5, 0.0, 1.0}; // reads input 1
    std::vector<double> Data{0.0, 1.0};
    Layer.Evaluate(Data, Data);
    EXPECT_EQ(Data, (std::vector<double>{0.0, 1.0}));
}

// Behind the first layer of a binary network the inputs are 0 or 1 and the first step of each
// sum takes a shortcut; every weight, odd ones included, must give what the plain extended
// steps give.
TEST(NeuralNet, BinaryHiddenInputsGiveThePlainSums) {
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> Odd = {0.0, -0.0, 1.0, -1.0, 0.3, Inf, -Inf, NaN, 1e308, -5e-324};
    // Five neurons of two inputs each, and twelve of one input (the window's output layer).
    for (const std::array<std::int32_t, 2> Sizes :
         {std::array<std::int32_t, 2>{2, 5}, std::array<std::int32_t, 2>{1, 12}}) {
        TNeuralNet Net(2, Sizes, true);
        std::vector<double> Flat(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        for (std::size_t Round = 0; Round < 40; ++Round) {
            // Neighbouring weights lie 7 + Round entries apart in Odd. Round 0 takes entries 0, 7,
            // 4 and so on, while in round 3 the step is 10 and all weights are entry 9. The mix is
            // the same on every run.
            for (std::size_t K = 0; K < Flat.size(); ++K)
                Flat[K] = Odd[(K * 7 + Round * 3 + K * Round) % Odd.size()];
            Net.PutWeights(Flat);
            for (const std::array<double, 2> In :
                 {std::array<double, 2>{0.1, 0.6}, {0.0, 0.0}, {-0.4, 0.2}}) {
                // The plain rendering: every step in extended precision, layer by layer.
                std::vector<double> Hidden;
                for (const TNeuron& N : Net.Layers[0].Neurons) {
                    // Zero inputs are summed too: 0 times an infinite weight is a not-a-number,
                    // and leaving the step out would change the result.
                    double S = 0.0;
                    for (std::size_t I = 0; I < 2; ++I)
                        S = Quenlor::Detail::AddProduct(S, In[I], N.Weights[I + 1]);
                    // A comparison with a not-a-number is false, so such a sum or threshold gives
                    // 0.
                    Hidden.push_back(S >= N.Weights[0] ? 1.0 : 0.0);
                }
                std::vector<double> Expected;
                for (const TNeuron& N : Net.Layers[1].Neurons) {
                    double S = 0.0;
                    for (std::size_t I = 0; I < Hidden.size(); ++I)
                        S = Quenlor::Detail::AddProduct(S, Hidden[I], N.Weights[I + 1]);
                    Expected.push_back(S >= N.Weights[0] ? 1.0 : 0.0);
                }
                std::vector<double> Out(Expected.size(), -7.0);
                Net.Evaluate(In, Out);
                // The outputs are 0 or 1 even where a sum was a not-a-number, so comparing values
                // is enough here.
                EXPECT_EQ(Out, Expected) << Sizes[0] << "x" << Sizes[1] << ", round " << Round;
            }
        }
    }
}
