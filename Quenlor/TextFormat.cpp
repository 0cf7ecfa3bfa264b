/*
 * Reads and writes the pieces that the network and population text formats have in common. Reading
 * moves one TReader forward word by word, so the Read functions must be called in the order in
 * which the file holds their parts. ReadShape also adds up the weight count from which the two
 * Least functions work out bytes. The Write functions append to a string that WriteFile then puts
 * in place whole.
 */
#include "TextFormat.h"

#include "Memory.h"

#include <Quenlor/Errors.h>
#include <Quenlor/InputFile.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quenlor::Detail {

std::int64_t Times(std::int64_t A, std::int64_t B) {
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    // Dividing first detects the overflow without causing it, as signed overflow is undefined.
    // With B = 4 the quotient is 2^61 - 1, so an A of 2^61 gives Largest. A B of 0 skips the
    // division and gives 0.
    return B != 0 && A > Largest / B ? Largest : A * B;
}

std::int64_t ReadHeader(TReader& In, std::string_view Kind, std::int64_t Newest) {
    const std::string_view First = In.Word();
    if (First != Kind) {
        // Both headers start with the eight characters "quenlor-", so substr(8) leaves the kind to
        // show in the message.
        if (First == NetworkHeader || First == PopulationHeader)
            In.Fail("is a " + std::string(First.substr(8)) + " file, not a " +
                    std::string(Kind.substr(8)) + " file");
        In.Fail("not a " + std::string(Kind.substr(8)) + " file: it does not begin with \"" +
                std::string(Kind) + "\"");
    }
    return In.Whole("the format version", FormatVersion, Newest);
}

TShape ReadShape(TReader& In, std::int64_t MinSize) {
    TShape Shape;
    // One below the 32-bit limit, so that a count plus one still fits in 32 bits.
    const std::int64_t Max = std::numeric_limits<std::int32_t>::max() - 1;
    In.Expect("inputs");
    Shape.NumInputs = static_cast<std::int32_t>(In.Whole("the input count", MinSize, Max));
    In.Expect("layers");
    const std::int64_t Layers = In.Whole("the layer count", 1, MaxLayers);
    std::int64_t Inputs = Shape.NumInputs;
    for (std::int64_t K = 0; K < Layers; ++K) {
        const std::int64_t Size = In.Whole("the size of layer " + std::to_string(K), MinSize, Max);
        // Each neuron has one weight more than it has inputs: 2 inputs and layers of 3 and 1 give
        // 3 * 3 + 1 * 4 = 13. The sum cannot overflow, because one product stays below 2^62 and
        // the earlier total has already passed RequireRoom.
        Shape.NumWeights += Size * (Inputs + 1);
        // Every weight takes room in the text: a shape larger than the text is refused before
        // anything is built.
        In.RequireRoom(Shape.NumWeights, "weights");
        Shape.LayerSizes.push_back(static_cast<std::int32_t>(Size));
        // This layer's neurons are the next layer's inputs.
        Inputs = Size;
    }
    In.Expect("mode");
    const std::string_view Mode = In.Word();
    if (Mode == "binary")
        Shape.BinaryOutput = true;
    else if (Mode == "logistic")
        Shape.BinaryOutput = false;
    else
        In.Fail("the mode must be \"binary\" or \"logistic\"");
    return Shape;
}

std::uint64_t LeastPopulationBytes(const TShape& Shape, std::int64_t Members) {
    const auto Weights = static_cast<std::uint64_t>(Shape.NumWeights);
    // With 8-byte doubles, a member of 13 weights counts 13 * 8 + 4 = 108 bytes.
    const std::uint64_t PerMember = Weights * sizeof(double) + sizeof(std::int32_t);
    return PerMember * static_cast<std::uint64_t>(Members);
}

void RequireMemory(TReader& In, std::uint64_t Needed, const std::string& What) {
    const std::uint64_t Reachable = Detail::ReachableMemoryBytes();
    // A Reachable of 0 sets no limit: the check then passes whatever is needed.
    if (Reachable == 0 || Needed <= Reachable)
        return;
    const auto MiB = [](std::uint64_t Bytes) { return std::to_string(Detail::MebibytesUp(Bytes)); };
    In.Fail(What + " would need at least " + MiB(Needed) + " MiB, more than the " + MiB(Reachable) +
            " MiB this process can have");
}

