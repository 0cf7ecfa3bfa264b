#include "Evaluation.h"

#include <Quenlor/Arithmetic.h>
#include <Quenlor/NeuralNet.h>

#include "Extended.h"
#include "FloatSettings.h"
#include "Kernels.h"
#include "Logistic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace Quenlor {

using Detail::AddProduct;
using Detail::NativeExtended;
using Detail::TExtended;

namespace {

// A layer behind a binary layer sees inputs of exactly 0.0 and 1.0. With at least this many
// (and at most the second figure, for a list on the stack) its neurons sum only the weights of
// the inputs of 1: a step for an input of 0 adds +-0, which leaves a sum as it was.
constexpr std::int32_t SkipZerosFrom = 16;
constexpr std::int32_t SkipZerosUpTo = 4096;
// Layers of fewer inputs per neuron than this go one neuron at a time.
constexpr std::int32_t SmallLayerInputs = 8;
// Layers of at least this many inputs per neuron take the vector kernels where there are any.
constexpr std::int32_t VectorInputs = 8;

// True when the weights after the threshold are all finite, so that 0 times each is +-0 (an
// infinite or not-a-number weight makes 0 times it not-a-number, which a skipped step would
// miss). A sum never becomes -0: it starts at +0, and an exact cancellation gives +0, so adding
// +-0 to it changes no bit.
inline bool FiniteWeights(const double* W, std::int32_t Count) {
    return Detail::Kernels().Finite(W + 1, Count);
}

// The sums of Width neurons over the inputs of 1 listed in Active (weight positions, in
// order), each step in extended precision as for any input. Neurons side by side overlap
// their chains of dependent steps.
template <std::size_t Width>
void SumsOfOnes(const double* const* W, const std::int32_t* Active, std::size_t NumActive,
                double* Sums) {
    std::array<double, Width> S{};
    for (std::size_t A = 0; A < NumActive; ++A) {
        const std::int32_t I = Active[A];
        for (std::size_t K = 0; K < Width; ++K)
            S[K] = AddProduct(S[K], 1.0, W[K][I]);
    }
    for (std::size_t K = 0; K < Width; ++K)
        Sums[K] = S[K];
}

// 1.0 when Reached, else 0.0, made from the bits rather than chosen by a branch: whether a
// neuron fires is as good as a coin toss, so a branch on it would be mispredicted half the time.
inline double OneIf(bool Reached) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(1.0) &
                                 (std::uint64_t{0} - static_cast<std::uint64_t>(Reached)));
}

// The threshold neurons' comparisons and the test for inputs of exactly 0 or 1 are made where
// no caller's SSE settings reach them (a compare on the x87, or the bits), so that a network
// of small binary layers computes on the x87 alone and need not read the SSE control register
// (see TFloatSettingsGuard::SseLater).
inline bool ZeroOrOne(double X) {
    const std::uint64_t Bits = std::bit_cast<std::uint64_t>(X);
    return (Bits << 1) == 0 || Bits == std::bit_cast<std::uint64_t>(1.0);
}

// Sum >= Threshold.
inline bool Reaches(double Sum, double Threshold) {
#if defined(__x86_64__)
    if constexpr (NativeExtended) {
        long double S = Sum, T = Threshold;
        // Held on the x87's stack, the comparison cannot be narrowed to an SSE one.
        __asm__("" : "+t"(S), "+u"(T));
        return S >= T;
    }
#endif
    return Sum >= Threshold;
}

// X * W >= Threshold for X exactly 0 or 1, where the product is exact.
inline bool ProductReaches(double X, double W, double Threshold) {
#if defined(__x86_64__)
    if constexpr (NativeExtended) {
        long double P = static_cast<long double>(X) * static_cast<long double>(W), T = Threshold;
        __asm__("" : "+t"(P), "+u"(T));
        return P >= T;
    }
#endif
    return X * W >= Threshold;
}

// A neuron's sum: its Count inputs in order, each step in extended precision.
inline double NeuronSum(const double* W, std::int32_t Count, const double* Inputs) {
    if (Count < 1)
        return 0.0;
    double Sum = AddProduct(0.0, Inputs[0], W[1]);
    for (std::int32_t I = 2; I <= Count; ++I)
        Sum = AddProduct(Sum, Inputs[I - 1], W[I]);
    return Sum;
}

