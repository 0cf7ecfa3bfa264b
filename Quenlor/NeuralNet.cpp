#include <Quenlor/NeuralNet.h>

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Quenlor {

namespace {

void RequireCount(std::int64_t Count, const char* What) {
    if (Count < 0)
        throw EInvalidArgument(std::string(What) + " must not be negative, got " +
                               std::to_string(Count));
    if (Count >= std::numeric_limits<std::int32_t>::max())
        throw EInvalidArgument(std::string(What) + " is too large: " + std::to_string(Count));
}

void RequireLength(std::size_t Have, std::int64_t Need, const char* What) {
    if (static_cast<std::int64_t>(Have) < Need)
        throw EInvalidArgument(std::string(What) + " has " + std::to_string(Have) + " entries, " +
                               std::to_string(Need) + " are needed");
}

} // namespace

// --- TNeuron ---

TNeuron::TNeuron(std::int32_t NumInputs, bool BinaryOutput)
    : BinaryOutput(BinaryOutput), NumInputs(NumInputs) {
    RequireCount(NumInputs, "A neuron's input count");
    Weights.resize(static_cast<std::size_t>(NumInputs) + 1);
    for (double& W : Weights)
        W = static_cast<double>(Random(2) - 1);
}

double TNeuron::Evaluate(std::span<const double> Inputs) const {
    RequireLength(Inputs.size(), NumInputs, "The input vector");
    return EvaluateUnchecked(Inputs.data());
}

double TNeuron::EvaluateUnchecked(const double* Inputs) const {
    const double* W = Weights.data();
    double Sum = 0.0;
    for (std::int32_t I = 1; I <= NumInputs; ++I)
        Sum = AddProduct(Sum, Inputs[I - 1], W[I]);
    if (BinaryOutput)
        return Sum >= W[0] ? 1.0 : 0.0;
    const double Activation = static_cast<double>(static_cast<long double>(Sum) - W[0]);
    // A power beyond the extended range gives infinity and so the limit 0.0: no trap.
    return static_cast<double>(
        1.0L / (1.0L + std::pow(SigmoidBase, (-1.0L * Activation) / ActivationResponse)));
}

// --- TNeuronLayer ---

TNeuronLayer::TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput)
    : NumNeurons(NumNeurons), InputsPerNeuron(InputsPerNeuron) {
    RequireCount(NumNeurons, "A layer's neuron count");
    RequireCount(InputsPerNeuron, "A layer's input count");
    Neurons.reserve(static_cast<std::size_t>(NumNeurons));
    for (std::int32_t J = 0; J < NumNeurons; ++J)
        Neurons.emplace_back(InputsPerNeuron, BinaryOutput);
}

void TNeuronLayer::Evaluate(std::span<const double> Inputs, std::span<double> Outputs) const {
    RequireLength(Inputs.size(), InputsPerNeuron, "The input vector");
    RequireLength(Outputs.size(), NumNeurons, "The output vector");
    // Outputs may overlap Inputs: every neuron must see the complete, unchanged inputs.
    std::vector<double> Values(static_cast<std::size_t>(NumNeurons));
    EvaluateUnchecked(Inputs.data(), Values.data());
    std::copy(Values.begin(), Values.end(), Outputs.begin());
}

void TNeuronLayer::EvaluateUnchecked(const double* Inputs, double* Outputs) const {
    for (std::int32_t J = 0; J < NumNeurons; ++J)
        Outputs[J] = Neurons[static_cast<std::size_t>(J)].EvaluateUnchecked(Inputs);
}

// --- TNeuralNet ---

TNeuralNet::TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput)
    : NumInputs(NumInputs), NumOutputs(0), NumLayers(0), BinaryOutput(BinaryOutput) {
    // Every argument is checked before the first draw, so a refused call leaves the
    // random source as it was.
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

    NumLayers = static_cast<std::int32_t>(LayerSizes.size());
    NumOutputs = LayerSizes.back();
    NumberOfWeights = static_cast<std::int32_t>(Total);
    Layers.reserve(LayerSizes.size());
    std::int32_t PerNeuron = NumInputs;
    for (const std::int32_t Size : LayerSizes) {
        Layers.emplace_back(Size, PerNeuron, BinaryOutput);
        PerNeuron = Size;
        WidestLayer = std::max(WidestLayer, static_cast<std::size_t>(Size));
    }
    Scratch.assign(2 * WidestLayer, 0.0);
}

void TNeuralNet::Evaluate(std::span<const double> Inputs, std::span<double> Outputs) {
    if (Inputs.size() != static_cast<std::size_t>(NumInputs))
        return;
    RequireLength(Outputs.size(), NumOutputs, "The output vector");
    const double* Current = Inputs.data();
    for (std::int32_t K = 0; K < NumLayers; ++K) {
        double* Next = Scratch.data() + (K % 2) * WidestLayer;
        Layers[static_cast<std::size_t>(K)].EvaluateUnchecked(Current, Next);
        Current = Next;
    }
    for (std::int32_t I = 0; I < NumOutputs; ++I)
        Outputs[static_cast<std::size_t>(I)] =
            BinaryOutput ? (Current[I] > 0.0 ? 1.0 : 0.0) : Current[I];
}

void TNeuralNet::GetWeights(std::span<double> FlatWeights) const {
    RequireLength(FlatWeights.size(), NumberOfWeights, "The weight vector");
    auto Out = FlatWeights.begin();
    for (const TNeuronLayer& Layer : Layers)
        for (const TNeuron& Neuron : Layer.Neurons)
            Out = std::copy(Neuron.Weights.begin(), Neuron.Weights.end(), Out);
}

void TNeuralNet::PutWeights(std::span<const double> FlatWeights) {
    RequireLength(FlatWeights.size(), NumberOfWeights, "The weight vector");
    auto In = FlatWeights.begin();
    for (TNeuronLayer& Layer : Layers)
        for (TNeuron& Neuron : Layer.Neurons) {
            std::copy_n(In, Neuron.Weights.size(), Neuron.Weights.begin());
            In += static_cast<std::ptrdiff_t>(Neuron.Weights.size());
        }
}

} // namespace Quenlor
