#pragma once

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Random.h>
#include <Quenlor/Weights.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quenlor {

/// Base of the logistic function: this decimal value, not e (its extended rounding,
/// 0xADF8A0902DE00D1B * 2^-62). The logistic of an activation a is 1 / (1 + SigmoidBase^-a) with
/// the power correctly rounded to a 64-bit significand, 1 + p and the quotient each rounded to 64
/// bits, and the result rounded to a double, all to nearest with ties to even.
inline constexpr TExtendedConstant SigmoidBase{0xADF8A0902DE00D1B, -62};
/// The logistic function's divisor of the activation.
inline constexpr long double ActivationResponse = 1.0L;

/// One neuron: Weights[0] is the threshold, Weights[i] weighs input i - 1.
class TNeuron {
  public:
    /// Builds a neuron with NumInputs + 1 weights, each drawn as Random(2) - 1 (-1.0 or 0.0).
    TNeuron(std::int32_t NumInputs, bool BinaryOutput);
    /// The same, drawing from Source.
    TNeuron(std::int32_t NumInputs, bool BinaryOutput, TRandom& Source);
    /// A neuron with its own copy of Other's weights.
    TNeuron(const TNeuron& Other) = default;
    /// Takes over Other's own weights; a network's neuron gives a copy.
    TNeuron(TNeuron&& Other) = default;
    /// Takes Other's mode, input count and weights; a network's neuron refuses (EInvalidArgument)
    /// another weight count and then changes nothing.
    TNeuron& operator=(const TNeuron& Other);
    /// The same, taking over Other's own weights where both own theirs.
    TNeuron& operator=(TNeuron&& Other);
    /// Frees the weights it owns.
    ~TNeuron() = default;

    /// The neuron's output for the first NumInputs entries of Inputs.
    double Evaluate(std::span<const double> Inputs) const;

    /// True: the output is 0.0 or 1.0 by the threshold; false: the logistic function.
    bool BinaryOutput;
    /// The number of inputs read.
    std::int32_t NumInputs;
    /// The threshold, then one weight per input.
    TWeights Weights;

  private:
    friend class TNeuronLayer;
    friend class TNeuralNet;
    // Draws from Source, or leaves every weight 0.0 when it is null.
    TNeuron(std::int32_t NumInputs, bool BinaryOutput, TRandom* Source);
    double EvaluateUnchecked(const double* Inputs) const;
    // The output for the weighted sum of the inputs.
    double Output(double Sum) const;
};

/// One layer of neurons that all read the same inputs.
class TNeuronLayer {
  public:
    /// Builds NumNeurons neurons of InputsPerNeuron inputs each, in index order.
    TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput);
    /// The same, drawing from Source.
    TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput,
                 TRandom& Source);

    /// Writes the outputs of the NumNeurons neurons into Outputs[0 .. NumNeurons - 1].
    void Evaluate(std::span<const double> Inputs, std::span<double> Outputs) const;

    /// The number of neurons.
    std::int32_t NumNeurons;
    /// The neurons, in index order.
    std::vector<TNeuron> Neurons;

  private:
    friend class TNeuralNet;
    // Draws from Source, or leaves every weight 0.0 when it is null.
    TNeuronLayer(std::int32_t NumNeurons, std::int32_t InputsPerNeuron, bool BinaryOutput,
                 TRandom* Source);
    std::int32_t InputsPerNeuron;
    void EvaluateUnchecked(const double* Inputs, double* Outputs, bool BinaryInputs = false) const;
    bool EvaluateOnes(const double* Inputs, double* Outputs) const;
};