// A neuron's output for its sum: by the threshold, or the logistic function.
// A logistic neuron's activation: its sum less its threshold, in extended precision.
inline double ActivationOf(double Sum, double Threshold) {
    return (TExtended(Sum) - TExtended(Threshold)).ToDouble();
}

inline double NeuronOutput(const TNeuron& Neuron, double Sum) {
    const double* W = Neuron.Weights.data();
    if (Neuron.BinaryOutput)
        return OneIf(Reaches(Sum, W[0]));
    return Detail::Logistic(ActivationOf(Sum, W[0]));
}

// A layer of few inputs per neuron, one neuron at a time and all inline: for such a layer the
// bookkeeping of the side-by-side paths costs more than it spares. With Binary (the last layer
// of a binary network) a logistic neuron's output is given as 1.0 when above 0, else 0.0.
// Threshold neurons compute on the x87 alone; Settings is told before a logistic one.
inline void EvaluateSmallLayer(const TNeuron* N, std::int32_t NumNeurons, std::int32_t NumInputs,
                               const double* Inputs, double* Outputs, bool Binary,
                               Detail::TFloatSettingsGuard& Settings) {
    // With Inputs[0] exactly 0.0 or 1.0 (what a binary neuron gives) the first product is
    // exact, so a one-input threshold neuron (the window's output layer) compares it with its
    // threshold and needs no extended step at all.
    const double X0 = NumInputs > 0 ? Inputs[0] : 0.0;
    std::int32_t J = 0;
    if (ZeroOrOne(X0)) {
        // Four neurons at a time behind one test that all four are one-input binary ones.
        for (; J + 4 <= NumNeurons; J += 4) {
            const TNeuron* Q = N + J;
            if (!((Q[0].NumInputs == 1) & Q[0].BinaryOutput & (Q[1].NumInputs == 1) &
                  Q[1].BinaryOutput & (Q[2].NumInputs == 1) & Q[2].BinaryOutput &
                  (Q[3].NumInputs == 1) & Q[3].BinaryOutput))
                break;
            for (std::int32_t K = 0; K < 4; ++K) {
                const double* W = Q[K].Weights.data();
                Outputs[J + K] = OneIf(ProductReaches(X0, W[1], W[0]));
            }
        }
        for (; J < NumNeurons; ++J) {
            const TNeuron& Neuron = N[J];
            if (Neuron.NumInputs != 1 || !Neuron.BinaryOutput)
                break;
            // The sum 0 + X0 * W[1] differs from the product only by turning -0 into +0, which
            // compares the same.
            const double* W = Neuron.Weights.data();
            Outputs[J] = OneIf(ProductReaches(X0, W[1], W[0]));
        }
    }
    for (; J < NumNeurons; ++J) {
        const TNeuron& Neuron = N[J];
        if (!Neuron.BinaryOutput)
            Settings.UseSse();
        const double* W = Neuron.Weights.data();
        const double Out = NeuronOutput(Neuron, NeuronSum(W, Neuron.NumInputs, Inputs));
        Outputs[J] = Binary ? OneIf(Out > 0.0) : Out;
    }
}

// The weights of the Count neurons from N into W for a vector kernel; false when one of them
// has another input count than the layer's (a neuron changed by hand), which the caller then
// takes on its own.
inline bool GatherWeights(const TNeuron* N, std::int32_t Count, std::int32_t Inputs,
                          const double** W) {
    bool Same = true;
    for (std::int32_t K = 0; K < Count; ++K) {
        W[K] = N[K].Weights.data();
        Same = Same && N[K].NumInputs == Inputs;
    }
    return Same;
}

} // namespace

// --- TNeuron ---

double TNeuron::Evaluate(std::span<const double> Inputs) const {
    const Detail::TFloatSettingsGuard Settings;
    Detail::RequireLength(Inputs.size(), NumInputs, "The input vector");
    return EvaluateUnchecked(Inputs.data());
}

double TNeuron::EvaluateUnchecked(const double* Inputs) const {
    return Output(NeuronSum(Weights.data(), NumInputs, Inputs));
}

