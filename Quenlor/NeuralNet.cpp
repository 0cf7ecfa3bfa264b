#include <Quenlor/NeuralNet.h>

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include "Evaluation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace Quenlor {

namespace {

void RequireCount(std::int64_t Count, const char* What) {
    if (Count < 0)
        throw EInvalidArgument(std::string(What) + " must not be negative, got " +
                               std::to_string(Count));
    if (Count >= std::numeric_limits<std::int32_t>::max())
        throw EInvalidArgument(std::string(What) + " is too large: " + std::to_string(Count));
}

// Copies the weights of every neuron, layer by layer, to Flat (const layers) or from it: for a
// network whose neurons no longer all view its block. Such neurons may have been given other
// weight counts: unless they add up to NumWeights, the flat vector's length, nothing is copied.
// Kept out of line, away from the one copy of the usual case.
template <class TLayers, class TFlat>
[[gnu::noinline, gnu::cold]] void CopyNeuronByNeuron(TLayers& Layers, TFlat* Flat,
                                                     std::int32_t NumWeights) {
    std::size_t Total = 0;
    for (auto& Layer : Layers)
        for (auto& Neuron : Layer.Neurons)
            Total += Neuron.Weights.size();
    if (Total != static_cast<std::size_t>(NumWeights))
        throw EInvalidArgument("The network's neurons hold " + std::to_string(Total) +
                               " weights, its weight count is " + std::to_string(NumWeights));
    for (auto& Layer : Layers)
        for (auto& Neuron : Layer.Neurons) {
            const std::size_t Size = Neuron.Weights.size();
            if constexpr (std::is_const_v<TLayers>)
                std::copy_n(Neuron.Weights.data(), Size, Flat);
            else
                std::copy_n(Flat, Size, Neuron.Weights.data());
            Flat += Size;
        }
}

} // namespace

namespace Detail {

[[noreturn, gnu::cold]] void ThrowTooShort(std::size_t Have, std::int64_t Need, const char* What) {
    throw EInvalidArgument(std::string(What) + " has " + std::to_string(Have) + " entries, " +
                           std::to_string(Need) + " are needed");
}

} // namespace Detail

// --- TNeuron ---

TNeuron::TNeuron(std::int32_t NumInputs, bool BinaryOutput)
    : TNeuron(NumInputs, BinaryOutput, DefaultRandom()) {}

TNeuron::TNeuron(std::int32_t NumInputs, bool BinaryOutput, TRandom& Source)
    : TNeuron(NumInputs, BinaryOutput, &Source) {}

TNeuron::TNeuron(std::int32_t NumInputs, bool BinaryOutput, TRandom* Source)
    : BinaryOutput(BinaryOutput), NumInputs(NumInputs) {
    RequireCount(NumInputs, "A neuron's input count");
    Weights.resize(static_cast<std::size_t>(NumInputs) + 1);
    if (Source != nullptr)
        for (double& W : Weights)
            W = Detail::RuleWeight(*Source);
}

TNeuron& TNeuron::operator=(const TNeuron& Other) {
    // The weights first: a refused count leaves the neuron as it was.
    Weights = Other.Weights;
    BinaryOutput = Other.BinaryOutput;
    NumInputs = Other.NumInputs;
    return *this;
}

TNeuron& TNeuron::operator=(TNeuron&& Other) {
    Weights = std::move(Other.Weights);
    BinaryOutput = Other.BinaryOutput;
    NumInputs = Other.NumInputs;
    return *this;
}

// --- TNeuronLayer ---

TNeuronLayer::TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput)
    : TNeuronLayer(NumNeurons, InputsPerNeuron, BinaryOutput, DefaultRandom()) {}

TNeuronLayer::TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput,
                           TRandom& Source)
    : TNeuronLayer(NumNeurons, InputsPerNeuron, BinaryOutput, &Source) {}

TNeuronLayer::TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput,
                           TRandom* Source)
    : NumNeurons(NumNeurons), InputsPerNeuron(InputsPerNeuron) {
    RequireCount(NumNeurons, "A layer's neuron count");
    RequireCount(InputsPerNeuron, "A layer's input count");
    Neurons.reserve(static_cast<std::size_t>(NumNeurons));
    for (std::int32_t J = 0; J < NumNeurons; ++J)
        Neurons.push_back(TNeuron(InputsPerNeuron, BinaryOutput, Source));
}

// --- TNeuralNet ---

TNeuralNet::TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput)
    : TNeuralNet(NumInputs, LayerSizes, BinaryOutput, DefaultRandom()) {}

TNeuralNet::TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput, TRandom& Source)
    : TNeuralNet(NumInputs, LayerSizes, BinaryOutput, &Source) {}

