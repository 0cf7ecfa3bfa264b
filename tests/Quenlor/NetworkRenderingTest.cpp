// Whole networks against a plain rendering of their arithmetic: every step of every sum in
// 80-bit extended precision stored as a double, the logistic by its exact chain alone, no
// shortcuts.
#include "Quenlor/ExactPower.h"
#include "Quenlor/Extended.h"

#include <Quenlor/NeuralNet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Quenlor;

namespace {

double PlainNeuron(const TNeuron& N, const std::vector<double>& In) {
    double Sum = 0.0;
    for (std::size_t I = 0; I < static_cast<std::size_t>(N.NumInputs); ++I)
        Sum = (Detail::TExtended(Sum) +
               Detail::TExtended(In[I]) * Detail::TExtended(N.Weights[I + 1]))
                  .ToDouble();
    if (N.BinaryOutput)
        return Sum >= N.Weights[0] ? 1.0 : 0.0;
    const double Activation = (Detail::TExtended(Sum) - Detail::TExtended(N.Weights[0])).ToDouble();
    return Detail::LogisticExact(Activation);
}

std::vector<double> PlainNet(const TNeuralNet& Net, std::vector<double> In) {
    for (const TNeuronLayer& Layer : Net.Layers) {
        std::vector<double> Out;
        for (const TNeuron& N : Layer.Neurons)
            Out.push_back(PlainNeuron(N, In));
        In = Out;
    }
    if (Net.BinaryOutput)
        for (double& V : In)
            V = V > 0.0 ? 1.0 : 0.0;
    return In;
}

std::vector<std::uint64_t> Bits(const std::vector<double>& V) {
    std::vector<std::uint64_t> B;
    for (const double X : V)
        B.push_back(std::bit_cast<std::uint64_t>(X));
    return B;
}

std::string ShapeName(std::int32_t Inputs, const std::vector<std::int32_t>& Layers, bool Binary) {
    std::string S = std::to_string(Inputs);
    for (const std::int32_t L : Layers) {
        S += '-';
        S += std::to_string(L);
    }
    S += Binary ? " binary" : " logistic";
    return S;
}

struct TShape {
    std::int32_t Inputs;
    std::vector<std::int32_t> Layers;
};

// Random networks of weights uniform in [-Scale, Scale) on inputs in [0, 1), compared output for
// output with the plain rendering.
void CompareRandomNetworks(const std::vector<TShape>& Shapes, const std::vector<double>& Scales,
                           int Rounds, std::uint64_t Seed) {
    std::mt19937_64 G(Seed);
    std::uniform_real_distribution<double> Unit(0.0, 1.0);
    for (const TShape& Shape : Shapes)
        for (const bool Binary : {true, false})
            for (const double Scale : Scales) {
                TRandom Source(1);
                TNeuralNet Net(Shape.Inputs, Shape.Layers, Binary, Source);
                std::uniform_real_distribution<double> Weight(-Scale, Scale);
                std::vector<double> Flat(static_cast<std::size_t>(Net.GetNumberOfWeights()));
                std::vector<double> In(static_cast<std::size_t>(Shape.Inputs));
                std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
                for (int Round = 0; Round < Rounds; ++Round) {
                    for (double& W : Flat)
                        W = Weight(G);
                    Net.PutWeights(Flat);
                    for (double& X : In)
                        X = Unit(G);
                    Net.Evaluate(In, Out);
                    ASSERT_EQ(Bits(Out), Bits(PlainNet(Net, In)))
                        << ShapeName(Shape.Inputs, Shape.Layers, Binary) << ", scale " << Scale
                        << ", round " << Round;
                }
            }
}

} // namespace

TEST(NetworkRendering, SmallShapesGiveThePlainOutputs) {
    CompareRandomNetworks({{4, {1, 12}}, {1, {1}}, {3, {5, 4}}, {7, {4, 4, 3}}, {2, {9, 17, 2}}},
                          {1.0, 8.0, 300.0}, 300, 1);
}

// Layers of 16 inputs or more behind a binary layer sum only the weights of the inputs of 1.
TEST(NetworkRendering, WideShapesGiveThePlainOutputs) {
    CompareRandomNetworks({{64, {256, 256, 16}},
                           {10, {16, 16, 5}},
                           {5, {15, 17, 9}},
                           {3, {40, 23, 300, 1}},
                           {20, {100, 7}}},
                          {1.0, 0.05, 40.0}, 4, 2);
}