double TNeuron::Output(double Sum) const {
    return NeuronOutput(*this, Sum);
}

// --- TNeuronLayer ---

void TNeuronLayer::Evaluate(std::span<const double> Inputs, std::span<double> Outputs) const {
    const Detail::TFloatSettingsGuard Settings;
    Detail::RequireLength(Inputs.size(), InputsPerNeuron, "The input vector");
    Detail::RequireLength(Outputs.size(), NumNeurons, "The output vector");
    // Outputs may overlap Inputs: every neuron must see the complete, unchanged inputs.
    std::vector<double> Values(static_cast<std::size_t>(NumNeurons));
    EvaluateUnchecked(Inputs.data(), Values.data());
    std::copy(Values.begin(), Values.end(), Outputs.begin());
}

// Behind a binary layer, with many inputs: each neuron sums only the weights of the inputs of
// 1. False, having written nothing, when an input is neither 0 nor 1 (a neuron of the layer
// before may have been made a logistic one). Out of line: its list of inputs takes a large
// stack frame that small layers should not pay for.
[[gnu::noinline]] bool TNeuronLayer::EvaluateOnes(const double* Inputs, double* Outputs) const {
    const TNeuron* N = Neurons.data();
    std::int32_t J = 0;
    std::array<std::int32_t, SkipZerosUpTo> Active;
    std::size_t NumActive = 0;
    bool ZerosAndOnes = true;
    for (std::int32_t I = 1; I <= InputsPerNeuron; ++I) {
        const double X = Inputs[I - 1];
        ZerosAndOnes = ZerosAndOnes && (X == 0.0 || X == 1.0);
        Active[NumActive] = I;
        NumActive += X != 0.0 ? 1 : 0;
    }
    if (ZerosAndOnes) {
        // A step skipped for an input of 0 adds 0 times the weight: +-0 for a finite weight,
        // which leaves the sum as it is, not-a-number otherwise. So a neuron's answer from the
        // inputs of 1 stands when its weights are finite, and also when it is a binary 0: a
        // sum of not-a-number would give 0 as well. Otherwise the neuron takes every step.
        const auto Checked = [this, N, Inputs](std::int32_t K, double Sum) {
            const double Out = N[K].Output(Sum);
            if ((N[K].BinaryOutput && Out == 0.0) ||
                FiniteWeights(N[K].Weights.data(), InputsPerNeuron))
                return Out;
            return N[K].EvaluateUnchecked(Inputs);
        };
        // The vector kernels take the same steps, up to 64 neurons at a time.
        if (const auto VectorSums = Detail::Kernels().SumsOfOnes) {
            constexpr std::int32_t Group = 64;
            for (; J < NumNeurons; J += Group) {
                const std::int32_t Here = std::min(Group, NumNeurons - J);
                std::array<const double*, Group> W;
                if (!GatherWeights(N + J, Here, InputsPerNeuron, W.data())) {
                    for (std::int32_t K = J; K < J + Here; ++K)
                        Outputs[K] = N[K].EvaluateUnchecked(Inputs);
                    continue;
                }
                std::array<double, Group> Sums;
                VectorSums(W.data(), Here, InputsPerNeuron, Inputs, Sums.data());
                for (std::int32_t K = 0; K < Here; ++K)
                    Outputs[J + K] = Checked(J + K, Sums[static_cast<std::size_t>(K)]);
            }
            return true;
        }
        constexpr std::int32_t Width = 8;
        for (; J < NumNeurons; J += Width) {
            const std::int32_t End = std::min(J + Width, NumNeurons);
            bool Block = End - J == Width;
            for (std::int32_t K = J; K < End; ++K)
                Block = Block && N[K].NumInputs == InputsPerNeuron;
            if (Block) {
                std::array<const double*, Width> W;
                for (std::int32_t K = 0; K < Width; ++K)
                    W[static_cast<std::size_t>(K)] = N[J + K].Weights.data();
                std::array<double, Width> Sums;
                SumsOfOnes<Width>(W.data(), Active.data(), NumActive, Sums.data());
                for (std::int32_t K = 0; K < Width; ++K)
                    Outputs[J + K] = Checked(J + K, Sums[static_cast<std::size_t>(K)]);
                continue;
            }
            for (std::int32_t K = J; K < End; ++K) {
                if (N[K].NumInputs == InputsPerNeuron) {
                    const double* W = N[K].Weights.data();
                    double Sum;
                    SumsOfOnes<1>(&W, Active.data(), NumActive, &Sum);
                    Outputs[K] = Checked(K, Sum);
                } else {
                    Outputs[K] = N[K].EvaluateUnchecked(Inputs);
                }
            }
        }
        return true;
    }
    return false;
}