std::uint64_t LeastNetworkBytes(const TShape& Shape) {
    std::uint64_t Neurons = 0;
    for (const std::int32_t Size : Shape.LayerSizes)
        Neurons += static_cast<std::uint64_t>(Size);
    return static_cast<std::uint64_t>(Shape.NumWeights) * sizeof(double) +
           Neurons * sizeof(TNeuron);
}

void ReadWeights(TReader& In, std::span<double> Weights, const std::string& Whose,
                 std::size_t First) {
    // First only shifts the number in the message: with First = 100, a refusal at K = 2 names
    // weight 102. The lambda must run before K changes, as it holds K by reference.
    for (std::size_t K = 0; K < Weights.size(); ++K)
        Weights[K] = In.RealNamed([&] { return Whose + "weight " + std::to_string(First + K); });
}

void WriteNumber(std::string& Out, double Value) {
    char Buffer[32];
    // Without a format or precision, to_chars writes the shortest text that from_chars turns back
    // into the same double.
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, End);
}

void WriteShape(std::string& Out, std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                bool BinaryOutput) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + std::string.
    Out.append("inputs ").append(std::to_string(NumInputs));
    // The count goes before the sizes because ReadShape needs it to know how many to read: layers
    // of 3 and 1 become "layers 2 3 1".
    Out.append("\nlayers ").append(std::to_string(LayerSizes.size()));
    for (const std::int32_t Size : LayerSizes)
        Out.append(" ").append(std::to_string(Size));
    Out += BinaryOutput ? "\nmode binary\n" : "\nmode logistic\n";
}

void WriteShape(std::string& Out, const TNeuralNet& Net) {
    // The sizes are gathered into a list so that the overload above writes the lines for both
    // kinds of caller.
    std::vector<std::int32_t> Sizes;
    for (const TNeuronLayer& Layer : Net.Layers)
        Sizes.push_back(Layer.NumNeurons);
    WriteShape(Out, Net.NumInputs, Sizes, Net.BinaryOutput);
}

void WriteWeights(std::string& Out, std::span<const double> Weights, std::size_t PerLine,
                  const std::string& Whose) {
    for (std::size_t K = 0; K < Weights.size(); ++K) {
        // RealNamed refuses infinities and not-a-number, so they are stopped here. When this
        // throws, Out already holds the weights before the refused one.
        if (!std::isfinite(Weights[K]))
            throw EInvalidArgument(Whose + "weight " + std::to_string(K) +
                                   " is not a finite number and cannot be written");
        WriteNumber(Out, Weights[K]);
        // The last weight ends its line even when the line is not full: 7 weights with PerLine = 3
        // break after the 3rd, 6th and 7th. PerLine must not be 0, since it is a divisor.
        Out += (K + 1) % PerLine == 0 || K + 1 == Weights.size() ? '\n' : ' ';
    }
}

std::string ReadFile(const std::string& Path) {
    std::string Text;
    std::string Error;
    TInputProblem Problem;
    if (ReadWholeFile(Path, Text, Error, &Problem))
        return Text;
    // Only the last two messages use Errno; the first two kinds explain themselves. Any kind
    // without a case of its own is reported as a failure to open.
    switch (Problem.Kind) {
    case TInputProblem::TKind::NotAFile:
        throw EFileError(Path + ": is not a regular file");
    case TInputProblem::TKind::TooLarge:
        throw EFileError(Path + ": is larger than the limit of " +
                         std::to_string(MaxNetworkFileBytes) + " bytes");
    case TInputProblem::TKind::CannotRead:
        throw EFileError(Path + ": cannot be read: " + std::strerror(Problem.Errno));
    default:
        throw EFileError(Path + ": cannot be opened: " + std::strerror(Problem.Errno));
    }
}

void WriteFile(const std::string& Path, const std::string& Text) {
    std::string Error;
    if (!WriteFileAtomically(Path, Text, Error))
        throw EFileError(Path + ": " + Error);
}

} // namespace Quenlor::Detail