// Weights that are not finite, negative zeros and huge weights at inputs of 0 and 1 of the wide
// layers: skipping a step must never change a bit, also where not-a-number and infinities
// meet (what such a network gives is not specified, but it stays what the plain steps give).
// Some rounds turn a neuron into a logistic one: a wide layer behind it then sees an input
// that is neither 0 nor 1, and the neuron's own answer is no binary 0.
TEST(NetworkRendering, OddWeightsAndNeuronsBehindABinaryLayerGiveThePlainOutputs) {
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> Odd = {Inf, -Inf, NaN, -0.0, 0.0, 1e308, -1e308, 5e-324, 1.0, -1.0};
    std::mt19937_64 G(3);
    std::uniform_real_distribution<double> Unit(0.0, 1.0), Weight(-1.0, 1.0);
    for (const std::int32_t Wide : {16, 24, 64}) {
        const std::vector<std::int32_t> Layers = {Wide, 20, 3};
        TRandom Source(1);
        TNeuralNet Net(8, Layers, true, Source);
        std::vector<double> Flat(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        std::vector<double> In(8), Out(3);
        for (int Round = 0; Round < 600; ++Round) {
            for (double& W : Flat)
                W = Weight(G);
            const int Count = Round % 5;
            for (int K = 0; K < Count; ++K)
                Flat[G() % Flat.size()] = Odd[G() % Odd.size()];
            Net.PutWeights(Flat);
            TNeuron* Turned = nullptr;
            if (Round % 3 == 1) {
                TNeuronLayer& Layer = Net.Layers[G() % 2];
                Turned = &Layer.Neurons[G() % Layer.Neurons.size()];
                Turned->BinaryOutput = false;
            }
            for (double& X : In)
                X = Unit(G);
            Net.Evaluate(In, Out);
            ASSERT_EQ(Bits(Out), Bits(PlainNet(Net, In))) << "wide " << Wide << ", round " << Round;
            if (Turned != nullptr)
                Turned->BinaryOutput = true;
        }
    }
}

// A binary network whose first hidden neuron was made a logistic one: the layer behind it sees
// an input that is neither 0 nor 1, and its first step must round as the extended step does.
// The weight is one whose product rounds differently straight to a double than through the
// extended format, and the threshold is the larger of the two sums, so a step taken in double
// arithmetic would give the other answer.
TEST(NetworkRendering, AFirstNeuronMadeLogisticIsFollowedByExtendedSteps) {
    TRandom Source(1);
    TNeuralNet Net(1, std::vector<std::int32_t>{1, 4}, true, Source);
    TNeuron& Hidden = Net.Layers[0].Neurons[0];
    Hidden.BinaryOutput = false;
    Hidden.Weights = {0.0, 0.7};
    const std::vector<double> In = {0.3};
    const double X = Hidden.Evaluate(In);
    ASSERT_GT(X, 0.0);
    ASSERT_LT(X, 1.0);
    std::mt19937_64 G(5);
    std::uniform_real_distribution<double> Weight(0.5, 1.0);
    double W = 0.0;
    double Extended = 0.0;
    for (int Try = 0; Try < 1000000 && W == 0.0; ++Try) {
        const double Candidate = Weight(G);
        Extended = (Detail::TExtended(0.0) + Detail::TExtended(X) * Detail::TExtended(Candidate))
                       .ToDouble();
        if (Extended != X * Candidate)
            W = Candidate;
    }
    ASSERT_NE(W, 0.0) << "no weight rounds differently through the extended format";
    // Four alike: neurons of one input also go four side by side.
    const double Threshold = std::max(Extended, X * W);
    for (TNeuron& Out : Net.Layers[1].Neurons)
        Out.Weights = {Threshold, W};
    std::vector<double> Result(4);
    Net.Evaluate(In, Result);
    EXPECT_EQ(Result, std::vector<double>(4, Extended >= Threshold ? 1.0 : 0.0));
    EXPECT_EQ(Bits(Result), Bits(PlainNet(Net, In)));
}

// Small layers of binary networks go one neuron at a time, and the last one writes the outputs
// itself: neurons made logistic anywhere (the last layer's then give 1 for any value above 0),
// neurons whose input count was changed, and odd weights all give what the plain steps give.
TEST(NetworkRendering, SmallLayersOfBinaryNetworksWithOddNeuronsGiveThePlainOutputs) {
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> Odd = {Inf, -Inf, NaN, -0.0, 0.0, 1e308, -1e308, 5e-324, 1.0, -1.0};
    std::mt19937_64 G(11);
    std::uniform_real_distribution<double> Unit(0.0, 1.0), Weight(-1.0, 1.0);
    for (const TShape& Shape :
         std::vector<TShape>{{4, {1, 12}}, {3, {2, 5, 4}}, {1, {1}}, {6, {3}}}) {
        TRandom Source(1);
        TNeuralNet Net(Shape.Inputs, Shape.Layers, true, Source);
        std::vector<double> Flat(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        std::vector<double> In(static_cast<std::size_t>(Shape.Inputs));
        std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
        for (int Round = 0; Round < 3000; ++Round) {
            for (double& W : Flat)
                W = Weight(G);
            for (int K = 0; K < Round % 3; ++K)
                Flat[G() % Flat.size()] = Odd[G() % Odd.size()];
            Net.PutWeights(Flat);
            std::vector<TNeuron*> Turned;
            for (int K = 0; K < Round % 4; ++K) {
                TNeuronLayer& Layer = Net.Layers[G() % Net.Layers.size()];
                Turned.push_back(&Layer.Neurons[G() % Layer.Neurons.size()]);
                Turned.back()->BinaryOutput = false;
            }
            // An input count lowered below the layer's: the neuron reads only its first inputs.
            TNeuron* Shortened = nullptr;
            if (Round % 7 == 3) {
                TNeuronLayer& Layer = Net.Layers[G() % Net.Layers.size()];
                Shortened = &Layer.Neurons[G() % Layer.Neurons.size()];
                Shortened->NumInputs = static_cast<std::int32_t>(G() % (Shortened->NumInputs + 1));
            }
            for (double& X : In)
                X = Round % 5 == 0 ? static_cast<double>(G() % 2) : Unit(G);
            Net.Evaluate(In, Out);
            ASSERT_EQ(Bits(Out), Bits(PlainNet(Net, In)))
                << ShapeName(Shape.Inputs, Shape.Layers, true) << ", round " << Round;
            for (TNeuron* N : Turned)
                N->BinaryOutput = true;
            if (Shortened != nullptr)
                Shortened->NumInputs = static_cast<std::int32_t>(Shortened->Weights.size()) - 1;
        }
    }
}