void TNeuronLayer::EvaluateUnchecked(const double* Inputs, double* Outputs,
                                     bool BinaryInputs) const {
    if (BinaryInputs && InputsPerNeuron >= SkipZerosFrom && InputsPerNeuron <= SkipZerosUpTo &&
        EvaluateOnes(Inputs, Outputs))
        return;
    const Detail::TKernelEntries& Kernel = Detail::Kernels();
    // The paths below leave the neurons' sums in Outputs, then make them outputs.
    const auto OutputsOfSums = [this, &Kernel](double* Values) {
        const TNeuron* N = Neurons.data();
        // A layer of logistic neurons takes the logistic of all its activations at once, side
        // by side in vector registers.
        bool Logistic = Kernel.Logistics != nullptr;
        for (std::int32_t K = 0; K < NumNeurons && Logistic; ++K)
            Logistic = !N[K].BinaryOutput;
        if (Logistic) {
            for (std::int32_t K = 0; K < NumNeurons; ++K)
                Values[K] = ActivationOf(Values[K], N[K].Weights[0]);
            Kernel.Logistics(Values, NumNeurons);
            return;
        }
        for (std::int32_t K = 0; K < NumNeurons; ++K)
            Values[K] = N[K].Output(Values[K]);
    };
    // The vector kernels take the sums of up to 64 neurons at a time, each step the same as the
    // extended one (KernelsX86.cpp); a neuron of another input count takes the scalar steps.
    if (Kernel.Sums != nullptr && InputsPerNeuron >= VectorInputs) {
        const TNeuron* N = Neurons.data();
        constexpr std::int32_t Group = 64;
        for (std::int32_t J = 0; J < NumNeurons; J += Group) {
            const std::int32_t Here = std::min(Group, NumNeurons - J);
            std::array<const double*, Group> W;
            if (GatherWeights(N + J, Here, InputsPerNeuron, W.data()))
                Kernel.Sums(W.data(), Here, InputsPerNeuron, Inputs, Outputs + J);
            else
                for (std::int32_t K = J; K < J + Here; ++K)
                    Outputs[K] = NeuronSum(N[K].Weights.data(), N[K].NumInputs, Inputs);
        }
        OutputsOfSums(Outputs);
        return;
    }
    // Every first step is 0 + Inputs[0] * W. With Inputs[0] exactly 0.0 or 1.0 (what a binary
    // neuron gives) the product is exact, so double arithmetic gives the extended step's bits,
    // signed zeros included; it spares a layer of one-input neurons every extended step.
    const bool ExactFirst = InputsPerNeuron > 0 && (Inputs[0] == 0.0 || Inputs[0] == 1.0);
    const auto FirstStep = [ExactFirst](double X, double W) {
        return ExactFirst ? 0.0 + X * W : AddProduct(0.0, X, W);
    };
    // Each neuron's sum is a chain of dependent extended-precision steps, so one neuron at a
    // time waits on every step. Neurons advance side by side instead: each sum still takes its
    // inputs in order and is stored as a double after each, so results are the same.
    const TNeuron* N = Neurons.data();
    std::int32_t J = 0;
    // Neurons of many inputs go eight side by side: enough chains to keep the extended adder
    // and the stores of the sums busy.
    constexpr std::int32_t Wide = 8;
    for (; J + Wide <= NumNeurons; J += Wide) {
        const std::int32_t Count = N[J].NumInputs;
        bool Block = Count >= 16;
        for (std::int32_t K = 1; K < Wide; ++K)
            Block = Block && N[J + K].NumInputs == Count;
        if (!Block)
            break;
        std::array<const double*, Wide> W;
        std::array<double, Wide> S;
        for (std::size_t K = 0; K < Wide; ++K) {
            W[K] = N[J + static_cast<std::int32_t>(K)].Weights.data();
            S[K] = FirstStep(Inputs[0], W[K][1]);
        }
        for (std::int32_t I = 2; I <= Count; ++I) {
            const double X = Inputs[I - 1];
            for (std::size_t K = 0; K < Wide; ++K)
                S[K] = AddProduct(S[K], X, W[K][I]);
        }
        std::copy_n(S.data(), Wide, Outputs + J);
    }
    for (; J + 4 <= NumNeurons; J += 4) {
        const std::int32_t Count = N[J].NumInputs;
        if (Count < 1 || N[J + 1].NumInputs != Count || N[J + 2].NumInputs != Count ||
            N[J + 3].NumInputs != Count)
            break;
        const double* W0 = N[J].Weights.data();
        const double* W1 = N[J + 1].Weights.data();
        const double* W2 = N[J + 2].Weights.data();
        const double* W3 = N[J + 3].Weights.data();
        const double X0 = Inputs[0];
        double S0 = FirstStep(X0, W0[1]), S1 = FirstStep(X0, W1[1]), S2 = FirstStep(X0, W2[1]),
               S3 = FirstStep(X0, W3[1]);
        for (std::int32_t I = 2; I <= Count; ++I) {
            const double X = Inputs[I - 1];
            S0 = AddProduct(S0, X, W0[I]);
            S1 = AddProduct(S1, X, W1[I]);
            S2 = AddProduct(S2, X, W2[I]);
            S3 = AddProduct(S3, X, W3[I]);
        }
        Outputs[J] = S0;
        Outputs[J + 1] = S1;
        Outputs[J + 2] = S2;
        Outputs[J + 3] = S3;
    }
    for (; J < NumNeurons; ++J)
        Outputs[J] = NeuronSum(N[J].Weights.data(), N[J].NumInputs, Inputs);
    OutputsOfSums(Outputs);
}