/// A feed-forward network of fixed shape with an integer score.
/// Movable, never copied: a population owns its networks. CloneNetwork makes a copy when one is
/// meant, and MakeNetwork a network of given weights.
class TNeuralNet {
  public:
    /// Builds the layers from the input side; LayerSizes holds each layer's neuron count.
    TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput);
    /// The same, drawing the weights from Source instead of the process-wide source.
    TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
               TRandom& Source);
    TNeuralNet(const TNeuralNet&) = delete;
    TNeuralNet& operator=(const TNeuralNet&) = delete;
    /// Takes over Other's layers.
    TNeuralNet(TNeuralNet&& Other) noexcept = default;
    /// Takes over Other's layers.
    TNeuralNet& operator=(TNeuralNet&& Other) noexcept = default;
    ~TNeuralNet() = default;

    /// Writes Outputs[0 .. NumOutputs - 1]; an input vector whose length is not NumInputs
    /// leaves Outputs as it was. Allocates nothing.
    void Evaluate(std::span<const double> Inputs, std::span<double> Outputs);

    /// The length of the flat weight vector: the sum of NumInputs + 1 over all neurons.
    std::int32_t GetNumberOfWeights() const { return NumberOfWeights; }

    /// Copies the weights into FlatWeights[0 .. GetNumberOfWeights() - 1], layer by layer,
    /// neuron by neuron, threshold first.
    void GetWeights(std::span<double> FlatWeights) const;

    /// Loads the weights from FlatWeights[0 .. GetNumberOfWeights() - 1] in the same order.
    void PutWeights(std::span<const double> FlatWeights);

    /// The length of the input vector that Evaluate takes.
    std::int32_t NumInputs;
    /// The number of outputs: the last layer's neurons.
    std::int32_t NumOutputs;
    /// The number of layers.
    std::int32_t NumLayers;
    /// The layers, from the input side.
    std::vector<TNeuronLayer> Layers;
    /// The score, 0 when built; the network never reads it.
    std::int32_t Fitness = 0;
    /// The mode of every neuron.
    bool BinaryOutput;

  private:
    friend TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                                  bool BinaryOutput);
    friend TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                                  bool BinaryOutput, std::span<const double> Weights);
    // Draws from Source, or leaves every weight 0.0 when it is null.
    TNeuralNet(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
               TRandom* Source);
    // The weight count of the shape; throws EInvalidArgument for a count below 0, no layer, or
    // a total that does not fit.
    static std::int32_t WeightCount(std::int32_t NumInputs,
                                    std::span<const std::int32_t> LayerSizes);
    std::int32_t NumberOfWeights = 0;
    // Every neuron's weights in flat order, which the neurons view, then two halves of a buffer
    // that layers write into by turns, so Evaluate allocates nothing. One block keeps a network
    // together in the cache, and its weights copy out and in as one piece.
    TWeightBlock Block;
    std::size_t WidestLayer = 0;
    // True while every layer's neurons still view their places in Block.
    bool WeightsInBlock() const noexcept;
};

/// A network of the shape that the constructor takes with every weight 0.0 and Fitness 0, to be
/// given its weights afterwards (PutWeights, or neuron by neuron). Draws nothing from any random
/// source. Throws EInvalidArgument for a shape that the constructor refuses.
TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput);

/// A network of the shape that the constructor takes, with Weights (in the flat order of
/// GetWeights) as its weights and Fitness 0. Draws nothing from any random source. Throws
/// EInvalidArgument for a shape that the constructor refuses, or a Weights whose length is not
/// the shape's weight count, before anything is allocated.
TNeuralNet MakeNetwork(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                       bool BinaryOutput, std::span<const double> Weights);

/// A network of its own with Net's shape, mode (each neuron's too), weights and Fitness, which
/// evaluates as Net does. Draws nothing.
TNeuralNet CloneNetwork(const TNeuralNet& Net);

/// Which of the evaluation's kernels this process runs; every kernel gives the same bits.
struct TEvaluationKernel {
    /// "scalar", "avx2" or "avx512": the fastest this processor runs, or the one the environment
    /// variable QUENLOR_KERNEL names when the processor runs it.
    std::string Name;
    /// Empty, or why QUENLOR_KERNEL was not taken (it names no kernel, or one this processor
    /// does not run); the library also says so once on standard error.
    std::string Refusal;
};

/// The kernel in use, chosen on the first evaluation (or now).
TEvaluationKernel EvaluationKernel();

} // namespace Quenlor