TNeuralNet::TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput, TRandom* Source)
    : NumInputs(NumInputs), NumOutputs(0), NumLayers(0), BinaryOutput(BinaryOutput) {
    // Every argument is checked before the first draw, so a refused call leaves the
    // random source as it was.
    NumberOfWeights = WeightCount(NumInputs, LayerSizes);
    NumLayers = static_cast<std::int32_t>(LayerSizes.size());
    NumOutputs = LayerSizes.back();
    Layers.reserve(LayerSizes.size());
    std::int32_t PerNeuron = NumInputs;
    for (const std::int32_t Size : LayerSizes) {
        Layers.push_back(TNeuronLayer(Size, PerNeuron, BinaryOutput, Source));
        PerNeuron = Size;
        WidestLayer = std::max(WidestLayer, static_cast<std::size_t>(Size));
    }
    Block = TWeightBlock(static_cast<std::size_t>(NumberOfWeights) + 2 * WidestLayer);
    std::uint32_t At = 0;
    for (TNeuronLayer& Layer : Layers)
        for (TNeuron& Neuron : Layer.Neurons) {
            Neuron.Weights.MoveIntoBlock(Block, At);
            At += static_cast<std::uint32_t>(Neuron.Weights.size());
        }
}

std::int32_t Detail::ShapeWeightCount(std::int32_t NumInputs,
                                      std::span<const std::int32_t> LayerSizes) {
    RequireCount(NumInputs, "A network's input count");
    if (LayerSizes.empty())
        throw EInvalidArgument("A network needs at least one layer");
    RequireCount(static_cast<std::int64_t>(LayerSizes.size()), "A network's layer count");
    std::int64_t Total = 0;
    std::int64_t Inputs = NumInputs;
    for (const std::int32_t Size : LayerSizes) {
        RequireCount(Size, "A layer size");
        Total += static_cast<std::int64_t>(Size) * (Inputs + 1);
        RequireCount(Total, "A network's weight count");
        Inputs = Size;
    }
    return static_cast<std::int32_t>(Total);
}

std::int32_t TNeuralNet::WeightCount(std::int32_t NumInputs,
                                     std::span<const std::int32_t> LayerSizes) {
    return Detail::ShapeWeightCount(NumInputs, LayerSizes);
}

bool TNeuralNet::WeightsInBlock() const noexcept {
    // A layer's neurons leave the block only when they are made anew (a vector that grew or was
    // replaced, layers taken from another network) or added to: its last neuron then ends
    // elsewhere.
    const double* End = Block.get();
    for (const TNeuronLayer& Layer : Layers) {
        const std::vector<TNeuron>& N = Layer.Neurons;
        End += static_cast<std::size_t>(Layer.NumNeurons) *
               (static_cast<std::size_t>(Layer.InputsPerNeuron) + 1);
        // Compared as positions rather than counts: a count of the neurons would divide.
        if (Layer.NumNeurons < 1 || N.begin() + Layer.NumNeurons != N.end() ||
            N.back().Weights.end() != End)
            return false;
    }
    return Block.get() != nullptr && End == Block.get() + NumberOfWeights;
}

void TNeuralNet::GetWeights(std::span<double> FlatWeights) const {
    Detail::RequireLength(FlatWeights.size(), NumberOfWeights, "The weight vector");
    if (WeightsInBlock()) {
        std::memmove(FlatWeights.data(), Block.get(),
                     static_cast<std::size_t>(NumberOfWeights) * sizeof(double));
        return;
    }
    CopyNeuronByNeuron(Layers, FlatWeights.data(), NumberOfWeights);
}

void TNeuralNet::PutWeights(std::span<const double> FlatWeights) {
    Detail::RequireLength(FlatWeights.size(), NumberOfWeights, "The weight vector");
    if (WeightsInBlock()) {
        // memmove: the caller may pass this network's own weights back.
        std::memmove(Block.get(), FlatWeights.data(),
                     static_cast<std::size_t>(NumberOfWeights) * sizeof(double));
        return;
    }
    CopyNeuronByNeuron(Layers, FlatWeights.data(), NumberOfWeights);
}

TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput) {
    return TNeuralNet(NumInputs, LayerSizes, BinaryOutput, nullptr);
}

TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput, std::span<const double> Weights) {
    // The count is settled before anything is allocated: a shape of a few numbers may ask for
    // gigabytes.
    const std::int32_t Count = TNeuralNet::WeightCount(NumInputs, LayerSizes);
    if (Weights.size() != static_cast<std::size_t>(Count))
        throw EInvalidArgument("The shape takes " + std::to_string(Count) + " weights, got " +
                               std::to_string(Weights.size()));
    TNeuralNet Net(NumInputs, LayerSizes, BinaryOutput, nullptr);
    Net.PutWeights(Weights);
    return Net;
}

TNeuralNet CloneNetwork(const TNeuralNet& Net) {
    std::vector<std::int32_t> Sizes;
    Sizes.reserve(Net.Layers.size());
    for (const TNeuronLayer& Layer : Net.Layers)
        Sizes.push_back(Layer.NumNeurons);
    std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(Weights);
    TNeuralNet Copy = MakeNetwork(Net.NumInputs, Sizes, Net.BinaryOutput, Weights);
    // A neuron's mode can be set on its own, and evaluation reads it.
    for (std::size_t L = 0; L < Copy.Layers.size(); ++L) {
        std::vector<TNeuron>& To = Copy.Layers[L].Neurons;
        const std::vector<TNeuron>& From = Net.Layers[L].Neurons;
        for (std::size_t J = 0; J < To.size() && J < From.size(); ++J)
            To[J].BinaryOutput = From[J].BinaryOutput;
    }
    Copy.Fitness = Net.Fitness;
    return Copy;
}

} // namespace Quenlor