// --- TNeuralNet ---

void TNeuralNet::Evaluate(std::span<const double> Inputs, std::span<double> Outputs) {
    Detail::TFloatSettingsGuard Settings(Detail::TFloatSettingsGuard::SseLater);
    if (Inputs.size() != static_cast<std::size_t>(NumInputs))
        return;
    Detail::RequireLength(Outputs.size(), NumOutputs, "The output vector");
    const double* Current = Inputs.data();
    double* Out = Outputs.data();
    // Two halves after the weights, which the layers write into by turns.
    double* const Scratch = Block.get() + NumberOfWeights;
    for (std::int32_t K = 0; K < NumLayers; ++K) {
        const TNeuronLayer& Layer = Layers[static_cast<std::size_t>(K)];
        // A binary network's small layers go one neuron at a time; logistic neurons gain more from
        // going side by side, where their long outputs overlap.
        if (BinaryOutput && Layer.InputsPerNeuron < SmallLayerInputs) {
            // A last layer behind another writes the outputs itself (as many as checked above):
            // its inputs are in the network's own buffer, so Outputs may be any buffer, the input
            // vector included.
            if (K == NumLayers - 1 && K > 0 && Layer.NumNeurons == NumOutputs) {
                EvaluateSmallLayer(Layer.Neurons.data(), Layer.NumNeurons, Layer.InputsPerNeuron,
                                   Current, Out, BinaryOutput, Settings);
                return;
            }
            double* Next = Scratch + (K % 2) * WidestLayer;
            EvaluateSmallLayer(Layer.Neurons.data(), Layer.NumNeurons, Layer.InputsPerNeuron,
                               Current, Next, false, Settings);
            Current = Next;
            continue;
        }
        double* Next = Scratch + (K % 2) * WidestLayer;
        Settings.UseSse();
        // Behind the first layer of a binary network every input is 0.0 or 1.0.
        Layer.EvaluateUnchecked(Current, Next, BinaryOutput && K > 0);
        Current = Next;
    }
    if (BinaryOutput)
        for (std::int32_t I = 0; I < NumOutputs; ++I)
            Out[I] = Current[I] > 0.0 ? 1.0 : 0.0;
    else
        std::copy_n(Current, NumOutputs, Out);
}

} // namespace Quenlor
