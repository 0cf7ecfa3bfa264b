#include <Quenlor/NetworkFile.h>

#include "FloatSettings.h"
#include "TextFormat.h"

#include <Quenlor/Errors.h>

#include <cstdint>
#include <limits>
#include <vector>

// The network format; what it shares with the population format is in TextFormat.cpp.
namespace Quenlor {

using Detail::FormatVersion;
using Detail::LeastNetworkBytes;
using Detail::NetworkHeader;
using Detail::ReadFile;
using Detail::ReadHeader;
using Detail::ReadShape;
using Detail::ReadWeights;
using Detail::RequireMemory;
using Detail::TReader;
using Detail::TShape;
using Detail::WriteFile;
using Detail::WriteShape;
using Detail::WriteWeights;

std::string NetworkToText(const TNeuralNet& Net) {
    std::string Out = std::string(NetworkHeader) + " " + std::to_string(FormatVersion) + "\n";
    WriteShape(Out, Net);
    Out += "weights " + std::to_string(Net.GetNumberOfWeights()) + "\n";
    std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(Weights);
    // One neuron per line, so that a reader sees the layers.
    std::size_t At = 0;
    for (const TNeuronLayer& Layer : Net.Layers)
        for (const TNeuron& Neuron : Layer.Neurons) {
            WriteWeights(Out, std::span<const double>(Weights).subspan(At, Neuron.Weights.size()),
                         Neuron.Weights.size(), "");
            At += Neuron.Weights.size();
        }
    Out += "end\n";
    return Out;
}

TNeuralNet NetworkFromText(std::string_view Text, const std::string& Name) {
    const Detail::TFloatSettingsGuard Settings;
    TReader In(Text, Name);
    ReadHeader(In, NetworkHeader);
    const TShape Shape = ReadShape(In, 0);
    In.Expect("weights");
    const std::int64_t Count = In.Whole("the weight count", 0, Shape.NumWeights);
    if (Count != Shape.NumWeights)
        In.Fail("the weight count " + std::to_string(Count) + " does not match the shape's " +
                std::to_string(Shape.NumWeights));
    RequireMemory(In, LeastNetworkBytes(Shape) + Text.size(),
                  "its " + std::to_string(Count) + " weights");
    // Read into the network's own weights, neuron by neuron in the flat order: no second copy
    // of them sits beside the network and the text.
    TNeuralNet Net = MakeNetwork(Shape.NumInputs, Shape.LayerSizes, Shape.BinaryOutput);
    std::size_t Next = 0;
    for (TNeuronLayer& Layer : Net.Layers)
        for (TNeuron& Neuron : Layer.Neurons) {
            ReadWeights(In, std::span<double>(Neuron.Weights.data(), Neuron.Weights.size()), "",
                        Next);
            Next += Neuron.Weights.size();
        }
    In.ExpectEnd();
    return Net;
}

void SaveNetwork(const TNeuralNet& Net, const std::string& Path) {
    WriteFile(Path, NetworkToText(Net));
}

TNeuralNet LoadNetwork(const std::string& Path) {
    return NetworkFromText(ReadFile(Path), Path);
}

} // namespace Quenlor
